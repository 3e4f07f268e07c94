// Moving a contact to another company in two steps: the first, on the old company, notes
// the contact and where it worked; the second, on the new company, gives the contact row
// the new company, its telephone and fax numbers, the old details in its notes, no e-mail
// address and no main-contact flag, and a new last-change stamp so that a move made on the
// offline copy is merged like any other change.
#include "companyrecord.h"
#include "contacts.h"
#include "recordwindow.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/sentsave.h"
#include "platform/menubar.h"
#include "startup/regioninfo.h"

#include <QDateTime>

using namespace qv;
using namespace qv::rec;

namespace {

QString mstrMoveFromCompany;

vb::MenuTool& moveTool()
{
    return window().tool(QStringLiteral("miEMail"), QStringLiteral("miMoveContactCompany"));
}

QVariant current(const char* field)
{
    return window().datPrimaryRS->Recordset().fields(QString::fromLatin1(field)).value();
}

QString valueText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The old company's details that go into the moved contact's notes.
QString movedNotes(const QString& notes, const QString& phone, const QString& fax, const QString& email)
{
    QString block;
    if (!phone.isEmpty())
        block += QStringLiteral("Tel: ") + phone + CrLf;
    if (!fax.isEmpty())
        block += QStringLiteral("Fax: ") + fax + CrLf;
    if (!email.isEmpty())
        block += QStringLiteral("EMail: ") + email;
    // Blanks are trimmed at both ends; the line breaks stay.
    while (block.startsWith(u' '))
        block.remove(0, 1);
    while (block.endsWith(u' '))
        block.chop(1);
    const QString used = QStringLiteral("Used to work at ") + mstrMoveFromCompany + CrLf + block;
    return notes.isEmpty() ? used : notes + CrLf + used;
}

void firstStep(frmCompanies& w)
{
    const int row = w.mintContactsListPosition;
    const QString name = w.ctContacts->CellText(row, 2);
    if (name.isEmpty()) {
        vb::MsgBox(QStringLiteral("You need to point at the contact you want to move, before displaying the shortcut menu"),
                   vb::vbExclamation, QStringLiteral("Move Contact"));
        return;
    }
    if (vb::MsgBox(QStringLiteral("Are you sure you want to move ") + name + QStringLiteral(" from ") + w.fieldText(1)
                       + QStringLiteral(" to another ") + gstrTermRecord + u'?',
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm Move"))
        != vb::vbYes)
        return;
    w.mlngContactId = ContactKey(w.ctContacts->RowData(row)).toLong();
    mstrMoveFromCompany = valueText(current("Company")) + QStringLiteral(" Reference: ") + valueText(current("Reference"));
    const QString contact = gstrTermContact.toLower();
    vb::MsgBox(QStringLiteral("Now navigate to the ") + gstrTermRecord.toLower() + QStringLiteral(" you want this ") + contact
                   + CrLf + QStringLiteral("to move to, display the shortcut menu in the ") + contact + CrLf
                   + QStringLiteral("area again, then select the option to Complete moving ..."),
               vb::vbInformation, QStringLiteral("Moving ") + gstrTermContact);
    moveTool().setCaption(QStringLiteral("Complete &moving ") + contact + QStringLiteral(" from another ")
                          + gstrTermRecord.toLower());
    w.tool(QStringLiteral("miEMail"), QStringLiteral("miCancelContactMove")).setVisible(true);
    w.gblnStarted = true;
}

// An error raised here keeps the move under way, unless MoveContact's handler ends it.
void secondStep(frmCompanies& w)
{
    const QVariant companyId = current("CompanyId");
    if (companyId.isNull() || !companyId.isValid()) {
        vb::MsgBox(QStringLiteral("You need to create some ") + gstrTermRecord.toLower()
                       + QStringLiteral(" information first before you move a ") + gstrTermContact.toLower(),
                   vb::vbExclamation, QStringLiteral("Move Cancelled"));
        EndContactMove();
        return;
    }
    adodb::Connection cn;
    OpenDataConnection(cn);
    // The move is a save of the contact's row: one whose answer was lost is met by the next,
    // which finds the row as the first one left it, brings it back to what it held, and reads
    // the old company's details from that, so that the notes gain one block.
    vb::SaveOnce(vb::SentSaveOf(QStringLiteral("CompanyContacts %1 moved").arg(w.mlngContactId)), [&] {
        adodb::Transaction transaction(cn);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM CompanyContacts WHERE ContactId = ?"),
                                               adodb::LockType::Optimistic, {qlonglong(w.mlngContactId)});
        if (rs.eof())
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
        const auto field = [&rs](const char* name) { return rs.fields(QString::fromLatin1(name)); };
        const QString notes = movedNotes(valueText(field("Notes").value()), valueText(field("BusinessPhone").value()),
                                         valueText(field("FaxNo").value()), valueText(field("EMailName").value()));
        try {
            field("CompanyId").setValue(companyId);
            field("Notes").setValue(notes);
            field("BusinessPhone").setValue(current("TelephoneNumber"));
            field("FaxNo").setValue(current("FaxNumber"));
            field("EMailName").setValue(QString());
            field("MainContact").setValue(0);
            field("DTG").setValue(vb::Now());
            rs.update();
        } catch (...) {
            try {
                rs.cancelUpdate();
            } catch (const vb::VbError&) {
            }
            throw;
        }
        rs.close();
        transaction.commit();
        return true;
    });
    cn.close();
    SelectContactsData();
    vb::MsgBox(QStringLiteral("Move complete. Please note previous ") + gstrTermRecord.toLower()
                   + QStringLiteral(" information has been added to the notes for this ") + gstrTermContact.toLower()
                   + u'.',
               vb::vbInformation, gstrTermContact + QStringLiteral(" Move Complete"));
    EndContactMove();
}

} // namespace

namespace qv {

void EndContactMove()
{
    frmCompanies& w = window();
    w.mlngContactId = 0;
    mstrMoveFromCompany.clear();
    moveTool().setCaption(QStringLiteral("&Move ") + gstrTermContact.toLower() + QStringLiteral(" to another ")
                          + gstrTermRecord.toLower());
    w.tool(QStringLiteral("miEMail"), QStringLiteral("miCancelContactMove")).setVisible(false);
    w.gblnStarted = false;
}

} // namespace qv

void frmCompanies::MoveContact()
{
    try {
        if (gblnStarted)
            secondStep(*this);
        else
            firstStep(*this);
    } catch (const vb::VbError& e) {
        using K = adodb::ErrorKind;
        const K kind = adodb::kindOf(e);
        if (vb::TellDataFault(e))
            return;
        if (kind == K::BadValue || kind == K::Canceled) {
            vb::MsgBox(QStringLiteral("An incorrect type of data has been entered or too much data has been typed in a "
                                      "field. If it is a date format field, then a valid date must be entered.")
                           + Cr + QStringLiteral("Please enter the information again in the correct format."),
                       vb::vbExclamation, QStringLiteral("Action Cancelled"));
        } else if (kind == K::Conflict) {
            // Another user changed the contact: the move ends.
            vb::MsgBox(QStringLiteral("Another person has editied this contact and the move has been cancelled. Try again."),
                       vb::vbExclamation, QStringLiteral("Error Moving Contact"));
            EndContactMove();
        } else {
            vb::MsgBox(QString::number(e.number()) + u' ' + e.description(), vb::vbExclamation, QStringLiteral("Error Moving Contact"));
        }
    }
}
