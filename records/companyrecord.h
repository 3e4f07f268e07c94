#pragma once
// The company record of the main window: the record page bound to the company list
// `datPrimaryRS`, its change detection and last-change stamp, saving with the detection of
// editing conflicts, adding a company and its reference, the navigation buttons and the
// re-reads of the list, the add and delete commands by page, the removal of companies and
// their records, the user-defined fields, the field checks, lookup lists and controls of
// the page, and the last-viewed history.
//
// The main window's own methods among them (SaveRecordData, RefreshNetwork, UndoChanges,
// ProcessAddNew, ProcessDelete, CopyAddress, datPrimaryRS_MoveComplete) are declared with
// frmCompanies and defined here; the others are procedures of the record module. They all
// work on the one main window, frmCompanies::instance().

#include "mainwindow/contactcommands.h"
#include "records/contacts.h"

#include <QString>

class frmCompanies;
namespace adodb {
class Connection;
}
namespace vb {
class DataRecordset;
}

namespace qv {

// ---- The record page ---------------------------------------------------------------------

// Connects the record page's controls to the handlers below: the list's notifications, the
// navigation buttons, the checks that run when the focus leaves a box, the double-clicks
// and first keystrokes, the combos, the layout box, the user-field boxes and their button,
// and the refresh timer. Called once, by the window's construction.
void ConnectRecordPage(frmCompanies& w);

// True when the current row has a change the user could have made on the record page or in
// its user-field boxes. blnNotes becomes True (never back to False) when the back end is a
// server and the notes are among the changes. A failure of the data itself (the row could
// not be read) is raised to the caller.
bool CheckRecordChanged(bool& blnNotes);
// Stamps the company's last change (DTG) with the current date and time, in the transaction
// of the row's own write (the company list's write, on its connection): a stamp is written
// only with the row, and a failure of either writes neither.
void StampCompanyWrite(adodb::Connection& cn, vb::DataRecordset& rs);
// The company list's errors.
void datPrimaryRS_Error(long Number, const QString& Description, bool* fCancelDisplay);

// ---- Adding a company ----------------------------------------------------------------------

// Starts a new company row (switching a search off after the user agrees).
void AddNewRecord();
// Commits the new row at its first keystroke, so that it has its CompanyId, and gives it
// that key as its reference when it has none.
void ShowReference();

// ---- Navigation and refresh ------------------------------------------------------------------

// The navigation buttons: 0 first, 1 previous, 2 next, 3 last.
void cmdNavigate_Click(int Index);
// Re-reads the status list, the company list (keeping the current company) and the
// user-field captions, after the lookup and user-field editors have closed.
void RefreshForm();

// ---- Removing companies and their records ----------------------------------------------------

void RemoveCompany(bool blnNoConfirm);
// These raise their errors to ProcessDelete, which reports them.
void RemoveCall();
void RemoveRequest();
void RemoveMailShot();
void RemoveSale();

// ---- User-defined fields ---------------------------------------------------------------------

// Binds and shows one label and box pair on the extra-fields page for each FieldList entry.
// `listJustRead`: the company list was read a moment ago (the window's load), so the
// current company is read again rather than the whole list.
void CheckExtras(bool listJustRead);
void CheckExtras();
// Shows the captions again without binding.
void DisplayExtraFields();
// Lays the record page out for an empty company list.
void HideFields();
void txtUserDefined_Validate(int Index, bool& Cancel);
void cmdAdjust_Click(int Index);

// ---- Field checks, lookup lists and controls -------------------------------------------------

void txtFields_Validate(int Index, bool& Cancel);
void txtFields_DblClick(int Index);
void txtFields_KeyPress(int Index);
void picGo_Click();
void cboCategory_DblClick();
void cboStatus_DblClick();
void cboCategory_Validate(bool& Cancel);
void cboStatus_Validate(bool& Cancel);
void chkIndiComp_Click();
void chkShowContactExtras_Click();
// Re-binds the status and category lists to their lookup tables.
void PopulateStatus();
void tmrRefresh_Timer();
// The answer of the website check for a text: empty when it passes.
QString WebsiteProblem(const QString& website);
// The address block that CopyAddress puts on the clipboard, every line ended by CR LF.
QString AddressBlock();

// ---- Last-viewed history ---------------------------------------------------------------------

void AddToTopLastViewedRecord(long lngCompanyId, const QString& caption);
void DeleteLastViewedRecord(long lngCompanyId);
void ShowLastViewedRecordList();
void GoToLastViewedRecord(short intIndex);

} // namespace qv
