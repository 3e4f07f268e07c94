#pragma once
// What the company record calls of work that is built apart from it: the editors of the
// lookup lists and user fields.
//
// STAND IN until each is built: every procedure here has the name and arguments its callers
// use and does only what is written beside it. Each part, when it is built, replaces its
// own procedures here by its own.

#include <QString>

namespace vb {
class GridList;
}

namespace qv {

// ---- The lookup-list and user-field editors -------------------------------------------------------
// The category, status and user-field editors (frmCategory, frmStatus, frmUserFieldNew),
// each with only its Close button: closing re-binds the lookup lists (PopulateStatus) or
// the user fields (CheckExtras) and arms the main window's refresh timer.
void ShowCategoryEditor();
void ShowStatusEditor();
void ShowUserFieldEditor();

} // namespace qv
