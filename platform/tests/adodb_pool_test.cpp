// Idle connections kept for reuse: what a reused connection must see and must not keep,
// on both back ends, and a server session that dies under an open company list.

#include "adodb_fixture.h"
#include "platform/adodb/lockwait.h"
#include "testsupport/longsave.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

using adodb::Connection;
using adodb::LockType;
using adodb::Recordset;

namespace {

long long realOpens() { return adodb::poolDiagnostics().realOpens; }

class PoolTest : public qvtest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeSmallSchema();
        addCompanies(40);
        adodb::releaseIdleConnections();
    }
    void TearDown() override
    {
        adodb::releaseIdleConnections();
        BackendTest::TearDown();
    }

    QString townOf(Connection& c, int id)
    {
        Recordset rs = c.openRecordset("SELECT Town FROM Company WHERE CompanyId = ?", LockType::ReadOnly, {id});
        return rs.fields(0).value().toString();
    }
};

TEST_P(PoolTest, ReopeningOneConnectionReusesItsDatabaseAndNothingElseDoes)
{
    const long long before = realOpens();
    for (int i = 0; i < 3; ++i) {
        Connection c = connect();
        EXPECT_EQ(townOf(c, 1), "Leeds");
    }
    EXPECT_EQ(realOpens(), before + 1);
    EXPECT_EQ(adodb::poolDiagnostics().idle, 1);

    // Two open at once are two databases; both are taken back afterwards.
    {
        Connection a = connect();
        Connection b = connect();
        EXPECT_EQ(townOf(b, 2), "Leeds");
    }
    EXPECT_EQ(realOpens(), before + 2);
    {
        Connection a = connect();
        Connection b = connect();
    }
    EXPECT_EQ(realOpens(), before + 2);

    // Another connection text, or the log-on given apart, is another database.
    if (onFile()) {
        const QString copy = dir.filePath("Copy.dat");
        ASSERT_TRUE(QFile::copy(path, copy));
        Connection c;
        c.open(qvtest::fileConnectionString(copy));
        EXPECT_EQ(realOpens(), before + 3);
    } else {
        Connection c;
        c.open(connectionString(), server->user, server->password);
        EXPECT_EQ(realOpens(), before + 3);
        c.close();
        // A wrong password never gets the session that the right one opened.
        Connection wrong;
        EXPECT_ADO_ERROR(wrong.open(connectionString(), server->user, server->password + "x"), "Access denied");
    }
}

TEST_P(PoolTest, AReusedConnectionComesBackCleanAndSeesOtherUsersWork)
{
    {
        // Left with a transaction open and a statement half read: both are ended.
        Connection c = connect();
        c.beginTrans();
        c.execute("UPDATE Company SET Town = 'York' WHERE CompanyId = 1");
        Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY Company", LockType::ReadOnly);
        rs.moveNext();
    }
    const long long before = realOpens();
    Connection c = connect();
    EXPECT_EQ(realOpens(), before);
    EXPECT_EQ(c.transactionLevel(), 0);
    EXPECT_EQ(townOf(c, 1), "Leeds");
    c.close();

    // Another user's committed change is seen at the next open; nothing holds it back.
    {
        Connection other;
        other.open(onFile() ? connectionString() : serverConnectionString(database));
        other.execute("UPDATE Company SET Town = 'Ripon' WHERE CompanyId = 2");
    }
    Connection again = connect();
    EXPECT_EQ(townOf(again, 2), "Ripon");

    // A change of a session setting is never handed on: the next open is a new session.
    {
        Connection d = connect();
        d.execute(onFile() ? "PRAGMA foreign_keys=OFF" : "SET SESSION foreign_key_checks=0");
    }
    Connection fresh = connect();
    EXPECT_ADO_ERROR(fresh.execute("INSERT INTO Contact (CompanyId, Name) VALUES (?, ?)", {9999, "Ann"}),
                     "related record is required");
}

// Which statements keep a session out of the pool: those that change its settings, locks,
// attached files or temporary tables, however they are spaced or cased; a data change
// that merely mentions SET does not.
TEST_P(PoolTest, OnlyAStatementThatChangesTheSessionKeepsItOutOfThePool)
{
    struct Case {
        const char* sql;
        bool changes;
    };
    const std::vector<Case> cases = onFile()
        ? std::vector<Case>{{" \n\tpragma cache_size=2000", true},
                            {"CREATE\n  TEMPORARY TABLE qv_t1 (x INTEGER)", true},
                            {"create temp table qv_t2 (x INTEGER)", true},
                            {"UPDATE Company SET Town = Town WHERE CompanyId = 1", false},
                            {"  SELECT count(*) FROM Company", false},
                            {"CREATE TABLE qv_t3 (x INTEGER)", false}}
        : std::vector<Case>{{" \n\tset session sql_big_selects=1", true},
                            {"Create Temporary Table qv_t1 (x INT)", true},
                            {"UPDATE Company SET Town = Town WHERE CompanyId = 1", false},
                            {"  SELECT count(*) FROM Company", false}};
    for (const Case& c : cases) {
        { Connection warm = connect(); }
        const long long before = realOpens();
        {
            Connection d = connect();
            d.execute(c.sql);
        }
        Connection next = connect();
        EXPECT_EQ(realOpens(), before + (c.changes ? 1 : 0)) << c.sql;
    }
}

TEST_P(PoolTest, TwoUsersStillConflictOnReusedConnections)
{
    { Connection warm = connect(); Connection warm2 = connect(); }
    const long long before = realOpens();
    Connection a = connect();
    Connection b = connect();
    EXPECT_EQ(realOpens(), before);
    Recordset ra = a.openRecordset("SELECT * FROM Company WHERE CompanyId = 3", LockType::Optimistic);
    Recordset rb = b.openRecordset("SELECT * FROM Company WHERE CompanyId = 3", LockType::Optimistic);
    rb.fields("Town").setValue("Hull");
    rb.update();
    ra.fields("Town").setValue("Selby");
    EXPECT_ADO_ERROR(ra.update(), "Row cannot be located for updating");
    ra.cancelUpdate();
    EXPECT_EQ(townOf(a, 3), "Hull");
}

TEST_P(PoolTest, AUserFieldAddedIsSeenByTheCompanyListOnAReusedConnection)
{
    // The company list keeps its own connection open meanwhile.
    Connection kept = connect();
    {
        Connection c = connect();
        Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY Company", LockType::Optimistic);
        EXPECT_THROW(rs.fields("Hobby"), adodb::AdoError);
    }
    EXPECT_THROW(kept.openRecordset("SELECT * FROM Company", LockType::Optimistic).fields("Hobby"), adodb::AdoError);
    {
        Connection c = connect();
        c.execute("ALTER TABLE Company ADD COLUMN Hobby VARCHAR(30)");
        c.execute("UPDATE Company SET Hobby = 'Chess' WHERE CompanyId = 1");
    }
    EXPECT_EQ(kept.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic).fields("Hobby").value(),
              "Chess");
    kept.close();
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
    EXPECT_EQ(rs.fields("Hobby").value().toString(), "Chess");
    rs.close();
    c.close();

    if (!onFile())
        return;
    // Another program changes the design of the data file while a session waits in the pool.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "ALTER TABLE Company ADD COLUMN Pet VARCHAR(30)", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "UPDATE Company SET Pet = 'Cat' WHERE CompanyId = 1", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    Connection d = connect();
    Recordset list = d.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
    EXPECT_EQ(list.fields("Pet").value().toString(), "Cat");
}

INSTANTIATE_TEST_SUITE_P(Backends, PoolTest, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         qvtest::backendName);

// ---------------------------------------------------------------------------------------
// The data file replaced, or its permissions changed, while connections wait in the pool.

class PooledDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        adodb::releaseIdleConnections();
        path = QFileInfo(dir.filePath("QVData.dat")).absoluteFilePath();
        make(path, "Old");
    }
    void TearDown() override { adodb::releaseIdleConnections(); }

    // A data file with one table whose one row names the file.
    static void make(const QString& p, const char* label)
    {
        qvtest::makeEmptyDataFile(p);
        Connection c;
        c.open(qvtest::fileConnectionString(p));
        c.execute("CREATE TABLE Label (Id INTEGER PRIMARY KEY, Name VARCHAR(10))");
        c.execute("INSERT INTO Label (Name) VALUES (?)", {QString::fromLatin1(label)});
    }
    QString label()
    {
        Connection c;
        c.open(qvtest::fileConnectionString(path));
        return c.openRecordset("SELECT Name FROM Label", LockType::ReadOnly).fields(0).value().toString();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(PooledDataFile, AFileReplacedUnderItsNameIsReadAfreshAndTheOldOneLetGo)
{
    EXPECT_EQ(label(), "Old");
    EXPECT_EQ(adodb::poolDiagnostics().idle, 1);
    EXPECT_TRUE(qvtest::holdsFileOpen(path));

    // Replaced behind the program's back (another desktop restoring a backup).
    const QString other = dir.filePath("New.dat");
    make(other, "New");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_EQ(label(), "New");
    EXPECT_FALSE(qvtest::holdsFileOpen(other)) << "the replaced file is still held open";

    // The program empties the pool before it copies over or deletes a file itself.
    adodb::releaseIdleConnections();
    EXPECT_EQ(adodb::poolDiagnostics().idle, 0);
    EXPECT_FALSE(qvtest::holdsFileOpen(path));
    ASSERT_TRUE(QFile::remove(path));
    Connection gone;
    EXPECT_ADO_ERROR(gone.open(qvtest::fileConnectionString(path)), "Could not find file");
}

// A session taken from the pool while another desktop's long save holds the file (which
// it changed since the session went idle) meets the lock once: the save that needs it is
// refused as busy after one wait, not after a wait at the reuse, another at a new open and a
// third at the statement.
TEST_F(PooledDataFile, AReusedSessionMeetsAnotherDesktopsLongSaveOnceOnly)
{
    EXPECT_EQ(label(), "Old");
    // Another desktop's change since the session went idle.
    sqlite3* elsewhere = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &elsewhere), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(elsewhere, "INSERT INTO Label (Name) VALUES ('Elsewhere')", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Waits : adodb::LockWaitObserver {
        int started = 0;
        std::chrono::milliseconds last{-1};
        void waitingForLock(std::chrono::milliseconds waited) override
        {
            if (waited < last || last.count() < 0)
                ++started;
            last = waited;
        }
    } waits;
    adodb::setLockWaitObserver(&waits);
    const auto restore = qScopeGuard([] { adodb::setLockWaitObserver(nullptr); });
    {
        qvtest::LongSave save(path, std::chrono::milliseconds(1200));
        Connection c;
        const auto saveMine = [&] {
            c.open(qvtest::fileConnectionString(path));
            c.execute("UPDATE Label SET Name = 'Mine' WHERE Id = 1");
        };
        EXPECT_ADO_ERROR(saveMine(), "currently locked");
    }
    sqlite3_close(elsewhere);
    EXPECT_EQ(waits.started, 1);
    EXPECT_EQ(label(), "Old");
}

TEST_F(PooledDataFile, AReadOnlyConnectionIsNeverHandedToAWritableOpen)
{
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    {
        Connection c;
        c.open(qvtest::fileConnectionString(path));
        EXPECT_TRUE(c.isReadOnly());
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    Connection c;
    c.open(qvtest::fileConnectionString(path));
    EXPECT_FALSE(c.isReadOnly());
    EXPECT_EQ(c.execute("UPDATE Label SET Name = 'Mine'"), 1);
    c.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    Connection r;
    r.open(qvtest::fileConnectionString(path));
    EXPECT_TRUE(r.isReadOnly());
    EXPECT_ADO_ERROR(r.execute("UPDATE Label SET Name = 'Again'"), "updateable query");
}

// ---------------------------------------------------------------------------------------
// A server session that dies under an open company list.

class ServerSessionTest : public PoolTest {
protected:
    long sessionId(Connection& c)
    {
        return c.openRecordset("SELECT CONNECTION_ID()", LockType::ReadOnly).fields(0).value().toLongLong();
    }
    // Kills a session from a second one, opened first so that the pool keeps what it holds.
    void kill(long id) { admin.execute(QStringLiteral("KILL %1").arg(id)); }
    void openAdmin() { admin.open(serverConnectionString("mysql"), server->user, server->password); }
    Connection admin;
    // Reads every company and saves a town on the first, as a user moving through the list.
    void readOnAndSave(Recordset& list, const QString& town)
    {
        int seen = 0;
        for (list.moveFirst(); !list.eof(); list.moveNext())
            ++seen;
        EXPECT_EQ(seen, 40);
        list.moveFirst();
        list.fields("Town").setValue(town);
        list.update();
    }
};

TEST_P(ServerSessionTest, AKilledSessionIsReplacedAndTheListReadsOnAndSaves)
{
    openAdmin();
    Connection c = connect();
    Recordset list = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
    kill(sessionId(c));
    readOnAndSave(list, "Whitby");
    list.close();
    {
        Connection check = connect();
        EXPECT_EQ(townOf(check, 1), "Whitby");
    }

    // An idle session killed while it waited in the pool is replaced at its first statement.
    const long waiting = [&] {
        Connection w = connect();
        return sessionId(w);
    }();
    kill(waiting);
    const long long before = realOpens();
    Connection next = connect();
    EXPECT_EQ(realOpens(), before);
    EXPECT_EQ(townOf(next, 1), "Whitby");
    EXPECT_NE(sessionId(next), waiting);
    EXPECT_EQ(realOpens(), before + 1);
    next.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {"R41", "C41"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company"), 41);
}

TEST_P(ServerSessionTest, AServerStoppedGivesTheDisconnectedErrorAndOnceStartedAgainIsReconnectedTo)
{
    const QString script = QStringLiteral(QV_SOURCE_DIR "/scripts/mariadb-test-server");
    QTemporaryDir serverDir;
    QProcess start;
    start.start(script, {"start", serverDir.path()});
    // As long as the server takes to start: on a loaded machine that is minutes.
    ASSERT_TRUE(start.waitForFinished(-1));
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    const QStringList spec = QString::fromLatin1(start.readAllStandardOutput()).trimmed().split(':');
    ASSERT_GE(spec.size(), 4);
    struct Stop {
        QString script, dir;
        ~Stop() { QProcess::execute(script, {"stop", dir}); }
    } stop{script, serverDir.path()};
    const QString own = qvtest::mySqlConnectionString(spec[0] + ':' + spec[1], "qvrestart", spec[2], spec.mid(3).join(':'));
    {
        Connection admin;
        admin.open(qvtest::mySqlConnectionString(spec[0] + ':' + spec[1], "mysql", spec[2], spec.mid(3).join(':')));
        admin.execute(qvtest::createDatabaseStatement("qvrestart"));
    }
    Connection c;
    c.open(own);
    c.execute("CREATE TABLE Company (CompanyId INT AUTO_INCREMENT PRIMARY KEY, Company VARCHAR(40), "
              "Town VARCHAR(30)) ENGINE=InnoDB");
    for (int i = 1; i <= 40; ++i)
        c.execute("INSERT INTO Company (Company, Town) VALUES (?, 'Leeds')", {QStringLiteral("C%1").arg(i)});
    Recordset list = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);

    // While the server is down the list cannot read on: the disconnected error.
    ASSERT_EQ(QProcess::execute(script, {"stop", serverDir.path()}), 0);
    EXPECT_ADO_ERROR(list.moveLast(), "Disk or network error.");

    QProcess restart;
    restart.start(script, {"restart", serverDir.path()});
    ASSERT_TRUE(restart.waitForFinished(-1));
    ASSERT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().toStdString();

    readOnAndSave(list, "Ripon");
    list.close();
    c.close();
    Connection check;
    check.open(own);
    EXPECT_EQ(townOf(check, 1), "Ripon");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSessionTest, ::testing::Values(adodb::Backend::MySql), qvtest::backendName);

} // namespace
