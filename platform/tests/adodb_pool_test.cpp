// Idle connections kept for reuse: what a reused connection must see and must not keep,
// on both back ends, and a server session that dies under an open company list or a save.

#include "adodb_fixture.h"
#include "nestedwait.h"
#include "platform/adodb/connection_p.h"
#include "platform/adodb/lockwait.h"
#include "testsupport/longsave.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/ownserver.h"
#include "testsupport/relay.h"
#include "platform/datafault.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <condition_variable>
#include <functional>

using adodb::Connection;
using adodb::LockType;
using adodb::Recordset;

namespace {

long long realOpens() { return adodb::poolDiagnostics().realOpens; }

class PoolTest : public qvtest::SmallSchemaTest {
protected:
    PoolTest() : SmallSchemaTest(40) {}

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

// What a table is comes from the catalogue read once per session: saves as a dialog makes
// them, each on a connection of its own, read it once between them. Another desktop adding a
// user field and removing it, out of this process's sight, is still met as it is.
TEST_P(PoolTest, AReusedSessionKeepsItsCatalogueAndSeesAUserFieldChangedElsewhere)
{
    const auto catalogueReads = [] { return adodb::pool::catalogueReads(); };
    const auto saveAsADialogDoes = [&](const QString& name) {
        adodb::SentSave sent;
        vb::SaveOnce(sent, [&] {
            Connection c = connect();
            c.execute("INSERT INTO Company (Reference, Company, Town) VALUES (?, ?, ?)", {name.left(20), name, "Łódź"});
            return true;
        });
    };
    saveAsADialogDoes("Ångström & Søn's");
    { Connection c = connect(); EXPECT_EQ(townOf(c, 41), "Łódź"); }
    const long long opens = realOpens();
    const long long reads = catalogueReads();
    for (const QString name : {"Ó Súilleabháin", "Zoë", "Bjørn"}) {
        saveAsADialogDoes(name);
        Connection c = connect();
        Recordset rs = c.openRecordset("SELECT * FROM Company WHERE Company = ?", LockType::Optimistic, {name});
        EXPECT_EQ(rs.fields("Town").value().toString(), "Łódź") << name.toStdString();
    }
    EXPECT_EQ(realOpens(), opens);
    EXPECT_EQ(catalogueReads(), reads);

    // Another desktop, on a connection of its own outside the data layer.
    const QString other = QStringLiteral("other-desktop");
    const auto elsewhere = [&](const QString& sql) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(onFile() ? "QSQLITE" : "QMYSQL", other);
            if (onFile()) {
                db.setDatabaseName(path);
            } else {
                db.setHostName(server->host);
                db.setPort(server->port);
                db.setUserName(server->user);
                db.setPassword(server->password);
                db.setDatabaseName(database);
            }
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(other);
    };
    elsewhere("ALTER TABLE Company ADD COLUMN Pet VARCHAR(30)");
    elsewhere("UPDATE Company SET Pet = 'Cat' WHERE CompanyId = 1");
    {
        Connection c = connect();
        Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
        EXPECT_EQ(rs.fields("Pet").value().toString(), "Cat");
        rs.fields("Pet").setValue("Dog");
        rs.update();
    }
    elsewhere("ALTER TABLE Company DROP COLUMN Pet");
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
    EXPECT_ADO_ERROR(rs.fields("Pet"), "Item cannot be found");
    rs.fields("Town").setValue("Kraków");
    rs.update();
    rs.close();
    EXPECT_EQ(townOf(c, 1), "Kraków");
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
    qvtest::WaitsBegun waits;
    {
        qvtest::LongSave save(path, qvtest::Fuse);
        Connection c;
        const auto saveMine = [&] {
            c.open(qvtest::fileConnectionString(path));
            c.execute("UPDATE Label SET Name = 'Mine' WHERE Id = 1");
        };
        EXPECT_ADO_ERROR(saveMine(), "currently locked");
    }
    sqlite3_close(elsewhere);
    EXPECT_EQ(waits.begun, 1);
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

    // An idle session killed while it waited in the pool is replaced at its first statement,
    // the catalogue it kept going with it.
    const long waiting = [&] {
        Connection w = connect();
        EXPECT_EQ(townOf(w, 1), "Whitby");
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

// A server stopped under an open list and a save. Brought back while the layer waits for it,
// it is gone on with as if nothing had happened; away through a whole wait, it is a passing
// failure, and through a told wait and the next action's as well the server still away.
TEST_P(ServerSessionTest, AServerStoppedAMomentIsWaitedForAndOnlyOneAwayThroughAToldWaitAndTheNextIsTheLostNetwork)
{
    qvtest::OwnServer own;
    const std::optional<qvtest::MariaDbServer> spec = own.start();
    ASSERT_TRUE(spec);
    const QString host = spec->host + ':' + QString::number(spec->port);
    const QString ownDb = qvtest::mySqlConnectionString(host, "qvrestart", spec->user, spec->password);
    {
        Connection admin;
        admin.open(qvtest::mySqlConnectionString(host, "mysql", spec->user, spec->password));
        admin.execute(qvtest::createDatabaseStatement("qvrestart"));
    }
    Connection c;
    c.open(ownDb);
    c.execute("CREATE TABLE Company (CompanyId INT AUTO_INCREMENT PRIMARY KEY, Company VARCHAR(40), "
              "Town VARCHAR(30)) ENGINE=InnoDB");
    for (int i = 1; i <= 40; ++i)
        c.execute("INSERT INTO Company (Company, Town) VALUES (?, 'Leeds')", {QStringLiteral("C%1").arg(i)});
    Recordset list = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId", LockType::Optimistic);
    const auto town = [&](int id) {
        Connection check;
        check.open(ownDb);
        return townOf(check, id);
    };

    // Back while the list waits for it: the list reads on and saves, and a new connection
    // (its idle session in the pool dead, or none there) works too.
    own.stop();
    {
        qvtest::ServerWaitHook hook(&own);
        readOnAndSave(list, "Ripon");
        EXPECT_GE(hook.calls(), 1);
    }
    EXPECT_EQ(town(1), "Ripon");

    // Back while a save's transaction waits for it: the server undid the transaction, and the
    // caller hears so in words that lose nothing; the next save works.
    c.beginTrans();
    c.execute("UPDATE Company SET Town = 'Whitby' WHERE CompanyId = 2");
    own.stop();
    {
        qvtest::ServerWaitHook hook(&own);
        EXPECT_ADO_ERROR(c.execute("UPDATE Company SET Town = 'Whitby' WHERE CompanyId = 3"),
                         "nothing of it was saved");
        EXPECT_GE(hook.calls(), 1);
    }
    EXPECT_ADO_ERROR(c.commitTrans(), "nothing of it was saved");
    EXPECT_EQ(c.transactionLevel(), 0);
    EXPECT_EQ(town(2), "Leeds");
    EXPECT_EQ(c.execute("UPDATE Company SET Town = 'Whitby' WHERE CompanyId = 2"), 1);
    EXPECT_EQ(town(2), "Whitby");

    // Away for good: the first whole wait is the server's absence, a passing failure; once
    // the user was told of it, the next action's wait says it is still away. Both waited, telling
    // the observer.
    own.stop();
    {
        qvtest::ServerWaitHook hook;
        try {
            townOf(c, 5);
            ADD_FAILURE() << "a read with the server stopped was answered";
        } catch (const adodb::AdoError& e) {
            EXPECT_EQ(e.kind(), adodb::ErrorKind::ServerAway);
            EXPECT_TRUE(e.description().contains("The server '" + host + "' is not answering"))
                << e.description().toStdString();
            qvtest::MsgBoxScript boxes;
            vb::TellDataFault(e);
        }
        QCoreApplication::processEvents();
        const int firstWait = hook.calls();
        EXPECT_GE(firstWait, 1);
        Connection other;
        EXPECT_ADO_ERROR({ other.open(ownDb); townOf(other, 1); }, "is still not answering");
        EXPECT_GT(hook.calls(), firstWait);
    }
    QCoreApplication::processEvents();
    // A server never reached in this run is refused at once, never waited for.
    {
        qvtest::ServerWaitHook hook;
        Connection never;
        EXPECT_ADO_ERROR(never.open(qvtest::mySqlConnectionString("127.0.0.1:9", "qvrestart", spec->user,
                                                                   spec->password)),
                         "Can't connect");
        EXPECT_EQ(hook.calls(), 0);
    }
    own.restart();
    readOnAndSave(list, "Selby");
    list.close();
    c.close();
    EXPECT_EQ(town(1), "Selby");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSessionTest, ::testing::Values(adodb::Backend::MySql), qvtest::backendName);

// ---------------------------------------------------------------------------------------
// The link to the server, through a relay that drops it, freezes it, loses one answer or
// stands for a server away. Every statement to a server passes one wait (the connection's
// onLiveSession): a read, an update, an insert and a transaction's commit meet each.

class ServerLinkTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        relay = std::make_unique<qvtest::Relay>(server->host, server->port);
        answerTime = adodb::serverAnswerTime();
    }
    void TearDown() override
    {
        // The test's last action ends, as the program's do, when it is back at its events.
        QCoreApplication::processEvents();
        adodb::setServerAnswerTime(answerTime);
        adodb::releaseIdleConnections();
        relay.reset();
        PoolTest::TearDown();
    }
    // The sessions opened from here on take a silent link for one after a few seconds; until
    // then (and again after answersAsLong) a server is given as long to answer as a loaded
    // machine's needs. Only a test of a frozen link shortens it, for the statements that meet it.
    static void answersShort() { adodb::setServerAnswerTime(std::chrono::seconds(4)); }
    void answersAsLong() { adodb::setServerAnswerTime(answerTime); }
    // A connection through the relay, taken from the pool as the program's are: one opened
    // and closed before, so that its first statement meets a session that waited there.
    Connection linked()
    {
        const QString text = qvtest::mySqlConnectionString(relay->address(), database, server->user, server->password);
        {
            Connection warm;
            warm.open(text);
        }
        Connection c;
        c.open(text);
        return c;
    }
    // Thaws a frozen relay at the fuse, so that a statement that never ends fails the test
    // instead of holding it.
    struct Thaw {
        explicit Thaw(qvtest::Relay& r) : relay(r)
        {
            guard = std::thread([this] {
                std::unique_lock<std::mutex> lock(m);
                fired = !cv.wait_for(lock, qvtest::Fuse, [this] { return done; });
                relay.freeze(false);
            });
        }
        ~Thaw()
        {
            {
                const std::lock_guard<std::mutex> hold(m);
                done = true;
            }
            cv.notify_all();
            guard.join();
        }
        qvtest::Relay& relay;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool fired = false;
        std::thread guard;
    };
    std::unique_ptr<qvtest::Relay> relay;
    std::chrono::milliseconds answerTime{0};
};

// What each road of the link does to each kind of statement. A read, or an update or a delete
// by a record set, which can be run again without harm, goes on: one run again after its
// answer was lost that finds its row already written or gone counts as done, never as a row
// another user changed. An insert alone is sent in a transaction of its own, so its own lost
// answer leaves nothing written and it is sent once more. A commit whose answer was lost is
// looked up by what it wrote (an inserted row by every value sent with the key the server
// gave, an updated row by what it set, a deleted row gone): found, it is done; not found,
// nothing of it was saved. A server gone with the answer and not back within the wait leaves a
// change sent, or a commit, not known yet, never told as not done. The server holds each row
// once.
TEST_P(ServerLinkTest, EveryStatementMeetsEveryRoadOfTheLinkAndALostAnswerIsLookedUpNeverGuessed)
{
    enum class Road { Dropped, AnswerLost, Frozen, AnswerLostServerGone };
    enum class Statement { Read, Update, Insert, Commit, CommitKeyless, RowUpdate, RowDelete, CommitUpdate, CommitDelete };
    using Kind = std::optional<adodb::ErrorKind>;
    const Kind none;
    const Kind cut = adodb::ErrorKind::SaveCut;
    const Kind away = adodb::ErrorKind::ServerAway;
    const Kind notKnown = adodb::ErrorKind::ServerAwayAtCommit;
    const struct {
        Road road;
        Statement statement;
        Kind raised;
        int rows;   // the rows the server holds after it: inserted, updated, or left after a delete
    } cases[] = {
        {Road::Dropped, Statement::Read, none, 0},           {Road::Dropped, Statement::Update, none, 1},
        {Road::Dropped, Statement::Insert, none, 1},         {Road::Dropped, Statement::Commit, cut, 0},
        {Road::Dropped, Statement::RowUpdate, none, 1},      {Road::Dropped, Statement::RowDelete, none, 0},
        {Road::AnswerLost, Statement::Read, none, 0},        {Road::AnswerLost, Statement::Update, none, 1},
        {Road::AnswerLost, Statement::Insert, none, 1},      {Road::AnswerLost, Statement::Commit, none, 1},
        {Road::AnswerLost, Statement::CommitKeyless, none, 1}, {Road::AnswerLost, Statement::RowUpdate, none, 1},
        {Road::AnswerLost, Statement::RowDelete, none, 0},   {Road::Frozen, Statement::Read, none, 0},
        {Road::Frozen, Statement::Update, none, 1},          {Road::Frozen, Statement::Insert, none, 1},
        {Road::Frozen, Statement::Commit, cut, 0},           {Road::Frozen, Statement::RowUpdate, none, 1},
        {Road::Frozen, Statement::RowDelete, none, 0},
        {Road::AnswerLost, Statement::CommitUpdate, none, 1}, {Road::AnswerLost, Statement::CommitDelete, none, 0},
        {Road::Dropped, Statement::CommitUpdate, cut, 0},     {Road::Dropped, Statement::CommitDelete, cut, 1},
        // The server acted and went before its answer came back, and is not back within the
        // wait: a read, or an insert in its own transaction (which the server undid), could
        // not be done now; what a change sent alone or a commit did is not known yet.
        {Road::AnswerLostServerGone, Statement::Read, away, 0},
        {Road::AnswerLostServerGone, Statement::Update, notKnown, 1},
        {Road::AnswerLostServerGone, Statement::Insert, away, 0},
        {Road::AnswerLostServerGone, Statement::RowUpdate, notKnown, 1},
        {Road::AnswerLostServerGone, Statement::RowDelete, notKnown, 0},
        {Road::AnswerLostServerGone, Statement::Commit, notKnown, 1},
    };
    const char* roadNames[] = {"dropped", "answer lost", "frozen", "answer lost, the server gone"};
    const char* statementNames[] = {"read",       "update",     "insert",           "commit", "commit without a key",
                                    "row update", "row delete", "commit of an update", "commit of a delete"};
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9));
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = std::string(roadNames[int(c.road)]) + ", " + statementNames[int(c.statement)];
        SCOPED_TRACE(name);
        const QString marker = QStringLiteral("Łódź & Søn's %1").arg(++n);
        const QString reference = QStringLiteral("N%1").arg(n);
        // What the case finds stored is written with the answer time every statement of the
        // tests has; only the session of the link that a frozen case tests is opened under the
        // short one (a session keeps the time it was opened with), and none opened so is given
        // out again after the case.
        const auto noShortSession = qScopeGuard([&] {
            if (c.road == Road::Frozen) {
                answersAsLong();
                adodb::releaseIdleConnections();
            }
        });
        try {
            if (c.statement == Statement::RowDelete || c.statement == Statement::CommitDelete)
                connect().execute("INSERT INTO Journal (Body, Stamp) VALUES (?, ?)", {marker, stamp});
            if (c.road == Road::Frozen)
                answersShort();
            Connection cn;
            std::optional<adodb::Transaction> save;
            std::optional<Recordset> row;
            // What the statement meets its road on: the session, and the transaction or the
            // row read it belongs to. A frozen case's session is opened under the short time
            // (the client library sets a session's time as it opens it, never after), so what
            // leads up to its statement runs under that time too, before the link freezes: on
            // a loaded machine the short time can end one of those, which is no road the case
            // tests, and the case's set-up is made again on a new session (once the action
            // has ended, as the program's end at their events). Only the statement under test
            // meets the road.
            for (int tries = 1;; ++tries) {
                try {
                    cn = linked();
                    if (c.statement == Statement::Commit) {
                        save.emplace(cn);
                        cn.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {reference, marker});
                    } else if (c.statement == Statement::CommitKeyless) {
                        save.emplace(cn);
                        cn.execute("INSERT INTO Journal (Body, Stamp) VALUES (?, ?)", {marker, stamp});
                    } else if (c.statement == Statement::RowUpdate) {
                        row = cn.openRecordset("SELECT * FROM Company WHERE CompanyId = 3", LockType::Optimistic);
                    } else if (c.statement == Statement::RowDelete) {
                        row = cn.openRecordset("SELECT * FROM Journal WHERE Body = ?", LockType::Optimistic, {marker});
                    } else if (c.statement == Statement::CommitUpdate) {
                        save.emplace(cn);
                        cn.execute("UPDATE Company SET Town = ? WHERE CompanyId = 2", {marker});
                    } else if (c.statement == Statement::CommitDelete) {
                        save.emplace(cn);
                        cn.execute("DELETE FROM Journal WHERE Body = ?", {marker});
                    }
                    break;
                } catch (const adodb::AdoError&) {
                    if (c.road != Road::Frozen || tries == 3)
                        throw;
                    row.reset();
                    save.reset();
                    cn = Connection();
                    adodb::releaseIdleConnections();
                    QCoreApplication::processEvents();
                }
            }
            const bool committing = c.statement == Statement::Commit || c.statement == Statement::CommitKeyless
                                    || c.statement == Statement::CommitUpdate || c.statement == Statement::CommitDelete;
            std::unique_ptr<Thaw> thaw;
            switch (c.road) {
            case Road::Dropped:
                relay->drop();
                break;
            case Road::AnswerLost:
            case Road::AnswerLostServerGone:
                relay->loseAnswerTo(committing ? QByteArray("COMMIT") : marker.toUtf8());
                relay->awayAfterLoss(c.road == Road::AnswerLostServerGone);
                break;
            case Road::Frozen:
                relay->freeze(true);
                thaw = std::make_unique<Thaw>(*relay);
                break;
            }
            // A frozen link thaws once the wait is shown, and the sessions from then on are given
            // as long to answer as ever.
            struct Thawing : adodb::ServerWaitObserver {
                std::function<void()> thaw;
                void waitingForServer(std::chrono::milliseconds) override
                {
                    if (thaw)
                        thaw();
                }
            } thawing;
            if (c.road == Road::Frozen)
                thawing.thaw = [this] {
                    relay->freeze(false);
                    answersAsLong();
                };
            adodb::setServerWaitObserver(&thawing);
            const auto noObserver = qScopeGuard([] { adodb::setServerWaitObserver(nullptr); });
            Kind raised;
            try {
                switch (c.statement) {
                case Statement::Read:
                    EXPECT_EQ(cn.openRecordset("SELECT Town FROM Company WHERE Company = ? OR CompanyId = 1",
                                               LockType::ReadOnly, {marker})
                                  .fields(0)
                                  .value()
                                  .toString(),
                              "Leeds");
                    break;
                case Statement::Update:
                    EXPECT_EQ(cn.execute("UPDATE Company SET Town = ? WHERE CompanyId = 2", {marker}), 1);
                    break;
                case Statement::Insert:
                    cn.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {reference, marker});
                    break;
                case Statement::Commit:
                case Statement::CommitKeyless:
                case Statement::CommitUpdate:
                case Statement::CommitDelete:
                    save->commit();
                    break;
                case Statement::RowUpdate:
                    row->fields("Town").setValue(marker);
                    row->update();
                    break;
                case Statement::RowDelete:
                    row->deleteCurrent();
                    break;
                }
            } catch (const adodb::AdoError& e) {
                raised = e.kind();
                EXPECT_EQ(raised, c.raised) << e.description().toStdString();
            }
            EXPECT_EQ(raised, c.raised);
            if (c.road == Road::AnswerLostServerGone) {
                // The server answers again, and the action that met it gone is over.
                relay->awayAfterLoss(false);
                relay->away(false);
                QCoreApplication::processEvents();
            }
            save.reset();
            row.reset();
            if (thaw)
                EXPECT_FALSE(thaw->fired) << "the frozen link held the statement until the fuse";
            thaw.reset();
            relay->freeze(false);
            answersAsLong();
            if (c.road == Road::AnswerLost || c.road == Road::AnswerLostServerGone)
                EXPECT_TRUE(relay->answerLost());
            adodb::setServerWaitObserver(nullptr);
            // The server acted once at most, and the connection goes on.
            switch (c.statement) {
            case Statement::Read:
                break;
            case Statement::Update:
            case Statement::RowUpdate:
            case Statement::CommitUpdate:
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Town = ?", {marker}), c.rows);
                break;
            case Statement::Insert:
            case Statement::Commit:
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Company = ?", {marker}), c.rows);
                break;
            case Statement::CommitKeyless:
            case Statement::RowDelete:
            case Statement::CommitDelete:
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM Journal WHERE Body = ?", {marker}), c.rows);
                break;
            }
            EXPECT_EQ(townOf(cn, 1), "Leeds");
        } catch (const vb::VbError& e) {
            // An error the case did not expect names the case: it ends the case, not the table.
            ADD_FAILURE() << name << ": " << e.description().toStdString();
        }
    }
}

// A server frozen for good: the statement's read has its own time limit, the wait line is
// shown at once, before a new session is tried (which waits as long again for a silent
// server), and the wait ends with the server's absence as a server stopped does.
TEST_P(ServerLinkTest, AFrozenServerIsWaitedForAndToldLikeAStoppedOne)
{
    answersShort();
    Connection cn = linked();
    relay->freeze(true);
    Thaw thaw(*relay);
    const int taken = relay->linksTaken();
    struct FirstCall : adodb::ServerWaitObserver {
        qvtest::Relay* relay = nullptr;
        int takenThen = -1;
        void waitingForServer(std::chrono::milliseconds) override
        {
            if (takenThen < 0)
                takenThen = relay->linksTaken();
        }
    } first;
    first.relay = relay.get();
    adodb::setServerWaitObserver(&first);
    const auto noObserver = qScopeGuard([] { adodb::setServerWaitObserver(nullptr); });
    qvtest::ServerWaitHook hook;
    try {
        townOf(cn, 1);
        ADD_FAILURE() << "a read of a frozen server was answered";
    } catch (const adodb::AdoError& e) {
        EXPECT_EQ(e.kind(), adodb::ErrorKind::ServerAway) << e.description().toStdString();
    }
    EXPECT_GE(hook.calls(), 1);
    EXPECT_EQ(first.takenThen, taken) << "the wait line came only after a new session was tried";
    EXPECT_FALSE(thaw.fired) << "the frozen link held the read until the fuse";
}

// A wait begun by an event handled under the wait line (the reminder check's minute) ends
// with the one shown, as a wait for a lock does: one save waits once.
TEST_P(ServerLinkTest, AServerWaitStartedWhileAnotherIsShownEndsWithIt)
{
    using namespace std::chrono_literals;
    Connection mine = linked();
    struct Nesting : adodb::ServerWaitObserver, qvtest::NestedWait {
        void waitingForServer(std::chrono::milliseconds waited) override { told(waited); }
    } observer;
    bool nestedRefused = false;
    observer.read = [&] {
        try {
            Connection event = linked();
            townOf(event, 1);
        } catch (const adodb::AdoError& e) {
            nestedRefused = e.kind() == adodb::ErrorKind::ServerAway;
        }
    };
    const auto wait = adodb::serverWait();
    adodb::setServerWait(qvtest::Fuse);
    observer.end = [] { adodb::setServerWait(std::chrono::milliseconds(0)); };
    adodb::setServerWaitObserver(&observer);
    const auto forget = qScopeGuard([wait] {
        adodb::setServerWaitObserver(nullptr);
        adodb::setServerWait(wait);
    });
    relay->away(true);
    try {
        townOf(mine, 1);
        ADD_FAILURE() << "a read of a server away was answered";
    } catch (const adodb::AdoError& e) {
        EXPECT_EQ(e.kind(), adodb::ErrorKind::ServerAway) << e.description().toStdString();
    }
    ASSERT_GE(observer.nestedAt.count(), 0) << "the wait was never shown";
    EXPECT_TRUE(nestedRefused);
    ASSERT_GE(observer.nestedFirstTold.count(), 0);
    EXPECT_GE(observer.nestedFirstTold, observer.nestedAt);
}

// Only a wait the user was told of counts, one action never uses up two waits, and a server
// that answers again is reconnected to. An action ends when the program goes back to its
// events.
TEST_P(ServerLinkTest, OnlyAToldWaitCountsAndOneActionWaitsOnce)
{
    const auto nextAction = [] { QCoreApplication::processEvents(); };
    using Kind = std::optional<adodb::ErrorKind>;
    const auto kindOfRead = [&]() -> Kind {
        try {
            Connection cn = linked();
            townOf(cn, 1);
            return std::nullopt;
        } catch (const adodb::AdoError& e) {
            return e.kind();
        }
    };
    const Kind away = adodb::ErrorKind::ServerAway;
    const Kind still = adodb::ErrorKind::ServerStillAway;
    Connection first = linked();
    relay->away(true);
    qvtest::ServerWaitHook hook;
    // A wait nobody was told of (the reminder check's) does not count: the next action's
    // wait is a passing failure again.
    EXPECT_EQ(kindOfRead(), away);
    nextAction();
    EXPECT_EQ(kindOfRead(), away);
    // Within that action a second statement waits no more.
    const int calls = hook.calls();
    EXPECT_EQ(kindOfRead(), away);
    EXPECT_EQ(hook.calls(), calls);
    // Told, the server that answers again in the next action is reconnected to and the
    // count starts again.
    try {
        townOf(first, 1);
    } catch (const vb::VbError& e) {
        qvtest::MsgBoxScript boxes;
        EXPECT_TRUE(vb::TellDataFault(e));
        EXPECT_EQ(boxes.last().title, "Server Not Answering");
    }
    relay->away(false);
    nextAction();
    EXPECT_EQ(townOf(first, 1), "Leeds");
    relay->away(true);
    nextAction();
    EXPECT_EQ(kindOfRead(), away);
    // Told, and away through the next action's whole wait too: still away (the program then
    // decides whether anything typed would be lost).
    {
        qvtest::MsgBoxScript boxes;
        vb::TellDataFault(adodb::makeError(adodb::ErrorKind::ServerAway, {relay->address()}));
    }
    nextAction();
    const int before = hook.calls();
    EXPECT_EQ(kindOfRead(), still);
    EXPECT_GT(hook.calls(), before);
    // The rest of that action is refused at once, as still away.
    const int after = hook.calls();
    EXPECT_EQ(kindOfRead(), still);
    EXPECT_EQ(hook.calls(), after);
    relay->away(false);
    nextAction();
    EXPECT_EQ(townOf(first, 1), "Leeds");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerLinkTest, ::testing::Values(adodb::Backend::MySql), qvtest::backendName);

} // namespace
