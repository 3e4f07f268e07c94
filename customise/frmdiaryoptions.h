#pragma once
// The options window "Customise <product>": the General page (start page, update checking,
// backup reminders, appointment archiving), the Diary page (the diary users and the current
// user, the length of the diary's time slots, the reminder sound) and the Layout page
// (colour scheme, place of the navigation buttons, menu and toolbar style).
//
// Creating the window runs its load, which fills every control from the settings; putting
// a stored value into an option or check box runs that control's click action when its
// state changes, so the stored scheme, interval, button place and toolbar style are
// applied to the main window again. Most controls store their setting the moment they are
// used; Close stores the reminder sound and, on the data file, adopts the user shown as
// current, rebuilds the main window's diary for that user and unloads the window. Close
// refuses while no current user has been named. The opener may choose the page
// (selectPage) before showing the window modally.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qv {
// Set when the options window adopts a new current user; the week view's next fill reads it.
extern bool gblnUserListChanged;
// The current user's column in the multi-user day view.
extern int gintUserColumn;
} // namespace qv

class frmDiaryOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmDiaryOptions(QWidget* parent = nullptr);

    // Shows the page of `tabOptions` with that index (0 General, 1 Diary, 2 Layout).
    void selectPage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The design, page by page.
    void design();
    QWidget* designGeneral();
    QWidget* designDiary();
    QWidget* designLayout();
    QWidget* designUsers();
    void connectHandlers();

    // Loading, in its order; one handler for every step.
    void Form_Load();
    void loadStep(int step, QString& intervals);

    // The options, each stored the moment it is used.
    void intervalClick(int minutes);
    void optColour_Click(int index);
    void optOff2000_Click(int index);
    void optTop_Click(int index);
    void chkShowStart_Click();
    void chkUpdate_Click();
    void chkBackupAlertsDisabled_Click();
    void cboArchive_Validate();
    void cmdHelp_Click();
    void cmdClose_Click();
    void closeSteps();

    // The back end: the offline copy, a server or the data file.
    static bool offlineCopy();
    static bool serverBackEnd();

    // The diary users.
    void LoadUsers();
    bool AddToList();
    void cmdAdd_Click();
    void cmdDelete_Click();
    bool deleteUser(const QString& name);
    bool stillDiaryUser(const QString& name);
    void cmdEdit_Click();
    void ctUser_GotFocus();
    void ctUser_KeyPress();
    void ctUser_SelChange();
    void txtNewFieldName_GotFocus();

    // Set once the load has put the stored settings into the controls.
    bool m_loaded = false;

    QTabWidget* tabOptions = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdHelp = nullptr;

    // General page.
    QCheckBox* chkShowStart = nullptr;
    QCheckBox* chkUpdate = nullptr;
    QCheckBox* chkBackupAlertsDisabled = nullptr;
    QComboBox* cboArchive = nullptr;
    QLabel* lblArchive = nullptr;

    // Diary page.
    QLabel* lblCurrentUser = nullptr;
    QListWidget* ctUser = nullptr;
    QLabel* lblNewUser = nullptr;
    QLineEdit* txtNewFieldName = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QRadioButton* opt10 = nullptr;
    QRadioButton* opt15 = nullptr;
    QRadioButton* opt30 = nullptr;
    QRadioButton* opt60 = nullptr;
    QCheckBox* chkSound = nullptr;

    // Layout page: control arrays by index.
    QRadioButton* optColour[6] = {};
    QRadioButton* optTop[2] = {};
    QRadioButton* optOff2000[4] = {};
};
