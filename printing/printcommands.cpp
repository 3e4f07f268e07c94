/*
 * Runs the print menu of the company window: reports, address labels and the call schedule. Each
 * report command is a one-line call that hands a filled ReportCommand to run, which saves the open
 * record, writes the scope into the globals gstrReportFilter and gstrReportSubFilter, asks its
 * questions and shows the preview. The label commands share labels, which sets its own filter and
 * opens the settings dialog. Because the scope travels in globals and not in arguments, it has to
 * be set before a dialog or preview is created. A VbError ends in a message box here and does not
 * reach the menu's caller.
 */
#include "printcommands.h"

#include "frmreportoptions.h"
#include "labels.h"
#include "reportpreview.h"
#include "callsdue.h"

#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "mainwindow/contactcommands.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// The current company's scope as the reports take it, with its closing ";".
QString currentCompany()
{
    // The number goes in unquoted, so 42 in the box gives " WHERE CompanyId = 42;". The leading
    // space and the closing semicolon are part of the format.
    return QStringLiteral(" WHERE CompanyId = ") + mainWindow().txtCompanyId->text() + QLatin1Char(';');
}

// The restriction on the child rows of a report. The three Selected values also need keys from a
// list in the main window, which selectionList supplies.
enum class Child { None, Actioned, NotActioned, Inbound, Outbound, SelectedCalls, SelectedContacts, SelectedRequests };

// One report command: its report, scope, question, options dialog tag and error title.
struct ReportCommand {
    // The commands at the end fill this struct by position. The two bool fields would trade
    // meaning without a compile error if their order changed.
    Report report;
    bool current;         // one company (else every company of the list)
    Child child;
    bool question;        // the large-report question
    // An empty string is not the same as nullptr: "" still opens the options dialog, with an empty
    // Tag.
    const char* tag;      // the options dialog's Tag; nullptr: no dialog
    const char* errorTitle;
};

// The condition on the child rows. Yes/no columns hold -1 and 0 on every back end, so the
// actioned conditions compare with 0.
QString childCondition(Child child, const QString& keys)
{
    // Each condition starts with AND because it extends a WHERE clause and cannot stand alone. The
    // switch has no default, so a compiler can warn when a new Child value is left out.
    switch (child) {
    case Child::None:
        return QString();
    case Child::Actioned:
        return QStringLiteral(" AND Actioned <> 0 ");
    case Child::NotActioned:
        return QStringLiteral(" AND Actioned = 0 ");
    case Child::Inbound:
        // A comparison with Null is not true in SQL, so the Is Null arm is what keeps rows without
        // a value. With it a row falls under exactly one of Inbound and Outbound. The brackets are
        // needed because AND binds tighter than OR.
        return QStringLiteral(" AND (Inbound <> '1' OR Inbound Is Null) ");
    case Child::Outbound:
        return QStringLiteral(" AND Inbound = '1' ");
    case Child::SelectedCalls:
        // Keys 5,9 give " AND CallId IN (5,9)". An empty key list would give IN (), which is not
        // valid SQL; run stops before that can happen.
        return QStringLiteral(" AND CallId IN (") + keys + QLatin1Char(')');
    case Child::SelectedContacts:
        return QStringLiteral(" AND ContactId IN (") + keys + QLatin1Char(')');
    case Child::SelectedRequests:
        return QStringLiteral(" AND RequestId IN (") + keys + QLatin1Char(')');
    }
    return QString();
}

// Gives the grid whose selected rows limit the report. A null result tells run that the command
// takes no selection, so no keys are gathered.
const vb::GridList* selectionList(Child child)
{
    switch (child) {
    case Child::SelectedCalls:
        return mainWindow().ctCallDetails;
    case Child::SelectedContacts:
        return mainWindow().ctContacts;
    case Child::SelectedRequests:
        return mainWindow().ctRequestDetails;
    default:
        return nullptr;
    }
}

// Shows the report's preview; one that could not be composed has said why and is not shown.
void showPreview(Report report)
{
    // The preview is composed while it is constructed, which is why failed() can be asked before
    // anything is shown.
    ReportPreview preview(report, &mainWindow());
    if (!preview.failed())
        vb::ShowModal(preview);
}

// TellDataFault gets the first chance; when it returns true the user has been told and no second
// box appears. Otherwise number and description are joined, as in "13 Type mismatch".
void showError(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

// Carries out one report command from saving to cleaning up. The order matters: the record is
// saved before anything is read, and the selection is checked before the filters are touched.
void run(const ReportCommand& c)
{
    try {
        SaveRecordUnlessDiary();
        QString keys;
        if (const vb::GridList* list = selectionList(c.child)) {
            keys = PrepareListSelectedIDs(*list);
            if (keys.isEmpty()) {
                vb::MsgBox(QStringLiteral("No selections have been made"), vb::vbOKOnly | vb::vbExclamation,
                           QStringLiteral("Print Cancelled"));
                return;
            }
        }
        // Both globals are assigned on every run that gets this far, so a scope set by an earlier
        // command does not carry over. An empty filter stands for the whole list.
        gstrReportFilter = c.current ? currentCompany() : QString();
        gstrReportSubFilter = childCondition(c.child, keys);

        if (!c.tag) {
            // The company report of the current company: no options.
            SetMousePointer(MousePointer::Hourglass);
            showPreview(c.report);
            SetMousePointer(MousePointer::Default);
            gstrReportFilter.clear();
            return;
        }
        if (c.question
            && vb::MsgBox(QStringLiteral("With a large number of records this may take some time. Do you wish to continue?"),
                          vb::vbQuestion | vb::vbYesNo, QStringLiteral("Preparing Print Preview"))
                   == vb::vbNo)
            return;
        {
            // The inner block destroys the options dialog before the preview is built. The user's
            // decision outlives it in gblnReportProceed.
            frmReportOptions options(&mainWindow());
            options.Tag = QString::fromLatin1(c.tag);
            vb::ShowModal(options);
        }
        if (gblnReportProceed) {
            // Lets pending events run, such as repainting the area the closed dialog covered,
            // before composing the preview occupies the thread.
            QCoreApplication::processEvents();
            showPreview(c.report);
        }
        SetMousePointer(MousePointer::Default);
        if (c.current)
            gstrReportFilter.clear();
        if (c.child != Child::None)
            gstrReportSubFilter.clear();
    } catch (const vb::VbError& e) {
        // A preview with nothing to print has said so and unloaded itself.
        if (e.number() == vb::err::ObjectUnloaded) {
            if (c.child == Child::SelectedCalls)
                vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                               + QStringLiteral("menu print selected call"),
                           vb::vbOKOnly);
            return;
        }
        showError(e, QString::fromLatin1(c.errorTitle));
    }
}

// Opens the label settings for the current company or for the filtered list. The list variant is
// modal and lives on the stack; the current one returns while its dialog is still open.
void labels(bool current)
{
    const QString title = QStringLiteral("menu print labels");
    try {
        SaveRecordUnlessDiary();
        // Unlike currentCompany, this condition carries no closing semicolon.
        gstrReportFilter = current ? QStringLiteral(" WHERE CompanyId = ") + mainWindow().txtCompanyId->text()
                                   : FilteredList(true);
        gstrMainContactFilter = QStringLiteral("Address");
        if (!current) {
            frmLabelSettings settings(&mainWindow());
            vb::ShowModal(settings);
            return;
        }
        auto* settings = new frmLabelSettings(&mainWindow());
        // The dialog outlives this function, so it must be on the heap and delete itself on
        // closing. Otherwise each use would leave one behind until the main window is destroyed.
        settings->setAttribute(Qt::WA_DeleteOnClose);
        settings->show();
        // show() returns at once, so the Tag and the texts are in place before the event loop can
        // deliver a click on Continue.
        settings->Tag = QStringLiteral("Current");
        settings->setWindowTitle(gstrTermAddress + QStringLiteral(" Labels for Current ") + gstrTermRecord);
        settings->lblPrompt->setText(QStringLiteral("Please indicate if you only want a label for the ") + gstrTermMain
                                     + QLatin1Char(' ') + gstrTermContact + QStringLiteral(" in this ")
                                     + gstrTermRecord.toLower() + QStringLiteral(" or a label for every ")
                                     + gstrTermContact.toLower() + QStringLiteral(" in the ") + gstrTermRecord.toLower()
                                     + QStringLiteral(" to be provided"));
        settings->optMain->setText(gstrTermMain + QLatin1Char(' ') + gstrTermContact + QStringLiteral(" only"));
        settings->optEvery->setText(QStringLiteral("Every ") + gstrTermContact.toLower() + QStringLiteral(" in the ")
                                    + gstrTermRecord.toLower());
    } catch (const vb::VbError& e) {
        showError(e, title);
    }
}

} // namespace

void SaveRecordUnlessDiary()
{
    frmCompanies& w = mainWindow();
    // Saving is skipped while page 7 is in front.
    if (w.tabPages->currentPage() != 7)
        w.SaveRecordData();
}

// clang-format off
void mnuPrintAllCompanies()            { run({Report::Companies, false, Child::None, true, "", "menu print all companies"}); }
void mnuPrintCurrentCompany()          { run({Report::Companies, true, Child::None, false, nullptr, "menu print current contact"}); }
void mnuPrintAllContacts()             { run({Report::Contacts, false, Child::None, true, "Contacts", "menu print all contacts"}); }
void mnuPrintCurrentCompanyContacts()  { run({Report::Contacts, true, Child::None, false, "Current", "menu print current contact"}); }
// Company and selection apply together: the main filter names the company, the sub-filter the
// chosen contacts.
void mnuPrintSelectedContacts()        { run({Report::Contacts, true, Child::SelectedContacts, false, "Current", "menu print current contact"}); }
void mnuPrintAllCalls()                { run({Report::Calls, false, Child::None, true, "Calls", "menu print all calls"}); }
void mnuPrintCallsActioned()           { run({Report::Calls, false, Child::Actioned, false, "Calls", "menu print all actioned calls"}); }
void mnuPrintCallsNotActioned()        { run({Report::Calls, false, Child::NotActioned, false, "Calls", "menu print all calls not actioned"}); }
void mnuPrintInboundCalls()            { run({Report::Calls, false, Child::Inbound, false, "Calls", "menu print all inbound calls"}); }
void mnuPrintOutboundCalls()           { run({Report::Calls, false, Child::Outbound, false, "Calls", "menu print all outbound calls"}); }
void mnuPrintCurrentCompanyCalls()     { run({Report::Calls, true, Child::None, false, "Current", "menu print current call"}); }
void mnuPrintSelectedCalls()           { run({Report::Calls, true, Child::SelectedCalls, false, "Current", "menu print selected call"}); }
void mnuPrintAllRequests()             { run({Report::Requests, false, Child::None, true, "Requests", "menu print all requests"}); }
void mnuPrintRequestsActioned()        { run({Report::Requests, false, Child::Actioned, false, "Requests", "menu print all requests"}); }
void mnuPrintRequestsNotActioned()     { run({Report::Requests, false, Child::NotActioned, false, "Requests", "menu print all requests"}); }
void mnuPrintCurrentCompanyRequests()  { run({Report::Requests, true, Child::None, false, "Current", "menu print current request"}); }
void mnuPrintSelectedRequests()        { run({Report::Requests, true, Child::SelectedRequests, false, "Current", "menu print current request"}); }
// clang-format on

void mnuPrintAllLabels()
{
    labels(false);
}

void mnuPrintCurrentCompanyLabels()
{
    labels(true);
}

// Does not go through run, since it sets no report filter and its error text has its own wording.
void mnuSchedule()
{
    try {
        SaveRecordUnlessDiary();
        frmCallsMake calls(&mainWindow());
        vb::ShowModal(calls);
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure mnuSchedule of Form frmCompanies"),
                   vb::vbOKOnly);
    }
}

} // namespace qv
