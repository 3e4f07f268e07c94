// The server log-on dialog on its own: what it stores for each kind of user name.
#include "startupenv.h"

#include "startup/frmlogonmysql.h"
#include "testsupport/msgboxscript.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

using namespace qvtest;

namespace {

// Fills the dialog through its named input boxes, as a user would, so the tests go through the
// same click on Continue as the program.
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
    // The row with administrator shows that the whole name has to match, not just its beginning;
    // the three spellings of admin show that capitals do not count.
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
        // Set again for each row: Bob's row stores Bob as the diary user, and without the reset
        // the next row would start from that.
        setUser("DiaryUser", "Anna");
        qv::gstrCurrentUser = "Anna";
        frmLogonMySQL d;
        // The Tag names the kind of back end. It becomes the part before the backslash in the
        // stored Folder value.
        d.Tag = "MySQLDatabase";
        fill(d, "db.example", "quorvia", c.typed, "s;e'cret");
        child<QPushButton>(d, "cmdContinue")->click();
        EXPECT_EQ(qv::gstrDbRole, c.role);
        EXPECT_EQ(user("DiaryUser"), c.diaryUser);
        EXPECT_EQ(qv::gstrCurrentUser, c.diaryUser);
        EXPECT_EQ(qv::gstrDbName, "quorvia");
        EXPECT_EQ(machine("Database"), "quorvia");
        // The password holds a semicolon and an apostrophe. The searches below look for the piece
        // after both, so they would find it even if those two characters had been written in
        // another form.
        EXPECT_TRUE(qv::HasDbPassword());
        // The password is kept in memory only.
        EXPECT_FALSE(contents(machineFile()).contains("cret"));
        EXPECT_FALSE(contents(userFile()).contains("cret"));
    }
}

TEST_F(LogonDialog, TheServerTypedIsStoredWithTheKindOfBackEnd)
{
    // Folder holds the kind and the server with a backslash between them. Only the server differs
    // from what is typed below, so the check shows that it was replaced.
    setMachine("Folder", "MSSQLDatabase\\old.example");
    frmLogonMySQL d;
    d.Tag = "MSSQLDatabase";
    fill(d, "new.example", "quorvia", "Bob", "pw");
    child<QPushButton>(d, "cmdContinue")->click();
    EXPECT_EQ(machine("Folder"), "MSSQLDatabase\\new.example");
    EXPECT_EQ(qv::gstrDbServer, "new.example");
}

// The settings the log-on stores, when a settings file cannot take them: a file that may not
// be written is told once for each file, in a plain box with no number, and the log-on goes on with what was
// typed, leaving the file as it was; a per-user folder not there yet (a first start) is made
// and the user stored without a word.
TEST_F(LogonDialog, SettingsThatCannotBeStoredAreToldOnceAndTheLogOnGoesOn)
{
    // Each row sets which file can be written and how many boxes follow. With both files locked
    // there are two, and a missing user folder gives none.
    const struct {
        const char* road;
        bool machineWritable, userWritable, userFolderThere;
        int told;   // boxes: one for each file
    } roads[] = {
        {"the machine's file may not be written", false, true, true, 1},
        {"the user's file may not be written", true, false, true, 1},
        {"neither file may be written", false, false, true, 2},
        {"a first start without the user's folder", true, true, false, 0},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // Both values are written while the files can still be changed; the folder is removed and
        // the files are locked only afterwards.
        setMachine("Folder", "MySQLDatabase\\old.example");
        setUser("DiaryUser", "Anna");
        if (!r.userFolderThere)
            ASSERT_TRUE(QDir(userFolder()).removeRecursively());
        // Read before the lock and the log-on, so the comparison at the end covers every byte of
        // the file and not just the one setting.
        const QByteArray machineBefore = contents(machineFile());
        const QByteArray userBefore = r.userFolderThere ? contents(userFile()) : QByteArray();
        if (!r.machineWritable)
            makeReadOnly(machineFile());
        if (!r.userWritable)
            makeReadOnly(userFile());
        // Runs at the end of each round, also when a fatal check leaves the test early. Without it
        // the next round could not store its starting values in a file still locked.
        const auto writable = qScopeGuard([&] {
            for (const QString& f : {machineFile(), userFile()})
                QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        MsgBoxScript boxes;
        frmLogonMySQL d;
        d.Tag = "MySQLDatabase";
        fill(d, "new.example", "Ångström & Søn's", "Bob", "pw");
        child<QPushButton>(d, "cmdContinue")->click();
        // QStringList(n, text) is a list of n equal entries: none for the first start, two when
        // both files are locked.
        EXPECT_EQ(titles(boxes.shown()), QStringList(r.told, "Settings Not Saved"));
        for (const auto& c : boxes.shown())
            EXPECT_FALSE(c.prompt.contains("5000")) << c.prompt.toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(qv::gstrDbServer, "new.example");
        EXPECT_EQ(qv::gstrDbName, "Ångström & Søn's");
        EXPECT_EQ(qv::gstrCurrentUser, "Bob");
        EXPECT_EQ(machine("Folder"), r.machineWritable ? "MySQLDatabase\\new.example" : "MySQLDatabase\\old.example");
        if (!r.machineWritable)
            EXPECT_EQ(contents(machineFile()), machineBefore);
        // The last row comes to the else branch as well: its user folder was removed, so reading
        // Bob back shows that it was made again.
        if (!r.userWritable)
            EXPECT_EQ(contents(userFile()), userBefore);
        else
            EXPECT_EQ(user("DiaryUser"), "Bob");
    }
}

TEST_F(LogonDialog, LoadFillsTheDatabaseAndUserFromTheSettingsAndFocusesThePassword)
{
    setMachine("Database", "quorvia");
    setUser("DiaryUser", "Anna");
    frmLogonMySQL d;
    d.show();
    EXPECT_EQ(child<QLineEdit>(d, "txtDatabase")->text(), "quorvia");
    EXPECT_EQ(child<QLineEdit>(d, "txtUser")->text(), "Anna");
    // The dialog's own focusWidget is asked, which does not depend on the window being the active
    // one on the desktop.
    EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "txtPassword"));
    EXPECT_EQ(child<QLineEdit>(d, "txtPassword")->echoMode(), QLineEdit::Password);
    d.hide();
}

TEST_F(LogonDialog, AnEmptyPasswordEndsTheProgramWithoutWritingAnything)
{
    setMachine("Folder", "MySQLDatabase\\db.example");
    frmLogonMySQL d;
    d.Tag = "MySQLDatabase";
    // Everything but the password is filled in, so the empty password alone is the reason for
    // ending.
    fill(d, "other.example", "quorvia", "Bob", "");
    MsgBoxScript boxes;
    // The end of the program is thrown as an exception, which passes out through click() to this
    // check.
    EXPECT_THROW(child<QPushButton>(d, "cmdContinue")->click(), vb::ProgramEnded);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(machine("Folder"), "MySQLDatabase\\db.example");
    // Neither setting was stored beforehand, so an empty answer means that the click wrote
    // nothing. Folder, which was stored, has to keep its old server.
    EXPECT_EQ(machine("Database"), "");
    EXPECT_EQ(user("DiaryUser"), "");
}

} // namespace
