#pragma once
// The diary page's side panel (the task list `ctTasks` or the calls-due list `ctCalls`,
// chosen by `optShow`, with `chkShowExtra` opening their extra lines), the task store and
// the task commands of the main window, and the Summary page's three lists (today's
// appointments of the current user, the calls due today and the calls overdue).
//
// Every procedure opens its own connection and closes it before it returns, shows its own
// boxes and returns normally. Names, keys and typed texts reach the statements as bound
// values; every write of a task stamps DTG; a task deletion and its journal row on the
// offline copy land in one transaction.

#include <QDate>
#include <QString>

class frmCompanies;

namespace vb {
class VbError;
}

namespace qv {

// True only while ShowTasksOrCalls chooses an `optShow` button: the option handlers then
// do nothing.
extern bool gblnSettingShowOption;

// ---- Tasks ----------------------------------------------------------------------------------

// Fills `ctTasks` with the tasks of the users the diary shows (gintDisplayOptions), by
// priority; the details open when "ShowExtras" is "1".
void LoadTasks();
// Writes a task: mode "new" inserts it under strKey (a key another row holds already is
// drawn anew from the current user's name), any other mode updates the row of strKey, if
// there is one. Returns the key the row is stored under; empty when nothing was written
// because another desktop changed it meanwhile (told, and the list shows the other change).
// Every other failure is raised, a row another desktop deleted meanwhile among them
// (NoCurrentRecord): the caller keeps what was typed.
QString SaveTask(const QString& strItem, const QString& strExtra, const QString& strWho, const QString& strPriority,
                 int intAgreed, int intCompleted, const QString& strKey, const QString& strMode);
// The box of a task's save that failed ("Error Saving Task"; a user removed meanwhile as
// "Diary User Removed", the task deleted meanwhile as "No Task").
void ReportTaskSaveError(const vb::VbError& e);
// Deletes the task of strKey (journalled on the offline copy) and removes the list's
// selected row.
void DeleteTask(const QString& strKey);
// Stores "ShowExtras" and opens or closes the detail of every task row.
void SetShowExtras(bool blnShow);
// The main window's task commands: add a task in the task dialog; delete the selected one
// after asking.
void CreateTask();
void RemoveTask();

// ---- Calls due and the panel -----------------------------------------------------------------

// Fills `ctCalls` with the contacts whose next call is due today or earlier, for the users
// the diary shows, then the Summary page's call lists.
void LoadCallsInDiary();
// Stores "ShowReasons" and opens or closes the reason under every call row.
void SetShowReasons(bool blnShow);
// Puts the panel into the state "ShowTasks" asks for ("0" the tasks, anything else the
// calls due) and fills that list.
void ShowTasksOrCalls();

// ---- The Summary page --------------------------------------------------------------------------

// Fills the calls due today and the calls overdue of the current user and of nobody.
void LoadCallsInSummary();
// Fills the current user's appointments of the day: all-day ones first, then by start time.
void FillAppointmentSummary(const QDate& datDate);

// Connects the side panel's controls (`optShow`, `chkShowExtra`, `ctTasks`, `ctCalls`) to
// their handlers.
void ConnectSideLists(frmCompanies& w);

} // namespace qv
