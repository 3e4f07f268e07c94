// The data files found damaged in this run. A file is marked when a statement on it meets
// SQLite's answer that it is malformed or no database and a look of its own confirms it;
// from then on the layer refuses it (connection.cpp), whatever the code that met the
// damage did with the error. At its first open in the run each file is looked over: every
// table and index is read down to its first row, a few pages each.
//
// SQLite answers "malformed" as well when the system fails a read (EIO from a disk or a
// share that is away a moment), with the file sound. So before a file is marked it is read
// again on a connection of its own, through a thin layer over the system's file access that
// counts the reads that fail: damage is what SQLite still finds when every read succeeded.

#include "connection.h"
#include "connection_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace adodb {

namespace {

struct Marked {
    QString path;   // absolute
    quint64 device = 0;
    quint64 inode = 0;
};

// Connections of several threads open and mark files: the lists are kept under one lock,
// and whether any file is marked is read without it on every statement.
struct Registry {
    std::mutex lock;
    std::vector<Marked> files;
    std::vector<Marked> lookedOver;
    std::atomic<bool> anyMarked{false};
    DamagedFileHandler handler;
};

Registry& registry()
{
    static Registry r;
    return r;
}

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool listed(const std::vector<Marked>& files, const QString& absolutePath, const FileIdentity& identity)
{
    for (const Marked& m : files)
        if (m.path == absolutePath && m.device == identity.device && m.inode == identity.inode)
            return true;
    return false;
}

// A b-tree's first page and the pages down to its first row: a table or index whose pages
// were zeroed fails there. SQLite's own statements, so the planner cannot take another way
// (a covering index) round the table.
int lookOverOne(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        rc = SQLITE_OK;
    else
        rc = sqlite3_extended_errcode(h);
    sqlite3_finalize(st);
    return rc;
}

QByteArray quoted(const QByteArray& name)
{
    return '"' + QByteArray(name).replace('"', "\"\"") + '"';
}

int lookOver(sqlite3* h)
{
    struct Tree {
        QByteArray type, name, table;
    };
    std::vector<Tree> trees;
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h,
                                    "SELECT type, name, tbl_name FROM sqlite_master "
                                    "WHERE type IN ('table', 'index') AND rootpage > 0",
                                    -1, &st, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                trees.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
        const int failed = rc == SQLITE_DONE || rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(h);
        sqlite3_finalize(st);
        if (failed != SQLITE_OK)
            return failed;
    }
    for (const Tree& t : trees) {
        QByteArray sql;
        if (t.type == "table") {
            sql = "SELECT 1 FROM " + quoted(t.name) + " NOT INDEXED LIMIT 1";
        } else {
            // An index is read in its own order, from its first column.
            sqlite3_stmt* st = nullptr;
            QByteArray column;
            if (sqlite3_prepare_v2(h, "SELECT name FROM pragma_index_info(?) ORDER BY seqno LIMIT 1", -1, &st,
                                   nullptr)
                == SQLITE_OK) {
                sqlite3_bind_text(st, 1, t.name.constData(), int(t.name.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                    column = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            sqlite3_finalize(st);
            if (column.isEmpty())
                continue;
            sql = "SELECT 1 FROM " + quoted(t.table) + " INDEXED BY " + quoted(t.name) + " ORDER BY "
                  + quoted(column) + " LIMIT 1";
        }
        const int rc = lookOverOne(h, sql);
        // Only damage counts: an index the planner will not read this way is passed over.
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_BUSY)
            return rc;
    }
    return SQLITE_OK;
}


// ---------------------------------------------------------------------------------------
// The look that confirms damage: a read-only connection of its own, through "qv-check", a
// layer over the process's default file access that counts, on this thread, the reads the
// system failed. A read that returns short (the end of the file) is no failure.

thread_local int failedReads = 0;

struct CheckFile {
    sqlite3_file base;
    sqlite3_file* real;   // the default file access's own, allocated after this
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<CheckFile*>(f)->real;
}

int checkClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}

int checkRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods->xRead(real, out, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        ++failedReads;
    return rc;
}

int checkWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xWrite(realOf(f), in, amount, offset);
}
int checkTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int checkSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int checkFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int checkLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int checkUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int checkReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int checkControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int checkSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int checkDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// Version 1 of the file methods: the look reads a file in the rollback journal's mode, as
// the program keeps its data files, without shared memory or mapped pages.
const sqlite3_io_methods checkMethods = {
    1, checkClose, checkRead, checkWrite, checkTruncate, checkSync, checkFileSize, checkLock, checkUnlock,
    checkReserved, checkControl, checkSectorSize, checkDevice,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

sqlite3_vfs* underlying()
{
    return sqlite3_vfs_find(nullptr);
}

int checkOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    sqlite3_vfs* v = underlying();
    auto* cf = reinterpret_cast<CheckFile*>(f);
    cf->base.pMethods = nullptr;
    cf->real = static_cast<sqlite3_file*>(sqlite3_malloc(v->szOsFile));
    if (!cf->real)
        return SQLITE_NOMEM;
    std::memset(cf->real, 0, size_t(v->szOsFile));
    const int rc = v->xOpen(v, name, cf->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (cf->real->pMethods)
            cf->real->pMethods->xClose(cf->real);
        sqlite3_free(cf->real);
        cf->real = nullptr;
        return rc;
    }
    cf->base.pMethods = &checkMethods;
    return SQLITE_OK;
}

int checkDelete(sqlite3_vfs*, const char* name, int syncDir) { return underlying()->xDelete(underlying(), name, syncDir); }
int checkAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return underlying()->xAccess(underlying(), name, flags, out);
}
int checkFullPath(sqlite3_vfs*, const char* name, int n, char* out)
{
    return underlying()->xFullPathname(underlying(), name, n, out);
}
int checkRandom(sqlite3_vfs*, int n, char* out) { return underlying()->xRandomness(underlying(), n, out); }
int checkSleep(sqlite3_vfs*, int micro) { return underlying()->xSleep(underlying(), micro); }
int checkTime(sqlite3_vfs*, double* out) { return underlying()->xCurrentTime(underlying(), out); }
int checkLastError(sqlite3_vfs*, int n, char* out) { return underlying()->xGetLastError(underlying(), n, out); }

sqlite3_vfs* checkVfs()
{
    static sqlite3_vfs* vfs = [] {
        static sqlite3_vfs v = {};
        v.iVersion = 1;
        v.szOsFile = int(sizeof(CheckFile));
        v.mxPathname = underlying()->mxPathname;
        v.zName = "qv-check";
        v.xOpen = checkOpen;
        v.xDelete = checkDelete;
        v.xAccess = checkAccess;
        v.xFullPathname = checkFullPath;
        v.xRandomness = checkRandom;
        v.xSleep = checkSleep;
        v.xCurrentTime = checkTime;
        v.xGetLastError = checkLastError;
        sqlite3_vfs_register(&v, 0);
        return &v;
    }();
    return vfs;
}

enum class Verdict { Damaged, Sound, Unreadable };

// One look: SQLite's check of every page of the file, or, for an index found to disagree
// with its table (which only the full check compares), the full check.
Verdict lookAgain(const QString& path, int metCode)
{
    failedReads = 0;
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &h,
                             SQLITE_OPEN_READONLY, checkVfs()->zName);
    QByteArray answer;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, 3000);
        const char* sql = metCode == SQLITE_CORRUPT_INDEX ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)";
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                answer += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(h);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(h);
    if (failedReads > 0)
        return Verdict::Unreadable;
    if (rc == SQLITE_OK)
        return answer == "ok" ? Verdict::Sound : Verdict::Damaged;
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ? Verdict::Damaged : Verdict::Unreadable;
}

// Looks again while the reads fail, for a few seconds: a share that was away a moment is
// back by then. A file never read whole in that time is not called damaged.
Verdict confirm(const QString& path, int metCode)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Verdict v = lookAgain(path, metCode);
        if (v != Verdict::Unreadable || clock.elapsed() > 5000)
            return v;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

} // namespace

std::optional<FileIdentity> identityOfFile(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    return identity;
}

namespace damage {

bool any()
{
    return registry().anyMarked.load(std::memory_order_acquire);
}

// The file is known by its path and by the file at that path: another file put in its
// place (a copy restored from a backup) is not the damaged one.
bool marked(const QString& path, const FileIdentity& identity)
{
    if (!any())
        return false;
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    return listed(r.files, absolute(path), identity);
}

bool mark(const QString& path)
{
    const std::optional<FileIdentity> identity = identityOfFile(path);
    if (!identity)
        return false;
    Registry& r = registry();
    const QString p = absolute(path);
    const std::lock_guard<std::mutex> hold(r.lock);
    if (listed(r.files, p, *identity))
        return false;
    r.files.push_back({p, identity->device, identity->inode});
    r.anyMarked.store(true, std::memory_order_release);
    return true;
}

bool lookOverOnce(sqlite3* h, const QString& path, const FileIdentity& identity)
{
    Registry& r = registry();
    const QString p = absolute(path);
    {
        const std::lock_guard<std::mutex> hold(r.lock);
        if (listed(r.lookedOver, p, identity))
            return false;
    }
    const int rc = lookOver(h);
    // Another failure (the file locked a while) leaves the look for the next open.
    if (rc == SQLITE_OK) {
        const std::lock_guard<std::mutex> hold(r.lock);
        r.lookedOver.push_back({p, identity.device, identity.inode});
    }
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

AdoError met(const QString& path, int code)
{
    const std::optional<FileIdentity> identity = identityOfFile(path);
    if (identity && marked(path, *identity))
        return makeError(ErrorKind::BadFormat, {path});
    if (confirm(path, code) != Verdict::Damaged) {
        qWarning("%s: SQLite answered %d, but the file reads sound", qPrintable(path), code);
        return makeError(ErrorKind::ReadFailed, {path});
    }
    if (mark(path))
        tell(path);
    return makeError(ErrorKind::BadFormat, {path});
}

void tell(const QString& path)
{
    // A copy: the handler may set another one, or end the program.
    const DamagedFileHandler handler = registry().handler;
    if (handler)
        handler(path);
}

} // namespace damage

void setDamagedFileHandler(DamagedFileHandler handler)
{
    registry().handler = std::move(handler);
}

bool isFoundDamaged(const QString& path)
{
    const std::optional<FileIdentity> identity = identityOfFile(path);
    return identity && damage::marked(path, *identity);
}

} // namespace adodb
