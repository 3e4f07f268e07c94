// "Print Output Options": the scope it completes for each Tag, search and order, and its
// compact layout for one company.
#include "printenv.h"

#include "platform/datacontrol.h"
#include "printing/frmreportoptions.h"
#include "startup/mousepointer.h"
#include "testsupport/modalscript.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;
using qv::frmReportOptions;

namespace {

// Drives the print options dialog through its own buttons and checks the report globals it leaves
// behind. A test sets the main window's search with search(), then run() shows the dialog modally
// while the test's callback clicks in it. The filter, proceed and details globals outlive the
// dialog, so the tests that check them preset them first, mostly to values the expected outcome
// must change.
class ReportOptions : public PrintEnv {
protected:
    // Shows the dialog with that Tag; `drive` chooses and clicks.
    void run(const QString& tag, const std::function<void(frmReportOptions&)>& drive)
    {
        ModalScript windows;
        // Registered before ShowModal, which returns only once the dialog closes; so `drive` must
        // end with Continue or Cancel.
        windows.expect("frmReportOptions", [&](QDialog& d) { drive(static_cast<frmReportOptions&>(d)); });
        frmReportOptions options(&frmCompanies::instance());
        options.Tag = tag;
        vb::ShowModal(options);
    }
    void search(const QString& condition)
    {
        frmCompanies::instance().datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(condition));
    }
};

TEST_P(ReportOptions, TheScopeForEachTagSearchAndOrder)
{
    addCompany("BIG ORDER LTD", {{"Reference", "B1"}});
    const struct {
        const char* tag;
        const char* search;
        int order;   // 0 alphabetical, 1 reference
        const char* filter;
    } rows[] = {
        {"Calls", "", 0, " ORDER BY Company"},
        {"", "", 1, ""},
        {"Contacts", "Company LIKE 'BIG ORDER%'", 0, " WHERE Company LIKE 'BIG ORDER%' ORDER BY Company"},
        {"Requests", "Company LIKE 'BIG ORDER%'", 1, " WHERE Company LIKE 'BIG ORDER%'"},
        {"Current", "Company LIKE 'BIG ORDER%'", 0, " WHERE CompanyId = 7 ORDER BY Company"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        search(r.search);
        // The Current row keeps this scope and ignores the search: it loses its semicolon and
        // gains the order, giving " WHERE CompanyId = 7 ORDER BY Company". The other rows replace
        // it with the search's condition, or with none when the search is empty.
        qv::gstrReportFilter = " WHERE CompanyId = 7;";
        qv::gblnReportProceed = false;
        qv::gblnFullDetails = true;
        run(r.tag, [&](frmReportOptions& d) {
            // Index 0 adds " ORDER BY Company"; index 1 adds no order, so with an empty search the
            // filter ends up empty.
            d.optAlphabetical[r.order]->click();
            d.optDetails[1]->click();
            d.cmdContinue->click();
        });
        EXPECT_EQ(qv::gstrReportFilter, r.filter);
        EXPECT_TRUE(qv::gblnReportProceed);
        EXPECT_FALSE(qv::gblnFullDetails);
        EXPECT_TRUE(QApplication::overrideCursor());   // the preview sets it back
        // The override cursor belongs to the whole application: left on, it would satisfy the next
        // row's check by itself.
        qv::SetMousePointer(qv::MousePointer::Default);
    }
}

TEST_P(ReportOptions, FilteredListsCutAtTheSortOrderOutsideQuotedText)
{
    // The quoted town holds both "Company." and " ORDER BY ", so a plain text search would cut or
    // strip inside it.
    search("Company.Town = 'Company. ORDER BY x' AND Company LIKE 'BIG ORDER%'");
    EXPECT_EQ(qv::FilteredList(), " WHERE Company.Town = 'Company. ORDER BY x' AND Company LIKE 'BIG ORDER%'");
    // With true the prefix goes from Company.Town but stays within the quotes.
    EXPECT_EQ(qv::FilteredList(true), " WHERE Town = 'Company. ORDER BY x' AND Company LIKE 'BIG ORDER%'");
    search("");
    EXPECT_EQ(qv::FilteredList(), "");
}

TEST_P(ReportOptions, CancelChangesNothingButProceed)
{
    qv::gstrReportFilter = " WHERE CompanyId = 7;";
    qv::gblnFullDetails = false;
    qv::gblnReportProceed = true;
    run("Calls", [](frmReportOptions& d) {
        // Full details is the opposite of the preset false, so a Cancel that stored the choice
        // would show.
        d.optDetails[0]->click();
        d.cmdCancel->click();
    });
    EXPECT_EQ(qv::gstrReportFilter, " WHERE CompanyId = 7;");
    EXPECT_FALSE(qv::gblnFullDetails);
    EXPECT_FALSE(qv::gblnReportProceed);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_P(ReportOptions, OneCompanyShowsOnlyTheDetailsChoice)
{
    for (const char* tag : {"Current", "Calls"}) {
        const bool compact = QString(tag) == "Current";
        run(tag, [&](frmReportOptions& d) {
            EXPECT_EQ(d.windowTitle(), "Print Output Options");
            EXPECT_EQ(d.fraOrder->title(), "Printed Order of Records");
            EXPECT_EQ(d.fraDetails->title(), "Record Details");
            EXPECT_EQ(d.optDetails[0]->text(), "Full Record Information");
            EXPECT_EQ(d.optDetails[1]->text(), "Abbreviated Record Information");
            EXPECT_EQ(d.optAlphabetical[0]->text(), "Alphabetical (A to Z)");
            EXPECT_TRUE(d.optAlphabetical[0]->isChecked());
            EXPECT_TRUE(d.optDetails[0]->isChecked());
            // Without the order choice the dialog is 96 shorter (234 to 138) and the details frame
            // moves up by the same 96 (111 to 15).
            EXPECT_EQ(d.height(), compact ? 138 : 234) << tag;
            EXPECT_EQ(d.fraDetails->y(), compact ? 15 : 111) << tag;
            EXPECT_EQ(d.cmdContinue->y(), compact ? 96 : 195) << tag;
            // The details frame lies over the order frame.
            EXPECT_GT(d.children().indexOf(d.fraDetails), d.children().indexOf(d.fraOrder));
            d.cmdCancel->click();
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportOptions, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
