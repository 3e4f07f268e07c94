#include "errors.h"

#include <QRegularExpression>

#include <vector>

namespace adodb {

namespace {

using K = ErrorKind;
constexpr long P = adoerr::ProviderError;

// One row per failure the program knows: its number and description, and the codes by
// which each back end reports it (SQLite extended or primary result codes, MariaDB/MySQL
// errno, SQL Server native errors and ODBC SQLSTATEs), space separated. A pattern, where
// given, must also match the back end's text (for codes that cover many failures).
struct Rule {
    ErrorKind kind;
    long number;
    const char* text;
    const char* sqlite;
    const char* mysql;
    const char* odbc;
    const char* pattern = nullptr;
};

const Rule rules[] = {
    {K::Duplicate, P,
     "The changes you requested to the table were not successful because they would create "
     "duplicate values in the index, primary key, or relationship. Change the data in the field "
     "or fields that contain duplicate data, remove the index, or redefine the index to permit "
     "duplicate entries and try again.",
     "2067 1555", "1062 1022 1169 1586", "2627 2601"},
    {K::RelatedRequired, P,
     "You cannot add or change a record because a related record is required in table '%1'.",
     "787", "1452 1216", "547"},
    {K::RelatedExists, P,
     "The record cannot be deleted or changed because table '%1' includes related records.",
     "", "1451 1217", ""},
    {K::NullKey, P, "Index or primary key cannot contain a Null value.", "1299", "1048 1364 1171", "515"},
    {K::Locked, P, "Could not update; currently locked by another session on this machine.", "5 6", "", ""},
    // On a server the lock is not on a file: another desktop's session holds the rows.
    {K::Locked, P,
     "The server '%1' is busy: another desktop holds the entries this needs while it saves a change to them.", "",
     "1205 1213 1099", "1205 1222 HYT00"},
    {K::TableLocked, P,
     "The database engine could not lock table '%1' because it is already in use by another "
     "person or process.",
     "", "", ""},
    {K::ReadOnly, P, "Operation must use an updateable query.", "8", "1036 1290", "3906"},
    {K::DiskOrNetwork, P, "Disk or network error.", "10 15", "2006 2013 2055",
     "08S01 08S02 10054"},
    {K::DiskFull, P, "The disk holding the data file is full.", "13", "1021 1114", "1105 9002"},
    {K::BadValue, adoerr::MultipleStep,
     "Multiple-step operation generated errors. Check each status value.",
     "20 18", "1292 1366 1406 1264 1265 1367 1690",
     "8152 2628 242 245 8114 8115 22001 22003 22007 22008 22018"},
    {K::Canceled, adoerr::Canceled, "Operation was canceled.", "9", "1317", "HY008"},
    {K::EmptyRow, adoerr::EmptyRow, "Empty row cannot be inserted. Row must have at least one column value set.",
     "", "", ""},
    {K::Conflict, adoerr::RowNotLocated,
     "Row cannot be located for updating. Some values may have been changed since it was last read.",
     "", "", ""},
    {K::NoCurrentRecord, adoerr::NoCurrentRecord,
     "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
     "requires a current record.",
     "", "", ""},
    {K::DeletedRow, adoerr::DeletedRow, "Row handle referred to a deleted row or a row marked for deletion.", "", "",
     ""},
    {K::ItemNotFound, adoerr::ItemNotFound,
     "Item cannot be found in the collection corresponding to the requested name or ordinal.",
     "", "", ""},
    // A column a statement names that its table does not have (a user field another desktop
    // removed): the back end's own words, which name the column.
    {K::ColumnMissing, P, "%1", "1", "1054", "207", "no such column|unknown column|invalid column name"},
    {K::BadArguments, adoerr::BadArguments,
     "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.",
     "", "", ""},
    {K::NotUpdatable, adoerr::NotUpdatable,
     "Current Recordset does not support updating. This may be a limitation of the provider, or "
     "of the selected locktype.",
     "", "", ""},
    {K::BadBookmark, adoerr::BadBookmark, "Bookmark is invalid.", "", "", ""},
    {K::NotAllowed, adoerr::NotAllowed, "Operation is not allowed in this context.", "", "", ""},
    {K::NoTransaction, adoerr::NoTransaction, "No transaction is active.", "", "", ""},
    {K::ObjectClosed, adoerr::ObjectClosed, "Operation is not allowed when the object is closed.", "", "", ""},
    {K::ConnectionClosed, adoerr::ConnectionClosed,
     "The connection cannot be used to perform this operation. It is either closed or invalid in "
     "this context.",
     "", "", ""},
    {K::ProviderNotFound, adoerr::ProviderNotFound,
     "Provider cannot be found. It may not be properly installed.", "", "", ""},
    {K::FileNotFound, P, "Could not find file '%1'.", "", "", ""},
    {K::PathNotValid, P,
     "'%1' is not a valid path.  Make sure that the path name is spelled correctly and that you "
     "are connected to the server on which the file resides.",
     "", "", ""},
    {K::NoPermission, P,
     "The database engine cannot open the file '%1'. It is already opened exclusively by another "
     "user, or you need permission to view its data.",
     "", "", ""},
    {K::BadFormat, P, "Unrecognized database format '%1'.", "26 11", "", ""},
    {K::TableExists, P, "Table '%1' already exists.", "1", "1050", "2714",
     "already exists|already an object named"},
    {K::FieldExists, P, "Field '%1' already exists in table '%2'.", "1", "1060", "2705",
     "duplicate column name|column names in each table must be unique"},
    {K::AccessDenied, P, "[MySQL][ODBC 3.51 Driver]%1", "", "1045 1044 1698", ""},
    {K::AccessDenied, P, "%1", "", "", "18456 28000"},
    {K::UnknownHost, P, "[MySQL][ODBC 3.51 Driver]Unknown MySQL server host '%1' (0)", "", "2005", ""},
    {K::CannotConnect, P, "[MySQL][ODBC 3.51 Driver]Can't connect to MySQL server on '%1' (10061)",
     "", "2002 2003", ""},
    {K::ServerNotFound, P,
     "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.",
     "", "", "08001 17 53"},
    {K::DateSyntax, adoerr::SyntaxError, "Syntax error in date in query expression '%1'.", "", "", ""},
    {K::Upgrading, P, "The data file is being upgraded by another desktop. Start Quorvia again in a minute.", "", "",
     ""},
    {K::ReadFailed, P,
     "The data file '%1' could not be read (disk or network error). The file itself is not damaged: do not "
     "restore it from a backup. Check that its disk or network folder can be reached.",
     "266 522 8458", "", ""},
    // Made by the connection from a disk or network error of the data file (SQLite's I/O
    // error of a write, a sync or a lock) while the file's folder is still there.
    {K::WriteFailed, P,
     "The data file '%1' could not be written (disk or network error). The file itself is not damaged: do not "
     "restore it from a backup. Check that its disk or network folder can be reached.",
     "", "", ""},
    // A save another desktop left unfinished (ended part-way) is undone by the next desktop
    // that reads the file; one that may only read it cannot.
    {K::UnfinishedSave, P,
     "Another desktop's save to the data file '%1' was cut short (that desktop was ended part-way), and only a "
     "desktop that may write to the file can undo it. Nothing has been read or changed. Start Quorvia where the data "
     "file may be written, so that the unfinished save is undone, then try again.",
     "776", "", ""},
    {K::NotDataFile, P, "The file '%1' is not a Quorvia data file.", "", "", ""},
    {K::TextOrderChanged, P,
     "The data file '%1' was rebuilt meanwhile by a desktop with another version of Quorvia. Nothing more is "
     "written to it from this desktop: close Quorvia and start it again.",
     "531", "", ""},
    {K::NotRebuilt, P,
     "The data file '%1' could not be made ready for this version of Quorvia: another desktop kept it locked. "
     "Nothing has been written to it. Start Quorvia again in a minute.",
     "", "", ""},
    // A server that answered earlier in the run and has not answered through a whole wait.
    // Only when it does not answer through the next wait either is the network taken for
    // lost ("Disk or network error.").
    {K::ServerAway, P,
     "The server '%1' is not answering, so this could not be done now. Nothing is lost: what you typed is still "
     "on screen. Check the network connection, then try again in a moment. If the server still does not answer "
     "then, Quorvia will end, unless something you typed is still waiting to be saved.",
     "", "", ""},
    // Told so once, the server has not answered through the wait of a later action either.
    // The program ends only where nothing typed would be lost, or when the user chooses to.
    {K::ServerStillAway, P,
     "The server '%1' is still not answering, so this could not be done now. What you typed is still on screen, "
     "and it is saved by the next save once the server answers again.",
     "", "", ""},
    // ServerAway, met while the data layer looked for a commit whose answer was lost: what it
    // did is not known until the server answers again.
    {K::ServerAwayAtCommit, P,
     "The server '%1' stopped answering just as this was being saved, so it is not known yet whether it was done. "
     "What you typed is still on screen: once the server answers again, do it again, and Quorvia first looks for "
     "what was sent, so that nothing is done twice. If the server still does not answer then, Quorvia will end, "
     "unless something you typed is still waiting to be saved.",
     "", "", ""},
    // The server dropped the session during a save and answers again: the server undid the
    // save's transaction, or, for a change sent alone or the transaction's commit, may have
    // done it.
    {K::SaveCut, P,
     "The connection to the server was lost while the change was being saved, and nothing of it was saved. The "
     "server is answering again: save the change again.",
     "", "", ""},
    {K::SaveOutcomeUnknown, P,
     "The connection to the server was lost while the change was being saved, so it is not known whether it was "
     "saved. What you typed is still on screen: save again once the server answers, and Quorvia first looks "
     "for what it sent, so that nothing is stored twice.",
     "", "", ""},
    // A save done again found a row its earlier save may have stored changed since: the rows
    // and their values as stored, in the words of the data layer's take-back.
    {K::SavedRowChanged, P,
     "Another desktop has changed what this window's earlier save stored or deleted (the server never confirmed "
     "that save), or has stored an entry of its own under the same number since:\r\n\r\n%1\r\n\r\nNothing "
     "has been saved or deleted now, and what you typed is still on screen. Look at what is stored first; saving "
     "again stores what this window holds as an entry of its own, and deleting again deletes the entry as it is "
     "stored now.",
     "", "", ""},
};

const char* codesOf(const Rule& r, Backend b)
{
    switch (b) {
    case Backend::File: return r.sqlite;
    case Backend::MySql: return r.mysql;
    case Backend::SqlServer: return r.odbc;
    }
    return "";
}

// The codes to look up, most specific first: SQLite's extended code, then its primary code;
// the ODBC driver may report several codes at once.
QStringList candidateCodes(const BackendFailure& f)
{
    QStringList out;
    if (f.backend == Backend::File) {
        bool ok = false;
        const int code = f.code.toInt(&ok);
        if (ok) {
            out << QString::number(code);
            if ((code & 0xff) != code)
                out << QString::number(code & 0xff);
        }
        return out;
    }
    static const QRegularExpression sep(QStringLiteral("[^A-Za-z0-9]+"));
    return f.code.split(sep, Qt::SkipEmptyParts);
}

const Rule* findRule(const BackendFailure& f)
{
    for (const QString& code : candidateCodes(f)) {
        for (const Rule& r : rules) {
            const QStringList codes = QString::fromLatin1(codesOf(r, f.backend)).split(u' ', Qt::SkipEmptyParts);
            if (!codes.contains(code))
                continue;
            if (r.pattern && !QRegularExpression(QString::fromLatin1(r.pattern),
                                                 QRegularExpression::CaseInsensitiveOption).match(f.message).hasMatch())
                continue;
            return &r;
        }
    }
    return nullptr;
}

const Rule& ruleOf(ErrorKind kind)
{
    for (const Rule& r : rules)
        if (r.kind == kind)
            return r;
    Q_UNREACHABLE();
}

QString firstCapture(const QString& text, const char* pattern)
{
    const auto m = QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString unquoteName(QString n)
{
    if (n.size() >= 2 && QStringLiteral("'`\"[").contains(n.front()))
        n = n.mid(1, n.size() - 2);
    return n;
}

// The table named by a foreign-key refusal of a server: MariaDB names the child table first
// and the parent after REFERENCES; SQL Server names the other table of the constraint.
QString relatedTableFromMessage(const BackendFailure& f, ErrorKind kind)
{
    if (f.backend == Backend::MySql)
        return kind == K::RelatedRequired ? firstCapture(f.message, "REFERENCES `([^`]+)`")
                                          : firstCapture(f.message, "\\(`[^`]*`\\.`([^`]+)`");
    if (f.backend == Backend::SqlServer) {
        const QString t = firstCapture(f.message, "table \"([^\"]+)\"");
        return t.section(u'.', -1);
    }
    return {};
}

// Placeholders are filled in one pass, so a path or name holding "%1" stays as it is.
AdoError fromRule(const Rule& r, const QStringList& args)
{
    QString text = QString::fromLatin1(r.text);
    if (text.contains(QLatin1String("%2")))
        text = text.arg(args.value(0), args.value(1));
    else if (text.contains(QLatin1String("%1")))
        text = text.arg(args.value(0));
    return AdoError(r.number, text, r.kind);
}

} // namespace

namespace {

// A rule's description as a pattern: its placeholders stand for any text. A rule that is
// all placeholder (the server's own text) matches nothing by its description.
const QRegularExpression& patternOf(const Rule& r)
{
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> all;
        static const QRegularExpression placeholder(QStringLiteral("%[12]"));
        for (const Rule& rule : rules) {
            const QStringList pieces = QString::fromLatin1(rule.text).split(placeholder);
            QStringList escaped;
            for (const QString& piece : pieces)
                escaped << QRegularExpression::escape(piece);
            const bool anything = !QString(pieces.join(QString())).trimmed().isEmpty();
            all.emplace_back(anything ? QStringLiteral("\\A") + escaped.join(QStringLiteral(".*")) + QStringLiteral("\\z")
                                      : QStringLiteral("(?!)"),
                             QRegularExpression::DotMatchesEverythingOption);
        }
        return all;
    }();
    return patterns[std::size_t(&r - rules)];
}

} // namespace

ErrorKind kindOf(const vb::VbError& error)
{
    if (const auto* e = dynamic_cast<const AdoError*>(&error); e && e->kind() != K::Other)
        return e->kind();
    for (const Rule& r : rules)
        if (patternOf(r).match(error.description()).hasMatch())
            return r.kind;
    return K::Other;
}

bool isDamagedFile(const vb::VbError& error)
{
    const ErrorKind k = kindOf(error);
    return k == K::BadFormat || k == K::NotDataFile;
}

bool isBusy(const vb::VbError& error)
{
    return kindOf(error) == K::Locked;
}

bool isBusyOnServer(const vb::VbError& error)
{
    if (kindOf(error) != K::Locked)
        return false;
    for (const Rule& r : rules)
        if (r.kind == K::Locked && *r.mysql)
            return patternOf(r).match(error.description()).hasMatch();
    return false;
}

bool isDiskFull(const vb::VbError& error)
{
    return kindOf(error) == K::DiskFull;
}

AdoError makeError(ErrorKind kind, const QStringList& args)
{
    return fromRule(ruleOf(kind), args);
}

ErrorKind classify(const BackendFailure& failure)
{
    const Rule* r = findRule(failure);
    return r ? r->kind : K::Other;
}

AdoError translate(const BackendFailure& f, const FailureContext& ctx)
{
    const Rule* r = findRule(f);
    if (!r)
        return AdoError(P, f.message, K::Other);
    switch (r->kind) {
    case K::RelatedRequired:
    case K::RelatedExists: {
        ErrorKind kind = r->kind;
        if (ctx.relatedKind == K::RelatedRequired || ctx.relatedKind == K::RelatedExists)
            kind = ctx.relatedKind;
        else if (f.backend == Backend::SqlServer && f.message.contains(QLatin1String("REFERENCE constraint")))
            kind = K::RelatedExists;
        QString table = ctx.relatedTable;
        if (table.isEmpty())
            table = relatedTableFromMessage(f, kind);
        return makeError(kind, {table});
    }
    case K::Locked:
        if (ctx.ddl)
            return makeError(K::TableLocked, {ctx.statementTable});
        // Named as the words of a server not answering name it.
        return fromRule(*r, {ctx.server.isEmpty() ? ctx.host : ctx.server});
    case K::AccessDenied:
    case K::ColumnMissing:
        return fromRule(*r, {f.message});
    case K::BadFormat:
    case K::ReadFailed:
    case K::UnfinishedSave:
    case K::TextOrderChanged:
        return fromRule(*r, {ctx.path});
    case K::UnknownHost:
    case K::CannotConnect:
        return fromRule(*r, {ctx.host});
    case K::TableExists: {
        QString t = unquoteName(firstCapture(f.message, "^table (\\S+) already exists"));
        if (t.isEmpty())
            t = firstCapture(f.message, "'([^']+)'");
        return fromRule(*r, {t.isEmpty() ? ctx.statementTable : t});
    }
    case K::FieldExists: {
        QString c = unquoteName(firstCapture(f.message, "^duplicate column name: (\\S+)"));
        if (c.isEmpty())
            c = firstCapture(f.message, "'([^']+)'");
        return makeError(K::FieldExists, {c, ctx.statementTable});
    }
    default:
        return fromRule(*r, {});
    }
}

} // namespace adodb
