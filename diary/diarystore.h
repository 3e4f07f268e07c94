#pragma once
// What the diary's own files share: the rows they write, the one way a new row gets its
// key, and the error helpers.

#include "platform/adodb/errors.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <functional>

namespace adodb {
class Connection;
class Recordset;
class SentSave;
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
    // What the calendar import notes of the row (PrivateAppt) where the import writes it;
    // nothing for every other write, which moves the note (NoteWrittenSinceImport).
    QVariant importMark = {};
};

// A connection to the back end, open.
adodb::Connection Open();
// The diary users' names, in name order.
QStringList diaryUsers(adodb::Connection& cn);
// The names the settings hold, each read whole as a diary user of users has it. "UserList"
// joins the names by ";", and a name an earlier version stored may hold a ";" or end in a
// blank, which a plain split at ";" would cut or lose: at each place the longest user's name
// that stands there up to a ";" or the end is taken; a part that names no user is read up to
// the next ";", without the blanks at its ends where that is a user's name. Empty parts are
// left out.
QStringList UserNamesIn(const QString& stored, const QStringList& users);
// The one name "DiaryUser" holds: as stored where a user of users has it, otherwise without
// the blanks at its ends (a blank typed after the name by hand).
QString UserNameIn(const QString& stored, const QStringList& users);
// The selected users of "Selected Users Only" ("UserList", written with the current user's
// name when it is missing), whole (UserNamesIn); none when it is missing and there is no
// current user yet.
QStringList SelectedUserNames(adodb::Connection& cn);

// Inside the caller's transaction: who is a diary user, by the exact name (on a server the
// user's row is held until the transaction ends, so that no other desktop removes the user
// before what was decided on it is committed; on the data file the transaction's write lock
// does the same). Where the read is held so, a user found listed is read once in the
// transaction, however many rows it writes for that user; a later transaction, or the same
// one after a part of it was undone, reads the user again.
bool IsDiaryUser(adodb::Connection& cn, const QString& who);
// The one check of every write that gives a row of the diary (an appointment, a task) its
// user: raises the refusal of a user removed (UserRemovedError, its description the box's
// words, the row named by what) unless who is a diary user, inside the caller's transaction,
// before the row is written. Its callers, each a row of its test tables: the appointment's
// check below, the save of a task (SaveTask: New Task and a task changed in its window) and
// the merge of a task of the offline copy (SynchroMerge).
void RequireDiaryUser(adodb::Connection& cn, const QString& who, const QString& what);
// The same for an appointment row, named by its text, day and time. Its callers, each a row
// of its test tables: InsertRow and UpdateRow (every new row and every row changed through
// them: the dialogs' new appointments, series and meetings, a paste, the calendar import, an
// item saved in place), the View/Edit windows' save of a stored row (frmSingleAppt,
// frmAllDay), the change of a series (appt::ChangeSeries), the drag of a series to another
// user's column, and the merge of an appointment of the offline copy (SynchroMerge).
void RequireDiaryUser(adodb::Connection& cn, const DiaryRow& row);
// How the refusal names a task.
QString TaskWords(const QString& item);
// Before a name is made the current user: true when it is a diary user as the back end now
// stands; otherwise the user is told that another desktop removed it ("Diary User Removed",
// the current user unchanged) and false is returned. Its callers, each a row of its test
// table: Change User and the adoption of the name shown at the data file's Close
// (frmDiaryOptions), and the first listed user made current by the Selected Users list when
// none is selected.
bool StillDiaryUser(const QString& name);
// The number of that refusal.
constexpr long UserRemovedError = 5300;
// Shows the refusal of a user removed ("Diary User Removed"), its words followed by then;
// false for any other error.
bool TellUserRemoved(const vb::VbError& e, const QString& then);
// The same refusal met by the stored appointment at index of the view, moved into the column
// of `to`: the move is taken back (TakeBackMove), and the user told in words that say whose it
// is (its user, day and start as stored), that it has not been moved, and whether what else
// was changed in it still waits; the caller shows the day again. False for any other error,
// or where it is stored for `to` already (its own user removed: TellUserRemoved). Its callers:
// the save of an item moved in place, and the drag of a series.
bool TellMoveRefused(const vb::VbError& e, int index, const QString& to);
// Inserts the row (DTG now), for a diary user (RequireDiaryUser).
void InsertRow(adodb::Connection& cn, const DiaryRow& row);
// Updates the stored row of row.key (its RepeatId stays; DTG now), for a diary user
// (RequireDiaryUser), its alarm following its user; false when there is none.
bool UpdateRow(adodb::Connection& cn, const DiaryRow& row);
// What the calendar import notes in a row's PrivateAppt (which nothing else uses) is the
// revision it stored the row from: 0 to WrittenSinceImport - 1, or an occurrence's -1 less
// it. Every other write of a stored appointment (its times, text, place or user: UpdateRow,
// the View/Edit windows' save of a stored row) moves that note by WrittenSinceImport away
// from 0, so that the next import tells exactly a row written since it stored it (in any
// window, on any desktop, or in the offline copy, whose merge carries the column) from one
// that holds what it stored. A row of an import key whose import noted nothing (Null: an
// earlier version's import, which the import reads as the revision 0) is noted as written
// since too; any other row's Null stays Null, and a note moved already stays as it is.
constexpr qint64 WrittenSinceImport = qint64(1) << 30;
QVariant NoteWrittenSinceImport(const QVariant& mark, const QString& key);
// A key of this length or more was brought in from outside (the calendar import's); the keys
// the diary draws itself are shorter.
constexpr qsizetype OutsideKeyLength = 38;
// The alarm rows of key become who's (DTG now), where they name another user: an
// appointment given to another user takes its alarm with it.
void AlarmFollowsOwner(adodb::Connection& cn, const QString& key, const QString& who);
// Inserts the row under a new key made by makeKey; a key that is stored already is made
// anew, a few times at most, before the duplicate refusal is raised. Returns the key.
QString InsertWithNewKey(adodb::Connection& cn, DiaryRow row, const std::function<QString()>& makeKey);
// Writes the alarm minute of an appointment (Time, Date, Who, DTG): a new row, or with
// replace the first stored row of the key when there is one.
void WriteAlarm(adodb::Connection& cn, const QString& key, int minute, const QDate& date, const QString& who,
                bool replace);
// Moves the alarm of an appointment whose start changes from oldStart to newStart (it keeps
// its distance before the start, never before midnight), to the day and user given; an
// alarm brought to 0:00 by a move to 0:00 is deleted. True when the alarm remains.
bool MoveAlarmRow(adodb::Connection& cn, const QString& key, int newStart, int oldStart, const QDate& date,
                  const QString& who);
// Deletes the alarm rows of a key, journalled on the offline copy; false when there was none.
bool DeleteAlarmRows(adodb::Connection& cn, const QString& key);
// Deletes the appointment row of a key and its alarm rows, each journalled on the offline
// copy; false when there was no appointment row.
bool DeleteAppointmentRow(adodb::Connection& cn, const QString& key);
// What the deletion of a row decided on an earlier read did: the row was deleted; it was
// gone already; or another desktop had changed what the decision relied on, and it stays.
enum class Removal { Deleted, Gone, Changed };
// The same, for a row read as who's and dated on or after from: the statement that deletes
// it names both, so that a row another desktop has given to another user or moved before
// that day since the read is left as it is, with its alarm.
Removal DeleteAppointmentRowAsRead(adodb::Connection& cn, const QString& key, const QString& who, const QDate& from);
// What a read inside a transaction adds to hold the rows it finds until the transaction
// ends, so that no other desktop changes them between the read and the writes decided on
// it: FOR UPDATE on a server; on the data file the transaction holds the write lock from
// its start.
QString HoldRows(const adodb::Connection& cn);

// What a road read of one row: its last-change stamp (DTG), and a digest of the values it held
// in the columns ReadColumns names. Stamps count whole seconds, each desktop stamping with its
// own clock, so another desktop's write within the second of a read keeps the stamp read; the
// values it changed tell it.
struct RowRead {
    QVariant stamp;
    QByteArray digest;
};
// The columns of table (Diary or Tasks) a road reads of a row to know it again, DTG first,
// for a SELECT list; every road reads them through ReadOf.
QString ReadColumns(const QString& table);
// What was read of a row of table: values[first…] hold its ReadColumns in their order.
RowRead ReadOf(const QString& table, const QVariantList& values, qsizetype first = 0);
// The same, of the recordset's current row, its columns found by name (a SELECT * or one
// that lists ReadColumns).
RowRead ReadOf(const QString& table, adodb::Recordset& rs);
// True when two reads are of a row as it was: the same stamp (SameStamp) and the same values.
bool SameRead(const RowRead& a, const RowRead& b);
// What a road read of the rows it is to write, by key. Every road that writes rows read
// earlier keeps its own: the day view the rows it shows, a window the rows it opened with, a
// drag the rows it moves, the task list its tasks. A road checks against its own read only,
// never another's.
using RowsRead = QHash<QString, RowRead>;
// The day view's read: each appointment row it shows (and each it wrote since), by key.
RowsRead& ReadStamps();
// The task list's read.
RowsRead& TaskStamps();
// The start, day and user of each appointment row as this desktop last read or wrote it, by
// key, with its end, all-day mark and text: an edit in place moves the row's alarm by its own
// change of start and day, the row keeps its own user where no column names one, and a move
// of it taken back puts it back there.
struct ReadTime {
    int start = 0;
    QDate date;
    QString who;
    int end = 0;
    bool allDay = false;
    QString text;
};
QHash<QString, ReadTime>& ReadTimes();
// True when two stamps name the same second (or both are empty).
bool SameStamp(const QVariant& a, const QVariant& b);
// The one check of a row a road writes: inside the caller's transaction, holds the row of key
// in table (Diary or Tasks) and raises the editing conflict unless it is as the road read it,
// its stamp and values those in `read` (SameRead). A row the road never read is never taken as it is: another
// desktop added it, or it is not the road's to write; that is a conflict too. False when the
// row is gone. The stamp the row holds goes to `held` where one is given.
bool CheckUnchanged(adodb::Connection& cn, const QString& table, const QString& key, const RowsRead& read,
                    QVariant* held = nullptr);
// Whether the row of key in table is stored now (a look, nothing held).
bool StillStored(adodb::Connection& cn, const QString& table, const QString& key);
// The rows of Diary that `where` (with params) finds, as they stand now: a road's own read of
// rows it is to write.
RowsRead ReadRows(adodb::Connection& cn, const QString& where, const QVariantList& params);
// Reads the row of key in table as it now stands into stamps (held until the caller's
// transaction ends): after this desktop's own write, inside its transaction, the row as written.
void RememberStamp(adodb::Connection& cn, const QString& table, const QString& key, RowsRead& stamps);
// How the last SaveAppointment ended: written, refused (the change still waits), met
// another desktop's change or the removal of the user it was moved to (nothing written, the
// day reloaded; a refused move taken back, TakeBackMove), or found its row deleted
// by another desktop (nothing written, the item gone from the view).
enum class SaveOutcome { Saved, Failed, Conflict, Gone };
SaveOutcome& LastSave();
// The keys of the day-view items changed in place (typed, edited, moved) whose change waits
// to be saved, oldest first: a key leaves the list only once its item is stored, or another
// desktop's change or deletion met its save. gblnApptChanged is set while the list holds any.
QStringList& PendingKeys();
// The item of key waits to be saved. One that did not wait yet is given, by name, the user
// OwnerOf gives it now (its column's, as the columns stand when it is changed); one that
// waits already keeps the user it has, however the columns are numbered meanwhile.
void MarkPending(const QString& key);
// The waiting item at index, dropped in another column, is that column's user's from now on.
void ReallocatePending(int index);
// The user a waiting item is stored for; empty when key does not wait.
QString PendingOwner(const QString& key);
// The item of key no longer waits: called once what waited of it is stored, or the user chose
// to drop it (deleted it, saved a window's values over it), or another desktop's change or
// deletion of its row met its save, which says so. Nothing else drops what waits.
void NoLongerPending(const QString& key);
// A drag, resize or move by keys of the item at index begins: where it stands, and for whom,
// are noted for TakeBackMove.
void GestureBegins(int index);
// The one rule for a move of a day-view item that is not written: refused (a user removed
// meanwhile, the all-day limit), or met by a lock, an error or a lost answer. The move is
// taken back and nothing else: the item goes back to where it stood when the gesture that
// moved it began, or, where that was in another user's column than its own (or no gesture
// of it is known), where it is stored; what else waits of it (a text typed into it, an
// earlier move) still waits, shown, for its user, and an item with nothing else changed no
// longer waits. Returns the item's index (0 when it is not in the view); the caller shows the
// day again. Its callers: every refusal and failure of a drag of a series or a meeting, the
// all-day limit met by any drag, and the refused move of a save in place.
int TakeBackMove(const QString& key);
// The one rule for the day view's read of a row that a road of this desktop wrote (a drag of
// its series or meeting), once that write is known to be stored (its answer came, or, its
// answer lost, the row was found holding the stamp it wrote): the row as that road left it
// (stamp, the stored row's times, user and text) is the day view's read of it from then on,
// whatever the view read before, so that the next save of the row on any road (a text typed
// into it that waits, a window opened on it) is checked against it and never takes this
// desktop's own write for another desktop's; a change another desktop made since is still met.
// An item of it that is not shown where the row is stored is shown there, and what else of it
// waits (a text typed into it) waits on, for the row's user; one with nothing else changed no
// longer waits. Its callers: the drag of a series or a meeting whose answer came, and
// SettleOwnDrags.
void TakeOwnWrite(const QString& key, const RowRead& read, const ReadTime& row);
// A drag of a series or a meeting whose commit's outcome is not known (its answer lost) is
// settled once the back end answers: each row it read that holds the stamp it wrote is taken
// as this desktop's own (TakeOwnWrite), and its record goes, stored or not. True where any was
// settled (items of the view may have moved: an index taken before is found again by key).
// A failure to read (the server still away) is raised, and the records stay. Its callers, each
// before it takes the read of an item: the save of an item changed in place (SaveOrDropItem:
// Return, Refresh and every road that saves what waits) and the window opened on an item.
bool SettleOwnDrags();
// The waiting items typed in place whose earlier save, its outcome not known, stored rows that
// another desktop has changed since ("Saved Entry Changed"): saved again, such an item would be
// stored as an entry of its own beside them, which the user chooses first. A key leaves it
// when its item no longer waits.
QSet<QString>& ToldWhatIsStored();
// What a save of a day-view item stores: the item changed in place (typed, edited or moved
// in the view), whose change waits until it is stored; or the item a command made and
// saves at once (a dialog's, the calendar import's, a paste's).
enum class SavedItem { InPlace, Command };
// Whose row that save writes, and what a new row takes from the command that made it.
struct RowOwner {
    QString who;         // the row's user
    QString series;      // a new row's RepeatId
    QString keyPrefix;   // before a new row's key: the contact's "<ContactId>ZZZ"
};
// The one rule of a saved item's user, series and contact, decided by what is saved, never
// by which windows are open. An item changed in place is the user's of the column it stood
// in when it was changed: typed there, or a stored row in its own user's column or the one
// the user moved it to; in the view of several days, whose columns are days, a stored row
// keeps its own user and a typed one is the current user's. While it waits it keeps that
// user by name (PendingOwner), whatever column it is shown in. It takes no series and no
// contact: those belong to whatever command is under way. A command's item is strWho's
// (the current user's when empty), with the series and the contact that command left
// (gstrRepeatIdBase and gstrRepeatIdSuffix, glngApptContactId).
RowOwner OwnerOf(SavedItem item, int index, const QString& strWho = QString());
// SaveAppointment of an item changed in the day view, for the owner OwnerOf gives it and
// without an alarm, with what alsoWrite writes in the same transaction; a stored row
// another desktop deleted meanwhile is told as such and the item leaves the view. An owner
// who is no longer a diary user (removed meanwhile) is told, nothing is written, and the
// item still waits.
void SaveItemInPlace(const QString& vntKey, int intIndex, bool& blnNew,
                     const std::function<void(adodb::Connection&)>& alsoWrite = {});
// Saves the day-view item at index whose change waits (the end of an edit, or leaving
// the day): its row, then its alarm moved with it. False when the save failed and the
// change still waits.
bool SaveEditedItem(int index);
// The same for an item whose change waits, except that an item typed in place and left
// empty leaves the view unsaved. False only when the save failed and the change still waits.
bool SaveOrDropItem(int index);
// True while the changes that wait are being saved (CheckSaveAppt): an edit in place ended
// meanwhile (a box shown takes the focus from it) leaves its item to that save, so that one
// command meets a failure once.
bool& SavingWaiting();

// True while a paste runs: the saved item takes the user of the selected column.
extern bool mblnPasting;
// The keys of the day-view items typed in place and not saved yet.
QSet<QString>& UnsavedKeys();
// What the save of the day-view item of key sent while its outcome is not known: its next
// save, in place or by a dialog, takes that back first (vb::SaveOnce), so that the item is
// stored once, under the key it was first sent with.
adodb::SentSave& SentSaveOf(const QString& key);
// Test seam: runs just before a series or meeting change is sent to the back end (where
// another user's change may come in between).
std::function<void()>& BeforeBatchSend();
// Test seam: runs where a write decided on an earlier read is about to be sent, with the
// name of the place ("import", "import row held", "series delete", "reminder check",
// "archive"): another desktop's change may come in there.
std::function<void(const QString&)>& BetweenReadAndWrite();
void ReachedWriteOnRead(const QString& place);

// The refusal of a key that is stored already.
bool IsDuplicate(const vb::VbError& e);
// Another desktop changed or removed the row since it was read (a refused optimistic
// write, or a changed stamp).
bool IsConflict(const vb::VbError& e);
// The back end, or another program, holds a lock that outlasted the wait for it.
bool IsLockError(const vb::VbError& e);
// "<number> <description>".
QString NumberAndDescription(const vb::VbError& e);
// The box of a read-only data file ("Error Saving to Data File").
void ShowReadOnlyBox();
// The box of an appointment another desktop deleted ("No Appointment").
void ShowAppointmentGone();
// The box of a change that met another user's lock ("Editing Conflict").
void ShowEditingConflict();
// The box of a failed write: a failure of the data itself on its one road
// (vb::TellDataFault), a user removed meanwhile ("Diary User Removed"), the read-only box,
// or the error under title.
void ReportSaveError(const vb::VbError& e, const QString& title = QStringLiteral("Error Saving Appointments"));

} // namespace qv::diary
