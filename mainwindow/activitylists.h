#pragma once
// What the calls, mail-shot, requests and sales lists of the main window do: the ticks of
// calls and requests written straight to the data, the double-clicks that open the record
// dialogs, the buttons that delete a company's actioned calls or requests, the notes boxes,
// the sales list's sort cycle and the lists' font.

class frmCompanies;

namespace qv {

void ctCallDetails_CheckClick(int row, int column, int value);
void ctRequestDetails_CheckClick(int row, int column, int value);
void ctCallDetails_ItemDblClick(int row);
void ctRequestDetails_ItemDblClick(int row);
void ctMailShots_ItemDblClick(int row);
// For a row, or -1 for a new sale (also the sales page's Add New).
void ctSales_ItemDblClick(int row);
void cmdCallsDeleteActioned_Click();
void cmdRQSDeleteActioned_Click();
void chkShowCallDetailExtras_Click();
void chkShowRequestDetailExtras_Click();
void chkSale_Click();
void cmdSort_Click();
void lblSale_DblClick();

// Connects the four pages' lists and controls to their handlers.
void ConnectActivityLists(frmCompanies& w);

} // namespace qv
