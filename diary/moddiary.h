#pragma once
// The diary store and the day view's logic: keys and times, loading the day view from
// the Diary table, saving its items, deleting appointments, the appointment clipboard and
// the alarms of the Reminders table.
//
// Every operation opens its own connection with gstrConnection and closes it before it
// returns. Keys, names, texts and dates reach the statements as bound values; every write
// of a Diary or Reminders row stamps DTG; a deletion and its journal row on the offline
// copy land in one transaction.

#include "diarystore.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace vb {
class DayView;
}
namespace adodb {
class Connection;
}

namespace qv {

// ---- Diary state ------------------------------------------------------------------------

// The earliest start and latest end of the timed items loaded (540 and 1080 at the start
// of every load) and of every item saved since: the printed time range.
extern int gintDayStart;
extern int gintDayEnd;
// The day view's left-most column at the last load, or the current user's column found
// by the last column build (0 asks the loader to build the columns).
extern int gintUserColumn;
// The index of the day view's selected item; 0 for none.
extern int gintSelectedAppt;
// A change of a day-view item waits to be saved (the items are listed by
// diary::PendingKeys).
extern bool gblnApptChanged;
// The two parts of the series key of the appointment being created; both empty for a
// single appointment.
extern QString gstrRepeatIdBase;
extern QString gstrRepeatIdSuffix;
// The contact a new appointment is made for; 0 for none. Its name and " - ", the start of
// the new appointment's details.
extern long glngApptContactId;
extern QString gstrApptContactText;

// The main window's day view.
vb::DayView& DayView();
// The month calendar's date: the diary date.
QDate DiaryDate();

// ---- Keys and times ---------------------------------------------------------------------

// Minutes since midnight of a typed time ("09:45", "9:30pm", "24:00"): -1, with the box
// "Incorrect Time Format", for a text that is no time ("0945", "9::5", "9:60").
int TimeToInteger(const QString& strTime);
// "hh:mm" of a minute count (1440 gives 24:00).
QString TimeFromInteger(int intMinutes);
// Appends TimeFromInteger(intMinutes) to text.
void AppendTime(QString& text, int intMinutes);
// A new key: the first 30 characters of the user name followed by a random number from 1
// to 10000000 in upper-case hexadecimal. The generator is seeded once per run, so keys
// made one after another never repeat a seed.
QString GenerateTaskId(const QString& strUser);
// The words for the interval of a series key ("repeats every week"); empty for none.
QString DescribeRepeat(const QString& strRepeatId);
// True when the user holds fewer than two all-day appointments on the day. Failures are
// raised to the caller.
bool AllDaySlotFree(const QDate& datDate, const QString& strWho);
// Writes one new appointment row of a meeting participant (and its alarm when the minute
// is above 0) inside the caller's transaction; failures are raised. A generated key that is
// already stored is drawn anew.
void SaveAppointmentRecord(adodb::Connection& cn, const QString& vntKey, const QString& strWho,
                           const QString& strRepeatId, int intStart, int intEnd, const QString& strDetail,
                           const QString& strLocation, const QDate& datDate, int intReminder);
// Deletes the appointment with this key with its alarm (and takes it out of the day view),
// or with blnSeries every row of its series dated on or after it, in one transaction. False
// when nothing was deleted (told).
bool DeleteAppointment(const QString& strKeyId, bool blnSeries);

// ---- The day view ---------------------------------------------------------------------

// Reads "Intervals" and sets the day view's time slots; sets the diary calendar to today.
void SetDiaryIntervals();
// The day view's slot code and last slot start for an "Intervals" text; false for a text
// that names no interval.
bool SlotsForInterval(const QString& interval, int& slotCode, int& lastSlotStart);
// Fills the day view for the date, the view length and the users shown. False when the rows
// could not be read (told): the view still shows what it showed before. The view is emptied
// only once the rows are read, and the items whose change waits to be saved stay in it as
// they were changed.
bool LoadAppointments(const QDate& datDate);
// The diary date's day read again after a save that was written, the changes that wait in
// the view saved first: a fault of the read says that the change is stored and only the day
// could not be shown again (never that nothing was saved); the view stays as it was.
void ReloadAfterSave();
// Builds the user columns of the one-day view.
void SetColumnNumbers();
// The first column whose caption is the user or empty.
int FindColumnNumber(const QString& strWho);
// The user of a column (of the selected column while a paste runs); the current user for
// a column without caption.
QString ExtractUser(int intColumn);

// ---- Saving -----------------------------------------------------------------------------

// Writes one day-view item that a command made (a dialog's, the calendar import's, a
// paste's) for strWho: a new row (blnNew), with the series and the contact the command left
// (diary::OwnerOf), or the row of vntKey, and its alarm when intReminder is above 0, in one
// transaction: whole or not at all. (The items changed in place that wait are saved by
// CheckSaveAppt, each for its own column's user.) Once committed, the item takes its stored
// key (an outside key of diary::OutsideKeyLength characters or more is kept as it is, and a
// row stored under it already refuses the new row as a duplicate); a failed save leaves it
// as it was.
// Failures (another desktop's change included) are raised to the caller, which keeps what
// the user typed.
// alsoWrite, when given, writes what must land with the row, in the same transaction.
// A stored row is written only as `read` holds it (the stamps the road that saves it read:
// a window's, as it opened; the day view's where none is given); a row it never read is a
// conflict.
void SaveAppointment(const QString& vntKey, int intIndex, bool& blnNew, const QString& strWho, int intReminder,
                     const std::function<void(adodb::Connection&)>& alsoWrite = {},
                     const diary::RowsRead* read = nullptr);
// What a save of a day-view item wrote: a new row or an update, the stored key of the item
// at index, the row as written (its stamp and values) and its times.
struct SavedAppointment {
    bool inserted = false;
    int index = 0;
    QString key;
    bool stamped = false;
    diary::RowRead stamp;
    int start = 0;
    int end = 0;
};
// The same write on the caller's connection, inside the caller's transaction, so that many
// items land together or not at all; failures are raised, not reported. Nothing outside
// the transaction changes: once the caller has committed, TakeSavedAppointment gives the
// view's item its stored key and keeps the stamp for the next save.
// read: the stamps the road that saves read of the rows it may write (a stored row is written
// only as that road read it). importMark: what the calendar import notes of the row it
// writes (DiaryRow::importMark).
SavedAppointment SaveAppointment(adodb::Connection& cn, const QString& vntKey, int intIndex, bool blnNew,
                                 const QString& strWho, int intReminder, const diary::RowsRead& read,
                                 const QVariant& importMark = {});
void TakeSavedAppointment(const SavedAppointment& saved);
// Saves every item whose change waits, oldest first (or the selected item when a change is
// marked without its item). False when a change still waits unsaved: a save failed and has
// said why, and the caller leaves the day as it is (no close, no other file, no other day,
// view or users, no other page, no read of the day). Every road that reads the day again,
// closes the window or changes the data file asks it first.
bool CheckSaveAppt();

// ---- Removing, copying and pasting ------------------------------------------------------

void RemoveAppointment();
void CopyAppt(const QString& strMode);
void PasteAppt();

// ---- Reminders ------------------------------------------------------------------------------

void CheckRemindersDue();
void AddAlarmToList(const QString& strKeyId);
// Moves the alarm of an appointment whose start changes, to its new day and user. True
// when the appointment still has an alarm afterwards.
bool ChangeAlarm(const QString& strKeyId, int intNewStart, int intOldStart, const QDate& datDate, const QString& strWho);
void DeleteAlarm(const QString& strKeyId);
// The same inside the caller's transaction; failures are raised. True when there was one.
bool DeleteAlarm(adodb::Connection& cn, const QString& strKeyId);
void CreateNewReminder(const QString& strKeyId, int intTime, const QDate& datDate, const QString& strWho);
// Forgets the alarms waiting to be answered (a new run starts without them).
void ClearPendingAlarms();
int PendingAlarmCount();

// ---- The day view's events ------------------------------------------------------------------

// Connects the day view's events to the diary's handlers.
void ConnectDayViewEvents(vb::DayView& view);
// The end-of-edit handling of an item (also run before the week view hides the day view).
void ctAppt_AppEditEnd(int index);

} // namespace qv
