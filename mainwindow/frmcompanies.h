#pragma once
// The main window `frmCompanies`, from which the whole program is driven: nine pages on
// the page control `tabPages` (0 summary and quick-find, 1 company record and contacts,
// 2 calls, 3 mail shots, 4 requests, 5 extra fields, 6 sales, 7 diary, 8 planner), the
// company list `datPrimaryRS`, and the menu bar `barMenu`, whose every tool click runs a
// command of RunMenuChoice (modmenusandtools.h).
//
// The window is created and loaded at its first use (instance()), hidden; start-up shows
// it. Other parts of the program reach its controls, public variables and methods by the
// names below; elements of a control array are named "name(index)", as "txtFields(1)".
//
// The members are defined by subject: loading and closing down in frmcompanies.cpp, the
// design in design.cpp, the page switch in pages.cpp, going to a company in navigation.cpp,
// the search mode and the sort order in searchmode.cpp, the layout in layout.cpp. The
// company record's own methods (SaveRecordData, RefreshNetwork, UndoChanges...) are
// defined with the company record, in records/.

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class QToolButton;

namespace vb {
class Chart2D;
class DataControl;
class DayView;
class MonthPlanner;
class WeekCalendar;
class CommonDialog;
class GridList;
class MenuBar;
class MenuTool;
class PageControl;
} // namespace vb

namespace qv {
class ElasticContainer;
// Whether the reminder plays its sound (the per-user "Sound", 1 = play), set when the
// main window loads.
extern int gintSound;
} // namespace qv

class frmCompanies : public QMainWindow {
    Q_OBJECT

public:
    // The window, created and loaded at its first use like every window of the program:
    // the first call runs its load.
    static frmCompanies& instance();
    static bool isLoaded();
    // Unloads the window as closing it does: the close-down may refuse (the window then
    // stays); with mblnChangeFile set the program goes on, otherwise it ends.
    static void unload();

    // ---- Loading and closing down ----------------------------------------------------

    // Set while the data file is being changed: unloading then neither closes down nor
    // ends the program. Each load clears it.
    bool mblnChangeFile = false;

    // Shows the window modelessly.
    void Show();
    // The size the window opens at on a screen with the given room: its design's, or
    // larger where the pages need it, within the screen.
    QSize openingSizeWithin(const QSize& available) const;
    // Re-reads the company list, keeping the current company, and its contacts (after the
    // synchronisation has merged the offline work).
    void RefreshCompanyList();
    // The company-name box `txtFields(1)` and the option `optUsers(0)` ("Current User &Only").
    QLineEdit* companyName() const;
    QRadioButton* currentUserOption() const;

    // The window became the active window (also when a modal dialog of the program closes).
    void Form_Activate();
    // True: the program may close; False: the close is cancelled.
    bool CloseDownProg();

    // ---- State shared with the commands ----------------------------------------------

    // The window's tag: the page number written by every tool click, or a command's own
    // protocol ("Saving", a campaign key, "AllMail", "Add New Task").
    QString Tag;
    // The control that had the focus when the last tool was clicked.
    QPointer<QWidget> ctlPreviousControl;
    bool gblnLoadStatusNotAllowed = false;
    bool gblnUndoPressed = false;
    bool gblnFixDetails = false;
    bool gblnStarted = false;          // a contact is being moved
    long mlngContactId = 0;            // the contact being moved
    int mintContactsListPosition = -1; // contacts-list row under the last right-click
    QString gstrDeleteMessage;         // "Cut" while the cut command deletes

    // ---- Pages -----------------------------------------------------------------------

    // Company mode: tabs 0 to 7 shown, the planner's hidden. Diary mode: tabs 0, 1, 7, 8.
    void CompanyTabs();
    void ChangeToDiaryTabs();
    // The window caption of the company pages: the caption prefix and the company name.
    void ShowCompanyCaption();

    // ---- Going to a company ----------------------------------------------------------

    // strTab: "Diary", "QuickFind" (strId "Today" or "Overdue"), "QuickList" or a page
    // number as text; strId the company's key where the caller has it.
    void NavigateToRecord(const QString& strTab, const QString& strId);

    // ---- Search mode and sort order ---------------------------------------------------

    // Whether a search is active: the company list's record source filters the companies
    // ("SELECT * FROM Company WHERE ...").
    bool SearchActive() const;
    // The Search tool "miBSearch": down while the user searches. The searches and the
    // commands that leave a search press and release it with the record source; the
    // commands that ask "while the Search tool is pressed" read it.
    bool SearchPressed() const;
    void SetSearchPressed(bool pressed);
    // The company list's record source: every company in the sort order, or those that
    // meet `filter`.
    static QString CompanyRecordSource(const QString& filter = QString());
    void SearchFilter();
    // Leaves the search mode and returns to the company with that key (0: the current
    // one, whose key is then written back).
    void RestoreAllRecords(long& lngCount);
    void RestoreAllRecords();
    Q_INVOKABLE void ModifyMenus();
    Q_INVOKABLE void RestoreMenus();
    void mnuSortDefault();
    void mnuSortAtoZ();
    void mnuSortZtoA();

    // ---- Layout ----------------------------------------------------------------------

    void SizeElasticControls();
    // Places the navigation bar above (non-zero) or below (0) the page tabs and stores it.
    void AdjustButtons(int intPosition);
    void HideNavButtons();
    void ShowNavButtons();
    // Shows the company page's fields that an empty company list hides.
    void ShowFields();
    // Names the address's second and third lines, which have no label of their own, for
    // assistive tools after the address label ("Address line 2").
    void NameAddressLines();

    // ---- The company record (defined with the company record, in records/) ------------

    bool SaveRecordData();
    void RefreshNetwork();
    // The lists of a page (not the diary's day) filled again from the data, the company list as
    // it is.
    void RefillPage(int page);
    void UndoChanges();
    void ProcessAddNew();
    void ProcessDelete(bool blnNoConfirm);
    void CopyAddress();
    void ClearLastMailedField();
    void MoveContact();
    void RemoveContact(bool blnNoConfirm);
    // The record counter and the empty-list layout after every move of the company list.
    void datPrimaryRS_MoveComplete();

    // ---- Controls ----------------------------------------------------------------------

    vb::MenuBar* barMenu = nullptr;
    vb::PageControl* tabPages = nullptr;
    vb::DataControl* datPrimaryRS = nullptr;

    qv::ElasticContainer* elMain = nullptr;
    qv::ElasticContainer* elSummary = nullptr;
    qv::ElasticContainer* elCompanies = nullptr;
    qv::ElasticContainer* elCalls = nullptr;
    qv::ElasticContainer* elMail = nullptr;
    qv::ElasticContainer* elRequests = nullptr;
    qv::ElasticContainer* elExtra = nullptr;
    qv::ElasticContainer* elSales = nullptr;
    qv::ElasticContainer* elDiary = nullptr;
    qv::ElasticContainer* elPlanner = nullptr;

    // The navigation bar.
    QList<QPushButton*> cmdNavigate;
    QLineEdit* txtCount = nullptr;

    // Page 0: summary and quick-find.
    QLabel* lblSummary = nullptr;
    vb::GridList* ctApptSum = nullptr;
    vb::GridList* ctTodayCallSum = nullptr;
    vb::GridList* ctOverdueCallSum = nullptr;
    QCheckBox* chkShowStart = nullptr;
    QList<QLabel*> lblAlpha;
    QList<QRadioButton*> optCompanies;
    vb::GridList* ctQuickList = nullptr;

    // Page 1: the company record and its contacts. txtFields(17), the notes, is a
    // several-line box; the others are one-line boxes.
    QList<QWidget*> txtFields;
    QList<QLabel*> lblLabels;
    QLineEdit* txtCompanyId = nullptr;
    QLineEdit* txtDTG = nullptr;
    QCheckBox* chkInclude = nullptr;
    QCheckBox* chkNeverMail = nullptr;
    QCheckBox* chkIndiComp = nullptr;
    QComboBox* cboStatus = nullptr;
    QComboBox* cboCategory = nullptr;
    QToolButton* picGo = nullptr;
    QLabel* lblImport = nullptr;
    vb::GridList* ctContacts = nullptr;
    QCheckBox* chkShowContactExtras = nullptr;

    // Page 2: calls. Page 3: mail shots. Page 4: requests.
    vb::GridList* ctCallDetails = nullptr;
    QCheckBox* chkShowCallDetailExtras = nullptr;
    QPushButton* cmdCallsDeleteActioned = nullptr;
    vb::GridList* ctMailShots = nullptr;
    vb::GridList* ctRequestDetails = nullptr;
    QCheckBox* chkShowRequestDetailExtras = nullptr;
    QPushButton* cmdRQSDeleteActioned = nullptr;

    // Page 5: the user-defined fields.
    QList<QLineEdit*> txtUserDefined;
    QList<QLabel*> lblUserdefined;
    QList<QPushButton*> cmdAdjust;

    // Page 6: sales and the sales chart.
    QLabel* lblSale = nullptr;
    vb::GridList* ctSales = nullptr;
    QCheckBox* chkSale = nullptr;
    QLabel* lblSort = nullptr;
    QPushButton* cmdSort = nullptr;
    vb::Chart2D* Chart2d1 = nullptr;
    QLabel* lblNoData = nullptr;
    QList<QRadioButton*> optChart;
    QMap<int, QRadioButton*> optData;   // indexes 1 and 2
    QPushButton* cmdAllChart = nullptr;

    // Page 7: the diary.
    QCalendarWidget* mvwDiary = nullptr;
    vb::DayView* ctAppt = nullptr;
    QLabel* lblDay = nullptr;
    vb::WeekCalendar* ctWeek = nullptr;
    QList<QRadioButton*> optUsers;
    QListWidget* lstSelectedUsers = nullptr;
    QList<QRadioButton*> optShow;
    vb::GridList* ctTasks = nullptr;
    vb::GridList* ctCalls = nullptr;
    QCheckBox* chkShowExtra = nullptr;

    // Page 8: the planner.
    vb::MonthPlanner* ctPlan = nullptr;
    QList<QPushButton*> cmdNav;
    QLabel* Label2 = nullptr;
    QLabel* lblSelect = nullptr;
    QListWidget* lstUser = nullptr;
    QList<QLabel*> lblDecode;
    QLabel* lblFrozen = nullptr;
    QLabel* lblDetails = nullptr;
    QTextEdit* txtDetail = nullptr;
    vb::CommonDialog* dlgColour = nullptr;

    QTimer* tmrReminder = nullptr;
    QTimer* tmrRefresh = nullptr;

    // A tool of the menu bar, by band and name.
    vb::MenuTool& tool(const QString& band, const QString& name) const;
    // The text of txtFields(index), whichever kind of box it is.
    QString fieldText(int index) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmCompanies();
    ~frmCompanies() override;

    // The design: the controls of the window and of each page.
    void design();
    void designSummary(QWidget* page);
    void designCompany(QWidget* page);
    void designCalls(QWidget* page);
    void designMail(QWidget* page);
    void designRequests(QWidget* page);
    void designExtra(QWidget* page);
    void designSales(QWidget* page);
    void designDiary(QWidget* page);
    void designPlanner(QWidget* page);

    void Form_Load();
    void loadStep(int step);
    void weeklyBackupReminder();
    void updateCheckTrigger();
    void selectStartPage();
    // The close road: the close-down work, which may refuse, then the unload.
    bool Unload();
    bool Form_QueryUnload();
    void Form_Unload();
    void Form_Resize();
    // The size the window opens at on its screen.
    QSize openingSize() const;
    bool m_opened = false;

    void barMenu_ToolClick(const QString& toolName);
    void barMenu_Customize();
    void tabPages_Switch(int oldTab, int newTab, bool* cancel);
    void tabPages_MouseMove();
    void chkShowStart_Click();
    void txtCount_Click();

    // Going to a company: the steps that position the list on a key.
    void positionOn(const QString& key);

    // True while CloseDownProg saves the company record: an editing conflict is then
    // re-read and saved again without a message.
    bool mblnClosingDown = false;
    bool m_unloading = false;
};
