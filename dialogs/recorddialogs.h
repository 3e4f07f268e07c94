#pragma once
// The record dialogs of the current company: a call, a request, a sale or a contact,
// added (an empty key) or edited (its key), each shown modally and released when it
// closes. The callers refill their lists afterwards (a new contact refills its list itself).

#include <QString>

namespace qv {

void ShowCallDialog(const QString& tag = QString());       // frmNewCall
void ShowRequestDialog(const QString& tag = QString());    // frmNewRequest
void ShowSaleDialog(const QString& tag = QString());       // frmNewSales
void ShowContactDialog(const QString& tag = QString());    // frmNewContact

// The dialog of that window name ("frmNewCall", "frmNewRequest", "frmNewSales",
// "frmNewContact", "frmNewMail", "frmMailingCampaign", "frmDeleteMailShots") for the key in tag; false for a window that is not one of them.
bool ShowRecordDialog(const QString& window, const QString& tag);

} // namespace qv
