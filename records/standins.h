#pragma once
// What the company record calls of work that is built apart from it: the diary's side lists, the record dialogs and the editors of the lookup
// lists and user fields.
//
// STAND IN until each is built: every procedure here has the name and arguments its callers
// use and does only what is written beside it. Each part, when it is built, replaces its
// own procedures here by its own.

#include <QString>

namespace vb {
class GridList;
}

namespace qv {

// ---- The diary's side lists ----------------------------------------------------------------------
void LoadTasks();                 // nothing
void LoadCallsInDiary();          // nothing

// ---- Dialogs -------------------------------------------------------------------------------------
// The record and mail-shot dialogs open for real; any other of that name ("frmAllDay",
// "frmSingleAppt", "frmAppointmentType") is shown modally with only its Close button
// ("cmdClose") and saves nothing. `tag` is the dialog's "Tag" property: the key
// of the record to edit, empty for a new one.
void ShowDialogStandIn(const QString& name, const QString& tag = QString());
// The category, status and user-field editors (frmCategory, frmStatus, frmUserFieldNew),
// each with only its Close button: closing re-binds the lookup lists (PopulateStatus) or
// the user fields (CheckExtras) and arms the main window's refresh timer.
void ShowCategoryEditor();
void ShowStatusEditor();
void ShowUserFieldEditor();

} // namespace qv
