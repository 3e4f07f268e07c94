// The contacts list of the company record page: the main-contact tick, the double-click
// that opens the contact dialog, the pop-up menu, the list's font, and removing a contact;
// the tidy of contacts that belong to no company.
#include "companyrecord.h"
#include "contacts.h"
#include "recordwindow.h"

#include "dialogs/recorddialogs.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/sentsave.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"

#include <QDateTime>
#include <QLineEdit>

using namespace qv;
using namespace qv::rec;

namespace {

void procedureError(const vb::VbError& e, const char* procedure)
{
    // A failure that TellDataFault has already shown gets no second box.
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure %3").arg(e.number()).arg(e.description(),
                                                                                  QString::fromLatin1(procedure)),
               vb::vbOKOnly);
}

} // namespace

namespace qv {

// Errors are reported here and not raised, so ctContacts_CheckClick carries on to its refill after
// a failed save as well.
void ChangeMainContact(long lngContactId, bool blnMain)
{
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // A save of the contact's mark: one whose answer was lost is met by the next tick of it.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("CompanyContacts %1 main").arg(lngContactId)), [&] {
            adodb::Transaction transaction(cn);
            // The flag and its stamp change in one statement, so neither is stored without the
            // other. True is written as -1, not 1; the column names go through the back end's
            // quoting and the values are bound as parameters.
            cn.execute(QStringLiteral("UPDATE CompanyContacts SET %1 = ?, %2 = ? WHERE %3 = ?")
                           .arg(cn.dialect().quoteIdent(QStringLiteral("MainContact")),
                                cn.dialect().quoteIdent(QStringLiteral("DTG")),
                                cn.dialect().quoteIdent(QStringLiteral("ContactId"))),
                       {blnMain ? -1 : 0, vb::Now(), qlonglong(lngContactId)});
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        procedureError(e, "ChangeMainContact of Module dbCode");
    }
}

void TidyContacts()
{
    try {
        // No user's entry: contacts whose company is gone.
        const adodb::WriteOffTheSaveRoad repair("the removal of contacts whose company is gone");
        // Has to be declared before the DELETE and stay in scope until it has run.
        adodb::Connection cn;
        OpenDataConnection(cn);
        // Only a Null CompanyId counts; a row that still holds a number there is kept, whatever it
        // refers to.
        cn.execute(QStringLiteral("DELETE FROM CompanyContacts WHERE CompanyId Is Null"));
    } catch (const vb::VbError& e) {
        procedureError(e, "TidyContacts of Module modDataCode");
    }
}

// Keeps at least one contact ticked as main, stores the new state, then rebuilds the list from the
// data. Ticking one contact does not untick the others, so several can be main together.
void ctContacts_CheckClick(int row, int column, int state)
{
    vb::GridList& list = *window().ctContacts;
    bool store = true;
    // The loop counts on the list already showing the new state. If A alone was ticked and is
    // unticked, no tick is found and the change is refused; if B is ticked too, the loop finds it
    // and 0 is stored for A.
    if (state == 0) {
        bool anyTicked = false;
        for (int r = 0; r < list.RowCount() && !anyTicked; ++r)
            anyTicked = list.CheckState(r, column) == 1;
        if (!anyTicked) {
            vb::MsgBox(QStringLiteral("This is not possible. You need to have at least one person nominated as a ")
                           + (gstrTermMain + u' ' + gstrTermContact).toLower() + u'!',
                       vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Action Cancelled"));
            list.setCheckState(row, column, 1);
            store = false;
        }
    }
    if (store)
        ChangeMainContact(ContactKey(list.RowData(row)).toLong(), state != 0);
    // The clicked row's key must be read before this, as the rows are gone afterwards.
    // SelectContactsData leaves the rows alone when there is no current company, so the clearing
    // cannot be left to it.
    list.ClearRows();
    SelectContactsData();
}

void ctContacts_ItemDblClick(int row)
{
    frmCompanies& w = window();
    if (w.txtCompanyId->text().isEmpty()) {
        vb::MsgBox(QStringLiteral("Enter some ") + gstrTermRecord.toLower() + QStringLiteral(" or ")
                       + gstrTermAddress.toLower() + QStringLiteral(" details first"),
                   vb::vbExclamation, QStringLiteral("No Details Entered"));
        return;
    }
    // Row -1 gives an empty key, for a new contact; any other row gives the ContactId cut from its
    // data text.
    ShowContactDialog(row == -1 ? QString() : ContactKey(w.ctContacts->RowData(row)));
    SelectContactsData();
}

void ctContacts_ItemRightClick(int row)
{
    frmCompanies& w = window();
    // Set before the menu opens, so that the clicked row is already known when a command is
    // chosen.
    w.mintContactsListPosition = row;
    w.barMenu->band(QStringLiteral("miEMail")).popUp();
}

void ctContacts_RestoreFont()
{
    RestoreListFont(*window().ctContacts);
}

void RestoreListFont(vb::GridList& list)
{
    QFont font = list.ListFont();
    // Leaves a list that is already right untouched. Qt returns -1 for a font sized in pixels, so
    // such a font is set to 9 points too; its family and style are kept.
    if (font.pointSize() == 9)
        return;
    font.setPointSize(9);
    list.setListFont(font);
}

// The window is the context object of each connection, so Qt drops them when either the list or
// the window is destroyed. A second call would make every handler run twice per event.
void ConnectContactsList(frmCompanies& w)
{
    vb::GridList* list = w.ctContacts;
    QObject::connect(list, &vb::GridList::CheckClick, &w, &ctContacts_CheckClick);
    QObject::connect(list, &vb::GridList::ItemDblClick, &w, &ctContacts_ItemDblClick);
    QObject::connect(list, &vb::GridList::ItemRightClick, &w, &ctContacts_ItemRightClick);
    QObject::connect(list, &vb::GridList::RestoreFont, &w, &ctContacts_RestoreFont);
}

} // namespace qv

void frmCompanies::RemoveContact(bool blnNoConfirm)
{
    const int row = ctContacts->SelectedRow();
    if (row == -1) {
        // A caller that wants no questions gets no offer to delete the company either: without a
        // selected row nothing happens.
        if (blnNoConfirm)
            return;
        if (vb::MsgBox(QStringLiteral("Do you want to delete the whole ") + gstrTermRecord.toLower()
                           + QStringLiteral(" together with any ") + gstrTermContacts.toLower()
                           + QStringLiteral("? If not you need to select a specific contact to delete first."),
                       vb::vbQuestion | vb::vbOKCancel,
                       QStringLiteral("Delete ") + gstrTermRecord + QStringLiteral(" or a ") + gstrTermContact)
            == vb::vbOK)
            RemoveCompany(false);
        return;
    }
    // The question is skipped when blnNoConfirm is set; otherwise any answer but Yes leaves the
    // contact in place.
    if (!blnNoConfirm
        && vb::MsgBox(QStringLiteral("Are you sure you want to delete ") + ctContacts->CellText(row, 2)
                          + QStringLiteral(" from ") + fieldText(1) + u'?',
                      vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm Delete"))
               != vb::vbYes)
        return;
    try {
        const QString key = ContactKey(ctContacts->RowData(row));
        // The company comes from the list's current row, and the deletion must match it as well as
        // the ContactId, so a contact of another company is not touched.
        const QVariant company = datPrimaryRS->Recordset().fields(QStringLiteral("CompanyId")).value();
        // The journal entry and the deletion land together: a refused deletion leaves no
        // entry that would delete the contact at the back end on reconnection.
        deleteRow(QStringLiteral("SELECT * FROM CompanyContacts WHERE CompanyId = ? AND ContactId = ?"),
                  {company, key.toLongLong()}, QStringLiteral("CompanyContacts"), QStringLiteral("ContactId"), key);
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure RemoveContact of Form frmCompanies")
                       .arg(e.number())
                       .arg(e.description()),
                   vb::vbOKOnly);
        // Leaves without a refill, so the rows stay as they were after a failed deletion.
        return;
    }
    SelectContactsData();
}
