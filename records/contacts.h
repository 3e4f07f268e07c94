#pragma once
// The lists of the current company and what the user does on its contacts: the fillers of
// the contacts, calls and requests lists with their detail rows, the main-contact tick,
// the contacts list's double-click, pop-up and font, removing a contact, the tidy of
// contacts without a company, moving a contact (frmCompanies::MoveContact), the duplicate
// finder and the bulk delete of the filtered companies.
//
// A list row is one text of cells joined by ";"; a contacts row's data text is its
// ContactId, "#@#@#" and its e-mail address, a call's or request's its key.

#include <QString>

class frmCompanies;

namespace vb {
class GridList;
}

namespace qv {

// The separator of the two values of a row's data text.
inline const QString RowDataSeparator = QStringLiteral("#@#@#");

// The part of a contacts row's data text before the separator (the ContactId) and after
// it (the e-mail address).
QString ContactKey(const QString& rowData);
QString ContactAddress(const QString& rowData);

// ---- The fillers: each reads the company of txtCompanyId afresh ----------------------------

// With no current company the contacts list keeps its rows; the calls and requests lists
// are emptied. A failure whose description speaks of a disk or network error ends the
// program after its message; any other is reported and ends the fill.
void SelectContactsData();
void ShowCallsData();
void ShowRequestsData();
// Expands or collapses every row of the list as its show-extras box says.
void ShowContactExtraRows();
void ShowCallExtraRows();
void ShowRequestExtraRows();

// The height of a detail of `lines` extra lines: 13 for each above 15, at most 32767.
int DetailHeight(long lines);

// ---- Contacts ------------------------------------------------------------------------------

// Stores the main-contact flag (-1/0) and a new stamp of one contact.
void ChangeMainContact(long lngContactId, bool blnMain);
// Deletes every contact that belongs to no company.
void TidyContacts();

// The contacts list's events.
void ctContacts_CheckClick(int row, int column, int state);
void ctContacts_ItemDblClick(int row);
void ctContacts_ItemRightClick(int row);
void ctContacts_RestoreFont();
// The font size the lists' detail heights are reckoned in (9 points), set again on a list.
void RestoreListFont(vb::GridList& list);

// Ends a contact move under way (or none): the move tool's caption back, the cancel tool
// hidden, nothing moved.
void EndContactMove();

// Connects the contacts list to its handlers; called once, by the window's construction.
void ConnectContactsList(frmCompanies& w);

// ---- Bulk tools ----------------------------------------------------------------------------

// Narrows the company list to the companies whose name is stored more than once.
void FindDups();
// Deletes every company of the company list after two questions: 2 declined, 1 every row
// deleted, 0 not every row deleted, 3 nothing deleted for a failure of the data, told.
short DeleteFilteredRecords();

} // namespace qv
