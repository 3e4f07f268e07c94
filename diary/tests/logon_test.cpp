// The diary log-on: the sort order, the current diary user checked against the diary
// users of the data file, and the options dialog when there is no user to take.
#include "startup/tests/startupenv.h"

#include "diary/logon.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>

using namespace qvtest;

namespace {

class DiaryLogon : public StartupEnv {
protected:
    void open(const QStringList& users)
    {
        data = tmp.filePath("data/QVData.dat");
        makeDataFile(data, users);
        qv::gstrConnection = qv::JetConnectionString(data);
    }
    QString data;
};

TEST_F(DiaryLogon, AListedUserIsKeptWithoutAWordAndAMissingSortOrderBecomesCompanyId)
{
    open({"Bob", "Anna"});
    setUser("DiaryUser", "Anna");
    MsgBoxScript boxes;
    qv::CheckLogon();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(qv::gstrCurrentUser, "Anna");
    EXPECT_EQ(qv::gstrSortOrder, "CompanyId");
    EXPECT_EQ(user("SortOrder"), "CompanyId");
    EXPECT_EQ(user("DiaryUser"), "Anna");
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Anna");
}

TEST_F(DiaryLogon, ANameListedOnlyInOtherLettersGivesWayToTheFirstListedUser)
{
    open({"Bob", "Carl"});
    setUser("SortOrder", "Company DESC");
    setUser("DiaryUser", "carl");
    MsgBoxScript boxes;
    qv::CheckLogon();
    ASSERT_EQ(titles(boxes.shown()), QStringList{"User Changed"});
    EXPECT_EQ(boxes.last().prompt, "You appear to have changed data file where carl is not listed. "
                                   "The current user has been changed and is now Bob");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbInformation);
    EXPECT_EQ(qv::gstrCurrentUser, "Bob");
    EXPECT_EQ(user("DiaryUser"), "Bob");
    EXPECT_EQ(qv::gstrSortOrder, "Company DESC");
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Bob");
}

// The user taken in place of one not listed, while the user's settings file may not be
// written: the file is told not saved once, with no number, the log-on goes on as the user
// taken and the file is left as it was.
TEST_F(DiaryLogon, AUserTakenThatCannotBeStoredIsToldOnceAndTheLogOnGoesOn)
{
    open({"Bob", "Łódź"});
    setUser("SortOrder", "Company DESC");
    setUser("DiaryUser", "carl");
    const QByteArray settings = contents(userFile());
    makeReadOnly(userFile());
    const auto writable =
        qScopeGuard([&] { QFile::setPermissions(userFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    MsgBoxScript boxes;
    qv::CheckLogon();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Settings Not Saved", "User Changed"}));
    EXPECT_FALSE(boxes.shown().first().prompt.contains("5000"));
    EXPECT_EQ(qv::gstrCurrentUser, "Bob");
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Bob");
    EXPECT_EQ(contents(userFile()), settings);
}

TEST_F(DiaryLogon, AnEmptyUserTableAsksForAUserWhileTheCurrentOneIsUnknown)
{
    open({});
    setUser("SortOrder", "CompanyId");
    setUser("DiaryUser", "Anna");
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmDiaryOptions", [](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, "lblCurrentUser")->text(), "UNKNOWN");
        // A user who is not listed is no user to show the diary for: the dialog stays.
        child<QPushButton>(d, "cmdClose")->click();
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    qv::CheckLogon();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Set Diary Options", "No Users"}));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(
        "You appear to have changed to an empty data file.\rThis is the first time you have used the diary.\r"));
    EXPECT_EQ(qv::gstrCurrentUser, "UNKNOWN");
    EXPECT_EQ(user("DiaryUser"), "UNKNOWN");
}

TEST_F(DiaryLogon, TheFirstUseBoxAndDialogComeBackUntilAUserIsChosen)
{
    open({});
    setUser("SortOrder", "CompanyId");
    MsgBoxScript boxes;
    ModalScript modals;
    // Closed without a user: the options dialog refuses, the window is closed another way.
    modals.expect("frmDiaryOptions", [](QDialog& d) { d.reject(); });
    modals.expect("frmDiaryOptions", [](QDialog& d) { chooseNewDiaryUser(d, "Carl"); });
    qv::CheckLogon();
    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Set Diary Options", "Set Diary Options"}));
    EXPECT_EQ(qv::gstrCurrentUser, "Carl");
    EXPECT_EQ(user("DiaryUser"), "Carl");
}

} // namespace
