#pragma once
// The diary log-on: settles, once per start, the sort order of the company list and the
// current diary user, and on first use asks who the user is.

#include <QString>

namespace qv {

// Reads the per-user "SortOrder" (writing "CompanyId" when missing) into gstrSortOrder
// and "DiaryUser" into gstrCurrentUser, checks the user against DiaryUsers and sets the
// main window's current-user tool tip, which loads the main window. With no "DiaryUser"
// it explains the diary and shows the options dialog on its diary page until a user is
// stored. A settings file that cannot be written is created once; a second failure stops
// the program ("Program Halted"). Failures of its own repairs pass to the caller.
void CheckLogon();

// The name that is to be the current user: strUser when DiaryUsers lists it exactly,
// otherwise the first listed user (stored as "DiaryUser", with the "User Changed" box).
// With no diary user at all it shows the options dialog and returns the user chosen
// there. Any other failure is reported and gives the empty text.
QString CheckValidUser(QString& strUser);

} // namespace qv
