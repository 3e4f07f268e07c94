// Saving the day view's items.
#include "diarystore.h"
#include "isformloaded.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

namespace qv {

using namespace diary;

void SaveAppointment(adodb::Connection& cn, const QString& vntKey, int intIndex, bool& blnNew, const QString& strWho,
                     int intReminder)
{
    vb::DayView& view = DayView();
    // A dialog's save gives the row the dialog's user; every other save the user of the
    // item's column.
    bool dialog = false;
    for (const char* name : {"frmSingleAppt", "frmRepeatAppt", "frmAllDay", "frmMeeting", "frmOutlookImport"})
        dialog = dialog || IsFormLoaded(QString::fromLatin1(name));
    DiaryRow row;
    row.start = qMax(0, view.ItemStart(intIndex));
    row.end = qMin(1440, view.ItemEnd(intIndex));
    row.detail = view.ItemText(intIndex);
    row.date = vb::DateOfDay(view.ItemDate(intIndex));
    row.location = view.ItemLocation(intIndex);
    row.allDay = view.ItemAllDay(intIndex);
    row.who = dialog ? strWho : ExtractUser(view.ItemColumn(intIndex));
    if (row.who.isEmpty())
        row.who = strWho;
    gintDayStart = qMin(gintDayStart, view.ItemStart(intIndex));
    gintDayEnd = qMax(gintDayEnd, view.ItemEnd(intIndex));
    QString key = vntKey;
    bool updated = !blnNew;
    if (blnNew) {
        row.repeatId = gstrRepeatIdBase.isEmpty() ? QString() : gstrRepeatIdBase + gstrRepeatIdSuffix;
        const QString prefix = glngApptContactId > 0 ? QString::number(glngApptContactId) + QStringLiteral("ZZZ") : QString();
        if (vntKey.size() >= 38) {
            // A key brought in from outside: stored already, its row is updated.
            row.key = prefix + vntKey;
            try {
                InsertRow(cn, row);
            } catch (const vb::VbError& e) {
                if (!IsDuplicate(e))
                    throw;
                blnNew = false;
                updated = true;
            }
        } else {
            row.key = InsertWithNewKey(cn, row, [&] { return prefix + GenerateTaskId(strWho); });
        }
        key = row.key;
        view.setItemKey(intIndex, key);
    }
    if (updated) {
        row.key = key;
        if (!UpdateRow(cn, row))
            throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                   "Requested operation requires a current record."));
    }
    if (intReminder > 0)
        WriteAlarm(cn, key, intReminder, row.date, strWho, !blnNew);
}

void SaveAppointment(const QString& vntKey, int intIndex, bool& blnNew, const QString& strWho, int intReminder)
{
    try {
        adodb::Connection cn = Open();
        cn.beginTrans();
        SaveAppointment(cn, vntKey, intIndex, blnNew, strWho, intReminder);
        cn.commitTrans();
        gblnApptChanged = false;
    } catch (const vb::VbError& e) {
        ReportSaveError(e);
    }
}

void CheckSaveAppt()
{
    if (!gblnApptChanged)
        return;
    vb::DayView& view = DayView();
    const int i = view.SelectedItem();
    if (i < 1)
        return;
    const QString key = view.ItemKey(i);
    // An item typed in place is not stored yet: it is inserted, for its column's user.
    bool blnNew = UnsavedKeys().remove(key);
    SaveAppointment(key, i, blnNew, gstrCurrentUser, 0);
}

} // namespace qv
