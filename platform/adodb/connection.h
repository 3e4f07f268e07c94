#pragma once
// A connection to the back end named by a connection string (connstring.h): the data file
// (SQLite), a MariaDB/MySQL server, or a SQL Server through ODBC. Each operation of the
// program opens its own Connection, runs statements or opens record sets, and closes it;
// closing hands the open database to a pool of idle ones, and the next open of the same
// connection takes it back. Single thread; every failure is raised as an AdoError.

#include "platform/dialect.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace adodb {
class SentSave;
}

namespace vb {
bool SaveOnce(adodb::SentSave& sent, const std::function<bool()>& write);
}

namespace adodb {

class ConnectionImpl;
class Recordset;
enum class LockType;

class Connection {
public:
    Connection();
    ~Connection();   // closes, rolling back an open transaction
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Opens the back end the connection string names. The data file is never created:
    // a missing folder, a missing file, a file that is not a database or one that may not
    // be read raise the data layer's errors ("is not a valid path", "Could not find file",
    // "Unrecognized database format", ...; errors.h); a file without write permission opens read-only.
    void open(const QString& connectionString);
    // The same, with the log-on role and password given apart: they reach the driver as
    // values and are never read out of connection-string text, so a ";" or "'" typed into
    // a password cannot change the connection's other attributes.
    void open(const QString& connectionString, const QString& userId, const QString& password);
    // Rolls back an open transaction and closes the record sets opened on this connection.
    void close();
    bool isOpen() const;

    Backend backend() const;
    Dialect dialect() const;
    bool isServer() const;
    // True for a data file opened read-only: every write fails "Operation must use an updateable query."
    bool isReadOnly() const;

    // Runs a statement; params are bound to its "?" placeholders in order. Returns the rows
    // affected (-1 for a statement that returns rows).
    long execute(const QString& sql, const QVariantList& params = {});
    Recordset openRecordset(const QString& sql, LockType lock, const QVariantList& params = {});
    Recordset openRecordset(const QString& sql);
    // The whole numbers of the first column of a query's rows (keys), read to the end at
    // once: a hundred thousand keys keep the data file's read lock for milliseconds only.
    std::vector<qint64> readWholeNumbers(const QString& sql, const QVariantList& params = {});

    // In a transaction of a save done again (SentSave), the key of a row of `table` that its
    // earlier save was found to have stored: the first such row (in the order that save wrote
    // them) that holds the `holding` values (a meeting's participant, a series' day), else the
    // first such row. The row inserted under it is written in place of that row, so that it
    // keeps its key and what hangs on it. Nothing when none is left. (A row of a table the
    // server numbers takes its number back by itself.)
    QVariant keyToKeep(const QString& table, const QList<QPair<QString, QVariant>>& holding = {});
    // In such a transaction, what the earlier save wrote to `column` of the next row of
    // `table` it stored and this one has not written again yet (a series number the rows it
    // writes are to keep). Nothing when none is left.
    QVariant valueToKeep(const QString& table, const QString& column) const;
    // In a save's transaction: the rows of `table` that `condition` (a WHERE text, bound to
    // `values`; empty for every row) finds are kept by the save as they are, unwritten, and
    // are its own as much as a row it writes. In a save done again, those of them its earlier
    // commit stored are not left over, and stay at its commit. Nothing to do in any other
    // transaction.
    void keepUnwritten(const QString& table, const QString& condition, const QVariantList& values = {});

    // Transactions nest; each returns or leaves the nesting level.
    int beginTrans();
    void commitTrans();
    void rollbackTrans();
    int transactionLevel() const;
    // A number that names the open transaction, unique in the process: taken anew when a
    // transaction begins and whenever a part of it is undone (a savepoint rolled back); 0
    // outside a transaction and in one the back end has ended by itself. What was read under
    // the transaction's lock holds while it stays the same.
    quint64 transactionSerial() const;

private:
    friend class Recordset;
    std::unique_ptr<ConnectionImpl> d;
};

// A transaction that is whole or not at all: begun when made, rolled back on every way out
// (a return, an error raised) unless commit() ended it. A commit that fails leaves it to be
// rolled back as well, so a save that fails writes nothing.
class Transaction {
public:
    explicit Transaction(Connection& cn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Undoes it now (a save that decided to write nothing after all).
    void rollback();
    bool isOpen() const { return m_open; }

private:
    Connection& m_cn;
    int m_level = 0;
    bool m_open = false;
};

// What a window's save sent to a server when the answer to its commit was lost and could not
// be looked for then (the server did not answer again within the wait, or held only a part of
// it). The window keeps one while what the user typed stays on screen. The next transaction
// the window's save begins on a server, while a Noting of it lives, first looks for what that
// commit stored, holding what it finds: a row it inserted that still holds every value it
// wrote (its key and this desktop's stamp among them) is changed in place by the save's
// insert of that row, so that it keeps its key and nothing hanging on it is touched; a row it
// updated that still holds what was set gets back what it held before, for the save's own
// checks. Nothing is ever deleted to be written again. Where the row at such a key holds
// something else (another desktop changed it since, or stored a row of its own under a number
// the server gave again after a restart), the save stops with what is stored named
// (SavedRowChanged) and writes nothing; the next save writes the window's entry as one of its
// own. Once such a transaction has committed, nothing is unknown any more. A commit whose
// answer was lost is otherwise looked up at once by the data layer: found, it is a commit
// done; not found, nothing of it was saved (SaveCut).
class SentSave {
public:
    SentSave();
    ~SentSave();
    SentSave(const SentSave&) = delete;
    SentSave& operator=(const SentSave&) = delete;

    // While a Noting lives, a commit on this thread whose outcome stays unknown hands what it
    // sent to this save, and a transaction begun meets what an earlier one stored. Made by
    // vb::SaveOnce alone, the one road of every window's save.
    class Noting {
    public:
        ~Noting();
        Noting(const Noting&) = delete;
        Noting& operator=(const Noting&) = delete;

    private:
        friend bool vb::SaveOnce(SentSave& sent, const std::function<bool()>& write);
        explicit Noting(SentSave& save);
        SentSave* m_previous;
    };

    // True while an earlier commit's outcome is not known.
    bool pending() const;
    void forget();
    // For a save that reads again, in its own transaction, what it stored before it writes (the
    // calendar import of many thousand rows, whose next run finds its rows by their keys): its
    // commit notes its first thousand changes only, enough to tell whether it stood, and the
    // rest are not held a second time in memory.
    void notesFirstChangesOnly();

private:
    friend class ConnectionImpl;
    struct Rows;
    std::unique_ptr<Rows> d;
};

// Closes every idle connection the pool holds, so that no handle stays open on a data file.
// Called before the program copies, replaces, renames or deletes a data file, when the
// connection text changes, and at close-down; connections idle for a minute close by themselves.
void releaseIdleConnections();

// Refuses the file at `path`, of `size` bytes, when it is no SQLite database, before anything
// opens it: an empty file (which SQLite would take for a new database and write to) or one that
// does not begin as every SQLite database does (a text, a spreadsheet) is NotDataFile, one
// whose first page is only zeros (a data file a disk fault wiped the start of) BadFormat.
void refuseNonDatabase(const QString& path, qint64 size);

// A data file found damaged. When a statement on a data file meets SQLite's answer that the
// file is malformed or no database, the layer marks that file for the rest of the run: every
// later open of it, and every statement and transaction on a connection still open on it,
// is refused with the damaged-file error ("Unrecognized database format"), so no handler
// that catches the first error can lead to a write. A transaction open on the connection
// that met the damage is rolled back. The handler, when one is set, is called once for each
// file as it is marked, before the error is raised; the program's handler ends the program.
using DamagedFileHandler = std::function<void(const QString& path)>;
void setDamagedFileHandler(DamagedFileHandler handler);
// True when the data file at path was found damaged in this run.
bool isFoundDamaged(const QString& path);

// The pool's diagnostics: the databases this process really opened, and the idle ones held now.
struct PoolDiagnostics {
    long long realOpens = 0;
    int idle = 0;
};
PoolDiagnostics poolDiagnostics();

} // namespace adodb
