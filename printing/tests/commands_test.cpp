// The print commands of the main window's Print menu, run through its dispatcher: the scope
// each hands on, its question, the options dialog's Tag, the window it opens and what it
// clears afterwards.
#include "printenv.h"

#include "mainwindow/modmenusandtools.h"
#include "records/contacts.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "printing/frmreportoptions.h"
#include "printing/labels.h"
#include "printing/callsdue.h"
#include "printing/salesprint.h"
#include "testsupport/failingreads.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace qvtest;

namespace {

// A recognizable value put into the shared report texts before a command runs, to tell whether the
// command replaced them, emptied them or left them alone.
const char* const Stale = "stale";

// One company with two contacts, two calls and two requests. In each pair the first is the one a
// test ticks, and the second must be missing from a report on the ticked records alone. The main
// window is loaded after the records exist, and the tests run its commands by their tool names.
class Commands : public PrintEnv {
protected:
    void SetUp() override
    {
        PrintEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        id = addCompany("Acme Ltd", {{"Reference", "AC1"}, {"Town", "Leeds"}});
        contact = addContact(id, {{"LastName", "Smith"}});
        addContact(id, {{"LastName", "Jones"}});
        // This call is actioned and has no Inbound value; the next is not actioned and has Inbound
        // "1". Each condition on either column therefore keeps exactly one of them.
        call = addCall(id, QDate(2024, 5, 1), QTime(9, 0), {{"Subject", "Ticked call"}, {"Actioned", true}});
        addCall(id, QDate(2024, 5, 2), QTime(9, 0), {{"Subject", "Other call"}, {"Inbound", "1"}});
        // The other way round from the calls: here the record to be ticked is the one not
        // actioned.
        request = addRequest(id, QDate(2024, 5, 1), QTime(9, 0), {{"Subject", "Ticked request"}});
        addRequest(id, QDate(2024, 5, 2), QTime(9, 0), {{"Subject", "Other request"}, {"Actioned", true}});
        w = &frmCompanies::instance();
        // The commands for the current company take the one the main window shows, so the tests
        // make sense only if that is the company just added.
        ASSERT_EQ(w->txtCompanyId->text(), QString::number(id));
    }

    // Selects the row of that key in a list, filled from the data first.
    void tick(vb::GridList* list, long key)
    {
        // Each list has its own fill function. Filling first means that the rows match the
        // database as it is now, including any deletion made by the test.
        if (list == w->ctCallDetails)
            qv::ShowCallsData();
        else if (list == w->ctRequestDetails)
            qv::ShowRequestsData();
        else
            qv::SelectContactsData();
        list->setMultiSelect(true);
        bool found = false;
        for (int row = 0; row < list->RowCount(); ++row) {
            // The key is the part of the row data before the first separator, so "12#@#@#..."
            // gives "12". Rows with another key are deselected explicitly, which removes any
            // earlier ticks.
            const bool mine = list->RowData(row).section("#@#@#", 0, 0) == QString::number(key);
            list->setListSelect(row, mine);
            found = found || mine;
        }
        // The added row carries a key without a record, so the command has a selection but its
        // report finds nothing.
        if (!found) {   // a row whose record is gone
            const int row = list->AddRow("gone");
            list->setRowData(row, QString::number(key));
            list->setListSelect(row, true);
        }
    }

    // The report commands hand the scope on with a closing semicolon. Where an options dialog
    // follows, its Continue puts the sort order in that place, as in " WHERE CompanyId = 1 ORDER
    // BY Company".
    QString current() const { return " WHERE CompanyId = " + QString::number(id) + ";"; }

    long id = 0, contact = 0, call = 0, request = 0;
    frmCompanies* w = nullptr;
};

TEST_P(Commands, EveryReportCommand)
{
    enum Filter { Empty, Current, NotTouched };
    // An empty tag is not the same as nullptr: the options dialog opens, but with an empty Tag.
    // Only the four commands that cover all companies without a further condition ask the question
    // first. In the Inbound rows, '1' goes with the outbound command, and a call without a value
    // goes with the inbound one.
    const struct {
        const char* tool;
        Filter filter;
        QString sub;
        bool question;
        const char* tag;        // nullptr: no options dialog
        const char* window;
        const char* mark;       // a text of the report's pages
    } rows[] = {
        {"miAllCompaniesCompany", Empty, "", true, "", "frmCompaniesPreview", "Details for Acme Ltd"},
        {"miCurrentCompanyOnlyCompany", Current, "", false, nullptr, "frmCompaniesPreview", "Details for Acme Ltd"},
        {"miAllContacts", Empty, "", true, "Contacts", "frmContactsPreview", "Jones"},
        {"miCurrentCompanyContactsOnly", Current, "", false, "Current", "frmContactsPreview", "Jones"},
        {"miCurrentCompanySelectedContactsOnly", Current, "contacts", false, "Current", "frmContactsPreview", "Smith"},
        {"miAllCalls", Empty, "", true, "Calls", "frmCallsPreview", "Other call"},
        {"miAllCallsActioned", Empty, " AND Actioned <> 0 ", false, "Calls", "frmCallsPreview", "Ticked call"},
        {"miAllCallsNotActioned", Empty, " AND Actioned = 0 ", false, "Calls", "frmCallsPreview", "Other call"},
        {"miAllInboundCalls", Empty, " AND (Inbound <> '1' OR Inbound Is Null) ", false, "Calls", "frmCallsPreview",
         "Ticked call"},
        {"miAllOutboundCalls", Empty, " AND Inbound = '1' ", false, "Calls", "frmCallsPreview", "Other call"},
        {"miCurrentCompanyCallsonly", Current, "", false, "Current", "frmCallsPreview", "Other call"},
        {"miCurrentSelectedCompanyCallsonly", Current, "calls", false, "Current", "frmCallsPreview", "Ticked call"},
        {"miAllRequests", Empty, "", true, "Requests", "frmRequestsPreview", "Other request"},
        {"miAllRequestsActioned", Empty, " AND Actioned <> 0 ", false, "Requests", "frmRequestsPreview", "Other request"},
        {"miAllRequestsNotActioned", Empty, " AND Actioned = 0 ", false, "Requests", "frmRequestsPreview",
         "Ticked request"},
        {"miCurrentCompanyRequestsonly", Current, "", false, "Current", "frmRequestsPreview", "Other request"},
        {"miCurrentSelectedCompanyRequestsonly", Current, "requests", false, "Current", "frmRequestsPreview",
         "Ticked request"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        // The words contacts, calls and requests stand for conditions that need a key known only
        // at run time: contact 7 gives " AND ContactId IN (7)". The row's own text is kept,
        // because the checks after the run look at it again.
        QString sub = r.sub;
        if (sub == "contacts") {
            tick(w->ctContacts, contact);
            sub = " AND ContactId IN (" + QString::number(contact) + ")";
        } else if (sub == "calls") {
            tick(w->ctCallDetails, call);
            sub = " AND CallId IN (" + QString::number(call) + ")";
        } else if (sub == "requests") {
            tick(w->ctRequestDetails, request);
            sub = " AND RequestId IN (" + QString::number(request) + ")";
        }
        const QString filter = r.filter == Current ? current() : QString();
        // Set after the ticking and just before the command, so a value the command fails to write
        // shows up as stale in the handlers.
        qv::gstrReportFilter = Stale;
        qv::gstrReportSubFilter = Stale;

        MsgBoxScript boxes;
        // An answer is given only where a question is expected; for the other commands the box
        // count below must be zero.
        if (r.question)
            boxes.answer(vb::vbYes);
        ModalScript windows;
        QString tagSeen = "(none)";
        if (r.tag) {
            // The hand-off values are checked before Continue is clicked, because Continue
            // rewrites the scope with the sort order.
            windows.expect("frmReportOptions", [&](QDialog& d) {
                auto& options = static_cast<qv::frmReportOptions&>(d);
                tagSeen = options.Tag;
                EXPECT_EQ(qv::gstrReportFilter, filter);
                EXPECT_EQ(qv::gstrReportSubFilter, sub);
                options.cmdContinue->click();
            });
        }
        QString pages;
        windows.expect(r.window, [&](QDialog& d) {
            auto& preview = static_cast<qv::ReportPreview&>(d);
            EXPECT_EQ(qv::gstrReportSubFilter, sub);
            // Without an options dialog the preview gets the command's scope unchanged. With one,
            // an empty scope has become " ORDER BY Company", and the current company's has the
            // sort order in place of its semicolon.
            if (!r.tag)
                EXPECT_EQ(qv::gstrReportFilter, filter);
            else if (r.filter == Current)
                EXPECT_EQ(qv::gstrReportFilter, " WHERE CompanyId = " + QString::number(id) + " ORDER BY Company");
            else
                EXPECT_EQ(qv::gstrReportFilter, " ORDER BY Company");
            // The pages have to be read while the preview is open, before the click on Close.
            pages = words(textOf(preview));
            preview.cmdClose->click();
        });
        qv::RunMenuChoice(r.tool, 1);
        // Nothing left pending means that the options dialog, if expected, and the preview both
        // opened.
        EXPECT_EQ(windows.pending(), 0);
        // An assertion, because last() is read next and needs a box.
        ASSERT_EQ(boxes.count(), r.question ? 1 : 0);
        if (r.question) {
            EXPECT_EQ(boxes.last().prompt,
                      "With a large number of records this may take some time. Do you wish to continue?");
            EXPECT_EQ(boxes.last().title, "Preparing Print Preview");
            EXPECT_EQ(boxes.last().buttons, vb::vbQuestion | vb::vbYesNo);
        }
        if (r.tag)
            EXPECT_EQ(tagSeen, r.tag);
        EXPECT_TRUE(pages.contains(r.mark)) << pages.toStdString();
        // "Other" covers both the second call and the second request; Jones is the second contact.
        if (r.sub == "contacts" || r.sub == "calls" || r.sub == "requests")
            EXPECT_FALSE(pages.contains(r.sub == "contacts" ? "Jones" : "Other")) << pages.toStdString();
        // Afterwards: what the command filled itself is cleared; the scope the options
        // dialog made for every company stays.
        EXPECT_EQ(qv::gstrReportFilter, r.filter == Current ? "" : (r.tag ? " ORDER BY Company" : ""));
        EXPECT_EQ(qv::gstrReportSubFilter, "");
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_P(Commands, LabelAndCallsDueCommands)
{
    // The label and calls-due commands do not use this condition; the last check of the test shows
    // that they left it alone.
    qv::gstrReportSubFilter = Stale;
    {
        ModalScript windows;
        windows.expect("frmLabelSettings", [](QDialog& d) { static_cast<qv::frmLabelSettings&>(d).cmdCancel->click(); });
        qv::RunMenuChoice("miAllCompaniesLabels", 1);
        // The scope and the main contact filter are set by the command before the dialog opens, so
        // they hold even though the dialog was cancelled.
        EXPECT_EQ(qv::gstrReportFilter, "");
        EXPECT_EQ(qv::gstrMainContactFilter, "Address");
    }
    qv::RunMenuChoice("miCurrentCompanyOnlyLabels", 1);
    // Unlike the scope for the report commands, this one has no closing semicolon.
    EXPECT_EQ(qv::gstrReportFilter, " WHERE CompanyId = " + QString::number(id));
    // This command returns with its dialog still open, so no script can catch it and it is looked
    // up among the top-level windows. The visibility test passes over a closed dialog of the same
    // name.
    qv::frmLabelSettings* labels = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmLabelSettings" && top->isVisible())
            labels = static_cast<qv::frmLabelSettings*>(top);
    ASSERT_TRUE(labels);   // modeless: still open
    EXPECT_EQ(labels->Tag, "Current");
    EXPECT_EQ(labels->windowTitle(), "Address Labels for Current Record");
    EXPECT_EQ(labels->lblPrompt->text(), "Please indicate if you only want a label for the Main Contact in this record "
                                         "or a label for every contact in the record to be provided");
    EXPECT_EQ(labels->optMain->text(), "Main Contact only");
    EXPECT_EQ(labels->optEvery->text(), "Every contact in the record");
    labels->cmdCancel->click();
    // The dialog is read after its own Cancel, so closing it must not delete it at once. The Tag
    // is emptied so that "Current" does not stay behind.
    EXPECT_EQ(labels->Tag, "");
    {
        ModalScript windows;
        windows.expect("frmCallsMake", [](QDialog& d) { static_cast<qv::frmCallsMake&>(d).cmdCancel->click(); });
        qv::RunMenuChoice("miBCallsDue", 1);
    }
    EXPECT_EQ(qv::gstrReportSubFilter, Stale);
}

TEST_P(Commands, NoneTickedNoQuestionAnsweredAndCancel)
{
    // Nothing ticked: the command says so and changes nothing.
    for (const char* tool : {"miCurrentSelectedCompanyCallsonly", "miCurrentCompanySelectedContactsOnly",
                             "miCurrentSelectedCompanyRequestsonly"}) {
        // Both values are set again for each command, so finding them unchanged shows that the
        // command stopped before writing either.
        qv::gstrReportFilter = Stale;
        qv::gstrReportSubFilter = Stale;
        MsgBoxScript boxes;
        qv::RunMenuChoice(tool, 1);
        ASSERT_EQ(boxes.count(), 1) << tool;
        EXPECT_EQ(boxes.last().prompt, "No selections have been made");
        EXPECT_EQ(boxes.last().title, "Print Cancelled");
        EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);
        EXPECT_EQ(qv::gstrReportFilter, Stale);
        EXPECT_EQ(qv::gstrReportSubFilter, Stale);
    }
    // No at the large-report question: nothing opens, both values are empty.
    {
        // The loop above left both values stale, so finding them empty shows that the command
        // cleared them although the answer was No.
        MsgBoxScript boxes({vb::vbNo});
        qv::RunMenuChoice("miAllCalls", 1);
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(qv::gstrReportFilter, "");
        EXPECT_EQ(qv::gstrReportSubFilter, "");
    }
    // Cancel in the options: no preview, the pointer back, the command's values cleared.
    {
        ModalScript windows;
        windows.expect("frmReportOptions", [](QDialog& d) { static_cast<qv::frmReportOptions&>(d).cmdCancel->click(); });
        qv::RunMenuChoice("miCurrentCompanyCallsonly", 1);
        EXPECT_EQ(windows.shown(), QStringList{"frmReportOptions"});
        // This flag tells the command whether the options dialog ended with Continue; after Cancel
        // it must be false, or a preview would follow.
        EXPECT_FALSE(qv::gblnReportProceed);
        EXPECT_EQ(qv::gstrReportFilter, "");
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

// A report with nothing to print ends quietly after the preview's message; the ticked-calls
// report alone shows the error as well.
TEST_P(Commands, NothingToPrintEndsTheCommand)
{
    // Any value other than zero counts as actioned, so with -1 in every request the condition
    // "Actioned = 0" finds none.
    exec("UPDATE Requests SET Actioned = -1");
    {
        MsgBoxScript boxes;
        ModalScript windows;
        // Only the options dialog is expected: a report without rows shows its message and never
        // gets as far as a preview window.
        windows.expect("frmReportOptions", [](QDialog& d) { static_cast<qv::frmReportOptions&>(d).cmdContinue->click(); });
        qv::RunMenuChoice("miAllRequestsNotActioned", 4);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
        EXPECT_EQ(boxes.last().title, "Requests Printing");
    }
    // The record is deleted before the ticking, so the refilled list no longer has it and tick()
    // adds a row that carries the missing key.
    exec("DELETE FROM Calls WHERE CallId = ?", {qlonglong(call)});
    tick(w->ctCallDetails, call);
    {
        MsgBoxScript boxes;
        ModalScript windows;
        windows.expect("frmReportOptions", [](QDialog& d) { static_cast<qv::frmReportOptions&>(d).cmdContinue->click(); });
        qv::RunMenuChoice("miCurrentSelectedCompanyCallsonly", 2);
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].prompt, "There is nothing to print");
        // The error number, its message and the name of the place that reports it are joined, with
        // no space before "menu".
        EXPECT_EQ(boxes.shown()[1].prompt, "364 Object was unloadedmenu print selected call");
        EXPECT_EQ(boxes.shown()[1].title, vb::defaultMsgBoxTitle());
    }
}

// A read of the data file fails as a report is composed: "Data File Not Read", once, and no
// preview opens, since a report cut short would read as one with nothing in it.
TEST_P(Commands, AReadThatFailsOpensNoPreview)
{
    FailingReads reads;
    // Every connection is opened through the failing reads, and none outlives them.
    adodb::releaseIdleConnections();
    // Local objects are destroyed in reverse order, so this guard, declared after the failing
    // reads, releases the connections while they still exist. Declared before them, it would run
    // too late.
    const auto closeFirst = qScopeGuard([] { adodb::releaseIdleConnections(); });
    const struct {
        const char* tool;
        const char* dialog;   // whose Continue composes the report; none: the command composes it
        std::function<QPushButton*(QDialog&)> proceed;
    } cases[] = {
        {"miCurrentCompanyOnlyCompany", nullptr, {}},
        {"miAllContacts", "frmReportOptions", [](QDialog& d) { return static_cast<qv::frmReportOptions&>(d).cmdContinue; }},
        {"miAllCalls", "frmReportOptions", [](QDialog& d) { return static_cast<qv::frmReportOptions&>(d).cmdContinue; }},
        {"miCurrentSelectedCompanyCallsonly", "frmReportOptions",
         [](QDialog& d) { return static_cast<qv::frmReportOptions&>(d).cmdContinue; }},
        {"miAllRequests", "frmReportOptions", [](QDialog& d) { return static_cast<qv::frmReportOptions&>(d).cmdContinue; }},
        {"miAllCompaniesLabels", "frmLabelSettings",
         [](QDialog& d) { return static_cast<qv::frmLabelSettings&>(d).cmdContinue; }},
        {"miBCallsDue", "frmCallsMake", [](QDialog& d) { return static_cast<qv::frmCallsMake&>(d).cmdContinue; }},
    };
    exec("UPDATE CompanyContacts SET NextCallDate = ?", {QDate(2024, 5, 1)});
    for (const auto& c : cases) {
        // Ticking reads the lists from the database, so it has to be finished before a failure is
        // armed; otherwise it would use up the failure meant for the report.
        SCOPED_TRACE(c.tool);
        if (QString(c.tool).contains("Selected"))
            tick(w->ctCallDetails, call);
        MsgBoxScript boxes({vb::vbYes});
        ModalScript windows;
        if (c.dialog)
            windows.expect(c.dialog, [&](QDialog& d) {
                // The failure is armed inside the dialog, just before Continue, so that the reads
                // needed to open the dialog succeed and the one that fails belongs to the report.
                reads.failNext(1);
                c.proceed(d)->click();
                // The calls-due dialog stays for other choices.
                if (d.isVisible())
                    d.reject();
            });
        else
            reads.failNext(1);
        qv::RunMenuChoice(c.tool, 1);
        // The question about large reports is left out by its title, so all seven cases can expect
        // the same list. A single entry also shows that the failure was reported only once.
        QStringList titles;
        for (const auto& b : boxes.shown())
            if (b.title != "Preparing Print Preview")
                titles << b.title;
        EXPECT_EQ(titles, QStringList{"Data File Not Read"});
        // Only the dialog, or no window at all, may have opened; a preview would appear as a
        // further name.
        EXPECT_EQ(windows.shown(), c.dialog ? QStringList{c.dialog} : QStringList{});
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    // The sales dialog stays open beside the main window.
    qv::RunMenuChoice("miSalesPrint", 6);
    // The command returns with the dialog open, so it is found by its type among the visible
    // top-level windows and the failure can be armed after it has opened.
    qv::frmSalesPrintDateSelect* sales = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<qv::frmSalesPrintDateSelect*>(top); dialog && dialog->isVisible())
            sales = dialog;
    ASSERT_TRUE(sales);
    MsgBoxScript boxes;
    ModalScript windows;
    reads.failNext(1);
    sales->cmdContinue->click();
    // This command asks no question first, so the titles are compared without leaving any out.
    EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Not Read"});
    EXPECT_TRUE(windows.shown().isEmpty());
    sales->cmdCancel->click();
}

// The record being edited is saved before a report, unless the diary page is shown.
TEST_P(Commands, TheRecordIsSavedUnlessTheDiaryIsShown)
{
    // The order matters: page 7, the diary, comes first and must leave "Acme Ltd" in the database.
    // Page 1 then saves "Renamed 1"; if it ran first, the stored name would already be changed
    // when the diary case is checked.
    for (int page : {7, 1}) {
        w->tabPages->setCurrentPage(page);
        w->companyName()->setText(QString("Renamed %1").arg(page));
        ModalScript windows;
        // The options are cancelled, yet the name is still saved on page 1, so saving does not
        // depend on the report going ahead.
        windows.expect("frmReportOptions", [](QDialog& d) { static_cast<qv::frmReportOptions&>(d).cmdCancel->click(); });
        qv::RunMenuChoice("miCurrentCompanyCallsonly", page);
        EXPECT_EQ(column("SELECT Company FROM Company").value(0), page == 7 ? "Acme Ltd" : "Renamed 1") << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Commands, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
