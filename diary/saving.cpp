// Saving the day view's items.
#include "diarystore.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QLocale>
#include <QScopeGuard>

#include <map>
#include <memory>

namespace qv {

using namespace diary;

RowOwner diary::OwnerOf(SavedItem item, int index, const QString& strWho)
{
    RowOwner owner;
    if (item == SavedItem::Command) {
        owner.who = strWho.isEmpty() ? gstrCurrentUser : strWho;
        if (!gstrRepeatIdBase.isEmpty())
            owner.series = gstrRepeatIdBase + gstrRepeatIdSuffix;
        if (glngApptContactId > 0)
            owner.keyPrefix = QString::number(glngApptContactId) + QStringLiteral("ZZZ");
        return owner;
    }
    const vb::DayView& view = DayView();
    owner.who = PendingOwner(view.ItemKey(index));
    if (!owner.who.isEmpty())
        return owner;
    if (!view.MultiDay())
        owner.who = view.ColumnCaption(view.ItemColumn(index));
    if (owner.who.isEmpty()) {
        const auto read = ReadTimes().constFind(view.ItemKey(index));
        owner.who = read != ReadTimes().cend() && !read->who.isEmpty() ? read->who : gstrCurrentUser;
    }
    return owner;
}

namespace {

// Writes the item at intIndex for its owner; the key of a new row is drawn for keyUser. A
// stored row is written only as the road that saves it read it (`read`).
SavedAppointment saveItem(adodb::Connection& cn, const QString& vntKey, int intIndex, bool blnNew,
                          const QString& keyUser, const RowOwner& owner, int intReminder, const RowsRead& read,
                          const QVariant& importMark = {})
{
    const vb::DayView& view = DayView();
    DiaryRow row;
    row.start = qMax(0, view.ItemStart(intIndex));
    row.end = qMin(1440, view.ItemEnd(intIndex));
    row.detail = view.ItemText(intIndex);
    row.date = vb::DateOfDay(view.ItemDate(intIndex));
    row.location = view.ItemLocation(intIndex);
    row.allDay = view.ItemAllDay(intIndex);
    row.who = owner.who;
    row.importMark = importMark;
    QString key = vntKey;
    bool updated = !blnNew;
    if (blnNew) {
        row.repeatId = owner.series;
        if (vntKey.size() >= OutsideKeyLength) {
            // A key brought in from outside is kept: a row stored under it already (which its
            // writer updates as a row it read itself) refuses the insert as a duplicate.
            row.key = owner.keyPrefix + vntKey;
            InsertRow(cn, row);
        } else {
            row.key = InsertWithNewKey(cn, row, [&] { return owner.keyPrefix + GenerateTaskId(keyUser); });
        }
        key = row.key;
    }
    if (updated) {
        row.key = key;
        // Another desktop's change since the road read the row is not overwritten.
        if (!CheckUnchanged(cn, QStringLiteral("Diary"), key, read) || !UpdateRow(cn, row))
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
    }
    SavedAppointment saved;
    saved.inserted = blnNew;
    saved.index = intIndex;
    saved.key = key;
    saved.start = view.ItemStart(intIndex);
    saved.end = view.ItemEnd(intIndex);
    RowsRead stamp;
    RememberStamp(cn, QStringLiteral("Diary"), key, stamp);
    saved.stamped = stamp.contains(key);
    saved.stamp = stamp.value(key);
    if (intReminder > 0)
        WriteAlarm(cn, key, intReminder, row.date, owner.who, !blnNew);
    return saved;
}

// The same in a transaction of its own, with what alsoWrite writes; only a committed save
// reaches the view.
void commitItem(const QString& vntKey, int intIndex, bool& blnNew, const QString& keyUser, const RowOwner& owner,
                int intReminder, const RowsRead& read, const std::function<void(adodb::Connection&)>& alsoWrite)
{
    adodb::Connection cn = Open();
    adodb::Transaction transaction(cn);
    const SavedAppointment saved = saveItem(cn, vntKey, intIndex, blnNew, keyUser, owner, intReminder, read);
    if (alsoWrite)
        alsoWrite(cn);
    transaction.commit();
    // Until then the item keeps the key it had, and a refused commit leaves it waiting as
    // it was typed.
    TakeSavedAppointment(saved);
    blnNew = saved.inserted;
}

} // namespace

SavedAppointment SaveAppointment(adodb::Connection& cn, const QString& vntKey, int intIndex, bool blnNew,
                                 const QString& strWho, int intReminder, const RowsRead& read, const QVariant& importMark)
{
    return saveItem(cn, vntKey, intIndex, blnNew, strWho, OwnerOf(SavedItem::Command, intIndex, strWho), intReminder, read,
                    importMark);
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
                     const std::function<void(adodb::Connection&)>& alsoWrite, const RowsRead* read)
{
    commitItem(vntKey, intIndex, blnNew, strWho, OwnerOf(SavedItem::Command, intIndex, strWho), intReminder,
               read ? *read : ReadStamps(), alsoWrite);
}

adodb::SentSave& diary::SentSaveOf(const QString& key)
{
    return vb::SentSaveOf(QStringLiteral("Diary ") + key);
}

namespace {

// An item typed in place whose earlier save's rows another desktop changed meanwhile: whether
// it is stored as an entry of its own (Yes), leaves the screen unsaved (No), or keeps waiting
// (Cancel).
int askStoreAsOwnEntry(int intIndex)
{
    const vb::DayView& view = DayView();
    const QString when = view.ItemAllDay(intIndex) ? QStringLiteral("all day")
                                                   : QStringLiteral("at ") + TimeFromInteger(qMax(0, view.ItemStart(intIndex)));
    return vb::MsgBox(QStringLiteral("Another desktop has changed what the earlier save of this appointment stored (the server "
                                     "never confirmed that save); the day shows what is stored now.\r\n\r\n\"")
                          + view.ItemText(intIndex) + QStringLiteral("\" on ")
                          + QLocale::system().toString(vb::DateOfDay(view.ItemDate(intIndex)), gstrDateFormat)
                          + QLatin1Char(' ') + when
                          + QStringLiteral(" is still waiting to be saved. Save it as an appointment of its own, beside what "
                                           "is stored?\r\n\r\nYes saves it as a new appointment. No removes it from the "
                                           "screen and leaves what is stored as it is. Cancel keeps it waiting, unsaved."),
                      vb::vbYesNoCancel | vb::vbQuestion, QStringLiteral("Save As A New Appointment"));
}

// True where the row of an item that met an editing conflict already holds every value the
// item was changed in since its read: its change is stored (a drag of this desktop's whose
// answer was lost wrote the text typed into it), and only values it left as it read them were
// changed by another desktop since. Nothing needs writing, and nothing of the user's is lost.
bool changeStoredAlready(const QString& key, int index, const QString& who)
{
    const auto read = ReadTimes().constFind(key);
    if (read == ReadTimes().cend())
        return false;
    const vb::DayView& view = DayView();
    const ReadTime shown{qMax(0, view.ItemStart(index)), vb::DateOfDay(view.ItemDate(index)), who,
                         qMin(1440, view.ItemEnd(index)), view.ItemAllDay(index), view.ItemText(index)};
    try {
        adodb::Connection cn = Open();
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT Date, StartTime, EndTime, Detail, Who, AllDay FROM Diary WHERE KeyId = ?"),
                             adodb::LockType::ReadOnly, {key});
        if (rs.eof())
            return false;
        const ReadTime stored{qMax(0, rs.fields(1).value().toInt()), rs.fields(0).value().toDate(),
                              rs.fields(4).value().toString(), qMin(1440, rs.fields(2).value().toInt()),
                              rs.fields(5).value().toInt() != 0, rs.fields(3).value().toString()};
        const auto holds = [](const auto& was, const auto& now, const auto& there) { return now == was || there == now; };
        return holds(read->start, shown.start, stored.start) && holds(read->end, shown.end, stored.end)
            && holds(read->date, shown.date, stored.date) && holds(read->who, shown.who, stored.who)
            && holds(read->allDay, shown.allDay, stored.allDay) && holds(read->text, shown.text, stored.text);
    } catch (const vb::VbError&) {
        // What cannot be read now is told as the conflict it met.
        return false;
    }
}

} // namespace

void diary::SaveItemInPlace(const QString& vntKey, int intIndex, bool& blnNew,
                            const std::function<void(adodb::Connection&)>& alsoWrite)
{
    LastSave() = SaveOutcome::Failed;
    const bool stored = !blnNew;
    if (!stored && ToldWhatIsStored().contains(vntKey)) {
        // The user was told what the earlier save stored and that saving again stores the item
        // as an entry of its own: the user chooses that before it is done.
        switch (askStoreAsOwnEntry(intIndex)) {
        case vb::vbYes:
            ToldWhatIsStored().remove(vntKey);
            break;
        case vb::vbNo:
            // Nothing is written, and the item leaves the view.
            UnsavedKeys().remove(vntKey);
            NoLongerPending(vntKey);
            DayView().RemoveItem(vntKey);
            LastSave() = SaveOutcome::Gone;
            return;
        default:
            return;
        }
    }
    // Stored for the user it was changed for, whatever window's save stores it.
    const RowOwner owner = OwnerOf(SavedItem::InPlace, intIndex);
    try {
        // An earlier save of the item whose outcome was not known is taken back first where
        // it was stored.
        vb::SaveOnce(SentSaveOf(vntKey), [&] {
            // The day view's item, written as the view read it.
            commitItem(vntKey, intIndex, blnNew, gstrCurrentUser, owner, 0, ReadStamps(), alsoWrite);
            return true;
        });
        vb::DropSentSave(QStringLiteral("Diary ") + vntKey);
        LastSave() = SaveOutcome::Saved;
    } catch (const vb::VbError& e) {
        if (stored && TellMoveRefused(e, intIndex, owner.who)) {
            // A stored appointment moved into the column of a user removed meanwhile: nothing
            // is written, the move is taken back, and what else was changed in it (a text
            // typed into it) still waits, its own user's.
            LastSave() = SaveOutcome::Conflict;
            LoadAppointments(DiaryDate());
            return;
        }
        if (!stored && vb::DataFaultOf(e) == vb::DataFault::SavedChanged) {
            // Another desktop changed what the earlier save of the typed item stored: nothing
            // is written, the item still waits, and the day shows what is stored beside it.
            // Its next save asks before it stores it as an entry of its own.
            ToldWhatIsStored().insert(vntKey);
            vb::TellDataFault(e);
            LoadAppointments(DiaryDate());
            return;
        }
        // A user removed meanwhile: nothing is written, and the item still waits, given to
        // nobody else.
        if (TellUserRemoved(e, QStringLiteral(", and it stays on the screen. Open it (double-click)\r\n"
                                              "and choose whose appointment it is, or delete it.")))
            return;
        if (IsConflict(e)) {
            // Another desktop changed the row since it was read: nothing is written, and
            // the day shows the other change (and still every other change that waits).
            // Where the row already holds what the item was changed in, the change is
            // stored and nothing of it is discarded: the day shows the row, with no box.
            NoLongerPending(vntKey);
            if (stored && changeStoredAlready(vntKey, intIndex, owner.who)) {
                LastSave() = SaveOutcome::Saved;
            } else {
                LastSave() = SaveOutcome::Conflict;
                ShowEditingConflict();
            }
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

bool& diary::SavingWaiting()
{
    static bool saving = false;
    return saving;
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
    SavingWaiting() = true;
    const auto saved = qScopeGuard([] { SavingWaiting() = false; });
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
