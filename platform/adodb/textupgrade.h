#pragma once
// The upgrade of a data file's text order. A file whose text columns were made before they
// took the data file's collation (SQLite's ASCII-only NOCASE, or user fields with none), or
// whose indexes were built by another version of the collator, is upgraded when the process
// first opens it for writing: in one transaction the column definitions take the collation,
// the indexes concerned are rebuilt, integrity_check must answer "ok", and the collator's
// version is recorded in the file's header (PRAGMA user_version, which copies and backups
// keep). Before any lock is taken, a read-only look finds the keys of unique indexes that
// the collation would take for one; a file that holds some is left as it was, and the
// process looks at it once per run. While a desktop upgrades a file it holds a lock on a
// marker beside it ("QVData.dat-upgrade"); the opens of other desktops wait for it.

#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;

namespace adodb {

// Keys of one unique index that the collation takes for one.
struct TextKeyCollision {
    QString table;
    QStringList columns;   // the index's columns
    QStringList values;    // the keys, each its columns' values joined by " / "
};

// What an upgrade tells the windows above the data layer, on the thread that opens the file.
class TextUpgradeObserver {
public:
    enum class Kind {
        Convert,   // the text columns take the collation
        Rebuild,   // the indexes are rebuilt for this collator's version
    };
    virtual ~TextUpgradeObserver() = default;
    // This process upgrades the file: it begins, has gone `done` of its way (0 to 1; called
    // several times a second while it works) and ends.
    virtual void upgradeBegins(const QString& dataFile, Kind kind) = 0;
    virtual void upgradeProgress(double done) = 0;
    virtual void upgradeEnds() = 0;
    // Another desktop upgrades the file and this open waits for it; called several times a
    // second until the wait ends. False gives up the wait.
    virtual bool waitingForUpgrade(const QString& dataFile, int secondsWaited) = 0;
    virtual void waitEnds() = 0;
    // This process's upgrade waits for the write lock that another desktop's save holds;
    // called several times a second until it is taken. False gives up the wait.
    virtual bool waitingForLock(const QString& dataFile, int secondsWaited)
    {
        (void)dataFile;
        (void)secondsWaited;
        return true;
    }
};

// The process's observer; none at first, nullptr removes it.
void setTextUpgradeObserver(TextUpgradeObserver* observer);

// Whether another desktop (another process, or another thread of this one) holds the
// upgrade marker of the data file.
bool upgradeUnderWayElsewhere(const QString& dataFile);

// Waits while another desktop upgrades the data file. Raises ErrorKind::Upgrading when the
// observer gives up or the wait passes ten minutes.
void waitForUpgradeElsewhere(const QString& dataFile);

// The upgrade, at an open of the data file for writing (`db` open on it, no transaction).
// Writes nothing when there is nothing to do, when the look finds colliding keys, or when
// it already looked at the file in this run. Raises the damaged-file error when the file is
// found damaged, with the file as it was.
void upgradeTextOrder(sqlite3* db, const QString& dataFile);

// Keeps a connection open for writing on the data file (after upgradeTextOrder) from
// writing through another collator version's order: once a desktop of another version has
// rebuilt the file's indexes for its own, every commit on `db` is refused
// (SQLITE_CONSTRAINT_COMMITHOOK, ErrorKind::TextOrderChanged), so nothing more is written
// from this run. The order of the run is the one its first open left the file at.
void guardTextOrder(sqlite3* db, const QString& dataFile);

// True when another collator version rebuilt the file open on `db` since this run first
// opened it.
bool textOrderChanged(sqlite3* db, const QString& dataFile);

// The colliding keys the look found in the data file, once: they are forgotten as they are
// taken, so the user is told once per run.
QVector<TextKeyCollision> takeTextUpgradeCollisions(const QString& dataFile);

// The upgrade marker of a data file, held from construction (when acquired) to destruction:
// other desktops wait while it is held. The lock is the system's, so a desktop that ends
// mid-way leaves nothing held.
class UpgradeMarker {
public:
    explicit UpgradeMarker(const QString& dataFile);
    ~UpgradeMarker();
    UpgradeMarker(const UpgradeMarker&) = delete;
    UpgradeMarker& operator=(const UpgradeMarker&) = delete;
    bool acquired() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace adodb
