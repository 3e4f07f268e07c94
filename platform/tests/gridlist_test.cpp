#include "platform/gridlist.h"
#include "testsupport/cutcells.h"
#include "platform/vberror.h"
#include "testsupport/worldnames.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cmath>

using qvtest::cutCells;

namespace {

// A contacts-shaped list: a tick column, name and phone, three rows with key texts.
struct Grid : ::testing::Test {
    vb::GridList list;

    void SetUp() override
    {
        list.setObjectName("ctContacts");
        list.setColumnCount(3);
        list.setColumnHeading(1, "Mail");
        list.setColumnHeading(2, "Name");
        list.setColumnHeading(3, "Phone");
        for (const char* row : {";Ann Lee;0181", ";Bob Hart;0182", ";Cy Dunn;0183"}) {
            const int r = list.AddRow(row);
            list.setRowData(r, QString("%1#@#@#mail%1").arg(r + 10));
            list.setCheckState(r, 1, r == 0);
        }
        list.resize(500, 300);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QPoint cell(int row, int column) const
    {
        return list.visualRect(list.model()->index(row, column - 1)).center();
    }
    QPoint belowRows() const { return QPoint(100, list.viewport()->height() - 5); }
    QPoint tickBox(int row, int column) const
    {
        QStyleOptionViewItem opt;
        opt.initFrom(&list);
        opt.rect = list.visualRect(list.model()->index(row, column - 1));
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        return list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &list).center();
    }
    int rowHeight(int row) const { return list.visualRect(list.model()->index(row, 0)).height(); }
};

TEST_F(Grid, RowsFromJoinedCellsWithDataTextAndNumbering)
{
    EXPECT_EQ(list.AddRow("x;y"), 3);
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.CellText(1, 1), "");
    EXPECT_EQ(list.CellText(1, 2), "Bob Hart");
    EXPECT_EQ(list.CellText(1, 3), "0182");
    EXPECT_EQ(list.RowData(2), "12#@#@#mail12");
    EXPECT_EQ(list.model()->data(list.model()->index(0, 1)).toString(), "Ann Lee");

    // Rows, cells and columns that do not exist read as empty.
    EXPECT_EQ(list.CellText(3, 3), "");
    EXPECT_EQ(list.CellText(-1, 2), "");
    EXPECT_EQ(list.RowData(9), "");
    EXPECT_EQ(list.CheckState(-1, 1), 0);
    EXPECT_FALSE(list.ListSelect(7));

    // A cell set on its own keeps a ";" as text and leaves its neighbours alone.
    list.setCellText(1, 2, "Bob; Hart");
    EXPECT_EQ(list.CellText(1, 2), "Bob; Hart");
    EXPECT_EQ(list.CellText(1, 3), "0182");
    EXPECT_EQ(list.model()->data(list.model()->index(1, 1)).toString(), "Bob; Hart");

    list.ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.AddRow("again"), 0);
}

// Rows added many at once land as the same rows added one by one: after the others, or
// each in its place in a sorted list.
TEST_F(Grid, ManyRowsAtOnceAreTheRowsAddedOneByOne)
{
    list.AddRows({{"", "Al Bo", "0184"}, {"", "Di Ek", "0185", "extra"}}, {"k4", "k5"});
    EXPECT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.CellText(3, 2), "Al Bo");
    EXPECT_EQ(list.RowData(3), "k4");
    EXPECT_EQ(list.CellText(4, 4), "extra");
    EXPECT_EQ(list.RowData(4), "k5");

    list.setSortColumn(2);
    list.AddRows({{"", "Bz Ma", "0186"}, {"", "Aa Ba", "0187"}}, {"k6", "k7"});
    EXPECT_EQ(list.CellText(0, 2), "Aa Ba");
    EXPECT_EQ(list.RowData(0), "k7");
    EXPECT_EQ(list.RowData(list.RowCount() - 1), "k5");
    EXPECT_EQ(list.RowCount(), 7);
}

TEST_F(Grid, WritingARowOrColumnThatDoesNotExistRaises)
{
    const std::vector<std::function<void()>> writes = {
        [&] { list.setRowData(3, "k"); },
        [&] { list.setCheckState(0, 4, 1); },
        [&] { list.setCheckState(-1, 1, 1); },
        [&] { list.setDetailText(5, "notes"); },
        [&] { list.setDetailExpanded(-1, true); },
        [&] { list.setSelectedRow(3); },
        [&] { list.setColumnWidth(0, 10); },
        [&] { list.setCellText(3, 1, "x"); },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        try {
            writes[i]();
            ADD_FAILURE() << "write " << i << " did not raise";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 381) << "write " << i;
        }
    }
}

TEST_F(Grid, MembersCalledByName)
{
    list.setSelectedRow(1);
    int count = 0;
    bool selected = false;
    QString cargo;
    ASSERT_TRUE(QMetaObject::invokeMethod(&list, "ListCount", Q_RETURN_ARG(int, count)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&list, "ListSelect", Q_RETURN_ARG(bool, selected), Q_ARG(int, 1)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&list, "ListCargo", Q_RETURN_ARG(QString, cargo), Q_ARG(int, 1)));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(selected);
    EXPECT_EQ(cargo, "11#@#@#mail11");
}

TEST_F(Grid, TickCellsSetByCodeQuietlyAndClickedByTheUserWithCheckClick)
{
    QSignalSpy clicks(&list, &vb::GridList::CheckClick);
    EXPECT_EQ(list.CheckState(0, 1), 1);
    EXPECT_EQ(list.CheckState(1, 1), 0);
    list.setCheckState(2, 1, 1);
    EXPECT_EQ(list.CheckState(2, 1), 1);
    EXPECT_EQ(clicks.size(), 0);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, tickBox(1, 1));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], (QList<QVariant>{1, 1, 1}));
    EXPECT_EQ(list.CheckState(1, 1), 1);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, tickBox(0, 1));
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[1], (QList<QVariant>{0, 1, 0}));
    EXPECT_EQ(list.CheckState(0, 1), 0);

    // A text cell has no tick box: clicking it ticks nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(1, 3));
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(list.CheckState(1, 3), 0);
}

TEST_F(Grid, DetailBeneathARowOpensAndClosesByCodeAndAtTheRow)
{
    const int plain = rowHeight(1);
    list.setDetailText(1, "Called about the order");
    list.setDetailHeight(1, 41);
    EXPECT_EQ(rowHeight(1), plain);   // closed
    list.setDetailExpanded(1, true);
    EXPECT_EQ(list.DetailText(1), "Called about the order");
    EXPECT_EQ(list.DetailHeight(1), 41);
    EXPECT_TRUE(list.DetailExpanded(1));
    EXPECT_EQ(rowHeight(1), plain + 41);
    EXPECT_EQ(rowHeight(2), plain);
    EXPECT_EQ(list.indexAt(QPoint(200, list.visualRect(list.model()->index(1, 0)).bottom() - 3)).row(), 1);

    // The user closes and opens it at the row's left edge.
    const QPoint mark(list.indentation() / 2, list.visualRect(list.model()->index(1, 0)).top() + plain / 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, mark);
    EXPECT_FALSE(list.DetailExpanded(1));
    EXPECT_EQ(rowHeight(1), plain);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, mark);
    EXPECT_TRUE(list.DetailExpanded(1));

    // The fitted height follows the text's lines.
    const int one = list.FittedDetailHeight(1);
    list.setDetailText(1, "line one\rline two\nline three\nline four");
    EXPECT_GT(list.FittedDetailHeight(1), one);
    EXPECT_EQ(list.FittedDetailHeight(0), 0);

    list.ClearRows();
    list.AddRow(";Dee;1");
    EXPECT_EQ(list.DetailText(0), "");
    EXPECT_FALSE(list.DetailExpanded(0));
    EXPECT_EQ(rowHeight(0), plain);
}

// The image rows, within a rectangle of the list's viewport, that hold ink (a dark pixel).
QList<int> inkLines(vb::GridList& list, const QRect& rect)
{
    const QImage shot = list.viewport()->grab().toImage();
    QList<int> lines;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 160) {
                lines.append(y);
                break;
            }
    return lines;
}

// Bands of ink lines with blank lines between them.
int inkBands(const QList<int>& lines)
{
    int bands = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        bands += i == 0 || lines[i] != lines[i - 1] + 1;
    return bands;
}

TEST(GridRows, HoldTheWholeInkOfTheirTextWithAirAtAnyFontSize)
{
    for (const int points : {7, 9, 12, 20}) {
        SCOPED_TRACE(points);
        vb::GridList list;
        QFont f = list.font();
        f.setPointSize(points);
        list.setListFont(f);
        list.setColumnCount(1);
        list.setColumnHeading(1, "Name");
        for (const QString& name : qvtest::worldNameTexts())
            list.AddRow(name + QStringLiteral(u" gjpqyç"));
        list.resize(800, 900);
        list.setColumnWidths({700});
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        for (int r = 0; r < list.RowCount(); ++r) {
            const QRect row = list.visualRect(list.model()->index(r, 0));
            ASSERT_LE(row.bottom(), list.viewport()->height());
            const QList<int> ink = inkLines(list, row);
            ASSERT_FALSE(ink.isEmpty()) << r;
            // The marks over the capitals and the tails below stay clear of the row's edges.
            EXPECT_GE(ink.first(), row.top() + 2) << list.CellText(r, 1).toStdString();
            EXPECT_LE(ink.last(), row.bottom() - 2) << list.CellText(r, 1).toStdString();
        }
    }
}

TEST(GridRows, DetailStartsALineAtEachLineBreak)
{
    vb::GridList list;
    list.setColumnCount(1);
    list.setColumnHeading(1, "Name");
    list.AddRow("HART");
    list.resize(600, 400);
    list.setColumnWidths({500});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int row = list.visualRect(list.model()->index(0, 0)).height();
    // A CR alone (as the contacts' details join their parts), CR LF and LF each end a line.
    for (const char* text : {"HELEN\rNEXT CALL\rNOTES: FIRST", "HELEN\r\nNEXT CALL\r\nNOTES: FIRST",
                             "HELEN\nNEXT CALL\nNOTES: FIRST"}) {
        SCOPED_TRACE(text);
        list.setDetailText(0, text);
        list.setDetailHeight(0, 15);
        list.setDetailExpanded(0, true);
        QApplication::processEvents();
        const QRect all = list.visualRect(list.model()->index(0, 0));
        EXPECT_EQ(all.height() - row, list.FittedDetailHeight(0));
        const QRect detail(list.indentation(), all.top() + row, 400, all.height() - row);
        const QList<int> ink = inkLines(list, detail);
        EXPECT_EQ(inkBands(ink), 3);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LT(ink.last(), detail.bottom());
    }
}

TEST_F(Grid, SingleSelection)
{
    EXPECT_EQ(list.SelectedRow(), -1);
    QSignalSpy changes(&list, &vb::GridList::SelChange);
    list.setSelectedRow(2);
    EXPECT_EQ(list.SelectedRow(), 2);
    EXPECT_TRUE(list.ListSelect(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(0, 2));
    EXPECT_EQ(list.SelectedRow(), 0);
    EXPECT_FALSE(list.ListSelect(2));
    EXPECT_EQ(list.CurrentRow(), 0);
    list.setSelectedRow(-1);
    EXPECT_EQ(list.SelectedRow(), -1);
    EXPECT_GE(changes.size(), 3);
}

TEST_F(Grid, MultiSelectionAndRemovingTheSelectedRows)
{
    list.setMultiSelect(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(0, 2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, cell(2, 2));
    EXPECT_TRUE(list.ListSelect(0));
    EXPECT_FALSE(list.ListSelect(1));
    EXPECT_TRUE(list.ListSelect(2));
    EXPECT_EQ(list.SelectedRow(), 2);
    list.setListSelect(2, false);
    list.setListSelect(1, true);
    EXPECT_TRUE(list.ListSelect(0) && list.ListSelect(1) && !list.ListSelect(2));

    list.RemoveSelectedRow();
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.CellText(0, 2), "Cy Dunn");
    EXPECT_EQ(list.RowData(0), "12#@#@#mail12");
}

TEST_F(Grid, MouseEventsNameTheRowOrMinusOneBesideTheRows)
{
    QSignalSpy dbl(&list, &vb::GridList::ItemDblClick);
    QSignalSpy right(&list, &vb::GridList::ItemRightClick);
    QSignalSpy click(&list, &vb::GridList::Click);

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell(1, 2));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, belowRows());
    ASSERT_EQ(dbl.size(), 2);
    EXPECT_EQ(dbl[0][0].toInt(), 1);
    EXPECT_EQ(dbl[1][0].toInt(), -1);
    click.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(1, 2));
    EXPECT_EQ(click.size(), 1);

    list.setSelectedRow(0);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, cell(2, 3));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, belowRows());
    ASSERT_EQ(right.size(), 2);
    EXPECT_EQ(right[0][0].toInt(), 2);
    EXPECT_EQ(right[1][0].toInt(), -1);
    // The row that was right-clicked is the one a pop-up command acts on.
    list.setSelectedRow(0);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, cell(2, 3));
    EXPECT_EQ(list.SelectedRow(), 2);
    // The list itself is the focused control, found by its own name.
    EXPECT_EQ(QApplication::focusWidget(), &list);
}

TEST_F(Grid, KeysGiveWindowsCodesAndTypedCharacters)
{
    QSignalSpy down(&list, &vb::GridList::KeyDown);
    QSignalSpy press(&list, &vb::GridList::KeyPress);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_A);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_F5, Qt::ShiftModifier | Qt::AltModifier);
    // The modifier keys go down too (Shift 16, Ctrl 17, Alt 18); leave them aside.
    QList<QList<QVariant>> keys;
    for (const auto& k : down)
        if (k[0].toInt() < 16 || k[0].toInt() > 18)
            keys.append(k);
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[0], (QList<QVariant>{46, 2}));
    EXPECT_EQ(keys[1], (QList<QVariant>{65, 0}));
    EXPECT_EQ(keys[2], (QList<QVariant>{13, 0}));
    EXPECT_EQ(keys[3], (QList<QVariant>{116, 5}));
    ASSERT_EQ(press.size(), 2);   // Delete and F5 type nothing
    EXPECT_EQ(press[0][0].toInt(), 'a');
    EXPECT_EQ(press[1][0].toInt(), 13);
}

TEST_F(Grid, HeadingsWidthsTitleAndFont)
{
    EXPECT_EQ(list.ColumnHeading(2), "Name");
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), "Phone");
    EXPECT_EQ(list.ColumnHeading(4), "");
    list.setColumnWidth(2, 123);
    EXPECT_EQ(list.ColumnWidth(2), 123);
    EXPECT_EQ(list.header()->sectionSize(1), 123);

    const int plainHeader = list.header()->height();
    list.setTitle("Contacts");
    QApplication::processEvents();
    EXPECT_EQ(list.title(), "Contacts");
    EXPECT_GT(list.header()->height(), plainHeader);
    list.setTitle(QString());
    QApplication::processEvents();
    EXPECT_EQ(list.header()->height(), plainHeader);

    QFont f = list.ListFont();
    f.setPointSize(9);
    f.setBold(true);
    list.setListFont(f);
    EXPECT_EQ(list.ListFont().pointSize(), 9);
    EXPECT_TRUE(list.ListFont().bold());
}

TEST_F(Grid, ColumnWidthsSetTogetherShowEveryHeadingWhole)
{
    // A list wide enough for the columns given (a shown list never hides a column past its edge).
    list.resize(2400, list.height());
    list.setColumnHeading(2, "Contact Name (Double-click to view record)");
    const QFontMetrics fm(list.header()->font());
    const int heading = fm.horizontalAdvance(list.ColumnHeading(2));
    ASSERT_GE(list.HeadingWidth(2), heading);

    // Room enough in the other columns: they give it up in proportion to their room.
    list.setColumnWidths({heading + 300, 40, heading + 100});
    const int total = 2 * heading + 440;
    EXPECT_EQ(list.ColumnWidth(1) + list.ColumnWidth(2) + list.ColumnWidth(3), total);
    EXPECT_EQ(list.ColumnWidth(2), list.HeadingWidth(2));
    EXPECT_GT(list.ColumnWidth(1), list.ColumnWidth(3));
    for (int c = 1; c <= 3; ++c)
        EXPECT_GE(list.ColumnWidth(c), list.HeadingWidth(c)) << c;

    // Too little room: every heading still shows, the columns grow past their total.
    list.setColumnWidths({10, 10, 10});
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(list.ColumnWidth(c), list.HeadingWidth(c)) << c;
    // Headings that fit leave the widths as given.
    list.setColumnHeading(2, "Name");
    list.setColumnWidths({150, 200, 250});
    EXPECT_EQ(list.ColumnWidth(1), 150);
    EXPECT_EQ(list.ColumnWidth(2), 200);
    EXPECT_EQ(list.ColumnWidth(3), 250);
}

// A sales-shaped list with long dates, references and names, shown at a given width.
struct SalesList : ::testing::Test {
    vb::GridList list;

    void SetUp() override
    {
        list.setColumnCount(4);
        const QStringList headings{"Date", "Amount", " Reference", "Sales Person"};
        for (int c = 1; c <= 4; ++c)
            list.setColumnHeading(c, headings[c - 1]);
        list.setColumnWidths({115, 80, 70, 75});
        const int sale = list.AddRow(QString::fromUtf8("Wednesday, 2 December 2026;1,250.50; Geschäftsführer-Référence-0001;"
                                                       "Ms Hélène Łódź-Żółkiewska"));
        list.setDetailText(sale, "Paid on delivery");
        list.AddRow(QString::fromUtf8("Wednesday, 30 September 2026;12,500.00; INV-7;Ó Súilleabháin"));
        list.resize(360, 300);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    int columnsWidth() const { return list.header()->length(); }
};

// A list narrower than its cells gives each column its widest cell, the open/close mark of
// a row with a detail beside it, and scrolls sideways to the last column; with room for
// them all, the columns share the list's width and nothing scrolls.
TEST_F(SalesList, NarrowerThanItsCellsScrollsSidewaysAndShowsEachCellWhole)
{
    EXPECT_EQ(cutCells(list), QStringList());
    for (int c = 1; c <= 4; ++c)
        EXPECT_GE(list.ColumnWidth(c), list.HeadingWidth(c)) << c;
    EXPECT_GT(columnsWidth(), list.viewport()->width());
    QScrollBar* sideways = list.horizontalScrollBar();
    ASSERT_TRUE(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    settle();
    const QRect last = list.visualRect(list.model()->index(0, 3));
    EXPECT_LE(last.right(), list.viewport()->width());
    EXPECT_GE(last.left(), 0);

    list.resize(columnsWidth() + 120, 300);
    settle();
    EXPECT_EQ(cutCells(list), QStringList());
    EXPECT_FALSE(sideways->isVisible());
    EXPECT_EQ(columnsWidth(), list.viewport()->width());
}

// A larger font (a desktop at 144 dots to the inch) measures the cells again.
TEST_F(SalesList, ALargerFontMeasuresTheCellsAgain)
{
    list.resize(columnsWidth() + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width() + 4, 300);
    settle();
    ASSERT_EQ(cutCells(list), QStringList());
    QFont larger = list.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    list.setFont(larger);
    settle();
    EXPECT_EQ(cutCells(list), QStringList());
    EXPECT_TRUE(list.horizontalScrollBar()->isVisible());
}

// A cell cut at its column's edge (one wider than the whole list) shows its whole text as
// its tooltip; a cell shown whole has none.
TEST_F(SalesList, ACutCellShowsItsWholeTextAsItsTooltip)
{
    const QString note = QString::fromUtf8("Ångström & Søn's order for the whole of the winter season, delivered "
                                           "in three parts to the warehouse at Łódź");
    const int row = list.AddRow(QString::fromUtf8("Monday, 7 December 2026;99.00; ") + note + ";Bob");
    settle();
    const auto tipAt = [&](int r, int c) {
        QToolTip::hideText();
        const QRect cell = list.visualRect(list.model()->index(r, c - 1));
        list.scrollTo(list.model()->index(r, c - 1));
        settle();
        const QRect shown = list.visualRect(list.model()->index(r, c - 1)).intersected(list.viewport()->rect());
        EXPECT_FALSE(shown.isEmpty()) << cell.x();
        QHelpEvent help(QEvent::ToolTip, shown.center(), list.viewport()->mapToGlobal(shown.center()));
        QApplication::sendEvent(list.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(cutCells(list), QStringList({QString("%1,3").arg(row)}));
    EXPECT_LE(list.ColumnWidth(3), list.viewport()->width());
    EXPECT_EQ(tipAt(row, 1), QString());
    EXPECT_EQ(tipAt(row, 3), QString(" ") + note);
    QToolTip::hideText();

    // A cell cut by the list's edge while the list is scrolled to its start.
    list.horizontalScrollBar()->setValue(0);
    settle();
    int straddling = 1;
    while (straddling < 4 && list.visualRect(list.model()->index(0, straddling - 1)).right() < list.viewport()->width())
        ++straddling;
    const QRect edge = list.visualRect(list.model()->index(0, straddling - 1));
    ASSERT_LT(edge.left() + 20, list.viewport()->width());
    const QPoint at((edge.left() + list.viewport()->width()) / 2, edge.center().y());
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), list.CellText(0, straddling));
    QToolTip::hideText();
}

// A column the widths do not reach (the summary's empty "Due") is as wide as its heading,
// and leaves the room to the columns with text.
TEST(GridCells, AColumnPastTheWidthsGivenTakesItsHeadingsRoom)
{
    vb::GridList list;
    list.setColumnCount(3);
    list.setColumnHeading(1, "Contact");
    list.setColumnHeading(2, "Telephone");
    list.setColumnHeading(3, "Due");
    list.setColumnWidths({130, 110});
    list.AddRow(QString::fromUtf8("    Mr Pádraig Ó Súilleabháin;B +353 1 234 5678"));
    list.resize(420, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(cutCells(list), QStringList());
    EXPECT_EQ(list.ColumnWidth(3), list.HeadingWidth(3));
    EXPECT_EQ(list.header()->length(), list.viewport()->width());
}

// A detail text wraps only after blanks or after a hyphen, so a word or number stays whole;
// a word wider than the whole width is broken between letters, each piece within it.
TEST(GridDetail, WrapsOnlyAtBlanksAndHyphensUnlessAWordIsWiderThanTheRow)
{
    QFont font;
    font.setPointSize(9);
    const QFontMetricsF fm(font);
    const auto width = [&](const char* text) { return int(std::ceil(fm.horizontalAdvance(QString::fromUtf8(text)))); };
    const struct {
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"Geschäftsführer Jürgen Weiß", width("Geschäftsführer Jürgen") - 1, {"Geschäftsführer", "Jürgen Weiß"}},
        {"Call +44 (0)1632 960 123 today", width("Call +44 (0)1632"), {"Call +44 (0)1632", "960 123 today"}},
        {"Ring 01632/960123 or 01632/960124", width("Ring 01632/960123 or 01"), {"Ring 01632/960123 or", "01632/960124"}},
        {"Mrs Wetherington-Smythe", width("Mrs Wetherington-Smyth"), {"Mrs Wetherington-", "Smythe"}},
        {"Mail helene@cafe.example today", width("helene@cafe.example"), {"Mail", "helene@cafe.example", "today"}},
        {"First line\r\nSecond\rThird", 1000, {"First line", "Second", "Third"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vb::WrappedDetailLines(QString::fromUtf8(c.text), font, c.width), c.lines);
    }
    // Wider than the row on its own: broken between letters, every piece within the width.
    const QString word = "Donaudampfschifffahrtsgesellschaft";
    const int narrow = width("Donaudampf");
    const QStringList pieces = vb::WrappedDetailLines("Die " + word, font, narrow);
    ASSERT_GE(pieces.size(), 4);
    EXPECT_EQ(pieces.first(), "Die");
    EXPECT_EQ(pieces.mid(1).join(""), word);
    for (const QString& piece : pieces)
        EXPECT_LE(fm.horizontalAdvance(piece), narrow) << piece.toStdString();

    // The list makes an open detail as high as those lines.
    vb::GridList list;
    list.setListFont(font);
    list.setColumnCount(1);
    list.setColumnHeading(1, "Date");
    list.setColumnWidths({narrow + 8});
    list.AddRow("Monday");
    list.setDetailText(0, word);
    const int lines = int(vb::WrappedDetailLines(word, font, narrow).size());
    ASSERT_GE(lines, 3);
    EXPECT_GE(list.FittedDetailHeight(0), lines * QFontMetrics(font).lineSpacing());
}

TEST_F(Grid, ASortedColumnOrdersTheRowsAndPlacesRowsAddedLater)
{
    // A sales-shaped list: the amount column sorts by the value its text shows.
    list.ClearRows();
    list.setColumnSortsByValue(2, true);
    for (const char* row : {"1 May;980.00;A", "2 May;1,250.50;B", "3 May;99.5;C", "4 May;;D"})
        list.setRowData(list.AddRow(row), QString(row).right(1));
    const auto order = [this] {
        QString keys;
        for (int r = 0; r < list.RowCount(); ++r)
            keys += list.RowData(r);
        return keys;
    };
    EXPECT_EQ(order(), "ABCD");
    list.setSortColumn(2);
    list.Sort();
    EXPECT_EQ(order(), "DCAB");
    list.setSortDirection(1);
    list.Sort();
    EXPECT_EQ(order(), "BACD");
    // A row added while the sort holds takes its place, and its number says where.
    EXPECT_EQ(list.AddRow("5 May;1000;E"), 1);
    list.setRowData(1, "E");
    EXPECT_EQ(order(), "BEACD");
    // By text, and back to the order rows are added in.
    list.setSortColumn(3);
    list.setSortDirection(0);
    list.Sort();
    EXPECT_EQ(order(), "ABCDE");
    list.setSortColumn(0);
    list.AddRow("6 May;1;A0");
    EXPECT_EQ(list.RowCount(), 6);
    EXPECT_EQ(list.CellText(5, 3), "A0");
}

TEST_F(Grid, AFontChangedFromOutsideRaisesRestoreFont)
{
    QSignalSpy restore(&list, &vb::GridList::RestoreFont);
    QFont f = list.ListFont();
    f.setPointSize(f.pointSize() + 5);
    list.setListFont(f);
    EXPECT_EQ(restore.count(), 1);
}

TEST_F(Grid, AHundredThousandRowsAddWithoutAWidgetPerRow)
{
    const auto widgetsBefore = list.findChildren<QWidget*>().size();
    list.ClearRows();
    for (int i = 0; i < 100000; ++i) {
        const int r = list.AddRow(QString(";Company %1;%2").arg(i).arg(i % 97));
        list.setRowData(r, QString::number(i));
    }
    EXPECT_EQ(list.ListCount(), 100000);
    EXPECT_EQ(list.CellText(99999, 2), "Company 99999");
    list.setSelectedRow(99999);
    QApplication::processEvents();
    EXPECT_TRUE(list.viewport()->rect().intersects(list.visualRect(list.model()->index(99999, 1))));
    EXPECT_EQ(list.findChildren<QWidget*>().size(), widgetsBefore);
    list.ClearRows();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
}

} // namespace
