#include "textupgrade.h"

#include "connection_p.h"
#include "errors.h"
#include "sqltext.h"
#include "textcollation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace adodb {

namespace {

// How long an open waits for another desktop's upgrade before it gives up.
constexpr int waitLimitSeconds = 10 * 60;
// The colliding groups of keys looked for in one index: enough to tell the user.
constexpr int collisionsReported = 20;

std::atomic<TextUpgradeObserver*> theObserver{nullptr};

QString markerPath(const QString& dataFile)
{
    // Made once for the file last asked about: an absolute path names the same marker whatever
    // the working folder.
    thread_local QString lastFile, lastMarker;
    if (dataFile != lastFile || lastFile.isEmpty() || !QDir::isAbsolutePath(dataFile)) {
        lastMarker = QFileInfo(dataFile).absoluteFilePath() + QStringLiteral("-upgrade");
        lastFile = dataFile;
    }
    return lastMarker;
}

// The markers this thread holds: a marker it holds itself is no upgrade under way elsewhere.
thread_local QSet<QString> markersHeldHere;

// What this process has found of each data file in this run: looked at (at most once), and
// the colliding keys not yet taken by the windows. By path and by the file itself, so a file
// put in place of another under its name is looked at again.
struct Look {
    bool done = false;
    QVector<TextKeyCollision> untold;
    // The collator version (PRAGMA user_version) of the order this process writes through,
    // taken once the first open of the run has upgraded the file or left it as it was.
    std::optional<quint32> order;
};

std::mutex looksMutex;
QHash<QString, Look>& looks()
{
    static QHash<QString, Look> all;
    return all;
}

QString fileKey(const QString& dataFile)
{
    const QString path = QFileInfo(dataFile).absoluteFilePath();
    const std::optional<FileIdentity> identity = identityOfFile(path);
    if (!identity)
        return path;
    return path + QStringLiteral("|%1|%2").arg(identity->device).arg(identity->inode);
}

// A statement of SQLite's own, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, const QString& value)
    {
        const QByteArray text = value.toUtf8();
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(m_st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // Runs again from the start with `first` bound to its first parameter.
    void rebind(qint64 first)
    {
        sqlite3_reset(m_st);
        m_rc = sqlite3_bind_int64(m_st, 1, first);
    }
    void bindValue(int i, sqlite3_value* value)
    {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_value(m_st, i, value);
    }
    void rewind()
    {
        sqlite3_reset(m_st);
        m_rc = SQLITE_OK;
    }
    sqlite3_value* value(int column) const { return sqlite3_column_value(m_st, column); }
    // The next row: true while there is one; the result code tells why not.
    bool next()
    {
        if (m_rc != SQLITE_OK && m_rc != SQLITE_ROW)
            return false;
        m_rc = sqlite3_step(m_st);
        return m_rc == SQLITE_ROW;
    }
    QString text(int column) const
    {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return QString::fromUtf8(value, sqlite3_column_bytes(m_st, column));
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_st, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }
    // SQLITE_OK once the statement ran to its end.
    int result() const { return m_rc == SQLITE_DONE ? SQLITE_OK : m_rc; }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_OK;
};

// Runs a statement to its end; its first column of its first row in `first` when given.
int run(sqlite3* db, const QString& sql, QString* first = nullptr)
{
    Statement st(db, sql);
    bool firstRow = true;
    while (st.next()) {
        if (first && firstRow)
            *first = st.text(0);
        firstRow = false;
    }
    return st.result();
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

[[noreturn]] void refuseDamaged(const QString& dataFile, const QString& why)
{
    qWarning("%s: damaged, not upgraded: %s", qPrintable(dataFile), qPrintable(why));
    throw makeError(ErrorKind::BadFormat, {dataFile});
}

const QString nocase = QStringLiteral("COLLATE NOCASE");
const QString collation = QString::fromLatin1(TextCollationName);

// What the file needs, as its design and header say: a look that reads no rows.
struct Needs {
    int nocaseDefinitions = 0;
    QStringList plainCompanyText;   // text columns of Company without a collation: user fields
    bool otherVersion = false;      // the indexes were built by another collator version
    bool textIndexes = false;       // some index orders by the collation
    bool any() const { return nocaseDefinitions > 0 || !plainCompanyText.isEmpty() || (otherVersion && textIndexes); }
};

// True for a declared type that gives a column text affinity.
bool textType(const QString& type)
{
    const QString t = type.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"));
}

int lookAt(sqlite3* db, Needs& needs)
{
    needs = Needs();
    QString count;
    int rc = run(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE instr(sql, '%1') > 0").arg(nocase), &count);
    if (rc != SQLITE_OK)
        return rc;
    needs.nocaseDefinitions = count.toInt();
    {
        Statement st(db, QStringLiteral("SELECT name, type FROM pragma_table_info('Company')"));
        while (st.next()) {
            if (!textType(st.text(1)))
                continue;
            const QByteArray column = st.text(0).toUtf8();
            const char* coll = nullptr;
            if (sqlite3_table_column_metadata(db, "main", "Company", column.constData(), nullptr, &coll, nullptr,
                                              nullptr, nullptr)
                    == SQLITE_OK
                && coll && qstricmp(coll, "BINARY") == 0)
                needs.plainCompanyText << st.text(0);
        }
        if ((rc = st.result()) != SQLITE_OK)
            return rc;
    }
    QString version;
    if ((rc = run(db, QStringLiteral("PRAGMA user_version"), &version)) != SQLITE_OK)
        return rc;
    needs.otherVersion = quint32(version.toLongLong()) != textCollationVersion();
    if (needs.otherVersion) {
        QString found;
        rc = run(db,
                 QStringLiteral("SELECT count(*) FROM sqlite_master m, pragma_index_xinfo(m.name) x "
                                "WHERE m.type = 'index' AND x.coll = '%1'")
                     .arg(collation),
                 &found);
        needs.textIndexes = found.toInt() > 0;
    }
    return rc;
}

// A key column of a unique index: its name and the collation it has now.
struct KeyColumn {
    QString name;
    QString collation;
};

struct UniqueIndex {
    QString table;
    QString name;
    QVector<KeyColumn> columns;
};

// The collation a column of an index orders by after the upgrade.
QString collationAfter(const Needs& needs, const QString& table, const KeyColumn& c)
{
    if (c.collation.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
        return collation;
    if (c.collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0
        && table.compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0
        && needs.plainCompanyText.contains(c.name, Qt::CaseInsensitive))
        return collation;
    return c.collation;
}

// Whether the upgrade changes the order of the index: a column takes the collation, or the
// collation itself comes from another version.
bool orderChanges(const Needs& needs, const UniqueIndex& ix)
{
    for (const KeyColumn& c : ix.columns) {
        const QString after = collationAfter(needs, ix.table, c);
        if (after.compare(c.collation, Qt::CaseInsensitive) != 0)
            return true;
        if (needs.otherVersion && after == collation)
            return true;
    }
    return false;
}

int uniqueIndexes(sqlite3* db, QVector<UniqueIndex>& out)
{
    Statement st(db, QStringLiteral("SELECT m.name, l.name, x.name, x.coll FROM sqlite_master m, pragma_index_list(m.name) l, "
                                    "pragma_index_xinfo(l.name) x WHERE m.type = 'table' AND l.[unique] AND NOT l.partial "
                                    "AND x.key ORDER BY m.name, l.name, x.seqno"));
    QSet<QString> onExpressions;
    while (st.next()) {
        const QString index = st.text(1);
        if (out.isEmpty() || out.last().name != index)
            out.push_back({st.text(0), index, {}});
        if (st.isNull(2))
            onExpressions << index;
        out.last().columns.push_back({st.text(2), st.text(3)});
    }
    out.erase(std::remove_if(out.begin(), out.end(), [&](const UniqueIndex& ix) { return onExpressions.contains(ix.name); }),
              out.end());
    return st.result();
}

// The rows a slice of the key copy reads: each slice is one short read of the file.
constexpr int keySlice = 20000;

// Copies the keys of a table (rows where every key column has a value) into `into`'s table
// "k" (c0, c1, ...), a slice of rows at a time in the order of their rowids, so the file's
// read lock is held for one slice, never for the whole look; other desktops save between.
int copyKeys(sqlite3* db, sqlite3* into, const QString& table, const QStringList& columns)
{
    QStringList copied, present, places;
    for (int i = 0; i < columns.size(); ++i) {
        copied << quoted(columns[i]);
        present << quoted(columns[i]) + QStringLiteral(" IS NOT NULL");
        places << QStringLiteral("c%1").arg(i);
    }
    int rc = run(into, QStringLiteral("CREATE TABLE k (%1)").arg(places.join(QStringLiteral(", "))));
    Statement read(db, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 AND %3 ORDER BY rowid LIMIT %4")
                           .arg(copied.join(QStringLiteral(", ")), quoted(table), present.join(QStringLiteral(" AND ")))
                           .arg(keySlice));
    Statement write(into, QStringLiteral("INSERT INTO k VALUES (%1)").arg(QString(QStringLiteral("?,")).repeated(int(columns.size())).chopped(1)));
    if (rc == SQLITE_OK)
        rc = run(into, QStringLiteral("BEGIN"));
    for (qint64 last = std::numeric_limits<qint64>::min(); rc == SQLITE_OK;) {
        int rows = 0;
        read.rebind(last);
        while (read.next()) {
            ++rows;
            last = read.number(0);
            for (int i = 0; i < columns.size(); ++i)
                write.bindValue(i + 1, read.value(i + 1));
            write.next();
            if ((rc = write.result()) != SQLITE_OK)
                return rc;
            write.rewind();
        }
        rc = read.result();
        if (rows < keySlice)
            break;
    }
    return rc;
}

// The read-only look for keys of unique indexes that the upgrade would take for one: the
// keys are copied into a database in memory and grouped by the new order there.
int findCollisions(sqlite3* db, const Needs& needs, QVector<TextKeyCollision>& out)
{
    QVector<UniqueIndex> indexes;
    int rc = uniqueIndexes(db, indexes);
    for (const UniqueIndex& ix : indexes) {
        if (rc != SQLITE_OK)
            break;
        if (!orderChanges(needs, ix))
            continue;
        QStringList shown, groups, names;
        for (int i = 0; i < ix.columns.size(); ++i) {
            shown << QStringLiteral("c%1").arg(i);
            groups << QStringLiteral("c%1 COLLATE %2").arg(i).arg(quoted(collationAfter(needs, ix.table, ix.columns[i])));
            names << ix.columns[i].name;
        }
        sqlite3* keys = nullptr;
        rc = sqlite3_open(":memory:", &keys);
        if (rc == SQLITE_OK)
            rc = copyKeys(db, keys, ix.table, names);
        if (rc == SQLITE_OK) {
            Statement st(keys, QStringLiteral("SELECT group_concat(%1, char(31)) FROM k GROUP BY %2 HAVING count(*) > 1 LIMIT %3")
                                   .arg(shown.join(QStringLiteral(" || ' / ' || ")), groups.join(QStringLiteral(", ")))
                                   .arg(collisionsReported));
            while (st.next())
                out.push_back({ix.table, names, st.text(0).split(QChar(31))});
            rc = st.result();
        }
        sqlite3_close(keys);
    }
    return rc;
}

// The CREATE TABLE text with each of `columns` ordered by the collation: a COLLATE clause
// added at the end of the column's definition, or the one it has naming the collation.
QString withTextCollation(const QString& createSql, const QStringList& columns)
{
    using sqltext::Token;
    const QVector<Token> t = sqltext::tokenize(createSql);
    struct Edit {
        int at, length;
        QString text;
    };
    QVector<Edit> edits;
    int itemStart = -1;
    const auto finishItem = [&](int end) {
        if (itemStart < 0 || itemStart >= end)
            return;
        const Token& first = t[itemStart];
        const bool named = first.type == Token::Word || first.type == Token::QuotedName
                           || (first.type == Token::String && first.text.startsWith(QLatin1Char('"')));
        if (!named || !columns.contains(first.name(), Qt::CaseInsensitive))
            return;
        for (int k = itemStart + 1; k + 1 < end; ++k)
            if (t[k].depth == 1 && t[k].is("COLLATE")) {
                edits.push_back({t[k + 1].pos, int(t[k + 1].text.size()), collation});
                return;
            }
        const Token& last = t[end - 1];
        edits.push_back({last.pos + int(last.text.size()), 0, QStringLiteral(" COLLATE ") + collation});
    };
    for (int k = 0; k < t.size(); ++k) {
        const bool symbol = t[k].type == Token::Symbol;
        if (symbol && t[k].text == QLatin1String("(") && t[k].depth == 0) {
            itemStart = k + 1;
        } else if (symbol && t[k].text == QLatin1String(",") && t[k].depth == 1) {
            finishItem(k);
            itemStart = k + 1;
        } else if (symbol && t[k].text == QLatin1String(")") && t[k].depth == 0) {
            finishItem(k);
            break;
        }
    }
    QString out = createSql;
    for (auto e = edits.crbegin(); e != edits.crend(); ++e)
        out.replace(e->at, e->length, e->text);
    return out;
}

// The names of the indexes that order by a column of the collation, or (with
// `changing`) by a column that takes it.
int indexesOrderedBy(sqlite3* db, const Needs& needs, bool changing, QStringList& out)
{
    Statement st(db, QStringLiteral("SELECT DISTINCT m.name, m.tbl_name, x.name, x.coll FROM sqlite_master m, "
                                    "pragma_index_xinfo(m.name) x WHERE m.type = 'index' AND x.key"));
    while (st.next()) {
        const KeyColumn c{st.text(2), st.text(3)};
        const bool takesIt = changing ? collationAfter(needs, st.text(1), c) != c.collation
                                      : c.collation == collation;
        if (takesIt && !out.contains(st.text(0)))
            out << st.text(0);
    }
    return st.result();
}

// Reports the upgrade's way to the observer while a statement runs, about ten times a second.
class Progress {
public:
    Progress(sqlite3* db, TextUpgradeObserver* observer) : m_db(db), m_observer(observer)
    {
        m_clock.start();
        if (m_observer)
            sqlite3_progress_handler(m_db, 10000, tick, this);
    }
    ~Progress()
    {
        if (m_observer) {
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
            m_observer->upgradeEnds();
        }
    }
    // The next step, `weight` of the whole way, over about `operations` of SQLite's steps.
    void step(double weight, double operations)
    {
        m_done += m_weight;
        m_weight = weight;
        m_expected = std::max(operations, 1.0);
        m_ops = 0;
        report();
    }
    void report()
    {
        if (m_observer)
            m_observer->upgradeProgress(std::min(1.0, m_done + m_weight * std::min(0.97, m_ops / m_expected)));
    }

private:
    static int tick(void* self)
    {
        auto* p = static_cast<Progress*>(self);
        p->m_ops += 10000;
        if (p->m_clock.elapsed() >= 100) {
            p->m_clock.restart();
            p->report();
        }
        return 0;
    }

    sqlite3* m_db;
    TextUpgradeObserver* m_observer;
    QElapsedTimer m_clock;
    double m_done = 0, m_weight = 0, m_expected = 1, m_ops = 0;
};

// The write lock for the upgrade. Another desktop's save may hold it longer than a
// statement waits: the upgrade waits for as long as that takes (the window says why), up to
// the wait limit, so that nothing is written here through the indexes' earlier order.
int takeWriteLock(sqlite3* db, const QString& dataFile, TextUpgradeObserver* observer)
{
    QString timeout;
    run(db, QStringLiteral("PRAGMA busy_timeout"), &timeout);
    sqlite3_busy_timeout(db, 250);
    QElapsedTimer waited;
    waited.start();
    int rc;
    while ((rc = run(db, QStringLiteral("BEGIN IMMEDIATE"))) == SQLITE_BUSY) {
        // A lock this process holds itself is not given up while it waits here.
        const int seconds = int(waited.elapsed() / 1000);
        if (seconds >= waitLimitSeconds || writeLockHeldHere(dataFile)
            || (observer && !observer->waitingForLock(dataFile, seconds)))
            break;
    }
    sqlite3_busy_timeout(db, timeout.toInt());
    return rc;
}

// The upgrade itself, in one transaction: the definitions, the indexes, the check and the
// version. Returns SQLITE_OK when it was committed or nothing was left to do; rolls back
// otherwise. `damaged` names what the check found wrong.
int convert(sqlite3* db, const QString& dataFile, TextUpgradeObserver::Kind kind, QString& damaged)
{
    // Told before the write lock is taken, so the windows may let events run.
    TextUpgradeObserver* observer = theObserver.load();
    if (observer)
        observer->upgradeBegins(dataFile, kind);
    Progress progress(db, observer);
    int rc = takeWriteLock(db, dataFile, observer);
    if (rc != SQLITE_OK)
        return rc;
    Needs needs;
    rc = lookAt(db, needs);   // another desktop may have upgraded it meanwhile
    if (rc != SQLITE_OK || !needs.any()) {
        run(db, QStringLiteral("ROLLBACK"));
        return rc;
    }
    const auto step = [&](const QString& sql, QString* out = nullptr) {
        if (rc == SQLITE_OK)
            rc = run(db, sql, out);
    };

    QStringList rebuild;
    rc = indexesOrderedBy(db, needs, true, rebuild);
    if (needs.nocaseDefinitions > 0 || !needs.plainCompanyText.isEmpty()) {
        QString version;
        step(QStringLiteral("PRAGMA schema_version"), &version);
        step(QStringLiteral("PRAGMA writable_schema = ON"));
        step(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', 'COLLATE %2') WHERE instr(sql, '%1') > 0")
                 .arg(nocase, collation));
        if (rc == SQLITE_OK && !needs.plainCompanyText.isEmpty()) {
            QString create;
            step(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Company'"), &create);
            Statement st(db, QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = 'Company'"));
            st.bind(1, withTextCollation(create, needs.plainCompanyText));
            st.next();
            if (rc == SQLITE_OK)
                rc = st.result();
        }
        if (rc == SQLITE_OK)
            step(QStringLiteral("PRAGMA schema_version = %1").arg(version.toLongLong() + 1));
        step(QStringLiteral("PRAGMA writable_schema = RESET"));
        step(QStringLiteral("PRAGMA writable_schema = OFF"));
    }
    if (rc == SQLITE_OK && needs.otherVersion)
        rc = indexesOrderedBy(db, needs, false, rebuild);

    // Each index is rebuilt on its own, so the way can be told; the check reads them all again.
    QHash<QString, double> rows;
    QVector<QPair<QString, double>> work;
    double total = 0;
    {
        Statement st(db, QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"));
        while (rc == SQLITE_OK && st.next()) {
            if (!rebuild.contains(st.text(0)))
                continue;
            const QString table = st.text(1);
            if (!rows.contains(table)) {
                QString n;
                step(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)), &n);
                rows[table] = n.toDouble() + 1;
            }
            work.push_back({st.text(0), rows[table]});
            total += rows[table];
        }
        if (rc == SQLITE_OK)
            rc = st.result();
    }
    total = std::max(total, 1.0);
    // The check reads every index again and compares each entry: about as long as the rebuild.
    for (const auto& [index, n] : work) {
        progress.step(0.5 * n / total, n * 12);
        step(QStringLiteral("REINDEX %1").arg(quoted(index)));
    }
    QString check;
    progress.step(0.5, total * 20);
    step(QStringLiteral("PRAGMA integrity_check"), &check);
    if (rc == SQLITE_OK && check != QLatin1String("ok")) {
        damaged = check;
        rc = SQLITE_CORRUPT;
    }
    step(QStringLiteral("PRAGMA user_version = %1").arg(qint32(textCollationVersion())));
    step(QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK) {
        if (damaged.isEmpty())
            damaged = QString::fromUtf8(sqlite3_errmsg(db));
        run(db, QStringLiteral("ROLLBACK"));
        run(db, QStringLiteral("PRAGMA writable_schema = RESET"));
    }
    return rc;
}

} // namespace

void setTextUpgradeObserver(TextUpgradeObserver* observer)
{
    theObserver.store(observer);
}

UpgradeMarker::UpgradeMarker(const QString& dataFile) : m_path(markerPath(dataFile))
{
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A marker another user left behind when the desktop ended mid-way is not held
            // by anyone: it is taken away, and made again.
            if (errno != EACCES || upgradeUnderWayElsewhere(dataFile) || ::unlink(path.constData()) != 0)
                return;
            continue;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        struct stat held, named;
        // The marker is removed when an upgrade ends: a lock taken on a file no longer under
        // that name is taken again on the new one.
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0 && ::fstat(fd, &held) == 0
            && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            m_fd = fd;
            markersHeldHere.insert(m_path);
            return;
        }
        ::close(fd);
        if (upgradeUnderWayElsewhere(dataFile))
            return;
    }
}

UpgradeMarker::~UpgradeMarker()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    markersHeldHere.remove(m_path);
    ::close(m_fd);
}

bool upgradeUnderWayElsewhere(const QString& dataFile)
{
    const QString marker = markerPath(dataFile);
    const QByteArray path = QFile::encodeName(marker);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || markersHeldHere.contains(marker))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void waitForUpgradeElsewhere(const QString& dataFile)
{
    if (!upgradeUnderWayElsewhere(dataFile))
        return;
    TextUpgradeObserver* observer = theObserver.load();
    QElapsedTimer waited;
    waited.start();
    struct Told {
        TextUpgradeObserver* observer;
        ~Told()
        {
            if (observer)
                observer->waitEnds();
        }
    } told{observer};
    while (upgradeUnderWayElsewhere(dataFile)) {
        const int seconds = int(waited.elapsed() / 1000);
        const bool goOn = (!observer || observer->waitingForUpgrade(dataFile, seconds)) && seconds < waitLimitSeconds;
        if (!goOn)
            throw makeError(ErrorKind::Upgrading);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void upgradeTextOrder(sqlite3* db, const QString& dataFile)
{
    // A desktop that begins an upgrade just after this open looked for one holds the file's
    // lock: the look waits for it once and starts again.
    bool waited = false;
    const auto waitedForAnother = [&](int rc) {
        if (rc != SQLITE_BUSY || waited || !upgradeUnderWayElsewhere(dataFile))
            return false;
        waitForUpgradeElsewhere(dataFile);
        return waited = true;
    };
    // A file whose text indexes another collator version ordered is not written through
    // that order: an open that cannot rebuild them is refused.
    const auto refused = [&](int rc) {
        qWarning("%s: indexes not rebuilt: %s", qPrintable(dataFile), sqlite3_errstr(rc));
        throw makeError(ErrorKind::NotRebuilt, {dataFile});
    };
    Needs needs;
    const auto failed = [&](int rc) {
        if (rc == SQLITE_OK)
            return false;
        if (isDamage(rc))
            refuseDamaged(dataFile, QString::fromUtf8(sqlite3_errmsg(db)));
        if ((rc & 0xff) == SQLITE_BUSY && needs.otherVersion)
            refused(rc);
        qWarning("%s: text order not upgraded: %s", qPrintable(dataFile), sqlite3_errmsg(db));
        return true;
    };
    const QString key = fileKey(dataFile);
    // Whatever this open leaves the file at is the order this run writes through.
    const int unwinding = std::uncaught_exceptions();
    const auto noteOrder = qScopeGuard([&] {
        QString version;
        if (std::uncaught_exceptions() > unwinding)
            return;   // the open is refused
        if (run(db, QStringLiteral("PRAGMA user_version"), &version) != SQLITE_OK)
            return;
        std::lock_guard<std::mutex> lock(looksMutex);
        Look& look = looks()[key];
        if (!look.order)
            look.order = quint32(version.toLongLong());
    });
    int rc = lookAt(db, needs);
    if (waitedForAnother(rc))
        rc = lookAt(db, needs);
    if (failed(rc) || !needs.any())
        return;
    {
        std::lock_guard<std::mutex> lock(looksMutex);
        Look& look = looks()[key];
        if (look.done)
            return;
        look.done = true;
    }
    // An upgrade that could not be made is tried again at the next open.
    auto again = qScopeGuard([&] {
        std::lock_guard<std::mutex> lock(looksMutex);
        looks()[key].done = false;
    });

    QVector<TextKeyCollision> collisions;
    rc = findCollisions(db, needs, collisions);
    if (waitedForAnother(rc)) {
        if (failed(rc = lookAt(db, needs)) || !needs.any())
            return;
        collisions.clear();
        rc = findCollisions(db, needs, collisions);
    }
    if (failed(rc))
        return;
    if (!collisions.isEmpty()) {
        again.dismiss();
        qWarning("%s: text order not upgraded: %d groups of keys would be one", qPrintable(dataFile),
                 int(collisions.size()));
        std::lock_guard<std::mutex> lock(looksMutex);
        looks()[key].untold = collisions;
        return;
    }

    UpgradeMarker marker(dataFile);
    if (!marker.acquired()) {
        // Another desktop is at it: once it is done there is nothing left to do here.
        waitForUpgradeElsewhere(dataFile);
        again.dismiss();
        return;
    }
    QString check;
    rc = run(db, QStringLiteral("PRAGMA quick_check"), &check);
    if (failed(rc))
        return;
    if (check != QLatin1String("ok"))
        refuseDamaged(dataFile, check);
    QString damaged;
    const auto kind = needs.nocaseDefinitions > 0 || !needs.plainCompanyText.isEmpty()
                          ? TextUpgradeObserver::Kind::Convert
                          : TextUpgradeObserver::Kind::Rebuild;
    rc = convert(db, dataFile, kind, damaged);
    if (isDamage(rc))
        refuseDamaged(dataFile, damaged);
    // A connection of this process that already writes goes on in the order it writes in.
    if (rc != SQLITE_OK && needs.otherVersion && needs.textIndexes && !writeLockHeldHere(dataFile))
        refused(rc);
    if (rc != SQLITE_OK)
        qWarning("%s: text order not upgraded: %s", qPrintable(dataFile), qPrintable(damaged));
    else
        again.dismiss();
}

namespace {

// The collator version in the file's header as the file holds it now, read through the
// connection's own file (a second descriptor of the file would lose the connection's locks
// when closed). False when it cannot be read.
bool headerVersion(sqlite3* db, quint32& version)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    unsigned char bytes[4];
    if (file->pMethods->xRead(file, bytes, 4, 60) != SQLITE_OK)
        return false;
    version = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    return true;
}

std::mutex guardedMutex;
// The order each guarded connection writes through.
std::unordered_map<sqlite3*, quint32>& guarded()
{
    static std::unordered_map<sqlite3*, quint32> all;
    return all;
}

// Another collator version's order in the file: one that is neither the run's nor this
// program's own (a desktop of this version upgrading a file only brings it to this order).
// A header of 0 records no version: an earlier file (put in place of this one by a copy),
// ordered by SQLite's own NOCASE, the same on every desktop.
bool otherOrder(sqlite3* db, quint32 order)
{
    quint32 now = 0;
    return headerVersion(db, now) && now != 0 && now != order && now != textCollationVersion();
}

// Refuses a commit once another collator version has rebuilt the file: its statements went
// through indexes in another order. Runs while the connection holds the file's write lock,
// so no other desktop changes the header meanwhile.
int refuseOtherOrder(void* db)
{
    quint32 order = 0;
    {
        std::lock_guard<std::mutex> lock(guardedMutex);
        const auto it = guarded().find(static_cast<sqlite3*>(db));
        if (it == guarded().end())
            return 0;
        order = it->second;
    }
    return otherOrder(static_cast<sqlite3*>(db), order) ? 1 : 0;
}

std::optional<quint32> orderOfRun(const QString& dataFile)
{
    const QString key = fileKey(dataFile);
    std::lock_guard<std::mutex> lock(looksMutex);
    const auto it = looks().constFind(key);
    return it == looks().constEnd() ? std::nullopt : it->order;
}

} // namespace

void guardTextOrder(sqlite3* db, const QString& dataFile)
{
    const std::optional<quint32> order = orderOfRun(dataFile);
    if (!order)
        return;
    {
        std::lock_guard<std::mutex> lock(guardedMutex);
        guarded()[db] = *order;
    }
    sqlite3_commit_hook(db, refuseOtherOrder, db);
}

bool textOrderChanged(sqlite3* db, const QString& dataFile)
{
    const std::optional<quint32> order = orderOfRun(dataFile);
    return order && otherOrder(db, *order);
}

QVector<TextKeyCollision> takeTextUpgradeCollisions(const QString& dataFile)
{
    std::lock_guard<std::mutex> lock(looksMutex);
    auto it = looks().find(fileKey(dataFile));
    if (it == looks().end())
        return {};
    return std::exchange(it->untold, {});
}

} // namespace adodb
