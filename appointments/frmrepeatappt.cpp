/*
 * Collects one appointment and an interval in a dialog and writes it to the diary once for each
 * date of the series. Load presets the fields, and AdjustEndDate moves the stop date whenever the
 * interval or the start date is picked. On Create, generate checks the input, lets SeriesDates
 * work out the dates, checks the all-day limit and then calls MakeAppt for each date, all on one
 * connection and in one transaction. The rows are tied together by a key made of gstrRepeatIdBase
 * and the interval's code in gstrRepeatIdSuffix; the base is cleared again however the save ends.
 */
#include "frmrepeatappt.h"

#include "apptcontrols.h"
#include "apptstore.h"

#include "customise/colourscheme.h"
#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/sentsave.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/datepicker.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace qv;
using appt::named;

// The position in this table is the option's index everywhere: in optInterval, AdjustEndDate and
// SeriesDates, and in the 8 used for Every Day. A new order would need all of these changed.
// Either days or months is zero in each entry, and days is tested first.
const frmRepeatAppt::Interval frmRepeatAppt::Intervals[9] = {
    {"Every Week", "week", "-1", 7, 0},        {"Every 2 Weeks", "fortnight", "-2", 14, 0},
    {"Every Month", "month", "-m", 0, 1},      {"Every Year", "year", "-y", 0, 12},
    {"Every 4 Weeks", "4week", "-4", 28, 0},   {"Every 2 Months", "2month", "-b", 0, 2},
    {"Every 3 Months", "3month", "-3", 0, 3},  {"Every 6 Months", "6month", "-6", 0, 6},
    {"Every Day", "day", "-d", 1, 0},
};

frmRepeatAppt::frmRepeatAppt(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepeatAppt"));
    setWindowTitle(QStringLiteral("Add Repeating Appointment"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    lstUser = appt::UserList(this, false);
    dtpRepeatStart = named(new vb::DatePicker(this), "dtpRepeatStart");
    QHBoxLayout* times = appt::TimesRow(this, cboStart, cboEnd);
    chkAllDay = named(new QCheckBox(QStringLiteral("All Day"), this), "chkAllDay");
    times->addWidget(chkAllDay);
    txtLocation = appt::LocationBox(this);
    txtDetails = appt::DetailsBox(this, "txtDetails");
    fraAlarm = appt::WarnFrame(this, "fraAlarm", QStringLiteral("Set a reminder to warn you ahead of the appointment"), optWarn,
                               &mintWarnMinutes);
    fraInterval = named(new QGroupBox(QStringLiteral("Repeat Interval"), this), "fraInterval");
    auto* intervals = new QGridLayout(fraInterval);
    for (int i = 0; i < 9; ++i)
        optInterval.append(new QRadioButton(QString::fromLatin1(Intervals[i].caption), fraInterval));
    // Shown from the shortest step to the longest.
    const int shown[] = {8, 0, 1, 4, 2, 5, 6, 7, 3};
    // Only the place on screen follows the shown order; name and handler keep the table index.
    // Five buttons go in the first column and four in the second: n = 5 is option 5, Every 2
    // Months, at row 0 of column 1.
    for (int n = 0; n < 9; ++n) {
        const int i = shown[n];
        optInterval[i]->setObjectName(QStringLiteral("optInterval(%1)").arg(i));
        intervals->addWidget(optInterval[i], n % 5, n / 5);
        vb::OnClick(optInterval[i], this, [this, i] { AdjustEndDate(i); });
    }
    optInterval[8]->setChecked(true);
    dtpRepeatEnd = named(new vb::DatePicker(this), "dtpRepeatEnd");
    QHBoxLayout* buttons = appt::ButtonsRow(this, QStringLiteral("Create Appointments"), cmdCreate, cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(appt::Caption(this, QStringLiteral("This appointment will commence on:"), dtpRepeatStart), 0, 0);
    grid->addWidget(dtpRepeatStart, 1, 0);
    grid->addLayout(times, 2, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Location"), txtLocation), 3, 0);
    grid->addWidget(txtLocation, 4, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Appointment details"), txtDetails), 5, 0);
    grid->addWidget(txtDetails, 6, 0);
    grid->addWidget(fraInterval, 7, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("The repeating appointments will stop on or no later than:"), dtpRepeatEnd),
                    8, 0);
    grid->addWidget(dtpRepeatEnd, 9, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Allocate appointment to user"), lstUser), 0, 1);
    grid->addWidget(lstUser, 1, 1, 6, 1);
    grid->addWidget(fraAlarm, 7, 1, 3, 1);
    grid->addLayout(buttons, 10, 0, 1, 2);

    vb::OnClick(chkAllDay, this, [this] { chkAllDay_Click(); });
    // A new start date moves the stop date along, replacing one that was picked before.
    connect(dtpRepeatStart, &vb::DatePicker::CloseUp, this, [this] { AdjustEndDate(intervalIndex()); });
    connect(cmdCreate, &QPushButton::clicked, this, &frmRepeatAppt::cmdCreate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmRepeatAppt::Load()
{
    try {
        ApplySchemeToForm(*this);
        // The start date must be set before AdjustEndDate, which reckons the stop date from it.
        dtpRepeatStart->setDate(DiaryDate());
        AdjustEndDate(8);
        FillTimes(*cboEnd, 0);
        FillTimes(*cboStart, 1);
        // Set after both lists are filled, so that these are the times left showing.
        cboStart->setEditText(QStringLiteral("09:00"));
        cboEnd->setEditText(QStringLiteral("10:00"));
        txtDetails->setPlainText(gstrApptContactText);
        FillDialogUserList(*this, QString());
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly);
    }
}

void frmRepeatAppt::FillTimes(QComboBox& ctlTimeList, int intCount)
{
    appt::FillTimes(ctlTimeList, intCount);
}

int frmRepeatAppt::intervalIndex() const
{
    for (int i = 0; i < optInterval.size(); ++i)
        if (optInterval[i]->isChecked())
            return i;
    // With no option checked the series counts as Every Day, the same default as the
    // constructor's.
    return 8;
}

QString frmRepeatAppt::user() const
{
    return appt::ChosenUser(*lstUser);
}

// Puts the stop date one step after the start, which makes a series of two by default: weekly from
// 1 March stops on 8 March, and both days are written. An index outside the table changes nothing.
void frmRepeatAppt::AdjustEndDate(int index)
{
    if (index < 0 || index > 8)
        return;
    const Interval& i = Intervals[index];
    mstrInterval = QString::fromLatin1(i.name);
    const QDate start = dtpRepeatStart->date();
    dtpRepeatEnd->setDate(i.days ? start.addDays(i.days) : start.addMonths(i.months));
}

// An all-day series hides the times and the reminder, as neither is used for it. Clearing the box
// brings them back but leaves the interval and stop date as they are.
void frmRepeatAppt::chkAllDay_Click()
{
    const bool on = chkAllDay->isChecked();
    cboStart->setEnabled(!on);
    cboEnd->setEnabled(!on);
    // Every Day, and its stop date, also when it was chosen already.
    if (on && !vb::SetValue(*optInterval[8], true))
        AdjustEndDate(8);
    // Hiding the frame does not reset the chosen lead; MakeAppt ignores it for all-day rows.
    fraAlarm->setVisible(!on);
}

// Only a day too long for its month is altered: 31 in month 4 becomes 30, and 30 in month 2
// becomes 29 in a leap year, otherwise 28.
QDate frmRepeatAppt::SetCorrectDate(int& intDay, int intMonth, int intYear)
{
    if (intDay > 28 && intMonth == 2)
        intDay = QDate::isLeapYear(intYear) ? 29 : 28;
    if (intDay == 31 && (intMonth == 4 || intMonth == 6 || intMonth == 9 || intMonth == 11))
        intDay = 30;
    return QDate(intYear, intMonth, intDay);
}

// The start is the first date whenever it is not after stop. Day steps go from date to date; month
// steps count month and year apart from the date, so a shortened month does not affect the ones
// after it. An invalid start gives an empty list.
QList<QDate> frmRepeatAppt::SeriesDates(const QDate& start, const QDate& stop, int intervalIndex)
{
    QList<QDate> dates;
    const Interval& step = Intervals[intervalIndex];
    int month = start.month();
    int year = start.year();
    for (QDate date = start; date.isValid() && date <= stop;) {
        dates.append(date);
        if (step.days) {
            date = date.addDays(step.days);
        } else {
            // Carries months past December into the year: November and 2 gives 13, so the year
            // grows by 12 / 12 = 1 and the month becomes 12 % 12 + 1 = 1. December itself stays,
            // as 11 / 12 is 0.
            month += step.months;
            year += (month - 1) / 12;
            month = (month - 1) % 12 + 1;
            // Taken from the start each time, because SetCorrectDate changes its argument. Monthly
            // from 31 January 2024 gives 29 February and then 31 March, not 29 March.
            int day = start.day();
            date = SetCorrectDate(day, month, year);
        }
    }
    return dates;
}

// True when the chosen user already has two or more all-day rows on the date, so that another
// would pass the limit. It reads through the caller's connection and so belongs to the transaction
// there.
bool frmRepeatAppt::CheckAllDayAppt(const QDate& date, adodb::Connection& cn)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Diary WHERE Date = ? AND AllDay = 1 AND Who = ?"),
                                           adodb::LockType::ReadOnly, {date, user()});
    return rs.fields(0).value().toInt() >= 2;
}

void frmRepeatAppt::ReportAllDayLimit(const QDate& date)
{
    vb::MsgBox(QStringLiteral("You have already reached the limit of 2 all day appointments for\r") + user()
                   + QStringLiteral(" on ") + QLocale().toString(date, gstrDateFormat)
                   + QStringLiteral(".\r\rEither delete one of the all day appointments on that day or set\r"
                                    "the stop date of the repeating appointments to occur before this date"),
               vb::vbInformation, QStringLiteral("Cannot Create Repeat Appointments"));
}

void frmRepeatAppt::cmdCreate_Click()
{
    // No later appointment may take this series' key.
    const auto clearBase = qScopeGuard([] { gstrRepeatIdBase.clear(); });
    try {
        // An earlier save whose outcome was not known is taken back first where it was
        // stored, so that the series is stored once, as the dialog holds it now.
        if (!vb::SaveOnce(*this, [this] { return generate(); }))
            return;
    } catch (const vb::VbError& e) {
        // Nothing was written, and the dialog stays open with what was typed.
        if (e.number() == 13)
            vb::MsgBox(QStringLiteral("An error has occurred. Please check that you are not using non-standard date formats "
                                      "in your Windows settings."),
                       vb::vbCritical, QStringLiteral("Repeat Appointment Error"));
        else
            diary::ReportSaveError(e, QStringLiteral("Error Creating Repeat Appointment"));
        return;
    }
    // Written: the dialog closes as saved, whether or not the day can be shown again.
    ReloadAfterSave();
    accept();
}

// Returns false when the input is refused or the user's all-day limit is met, after the user has
// been told; the dialog then stays open. Failures of the store leave as exceptions for
// cmdCreate_Click.
bool frmRepeatAppt::generate()
{
    // Optional so that the busy pointer can be ended before a message box waits for the user, and
    // started again afterwards.
    std::optional<Hourglass> busy(std::in_place);
    const QDate start = dtpRepeatStart->date();
    const QDate stop = dtpRepeatEnd->date();
    if (stop <= start) {
        busy.reset();
        vb::MsgBox(QStringLiteral("The end date should be later than the start date. If it is the same day then create a single "
                                  "appointment instead."),
                   vb::vbExclamation, QStringLiteral("Repeat Appointment Cancelled"));
        return false;
    }
    // Minutes from midnight: an all-day row keeps 0 to 1440, the whole day, while a timed one gets
    // both values from ReadTimes.
    int intStart = 0;
    int intEnd = 1440;
    if (!chkAllDay->isChecked()) {
        busy.reset();
        if (!appt::ReadTimes(*cboStart, *cboEnd, intStart, intEnd))
            return false;
        busy.emplace();
    }
    const int index = intervalIndex();
    gstrRepeatIdSuffix = QString::fromLatin1(Intervals[index].code);
    const QList<QDate> dates = SeriesDates(start, stop, index);

    // The check of the all-day limit and the rows are one transaction: the series is
    // written whole or not at all.
    adodb::Connection cn = diary::Open();
    adodb::Transaction transaction(cn);
    if (chkAllDay->isChecked()) {
        // Every date is checked before the first row is written, and the first full day ends the
        // attempt.
        for (const QDate& date : dates) {
            if (CheckAllDayAppt(date, cn)) {
                transaction.rollback();
                busy.reset();
                ReportAllDayLimit(date);
                return false;
            }
        }
    }
    // Drawn only after the checks have passed, and before the loop, since all rows share it.
    gstrRepeatIdBase = appt::NewSeriesBase(cn, gstrRepeatIdSuffix);
    // What every row of the series shares, taken from the dialog once.
    diary::DiaryRow row;
    row.who = user();
    row.repeatId = gstrRepeatIdBase + gstrRepeatIdSuffix;
    row.start = intStart;
    row.end = intEnd;
    row.detail = txtDetails->toPlainText();
    row.location = txtLocation->text();
    row.allDay = chkAllDay->isChecked();
    for (const QDate& date : dates) {
        // Only the date differs from row to row; MakeAppt gives each its own key.
        row.date = date;
        MakeAppt(cn, row, mintWarnMinutes);
    }
    transaction.commit();
    return true;
}

void frmRepeatAppt::MakeAppt(adodb::Connection& cn, const diary::DiaryRow& row, int intAlarm)
{
    // An appointment made for a contact carries the contact's number at the front of its key:
    // contact 42 gives keys starting "42ZZZ".
    const QString prefix = glngApptContactId > 0 ? QString::number(glngApptContactId) + QStringLiteral("ZZZ") : QString();
    // The key is handed over as a function, so that a fresh one can be generated for each try.
    const QString key = diary::InsertWithNewKey(cn, row, [&] { return prefix + GenerateTaskId(row.who); });
    // The alarm is a minute of the appointment's own day: 09:00 is 540, and a lead of 15 gives
    // 525. All-day rows and a lead of none give 0, and nothing is written unless the minute is
    // above 0, so a lead reaching back to midnight or beyond sets no alarm.
    const int minute = row.allDay || intAlarm <= 0 ? 0 : row.start - intAlarm;
    if (minute > 0)
        diary::WriteAlarm(cn, key, minute, row.date, row.who, false);
}
