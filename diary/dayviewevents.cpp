// The day view's events on the main window: typing, editing, moving and resizing
// appointments in place, with the questions, refusals and series and meeting writes.
#include "diarystore.h"
#include "moddiary.h"

#include "appointments/appointmentdialogs.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/dayview.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"

#include <map>

namespace qv {

using namespace diary;

namespace diary {

QSet<QString>& UnsavedKeys()
{
    static QSet<QString> keys;
    return keys;
}

std::function<void()>& BeforeBatchSend()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace diary

namespace {

// The drag under way: the item's column and day when it began; after a confirmed move to
// another day in the five-day view, the day shift instead of the day.
int mintDragColumn = 0;
long mlngDragDay = 0;
// The item's day and all-day flag when the move was reported, before it was applied.
long mlngMoveDate = 0;
bool mblnMoveAllDay = false;

// Shows the stored rows again. The loader empties the view only once it has read them, so
// a back end that cannot be read (a lock that outlasts the wait) leaves the view as it was.
void rebuild()
{
    LoadAppointments(DiaryDate());
}

// The move of the item of key is refused: it is taken back, what else waits of the item waits
// on, and the day is shown again.
void changeCancelled(const QString& key, const QString& text)
{
    TakeBackMove(key);
    vb::MsgBox(text, vb::vbExclamation, QStringLiteral("Change Cancelled"));
    rebuild();
}

void ctAppt_AppSelected(int index)
{
    gintSelectedAppt = index;
}

void ctAppt_AppAdded(int index)
{
    gintSelectedAppt = index;
    UnsavedKeys().insert(DayView().ItemKey(index));
    MarkPending(DayView().ItemKey(index));
}

void ctAppt_AppTextChanged(int index, int state)
{
    if (state == 0)
        MarkPending(DayView().ItemKey(index));
}

void ctAppt_AppBeginDrag(int index)
{
    const vb::DayView& view = DayView();
    mintDragColumn = view.ItemColumn(index);
    mlngDragDay = view.ItemDate(index);
    GestureBegins(index);
}

void ctAppt_AppMoved(int index, int target)
{
    vb::DayView& view = DayView();
    mlngMoveDate = view.ItemDate(index);
    mblnMoveAllDay = view.ItemAllDay(index);
    if (gintDiaryViewDays == 0) {
        if (target == mintDragColumn || mintDragColumn <= 0)
            return;
        if (view.ItemSeriesKey(index).endsWith(QLatin1Char('u'))) {
            vb::MsgBox(QStringLiteral("You cannot allocate a meeting to other users by dragging. Edit the meeting by "
                                      "double-clicking on it and changing the participants."),
                       vb::vbInformation, QStringLiteral("Not Allowed"));
            view.UndoMove();
            return;
        }
        if (vb::MsgBox(QStringLiteral("You have allocated this appointment to another person. Are you sure?"),
                       vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Change"))
            == vb::vbNo)
            view.UndoMove();
    } else if (gintDiaryViewDays == 5) {
        const long day = vb::DayNumber(view.ShownDate()) + target - 1;
        if (day == mlngDragDay || mlngDragDay <= 5)
            return;
        if (vb::MsgBox(QStringLiteral("You have changed this appointment to another day. Are you sure?"),
                       vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Change"))
            == vb::vbNo)
            view.UndoMove();
        else
            mlngDragDay = day - mlngDragDay;
    }
}

// The record of what a drag of a series or a meeting sent: one for each drag (the series,
// the day it was dragged from, and where to), so that the same drag done again after its
// commit's answer was lost meets what the first one stored, and moves nothing twice.
QString dragItem(const QString& series, int start, int end, int column, int shift)
{
    return QStringLiteral("Drag %1 %2 %3 %4 %5 %6")
        .arg(series, vb::DateOfDay(mlngMoveDate).toString(Qt::ISODate))
        .arg(start)
        .arg(end)
        .arg(column)
        .arg(shift);
}

// The stamps of the rows a drag's first try found, kept with its record while the outcome of
// its commit is not known, by the drag's record.
std::map<QString, QHash<QString, QVariant>>& dragReads()
{
    static std::map<QString, QHash<QString, QVariant>> reads;
    return reads;
}

void dropDrag(const QString& item)
{
    vb::DropSentSave(item);
    dragReads().erase(item);
}

// Rewrites the rows of a series (from the moved day on) or of a meeting in one transaction,
// each row and its alarm. Each row is read and held in the transaction, and written only as
// the day view read it: a row another desktop changed since is a conflict, and nothing is
// written. The same drag done again after its answer was lost finds the rows its first try
// wrote as that try found them (the data layer gives them back); a row the day view never
// showed is then held to what that try found (`firstRead`, noted by the first try), so that
// another desktop's change of it since is a conflict too. Returns false when the all-day limit
// refused it (`fullDay` the day; nothing written).
bool writeRows(int index, const QString& series, bool meeting, int start, int end, int column, int shift,
               QDate& fullDay, QHash<QString, QVariant>& firstRead)
{
    vb::DayView& view = DayView();
    const QString key = view.ItemKey(index);
    const bool allDay = view.ItemAllDay(index);
    const QString text = view.ItemText(index);
    adodb::Connection cn = Open();
    if (BeforeBatchSend())
        BeforeBatchSend()();
    // The rows and their alarms land together or not at all: the alarms follow their
    // appointments, the dragged row's too (its end of edit finds nothing pending), each by
    // its own row's change of start and for its own row's user.
    adodb::Transaction transaction(cn);
    adodb::Recordset rs;
    if (meeting)
        rs.open(QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ? ORDER BY KeyId"), cn, adodb::LockType::BatchOptimistic,
                {series});
    else
        rs.open(QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ? AND Date >= ? ORDER BY KeyId"), cn,
                adodb::LockType::BatchOptimistic, {series, vb::DateOfDay(mlngMoveDate)});
    struct Row {
        QString key;
        QDate date;
        QString who;
        int oldStart;
    };
    QList<Row> rows;
    const bool again = !firstRead.isEmpty();
    for (; !rs.eof(); rs.moveNext()) {
        rows.append({rs.fields(QStringLiteral("KeyId")).value().toString(),
                     rs.fields(QStringLiteral("Date")).value().toDate().addDays(shift),
                     rs.fields(QStringLiteral("Who")).value().toString(),
                     qMax(0, rs.fields(QStringLiteral("StartTime")).value().toInt())});
        // Held until the transaction ends; one another desktop changed (or removed) since the
        // day view read it is not overwritten.
        const QString& key = rows.last().key;
        QVariant held;
        if (!CheckUnchanged(cn, QStringLiteral("Diary"), key, again && firstRead.contains(key) ? firstRead : ReadStamps(),
                            &held))
            throw adodb::makeError(adodb::ErrorKind::Conflict);
        if (!again)
            firstRead.insert(key, held);
    }
    if (allDay) {
        for (const Row& r : std::as_const(rows)) {
            adodb::Recordset n = cn.openRecordset(
                QStringLiteral("SELECT COUNT(*) FROM Diary WHERE Date = ? AND AllDay = 1 AND Who = ?"),
                adodb::LockType::ReadOnly, {r.date, gstrCurrentUser});
            if (n.fields(0).value().toInt() >= 2) {
                fullDay = r.date;
                return false;
            }
        }
    }
    const QString who = meeting ? QString() : gintDiaryViewDays == 0 ? view.ColumnCaption(column) : gstrCurrentUser;
    const QDateTime now = vb::Now();
    if (!rows.isEmpty())
        rs.moveFirst();
    for (int n = 0; !rs.eof(); rs.moveNext(), ++n) {
        rs.fields(QStringLiteral("StartTime")).setValue(start);
        rs.fields(QStringLiteral("EndTime")).setValue(qMin(end, 1440));
        rs.fields(QStringLiteral("Date")).setValue(rows[n].date);
        rs.fields(QStringLiteral("Detail")).setValue(text.left(250));
        rs.fields(QStringLiteral("AllDay")).setValue(allDay ? 1 : 0);
        rs.fields(QStringLiteral("DTG")).setValue(now);
        if (!meeting) {
            rs.fields(QStringLiteral("Who")).setValue(who);
            rows[n].who = who;
        }
        rs.update();
    }
    if (!meeting && !rows.isEmpty())
        RequireDiaryUser(cn, {key, who, series, start, qMin(end, 1440), text, QString(), rows.first().date, allDay});
    rs.updateBatch();
    rs.close();
    for (const Row& r : std::as_const(rows))
        MoveAlarmRow(cn, r.key, start, r.oldStart, r.date, r.who);
    transaction.commit();
    cn.close();
    return true;
}

// The refusal of a stored series dragged into the column of a user another desktop removed,
// in words that say whose it is; false for any other error or drag.
bool tellMoveRefused(const vb::VbError& e, int index, int column)
{
    return gintDiaryViewDays == 0 && column != mintDragColumn
        && TellMoveRefused(e, index, DayView().ColumnCaption(column));
}

void ctAppt_AppChanged(int index, const QString&, int start, int end, int column)
{
    vb::DayView& view = DayView();
    const QString key = view.ItemKey(index);
    QString item;
    adodb::SentSave* sent = nullptr;
    try {
        if (view.ItemAllDay(index) && !AllDaySlotFree(vb::DateOfDay(view.ItemDate(index)), gstrCurrentUser)) {
            changeCancelled(key, QStringLiteral("This is not allowed as there are two all day appointments already"));
            return;
        }
        if (mlngDragDay > 5)
            mlngDragDay = 0;
        const int shift = int(mlngDragDay);
        const QString series = view.ItemSeriesKey(index);
        // Its change waits to be saved: dropped in another column, for that column's user.
        const auto markChanged = [&] {
            if (column != mintDragColumn)
                ReallocatePending(index);
            else
                MarkPending(key);
        };
        if (series.isEmpty()) {
            markChanged();
            return;
        }
        if (series.endsWith(QLatin1Char('u'))) {
            vb::MsgBox(QStringLiteral("The meeting will change for all users."), vb::vbExclamation, QStringLiteral("Meeting Change"));
        } else if (vb::MsgBox(QStringLiteral("This ") + DescribeRepeat(series) + QStringLiteral(". Click Yes to change all\r"
                                                                                    "the repeating appointments from this day onwards.\r"
                                                                                    "Any earlier appintments will not be affected.\r"
                                                                                    "Click No to just change this single appointment."),
                              vb::vbYesNo | vb::vbExclamation, QStringLiteral("Confirm Change"))
                   == vb::vbNo) {
            markChanged();
            return;
        }
        // The rows are written together, with the item's text as it shows (what was typed
        // into it and waits), or the batch is discarded whole and the move taken back.
        item = dragItem(series, start, end, column, shift);
        sent = &vb::SentSaveOf(item);
        QDate fullDay;
        QHash<QString, QVariant>& firstRead = dragReads()[item];
        const bool written = vb::SaveOnce(*sent, [&] {
            return writeRows(index, series, series.endsWith(QLatin1Char('u')), start, end, column, shift, fullDay,
                             firstRead);
        });
        if (!sent->pending())
            dropDrag(item);
        if (!written) {
            changeCancelled(key, QStringLiteral("This change is not allowed as two all day appointments already exist on ")
                                     + QLocale::system().toString(fullDay, QLocale::ShortFormat)
                                     + QStringLiteral("\r\nYou could try again but only apply the change to this appointment."));
            return;
        }
        // Stored with its rows: nothing of the item waits, and the end of the edit does not
        // write the dragged row alone (a meeting would split).
        NoLongerPending(key);
        ReloadAfterSave();
    } catch (const vb::VbError& e) {
        // Whether the drag's commit was done is not known (a conflict or a refusal met in a
        // drag done again says what is stored): the item goes back where it was read, so
        // that the same drag can be done again, which first looks for what this one stored.
        const bool unknown = sent && sent->pending() && vb::IsDataFault(e)
            && vb::DataFaultOf(e) != vb::DataFault::SavedChanged;
        if (sent && !unknown)
            dropDrag(item);
        // Not written (or not known to be): the move is taken back, and what else waits of
        // the item (a text typed into it) waits on, shown.
        index = TakeBackMove(key);
        if (unknown) {
            if (!vb::TellDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Saving Appointments"));
        } else if (IsConflict(e)) {
            // Another desktop changed the rows since they were read.
            ShowEditingConflict();
            rebuild();
        } else if (tellMoveRefused(e, index, column) || TellUserRemoved(e, QStringLiteral("."))) {
            // Nothing was written: the view shows the stored rows again.
            rebuild();
        } else if (vb::TellDataFault(e) || IsLockError(e)) {
            // Nobody changed them: a lock outlasted the wait (or the disk is full), and the
            // change was not saved.
            if (!vb::IsDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Saving Appointments"));
            rebuild();
        } else {
            vb::MsgBox(NumberAndDescription(e) + QStringLiteral(" in procedure ctAppt_AppChanged of Form frmCompanies"));
            // The change was not written: the view shows the stored rows again, so that
            // the end of the edit does not write this occurrence alone.
            rebuild();
        }
    }
}

void ctAppt_AppDblClick(int index)
{
    const vb::DayView& view = DayView();
    const QString tag = QString::number(index);
    if (view.ItemSeriesKey(index).endsWith(QLatin1Char('u')))
        ShowAppointmentDialog(QStringLiteral("frmMeeting"), tag, QString());
    else if (view.ItemAllDay(index))
        ShowAppointmentDialog(QStringLiteral("frmAllDay"), tag, QStringLiteral("Edit All Day Appointment"));
    else
        ShowAppointmentDialog(QStringLiteral("frmSingleAppt"), tag, QString());
}

void ctAppt_RightClick()
{
    frmCompanies::instance().barMenu->band(QStringLiteral("miAppt")).popUp();
}

} // namespace

bool diary::SaveEditedItem(int index)
{
    vb::DayView& view = DayView();
    const QString key = view.ItemKey(index);
    // An item typed in place is not stored yet: it is inserted, for its column's user.
    bool blnNew = UnsavedKeys().contains(key);
    const int start = view.ItemStart(index);
    const QString who = OwnerOf(SavedItem::InPlace, index).who;
    const QDate day = vb::DateOfDay(view.ItemDate(index));
    // The alarm moves with its own row: by the change of start and to the new day, as the
    // row was last read or written here.
    const auto read = ReadTimes().constFind(key);
    const int oldStart = read == ReadTimes().cend() ? start : read->start;
    const bool alarm = !blnNew && read != ReadTimes().cend() && (start != read->start || day != read->date)
        && view.ItemReminderMark(index);
    // The alarm follows its appointment in the row's own transaction, and stays with the
    // user of the row.
    bool alarmKept = true;
    SaveItemInPlace(key, index, blnNew, [&](adodb::Connection& cn) {
        if (alarm)
            alarmKept = MoveAlarmRow(cn, key, start, oldStart, day, who);
    });
    switch (LastSave()) {
    case SaveOutcome::Failed:
        // The change still waits: leaving the day tries again.
        MarkPending(key);
        return false;
    case SaveOutcome::Conflict:
    case SaveOutcome::Gone:
        // Nothing was written, and the view shows the stored rows again or no longer
        // shows the deleted one.
        return false;
    case SaveOutcome::Saved:
        break;
    }
    UnsavedKeys().remove(key);
    NoLongerPending(key);
    if (!alarmKept)
        view.setItemReminderMark(index, false);
    // Under the key the item was stored with (an item typed in place has it only now).
    ReadTimes().insert(view.ItemKey(index),
                       {qMax(0, start), day, who, view.ItemEnd(index), view.ItemAllDay(index), view.ItemText(index)});
    return true;
}

bool diary::SaveOrDropItem(int index)
{
    vb::DayView& view = DayView();
    const QString key = view.ItemKey(index);
    if (UnsavedKeys().contains(key) && view.ItemText(index).isEmpty()) {
        // Typed in place and left empty: nothing to keep.
        UnsavedKeys().remove(key);
        view.RemoveItem(key);
        NoLongerPending(key);
        return true;
    }
    return SaveEditedItem(index) || LastSave() != SaveOutcome::Failed;
}

void ctAppt_AppEditEnd(int index)
{
    vb::DayView& view = DayView();
    if (index >= 1 && index <= view.ItemCount()) {
        // The item's own change is saved; a failed save leaves it waiting, and the other
        // items that wait are left to the next road away from the day.
        const QString key = view.ItemKey(index);
        if (!SavingWaiting() && (PendingKeys().contains(key) || (gblnApptChanged && PendingKeys().isEmpty())))
            SaveOrDropItem(index);
    }
    gintSelectedAppt = 0;
}

void ConnectDayViewEvents(vb::DayView& view)
{
    QObject::connect(&view, &vb::DayView::AppSelected, &view, &ctAppt_AppSelected);
    QObject::connect(&view, &vb::DayView::AppAdded, &view, [](int index, int) { ctAppt_AppAdded(index); });
    QObject::connect(&view, &vb::DayView::AppTextChanged, &view,
                     [](int index, int, int, int, int state) { ctAppt_AppTextChanged(index, state); });
    QObject::connect(&view, &vb::DayView::AppBeginDrag, &view, &ctAppt_AppBeginDrag);
    QObject::connect(&view, &vb::DayView::AppMoved, &view,
                     [](int index, int, int, int target, int) { ctAppt_AppMoved(index, target); });
    QObject::connect(&view, &vb::DayView::AppChanged, &view, &ctAppt_AppChanged);
    QObject::connect(&view, &vb::DayView::AppEditEnd, &view, &ctAppt_AppEditEnd);
    QObject::connect(&view, &vb::DayView::AppDblClick, &view, &ctAppt_AppDblClick);
    QObject::connect(&view, &vb::DayView::RightClick, &view, &ctAppt_RightClick);
}

} // namespace qv
