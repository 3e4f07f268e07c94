#pragma once
// The work of a synchronisation run, apart from its window: the three connections (the
// offline copy "QVData.ofl", the back end, the merge base "Comparison.ofl"), the time of
// the last connection, the replay of the deletion journal, the copy of offline rows into
// the back end and the three-way merge of the seven merged tables.
//
// Values are compared and copied by the columns' types, so a date, an amount, a yes/no and
// Null read from the offline copy equal the same values read from a server; text compares
// exactly. Columns pair by name. Rows are looked up by key.
//
// What has been carried over is recorded in the back end ("SyncCarried"), in the same
// transaction as the write it records, under the run's identity (this machine and the time
// of the last connection). A run that ended early (a crash, a failed step) is run again at
// the next start, and every row it had carried over is passed over: nothing is lost or
// added twice.

#include "platform/adodb/connection.h"
#include "platform/vberror.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace qv {

// One row as read: its column names and typed values, in the table's order.
struct SyncRow {
    QStringList names;
    QVariantList values;

    bool exists() const { return !names.isEmpty(); }
    int indexOf(const QString& name) const;   // without regard to case; -1 when missing
    QVariant value(const QString& name) const;
    void set(const QString& name, const QVariant& value);
};

// Two values are the same when both are Null, or neither is and they are equal: text
// exactly, numbers, amounts and yes/no by value, dates as date-times to the second.
bool SameValue(const QVariant& a, const QVariant& b);
// A value as the conflict display joins it into a text: Null as nothing, a date in the
// short date form (with its time when it has one), a number in its plain form.
QString ValueText(const QVariant& value);

// What the merge needs of the synchronisation window.
class SynchroView {
public:
    virtual ~SynchroView() = default;
    // Both summaries emptied; the keep-both answer shown or hidden.
    virtual void ClearSummaries() = 0;
    virtual void ShowKeepBoth(bool visible) = 0;
    // The conflict display: heading, the line of a column that cannot be merged, and the
    // summary (true: both versions go into the back end without a question). `parent` is
    // the company name of a call, contact or request, nothing when the back end has none.
    virtual void Heading(const QString& table) = 0;
    virtual void ColumnLine(const QString& table, const QString& column, const QVariant& offline,
                            const QVariant& online) = 0;
    virtual bool Summary(const QString& table, const SyncRow& offline, const SyncRow& online, bool baseRow,
                         const std::optional<QVariant>& parent) = 0;
    // Asks the user (0 offline version, 1 back-end version, 2 both) and returns the answer.
    virtual int Choose() = 0;
    virtual void KeptBothWithoutAsking() = 0;
    // The hourglass while the merge works, the default pointer while a box or the choice shows.
    virtual void Busy(bool busy) = 0;
};

class SynchroMerge {
public:
    explicit SynchroMerge(SynchroView& view) : m_view(view) {}

    // Opens the offline copy, the back end and the merge base in this order, and reads the
    // time of the last connection. Failures are raised.
    void OpenConnections(const QString& commonFolder);
    void CloseOnlineAndOffline();
    void CloseComparison();
    const QDateTime& LastOnline() const { return mdatLastOnline; }

    // Each step reports its own errors in a box and returns false when it ended on one.
    bool DeleteEntriesOnline();
    bool UpdateOnlineFile(const QString& strTableName, const QString& strPrimaryKey);
    bool CreateNewRecords(const QString& strTable);
    // Rows kept back in the offline copy in this run: an appointment or task (and the
    // alarm of such an appointment) whose user is no longer a diary user of the back end.
    bool Held() const { return !m_held.isEmpty(); }
    // Companies put back in this run so far (the merges of their calls, contacts and
    // requests are run again while this grows).
    int Reinstated() const { return m_reinstated; }

    // The records of this run are no longer needed: the run has finished.
    void ForgetCarriedOver();

    // Test seam: called after each write to the back end is committed, and while a
    // conflict answer is awaited ("commit", "choice").
    using PointHook = std::function<void(const char*)>;
    static void setPointHook(PointHook hook);
    static void Point(const char* where);

    adodb::Connection mcnnOffline;
    adodb::Connection mcnnOnline;
    adodb::Connection mcnnComparison;

private:
    struct Target {
        const SyncRow* online = nullptr;   // the row overwritten; nullptr adds a row
        int intStartField = 1;
        bool blnDupOrReinstate = false;    // record the company's pair of keys
        bool offlineCompany = true;        // the row names its company by the offline key
    };
    // Writes the offline row into the back end (inside the caller's transaction) and
    // returns the back-end key of the row written; nothing when the row was not written
    // because its company had to be reinstated (its rows then follow the company).
    std::optional<QString> ChangeOnlineRecord(const QString& table, SyncRow& off, Target target);
    void ReinstateCompany(qlonglong lngCompanyId);
    void reinstateCompanyRow(const SyncRow& company);

    void ensureCarriedTable();
    void loadCarried();
    void recordCarried(const QString& table, const QString& kind, const QString& offlineKey, const QString& onlineKey);
    void remember(const QString& table, const QString& kind, const QString& offlineKey, const QString& onlineKey);
    bool carried(const QString& table, const QString& offlineKey) const;
    // Runs the writes and their record in one back-end transaction.
    void commit(const std::function<void()>& writes);
    // The same for the writes of one offline row. A row the back end refuses is reported,
    // left unsaved and recorded as refused (a company refused as a new row takes its rows
    // with it), and false is returned: the merge goes on with the next row, and a run again
    // passes over it. A back end that takes nothing now (lost, locked, read-only) is no
    // refusal of the row: that error is raised.
    bool commitRow(const QString& table, const QString& offlineKey, bool newCompany,
                   const std::function<void()>& writes);
    void refuseRow(const QString& table, const QString& offlineKey, bool newCompany, const vb::VbError& e);
    // A row for a user removed from the back end (diary::UserRemovedError): the user is
    // asked whether it goes to the current user instead ("Diary User Removed"); true for Yes,
    // and the row is written again for the current user, through the same check.
    bool giveToCurrentUser(const vb::VbError& e);
    // Otherwise left unsaved and not recorded, so that it stays in the offline copy for a
    // later run; told when tell is given (the row was refused for the current user too).
    void holdRow(const QString& table, const QString& offlineKey, const vb::VbError* tell);
    // Inside the row's transaction: an appointment or task is written for a diary user of
    // the back end only (diary::RequireDiaryUser).
    void requireDiaryUser(const QString& table, const SyncRow& off);
    bool companyRefused(const QVariant& offlineCompanyId) const;

    SyncRow readRow(adodb::Connection& cn, const QString& table, const QString& keyColumn, const QVariant& key);
    QList<SyncRow> readRows(adodb::Connection& cn, const QString& sql, const QVariantList& params);
    QStringList onlineColumns(const QString& table);
    QVariant boundKey(const QString& table, const QString& column, const QString& text) const;
    QVariant translatedCompany(const QVariant& offlineCompanyId) const;
    std::optional<QString> parentName(const QVariant& companyId);
    QString newReference(const QString& reference, qlonglong ownKey);
    void updateOnline(const QString& table, const QString& keyColumn, const QVariant& key, const QStringList& columns,
                      const QVariantList& values);
    void updateOffline(const QString& table, const QString& keyColumn, const QVariant& key, const QString& column,
                       const QVariant& value);
    void procedureError(const vb::VbError& e, const char* procedure) const;
    void deletionCancelledForModified(const QString& company) const;
    void extraFieldDeleted(const QString& field) const;

    SynchroView& m_view;
    QDateTime mdatLastOnline;
    // Pairs of company keys, the back end's and the offline copy's ("new:old").
    QStringList mstrCompanyIdMap{QString()};
    QHash<QString, QString> m_oldToNew;
    QHash<QString, QString> m_carried;   // "table\x1f offline key" -> back-end key
    QSet<QString> m_added;               // "table\x1f back-end key" of the rows this run added
    QSet<QString> m_held;                // "table\x1f offline key" of the rows kept back for their user
    QHash<QString, QString> m_givenTo;   // the same, of the rows given to the current user instead
    QSet<QString> m_refusedCompanies;    // offline keys of companies the back end refused as new rows
    QHash<QString, QStringList> m_columns;
    QString m_runId;
    int m_reinstated = 0;
};

} // namespace qv
