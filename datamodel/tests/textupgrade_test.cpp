// The upgrade of a data file's text order as desktops meet it: a file that cannot take the
// new order is looked at once per run and never locked; a desktop that meets another's
// upgrade waits for it; a damaged file is refused as it is; indexes built by another
// version of the collator are rebuilt; user fields take the collation with the rest.

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/textcollation.h"
#include "platform/tests/adodb_fixture.h"
#include "testsupport/earlierdatafile.h"
#include "testsupport/worldnames.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <chrono>

using adodb::Connection;

namespace {

QStringList column(Connection& c, const QString& sql)
{
    QStringList out;
    adodb::Recordset rs = c.openRecordset(sql, adodb::LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext())
        out << rs.fields(0).value().toString();
    return out;
}

// The first value of a statement run on the file through the SQLite API, with the program's
// collation (every connection of the process has it).
QString firstValue(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        out = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString schemaOf(const QString& path)
{
    return firstValue(path, "SELECT group_concat(sql, ';') FROM sqlite_master");
}

// The statements every SQLite connection opened from now on runs, as SQLite traces them.
class StatementTrace {
public:
    StatementTrace()
    {
        texts().clear();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(hook));
    }
    ~StatementTrace() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(hook)); }
    int count(const QString& part) const
    {
        std::lock_guard<std::mutex> lock(mutex());
        int n = 0;
        for (const QString& t : texts())
            n += t.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& texts()
    {
        static QStringList t;
        return t;
    }
    static int hook(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void*, void*, void* sql)
    {
        const QString text = QString::fromUtf8(static_cast<const char*>(sql));
        {
            std::lock_guard<std::mutex> lock(mutex());
            texts() << text;
        }
        if (onStatement())
            onStatement()(text);
        return 0;
    }

public:
    // Run as each statement starts, before it takes any lock.
    static std::function<void(const QString&)>& onStatement()
    {
        static std::function<void(const QString&)> f;
        return f;
    }
};

// What an upgrade told its observer: on the upgrading thread, and on a thread that waited.
class Recorder : public adodb::TextUpgradeObserver {
public:
    void upgradeBegins(const QString&, Kind k) override
    {
        std::lock_guard<std::mutex> lock(m);
        kinds << k;
        begun = true;
        changed.notify_all();
    }
    void upgradeProgress(double done) override
    {
        std::unique_lock<std::mutex> lock(m);
        progress << done;
        // Held mid-way until another desktop has met the upgrade, when a test asks for it.
        if (holdUntilWaitedFor)
            changed.wait_for(lock, qvtest::Fuse, [this] { return waits > 0; });
        holdUntilWaitedFor = false;
    }
    void upgradeEnds() override
    {
        std::lock_guard<std::mutex> lock(m);
        ended = true;
    }
    bool waitingForUpgrade(const QString&, int) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++waits;
        changed.notify_all();
        return keepWaiting;
    }
    void waitEnds() override {}
    bool waitingForLock(const QString&, int secondsWaited) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++lockWaits;
        lockWaited = std::max(lockWaited, secondsWaited);
        changed.notify_all();
        return keepWaiting;
    }
    // Until a wait for the lock has been told, as having gone on for `seconds` at least (or
    // until the fuse).
    void untilLockWaitTold(int seconds = 0)
    {
        std::unique_lock<std::mutex> lock(m);
        changed.wait_for(lock, qvtest::Fuse, [&] { return lockWaits > 0 && lockWaited >= seconds; });
    }

    bool waitBegun()
    {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, qvtest::Fuse, [this] { return begun; });
    }

    std::mutex m;
    std::condition_variable changed;
    QList<Kind> kinds;
    QList<double> progress;
    bool begun = false, ended = false, holdUntilWaitedFor = false, keepWaiting = true;
    int waits = 0, lockWaits = 0, lockWaited = 0;
};

class TextUpgrade : public ::testing::Test {
protected:
    void TearDown() override { adodb::releaseIdleConnections(); }

    Connection connect(const QString& file) const
    {
        Connection c;
        c.open(qvtest::fileConnectionString(file));
        return c;
    }
    // An open as a desktop's start makes it: the file opened for real, then let go.
    void openAndClose(const QString& file)
    {
        connect(file).close();
        adodb::releaseIdleConnections();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("QVData.dat");
};

TEST_F(TextUpgrade, AFileWhoseKeysWouldCollideIsLookedAtOnceARunAndNeverLocked)
{
    ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(
        path, QString::fromUtf8("INSERT INTO CategoryType (CatId) VALUES ('Cafe'), ('Café'), ('Orsted'), ('Ørsted'), "
                                "('Tea');"
                                "INSERT INTO Company (Company, Reference, Category) VALUES ('Łódź Branch', 'Ł-1', 'Tea'), "
                                "('Lodz Trading', 'L-1', 'Tea'), ('Acme', 'A-1', 'Cafe');")));
    const QString before = schemaOf(path);

    // Another desktop saves while this one starts: its write transaction stays open
    // throughout, so any open that took the write lock would wait for it and fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; INSERT INTO Company (Company) VALUES ('Saved elsewhere')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);

    StatementTrace trace;
    openAndClose(path);
    const int looks = trace.count("HAVING count(*) > 1");
    EXPECT_GT(looks, 0);
    // Each of a start's opens, and the next start in the same run, look no more.
    for (int i = 0; i < 5; ++i)
        openAndClose(path);
    EXPECT_EQ(trace.count("HAVING count(*) > 1"), looks);
    EXPECT_EQ(trace.count("BEGIN IMMEDIATE"), 0);
    EXPECT_EQ(trace.count("REINDEX"), 0);
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // The user is told once which names would be one.
    const QVector<adodb::TextKeyCollision> told = adodb::takeTextUpgradeCollisions(path);
    ASSERT_EQ(told.size(), 3);
    QStringList groups;
    for (adodb::TextKeyCollision c : told) {
        c.values.sort();
        groups << c.table + "." + c.columns.join(",") + ": " + c.values.join(" = ");
    }
    groups.sort();
    EXPECT_EQ(groups, (QStringList{"CategoryType.CatId: Cafe = Café", "CategoryType.CatId: Orsted = Ørsted",
                                   "Company.Reference: L-1 = Ł-1"}))
        << groups.join("\n").toStdString();
    EXPECT_TRUE(adodb::takeTextUpgradeCollisions(path).isEmpty());
    // The file is as it was, and still works.
    EXPECT_EQ(schemaOf(path), before);
    Connection c = connect(path);
    c.execute("INSERT INTO Company (Company, Category) VALUES ('Zed', 'Café')");
    EXPECT_EQ(column(c, "PRAGMA integrity_check"), QStringList{"ok"});
}

TEST_F(TextUpgrade, AnotherDesktopSavesWhileTheLookReadsALargeFile)
{
    // Enough companies for the look to read their references in several slices.
    ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(
        path, "INSERT INTO CategoryType (CatId) VALUES ('Cafe'), ('Café');"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
              "INSERT INTO Company (Company, Reference) SELECT 'Company ' || i, 'R' || i FROM n;"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // The other desktop saves the moment the look goes on to its next slice, without
    // waiting for any lock.
    int slices = 0;
    int saved = -1;
    StatementTrace trace;
    StatementTrace::onStatement() = [&](const QString& sql) {
        if (sql.contains("ORDER BY rowid LIMIT") && sql.contains("Reference") && ++slices == 2)
            saved = sqlite3_exec(other, "UPDATE Company SET Town = 'Saved meanwhile' WHERE CompanyId = 1", nullptr,
                                 nullptr, nullptr);
    };
    openAndClose(path);
    StatementTrace::onStatement() = nullptr;
    sqlite3_close(other);
    EXPECT_GE(slices, 2);
    EXPECT_EQ(saved, SQLITE_OK);
    EXPECT_EQ(adodb::takeTextUpgradeCollisions(path).size(), 1);
    EXPECT_EQ(firstValue(path, "SELECT Town FROM Company WHERE CompanyId = 1"), "Saved meanwhile");
}

TEST_F(TextUpgrade, ADesktopThatMeetsAnUpgradeUnderWayWaitsForItsEnd)
{
    QString rows;
    for (int i = 0; i < 300; ++i)
        rows += QString("INSERT INTO Company (Company, Town) VALUES ('Company %1', 'Łódź');").arg(i);
    ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(path, rows));
    Recorder seen;
    seen.holdUntilWaitedFor = true;
    qvtest::UpgradeObserverScope scope(seen);

    // The first desktop upgrades the file and stops mid-way until the second has met it.
    std::thread first([&] {
        Connection c;
        c.open(qvtest::fileConnectionString(path));
    });
    ASSERT_TRUE(seen.waitBegun());
    bool endedBeforeOpen = false;
    EXPECT_NO_THROW({
        Connection second = connect(path);
        std::lock_guard<std::mutex> lock(seen.m);
        endedBeforeOpen = seen.ended;
    });
    first.join();
    EXPECT_GT(seen.waits, 0);
    EXPECT_TRUE(endedBeforeOpen) << "the second desktop went on before the upgrade ended";
    EXPECT_EQ(seen.kinds, QList{adodb::TextUpgradeObserver::Kind::Convert});
    // The way was told as it went: never back, never past the end.
    ASSERT_FALSE(seen.progress.isEmpty());
    for (int i = 1; i < seen.progress.size(); ++i)
        EXPECT_GE(seen.progress[i], seen.progress[i - 1]);
    EXPECT_LE(seen.progress.last(), 1.0);
    EXPECT_FALSE(schemaOf(path).contains("NOCASE"));
    EXPECT_FALSE(QFile::exists(path + "-upgrade"));
}

TEST_F(TextUpgrade, AWaitGivenUpSaysInPlainWordsThatTheFileIsBeingUpgraded)
{
    ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(path));
    qvtest::DesktopUpgrading other(path);
    ASSERT_TRUE(other.holding());
    Recorder seen;
    seen.keepWaiting = false;
    qvtest::UpgradeObserverScope scope(seen);
    try {
        connect(path);
        ADD_FAILURE() << "opened while another desktop upgrades the file";
    } catch (const adodb::AdoError& e) {
        EXPECT_EQ(e.description(), "The data file is being upgraded by another desktop. Start Quorvia again in a minute.");
    }
    EXPECT_EQ(seen.waits, 1);
}

TEST_F(TextUpgrade, ADamagedEarlierFileIsRefusedAndLeftAsItWas)
{
    QString rows;
    for (int i = 0; i < 2000; ++i)
        rows += QString("INSERT INTO Company (Company, Reference, Town, Notes) VALUES ('Company %1', 'R%1', 'Leeds', "
                        "'%2');")
                    .arg(i)
                    .arg(QString("Notes of a company. ").repeated(10));
    const QString whole = dir.filePath("whole.dat");
    ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(whole, rows));
    const qint64 pages = QFileInfo(whole).size() / 4096;
    const struct {
        const char* damage;
        qint64 page;   // from 1
    } damages[] = {{"page 2 zeroed", 2}, {"the last page zeroed", pages}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.damage);
        const QString file = dir.filePath(QString("damaged%1.dat").arg(d.page));
        ASSERT_TRUE(QFile::copy(whole, file));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek((d.page - 1) * 4096);
            f.write(QByteArray(4096, '\0'));
        }
        const QByteArray before = qvtest::fileChecksum(file);
        try {
            connect(file);
            ADD_FAILURE() << "a damaged file was opened for writing";
        } catch (const adodb::AdoError& e) {
            EXPECT_TRUE(adodb::isDamagedFile(e)) << e.description().toStdString();
        }
        adodb::releaseIdleConnections();
        EXPECT_EQ(qvtest::fileChecksum(file), before);
        EXPECT_FALSE(QFile::exists(file + "-upgrade"));
    }
}

// A comparison in another order, standing for another version of the collator.
int reversed(void*, int na, const void* a, int nb, const void* b)
{
    return -adodb::compareText(std::string(static_cast<const char*>(a), size_t(na)),
                               std::string(static_cast<const char*>(b), size_t(nb)));
}

// The file as a program with another collator left it: its indexes in that order, its
// version in the header.
void makeOtherVersionFile(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_create_collation_v2(db, adodb::TextCollationName, SQLITE_UTF8, nullptr, reversed, nullptr);
    QString sql = "BEGIN;";
    for (const QString& s : qvdm::createStatements(adodb::Backend::File))
        sql += s + ";";
    for (const qvtest::WorldName& n : qvtest::worldNames())
        sql += QString("INSERT INTO Company (Company, Town) VALUES ('%1', '%2');")
                   .arg(QString(n.company).replace("'", "''"), n.town);
    sql += "PRAGMA user_version = 1234; COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(TextUpgrade, IndexesBuiltByAnotherCollatorVersionAreRebuiltAndItsVersionRecorded)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherVersionFile(path));
    ASSERT_NE(firstValue(path, "PRAGMA integrity_check"), "ok");

    Recorder seen;
    qvtest::UpgradeObserverScope scope(seen);
    {
        Connection c = connect(path);
        EXPECT_EQ(column(c, "SELECT Company FROM Company INDEXED BY Company_CompanyName WHERE Company = 'LODZ BRANCH'"),
                  QStringList{"Łódź Branch"});
    }
    adodb::releaseIdleConnections();
    EXPECT_EQ(seen.kinds, QList{adodb::TextUpgradeObserver::Kind::Rebuild});
    EXPECT_EQ(firstValue(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(firstValue(path, "PRAGMA user_version").toLongLong(), qint32(adodb::textCollationVersion()));
    // A program of this version writes nothing more at its opens.
    const QByteArray upgraded = qvtest::fileChecksum(path);
    openAndClose(path);
    EXPECT_EQ(qvtest::fileChecksum(path), upgraded);
}

TEST_F(TextUpgrade, UserFieldsTakeTheCollationWithTheRest)
{
    const QString fields = QString::fromUtf8(
        "ALTER TABLE Company ADD [Sales_Region] varchar(255);"
        "ALTER TABLE Company ADD \"Cost (GBP), net\" VARCHAR(255) DEFAULT 'none';"
        "ALTER TABLE Company ADD [Renewal] date;"
        "INSERT INTO Company (Company, Sales_Region, \"Cost (GBP), net\") VALUES ('Acme', 'Nord-Øst', 'Ærø');");
    const struct {
        const char* file;
        bool earlier;
    } files[] = {{"an earlier file", true}, {"a file upgraded before user fields took the collation", false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const QString file = dir.filePath(QString(f.file).replace(' ', '_') + ".dat");
        if (f.earlier) {
            ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(file, fields));
        } else {
            QString sql;
            for (const QString& s : qvdm::createStatements(adodb::Backend::File))
                sql += s + ";";
            sql += QString("PRAGMA user_version = %1;").arg(qint32(adodb::textCollationVersion()));
            ASSERT_NO_FATAL_FAILURE(qvtest::execOnFile(file, sql + fields));
        }
        {
            Connection c = connect(file);
            EXPECT_EQ(column(c, "SELECT Company FROM Company WHERE Sales_Region = 'NORD-OST'"), QStringList{"Acme"});
            EXPECT_EQ(column(c, "SELECT Company FROM Company WHERE \"Cost (GBP), net\" = 'aero'"), QStringList{"Acme"});
        }
        adodb::releaseIdleConnections();
        const QString create = firstValue(file, "SELECT sql FROM sqlite_master WHERE name = 'Company'");
        EXPECT_TRUE(create.contains("[Sales_Region] varchar(255) COLLATE QVTEXT")) << create.toStdString();
        EXPECT_TRUE(create.contains("\"Cost (GBP), net\" VARCHAR(255) DEFAULT 'none' COLLATE QVTEXT"))
            << create.toStdString();
        EXPECT_TRUE(create.contains("[Renewal] date")) << create.toStdString();
        EXPECT_FALSE(create.contains("[Renewal] date COLLATE")) << create.toStdString();
        EXPECT_EQ(firstValue(file, "PRAGMA integrity_check"), "ok");
    }
}

} // namespace

// Another desktop's save that holds the file's write lock: from construction until `hold`
// returns (the wait for it told, however slowly a loaded machine gets there), with a company
// renamed in it, then committed.
class ColleaguesLongSave {
public:
    ColleaguesLongSave(const QString& path, std::function<void()> hold)
        : m_thread([this, path, hold] {
              sqlite3* db = nullptr;
              sqlite3_open(QFile::encodeName(path).constData(), &db);
              sqlite3_create_collation_v2(db, adodb::TextCollationName, SQLITE_UTF8, nullptr, reversed, nullptr);
              int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE Company SET Notes = 'Saved by a colleague' "
                                        "WHERE CompanyId = 1", nullptr, nullptr, nullptr);
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_began = rc;
                  m_changed.notify_all();
              }
              hold();
              m_committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
              sqlite3_close(db);
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_began >= 0; });
    }
    ~ColleaguesLongSave()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    int began() const { return m_began; }
    int committed()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_committed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_began = -1;
    std::atomic<int> m_committed{-1};
    std::thread m_thread;
};

// A desktop that opens a file whose indexes another collator version ordered while a
// colleague's save holds the write lock longer than a statement waits: the rebuild waits for
// the save (the upgrade's window says so), is done before anything is written, and the
// colleague's save is kept.
TEST_F(TextUpgrade, ARebuildWaitsForAColleaguesLongSaveAndIsDoneBeforeAnyWrite)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherVersionFile(path));
    Recorder seen;
    qvtest::UpgradeObserverScope scope(seen);
    // Held past the time a statement waits.
    const int statementWait = int(std::chrono::duration_cast<std::chrono::seconds>(adodb::lockWait()).count());
    ColleaguesLongSave colleague(path, [&] { seen.untilLockWaitTold(statementWait + 1); });
    ASSERT_EQ(colleague.began(), SQLITE_OK);
    {
        Connection c = connect(path);
        EXPECT_EQ(firstValue(path, "PRAGMA user_version").toLongLong(), qint32(adodb::textCollationVersion()));
        c.execute("UPDATE Company SET Company = ? WHERE CompanyId = 2", {QStringLiteral("Ångström & Søn's")});
    }
    EXPECT_EQ(colleague.committed(), SQLITE_OK);
    adodb::releaseIdleConnections();
    EXPECT_GT(seen.lockWaits, 0);
    EXPECT_EQ(seen.kinds, QList{adodb::TextUpgradeObserver::Kind::Rebuild});
    EXPECT_EQ(firstValue(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(firstValue(path, "SELECT Notes FROM Company WHERE CompanyId = 1"), "Saved by a colleague");
    EXPECT_EQ(firstValue(path, "SELECT Company FROM Company WHERE CompanyId = 2"), QStringLiteral("Ångström & Søn's"));
}

// A rebuild that cannot be made (the wait given up) leaves the desktop writing nothing: the
// open is refused in plain words, the file as it was; the next open tries again.
TEST_F(TextUpgrade, ARebuildThatCannotBeMadeRefusesTheOpenInPlainWords)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherVersionFile(path));
    Recorder seen;
    seen.keepWaiting = false;
    qvtest::UpgradeObserverScope scope(seen);
    {
        ColleaguesLongSave colleague(path, [&] { seen.untilLockWaitTold(); });
        ASSERT_EQ(colleague.began(), SQLITE_OK);
        try {
            connect(path);
            ADD_FAILURE() << "opened for writing through another version's order";
        } catch (const adodb::AdoError& e) {
            EXPECT_EQ(e.description(), "The data file '" + path + "' could not be made ready for this version of "
                                       "Quorvia: another desktop kept it locked. Nothing has been written to it. "
                                       "Start Quorvia again in a minute.");
        }
        EXPECT_EQ(colleague.committed(), SQLITE_OK);
    }
    EXPECT_EQ(firstValue(path, "PRAGMA user_version"), "1234");
    seen.keepWaiting = true;
    openAndClose(path);
    EXPECT_EQ(firstValue(path, "PRAGMA user_version").toLongLong(), qint32(adodb::textCollationVersion()));
}

// Two desktops with different collator versions: while this one runs, the other rebuilds
// the file's indexes for its own order. This desktop writes nothing more through them (a
// statement on its own, a save in a transaction, a connection opened later) and says in
// plain words to start again; it never calls the file damaged.
TEST_F(TextUpgrade, ARunningDesktopWritesNothingThroughAnotherVersionsOrder)
{
    ASSERT_NO_FATAL_FAILURE(makeOtherVersionFile(path));
    QStringList told;
    adodb::setDamagedFileHandler([&](const QString& p) { told << p; });
    Connection c = connect(path);   // rebuilt for this version
    Connection saving = connect(path);
    saving.beginTrans();
    saving.execute("UPDATE Company SET Town = 'York' WHERE CompanyId = 3");

    // The other desktop's rebuild waits for the save under way, then takes the file.
    std::thread other([&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_busy_timeout(db, qvtest::FuseMs);
        sqlite3_create_collation_v2(db, adodb::TextCollationName, SQLITE_UTF8, nullptr, reversed, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE; REINDEX; PRAGMA user_version = 1234; COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    saving.execute("UPDATE Company SET Company = ? WHERE CompanyId = 3", {QStringLiteral("Łódź Branch Two")});
    saving.commitTrans();   // begun before the rebuild: written in this version's order, then rebuilt
    other.join();
    ASSERT_EQ(firstValue(path, "PRAGMA user_version"), "1234");
    const QByteArray rebuilt = qvtest::fileChecksum(path);

    const std::string restart = ("The data file '" + path + "' was rebuilt meanwhile by a desktop with another "
                                 "version of Quorvia. Nothing more is written to it from this desktop: close Quorvia "
                                 "and start it again.").toStdString();
    EXPECT_ADO_ERROR(c.execute("UPDATE Company SET Company = ? WHERE CompanyId = 1", {QStringLiteral("Ó Súilleabháin")}),
                     restart.c_str());
    EXPECT_ADO_ERROR(c.beginTrans(), restart.c_str());
    Connection later = connect(path);
    EXPECT_ADO_ERROR(later.execute("INSERT INTO Company (Company) VALUES ('Bjørn')"), restart.c_str());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(adodb::isFoundDamaged(path));
    c.close();
    later.close();
    saving.close();
    adodb::releaseIdleConnections();
    EXPECT_EQ(qvtest::fileChecksum(path), rebuilt);
    adodb::setDamagedFileHandler({});
}
