// The options window: the first use of the diary through it, each setting it stores, the
// settings it reads when it loads (and what putting them into its controls runs again),
// and its Close.
#include "customiseenv.h"
#include "platform/dayview.h"

#include "customise/colourscheme.h"
#include "customise/frmdiaryoptions.h"
#include "diary/logon.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/vbcontrols.h"
#include "testsupport/launchscript.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/smalldisk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace qvtest;

namespace {

using Options = CustomiseEnv;
// Settings and windows alone: the data file is enough.
using OptionsOnFile = CustomiseEnv;

// Selects a user in the list and gives the list the focus, as a click on the name does.
void pickUser(QDialog& d, const QString& name)
{
    auto* list = child<QListWidget>(d, "ctUser");
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found.first());
    focusOn(list);
}

void typeNewUser(QDialog& d, const QString& name)
{
    auto* box = child<QLineEdit>(d, "txtNewFieldName");
    focusOn(box);
    box->setText(name);
    child<QPushButton>(d, "cmdAdd")->click();
}

TEST_P(Options, FirstUseOpensTheDiaryPageWhereANewUserIsAddedAndMadeCurrent)
{
    setUser("DiaryUser", "");
    qv::gstrCurrentUser.clear();
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmDiaryOptions", [](QDialog& d) {
        EXPECT_EQ(child<QTabWidget>(d, "tabOptions")->currentIndex(), 1);
        EXPECT_EQ(child<QLabel>(d, "lblCurrentUser")->text(), "None selected yet");
        typeNewUser(d, "Carl O'Neil");
        pickUser(d, "Carl O'Neil");
        child<QPushButton>(d, "cmdEdit")->click();
        child<QPushButton>(d, "cmdClose")->click();
    });
    qv::CheckLogon();

    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Set Diary Options", "Confirm Change User", "User Changed"}));
    EXPECT_EQ(boxes.last().prompt, "The current user is now Carl O'Neil");
    EXPECT_EQ(qv::gstrCurrentUser, "Carl O'Neil");
    EXPECT_EQ(user("DiaryUser"), "Carl O'Neil");
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers ORDER BY Who"), (QStringList{"Anna", "Carl O'Neil"}));
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Carl O'Neil");
}

// A first start on a data file that takes no write (another desktop's long save holds it, or
// it may only be read, as in a read-only folder): the Add says why in its own words, once, and the start ends
// in plain words, rather than asking for a user again and again.
TEST_P(OptionsOnFile, AFirstStartWhoseUserCannotBeSavedSaysWhyOnceAndEnds)
{
    const struct {
        const char* what;
        const char* refusal;
    } cases[] = {{"a long save elsewhere", "Data File Busy"}, {"a read-only data file", "Error Saving to Data File"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM DiaryUsers");
        setUser("DiaryUser", "");
        qv::gstrCurrentUser.clear();
        std::unique_ptr<LongSave> colleague;
        const bool busy = c.refusal == QStringLiteral("Data File Busy");
        if (!busy)
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner);
        MsgBoxScript boxes;
        ModalScript modals;
        modals.expect("frmDiaryOptions", [&](QDialog& d) {
            if (busy)
                colleague = std::make_unique<LongSave>(dataFile);
            typeNewUser(d, "Bjørn");
        });
        EXPECT_THROW(qv::CheckLogon(), vb::ProgramEnded);
        QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        colleague.reset();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Set Diary Options", c.refusal, "Diary Users Not Saved"}));
        EXPECT_EQ(boxes.last().prompt, "No diary user could be saved to the data file, and Quorvia cannot start without "
                                       "one.\r\n\r\nStart Quorvia again once the data file can be written to. The "
                                       "program will now close.");
        EXPECT_EQ(modals.shown(), QStringList{"frmDiaryOptions"});
        releaseWindows();
    }
}

TEST_P(OptionsOnFile, EachControlStoresItsSettingInItsFileAtOnce)
{
    frmDiaryOptions d;
    const struct {
        const char* control;
        bool machineFile;
        const char* key;
        QStringList afterClicks;   // the value after each click
    } cases[] = {
        {"opt10", false, "Intervals", {"10"}},
        {"opt60", false, "Intervals", {"60"}},
        {"opt30", false, "Intervals", {"30", "30"}},   // a click on the chosen option runs too
        {"chkShowStart", false, "ShowStart", {"9", "0"}},
        {"chkUpdate", true, "AutoUpdate", {"1", "0"}},
        {"chkBackupAlertsDisabled", false, "DisableBackup", {"1", "0"}},
        {"optColour(3)", false, "Scheme", {"3"}},
        {"optColour(0)", false, "Scheme", {"0", "0"}},
        {"optOff2000(1)", false, "ToolbarOptions", {"1"}},
        {"optOff2000(3)", false, "ToolbarOptions", {"3"}},
        {"optTop(1)", false, "Buttons", {"1"}},
        {"optTop(0)", false, "Buttons", {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        auto* button = child<QAbstractButton>(d, c.control);
        for (const QString& expected : c.afterClicks) {
            (c.machineFile ? setMachine : setUser)(c.key, "stale");
            button->click();
            EXPECT_EQ(c.machineFile ? machine(c.key) : user(c.key), expected);
        }
    }

    // What the main window follows at once.
    frmCompanies& w = frmCompanies::instance();
    EXPECT_EQ(w.barMenu->displayStyle(), vb::MenuBar::Gradient);
    child<QCheckBox>(d, "chkShowStart")->click();
    EXPECT_FALSE(w.chkShowStart->isChecked());
    child<QCheckBox>(d, "chkShowStart")->click();
    EXPECT_TRUE(w.chkShowStart->isChecked());
    child<QRadioButton>(d, "opt15")->click();
    EXPECT_EQ(w.ctAppt->property("SlotLength").toInt(), 2);
    EXPECT_EQ(w.ctAppt->property("LastSlotStart").toInt(), 1425);

    // The archive interval is stored when the focus leaves its box, not when it is chosen.
    setUser("Archive", "12");
    auto* archive = child<QComboBox>(d, "cboArchive");
    archive->setCurrentText("3");
    EXPECT_EQ(user("Archive"), "12");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(archive, &out);
    EXPECT_EQ(user("Archive"), "3");

    // The sound is stored by Close only.
    setUser("Sound", "1");
    child<QCheckBox>(d, "chkSound")->click();
    EXPECT_EQ(user("Sound"), "1");
    child<QPushButton>(d, "cmdClose")->click();
    EXPECT_EQ(user("Sound"), "0");
    EXPECT_EQ(qv::gintSound, 0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The settings folder's disk is full: a check box whose setting cannot be written says so in
// one plain box that names the file, and shows the stored state again; the next click, once there is
// room, stores its change.
TEST_P(OptionsOnFile, ACheckBoxWhoseSettingIsNotWrittenShowsTheStoredStateAgain)
{
    const struct {
        const char* box;
        bool machineFile;
        const char* key;
    } cases[] = {
        {"chkShowStart", false, "ShowStart"},
        {"chkUpdate", true, "AutoUpdate"},
        {"chkBackupAlertsDisabled", false, "DisableBackup"},
    };
    frmDiaryOptions d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        SmallDisk disk;
        QV_SKIP_WITHOUT_SMALL_DISK(disk);
        // The settings file moves onto the small disk, as it stands.
        const char* variable = c.machineFile ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
        const QByteArray home = qgetenv(variable);
        const auto stored = [&] { return c.machineFile ? machine(c.key) : user(c.key); };
        const QString before = stored();
        const QString name = c.machineFile ? "QVconfig.ini" : "QVUser.ini";
        ASSERT_TRUE(QDir().mkpath(disk.filePath("Quorvia Desk")));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(home) + "/Quorvia Desk/" + name, disk.filePath("Quorvia Desk/" + name)));
        qputenv(variable, QFile::encodeName(disk.path()));
        ASSERT_EQ(stored(), before);
        auto* box = child<QCheckBox>(d, c.box);
        const bool ticked = box->isChecked();
        disk.fill();
        {
            MsgBoxScript boxes;
            box->click();
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Settings Not Saved"});
            EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + disk.filePath("Quorvia Desk/" + name)
                                                       + " could not be written: the disk is full."))
                << boxes.last().prompt.toStdString();
            EXPECT_EQ(box->isChecked(), ticked);
            EXPECT_EQ(stored(), before);
        }
        disk.release();
        MsgBoxScript boxes;
        box->click();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(box->isChecked(), !ticked);
        EXPECT_NE(stored(), before);
        qputenv(variable, home);
    }
}

TEST_P(OptionsOnFile, LoadingFillsTheControlsAndPutsTheStoredChoicesIntoEffectAgain)
{
    const struct {
        const char* why;
        QMap<QString, QString> stored;          // per-user settings before the load ("" removes one)
        QStringList checked;                     // controls chosen or ticked afterwards
        QStringList clear;
        QMap<QString, QString> afterwards;       // per-user settings afterwards
        QString archive;
    } cases[] = {
        {"defaults written for missing settings",
         {{"Intervals", ""}, {"Sound", ""}, {"Archive", ""}, {"DisableBackup", ""}, {"ShowStart", ""}, {"ToolbarOptions", ""}},
         {"opt30", "chkSound", "chkShowStart", "optColour(0)", "optTop(0)", "optOff2000(3)"},
         {"chkBackupAlertsDisabled", "chkUpdate"},
         {{"Intervals", "30"}, {"Sound", "1"}, {"Archive", "12"}, {"DisableBackup", "0"}, {"ShowStart", "0"},
          {"ToolbarOptions", "3"}},
         "12"},
        {"values that name no choice leave the design's",
         {{"Intervals", "45"}, {"Archive", "24"}, {"ToolbarOptions", "7"}, {"ShowStart", "4"}, {"Buttons", "1"}},
         {"opt30", "optOff2000(2)", "optTop(1)"},
         {"chkShowStart"},
         {{"Intervals", "45"}, {"Archive", "24"}, {"ToolbarOptions", "7"}, {"ShowStart", "4"}, {"Buttons", "1"}},
         "12"},
        {"stored choices run their clicks again",
         {{"Intervals", "15"}, {"Archive", "6"}, {"DisableBackup", "1"}, {"Sound", "0"}, {"Scheme", "2"}},
         {"opt15", "chkBackupAlertsDisabled", "optColour(2)"},
         {"chkSound"},
         {{"Intervals", "15"}, {"DisableBackup", "1"}, {"Scheme", "2"}},
         "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            setUser(it.key(), it.value());
        MsgBoxScript boxes;
        frmDiaryOptions d;
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(d.windowTitle(), "Customise Quorvia");
        for (const QString& name : c.checked)
            EXPECT_TRUE(child<QAbstractButton>(d, name)->isChecked()) << name.toStdString();
        for (const QString& name : c.clear)
            EXPECT_FALSE(child<QAbstractButton>(d, name)->isChecked()) << name.toStdString();
        for (auto it = c.afterwards.begin(); it != c.afterwards.end(); ++it)
            EXPECT_EQ(user(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(child<QComboBox>(d, "cboArchive")->currentText(), c.archive);
        EXPECT_EQ(child<QLabel>(d, "lblArchive")->text(),
                  "Select the monthly interval between appointment archiving.\r\nSelect 0 to disable archiving.");
        releaseWindows();
    }
    // The stored interval reached the day view again; the scheme recoloured the window.
    EXPECT_EQ(qv::glngColourSelectBack, qv::Rgb(0x00, 0x64, 0x00));
}

// The settings folder's disk full and several settings missing: the window is filled with
// every default all the same, and the file not written is told once for the whole load.
TEST_P(OptionsOnFile, DefaultsThatCannotBeStoredFillTheWindowWithOneBox)
{
    for (const char* key : {"Intervals", "Sound", "Archive", "ShowStart", "ToolbarOptions"})
        setUser(key, "");
    SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(disk.filePath("Quorvia Desk")));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(home) + "/Quorvia Desk/QVUser.ini", disk.filePath("Quorvia Desk/QVUser.ini")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    disk.fill();
    {
        MsgBoxScript boxes;
        frmDiaryOptions d;
        EXPECT_EQ(titles(boxes.shown()), QStringList{"Settings Not Saved"});
        for (const char* name : {"opt30", "chkSound", "chkShowStart", "optOff2000(3)"})
            EXPECT_TRUE(child<QAbstractButton>(d, name)->isChecked()) << name;
        EXPECT_EQ(child<QComboBox>(d, "cboArchive")->currentText(), "12");
        releaseWindows();
    }
    EXPECT_EQ(user("Sound"), "");
    qputenv("XDG_CONFIG_HOME", home);
}

TEST_P(OptionsOnFile, ALoadThatFailsReportsAndOpensWithWhatItHadSet)
{
    const struct {
        const char* key;
        const char* value;
        QString prompt;
    } cases[] = {
        {"Sound", "loud", "13 Type mismatch"},
        {"Scheme", "7", "340 Control array element '7' doesn't exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        setUser("Sound", "1");
        setUser("Scheme", "0");
        setUser(c.key, c.value);
        MsgBoxScript boxes;
        frmDiaryOptions d;
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Add Diary User Form Load"});
        EXPECT_EQ(boxes.last().prompt, c.prompt);
        releaseWindows();
    }
}

TEST_P(OptionsOnFile, CloseRefusesUntilACurrentUserIsNamed)
{
    qv::gstrCurrentUser.clear();
    frmDiaryOptions d;
    d.show();
    MsgBoxScript boxes;
    child<QPushButton>(d, "cmdClose")->click();
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Current User Not Nominated"});
    EXPECT_TRUE(boxes.last().prompt.startsWith("You need to nominate a user by selecting one of the people in the\r"));
    EXPECT_TRUE(boxes.last().prompt.endsWith("\r\rPlease select a name then close the form again."));
    EXPECT_TRUE(d.isVisible());
    // Esc does not close the window either.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &esc);
    EXPECT_TRUE(d.isVisible());
}

TEST_P(OptionsOnFile, TheTabOrderFollowsTheLayoutAndLabelsNameTheirBoxes)
{
    frmDiaryOptions d;
    QStringList order;
    // The controls a Tab reaches, from the users list on.
    for (QWidget* w = child<QWidget>(d, "ctUser"); order.size() < 10; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().startsWith("qt_"))
            order << w->objectName();
    EXPECT_EQ(order, (QStringList{"ctUser", "opt10", "opt15", "opt30", "opt60", "chkSound", "txtNewFieldName",
                                  "cmdDelete", "cmdAdd", "cmdEdit"}));
    EXPECT_EQ(child<QLabel>(d, "lblNewUser")->buddy(), child<QWidget>(d, "txtNewFieldName"));
    EXPECT_EQ(child<QLabel>(d, "Label10")->buddy(), child<QWidget>(d, "cboArchive"));
    EXPECT_EQ(child<QLabel>(d, "lblExistingUsers")->buddy(), child<QWidget>(d, "ctUser"));
}

// On the data file a key typed in the users list shows that user as current, and Close
// adopts it; on a server only Change User changes the current user.
TEST_P(Options, AKeyInTheUsersListNamesTheCurrentUserOnTheDataFileOnly)
{
    addUsers({"Bob"});
    qv::gblnUserListChanged = false;
    frmDiaryOptions d;
    auto* list = child<QListWidget>(d, "ctUser");
    list->setCurrentItem(list->findItems("Bob", Qt::MatchExactly).value(0));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QCoreApplication::sendEvent(list, &key);
    const QString expected = onServer() ? "Anna" : "Bob";
    EXPECT_EQ(child<QLabel>(d, "lblCurrentUser")->text(), expected);
    child<QPushButton>(d, "cmdClose")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(qv::gstrCurrentUser, expected);
    EXPECT_EQ(user("DiaryUser"), expected);
    // The diary's reload after Close has already taken the changed users up in its week fill.
    EXPECT_FALSE(qv::gblnUserListChanged);
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is " + expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, Options, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(DataFile, OptionsOnFile, ::testing::Values(adodb::Backend::File), backendName);

} // namespace

TEST_P(OptionsOnFile, HelpOpensTheProgramsHelpBookInTheBrowser)
{
    qv::gstrHelpFile = QStringLiteral(QV_PROGRAM_DIR "/QVHelp/index.html");
    frmDiaryOptions d;
    d.show();
    LaunchScript launches;
    child<QPushButton>(d, "cmdHelp")->click();
    ASSERT_EQ(launches.count(), 1);
    EXPECT_EQ(launches.last().kind, vb::LaunchKind::Document);
    EXPECT_EQ(launches.last().target, qv::gstrHelpFile);
    EXPECT_TRUE(d.isVisible());
    qv::gstrHelpFile.clear();
}
