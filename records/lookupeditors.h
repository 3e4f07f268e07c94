#pragma once
// The editors of the lookup lists and user fields, as the company record opens them.

namespace qv {

// The category, status and user-field editors (frmCategory, frmStatus, frmUserFieldNew),
// shown modally over the main window; each re-binds the record page's lookup lists
// (PopulateStatus) or user fields (CheckExtras) and arms its refresh timer when it closes.
void ShowCategoryEditor();
void ShowStatusEditor();
void ShowUserFieldEditor();

} // namespace qv
