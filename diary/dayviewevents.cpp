// The day view's events on the main window: typing, editing, moving and resizing
// appointments in place, with the questions, refusals and series and meeting writes.
#include "diarystore.h"
#include "moddiary.h"

#include "appointments/appointmentdialogs.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/dayview.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QLocale>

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

// What a drag of a series or a meeting read of the rows it moves, as it was dropped, and when
// its first try wrote them; kept with its record while the outcome of its commit is not known,
// by the drag's record. With it, the series, and its last try's stamp and rows as that try
// wrote them (this desktop's own write, once it is known stored: TakeOwnWrite).
struct DragRead {
    RowsRead rows;
    QDateTime sentAt;
    QString series;
    QDateTime wroteAt;
    QHash<QString, ReadTime> wrote;
    // Each row its last try wrote, read back as written in that try's transaction.
    RowsRead wroteRead;
};

std::map<QString, DragRead>& dragReads()
{
    static std::map<QString, DragRead> reads;
    return reads;
}

void dropDrag(const QString& item)
{
    vb::DropSentSave(item);
    dragReads().erase(item);
}

// The drag's own read of the rows it is to move: the series from the moved day on, or every
// participant's row of a meeting, as they stand when the drag is dropped; a row the day view
// shows is taken as the view read it (the user moved what the view showed).
RowsRead readDraggedRows(const QString& series, bool meeting)
{
    adodb::Connection cn = Open();
    RowsRead read = meeting ? ReadRows(cn, QStringLiteral("RepeatId = ?"), {series})
                            : ReadRows(cn, QStringLiteral("RepeatId = ? AND Date >= ?"), {series, vb::DateOfDay(mlngMoveDate)});
    for (auto it = read.begin(); it != read.end(); ++it)
        if (const auto shown = ReadStamps().constFind(it.key()); shown != ReadStamps().cend())
            it.value() = *shown;
    return read;
}

// The row of a dragged series or meeting that another desktop changed (or added) since the
// drag read the rows, as it is stored.
struct ChangedRow {
    QString key;
    QDate date;
    int start = 0;
    bool allDay = false;
};

ChangedRow& changedRow()
{
    static ChangedRow row;
    return row;
}

// True where a drag's first try, whose answer was lost, is stored: a row it moved holds the
// stamp that try wrote.
bool firstTryStored(const QString& series, const DragRead& read)
{
    if (!read.sentAt.isValid())
        return false;
    adodb::Connection cn = Open();
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId, DTG FROM Diary WHERE RepeatId = ?"),
                                           adodb::LockType::ReadOnly, {series});
    for (; !rs.eof(); rs.moveNext())
        if (read.rows.contains(rs.fields(0).value().toString()) && SameStamp(rs.fields(1).value(), read.sentAt))
            return true;
    return false;
}

// The editing conflict of a drag of a series or a meeting, naming the appointment another
// desktop changed; where the same drag done again met it, saying whether the move is stored.
// The dragged item (key) is back where it was: what still waits of it is said to wait.
void tellDragConflict(const QString& key, bool doneAgain, bool stored)
{
    const ChangedRow& row = changedRow();
    QString which;
    if (!row.key.isEmpty())
        which = QStringLiteral("the one on ") + QLocale::system().toString(row.date, gstrDateFormat)
            + (row.allDay ? QStringLiteral(" (all day)") : QStringLiteral(" at ") + TimeFromInteger(qMax(0, row.start)));
    QString waits;
    if (PendingKeys().contains(key)) {
        const vb::DayView& view = DayView();
        const auto read = ReadTimes().constFind(key);
        const int i = view.FindItem(key);
        waits = read != ReadTimes().cend() && i > 0 && view.ItemText(i) == read->text
            ? QStringLiteral("Its earlier change still waits to be saved.")
            : QStringLiteral("The text typed into it still waits to be saved, shown on it.");
    }
    if (!doneAgain || !stored) {
        if (which.isEmpty() && waits.isEmpty()) {
            ShowEditingConflict();
            return;
        }
        const QString before = waits.isEmpty()
            ? QStringLiteral("Unfortunately your changes will have to be discarded. The record\r\n"
                             "will now show the other user's changes.  Please examine the details\r\n"
                             "then input your changes again, if necessary.")
            : QStringLiteral("Your move of these appointments has not been saved: it has been taken back, and the\r\n"
                             "diary now shows the other user's changes. ")
                + waits;
        vb::MsgBox(QStringLiteral("It seems another user edited appointments just before you did.\r\n") + before
                       + (which.isEmpty() ? QString() : QStringLiteral("\r\n\r\nThe appointment changed on another desktop is ") + which
                                                           + QLatin1Char('.')),
                   vb::vbExclamation, QStringLiteral("Editing Conflict"));
        return;
    }
    vb::MsgBox(QStringLiteral("Your earlier move of these appointments was stored: the server made it, but its answer "
                              "never came back.\r\n\r\nSince then another desktop has changed ")
                   + (which.isEmpty() ? QStringLiteral("one of them") : which)
                   + QStringLiteral(", which keeps that change. Nothing more has been written, and the diary now shows "
                                    "what is stored.")
                   + (waits.isEmpty() ? QString() : QStringLiteral(" ") + waits),
               vb::vbExclamation, QStringLiteral("Editing Conflict"));
}

// Rewrites the rows of a series (from the moved day on) or of a meeting in one transaction,
// each row and its alarm. Each row is held in the transaction and written only as the drag
// read it (`read`, when it was dropped): a row another desktop changed or added since is a
// conflict (named by changedRow()), and nothing is written. The same drag done again after its
// answer was lost finds the rows its first try wrote as that try found them (the data layer
// gives them back), so it holds them to the same read. Returns false when the all-day limit
// refused it (`fullDay` the day; nothing written).
bool writeRows(int index, const QString& series, bool meeting, int start, int end, int column, int shift,
               QDate& fullDay, DragRead& read)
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
    changedRow() = {};
    for (; !rs.eof(); rs.moveNext()) {
        const QDate stored = rs.fields(QStringLiteral("Date")).value().toDate();
        rows.append({rs.fields(QStringLiteral("KeyId")).value().toString(), stored.addDays(shift),
                     rs.fields(QStringLiteral("Who")).value().toString(),
                     qMax(0, rs.fields(QStringLiteral("StartTime")).value().toInt())});
        // Held until the transaction ends; one another desktop changed (or added) since the
        // drag read the rows is not overwritten.
        try {
            CheckUnchanged(cn, QStringLiteral("Diary"), rows.last().key, read.rows);
        } catch (const vb::VbError& e) {
            if (IsConflict(e))
                changedRow() = {rows.last().key, stored, rs.fields(QStringLiteral("StartTime")).value().toInt(),
                                rs.fields(QStringLiteral("AllDay")).value().toInt() != 0};
            throw;
        }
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
    // The first try's stamp, by which a conflict met by the same drag done again tells whether
    // that try is stored.
    if (!read.sentAt.isValid())
        read.sentAt = now;
    read.wroteAt = now;
    read.wrote.clear();
    read.wroteRead.clear();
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
        read.wrote.insert(rows[n].key, {start, rows[n].date, rows[n].who, qMin(end, 1440), allDay, text.left(250)});
    }
    if (!meeting && !rows.isEmpty())
        RequireDiaryUser(cn, {key, who, series, start, qMin(end, 1440), text, QString(), rows.first().date, allDay});
    rs.updateBatch();
    rs.close();
    // The rows as written: the view's read of them once the commit is known stored.
    if (!rows.isEmpty()) {
        const RowsRead written = ReadRows(cn, QStringLiteral("RepeatId = ?"), {series});
        for (const Row& r : std::as_const(rows))
            if (const auto w = written.constFind(r.key); w != written.cend())
                read.wroteRead.insert(r.key, *w);
    }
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
    QString series;
    adodb::SentSave* sent = nullptr;
    bool doneAgain = false;
    try {
        if (view.ItemAllDay(index) && !AllDaySlotFree(vb::DateOfDay(view.ItemDate(index)), gstrCurrentUser)) {
            changeCancelled(key, QStringLiteral("This is not allowed as there are two all day appointments already"));
            return;
        }
        if (mlngDragDay > 5)
            mlngDragDay = 0;
        const int shift = int(mlngDragDay);
        series = view.ItemSeriesKey(index);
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
        const bool meeting = series.endsWith(QLatin1Char('u'));
        // The drag reads the rows it is to move as it is dropped, before it asks: a change
        // another desktop makes to any of them from now on is met by its write. The same drag
        // done again after its answer was lost keeps what its first try read.
        item = dragItem(series, start, end, column, shift);
        const auto earlier = dragReads().find(item);
        doneAgain = earlier != dragReads().end();
        DragRead fresh;
        // Another desktop's long save that holds the rows from being read puts the read after
        // the question, unwaited for here: the action waits for it once, after the question,
        // and its failure is then told once, as the write's would be.
        bool unread = false;
        if (!doneAgain) {
            try {
                adodb::NoLockWaitHere noWaitBeforeTheQuestion;
                fresh.rows = readDraggedRows(series, meeting);
            } catch (const vb::VbError& e) {
                if (vb::DataFaultOf(e) != vb::DataFault::Busy && !IsLockError(e))
                    throw;
                unread = true;
            }
        }
        if (meeting) {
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
        if (unread)
            fresh.rows = readDraggedRows(series, meeting);
        sent = &vb::SentSaveOf(item);
        QDate fullDay;
        DragRead& read = doneAgain ? earlier->second : (dragReads()[item] = std::move(fresh));
        read.series = series;
        const bool written = vb::SaveOnce(*sent, [&] {
            return writeRows(index, series, meeting, start, end, column, shift, fullDay, read);
        });
        // What it wrote, before its record goes.
        const DragRead done = read;
        if (!sent->pending())
            dropDrag(item);
        if (!written) {
            changeCancelled(key, QStringLiteral("This change is not allowed as two all day appointments already exist on ")
                                     + QLocale::system().toString(fullDay, QLocale::ShortFormat)
                                     + QStringLiteral("\r\nYou could try again but only apply the change to this appointment."));
            return;
        }
        // Stored with its rows: nothing of the item waits, and the end of the edit does not
        // write the dragged row alone (a meeting would split). Every row it wrote is read as
        // this desktop wrote it: a text typed into another of them that still waits is saved
        // over the move, never taken for another desktop's change.
        NoLongerPending(key);
        for (auto row = done.wrote.cbegin(); row != done.wrote.cend(); ++row)
            TakeOwnWrite(row.key(), done.wroteRead.value(row.key()), row.value());
        ReloadAfterSave();
    } catch (const vb::VbError& e) {
        // Whether the drag's commit was done is not known (a conflict or a refusal met in a
        // drag done again says what is stored): the item goes back where it was read, so
        // that the same drag can be done again, which first looks for what this one stored.
        const bool unknown = sent && sent->pending() && vb::IsDataFault(e)
            && vb::DataFaultOf(e) != vb::DataFault::SavedChanged;
        // A conflict met by the same drag done again: whether its first try is stored is read
        // before its record goes.
        bool stored = false;
        if (sent && doneAgain && IsConflict(e)) {
            try {
                if (const auto read = dragReads().find(item); read != dragReads().end())
                    stored = firstTryStored(series, read->second);
            } catch (const vb::VbError&) {
                stored = false;
            }
        }
        if (sent && !unknown)
            dropDrag(item);
        // Not written (or not known to be): the move is taken back, and what else waits of
        // the item (a text typed into it) waits on, shown.
        index = TakeBackMove(key);
        if (unknown) {
            if (!vb::TellDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Saving Appointments"));
        } else if (IsConflict(e)) {
            // Another desktop changed the rows since the drag read them: named, and the day
            // shows what is stored.
            tellDragConflict(key, doneAgain, stored);
            rebuild();
        } else if (tellMoveRefused(e, index, column) || TellUserRemoved(e, QStringLiteral("."))) {
            // Nothing was written: the view shows the stored rows again.
            rebuild();
        } else if (vb::TellDataFault(e) || IsLockError(e)) {
            // Nobody changed them: a lock outlasted the wait (or the disk is full), and the
            // change was not saved. The view already shows the item back where it is stored,
            // and the day is not read again: a lock still held would be waited for, and told,
            // a second time for the one drag.
            if (!vb::IsDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Saving Appointments"));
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
    // The window reads the item as the day view read it: a drag of it whose outcome was not
    // known is settled first.
    const QString key = view.ItemKey(index);
    try {
        if (SettleOwnDrags())
            index = view.FindItem(key);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Appointments"));
        return;
    }
    if (index < 1)
        return;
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

bool diary::SettleOwnDrags()
{
    bool settled = false;
    for (auto it = dragReads().begin(); it != dragReads().end();) {
        const QString item = it->first;
        const DragRead& read = it->second;
        if (!vb::SentSaveOf(item).pending() || read.series.isEmpty()) {
            ++it;
            continue;
        }
        // Each row it read, as it is stored now: one holding a stamp a try of this drag wrote
        // and every value that try wrote and left was written by it. Another desktop's change
        // since holds a stamp of its own, or, made within the same second, values of its own:
        // that row keeps the view's earlier read, and a save over it meets the conflict.
        struct Found {
            QString key;
            RowRead read;
            ReadTime time;
        };
        QList<Found> stored;
        {
            adodb::NoLockWaitHere noWait;
            adodb::Connection cn = Open();
            adodb::Recordset rs = cn.openRecordset(
                QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ?"), adodb::LockType::ReadOnly, {read.series});
            for (; !rs.eof(); rs.moveNext()) {
                const QString key = rs.fields(QStringLiteral("KeyId")).value().toString();
                const QVariant stamp = rs.fields(QStringLiteral("DTG")).value();
                const auto wrote = read.wrote.constFind(key);
                const auto wroteRead = read.wroteRead.constFind(key);
                if (!read.rows.contains(key) || !(SameStamp(stamp, read.sentAt) || SameStamp(stamp, read.wroteAt))
                    || wrote == read.wrote.cend() || wroteRead == read.wroteRead.cend())
                    continue;
                // Every value as that try wrote and left it (the stamp is the try's, above).
                const RowRead now = ReadOf(QStringLiteral("Diary"), rs);
                if (now.digest != wroteRead->digest)
                    continue;
                stored.append({key, now, *wrote});
            }
        }
        // Its outcome is known: stored or not, the drag done again is a drag of its own.
        it = dragReads().erase(it);
        vb::DropSentSave(item);
        for (const Found& f : std::as_const(stored))
            TakeOwnWrite(f.key, f.read, f.time);
        settled = settled || !stored.isEmpty();
    }
    return settled;
}

bool diary::SaveOrDropItem(int index)
{
    vb::DayView& view = DayView();
    const QString key = view.ItemKey(index);
    // The item's read, where a drag of this desktop whose outcome was not known wrote its row,
    // is first the row as that drag left it.
    const bool waited = PendingKeys().contains(key);
    try {
        if (SettleOwnDrags()) {
            index = view.FindItem(key);
            if (index < 1 || (waited && !PendingKeys().contains(key)))
                return true;
        }
    } catch (const vb::VbError& e) {
        // The back end does not answer yet: nothing is saved, and the change still waits.
        LastSave() = SaveOutcome::Failed;
        ReportSaveError(e);
        return false;
    }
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
