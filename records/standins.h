#pragma once
// What the company record calls of work that is built apart from it, and the procedures of
// the record module that other work of the program builds: the contacts of a company
// (SelectContactsData, ShowContactExtraRows), the calls and requests lists, the duplicate
// finder, the bulk delete, the tidy of contacts without a company; the main window's
// contact commands (PrepareListSelectedIDs, MailingContactsCount, MailingContactsPosition)
// and sales list; the diary's side lists; the record dialogs and the editors of the lookup
// lists and user fields. The main window's own members MoveContact, RemoveContact and
// ClearLastMailedField are defined with these.
//
// STAND IN until each is built: every procedure here has the name and arguments its callers
// use and does only what is written beside it. Each part, when it is built, replaces its
// own procedures here by its own.

#include <QString>

namespace vb {
class GridList;
}

namespace qv {

// ---- Contacts, calls and requests of the current company ------------------------------------
// Fills the contacts list with the current company's contacts (name and job title, the
// main-contact tick, and "ContactId#@#@#EMailName" as each row's data).
void SelectContactsData();
// Shows or hides the detail row of every contacts row by "Show extra details of contacts".
void ShowContactExtraRows();
// Empty the calls and requests lists.
void ShowCallsData();
void ShowRequestsData();

// ---- Bulk tools ----------------------------------------------------------------------------
void FindDups();                  // nothing
void TidyContacts();              // nothing
short DeleteFilteredRecords();    // nothing; 2 (declined)

// ---- The main window's contact commands and sales list -----------------------------------------
// The keys of the selected rows of a list joined by ", " (for contacts the row data before
// "#@#@#"); "" when none is selected.
QString PrepareListSelectedIDs(const vb::GridList& list);
// The number of ticked contacts rows, and the first ticked row.
short MailingContactsCount();
short MailingContactsPosition();
// The sales list's double-click for a row (-1: a new sale): refused on the offline copy,
// otherwise the sale dialog (frmNewSales), then the sales list is filled again.
void ctSales_ItemDblClick(int row);

// ---- The diary's side lists ----------------------------------------------------------------------
void LoadTasks();                 // nothing
void LoadCallsInDiary();          // nothing

// ---- Dialogs -------------------------------------------------------------------------------------
// A dialog of that name ("frmNewCall", "frmNewRequest", "frmNewMail", "frmNewContact",
// "frmNewSales", "frmAppointmentType", "frmDeleteMailShots") shown modally with only its
// Close button ("cmdClose"); it saves nothing.
void ShowDialogStandIn(const QString& name);
// "Delete Options" (frmDeleteMailShotOptions): its Continue with "optAll" chosen sets the
// main window's Tag to "AllMail"; with "optSingle" it deletes nothing.
void ShowDeleteMailShotOptions();
// The category, status and user-field editors (frmCategory, frmStatus, frmUserFieldNew),
// each with only its Close button: closing re-binds the lookup lists (PopulateStatus) or
// the user fields (CheckExtras) and arms the main window's refresh timer.
void ShowCategoryEditor();
void ShowStatusEditor();
void ShowUserFieldEditor();

} // namespace qv
