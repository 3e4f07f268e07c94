/*
 * Carries out the contacts list's menu commands on the one main window and reads that list's ticks
 * and selected rows. Editing and e-mailing take their row from the window's
 * mintContactsListPosition, while deleting and moving are handed on to the window or to
 * EndContactMove. Adding and editing stop with a message when no company is shown. The readings
 * walk the rows afresh at each call and keep nothing between calls.
 */
#include "contactcommands.h"

#include "frmcompanies.h"

#include "dialogs/recorddialogs.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "records/contacts.h"
#include "startup/links.h"
#include "startup/regioninfo.h"

#include <QLineEdit>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// No company is shown: there is nobody to add a contact to.
bool noCompany()
{
    if (!mainWindow().txtCompanyId->text().isEmpty())
        return false;
    vb::MsgBox(QStringLiteral("Enter some ") + gstrTermRecord.toLower() + QStringLiteral(" or ")
                   + gstrTermAddress.toLower() + QStringLiteral(" details first"),
               vb::vbExclamation | vb::vbOKOnly, QStringLiteral("No Details Entered"));
    return true;
}

void errorBox(const vb::VbError& e, const char* where)
{
    // A true result ends the handling here, so the user does not get the general message as well.
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + u' ' + e.description() + QStringLiteral(" in procedure ")
                   + QString::fromLatin1(where),
               vb::vbOKOnly);
}

} // namespace

void mnuAddNewContact()
{
    frmCompanies& w = mainWindow();
    // The selection is dropped before the company check, so it is gone even when the command then
    // stops.
    w.ctContacts->setSelectedRow(-1);
    if (noCompany())
        return;
    // The contact dialog fills the list again itself when it saves.
    ShowContactDialog();
}

void mnuEditContactDetails()
{
    frmCompanies& w = mainWindow();
    if (noCompany())
        return;
    const int row = w.mintContactsListPosition;
    // Position -1 means no row, and the dialog then gets an empty key; otherwise the key is cut
    // out of the row's data.
    ShowContactDialog(row == -1 ? QString() : ContactKey(w.ctContacts->RowData(row)));
    SelectContactsData();
}

void mnuDeleteContact()
{
    mainWindow().RemoveContact(false);
}

void mnuMoveContact()
{
    mainWindow().MoveContact();
}

void mnuCancelContactMove()
{
    EndContactMove();
}

void mnuSendContactEMail()
{
    frmCompanies& w = mainWindow();
    try {
        const QString address = ContactAddress(w.ctContacts->RowData(w.mintContactsListPosition));
        if (!address.isEmpty())
            SendEmail(address);
        else
            vb::MsgBox(QStringLiteral("There is no email address for this contact"), vb::vbInformation | vb::vbOKOnly,
                       QStringLiteral("Missing Address"));
        // Reset after sending and after the missing-address message alike; a VbError skips this
        // line, so the position then keeps its row.
        w.mintContactsListPosition = -1;
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QStringLiteral("This feature does not appear to work on your computer. ")
                       + QStringLiteral("This is normally due to not having Microsoft Internet Explorer installed."),
                   vb::vbInformation | vb::vbOKOnly, QStringLiteral("Double-click for Email Form"));
    }
}

short MailingContactsCount()
{
    const vb::GridList& list = *mainWindow().ctContacts;
    short n = 0;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.CheckState(row, 1) == 1)
            ++n;
    return n;
}

short MailingContactsPosition()
{
    const vb::GridList& list = *mainWindow().ctContacts;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.CheckState(row, 1) == 1)
            return short(row);
    return -1;
}

bool MailingContactsSelected()
{
    const vb::GridList& list = *mainWindow().ctContacts;
    int n = 0;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.ListSelect(row))
            ++n;
    // Two selected rows give n = 2 and so false, as does no selection.
    return n == 1;
}

QString PrepareListSelectedIDs(const vb::GridList& list)
{
    const QString name = list.objectName();
    // The list is recognised by its object name, so renaming one of these controls in the design
    // would make this return an empty string.
    const bool contacts = name == QLatin1String("ctContacts");
    if (!contacts && name != QLatin1String("ctCallDetails") && name != QLatin1String("ctRequestDetails"))
        return QString();
    QStringList keys;
    try {
        // Selected contacts go through ContactKey because their cargo holds more than the key; the
        // other lists' cargo is used whole. Keys 4 and 9 give "4, 9".
        for (int row = 0; row < list.ListCount(); ++row)
            if (list.ListSelect(row))
                keys << (contacts ? ContactKey(list.ListCargo(row)) : list.ListCargo(row));
    } catch (const vb::VbError& e) {
        errorBox(e, "PrepareListSelectedIDs of Module modMenusAndTools");
        // A fault in one row discards the keys already gathered, so a caller does not act on part
        // of the selection.
        return QString();
    }
    return keys.join(QStringLiteral(", "));
}

} // namespace qv
