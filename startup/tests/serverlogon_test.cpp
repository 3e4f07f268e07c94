// Log-on to a database server: the connection strings built for MySQL and SQL Server,
// and the log-on against a real MariaDB server with the roles "qvadmin" and "qvuser".
#include "startupenv.h"

#include "datamodel/schema.h"
#include "platform/adodb/connstring.h"
#include "platform/adodb/saveroad.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/ownserver.h"
#include "testsupport/testenv.h"

#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace qvtest;

namespace {

// Passwords holding the characters that end or quote a value in a connection string.
const QString UserPassword = "us;er'pw";
const QString AdminPassword = "ad;min'pw";

TEST(ServerConnectionStrings, HoldTheTypedValuesWholeAndNeverThePassword)
{
    const struct {
        QString database, server;
    } cases[] = {
        {"quorvia", "db.example"},
        {"quorvia", "127.0.0.1:3307"},
        {"my;db'{x}", "db.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        const auto my = adodb::ConnectionInfo::parse(qv::MySqlConnectionString(c.database, c.server, "qvuser"));
        EXPECT_EQ(my.backend, adodb::Backend::MySql);
        EXPECT_EQ(my.database, c.database);
        EXPECT_EQ(my.server, c.server);
        EXPECT_EQ(my.user, "qvuser");
        EXPECT_TRUE(my.password.isEmpty());
    }
    const QString ms = qv::SqlServerConnectionString("quorvia", "sql.example\\office", "qvadmin");
    EXPECT_EQ(ms, "Provider=SQLOLEDB.1;User ID=qvadmin;Initial Catalog=quorvia;Data Source=sql.example\\office");
    const auto info = adodb::ConnectionInfo::parse(ms);
    EXPECT_EQ(info.backend, adodb::Backend::SqlServer);
    EXPECT_EQ(info.user, "qvadmin");
    EXPECT_EQ(info.database, "quorvia");
    EXPECT_EQ(info.host, "sql.example\\office");
    const QString odbc = adodb::freeTdsConnectString(info);
    EXPECT_TRUE(odbc.contains("UID=qvadmin;")) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains("DATABASE=quorvia;")) << odbc.toStdString();
}

TEST(ServerConnectionStrings, TheFolderSettingNamesTheBackEndAndTheServer)
{
    const struct {
        QString folder;
        qv::FolderForm form;
        QString server;
    } cases[] = {
        {"MySQLDatabase\\db.example", qv::FolderForm::MySql, "db.example"},
        {"mysqldatabase\\10.0.0.5", qv::FolderForm::MySql, "10.0.0.5"},
        {"MySQLDatabase", qv::FolderForm::MySql, "MySQLDatabase"},
        {"MSSQLDatabase\\sql\\office", qv::FolderForm::SqlServer, "sql\\office"},
        {"/home/anna/Quorvia", qv::FolderForm::DataFile, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::FolderKind(c.folder), c.form) << c.folder.toStdString();
        if (c.form != qv::FolderForm::DataFile)
            EXPECT_EQ(qv::FolderServerName(c.folder), c.server) << c.folder.toStdString();
    }
}

class SqlServerLogon : public StartupEnv {};

TEST_F(SqlServerLogon, TypedValuesThatWouldChangeTheConnectionAreRefusedLikeABadLogOn)
{
    setMachine("Folder", "MSSQLDatabase\\sql.example");
    setUser("DiaryUser", "Anna");
    MsgBoxScript boxes;
    ModalScript modals;
    for (int i = 0; i < 3; ++i)
        modals.expect("frmLogonMySQL", [](QDialog& d) {
            child<QLineEdit>(d, "txtDatabase")->setText("quorvia;Data Source=elsewhere.example");
            child<QLineEdit>(d, "txtPassword")->setText("pw");
            child<QPushButton>(d, "cmdContinue")->click();
        });
    EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Unknown Host", "Unknown Host"}));
    EXPECT_EQ(qv::gBackend, adodb::Backend::SqlServer);
}

// The throwaway MariaDB server, reached as its administrator, and the name of a database
// of the test's own, dropped afterwards.
class OnMariaDb : public StartupEnv {
protected:
    void SetUp() override
    {
        StartupEnv::SetUp();
        const auto s = findServer();
        if (HasFatalFailure())
            return;
        if (!s) {
            if (qvtest::mariaDbRequired())
                FAIL() << "no MariaDB server (QV_TEST_MARIADB)";
            GTEST_SKIP() << "no MariaDB server (QV_TEST_MARIADB)";
        }
        server = *s;
        database = QStringLiteral("qvlogon_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", adminName);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    void TearDown() override
    {
        if (QSqlDatabase::contains(adminName)) {
            admin({"DROP DATABASE IF EXISTS " + database});
            QSqlDatabase::database(adminName).close();
        }
        QSqlDatabase::removeDatabase(adminName);
        StartupEnv::TearDown();
    }

    // The throwaway server that the test command started.
    virtual std::optional<MariaDbServer> findServer() { return qvtest::mariaDbServer(); }

    void admin(const QStringList& statements)
    {
        QSqlQuery q(QSqlDatabase::database(adminName));
        for (const QString& sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    QString serverAddress() const { return server.host + ":" + QString::number(server.port); }

    // The log-on dialog answered: the user name and password typed, and the server when given.
    static ModalScript::Driver answer(const QString& userName, const QString& password,
                                      const QString& serverTyped = QString())
    {
        return [=](QDialog& d) {
            if (!serverTyped.isEmpty())
                child<QLineEdit>(d, "txtServer")->setText(serverTyped);
            child<QLineEdit>(d, "txtUser")->setText(userName);
            child<QLineEdit>(d, "txtPassword")->setText(password);
            child<QPushButton>(d, "cmdContinue")->click();
        };
    }

    // Neither password is in the connection string or a settings file.
    void expectNoPasswordKept() const
    {
        for (const QString& secret : {UserPassword, AdminPassword}) {
            EXPECT_FALSE(qv::gstrConnection.contains(secret));
            EXPECT_FALSE(contents(machineFile()).contains(secret.toUtf8()));
            EXPECT_FALSE(contents(userFile()).contains(secret.toUtf8()));
        }
    }

    const QString adminName = "qv-logon-admin";
    MariaDbServer server;
    QString database;
};

class ServerLogon : public OnMariaDb {
protected:
    void SetUp() override
    {
        OnMariaDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        admin({createDatabaseStatement(database)});
        // Other tests may run at the same time: the roles are made idempotently.
        for (const auto& [role, password] : {std::pair{QString("qvadmin"), AdminPassword},
                                              std::pair{QString("qvuser"), UserPassword}}) {
            const QString quoted = "'" + QString(password).replace("'", "''") + "'";
            admin({"CREATE USER IF NOT EXISTS '" + role + "'@'%' IDENTIFIED BY " + quoted,
                   "ALTER USER '" + role + "'@'%' IDENTIFIED BY " + quoted,
                   "GRANT ALL PRIVILEGES ON " + database + ".* TO '" + role + "'@'%'"});
        }
        admin({"USE " + database});
        admin(qvdm::createStatements(adodb::Backend::MySql));
        admin({"INSERT INTO DiaryUsers (Who, DTG) VALUES ('Anna', NOW()), ('Bob', NOW())"});
        usedMachine("MySQLDatabase\\" + serverAddress());
        setMachine("Database", database);
    }

    void expectConnected() const
    {
        EXPECT_EQ(qv::gBackend, adodb::Backend::MySql);
        EXPECT_EQ(qv::gstrQuoteOpen, "`");
        EXPECT_EQ(qv::gstrSqlDelim, "'");
        EXPECT_EQ(qv::gstrDataSource, "MySQLDatabase\\" + serverAddress());
        EXPECT_TRUE(frmCompanies::isLoaded());
        expectNoPasswordKept();
    }
};

TEST_F(ServerLogon, AGoodLogOnOpensTheDatabaseWithThePasswordHandedOverApart)
{
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", [this](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "txtServer")->text(), serverAddress());
        EXPECT_EQ(child<QLineEdit>(d, "txtDatabase")->text(), database);
        EXPECT_EQ(child<QLineEdit>(d, "txtUser")->text(), "Anna");
        answer("Anna", UserPassword)(d);
    });
    qv::InitialiseDataConnection();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(qv::gstrDbRole, "qvuser");
    EXPECT_EQ(qv::gstrCurrentUser, "Anna");
    expectConnected();
}

TEST_F(ServerLogon, TheAdministratorLogsOnAsQvadminAndTheDiaryUserStays)
{
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", answer("Admin", AdminPassword));
    qv::InitialiseDataConnection();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(qv::gstrDbRole, "qvadmin");
    EXPECT_EQ(user("DiaryUser"), "Anna");
    expectConnected();
}

TEST_F(ServerLogon, AWrongPasswordTwiceThenTheRightOne)
{
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", answer("Anna", "wrong"));
    modals.expect("frmLogonMySQL", answer("Anna", "wrong again"));
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword));
    qv::InitialiseDataConnection();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Access Denied", "Access Denied"}));
    EXPECT_EQ(boxes.last().prompt, "Unsuccessful connection. Check the username/password and try again");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    expectConnected();
}

TEST_F(ServerLogon, AThirdRefusalEndsTheProgramWithoutAMessageOfItsOwn)
{
    MsgBoxScript boxes;
    ModalScript modals;
    for (int i = 0; i < 3; ++i)
        modals.expect("frmLogonMySQL", answer("Anna", "wrong"));
    EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Access Denied", "Access Denied"}));
}

TEST_F(ServerLogon, AnUnknownHostAndAServerThatRefusesConnectionsAreToldApart)
{
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword, "no-such-host.invalid"));
    modals.expect("frmLogonMySQL", [](QDialog& d) {
        // The server typed last time is offered again.
        EXPECT_EQ(child<QLineEdit>(d, "txtServer")->text(), "no-such-host.invalid");
        answer("Anna", UserPassword, "127.0.0.1:1")(d);
    });
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword, serverAddress()));
    qv::InitialiseDataConnection();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Unknown Host", "Unknown Host"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "Unsuccessful connection. Check the server name and try again");
    EXPECT_EQ(boxes.shown()[1].prompt, "Unsuccessful connection. Check the IP address and try again");
    EXPECT_EQ(machine("Folder"), "MySQLDatabase\\" + serverAddress());
    expectConnected();
}

// Another desktop holds the tables the start reads (as a change to the user-defined fields
// does while it alters the companies' table) past the wait: the start names the server, not
// a data file, and offers Retry, which starts the program once the tables are let go.
TEST_F(ServerLogon, ALongSaveElsewhereAtStartUpNamesTheServerAndRetryStarts)
{
    const QString colleagueName = "qv-logon-colleague";
    {
        QSqlDatabase colleague = QSqlDatabase::addDatabase("QMYSQL", colleagueName);
        colleague.setHostName(server.host);
        colleague.setPort(server.port);
        colleague.setUserName(server.user);
        colleague.setPassword(server.password);
        colleague.setDatabaseName(database);
        ASSERT_TRUE(colleague.open()) << colleague.lastError().text().toStdString();
        QSqlQuery lock(colleague);
        ASSERT_TRUE(lock.exec("LOCK TABLES DiaryUsers WRITE, Company WRITE")) << lock.lastError().text().toStdString();
    }
    const auto letGo = [&] {
        if (!QSqlDatabase::contains(colleagueName))
            return;
        QSqlDatabase::database(colleagueName).close();
        QSqlDatabase::removeDatabase(colleagueName);
    };
    const auto atEnd = qScopeGuard(letGo);
    const LockWaitFor shortWait(LongSave::ShortWait);
    MsgBoxScript boxes({vb::vbRetry});
    boxes.whileShown([&](const vb::MsgBoxCall&) { letGo(); });
    ModalScript modals;
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword));
    qv::InitialiseDataConnection();
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
    EXPECT_EQ(boxes.last().prompt, "The server '" + server.host + ":" + QString::number(server.port)
                                       + "' is busy: another desktop holds the entries this needs while it saves a "
                                         "change to them, and Quorvia can start only when it is done.\r\n\r\nClick "
                                         "Retry to try again, or Cancel to close Quorvia.");
    EXPECT_EQ(boxes.last().buttons, vb::vbRetryCancel | vb::vbExclamation);
    EXPECT_EQ(qv::gstrCurrentUser, "Anna");
    expectConnected();
}

// A listener on 127.0.0.1 that takes connections and never speaks MariaDB: it closes each
// one at once ("close"), or holds it without a word ("silent"). It runs on a thread of the
// test's own, listening before it is made, so no program has to start for it.
class MuteListener {
public:
    explicit MuteListener(const char* mode) : m_close(std::string(mode) == "close")
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_socket, 8) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    return;   // the listening socket was shut down
                if (m_close)
                    ::close(c);
                else
                    m_held.push_back(c);
            }
        });
    }
    ~MuteListener()
    {
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (const int c : m_held)
            ::close(c);
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port = 0;

private:
    const bool m_close;
    int m_socket = -1;
    std::vector<int> m_held;
    std::thread m_thread;
};

TEST_F(ServerLogon, AnAddressThatNeverSpeaksMariaDbIsAnUnknownHostAndTheLogOnAgainNeverALocalFile)
{
    // The client gives up on a silent listener after its connect wait (15 s).
    MuteListener closing("close"), silent("silent");
    ASSERT_NE(closing.port, 0);
    ASSERT_NE(silent.port, 0);
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword, "127.0.0.1:" + QString::number(closing.port)));
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword, "127.0.0.1:" + QString::number(silent.port)));
    modals.expect("frmLogonMySQL", answer("Anna", UserPassword, serverAddress()));
    qv::InitialiseDataConnection();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Unknown Host", "Unknown Host"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "Unsuccessful connection. Check the IP address and try again");
    EXPECT_EQ(modals.shown(), (QStringList{"frmLogonMySQL", "frmLogonMySQL", "frmLogonMySQL"}));
    EXPECT_EQ(machine("Folder"), "MySQLDatabase\\" + serverAddress());
    EXPECT_FALSE(QFileInfo::exists(commonFolder() + "/QVData.dat"));
    expectConnected();
}

TEST_F(ServerLogon, AFailureOfNoKnownKindEndsTheProgramInsteadOfGoingOnUnconnected)
{
    // A database the role may use but that does not exist: the server says "Unknown database".
    admin({"GRANT ALL PRIVILEGES ON `qvnosuch%`.* TO 'qvuser'@'%'"});
    MsgBoxScript boxes;
    ModalScript modals;
    modals.expect("frmLogonMySQL", [](QDialog& d) {
        child<QLineEdit>(d, "txtDatabase")->setText("qvnosuchdb");
        answer("Anna", UserPassword)(d);
    });
    EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
    ASSERT_EQ(titles(boxes.shown()), QStringList{"InitialiseDataConnection"});
    EXPECT_FALSE(boxes.last().prompt.contains(UserPassword));
    EXPECT_FALSE(frmCompanies::isLoaded());
}

// The team set-up script on a server of the test's own: the accounts qvadmin and qvuser are
// the server's, and the other tests give them rights on databases of their own.
class TeamSetUp : public OnMariaDb {
protected:
    struct Run {
        int exitCode = -1;
        QString said;   // standard output and errors
    };

    std::optional<MariaDbServer> findServer() override
    {
        if (!qvtest::mariaDbServer())
            return std::nullopt;
        return own.start();
    }

    // The script run as the README says, its passwords given in the environment (those left
    // empty are not set). It runs in a session of its own, without a terminal: a password it
    // asks for that is not given ends it with a message.
    Run setUp(const QString& databaseName, const QString& dbaPassword, const QString& adminPassword,
              const QString& userPassword, const QString& serverName = QString())
    {
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_BUILD_DIR", QStringLiteral(QV_PROGRAM_DIR "/.."));
        for (const auto& [name, value] : {std::pair{QString("QV_DBA_PASSWORD"), dbaPassword},
                                          std::pair{QString("QV_QVADMIN_PASSWORD"), adminPassword},
                                          std::pair{QString("QV_QVUSER_PASSWORD"), userPassword}}) {
            env.remove(name);
            if (!value.isEmpty())
                env.insert(name, value);
        }
        setup.setProcessEnvironment(env);
        setup.setStandardInputFile(QProcess::nullDevice());
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start("setsid", {"--wait", QStringLiteral(QV_SOURCE_DIR "/scripts/mariadb-team-setup"),
                               serverName.isEmpty() ? serverAddress() : serverName, server.user, databaseName});
        EXPECT_TRUE(setup.waitForFinished(-1));
        return {setup.exitCode(), QString::fromUtf8(setup.readAll())};
    }

    // Whether `role` logs on to `databaseName` with `password`.
    bool logsOn(const QString& role, const QString& password, const QString& databaseName) const
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "qv-logon-role");
            db.setHostName(server.host);
            db.setPort(server.port);
            db.setUserName(role);
            db.setPassword(password);
            db.setDatabaseName(databaseName);
            ok = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase("qv-logon-role");
        return ok;
    }

    QStringList databases()
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(adminName));
        EXPECT_TRUE(q.exec("SELECT schema_name FROM information_schema.schemata ORDER BY schema_name"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    qvtest::OwnServer own;
};

// The README's road for a team: the set-up script prepares the server (database, tables,
// the accounts qvadmin and qvuser), the administrator's desktop logs on as admin and adds
// the diary users, and a person's desktop logs on with the person's own name.
TEST_F(TeamSetUp, PreparesAServerThatEachDesktopLogsOnTo)
{
    {
        const Run run = setUp(database, server.password, AdminPassword, UserPassword);
        ASSERT_EQ(run.exitCode, 0) << run.said.toStdString();
        // No password is repeated back.
        for (const QString& secret : {server.password, AdminPassword, UserPassword})
            EXPECT_FALSE(run.said.contains(secret)) << run.said.toStdString();
        // The database compares text in the Unicode order, as the data file does.
        QSqlQuery q(QSqlDatabase::database(adminName));
        ASSERT_TRUE(q.exec("SELECT default_collation_name FROM information_schema.schemata WHERE schema_name = '"
                           + database + "'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "utf8mb4_unicode_520_ci");
    }
    const auto pointAtServer = [this] {
        // A desktop as the README leaves it: "Folder" names the server, nothing else is set.
        QFile::remove(userFile());
        QFile::remove(machineFile());
        setMachine("UpdateChecked", QLocale::system().toString(vb::Date(), qv::ShortDateFormat()));
        setMachine("Folder", "MySQLDatabase\\" + serverAddress());
    };
    const auto typed = [this](const QString& userName, const QString& password) {
        return [=, this](QDialog& d) {
            EXPECT_EQ(child<QLineEdit>(d, "txtServer")->text(), serverAddress());
            child<QLineEdit>(d, "txtDatabase")->setText(database);
            answer(userName, password)(d);
        };
    };

    // The administrator's desktop: admin, the qvadmin password; the first start's options
    // dialog adds Ann, Bob and Cy, and Change User makes Ann this desktop's diary user.
    pointAtServer();
    {
        MsgBoxScript boxes({vb::vbOK, vb::vbYes, vb::vbOK});
        ModalScript modals;
        modals.expect("frmLogonMySQL", typed("admin", AdminPassword));
        modals.expect("frmDiaryOptions", [](QDialog& d) {
            auto* box = child<QLineEdit>(d, "txtNewFieldName");
            auto* add = child<QPushButton>(d, "cmdAdd");
            ASSERT_TRUE(add->isVisible());
            for (const QString name : {"Ann", "Bob", "Cy"}) {
                QApplication::setActiveWindow(&d);
                box->setFocus(Qt::MouseFocusReason);
                box->setText(name);
                add->click();
            }
            auto* list = child<QListWidget>(d, "ctUser");
            list->setCurrentItem(list->findItems("Ann", Qt::MatchExactly).value(0));
            list->setFocus(Qt::MouseFocusReason);
            child<QPushButton>(d, "cmdEdit")->click();
            child<QPushButton>(d, "cmdClose")->click();
        });
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Set Diary Options", "Confirm Change User", "User Changed"}));
        EXPECT_EQ(modals.shown(), (QStringList{"frmLogonMySQL", "frmDiaryOptions"}));
        EXPECT_EQ(qv::gstrDbRole, "qvadmin");
        EXPECT_EQ(qv::gstrCurrentUser, "Ann");
        EXPECT_EQ(user("DiaryUser"), "Ann");
        EXPECT_TRUE(frmCompanies::isLoaded());
        // qvadmin changes the user-defined fields: a column of the company table.
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        EXPECT_NO_THROW(cn.execute("ALTER TABLE Company ADD Extra1 VARCHAR(10)"));
        EXPECT_NO_THROW(cn.execute("ALTER TABLE Company DROP COLUMN Extra1"));
        cn.close();
    }
    releaseMainWindow();

    // Bob's desktop: his own name and the qvuser password, and nothing more to answer.
    pointAtServer();
    {
        MsgBoxScript boxes;
        ModalScript modals;
        modals.expect("frmLogonMySQL", typed("Bob", UserPassword));
        qv::InitialiseDataConnection();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(qv::gstrDbRole, "qvuser");
        EXPECT_EQ(qv::gstrCurrentUser, "Bob");
        EXPECT_EQ(user("DiaryUser"), "Bob");
        EXPECT_EQ(machine("Database"), database);
        EXPECT_TRUE(frmCompanies::isLoaded());
        expectNoPasswordKept();
    }
    // qvuser writes records but does not change the tables' design.
    const adodb::WriteOffTheSaveRoad own("the test's own rows");
    adodb::Connection cn;
    qv::OpenDataConnection(cn);
    cn.execute("INSERT INTO Company (Company, DTG) VALUES (?, ?)", {QString("Łódź Ltd"), vb::Now()});
    EXPECT_THROW(cn.execute("ALTER TABLE Company ADD Extra1 VARCHAR(10)"), vb::VbError);
    cn.close();
}

// The administrator's password is tried before the two new ones are asked for: a wrong one,
// or a server out of reach, is told at once.
TEST_F(TeamSetUp, LogsOnBeforeItAsksTheOtherPasswords)
{
    const struct {
        QString serverName, dbaPassword, told;
    } cases[] = {
        {"", "wrong", "Access denied"},
        {"127.0.0.1:1", server.password, "Can't connect"},
    };
    for (const auto& k : cases) {
        const Run run = setUp(database, k.dbaPassword, "", "", k.serverName);
        SCOPED_TRACE(run.said.toStdString());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.said.contains("Could not log on to "));
        EXPECT_TRUE(run.said.contains(k.told));
        EXPECT_FALSE(run.said.contains("No terminal to ask"));
    }
    // A wrong password may be an anonymous account taken before the administrator's.
    EXPECT_TRUE(setUp(database, "wrong", "", "").said.contains("DROP USER ''@'HOST';"));
    EXPECT_FALSE(databases().contains(database));
}

// An account taken before qvadmin@% and qvuser@% on the machine it names (an anonymous one,
// or qvadmin or qvuser for one machine) would refuse the new passwords there: the script
// names each one with the statement that removes it, and makes nothing.
TEST_F(TeamSetUp, StopsAtAccountsTakenBeforeTheTeamsAndSaysWhatToRun)
{
    const struct {
        QStringList accounts;
        QString told, listed;
    } cases[] = {
        {{"''@'localhost'", "''@'office-pc'"},
         "anonymous accounts",
         "  DROP USER ''@'localhost';\n  DROP USER ''@'office-pc';\n"},
        // The test's server takes a client at 127.0.0.1 for that host, not for localhost.
        {{"'qvuser'@'127.0.0.1'", "'qvadmin'@'localhost'"},
         "accounts qvadmin or qvuser for particular machines",
         "  DROP USER 'qvadmin'@'localhost';\n  DROP USER 'qvuser'@'127.0.0.1';\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.told.toStdString());
        for (const QString& account : k.accounts)
            admin({"CREATE USER " + account + " IDENTIFIED BY 'an older password'"});
        const Run run = setUp(database, server.password, AdminPassword, UserPassword);
        EXPECT_EQ(run.exitCode, 1) << run.said.toStdString();
        EXPECT_TRUE(run.said.contains(k.told)) << run.said.toStdString();
        EXPECT_TRUE(run.said.contains(k.listed)) << run.said.toStdString();
        EXPECT_FALSE(run.said.contains("may log on from any machine"));
        EXPECT_FALSE(databases().contains(database));
        EXPECT_FALSE(logsOn("qvuser", UserPassword, database));

        // Once they are removed as told, the script goes on.
        for (const QString& account : k.accounts)
            admin({"DROP USER " + account});
        const Run again = setUp(database, server.password, AdminPassword, UserPassword);
        EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
        EXPECT_TRUE(logsOn("qvuser", UserPassword, database));
        admin({"DROP DATABASE " + database, "DROP USER 'qvadmin'@'%'", "DROP USER 'qvuser'@'%'"});
    }
}

// Whatever else keeps an account out once its password is set is told, not taken for success.
TEST_F(TeamSetUp, SaysSoWhenTheServerStillRefusesAnAccount)
{
    ASSERT_EQ(setUp(database, server.password, AdminPassword, UserPassword).exitCode, 0);
    admin({"ALTER USER 'qvuser'@'%' ACCOUNT LOCK"});
    const Run run = setUp(database, server.password, AdminPassword, UserPassword);
    EXPECT_EQ(run.exitCode, 1) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains("qvuser cannot log on to " + database)) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains("locked")) << run.said.toStdString();
    EXPECT_FALSE(run.said.contains("may log on from any machine"));
    EXPECT_FALSE(run.said.contains(UserPassword));

    admin({"ALTER USER 'qvuser'@'%' ACCOUNT UNLOCK"});
    EXPECT_EQ(setUp(database, server.password, AdminPassword, UserPassword).exitCode, 0);
}

// On the server's own machine, localhost with the port: the script reaches the server there
// over TCP, and so does the desktop where the server is typed as the script says, whatever
// characters the passwords hold.
TEST_F(TeamSetUp, LocalhostWithThePortAndPasswordsOfAnyCharacters)
{
    const QString typed = "localhost:" + QString::number(server.port);
    const QString adminPassword = "-Søn's \"pw\" \\ $HOME `id` #;% ";
    const QString userPassword = "Ångström & Søn's \\" + QString(200, 'x');
    const Run run = setUp(database, server.password, adminPassword, userPassword, typed);
    ASSERT_EQ(run.exitCode, 0) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains("Server Name or IP Address  " + typed)) << run.said.toStdString();
    admin({"INSERT INTO " + database + ".DiaryUsers (Who, DTG) VALUES ('Bob', NOW())"});

    for (const auto& [userName, password, role] : {std::tuple{QString("Bob"), userPassword, QString("qvuser")},
                                                    std::tuple{QString("admin"), adminPassword, QString("qvadmin")}}) {
        SCOPED_TRACE(role.toStdString());
        QFile::remove(userFile());
        QFile::remove(machineFile());
        setMachine("UpdateChecked", QLocale::system().toString(vb::Date(), qv::ShortDateFormat()));
        setMachine("Folder", "MySQLDatabase\\" + typed);
        setUser("DiaryUser", "Bob");
        MsgBoxScript boxes;
        ModalScript modals;
        modals.expect("frmLogonMySQL", [&, userName = userName, password = password](QDialog& d) {
            EXPECT_EQ(child<QLineEdit>(d, "txtServer")->text(), typed);
            child<QLineEdit>(d, "txtDatabase")->setText(database);
            answer(userName, password)(d);
        });
        qv::InitialiseDataConnection();
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
        EXPECT_EQ(qv::gstrDbRole, role);
        EXPECT_TRUE(frmCompanies::isLoaded());
        releaseMainWindow();
    }
}

// One pair of server accounts serves one database: a second team's database on the same
// server is refused, and the first team keeps its passwords and its database to itself.
TEST_F(TeamSetUp, RefusesASecondDatabaseForTheSameServerAccounts)
{
    ASSERT_EQ(setUp(database, server.password, AdminPassword, UserPassword).exitCode, 0);
    // Run again on the same database (its name in other capitals), it sets the passwords anew.
    ASSERT_EQ(setUp(database.toUpper(), server.password, AdminPassword, UserPassword).exitCode, 0);

    const QString second = database + "_b";
    const Run run = setUp(second, server.password, "other admin pw", "other user pw");
    EXPECT_EQ(run.exitCode, 1) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains("already hold rights on another database")) << run.said.toStdString();
    // The name as the grant holds it: "_" escaped, as it would match any character.
    const QString granted = QString(database).replace("_", "\\_");
    for (const QString role : {"qvadmin", "qvuser"})
        EXPECT_TRUE(run.said.contains(QString("  REVOKE ALL PRIVILEGES ON `%1`.* FROM '%2'@'%';").arg(granted, role)))
            << run.said.toStdString();
    EXPECT_FALSE(databases().contains(second));
    EXPECT_TRUE(logsOn("qvuser", UserPassword, database));
    EXPECT_TRUE(logsOn("qvadmin", AdminPassword, database));
    EXPECT_FALSE(logsOn("qvuser", "other user pw", database));

    // The first database given up as told, the second is made.
    for (const QString role : {"qvadmin", "qvuser"})
        admin({QString("REVOKE ALL PRIVILEGES ON `%1`.* FROM '%2'@'%'").arg(granted, role)});
    const Run made = setUp(second, server.password, "other admin pw", "other user pw");
    EXPECT_EQ(made.exitCode, 0) << made.said.toStdString();
    EXPECT_TRUE(logsOn("qvuser", "other user pw", second));
    EXPECT_FALSE(logsOn("qvuser", "other user pw", database));
    admin({"DROP DATABASE IF EXISTS " + second});
}

} // namespace
