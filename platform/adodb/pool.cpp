// The pool of idle connections: the open databases of closed Connections, kept for the
// next open of the same connection. Nothing idle keeps a lock: a session comes here with no
// transaction and no statement running. Idle sessions close after a minute, at close-down,
// and whenever the program is about to copy, replace, rename or delete a data file.

#include "connection.h"
#include "connection_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace adodb {

namespace {

constexpr qint64 idleLimitMs = 60 * 1000;
// Idle sessions kept for one key (the program rarely has more than a few open at once), and
// in all: a server counts every session against its limit of connections.
constexpr int idlePerKey = 8;
constexpr size_t idleInAll = 16;

struct Idle {
    QString key;
    std::unique_ptr<Session> session;
    qint64 since = 0;
};

struct Pool {
    std::vector<Idle> idle;
    QString lastKey;    // the connection last opened: another one empties the pool
    std::atomic<long long> realOpens{0};
    std::atomic<long long> catalogueReads{0};
    std::atomic<quint64> designGeneration{0};
    QElapsedTimer clock;
    QTimer* timer = nullptr;
    bool hooked = false;
    // The layer is used from one thread: the pool belongs to the first that uses it, and
    // connections of any other thread are opened and closed for real.
    std::optional<std::thread::id> owner;
    bool owned()
    {
        if (!owner)
            owner = std::this_thread::get_id();
        return *owner == std::this_thread::get_id();
    }

    Pool() { clock.start(); }
    void closeIdleSince(qint64 limit);
    void schedule();
};

// Never destroyed: its sessions close before the application object goes, and a process
// without one ends with the data files' handles closed by the system.
Pool& thePool()
{
    static Pool* p = new Pool;
    return *p;
}

void Pool::closeIdleSince(qint64 limit)
{
    // Taken out first: closing a database must not meet a half-changed list.
    std::vector<Idle> closing;
    for (auto it = idle.begin(); it != idle.end();) {
        if (it->since <= limit) {
            closing.push_back(std::move(*it));
            it = idle.erase(it);
        } else {
            ++it;
        }
    }
    for (Idle& i : closing)
        i.session->closeDatabase();
}

void Pool::schedule()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!hooked) {
        hooked = true;
        qAddPostRoutine([] { releaseIdleConnections(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { releaseIdleConnections(); });
    }
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] {
            Pool& p = thePool();
            p.closeIdleSince(p.clock.elapsed() - idleLimitMs);
            if (!p.idle.empty())
                p.schedule();
        });
        QObject::connect(timer, &QObject::destroyed, [] { thePool().timer = nullptr; });
    }
    if (!timer->isActive() && !idle.empty()) {
        const qint64 oldest = idle.front().since;
        timer->start(int(std::max<qint64>(oldest + idleLimitMs - clock.elapsed(), 0) + 50));
    }
}

} // namespace

void Session::forgetPrepared()
{
    statements.clear();
    for (sqlite3_stmt* st : std::as_const(sqliteStatements))
        sqlite3_finalize(st);
    sqliteStatements.clear();
    tables.clear();
    schemaVersion = -1;
}

void Session::closeDatabase() noexcept
{
    forgetPrepared();
    if (db.isValid()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
}

namespace pool {

QString keyOf(const QString& connectionText, const QString* userId, const QString* password, bool readOnly)
{
    const QChar sep(0);
    QString key = connectionText;
    key += sep;
    if (userId)
        key += *userId;
    key += sep;
    // The password belongs to the key too: a wrong one must never get a session logged on with the right one.
    if (password)
        key += *password;
    key += sep;
    key += readOnly ? u'r' : u'w';
    return key;
}

std::unique_ptr<Session> take(const QString& key)
{
    Pool& p = thePool();
    if (!p.owned())
        return nullptr;
    // The connection text (or log-on) changed: what the pool holds belongs to the old one.
    if (key != p.lastKey) {
        p.closeIdleSince(std::numeric_limits<qint64>::max());
        p.lastKey = key;
    }
    // The most recently used first: its pages are the warmest.
    for (auto it = p.idle.rbegin(); it != p.idle.rend(); ++it) {
        if (it->key == key) {
            std::unique_ptr<Session> s = std::move(it->session);
            p.idle.erase(std::next(it).base());
            return s;
        }
    }
    return nullptr;
}

void give(const QString& key, std::unique_ptr<Session> session)
{
    Pool& p = thePool();
    if (!p.owned() || key != p.lastKey) {
        session->closeDatabase();
        return;
    }
    int same = 0;
    for (const Idle& i : p.idle)
        same += i.key == key;
    if (same >= idlePerKey) {
        session->closeDatabase();
        return;
    }
    if (p.idle.size() >= idleInAll) {
        std::unique_ptr<Session> oldest = std::move(p.idle.front().session);
        p.idle.erase(p.idle.begin());
        oldest->closeDatabase();
    }
    p.idle.push_back({key, std::move(session), p.clock.elapsed()});
    p.schedule();
}

void noteRealOpen() { ++thePool().realOpens; }
void noteCatalogueRead() { ++thePool().catalogueReads; }
long long catalogueReads() { return thePool().catalogueReads; }
quint64 designGeneration() { return thePool().designGeneration; }
void noteDesignChange() { ++thePool().designGeneration; }

} // namespace pool

void releaseIdleConnections()
{
    Pool& p = thePool();
    if (!p.owned())
        return;
    p.closeIdleSince(std::numeric_limits<qint64>::max());
    if (p.timer)
        p.timer->stop();
}

PoolDiagnostics poolDiagnostics()
{
    const Pool& p = thePool();
    return {p.realOpens, int(p.idle.size())};
}

} // namespace adodb
