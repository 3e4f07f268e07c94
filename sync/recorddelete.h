#pragma once
// The journal of deletions made on the offline copy: each command that deletes a company,
// a contact, a call, a request, an appointment, a task, a reminder or a user field records
// the table, the key column and the key in `OfflineDel` (Table, Field, RecordId, DTG) of
// the offline copy, so that the synchronisation at the next start on the back end replays
// the deletion there (frmSynchro). On the back end itself nothing is written.

#include <QString>

namespace adodb {
class Connection;
}

namespace qv {

// While the offline copy is open, journals the deletion on a connection of its own. An
// error is reported ("Error <n> (<description>) in procedure RecordDeleteTransaction of
// Module modSynchro") and the caller's deletion still runs.
void RecordDeleteTransaction(const QString& strTable, const QString& strField, const QString& strRecordId);

// The same on the caller's connection, inside the caller's transaction, so that the
// journal row and the deletion land together or not at all. Errors are raised to the
// caller.
void RecordDeleteTransaction(adodb::Connection& cn, const QString& strTable, const QString& strField,
                             const QString& strRecordId);

} // namespace qv
