#pragma once
// The report, label and calls-due commands of the main window's Print menu. Each saves the
// company record being edited (unless the diary page is shown), puts its report's scope into
// the hand-off values (`gstrReportFilter`, `gstrReportSubFilter`), lets the person choose
// order and detail in `frmReportOptions` and then shows its report preview modally.

namespace qv {

// Saves the company record through the main window unless its diary page is shown; the
// result is not looked at.
void SaveRecordUnlessDiary();

void mnuPrintAllCompanies();
void mnuPrintCurrentCompany();
void mnuPrintAllContacts();
void mnuPrintCurrentCompanyContacts();
void mnuPrintSelectedContacts();
void mnuPrintAllCalls();
void mnuPrintCallsActioned();
void mnuPrintCallsNotActioned();
void mnuPrintInboundCalls();
void mnuPrintOutboundCalls();
void mnuPrintCurrentCompanyCalls();
void mnuPrintSelectedCalls();
void mnuPrintAllRequests();
void mnuPrintRequestsActioned();
void mnuPrintRequestsNotActioned();
void mnuPrintCurrentCompanyRequests();
void mnuPrintSelectedRequests();
void mnuPrintAllLabels();
void mnuPrintCurrentCompanyLabels();
void mnuSchedule();

} // namespace qv
