#include "connection.h"

#include "connection_p.h"
#include "recordset.h"
#include "recordset_p.h"
#include "sqltext.h"
#include "textcollation.h"
#include "lockwait.h"
#include "textupgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <sqlite3.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

namespace adodb {

namespace {

// How long a statement waits for another session's lock before it is refused (setLockWait).
std::atomic<long long> lockWaitMs{30000};
std::atomic<LockWaitObserver*> lockObserver{nullptr};
// A server waits for a lock this long at a time; the layer asks it again until the whole
// wait has passed, telling the observer between the slices.
constexpr int serverLockSliceSeconds = 1;
// A wait shorter than this is not shown.
constexpr std::chrono::milliseconds quietWait{500};

// How long a server this run has reached is tried again before it is given up (setServerWait),
// and the pause between two tries, in which the observer is told every tenth of a second.
std::atomic<long long> serverWaitMs{30000};
std::atomic<ServerWaitObserver*> serverObserver{nullptr};
constexpr int serverRetryPauseTenths = 5;
// How long a server's answer is waited for (setServerAnswerTime).
std::atomic<long long> serverAnswerMs{5000};
// The user has been told of a whole wait with no answer (noteServerAwayTold), and no server
// has answered since: the next whole wait with no answer is the network taken for lost.
std::atomic<bool> awayTold{false};
// The servers ("host:port") a wait of the action under way on this thread gave up: the rest
// of the action is refused at once rather than waiting again. Forgotten when the program is
// back at its events, at the event loop's level the action was handled on.
thread_local QSet<QString> actionGaveUp;
// Of those, the ones whose wait came after the user was told of one (ServerStillAway).
thread_local QSet<QString> actionGaveUpStill;

void endActionAt(int level, int delayMs)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [level] {
        // A box shown by the action itself runs a loop of its own: the action goes on
        // after it.
        if (QThread::currentThread()->loopLevel() > level) {
            endActionAt(level, 100);
            return;
        }
        actionGaveUp.clear();
        actionGaveUpStill.clear();
    });
}

void giveUpForThisAction(const QString& server, bool still)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    const bool first = actionGaveUp.isEmpty();
    actionGaveUp.insert(server);
    if (still)
        actionGaveUpStill.insert(server);
    if (first)
        endActionAt(QThread::currentThread()->loopLevel(), 0);
}

// The start of the wait being shown on this thread, while its observer is told: a wait
// begun then (by an event handled under the wait line: the reminder check's minute, a
// repaint) counts from it and ends with it, whatever it waits for. One begun afresh would
// hold the one shown for a whole wait more, and one that meets this process's own pending
// commit could never end sooner: the user would wait twice for one save.
thread_local std::optional<std::chrono::steady_clock::time_point> shownWaitSince;

// How many NoLockWaitHere live on this thread.
thread_local int lockWaitsRefused = 0;

// How many NoServerWaitHere live on this thread.
thread_local int serverWaitsRefused = 0;

// The lock wait on this thread.
std::chrono::milliseconds lockWaitHere()
{
    return lockWaitsRefused > 0 ? std::chrono::milliseconds(0) : std::chrono::milliseconds(lockWaitMs.load());
}

// When a wait that begins now started: the start of the one shown, or now.
std::chrono::steady_clock::time_point waitStart(std::chrono::steady_clock::time_point now)
{
    return shownWaitSince ? *shownWaitSince : now;
}

// Tells an observer of the wait that began at `since`: waits begun meanwhile end with it.
template <class Tell>
void whileShown(std::chrono::steady_clock::time_point since, Tell tell)
{
    const auto previous = shownWaitSince;
    if (!shownWaitSince)
        shownWaitSince = since;
    tell();
    shownWaitSince = previous;
}

// The servers this run has opened a session on ("host:port"): only such a server is waited
// for. One never reached (an address typed at the log-on) is refused at once.
std::mutex reachedMutex;
QSet<QString>& reachedServers()
{
    static QSet<QString> all;
    return all;
}

QString serverOf(const ConnectionInfo& info)
{
    return info.host.toLower() + u':' + QString::number(info.port);
}

bool reachedBefore(const ConnectionInfo& info)
{
    const std::lock_guard<std::mutex> hold(reachedMutex);
    return reachedServers().contains(serverOf(info));
}

// Failures that say the server cannot be reached now, as against one that answered and
// refused (a password, a database).
bool serverNotAnswering(const AdoError& e)
{
    switch (e.kind()) {
    case ErrorKind::CannotConnect:
    case ErrorKind::UnknownHost:
    case ErrorKind::ServerNotFound:
    case ErrorKind::DiskOrNetwork:
        return true;
    default:
        return false;
    }
}

void tellLockWait(std::chrono::milliseconds waited, bool onServer = false)
{
    if (waited < quietWait)
        return;
    if (LockWaitObserver* o = lockObserver.load()) {
        if (onServer)
            o->waitingForServerLock(waited);
        else
            o->waitingForLock(waited);
    }
}

// SQLite's wait for the file's lock: short sleeps, the observer told, and no wait at all
// while another desktop upgrades the file (the open waits for that in its own way).
int waitForFileLock(void* handle, int count)
{
    using namespace std::chrono;
    struct Wait {
        void* handle;
        steady_clock::time_point since;
    };
    // Each handle has its own wait, but one begun under another ends with it (whileShown).
    thread_local std::vector<Wait> waits;
    const auto now = steady_clock::now();
    auto it = std::find_if(waits.begin(), waits.end(), [&](const Wait& w) { return w.handle == handle; });
    if (count == 0 || it == waits.end()) {
        if (it != waits.end())
            waits.erase(it);
        const char* file = sqlite3_db_filename(static_cast<sqlite3*>(handle), "main");
        if (file && *file && upgradeUnderWayElsewhere(QString::fromUtf8(file)))
            return 0;
        waits.push_back({handle, waitStart(now)});
        it = waits.end() - 1;
    }
    const auto waited = duration_cast<milliseconds>(now - it->since);
    const milliseconds limit = lockWaitHere();
    if (waited >= limit) {
        waits.erase(it);
        return 0;
    }
    // Only here, while the observer shows the wait, can events start another wait.
    whileShown(it->since, [&] { tellLockWait(waited); });
    static constexpr int steps[] = {1, 2, 5, 10, 20, 50, 100};
    const int step = steps[std::min<size_t>(size_t(count), std::size(steps) - 1)];
    sqlite3_sleep(int(std::min<long long>(step, (limit - waited).count())));
    return 1;
}
// Prepared statements kept per connection.
constexpr int statementCacheSize = 256;

const char* const mysqlSessionMode =
    "SET SESSION sql_mode='STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,NO_ENGINE_SUBSTITUTION,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ZERO_DATE,NO_ZERO_IN_DATE'";

int nextConnectionNumber()
{
    static int n = 0;
    return ++n;
}

// The running user and its groups, read once: the program never changes them, and asking
// the system costs as much as a look at the file itself, on every open.
struct RunningUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

const RunningUser& runningUser()
{
    static const RunningUser user = [] {
        RunningUser u;
        u.uid = ::geteuid();
        u.gid = ::getegid();
        const int n = ::getgroups(0, nullptr);
        u.groups.resize(size_t(std::max(n, 0)));
        const int got = n > 0 ? ::getgroups(n, u.groups.data()) : 0;
        u.groups.resize(size_t(std::max(got, 0)));
        return u;
    }();
    return user;
}

// What the permission bits of a file grant the running user: owner, group or other bits,
// whichever class the user falls in. Read from the bits rather than by trying, because a
// privileged user passes every access check.
bool bitsGrant(const struct stat& st, mode_t ownerBit, mode_t groupBit, mode_t otherBit)
{
    const RunningUser& user = runningUser();
    if (st.st_uid == user.uid)
        return st.st_mode & ownerBit;
    const bool inGroup = st.st_gid == user.gid
                         || std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end();
    return st.st_mode & (inGroup ? groupBit : otherBit);
}

bool canRead(const struct stat& st) { return bitsGrant(st, S_IRUSR, S_IRGRP, S_IROTH); }
bool canWrite(const struct stat& st) { return bitsGrant(st, S_IWUSR, S_IWGRP, S_IWOTH); }
bool canSearch(const struct stat& st) { return bitsGrant(st, S_IXUSR, S_IXGRP, S_IXOTH); }

// Every SQLite connection of the process, the driver's and those opened through the SQLite
// API, compares and matches text by the data file's collation.
[[maybe_unused]] const bool textCollationRegistered = (registerTextCollation(), true);

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

QString savepointName(int level) { return QStringLiteral("qv_level_%1").arg(level); }

quint64 nextTransactionSerial()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// A column default from the server's catalogue: NULL, a number or a quoted text (SQL Server
// wraps them in parentheses); nothing for an expression such as the current time.
std::optional<QVariant> literalDefault(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    QString s = v.toString().trimmed();
    while (s.size() >= 2 && s.front() == u'(' && s.back() == u')')
        s = s.mid(1, s.size() - 2).trimmed();
    if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (s.startsWith(u'N') && s.size() >= 3 && s.at(1) == u'\'')
        s = s.mid(1);
    if (s.size() >= 2 && s.front() == u'\'' && s.back() == u'\'')
        return QVariant(s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
    bool ok = false;
    s.toDouble(&ok);
    if (ok)
        return QVariant(s);
    return std::nullopt;
}

// A statement that changes the session itself (its settings, locks, attached files or
// temporary tables): the connection is closed for good afterwards, never reused.
// Read by hand: every statement the program runs is asked this.
bool changesSession(const QString& sql)
{
    const QStringView t(sql);
    const qsizetype n = t.size();
    const auto blank = [&](qsizetype i) {
        const char16_t c = t[i].unicode();
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    };
    qsizetype i = 0;
    while (i < n && blank(i))
        ++i;
    // Most statements start with a letter none of the words does.
    if (i >= n)
        return false;
    switch (t[i].unicode() | 0x20) {
    case u'p': case u's': case u'u': case u'l': case u'a': case u'd': case u'c':
        break;
    default:
        return false;
    }
    // Whether the text goes on with the word at `at`; its end when it does, else -1.
    const auto word = [&](qsizetype at, QLatin1String w) -> qsizetype {
        if (n - at < w.size())
            return -1;
        return t.mid(at, w.size()).compare(w, Qt::CaseInsensitive) == 0 ? at + w.size() : -1;
    };
    for (const char* w : {"PRAGMA", "SET", "USE", "LOCK", "UNLOCK", "ATTACH", "DETACH"})
        if (word(i, QLatin1String(w)) >= 0)
            return true;
    qsizetype j = word(i, QLatin1String("CREATE"));
    if (j < 0 || j >= n || !blank(j))
        return false;
    while (j < n && blank(j))
        ++j;
    return word(j, QLatin1String("TEMP")) >= 0;
}

// The system's failure of the data file, as the data file's folder tells it. An I/O error
// (a write, a sync or a lock the system failed: a disk or a share away a moment) while the
// folder is still there is a passing fault: SQLite has undone the save, and the same save
// works once the disk answers. Only a folder that is gone (a share disconnected, the folder
// removed; SQLite then finds the file "moved" at a write) is the lost network. Anything else
// stays as translated.
AdoError onDataFile(const BackendFailure& f, const AdoError& e, const QString& path)
{
    const bool moved = f.code.toInt() == SQLITE_READONLY_DBMOVED;
    if (e.kind() != ErrorKind::DiskOrNetwork && !moved)
        return e;
    struct stat folder;
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return makeError(ErrorKind::DiskOrNetwork);
    return moved ? e : makeError(ErrorKind::WriteFailed, {path});
}

FileIdentity identityOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_size)};
}

FileIdentity identityOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

} // namespace

int TableInfo::columnIndex(const QString& n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
// The connections of this process open for writing on data files, so that a wait for a
// file's write lock can tell whether this very process holds it (a wait that cannot end).

namespace {

std::mutex writersMutex;
std::set<ConnectionImpl*>& writers()
{
    static std::set<ConnectionImpl*> all;
    return all;
}

} // namespace

bool writeLockHeldHere(const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> hold(writersMutex);
    for (ConnectionImpl* c : writers())
        if (sqlite3* h = sqliteHandle(c->db); h && sqlite3_txn_state(h, "main") == SQLITE_TXN_WRITE
                                             && QFileInfo(c->info.path).absoluteFilePath() == file)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// ConnectionImpl

ConnectionImpl::ConnectionImpl() = default;

ConnectionImpl::~ConnectionImpl()
{
    close();
}

void ConnectionImpl::ensureOpen() const
{
    if (!isOpen)
        throw makeError(ErrorKind::ConnectionClosed);
}

void ConnectionImpl::open(const QString& connectionString, const QString* userId, const QString* password)
{
    if (isOpen)
        throw makeError(ErrorKind::NotAllowed);
    // The program opens the same text again and again: the last one is taken apart once.
    thread_local QString lastText;
    thread_local ConnectionInfo lastInfo;
    if (connectionString != lastText || lastText.isEmpty()) {
        lastInfo = ConnectionInfo::parse(connectionString);
        lastText = connectionString;
    }
    info = lastInfo;
    if (userId)
        info.user = *userId;
    if (password)
        info.password = *password;
    dialect = Dialect::forBackend(info.backend);
    try {
        FileIdentity identity;
        if (info.backend == Backend::File) {
            checkFile(identity);
            // A file found damaged earlier in this run is not opened again.
            if (damage::marked(info.path, identity))
                throw makeError(ErrorKind::BadFormat, {info.path});
            // Another desktop upgrading the file holds it locked for as long as that takes.
            waitForUpgradeElsewhere(info.path);
        }
        // The read-only decision is part of the key: a session opened read-only is never
        // handed to an open that may write, nor the other way round.
        poolKey = pool::keyOf(connectionString, userId, password, readOnly);
        if (!reuse(poolKey, identity)) {
            name = QStringLiteral("qv_adodb_%1").arg(nextConnectionNumber());
            if (info.backend == Backend::File) {
                checkHeader(identity);
                openFile(identity);
            } else {
                waitForServer([this] { connectServer(); });
            }
            pool::noteRealOpen();
            designGeneration = pool::designGeneration();
        }
        if (info.backend == Backend::File)
            if (sqlite3* h = sqliteHandle(db))
                changesAtOpen = sqlite3_total_changes(h);
        reusable = true;
        if (info.backend == Backend::File && !readOnly) {
            const std::lock_guard<std::mutex> hold(writersMutex);
            writers().insert(this);
        }
    } catch (const AdoError& e) {
        close();
        if (info.backend == Backend::File && e.kind() == ErrorKind::BadFormat)
            throw damage::met(info.path, 0);
        throw;
    } catch (...) {
        close();
        throw;
    }
}

// Takes an idle session of the pool. One that went stale while it waited (its data file
// replaced, its design changed) is dropped or brought up to date first; a server session
// the server dropped in the meantime is replaced on its first statement.
bool ConnectionImpl::reuse(const QString& key, const FileIdentity& identity)
{
    while (std::unique_ptr<Session> s = pool::take(key)) {
        if (info.backend == Backend::File && !s->file.sameFile(identity)) {
            s->closeDatabase();
            continue;
        }
        adopt(std::move(s));
        isOpen = true;
        waitedInPool = true;
        if (info.backend == Backend::File && !file.sameContent(identity)) {
            // The file changed since the session went idle. Another program may have changed
            // the design: SQLite counts every change.
            const qint64 version = readSchemaVersion();
            if (version < 0) {
                detachSession()->closeDatabase();
                isOpen = false;
                continue;
            }
            if (version != schemaVersion) {
                forgetSchema();
                schemaVersion = version;
            }
            // SQLite notices changes made through SQLite, but a page written by anything else
            // would be served from the session's cache: the cache is let go, so every page is
            // read from the file again.
            sqlite3_db_release_memory(sqliteHandle(db));
        }
        file = identity;
        if (designGeneration != pool::designGeneration()) {
            forgetSchema();
            designGeneration = pool::designGeneration();
        }
        return true;
    }
    return false;
}

void ConnectionImpl::adopt(std::unique_ptr<Session> s)
{
    name = std::move(s->name);
    db = std::move(s->db);
    statements = std::move(s->statements);
    sqliteStatements = std::move(s->sqliteStatements);
    tables = std::move(s->tables);
    file = s->file;
    schemaVersion = s->schemaVersion;
    designGeneration = s->designGeneration;
    s->db = QSqlDatabase();
}

std::unique_ptr<Session> ConnectionImpl::detachSession()
{
    auto s = std::make_unique<Session>();
    s->name = std::exchange(name, QString());
    s->db = std::exchange(db, QSqlDatabase());
    s->statements = std::exchange(statements, {});
    s->sqliteStatements = std::exchange(sqliteStatements, {});
    s->tables = std::exchange(tables, {});
    tablesAsTheyAre.clear();
    s->file = std::exchange(file, FileIdentity{});
    s->schemaVersion = std::exchange(schemaVersion, -1);
    s->designGeneration = designGeneration;
    return s;
}

qint64 ConnectionImpl::readSchemaVersion()
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return -1;
    sqlite3_stmt* st = nullptr;
    qint64 version = -1;
    int rc = sqlite3_prepare_v2(h, "PRAGMA schema_version", -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    // Another desktop's long save held the file past the lock wait: the file is busy, said
    // once, rather than waited for again by the next open and again by the statement.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw makeError(ErrorKind::Locked);
    return version;
}

// The checks made before a data file is opened, or its idle session reused; they decide
// whether the file opens read-only. One look at the folder and one at the file.
void ConnectionImpl::checkFile(FileIdentity& identity)
{
    const QString path = info.path;
    // The folder's and the file's names as the system takes them, made once for the path last
    // checked: an absolute path names the same places whatever the working folder.
    thread_local struct {
        QString path;
        QByteArray folder, file;
    } names;
    if (names.path != path || names.path.isEmpty() || !QDir::isAbsolutePath(path)) {
        const QFileInfo fi(path);
        names = {path, QFile::encodeName(fi.absolutePath()), QFile::encodeName(fi.absoluteFilePath())};
    }
    struct stat folder, file;
    if (path.trimmed().isEmpty() || ::stat(names.folder.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        throw makeError(ErrorKind::PathNotValid, {path});
    if (!canSearch(folder))
        throw makeError(ErrorKind::NoPermission, {path});
    if (::stat(names.file.constData(), &file) != 0 || S_ISDIR(file.st_mode))
        throw makeError(ErrorKind::FileNotFound, {path});
    if (!canRead(file))
        throw makeError(ErrorKind::NoPermission, {path});
    readOnly = !canWrite(file) || !canWrite(folder);
    identity = identityOf(file);
}

void refuseNonDatabase(const QString& path, qint64 size)
{
    if (size == 0)
        throw makeError(ErrorKind::NotDataFile, {path});
    QFile f(path);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(100);
    if (!head.isEmpty() && !head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        if (head.size() == 100 && head.count('\0') == 100 && size % 512 == 0)
            throw makeError(ErrorKind::BadFormat, {path});
        throw makeError(ErrorKind::NotDataFile, {path});
    }
}

void ConnectionImpl::checkHeader(const FileIdentity& identity)
{
    // Read before a session is opened on the file; a session kept in the pool for the file
    // as it is now (the same file, size and time of change) had its file read so already.
    refuseNonDatabase(info.path, identity.size);
}

void ConnectionImpl::openFile(const FileIdentity& identity)
{
    const QString path = info.path;
    const QFileInfo fi(path);
    file = identity;

    // The URI form with mode=rw/ro makes SQLite refuse, never create, a missing file.
    QUrl uri = QUrl::fromLocalFile(fi.absoluteFilePath());
    uri.setQuery(readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    QString options = QStringLiteral("QSQLITE_OPEN_URI");
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        // Reading the file may fail already as it opens: a disk or share away a moment.
        const QSqlError e = db.lastError();
        const ErrorKind kind = classify({Backend::File, e.nativeErrorCode(), e.databaseText()});
        if (kind == ErrorKind::BadFormat)
            throw makeError(ErrorKind::BadFormat, {path});
        if (kind == ErrorKind::DiskOrNetwork || kind == ErrorKind::ReadFailed)
            throw makeError(ErrorKind::ReadFailed, {path});
        throw makeError(ErrorKind::NoPermission, {path});
    }
    isOpen = true;
    if (sqlite3* h = sqliteHandle(db))
        useLockWait(h);

    // A file that is not a database fails its first read. One whose upgrade another desktop
    // began meanwhile is read once that is done.
    QSqlQuery probe(db);
    for (bool again = true;; again = false) {
        if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            break;
        const BackendFailure f = sqliteFailure(sqliteHandle(db));
        const ErrorKind kind = classify(f);
        if (kind == ErrorKind::BadFormat)
            throw makeError(ErrorKind::BadFormat, {path});
        if (kind == ErrorKind::Locked && again && upgradeUnderWayElsewhere(path)) {
            waitForUpgradeElsewhere(path);
            continue;
        }
        // Its words name the file, as every failure met on the file does.
        FailureContext ctx;
        ctx.path = path;
        throw onDataFile(f, translate(f, ctx), path);
    }
    probe.finish();
    if (damage::lookOverOnce(sqliteHandle(db), path, identity))
        throw makeError(ErrorKind::BadFormat, {path});
    // A file written before its text columns took the collation, or whose indexes another
    // version of the collator built, is upgraded once; one that cannot be (a read-only file,
    // two names now taken for one in a unique column) keeps its order and is still read and
    // written as before.
    if (!readOnly) {
        upgradeTextOrder(sqliteHandle(db), path);
        guardTextOrder(sqliteHandle(db), path);
    }
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    schemaVersion = readSchemaVersion();
}

void ConnectionImpl::openServer()
{
    if (info.backend == Backend::MySql) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        // To the client library "localhost" is the Unix socket at its usual path, whatever the
        // port. Typed with a port ("localhost:3307") it means the server on that port, over
        // TCP, as the mariadb client and the team set-up script take it.
        const bool portTyped = info.server != info.host;
        const bool localhost = info.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        db.setHostName(portTyped && localhost ? QStringLiteral("127.0.0.1") : info.host);
        db.setPort(info.port);
        db.setDatabaseName(info.database);
        db.setUserName(info.user);
        db.setPassword(info.password);
        // Found rows, not changed rows: an update that writes equal values still finds its row.
        // A read or a write the server does not answer in time ends the session, so a server
        // frozen or a link gone silent is waited for, shown, as a server stopped is. A server
        // this run has reached is given as long to answer a new session.
        const long long answer = (serverAnswerMs.load() + 999) / 1000;
        const long long connect = reachedBefore(info) ? answer : 15;
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                            "MYSQL_OPT_WRITE_TIMEOUT=%2")
                                 .arg(connect)
                                 .arg(answer));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(freeTdsConnectString(info));
    }
    // Decimals as text, so money is never rounded through a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        FailureContext ctx;
        ctx.host = info.host;
        const AdoError err = translate({info.backend, e.nativeErrorCode(), e.databaseText().isEmpty() ? e.text() : e.databaseText()}, ctx);
        throw AdoError(err.number(), scrub(err.description()), err.kind());
    }
    isOpen = true;
    if (info.backend == Backend::MySql) {
        exec(QStringLiteral("SET NAMES utf8mb4"));
        // Texts the statements compute (CAST, date formats) compare in the database's own
        // collation, as its columns do, rather than in the character set's default one.
        exec(QStringLiteral("SET collation_connection = IF(@@character_set_database = 'utf8mb4', "
                            "@@collation_database, @@collation_connection)"));
        exec(QString::fromLatin1(mysqlSessionMode));
        exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1, lock_wait_timeout=%1").arg(serverLockSliceSeconds));
    } else {
        exec(QStringLiteral("SET LOCK_TIMEOUT %1").arg(lockWaitMs.load()));
    }
    {
        const std::lock_guard<std::mutex> hold(reachedMutex);
        reachedServers().insert(serverOf(info));
    }
    awayTold = false;
}

// One try at a new session on the server; what an earlier try left is closed first.
void ConnectionImpl::connectServer()
{
    if (db.isValid())
        detachSession()->closeDatabase();
    name = QStringLiteral("qv_adodb_%1").arg(nextConnectionNumber());
    openServer();
}

// A server this run has reached that does not answer now (restarted, frozen, or its network
// away a moment) is tried again, the observer told between the tries, until it answers or
// the server wait has passed, counted from `since` (when the server was first found not
// answering: a statement whose answer never came has waited already); a try always follows
// the observer's call, whatever the clock says meanwhile. A wait begun while another is
// shown counts from that one's start and ends with it. A server never reached, and a
// refusal of a server that answered, are raised at once. A wait that ends with no answer
// raises the server's absence, a passing failure, and the rest of its action is refused at
// once; after the user was told of one (noteServerAwayTold) the next whole wait with no
// answer raises ServerStillAway, which the program's one road for it decides on.
void ConnectionImpl::waitForServer(const std::function<void()>& connect, std::chrono::steady_clock::time_point since)
{
    using namespace std::chrono;
    const bool wait = reachedBefore(info);
    const QString named = info.server.isEmpty() ? info.host : info.server;
    const AdoError away = makeError(ErrorKind::ServerAway, {named});
    const bool nested = shownWaitSince.has_value();
    // The rest of an action whose wait ended with no answer is refused as that wait was.
    if (wait && !nested && actionGaveUp.contains(serverOf(info)) && serverWaitsRefused == 0)
        throw actionGaveUpStill.contains(serverOf(info)) ? makeError(ErrorKind::ServerStillAway, {named}) : away;
    // Work that is no action of the user tries once and never waits: nothing is told, and
    // the action it runs within is not given up for it.
    const bool refused = serverWaitsRefused > 0;
    since = std::min(since, waitStart(since));
    const auto tell = [&] {
        whileShown(since, [&] {
            if (ServerWaitObserver* o = serverObserver.load())
                o->waitingForServer(duration_cast<milliseconds>(steady_clock::now() - since));
        });
    };
    // A statement whose answer never came has waited already: the wait is shown before the
    // first try, which may wait as long again for a silent server.
    if (wait && !nested && !refused && steady_clock::now() - since >= quietWait)
        tell();
    for (bool told = nested;;) {
        try {
            connect();
            return;
        } catch (const AdoError& e) {
            if (!wait || !serverNotAnswering(e))
                throw;
        }
        if (refused)
            throw away;
        if (told && steady_clock::now() - since >= milliseconds(serverWaitMs.load()))
            break;
        for (int i = 0; i < serverRetryPauseTenths; ++i) {
            tell();
            told = true;
            QThread::msleep(100);
        }
    }
    // The wait shown decides for one begun under it.
    if (nested)
        throw away;
    const bool still = awayTold;
    giveUpForThisAction(serverOf(info), still);
    if (still)
        throw makeError(ErrorKind::ServerStillAway, {named});
    throw away;
}

void ConnectionImpl::close() noexcept
{
    {
        const std::lock_guard<std::mutex> hold(writersMutex);
        writers().erase(this);
    }
    if (!isOpen && !db.isValid())
        return;
    if (txLevel > 0 && db.isOpen()) {
        try {
            txLevel = 1;
            rollback();
        } catch (...) {
            reusable = false;
        }
    }
    if (txAbort)
        reusable = false;
    txLevel = 0;
    txAbort.reset();
    const auto open = recordsets;
    for (RecordsetImpl* rs : open)
        rs->connectionClosing();
    recordsets.clear();
    release();
    isOpen = false;
    readOnly = false;
    reusable = false;
}

// A session goes back to the pool only clean: no transaction, no statement running, the
// session settings of a new one. Anything else closes it.
void ConnectionImpl::release() noexcept
{
    for (const QueryPtr& q : std::as_const(statements))
        q->finish();
    bool clean = reusable && isOpen && db.isValid() && db.isOpen();
    if (clean && info.backend == Backend::File) {
        sqlite3* h = sqliteHandle(db);
        clean = h && sqlite3_get_autocommit(h) != 0;
        for (sqlite3_stmt* st = h ? sqlite3_next_stmt(h, nullptr) : nullptr; clean && st; st = sqlite3_next_stmt(h, st))
            clean = sqlite3_stmt_busy(st) == 0;
    }
    // The file as this session leaves it: a later change by anything else is noticed. A
    // session that changed no rows leaves it as it was opened (a change by anything else
    // meanwhile differs from that as well).
    if (clean && info.backend == Backend::File) {
        sqlite3* h = sqliteHandle(db);
        if (!h || sqlite3_total_changes(h) != changesAtOpen)
            file = identityOf(QFileInfo(info.path).absoluteFilePath());
    }
    std::unique_ptr<Session> s = detachSession();
    if (clean)
        pool::give(poolKey, std::move(s));
    else
        s->closeDatabase();
}

void ConnectionImpl::detach(RecordsetImpl* rs)
{
    recordsets.erase(std::remove(recordsets.begin(), recordsets.end(), rs), recordsets.end());
}

void ConnectionImpl::exec(const QString& sql)
{
    runDirect(sql)->finish();
}

QueryPtr ConnectionImpl::prepare(const QString& sql)
{
    const auto it = statements.constFind(sql);
    // One still held by another reader (a cursor reading its rows) is not run again under
    // it: this one gets a statement of its own.
    const bool kept = it != statements.constEnd();
    if (kept && it->use_count() == 1)
        return *it;
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        failedBeforeRunning = true;
        raise(q->lastError(), sql, {});
    }
    if (kept)
        return q;
    if (statements.size() >= statementCacheSize)
        statements.clear();
    statements.insert(sql, q);
    return q;
}

QueryPtr ConnectionImpl::run(const QString& sql, const QVariantList& values)
{
    return onLiveSession(sql, [&] {
        QueryPtr q = prepare(sql);
        exec(*q, sql, values);
        return q;
    });
}

void ConnectionImpl::exec(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        raise(e, sql, values);
    }
}

QueryPtr ConnectionImpl::runDirect(const QString& sql)
{
    return onLiveSession(sql, [&] {
        auto q = std::make_shared<QSqlQuery>(db);
        q->setForwardOnly(true);
        if (!q->exec(sql)) {
            const QSqlError e = q->lastError();
            q->finish();
            raise(e, sql, {});
        }
        return q;
    });
}

// A server drops a session when it restarts, when the session stays idle past its
// wait_timeout, or when an administrator kills it. Outside a transaction the session is then
// replaced (waiting for a server that does not answer yet: waitForServer) and the statement
// run again once, where running it twice can do no harm: a read; an update or delete, whose
// criteria match the row as it was read or refuse it as a conflict; any statement that never
// reached the server, or was the first on a session that died while it waited in the pool.
// An insert or a change of design that may have been done is not run again: the caller hears
// that its outcome is unknown. In a transaction the server has undone what the transaction
// did: once the server answers again the caller hears that nothing of it was saved (of its
// commit, that its outcome is unknown), and the session is replaced at the next statement
// after the transaction. A server that cannot be reached through the wait gives its absence.
QueryPtr ConnectionImpl::onLiveSession(const QString& sql, const std::function<QueryPtr()>& attempt)
{
    ensureOpen();
    refuseIfDamaged();
    if (sessionLost && txLevel == 0 && !replacing)
        replaceSession();
    const auto kind = sqltext::statementKind(sql);
    const bool repeatable = kind != sqltext::StatementKind::Insert && kind != sqltext::StatementKind::Ddl;
    // A session that waited in the pool, or idle a while, may have died meanwhile. A statement
    // that must not run twice is not the one that finds out: once sent, its lost answer
    // leaves it unknown, so the session is asked first whether it is alive.
    if (!repeatable && txLevel == 0 && !replacing && info.backend != Backend::File
        && (waitedInPool || std::chrono::steady_clock::now() - lastAnswer > std::chrono::seconds(1)))
        runDirect(info.backend == Backend::MySql ? QStringLiteral("DO 1") : QStringLiteral("SELECT 1"))->finish();
    failedBeforeRunning = false;
    lockWaitEnded = false;
    replayed = false;
    const auto started = std::chrono::steady_clock::now();
    try {
        QueryPtr q = attempt();
        waitedInPool = false;
        answered();
        return q;
    } catch (const AdoError& e) {
        if (std::exchange(lockWaitEnded, false))
            return waitForServerLock(attempt, e);
        const bool mustReprepare = std::exchange(reprepare, false);
        if ((!sessionLost && !mustReprepare) || replacing)
            throw;
        if (sessionLost && txLevel > 0) {
            if (std::optional<AdoError> cut = transactionCut(sql, started))
                throw *cut;
            // A commit whose rows were found stored was done.
            return std::make_shared<QSqlQuery>();
        }
        if (txLevel > 0)
            throw;
        if (mustReprepare && !sessionLost) {
            // The server's statement was made for a design that has changed since.
            forgetSchema();
            return attempt();
        }
        // Whether or not the server can be reached now, what it did is not known: the
        // session is replaced at the next statement. (An insert alone is sent in a
        // transaction of its own, insertAlone, and so never comes here once sent.)
        if (!failedBeforeRunning && !repeatable)
            throw makeError(ErrorKind::SaveOutcomeUnknown);
        try {
            replaceSession(started);
        } catch (const AdoError& away) {
            // A change the server got whose answer was lost, and which cannot be run again
            // before the wait ends: whether the server did it is not known, and the user is
            // not told it was not done.
            const bool changes = kind == sqltext::StatementKind::Update || kind == sqltext::StatementKind::Delete;
            if (!failedBeforeRunning && changes && away.kind() == ErrorKind::ServerAway)
                throw makeError(ErrorKind::ServerAwayAtCommit, {info.server.isEmpty() ? info.host : info.server});
            throw;
        }
        // The first run may have done what it asked: an update or a delete that finds no
        // row now is looked at by its caller (the record set's write).
        replayed = !failedBeforeRunning;
        QueryPtr q = attempt();
        answered();
        return q;
    }
}

// The session answered a statement. A server that answers, on a session kept open as much
// as on a new one, is no longer away: the next whole wait with no answer is a passing
// failure again, not the network taken for lost.
void ConnectionImpl::answered()
{
    lastAnswer = std::chrono::steady_clock::now();
    if (info.backend != Backend::File)
        awayTold = false;
}

// The server dropped the session in a transaction: the server has undone it. The caller
// hears so once the server answers again (a session opened meanwhile goes to the pool for
// the next open); the transaction's commit is refused with the same words. A commit whose
// answer was lost is looked up on that session first (lookFor): a row found as the
// transaction wrote it, it was done (nothing is raised); none, nothing of it was saved;
// nothing it sent that can be looked for, its outcome is not known. What stays unknown goes
// to the save that notes it (SentSave), for its next save to take back.
std::optional<AdoError> ConnectionImpl::transactionCut(const QString& sql, std::chrono::steady_clock::time_point since)
{
    const bool committing = sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
    ConnectionImpl probe;
    probe.info = info;
    probe.dialect = dialect;
    probe.poolKey = poolKey;
    std::optional<AdoError> cut;
    try {
        probe.waitForServer([&probe] { probe.connectServer(); }, since);
        cut = makeError(ErrorKind::SaveCut);
        if (committing) {
            switch (probe.lookFor(sent, sentUnlooked)) {
            case SentFound::All:
                cut.reset();
                break;
            case SentFound::None:
                break;
            case SentFound::Part:
                cut = makeError(ErrorKind::SaveOutcomeUnknown);
                break;
            }
        }
    } catch (const AdoError& e) {
        if (committing) {
            keepUnresolved();
            // Whether the commit was done is not known: the user is not told nothing was.
            if (e.kind() == ErrorKind::ServerAway) {
                txAbort = makeError(ErrorKind::ServerAwayAtCommit, {info.server.isEmpty() ? info.host : info.server});
                throw *txAbort;
            }
        }
        txAbort = e;
        throw;
    }
    if (cut && cut->kind() == ErrorKind::SaveOutcomeUnknown)
        keepUnresolved();
    probe.reusable = true;
    probe.close();
    if (cut)
        txAbort = *cut;
    else
        sent.clear();
    return cut;
}

// An insert outside a transaction is sent in one of its own, so that only its commit's
// answer can be lost, and that is looked up (transactionCut). An insert the server undid
// (its session cut before the commit, or the commit not found) is sent once more.
WriteResult ConnectionImpl::insertAlone(const QString& sql, const QVariantList& values)
{
    for (int tries = 0;; ++tries) {
        begin();
        try {
            WriteResult out = write(sql, values);
            commit();
            return out;
        } catch (const AdoError& e) {
            if (txLevel > 0) {
                txLevel = 1;
                try {
                    rollback();
                } catch (const AdoError&) {
                }
            }
            if (e.kind() == ErrorKind::SaveCut && tries == 0)
                continue;
            throw;
        }
    }
}

// A server's lock wait ended in one slice: the statement alone was undone (the server keeps
// the transaction), so it is asked again until the whole wait has passed.
QueryPtr ConnectionImpl::waitForServerLock(const std::function<QueryPtr()>& attempt, AdoError refusal)
{
    using namespace std::chrono;
    const auto since = waitStart(steady_clock::now() - seconds(serverLockSliceSeconds));
    for (;;) {
        const auto waited = duration_cast<milliseconds>(steady_clock::now() - since);
        if (waited >= lockWaitHere())
            throw refusal;
        whileShown(since, [&] { tellLockWait(waited, true); });
        try {
            return attempt();
        } catch (const AdoError& e) {
            if (!std::exchange(lockWaitEnded, false))
                throw;
            refusal = e;
        }
    }
}

// Opens a new session of the same connection in place of one the server dropped, waiting
// for a server that does not answer yet; raises when it cannot be reached. Open record sets
// keep their rows and read on.
void ConnectionImpl::replaceSession(std::chrono::steady_clock::time_point since)
{
    replacing = true;
    sessionLost = true;
    try {
        waitForServer([this] { connectServer(); }, since);
    } catch (...) {
        isOpen = true;
        replacing = false;
        throw;
    }
    pool::noteRealOpen();
    designGeneration = pool::designGeneration();
    for (RecordsetImpl* rs : recordsets)
        rs->forgetStatements();
    waitedInPool = false;
    sessionLost = false;
    isOpen = true;
    replacing = false;
}

QString ConnectionImpl::scrub(QString text) const
{
    // A password never reaches a message, whatever a driver might echo.
    if (!info.password.isEmpty()) {
        const QRegularExpression rx(QStringLiteral("(?<![A-Za-z0-9])") + QRegularExpression::escape(info.password)
                                    + QStringLiteral("(?![A-Za-z0-9])"));
        text.replace(rx, QStringLiteral("****"));
    }
    return text;
}

namespace {

// Room kept in the texts' buffer for a value put in the data file's form as it is bound (a
// date's text); a longer text is copied by SQLite instead.
constexpr qsizetype ConvertedRoom = 64;

// Binds values to a statement of SQLite's own: values already in the data file's form, or
// with `convert` the program's values, each put in that form as it is bound. With `texts`,
// the texts are written as UTF-8 into that buffer, which must not change until the
// statement has run and its bindings are cleared: SQLite reads them where they are instead
// of copying each one.
void bindSqlite(sqlite3_stmt* st, const QVariantList& values, QByteArray* texts = nullptr, bool convert = false)
{
    if (texts) {
        qsizetype room = 0;
        for (const QVariant& v : values) {
            if (v.typeId() == QMetaType::QString)
                room += static_cast<const QString*>(v.constData())->size() * 3;
            else if (convert && !boundAsIs(v))
                room += ConvertedRoom;
        }
        if (texts->size() < room)
            texts->resize(room);
    }
    char* at = texts ? texts->data() : nullptr;
    char* const atEnd = texts ? texts->data() + texts->size() : nullptr;
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (int i = 0; i < values.size(); ++i) {
        std::optional<QVariant> converted;
        if (convert && !boundAsIs(values[i]))
            converted = bindParameter(values[i], Backend::File);
        const QVariant& v = converted ? *converted : values[i];
        const int n = i + 1;
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(st, n);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
            sqlite3_bind_int64(st, n, *static_cast<const int*>(v.constData()));
            break;
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, n, *static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        case QMetaType::Bool: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            sqlite3_bind_int64(st, n, v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            sqlite3_bind_double(st, n, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            if (at && atEnd - at >= static_cast<const QString*>(v.constData())->size() * 3) {
                const QString& s = *static_cast<const QString*>(v.constData());
                if (s.isEmpty()) {
                    sqlite3_bind_text(st, n, "", 0, SQLITE_STATIC);
                    break;
                }
                char* end = utf8.appendToBuffer(at, s);
                sqlite3_bind_text(st, n, at, int(end - at), SQLITE_STATIC);
                at = end;
                break;
            }
            Q_FALLTHROUGH();
        default: {
            // The file keeps UTF-8: converting here is quicker than SQLite's own conversion.
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

} // namespace

// A statement of SQLite's own for the text, prepared once per session and kept; raises when
// the text does not prepare.
sqlite3_stmt* ConnectionImpl::sqliteStatement(sqlite3* h, const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* st = sqliteStatements.value(sql);
    if (st)
        return st;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        const BackendFailure f = sqliteFailure(h);
        sqlite3_finalize(st);
        raise(f, sql, values);
    }
    if (sqliteStatements.size() >= statementCacheSize)
        finalizeSqliteStatements();
    sqliteStatements.insert(sql, st);
    return st;
}

BackendFailure ConnectionImpl::sqliteFailure(sqlite3* h)
{
    return BackendFailure{Backend::File, QString::number(sqlite3_extended_errcode(h)), QString::fromUtf8(sqlite3_errmsg(h))};
}

bool ConnectionImpl::readWholeNumbers(const QString& sql, const QVariantList& values, std::vector<qint64>& out)
{
    ensureOpen();
    refuseIfDamaged();
    sqlite3* h = info.backend == Backend::File ? sqliteHandle(db) : nullptr;
    if (!h)
        return false;
    sqlite3_stmt* st = sqliteStatement(h, sql, values);
    bindSqlite(st, values);
    // The numbers are gathered in small blocks and then copied into place at once: a list of
    // many thousands grown a step at a time takes ever larger new memory, and copies itself,
    // at every step, and on this kind of machine fresh pages cost more than the read. Blocks
    // this small come from the heap's free memory and go back to it when the read is done, so
    // nothing is kept once the list is read (a record set's own key list keeps its room from
    // one read of its keys to the next).
    constexpr std::size_t block = 4096;
    std::vector<std::unique_ptr<qint64[]>> blocks;
    std::size_t count = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (count % block == 0)
            blocks.push_back(std::make_unique_for_overwrite<qint64[]>(block));
        blocks.back()[count % block] = sqlite3_column_int64(st, 0);
        ++count;
    }
    out.reserve(out.size() + count);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        out.insert(out.end(), blocks[b].get(), blocks[b].get() + std::min(block, count - b * block));
    if (rc != SQLITE_DONE) {
        const BackendFailure f = sqliteFailure(h);
        sqlite3_reset(st);
        raise(f, sql, values);
    }
    sqlite3_reset(st);
    return true;
}

sqlite3_stmt* ConnectionImpl::takeSqliteCursor(const QString& sql, const QVariantList& values)
{
    ensureOpen();
    refuseIfDamaged();
    sqlite3* h = info.backend == Backend::File ? sqliteHandle(db) : nullptr;
    if (!h)
        return nullptr;
    sqlite3_stmt* st = sqliteStatements.take(sql);
    if (!st && sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        const BackendFailure f = sqliteFailure(h);
        sqlite3_finalize(st);
        raise(f, sql, values);
    }
    if (sqlite3_bind_parameter_count(st) != values.size()) {
        giveBackSqliteCursor(sql, st);
        raise(BackendFailure{Backend::File, QString(), QStringLiteral("Parameter count mismatch")}, sql, values);
    }
    bindSqlite(st, values);
    return st;
}

void ConnectionImpl::giveBackSqliteCursor(const QString& sql, sqlite3_stmt* st) noexcept
{
    sqlite3_reset(st);
    if (sqliteStatements.contains(sql)) {
        sqlite3_finalize(st);
        return;
    }
    if (sqliteStatements.size() >= statementCacheSize)
        finalizeSqliteStatements();
    sqliteStatements.insert(sql, st);
}

bool ConnectionImpl::stepSqliteCursor(sqlite3_stmt* st, const QString& sql, const QVariantList& values)
{
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const BackendFailure f = sqliteFailure(sqlite3_db_handle(st));
    sqlite3_reset(st);
    raise(f, sql, values);
}

WriteResult ConnectionImpl::write(const QString& sql, const QVariantList& values, bool stored)
{
    ensureOpen();
    refuseIfDamaged();
    WriteResult out;
    // A statement kept from an earlier run names its database itself.
    sqlite3_stmt* st = info.backend == Backend::File ? sqliteStatements.value(sql) : nullptr;
    sqlite3* h = st ? sqlite3_db_handle(st) : info.backend == Backend::File ? sqliteHandle(db) : nullptr;
    // Every road but SQLite's own statements, and every error, takes the values in the stored form.
    const auto storedValues = [&] {
        if (stored)
            return values;
        QVariantList converted = values;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!boundAsIs(values[i]))
                converted[i] = bindParameter(values[i], info.backend);
        return converted;
    };
    if (!h && !stored)
        return write(sql, storedValues());
    if (!h) {
        const bool insert = sqltext::statementKind(sql) == sqltext::StatementKind::Insert;
        if (insert && txLevel == 0)
            return insertAlone(sql, values);
        if (txLevel > 0 && sqltext::statementKind(sql) != sqltext::StatementKind::Select)
            return writeNoted(sql, values);
        if (const sqltext::StatementKind kind = sqltext::statementKind(sql);
            kind == sqltext::StatementKind::Update || kind == sqltext::StatementKind::Delete)
            checkSaveRoad(sql);
        QueryPtr q = run(sql, values);
        out.rowsAffected = q->numRowsAffected();
        out.lastInsertId = q->lastInsertId();
        out.replayed = replayed;
        q->finish();
        return out;
    }
    if (!st)
        st = sqliteStatement(h, sql, storedValues());
    // The texts stay in boundTexts while the statement runs; no binding outlives the run.
    const auto done = [&] {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (boundTexts.size() > (1 << 20))
            boundTexts = QByteArray();
    };
    bindSqlite(st, values, &boundTexts, !stored);
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const BackendFailure f = sqliteFailure(h);
        done();
        raise(f, sql, storedValues());
    }
    out.rowsAffected = sqlite3_changes(h);
    out.lastInsertId = qlonglong(sqlite3_last_insert_rowid(h));
    done();
    return out;
}

void ConnectionImpl::finalizeSqliteStatements()
{
    for (sqlite3_stmt* st : std::as_const(sqliteStatements))
        sqlite3_finalize(st);
    sqliteStatements.clear();
}

void ConnectionImpl::raise(const QSqlError& error, const QString& sql, const QVariantList& values)
{
    // Qt's driver gives SQLite's primary code; the handle still holds the extended one, which
    // tells a failed read from damage.
    QString code = error.nativeErrorCode();
    if (info.backend == Backend::File)
        if (sqlite3* h = sqliteHandle(db))
            if (const int extended = sqlite3_extended_errcode(h); QString::number(extended & 0xff) == code)
                code = QString::number(extended);
    raise(BackendFailure{info.backend, code, error.databaseText().isEmpty() ? error.text() : error.databaseText()}, sql,
          values);
}

void ConnectionImpl::raise(const BackendFailure& f, const QString& sql, const QVariantList& values)
{
    FailureContext ctx;
    ctx.statementTable = sqltext::statementTable(sql);
    ctx.ddl = sqltext::statementKind(sql) == sqltext::StatementKind::Ddl;
    ctx.host = info.host;
    ctx.server = info.server.isEmpty() ? info.host : info.server;
    ctx.path = info.path;
    const ErrorKind kind = classify(f);
    if (info.backend == Backend::MySql) {
        // Gone away, lost during a statement, killed, or timed out as idle.
        static const QStringList lost{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("1927"),
                                      QStringLiteral("4031")};
        // The statement's result has another shape after a change of design.
        static const QStringList stale{QStringLiteral("1615"), QStringLiteral("2057")};
        if (lost.contains(f.code)) {
            sessionLost = true;
            reusable = false;
        }
        reprepare = stale.contains(f.code);
        lockWaitEnded = f.code == QLatin1String("1205");
    }
    if (info.backend == Backend::File && kind == ErrorKind::RelatedRequired && isOpen) {
        const FailureContext fk = sqliteForeignKey(sql, values);
        ctx.relatedKind = fk.relatedKind;
        ctx.relatedTable = fk.relatedTable;
    }
    const AdoError e = info.backend == Backend::File ? onDataFile(f, translate(f, ctx), info.path) : translate(f, ctx);
    const AdoError clean(e.number(), scrub(e.description()), e.kind());
    if (txLevel > 0)
        noteTransactionEnd(f, clean);
    if (info.backend == Backend::File && kind == ErrorKind::BadFormat)
        throw damageMet(f.code.toInt());
    throw clean;
}

void setLockWait(std::chrono::milliseconds wait)
{
    lockWaitMs = std::max<long long>(wait.count(), 0);
}

NoLockWaitHere::NoLockWaitHere()
{
    ++lockWaitsRefused;
}

NoLockWaitHere::~NoLockWaitHere()
{
    --lockWaitsRefused;
}

NoServerWaitHere::NoServerWaitHere()
{
    ++serverWaitsRefused;
}

NoServerWaitHere::~NoServerWaitHere()
{
    --serverWaitsRefused;
}

std::chrono::milliseconds lockWait()
{
    return std::chrono::milliseconds(lockWaitMs.load());
}

void setLockWaitObserver(LockWaitObserver* observer)
{
    lockObserver = observer;
}

LockWaitObserver* lockWaitObserver()
{
    return lockObserver.load();
}

void useLockWait(sqlite3* connection)
{
    sqlite3_busy_handler(connection, waitForFileLock, connection);
}

void setServerWait(std::chrono::milliseconds wait)
{
    serverWaitMs = std::max<long long>(wait.count(), 0);
}

std::chrono::milliseconds serverWait()
{
    return std::chrono::milliseconds(serverWaitMs.load());
}

void setServerAnswerTime(std::chrono::milliseconds time)
{
    // The client library counts whole seconds.
    serverAnswerMs = std::max<long long>(time.count(), 1000);
}

std::chrono::milliseconds serverAnswerTime()
{
    return std::chrono::milliseconds(serverAnswerMs.load());
}

void noteServerAwayTold()
{
    awayTold = true;
}

void setServerWaitObserver(ServerWaitObserver* observer)
{
    serverObserver = observer;
}

ServerWaitObserver* serverWaitObserver()
{
    return serverObserver.load();
}

void ConnectionImpl::refuseIfDamaged() const
{
    if (damage::any() && info.backend == Backend::File && damage::marked(info.path, file))
        throw makeError(ErrorKind::BadFormat, {info.path});
}

// Nothing of a transaction that met damage is committed: it is undone at once (putting back
// the file's pages as they were before it) and its commit refused. The session is not kept.
AdoError ConnectionImpl::damageMet(int code)
{
    if (txLevel > 0 && db.isOpen()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        txAbort = makeError(ErrorKind::BadFormat, {info.path});
    }
    reusable = false;
    // Indexes another collator version rebuilt meanwhile are in another order, not damaged.
    // Else the look for the damage reads the file while no lock of this connection is held.
    sqlite3* h = sqliteHandle(db);
    const AdoError e = h && textOrderChanged(h, info.path) ? makeError(ErrorKind::TextOrderChanged, {info.path})
                                                           : damage::met(info.path, code);
    if (txLevel > 0)
        txAbort = e;
    return e;
}

void ConnectionImpl::endRead(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    const QSqlError e = q.lastError();
    q.finish();
    if (e.isValid())
        raise(e, sql, values);
}

// The server or the engine may end a transaction by itself (MariaDB after a deadlock,
// SQLite after a full disk). The transaction is then remembered as lost, so that its
// commit is refused instead of reporting the earlier statements as saved.
void ConnectionImpl::noteTransactionEnd(const BackendFailure& f, const AdoError& error)
{
    bool ended = false;
    if (info.backend == Backend::MySql)
        ended = f.code == QLatin1String("1213") || f.code == QLatin1String("2006") || f.code == QLatin1String("2013");
    else if (info.backend == Backend::File)
        if (sqlite3* h = sqliteHandle(db))
            ended = sqlite3_get_autocommit(h) != 0;
    if (ended && !txAbort)
        txAbort = error;
}

// SQLite says only that a foreign key failed. Running the statement again with the checks
// deferred, inside a savepoint that is then undone, lets the engine name the rows that
// break a relationship: rows of the statement's own table lack a parent; otherwise rows of
// another table would lose theirs.
FailureContext ConnectionImpl::sqliteForeignKey(const QString& sql, const QVariantList& values)
{
    FailureContext out;
    const QString target = sqltext::statementTable(sql);
    if (target.isEmpty())
        return out;
    QSqlQuery q(db);
    const auto ok = [&](const QString& s) { return q.exec(s); };
    if (!ok(QStringLiteral("SAVEPOINT qv_fk_probe")))
        return out;
    ok(QStringLiteral("PRAGMA defer_foreign_keys=ON"));
    QSqlQuery again(db);
    bool ran = again.prepare(sql);
    for (int i = 0; ran && i < values.size(); ++i)
        again.bindValue(i, values[i]);
    ran = ran && again.exec();
    again.finish();
    if (ran) {
        const auto check = [&](const QString& table, bool childSide) {
            QSqlQuery c(db);
            if (!c.exec(QStringLiteral("PRAGMA foreign_key_check(%1)").arg(dialect.quoteIdent(table))))
                return false;
            while (c.next()) {
                // table, rowid, parent, fkid
                if (childSide || c.value(2).toString().compare(target, Qt::CaseInsensitive) == 0) {
                    out.relatedKind = childSide ? ErrorKind::RelatedRequired : ErrorKind::RelatedExists;
                    out.relatedTable = childSide ? c.value(2).toString() : c.value(0).toString();
                    return true;
                }
            }
            return false;
        };
        if (!check(target, true)) {
            QSqlQuery t(db);
            QStringList children;
            if (t.exec(QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                                      "WHERE m.type = 'table' AND f.\"table\" = '%1' COLLATE NOCASE")
                           .arg(QString(target).replace(u'\'', QStringLiteral("''")))))
                while (t.next())
                    children << t.value(0).toString();
            for (const QString& child : children)
                if (check(child, false))
                    break;
        }
    }
    ok(QStringLiteral("ROLLBACK TO qv_fk_probe"));
    ok(QStringLiteral("RELEASE qv_fk_probe"));
    ok(QStringLiteral("PRAGMA defer_foreign_keys=OFF"));
    return out;
}

// ---------------------------------------------------------------------------------------
// Catalogue

const TableInfo* ConnectionImpl::table(const QString& tableName)
{
    ensureOpen();
    // Another connection of this process changed a table's design since the catalogue was read.
    if (designGeneration != pool::designGeneration()) {
        forgetSchema();
        designGeneration = pool::designGeneration();
    }
    const QString key = tableName.toLower();
    auto it = tables.find(key);
    if (it == tables.end()) {
        it = tables.insert(key, readTable(tableName));
        tablesAsTheyAre.insert(key);
    }
    return it->has_value() ? &**it : nullptr;
}

// What a table is changes only by a change of design; the one this process makes is counted
// (pool::designGeneration), and on the data file SQLite counts every one. On a server another
// desktop adds and removes user fields unseen: before a record set lists a table's columns
// from an entry an earlier connection read, the server's own columns are compared with it,
// with one statement that reads no rows, rather than the catalogue being read again.
const TableInfo* ConnectionImpl::tableAsItIs(const QString& tableName)
{
    const TableInfo* t = table(tableName);
    const QString key = tableName.toLower();
    if (!t || t->isView || info.backend == Backend::File || tablesAsTheyAre.contains(key))
        return t;
    const QString shape = serverShape(t->name);
    // The statement may have replaced a session the server dropped, and the catalogue went
    // with it: the entry is looked up again (read afresh on the new session).
    t = table(tableName);
    if (!t || tablesAsTheyAre.contains(key))
        return t;
    tablesAsTheyAre.insert(key);
    if (t->shape == shape)
        return t;
    tables.remove(key);
    return table(tableName);
}

// Every column's name, type and width as the server gives them for a read of the whole
// table, in their order. Not a kept statement: its columns would be the ones it was prepared
// with.
QString ConnectionImpl::serverShape(const QString& tableName)
{
    QueryPtr q = runDirect(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(dialect.quoteIdent(tableName)));
    const QSqlRecord r = q->record();
    q->finish();
    QStringList columns;
    for (int i = 0; i < r.count(); ++i) {
        const QSqlField f = r.field(i);
        columns << QStringLiteral("%1 %2 %3").arg(f.name()).arg(f.metaType().id()).arg(f.length());
    }
    return columns.join(QChar(0));
}

void ConnectionImpl::forgetSchema()
{
    statements.clear();
    finalizeSqliteStatements();
    tables.clear();
    tablesAsTheyAre.clear();
    for (RecordsetImpl* rs : recordsets)
        rs->forgetStatements();
}

std::optional<TableInfo> ConnectionImpl::readTable(const QString& tableName)
{
    pool::noteCatalogueRead();
    return info.backend == Backend::File ? readSqliteTable(tableName) : readServerTable(tableName);
}

std::optional<TableInfo> ConnectionImpl::readSqliteTable(const QString& tableName)
{
    TableInfo t;
    {
        QueryPtr q = run(QStringLiteral("SELECT name, type, sql FROM sqlite_master "
                                        "WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"),
                         {tableName});
        if (!q->next()) {
            q->finish();
            return std::nullopt;
        }
        t.name = q->value(0).toString();
        t.isView = q->value(1).toString() == QLatin1String("view");
        t.rowidKey = !t.isView && !q->value(2).toString().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
        q->finish();
    }
    QVector<int> pk;
    {
        QueryPtr q = run(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"), {t.name});
        while (q->next()) {
            ColumnInfo c;
            c.name = q->value(0).toString();
            const QString type = q->value(1).toString();
            std::tie(c.kind, c.width) = kindFromDeclaredType(type);
            c.notNull = q->value(2).toInt() != 0;
            if (q->value(3).toInt() > 0) {
                pk << t.columns.size();
                c.notNull = c.notNull || type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
            t.columns << c;
        }
        q->finish();
    }
    if (pk.size() == 1) {
        t.keyColumn = pk.first();
        ColumnInfo& c = t.columns[t.keyColumn];
        // INTEGER PRIMARY KEY is the rowid itself: the engine numbers it on insert.
        if (c.kind == FieldKind::Int32 && c.notNull)
            c.autoNumber = true;
    } else if (pk.isEmpty()) {
        // A unique column that holds no NULL serves as the key as well.
        QueryPtr q = run(QStringLiteral("SELECT ii.name FROM pragma_index_list(?) il, pragma_index_info(il.name) ii "
                                        "WHERE il.\"unique\" = 1 GROUP BY il.name HAVING count(*) = 1"),
                         {t.name});
        while (q->next()) {
            const int i = t.columnIndex(q->value(0).toString());
            if (i >= 0 && t.columns[i].notNull) {
                t.keyColumn = i;
                break;
            }
        }
        q->finish();
    }
    if (t.keyColumn >= 0)
        t.rowidKey = false;
    return t;
}

std::optional<TableInfo> ConnectionImpl::readServerTable(const QString& tableName)
{
    TableInfo t;
    const bool mysql = info.backend == Backend::MySql;
    const QString schema = mysql ? QStringLiteral("DATABASE()") : QStringLiteral("SCHEMA_NAME()");
    {
        QueryPtr q = run(QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES "
                                        "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = ?").arg(schema),
                         {tableName});
        if (!q->next()) {
            q->finish();
            return std::nullopt;
        }
        t.name = tableName;
        t.isView = q->value(1).toString().contains(QLatin1String("VIEW"), Qt::CaseInsensitive);
        q->finish();
    }
    // Taken before the columns: a change made between the two reads then tells at the next
    // comparison, rather than being kept.
    if (!t.isView)
        t.shape = serverShape(tableName);
    {
        const QString typeExpr = mysql ? QStringLiteral("COLUMN_TYPE")
                                       : QStringLiteral("DATA_TYPE + CASE WHEN CHARACTER_MAXIMUM_LENGTH > 0 "
                                                        "THEN '(' + CAST(CHARACTER_MAXIMUM_LENGTH AS VARCHAR(12)) + ')' ELSE '' END");
        const QString autoExpr = mysql ? QStringLiteral("CASE WHEN EXTRA LIKE '%auto_increment%' THEN 1 ELSE 0 END")
                                       : QStringLiteral("COLUMNPROPERTY(OBJECT_ID(TABLE_SCHEMA + '.' + TABLE_NAME), COLUMN_NAME, 'IsIdentity')");
        QueryPtr q = run(QStringLiteral("SELECT COLUMN_NAME, %1, IS_NULLABLE, %2, DATA_TYPE, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS "
                                        "WHERE TABLE_SCHEMA = %3 AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION")
                             .arg(typeExpr, autoExpr, schema),
                         {tableName});
        while (q->next()) {
            ColumnInfo c;
            c.name = q->value(0).toString();
            std::tie(c.kind, c.width) = kindFromDeclaredType(q->value(1).toString());
            c.notNull = q->value(2).toString().compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
            c.autoNumber = q->value(3).toInt() != 0;
            c.dateOnly = q->value(4).toString().compare(QLatin1String("date"), Qt::CaseInsensitive) == 0;
            t.columns << c;
            t.defaults << literalDefault(q->value(5));
        }
        q->finish();
    }
    {
        // Single-column unique constraints, the primary key first.
        QueryPtr q = run(QStringLiteral("SELECT tc.CONSTRAINT_TYPE, MIN(k.COLUMN_NAME) "
                                        "FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc "
                                        "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k "
                                        "ON k.CONSTRAINT_NAME = tc.CONSTRAINT_NAME AND k.TABLE_SCHEMA = tc.TABLE_SCHEMA "
                                        "AND k.TABLE_NAME = tc.TABLE_NAME "
                                        "WHERE tc.TABLE_SCHEMA = %1 AND tc.TABLE_NAME = ? "
                                        "AND tc.CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                                        "GROUP BY tc.CONSTRAINT_NAME, tc.CONSTRAINT_TYPE HAVING COUNT(*) = 1 "
                                        "ORDER BY CASE WHEN tc.CONSTRAINT_TYPE = 'PRIMARY KEY' THEN 0 ELSE 1 END")
                             .arg(schema),
                         {tableName});
        while (q->next()) {
            const int i = t.columnIndex(q->value(1).toString());
            const bool primary = q->value(0).toString() == QLatin1String("PRIMARY KEY");
            if (i >= 0 && (primary || t.columns[i].notNull)) {
                t.keyColumn = i;
                break;
            }
        }
        q->finish();
    }
    return t;
}

// ---------------------------------------------------------------------------------------
// Transactions

int ConnectionImpl::begin()
{
    ensureOpen();
    refuseIfDamaged();
    if (txLevel == 0) {
        txAbort.reset();
        txOffTheSaveRoad = false;
        sent.clear();
        sentAtLevel.clear();
        sentUnlooked = false;
        if (info.backend == Backend::File) {
            // Taking the write lock at the start spares two sessions a deadlock later.
            exec(readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
            // With the write lock held no desktop rebuilds the file: one rebuilt for another
            // collator version since it was opened is not written through that order.
            if (!readOnly && textOrderChanged(sqliteHandle(db), info.path)) {
                exec(QStringLiteral("ROLLBACK"));
                throw makeError(ErrorKind::TextOrderChanged, {info.path});
            }
        } else if (info.backend == Backend::MySql)
            exec(QStringLiteral("START TRANSACTION"));
        else if (!db.transaction())
            raise(db.lastError(), QString(), {});
    } else {
        exec((info.backend == Backend::SqlServer ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT "))
             + savepointName(txLevel));
    }
    sentAtLevel.push_back(sent.size());
    if (txLevel == 0)
        txSerial = nextTransactionSerial();
    ++txLevel;
    if (txLevel == 1 && info.backend != Backend::File)
        beginSave();
    return txLevel;
}

void ConnectionImpl::commit()
{
    ensureOpen();
    if (txLevel == 0)
        throw makeError(ErrorKind::NoTransaction);
    if (!txAbort && damage::any() && info.backend == Backend::File && damage::marked(info.path, file))
        txAbort = makeError(ErrorKind::BadFormat, {info.path});
    if (txAbort) {
        // The back end already undid the transaction: say so rather than report it saved.
        const AdoError e = *txAbort;
        txLevel = 1;
        rollback();
        throw e;
    }
    if (txLevel > 1) {
        if (info.backend != Backend::SqlServer)
            exec(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(txLevel - 1));
    } else {
        // A save done again: what its earlier commit stored and it no longer holds goes with it.
        if (info.backend != Backend::File)
            removeLeftOver();
        if (info.backend == Backend::SqlServer) {
            if (!db.commit())
                raise(db.lastError(), QString(), {});
        } else {
            exec(QStringLiteral("COMMIT"));
        }
    }
    --txLevel;
    if (!sentAtLevel.empty())
        sentAtLevel.pop_back();
    if (txLevel == 0) {
        sent.clear();
        endSave(true);
    }
}

void ConnectionImpl::rollback()
{
    ensureOpen();
    if (txLevel == 0)
        throw makeError(ErrorKind::NoTransaction);
    const int level = txLevel--;
    // What was read under the transaction's lock before the undone part no longer counts as read.
    txSerial = nextTransactionSerial();
    // What was undone was not sent for good.
    if (!sentAtLevel.empty()) {
        sent.resize(std::min(sent.size(), sentAtLevel.back()));
        sentAtLevel.pop_back();
    }
    if (level == 1) {
        txAbort.reset();
        sent.clear();
        sentAtLevel.clear();
        endSave(false);
        // A transaction the back end already ended leaves nothing to undo.
        if (info.backend == Backend::SqlServer)
            db.rollback();
        else
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return;
    }
    if (txAbort)
        return;
    if (info.backend == Backend::SqlServer) {
        exec(QStringLiteral("ROLLBACK TRANSACTION ") + savepointName(level - 1));
    } else {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(level - 1));
        exec(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(level - 1));
    }
}

// ---------------------------------------------------------------------------------------
// Connection

Connection::Connection() : d(std::make_unique<ConnectionImpl>()) {}
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::open(const QString& connectionString) { d->open(connectionString); }
void Connection::open(const QString& connectionString, const QString& userId, const QString& password)
{
    d->open(connectionString, &userId, &password);
}
void Connection::close() { d->close(); }
bool Connection::isOpen() const { return d->isOpen; }
Backend Connection::backend() const { return d->info.backend; }
Dialect Connection::dialect() const { return Dialect::forBackend(d->info.backend); }
bool Connection::isServer() const { return dialect().isServer(); }
bool Connection::isReadOnly() const { return d->readOnly; }
int Connection::beginTrans() { return d->begin(); }
void Connection::commitTrans() { d->commit(); }
void Connection::rollbackTrans() { d->rollback(); }
int Connection::transactionLevel() const { return d->txLevel; }
quint64 Connection::transactionSerial() const { return d->txLevel > 0 && !d->txAbort ? d->txSerial : 0; }

Transaction::Transaction(Connection& cn) : m_cn(cn)
{
    m_level = m_cn.beginTrans();
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    // Nothing may escape a destructor: a rollback the back end refuses (a lost server) has
    // nothing left to undo.
    try {
        rollback();
    } catch (const vb::VbError&) {
    }
}

void Transaction::commit()
{
    m_cn.commitTrans();
    m_open = false;
}

void Transaction::rollback()
{
    m_open = false;
    if (m_cn.isOpen() && m_cn.transactionLevel() >= m_level)
        m_cn.rollbackTrans();
}

namespace {

// What running a statement needs to know of its text.
struct StatementTraits {
    sqltext::StatementKind kind = sqltext::StatementKind::Other;
    bool changesSession = false;
};

// The traits of a statement's text. The program runs the same few texts, written into it
// (literals), a row at a time: theirs are kept by where their letters are, and checked
// against a copy of the letters, so they are read once.
StatementTraits traitsOf(const QString& sql)
{
    if (sql.data_ptr().isMutable() || sql.isEmpty())
        return {sqltext::statementKind(sql), changesSession(sql)};
    struct Slot {
        const QChar* letters = nullptr;
        QString text;
        StatementTraits traits;
    };
    thread_local std::array<Slot, 64> kept{};
    Slot& slot = kept[(quintptr(sql.constData()) >> 4) % kept.size()];
    if (slot.letters == sql.constData() && QStringView(slot.text) == QStringView(sql))
        return slot.traits;
    slot.traits = {sqltext::statementKind(sql), changesSession(sql)};
    slot.letters = sql.constData();
    slot.text = QString(sql.constData(), sql.size());
    return slot.traits;
}

} // namespace

long Connection::execute(const QString& sql, const QVariantList& params)
{
    d->ensureOpen();
    const StatementTraits traits = traitsOf(sql);
    const auto kind = traits.kind;
    // A change of design invalidates prepared statements and what the catalogue said, here
    // and on every idle connection of the pool.
    if (kind == sqltext::StatementKind::Ddl) {
        d->forgetSchema();
        pool::noteDesignChange();
        d->designGeneration = pool::designGeneration();
    }
    if (traits.changesSession)
        d->reusable = false;
    long n;
    const bool dataChange = kind == sqltext::StatementKind::Insert || kind == sqltext::StatementKind::Update
                            || kind == sqltext::StatementKind::Delete;
    // An insert on a server goes the same way, so that it is sent in a transaction of its own.
    if (params.isEmpty() && dataChange && !sql.contains(u';')
        && (d->info.backend == Backend::File || kind == sqltext::StatementKind::Insert)) {
        // A change of rows on the data file runs on a statement prepared once, as a bound one does.
        n = long(d->write(sql, {}).rowsAffected);
    } else if (params.isEmpty()) {
        if (dataChange)
            d->checkSaveRoad(sql);
        QueryPtr q = d->runDirect(sql);
        n = q->isSelect() ? -1 : q->numRowsAffected();
        q->finish();
    } else {
        if (kind == sqltext::StatementKind::Select) {
            // Values bound as they are (text, numbers) are taken over as they stand; only the
            // others (dates, yes/no, money) are converted, in a copy of the list.
            QVariantList values = params;
            for (qsizetype i = 0; i < params.size(); ++i)
                if (!boundAsIs(params[i]))
                    values[i] = bindParameter(params[i], d->info.backend);
            d->run(sql, values)->finish();
            n = -1;
        } else {
            // The write converts them as it binds them.
            n = long(d->write(sql, params, false).rowsAffected);
        }
    }
    if (kind == sqltext::StatementKind::Ddl)
        d->forgetSchema();
    return n;
}

Recordset Connection::openRecordset(const QString& sql, LockType lock, const QVariantList& params)
{
    Recordset rs;
    rs.open(sql, *this, lock, params);
    return rs;
}

Recordset Connection::openRecordset(const QString& sql)
{
    return openRecordset(sql, LockType::Optimistic);
}

std::vector<qint64> Connection::readWholeNumbers(const QString& sql, const QVariantList& params)
{
    d->ensureOpen();
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant& p : params)
        values << bindParameter(p, d->info.backend);
    std::vector<qint64> out;
    if (d->readWholeNumbers(sql, values, out))
        return out;
    QueryPtr q = values.isEmpty() ? d->runDirect(sql) : d->run(sql, values);
    while (q->next())
        out.push_back(q->value(0).toLongLong());
    d->endRead(*q, sql, values);
    return out;
}

} // namespace adodb
