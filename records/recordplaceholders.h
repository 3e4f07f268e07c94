#pragma once
// The company record's procedures that the main window calls by name: the page-list
// fillers, the user-defined fields, the lookup lists, the last-viewed history, the
// duplicate finder, the bulk delete and the tidy of contacts without a company. The
// company record's methods of the main window (SaveRecordData, RefreshNetwork,
// UndoChanges, ProcessAddNew, ProcessDelete and the others declared with frmCompanies)
// are defined beside them, in recordplaceholders.cpp.
//
// STANDS IN until the company record is built: each does only what is written beside it.
// The company record replaces this file and its .cpp with its own.

#include <QString>

namespace qv {

// Fills the contacts list with the current company's contacts (name and job title, the
// main-contact tick, and "ContactId#@#@#EMailName" as each row's data).
void SelectContactsData();
// Empty the calls and requests lists.
void ShowCallsData();
void ShowRequestsData();
// Hides the company page's fields and shows the no-records note.
void HideFields();
// Shows one user-field box, with its name as the label, for each entry of FieldList.
void CheckExtras();
// Nothing: the status and category lists stay as designed.
void PopulateStatus();
// The last-viewed history: the five items "miLast1" to "miLast5" of band "miLastViewed"
// hold a company's key as their value and its label as their caption.
void AddToTopLastViewedRecord(long lngCompanyId, const QString& caption);
void GoToLastViewedRecord(short intIndex);
// Nothing.
void FindDups();
void TidyContacts();
// Nothing; 2 (declined).
short DeleteFilteredRecords();

} // namespace qv
