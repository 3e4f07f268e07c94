#pragma once
// What the diary's own files share: the rows they write, the one way a new row gets its
// key, and the error helpers.

#include "platform/adodb/errors.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace adodb {
class Connection;
}

namespace qv::diary {

// An appointment row as the diary writes it.
struct DiaryRow {
    QString key;
    QString who;
    QString repeatId;
    int start = 0;
    int end = 0;
    QString detail;
    QString location;
    QDate date;
    bool allDay = false;
};

// A connection to the back end, open.
adodb::Connection Open();
// The diary users' names, in name order.
QStringList diaryUsers(adodb::Connection& cn);

// Inserts the row (DTG now).
void InsertRow(adodb::Connection& cn, const DiaryRow& row);
// Updates the stored row of row.key (its RepeatId stays; DTG now); false when there is none.
bool UpdateRow(adodb::Connection& cn, const DiaryRow& row);
// Inserts the row under a new key made by makeKey; a key that is stored already is made
// anew, a few times at most, before the duplicate refusal is raised. Returns the key.
QString InsertWithNewKey(adodb::Connection& cn, DiaryRow row, const std::function<QString()>& makeKey);
// Writes the alarm minute of an appointment (Time, Date, Who, DTG): a new row, or with
// replace the first stored row of the key when there is one.
void WriteAlarm(adodb::Connection& cn, const QString& key, int minute, const QDate& date, const QString& who,
                bool replace);
// Deletes the alarm rows of a key, journalled on the offline copy; false when there was none.
bool DeleteAlarmRows(adodb::Connection& cn, const QString& key);

// True while a paste runs: the saved item takes the user of the selected column.
extern bool mblnPasting;
// The keys of the day-view items typed in place and not saved yet.
QSet<QString>& UnsavedKeys();
// Test seam: runs just before a series or meeting change is sent to the back end (where
// another user's change may come in between).
std::function<void()>& BeforeBatchSend();

// The refusal of a key that is stored already.
bool IsDuplicate(const vb::VbError& e);
// "<number> <description>".
QString NumberAndDescription(const vb::VbError& e);
// The box of a read-only data file ("Error Saving to Data File").
void ShowReadOnlyBox();
// The box of a change that met another user's lock ("Editing Conflict").
void ShowEditingConflict();
// The box of a failed appointment write: the read-only box, or "Error Saving Appointments".
void ReportSaveError(const vb::VbError& e);

} // namespace qv::diary
