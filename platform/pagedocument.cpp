#include "pagedocument.h"

#include "vberror.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopeGuard>
#include <QPen>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace vb {

QString Cell::text() const
{
    QString out;
    for (const TextRun& r : runs)
        out += r.text;
    return out;
}

QList<ColumnFormat> ParseColumnFormat(const QString& format)
{
    QString f = format.trimmed();
    if (f.endsWith(QLatin1Char(';')))
        f.chop(1);
    QList<ColumnFormat> out;
    for (const QString& entry : f.split(QLatin1Char('|'))) {
        ColumnFormat c;
        QString w = entry.trimmed();
        if (!w.isEmpty() && QStringLiteral("<>+_").contains(w.at(0))) {
            c.mark = char(w.at(0).toLatin1());
            w.remove(0, 1);
        }
        bool ok = false;
        c.width = w.toInt(&ok);
        if (!ok || c.width <= 0)
            throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
        out << c;
    }
    return out;
}

namespace {

// Space between a cell's frame and its text.
constexpr double CellPadX = 25;
constexpr double CellPadY = 30;
// The inner margin at the right of a right-aligned cell.
constexpr double RightAlignedGap = 150;
// The header's baseline stands this far above the body; the footer's top this far below it.
constexpr double HeaderGap = 300;
const QColor HeadingGround(0xE4, 0xE4, 0xE4);

// A long report holds hundreds of thousands of rows: the document keeps them compact. The
// columns of each format are kept once, the rows of every table one after another in one
// list, their spans in another, and their letters in a store of large blocks, one byte a
// letter where a row has no letter beyond Latin-1.

// A piece of a row's text placed on one line of one cell, while the row is laid out.
struct DraftSpan {
    int start;
    int length;
    float x;          // from the left of the cell's text area
    quint16 line;
    quint8 column;
    bool bold;
    quint8 size;      // in hundredths of the table's font size (a number made smaller to fit)
};

// A row being laid out.
struct DraftRow {
    QString text;     // the texts of all its spans, one after another
    QVector<DraftSpan> spans;
    int lines = 1;
};

// A span as kept: the spans of a row follow one another in its text, so each starts where
// the one before it ends.
struct Span {
    float x;
    quint16 length;
    quint16 line;
    quint8 column;
    bool bold;
    quint8 size;      // in hundredths of the table's font size
};

struct Row {
    quint32 block = 0;       // where its letters start in the store
    quint32 offset = 0;
    quint32 firstSpan = 0;
    quint32 spanCount = 0;
    quint32 table = 0;       // its look
    quint16 lines = 1;
    bool heading = false;
    bool wide = false;       // letters kept as UTF-16, else as Latin-1
};

// The columns of a format.
struct Shape {
    QVector<double> left;    // of each column, from the left margin
    QVector<double> width;
    QVector<char> mark;
};

// The look of a table's rows: its columns, font and frame. Tables that look alike share one.
struct Table {
    int shape = 0;
    float fontSize = 10;
    float fixedHeight = 0;   // twips; 0: each row as tall as its lines
    bool border = false;
    bool paragraph = false;
    bool fontBold = false;
    double padX() const { return paragraph ? 0 : CellPadX; }
    double padY() const { return paragraph ? 0 : CellPadY; }
    bool operator==(const Table&) const = default;
};

size_t qHash(const Table& t, size_t seed = 0)
{
    return qHashMulti(seed, t.shape, t.fontSize, t.fixedHeight, t.border, t.paragraph, t.fontBold);
}

// The letters of the rows, in blocks that are never moved once filled.
class TextStore {
public:
    quint64 add(QStringView text, bool& wide)
    {
        // Taken as Latin-1 while it is; a letter beyond it makes the row UTF-16 after all.
        const qsizetype n = text.size();
        QByteArray* block = room(n);
        const qsizetype from = block->size();
        block->resize(from + n);
        char* out = block->data() + from;
        const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
        wide = false;
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] > 0xFF) {
                wide = true;
                break;
            }
            out[i] = char(in[i]);
        }
        if (wide) {
            block->resize(from);
            block = room(2 * n);
            block->append(reinterpret_cast<const char*>(in), 2 * n);
            return (quint64(m_blocks.size() - 1) << 32) | quint64(block->size() - 2 * n);
        }
        return (quint64(m_blocks.size() - 1) << 32) | quint64(from);
    }
    // `length` letters from letter `start` of a row's text.
    QString text(const Row& row, qsizetype start, qsizetype length) const
    {
        const QByteArray& block = m_blocks[row.block];
        const char* from = block.constData() + row.offset;
        if (row.wide)
            return QString(reinterpret_cast<const QChar*>(from) + start, length);
        return QString::fromLatin1(from + start, length);
    }
    void clear() { m_blocks.clear(); }

private:
    // The block with room for `bytes` more.
    QByteArray* room(qsizetype bytes)
    {
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < bytes) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(qMax<qsizetype>(BlockSize, bytes));
        }
        return &m_blocks.back();
    }

    static constexpr qsizetype BlockSize = 1 << 20;
    std::vector<QByteArray> m_blocks;
};

// A picture placed on a page, in twips from the page's top left corner.
struct Picture {
    int page;
    QRectF rect;
    QImage image;
};

// Part of a row on a page: its lines [from, to), with its top at y.
struct Slice {
    quint32 row;
    quint16 from;
    quint16 to;
    float y;
};

// The widths of a table's columns, narrowed to the printable width: the widest column gives
// up the excess while it keeps half its width, otherwise every column gives up its share.
void fitColumns(QVector<double>& widths, double printable)
{
    double total = 0;
    for (double w : widths)
        total += w;
    if (total <= printable || widths.isEmpty())
        return;
    const auto widest = std::max_element(widths.begin(), widths.end());
    if (*widest - (total - printable) >= *widest / 2) {
        *widest -= total - printable;
    } else {
        for (double& w : widths)
            w *= printable / total;
    }
}

// The widths of a table set cell by cell (a sheet of labels), whose columns must keep the
// pitch they were given: they may reach into the right margin, and only a table wider than
// the paper beside the left margin is narrowed, every column by its share.
void fitSheet(QVector<double>& widths, double room)
{
    double total = 0;
    for (double w : widths)
        total += w;
    if (total <= room || total <= 0)
        return;
    for (double& w : widths)
        w *= room / total;
}

// A table being set cell by cell.
struct CellTable {
    bool open = false;
    QVector<double> widths;             // per column
    QVector<double> heights;            // per row
    QVector<QVector<QString>> cells;    // [row][column]
};

QFont makeFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    f.setPixelSize(qMax(1, int(std::lround(points * 20))));   // twips: 20 to the point
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Letters as typed: no ligatures, so the pages read back as written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The measures of the body font at one size. Text is neither kerned nor shaped, so a
// text's width is the sum of its letters' advances; those of the first 256 characters
// are kept at hand.
struct Metrics {
    Metrics(const QFont& r, const QFont& b) : regular(r), bold(b)
    {
        lineHeight = std::ceil(bold.lineSpacing());
        ascent = bold.ascent();
        for (int c = 0; c < 256; ++c) {
            advance[0][c] = c < 32 ? 0.0 : regular.horizontalAdvance(QChar(c));
            advance[1][c] = c < 32 ? 0.0 : bold.horizontalAdvance(QChar(c));
        }
    }
    double advanceOf(QChar c, bool isBold) const
    {
        return c.unicode() < 256 ? advance[isBold ? 1 : 0][c.unicode()]
                                 : (isBold ? bold : regular).horizontalAdvance(c);
    }
    double width(QStringView text, bool isBold) const
    {
        const double* table = advance[isBold ? 1 : 0];
        const QFontMetricsF& fm = isBold ? bold : regular;
        double w = 0;
        for (QChar c : text)
            w += c.unicode() < 256 ? table[c.unicode()] : fm.horizontalAdvance(c);
        return w;
    }
    QFontMetricsF regular;
    QFontMetricsF bold;
    double lineHeight = 0;   // of a line of text, bold or not, in whole twips
    double ascent = 0;
    double advance[2][256];
};

} // namespace

struct PageDocument::Impl {
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    bool started = false;
    bool fixed = false;
    QHash<QString, int> formats;   // the shape of each format met so far
    int paragraphShape = -1;       // the one column across the page of the paragraphs
    std::vector<Shape> shapes;
    std::vector<Table> tables;   // every look met so far
    QHash<Table, quint32> tableIndex;
    quint32 current = 0;         // the look of the table added last
    bool anyTable = false;
    // Sets the look of the rows added next.
    void useTable(const Table& t)
    {
        anyTable = true;
        if (!tables.empty() && tables[current] == t)
            return;
        // A report's blocks take turns among a few looks: those used last are compared
        // before the table of all of them is asked.
        for (const quint32 i : recentTables) {
            if (i < tables.size() && tables[i] == t) {
                current = i;
                return;
            }
        }
        if (const auto it = tableIndex.constFind(t); it != tableIndex.cend()) {
            current = *it;
        } else {
            tables.push_back(t);
            current = quint32(tables.size() - 1);
            tableIndex.insert(t, current);
        }
        recentTables[nextRecentTable] = current;
        nextRecentTable = (nextRecentTable + 1) % recentTables.size();
    }
    std::array<quint32, 16> recentTables = filledRecentTables();
    size_t nextRecentTable = 0;
    static std::array<quint32, 16> filledRecentTables()
    {
        std::array<quint32, 16> none;
        none.fill(std::numeric_limits<quint32>::max());
        return none;
    }
    const Table& table() const { return tables[current]; }

    // The heading row last laid out for each look, with the cells it was made of: the same
    // cells given again (the same list, which cannot change while it is held here) are
    // not laid out again, and share its letters and spans.
    struct KnownHeading {
        TableRow cells;
        Row row;
    };
    QHash<quint32, KnownHeading> headings;
    std::deque<Row> rows;
    std::deque<Span> spans;
    TextStore letters;
    QVector<QVector<Slice>> pages;
    CellTable cellTable;
    QVector<Picture> pictures;
    double y = 0;
    // Rows that stay with the row under them: heading rows, and rows kept with the next one
    // (KeepWithNext). `pendingRun` is where the run of such rows placed since the last row
    // that ended one begins (its first row's page, slice there and top); a row that must
    // start a new page takes the run along, unless it already stands at a page's top.
    // `lastRun` is where the run that the row placed last belongs to begins, so that a row
    // kept with the next one takes the rows kept with it along too.
    struct RunStart {
        bool any = false;
        int page = 0;
        qsizetype slice = 0;
        double y = 0;
    } pendingRun, lastRun;
    bool placingHeading = false;
    // Geometry fixed when the document starts.
    double pageWidth = 0, pageHeight = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
    QString family;

    QHash<int, std::shared_ptr<Metrics>> metrics;

    // The size asked for last, which the next row almost always asks for again.
    double lastPoints = -1;
    const Metrics* lastMetrics = nullptr;

    const Metrics& metricsFor(double points)
    {
        if (points == lastPoints && lastMetrics)
            return *lastMetrics;
        const int key = int(std::lround(points * 100));
        auto it = metrics.find(key);
        if (it == metrics.end())
            it = metrics.insert(key, std::make_shared<Metrics>(makeFont(family, points, false),
                                                                makeFont(family, points, true)));
        lastPoints = points;
        lastMetrics = it->get();
        return **it;
    }
    double lineHeight(double points) { return metricsFor(points).lineHeight; }

    double bodyTop() const { return top; }
    double bodyBottom() const { return pageHeight - bottom; }

    void newPage()
    {
        pages.append(QVector<Slice>());
        y = bodyTop();
    }
    // A new page for a body row that does not fit: the headings waiting above it at the
    // foot of this page move to the top of the new one.
    void newPageWithHeadings()
    {
        const RunStart h = pendingRun;
        if (!h.any || h.page != pages.size() - 1 || h.y <= bodyTop()) {
            newPage();
            return;
        }
        QVector<Slice> moved = pages.last().mid(h.slice);
        pages.last().resize(h.slice);
        const double shift = h.y - bodyTop();
        const double end = y;
        newPage();
        for (Slice& slice : moved)
            slice.y = float(slice.y - shift);
        pages.last() = std::move(moved);
        y = end - shift;
        pendingRun = {true, int(pages.size() - 1), 0, bodyTop()};
    }
    // The row placed last ends a run of rows that stay together: the run it belongs to, or
    // the row itself.
    void endRun(qsizetype slice, double top)
    {
        lastRun = pendingRun.any ? pendingRun : RunStart{true, int(pages.size() - 1), slice, top};
        pendingRun.any = false;
    }

    // The columns of a format, worked out and kept as a new shape.
    int makeShape(const QString& format)
    {
        const QList<ColumnFormat> columns = ParseColumnFormat(format);
        QVector<double> widths;
        for (const ColumnFormat& c : columns)
            widths << c.width;
        fitColumns(widths, qMax(1.0, pageWidth - left - right));
        Shape shape;
        double x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            shape.left << x;
            shape.width << widths[i];
            shape.mark << columns[i].mark;
            x += widths[i];
        }
        shapes.push_back(shape);
        return int(shapes.size()) - 1;
    }
    // The formats given last, known by their letters' place in memory: a report passes the
    // same few format strings again and again, and a string held here cannot change or be
    // freed, so the same place is the same text.
    struct RecentFormat {
        QString format;
        int shape = -1;
    };
    std::array<RecentFormat, 8> recent;
    size_t nextRecent = 0;
    int recentFormat(const QString& format) const
    {
        for (const RecentFormat& r : recent)
            if (r.format.constData() == format.constData() && r.format.size() == format.size() && r.shape >= 0)
                return r.shape;
        return -1;
    }
    void rememberFormat(const QString& format, int shape)
    {
        recent[nextRecent] = {format, shape};
        nextRecent = (nextRecent + 1) % recent.size();
    }

    // The row being laid out, emptied; its room is kept from row to row.
    DraftRow draft;
    DraftRow& freshDraft()
    {
        draft.text.resize(0);
        draft.spans.resize(0);
        draft.lines = 1;
        return draft;
    }

    void layoutCell(const Table& t, DraftRow& row, int column, const Cell& cell);
    // Keeps a laid-out row as the last table's next row and places it.
    void addRow(const DraftRow& draft);
    void place(quint32 rowIndex);
    bool showsNothing(const Table& t, const Row& row) const;
    void clear()
    {
        recent = {};
        formats.clear();
        paragraphShape = -1;
        shapes.clear();
        tables.clear();
        tableIndex.clear();
        recentTables = filledRecentTables();
        nextRecentTable = 0;
        current = 0;
        anyTable = false;
        headings.clear();
        rows.clear();
        spans.clear();
        letters.clear();
        pages.clear();
        pendingRun = {};
        lastRun = {};
    }
};

namespace {

// One cell's text flowing into its column: runs of text added one after another, words
// wrapped within the column's width.
class CellFlow {
public:
    CellFlow(const Metrics& metrics, DraftRow& row, int column, double avail, bool right, double margins,
             double leftMargin)
        : m(metrics), row(row), column(column), avail(avail), right(right), margins(margins),
          leftMargin(leftMargin), firstSpan(int(row.spans.size()))
    {
        if (right)
            lineWidths.append(0.0);
    }

    // A run of text: "\r\n", "\n" and a lone "\r" each end a line.
    void run(QStringView s, bool bold)
    {
        qsizetype pos = 0;
        const qsizetype n = s.size();
        for (;;) {
            qsizetype br = pos;
            while (br < n && s[br] != QLatin1Char('\r') && s[br] != QLatin1Char('\n'))
                ++br;
            flow(s.sliced(pos, br - pos), bold);
            if (br >= n)
                break;
            pos = br + ((s[br] == QLatin1Char('\r') && br + 1 < n && s[br + 1] == QLatin1Char('\n')) ? 2 : 1);
            newLine();
        }
    }

    // The lines of a right-aligned cell moved to end at its right edge; the row as tall as
    // its tallest cell.
    void finish()
    {
        settle();
        if (right) {
            for (qsizetype i = firstSpan; i < row.spans.size(); ++i) {
                DraftSpan& sp = row.spans[i];
                sp.x += float(avail - lineWidths[sp.line]);
            }
        }
        row.lines = qMax(row.lines, line + 1);
    }

private:
    void newLine()
    {
        settle();
        ++line;
        x = 0;
        ink = 0;
        lineFirstSpan = row.spans.size();
        if (right)
            lineWidths.append(0.0);
    }

    // A line whose letters reach into the cell's margins: a left-aligned one takes what it
    // needs from its left margin first, so its right margin keeps it apart from the next
    // cell's text as far as it can; a right-aligned one keeps its start, its margin lying at
    // its right.
    void settle()
    {
        if (ink <= avail)
            return;
        if (right) {
            lineWidths[line] = avail;
            return;
        }
        const float shift = float(std::min(ink - avail, leftMargin));
        for (qsizetype i = lineFirstSpan; i < row.spans.size(); ++i)
            row.spans[i].x -= shift;
    }

    void add(QStringView piece, bool bold, double width, quint8 size = 100)
    {
        const int start = int(row.text.size());
        row.text.append(piece);
        if (int(row.spans.size()) > firstSpan) {
            DraftSpan& last = row.spans.last();
            if (last.line == line && last.bold == bold && last.size == size && last.start + last.length == start
                && last.length + piece.size() <= 0xFFFF) {
                last.length += int(piece.size());
                advance(width);
                return;
            }
        }
        row.spans.append(DraftSpan{start, int(piece.size()), float(x), quint16(line), quint8(column), bold, size});
        advance(width);
    }

    void advance(double width)
    {
        x += width;
        if (right)
            lineWidths[line] = x;
    }

    // A piece of text without line breaks, wrapped after blanks and after a hyphen that
    // follows a letter or digit; a blank between two digits does not part a number ("+49 89
    // 1234 0001"). A line may reach into the cell's inner margins rather than part a word
    // from it, but never so far that it meets the next cell's text. A number wider than the
    // whole cell is made smaller to fit, down to NumberLeast of its size; only a word wider
    // than that is broken between letters.
    void flow(QStringView piece, bool bold)
    {
        if (piece.isEmpty())
            return;
        auto measure = [&](QStringView t) { return m.width(t, bold); };
        const double room = avail + margins;
        // A number ends clear of the next cell's text: it takes no more than the left margin.
        const double numberRoom = avail + std::min(margins, leftMargin);
        const double whole = measure(piece);
        if (x + whole <= avail
            || (x + whole <= (isNumber(lastWord(piece)) ? numberRoom : room) && piece.back() != QLatin1Char(' '))) {
            const double start = x;
            add(piece, bold, whole);
            qsizetype letters = piece.size();
            while (letters > 0 && piece[letters - 1] == QLatin1Char(' '))
                --letters;
            if (letters > 0)
                ink = letters == piece.size() ? x : start + measure(piece.first(letters));
            return;
        }
        const qsizetype n = piece.size();
        qsizetype pos = 0;
        while (pos < n) {
            qsizetype wordEnd = pos;
            while (wordEnd < n && (piece[wordEnd] != QLatin1Char(' ') || numberGoesOn(piece, wordEnd))) {
                ++wordEnd;
                if (wordEnd - pos > 1 && isHyphen(piece[wordEnd - 1]) && piece[wordEnd - 2].isLetterOrNumber())
                    break;
            }
            qsizetype end = wordEnd;
            while (end < n && piece[end] == QLatin1Char(' '))
                ++end;
            qsizetype wordStart = pos;
            QStringView word = piece.sliced(pos, wordEnd - pos);
            double wordWidth = measure(word);
            const bool number = isNumber(word);
            if (number && x > 0 && x + wordWidth > numberRoom && addShrunk(piece, wordStart, end, bold, avail - x, NumberBeside)) {
                pos = end;
                continue;
            }
            if (x > 0 && x + wordWidth > (number ? numberRoom : room)) {
                newLine();
                if (word.isEmpty()) {   // blanks that end a line are not carried over
                    pos = end;
                    continue;
                }
            }
            // A number alone on its line and still too wide: smaller letters, not parted.
            if (number && x + wordWidth > numberRoom && addShrunk(piece, wordStart, end, bold, avail, NumberLeast)) {
                pos = end;
                continue;
            }
            while (x + wordWidth > room && word.size() > 1) {
                // Wider than the whole cell: the longest beginning of the word that fits
                // (at least one letter).
                qsizetype lo = 1, hi = word.size() - 1;
                while (lo < hi) {
                    const qsizetype mid = (lo + hi + 1) / 2;
                    if (measure(word.first(mid)) <= avail - x)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                add(word.first(lo), bold, measure(word.first(lo)));
                ink = x;
                newLine();
                word = word.sliced(lo);
                wordStart += lo;
                wordWidth = measure(word);
            }
            // The word (or what is left of it) with the blanks after it, measured on from
            // the word's width, as a text's width is summed letter by letter.
            const QStringView token = piece.sliced(wordStart, end - wordStart);
            double tokenWidth = wordWidth;
            for (qsizetype i = wordEnd; i < end; ++i)
                tokenWidth += m.advanceOf(piece[i], bold);
            if (!word.isEmpty())
                ink = x + wordWidth;
            add(token, bold, tokenWidth);
            pos = end;
        }
    }

    static bool isHyphen(QChar c) { return c == QLatin1Char('-') || c.unicode() == 0x2010; }

    // The number from `start` and the blanks after it up to `end`, its letters made as much
    // smaller as it takes to fit `width`, unless that is below `least` hundredths of their
    // size; false, with nothing added, then.
    bool addShrunk(QStringView piece, qsizetype start, qsizetype end, bool bold, double width, int least)
    {
        qsizetype letters = end;
        while (letters > start && piece[letters - 1] == QLatin1Char(' '))
            --letters;
        const double numberWidth = m.width(piece.sliced(start, letters - start), bold);
        const int size = numberWidth > 0 ? int(std::floor(100 * width / numberWidth)) : 100;
        if (size < least)
            return false;
        const int shown = std::min(size, 100);
        const double from = x;
        add(piece.sliced(start, end - start), bold, m.width(piece.sliced(start, end - start), bold) * shown / 100,
            quint8(shown));
        ink = from + numberWidth * shown / 100;
        return true;
    }
    // Whether the blank at `at` stands inside a number: a digit before it, a digit (or the
    // bracket of an area code) after it.
    static bool numberGoesOn(QStringView piece, qsizetype at)
    {
        return at > 0 && at + 1 < piece.size() && piece[at - 1].isDigit()
               && (piece[at + 1].isDigit() || piece[at + 1] == QLatin1Char('('));
    }
    // The last word of a piece, its blanks after it left out.
    static QStringView lastWord(QStringView piece)
    {
        qsizetype end = piece.size();
        while (end > 0 && piece[end - 1] == QLatin1Char(' '))
            --end;
        qsizetype start = end;
        while (start > 0 && (piece[start - 1] != QLatin1Char(' ') || numberGoesOn(piece, start - 1)))
            --start;
        return piece.sliced(start, end - start);
    }
    // A number as printed: digits, with blanks, signs, brackets, points and strokes among them.
    static bool isNumber(QStringView word)
    {
        bool digit = false;
        for (QChar c : word) {
            if (c.isDigit())
                digit = true;
            else if (!QStringLiteral(" +-()./").contains(c))
                return false;
        }
        return digit;
    }
    // The least sizes of a number made smaller: beside its label, and alone on its line.
    static constexpr int NumberBeside = 90;
    static constexpr int NumberLeast = 60;

    const Metrics& m;
    DraftRow& row;
    const int column;
    const double avail;
    const bool right;
    const double margins;   // how much wider than `avail` a word may be and stay whole
    const double leftMargin;   // what of that lies at the left
    const int firstSpan;
    qsizetype lineFirstSpan = firstSpan;
    int line = 0;
    double x = 0;
    double ink = 0;   // where the line's last letter ends, its trailing blanks left out
    QVarLengthArray<double, 8> lineWidths;   // kept for a right-aligned cell only
};

} // namespace

void PageDocument::Impl::layoutCell(const Table& t, DraftRow& row, int column, const Cell& cell)
{
    const Shape& shape = shapes[size_t(t.shape)];
    // Right-aligned text (amounts) ends a gap short of its cell, so that the text of the
    // next cell, which begins at its own edge, reads apart from it.
    const bool right = shape.mark[column] == '>';
    const double margins = right && !t.paragraph ? CellPadX + RightAlignedGap : 2 * t.padX();
    // What a word may take of the margins: a right-aligned one keeps its left margin and
    // the width of one at its right.
    const double slack = right && !t.paragraph ? RightAlignedGap - CellPadX : margins;
    CellFlow flow(metricsFor(t.fontSize), row, column, qMax(1.0, shape.width[column] - margins), right, slack,
                  right ? slack : t.padX());
    for (const TextRun& run : cell.runs)
        flow.run(run.text, run.bold || t.fontBold);
    flow.finish();
}

void PageDocument::Impl::addRow(const DraftRow& draft)
{
    const Table& t = table();
    Row row;
    const quint64 at = letters.add(draft.text, row.wide);
    row.block = quint32(at >> 32);
    row.offset = quint32(at);
    row.firstSpan = quint32(spans.size());
    for (const DraftSpan& d : draft.spans) {
        // A piece longer than a span can say is kept as several.
        int start = d.start;
        int length = d.length;
        float x = d.x;
        while (length > 0xFFFF) {
            spans.push_back(Span{x, quint16(0xFFFF), d.line, d.column, d.bold, d.size});
            x += float(metricsFor(t.fontSize).width(QStringView(draft.text).mid(start, 0xFFFF), d.bold) * d.size / 100);
            start += 0xFFFF;
            length -= 0xFFFF;
        }
        spans.push_back(Span{x, quint16(length), d.line, d.column, d.bold, d.size});
    }
    row.spanCount = quint32(spans.size()) - row.firstSpan;
    row.table = current;
    row.lines = quint16(qMin(draft.lines, 0xFFFF));
    rows.push_back(row);
    place(quint32(rows.size() - 1));
}

// Whether a row of a flowing table puts nothing on the page: no text, no frame, no ground
// or rule of a heading.
bool PageDocument::Impl::showsNothing(const Table& t, const Row& row) const
{
    if (t.border)
        return false;
    qsizetype at = 0;
    for (quint32 i = row.firstSpan; i < row.firstSpan + row.spanCount; ++i) {
        if (!letters.text(row, at, spans[i].length).trimmed().isEmpty())
            return false;
        at += spans[i].length;
    }
    if (row.heading)
        for (char mark : shapes[size_t(t.shape)].mark)
            if (mark == '+' || mark == '_')
                return false;
    return true;
}

void PageDocument::Impl::place(quint32 rowIndex)
{
    const Row& row = rows[rowIndex];
    const Table& t = tables[row.table];
    const double lh = lineHeight(t.fontSize);
    if (pages.isEmpty())
        newPage();
    if (t.fixedHeight > 0) {
        pendingRun.any = false;
        lastRun.any = false;
        // A row of a fixed height: whole on one page, showing the lines that fit in it.
        const double height = qMin(double(t.fixedHeight), bodyBottom() - bodyTop());
        if (y + height > bodyBottom() + 0.5 && y > bodyTop())
            newPage();
        const int fit = qBound(0, int((height - 2 * t.padY()) / lh), int(row.lines));
        pages.last().append(Slice{rowIndex, 0, quint16(fit), float(y)});
        y += height;
        return;
    }
    const double height = row.lines * lh + 2 * t.padY();
    if (y + height > bodyBottom() && y > bodyTop() && height <= bodyBottom() - bodyTop()) {
        // A row that shows nothing (a blank line, empty cells without frame or heading
        // mark) does not start a page of its own: at the foot of a page it is left out,
        // so that no page holds only its header and footer. Empty cells under a heading
        // are its first line all the same, and go on with it.
        if (showsNothing(t, row) && (t.paragraph || !pendingRun.any)) {
            pendingRun.any = false;
            lastRun.any = false;
            return;
        }
        newPageWithHeadings();
    }
    if (y + height <= bodyBottom()) {
        const qsizetype slice = pages.last().size();
        pages.last().append(Slice{rowIndex, 0, quint16(row.lines), float(y)});
        if (placingHeading) {
            if (!pendingRun.any)
                pendingRun = {true, int(pages.size() - 1), slice, y};
            lastRun = pendingRun;
        } else {
            endRun(slice, y);
        }
        y += height;
        return;
    }
    pendingRun.any = false;
    lastRun.any = false;
    // Taller than a page body: split between lines.
    int from = 0;
    while (from < row.lines) {
        int fit = int((bodyBottom() - y - 2 * t.padY()) / lh);
        if (fit < 1) {
            newPage();
            continue;
        }
        const int to = qMin(int(row.lines), from + fit);
        pages.last().append(Slice{rowIndex, quint16(from), quint16(to), float(y)});
        y += (to - from) * lh + 2 * t.padY();
        from = to;
        if (from < row.lines)
            newPage();
    }
}

PageDocument::PageDocument() : d(std::make_unique<Impl>()) {}
PageDocument::~PageDocument() = default;

QPageLayout PageDocument::pageLayout() const
{
    return d->layout;
}

void PageDocument::setPageLayout(const QPageLayout& layout)
{
    d->layout = layout;
    d->layout.setMargins(QMarginsF());
}

void PageDocument::StartDoc()
{
    d->cellTable = CellTable();
    d->pictures.clear();
    d->clear();
    d->metrics.clear();
    d->lastMetrics = nullptr;
    d->started = true;
    d->fixed = false;
}

void PageDocument::fixGeometry()
{
    if (!d->started)
        StartDoc();
    if (d->fixed)
        return;
    d->family = FontName;
    const QSizeF size = pageSizeTwips();
    d->pageWidth = size.width();
    d->pageHeight = size.height();
    d->left = MarginLeft;
    d->right = MarginRight;
    d->top = MarginTop;
    d->bottom = MarginBottom;
    d->y = d->bodyTop();
    d->fixed = true;
}

void PageDocument::EndDoc()
{
    if (!d->started)
        return;
    fixGeometry();
    if (d->pages.isEmpty())
        d->newPage();
}

void PageDocument::Paragraph(const QString& text)
{
    fixGeometry();
    // One column across the page, shared by every paragraph.
    if (d->paragraphShape < 0) {
        Shape across;
        across.left = {0};
        across.width = {qMax(1.0, d->pageWidth - d->left - d->right)};
        across.mark = {0};
        d->shapes.push_back(across);
        d->paragraphShape = int(d->shapes.size()) - 1;
        d->formats.insert(QString(), d->paragraphShape);   // the empty format's entry
    }
    Table t;
    t.paragraph = true;
    t.shape = d->paragraphShape;
    t.fontSize = float(FontSize);
    t.fontBold = FontBold;
    d->useTable(t);
    DraftRow& row = d->freshDraft();
    if (!text.isEmpty())   // a blank line has nothing to lay out
        d->layoutCell(d->table(), row, 0, Cell(text));
    d->addRow(row);
}

void PageDocument::AddTable(const QString& format, const TableRows& heading, const TableRows& body)
{
    fixGeometry();
    // Reports give the same few formats again and again: their columns are worked out once
    // and shared by every table of that format.
    int shapeIndex = d->recentFormat(format);
    if (shapeIndex < 0) {
        auto known = d->formats.constFind(format);
        if (known == d->formats.cend())
            known = d->formats.insert(format, d->makeShape(format));
        shapeIndex = *known;
        d->rememberFormat(format, shapeIndex);
    }
    Table t;
    t.shape = shapeIndex;
    t.border = TableBorder != 0;
    t.fontSize = float(FontSize);
    t.fontBold = FontBold;
    d->useTable(t);
    d->placingHeading = true;
    const auto endOfHeadings = qScopeGuard([this] { d->placingHeading = false; });
    for (const TableRow& r : heading) {
        const auto known = d->headings.constFind(d->current);
        if (known != d->headings.cend() && known->cells.constData() == r.constData() && known->cells.size() == r.size()) {
            // Placed as a body row is, then marked, as a heading laid out anew is.
            d->rows.push_back(known->row);
            d->rows.back().heading = false;
            d->place(quint32(d->rows.size() - 1));
            d->rows.back().heading = true;
            continue;
        }
        AppendRow(r);
        d->rows.back().heading = true;
        d->headings.insert(d->current, {r, d->rows.back()});
    }
    d->placingHeading = false;
    for (const TableRow& r : body)
        AppendRow(r);
}

void PageDocument::KeepWithNext()
{
    // Only a run that ends on the page being filled can still go on with the next row.
    if (d->lastRun.any && d->lastRun.page == d->pages.size() - 1 && !d->pendingRun.any)
        d->pendingRun = d->lastRun;
}

double PageDocument::ColumnWidthFor(const QString& text, bool bold)
{
    fixGeometry();
    return std::ceil(d->metricsFor(FontSize).width(text, bold || FontBold) + 2 * CellPadX);
}

void PageDocument::AppendRow(const TableRow& cells)
{
    if (!d->anyTable || d->table().paragraph)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    const Table& t = d->table();
    DraftRow& row = d->freshDraft();
    const int n = qMin(int(cells.size()), int(d->shapes[size_t(t.shape)].width.size()));
    // Room for the text and a span per run, so that a row whose cells fit on one line each
    // needs no further room and nothing to give back.
    qsizetype letters = 0;
    qsizetype runs = 0;
    for (int c = 0; c < n; ++c) {
        for (const TextRun& r : cells[c].runs)
            letters += r.text.size();
        runs += cells[c].runs.size();
    }
    row.text.reserve(letters);
    row.spans.reserve(runs);
    for (int c = 0; c < n; ++c)
        d->layoutCell(t, row, c, cells[c]);
    d->addRow(row);
}

void PageDocument::AddPicture(const QImage& picture)
{
    fixGeometry();
    if (picture.isNull())
        return;
    if (d->pages.isEmpty())
        d->newPage();
    const double printable = qMax(1.0, d->pageWidth - d->left - d->right);
    const double body = d->bodyBottom() - d->bodyTop();
    double width = qMin(printable, picture.width() * 15.0);   // 15 twips to a pixel at 96 dpi
    double height = width * picture.height() / picture.width();
    if (height > body) {
        width *= body / height;
        height = body;
    }
    if (d->y + height > d->bodyBottom() && d->y > d->bodyTop())
        d->newPageWithHeadings();
    d->pendingRun.any = false;
    d->lastRun.any = false;
    d->pictures.append({int(d->pages.size()), QRectF(d->left, d->y, width, height), picture});
    d->y += height;
}

// ---- The table set cell by cell ------------------------------------------------------------

void PageDocument::StartTable()
{
    fixGeometry();
    d->cellTable = CellTable();
    d->cellTable.open = true;
}

void PageDocument::requireCell(int row, int column) const
{
    const CellTable& t = d->cellTable;
    if (row < 1 || row > t.cells.size() || column < 1 || column > t.widths.size())
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
}

int PageDocument::TableCols() const
{
    return int(d->cellTable.widths.size());
}

void PageDocument::setTableCols(int columns)
{
    CellTable& t = d->cellTable;
    if (!t.open || columns < 0 || columns > 255)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    t.widths.resize(columns, 1440.0);
    for (QVector<QString>& r : t.cells)
        r.resize(columns);
}

int PageDocument::TableRowCount() const
{
    return int(d->cellTable.cells.size());
}

void PageDocument::setTableRowCount(int rows)
{
    CellTable& t = d->cellTable;
    if (!t.open || rows < 0)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    t.heights.resize(rows, 0.0);
    t.cells.resize(rows, QVector<QString>(t.widths.size()));
}

double PageDocument::ColWidth(int column) const
{
    requireCell(1, column);
    return d->cellTable.widths[column - 1];
}

void PageDocument::setColWidth(int column, double twips)
{
    if (!d->cellTable.open || column < 1 || column > d->cellTable.widths.size() || twips < 0)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    d->cellTable.widths[column - 1] = twips;
}

double PageDocument::RowHeight(int row) const
{
    requireCell(row, 1);
    return d->cellTable.heights[row - 1];
}

void PageDocument::setRowHeight(int row, double twips)
{
    if (!d->cellTable.open || row < 1 || row > d->cellTable.heights.size() || twips < 0)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    d->cellTable.heights[row - 1] = twips;
}

QString PageDocument::TableCell(int row, int column) const
{
    requireCell(row, column);
    return d->cellTable.cells[row - 1][column - 1];
}

void PageDocument::setTableCell(int row, int column, const QString& text)
{
    requireCell(row, column);
    if (!d->cellTable.open)
        throw VbError(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    d->cellTable.cells[row - 1][column - 1] = text;
}

void PageDocument::EndTable()
{
    // The table stays readable (cells, widths, heights) until the next one starts.
    if (!d->cellTable.open)
        return;
    d->cellTable.open = false;
    const CellTable& ct = d->cellTable;
    if (ct.widths.isEmpty())
        return;
    QVector<double> widths = ct.widths;
    fitSheet(widths, qMax(1.0, d->pageWidth - d->left));
    Shape shape;
    double x = 0;
    for (double w : widths) {
        shape.left << x;
        shape.width << w;
        shape.mark << char(0);
        x += w;
    }
    d->shapes.push_back(shape);
    Table t;
    t.shape = int(d->shapes.size()) - 1;
    t.border = TableBorder != 0;
    t.fontSize = float(FontSize);
    t.fontBold = FontBold;
    for (int r = 0; r < ct.cells.size(); ++r) {
        t.fixedHeight = float(ct.heights[r]);
        d->useTable(t);
        DraftRow& row = d->freshDraft();
        for (int c = 0; c < ct.cells[r].size(); ++c)
            if (!ct.cells[r][c].isEmpty())
                d->layoutCell(d->table(), row, c, Cell(ct.cells[r][c]));
        d->addRow(row);
    }
}

int PageDocument::PageCount() const
{
    return int(d->pages.size());
}

QSizeF PageDocument::pageSizeTwips() const
{
    const QSizeF points = d->layout.fullRect(QPageLayout::Point).size();
    return points * 20;
}

QStringList PageDocument::headerParts(const QString& text, int page)
{
    QStringList parts = QString(text).replace(QLatin1String("%d"), QString::number(page)).split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts << QString();
    return parts.mid(0, 3);
}

QString PageDocument::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    return headerParts(Header, 1).constFirst().trimmed();
}

void PageDocument::paintPage(QPainter& p, int page) const
{
    if (page < 1 || page > d->pages.size())
        return;
    p.save();
    const double width = d->pageWidth;
    // Header and footer: left, centre and right parts.
    auto band = [&](const QString& text, double baseline) {
        const QFont f = makeFont(d->family.isEmpty() ? FontName : d->family, HdrFontSize, HdrFontBold);
        const QFontMetricsF fm(f);
        p.setFont(f);
        const QStringList parts = headerParts(text, page);
        p.drawText(QPointF(d->left, baseline), parts[0]);
        p.drawText(QPointF((width - fm.horizontalAdvance(parts[1])) / 2, baseline), parts[1]);
        p.drawText(QPointF(width - d->right - fm.horizontalAdvance(parts[2]), baseline), parts[2]);
        return fm.ascent();
    };
    p.setPen(Qt::black);
    band(Header, d->top - HeaderGap);
    for (const Picture& picture : d->pictures)
        if (picture.page == page)
            p.drawImage(picture.rect, picture.image);
    {
        const QFontMetricsF fm(makeFont(d->family, HdrFontSize, HdrFontBold));
        band(Footer, d->pageHeight - d->bottom + HeaderGap + fm.ascent());
    }

    QPen line(Qt::black);
    line.setWidthF(15);   // three quarters of a point
    // The painter is given a font only where the text's font changes: a font given anew has
    // its letters looked up again at its next text, which on a page of one font would be
    // done for every text.
    QHash<int, QFont> fonts;
    int fontGiven = -1;
    auto useFont = [&](double points, bool bold) {
        const int key = int(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
        if (key == fontGiven)
            return;
        auto it = fonts.find(key);
        if (it == fonts.end())
            it = fonts.insert(key, makeFont(d->family, points, bold));
        p.setFont(*it);
        fontGiven = key;
    };
    for (const Slice& s : d->pages[page - 1]) {
        const Row& row = d->rows[s.row];
        const Table& t = d->tables[row.table];
        const Shape& shape = d->shapes[size_t(t.shape)];
        const double lh = d->lineHeight(t.fontSize);
        const double ascent = d->metricsFor(t.fontSize).ascent;
        const double height = t.fixedHeight > 0 ? qMin(double(t.fixedHeight), d->bodyBottom() - d->bodyTop())
                                                  : (s.to - s.from) * lh + 2 * t.padY();
        for (int c = 0; c < shape.width.size(); ++c) {
            const QRectF cell(d->left + shape.left[c], s.y, shape.width[c], height);
            if (row.heading && shape.mark[c] == '+')
                p.fillRect(cell, HeadingGround);
            p.setPen(line);
            if (t.border)
                p.drawRect(cell);
            if (row.heading && shape.mark[c] == '_')
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
        }
        p.setPen(Qt::black);
        qsizetype start = 0;
        for (quint32 i = 0; i < row.spanCount; ++i) {
            const Span& sp = d->spans[row.firstSpan + i];
            const qsizetype at = start;
            start += sp.length;
            if (sp.line < s.from || sp.line >= s.to)
                continue;
            useFont(sp.size == 100 ? t.fontSize : t.fontSize * sp.size / 100.0, sp.bold);
            const double x = d->left + shape.left[sp.column] + t.padX() + sp.x;
            const double baseline = s.y + t.padY() + (sp.line - s.from) * lh + ascent;
            p.drawText(QPointF(x, baseline), d->letters.text(row, at, sp.length));
        }
    }
    p.restore();
}

bool PageDocument::paintAll(QPagedPaintDevice& device) const
{
    device.setPageLayout(d->layout);
    QPainter p;
    if (!p.begin(&device))
        return false;
    p.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    for (int page = 1; page <= PageCount(); ++page) {
        if (page > 1)
            device.newPage();
        paintPage(p, page);
    }
    return p.end();
}

} // namespace vb
