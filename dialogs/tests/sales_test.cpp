// The sales list and the sales chart: the list's cells and details, the chart's periods on
// fixed days, its points, header and footer, a sales person's search, the chart of the
// selection, and the chart buttons of the sales page.
#include "dialogsenv.h"

#include "dialogs/modsales.h"
#include "mainwindow/saleschart.h"
#include "mainwindow/searchmode.h"
#include "platform/chart.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "startup/settingkeys.h"
#include "testsupport/dialogscript.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

using namespace qvtest;

namespace {

using SalesPeriods = ::testing::Test;

// The chart's year is made of whole calendar months, so its start depends only on the month of
// today. A year back from 31 March 2024 is 31 March 2023, and the first of the next month is 1
// April 2023, the same start as for 1 March.
TEST(SalesPeriods, TheYearStartsOnTheFirstOfAMonthAfterTheSameDayAYearBack)
{
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(qv::ChartYearStartDate(QDate(2024, 3, day)), QDate(2023, 4, 1)) << day;
    // There is no 29 February 2023. The day a year back has to stay in February, since rolling
    // over to 1 March would move the start on to 1 April.
    EXPECT_EQ(qv::ChartYearStartDate(QDate(2024, 2, 29)), QDate(2023, 3, 1));
}

TEST(SalesPeriods, LabelsSpanAndCaptionFollowToday)
{
    // A month period runs from the day after the same day a month back up to today, so its span is
    // not fixed. For 15 March 2024 it is 14 days of February and 15 of March, 29 in all. 30 March
    // 2023 has no counterpart in February, so that period starts on 1 March and covers 30 days,
    // captioned with the month alone.
    const struct {
        QDate today;
        bool year;
        int span;
        QString firstLabel;
        QString lastLabel;
        QString caption;
    } cases[] = {
        {{2024, 3, 15}, true, 12, "April", "March", "1 April 2023 to 15 March 2024"},
        {{2024, 12, 10}, true, 12, "January", "December", "1 January 2024 to 10 December 2024"},
        {{2024, 1, 1}, true, 12, "February", "January", "1 February 2023 to 1 January 2024"},
        {{2024, 3, 15}, false, 29, "16", "15", "16 February to 15 March 2024"},
        {{2024, 3, 1}, false, 29, "2", "1", "2 February to 1 March 2024"},
        {{2023, 3, 31}, false, 31, "1", "31", "March 2023"},
        {{2023, 3, 30}, false, 30, "1", "30", "March 2023"},
        {{2024, 1, 20}, false, 31, "21", "20", "21 December 2023 to 20 January 2024"},
    };
    for (const auto& c : cases) {
        const qv::SalesPeriod p = qv::ChartPeriod(c.today, c.year);
        EXPECT_EQ(p.span, c.span) << c.today.toString().toStdString();
        EXPECT_EQ(p.label(p.startIndex), c.firstLabel) << c.today.toString().toStdString();
        // Label indexes start at 1 and run round the span. A period starting at index 1 ends at
        // the span itself; otherwise the last label is the one just before the first, as "15" is
        // before "16".
        EXPECT_EQ(p.label(p.startIndex == 1 ? p.span : p.startIndex - 1), c.lastLabel) << c.today.toString().toStdString();
        EXPECT_EQ(p.caption, c.caption);
    }
}

class SalesPage : public DialogTest {
protected:
    // Stores one sale, for Acme unless a company id is given. A sales person or comment left out
    // goes in as a null, and the reference is the key with "R-" before it.
    void sale(const QString& key, const QDate& date, const char* amount, const QVariant& who = QVariant(),
              const QVariant& comment = QVariant(), long companyId = 0)
    {
        // The amount is passed as text and parsed straight to a currency value, so it never goes
        // through a double. The result is dereferenced unchecked, so the text must be a valid
        // amount.
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {key, qlonglong(companyId ? companyId : acme()), date, QVariant::fromValue(*adodb::Currency::fromText(QString(amount))),
              who, comment, "R-" + key});
    }
    // Call this after the sales are stored: switching to the sales page fills the list and the
    // chart, and most tests read them straight away.
    frmCompanies& onSalesPage(const QDate& today)
    {
        frmCompanies& w = start();
        // The clock has to be fixed before the page is switched, because the chart's period is
        // worked out from today when the page fills.
        vb::setFixedNow(QDateTime(today, QTime(9, 0)));
        w.tabPages->setCurrentPage(6);
        return w;
    }
};

TEST_F(SalesPage, TheListShowsEachSaleNewestFirstWithItsComment)
{
    setUser("SaleComment", "1");
    sale("K1", {2024, 1, 5}, "10.5", "Anna", QString(130, 'c'));
    // The second break goes in at index 20 of the already lengthened text, so the lines hold 10, 9
    // and 111 characters. The two breaks account for the 26 between the detail heights 41 and 67
    // expected below.
    sale("K2", {2024, 2, 5}, "1234.565", QVariant(), QString(130, 'c').insert(10, "\r").insert(20, "\r"));
    sale("K3", {2023, 12, 5}, "7");
    frmCompanies& w = onSalesPage({2024, 3, 15});
    vb::GridList& list = *w.ctSales;
    ASSERT_EQ(list.RowCount(), 3);
    // Newest first puts K2 (February) in row 0, K1 (January) in row 1 and K3 (December 2023) in
    // row 2, which is not the order they were stored in.
    EXPECT_EQ(list.RowData(0), "K2");
    EXPECT_EQ(list.CellText(0, 3), " R-K2");
    EXPECT_EQ(list.CellText(0, 4), "");
    EXPECT_EQ(list.CellText(1, 4), "Anna");
    // 1234.565 is rounded up at the half, to 1,234.57. Only the end of the cell is compared, so
    // whatever precedes the number is left open.
    EXPECT_TRUE(list.CellText(0, 2).endsWith("1,234.57")) << list.CellText(0, 2).toStdString();
    EXPECT_EQ(list.DetailHeight(1), 41);
    EXPECT_EQ(list.DetailHeight(0), 67);
    EXPECT_EQ(list.DetailText(2), "");
    EXPECT_EQ(list.DetailHeight(2), 15);
    EXPECT_TRUE(list.DetailExpanded(1));
    EXPECT_TRUE(w.chkSale->isChecked());

    w.chkSale->setChecked(false);
    qv::ShowSaleExtraRows();
    EXPECT_FALSE(list.DetailExpanded(1));

    // An amount order chosen with the sort button survives a refill.
    list.setSortColumn(2);
    list.setSortDirection(0);
    list.Sort();
    sale("K4", {2024, 3, 1}, "500");
    qv::ShowSalesData();
    // The order is by value, 7, 10.5, 500, 1234.565. Sorted as text, "1,234.57" would come before
    // "500", and newest first would put K4 on top.
    EXPECT_EQ(list.RowData(0), "K3");
    EXPECT_EQ(list.RowData(2), "K4");
    EXPECT_EQ(list.RowData(3), "K2");
}

TEST_F(SalesPage, AMissingCommentSettingIsWrittenAsZeroAndHidesTheDetails)
{
    sale("K1", {2024, 1, 5}, "10", "Anna", "note");
    frmCompanies& w = onSalesPage({2024, 3, 15});
    setUser("SaleComment", "");
    w.chkSale->setChecked(false);
    qv::ShowSalesData();
    EXPECT_EQ(user("SaleComment"), "0");
    EXPECT_FALSE(w.ctSales->DetailExpanded(0));
    EXPECT_FALSE(w.chkSale->isChecked());
}

TEST_F(SalesPage, TheChartSumsThePastYearByMonthInLabelOrder)
{
    sale("K1", {2023, 3, 31}, "999");   // before the period
    sale("K2", {2023, 4, 1}, "10.25");
    sale("K3", {2023, 4, 20}, "5");
    sale("K4", {2024, 3, 15}, "100");
    sale("K5", {2024, 3, 16}, "999");   // after today
    frmCompanies& w = onSalesPage({2024, 3, 15});
    vb::Chart2D& chart = *w.Chart2d1;
    EXPECT_FALSE(chart.isHidden());
    EXPECT_EQ(chart.chartType, 2);
    EXPECT_EQ(chart.xTitle, "Month");
    EXPECT_EQ(chart.yTitle, "Sale Value");
    EXPECT_EQ(chart.xLabelAngle, 90);
    ASSERT_EQ(chart.pointLabels.size(), 12);
    EXPECT_EQ(chart.pointLabels.first(), "April");
    EXPECT_EQ(chart.pointLabels.last(), "March");
    EXPECT_DOUBLE_EQ(chart.points.first(), 15.25);
    // Both 999 sales fall in a March, the month of this last point, so 100 shows that the period
    // is cut at both ends by date and not just by month.
    EXPECT_DOUBLE_EQ(chart.points.last(), 100);
    EXPECT_EQ(chart.headerText, "Acme\r\n1 April 2023 to 15 March 2024");
    EXPECT_EQ(chart.headerSize, 9);
    EXPECT_TRUE(chart.footerText.startsWith("Total sales for the past year: ")) << chart.footerText.toStdString();
    EXPECT_TRUE(chart.footerText.contains("115.25\r\nAverage sale per month: ")) << chart.footerText.toStdString();
    // The average divides by all 12 months, not just the two with sales: 115.25 / 12 = 9.604,
    // shown as 9.60.
    EXPECT_TRUE(chart.footerText.endsWith("9.60")) << chart.footerText.toStdString();

    // The past month as a line, then the past year keeps the line.
    w.optData[2]->click();
    EXPECT_EQ(chart.chartType, 2);
    // One point for each day from 16 February to 15 March 2024, so the last one is today's sale of
    // 100.
    ASSERT_EQ(chart.pointLabels.size(), 29);
    EXPECT_EQ(chart.pointLabels.first(), "16");
    EXPECT_DOUBLE_EQ(chart.points.last(), 100);
    w.optChart[1]->click();
    EXPECT_EQ(chart.chartType, 1);
    w.optData[1]->click();
    EXPECT_EQ(chart.chartType, 1);
    EXPECT_EQ(chart.pointLabels.size(), 12);
}

TEST_F(SalesPage, WithoutSalesInThePeriodTheChartHidesAndTheLabelNamesThePeriod)
{
    // The company does have a sale, but years before the period, so it is the period and not an
    // empty list that hides the chart.
    sale("K1", {2020, 1, 1}, "5");
    frmCompanies& w = onSalesPage({2024, 3, 15});
    EXPECT_TRUE(w.Chart2d1->isHidden());
    auto* label = w.findChild<QLabel*>("lblNoData");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "There are no sales to chart for the period \r\n1 April 2023 to 15 March 2024");
}

TEST_F(SalesPage, ASalesPersonSearchLimitsTheListAndNamesThePersonInTheFooter)
{
    sale("K1", {2024, 3, 1}, "5", "O'Hara");
    sale("K2", {2024, 3, 2}, "7", "Bob");
    // This search name is a global that outlives the window, so the test clears it at the end to
    // keep it from narrowing the sales of later tests.
    qv::gstrSalesSearchUser = "O'Hara";
    frmCompanies& w = onSalesPage({2024, 3, 15});
    qv::ShowSalesData();
    EXPECT_EQ(w.ctSales->RowCount(), 1);
    // The tag is a piece of a WHERE clause, ending in AND so that further conditions can follow
    // it. The quote in the name is doubled, or it would end the SQL string early.
    EXPECT_EQ(w.Chart2d1->Tag, "Who = 'O''Hara' AND ");
    EXPECT_TRUE(w.Chart2d1->footerText.startsWith("Total sales for O'Hara for the past year: "))
        << w.Chart2d1->footerText.toStdString();
    // A chart type chosen afterwards charts every sales person of the company.
    w.optChart[1]->click();
    // The search name is still set here, yet the click charts the whole company: 5 for O'Hara and
    // 7 for Bob make 12.00.
    EXPECT_TRUE(w.Chart2d1->footerText.startsWith("Total sales for the past year: "));
    EXPECT_TRUE(w.Chart2d1->footerText.contains("12.00"));
    qv::gstrSalesSearchUser.clear();
}

TEST_F(SalesPage, TheChartWindowChartsTheSelectionAndALongNameShrinksTheHeader)
{
    const long other = addCompany("Other", "O1");
    const long third = addCompany(QString(40, 'N'), "N1");
    sale("K1", {2024, 3, 1}, "5");
    sale("K2", {2024, 3, 2}, "7", QVariant(), QVariant(), other);
    sale("K3", {2024, 3, 3}, "11", QVariant(), QVariant(), third);
    frmCompanies& w = onSalesPage({2024, 3, 15});
    filter(w, QString("CompanyId = %1 OR CompanyId = %2").arg(company).arg(other));
    QWidget frm;
    frm.setObjectName("frmChart");
    auto* year = new QRadioButton(&frm);
    year->setObjectName("optData(1)");
    year->setChecked(true);
    auto* noData = new QLabel(&frm);
    noData->setObjectName("lblNoData");
    vb::Chart2D chart(&frm);
    MsgBoxScript boxes;
    qv::LoadSalesChart("Bar", chart, frm, QString());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(frm.windowTitle(), "Chart of All Company Sales");
    EXPECT_EQ(chart.headerText, "All Company Sales\r\n1 April 2023 to 15 March 2024");
    // 5 and 7 from the two selected companies. The third company's 11 is outside the filter and
    // would make it 23.
    EXPECT_DOUBLE_EQ(chart.points.last(), 12);

    filter(w, QString("CompanyId = %1").arg(third));
    qv::ShowSalesData();
    // One point smaller than the 9 used for the short name Acme.
    EXPECT_EQ(w.Chart2d1->headerSize, 8);
}

TEST_F(SalesPage, TheRightButtonAlonePopsTheChartMenuAndColourCancelChangesNothing)
{
    sale("K1", {2024, 3, 1}, "5");
    frmCompanies& w = onSalesPage({2024, 3, 15});
    // The plot needs a place on the screen, as the menu's position is compared with global
    // coordinates.
    w.show();
    auto* menu = static_cast<QMenu*>(w.barMenu->band("miChart").widget());
    // A button released over the plot, as the user clicks on it.
    auto* plot = w.Chart2d1->findChild<QAbstractScrollArea*>()->viewport();
    const QPoint at(40, 30);
    // These buttons come first, while no menu is open, so a menu seen here could only come from
    // them.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mouseRelease(plot, button, {}, at);
        EXPECT_FALSE(menu->isVisible()) << button;
    }
    QTest::mouseRelease(plot, Qt::RightButton, {}, at);
    ASSERT_TRUE(menu->isVisible());
    // Under the pointer (moved left only as far as the screen's edge needs).
    const QPoint pointer = plot->mapToGlobal(at);
    EXPECT_EQ(menu->geometry().top(), pointer.y());
    EXPECT_TRUE(menu->geometry().contains(pointer)) << menu->geometry().left() << " " << pointer.x();
    menu->hide();

    const QColor before = w.Chart2d1->lineColor;
    {
        DialogScript dialogs;
        dialogs.cancel();
        MsgBoxScript boxes;
        emit w.Chart2d1->DblClick();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(w.Chart2d1->lineColor, before);
    }
    {
        DialogScript dialogs;
        // The number has red in its lowest byte, so 255 means pure red. Read as a Qt RGB value it
        // would be blue.
        dialogs.chooseColor(255);
        emit w.Chart2d1->DblClick();
        EXPECT_EQ(w.Chart2d1->lineColor, QColor(255, 0, 0));
        EXPECT_EQ(w.Chart2d1->symbolColor, QColor(Qt::black));
    }
}

using SalesChartOnBackends = DialogBackendTest;

TEST_P(SalesChartOnBackends, EachDaysSalesAreTotalledExactlyForTheCompanyAndTheSelection)
{
    frmCompanies& w = start();
    const long other = addCompany("Other", "O1");
    const struct {
        const char* key;
        long company;
        QDate date;
        const char* amount;
    } sales[] = {
        {"K1", company, {2026, 3, 2}, "0.1"},
        {"K2", company, {2026, 3, 2}, "0.2"},
        {"K3", company, {2026, 2, 27}, "1000.05"},
        {"K4", other, {2026, 3, 2}, "7"},
    };
    for (const auto& s : sales)
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount) VALUES (?, ?, ?, ?)",
             {s.key, qlonglong(s.company), s.date, QVariant::fromValue(*adodb::Currency::fromText(QString(s.amount)))});
    // No date is fixed in this test, so it relies on the fixture's today being in March 2026,
    // which makes March the last of the 12 points and February the one before.
    w.tabPages->setCurrentPage(6);
    vb::Chart2D& chart = *w.Chart2d1;
    ASSERT_EQ(chart.points.size(), 12);
    EXPECT_DOUBLE_EQ(chart.points.at(10), 1000.05);   // February
    EXPECT_DOUBLE_EQ(chart.points.at(11), 0.3);       // March
    // The footer adds up the company's three sales, 0.1 + 0.2 + 1000.05; the other company's 7 is
    // not in it.
    EXPECT_TRUE(chart.footerText.contains("1,000.35")) << chart.footerText.toStdString();

    // The chart window over a selection of both companies.
    filter(w, QString("CompanyId = %1 OR CompanyId = %2").arg(company).arg(other));
    QWidget frm;
    frm.setObjectName("frmChart");
    auto* year = new QRadioButton(&frm);
    year->setObjectName("optData(1)");
    year->setChecked(true);
    vb::Chart2D all(&frm);
    MsgBoxScript boxes;
    qv::LoadSalesChart("Bar", all, frm, QString());
    EXPECT_EQ(boxes.count(), 0);
    // With both companies selected, March gains the other company's sale: 0.1 + 0.2 + 7.
    EXPECT_DOUBLE_EQ(all.points.at(11), 7.3);
}

// Runs the test once on the file back end and once on MySQL, since the totals have to agree on
// both.
INSTANTIATE_TEST_SUITE_P(BackEnds, SalesChartOnBackends, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
