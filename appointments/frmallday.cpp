/*
 * Fills, checks and saves the dialog for one all-day appointment, which Tag selects as a new one,
 * a day view item or a stored row. The caller sets Tag before Activate, which loads the controls
 * and keeps the opening date and the rows as they were read. Saving compares the picked date with
 * the opening date to get a shift in days, then takes the path that belongs to Tag. Changes to
 * existing rows are handed the remembered reads, so Activate must have run before a save. An
 * existing appointment that belongs to a series can pass its change on to the other rows.
 */
#include "frmallday.h"

#include "apptcontrols.h"
#include "apptstore.h"
#include "frmrepeatappt.h"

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
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

using namespace qv;
using appt::named;

namespace {

// The text that goes with error 3021, raised by hand wherever a row looked up by its key turns out
// to be gone.
const QString NoCurrentRecord = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                               "Requested operation requires a current record.");

} // namespace

// Only builds and connects the controls; no appointment is read until Activate, because Tag is not
// set yet.
frmAllDay::frmAllDay(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAllDay"));
    setWindowTitle(QStringLiteral("Single All Day Appointment"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    lstUser = appt::UserList(this, false);
    dtpRepeatStart = named(new vb::DatePicker(this), "dtpRepeatStart");
    lblBegin = appt::Caption(this, QStringLiteral("This appointment will be on"), dtpRepeatStart, "lblBegin");
    lblStart = named(new QLabel(QStringLiteral("and repeats"), this), "lblStart");
    txtLocation = appt::LocationBox(this);
    txtDetails = appt::DetailsBox(this, "txtDetails");
    cmdRepeat = named(new QPushButton(QStringLiteral("Click Here to Create a Repeating All Day Appointment"), this), "cmdRepeat");
    // Push buttons in a QDialog are auto-default, so without this Enter could press this button,
    // which closes the dialog without saving.
    cmdRepeat->setAutoDefault(false);
    QHBoxLayout* buttons = appt::ButtonsRow(this, QStringLiteral("Save Changes"), cmdCreate, cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblBegin, 0, 0);
    grid->addWidget(dtpRepeatStart, 1, 0);
    grid->addWidget(lblStart, 2, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Location"), txtLocation), 3, 0);
    grid->addWidget(txtLocation, 4, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Appointment details"), txtDetails), 5, 0);
    grid->addWidget(txtDetails, 6, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Allocate appointment to user"), lstUser), 0, 1);
    grid->addWidget(lstUser, 1, 1, 6, 1);
    grid->addWidget(cmdRepeat, 7, 0, 1, 2);
    grid->addLayout(buttons, 8, 0, 1, 2);

    connect(cmdCreate, &QPushButton::clicked, this, &frmAllDay::cmdCreate_Click);
    connect(cmdRepeat, &QPushButton::clicked, this, &frmAllDay::cmdRepeat_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmAllDay::user() const
{
    return appt::ChosenUser(*lstUser);
}

void frmAllDay::Activate()
{
    try {
        QString who;
        if (Tag.isEmpty()) {
            dtpRepeatStart->setDate(DiaryDate());
            lblStart->clear();
            // The condition is the part after the comma: toInt sets numeric and its result is
            // dropped. A Tag of "17" is taken as item 17, while a key holding any letter goes to
            // the stored row below.
            txtDetails->setPlainText(gstrApptContactText);
        } else if (bool numeric = false; Tag.toInt(&numeric), numeric) {
            const vb::DayView& view = DayView();
            const int i = Tag.toInt();
            dtpRepeatStart->setDate(vb::DateOfDay(view.ItemDate(i)));
            txtDetails->setPlainText(view.ItemText(i));
            txtLocation->setText(view.ItemLocation(i));
            const QString series = view.ItemSeriesKey(i);
            // A series key ending in "u", as the meeting dialog's "-u" keys do, gets no repeat
            // text.
            lblStart->setText(!series.isEmpty() && !series.endsWith(QLatin1Char('u')) ? QStringLiteral("and ") + DescribeRepeat(series)
                                                                                      : QString());
            // The item as the day view read it (one typed in place is not stored yet), and
            // every row of its series as it stands now.
            const QString key = view.ItemKey(i);
            std::optional<diary::RowRead> stamp;
            if (const auto shown = diary::ReadStamps().constFind(key);
                shown != diary::ReadStamps().cend() && !diary::UnsavedKeys().contains(key))
                stamp = *shown;
            // The invalid date asks for every row of the series, since a Yes in saveItem changes
            // them all, earlier ones included.
            mOpened = appt::ReadOpenedRows(key, stamp, series, QDate());
        } else {
            adodb::Connection cn = diary::Open();
            adodb::Recordset rs =
                cn.openRecordset(QStringLiteral("SELECT * FROM Diary WHERE KeyId = ?"), adodb::LockType::ReadOnly, {Tag});
            if (rs.eof())
                throw vb::VbError(3021, NoCurrentRecord);
            dtpRepeatStart->setDate(rs.fields(QStringLiteral("Date")).value().toDate());
            txtLocation->setText(rs.fields(QStringLiteral("Location")).value().toString());
            txtDetails->setPlainText(rs.fields(QStringLiteral("Detail")).value().toString());
            const QString series = rs.fields(QStringLiteral("RepeatId")).value().toString();
            lblStart->setText(series.isEmpty() ? QString() : QStringLiteral("and ") + DescribeRepeat(series));
            who = rs.fields(QStringLiteral("Who")).value().toString();
            // Reads the series only from this row's date on, the same range that saveStored may
            // later change.
            mOpened = appt::ReadOpenedRows(Tag, diary::ReadOf(QStringLiteral("Diary"), rs), series,
                                           rs.fields(QStringLiteral("Date")).value().toDate());
        }
        // Taken from the picker after all three branches, so it is the base of the shift however
        // the dialog was opened.
        mdatOpenedDate = dtpRepeatStart->date();
        // The list must be filled before ChooseUser can pick the row's user in it; who stays empty
        // for a new appointment and for a day view item.
        FillDialogUserList(*this, QString());
        // A stored row keeps its own user unless the user chooses another.
        if (!who.isEmpty())
            appt::ChooseUser(*lstUser, who);
        ApplySchemeToForm(*this);
    } catch (const vb::VbError& e) {
        // The message box appears only when TellDataFault has not dealt with the error itself.
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Form All Day"));
    }
}

void frmAllDay::cmdCreate_Click()
{
    // Negative when the appointment moves back: opened on 10 March and set to 8 March gives -2. A
    // new appointment ignores it.
    const int shift = int(mdatOpenedDate.daysTo(dtpRepeatStart->date()));
    appt::SaveAndClose(*this, QStringLiteral("Error in Creating All Day"), [&] {
        if (Tag.isEmpty())
            return saveNew();
        if (bool numeric = false; Tag.toInt(&numeric), numeric)
            saveItem(shift);
        else
            saveStored(shift);
        return true;
    });
}

// Checks the daily limit, puts the item into the day view and then stores it from there. It
// returns false only when the limit refuses the date, and the dialog is then already rejected.
bool frmAllDay::saveNew()
{
    const QDate date = dtpRepeatStart->date();
    if (!AllDaySlotFree(date, user())) {
        vb::MsgBox(QStringLiteral("You have already reached the limit of 2 all day appointments for ") + user()
                       + QStringLiteral(" on ") + QLocale().toString(date, gstrDateFormat),
                   vb::vbInformation, QStringLiteral("Cannot Create Appointment"));
        reject();
        return false;
    }
    vb::DayView& view = DayView();
    appt::ItemKeeper keep;
    // An all-day item spans minutes 0 to 1440, which is 24 times 60.
    const int i = view.AddItem(0, 1440, vb::DayNumber(date), txtDetails->toPlainText());
    keep.added(i);
    view.setItemLocation(i, txtLocation->text());
    view.setItemAllDay(i, true);
    bool blnNew = true;
    // The call is given the key and index but neither text nor location, so the item has to be
    // complete in the view first. If it raises, keep.saved() is not reached and the keeper goes
    // out of scope with the item still unsaved.
    SaveAppointment(view.ItemKey(i), i, blnNew, user(), 0);
    keep.saved();
    return true;
}

// Saves either the whole series straight to the database or just this item, which is taken out of
// the view and added again under its old key.
void frmAllDay::saveItem(int shift)
{
    vb::DayView& view = DayView();
    const int i = Tag.toInt();
    const QString key = view.ItemKey(i);
    const QString series = view.ItemSeriesKey(i);
    // An item without a series skips the question and goes on to the single save, as does the
    // answer No.
    if (!series.isEmpty()
        && vb::MsgBox(QStringLiteral("This ") + DescribeRepeat(series)
                          + QStringLiteral(".\rClick Yes to just change all these repeating appointments \r"
                                           "or click No to change just this appointment."),
                      vb::vbYesNo | vb::vbExclamation, QStringLiteral("Confirm Change"))
               == vb::vbYes) {
        Hourglass busy;
        // from and skipKey stay unset, so every row moves, this one included: with a shift of 2,
        // rows on 3 and 10 May go to 5 and 12 May.
        appt::SeriesChange c;
        c.series = series;
        c.shift = shift;
        c.detail = txtDetails->toPlainText();
        c.location = txtLocation->text();
        c.who = user();
        c.start = 0;
        c.end = 1440;
        c.allDay = true;
        c.read = &mOpened;
        adodb::Connection cn = diary::Open();
        adodb::Transaction transaction(cn);
        appt::ChangeSeries(cn, c);
        transaction.commit();
        // Comes after the commit, so a failed series change leaves the item's pending state as it
        // was.
        diary::NoLongerPending(key);
        return;
    }
    Hourglass busy;
    // The keeper and the column both need the item while it is still in the view, so they come
    // before RemoveItem.
    appt::ItemKeeper keep(view.FindItem(key), Tag);
    const int column = view.ItemColumn(view.FindItem(key));
    view.RemoveItem(key);
    // Adding the item again gives it a new index, so the lines below use k and no longer the index
    // read from Tag.
    const int k = view.AddItemWithKey(0, 1440, vb::DayNumber(dtpRepeatStart->date()), txtDetails->toPlainText(), key);
    keep.added(k);
    view.setItemColumn(k, column);
    view.setItemLocation(k, txtLocation->text());
    view.setItemAllDay(k, true);
    // An item typed in place whose save still waits has no row yet: it is stored as a new
    // row, with what the dialog holds.
    bool blnNew = diary::UnsavedKeys().contains(key);
    // Its earlier save in place whose outcome was not known is met first, in this save's
    // transaction.
    const auto write = [&] {
        SaveAppointment(key, k, blnNew, user(), 0, {}, &mOpened);
        return true;
    };
    if (blnNew)
        vb::SaveOnce(diary::SentSaveOf(key), write);
    else
        write();
    keep.saved();
    // Reached only when the write succeeded; after a failure the key stays among the unsaved ones,
    // and a later save still treats the item as a new row.
    diary::UnsavedKeys().remove(key);
    diary::NoLongerPending(key);
}

// Writes the opened row first, then its alarm and, if wanted, the rest of the series, all in one
// transaction: an error at any step leaves nothing stored.
void frmAllDay::saveStored(int shift)
{
    const QString who = user();
    adodb::Connection cn = diary::Open();
    QString series;
    // Asked before the transaction begins, so none is held open while the user makes up their
    // mind. The call also fills in series.
    const bool restOfSeries = appt::AskRestOfSeries(cn, Tag, series);
    adodb::Transaction transaction(cn);
    {
        // The row as the window read it, held to the end of the save: one another desktop
        // changed since is not overwritten.
        if (!diary::CheckUnchanged(cn, QStringLiteral("Diary"), Tag, mOpened))
            throw vb::VbError(3021, NoCurrentRecord);
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT * FROM Diary WHERE KeyId = ?"), adodb::LockType::Optimistic, {Tag});
        if (rs.eof())
            throw vb::VbError(3021, NoCurrentRecord);
        // The shift is applied to the stored date, which CheckUnchanged has just compared with
        // what the window read.
        const QDate date = rs.fields(QStringLiteral("Date")).value().toDate().addDays(shift);
        diary::RequireDiaryUser(cn, {Tag, who, QString(), 0, 1440, txtDetails->toPlainText(), QString(), date, true});
        rs.fields(QStringLiteral("Date")).setValue(date);
        rs.fields(QStringLiteral("Detail")).setValue(txtDetails->toPlainText());
        rs.fields(QStringLiteral("Location")).setValue(txtLocation->text());
        rs.fields(QStringLiteral("Who")).setValue(who);
        rs.fields(QStringLiteral("PrivateAppt")).setValue(diary::NoteWrittenSinceImport(rs.fields(QStringLiteral("PrivateAppt")).value(), Tag));
        rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
        rs.update();
    }
    diary::AlarmFollowsOwner(cn, Tag, who);
    if (restOfSeries) {
        Hourglass busy;
        appt::SeriesChange c;
        c.series = series;
        // The other rows still have their old dates, so the range starts at the opening date, not
        // the new one. Take weekly rows on 10, 17 and 24 May with the first moved to 12 May: the
        // others go to 19 and 26 May. Without skipKey the opened row, now on 12 May, would be in
        // range and move again to 14 May.
        c.from = mdatOpenedDate;
        c.skipKey = Tag;
        c.shift = shift;
        c.detail = txtDetails->toPlainText();
        c.location = txtLocation->text();
        c.who = who;
        // start is left unset here, so the times of the other rows are not changed.
        c.read = &mOpened;
        appt::ChangeSeries(cn, c);
    }
    transaction.commit();
}

// Carries only the date and the all-day choice over to the repeating dialog; text, location and
// user typed here are dropped. The new dialog gets this one's parent, as this one is closed before
// it is shown.
void frmAllDay::cmdRepeat_Click()
{
    frmRepeatAppt repeat(parentWidget());
    repeat.Load();
    repeat.dtpRepeatStart->setDate(dtpRepeatStart->date());
    vb::SetValue(*repeat.chkAllDay, true);
    reject();
    vb::ShowModal(repeat);
}
