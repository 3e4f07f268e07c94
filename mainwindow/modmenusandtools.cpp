/*
 * Turns the name of a clicked tool into an action: RunMenuChoice looks the name up in one static
 * table and calls the function stored beside it, which mostly forwards to code elsewhere. The
 * functions take no window argument; they reach the frmCompanies instance through mainWindow() and
 * work directly on its controls, record set and flags. A vb::VbError thrown by a command travels
 * up to RunMenuChoice unless the command catches it first. A second table gives each view its
 * toolbar band and says whether Cut, Copy and Paste are enabled there.
 */
#include "modmenusandtools.h"

#include "bulktools.h"
#include "contactcommands.h"
#include "frmcompanies.h"
#include "printing/frmchart.h"
#include "hourglass.h"
#include "appointments/appointmentdialogs.h"
#include "diary/moddiary.h"

#include "appointments/tasksorcalls.h"
#include "customise/frmdiaryoptions.h"
#include "exchange/filetools.h"
#include "exchange/frmoutlookimport.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "platform/weekcalendar.h"
#include "printing/printcommands.h"
#include "printing/salesprint.h"
#include "printing/viewprints.h"
#include "records/companyrecord.h"
#include "startup/frmsplash.h"
#include "startup/links.h"
#include "startup/modglobals.h"
#include "diary/diarypage.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// Page numbers tested in this code: 7 is the diary, 8 the planner, and 1 and 5 are the pages where
// Undo acts on the record.
int currentPage()
{
    return mainWindow().tabPages->currentPage();
}

// The text in where follows the description with nothing between them, so it has to bring its own
// leading space, as " in procedure mnuSearch of Module modMenusAndTools" does.
void showError(const vb::VbError& e, const QString& where)
{
    // A true result ends the report here, so a data fault gets no second box with its number.
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + where, vb::vbOKOnly);
}

// ---- The commands that only forward -----------------------------------------------------

void mnuFileExit()
{
    frmCompanies::unload();
}

void mnuCopyAddress()
{
    mainWindow().CopyAddress();
}

void mnuFindDups()
{
    FindDups();
}

void mnuDiaryApptImport()
{
    // Caught here rather than left to RunMenuChoice, because the unload that is no error must end
    // quietly and the box has to name this procedure.
    try {
        ShowOutlookImport();
    } catch (const vb::VbError& e) {
        // The window may unload itself while it loads; that is no error here.
        if (e.number() == vb::err::ObjectUnloaded || vb::TellDataFault(e))
            return;
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure mnuDiaryApptImport of Form frmCompanies")
                       .arg(e.number())
                       .arg(e.description()),
                   vb::vbOKOnly);
    }
}

void mnuToolsOptions()
{
    // -1 fails the page >= 0 test in ShowDiaryOptions, so no page is selected and the dialog opens
    // where it does by itself.
    ShowDiaryOptions(-1);
    // The dialog is modal, so this runs once it has closed; only the planner has its user list
    // filled again.
    if (currentPage() == 8)
        FillUserList(false);
}

void mnuHelpTopics()
{
    vb::ShowHelp(gstrHelpFile, 0);
}

void mnuHelpAbout()
{
    // Loaded while the main window is, the splash window is the About box.
    {
        // The inner block destroys the splash window before the menu bar behind it is refreshed.
        frmSplash about(&mainWindow());
        vb::ShowModal(about);
    }
    mainWindow().barMenu->refresh();
}

void mnuCopyAppt()
{
    CopyAppt(QString());
    // Paste is enabled only after CopyAppt has returned; if that throws, the tool keeps the state
    // it had.
    mainWindow().tool(QStringLiteral("miEdit"), QStringLiteral("miPasteAppt")).setEnabled(true);
}

void mnuCutAppt()
{
    frmCompanies& w = mainWindow();
    // The marker is set before the copy and stays set through the removal, so both steps run with
    // "Cut" in place; it is emptied once they are done.
    w.gstrDeleteMessage = QStringLiteral("Cut");
    CopyAppt(QStringLiteral("Cut"));
    w.tool(QStringLiteral("miEdit"), QStringLiteral("miPasteAppt")).setEnabled(true);
    // The removal comes last, because the appointment has to be copied while it is still there.
    RemoveAppointment();
    w.gstrDeleteMessage.clear();
}

void mnuAddNew()
{
    frmCompanies& w = mainWindow();
    // The record fields are hidden while the company list is empty.
    if (w.ctContacts->isHidden())
        w.ShowFields();
    w.ProcessAddNew();
}

void mnuOpenMailShotFile()
{
    frmCompanies& w = mainWindow();
    const int row = w.ctMailShots->SelectedRow();
    if (row == -1) {
        vb::MsgBox(QStringLiteral("There is nothing selected to open"), vb::vbInformation, QStringLiteral("Open File"));
        return;
    }
    // The subject is a path stored in the shared data: it is opened as a document, and a
    // program is never started from it. A subject that is no link (a campaign's
    // "Spring/Summer") is never looked for as a file: it gets the named-mail-shot answer.
    const QString subject = w.ctMailShots->CellText(row, 2);
    // The row data starts with the campaign, ended by "#@#@#": "Spring#@#@#12" gives "Spring".
    // Without a separator indexOf returns -1, and left(-1) returns the whole text, so the campaign
    // is then all of the row data.
    const QString data = w.ctMailShots->RowData(row);
    const QString campaign = data.left(data.indexOf(QLatin1String("#@#@#")));
    OpenDocument(IsMailShotFileLink(subject, campaign) ? subject : QString());
}

void undoRecord()
{
    frmCompanies& w = mainWindow();
    // The flag goes up before UndoChanges so that it is already set while the undo runs. The
    // contacts are read after it, so that they belong to the record the undo leaves current.
    w.gblnUndoPressed = true;
    w.UndoChanges();
    SelectContactsData();
    w.chkInclude->setEnabled(true);
}

void mnuUndo()
{
    const int page = currentPage();
    // On any other page the command does nothing and shows no message.
    if (page == 1 || page == 5)
        undoRecord();
}

void mnuDelete()
{
    frmCompanies& w = mainWindow();
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    // With no companies, or a new one not yet saved, Delete undoes; the diary page (7) deletes
    // its own appointments and tasks, which need no company.
    const bool noCompanies = rs.bof() && rs.eof() && currentPage() != 7;
    // Both bof and eof are true only for an empty record set. With an empty list and no new row,
    // page 1 goes to undoRecord, while page 7 makes noCompanies false and goes on to
    // ProcessDelete.
    if (noCompanies || rs.editMode() == adodb::EditMode::Add)
        undoRecord();
    else
        w.ProcessDelete(false);
}

void mnuShowToday()
{
    frmCompanies& w = mainWindow();
    // The date is set whatever page is shown; the planner is the one page that is also filled
    // explicitly here.
    w.mvwDiary->setSelectedDate(vb::Date());
    if (currentPage() == 8) {
        // Lives to the end of this block, so it spans the filling of the planner.
        Hourglass busy;
        PopulatePlanner(false, QDate());
        w.gblnFixDetails = false;
    }
}

// ---- The command table ----------------------------------------------------------------

struct Command {
    // Several names may share one action, as the menu's miCallsDue and the toolbar's miBCallsDue
    // do.
    QStringList names;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Each is
    // handed the page, but only the miBRefresh entry uses it.
    void (*run)(int page);
};

// In dispatch order. Tools that open a band and separators have no entry: the bar reports
// no click for them.
const QList<Command>& commands()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The first match wins, which means a name repeated further down would not be
    // reached. Case matters: miCopychart and miCopyChart are separate entries that happen to run
    // the same function.
    static const QList<Command> table = {
        {{"miBBack"}, [](int) { GoToLastViewedRecord(1); }},
        {{"miLast1"}, [](int) { GoToLastViewedRecord(1); }},
        {{"miLast2"}, [](int) { GoToLastViewedRecord(2); }},
        {{"miLast3"}, [](int) { GoToLastViewedRecord(3); }},
        {{"miLast4"}, [](int) { GoToLastViewedRecord(4); }},
        {{"miLast5"}, [](int) { GoToLastViewedRecord(5); }},
        {{"miBackupData"}, [](int) { mnuFileBackup(); }},
        {{"miExportData"}, [](int) { mnuFileExport(); }},
        {{"miImportData"}, [](int) { mnuFileImport(); }},
        {{"miChangeDataFile"}, [](int) { mnuFileChange(); }},
        {{"miAllCompaniesCompany"}, [](int) { mnuPrintAllCompanies(); }},
        {{"miCurrentCompanyOnlyCompany"}, [](int) { mnuPrintCurrentCompany(); }},
        {{"miAllContacts"}, [](int) { mnuPrintAllContacts(); }},
        {{"miCurrentCompanyContactsOnly"}, [](int) { mnuPrintCurrentCompanyContacts(); }},
        {{"miCurrentCompanySelectedContactsOnly"}, [](int) { mnuPrintSelectedContacts(); }},
        {{"miAllCalls"}, [](int) { mnuPrintAllCalls(); }},
        {{"miAllCallsActioned"}, [](int) { mnuPrintCallsActioned(); }},
        {{"miAllCallsNotActioned"}, [](int) { mnuPrintCallsNotActioned(); }},
        {{"miAllInboundCalls"}, [](int) { mnuPrintInboundCalls(); }},
        {{"miAllOutboundCalls"}, [](int) { mnuPrintOutboundCalls(); }},
        {{"miCurrentCompanyCallsonly"}, [](int) { mnuPrintCurrentCompanyCalls(); }},
        {{"miCurrentSelectedCompanyCallsonly"}, [](int) { mnuPrintSelectedCalls(); }},
        {{"miCurrentSelectedCompanyRequestsonly"}, [](int) { mnuPrintSelectedRequests(); }},
        {{"miAllRequests"}, [](int) { mnuPrintAllRequests(); }},
        {{"miAllRequestsActioned"}, [](int) { mnuPrintRequestsActioned(); }},
        {{"miAllRequestsNotActioned"}, [](int) { mnuPrintRequestsNotActioned(); }},
        {{"miCurrentCompanyRequestsonly"}, [](int) { mnuPrintCurrentCompanyRequests(); }},
        {{"miAllCompaniesLabels"}, [](int) { mnuPrintAllLabels(); }},
        {{"miCurrentCompanyOnlyLabels"}, [](int) { mnuPrintCurrentCompanyLabels(); }},
        {{"miCallsDue", "miBCallsDue"}, [](int) { mnuSchedule(); }},
        {{"miAppointmentsPeriod"}, [](int) { mnuPrintAppointmentsPeriod(); }},
        {{"miPlanner"}, [](int) { mnuPrintPlanner(); }},
        {{"miExit"}, [](int) { mnuFileExit(); }},
        {{"miCut"}, [](int) { mnuEditCut(); }},
        {{"miCopy"}, [](int) { mnuEditCopyField(); }},
        {{"miPaste"}, [](int) { mnuEditPaste(); }},
        {{"miCopyCompanyAddress"}, [](int) { mnuCopyAddress(); }},
        {{"miNewSingle"}, [](int) { ShowSingle(); }},
        {{"miNewAllDay"}, [](int) { ShowAllDay(); }},
        {{"miNewRepeating"}, [](int) { ShowRepeating(); }},
        {{"miNewSingleThis"}, [](int) { SingleContactAppt(); }},
        {{"miNewAllDayThis"}, [](int) { AllDayContactAppt(); }},
        {{"miNewRepeatingThis"}, [](int) { RepeatingContactAppt(); }},
        {{"miNewMeeting"}, [](int) { ShowMeeting(); }},
        {{"miImportfromOutlook"}, [](int) { mnuDiaryApptImport(); }},
        {{"miDeleteAppt"}, [](int) { RemoveAppointment(); }},
        {{"miAddTask"}, [](int) { CreateTask(); }},
        {{"miDeleteTask"}, [](int) { RemoveTask(); }},
        {{"miOrderofEntry-Default"}, [](int) { mainWindow().mnuSortDefault(); }},
        {{"miCompanyName-AtoZ"}, [](int) { mainWindow().mnuSortAtoZ(); }},
        {{"miCompanyName-ZtoA"}, [](int) { mainWindow().mnuSortZtoA(); }},
        {{"miClearAllMarkedforSelectionFields"}, [](int) { mnuClearMarkedForSelection(); }},
        {{"miDeleteCurrentlyFilteredRecords"}, [](int) { mnuDeleteFilteredRecords(); }},
        {{"miClearLastMailed"}, [](int) { mnuClearLastMailed(); }},
        {{"miPrepareEMailList"}, [](int) { mnuPrepareEMailList(); }},
        {{"miOptions"}, [](int) { mnuToolsOptions(); }},
        {{"miHelpTopics", "miBHelp"}, [](int) { mnuHelpTopics(); }},
        {{"miAboutQuorvia"}, [](int) { mnuHelpAbout(); }},
        {{"miSendContactEMail"}, [](int) { mnuSendContactEMail(); }},
        {{"miEditcontactdetails"}, [](int) { mnuEditContactDetails(); }},
        {{"miDeletecontact"}, [](int) { mnuDeleteContact(); }},
        {{"miAddnewcontact"}, [](int) { mnuAddNewContact(); }},
        {{"miMoveContactCompany"}, [](int) { mnuMoveContact(); }},
        {{"miViewContact"}, [](int) { ViewContactDetails(); }},
        {{"miCopychart"}, [](int) { mnuChartCopy(); }},
        {{"miPrintchart"}, [](int) { mnuChartPrint(); }},
        {{"miShowAllChart"}, [](int) { mnuChartShowAll(); }},
        {{"miFindDups"}, [](int) { mnuFindDups(); }},
        {{"miCutAppt"}, [](int) { mnuCutAppt(); }},
        {{"miCopyAppt"}, [](int) { mnuCopyAppt(); }},
        {{"miPasteAppt"}, [](int) { PasteAppt(); }},
        {{"miPrintChartAll"}, [](int) { mnuPrintChartAll(); }},
        {{"miPrintChartCurrent"}, [](int) { mnuPrintChartCurrent(); }},
        {{"miCancelContactMove"}, [](int) { mnuCancelContactMove(); }},
        {{"miBAddNew"}, [](int) { mnuAddNew(); }},
        {{"miBOpenFile"}, [](int) { mnuOpenMailShotFile(); }},
        {{"miBUndo"}, [](int) { mnuUndo(); }},
        {{"miBDelete"}, [](int) { mnuDelete(); }},
        {{"miBSearch"}, [](int) { mnuSearch(); }},
        {{"miBFindDuplicates"}, [](int) { FindDups(); }},
        {{"miBShowToday"}, [](int) { mnuShowToday(); }},
        {{"miB1Day"}, [](int) { ChangeDayView(1); }},
        {{"miB5Day"}, [](int) { ChangeDayView(5); }},
        {{"miB7Day"}, [](int) { ChangeDayView(7); }},
        {{"miBCopyAddress"}, [](int) { mnuCopyAddress(); }},
        {{"miBRefresh"}, [](int page) { mnuRefresh(page); }},
        {{"miCopyChart"}, [](int) { mnuChartCopy(); }},
        {{"miSalesPrint"}, [](int) { ShowSalesPrint(); }},
    };
    return table;
}

// Which toolbar band and Edit items each view has.
struct View {
    const char* name;
    const char* band;
    // True for Companies and Extra alone; the other views disable Cut, Copy and Paste.
    bool editItems;
};
// Views may share a band: Calls and Requests both show AOthers. The band text must match a bar
// band's name exactly, since ShowToolbar compares the two.
const View views[] = {
    {"QuickFind", "AQuickFind", false}, {"Companies", "AStandard", true},   {"Extra", "AExtra", true},
    {"Calls", "AOthers", false},        {"Requests", "AOthers", false},     {"Mailings", "AMailing", false},
    {"Sales", "ASales", false},         {"SalesOff", "ASalesOff", false},   {"MailingsOff", "AMailingOff", false},
    {"Diary", "ADiary", false},         {"Planner", "APlanner", false},
};

void setEditItems(bool enabled)
{
    for (const char* name : {"miCut", "miCopy", "miPaste"})
        mainWindow().tool(QStringLiteral("miEdit"), QString::fromLatin1(name)).setEnabled(enabled);
}

} // namespace

void ShowDiaryOptions(int page)
{
    frmDiaryOptions options(&mainWindow());
    // The page is chosen before ShowModal, which does not return until the dialog has closed.
    if (page >= 0)
        options.selectPage(page);
    vb::ShowModal(options);
}

void RunMenuChoice(const QString& strTool, int intTab)
{
    // The try covers the lookup as well as the command, but only vb::VbError is caught; another
    // exception type passes through to the caller.
    try {
        for (const Command& c : commands()) {
            for (const QString& name : c.names) {
                if (name == strTool) {
                    // For "miB5Day" this calls ChangeDayView(5), and intTab is ignored. The return
                    // leaves both loops, so one click runs at most one command.
                    c.run(intTab);
                    return;
                }
            }
        }
        vb::MsgBox(strTool, vb::vbOKOnly);
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure RunMenuChoice of Module modMenusAndTools"));
    }
}

QStringList CommandNames()
{
    QStringList names;
    // An entry with two names adds both, side by side, so the list is longer than the table.
    for (const Command& c : commands())
        names << c.names;
    return names;
}

void SetToolbarForTab(const QString& viewName)
{
    for (const View& v : views) {
        if (viewName != QLatin1String(v.name))
            continue;
        // The Edit tools are set before ShowToolbar, whose closing refresh of the bar then comes
        // after their change.
        if (v.editItems)
            EnableEditMenu();
        else
            DisableEditMenu();
        ShowToolbar(QString::fromLatin1(v.band));
        // The Print menu's planner item is made visible for this view; the other views leave its
        // visibility as it was.
        if (viewName == QLatin1String("Planner"))
            mainWindow().tool(QStringLiteral("miPrint"), QStringLiteral("miPlanner")).setVisible(true);
        return;
    }
}

void ShowToolbar(const QString& bandName)
{
    vb::MenuBar& bar = *mainWindow().barMenu;
    for (const QString& name : bar.bandNames()) {
        // The menu itself is a band of the same bar and must be skipped, or choosing a toolbar
        // would hide it.
        if (name == QLatin1String("Menu Bar"))
            continue;
        // Every other band is shown or hidden by this one comparison, so a name that matches no
        // band hides all the toolbars.
        bar.band(name).setVisible(name == bandName);
    }
    bar.refresh();
}

void DisableEditMenu()
{
    setEditItems(false);
}

void EnableEditMenu()
{
    setEditItems(true);
}

void mnuSearch()
{
    frmCompanies& w = mainWindow();
    try {
        // The diary and planner pages search appointments: a diary kept before any
        // company is entered can still be searched.
        const int page = w.tabPages->currentPage();
        // The counter's text serves as the test for an empty company list. The search state is
        // reset before leaving, as it is when the save below is refused.
        if (page != 7 && page != 8 && w.txtCount->text() == QLatin1String("No Records")) {
            vb::MsgBox(QStringLiteral("Nothing to search"), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("No Records"));
            w.SetSearchPressed(false);
            return;
        }
        vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
        // A new row not yet saved is given up before the search: cancelUpdate drops it and
        // moveLast then makes an existing record current, which is the one SaveRecordData works
        // on. Saving first would act on the unfinished row instead.
        if (rs.editMode() == adodb::EditMode::Add) {
            w.txtFields[11]->setEnabled(true);
            rs.cancelUpdate();
            rs.moveLast();
        }
        w.SaveRecordData();
        // Raised when the record may not be left. It is lowered again here so that this refusal
        // does not also stop the next command that tests it, and the filter is not opened.
        if (w.gblnLoadStatusNotAllowed) {
            w.SetSearchPressed(false);
            w.gblnLoadStatusNotAllowed = false;
            return;
        }
        w.SearchFilter();
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure mnuSearch of Module modMenusAndTools"));
    }
}

namespace {

// The diary page read again: the day or week shown, and the tasks or calls beside it.
void reloadDiary(frmCompanies& w)
{
    // The week calendar is told that it shows no week yet, so that it is filled again.
    w.ctWeek->setWeekStartDate(37000);
    // The date comes from the diary's calendar, so the reload keeps the day the user had chosen.
    // The reset of the week has to come before it.
    LoadAppointments(w.mvwDiary->selectedDate());
    ShowTasksOrCalls();
}

} // namespace

// Reads the page from the page control instead of taking it as an argument. Unlike mnuRefresh it
// calls neither CheckSaveAppt nor SaveRecordData, so a caller with edits waiting has to deal with
// them first.
void RefillShownPage()
{
    frmCompanies& w = mainWindow();
    const int page = w.tabPages->currentPage();
    if (page == 7)
        reloadDiary(w);
    else
        w.RefillPage(page);
}

void mnuRefresh(int intTab)
{
    frmCompanies& w = mainWindow();
    // The decision rests on the page passed with the click, not on the page control. The diary
    // branch returns by itself and so skips the company record's save and RefreshNetwork.
    if (intTab == 7) {
        // The changes that wait are saved first; one that cannot be saved keeps the day as it is.
        if (!CheckSaveAppt())
            return;
        // The users another desktop added or removed meanwhile are offered as they are now.
        FillSelectedList();
        reloadDiary(w);
        return;
    }
    w.SaveRecordData();
    // A refused save ends the refresh before anything is read again, leaving the view as the user
    // had it; the flag is lowered so that the next attempt starts afresh.
    if (w.gblnLoadStatusNotAllowed) {
        w.gblnLoadStatusNotAllowed = false;
        return;
    }
    w.RefreshNetwork();
}

} // namespace qv
