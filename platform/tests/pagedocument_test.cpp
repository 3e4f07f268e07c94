#include "platform/modal.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/printpreview.h"
#include "platform/vberror.h"
#include "testsupport/dialogscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/pdftext.h"
#include "testsupport/printscript.h"
#include "testsupport/qtprint.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <cmath>

using qvtest::PdfWord;
using vb::Cell;
using vb::PageDocument;

namespace {

constexpr double TwipsPerPoint = 20;

class PageDocumentTest : public ::testing::Test {
protected:
    // A document on A4 with the reports' margins.
    void start(PageDocument& doc)
    {
        doc.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        doc.StartDoc();
        doc.MarginTop = 1440;
        doc.MarginLeft = 720;
        doc.MarginRight = 500;
        doc.MarginBottom = 720;
        doc.FontSize = 10;
    }
    // How many one-line rows a page holds, from a document of them.
    int rowsPerPage()
    {
        int rows = 0;
        PageDocument doc;
        start(doc);
        doc.AddTable("3000;", {}, {});
        while (doc.PageCount() < 2)
            doc.AppendRow({QString("F%1").arg(++rows)});
        return rows - 1;
    }
    QString pdf(const PageDocument& doc, const QString& name = "doc.pdf")
    {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(vb::WritePdf(doc, path));
        return path;
    }
    static QList<PdfWord> onPage(const QList<PdfWord>& words, int page)
    {
        QList<PdfWord> out;
        for (const PdfWord& w : words)
            if (w.page == page)
                out << w;
        return out;
    }
    // Words as a person reads them: page by page, line by line, left to right.
    static QList<PdfWord> inReadingOrder(QList<PdfWord> words)
    {
        std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
            if (a.page != b.page)
                return a.page < b.page;
            if (std::abs(a.yMin - b.yMin) > 1)
                return a.yMin < b.yMin;
            return a.xMin < b.xMin;
        });
        return words;
    }
    static const PdfWord* find(const QList<PdfWord>& words, const QString& text)
    {
        for (const PdfWord& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
    QTemporaryDir tmp;
};

TEST_F(PageDocumentTest, ColumnFormatsGiveWidthsAndMarks)
{
    const struct {
        const char* format;
        QList<int> widths;
        QByteArray marks;
    } cases[] = {
        {"+6210|+2070|+2070;", {6210, 2070, 2070}, "+++"},
        {"_6210|_4140;", {6210, 4140}, "__"},
        {"<10350;", {10350}, "<"},
        {"1440|750|1200|2370|950|4300;", {1440, 750, 1200, 2370, 950, 4300}, QByteArray(6, '\0')},
        {"2000|>1000", {2000, 1000}, QByteArray("\0>", 2)},
    };
    for (const auto& c : cases) {
        const QList<vb::ColumnFormat> cols = vb::ParseColumnFormat(c.format);
        ASSERT_EQ(cols.size(), c.widths.size()) << c.format;
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].width, c.widths[i]) << c.format;
            EXPECT_EQ(cols[i].mark, c.marks[i]) << c.format;
        }
    }
    for (const char* bad : {"", "abc;", "+|100;", "100|-5;"})
        EXPECT_THROW(vb::ParseColumnFormat(bad), vb::VbError) << bad;
}

TEST_F(PageDocumentTest, ColumnsPlaceAndAlignTheirText)
{
    PageDocument doc;
    start(doc);
    doc.AddTable("2000|<3000|>2000;", {}, {{"Left", "Middle", "Right"}});
    doc.EndDoc();
    const QList<PdfWord> words = qvtest::pdfWords(pdf(doc));
    const PdfWord* left = find(words, "Left");
    const PdfWord* middle = find(words, "Middle");
    const PdfWord* right = find(words, "Right");
    ASSERT_TRUE(left && middle && right);
    // Left-aligned cells start just inside their column; the right-aligned one ends a little
    // inside its right edge.
    EXPECT_NEAR(left->xMin * TwipsPerPoint, 720, 120);
    EXPECT_NEAR(middle->xMin * TwipsPerPoint, 720 + 2000, 120);
    EXPECT_NEAR(right->xMax * TwipsPerPoint, 720 + 7000 - 150, 120);   // a gap short of the edge
    EXPECT_GT(right->xMin * TwipsPerPoint, 720 + 5000 + 500);
}

TEST_F(PageDocumentTest, HeaderPartsPageNumbersAndFooter)
{
    PageDocument doc;
    start(doc);
    doc.Header = "T||Page %d";
    doc.Footer = "14 December 2026";
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            for (int n = 0; n < 70; ++n)
                doc.Paragraph("");   // a page of blank lines
        doc.Paragraph(QString("Body%1").arg(i + 1));
    }
    doc.EndDoc();
    const QString path = pdf(doc);
    ASSERT_GE(qvtest::pdfPageCount(path), 3);
    const QSizeF page = qvtest::pdfPageSize(path);
    const QList<PdfWord> words = onPage(qvtest::pdfWords(path), 3);
    const PdfWord* t = find(words, "T");
    const PdfWord* three = find(words, "3");
    const PdfWord* pageWord = find(words, "Page");
    ASSERT_TRUE(t && three && pageWord);
    EXPECT_NEAR(t->xMin * TwipsPerPoint, 720, 60);
    EXPECT_NEAR(three->xMax * TwipsPerPoint, page.width() * TwipsPerPoint - 500, 60);
    EXPECT_EQ(pageWord->yMin, three->yMin);
    EXPECT_LT(t->yMax * TwipsPerPoint, 1440);   // in the top margin
    const PdfWord* date = find(words, "December");
    ASSERT_TRUE(date);
    EXPECT_GT(date->yMin * TwipsPerPoint, page.height() * TwipsPerPoint - 720);   // in the bottom margin
}

TEST_F(PageDocumentTest, CellsHoldLinesBoldRunsAndMarkupCharactersAsWritten)
{
    PageDocument doc;
    start(doc);
    doc.TableBorder = 4;
    doc.AddTable("+5000|+5000;", {{Cell::bold("Heading"), Cell::bold("Ref: ") + Cell("12")}}, {});
    doc.TableBorder = 0;
    doc.AddTable("5000|5000;", {}, {{"Upper line\r\nLower line", "a;b|c {\\b d} e"}});
    doc.EndDoc();
    const QString path = pdf(doc);
    const QString text = qvtest::pdfText(path);
    EXPECT_TRUE(text.contains("a;b|c {\\b d} e")) << text.toStdString();
    const QList<PdfWord> words = qvtest::pdfWords(path);
    const PdfWord* upper = find(words, "Upper");
    const PdfWord* lower = find(words, "Lower");
    const PdfWord* markup = find(words, "a;b|c");
    ASSERT_TRUE(upper && lower && markup);
    // The two lines of one cell stand one under the other, the other cell beside the first.
    EXPECT_NEAR(upper->xMin, lower->xMin, 0.5);
    EXPECT_GT(lower->yMin, upper->yMax - 1);
    EXPECT_NEAR(markup->yMin, upper->yMin, 0.5);
    // The heading is bold, the values regular.
    const QStringList fonts = qvtest::pdfFonts(path);
    EXPECT_TRUE(fonts.filter("Bold").size() >= 1) << fonts.join(",").toStdString();
    EXPECT_TRUE(fonts.size() >= 2) << fonts.join(",").toStdString();
}

TEST_F(PageDocumentTest, AWideTableIsNarrowedAndNoTextIsCutOff)
{
    PageDocument doc;
    start(doc);
    // 11,010 twips of columns on an A4 page whose margins leave 10,686.
    const QString notes = QString("word ").repeated(60) + "Averyveryverylongwordwithoutanyblanksthatcannotfitinitscolumnatall";
    doc.AddTable("1440|750|1200|2370|950|4300;", {{"Date", "Time", "Who", "Subject", "Actioned", "Notes"}},
                 {{"1 May", "10:00", "Someone", "Subject", "No", notes}});
    doc.EndDoc();
    const QString path = pdf(doc);
    const double pageWidth = qvtest::pdfPageSize(path).width() * TwipsPerPoint;
    QString all;
    for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(path))) {
        EXPECT_LE(w.xMax * TwipsPerPoint, pageWidth - 500 + 1) << w.text.toStdString();
        EXPECT_GE(w.xMin * TwipsPerPoint, 720 - 1) << w.text.toStdString();
        all += w.text;
    }
    EXPECT_EQ(all.count("word"), 61);
    EXPECT_TRUE(all.contains("Averyveryverylong"));
    EXPECT_TRUE(QString(all).remove(' ').contains("cannotfitinitscolumnatall")) << all.toStdString();
}

// A page that keeps what is painted on it, as a printer's driver is given it: each text with
// its place, in twips from the page's top left corner, as the document paints a page.
class PageRecorder : public QPaintDevice {
public:
    explicit PageRecorder(const QSizeF& twips) : m_size(twips.toSize()) {}
    ~PageRecorder() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // The texts painted, each as a word read off the page (`page` as given), in twips.
    QList<PdfWord> words(int page) const
    {
        QList<PdfWord> out;
        for (const Painted& t : m_engine.texts)
            out.append({page, t.at.x(), t.at.y() - t.ascent, t.at.x() + t.width, t.at.y() + t.descent, t.text});
        return out;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / 1440);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / 1440);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1440;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Painted {
        QString text;
        QPointF at;
        double width, ascent, descent;
    };
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            texts.append({item.text(), transform.map(at), item.width(), item.ascent(), item.descent()});
        }
        Type type() const override { return QPaintEngine::User; }
        QTransform transform;
        QList<Painted> texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// 100,000 rows flow onto pages: every row once and in order, never split, never outside
// the margins, and as many pages as the row height and the page body give. Every page is
// looked at as it is painted for the printer; the PDF written holds as many pages, and its
// first and last read back (a reader of PDF takes seconds for each thousand pages).
TEST_F(PageDocumentTest, AHundredThousandRows)
{
    constexpr int Rows = 100000;
    PageDocument doc;
    start(doc);
    doc.AddTable("3000|3000;", {}, {});
    for (int i = 1; i <= Rows; ++i)
        doc.AppendRow({QString("R%1").arg(i, 6, 10, QChar('0')), QString("V%1").arg(i)});
    doc.EndDoc();
    const QString path = pdf(doc);
    const QSizeF page = qvtest::pdfPageSize(path) * TwipsPerPoint;
    const int pages = qvtest::pdfPageCount(path);
    ASSERT_EQ(doc.PageCount(), pages);
    QList<QList<PdfWord>> painted;
    QList<PdfWord> words;
    for (int p = 1; p <= pages; ++p) {
        PageRecorder recorder(page);
        QPainter painter(&recorder);
        doc.paintPage(painter, p);
        painter.end();
        painted.append(inReadingOrder(recorder.words(p)));
        words += painted.last();
    }
    ASSERT_EQ(words.size(), 2 * Rows);
    double rowHeight = 0;
    for (int i = 0; i < Rows; ++i) {
        const PdfWord& key = words[2 * i];
        const PdfWord& value = words[2 * i + 1];
        ASSERT_EQ(key.text, QString("R%1").arg(i + 1, 6, 10, QChar('0')));
        ASSERT_EQ(value.text, QString("V%1").arg(i + 1));
        ASSERT_EQ(key.page, value.page);
        ASSERT_NEAR(key.yMin, value.yMin, 0.2);
        ASSERT_GE(key.yMin, 1440);
        ASSERT_LE(key.yMax, page.height() - 720);
        ASSERT_LE(value.xMax, page.width() - 500);
        if (i > 0 && words[2 * i - 2].page == key.page && rowHeight == 0)
            rowHeight = key.yMin - words[2 * i - 2].yMin;
    }
    ASSERT_GT(rowHeight, 0);
    const int perPage = int(std::floor((page.height() - 1440 - 720 + 1) / rowHeight));
    EXPECT_EQ(pages, (Rows + perPage - 1) / perPage);
    // The PDF's pages hold what was painted on them.
    for (const int p : {1, pages}) {
        SCOPED_TRACE(p);
        const QList<PdfWord> read = inReadingOrder(qvtest::pdfWords(path, p, p));
        ASSERT_EQ(read.size(), painted[p - 1].size());
        for (int i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].page, p);
            EXPECT_EQ(read[i].text, painted[p - 1][i].text);
            EXPECT_NEAR(read[i].xMin * TwipsPerPoint, painted[p - 1][i].xMin, 20);
        }
    }
}

TEST_F(PageDocumentTest, ARowTallerThanAPageIsSplitBetweenLines)
{
    PageDocument doc;
    start(doc);
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QString("L%1").arg(i);
    doc.AddTable("3000;", {}, {{"before"}, {lines.join("\r\n")}});
    doc.EndDoc();
    const QString path = pdf(doc);
    EXPECT_EQ(qvtest::pdfPageCount(path), 3);
    QStringList seen;
    for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(path)))
        seen << w.text;
    EXPECT_EQ(seen, QStringList{"before"} + lines);
}

TEST_F(PageDocumentTest, HeadingsAtThePageFootMoveOnWithTheRowUnderThem)
{
    const int perPage = rowsPerPage();
    // A page of rows whose last two places take a company's heading box and its list's
    // heading row; the details under them do not fit and start the next page.
    PageDocument doc;
    start(doc);
    doc.AddTable("3000;", {}, {});
    for (int i = 1; i <= perPage - 2; ++i)
        doc.AppendRow({QString("F%1").arg(i)});
    doc.AddTable("+3000;", {{Cell::bold("Title")}}, {});
    doc.AddTable("_3000;", {{Cell::bold("Heading")}}, {{"Detail"}});
    doc.AddTable("+3000;", {{Cell::bold("Second")}}, {{"Rest"}});
    doc.EndDoc();
    const QString path = pdf(doc);
    const QList<PdfWord> words = inReadingOrder(qvtest::pdfWords(path));
    ASSERT_EQ(qvtest::pdfPageCount(path), 2);
    const QList<PdfWord> second = onPage(words, 2);
    ASSERT_EQ(second.size(), 5);
    EXPECT_EQ(second[0].text, "Title");
    EXPECT_GE(second[0].yMin * TwipsPerPoint, 1440);
    EXPECT_LT(second[0].yMin * TwipsPerPoint, 1440 + 400);   // at the top of the page body
    EXPECT_EQ(second[1].text, "Heading");
    EXPECT_EQ(second[2].text, "Detail");
    EXPECT_EQ(second[3].text, "Second");
    EXPECT_EQ(onPage(words, 1).last().text, QString("F%1").arg(perPage - 2));

    // Body rows given with their table stay where they fit: only headings move on.
    PageDocument bodies;
    start(bodies);
    bodies.AddTable("3000;", {}, {});
    for (int i = 1; i <= perPage - 2; ++i)
        bodies.AppendRow({QString("F%1").arg(i)});
    bodies.AddTable("3000;", {}, {{"B1"}, {"B2"}});
    bodies.AddTable("3000;", {}, {{"B3"}});
    bodies.EndDoc();
    const QList<PdfWord> bodyWords = inReadingOrder(qvtest::pdfWords(pdf(bodies, "bodies.pdf")));
    EXPECT_EQ(onPage(bodyWords, 1).last().text, "B2");
    ASSERT_EQ(onPage(bodyWords, 2).size(), 1);
    EXPECT_EQ(onPage(bodyWords, 2).first().text, "B3");

    // Headings that already stand at the top of a page stay there, and a page of nothing
    // but headings is still printed whole.
    PageDocument tall;
    start(tall);
    QList<vb::TableRow> headings;
    for (int i = 1; i <= perPage + 3; ++i)
        headings << vb::TableRow{Cell::bold(QString("H%1").arg(i))};
    tall.AddTable("+3000;", headings, {{"Body"}});
    tall.EndDoc();
    QStringList seen;
    const QString tallPath = pdf(tall, "tall.pdf");
    for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(tallPath)))
        seen << w.text;
    EXPECT_EQ(seen.size(), perPage + 4);
    EXPECT_EQ(seen.last(), "Body");
    EXPECT_EQ(qvtest::pdfPageCount(tallPath), 2);
}

// A row kept with the next one (a contact and its e-mail line, a block's last line and the
// table under it) goes on to the next page with it, with the headings it was kept with; a
// heading's first line that shows nothing still takes its heading along, while blank lines
// left out at a page's foot part a block from the one after it.
TEST_F(PageDocumentTest, RowsKeptWithTheNextMoveOnTogether)
{
    const int perPage = rowsPerPage();
    auto fill = [&](PageDocument& doc, int rows) {
        start(doc);
        doc.AddTable("3000;", {}, {});
        for (int i = 1; i <= rows; ++i)
            doc.AppendRow({QString("F%1").arg(i)});
    };
    auto pageTexts = [&](const PageDocument& doc, const QString& name) {
        QList<QStringList> pages(qvtest::pdfPageCount(pdf(doc, name)));
        for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(tmp.filePath(name))))
            pages[w.page - 1] << w.text;
        return pages;
    };

    // A contact on the last line of a page, its e-mail line on the next: both move on.
    {
        PageDocument doc;
        fill(doc, perPage - 1);
        doc.AppendRow({"Contact"});
        doc.KeepWithNext();
        doc.AddTable("3000;", {}, {{"EMail"}});
        doc.EndDoc();
        const QList<QStringList> pages = pageTexts(doc, "email.pdf");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1], (QStringList{"Contact", "EMail"}));
    }
    // A block (its heading, its line, kept with the next) and the list heading under it
    // move on with the list's first row: nothing of it is left at the foot of the page.
    {
        PageDocument doc;
        fill(doc, perPage - 3);
        doc.AddTable("+3000;", {{Cell::bold("Title")}}, {{"Address"}});
        doc.KeepWithNext();
        doc.AddTable("_3000;", {{Cell::bold("Names")}}, {});
        doc.AppendRow({"First"});
        doc.EndDoc();
        const QList<QStringList> pages = pageTexts(doc, "block.pdf");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1], (QStringList{"Title", "Address", "Names", "First"}));
        EXPECT_EQ(pages[0].last(), QString("F%1").arg(perPage - 3));
    }
    // A heading whose first line is empty cells: the empty line is not left out, and the
    // heading goes on with it; blank lines and the next block's title follow it there.
    {
        PageDocument doc;
        fill(doc, perPage - 1);
        doc.AddTable("_3000|_3000;", {{Cell::bold("UF06"), Cell::bold("UF07")}}, {});
        doc.AddTable("_3000|_3000;", {}, {{"", ""}});
        doc.Paragraph("");
        doc.Paragraph("");
        doc.AddTable("+3000;", {{Cell::bold("Details")}}, {{"Next"}});
        doc.EndDoc();
        const QString path = pdf(doc, "empty.pdf");
        const QList<PdfWord> words = inReadingOrder(qvtest::pdfWords(path));
        const PdfWord* heading = find(words, "UF06");
        const PdfWord* details = find(words, "Details");
        ASSERT_TRUE(heading && details);
        EXPECT_EQ(heading->page, 2);
        EXPECT_EQ(details->page, 2);
        // The empty line and the two blank lines stand between them.
        EXPECT_GT(details->yMin - heading->yMax, 2.5 * (heading->yMax - heading->yMin));
    }
    // Blank lines left out at a page's foot end a block: the next block's title does not
    // take the last block's lines along.
    {
        PageDocument doc;
        fill(doc, perPage - 2);
        doc.AddTable("_3000;", {{Cell::bold("Notes")}}, {{"Last"}});
        doc.KeepWithNext();
        doc.Paragraph("");
        doc.Paragraph("");
        doc.AddTable("+3000;", {{Cell::bold("Details")}}, {{"Next"}});
        doc.EndDoc();
        const QList<QStringList> pages = pageTexts(doc, "blank.pdf");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1], (QStringList{"Details", "Next"}));
    }
}

// A word or number wraps only after a blank or a hyphen; one that the cell's text area
// cannot hold but the cell can takes the cell's margins; only one wider than its whole
// cell is broken between letters.
TEST_F(PageDocumentTest, WordsAndNumbersWrapOnlyAtBlanksAndHyphens)
{
    const struct {
        const char* format;
        QString text;
        QStringList lines;
    } cases[] = {
        {"2880|1440|1530;", "Geschäftsführer", {"Geschäftsführer"}},
        {"2880|1440|1530;", "Neuer Geschäftsführer", {"Neuer", "Geschäftsführer"}},
        {"2880|1530|1530;", "+49-30-1234-5678-90", {"+49-30-1234-", "5678-90"}},
        // A number's blanks do not part it: wider than its cell, its letters are made smaller.
        {"2880|1530|1530;", "+49 (0)30 12345678", {"+49 (0)30 12345678"}},
        {"2880|1440|1530;", "+49 89 1234 0001", {"+49 89 1234 0001"}},
        {"2880|1530|1530;", "Tel 0113 496 0000", {"Tel", "0113 496 0000"}},
        {"2880|1530|1530;", "Müller-Lüdenscheidt-Ångström", {"Müller-", "Lüdenscheidt-", "Ångström"}},
    };
    for (const auto& c : cases) {
        PageDocument doc;
        start(doc);
        doc.AddTable(c.format, {}, {{"Name", c.text, "After"}});
        doc.EndDoc();
        const QString path = pdf(doc, "wrap.pdf");
        QStringList lines;
        double lastY = -1;
        for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(path))) {
            if (w.text == "Name" || w.text == "After")
                continue;
            if (lastY >= 0 && std::abs(w.yMin - lastY) < 1)
                lines.last() += " " + w.text;
            else
                lines << w.text;
            lastY = w.yMin;
        }
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        // The next column's text stands clear of it.
        const QList<PdfWord> words = qvtest::pdfWords(path);
        const PdfWord* after = find(words, "After");
        ASSERT_TRUE(after);
        for (const PdfWord& w : words) {
            if (w.text != "Name" && w.text != "After")
                EXPECT_LT(w.xMax, after->xMin - 0.5) << w.text.toStdString();
        }
    }
    // A number wider than its whole cell is broken between its digits; nothing is lost.
    PageDocument doc;
    start(doc);
    doc.AddTable("1000|1000;", {}, {{"123456789012345678901234567890", "After"}});
    doc.EndDoc();
    QString digits;
    for (const PdfWord& w : inReadingOrder(qvtest::pdfWords(pdf(doc, "long.pdf"))))
        if (w.text != "After")
            digits += w.text;
    EXPECT_EQ(digits, "123456789012345678901234567890");
}

// An amount, right-aligned, and the text of the cell after it read as two words.
TEST_F(PageDocumentTest, ARightAlignedCellStandsApartFromTheNext)
{
    PageDocument doc;
    start(doc);
    doc.AddTable("2000|>1800|1800;", {{Cell::bold("Date"), Cell::bold("Amount"), Cell::bold("Reference")}},
                 {{"1 May", "£1,234.50", "INV-1"}});
    doc.EndDoc();
    const QString path = pdf(doc);
    EXPECT_TRUE(qvtest::pdfText(path).contains(QRegularExpression("Amount\\s+Reference")));
    const QList<PdfWord> words = qvtest::pdfWords(path);
    const PdfWord* amount = find(words, "Amount");
    const PdfWord* reference = find(words, "Reference");
    ASSERT_TRUE(amount && reference);
    EXPECT_GE(reference->xMin - amount->xMax, 6);   // points
}

// ---- The preview control ------------------------------------------------------------------

class PrintPreviewTest : public PageDocumentTest {
protected:
    void compose(vb::PrintPreview& preview, int pages)
    {
        preview.StartDoc();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                for (int n = 0; n < 70; ++n)
                    preview.document().Paragraph("");
            preview.document().Paragraph(QString("Page%1Text").arg(i + 1));
        }
        preview.EndDoc();
    }
};

TEST_F(PrintPreviewTest, PagesMoveAndZoomAsTheBarAndMouseSay)
{
    qvtest::PrintScript printer;
    vb::PrintPreview preview;
    preview.resize(600, 500);
    preview.show();
    compose(preview, 3);
    ASSERT_EQ(preview.document().PageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_FALSE(preview.button(vb::PrintPreview::Button::Previous)->isEnabled());
    preview.button(vb::PrintPreview::Button::Next)->click();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.button(vb::PrintPreview::Button::Last)->click();
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_FALSE(preview.button(vb::PrintPreview::Button::Next)->isEnabled());
    preview.button(vb::PrintPreview::Button::First)->click();
    EXPECT_EQ(preview.currentPage(), 1);

    // At first the page's width fills the view.
    const int zoom = preview.zoom();
    const int width = preview.pageView()->width();
    EXPECT_NEAR(width, preview.pageView()->parentWidget()->width(), 30);
    QTest::mouseDClick(preview.pageView(), Qt::LeftButton);
    EXPECT_GT(preview.zoom(), zoom);
    EXPECT_GT(preview.pageView()->width(), width);
    const int zoomedIn = preview.zoom();
    QTest::mouseDClick(preview.pageView(), Qt::RightButton);
    QTest::mouseDClick(preview.pageView(), Qt::RightButton);
    EXPECT_LT(preview.zoom(), zoomedIn);
    EXPECT_LT(preview.pageView()->width(), width);
}

TEST_F(PrintPreviewTest, PrintsThroughThePrinterBusyWhileTheJobRuns)
{
    qvtest::PrintScript printer;
    printer.setPaper(QPageSize::Letter);
    vb::PrintPreview preview;
    compose(preview, 2);
    int stateDuringJob = -1;
    printer.duringPrint = [&] { stateDuringJob = preview.PrintState(); };
    EXPECT_EQ(preview.PrintState(), 0);
    preview.button(vb::PrintPreview::Button::Print)->click();
    EXPECT_EQ(stateDuringJob, 5);
    EXPECT_EQ(preview.PrintState(), 0);
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(qvtest::pdfPageCount(printer.jobs()[0]), 2);
    // The paper was the printer's: letter.
    EXPECT_NEAR(qvtest::pdfPageSize(printer.jobs()[0]).width(), 612, 1);
    EXPECT_TRUE(qvtest::pdfText(printer.jobs()[0]).contains("Page2Text"));

    preview.button(vb::PrintPreview::Button::PrinterSetup)->click();
    EXPECT_EQ(printer.setups(), 1);
}

TEST_F(PrintPreviewTest, SavesThePagesAsPdf)
{
    qvtest::PrintScript printer;
    vb::PrintPreview preview;
    compose(preview, 2);
    qvtest::DialogScript dialogs;
    dialogs.choose(tmp.filePath("saved"));
    preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().kind, vb::CommonDialogKind::Save);
    EXPECT_EQ(dialogs.last().defaultExt, "pdf");
    EXPECT_EQ(qvtest::pdfPageCount(tmp.filePath("saved.pdf")), 2);

    // Cancel writes nothing; a folder that cannot be written says so.
    dialogs.cancel();
    preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
    dialogs.choose(tmp.filePath("no/such/folder/x.pdf"));
    qvtest::MsgBoxScript boxes;
    boxes.answer(vb::vbOK);
    preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "Save as PDF");
    EXPECT_FALSE(QFile::exists(tmp.filePath("no/such/folder/x.pdf")));
}

// Save as PDF offers the report's own title as the file's name (the window's caption when
// the document has none), in a folder that is there: a new user has no documents folder.
TEST_F(PrintPreviewTest, SaveAsPdfOffersTheReportsTitleAsTheName)
{
    qvtest::PrintScript printer;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", tmp.path().toUtf8());
    // Cancel writes nothing, not even under the name offered in the working folder.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    const struct {
        const char* header;
        QString title;
        const char* caption;
        const char* name;
        QString pdfTitle;
    } cases[] = {
        {"Company Details||Page %d", "", "Company Print Preview", "Company Details.pdf", "Company Details"},
        {"Calls to Make for Anna on 1/5/2024||Page %d", "", "Calls to Make Print Preview",
         "Calls to Make for Anna on 1-5-2024.pdf", "Calls to Make for Anna on 1/5/2024"},
        {"", "Address Labels", "Address Labels Print Preview", "Address Labels.pdf", "Address Labels"},
        {"Café Ångström & Søn's Ltd||Page %d", "", "Company Print Preview", "Café Ångström & Søn's Ltd.pdf",
         "Café Ångström & Søn's Ltd"},
    };
    for (const auto& c : cases) {
        vb::PrintPreview preview;
        preview.setWindowTitle(c.caption);
        compose(preview, 1);
        preview.document().Header = c.header;
        preview.document().setTitle(c.title);
        qvtest::DialogScript dialogs;
        dialogs.cancel();
        preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().fileName, c.name);
        EXPECT_TRUE(QFileInfo(dialogs.last().initDir).isDir()) << dialogs.last().initDir.toStdString();
        EXPECT_FALSE(QFile::exists(tmp.filePath(c.name))) << c.name;
        // The file written carries the title in its own metadata.
        QFile::remove(tmp.filePath("titled.pdf"));   // a new file: no replace question
        dialogs.choose(tmp.filePath("titled.pdf"));
        preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
        EXPECT_EQ(qvtest::pdfTitle(tmp.filePath("titled.pdf")), c.pdfTitle);
    }
    QDir::setCurrent(workingFolder);
    qputenv("HOME", home);
}

// The desktop's print dialog: a print to a file does not make the next print, of another
// report, offer that file again (where it would be written over), and each job is named
// after its report.
TEST_F(PrintPreviewTest, APrintNeverOffersTheFileOfAnEarlierPrint)
{
    vb::setPrinter(nullptr);
    const QString first = tmp.filePath("companies.pdf");
    QStringList names;
    QString offered;
    const auto print = [&](const char* header, const std::function<void(QPrintDialog&)>& answer) {
        vb::PrintPreview preview;
        compose(preview, 2);
        preview.document().Header = header;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no print dialog";
                return;
            }
            names << dialog->printer()->docName();
            answer(*dialog);
        });
        preview.button(vb::PrintPreview::Button::Print)->click();
    };
    print("Company Details||Page %d", [&](QPrintDialog& d) {
        auto* printers = d.findChild<QComboBox*>("printers");
        auto* file = d.findChild<QLineEdit*>("filename");
        ASSERT_TRUE(printers && file);
        printers->setCurrentIndex(printers->count() - 1);   // Print to File (PDF)
        file->setText(first);
        d.accept();
    });
    ASSERT_EQ(qvtest::pdfPageCount(first), 2);
    const QDateTime written = QFileInfo(first).lastModified();
    print("Calls to Make for Anna||Page %d", [&](QPrintDialog& d) {
        auto* file = d.findChild<QLineEdit*>("filename");
        ASSERT_TRUE(file);
        offered = file->text();
        EXPECT_TRUE(d.printer()->outputFileName().isEmpty());
        d.reject();
    });
    qvtest::PrintScript::failUnscripted();
    EXPECT_NE(offered, first);
    EXPECT_EQ(names, (QStringList{"Company Details", "Calls to Make for Anna"}));
    EXPECT_EQ(QFileInfo(first).lastModified(), written);
}

// The print dialog's OK prints to the file named, as the person clicks it (not through the
// dialog's accept alone): a new file, then the same file again after its own "overwrite?"
// question is answered Yes.
TEST_F(PrintPreviewTest, APrintToAFileThroughTheDialogsOkWritesIt)
{
    vb::setPrinter(nullptr);
    const QString target = tmp.filePath(QString::fromUtf8("Łódź & Søn's.pdf"));
    QStringList questions;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        vb::PrintPreview preview;
        compose(preview, 2);
        QTimer drive;
        bool clicked = false;
        QObject::connect(&drive, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions << box->text();
                box->button(QMessageBox::Yes)->click();
                return;
            }
            auto* d = qobject_cast<QPrintDialog*>(modal);
            if (!d || clicked)
                return;
            clicked = true;
            auto* printers = d->findChild<QComboBox*>("printers");
            auto* file = d->findChild<QLineEdit*>("filename");
            auto* buttons = d->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(printers && file && buttons);
            printers->setCurrentIndex(printers->count() - 1);   // Print to File (PDF)
            file->setText(target);
            // Clicked outside this timer, which must stay free to answer the question.
            QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        });
        drive.start(10);
        preview.button(vb::PrintPreview::Button::Print)->click();
        EXPECT_EQ(qvtest::pdfPageCount(target), 2);
    }
    qvtest::PrintScript::failUnscripted();
    EXPECT_EQ(questions.size(), 1);
}

TEST(ShowModalTest, AWindowThatUnloadedItselfWhileLoadingRaises364)
{
    QDialog dialog;
    vb::UnloadWhileLoading(dialog);
    try {
        vb::ShowModal(dialog);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 364);
    }
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
