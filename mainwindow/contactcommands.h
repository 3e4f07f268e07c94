#pragma once
// The commands of the contacts list's pop-up menu (add, edit, delete, move, cancel a move,
// e-mail), the main window's readings of the contacts list's ticks and selection, and the
// keys of the selected rows of the contacts, calls or requests list.

#include <QString>

namespace vb {
class GridList;
}

namespace qv {

void mnuAddNewContact();
void mnuEditContactDetails();
void mnuDeleteContact();
void mnuMoveContact();
void mnuCancelContactMove();
void mnuSendContactEMail();

// The number of contacts rows whose main-contact box is ticked.
short MailingContactsCount();
// The first of them, from 0; -1 when no box is ticked.
short MailingContactsPosition();
// True when exactly one contacts row is selected.
bool MailingContactsSelected();

// The keys of the selected rows of ctContacts (the ContactId before "#@#@#"),
// ctCallDetails or ctRequestDetails, in row order, joined by ", "; "" for none or for a
// list of another name.
QString PrepareListSelectedIDs(const vb::GridList& list);

} // namespace qv
