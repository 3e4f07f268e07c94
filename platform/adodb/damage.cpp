// The data files found damaged in this run. A file is marked the first time a statement
// on it meets SQLite's answer that it is malformed or no database; from then on the layer
// refuses it (connection.cpp), whatever the code that met the damage did with the error.
// At its first open in the run each file is looked over: every table and index is read
// down to its first row, a few pages each.

#include "connection.h"
#include "connection_p.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <atomic>
#include <mutex>
#include <optional>
#include <sys/stat.h>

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
