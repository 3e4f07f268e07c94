#pragma once
// A document of pages, as the program's print previews compose it: page margins, a header
// and a footer on every page, blank paragraphs and tables that flow down the pages. Lengths
// are in twips (1440 to the inch).
//
// Tables take their columns from a column format, "+6210|_2070|<4140|>1000;": the widths
// separated by "|" and closed by ";", each with an optional mark: "<" left-aligned (as
// without a mark), ">" right-aligned, "+" a heading row on a grey ground, "_" a heading row
// ruled off underneath. Cells are data, never markup: each cell is a list of runs of text,
// bold or not, and a line break ("\r\n", "\n") inside a run starts a new line in the cell.
// Whatever a run holds (";", "|", "{\b ") prints as written.
//
// Rows are laid out as they are added (words wrapped within their column, a word wider than
// its column broken between letters, so no text is ever cut off) and placed on pages: a row
// that does not fit on the rest of a page moves whole to the next one, unless it is taller
// than a whole page body, when it is split between lines; heading rows, and rows kept with
// the next one, never end a page alone: when the row under them moves on, they move with
// it; a row that shows nothing (a blank line, empty cells without frame) is left out there
// rather than start a page, unless it is the line under a heading. A table wider than the space
// between the margins is narrowed to it: its widest column gives up the excess while it keeps
// half its width, otherwise every column gives up its share. The document keeps
// the laid-out text only; pages are painted when they are shown or printed.

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

#include <memory>

class QImage;
class QPainter;
class QPagedPaintDevice;

namespace vb {

struct TextRun {
    QString text;
    bool bold = false;
};

// One cell of a table row: runs of text.
struct Cell {
    Cell() = default;
    Cell(const QString& plain) { if (!plain.isEmpty()) runs.append({plain, false}); }   // NOLINT: a value is a cell
    Cell(const char* plain) : Cell(QString::fromUtf8(plain)) {}                          // NOLINT
    static Cell bold(const QString& text) { Cell c; if (!text.isEmpty()) c.runs.append({text, true}); return c; }
    Cell& operator+=(const Cell& other) { runs.append(other.runs.constData(), other.runs.size()); return *this; }
    friend Cell operator+(Cell a, const Cell& b) { return a += b; }
    // The cell's text without its marks.
    QString text() const;

    // Mostly a single run, kept in the cell itself.
    QVarLengthArray<TextRun, 1> runs;
};

using TableRow = QList<Cell>;
using TableRows = QList<TableRow>;

struct ColumnFormat {
    int width = 0;      // twips
    char mark = 0;      // 0, '<', '>', '+' or '_'
};
// The columns of a format such as "+6210|+2070|+2070;". Raises error 5 (invalid procedure
// call) on a format that is not of that form.
QList<ColumnFormat> ParseColumnFormat(const QString& format);

class PageDocument {
public:
    PageDocument();
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // ---- Set-up: the paper, margins and font name are fixed when the first text of a
    // document is added; the fonts and border hold for the text added after them; the
    // header and footer are read when a page is painted.
    QPageLayout pageLayout() const;
    void setPageLayout(const QPageLayout& layout);   // paper and orientation
    int MarginTop = 1440;
    int MarginLeft = 1440;
    int MarginRight = 1440;
    int MarginBottom = 1440;
    // Three parts separated by "|": left, centre, right; "%d" is the page number.
    QString Header;
    QString Footer;
    double HdrFontSize = 12;
    bool HdrFontBold = true;
    double FontSize = 10;
    bool FontBold = false;
    QString FontName = QStringLiteral("Liberation Sans");
    // 0 draws no lines; any other value frames every cell of the tables added after it.
    int TableBorder = 0;

    // Starts a new, empty document; ends it. Pages can be painted once it has ended (and
    // after a failure part-way, as far as it got).
    void StartDoc();
    void EndDoc();

    // A line of text in the body font across the page; the empty text adds a blank line.
    void Paragraph(const QString& text);
    // A table: its heading rows, then its body rows (either may be empty).
    void AddTable(const QString& format, const TableRows& heading, const TableRows& body);
    // A body row that joins the last table added.
    void AppendRow(const TableRow& row);
    // The row added last stays with the row added next: when that one must start a new
    // page, the row goes with it (and the rows it was kept with), unless they already
    // stand at the top of a page.
    void KeepWithNext();
    // The width in twips a table column needs to hold `text` on one line in the body font
    // at its present size, the cell's inner margins included.
    double ColumnWidthFor(const QString& text, bool bold = false);
    // A picture across the page between the margins (never wider than the picture at
    // 96 dots per inch), as tall as its proportions give, on the next page when it does not
    // fit on this one, made smaller when it is taller than a page body.
    void AddPicture(const QImage& picture);

    // ---- A table set cell by cell, as the label sheets are: started, shaped and filled in
    // any order, then ended, when its rows are laid out and placed on the pages. Rows and
    // columns count from 1; the row count can be read back and changed while the table is
    // open (new rows are empty). A row given a height keeps it whatever its text: lines that
    // do not fit are not shown. Its cells and measures can be read back until the next
    // table of this kind starts. Its columns keep their widths, so a sheet keeps its pitch,
    // even where that reaches into the right margin; only columns wider together than the
    // paper beside the left margin are narrowed, every one by its share.
    void StartTable();
    void EndTable();
    int TableCols() const;
    void setTableCols(int columns);
    int TableRowCount() const;
    void setTableRowCount(int rows);
    double ColWidth(int column) const;
    void setColWidth(int column, double twips);
    double RowHeight(int row) const;   // 0: as tall as its text
    void setRowHeight(int row, double twips);
    QString TableCell(int row, int column) const;
    void setTableCell(int row, int column, const QString& text);

    // ---- Reading the pages.
    int PageCount() const;
    // The page size in twips.
    QSizeF pageSizeTwips() const;
    // Paints page `page` (from 1) with the painter's coordinates in twips.
    void paintPage(QPainter& painter, int page) const;
    // Paints every page onto a printer or PDF writer, one after another; false when the
    // device could not be painted on.
    bool paintAll(QPagedPaintDevice& device) const;
    // The header or footer of a page: its three parts with "%d" replaced.
    static QStringList headerParts(const QString& text, int page);
    // The document's title, as its PDF file is named and titled: the title given, else the
    // left part of its header ("Company Details"), or empty.
    QString title() const;
    void setTitle(const QString& title) { m_title = title; }

private:
    void fixGeometry();
    void requireCell(int row, int column) const;
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_title;
};

} // namespace vb
