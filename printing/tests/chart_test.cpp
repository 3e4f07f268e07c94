// The sales chart window and the chart commands.
#include "printenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/currency.h"
#include "platform/chart.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "printing/frmchart.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;
using qv::frmChart;

namespace {

// The clock stands at 20 March 2026, from which the past month and past year are counted back.
// SetUp adds a company without sales; each test adds the sales it needs.
class Chart : public PrintEnv {
protected:
    void SetUp() override
    {
        PrintEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vb::setFixedNow(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
        acme = addCompany("Acme Ltd");
    }
    void TearDown() override
    {
        vb::setFixedNow(QDateTime());
        PrintEnv::TearDown();
    }
    // The amount must be a text that Currency::fromText can read, because its result is
    // dereferenced directly.
    void sale(const QDate& date, const char* amount)
    {
        // The counter is static, so keys keep rising across tests and never repeat within a run:
        // C000001, C000002 and so on.
        static int key = 0;
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount, Who) VALUES (?, ?, ?, ?, 'Anna')",
             {QString("C%1").arg(++key, 6, 10, QChar('0')), qlonglong(acme), date,
              QVariant::fromValue(*adodb::Currency::fromText(QString(amount)))});
    }
    long acme = 0;
};

TEST_P(Chart, ItOpensOnTheMainWindowsPeriodAndSaysWhenThereIsNoSale)
{
    sale(QDate(2025, 6, 1), "100.00");   // in the past year, not in the past month
    frmCompanies& w = frmCompanies::instance();
    // The chart window takes its period from the option checked here, so it must be set before the
    // window is created.
    w.optData[2]->setChecked(true);
    {
        frmChart chart;
        EXPECT_TRUE(chart.optData[2]->isChecked());
        // isHidden() is used because the window itself is never shown: isVisible() would be false
        // for every child, whether or not the chart had been hidden.
        EXPECT_TRUE(chart.Chart2d1->isHidden());
        EXPECT_EQ(chart.windowTitle(), "Sales");
        EXPECT_TRUE(chart.lblNoData->text().startsWith("There are no sales to chart for the period \r\n"))
            << chart.lblNoData->text().toStdString();
        // The past year has the sale: the chart shows again, twelve monthly bars.
        chart.optData[1]->click();
        EXPECT_FALSE(chart.Chart2d1->isHidden());
        // There is one sale but twelve points, since months without sales keep their place in the
        // chart.
        EXPECT_EQ(chart.Chart2d1->points.size(), 12);
        EXPECT_EQ(chart.Chart2d1->chartType, 2);
        // The title is built from the caption of a menu command, so the expected text is read from
        // the menu too.
        EXPECT_EQ(chart.windowTitle(),
                  "Chart of " + w.tool("miChartPrint", "miPrintChartAll").caption());
    }
    // The second window opens straight on the past year and shows its chart without an option
    // being clicked.
    w.optData[1]->setChecked(true);
    frmChart chart;
    EXPECT_TRUE(chart.optData[1]->isChecked());
    EXPECT_FALSE(chart.Chart2d1->isHidden());
}

// A past month by day, at the window's own size, gives every day's label its room, with the
// default font and a larger desktop font.
TEST_P(Chart, APastMonthByDayHasRoomForEveryDay)
{
    // A sale on each of 34 days, more than the past month needs, so no day in the period is empty.
    for (QDate d(2026, 2, 15); d <= QDate(2026, 3, 20); d = d.addDays(1))
        sale(d, "10.00");
    frmCompanies::instance().optData[2]->setChecked(true);
    // The font applies to the whole application, so the original is kept and put back after the
    // loop.
    const QFont normal = QApplication::font();
    for (const int grow : {0, 3, 6}) {
        SCOPED_TRACE(grow);
        // Each size starts from the normal font, so the steps are 0, 3 and 6 points above it and
        // do not add up. The font is set before the window is created, so that the window is laid
        // out with it.
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() + grow);
        QApplication::setFont(font);
        frmChart chart;
        chart.show();
        ASSERT_FALSE(chart.Chart2d1->isHidden());
        EXPECT_GE(chart.Chart2d1->points.size(), 28);
        // The chart must be at least as wide as it asks for itself, and must also end inside the
        // window, so it cannot gain its room by running over the edge.
        EXPECT_GE(chart.Chart2d1->width(), chart.Chart2d1->minimumSizeHint().width());
        EXPECT_LE(chart.Chart2d1->geometry().right(), chart.width());
    }
    QApplication::setFont(normal);
}

TEST_P(Chart, TheLayoutFollowsTheInnerHeight)
{
    // The first two rows differ only in the inner height, 7395 against 7200: the chart height,
    // frame top and button top change, while the inner left and top and the button lefts stay. The
    // third row changes all four inputs; its inner left goes from 540 to 585 as the width goes
    // from 8310 to 9000, 6.5 percent of each.
    const struct {
        int W, H, SW, SH;
        qv::ChartWindowLayout expected;
    } rows[] = {
        // chart width, height; inner left, top; frame top; button top; cancel, print, copy lefts
        {8310, 7815, 8190, 7395, {8190, 6671, 540, 425, 6813, 6813, 6885, 5512, 4140}},
        {8310, 7815, 8190, 7200, {8190, 6495, 540, 425, 6633, 6633, 6885, 5512, 4140}},
        {9000, 8000, 8880, 7500, {8880, 6765, 585, 435, 6909, 6909, 7456, 5969, 4483}},
    };
    for (const auto& r : rows) {
        const qv::ChartWindowLayout l = qv::ChartLayout(r.W, r.H, r.SW, r.SH);
        EXPECT_EQ(l.chartWidth, r.expected.chartWidth);
        EXPECT_EQ(l.chartHeight, r.expected.chartHeight) << r.SH;
        EXPECT_EQ(l.innerLeft, r.expected.innerLeft);
        EXPECT_EQ(l.innerTop, r.expected.innerTop);
        EXPECT_EQ(l.frameTop, r.expected.frameTop) << r.SH;
        EXPECT_EQ(l.buttonTop, r.expected.buttonTop);
        EXPECT_EQ(l.cancelLeft, r.expected.cancelLeft);
        EXPECT_EQ(l.printLeft, r.expected.printLeft);
        EXPECT_EQ(l.copyLeft, r.expected.copyLeft);
    }
}

TEST_P(Chart, CopyAndPrintThePicture)
{
    sale(QDate(2026, 3, 10), "25.00");
    frmChart chart;
    chart.show();
    // Emptied first, so that an image found afterwards can only have come from the Copy button.
    QApplication::clipboard()->clear();
    chart.cmdCopy->click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_FALSE(copied.isNull());
    EXPECT_GT(copied.width(), 100);
    chart.cmdPrint->click();
    // Asserted because the first job is read next.
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(pdfPageCount(printer.jobs()[0]), 1);
    // The print job is named after the chart's header, as a print to a file offers it.
    const QString header = chart.Chart2d1->headerText;
    // Without a line break in the header, the replacement below would change nothing and the
    // comparison would not test it.
    ASSERT_TRUE(header.contains("\r\n"));
    EXPECT_EQ(pdfTitle(printer.jobs()[0]), QString(header).replace("\r\n", " "));
}

TEST_P(Chart, TheChartCommands)
{
    sale(QDate(2026, 3, 10), "25.00");
    frmCompanies& w = frmCompanies::instance();
    // Both commands open the chart window, the print one included, and closing it with Cancel
    // prints nothing.
    for (const char* tool : {"miShowAllChart", "miPrintChartAll"}) {
        ModalScript windows;
        windows.expect("frmChart", [](QDialog& d) { static_cast<frmChart&>(d).cmdCancel->click(); });
        qv::RunMenuChoice(tool, 1);
        EXPECT_EQ(windows.shown(), QStringList{"frmChart"}) << tool;
    }
    {
        ModalScript windows;
        windows.expect("frmChart", [](QDialog& d) { d.reject(); });
        w.cmdAllChart->click();
    }
    // These two print without a window. The count of two also shows that the three windows opened
    // before them added no job.
    qv::RunMenuChoice("miPrintchart", 1);
    qv::RunMenuChoice("miPrintChartCurrent", 1);
    EXPECT_EQ(printer.jobs().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, Chart, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
