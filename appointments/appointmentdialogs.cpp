#include "appointmentdialogs.h"

#include "frmallday.h"
#include "frmappointmenttype.h"
#include "frmmeeting.h"
#include "frmrepeatappt.h"
#include "frmsingleappt.h"

#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"

#include <QScopeGuard>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// After a window has closed whose save's outcome is not known (its commit's answer lost, and
// the server not answering in time for the look): the day is read again, so that the view
// shows what the server holds. The day-view item the window opened (key) then shows its row
// as stored, and the record of what its save sent, kept with the item, goes: the item's next
// save acts on what it shows. Where the day cannot be read (told), the record stays, and the
// item's next save meets it first, so that this desktop's own change is never taken for
// another's.
void showWhatIsStored(QDialog& d, const QString& key)
{
    const bool item = !key.isEmpty() && diary::SentSaveOf(key).pending();
    if (!key.isEmpty() && !item)
        vb::DropSentSave(QStringLiteral("Diary ") + key);
    if (!item && !vb::SentSaveOf(d).pending())
        return;
    if (!LoadAppointments(DiaryDate()))
        return;
    if (item && !diary::PendingKeys().contains(key) && !diary::UnsavedKeys().contains(key))
        vb::DropSentSave(QStringLiteral("Diary ") + key);
}

// Loads the dialog for its Tag and shows it, unless it unloaded itself while loading.
template <typename Dialog>
void show(const QString& tag, const QString& caption)
{
    Dialog d(&mainWindow());
    if (!caption.isEmpty())
        d.setWindowTitle(caption);
    d.Tag = tag;
    d.Activate();
    if (vb::IsUnloaded(d))
        return;
    // The day-view item the window opens (its index as Tag), by key.
    bool numeric = false;
    const int index = tag.toInt(&numeric);
    const QString key = numeric && index >= 1 && index <= DayView().ItemCount() ? DayView().ItemKey(index) : QString();
    vb::ShowModal(d);
    showWhatIsStored(d, key);
}

// An opener: the window given is unloaded, then the dialog opens for a new appointment.
void opener(QWidget* frm, const char* procedure, void (*open)())
{
    try {
        if (auto* dialog = qobject_cast<QDialog*>(frm))
            dialog->reject();
        else if (frm)
            frm->close();
        open();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e) + QStringLiteral(" in procedure ") + QString::fromLatin1(procedure)
                           + QStringLiteral(" of Form frmCompanies"),
                       vb::vbOKOnly);
    }
}

// A contact entry: the selected contact is handed to the dialog while it is open.
void contactEntry(void (*open)(QWidget*), const char* title)
{
    const auto clear = qScopeGuard([] {
        gstrApptContactText.clear();
        glngApptContactId = 0;
    });
    try {
        const vb::GridList& contacts = *mainWindow().ctContacts;
        const int row = contacts.CurrentRow();
        if (row < 0) {
            vb::MsgBox(QStringLiteral("You have not selected a contact"), vb::vbInformation, QStringLiteral("Nothing Selected"));
            return;
        }
        const QString data = contacts.RowData(row);
        glngApptContactId = data.left(data.indexOf(QStringLiteral("#@#@#"))).toLong();
        gstrApptContactText = contacts.CellText(row, 2) + QStringLiteral(" - ");
        open(nullptr);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly, QString::fromLatin1(title));
    }
}

} // namespace

void ShowAppointmentDialog(const QString& name, const QString& tag, const QString& caption)
{
    if (name == QLatin1String("frmSingleAppt"))
        show<frmSingleAppt>(tag, caption);
    else if (name == QLatin1String("frmAllDay"))
        show<frmAllDay>(tag, caption);
    else if (name == QLatin1String("frmMeeting"))
        show<frmMeeting>(tag, caption);
}

void ShowAppointmentByKey(const QString& strKeyId, bool blnAllDay)
{
    if (blnAllDay)
        ShowAppointmentDialog(QStringLiteral("frmAllDay"), strKeyId, QStringLiteral("Edit All Day Appointment"));
    else
        ShowAppointmentDialog(QStringLiteral("frmSingleAppt"), strKeyId);
}

void ShowAppointmentType()
{
    frmAppointmentType d(&mainWindow());
    vb::ShowModal(d);
}

void ShowSingle(QWidget* frm)
{
    opener(frm, "ShowSingle", [] { show<frmSingleAppt>(QString(), QString()); });
}

void ShowAllDay(QWidget* frm)
{
    opener(frm, "ShowAllDay", [] { show<frmAllDay>(QString(), QString()); });
}

void ShowRepeating(QWidget* frm)
{
    opener(frm, "ShowRepeating", [] {
        frmRepeatAppt d(&mainWindow());
        d.Load();
        vb::ShowModal(d);
        showWhatIsStored(d, QString());
    });
}

void ShowMeeting(QWidget* frm)
{
    opener(frm, "ShowMeeting", [] { show<frmMeeting>(QString(), QString()); });
}

void SingleContactAppt()
{
    contactEntry(&ShowSingle, "Error in SingleContactAppt");
}

void AllDayContactAppt()
{
    contactEntry(&ShowAllDay, "Error in AllDayContactAppt");
}

void RepeatingContactAppt()
{
    contactEntry(&ShowRepeating, "Error in RepeatingContactAppt");
}

void ViewContactDetails()
{
    try {
        const vb::DayView& view = DayView();
        const int item = view.SelectedItem();
        const QString key = item > 0 ? view.ItemKey(item) : QString();
        // The contact's number stands before the first "ZZZ"; anything else is no contact.
        const qsizetype at = key.indexOf(QStringLiteral("ZZZ"));
        bool numeric = false;
        const long contactId = at > 0 ? key.left(at).toLong(&numeric) : 0;
        if (!numeric || contactId <= 0) {
            vb::MsgBox(QStringLiteral("This appointment is not associated with any contact"), vb::vbExclamation,
                       QStringLiteral("No Contact"));
            return;
        }
        QString companyId;
        {
            adodb::Connection cn = diary::Open();
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT CompanyId FROM CompanyContacts WHERE ContactId = ?"),
                                                   adodb::LockType::ReadOnly, {qlonglong(contactId)});
            if (!rs.eof())
                companyId = rs.fields(0).value().toString();
        }
        if (companyId.isEmpty()) {
            vb::MsgBox(QStringLiteral("This contact has been deleted."), vb::vbExclamation, QStringLiteral("No Contact"));
            return;
        }
        // The company page on that company, the whole company list kept.
        mainWindow().NavigateToRecord(QStringLiteral("1"), companyId);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e) + QStringLiteral(" in procedure ViewContactDetails"), vb::vbOKOnly);
    }
}

} // namespace qv
