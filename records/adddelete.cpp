// The Add New and Delete commands by page: what they add or delete depends on the page shown
// and, where a page holds several lists, on the control that had the focus when the tool
// was clicked (ctlPreviousControl).
#include "companyrecord.h"
#include "dialogs/modmailing.h"
#include "recordwindow.h"

#include "mainwindow/activitylists.h"
#include "appointments/appointmentdialogs.h"
#include "dialogs/recorddialogs.h"
#include "appointments/tasksorcalls.h"
#include "diary/moddiary.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "startup/regioninfo.h"

#include <QLineEdit>

using namespace qv;
using namespace qv::rec;

namespace {

// The name of the remembered control; none remembered raises error 91, "Object variable or
// With block variable not set", which the callers' handlers report.
QString rememberedControl(const frmCompanies& w)
{
    // The number matters to the callers: ProcessAddNew turns 91 into its own message, while
    // ProcessDelete has no case for it and passes it on to errorBox.
    if (!w.ctlPreviousControl)
        throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
    return controlName(w.ctlPreviousControl);
}

// Built at each call, because the words for a record and an address are held in variables and are
// not fixed text.
QString noDetailsText()
{
    return QStringLiteral("Enter some ") + gstrTermRecord.toLower() + QStringLiteral(" or ") + gstrTermAddress.toLower()
        + QStringLiteral(" details first");
}

// More than one row of a list selected: "You can only delete one <noun> at a time".
bool refuseSeveral(const vb::GridList& list, const QString& noun)
{
    // A comma in the returned text is taken to mean two or more keys: "12,15" is refused, "12"
    // passes. An empty selection passes as well, so the removal called afterwards has to deal with
    // having no row.
    if (!PrepareListSelectedIDs(list).contains(QLatin1Char(',')))
        return false;
    vb::MsgBox(QStringLiteral("You can only delete one ") + noun.toLower() + QStringLiteral(" at a time"), vb::vbExclamation,
               QStringLiteral("Delete Cancelled"));
    return true;
}

} // namespace

// Chooses the add action by the tab page and, on pages 1, 5 and 7, by the control remembered from
// before the click. Pages 2, 3 and 4 open a dialog and then refill their list, so that a new entry
// shows at once.
void frmCompanies::ProcessAddNew()
{
    try {
        const int page = tabPages->currentPage();
        switch (page) {
        case 1:
        case 5:
            if (rememberedControl(*this) == QLatin1String("ctContacts")) {
                // Row -1 is no row, as RemoveContact reads it, so no existing contact stays
                // selected when the dialog for a new one opens. The selection is dropped even when
                // the check below then refuses.
                ctContacts->setSelectedRow(-1);
                // An empty key box means there is no company to attach a contact to, so the dialog
                // is not opened.
                if (!txtCompanyId->text().isEmpty())
                    ShowContactDialog();
                else
                    vb::MsgBox(noDetailsText(), vb::vbExclamation, QStringLiteral("No Details Entered"));
            } else {
                AddNewRecord();
            }
            break;
        case 2:
            ShowCallDialog();
            ShowCallsData();
            break;
        case 3:
            // Returns before the dialog and before the refill, so the mailing list stays as it
            // was.
            if (offline()) {
                vb::MsgBox(QStringLiteral("You cannot add or edit mail shot details while running disconnected from the network"),
                           vb::vbExclamation, QStringLiteral("Not Allowed"));
                return;
            }
            ShowSingleMailShotDialog();
            ShowMailingData();
            break;
        case 4:
            ShowRequestDialog();
            ShowRequestsData();
            break;
        case 6:
            // Adding goes through the list's double-click handler with -1 in place of a row;
            // ctContacts_ItemDblClick treats -1 in the same way, as a new entry.
            ctSales_ItemDblClick(-1);
            break;
        case 7: {
            const QString control = rememberedControl(*this);
            // Either diary view will do for adding, whereas ProcessDelete accepts ctAppt alone.
            if (control == QLatin1String("ctAppt") || control == QLatin1String("ctWeek")) {
                ShowAppointmentType();
            } else if (control == QLatin1String("ctTasks")) {
                CreateTask();
            } else if (control == QLatin1String("ctCalls")) {
                // Calls are listed on this page but not added from it, so the user is only told
                // where to go.
                vb::MsgBox(QStringLiteral("You are currently looking at the ") + gstrTermCalls
                               + QStringLiteral(" to Make and and to add a new call edit the ") + CrLf + gstrTermContact
                               + QStringLiteral(" information on the ") + gstrTermRecords + QStringLiteral(" page."),
                           vb::vbExclamation);
            } else {
                vb::MsgBox(QStringLiteral("You need to click on the appointment section or task section first"), vb::vbOKOnly);
            }
            break;
        }
        // No control is looked up here, so adding works on this page even when none is remembered.
        case 8:
            ShowAppointmentType();
            break;
        default:
            vb::MsgBox(QStringLiteral("Cannot add here"), vb::vbExclamation, QStringLiteral("Error Adding"));
            break;
        }
    } catch (const vb::VbError& e) {
        // Catches a 91 from anywhere inside the try, not just the one from rememberedControl.
        if (e.number() == 91)
            vb::MsgBox(QStringLiteral("You need to click on the appointment section or task section first"), vb::vbOKOnly);
        else
            errorBox(e, QStringLiteral(" in procedure ProcessAddNew of Form frmCompanies"));
    }
}

// The flag is unnamed and has no effect. RemoveContact and RemoveCompany are always called with
// false from here, which keeps their questions on.
void frmCompanies::ProcessDelete(bool)
{
    // Every deletion started here asks its own question.
    try {
        const int page = tabPages->currentPage();
        switch (page) {
        case 1:
        case 5:
            if (rememberedControl(*this) == QLatin1String("ctContacts")) {
                // The check for several rows comes first, because RemoveContact works on the
                // single SelectedRow. With no row selected it offers to delete the whole company
                // instead.
                if (!refuseSeveral(*ctContacts, gstrTermContact))
                    RemoveContact(false);
            } else {
                RemoveCompany(false);
            }
            break;
        case 2:
            if (!refuseSeveral(*ctCallDetails, gstrTermCall))
                RemoveCall();
            break;
        case 3:
            RemoveMailShot();
            break;
        case 4:
            if (!refuseSeveral(*ctRequestDetails, gstrTermRequest))
                RemoveRequest();
            break;
        case 6:
            if (rememberedControl(*this) == QLatin1String("ctSales"))
                RemoveSale();
            else
                vb::MsgBox(QStringLiteral("To delete a ") + gstrTermSale.toLower()
                               + QStringLiteral(" entry you need to select the ") + gstrTermSale.toLower()
                               + QStringLiteral(" first."),
                           vb::vbOKOnly);
            break;
        case 7: {
            const QString control = rememberedControl(*this);
            // ctWeek is not accepted here and falls to the last branch, whose message names the
            // views in which an appointment can be selected.
            if (control == QLatin1String("ctAppt")) {
                RemoveAppointment();
            } else if (control == QLatin1String("ctTasks")) {
                RemoveTask();
            } else if (control == QLatin1String("ctCalls")) {
                vb::MsgBox(QStringLiteral("You are currently looking at the ") + gstrTermCalls
                               + QStringLiteral(" to Make and these need deleting in the ") + CrLf + gstrTermContact
                               + QStringLiteral(" information on the ") + gstrTermRecords + QStringLiteral(" page."),
                           vb::vbExclamation, QStringLiteral("No Task or Appointment Selected"));
            } else {
                vb::MsgBox(QStringLiteral("To delete a task you need to select the task first.") + CrLf
                               + QStringLiteral("To delete an appointment you must select it in 1-day or 5-day view."),
                           vb::vbExclamation, QStringLiteral("No Task or Appointment Selected"));
            }
            break;
        }
        // Page 8 ends up here too: an appointment can be added on it but not deleted.
        default:
            vb::MsgBox(QStringLiteral("You cannot delete here"), vb::vbOKOnly);
            break;
        }
    } catch (const vb::VbError& e) {
        // Error 13 is Visual Basic's type mismatch, and here it is reported as having nothing to
        // delete. The removals of calls, requests, mail shots and sales raise their errors to this
        // handler, whereas RemoveContact reports a failed deletion itself.
        if (e.number() == 13)
            vb::MsgBox(QStringLiteral("There is nothing to delete"), vb::vbExclamation, QStringLiteral("Delete Cancelled"));
        else
            errorBox(e, QStringLiteral(" in procedure ProcessDelete of Form frmCompanies"));
    }
}
