// The main window's life: its creation at first use, its loading (Form_Load) in its order,
// its activation, and the orderly close (Form_QueryUnload, CloseDownProg, Form_Unload).
#include "frmcompanies.h"
#include "dialogs/modsales.h"
#include "saleschart.h"

#include "customise/modappearance.h"

#include "activitylists.h"
#include "modmenusandtools.h"
#include "quickfind.h"
#include "appointments/tasksorcalls.h"
#include "diary/moddiary.h"

#include "diary/isformloaded.h"
#include "exchange/filetools.h"
#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/driveandfile.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "startup/settingkeys.h"
#include "startup/updatecheck.h"
#include "sync/offlinecopy.h"
#include "diary/diarypage.h"
#include "diary/diarystore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QTextEdit>
#include <cmath>

using namespace qv;

int qv::gintSound = 1;

namespace {

QPointer<frmCompanies>& theWindow()
{
    static QPointer<frmCompanies> w;
    return w;
}

constexpr int LoadSteps = 31;

// The settings the loading reads, whose default it writes when one is missing.
const QStringList& loadSettings()
{
    static const QStringList keys = {"Scheme", "Sound", "ToolbarOptions", "ShowContactExtras", "ShowCallExtras",
                                     "ShowRequestExtras", "DisableBackup", "LB", "Archive", "UpdateChecked",
                                     "AutoUpdate", "Buttons", "ShowStart", "UserList"};
    return keys;
}

// A settings write of the loading that failed (a full disk) is told once for each file (the
// loading's SettingsToldOnce), in the one box of a settings file not written; the loading goes
// on, the setting's value used without being stored. True when it was such a failure.
bool tellSettingNotWritten(const vb::VbError& e)
{
    if (e.number() != vb::err::SettingsFileNotWritten)
        return false;
    if (!TellSettingsNotWritten(e))
        vb::MsgBox(e.description(), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("frmCompanies load"));
    return true;
}

// Writes a missing setting's default; one that could not be written is told (once for the
// loading) and is in force all the same (StoreSetting), so the step that read it runs again.
void writeDefault(const QString& key)
{
    const SettingKey* k = findSettingKey(key);
    std::optional<QString> value = key == QLatin1String("UserList") ? std::optional<QString>(gstrCurrentUser)
                                                                    : settingDefault(*k);
    StoreSetting(k->root, QLatin1String(k->name), k->base64 ? Base64Enc(*value) : *value);
}

// A setting read as a whole number, as the loading reads its numbers: a text that is no
// number is a type mismatch.
int settingNumber(const QString& key)
{
    bool ok = false;
    const double n = QLocale::c().toDouble(ReadSetting(key).trimmed(), &ok);
    if (!ok || std::abs(n) > 32767)
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    return int(std::nearbyint(n));
}

// A date as the settings hold it (the short date form); an invalid date for any other text.
QDate settingDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, ShortDateFormat());
    if (!d.isValid())
        d = QLocale::system().toDate(t, ShortDateFormat());
    return d;
}

QString shortDate(const QDate& d)
{
    return QLocale::system().toString(d, ShortDateFormat());
}

bool offline()
{
    return gstrDataExt == QLatin1String(".ofl");
}

// The company record's boxes and the columns they show.
struct BoundField {
    int box;   // index in txtFields
    const char* column;
};
const BoundField companyFields[] = {
    {0, "Website"},       {1, "Company"},          {2, "Department"},        {3, "Address1"},
    {4, "Address2"},      {5, "Address3"},         {6, "Town"},              {7, "County"},
    {8, "PostalCode"},    {9, "Country"},          {10, "LastMailedDate"},   {11, "Reference"},
    {12, "NumberOfEmployees"}, {13, "FirstContactDate"}, {14, "ReferredBy"}, {15, "TelephoneNumber"},
    {16, "FaxNumber"},    {17, "Notes"},
};

} // namespace

// ---- Creation --------------------------------------------------------------------------------

frmCompanies& frmCompanies::instance()
{
    if (!theWindow()) {
        auto* w = new frmCompanies;
        // Known before the load runs, so that code called from the load finds the window.
        theWindow() = w;
        try {
            w->Form_Load();
        } catch (...) {
            // A loading the start-up ends or tries again leaves no window half-loaded.
            delete w;
            throw;
        }
    }
    return *theWindow();
}

bool frmCompanies::isLoaded()
{
    return !theWindow().isNull();
}

void frmCompanies::unload()
{
    if (frmCompanies* w = theWindow())
        w->Unload();
}

frmCompanies::frmCompanies()
{
    design();
    connect(barMenu, &vb::MenuBar::ToolClick, this, &frmCompanies::barMenu_ToolClick);
    connect(barMenu, &vb::MenuBar::Customize, this, &frmCompanies::barMenu_Customize);
    connect(tabPages, &vb::PageControl::Switch, this, &frmCompanies::tabPages_Switch);
    connect(tabPages, &vb::PageControl::MouseMove, this, &frmCompanies::tabPages_MouseMove);
    connect(chkShowStart, &QCheckBox::toggled, this, &frmCompanies::chkShowStart_Click);
    qv::ConnectSalesChart(*this);
    connect(datPrimaryRS, &vb::DataControl::MoveComplete, this, [this](int) { datPrimaryRS_MoveComplete(); });
    txtCount->installEventFilter(this);
    // The company record page's own handlers.
    qv::ConnectRecordPage(*this);
    qv::ConnectContactsList(*this);
    qv::ConnectSummaryPage(*this);
    qv::ConnectActivityLists(*this);
    // The diary's: the day view's events, and the reminders, checked every minute while
    // the window is loaded.
    qv::ConnectDayViewEvents(*ctAppt);
    qv::ConnectDiaryPages(*this);
    qv::ConnectSideLists(*this);
    connect(tmrReminder, &QTimer::timeout, this, [] { qv::CheckRemindersDue(); });
    tmrReminder->start();
    // What was typed here and is not saved yet (the record page, a new company, the diary's
    // waiting changes) keeps a server that stays away from ending the program.
    vb::SetTypedWorkCheck([this] {
        bool notes = false;
        return !qv::diary::PendingKeys().isEmpty() || !qv::diary::UnsavedKeys().isEmpty()
            || datPrimaryRS->Recordset().editMode() != adodb::EditMode::None || qv::CheckRecordChanged(notes);
    });
}

frmCompanies::~frmCompanies()
{
    vb::SetTypedWorkCheck({});
    if (theWindow() == this)
        theWindow() = nullptr;
}

void frmCompanies::Show()
{
    if (!m_opened && !isVisible()) {
        m_opened = true;
        resize(openingSize());
    }
    show();
    raise();
    activateWindow();
}

QLineEdit* frmCompanies::companyName() const
{
    return static_cast<QLineEdit*>(txtFields[1]);
}

QRadioButton* frmCompanies::currentUserOption() const
{
    return optUsers[0];
}

vb::MenuTool& frmCompanies::tool(const QString& band, const QString& name) const
{
    return barMenu->tool(band, name);
}

QString frmCompanies::fieldText(int index) const
{
    QWidget* box = txtFields[index];
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    return static_cast<QTextEdit*>(box)->toPlainText();
}

void frmCompanies::RefreshCompanyList()
{
    try {
        vb::DataRecordset& rs = datPrimaryRS->Recordset();
        bool ok = false;
        const long key = txtCompanyId->text().toLong(&ok);
        datPrimaryRS->Refresh();
        if (ok && rs.recordCount() > 0) {
            rs.find(QStringLiteral("CompanyId = ") + QString::number(key));
            if (rs.eof())
                rs.moveFirst();
        }
        SelectContactsData();
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure RefreshCompanyList of Form frmCompanies"),
                   vb::vbOKOnly);
    }
}

// ---- Loading ---------------------------------------------------------------------------------

void frmCompanies::Form_Load()
{
    // One handler for every step: a missing setting of the loading gets its default and
    // the step runs again (a called procedure from its start); a setting that cannot be
    // written is told and the loading goes on with the next step; any other error ends the
    // loading with what was done so far.
    QSet<QString> repaired;
    SettingsToldOnce oneBox;
    int step = 1;
    for (;;) {
        try {
            for (; step <= LoadSteps; ++step) {
                loadStep(step);
                // A list of the step that met another desktop's long save (or a full disk)
                // stops the loading here: the start-up tells it once.
                vb::RaiseStartUpFault();
            }
            return;
        } catch (const vb::VbError& e) {
            // A damaged data file is no failure of the window: the start-up ends the program
            // with its own message, before anything is written to the file. A busy data file
            // and a full disk are the start-up's to tell too (Retry loads the window again,
            // whole).
            if (adodb::isDamagedFile(e) || vb::IsStartUpFault(e))
                throw;
            if (e.number() == 430) {
                vb::MsgBox(QStringLiteral("This program requires a minimum of Microsoft Data Access Components version 2.5.")
                               + QStringLiteral("\r\nPlease read the README.TXT file in the ") + AppPath()
                               + QStringLiteral(" folder. The program will now close."),
                           vb::vbInformation, QStringLiteral("Microsoft Data Access Components Version"));
                vb::EndProgram(0);
            }
            if (e.number() == vb::err::SettingMissing && loadSettings().contains(e.description())
                && !repaired.contains(e.description())) {
                repaired.insert(e.description());
                try {
                    writeDefault(e.description());
                    continue;
                } catch (const vb::VbError& failed) {
                    vb::MsgBox(QString::number(failed.number()) + QLatin1Char(' ') + failed.description(), vb::vbOKOnly,
                               QStringLiteral("frmCompanies load"));
                    return;
                }
            }
            if (tellSettingNotWritten(e)) {
                ++step;
                continue;
            }
            if (vb::TellDataFault(e))
                return;
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("frmCompanies load"));
            return;
        }
    }
}

void frmCompanies::loadStep(int step)
{
    switch (step) {
    case 1:
        setWindowTitle(gstrAppTitle);
        break;
    case 2: {
        const int scheme = settingNumber(QStringLiteral("Scheme"));
        if (scheme >= 0 && scheme <= 5)
            qv::modAppearance::SetScheme(scheme);
        break;
    }
    case 3:
        mblnChangeFile = false;
        break;
    case 4:
        // The company list, and the company and Extra pages bound to it.
        datPrimaryRS->setConnectionString(gstrConnection);
        // A server's password is not part of the connection string: the program's own
        // opener supplies it.
        datPrimaryRS->setOpener([](adodb::Connection& cn, const QString& connectionString) {
            if (connectionString == gstrConnection)
                OpenDataConnection(cn);
            else
                cn.open(connectionString);
        });
        datPrimaryRS->setRecordSource(CompanyRecordSource());
        for (const BoundField& f : companyFields)
            datPrimaryRS->bind(txtFields[f.box], QString::fromLatin1(f.column));
        datPrimaryRS->bind(txtCompanyId, QStringLiteral("CompanyId"));
        datPrimaryRS->bind(txtDTG, QStringLiteral("DTG"));
        datPrimaryRS->bind(chkInclude, QStringLiteral("IncludeInNextMailing"));
        datPrimaryRS->bind(chkNeverMail, QStringLiteral("NeverMail"));
        datPrimaryRS->bind(chkIndiComp, QStringLiteral("IndiNoComp"));
        datPrimaryRS->bind(cboStatus, QStringLiteral("ProspectId"));
        datPrimaryRS->bind(cboCategory, QStringLiteral("Category"));
        datPrimaryRS->Refresh();
        break;
    case 5:
        // Only the data file's user and a server's administrator change the user fields.
        cmdAdjust[0]->setVisible(gstrDbRole.isEmpty() || gstrDbRole == QLatin1String("qvadmin"));
        break;
    case 6:
        tool(QStringLiteral("miHelp"), QStringLiteral("miAboutQuorvia")).setCaption(QStringLiteral("About ") + gstrAppTitle);
        break;
    case 7:
        if (offline()) {
            PrepareComparisonFile();
            gstrCaptionPrefix = QStringLiteral("Disconnected ") + gstrAppTitle + QStringLiteral(" - ");
            tool(QStringLiteral("miTools"), QStringLiteral("miDeleteCurrentlyFilteredRecords")).setVisible(false);
            tool(QStringLiteral("miFile"), QStringLiteral("miBackupData")).setVisible(false);
            tool(QStringLiteral("AStandard"), QStringLiteral("miBRefresh")).setEnabled(false);
        } else {
            gstrCaptionPrefix = gstrAppTitle + QStringLiteral(" - ");
        }
        break;
    case 8:
        PopulateStatus();
        break;
    case 9:
        LoadRegionInfo(this);
        NameAddressLines();
        break;
    case 10:
        CheckExtras(true);
        break;
    case 11:
        SizeElasticControls();
        break;
    case 12:
        lblSummary->setText(QStringLiteral("Summary for today for ") + gstrCurrentUser);
        break;
    case 13:
        lblSort->setText(QStringLiteral("Sorted by date"));
        ctSales->setSortColumn(0);
        break;
    case 14:
        CompanyTabs();
        break;
    case 15:
        FillQuickFindButtons();
        break;
    case 16:
        // The users the diary shows, for every list and report that reads them before the
        // diary page is first opened; the page's option follows (while the window loads its
        // handler stores nothing and reloads nothing).
        ReadDisplayOptions();
        if (gintDisplayOptions >= 0 && gintDisplayOptions < optUsers.size())
            optUsers[gintDisplayOptions]->setChecked(true);
        HideApptMenuItems();
        break;
    case 17:
        DetermineUserColor();
        break;
    case 18:
        FillUserList(false);
        break;
    case 19:
        gintSound = settingNumber(QStringLiteral("Sound"));
        break;
    case 20:
        tool(QStringLiteral("miPrint"), QStringLiteral("miChartPrint")).setVisible(false);
        break;
    case 21:
        barMenu->setDisplayStyle(settingNumber(QStringLiteral("ToolbarOptions")));
        break;
    case 22: {
        const struct {
            const char* order;
            const char* tool;
        } marks[] = {{"CompanyId", "miOrderofEntry-Default"}, {"Company", "miCompanyName-AtoZ"},
                     {"Company DESC", "miCompanyName-ZtoA"}};
        for (const auto& m : marks)
            tool(QStringLiteral("miSort"), QString::fromLatin1(m.tool)).setPressed(gstrSortOrder == QLatin1String(m.order));
        break;
    }
    case 23:
        if (settingNumber(QStringLiteral("ShowContactExtras")) == 0)
            chkShowContactExtras->setChecked(true);
        SelectContactsData();
        break;
    case 24:
        if (settingNumber(QStringLiteral("ShowCallExtras")) == 0)
            chkShowCallDetailExtras->setChecked(true);
        if (settingNumber(QStringLiteral("ShowRequestExtras")) == 0)
            chkShowRequestDetailExtras->setChecked(true);
        break;
    case 25:
        weeklyBackupReminder();
        break;
    case 26:
        if (settingNumber(QStringLiteral("Archive")) != 0)
            ArchiveOldAppointments();
        break;
    case 27:
        updateCheckTrigger();
        break;
    case 28:
        AdjustButtons(settingNumber(QStringLiteral("Buttons")));
        break;
    case 29:
        // The window opens at the top-left corner of the screen at its designed size.
        move(0, 0);
        break;
    case 30:
        selectStartPage();
        break;
    case 31:
        // The sales chart's two options set at this point belong to a chart control this
        // window does not use; nothing reads them back.
        break;
    }
}

// Asks once a week whether to back the data file up. A server has no data file to back
// up. A "LB" that is no date counts as missing: it becomes today.
void frmCompanies::weeklyBackupReminder()
{
    if (gstrDataSource.startsWith(QLatin1String("MySQLDatabase")) || gstrDataSource.startsWith(QLatin1String("MSSQLDatabase")))
        return;
    if (settingNumber(QStringLiteral("DisableBackup")) != 0)
        return;
    const QDate today = vb::Date();
    bool ok = false;
    const QString stored = Base64Dec(StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("LB"))), &ok);
    QDate last = ok ? settingDate(stored) : QDate();
    if (!last.isValid()) {
        writeDefault(QStringLiteral("LB"));
        last = today;
    }
    if (last.daysTo(today) <= 7)
        return;
    if (vb::MsgBox(QStringLiteral("Do you want to backup your data using the built in backup facility?"),
                   vb::vbYesNo | vb::vbQuestion, QStringLiteral("Weekly Reminder"))
        == vb::vbNo) {
        StoreSetting(HKEY_LOCAL_MACHINE, QStringLiteral("LB"), Base64Enc(shortDate(today)));
        return;
    }
    mnuFileBackup();
}

// The monthly update check. An "UpdateChecked" that is no date counts as missing.
void frmCompanies::updateCheckTrigger()
{
    const QString checked = VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("UpdateChecked"));
    if (!settingDate(checked).isValid())
        writeDefault(QStringLiteral("UpdateChecked"));
    if (UpdateCheckDue())
        CheckForUpdates();
}

void frmCompanies::selectStartPage()
{
    if (datPrimaryRS->Recordset().recordCount() == 0) {
        // No companies: the company record page, whatever the setting says.
        tabPages->setCurrentPage(1);
        chkShowStart->setChecked(false);
        SetToolbarForTab(QStringLiteral("Companies"));
        return;
    }
    const QString summaryCaption = gstrCaptionPrefix.left(gstrCaptionPrefix.size() - 2);
    const int start = settingNumber(QStringLiteral("ShowStart"));
    switch (start) {
    case 0:
        tabPages->setCurrentPage(0);
        chkShowStart->setChecked(true);
        HideNavButtons();
        setWindowTitle(summaryCaption);
        SetToolbarForTab(QStringLiteral("QuickFind"));
        LoadCallsInSummary();
        break;
    case 1:
        tabPages->setCurrentPage(1);
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Companies"));
        break;
    case 2:
        tabPages->setCurrentPage(2);
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Calls"));
        break;
    case 3:
        tabPages->setCurrentPage(3);
        ShowCompanyCaption();
        SetToolbarForTab(offline() ? QStringLiteral("MailingsOff") : QStringLiteral("Mailings"));
        break;
    case 4:
        tabPages->setCurrentPage(4);
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Requests"));
        break;
    case 5:
        tabPages->setCurrentPage(5);
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Extra"));
        break;
    case 6:
        tabPages->setCurrentPage(6);
        ShowCompanyCaption();
        tool(QStringLiteral("miPrint"), QStringLiteral("miSalesPrint")).setVisible(true);
        SetToolbarForTab(offline() ? QStringLiteral("SalesOff") : QStringLiteral("Sales"));
        ShowSalesData();
        break;
    case 7:
        tabPages->setCurrentPage(7);
        ChangeToDiaryTabs();
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Diary"));
        FillSelectedList();
        break;
    case 8: {
        // Read as it stands: the diary writes its default where it first reads it.
        bool ok = false;
        const int options = VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, QStringLiteral("DisplayOptions")).trimmed().toInt(&ok);
        if (!ok)
            throw vb::VbError(13, QStringLiteral("Type mismatch"));
        gintDisplayOptions = options;
        tabPages->setCurrentPage(8);
        ShowCompanyCaption();
        SetToolbarForTab(QStringLiteral("Planner"));
        ChangeToDiaryTabs();
        PopulatePlanner(true, vb::Date());
        break;
    }
    case 9:
        tabPages->setCurrentPage(0);
        HideNavButtons();
        setWindowTitle(summaryCaption);
        SetToolbarForTab(QStringLiteral("QuickFind"));
        break;
    default:
        // The designed page stays.
        break;
    }
}

// ---- Events ------------------------------------------------------------------------------------

bool frmCompanies::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QMainWindow::event(e);
}

bool frmCompanies::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtCount && e->type() == QEvent::MouseButtonRelease)
        txtCount_Click();
    return QMainWindow::eventFilter(watched, e);
}

void frmCompanies::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void frmCompanies::Form_Activate()
{
    // Nothing to search on the Extra page while no user-defined field exists.
    const bool noUserFields = tabPages->currentPage() == 5 && txtUserDefined[0]->isHidden();
    tool(QStringLiteral("AStandard"), QStringLiteral("miBSearch")).setEnabled(!noUserFields);
}

void frmCompanies::chkShowStart_Click()
{
    StoreSetting(HKEY_CURRENT_USER, QStringLiteral("ShowStart"),
                 chkShowStart->isChecked() ? QStringLiteral("0") : QStringLiteral("9"));
}

void frmCompanies::barMenu_ToolClick(const QString& toolName)
{
    ctlPreviousControl = focusWidget();
    const int page = tabPages->currentPage();
    Tag = QString::number(page);
    RunMenuChoice(toolName, page);
}

void frmCompanies::barMenu_Customize()
{
    // The options dialog on its page "&Layout": scheme, menu style, navigation bar.
    ShowDiaryOptions(2);
}

// ---- Closing down -------------------------------------------------------------------------------

void frmCompanies::closeEvent(QCloseEvent* e)
{
    if (m_unloading) {
        e->accept();
        return;
    }
    // The close box, the Exit command and the end of the session take one road.
    e->ignore();
    Unload();
}

bool frmCompanies::Unload()
{
    if (!Form_QueryUnload())
        return false;
    Form_Unload();
    return true;
}

bool frmCompanies::Form_QueryUnload()
{
    // A change of the day that could not be saved stops the close: it stays on screen.
    if (!CheckSaveAppt())
        return false;
    if (mblnChangeFile)
        return true;
    return CloseDownProg();
}

bool frmCompanies::CloseDownProg()
{
    try {
        mblnClosingDown = true;
        const int page = tabPages->currentPage();
        if ((page == 1 || page == 5) && !SaveRecordData()) {
            mblnClosingDown = false;
            return false;
        }
        mblnClosingDown = false;
        if (!offline())
            return SynchToOffline(false) != 2;
        StoreSetting(HKEY_LOCAL_MACHINE, QStringLiteral("LW"), Base64Enc(QStringLiteral("Offline")));
        return vb::MsgBox(QStringLiteral("Do you wish to close ") + gstrAppTitle + QLatin1Char('?'),
                          vb::vbOKCancel | vb::vbQuestion, QStringLiteral("Closing Down"))
            != vb::vbCancel;
    } catch (const vb::VbError& e) {
        mblnClosingDown = false;
        if (vb::TellDataFault(e))
            return false;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure CloseDownProg of Form frmCompanies"),
                   vb::vbOKOnly);
        return false;
    }
}

void frmCompanies::Form_Unload()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    m_unloading = true;
    theWindow() = nullptr;
    qv::UnloadForm(*this);
    // Changing the data file unloads the window without ending the program.
    if (!mblnChangeFile)
        vb::EndProgram(0);
}
