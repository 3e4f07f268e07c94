/*
 * Creates or edits one appointment, and on request carries an edit through the rest of its series.
 * Tag decides the way: mode() reads it as a new appointment, an item of the day view or the key of
 * a stored row, Activate fills the window accordingly, and cmdCreate_Click sends the save to
 * saveNew, saveItem or saveStored. Activate must run first for an existing appointment, because it
 * notes the date in mdatOpenedDate and the rows as read in mOpened. The saves measure the move in
 * days from the one and refuse a row that no longer agrees with the other.
 */
#include "frmsingleappt.h"

#include "apptcontrols.h"
#include "apptstore.h"

#include "customise/colourscheme.h"
#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/datepicker.h"
#include "platform/dayview.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

using namespace qv;
using appt::named;

frmSingleAppt::frmSingleAppt(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSingleAppt"));
    setWindowTitle(QStringLiteral("View/Edit Appointment"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    dtpRepeatStart = named(new vb::DatePicker(this), "dtpRepeatStart");
    Label1 = appt::Caption(this, QStringLiteral("This appointment will be on"), dtpRepeatStart, "Label1");
    lblStart = named(new QLabel(QStringLiteral("and repeats"), this), "lblStart");
    QHBoxLayout* times = appt::TimesRow(this, cboStart, cboEnd);
    txtLocation = appt::LocationBox(this);
    txtDetails = appt::DetailsBox(this, "txtDetails");
    lstUser = appt::UserList(this, false);
    lblAllocate = appt::Caption(this, QStringLiteral("Allocate appointment to user"), lstUser, "lblAllocate");
    Frame1 = appt::WarnFrame(this, "Frame1", QStringLiteral("Set a reminder to warn you ahead of the appointment"), optWarn,
                             &mintWarnMinutes);
    QHBoxLayout* buttons = appt::ButtonsRow(this, QStringLiteral("Save Changes"), cmdCreate, cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(dtpRepeatStart, 1, 0, 1, 2);
    grid->addWidget(lblStart, 2, 0, 1, 2);
    grid->addLayout(times, 3, 0, 1, 2);
    grid->addWidget(appt::Caption(this, QStringLiteral("Location"), txtLocation), 4, 0);
    grid->addWidget(txtLocation, 5, 0, 1, 2);
    grid->addWidget(appt::Caption(this, QStringLiteral("Appointment details"), txtDetails), 6, 0);
    grid->addWidget(txtDetails, 7, 0, 1, 2);
    grid->addWidget(lblAllocate, 0, 2);
    grid->addWidget(lstUser, 1, 2, 5, 1);
    grid->addWidget(Frame1, 6, 2, 2, 1);
    grid->addLayout(buttons, 8, 0, 1, 3);

    connect(cmdCreate, &QPushButton::clicked, this, &frmSingleAppt::cmdCreate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Tag is empty for a new appointment, a whole number for an index in the day view, and otherwise a
// row's key: "12" is item 12, while "42ZZZ7" would be looked up in the Diary table. This relies on
// stored keys not reading as plain integers.
frmSingleAppt::Mode frmSingleAppt::mode() const
{
    if (Tag.isEmpty())
        return Mode::New;
    bool numeric = false;
    Tag.toInt(&numeric);
    return numeric ? Mode::Item : Mode::Stored;
}

void frmSingleAppt::FillTimes(QComboBox& list, int intCount, int& intSelectTime)
{
    appt::FillTimes(list, intCount, intSelectTime);
}

QString frmSingleAppt::user() const
{
    return appt::ChosenUser(*lstUser);
}

// Takes the minutes between alarm and start, and lets WarnOption pick the button for them.
void frmSingleAppt::selectLead(int difference)
{
    vb::SetValue(*optWarn[appt::WarnOption(difference)], true);
}

// Shared by both ways of opening an existing appointment, so that the fields and mdatOpenedDate
// are set alike. An empty series key leaves the repeat line blank.
void frmSingleAppt::fillFromRow(const QDate& date, int start, int end, const QString& location, const QString& detail,
                                const QString& series)
{
    dtpRepeatStart->setDate(date);
    mdatOpenedDate = date;
    // Keeps the times within one day, 0 to 1440 minutes, before they are turned into text: an end
    // of 1500 shows as 1440.
    end = qMin(end, 1440);
    start = qMax(start, 0);
    // FillTimes takes its last argument by reference, so it gets copies, and the texts set below
    // still come from the row's own times.
    int selectEnd = end;
    int selectStart = start;
    FillTimes(*cboEnd, 0, selectEnd);
    FillTimes(*cboStart, 1, selectStart);
    cboStart->setEditText(TimeFromInteger(start));
    cboEnd->setEditText(TimeFromInteger(end));
    txtLocation->setText(location);
    txtDetails->setPlainText(detail);
    lblStart->setText(series.isEmpty() ? QString() : QStringLiteral("and ") + DescribeRepeat(series));
}

void frmSingleAppt::Activate()
{
    try {
        ApplySchemeToForm(*this);
        // The user list has to be filled before the switch, since a stored row then chooses its
        // own user in it.
        FillDialogUserList(*this, QString());
        switch (mode()) {
        case Mode::New:
            setWindowTitle(QStringLiteral("Create Single Appointment"));
            dtpRepeatStart->setDate(DiaryDate());
            appt::FillTimes(*cboEnd, 0);
            appt::FillTimes(*cboStart, 1);
            cboStart->setEditText(QStringLiteral("09:00"));
            cboEnd->setEditText(QStringLiteral("10:00"));
            lblStart->clear();
            txtDetails->setPlainText(gstrApptContactText);
            break;
        case Mode::Item: {
            const vb::DayView& view = DayView();
            const int i = Tag.toInt();
            fillFromRow(vb::DateOfDay(view.ItemDate(i)), view.ItemStart(i), view.ItemEnd(i), view.ItemLocation(i),
                        view.ItemText(i), view.ItemSeriesKey(i));
            // The window shows the item as the day view read it (an item typed in place and
            // not stored yet has no row), and the rest of its series as it stands now.
            const QString key = view.ItemKey(i);
            std::optional<diary::RowRead> stamp;
            if (const auto shown = diary::ReadStamps().constFind(key);
                shown != diary::ReadStamps().cend() && !diary::UnsavedKeys().contains(key))
                stamp = *shown;
            mOpened = appt::ReadOpenedRows(key, stamp, view.ItemSeriesKey(i), mdatOpenedDate);
            // The mark on the item saves a query when there is no reminder.
            if (view.ItemReminderMark(i)) {
                adodb::Connection cn = diary::Open();
                adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Time FROM Reminders WHERE KeyId = ?"),
                                                       adodb::LockType::ReadOnly, {view.ItemKey(i)});
                // Reminders holds the minute of the alarm, so the lead is the difference: a start
                // of 540 and an alarm at 525 give 15. The start is held at 0 or above, as in
                // fillFromRow.
                if (!rs.eof())
                    selectLead(qMax(0, view.ItemStart(i)) - rs.fields(0).value().toInt());
            }
            break;
        }
        case Mode::Stored: {
            adodb::Connection cn = diary::Open();
            adodb::Recordset rs =
                cn.openRecordset(QStringLiteral("SELECT * FROM Diary WHERE KeyId = ?"), adodb::LockType::ReadOnly, {Tag});
            if (rs.eof()) {
                // Closed before the message, so that no connection is held while the user reads
                // it.
                rs.close();
                cn.close();
                // The window is still being activated here, so it is unloaded by this call rather
                // than closed like a finished one, and the return skips the filling.
                vb::UnloadWhileLoading(*this);
                diary::ShowAppointmentGone();
                frmCompanies::instance().RefreshNetwork();
                return;
            }
            const int start = rs.fields(QStringLiteral("StartTime")).value().toInt();
            fillFromRow(rs.fields(QStringLiteral("Date")).value().toDate(), start,
                        rs.fields(QStringLiteral("EndTime")).value().toInt(),
                        rs.fields(QStringLiteral("Location")).value().toString(),
                        rs.fields(QStringLiteral("Detail")).value().toString(),
                        rs.fields(QStringLiteral("RepeatId")).value().toString());
            // The row keeps its own user unless the user chooses another.
            appt::ChooseUser(*lstUser, rs.fields(QStringLiteral("Who")).value().toString());
            // Must come before the recordset is closed and used again for the reminder, as it
            // reads the row's stamp and series key from it.
            mOpened = appt::ReadOpenedRows(Tag, diary::ReadOf(QStringLiteral("Diary"), rs),
                                           rs.fields(QStringLiteral("RepeatId")).value().toString(), mdatOpenedDate);
            rs.close();
            rs = cn.openRecordset(QStringLiteral("SELECT Time FROM Reminders WHERE KeyId = ?"), adodb::LockType::ReadOnly,
                                  {Tag});
            if (!rs.eof())
                selectLead(qMax(0, start) - rs.fields(0).value().toInt());
            break;
        }
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Activating Single Appointment Form"));
    }
}

// The change of the rest of a series, from the day the opened occurrence had on, inside the
// caller's transaction on cn.
void frmSingleAppt::changeSeries(adodb::Connection& cn, const QString& series, const QString& skipKey, int shift,
                                 int start, int end)
{
    // Passes the dialog's values on to appt::ChangeSeries and leaves commit and rollback to the
    // caller.
    Hourglass busy;
    appt::SeriesChange c;
    c.series = series;
    // The date as opened, not the one now in the picker: the stored rows still have their old
    // dates, and the move is given apart from it in shift.
    c.from = mdatOpenedDate;
    // saveStored has written its own row already and names it here; saveItem passes an empty key,
    // as it leaves the opened row to this change too.
    c.skipKey = skipKey;
    c.shift = shift;
    c.detail = txtDetails->toPlainText();
    c.location = txtLocation->text();
    c.who = user();
    c.start = start;
    c.end = end;
    c.reminders = true;
    c.lead = mintWarnMinutes;
    // Handed over by address, so the rows are compared with what Activate read and not with a
    // fresh reading.
    c.read = &mOpened;
    appt::ChangeSeries(cn, c);
}

// The times are read and checked before any save begins; if they are refused the window stays as
// it is. The three saves return true only when the appointment was written.
void frmSingleAppt::cmdCreate_Click()
{
    int start = 0;
    int end = 0;
    if (!appt::ReadTimes(*cboStart, *cboEnd, start, end))
        return;
    appt::SaveAndClose(*this, QStringLiteral("Error creating single appointment"), [&] {
        switch (mode()) {
        case Mode::New: return saveNew(start, end);
        case Mode::Item: return saveItem(start, end);
        case Mode::Stored: return saveStored(start, end);
        }
        return false;
    });
}

// Run inside the save's transaction, so that the check and the write that follows see the same
// row.
bool frmSingleAppt::openedRowHeld(adodb::Connection& cn, const QString& key) const
{
    return diary::CheckUnchanged(cn, QStringLiteral("Diary"), key, mOpened);
}

// The window closes first, then the user is told, and the main window is refreshed last so that it
// shows the change. Callers end their transaction and close their connection beforehand.
void frmSingleAppt::appointmentGone()
{
    reject();
    diary::ShowAppointmentGone();
    frmCompanies::instance().RefreshNetwork();
}

// Puts the item into the day view first, because SaveAppointment works from the item's index and
// key there.
bool frmSingleAppt::saveNew(int start, int end)
{
    vb::DayView& view = DayView();
    appt::ItemKeeper keep;
    const int i = view.AddItem(start, end, vb::DayNumber(dtpRepeatStart->date()), txtDetails->toPlainText());
    // The keeper knows of the item from here on and hears saved() only after the store has taken
    // it; an exception in between skips that call.
    keep.added(i);
    view.setItemLocation(i, txtLocation->text());
    if (mintWarnMinutes > 0)
        view.setItemReminderMark(i, true);
    bool blnNew = true;
    // The alarm goes as a minute of the day, with 0 for none: a start of 540 and a lead of 15 give
    // 525.
    SaveAppointment(view.ItemKey(i), i, blnNew, user(), mintWarnMinutes > 0 ? start - mintWarnMinutes : 0);
    keep.saved();
    // Reset only after the save, so that a failed attempt can be repeated with the contact still
    // set.
    glngApptContactId = 0;
    return true;
}

// Saves an item opened from the day view, either alone, by replacing it in the view under its old
// key, or together with the rest of its series. The view's item and the stored row are changed in
// one go, and the bookkeeping of waiting changes is cleared only after the commit.
bool frmSingleAppt::saveItem(int start, int end)
{
    vb::DayView& view = DayView();
    const int i = Tag.toInt();
    // From here on the key identifies the item, because the index in Tag need not hold once the
    // item is removed and added again.
    const QString key = view.ItemKey(i);
    const QString series = view.ItemSeriesKey(i);
    // Days the appointment was moved, negative when earlier: opened on 4 March and set to 6 March
    // gives 2.
    const int shift = int(mdatOpenedDate.daysTo(dtpRepeatStart->date()));
    // An item typed in place whose save still waits has no row yet: it is stored as a new
    // row, with what the dialog holds.
    const bool typed = diary::UnsavedKeys().contains(key);
    if (!typed) {
        // A row gone already is said before anything is asked; whether it is as the day view
        // read it is seen in the save's transaction.
        adodb::Connection cn = diary::Open();
        if (!diary::StillStored(cn, QStringLiteral("Diary"), key)) {
            cn.close();
            appointmentGone();
            return false;
        }
    }
    // Asked before the transaction begins, so that none is open while the user decides. An item
    // outside a series is not asked about.
    const bool wholeSeries = !series.isEmpty() && appt::ConfirmRestOfSeries(series);
    // The item's earlier save (in place, or in a window since closed) whose outcome was not
    // known is met first, in this save's transaction.
    const auto write = [&] {
        adodb::Connection cn = diary::Open();
        adodb::Transaction transaction(cn);
        // The row as the day view read it: gone, or changed by another desktop since, it
        // is not written.
        if (!typed && !openedRowHeld(cn, key)) {
            transaction.rollback();
            cn.close();
            appointmentGone();
            return false;
        }
        if (wholeSeries) {
            // The empty key means that no row is skipped: the opened occurrence is changed along
            // with the others, and the view's item is not replaced here.
            changeSeries(cn, series, QString(), shift, start, end);
            transaction.commit();
            // The dialog's values replace the item's change that waited.
            diary::NoLongerPending(key);
            return true;
        }
        Hourglass busy;
        appt::ItemKeeper keep(view.FindItem(key), Tag);
        // The column has to be read before the removal, and is given back to the new item so that
        // it stays where it was.
        const int column = view.ItemColumn(view.FindItem(key));
        view.RemoveItem(key);
        const int k = view.AddItemWithKey(start, end, vb::DayNumber(dtpRepeatStart->date()), txtDetails->toPlainText(), key);
        keep.added(k);
        view.setItemLocation(k, txtLocation->text());
        view.setItemColumn(k, column);
        view.setItemReminderMark(k, mintWarnMinutes > 0);
        // The row and its alarm (written, or gone with a lead of none) land together.
        if (mintWarnMinutes <= 0 && !typed)
            diary::DeleteAlarmRows(cn, key);
        // The typed flag tells SaveAppointment whether to add a row or change the existing one,
        // and mOpened gives it the state the row was read in.
        const SavedAppointment saved =
            SaveAppointment(cn, key, k, typed, user(), mintWarnMinutes > 0 ? start - mintWarnMinutes : 0, mOpened);
        transaction.commit();
        // Left until after the commit, so that a save that fails there is not taken over as
        // stored.
        TakeSavedAppointment(saved);
        keep.saved();
        // Stored with the dialog's values: the item's change that waited is no more.
        diary::UnsavedKeys().remove(key);
        diary::NoLongerPending(key);
        glngApptContactId = 0;
        return true;
    };
    // Noted as the item's: a save whose outcome is not known stays with the item when the
    // window is closed, and the item's next save, in this window or another, meets it first.
    const bool written = vb::SaveOnce(diary::SentSaveOf(key), write);
    // The note under the item's name is dropped only when no save of it is still in doubt.
    if (!diary::SentSaveOf(key).pending())
        vb::DropSentSave(QStringLiteral("Diary ") + key);
    return written;
}

// Saves an appointment opened by its key, which need not be in the day view, by changing the row
// directly. The row, its alarm and, if wanted, the rest of the series share one transaction, so an
// exception before the commit leaves none of them committed.
bool frmSingleAppt::saveStored(int start, int end)
{
    const int shift = int(mdatOpenedDate.daysTo(dtpRepeatStart->date()));
    const QString who = user();
    adodb::Connection cn = diary::Open();
    QString series;
    // Asked ahead of the transaction, for the same reason as in saveItem; the series key comes
    // back through the last argument.
    const bool restOfSeries = appt::AskRestOfSeries(cn, Tag, series);
    adodb::Transaction transaction(cn);
    if (!openedRowHeld(cn, Tag)) {
        transaction.rollback();
        cn.close();
        appointmentGone();
        return false;
    }
    adodb::Recordset rs =
        cn.openRecordset(QStringLiteral("SELECT * FROM Diary WHERE KeyId = ?"), adodb::LockType::Optimistic, {Tag});
    if (rs.eof())
        throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
    // The stored date moved by the shift. As the row was just found unchanged since it was opened,
    // this is the date in the picker: 4 March and a shift of 2 give 6 March.
    const QDate date = rs.fields(QStringLiteral("Date")).value().toDate().addDays(shift);
    // Done with the values about to be written and before a field is set, so that a refusal ends
    // the save with the row untouched.
    diary::RequireDiaryUser(cn, {Tag, who, QString(), start, end, txtDetails->toPlainText(), QString(), date, false});
    rs.fields(QStringLiteral("StartTime")).setValue(start);
    rs.fields(QStringLiteral("EndTime")).setValue(end);
    rs.fields(QStringLiteral("Date")).setValue(date);
    rs.fields(QStringLiteral("Detail")).setValue(txtDetails->toPlainText());
    rs.fields(QStringLiteral("Location")).setValue(txtLocation->text());
    rs.fields(QStringLiteral("Who")).setValue(who);
    rs.fields(QStringLiteral("PrivateAppt")).setValue(diary::NoteWrittenSinceImport(rs.fields(QStringLiteral("PrivateAppt")).value(), Tag));
    rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
    // The fields set above reach the table only with this call.
    rs.update();
    rs.close();
    // A lead of none removes an alarm set earlier; otherwise it would still go off for the
    // appointment.
    if (mintWarnMinutes > 0)
        diary::WriteAlarm(cn, Tag, start - mintWarnMinutes, date, who, true);
    else
        diary::DeleteAlarmRows(cn, Tag);
    // Runs after the opened row and its alarm are written, and skips that row by its key so that
    // it is not shifted twice.
    if (restOfSeries)
        changeSeries(cn, series, Tag, shift, start, end);
    transaction.commit();
    glngApptContactId = 0;
    return true;
}
