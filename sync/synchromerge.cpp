/*
 * Carries changes made on the offline copy into the back end by comparing up to three versions of
 * a row: offline, back end and merge base. OpenConnections comes first, as it sets the
 * connections, the last-online time and the run id that the other steps use. DeleteEntriesOnline
 * replays the journal and UpdateOnlineFile merges one table; Company has to precede its child
 * tables, which need its old and new keys. Back-end rows are written through commit, together with
 * their SyncCarried records, so a repeated run passes over what is already done.
 */
#include "synchromerge.h"

#include "offlinecopy.h"

#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "platform/adodb/currency.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "startup/registerdatabase.h"

#include <QHostInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");
// The change stamp that selects the rows to merge. It is left out of the column comparisons,
// because it differs whenever both sides saved the row, even with equal contents.
const QString Dtg = QStringLiteral("DTG");
const QString CompanyIdColumn = QStringLiteral("CompanyId");
const QString CarriedTable = QStringLiteral("SyncCarried");

// The merged tables and the deletions the journal may replay: table, key column, whether
// the back end numbers the key, whether the row belongs to a company.
struct TableKind {
    const char* table;
    const char* key;
    // When true, the merge starts copying at field 1 instead of 0, so the key is left to the back
    // end and the number it gave is read back after the insert.
    bool autoKey;
    // When true, the row's CompanyId is translated to the company's new key if it has one, and the
    // company must exist in the back end before the row is written.
    bool child;
};
// Names are matched exactly, case included. The key is expected to be the first column of its
// table, since the copying skips it by position.
constexpr TableKind Tables[] = {
    {"Company", "CompanyId", true, false},   {"Calls", "CallId", true, true},
    {"CompanyContacts", "ContactId", true, true}, {"Requests", "RequestId", true, true},
    {"Diary", "KeyId", false, false},         {"Tasks", "KeyId", false, false},
    {"Reminders", "KeyId", false, false},     {"FieldList", "FieldName", false, false},
};

// A null result means the pair may not be used. It keeps a table or column name read from the
// journal out of the SQL text unless it is listed in Tables.
const TableKind* tableKind(const QString& table, const QString& key)
{
    for (const TableKind& t : Tables)
        if (table == QLatin1String(t.table) && key == QLatin1String(t.key))
            return &t;
    return nullptr;
}
// ChangeOnlineRecord and CreateNewRecords use the result without testing it for null, so they must
// be given a table that is listed in Tables.
const TableKind* tableKind(const QString& table)
{
    for (const TableKind& t : Tables)
        if (table == QLatin1String(t.table))
            return &t;
    return nullptr;
}

// These rows are judged as one unit. Merged column by column, an appointment could end up with the
// start time of one version and the end time of the other.
bool isWholeRowTable(const QString& table)
{
    return table == QLatin1String("Diary") || table == QLatin1String("Tasks");
}

// Gives keys the one text form used in the maps, the sets and SyncCarried. A key delivered as the
// double 57.0 and one delivered as the integer 57 both become "57", and a large double does not
// turn into exponent form. Null becomes an empty string.
QString keyText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(qlonglong(v.toDouble()));
    return v.toString();
}

// Brings dates to whole seconds, so 10:15:30.400 and 10:15:30 compare as equal. A plain date
// counts as midnight. Anything else, including text that looks like a date, gives an invalid
// result, which callers read as "not a date".
QDateTime asDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    }
    return {};
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
        return true;
    default:
        return v.canConvert<adodb::Currency>() && v.userType() == qMetaTypeId<adodb::Currency>();
    }
}

// True counts as -1, so a flag held as a Bool on one side equals -1 on the other, but not 1.
double numberOf(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<adodb::Currency>())
        return v.value<adodb::Currency>().toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    return v.toDouble();
}

// A refusal of one row by the back end (a constraint, a trigger, a value it will not take),
// as opposed to a back end that takes nothing now (lost, locked, read-only, damaged).
bool isRowRefusal(const vb::VbError& e)
{
    // An error that is not an AdoError has no kind to judge by. It counts as no refusal, so
    // commitRow raises it instead of recording the row as refused.
    const auto* ado = dynamic_cast<const adodb::AdoError*>(&e);
    if (!ado)
        return false;
    switch (ado->kind()) {
    case adodb::ErrorKind::Other:
    case adodb::ErrorKind::Duplicate:
    case adodb::ErrorKind::RelatedRequired:
    case adodb::ErrorKind::RelatedExists:
    case adodb::ErrorKind::NullKey:
    case adodb::ErrorKind::BadValue:
    case adodb::ErrorKind::EmptyRow:
        return true;
    default:
        return false;
    }
}

// One hook is shared by all merge objects. As a static inside a function it is built at its first
// use, so it does not depend on the order in which other statics are set up.
SynchroMerge::PointHook& pointHook()
{
    static SynchroMerge::PointHook hook;
    return hook;
}

void point(const char* where)
{
    SynchroMerge::Point(where);
}

} // namespace

void SynchroMerge::setPointHook(PointHook hook)
{
    pointHook() = std::move(hook);
}

// Does nothing unless a hook is set. It is reached after each successful commit ("commit") and
// before a conflict is put to the user ("choice"). A hook that throws at "commit" does so when the
// back end already holds the writes.
void SynchroMerge::Point(const char* where)
{
    if (pointHook())
        pointHook()(where);
}

// ---- Rows and values ---------------------------------------------------------------------

int SyncRow::indexOf(const QString& name) const
{
    // Case is ignored because the databases may spell the same column differently. The result is
    // -1 when the row has no such column.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A missing column and a stored null both come back as null. Where the difference matters, as for
// a field deleted in the back end, indexOf has to be asked first.
QVariant SyncRow::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : values[i];
}

// A name the row does not have is ignored. The row never gains a column this way.
void SyncRow::set(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    if (i >= 0)
        values[i] = value;
}

// The tests run from null to dates to numbers to text, and the first that applies decides. Null
// equals only null, so null against a value is a difference.
bool SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    const QDateTime da = asDateTime(a), db = asDateTime(b);
    // With a date on one side only, the text forms are compared. An invalid date must not be
    // compared with a valid one as though both were dates.
    if (da.isValid() || db.isValid())
        return da.isValid() && db.isValid() ? da == db : a.toString() == b.toString();
    if (isNumber(a) && isNumber(b)) {
        // Two currency amounts are compared in their own type, without passing through double,
        // where rounding could make unequal amounts look the same.
        if (a.userType() == qMetaTypeId<adodb::Currency>() && b.userType() == qMetaTypeId<adodb::Currency>())
            return a.value<adodb::Currency>() == b.value<adodb::Currency>();
        return numberOf(a) == numberOf(b);
    }
    if (isNumber(a) != isNumber(b)) {
        // A number kept as text on one side: equal when the text is that number.
        bool ok = false;
        // The text "12.50" against the number 12.5 is equal, because both give 12.5. The text
        // "abc" does not convert, so ok is false and the values differ.
        const double n = (isNumber(a) ? b : a).toString().toDouble(&ok);
        return ok && n == numberOf(isNumber(a) ? a : b);
    }
    return a.toString() == b.toString();
}

QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDateTime dt = asDateTime(value);
    if (dt.isValid()) {
        const QString date = QLocale::system().toString(dt.date(), ShortDateFormat());
        // Midnight is tested first: 5 March 2024 00:00 shows the date alone, and 5 March 2024
        // 09:30 shows both date and time. 30 December 1899 09:30 shows only "09:30:00", while
        // midnight of that day still shows as a date.
        if (dt.time() == QTime(0, 0))
            return date;
        // A time of day alone is kept on the day the dates count from.
        const QString time = dt.time().toString(QStringLiteral("hh:mm:ss"));
        return dt.date() == QDate(1899, 12, 30) ? time : date + QLatin1Char(' ') + time;
    }
    if (value.userType() == qMetaTypeId<adodb::Currency>())
        return value.value<adodb::Currency>().toString();
    return value.toString();
}

// ---- Connections and the record of what was carried over --------------------------------

void SynchroMerge::OpenConnections(const QString& commonFolder)
{
    // The offline copy and the merge base are opened by their fixed names in the common folder;
    // the back end is opened through OpenDataConnection. An error in any of these goes to the
    // caller.
    mcnnOffline.open(JetConnectionString(commonFolder + QStringLiteral("/QVData.ofl")));
    OpenDataConnection(mcnnOnline);
    mcnnComparison.open(JetConnectionString(commonFolder + QStringLiteral("/Comparison.ofl")));
    mdatLastOnline = LastOnlineSetting();
    // Without the last-online time no row can be judged as changed or unchanged, so the run stops
    // before anything is merged.
    if (!mdatLastOnline.isValid())
        throw vb::VbError(vb::err::SettingMissing, QStringLiteral("LO"));
    // Gives for example "PC1|2024-03-05 17:42". The id stays the same until "LO" is stored again,
    // so a run repeated after an interruption finds its own SyncCarried records.
    m_runId = QSysInfo::machineHostName() + QLatin1Char('|')
              + mdatLastOnline.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The table has to exist before it is read, and loadCarried needs the run id set above to tell
    // this run's records from others.
    ensureCarriedTable();
    loadCarried();
}

void SynchroMerge::CloseOnlineAndOffline()
{
    mcnnOnline.close();
    mcnnOffline.close();
}

void SynchroMerge::CloseComparison()
{
    mcnnComparison.close();
}

void SynchroMerge::ensureCarriedTable()
{
    try {
        // The condition 1 = 0 returns no rows, but the statement still fails when the table is
        // missing.
        mcnnOnline.execute(QStringLiteral("SELECT RunId FROM SyncCarried WHERE 1 = 0"));
    } catch (const vb::VbError&) {
        // Any error of the probe is taken as a missing table. If the cause was something else,
        // such as a lost connection, this statement fails too and its error reaches the caller.
        mcnnOnline.execute(QStringLiteral("CREATE TABLE SyncCarried (RunId VARCHAR(120), TableName VARCHAR(50), "
                                          "Kind VARCHAR(10), OfflineKey VARCHAR(255), OnlineKey VARCHAR(255))"));
    }
}

void SynchroMerge::loadCarried()
{
    m_carried.clear();
    m_added.clear();
    m_refusedCompanies.clear();
    // Entry 0 is a blank placeholder. The pairs begin at 1, which is where CreateNewRecords starts
    // its loop.
    mstrCompanyIdMap = QStringList{QString()};
    m_oldToNew.clear();
    // The separator belongs to the prefix: without it, machine "PC1" would also match the runs of
    // "PC10" and remove their records.
    const QString machine = QSysInfo::machineHostName() + QLatin1Char('|');
    // The runs are only collected while the recordset is open. The block below closes it before
    // the deletions on the same table begin.
    QStringList stale;
    {
        adodb::Recordset rs = mcnnOnline.openRecordset(
            QStringLiteral("SELECT RunId, TableName, Kind, OfflineKey, OnlineKey FROM SyncCarried"),
            adodb::LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            const QString run = rs.fields(0).value().toString();
            // Records of other machines are left alone, since those machines may be part-way
            // through a run of their own.
            if (run != m_runId) {
                // An earlier run of this machine that finished: its records are spent.
                if (run.startsWith(machine) && !stale.contains(run))
                    stale << run;
                continue;
            }
            remember(rs.fields(1).value().toString(), rs.fields(2).value().toString(), rs.fields(3).value().toString(),
                     rs.fields(4).value().toString());
        }
    }
    for (const QString& run : stale)
        mcnnOnline.execute(QStringLiteral("DELETE FROM SyncCarried WHERE RunId = ?"), {run});
}

void SynchroMerge::recordCarried(const QString& table, const QString& kind, const QString& offlineKey,
                                 const QString& onlineKey)
{
    // Must be called inside commit, so that the record lands or is rolled back with the row it
    // describes. A record without its row would make the next run skip that row.
    mcnnOnline.execute(QStringLiteral("INSERT INTO SyncCarried (RunId, TableName, Kind, OfflineKey, OnlineKey) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {m_runId, table, kind, offlineKey, onlineKey});
    // Memory follows only after the insert succeeded. If the transaction fails later, commit puts
    // the earlier contents back.
    remember(table, kind, offlineKey, onlineKey);
}

void SynchroMerge::remember(const QString& table, const QString& kind, const QString& offlineKey,
                            const QString& onlineKey)
{
    // Offline company 57 saved as 112 adds "112:57" to the list and 57 to 112 to the map. A pair
    // does not mark the row as carried over; that takes a separate "row" record.
    if (kind == QLatin1String("pair")) {
        mstrCompanyIdMap << onlineKey + QLatin1Char(':') + offlineKey;
        m_oldToNew.insert(offlineKey, onlineKey);
    } else if (kind == QLatin1String("add")) {
        // Keyed by the back-end key, unlike the other kinds, because UpdateOnlineFile asks whether
        // a back-end row it found was added by this run.
        m_added.insert(table + QChar(0x1f) + onlineKey);
    } else if (kind == QLatin1String("nocompany")) {
        // A company refused as a new row: passed over, and its rows have no company.
        m_carried.insert(table + QChar(0x1f) + offlineKey, onlineKey);
        m_refusedCompanies.insert(offlineKey);
    } else {
        // Takes both "row" and "refused". A refused row thus counts as dealt with and is not
        // offered again when the run is repeated.
        m_carried.insert(table + QChar(0x1f) + offlineKey, onlineKey);
    }
}

// The unit separator 0x1f keeps the table name and the key apart, and must be the same here as in
// remember.
bool SynchroMerge::carried(const QString& table, const QString& offlineKey) const
{
    return m_carried.contains(table + QChar(0x1f) + offlineKey);
}

void SynchroMerge::commit(const std::function<void()>& writes)
{
    // Copies taken before the writes, because recordCarried changes these members while the
    // transaction is still open.
    const QStringList map = mstrCompanyIdMap;
    const auto oldToNew = m_oldToNew;
    const auto done = m_carried;
    const auto added = m_added;
    try {
        adodb::Transaction trans(mcnnOnline);
        writes();
        trans.commit();
    } catch (...) {
        // What the rolled-back writes recorded did not happen.
        mstrCompanyIdMap = map;
        m_oldToNew = oldToNew;
        m_carried = done;
        m_added = added;
        // Passed on unchanged, since commitRow decides from the error whether to refuse the row,
        // ask the user or end the step.
        throw;
    }
    point("commit");
}

// Returns true only when the row was written. A refusal by the back end is recorded and told, a
// removed diary user is put to the user, and any other error is raised. The writes may be run a
// second time after a reassignment, so they must be repeatable from the start.
bool SynchroMerge::commitRow(const QString& table, const QString& offlineKey, bool newCompany,
                             const std::function<void()>& writes)
{
    try {
        commit(writes);
        return true;
    } catch (const vb::VbError& e) {
        if (e.number() == diary::UserRemovedError) {
            // The same form of key that ChangeOnlineRecord looks up in m_givenTo, so the two must
            // be built alike.
            const QString row = table + QChar(0x1f) + offlineKey;
            // Refused again once given to the current user (removed too), or no current user
            // to give it to: kept back, and told so.
            if (m_givenTo.remove(row) > 0 || gstrCurrentUser.isEmpty()) {
                holdRow(table, offlineKey, &e);
                return false;
            }
            if (giveToCurrentUser(e)) {
                // The entry makes ChangeOnlineRecord write the row for the current user on the
                // second attempt. If that attempt is refused for the same reason, the test above
                // removes the entry and holds the row, so the call repeats at most once.
                m_givenTo.insert(row, gstrCurrentUser);
                return commitRow(table, offlineKey, newCompany, writes);
            }
            // The user has just read the question and declined, so no further message is passed
            // on.
            holdRow(table, offlineKey, nullptr);
            return false;
        }
        if (!isRowRefusal(e))
            throw;
        refuseRow(table, offlineKey, newCompany, e);
        return false;
    }
}

void SynchroMerge::refuseRow(const QString& table, const QString& offlineKey, bool newCompany, const vb::VbError& e)
{
    // The record of the refusal is a write of its own: a back end that takes nothing fails
    // here, and the step ends.
    commit([&] {
        // Recorded before the user is told, so a program ended at the message does not try the row
        // again. "nocompany" also puts the key among the refused companies, which makes
        // companyRefused turn away the company's calls, contacts and requests. There is no
        // back-end key to store.
        recordCarried(table, newCompany ? QStringLiteral("nocompany") : QStringLiteral("refused"), offlineKey,
                      QString());
    });
    procedureError(e, "ChangeOnlineRecord of Form frmSynchro");
}

bool SynchroMerge::giveToCurrentUser(const vb::VbError& e)
{
    // The busy state is lifted while a box waits for an answer and set again afterwards, as the
    // other messages here do.
    m_view.Busy(false);
    // No is the default button, so pressing Enter leaves the row as it is in the disconnected
    // data.
    const int answer = vb::MsgBox(
        e.description() + QStringLiteral(" in the main data.\r\n\r\nDo you want to give it to ") + gstrCurrentUser
            + QStringLiteral(" instead?\r\n\r\nYes saves it in the main data for ") + gstrCurrentUser
            + QStringLiteral(".\r\nNo keeps it in your disconnected data as it is, and the synchronisation will be "
                             "completed the next time you start ")
            + gstrAppTitle + QStringLiteral(" once the name is a diary user again."),
        vb::vbYesNo | vb::vbExclamation | vb::vbDefaultButton2, QStringLiteral("Diary User Removed"));
    m_view.Busy(true);
    return answer == vb::vbYes;
}

void SynchroMerge::holdRow(const QString& table, const QString& offlineKey, const vb::VbError* tell)
{
    // Not recorded as carried over: the run is not complete, and the next start, which runs
    // it again, merges the row once its user is a diary user again (or the row has been
    // given to another user while working disconnected).
    m_held.insert(table + QChar(0x1f) + offlineKey);
    // Null when the user has already answered No to the question; the row is then held without a
    // second box.
    if (!tell)
        return;
    m_view.Busy(false);
    vb::MsgBox(tell->description()
                   + QStringLiteral(" in the main data.\r\n\r\nIt is kept in your disconnected data, and the "
                                    "synchronisation will be completed the next time you start ")
                   + gstrAppTitle + QStringLiteral(" once the name is a diary user again."),
               vb::vbExclamation, QStringLiteral("Diary User Removed"));
    m_view.Busy(true);
}

// Runs before the row is written, so an error here reaches commitRow with nothing of this row
// changed. Rows of tables other than Diary and Tasks pass without a check.
void SynchroMerge::requireDiaryUser(const QString& table, const SyncRow& off)
{
    const QString who = off.value(QStringLiteral("Who")).toString();
    if (table == QLatin1String("Diary")) {
        bool number = false;
        // The text of the value has to be a number other than zero: "-1" and "1" give true, "0"
        // and an empty text give false. The flag is read after the conversion that sets it.
        const bool allDay = off.value(QStringLiteral("AllDay")).toString().trimmed().toDouble(&number) != 0 && number;
        diary::RequireDiaryUser(mcnnOnline, {keyText(off.value(QStringLiteral("KeyId"))), who, QString(),
                                             off.value(QStringLiteral("StartTime")).toInt(),
                                             off.value(QStringLiteral("EndTime")).toInt(),
                                             off.value(QStringLiteral("Detail")).toString(), QString(),
                                             asDateTime(off.value(QStringLiteral("Date"))).date(), allDay});
    } else if (table == QLatin1String("Tasks")) {
        diary::RequireDiaryUser(mcnnOnline, who, diary::TaskWords(off.value(QStringLiteral("Item")).toString()));
    }
}

// A refused company that has since got a pair of keys no longer counts as refused, because its
// rows can be written under the new key. An empty key is never refused.
bool SynchroMerge::companyRefused(const QVariant& offlineCompanyId) const
{
    const QString key = keyText(offlineCompanyId);
    return !key.isEmpty() && m_refusedCompanies.contains(key) && !m_oldToNew.contains(key);
}

void SynchroMerge::ForgetCarriedOver()
{
    try {
        // A connection of its own, so this also works after CloseOnlineAndOffline. The run id must
        // still be the one OpenConnections set.
        adodb::Connection cn;
        OpenDataConnection(cn);
        cn.execute(QStringLiteral("DELETE FROM SyncCarried WHERE RunId = ?"), {m_runId});
    } catch (const vb::VbError&) {
        // Left behind, the records are spent: the next run of this machine removes them.
    }
}

// ---- Reading -----------------------------------------------------------------------------

QList<SyncRow> SynchroMerge::readRows(adodb::Connection& cn, const QString& sql, const QVariantList& params)
{
    // The whole result is taken into memory and the recordset closed on return, so callers can
    // update or delete in the same tables while they go through the rows.
    QList<SyncRow> rows;
    adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names << rs.fields(i).name();
    for (; !rs.eof(); rs.moveNext()) {
        SyncRow row{names, {}};
        row.values.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row.values << rs.fields(i).value();
        rows << row;
    }
    return rows;
}

SyncRow SynchroMerge::readRow(adodb::Connection& cn, const QString& table, const QString& keyColumn, const QVariant& key)
{
    // A null key finds nothing and costs no query. The empty row answers false to exists(), the
    // same as a key with no match.
    if (key.isNull())
        return {};
    const adodb::Dialect d = cn.dialect();
    const QList<SyncRow> rows = readRows(
        cn, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.quoteIdent(table), d.quoteIdent(keyColumn)), {key});
    // Where a key occurs more than once, only the first row read is returned. UpdateOnlineFile
    // therefore keeps the Reminders candidates it already has instead of reading them again.
    return rows.isEmpty() ? SyncRow{} : rows.first();
}

QStringList SynchroMerge::onlineColumns(const QString& table)
{
    // Read once for each table and kept for the life of the object, so that copying many rows does
    // not query the columns each time.
    auto it = m_columns.constFind(table);
    if (it == m_columns.constEnd()) {
        adodb::Recordset rs = mcnnOnline.openRecordset(
            QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(mcnnOnline.dialect().quoteIdent(table)),
            adodb::LockType::ReadOnly);
        QStringList names;
        for (int i = 0; i < rs.fieldCount(); ++i)
            names << rs.fields(i).name();
        it = m_columns.insert(table, names);
    }
    return *it;
}

// A key from the journal as the key column takes it: a whole number for a numbered key
// (nothing when the text is not one), the text itself otherwise.
QVariant SynchroMerge::boundKey(const QString& table, const QString& column, const QString& text) const
{
    const TableKind* t = tableKind(table, column);
    // The text "57" becomes the number 57, while "57a" gives null, and DeleteEntriesOnline then
    // touches nothing in the back end.
    if (t && (t->autoKey || column == CompanyIdColumn)) {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    return text;
}

QVariant SynchroMerge::translatedCompany(const QVariant& offlineCompanyId) const
{
    const auto it = m_oldToNew.constFind(keyText(offlineCompanyId));
    // With 57 saved as 112, a row of company 57 gets 112. A company without a pair kept its
    // number, so its key is returned as it came.
    return it == m_oldToNew.constEnd() ? offlineCompanyId : QVariant(it->toLongLong());
}

std::optional<QString> SynchroMerge::parentName(const QVariant& companyId)
{
    if (companyId.isNull())
        return std::nullopt;
    adodb::Recordset rs = mcnnOnline.openRecordset(QStringLiteral("SELECT Company FROM Company WHERE CompanyId = ?"),
                                                   adodb::LockType::ReadOnly, {companyId});
    // No value means that there is no such company. A company with an empty name still gives a
    // value, so callers can use the result as a test for existence.
    if (rs.eof())
        return std::nullopt;
    return rs.fields(0).value().toString();
}

// ---- Boxes -------------------------------------------------------------------------------

// A failure of the data itself (a colleague's long save, a full disk, a read that failed)
// ends the run rather than one step of it: the run tells it once, in its words, and leaves
// the rest to the next start. Any other failure is this step's, and the run goes on.
void SynchroMerge::procedureError(const vb::VbError& e, const char* procedure) const
{
    // Thrown from a step's catch block, this passes over the step's own return value and goes out
    // to whoever started the run.
    if (vb::IsDataFault(e))
        throw adodb::AdoError(e.number(), e.description(), adodb::kindOf(e));
    m_view.Busy(false);
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + QStringLiteral(" in procedure ")
                   + QLatin1String(procedure),
               vb::vbOKOnly);
    m_view.Busy(true);
}

void SynchroMerge::extraFieldDeleted(const QString& field) const
{
    m_view.Busy(false);
    vb::MsgBox(QStringLiteral("Since you last synchronised, the extra field entitled ") + field
                   + QStringLiteral(" has been deleted by another user in the network data file. ")
                   + QStringLiteral("As a result, any data you saved in that field while disconnected has been lost."),
               vb::vbInformation, QStringLiteral("Extra Field Deleted"));
    m_view.Busy(true);
}

void SynchroMerge::deletionCancelledForModified(const QString& company) const
{
    const QString noun = gstrTermRecord.toLower();
    m_view.Busy(false);
    vb::MsgBox(QStringLiteral("The ") + noun + QStringLiteral(" record for ") + company + CrLf
                   + QStringLiteral("that you modified while disconnected from the network ") + CrLf
                   + QStringLiteral("was deleted by another person. This ") + noun + QStringLiteral(" record will")
                   + CrLf + QStringLiteral("not now be deleted and will be reinstated. If your records ") + CrLf
                   + QStringLiteral("are sorted in order of entry this ") + noun + QStringLiteral(" will now appear")
                   + CrLf + QStringLiteral("at the end of the records."),
               vb::vbInformation, gstrTermRecord + QStringLiteral(" Deletion Cancelled"));
    m_view.Busy(true);
}

// ---- Replay of the deletion journal ------------------------------------------------------

bool SynchroMerge::DeleteEntriesOnline()
{
    const QString noun = gstrTermRecord.toLower();
    const auto cancelled = [&](const QString& company, const QString& lastLine) {
        m_view.Busy(false);
        vb::MsgBox(QStringLiteral("The ") + noun + QStringLiteral(" record for ") + company + CrLf
                       + QStringLiteral("that you deleted while disconnected from the network ") + CrLf
                       + QStringLiteral("was modified by another person. This ") + noun
                       + QStringLiteral(" record will") + CrLf + lastLine,
                   vb::vbInformation, gstrTermRecord + QStringLiteral(" Deletion Cancelled"));
        m_view.Busy(true);
    };
    const adodb::Dialect off = mcnnOffline.dialect();
    // Table, column and key together name the journal row. The offline copy's quoting is used,
    // because the statement runs there.
    const QString dropJournal = QStringLiteral("DELETE FROM OfflineDel WHERE %1 = ? AND %2 = ? AND RecordId = ?")
                                    .arg(off.quoteIdent(QStringLiteral("Table")), off.quoteIdent(QStringLiteral("Field")));
    try {
        const QVariant lo = mdatLastOnline;
        // A company deleted offline stays when any of its contacts, calls or requests was
        // changed in the back end since the last connection.
        const QList<SyncRow> companies = readRows(
            mcnnOffline,
            QStringLiteral("SELECT * FROM OfflineDel WHERE %1 = 'Company'").arg(off.quoteIdent(QStringLiteral("Table"))), {});
        // This pass comes first because the second one carries out every company deletion still in
        // the journal whose own row is unchanged.
        for (const SyncRow& j : companies) {
            const QString recordId = j.value(QStringLiteral("RecordId")).toString();
            // A key that is not a number is left for the second pass, which drops it from the
            // journal.
            const QVariant id = boundKey(QStringLiteral("Company"), CompanyIdColumn, recordId);
            if (id.isNull())
                continue;
            bool changed = false;
            for (const char* child : {"CompanyContacts", "Calls", "Requests"}) {
                adodb::Recordset rs = mcnnOnline.openRecordset(
                    QStringLiteral("SELECT CompanyId FROM %1 WHERE DTG > ? AND CompanyId = ?").arg(QLatin1String(child)),
                    adodb::LockType::ReadOnly, {lo, id});
                if (!rs.eof()) {
                    changed = true;
                    break;
                }
            }
            if (!changed)
                continue;
            // The name is read from the back end, since the company was deleted from the offline
            // copy.
            const std::optional<QString> name = parentName(id);
            // Removing the journal row is what keeps the company: the second pass reads the
            // journal afresh and no longer finds the deletion.
            mcnnOffline.execute(dropJournal, {QStringLiteral("Company"), CompanyIdColumn, recordId});
            cancelled(name.value_or(QString()), QStringLiteral("not now be deleted and will be reinstated."));
        }

        // Every other deletion stands or falls by its own row's change time. Rows of a
        // company whose deletion stands go with the company, as a deletion made while
        // connected takes them; no journal row is withdrawn for them.
        const QList<SyncRow> journal = readRows(mcnnOffline, QStringLiteral("SELECT * FROM OfflineDel"), {});
        for (const SyncRow& j : journal) {
            const QString table = j.value(QStringLiteral("Table")).toString();
            const QString field = j.value(QStringLiteral("Field")).toString();
            const QString recordId = j.value(QStringLiteral("RecordId")).toString();
            // Only a table and key column listed in Tables get past this point, since both names
            // are put into the SQL text below.
            const QVariant key = tableKind(table, field) ? boundKey(table, field, recordId) : QVariant();
            if (!key.isNull()) {
                const adodb::Dialect d = mcnnOnline.dialect();
                const QString where = QStringLiteral(" FROM %1 WHERE %2 = ?").arg(d.quoteIdent(table), d.quoteIdent(field));
                const QList<SyncRow> rows = readRows(mcnnOnline, QStringLiteral("SELECT DTG") + where, {key});
                bool changed = false;
                // If the key matches several rows, one change after the last connection is enough
                // to keep them all.
                for (const SyncRow& r : rows) {
                    const QDateTime stamp = asDateTime(r.values.value(0));
                    changed = changed || (stamp.isValid() && stamp > mdatLastOnline);
                }
                if (changed) {
                    // Only a kept company is told to the user. Other rows stay in the back end
                    // without a message.
                    if (table == QLatin1String("Company"))
                        cancelled(parentName(key).value_or(QString()),
                                  QStringLiteral("not be deleted and will be reinstated"));
                } else if (!rows.isEmpty()) {
                    try {
                        // The back-end deletion is committed before the journal row is dropped. If
                        // the program ends in between, the next run finds no back-end row and
                        // simply drops the entry. A company's mailing details go in the same
                        // transaction.
                        commit([&] {
                            mcnnOnline.execute(QStringLiteral("DELETE") + where, {key});
                            if (table == QLatin1String("Company"))
                                mcnnOnline.execute(QStringLiteral("DELETE FROM MailingDetails WHERE CompanyId = ?"),
                                                   {key});
                        });
                    } catch (const vb::VbError& e) {
                        // A deletion the back end refuses is reported and dropped; the
                        // replay goes on with the next one.
                        if (!isRowRefusal(e))
                            throw;
                        procedureError(e, "DeleteEntriesOnline of Form frmSynchro");
                    }
                }
            }
            // Replayed, kept, gone on both sides, or not a deletion the journal may hold.
            mcnnOffline.execute(dropJournal, {table, field, recordId});
        }
        return true;
    } catch (const vb::VbError& e) {
        // Journal rows not reached yet stay in the offline copy. Those already dealt with are
        // gone, so a repeated run continues with the rest.
        procedureError(e, "DeleteEntriesOnline of Form frmSynchro");
        return false;
    }
}

// ---- Copying rows into the back end ------------------------------------------------------

QString SynchroMerge::newReference(const QString& reference, qlonglong ownKey)
{
    // The row's own key is excluded, so a company being updated does not clash with the reference
    // it already has.
    const auto taken = [&](const QString& ref) {
        adodb::Recordset rs = mcnnOnline.openRecordset(
            QStringLiteral("SELECT CompanyId FROM Company WHERE Reference = ? AND CompanyId <> ?"),
            adodb::LockType::ReadOnly, {ref, ownKey});
        return !rs.eof();
    };
    // An empty reference is not checked, so several companies may have none.
    if (reference.isEmpty() || !taken(reference))
        return reference;
    QString candidate;
    for (int tries = 0; tries < 100; ++tries) {
        // The added number runs from 0 to 30, so "AB12" may become "AB12DSCNCT17". The limit of
        // 100 tries keeps the loop from running on.
        candidate = reference + QStringLiteral("DSCNCT") + QString::number(QRandomGenerator::global()->bounded(31));
        if (!taken(candidate))
            break;
    }
    return candidate;
}

// Writes one offline row: an update when target.online is set, otherwise an insert. The result is
// the key of the back-end row. Call it inside commit, because the row, its "add" record and a
// company's "pair" record have to land together. The passed row may be changed, as Who is replaced
// for a reassigned appointment or task.
std::optional<QString> SynchroMerge::ChangeOnlineRecord(const QString& table, SyncRow& off, Target target)
{
    const TableKind* kind = tableKind(table);
    const QStringList columns = onlineColumns(table);
    const QString keyColumn = QLatin1String(kind->key);
    // An appointment or task the user gave to the current user, and the alarm of such an
    // appointment, are written for that user.
    const QString givenTo =
        m_givenTo.value((table == QLatin1String("Reminders") ? QStringLiteral("Diary") : table) + QChar(0x1f)
                        + keyText(off.value(keyColumn)));
    if (!givenTo.isEmpty())
        off.set(QStringLiteral("Who"), givenTo);
    // Checked after the reassignment, so the test applies to the user the row will be written for.
    requireDiaryUser(table, off);
    QStringList names;
    QVariantList values;
    // The start field leaves out leading columns by position; with 1 the key is not copied, and
    // with 2 the column after it is left out too.
    for (int i = std::max(0, target.intStartField); i < off.names.size(); ++i) {
        const QString& name = off.names[i];
        const int at = [&] {
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        }();
        // Only this column is dropped. The rest of the row is still written.
        if (at < 0) {
            extraFieldDeleted(name);
            continue;
        }
        QVariant v = off.values[i];
        // CreateNewRecords passes offlineCompany as false because it has already set the new key.
        // Translating twice could go wrong: with 57 saved as 112 and offline company 112 saved as
        // 130, a row of 57 would end up at 130.
        if (kind->child && target.offlineCompany && name.compare(CompanyIdColumn, Qt::CaseInsensitive) == 0)
            v = translatedCompany(v);
        // The back end's spelling of the name is used, whatever the case in the offline copy.
        names << columns[at];
        values << v;
    }
    const bool adding = target.online == nullptr;
    if (table == QLatin1String("Company")) {
        const int ref = names.indexOf(QStringLiteral("Reference"));
        if (ref >= 0) {
            const QString reference = values[ref].toString();
            // For a new row -1 stands in for a key, so that every company holding the reference
            // counts as a clash.
            const qlonglong own = adding ? -1 : target.online->value(CompanyIdColumn).toLongLong();
            const QString unique = newReference(reference, own);
            if (unique != reference) {
                const QString noun = gstrTermRecord.toLower();
                const QString company = off.value(QStringLiteral("Company")).toString();
                m_view.Busy(false);
                vb::MsgBox(QStringLiteral("As a result of synchronisation the new ") + noun + CrLf + CrLf + company
                               + CrLf + CrLf + QStringLiteral("created while disconnected has the same reference")
                               + CrLf + QStringLiteral("as a ") + noun
                               + QStringLiteral(" created in the main data. References") + CrLf
                               + QStringLiteral("must be unique so the reference for the ") + noun + CrLf + company
                               + QStringLiteral(" has been changed to:") + CrLf + CrLf + unique + CrLf + CrLf
                               + QStringLiteral("You may change this to your own unique reference later if you wish."),
                           vb::vbInformation, QStringLiteral("Duplicate Reference Detected"));
                m_view.Busy(true);
                values[ref] = unique;
                // A company added under a new reference is a new company: its rows follow it.
                target.blnDupOrReinstate = target.blnDupOrReinstate || adding;
            }
        }
    }
    const adodb::Dialect d = mcnnOnline.dialect();
    QString newKey;
    if (adding) {
        if (!kind->autoKey) {
            // The key is absent here when the start field was 1, as when both versions of an
            // appointment are kept. The row then gets a fresh key and does not collide with the
            // back-end row it was in conflict with.
            const int k = names.indexOf(keyColumn);
            const QVariant current = k >= 0 ? values[k] : QVariant();
            if (current.isNull() || current.toString().isEmpty()) {
                // A row without its text key gets one made from its user's name.
                const QString generated = GenerateTaskId(off.value(QStringLiteral("Who")).toString());
                if (k >= 0)
                    values[k] = generated;
                else {
                    names.prepend(keyColumn);
                    values.prepend(generated);
                }
            }
            newKey = values[names.indexOf(keyColumn)].toString();
        }
        QStringList quoted, marks;
        for (const QString& n : names) {
            quoted << d.quoteIdent(n);
            marks << QStringLiteral("?");
        }
        mcnnOnline.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(d.quoteIdent(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           values);
        if (kind->autoKey) {
            // Has to be asked on the same connection straight after the insert, since another
            // insert there would replace the value.
            const QString last = mcnnOnline.backend() == adodb::Backend::File    ? QStringLiteral("last_insert_rowid()")
                                 : mcnnOnline.backend() == adodb::Backend::MySql ? QStringLiteral("LAST_INSERT_ID()")
                                                                                 : QStringLiteral("@@IDENTITY");
            adodb::Recordset rs = mcnnOnline.openRecordset(QStringLiteral("SELECT ") + last + QStringLiteral(" AS NewKey"),
                                                           adodb::LockType::ReadOnly);
            newKey = keyText(rs.fields(0).value());
        }
    } else {
        newKey = keyText(target.online->value(keyColumn));
        updateOnline(table, keyColumn, target.online->value(keyColumn), names, values);
    }
    if (!givenTo.isEmpty() && table == QLatin1String("Diary"))
        diary::AlarmFollowsOwner(mcnnOnline, newKey, givenTo);
    // Offline call 57 may be stored as 200 while the offline copy has a different call 200. This
    // record lets UpdateOnlineFile see that the back end's 200 is not the counterpart of that
    // call.
    if (adding)
        recordCarried(table, QStringLiteral("add"), QString(), newKey);
    // The pair lets translatedCompany and CreateNewRecords move the company's rows to the new key.
    // An ordinary update writes none, as the number stays the same.
    if (target.blnDupOrReinstate && table == QLatin1String("Company"))
        recordCarried(table, QStringLiteral("pair"), keyText(off.value(CompanyIdColumn)), newKey);
    return newKey;
}

void SynchroMerge::updateOnline(const QString& table, const QString& keyColumn, const QVariant& key,
                                const QStringList& columns, const QVariantList& values)
{
    // Happens when no column was changed offline alone. An UPDATE without a SET list would be
    // refused.
    if (columns.isEmpty())
        return;
    const adodb::Dialect d = mcnnOnline.dialect();
    QStringList sets;
    for (const QString& c : columns)
        sets << d.quoteIdent(c) + QStringLiteral(" = ?");
    QVariantList params = values;
    // The key is bound last, because its placeholder follows those of the SET list.
    params << key;
    mcnnOnline.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                           .arg(d.quoteIdent(table), sets.join(QStringLiteral(", ")), d.quoteIdent(keyColumn)),
                       params);
}

void SynchroMerge::updateOffline(const QString& table, const QString& keyColumn, const QVariant& key,
                                 const QString& column, const QVariant& value)
{
    // Goes straight to the offline copy and is not part of the back-end transaction that commit
    // opens.
    const adodb::Dialect d = mcnnOffline.dialect();
    mcnnOffline.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                            .arg(d.quoteIdent(table), d.quoteIdent(column), d.quoteIdent(keyColumn)),
                        {value, key});
}

void SynchroMerge::reinstateCompanyRow(const SyncRow& company)
{
    deletionCancelledForModified(company.value(QStringLiteral("Company")).toString());
    // A copy, because ChangeOnlineRecord may alter the row it is given.
    SyncRow row = company;
    const QString offKey = keyText(row.value(CompanyIdColumn));
    // The company is inserted without its old number, and the true in the target records the pair
    // of keys. The true given to commitRow makes a refusal count as "nocompany". Only a company
    // that was really written raises the count.
    if (commitRow(QStringLiteral("Company"), offKey, true, [&] {
            const std::optional<QString> key = ChangeOnlineRecord(QStringLiteral("Company"), row, {nullptr, 1, true});
            recordCarried(QStringLiteral("Company"), QStringLiteral("row"), offKey, key.value_or(QString()));
        }))
        ++m_reinstated;
}

void SynchroMerge::ReinstateCompany(qlonglong lngCompanyId)
{
    try {
        // The number is the company's key in the offline copy, not a translated one.
        const SyncRow company = readRow(mcnnOffline, QStringLiteral("Company"), CompanyIdColumn, lngCompanyId);
        if (!company.exists())
            throw adodb::AdoError(adodb::adoerr::NoCurrentRecord,
                                  QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                 "Requested operation requires a current record."));
        reinstateCompanyRow(company);
    } catch (const vb::VbError& e) {
        procedureError(e, "ReinstateCompany of Form frmSynchro");
    }
}

// Moves the offline rows of one child table to companies that were saved under a new key. All rows
// of such a company are taken, not just those changed since the last connection. Rows dealt with
// are deleted from the offline copy, so calling it again for the same table does not add them
// twice.
bool SynchroMerge::CreateNewRecords(const QString& strTable)
{
    const TableKind* kind = tableKind(strTable);
    const QString keyColumn = QLatin1String(kind->key);
    bool ok = true;
    for (int i = 1; i < mstrCompanyIdMap.size(); ++i) {
        // The entry "112:57" gives the new key 112 and the old key 57.
        const QString newKey = mstrCompanyIdMap[i].section(QLatin1Char(':'), 0, 0);
        const QString oldKey = mstrCompanyIdMap[i].section(QLatin1Char(':'), 1);
        // The try block covers one company, so a failure there does not keep the rows of the other
        // companies from being moved.
        try {
            const QList<SyncRow> rows = readRows(
                mcnnOffline, QStringLiteral("SELECT * FROM %1 WHERE CompanyId = ?").arg(mcnnOffline.dialect().quoteIdent(strTable)),
                {oldKey.toLongLong()});
            for (SyncRow row : rows) {
                const QVariant offKey = row.value(keyColumn);
                // Already carried over by an earlier attempt that ended before the deletion below.
                // Only the deletion is still to do.
                if (!carried(strTable, keyText(offKey))) {
                    // The new key is set here, so the last false in the target tells
                    // ChangeOnlineRecord not to translate it again.
                    row.set(CompanyIdColumn, newKey.toLongLong());
                    commitRow(strTable, keyText(offKey), false, [&] {
                        const std::optional<QString> key = ChangeOnlineRecord(strTable, row, {nullptr, 1, false, false});
                        recordCarried(strTable, QStringLiteral("row"), keyText(offKey), key.value_or(QString()));
                    });
                }
                // Moved: the merge of the table must not find it again.
                mcnnOffline.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                        .arg(mcnnOffline.dialect().quoteIdent(strTable),
                                             mcnnOffline.dialect().quoteIdent(keyColumn)),
                                    {offKey});
            }
        } catch (const vb::VbError& e) {
            // Not tried again: the run says it did not complete, and the next start runs it again.
            procedureError(e, "CreateNewRecords of Form frmSynchro");
            ok = false;
        }
    }
    return ok;
}

// ---- The three-way merge -----------------------------------------------------------------

bool SynchroMerge::UpdateOnlineFile(const QString& strTableName, const QString& strPrimaryKey)
{
    // The table and its key column must match an entry of Tables; otherwise nothing is read and
    // the result is false.
    const TableKind* kind = tableKind(strTableName, strPrimaryKey);
    if (!kind)
        return false;
    const bool wholeRow = isWholeRowTable(strTableName);
    const adodb::Dialect od = mcnnOffline.dialect();
    const QString offlineKeyed = QStringLiteral("SELECT * FROM %1 WHERE DTG > ?").arg(od.quoteIdent(strTableName));
    try {
        // The candidates: rows of the offline copy stamped after the last connection. A
        // table whose key is unique is read one row at a time, so a row that an earlier
        // step moved is passed over.
        const bool unique = kind->autoKey || strTableName != QLatin1String("Reminders");
        // Read completely before the loop, because CreateNewRecords deletes rows from this same
        // table while the loop runs.
        QList<SyncRow> candidates = readRows(mcnnOffline, offlineKeyed, {QVariant(mdatLastOnline)});
        for (SyncRow& candidate : candidates) {
            const QVariant key = candidate.value(strPrimaryKey);
            const QString offKey = keyText(key);
            // Covers rows saved or refused earlier in this run or before an interruption. A row
            // with an empty key cannot be looked up and goes on.
            if (!offKey.isEmpty() && carried(strTableName, offKey))
                continue;
            // The alarm of an appointment kept back for its user stays back with it.
            if (strTableName == QLatin1String("Reminders") && m_held.contains(QStringLiteral("Diary") + QChar(0x1f) + offKey))
                continue;
            SyncRow off = candidate;
            if (unique && !key.isNull()) {
                // Read again, as an earlier candidate may have caused this row to be moved along
                // with its company.
                off = readRow(mcnnOffline, strTableName, strPrimaryKey, key);
                if (!off.exists())
                    continue;
            }
            SyncRow on = readRow(mcnnOnline, strTableName, strPrimaryKey, key);
            // A back-end row this run added (another offline row under a new key) is no
            // row of the back end's: the candidate was added on both sides under one key.
            if (on.exists() && m_added.contains(strTableName + QChar(0x1f) + offKey))
                on = {};
            const SyncRow base = readRow(mcnnComparison, strTableName, strPrimaryKey, key);
            // A numbered key is left for the back end to assign; a text key is copied, so the row
            // keeps its identity on both sides.
            const int rowStart = kind->autoKey ? 1 : 0;
            // Called inside commitRow, so that the row and the note that it is finished land
            // together.
            const auto done = [&](const std::optional<QString>& onlineKey) {
                recordCarried(strTableName, QStringLiteral("row"), offKey, onlineKey.value_or(QString()));
            };
            // A call, contact or request of a company the back end refused as a new row
            // cannot be saved either: it would have no company, or another company's.
            const auto refuseOrphan = [&] {
                refuseRow(strTableName, offKey, false,
                          adodb::makeError(adodb::ErrorKind::RelatedRequired, {QStringLiteral("Company")}));
            };
            if (kind->child && companyRefused(off.value(CompanyIdColumn))) {
                refuseOrphan();
                continue;
            }
            // A call, contact or request whose company is missing in the back end brings
            // the company back, and the company's rows of this table follow it.
            const auto parentThere = [&]() {
                if (!kind->child)
                    return true;
                const QVariant companyId = off.value(CompanyIdColumn);
                // Looked up under the new key if the company has one, since its offline number may
                // be free or belong to another company in the back end.
                if (parentName(translatedCompany(companyId)))
                    return true;
                if (m_oldToNew.contains(keyText(companyId)))
                    return true;   // brought back already: the write names its new key
                // Once the company is back, CreateNewRecords goes through all its rows of this
                // table, the current candidate included. The result is therefore false even on
                // success, and the caller must go on to the next row or it would write this one
                // twice.
                ReinstateCompany(companyId.toLongLong());
                if (companyRefused(companyId))
                    refuseOrphan();
                else
                    CreateNewRecords(strTableName);
                return false;
            };

            // The presence of the back-end row and the base row chooses the case: neither means
            // added offline, a base row alone means deleted in the back end, and a back-end row
            // means comparing change times and then columns.
            if (!on.exists() && !base.exists()) {
                // Added offline. A company is added under a new key, with its pair of keys,
                // so its calls, contacts and requests follow it.
                if (!parentThere())
                    continue;
                const bool company = strTableName == QLatin1String("Company");
                commitRow(strTableName, offKey, company,
                          [&] { done(ChangeOnlineRecord(strTableName, off, {nullptr, rowStart, company})); });
                continue;
            }
            if (!on.exists()) {
                // Deleted in the back end, changed offline: put back.
                m_view.ShowKeepBoth(false);
                m_view.ClearSummaries();
                if (strTableName == QLatin1String("Company")) {
                    reinstateCompanyRow(off);
                } else if (parentThere()) {
                    commitRow(strTableName, offKey, false,
                              [&] { done(ChangeOnlineRecord(strTableName, off, {nullptr, rowStart, false})); });
                }
                m_view.ShowKeepBoth(true);
                continue;
            }
            m_view.ClearSummaries();
            const QDateTime stamp = asDateTime(on.value(Dtg));
            // The last connection is kept to the minute. With 17:42, a back-end stamp of 17:42:00
            // counts as unchanged and 17:42:05 as changed. A row without a stamp counts as
            // unchanged.
            if (!stamp.isValid() || stamp <= mdatLastOnline) {
                // Unchanged in the back end since the last connection: the offline version.
                if (!parentThere())
                    continue;
                commitRow(strTableName, offKey, false,
                          [&] { done(ChangeOnlineRecord(strTableName, off, {&on, rowStart, false})); });
                continue;
            }

            // Changed on both sides.
            m_view.Heading(strTableName);
            bool conflict = false;
            bool copyWhole = false;
            QStringList takeNames;
            QVariantList takeValues;
            const auto offlineChangedFrom = [&](int from) {
                for (int k = from; k < off.names.size(); ++k) {
                    if (off.names[k].compare(Dtg, Qt::CaseInsensitive) == 0)
                        continue;
                    const QVariant o = off.values[k], b = base.value(off.names[k]);
                    if (!o.isNull() && !b.isNull() && !SameValue(o, b))
                        return true;
                }
                return false;
            };
            const auto onlineChangedFrom = [&](int from) {
                for (int k = from; k < off.names.size(); ++k)
                    if (off.names[k].compare(Dtg, Qt::CaseInsensitive) != 0 && on.indexOf(off.names[k]) >= 0
                        && !SameValue(on.value(off.names[k]), base.value(off.names[k])))
                        return true;
                return false;
            };
            bool fieldLost = false;
            // Starts after the key, by which the rows were matched.
            for (int i = 1; i < off.names.size(); ++i) {
                const QString& name = off.names[i];
                const int onAt = on.indexOf(name);
                // Told once for each row, naming the first missing field. Further missing fields
                // of the row are passed over below.
                if (onAt < 0 && !fieldLost) {
                    // A user field deleted in the back end: what was kept in it offline is lost.
                    fieldLost = true;
                    extraFieldDeleted(name);
                }
                if (onAt < 0 || on.names[onAt].compare(Dtg, Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant o = off.values[i], n = on.values[onAt];
                if (SameValue(o, n))
                    continue;
                // Both sides have a row under this key but the merge base has none, so it cannot
                // be said which side changed a value. Any difference is a conflict.
                if (!base.exists()) {
                    conflict = true;
                    m_view.ColumnLine(strTableName, name, o, n);
                    if (wholeRow)
                        break;
                    continue;
                }
                if (wholeRow) {
                    // Decided once, at the first column that differs: the back-end row
                    // stands when the offline row kept every value it had from there on;
                    // it is copied whole when only the offline row changed; a row that
                    // both sides changed is a conflict.
                    if (!offlineChangedFrom(i))
                        break;
                    if (!onlineChangedFrom(i)) {
                        copyWhole = true;
                        break;
                    }
                    conflict = true;
                    for (int k = i; k < off.names.size(); ++k) {
                        const int at = on.indexOf(off.names[k]);
                        if (at >= 0 && off.names[k].compare(Dtg, Qt::CaseInsensitive) != 0
                            && !SameValue(off.values[k], on.values[at]))
                            m_view.ColumnLine(strTableName, off.names[k], off.values[k], on.values[at]);
                    }
                    break;
                }
                const QVariant b = base.value(name);
                // With 10 in the base, offline 10 and back end 12 means that the offline row takes
                // 12. Offline 11 and back end 10 queues 11 for the back end. Offline 11 and back
                // end 12 is a conflict.
                if (SameValue(o, b)) {
                    // Only the back end changed it: the offline row takes it.
                    updateOffline(strTableName, strPrimaryKey, key, name, n);
                    // The row in memory has to follow. If the user later chooses the offline
                    // version, the whole row is written, and the old value would undo the back
                    // end's change.
                    off.values[i] = n;
                } else if (SameValue(n, b)) {
                    // Only collected here. The values are written by oneSided, in the same
                    // transaction as the record that the row is done.
                    takeNames << on.names[onAt];
                    takeValues << o;
                } else {
                    conflict = true;
                    m_view.ColumnLine(strTableName, name, o, n);
                }
            }
            const QVariant onKey = on.value(strPrimaryKey);
            const auto oneSided = [&] {
                // A whole-row table collects no single columns, so it is either copied complete or
                // left alone here. copyWhole and a conflict exclude each other, since the loop
                // ends as soon as one of them is set.
                if (copyWhole)
                    ChangeOnlineRecord(strTableName, off, {&on, 1, false});
                else
                    updateOnline(strTableName, strPrimaryKey, onKey, takeNames, takeValues);
            };
            // Even when nothing has to be written, the row is recorded as done, so a repeated run
            // does not compare it again.
            if (!conflict) {
                commitRow(strTableName, offKey, false, [&] {
                    oneSided();
                    done(keyText(onKey));
                });
                continue;
            }
            std::optional<QVariant> parent;
            if (kind->child) {
                if (const auto name = parentName(translatedCompany(off.value(CompanyIdColumn))))
                    parent = QVariant(*name);
            }
            m_view.Busy(false);
            // The answers are 0 for the offline version, 2 for both and anything else for the
            // back-end version. Both is preset for the case where Summary returns true and the
            // user is not asked.
            int choice = 2;
            if (m_view.Summary(strTableName, off, on, base.exists(), parent))
                m_view.KeptBothWithoutAsking();
            else {
                point("choice");
                choice = m_view.Choose();
            }
            m_view.Busy(true);
            // Only keeping both adds a row, so only then must the company be there. The other
            // answers work on a row the back end already has.
            if (choice == 2 && !parentThere())
                continue;
            // Both: the offline version as a new row; a company that is new on both sides
            // takes its own rows with it.
            const bool newCompany = choice == 2 && strTableName == QLatin1String("Company") && !base.exists();
            commitRow(strTableName, offKey, newCompany, [&] {
                // Columns changed only offline are not in dispute, so they go to the back-end row
                // whatever the answer was.
                oneSided();
                // For the offline version of a numbered table the copy starts at field 2, so the
                // column after the key keeps the back end's value.
                if (choice == 0)
                    done(ChangeOnlineRecord(strTableName, off, {&on, kind->autoKey ? 2 : 1, false}));
                else if (choice == 2)
                    done(ChangeOnlineRecord(strTableName, off, {nullptr, 1, newCompany}));
                else
                    done(keyText(onKey));
            });
        }
        // Means that the table was gone through to the end. Rows that were refused or held back do
        // not make it false.
        return true;
    } catch (const vb::VbError& e) {
        // The rows already committed stay, and their records let a repeated run pass over them and
        // take up the rest.
        procedureError(e, "UpdateOnlineFile");
        return false;
    }
}

} // namespace qv
