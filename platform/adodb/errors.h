#pragma once
// Failures of the data layer as the program's handlers know them: a number and a
// description. Every failure of SQLite, MariaDB/MySQL and ODBC is translated through one
// table (errors.cpp), so each description the handlers search for is written once.

#include "platform/dialect.h"
#include "platform/vberror.h"

#include <QString>
#include <QStringList>

namespace adodb {

enum class ErrorKind {
    Other,                // the back end's own text
    Duplicate,            // unique index or primary key refused a value
    RelatedRequired,      // a child row names a parent that does not exist (arg: parent table)
    RelatedExists,        // a parent row still has children (arg: child table)
    NullKey,              // NULL into a key or required column
    Locked,               // row or file locked by another session past the lock wait
    TableLocked,          // a change of a table's design could not lock it (arg: table)
    ReadOnly,             // the data file is read-only
    DiskOrNetwork,        // I/O failure, server connection lost
    DiskFull,             // the disk (or the server's table space) holding the data is full
    BadValue,             // type, range or length refused
    Canceled,
    Conflict,             // optimistic update or delete found the row changed or gone
    NoCurrentRecord,
    DeletedRow,           // the current row was deleted by another user since the keys were read
    ItemNotFound,         // no field of that name or ordinal
    BadArguments,         // criteria, position or argument out of range
    NotUpdatable,         // edit of a read-only record set
    EmptyRow,             // a new row with no value set
    BadBookmark,
    NotAllowed,           // operation not allowed in this state
    NoTransaction,
    ObjectClosed,         // record set closed
    ConnectionClosed,
    ProviderNotFound,     // connection string names no provider we have
    FileNotFound,         // arg: path
    PathNotValid,         // arg: path
    NoPermission,         // arg: path
    BadFormat,            // arg: path
    TableExists,          // arg: table
    FieldExists,          // args: field, table
    AccessDenied,         // arg: the server's own text
    UnknownHost,          // arg: host
    CannotConnect,        // arg: host
    ServerNotFound,       // SQL Server not reachable
    DateSyntax,           // a typed date that cannot be read (arg: the criterion)
    Upgrading,            // another desktop is upgrading the data file and the wait ended
    ReadFailed,           // the system failed a read of a sound data file (arg: path)
    WriteFailed,          // the system failed a write of the data file, its folder still there (arg: path)
    UnfinishedSave,       // a save cut short elsewhere must be undone first, and this desktop may not write (arg: path)
    NotDataFile,          // the file is no SQLite database, or none of ours (arg: path)
    TextOrderChanged,     // another collator version rebuilt the file's indexes since it was opened (arg: path)
    NotRebuilt,           // the rebuild for this collator version could not be made (arg: path)
    ColumnMissing,        // a statement names a column its table no longer has (arg: the back end's own text)
    ServerAway,           // a server reached before did not answer through the server wait (arg: server)
    ServerStillAway,      // the same, through the wait of an action after the user was told of one (arg: server)
    ServerAwayAtCommit,   // ServerAway met looking for a commit whose answer was lost: it may have been done (arg: server)
    SaveCut,              // the server dropped the session in a save's transaction; nothing of it was written
    SaveOutcomeUnknown,   // the server dropped the session while a change was sent; it may have been written
    SavedRowChanged,      // a row an unknown commit stored was changed by another desktop since (arg: what is stored)
};

// The error numbers the layer raises and its callers test.
namespace adoerr {
constexpr long ProviderError = -2147467259;       // 0x80004005: a failure the back end reported
constexpr long MultipleStep = -2147217887;
constexpr long EmptyRow = -2147217909;            // 0x80040E0B
constexpr long RowNotLocated = -2147217864;
constexpr long Canceled = -2147217842;
constexpr long BadBookmark = -2147217906;
constexpr long DeletedRow = -2147217885;          // 0x80040E23
constexpr long NoTransaction = -2147168242;
constexpr long SyntaxError = -2147217900;        // 0x80040E14: the provider refused the statement's text
constexpr long BadArguments = 3001;
constexpr long NoCurrentRecord = 3021;
constexpr long NotAllowed = 3219;
constexpr long NotUpdatable = 3251;
constexpr long ItemNotFound = 3265;
constexpr long ObjectClosed = 3704;
constexpr long ProviderNotFound = 3706;
constexpr long ConnectionClosed = 3709;
}

class AdoError : public vb::VbError {
public:
    AdoError(long number, QString description, ErrorKind kind = ErrorKind::Other)
        : vb::VbError(number, std::move(description)), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

// The kind of an error: its own where the data layer raised it, else the kind whose
// description it carries (a data control's error event, an error copied as the program's
// own pass only the number and description). The one place a description is matched.
ErrorKind kindOf(const vb::VbError& error);

// True for the error of a data file that is damaged (or is no data file at all).
bool isDamagedFile(const vb::VbError& error);
// True for a statement refused because another session (another desktop's long save) held
// its lock on the data past the lock wait: nobody changed the row, and the same statement
// can succeed once the lock is gone ("currently locked").
bool isBusy(const vb::VbError& error);
// True for such a refusal on a server, where another desktop's session holds the rows (its
// description names the server), as against the data file's lock.
bool isBusyOnServer(const vb::VbError& error);
// True for a write refused because the disk holding the data is full.
bool isDiskFull(const vb::VbError& error);

// The error of a kind, its description filled with args (%1, %2).
AdoError makeError(ErrorKind kind, const QStringList& args = {});

// A refusal as a back end reported it.
struct BackendFailure {
    Backend backend = Backend::File;
    QString code;       // SQLite extended result code, MariaDB errno, ODBC native error or SQLSTATE
    QString message;    // the back end's own text
};

// The kind a failure maps to by its code alone (Other when the table has no row for it).
ErrorKind classify(const BackendFailure& failure);

// What the caller knows of the failing statement, used to complete the description.
struct FailureContext {
    QString statementTable;   // the table the statement writes or alters
    bool ddl = false;         // the statement changes a table's design
    QString host;             // the server, for log-on failures
    QString server;           // the server as the connection names it (with its port), for its busy words
    QString path;             // the data file, for a damaged file
    QString relatedTable;     // parent or child table of a foreign-key refusal, when known
    ErrorKind relatedKind = ErrorKind::Other;   // which side of the relationship refused, when known
};

// The error to raise for a failure. Unknown failures keep the back end's text.
AdoError translate(const BackendFailure& failure, const FailureContext& context = {});

} // namespace adodb
