// Saving the day view's items.
#include "diarystore.h"
#include "isformloaded.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

namespace qv {

using namespace diary;

SavedAppointment SaveAppointment(adodb::Connection& cn, const QString& vntKey, int intIndex, bool blnNew,
                                 const QString& strWho, int intReminder)
{
    const vb::DayView& view = DayView();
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
                // Only the user's own row is updated: another user's appointment under the
                // key stays theirs, and the refusal is raised. (Names are compared here, as
                // the back end compares them without regard to case or accents.)
                adodb::Recordset held = cn.openRecordset(QStringLiteral("SELECT Who FROM Diary WHERE KeyId = ?"),
                                                         adodb::LockType::ReadOnly, {row.key});
                if (held.eof() || held.fields(0).value().toString() != row.who)
                    throw;
                blnNew = false;
                updated = true;
            }
        } else {
            row.key = InsertWithNewKey(cn, row, [&] { return prefix + GenerateTaskId(strWho); });
        }
        key = row.key;
    }
    if (updated) {
        row.key = key;
        // Another desktop's change since this one read the row is not overwritten.
        if (!CheckUnchanged(cn, QStringLiteral("Diary"), key, ReadStamps()) || !UpdateRow(cn, row))
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
    }
    SavedAppointment saved;
    saved.inserted = blnNew;
    saved.index = intIndex;
    saved.key = key;
    saved.start = view.ItemStart(intIndex);
    saved.end = view.ItemEnd(intIndex);
    QHash<QString, QVariant> stamp;
    RememberStamp(cn, QStringLiteral("Diary"), key, stamp);
    saved.stamped = stamp.contains(key);
    saved.stamp = stamp.value(key);
    if (intReminder > 0)
        WriteAlarm(cn, key, intReminder, row.date, strWho, !blnNew);
    return saved;
}

void TakeSavedAppointment(const SavedAppointment& saved)
{
    vb::DayView& view = DayView();
    gintDayStart = qMin(gintDayStart, saved.start);
    gintDayEnd = qMax(gintDayEnd, saved.end);
    if (saved.index >= 1 && saved.index <= view.ItemCount())
        view.setItemKey(saved.index, saved.key);
    if (saved.stamped)
        ReadStamps().insert(saved.key, saved.stamp);
    else
        ReadStamps().remove(saved.key);
}

void SaveAppointment(const QString& vntKey, int intIndex, bool& blnNew, const QString& strWho, int intReminder,
                     const std::function<void(adodb::Connection&)>& alsoWrite)
{
    adodb::Connection cn = Open();
    adodb::Transaction transaction(cn);
    const SavedAppointment saved = SaveAppointment(cn, vntKey, intIndex, blnNew, strWho, intReminder);
    if (alsoWrite)
        alsoWrite(cn);
    transaction.commit();
    // Only a committed save reaches the view: until then the item keeps the key it had,
    // and a refused commit leaves it waiting as it was typed.
    TakeSavedAppointment(saved);
    blnNew = saved.inserted;
}

void diary::SaveItemInPlace(const QString& vntKey, int intIndex, bool& blnNew,
                            const std::function<void(adodb::Connection&)>& alsoWrite)
{
    LastSave() = SaveOutcome::Failed;
    const bool stored = !blnNew;
    try {
        SaveAppointment(vntKey, intIndex, blnNew, gstrCurrentUser, 0, alsoWrite);
        LastSave() = SaveOutcome::Saved;
    } catch (const vb::VbError& e) {
        if (IsConflict(e)) {
            // Another desktop changed the row since it was read: nothing is written, and
            // the day shows the other change (and still every other change that waits).
            NoLongerPending(vntKey);
            LastSave() = SaveOutcome::Conflict;
            ShowEditingConflict();
            LoadAppointments(DiaryDate());
            return;
        }
        if (stored && e.number() == adodb::adoerr::NoCurrentRecord) {
            // A stored row another desktop deleted: the item leaves the view and nothing
            // waits to be saved.
            NoLongerPending(vntKey);
            LastSave() = SaveOutcome::Gone;
            DayView().RemoveItem(vntKey);
            ShowAppointmentGone();
            return;
        }
        ReportSaveError(e);
    }
}

bool CheckSaveAppt()
{
    vb::DayView& view = DayView();
    // A change marked without its item (set by hand) is the selected item's.
    if (gblnApptChanged && PendingKeys().isEmpty() && view.SelectedItem() >= 1)
        MarkPending(view.ItemKey(view.SelectedItem()));
    // Oldest first; the first save that fails stops here and keeps it and the rest waiting.
    // Another desktop's change or deletion met by a save leaves that item waiting no more.
    const QStringList waiting = PendingKeys();
    for (const QString& key : waiting) {
        if (!PendingKeys().contains(key))
            continue;
        const int i = view.FindItem(key);
        if (i < 1) {
            // Deleted from the view (the Delete command): nothing is left to save.
            NoLongerPending(key);
            continue;
        }
        if (!SaveOrDropItem(i))
            return false;
    }
    gblnApptChanged = !PendingKeys().isEmpty();
    return true;
}

} // namespace qv
