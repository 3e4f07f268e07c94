#pragma once
// Inside the data layer: the state of an open connection, its prepared statements and
// the catalogue of the tables its record sets read.

#include <chrono>
#include <functional>
#include "connstring.h"
#include "sqltext.h"
#include "errors.h"
#include "values.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace adodb {

class RecordsetImpl;
class SentSave;

struct TableInfo {
    QString name;                 // as the catalogue spells it
    QVector<ColumnInfo> columns;
    int keyColumn = -1;           // the single-column key, or -1
    bool rowidKey = false;        // SQLite's rowid stands in for the key
    bool isView = false;
    // Servers: the names and types the server gives for every column when the table is read
    // whole, to tell the table another desktop changed (a user field added or removed) from
    // the one the catalogue describes.
    QString shape;
    // Each column's default as a stored value, where it is a plain literal (servers only):
    // a row inserted into a table without a key is then known without reading it back.
    QVector<std::optional<QVariant>> defaults;
    // The record sets' statement reading rows by key, by column list; made once.
    mutable QHash<QString, QString> fetchTexts;

    int columnIndex(const QString& name) const;
    bool hasKey() const { return keyColumn >= 0 || rowidKey; }
};

using QueryPtr = std::shared_ptr<QSqlQuery>;

struct WriteResult {
    qint64 rowsAffected = 0;
    QVariant lastInsertId;
    // The statement was run again on a new session after its first answer was lost: the
    // first run may have done what it asked.
    bool replayed = false;
};

// A change a transaction on a server sent, as it was sent (sentchange.cpp): so that a commit
// whose answer was lost is looked up rather than guessed, and a save done again takes back
// what its earlier save was found to have stored. A row counts as written only where it holds
// every value the change wrote, never by its key alone: a number the server gave may be given
// again to another desktop's row once the server has lost the first.
struct SentChange {
    sqltext::StatementKind kind = sqltext::StatementKind::Other;
    QString table;             // as the statement named it
    // The condition that finds the row as the change left it: an inserted or updated row
    // holding what was written; for a delete, a row it removed, still there.
    QString look;
    QVariantList lookValues;
    // An inserted row's key, as the program chose it or as the server gave it, and each
    // column it was given a bound value, with the value (the key among them); for a delete
    // of a window's save, every column of the table.
    QVariant key;
    QStringList columns;
    QVariantList values;
    // An update of a window's save: the columns it set, and each row's values before it (the
    // row's key first, where the table has one), so that a save done again can put them back;
    // a delete's: each row it removed, whole (its columns), so that a save done again finds
    // it gone, still as it was, or changed by another desktop since.
    QStringList setColumns;
    std::vector<QVariantList> before;
};

enum class SentFound { All, None, Part };

// A row an earlier commit of a window's save inserted and that its save done again found as
// that commit wrote it: the save's insert of a row of that table brings this row to what the
// window holds, in place, so that nothing hanging on it (a company's calls and contacts) is
// touched.
struct SentPlace {
    QString table;
    QVariant key;              // the row's key; nothing for a table without one
    QString where;             // finds the row: by its key, or (no key) holding what was written
    QVariantList whereValues;
    QStringList columns;       // the columns the earlier insert gave a bound value, and the values
    QVariantList values;
    bool keyHandedOut = false; // its key went to the save (Connection::keyToKeep)
    bool used = false;         // the save wrote it: its insert, or an update or delete that found it
};

// Rows an earlier commit of a save done again deleted, found gone: the save's delete of them
// finds nothing left and answers as that commit's did.
struct SentGone {
    QString table;
    QString where;             // the delete's condition, as it was sent
    QVariantList values;
    long long rows = 0;
    bool used = false;
};


// The identity of an open data file, so that a file replaced under the same name is noticed,
// and its last change, so that pages read before a change made outside SQLite are read again.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modified = 0;   // nanoseconds
    qint64 size = 0;
    bool sameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool sameContent(const FileIdentity& o) const { return sameFile(o) && modified == o.modified && size == o.size; }
};

// An open database with what was prepared on it. A Connection that closes cleanly hands its
// session to the pool of idle ones (pool.cpp); the next open of the same connection text,
// log-on role and read-only decision takes it back instead of opening the database again.
struct Session {
    QString name;                  // the Qt connection name
    QSqlDatabase db;
    QHash<QString, QueryPtr> statements;
    QHash<QString, ::sqlite3_stmt*> sqliteStatements;
    QHash<QString, std::optional<TableInfo>> tables;
    FileIdentity file;             // the data file it has open
    qint64 schemaVersion = -1;     // the data file's design version the catalogue belongs to
    quint64 designGeneration = 0;  // the process's count of design changes, likewise

    // Forgets the prepared statements and the catalogue.
    void forgetPrepared();
    // Closes the database for good.
    void closeDatabase() noexcept;
};

// The pool of idle sessions, by the whole connection text, log-on role and read-only decision.
namespace pool {
QString keyOf(const QString& connectionText, const QString* userId, const QString* password, bool readOnly);
// An idle session of that key, or null.
std::unique_ptr<Session> take(const QString& key);
// Keeps a clean session for reuse (or closes it when the pool is full).
void give(const QString& key, std::unique_ptr<Session> session);
// Counts a database really opened, and a table's catalogue entry read (the tests read that
// count).
void noteRealOpen();
void noteCatalogueRead();
long long catalogueReads();
// The count of design changes made through this process: every change bumps it, so a pooled
// session's catalogue and statements of an older count are forgotten when it is taken back.
quint64 designGeneration();
void noteDesignChange();
} // namespace pool

// The device and inode of the file at path (the file, not its name: another file put in its
// place is another file); nothing when there is none.
std::optional<FileIdentity> identityOfFile(const QString& path);

// Whether a connection of this process holds a write transaction on the data file at path.
bool writeLockHeldHere(const QString& path);

// The data files found damaged in this run (damage.cpp).
namespace damage {
bool any();
// True when the file at path, the one of that identity, was marked.
bool marked(const QString& path, const FileIdentity& identity);
// Marks the file at path: true the first time.
bool mark(const QString& path);
// Tells the program's handler, when it has set one.
void tell(const QString& path);
// A statement on the data file met SQLite's "malformed" or "not a database" answer (its
// extended code; 0 at an open). The file is looked at again on a connection of its own:
// when that finds the damage the file is marked and the handler told, and the damaged-file
// error is returned; a file that reads sound (the answer came of a read the system failed
// a moment) is left unmarked and the read error returned.
AdoError met(const QString& path, int code);
// At the first open of a data file in this run, reads each table and index from its first
// page down to its first row, so that a table whose pages were zeroed is found before
// anything is written into the file, even one no list reads by itself. True when damage
// was found.
bool lookOverOnce(::sqlite3* h, const QString& path, const FileIdentity& identity);
} // namespace damage

class ConnectionImpl {
public:
    ConnectionImpl();
    ~ConnectionImpl();

    void open(const QString& connectionString, const QString* userId = nullptr,
              const QString* password = nullptr);
    void close() noexcept;
    void ensureOpen() const;
    Backend backend() const { return info.backend; }

    // A prepared statement, kept for reuse while the connection is open.
    QueryPtr prepare(const QString& sql);
    // Runs a statement with values already in the back end's form; raises on failure.
    QueryPtr run(const QString& sql, const QVariantList& values);
    // Runs a prepared statement (sql is its text, for the error) with values bound.
    void exec(QSqlQuery& query, const QString& sql, const QVariantList& values);
    // Runs a statement without placeholders, unprepared.
    QueryPtr runDirect(const QString& sql);
    // Runs a statement that returns no rows (INSERT, UPDATE, DELETE) with values bound.
    // On the data file it runs on SQLite's own prepared statements, without Qt's binding,
    // which costs more than the insert itself. With `stored` false the values are as the
    // program holds them (dates, yes/no, money) and are put in the stored form as they are
    // bound, without a converted copy of the list.
    WriteResult write(const QString& sql, const QVariantList& values, bool stored = true);
    // On the data file: runs a query whose first column holds whole numbers (a record set's
    // keys) on SQLite's own statements and appends each to `out`; Qt's per-row values cost
    // more than the read itself. Returns false on a server, where the caller reads as usual.
    bool readWholeNumbers(const QString& sql, const QVariantList& values, std::vector<qint64>& out);
    // On the data file: a statement of SQLite's own for a forward-only cursor, taken out of
    // the kept ones (or prepared) and bound, so nothing else resets or finalizes it while the
    // cursor reads; the cursor gives it back when it is done. Null on a server.
    ::sqlite3_stmt* takeSqliteCursor(const QString& sql, const QVariantList& values);
    void giveBackSqliteCursor(const QString& sql, ::sqlite3_stmt* st) noexcept;
    // The cursor's next row: true on a row, false at the end; raises on a failure.
    bool stepSqliteCursor(::sqlite3_stmt* st, const QString& sql, const QVariantList& values);
    // Ends a read of a statement's rows: a failure met while stepping through them (a damaged
    // page) is raised, never taken for the end of the rows.
    void endRead(QSqlQuery& query, const QString& sql, const QVariantList& values);
    [[noreturn]] void raise(const QSqlError& error, const QString& sql, const QVariantList& values);
    [[noreturn]] void raise(const BackendFailure& failure, const QString& sql, const QVariantList& values);

    // The catalogue entry of a table, or nothing when there is no such table. A server
    // session keeps it for as long as it lives, in the pool too.
    const TableInfo* table(const QString& name);
    // The same, for a record set that takes its columns from it: on a server, the entry an
    // earlier connection of the session read is first compared with the table's columns as
    // they are now, once per connection, and read again where another desktop changed them.
    const TableInfo* tableAsItIs(const QString& name);
    // Forgets prepared statements and catalogue after a change of design.
    void forgetSchema();

    int begin();
    void commit();
    void rollback();

    void attach(RecordsetImpl* rs) { recordsets.push_back(rs); }
    void detach(RecordsetImpl* rs);

    ConnectionInfo info;
    Dialect dialect;
    QString name;
    QSqlDatabase db;
    bool isOpen = false;
    bool readOnly = false;
    int txLevel = 0;
    quint64 txSerial = 0;              // names the open transaction as it stands (transactionSerial)
    std::optional<AdoError> txAbort;   // the failure that made the server end the transaction
    bool reusable = false;             // fully open, with the session settings of a new one
    quint64 designGeneration = 0;      // the design changes of the process its catalogue knows
    bool sessionLost = false;          // the server dropped the session
    bool waitedInPool = false;         // taken from the pool, no statement run on it yet
    bool failedBeforeRunning = false;  // the failing statement never reached the server
    bool reprepare = false;            // the failing statement must be prepared again
    bool lockWaitEnded = false;        // the failing statement waited for a server's lock in vain
    bool replacing = false;
    bool replayed = false;             // the last statement was run again after a lost answer
    std::chrono::steady_clock::time_point lastAnswer;   // the session's last statement answered
    // The changes the open transaction sent (servers), the count at each savepoint, and
    // whether a change was sent that cannot be looked for.
    std::vector<SentChange> sent;
    std::vector<size_t> sentAtLevel;
    bool sentUnlooked = false;
    // The save whose transaction is open (SentSave::Noting when it began), whether the
    // transaction met what that save's earlier commit was found to have stored, and the rows
    // that commit inserted, which the save writes again in place.
    SentSave* txSave = nullptr;
    bool tookBack = false;
    bool txOffTheSaveRoad = false;     // the open transaction was counted as a write off the save road
    std::vector<SentPlace> places;
    std::vector<SentGone> sentGone;

    // Looks, on this connection, for what the changes did: all, none or a part of it stored.
    SentFound lookFor(const std::vector<SentChange>& changes, bool someUnlooked);
    // The key of the next row of the table the save writes again (empty when none is left).
    QVariant takeKeyToKeep(const QString& table, const QList<QPair<QString, QVariant>>& holding);
    // A change of rows about to be sent to a server: one outside a save's noting (and outside a
    // WriteOffTheSaveRoad) is counted, once for its transaction, or refused while refusal is on.
    void checkSaveRoad(const QString& sql);
    // What the earlier commit wrote to `column` of the first row of `table` the save has not
    // written again yet (nothing when none).
    QVariant valueToKeep(const QString& table, const QString& column) const;
    // An update or delete of the save, or rows it keeps unwritten (Connection::keepUnwritten):
    // the rows of `table` the earlier commit inserted that `condition` (bound to `values`;
    // empty for every row) finds are the save's own now (changed by it, removed, or kept), not
    // left over.
    void claimPlaces(const QString& table, const QString& condition, const QVariantList& values);

private:
    // Reuses an idle session of the pool: false when there was none fit for use.
    bool reuse(const QString& key, const FileIdentity& identity);
    QueryPtr onLiveSession(const QString& sql, const std::function<QueryPtr()>& attempt);
    // A statement answered: the time of it, and a server no longer away.
    void answered();
    QueryPtr waitForServerLock(const std::function<QueryPtr()>& attempt, AdoError refusal);
    // `since`: when the server was first found not answering.
    void replaceSession(std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    // One try at a new session on the server.
    void connectServer();
    // Runs `connect` until the server answers, for a server this run has reached.
    void waitForServer(const std::function<void()>& connect,
                       std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    // The session was lost in a transaction: the error to raise, or nothing for a commit
    // whose rows were found stored.
    std::optional<AdoError> transactionCut(const QString& sql, std::chrono::steady_clock::time_point since);
    // An insert outside a transaction, on a server: sent in a transaction of its own.
    WriteResult insertAlone(const QString& sql, const QVariantList& values);
    // Runs a change in a transaction on a server and notes what it did (sentchange.cpp).
    WriteResult writeNoted(const QString& sql, const QVariantList& values);
    // writeNoted's parts (sentchange.cpp): an insert written in place of the row an earlier
    // commit stored; the rows an update or delete of a save is about to change, read first; a
    // delete of rows found gone answered as the earlier commit's was; the change noted.
    QString insertInPlace(const sqltext::ChangeStatement& change, const ColumnInfo* key, SentPlace& place,
                          QVariantList& bound);
    std::vector<QVariantList> readBefore(const sqltext::ChangeStatement& change, const TableInfo* t, const ColumnInfo* key,
                                         const QVariantList& conditionValues, QStringList& whole);
    bool answeredAsGone(const sqltext::ChangeStatement& change, const QVariantList& conditionValues, WriteResult& out);
    void noteSent(const sqltext::ChangeStatement& change, const TableInfo* t, const ColumnInfo* key,
                  const QVariantList& values, const WriteResult& out, std::vector<QVariantList> before,
                  const QStringList& whole);
    // The statement read into its parts, kept by its text.
    static std::shared_ptr<const sqltext::ChangeStatement> changeOf(const QString& sql);
    // The condition that a column holds a value, added to `conditions` and `values`.
    void holdsValue(const TableInfo* t, const QString& column, const QVariant& value, QStringList& conditions,
                    QVariantList& values) const;
    // A transaction begun on a server: the save it belongs to is noted, and when an earlier
    // commit of that save stayed unknown, what that commit stored is looked for, held, in
    // this transaction: the rows it inserted, still as it wrote them, are written again in
    // place by the save; the rows it updated get back what they held before, for the save's
    // own checks; a row it inserted that another desktop changed since (or a row of another
    // desktop's at its key) stops the save with what is stored (SavedRowChanged).
    void beginSave();
    // True where a row holds what `c` looks for, read with `lock` on MariaDB.
    bool isThere(const SentChange& c, const QString& lock);
    // A row the earlier commit inserted (or deleted) and that is no longer as it wrote (or
    // read) it: what the row at its key holds now, column by column against what was written
    // (`was` names it: "where this window saved %1"), or nothing where no row has that key.
    QString describeChanged(const SentChange& c, const QString& was);
    // The rows a keyless deletion's condition finds now that are none it read, named.
    QStringList describeUnlike(const SentChange& c);
    // A row the earlier commit inserted into a table without a key, not found as it wrote it:
    // the rows that hold its first value (the row it belongs to: a reminder's appointment)
    // and are none of the rows the commit inserted, named, column by column.
    QStringList describeUnlikeInserted(const SentChange& c, const std::vector<SentChange>& commit);
    // An insert of the save that writes a row the earlier commit stored: that row is brought
    // to the insert's values in place.
    SentPlace* placeFor(const sqltext::ChangeStatement& change, const ColumnInfo* key, const QVariantList& values);
    // Before the save's commit: the rows the earlier commit inserted that the save wrote
    // neither again nor otherwise are no part of what the window holds now, and go, in the
    // save's own transaction (each held, as that commit wrote it, since the transaction began).
    void removeLeftOver();
    // The transaction ended, committed or not: a save whose earlier commit was taken back and
    // whose own commit is done has nothing left unknown.
    void endSave(bool committed) noexcept;
    // A commit whose outcome stays unknown: what it sent goes to the save that notes it.
    void keepUnresolved();
    // Hands the database to the pool when it is clean, else closes it.
    void release() noexcept;
    // Takes what the session holds into this connection, and back out of it.
    void adopt(std::unique_ptr<Session> s);
    std::unique_ptr<Session> detachSession();
    qint64 readSchemaVersion();
    void checkFile(FileIdentity& identity);
    void checkHeader(const FileIdentity& identity);
    void openFile(const FileIdentity& identity);
    void openServer();
    void exec(const QString& sql);
    std::optional<TableInfo> readTable(const QString& name);
    std::optional<TableInfo> readSqliteTable(const QString& name);
    std::optional<TableInfo> readServerTable(const QString& name);
    QString serverShape(const QString& table);
    // The back end ended the transaction by itself on this failure: `error` (as raised) is
    // what its commit says.
    void noteTransactionEnd(const BackendFailure& failure, const AdoError& error);
    // Refuses every statement on a data file found damaged in this run.
    void refuseIfDamaged() const;
    // "Malformed" met on this connection's data file: its transaction is undone; the error
    // to raise, the damaged-file error once the damage is confirmed (damage::met).
    AdoError damageMet(int code);
    FailureContext sqliteForeignKey(const QString& sql, const QVariantList& values);
    QString scrub(QString text) const;

    void finalizeSqliteStatements();
    ::sqlite3_stmt* sqliteStatement(::sqlite3* h, const QString& sql, const QVariantList& values);
    static BackendFailure sqliteFailure(::sqlite3* h);

    std::vector<RecordsetImpl*> recordsets;
    QByteArray boundTexts;   // the texts of the write being run, as UTF-8
    QHash<QString, QueryPtr> statements;
    QHash<QString, ::sqlite3_stmt*> sqliteStatements;
    QHash<QString, std::optional<TableInfo>> tables;
    QSet<QString> tablesAsTheyAre;   // servers: entries read or compared on this connection
    QString poolKey;
    FileIdentity file;
    qint64 schemaVersion = -1;
    int changesAtOpen = 0;             // the data file's rows this session had changed when opened
};

} // namespace adodb
