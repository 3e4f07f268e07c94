// The sales print dialog and the sales report read back from its pages.
#include "printenv.h"

#include "mainwindow/searchmode.h"
#include "platform/adodb/currency.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/modal.h"
#include "platform/vberror.h"
#include "printing/salesprint.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;
using qv::frmSalesPrintDateSelect;
using qv::frmSalesPrintPreview;

namespace {

// Drives the sales print dialog and its preview against a real test database and checks the text
// of the pages they produce. Most cases insert companies and sales, set the globals that choose
// users and companies, then either press Continue through proceed() or build the preview directly
// through report(). The two routes differ: Continue fills the dialog's Tag and the report filters,
// while report() relies on what the test has set. The globals outlive a test, so SetUp gives them
// known values before each one.
class Sales : public PrintEnv {
protected:
    void SetUp() override
    {
        PrintEnv::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the main window is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        qv::gstrSalesSearchUser.clear();
        qv::gintDisplayOptions = 1;
        frmCompanies::instance();
    }
    void TearDown() override
    {
        // An invalid QDateTime replaces the moment set by the start date test, so that its date
        // does not carry over into later tests.
        vb::setFixedNow(QDateTime());
        qv::gstrSalesSearchUser.clear();
        PrintEnv::TearDown();
    }
    void sale(long company, const QVariant& date, const char* amount, const QVariant& who = "Anna",
              const QString& reference = "R1", const QVariant& comment = QVariant()) const
    {
        // The counter is static and runs on across tests and backends in one process, giving
        // K000001, K000002 and so on, so no two sales share a key.
        static int key = 0;
        // The values follow the column list, where the comment comes before the reference, the
        // reverse of the parameter order. A null amount pointer stores NULL; other text must parse
        // as Currency, because the result is dereferenced directly.
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {QString("K%1").arg(++key, 6, 10, QChar('0')), qlonglong(company), date,
              amount ? QVariant::fromValue(*adodb::Currency::fromText(QString(amount))) : QVariant(), who, comment,
              reference});
    }
    // Stands in for a search in the main window: the dialog takes its company filter from this
    // record source. An empty condition means every company.
    static void search(const QString& condition)
    {
        frmCompanies::instance().datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(condition));
    }
    // The report of the dialog's choice, as text.
    QString report(frmSalesPrintDateSelect& dialog)
    {
        // Continue is not pressed here, so the caller sets dialog.Tag first if the heading is to
        // name a period.
        frmSalesPrintPreview preview(dialog);
        return words(pdfText(pdfOf(preview)));
    }
    // Presses Continue; the preview is read and closed. What it saw, or the empty text
    // when it did not show.
    struct Seen {
        QString subFilter, tag, filter, text;
    };
    Seen proceed(frmSalesPrintDateSelect& dialog)
    {
        Seen seen;
        ModalScript windows;
        // The handler runs inside click(), while the preview is open. The globals must be copied
        // at that point, because the sub filter is empty again once Continue has returned.
        windows.expect("frmSalesPrintPreview", [&](QDialog& d) {
            seen = {qv::gstrReportSubFilter, dialog.Tag, qv::gstrReportFilter,
                    words(pdfText(pdfOf(static_cast<frmSalesPrintPreview&>(d))))};
            // Closing the preview ends its modal loop, which lets click() return.
            d.reject();
        });
        dialog.cmdContinue->click();
        return seen;
    }
};

TEST_P(Sales, TheDialogWordsWhoseSalesAndWhichCompanies)
{
    addUsers({"Bob"});
    const struct {
        const char* salesUser;
        int display;
        const char* search;
        const char* label;
        // The company search alone decides this wording, and the user settings alone decide the
        // label. In the first row the searched user Bob takes precedence over display option 1.
        const char* all;
    } rows[] = {
        {"Bob", 1, "", "Sales are currently filtered to show information for Bob only. Deselect the Search button to print all sales.",
         "All sales"},
        {"", 2, "Company LIKE 'A%'",
         "The diary is currently set to show information for selected users. Sales will be printed for those users only.",
         "Filtered sales"},
        {"", 0, "", "Sales will be printed for all users. Use the diary Show Information option to restrict the print to specified users.",
         "All sales"},
    };
    for (const auto& r : rows) {
        qv::gstrSalesSearchUser = r.salesUser;
        qv::gintDisplayOptions = r.display;
        search(r.search);
        frmSalesPrintDateSelect dialog;
        EXPECT_EQ(dialog.windowTitle(), "Print Sales");
        EXPECT_EQ(dialog.lblSale->text(), r.label);
        EXPECT_EQ(dialog.optAll->text(), r.all);
        EXPECT_EQ(dialog.optSomeSales->text(), QString(r.all) + " between the following dates:");
        EXPECT_TRUE(dialog.optAll->isChecked());
    }
}

TEST_P(Sales, TheStartDateIsOneCalendarMonthBack)
{
    const struct {
        // A day missing from the earlier month falls back to that month's last day: 31 March gives
        // 29 February in 2024 and 28 February in 2023. January steps back into the previous year.
        QDate today, start;
    } rows[] = {
        {{2024, 3, 31}, {2024, 2, 29}},
        {{2023, 3, 31}, {2023, 2, 28}},
        {{2024, 1, 15}, {2023, 12, 15}},
    };
    for (const auto& r : rows) {
        // The clock is set before the dialog is built, since both dates are checked as the
        // constructor leaves them.
        vb::setFixedNow(QDateTime(r.today, QTime(10, 0)));
        frmSalesPrintDateSelect dialog;
        EXPECT_EQ(dialog.dtpStart->date(), r.start);
        EXPECT_EQ(dialog.dtpEnd->date(), r.today);
    }
}

TEST_P(Sales, ContinueHandsOnTheScopeTheSalesConditionAndThePeriod)
{
    addUsers({"O'Neil"});
    // The list is split at the semicolon into two Who conditions. Zed is left out of it, so his
    // sale shows whether the user filter applies.
    setUser("UserList", "Anna;O'Neil");
    const long acme = addCompany("Acme Ltd");
    sale(acme, QDate(2024, 1, 10), "10.00", "Anna");
    sale(acme, QDate(2024, 3, 10), "20.00", "O'Neil");
    sale(acme, QDate(2024, 1, 20), "40.00", "Zed");
    // A leftover value that Continue must overwrite, or it would turn up in seen.filter.
    qv::gstrReportFilter = " stale";
    {
        // Every date, selected users, a filtered list.
        qv::gintDisplayOptions = 2;
        search("Company LIKE 'A%'");
        auto* dialog = new frmSalesPrintDateSelect;
        const Seen seen = proceed(*dialog);
        EXPECT_EQ(seen.tag, "- All Sale Dates");
        // The apostrophe in O'Neil is doubled so that it does not end the SQL string.
        EXPECT_EQ(seen.subFilter, " AND ( Who = 'Anna' OR Who = 'O''Neil')");
        EXPECT_EQ(seen.filter, " WHERE Company LIKE 'A%'");
        EXPECT_TRUE(seen.text.contains("Filtered Sale Details for Anna/O'Neil - All Sale Dates Page 1"));
        EXPECT_TRUE(seen.text.contains("Anna"));
        EXPECT_TRUE(seen.text.contains("O'Neil"));
        EXPECT_FALSE(seen.text.contains("Zed"));
        EXPECT_EQ(qv::gstrReportSubFilter, "");
        delete dialog;
    }
    {
        // A period, all users, every company.
        qv::gintDisplayOptions = 1;
        search("");
        frmSalesPrintDateSelect dialog;
        dialog.optSomeSales->click();
        dialog.dtpStart->setDate(QDate(2024, 1, 5));
        dialog.dtpEnd->setDate(QDate(2024, 2, 5));
        const Seen seen = proceed(dialog);
        EXPECT_EQ(seen.tag, "- Sales from 05 Jan 24 to 05 Feb 24");
        // The comparison is on the exact text, including the missing space before the second AND.
        // Both end dates are included, and the sort order travels with the filter.
        EXPECT_EQ(seen.subFilter, " AND SaleDate >='2024-01-05'AND SaleDate <='2024-02-05' ORDER BY SaleDate");
        EXPECT_EQ(seen.filter, "");
        EXPECT_TRUE(seen.text.contains("Sale Details for All Users - Sales from 05 Jan 24 to 05 Feb 24"));
        EXPECT_TRUE(PrintEnv::inOrder(seen.text, {"10 January 2024", "20 January 2024", "Zed"}));
        EXPECT_FALSE(seen.text.contains("March"));
        EXPECT_EQ(qv::gstrReportSubFilter, "");
        EXPECT_TRUE(dialog.isHidden());
    }
}

TEST_P(Sales, AStartAfterTheEndOrNothingToPrintKeepsTheDialog)
{
    const long acme = addCompany("Acme Ltd");
    sale(acme, QDate(2024, 1, 10), "10.00");
    frmSalesPrintDateSelect dialog;
    dialog.show();
    dialog.optSomeSales->click();
    dialog.dtpStart->setDate(QDate(2024, 2, 6));
    dialog.dtpEnd->setDate(QDate(2024, 2, 5));
    {
        MsgBoxScript boxes;
        ModalScript windows;
        dialog.cmdContinue->click();
        // An assertion that stops the test, because last() needs a box to read.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Wrong Dates");
        EXPECT_EQ(boxes.last().prompt, "The Start Date should be the same as, or earlier than, the End Date");
        EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);
        EXPECT_TRUE(windows.shown().isEmpty());
        EXPECT_TRUE(dialog.isVisible());
    }
    {
        // The same date at both ends, a day without sales.
        dialog.dtpStart->setDate(QDate(2024, 2, 5));
        MsgBoxScript boxes;
        // Equal dates pass the order check, so this time the empty period is what stops the print;
        // the only sale is on 10 January.
        dialog.cmdContinue->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
        EXPECT_EQ(boxes.last().title, "Sales Printing");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(qv::gstrReportSubFilter, "");
    }
}

TEST_P(Sales, TheReportBlocksTotalsAndHeadings)
{
    addCompany("No Sales Ltd");
    const long acme = addCompany("Acme Ltd", {{"Reference", "AC1"}});
    const long nameless = addCompany("", {{"Reference", "N1"}});
    addCompany("Also None");
    sale(acme, QDate(2024, 1, 10), "0.10", "Anna", "INV1", "First order");
    sale(acme, QDate(2024, 1, 11), "0.20", QVariant(), "INV2");
    // A sale without date or amount still gets its line but adds nothing to the total. An empty
    // Who prints the same words as the NULL one above.
    sale(acme, QVariant(), nullptr, "", "INV3");
    // Four decimals must survive the adding up: 300 times 0.3333 is 99.99, whereas rounding each
    // sale to 0.33 would give 99.00. With Acme's 0.30 the grand total is 100.29.
    for (int i = 0; i < 300; ++i)
        sale(nameless, QDate(2024, 2, 1), "0.3333");
    frmSalesPrintDateSelect dialog;
    dialog.Tag = "- All Sale Dates";
    const QString text = report(dialog);
    EXPECT_TRUE(inOrder(text, {"Sale Details for All Users - All Sale Dates Page 1", "Sale details for Acme Ltd : AC1",
                               "Sale Date Amount Reference Who Made Sale Comment",
                               "10 January 2024", "0.10 INV1 Anna First order", "11 January 2024", "0.20 INV2 Who is unknown",
                               "INV3 Who is unknown", "Company Total", "0.30", "Sale details : N1",
                               "Company Total", "99.99", "Grand Total", "100.29"}));
    EXPECT_FALSE(text.contains("No Sales"));
    EXPECT_FALSE(text.contains("Also None"));
}

TEST_P(Sales, NoCompanyOrNoSalesShowsNothingToPrint)
{
    frmSalesPrintDateSelect dialog;
    for (int round = 0; round < 2; ++round) {
        // The first round has no company at all, the second has one without sales; both must end
        // in the same message.
        if (round == 1)
            addCompany("Quiet Ltd");
        MsgBoxScript boxes;
        frmSalesPrintPreview preview(dialog);
        // The preview has already unloaded itself by the time its constructor returns.
        EXPECT_TRUE(vb::IsUnloaded(preview));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
        EXPECT_EQ(boxes.last().title, "Sales Printing");
    }
}

TEST_P(Sales, ASalesSearchForANameWithAnApostrophe)
{
    const long acme = addCompany("Acme Ltd");
    sale(acme, QDate(2024, 1, 10), "5.00", "O'Neil", "MINE");
    sale(acme, QDate(2024, 1, 11), "7.00", "Anna", "OTHER");
    // The searched name narrows the report although the display option is still 1, all users.
    qv::gstrSalesSearchUser = "O'Neil";
    frmSalesPrintDateSelect dialog;
    dialog.Tag = "- All Sale Dates";
    MsgBoxScript boxes;
    const QString text = report(dialog);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(text.contains("Sale Details for O'Neil - All Sale Dates Page 1"));
    EXPECT_TRUE(text.contains("MINE"));
    EXPECT_FALSE(text.contains("OTHER"));
}

// Each test above runs once for each backend, so the filters must work in both SQL dialects.
INSTANTIATE_TEST_SUITE_P(Backends, Sales, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
