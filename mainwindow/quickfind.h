#pragma once
// The summary page's quick-find: the 28 letter labels (A to Z, "0-9", "All"), the two
// modes (companies, contacts) and the result list; and what the page's lists do on a
// double-click.

class frmCompanies;

namespace qv {

// Fills the quick-find list for a letter index (0-25 A to Z, 26 digits and blanks, 27 all)
// in the current mode; -1 stands for the last index, which is written back.
void CreateAlphabetList(int& index);
// The letter labels' tool tips for the current mode.
void FillQuickFindButtons();

void lblAlpha_Click(int index);
void optCompanies_Click(int index);
void ctQuickList_DblClick();
void ctQuickList_KeyPress();
void ctQuickList_KeyDown(int keyCode, int shift);
void ctTodayCallSum_DblClick();
void ctOverdueCallSum_DblClick();
void ctApptSum_DblClick();

// Connects the page's labels, mode buttons and lists to their handlers.
void ConnectSummaryPage(frmCompanies& w);

} // namespace qv
