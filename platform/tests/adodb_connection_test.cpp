#include "adodb_fixture.h"
#include "nestedwait.h"

#include "platform/adodb/currency.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/textcollation.h"
#include "testsupport/failingreads.h"
#include "testsupport/longsave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <atomic>
#include <malloc.h>
#include <thread>

using adodb::Connection;
using adodb::LockType;
using adodb::Recordset;

namespace {

class ConnectionTest : public qvtest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            makeSmallSchema();
    }
};

// Opening a data file that cannot serve leaves it exactly as it was, and never creates one.
class DataFileTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }

    static void open(Connection& c, const QString& path) { c.open(qvtest::fileConnectionString(path)); }

    QTemporaryDir dir;
};

} // namespace

// A full disk refuses the write in words of its own: it is neither damage nor a lost
// network. The file stays sound and the connection goes on.
TEST_F(DataFileTest, AFullDiskRefusesTheWriteAndLeavesTheFileSound)
{
    const QString path = dir.filePath("QVData.dat");
    qvtest::makeEmptyDataFile(path);
    {
        Connection c;
        open(c, path);
        c.execute("CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Body TEXT)");
        c.execute("INSERT INTO Notes (Body) VALUES ('Ångström & Søn''s')");
        // The file may grow no more: SQLite answers as on a full disk.
        c.execute("PRAGMA max_page_count = 1");
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(inTransaction);
            try {
                if (inTransaction)
                    c.beginTrans();
                c.execute("INSERT INTO Notes (Body) VALUES (?)", {QString(100000, u'x')});
                if (inTransaction)
                    c.commitTrans();
                ADD_FAILURE() << "written past the end of the disk";
            } catch (const adodb::AdoError& e) {
                EXPECT_TRUE(adodb::isDiskFull(e));
                EXPECT_FALSE(adodb::isBusy(e));
                EXPECT_FALSE(adodb::isDamagedFile(e));
                EXPECT_EQ(e.number(), adodb::adoerr::ProviderError);
                EXPECT_EQ(e.description(), "The disk holding the data file is full.");
            }
            if (c.transactionLevel() > 0)
                c.rollbackTrans();
        }
        c.execute("UPDATE Notes SET Body = 'Łódź' WHERE Id = 1");
    }
    EXPECT_FALSE(adodb::isFoundDamaged(path));
    Connection again;
    open(again, path);
    Recordset rs = again.openRecordset("SELECT Body FROM Notes");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.fields("Body").value().toString(), "Łódź");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
}

TEST_F(DataFileTest, FilesThatCannotBeOpenedAreReportedAndLeftAlone)
{
    const QString missingFolder = dir.filePath("gone/QVData.dat");
    const QString missingFile = dir.filePath("QVData.dat");
    const QString text = write("Text.dat", QByteArray("This is not a database, just some text.\n").repeated(200));
    const QString empty = write("Empty.dat", QByteArray());
    const QString wiped = write("Wiped.dat", QByteArray(8192, '\0'));   // a data file whose start a disk fault zeroed
    const QString locked = dir.filePath("locked.dat");
    qvtest::makeEmptyDataFile(locked);
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QDir().mkdir(dir.filePath("closed"));
    const QString inClosedFolder = dir.filePath("closed/QVData.dat");
    qvtest::makeEmptyDataFile(inClosedFolder);
    QFile::setPermissions(dir.filePath("closed"), QFileDevice::Permissions());

    const struct { QString path; const char* words; } cases[] = {
        {missingFolder, "' is not a valid path.  Make sure that the path name is spelled correctly"},
        {missingFile, "Could not find file '"},
        {text, "' is not a Quorvia data file."},
        {empty, "' is not a Quorvia data file."},
        {wiped, "Unrecognized database format '"},
        {locked, "you need permission to view its data."},
        {inClosedFolder, "need permission to view"},
    };
    for (const auto& c : cases) {
        const QByteArray before = qvtest::fileChecksum(c.path);
        Connection conn;
        EXPECT_ADO_ERROR(open(conn, c.path), c.words);
        EXPECT_FALSE(conn.isOpen());
        EXPECT_EQ(qvtest::fileChecksum(c.path), before) << c.path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(missingFile));
    EXPECT_FALSE(QFile::exists(missingFolder));
    try {
        Connection conn;
        open(conn, missingFile);
    } catch (const adodb::AdoError& e) {
        EXPECT_EQ(e.description(), "Could not find file '" + missingFile + "'.");
    }
    QFile::setPermissions(dir.filePath("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(DataFileTest, ReadOnlyFileOpensForReadingOnly)
{
    const QString p = dir.filePath("QVData.dat");
    qvtest::makeEmptyDataFile(p);
    {
        Connection c;
        open(c, p);
        c.execute("CREATE TABLE Company (CompanyId INTEGER PRIMARY KEY AUTOINCREMENT, Company VARCHAR(40))");
        c.execute("INSERT INTO Company (Company) VALUES ('Kept')");
    }
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray before = qvtest::fileChecksum(p);

    Connection c;
    open(c, p);
    EXPECT_TRUE(c.isReadOnly());
    Recordset rs = c.openRecordset("SELECT * FROM Company");
    EXPECT_EQ(rs.fields("Company").value(), "Kept");
    EXPECT_ADO_ERROR(c.execute("INSERT INTO Company (Company) VALUES ('No')"), "Operation must use an updateable query.");
    rs.fields("Company").setValue("Changed");
    EXPECT_ADO_ERROR(rs.update(), "updateable query");
    rs.cancelUpdate();
    rs.close();
    c.close();
    EXPECT_EQ(qvtest::fileChecksum(p), before);
}

// The heap the process holds in use, in its arenas and its mapped blocks.
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The keys of a large company list (a million take 8 MB) are the list's own: once it is read
// and let go, the read keeps nothing of it.
TEST_F(DataFileTest, ALongListOfNumbersKeepsNoMemoryOnceItIsLetGo)
{
    const QString p = dir.filePath("QVData.dat");
    qvtest::makeEmptyDataFile(p);
    Connection c;
    open(c, p);
    const QString numbers = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT ?) SELECT x FROM n";
    ASSERT_EQ(c.readWholeNumbers(numbers, {1}).size(), 1u);   // the statement made and kept
    const std::size_t before = heapInUse();
    {
        const std::vector<qint64> read = c.readWholeNumbers(numbers, {300000});
        ASSERT_EQ(read.size(), 300000u);
        EXPECT_EQ(read.back(), 300000);
    }
    // 300,000 numbers are 2.4 MB; what a read may rightly keep (SQLite's own caches) is far less.
    EXPECT_LT(heapInUse(), before + 256 * 1024);
}

TEST_P(ConnectionTest, ExecuteBindsValuesAsTheyAre)
{
    Connection c = connect();
    EXPECT_EQ(c.backend(), backend());
    EXPECT_EQ(c.isServer(), !onFile());
    EXPECT_EQ(c.dialect().backend, backend());
    const QString tricky = QStringLiteral("x'); DELETE FROM Company; -- \\' \"");
    EXPECT_EQ(c.execute("INSERT INTO Company (Company, Marked, Since, Turnover) VALUES (?, ?, ?, ?)",
                        {tricky, true, QDate(2024, 1, 31), QVariant::fromValue(*adodb::Currency::fromText(u"12.34"))}),
              1);
    EXPECT_EQ(c.execute("INSERT INTO Company (Company, Marked) VALUES (?, ?)", {QStringLiteral("B"), false}), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Company = ? AND Marked = -1 AND Since = ?", {tricky, QDate(2024, 1, 31)}), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Marked = 0"), 1);
    EXPECT_EQ(c.execute("UPDATE Company SET Town = ?", {QStringLiteral("T")}), 2);
    EXPECT_EQ(c.execute("SELECT * FROM Company"), -1);
    EXPECT_ADO_ERROR(c.execute("SELECT * FROM Nowhere"), "nowhere");
    c.close();
    EXPECT_ADO_ERROR_NUMBER(c.execute("SELECT 1"), adodb::adoerr::ConnectionClosed);
}

// Texts and dates of statements run one after another reach their rows as given: texts of
// every length and script, an empty text apart from NULL, a statement run again after it was
// refused, and rows of one day with and without a time.
TEST_P(ConnectionTest, RowsWrittenOneAfterAnotherKeepTheirOwnValues)
{
    Connection c = connect();
    const QString sql = QStringLiteral("INSERT INTO Company (Reference, Company, Notes) VALUES (?, ?, ?)");
    const QString long_ = QStringLiteral("Grüße – ✓ 𝄞 ").repeated(5000);
    const struct { QString reference; QVariant company, notes; } rows[] = {
        {"R1", QStringLiteral("Zoë's"), long_},
        {"R2", QStringLiteral(""), QVariant()},
        {"R3", QStringLiteral("Short"), QStringLiteral("x")},
    };
    for (const auto& r : rows)
        c.execute(sql, {r.reference, r.company, r.notes});
    EXPECT_ANY_THROW(c.execute(sql, {QStringLiteral("R1"), QStringLiteral("Twice"), QStringLiteral("refused")}));
    c.execute(sql, {QStringLiteral("R4"), QStringLiteral("After"), QStringLiteral("the refusal")});

    const QDate day(2026, 12, 14);
    const QVariant since[] = {day, QDateTime(day, QTime(10, 30)), day, day.addDays(1)};
    for (int i = 0; i < 4; ++i)
        c.execute(QStringLiteral("UPDATE Company SET Since = ? WHERE Reference = ?"), {since[i], QStringLiteral("R%1").arg(i + 1)});

    Recordset rs = c.openRecordset("SELECT Reference, Company, Notes, Since FROM Company ORDER BY Reference", LockType::ReadOnly);
    const struct { const char* reference; QVariant company, notes, since; } expected[] = {
        {"R1", QStringLiteral("Zoë's"), long_, day},
        {"R2", QStringLiteral(""), QVariant(), QDateTime(day, QTime(10, 30))},
        {"R3", QStringLiteral("Short"), QStringLiteral("x"), day},
        {"R4", QStringLiteral("After"), QStringLiteral("the refusal"), day.addDays(1)},
    };
    for (const auto& e : expected) {
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.fields(0).value().toString(), e.reference);
        EXPECT_EQ(rs.fields(1).value(), e.company) << e.reference;
        EXPECT_FALSE(rs.fields(1).value().isNull()) << e.reference;
        EXPECT_EQ(rs.fields(2).value().isNull(), e.notes.isNull()) << e.reference;
        EXPECT_EQ(rs.fields(2).value().toString(), e.notes.toString()) << e.reference;
        EXPECT_EQ(rs.fields(3).value(), e.since) << e.reference;
        rs.moveNext();
    }
    EXPECT_TRUE(rs.eof());
}

TEST_P(ConnectionTest, TransactionsNestAndCloseRollsBack)
{
    {
        Connection c = connect();
        EXPECT_EQ(c.beginTrans(), 1);
        c.execute("INSERT INTO Company (Company) VALUES ('kept')");
        EXPECT_EQ(c.beginTrans(), 2);
        c.execute("INSERT INTO Company (Company) VALUES ('undone')");
        c.rollbackTrans();
        EXPECT_EQ(c.transactionLevel(), 1);
        c.commitTrans();
        EXPECT_ADO_ERROR(c.commitTrans(), "No transaction is active.");
    }
    {
        Connection c = connect();
        c.beginTrans();
        c.execute("INSERT INTO Company (Company) VALUES ('left open')");
        // Closing with the transaction open undoes it.
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Company = 'kept'"), 1);
}

// A save's transaction guard: whatever way the save is left, by an error or a return, what it
// wrote is undone unless it committed; nested in an open transaction it undoes only its own
// part.
TEST_P(ConnectionTest, ATransactionGuardUndoesEveryWayOutButItsCommit)
{
    Connection c = connect();
    try {
        adodb::Transaction save(c);
        c.execute("INSERT INTO Company (Company) VALUES ('undone by the error')");
        c.execute("INSERT INTO NoSuchTable (x) VALUES (1)");
        save.commit();
    } catch (const vb::VbError&) {
    }
    EXPECT_EQ(c.transactionLevel(), 0);
    {
        adodb::Transaction save(c);
        c.execute("INSERT INTO Company (Company) VALUES ('left by a return')");
    }
    {
        adodb::Transaction outer(c);
        c.execute("INSERT INTO Company (Company) VALUES ('kept')");
        {
            adodb::Transaction inner(c);
            c.execute("INSERT INTO Company (Company) VALUES ('inner undone')");
        }
        EXPECT_EQ(c.transactionLevel(), 1);
        outer.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Company = 'kept'"), 1);
}

// A row or table another session holds is refused after a short wait, in the program's words.
TEST_P(ConnectionTest, LocksHeldByAnotherSession)
{
    addCompanies(1);
    Connection holder = connect();
    holder.beginTrans();
    holder.execute("UPDATE Company SET Town = 'held'");
    Connection other = connect();
    // On a server another session holds the rows, and the server is named.
    EXPECT_ADO_ERROR(other.execute("UPDATE Company SET Town = 'mine'"),
                     onFile() ? "Could not update; currently locked by another session"
                              : "is busy: another desktop holds the entries this needs");
    EXPECT_ADO_ERROR(other.execute("ALTER TABLE Company ADD Region varchar(255)"),
                     "could not lock table 'Company' because it is already in use");
    holder.rollbackTrans();
    other.execute("ALTER TABLE Company ADD Region varchar(255)");
    // The catalogue follows the change of design.
    Recordset rs = other.openRecordset("SELECT * FROM Company");
    EXPECT_EQ(rs.fields("Region").definedSize(), 255);
}

// Another desktop's long save: a write waits for its lock as long as the layer's lock wait,
// telling the observer while it waits, and goes through when the save ends within it; past
// the wait it is refused as busy, with nothing changed, and the same write on the same
// connection succeeds once the lock is gone.
TEST_P(ConnectionTest, ALongSaveElsewhereIsWaitedForThenRefusedAsBusy)
{
    using namespace std::chrono_literals;
    addCompanies(1);
    struct Counting : adodb::LockWaitObserver {
        std::atomic<int> calls{0};
        void waitingForLock(std::chrono::milliseconds) override { ++calls; }
    } observer;
    adodb::setLockWaitObserver(&observer);
    const auto forget = qScopeGuard([] { adodb::setLockWaitObserver(nullptr); });
    const auto holdLock = [this](std::chrono::milliseconds wait) {
        return onFile() ? std::make_unique<qvtest::LongSave>(path, wait)
                        : std::make_unique<qvtest::LongSave>(connect(), "UPDATE Company SET Town = 'theirs'", wait);
    };

    Connection mine = connect();
    {
        // The save elsewhere ends once the wait has been told, within a wait far longer.
        std::atomic<bool> held{false};
        std::atomic<bool> mineEnded{false};
        std::thread colleague([&] {
            const auto lock = holdLock(qvtest::Fuse);
            held = true;
            while (observer.calls.load() == 0 && !mineEnded)
                std::this_thread::sleep_for(10ms);
        });
        while (!held)
            std::this_thread::yield();
        EXPECT_NO_THROW(mine.execute("UPDATE Company SET Town = 'mine'"));
        mineEnded = true;
        colleague.join();
        EXPECT_GT(observer.calls.load(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Town = 'mine'"), 1);
    }
    {
        const auto lock = holdLock(qvtest::LongSave::ShortWait);
        QElapsedTimer waited;
        waited.start();
        try {
            mine.execute("UPDATE Company SET Town = 'again'");
            ADD_FAILURE() << "written under another desktop's lock";
        } catch (const adodb::AdoError& e) {
            EXPECT_TRUE(adodb::isBusy(e));
            EXPECT_FALSE(adodb::isDiskFull(e));
            if (onFile())
                EXPECT_EQ(e.description(), "Could not update; currently locked by another session on this machine.");
            else
                EXPECT_TRUE(adodb::isBusyOnServer(e)) << e.description().toStdString();
            EXPECT_EQ(adodb::isBusyOnServer(e), !onFile());
        }
        EXPECT_GE(waited.elapsed(), 300);
        lock->release();
        mine.execute("UPDATE Company SET Town = 'again'");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Town = 'again'"), 1);
}

// A window event handled while a wait is shown (the reminder check's minute) may read the
// data on a connection of its own and meet the same lock: its wait ends with the one shown,
// so a save waits once, never a whole wait more for what the event read.
TEST_P(ConnectionTest, AWaitStartedWhileAnotherIsShownEndsWithIt)
{
    using namespace std::chrono_literals;
    if (!onFile())
        GTEST_SKIP() << "a server's lock is waited for by the server, in slices of its own";
    addCompanies(1);
    struct Nesting : adodb::LockWaitObserver, qvtest::NestedWait {
        void waitingForLock(std::chrono::milliseconds waited) override { told(waited); }
    } observer;
    Connection mine = connect();
    bool nestedRefused = false;
    observer.read = [&] {
        try {
            Connection event = connect();
            event.openRecordset("SELECT Company FROM Company");
        } catch (const adodb::AdoError& e) {
            nestedRefused = adodb::isBusy(e);
        }
    };
    observer.end = [] { adodb::setLockWait(0ms); };
    adodb::setLockWaitObserver(&observer);
    const auto forget = qScopeGuard([] { adodb::setLockWaitObserver(nullptr); });
    const qvtest::LongSave lock(path, qvtest::Fuse);
    try {
        mine.execute("UPDATE Company SET Town = 'mine'");
        ADD_FAILURE() << "written under another desktop's lock";
    } catch (const adodb::AdoError& e) {
        EXPECT_TRUE(adodb::isBusy(e));
    }
    ASSERT_GE(observer.nestedAt.count(), 0) << "the wait was never shown";
    EXPECT_TRUE(nestedRefused);
    // The event's wait was told as the one already shown, from where that one stood.
    ASSERT_GE(observer.nestedFirstTold.count(), 0);
    EXPECT_GE(observer.nestedFirstTold, observer.nestedAt);
}

class ServerTest : public qvtest::BackendTest {};

TEST_P(ServerTest, LogOnRefusalsInTheDriversWords)
{
    const struct { QString server; QString password; const char* words; } cases[] = {
        {QStringLiteral("%1:%2").arg(server->host).arg(server->port), QStringLiteral("WrongSecret42"),
         "[MySQL][ODBC 3.51 Driver]Access denied for user '"},
        {QStringLiteral("no-such-host.invalid"), server->password,
         "[MySQL][ODBC 3.51 Driver]Unknown MySQL server host 'no-such-host.invalid' (0)"},
        {QStringLiteral("127.0.0.1:1"), server->password, "[MySQL][ODBC 3.51 Driver]Can't connect to MySQL server on '127.0.0.1' (10061)"},
    };
    for (const auto& c : cases) {
        Connection conn;
        try {
            conn.open(qvtest::mySqlConnectionString(c.server, database, server->user, c.password));
            ADD_FAILURE() << "opened " << c.server.toStdString();
        } catch (const adodb::AdoError& e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.words))) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(c.password)) << e.description().toStdString();
        }
    }
}

// The log-on role and password given apart reach the driver as values: the connection
// text holds no password, and what a user types cannot add attributes to the connection.
TEST_P(ServerTest, CredentialsGivenApartAreNeverReadAsConnectionText)
{
    const QString serverName = QStringLiteral("%1:%2").arg(server->host).arg(server->port);
    const QString noSecret = qvtest::mySqlConnectionString(serverName, database, QString(), QString());
    {
        Connection conn;
        conn.open(noSecret, server->user, server->password);
        EXPECT_TRUE(conn.isOpen());
    }
    // A typed password that looks like more attributes is only a wrong password.
    const QString crafted = server->password + QStringLiteral(";UID=root;DATABASE=mysql'");
    Connection conn;
    try {
        conn.open(noSecret, server->user, crafted);
        ADD_FAILURE() << "opened with a crafted password";
    } catch (const adodb::AdoError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Access denied for user '%1'").arg(server->user)))
            << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(crafted));
    }
}

// The server ends a transaction chosen to break a deadlock; committing it afterwards must
// not report the lost work as saved. Each session waits for the other's lock far longer than
// the server takes to find the deadlock, so it forms whichever session asks first.
TEST_P(ServerTest, TransactionEndedByTheServerIsNotReportedSaved)
{
    const qvtest::LockWaitFor longWaits(qvtest::Fuse);
    {
        Connection c = connect();
        c.execute("CREATE TABLE Pair (Id INT PRIMARY KEY, V INT) ENGINE=InnoDB");
        c.execute("INSERT INTO Pair VALUES (1, 0), (2, 0)");
    }
    std::atomic<int> step{0};
    std::atomic<bool> threadLost{false}, threadCommitRefused{false};
    std::thread other([&] {
        const adodb::WriteOffTheSaveRoad layersOwn("the data layer's own tests");
        Connection b = connect();
        b.beginTrans();
        b.execute("UPDATE Pair SET V = 2 WHERE Id = 2");
        step = 1;
        while (step < 2)
            std::this_thread::yield();
        try {
            b.execute("UPDATE Pair SET V = 2 WHERE Id = 1");
        } catch (const adodb::AdoError&) {
            threadLost = true;
        }
        try {
            b.commitTrans();
        } catch (const adodb::AdoError& e) {
            threadCommitRefused = adodb::isBusy(e);
        }
    });
    Connection a = connect();
    a.beginTrans();
    a.execute("UPDATE Pair SET V = 1 WHERE Id = 1");
    while (step < 1)
        std::this_thread::yield();
    step = 2;
    bool mainLost = false, mainCommitRefused = false;
    try {
        a.execute("UPDATE Pair SET V = 1 WHERE Id = 2");
    } catch (const adodb::AdoError& e) {
        EXPECT_TRUE(adodb::isBusy(e)) << e.description().toStdString();
        mainLost = true;
    }
    try {
        a.commitTrans();
    } catch (const adodb::AdoError& e) {
        mainCommitRefused = adodb::isBusy(e);
    }
    other.join();
    // Exactly one session lost; its commit was refused, the other's work is all there.
    EXPECT_NE(mainLost, bool(threadLost));
    EXPECT_EQ(mainCommitRefused, mainLost);
    EXPECT_EQ(bool(threadCommitRefused), bool(threadLost));
    const long winner = mainLost ? 2 : 1;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Pair WHERE V = ?", {int(winner)}), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest,
                         ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), qvtest::backendName);
INSTANTIATE_TEST_SUITE_P(Servers, ServerTest, ::testing::Values(adodb::Backend::MySql), qvtest::backendName);

// Names may hold the back end's closing quote and literals a NUL: both go through the one
// quoting function of the dialect, and the statement does what it says.
TEST_P(ConnectionTest, OddNamesAndLiteralsThroughTheDialect)
{
    Connection c = connect();
    const adodb::Dialect d = c.dialect();
    const QString table = d.quoteIdent(QStringLiteral("Odd]Table[`\"x"));
    const QString column = d.quoteIdent(QStringLiteral("Sales]Region"));
    c.execute("CREATE TABLE " + table + " (Code VARCHAR(10) PRIMARY KEY, " + column + " VARCHAR(40))");
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b'c");
    EXPECT_EQ(c.execute("INSERT INTO " + table + " (Code, " + column + ") VALUES ('K1', " + d.quote(withNul) + ")"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE " + column + " = " + d.quote(withNul)), 1);
    // The NUL is kept: compared byte for byte (a Unicode collation passes over a NUL).
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE HEX(" + column + ") = HEX(" + d.quote(withNul) + ")"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE HEX(" + column + ") = HEX(" + d.quote("ab'c") + ")"), 0);

    Recordset rs = c.openRecordset("SELECT * FROM " + table);
    EXPECT_EQ(rs.fields("Sales]Region").value().toString(), withNul);
    rs.fields("Sales]Region").setValue(QStringLiteral("North"));
    rs.update();
    rs.addNew();
    rs.fields("Code").setValue(QStringLiteral("K2"));
    rs.fields("Sales]Region").setValue(QStringLiteral("South"));
    rs.update();
    rs.moveFirst();
    rs.deleteCurrent();
    rs.close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE " + column + " = 'South'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table), 1);
}

// A damaged page inside a file that opened well is reported as the damaged file, by name.
TEST_F(DataFileTest, DamagedPageInsideTheFileIsReportedAsTheDamagedFile)
{
    const QString p = dir.filePath("QVData.dat");
    qvtest::makeEmptyDataFile(p);
    {
        Connection c;
        open(c, p);
        c.execute("CREATE TABLE Company (CompanyId INTEGER PRIMARY KEY AUTOINCREMENT, Company VARCHAR(40))");
        c.beginTrans();
        for (int i = 0; i < 10000; ++i)
            c.execute("INSERT INTO Company (Company) VALUES (?)", {QStringLiteral("Company %1 of the file").arg(i)});
        c.commitTrans();
    }
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(20 * 4096);   // a page of the table, well after the schema
        f.write(QByteArray(4096, '\x5a'));
    }
    Connection c;
    open(c, p);
    EXPECT_ADO_ERROR(c.execute("SELECT SUM(LENGTH(Company)) FROM Company"), ("Unrecognized database format '" + p + "'.").toUtf8().constData());
}

namespace {

// A data file of 3,000 companies and a short category list, each company naming a
// category; the file's every page of one table is then zeroed.
class DamagedTableTest : public DataFileTest {
protected:
    void SetUp() override
    {
        path = dir.filePath("QVData.dat");
        qvtest::makeEmptyDataFile(path);
        Connection c;
        open(c, path);
        // Text columns declared as the program's data file declares them, so that no upgrade of
        // the file's text order is due when it is opened again.
        c.execute("CREATE TABLE CategoryType (CatId VARCHAR(255) COLLATE QVTEXT PRIMARY KEY, DTG DATETIME)");
        c.execute("CREATE TABLE Company (CompanyId INTEGER PRIMARY KEY AUTOINCREMENT, Company VARCHAR(40) COLLATE QVTEXT, "
                  "Town VARCHAR(40) COLLATE QVTEXT, Category VARCHAR(255) COLLATE QVTEXT)");
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(qint32(adodb::textCollationVersion())));
        c.beginTrans();
        for (const char* cat : {"Customer", "Supplier", "Ångström & Søn's"})
            c.execute("INSERT INTO CategoryType (CatId) VALUES (?)", {QString::fromUtf8(cat)});
        for (int i = 1; i <= 3000; ++i)
            c.execute("INSERT INTO Company (Company, Town, Category) VALUES (?, ?, ?)",
                      {QStringLiteral("Company %1 of the file").arg(i), QStringLiteral("Łódź"),
                       QStringLiteral("Customer")});
        c.commitTrans();
    }
    void TearDown() override { adodb::setDamagedFileHandler({}); }

    static void readEveryRow(Connection& c, const QString& sql, LockType lock)
    {
        Recordset rs = c.openRecordset(sql, lock);
        for (; !rs.eof(); rs.moveNext())
            rs.fields(0).value();
    }

    QString path;
};

} // namespace

// The first statement that meets a damaged table marks the file: whatever the code that met
// it does with the error (a filler that shows an empty list), nothing more is written into
// the file, through a connection already open or one opened later, and a transaction under
// way on another connection is not committed. The program's handler hears of it once.
TEST_F(DamagedTableTest, OnceDamageIsMetTheFileIsRefusedEverywhereAndNeverWritten)
{
    ASSERT_GT(qvtest::zeroPagesOfTable(path, "CategoryType"), 0);
    const QByteArray bytes = qvtest::fileChecksum(path);
    Connection before;   // open, its transaction under way, before the damage is met
    open(before, path);
    before.beginTrans();
    before.execute("UPDATE Company SET Town = 'Leeds' WHERE CompanyId = 1");
    Connection c;
    open(c, path);

    QStringList told;
    adodb::setDamagedFileHandler([&](const QString& p) { told << p; });
    const std::string damaged = ("Unrecognized database format '" + path + "'.").toStdString();
    EXPECT_ADO_ERROR(c.openRecordset("SELECT * FROM CategoryType ORDER BY CatId"), damaged.c_str());
    EXPECT_EQ(told, QStringList{path});
    EXPECT_TRUE(adodb::isFoundDamaged(path));

    // The company table is whole, yet no write reaches the file.
    EXPECT_ADO_ERROR(c.execute("UPDATE Company SET Town = 'York' WHERE CompanyId = 2"), damaged.c_str());
    EXPECT_ADO_ERROR(c.execute("INSERT INTO Company (Company) VALUES (?)", {QStringLiteral("Ó Súilleabháin")}),
                     damaged.c_str());
    EXPECT_ADO_ERROR(c.beginTrans(), damaged.c_str());
    EXPECT_ADO_ERROR(before.commitTrans(), damaged.c_str());
    before.close();
    c.close();
    Connection later;
    EXPECT_ADO_ERROR(open(later, path), damaged.c_str());
    EXPECT_FALSE(later.isOpen());
    adodb::releaseIdleConnections();
    EXPECT_EQ(qvtest::fileChecksum(path), bytes);
    EXPECT_EQ(told, QStringList{path});   // once
}

// A transaction that meets the damage is undone at once: its earlier changes never reach
// the file, and its commit is refused.
TEST_F(DamagedTableTest, ATransactionThatMeetsDamageIsUndoneAndItsCommitRefused)
{
    ASSERT_GT(qvtest::zeroPagesOfTable(path, "CategoryType"), 0);
    const QByteArray bytes = qvtest::fileChecksum(path);
    Connection c;
    open(c, path);
    c.beginTrans();
    c.execute("UPDATE Company SET Town = 'York' WHERE CompanyId = 2");
    EXPECT_ADO_ERROR(c.execute("INSERT INTO CategoryType (CatId) VALUES ('Prospect')"), "Unrecognized database format");
    EXPECT_ADO_ERROR(c.commitTrans(), "Unrecognized database format");
    c.close();
    adodb::releaseIdleConnections();
    EXPECT_EQ(qvtest::fileChecksum(path), bytes);
}

// Damage met part-way through a read is raised, never taken for the end of the rows: a list
// is never shown cut short.
TEST_F(DamagedTableTest, DamageMetPartWayThroughTheRowsIsRaisedNotTakenForTheirEnd)
{
    // A page of company rows in the middle of the table, reached after many rows were read.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'Company' AND pagetype = 'leaf' ORDER BY path",
                       -1, &st, nullptr);
    std::vector<int> leaves;
    while (sqlite3_step(st) == SQLITE_ROW)
        leaves.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_GT(leaves.size(), 4u);
    {
        adodb::releaseIdleConnections();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(leaves[leaves.size() / 2] - 1) * 4096);
        f.write(QByteArray(4096, '\0'));
    }
    const struct {
        const char* how;
        QString sql;
        LockType lock;
    } reads[] = {
        {"a list of a join", "SELECT c.Company, t.CatId FROM Company c JOIN CategoryType t ON t.CatId = c.Category",
         LockType::ReadOnly},
        {"a table's keys", "SELECT * FROM Company ORDER BY Town, Company", LockType::Optimistic},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.how);
        // A copy each: a file found damaged is not opened again.
        const QString copy = dir.filePath(QString::fromLatin1(r.how) + ".dat");
        ASSERT_TRUE(QFile::copy(path, copy));
        Connection c;
        open(c, copy);
        EXPECT_ADO_ERROR(readEveryRow(c, r.sql, r.lock), "Unrecognized database format");
    }
}

// Damage no statement would meet before a save (a lookup list read whole through its
// index, a table's index): the first open of the file in the run reads every table and
// index down to its first row, finds it and refuses the file before anything is written.
TEST_F(DamagedTableTest, TheFirstOpenFindsDamageNoListWouldMeetAndRefusesTheFile)
{
    for (const char* tree : {"CategoryType", "sqlite_autoindex_CategoryType_1"}) {
        SCOPED_TRACE(tree);
        const QString copy = dir.filePath(QString::fromLatin1(tree) + ".dat");
        ASSERT_TRUE(QFile::copy(path, copy));
        ASSERT_GT(qvtest::zeroPagesOfTable(copy, tree), 0);
        const QByteArray bytes = qvtest::fileChecksum(copy);
        QStringList told;
        adodb::setDamagedFileHandler([&](const QString& p) { told << p; });
        Connection c;
        EXPECT_ADO_ERROR(
            {
                open(c, copy);
                c.execute("UPDATE Company SET Town = 'Leeds' WHERE CompanyId = 1");
            },
            ("Unrecognized database format '" + copy + "'.").toUtf8().constData());
        EXPECT_EQ(told, QStringList{copy});
        adodb::releaseIdleConnections();
        EXPECT_EQ(qvtest::fileChecksum(copy), bytes);
    }
}

using qvtest::FailingReads;

// Reads of a sound data file that fail for a moment (a share away for a second) are a read
// error, not damage: the file is not marked, the program's damaged-file handler hears
// nothing, the statement that met them says the file could not be read, and the next
// statement, once the reads work again, reads and writes as before.
TEST_F(DamagedTableTest, ReadsThatFailForAMomentAreAReadErrorNotDamage)
{
    const QByteArray before = qvtest::fileChecksum(path);
    QStringList told;
    adodb::setDamagedFileHandler([&](const QString& p) { told << p; });
    FailingReads disk;
    const std::string unreadable = ("The data file '" + path + "' could not be read (disk or network error)").toStdString();

    // At an open: the first read of the file fails.
    disk.failFor(std::chrono::milliseconds(1500));
    Connection c;
    EXPECT_ADO_ERROR(open(c, path), unreadable.c_str());
    EXPECT_GT(disk.failed(), 0);
    EXPECT_FALSE(adodb::isFoundDamaged(path));
    EXPECT_EQ(qvtest::fileChecksum(path), before);

    // A list read on a connection already open.
    disk.failFor(std::chrono::milliseconds(0));
    adodb::releaseIdleConnections();
    open(c, path);
    disk.failFor(std::chrono::milliseconds(1500));
    EXPECT_ADO_ERROR(readEveryRow(c, "SELECT * FROM Company ORDER BY Company", LockType::ReadOnly), unreadable.c_str());
    disk.failFor(std::chrono::milliseconds(0));
    readEveryRow(c, "SELECT * FROM Company ORDER BY Company", LockType::ReadOnly);

    // A save: its earlier change is undone and its commit refused, nothing reaches the file.
    c.beginTrans();
    c.execute("UPDATE Company SET Town = 'York' WHERE CompanyId = 1");
    disk.failFor(std::chrono::milliseconds(1500));
    EXPECT_ADO_ERROR(c.execute("UPDATE CategoryType SET DTG = ? WHERE CatId = 'Supplier'", {QDateTime::currentDateTime()}),
                     unreadable.c_str());
    EXPECT_ADO_ERROR(c.commitTrans(), unreadable.c_str());
    EXPECT_EQ(qvtest::fileChecksum(path), before);
    EXPECT_FALSE(adodb::isFoundDamaged(path));

    // Once the reads work, the same connection saves.
    disk.failFor(std::chrono::milliseconds(0));
    c.beginTrans();
    c.execute("UPDATE Company SET Town = ? WHERE CompanyId = 2", {QStringLiteral("Ó Súilleabháin")});
    c.commitTrans();
    Recordset rs = c.openRecordset("SELECT Town FROM Company WHERE CompanyId = 2", LockType::ReadOnly);
    EXPECT_EQ(rs.fields(0).value().toString(), QStringLiteral("Ó Súilleabháin"));
    EXPECT_TRUE(told.isEmpty());
}

namespace {

// What a write that the system failed leaves behind: the kind raised, and whether the file is
// as it was.
adodb::ErrorKind kindRaised(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const adodb::AdoError& e) {
        return e.kind();
    }
    return adodb::ErrorKind::Other;
}

} // namespace

// Every way the data layer writes the data file, when the system fails the write (EIO) with
// the file's folder still there: a change sent alone, a save's commit and a record set's
// update each raise the passing write error (never the lost network), the
// file is left as it was, and the same write works on the same connection once the disk
// answers. Only with the folder gone is it the lost network.
TEST_F(DataFileTest, AWriteTheSystemFailsIsAPassingFaultWhileTheFolderIsThere)
{
    const QString folder = dir.filePath("Ångström & Søn's");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/QVData.dat";
    qvtest::makeEmptyDataFile(path);
    {
        Connection c;
        open(c, path);
        c.execute("CREATE TABLE Company (CompanyId INTEGER PRIMARY KEY, Town VARCHAR(40))");
        c.execute("INSERT INTO Company (CompanyId, Town) VALUES (1, 'Leeds')");
    }
    adodb::releaseIdleConnections();
    qvtest::FailingReads disk;
    // No connection outlives the failing disk's file access.
    const auto closeFirst = qScopeGuard([] { adodb::releaseIdleConnections(); });
    Connection c;
    open(c, path);
    const auto town = [&] {
        Recordset rs = c.openRecordset("SELECT Town FROM Company WHERE CompanyId = 1", LockType::ReadOnly);
        return rs.fields(0).value().toString();
    };
    const struct {
        const char* road;
        std::function<void()> before;   // run while the disk still answers
        std::function<void()> write;    // meets the failing disk
    } roads[] = {
        {"a change sent alone", [] {}, [&] { c.execute("UPDATE Company SET Town = ? WHERE CompanyId = 1", {QStringLiteral("Łódź")}); }},
        {"the save's commit",
         [&] {
             c.beginTrans();
             c.execute("UPDATE Company SET Town = ? WHERE CompanyId = 1", {QStringLiteral("Łódź")});
         },
         [&] { c.commitTrans(); }},
        {"a record set's update",
         [] {},
         [&] {
             Recordset rs = c.openRecordset("SELECT CompanyId, Town FROM Company WHERE CompanyId = 1", LockType::Optimistic);
             rs.fields(1).setValue(QStringLiteral("Łódź"));
             rs.update();
         }},
    };
    // The folder gone (a share disconnected): the lost network.
    const QString away = dir.filePath("away");
    ASSERT_TRUE(QDir().rename(folder, away));
    EXPECT_EQ(kindRaised(roads[0].write), adodb::ErrorKind::DiskOrNetwork);
    c.beginTrans();
    EXPECT_EQ(kindRaised(roads[0].write), adodb::ErrorKind::DiskOrNetwork);
    c.rollbackTrans();
    ASSERT_TRUE(QDir().rename(away, folder));

    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        c.execute("UPDATE Company SET Town = 'Leeds' WHERE CompanyId = 1");
        const QByteArray before = qvtest::fileChecksum(path);
        r.before();
        disk.failWritesFor(std::chrono::minutes(5));
        const int failed = disk.writesFailed();
        EXPECT_EQ(kindRaised(r.write), adodb::ErrorKind::WriteFailed);
        EXPECT_GT(disk.writesFailed(), failed);
        while (c.transactionLevel() > 0)
            c.rollbackTrans();
        disk.failWritesFor(std::chrono::milliseconds(0));
        EXPECT_EQ(town(), "Leeds");
        EXPECT_EQ(qvtest::fileChecksum(path), before);
        // The same write, once the disk answers.
        r.before();
        r.write();
        EXPECT_EQ(town(), "Łódź");
    }

}
