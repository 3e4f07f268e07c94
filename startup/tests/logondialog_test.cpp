// The server log-on dialog on its own: what it stores for each kind of user name.
#include "startupenv.h"

#include "startup/frmlogonmysql.h"
#include "testsupport/msgboxscript.h"

using namespace qvtest;

namespace {

class LogonDialog : public StartupEnv {
protected:
    void fill(frmLogonMySQL& d, const QString& server, const QString& db, const QString& userName,
              const QString& password)
    {
        child<QLineEdit>(d, "txtServer")->setText(server);
        child<QLineEdit>(d, "txtDatabase")->setText(db);
        child<QLineEdit>(d, "txtUser")->setText(userName);
        child<QLineEdit>(d, "txtPassword")->setText(password);
    }
};

TEST_F(LogonDialog, TheUserNameChoosesTheRoleAndOnlyAnOrdinaryUserBecomesTheDiaryUser)
{
    const struct {
        QString typed;
        QString role;
        QString diaryUser;   // stored afterwards
    } cases[] = {
        {"admin", "qvadmin", "Anna"},
        {"Admin", "qvadmin", "Anna"},
        {"ADMIN", "qvadmin", "Anna"},
        {"Bob", "qvuser", "Bob"},
        {"administrator", "qvuser", "administrator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        setUser("DiaryUser", "Anna");
        qv::gstrCurrentUser = "Anna";
        frmLogonMySQL d;
        d.Tag = "MySQLDatabase";
        fill(d, "db.example", "quorvia", c.typed, "s;e'cret");
        child<QPushButton>(d, "cmdContinue")->click();
        EXPECT_EQ(qv::gstrDbRole, c.role);
        EXPECT_EQ(user("DiaryUser"), c.diaryUser);
        EXPECT_EQ(qv::gstrCurrentUser, c.diaryUser);
        EXPECT_EQ(qv::gstrDbName, "quorvia");
        EXPECT_EQ(machine("Database"), "quorvia");
        EXPECT_TRUE(qv::HasDbPassword());
        // The password is kept in memory only.
        EXPECT_FALSE(contents(machineFile()).contains("cret"));
        EXPECT_FALSE(contents(userFile()).contains("cret"));
    }
}

TEST_F(LogonDialog, TheServerTypedIsStoredWithTheKindOfBackEnd)
{
    setMachine("Folder", "MSSQLDatabase\\old.example");
    frmLogonMySQL d;
    d.Tag = "MSSQLDatabase";
    fill(d, "new.example", "quorvia", "Bob", "pw");
    child<QPushButton>(d, "cmdContinue")->click();
    EXPECT_EQ(machine("Folder"), "MSSQLDatabase\\new.example");
    EXPECT_EQ(qv::gstrDbServer, "new.example");
}

TEST_F(LogonDialog, LoadFillsTheDatabaseAndUserFromTheSettingsAndFocusesThePassword)
{
    setMachine("Database", "quorvia");
    setUser("DiaryUser", "Anna");
    frmLogonMySQL d;
    d.show();
    EXPECT_EQ(child<QLineEdit>(d, "txtDatabase")->text(), "quorvia");
    EXPECT_EQ(child<QLineEdit>(d, "txtUser")->text(), "Anna");
    EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "txtPassword"));
    EXPECT_EQ(child<QLineEdit>(d, "txtPassword")->echoMode(), QLineEdit::Password);
    d.hide();
}

TEST_F(LogonDialog, AnEmptyPasswordEndsTheProgramWithoutWritingAnything)
{
    setMachine("Folder", "MySQLDatabase\\db.example");
    frmLogonMySQL d;
    d.Tag = "MySQLDatabase";
    fill(d, "other.example", "quorvia", "Bob", "");
    MsgBoxScript boxes;
    EXPECT_THROW(child<QPushButton>(d, "cmdContinue")->click(), vb::ProgramEnded);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(machine("Folder"), "MySQLDatabase\\db.example");
    EXPECT_EQ(machine("Database"), "");
    EXPECT_EQ(user("DiaryUser"), "");
}

} // namespace
