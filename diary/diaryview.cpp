// The diary page: the view length (one day, five days, a week), the date of the month
// calendar, the print command's caption and the appointment tools of the menus; and the
// connections of the diary and planner pages' controls to their handlers.
#include "diarypage.h"
#include "moddiary.h"

#include "mainwindow/frmcompanies.h"
#include "platform/accessible.h"
#include "platform/commondialog.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/daynumber.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "platform/weekcalendar.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace qv {

// These handlers are declared here because diarypage.h does not declare them. ConnectDiaryPages
// needs them below, so their signatures have to match the definitions.
void lstSelectedUsers_Click();
void optUsers_Click(int index);
void ConnectPlannerEvents(frmCompanies& w);

namespace {

vb::MenuTool& tool(const char* band, const char* name)
{
    return frmCompanies::instance().tool(QString::fromLatin1(band), QString::fromLatin1(name));
}

QString longDate(const QDate& date)
{
    return QLocale().toString(date, gstrDateFormat);
}

// The steps of one view length, in the order they run.
struct ViewSteps {
    // The view's number as ChangeDayView receives it and stores it under "DiaryView": 1, 5 or 7.
    // It is not the same as gintDiaryViewDays, which is 0 for the one-day view.
    int index;
    bool pressed[3];
    // Set for the five-day view only. While gintDisplayOptions is 1 (all users), ChangeDayView
    // then returns before it touches the views, the stored setting or the loaded appointments.
    bool stopsForAllUsers;
    bool weekReadAgain;
    bool dayViewShown;
    int days;                  // gintDiaryViewDays
    // A null pointer, as in the week's row, skips the whole block that sets up ctAppt, so that
    // row's days, multiDay, userColumns, columnKind and dayCount are never read.
    const char* titleFormat;   // nullptr: the day view's own settings stay
    bool multiDay;
    int userColumns;
    int columnKind;
    int dayCount;              // 0: unchanged
    bool rebuildColumns;
    bool otherUsersEnabled;
    bool clipboardShown;
    bool clipboardEnabled;     // only where the tools are shown
    enum { Enabled, Shown, Hidden } deleteTool;
};

// The rows are filled by position, so a field added to or moved in ViewSteps has to be added or
// moved in each row too. Several neighbours are bools or ints, and a swapped pair would still
// compile.
constexpr ViewSteps Views[] = {
    {1, {true, false, false}, false, false, true, 0, "", false, 1, 2, 0, true, true, true, true, ViewSteps::Enabled},
    {5, {false, true, false}, true, false, true, 5, "D n", true, 0, 5, 5, false, false, true, true, ViewSteps::Shown},
    {7, {false, false, true}, false, true, false, 7, nullptr, false, 0, 0, 0, false, true, false, false, ViewSteps::Hidden},
};

// Runs whenever the calendar's selected date changes, by a click or by code. What waits is saved
// before LoadAppointments replaces the day shown.
void mvwDiary_Change()
{
    frmCompanies& w = frmCompanies::instance();
    try {
        const QDate date = w.mvwDiary->selectedDate();
        if (!CheckSaveAppt()) {
            // The change that waits was not saved: the day stays, with it, for the next save.
            const QSignalBlocker still(w.mvwDiary);
            // With the calendar's signals blocked, putting the shown day back does not run this
            // handler again, which would try the failed save a second time.
            w.mvwDiary->setSelectedDate(DayView().ShownDate());
            return;
        }
        LoadAppointments(date);
        ShowDayCaption(date);
        ChangePrintCaption();
        w.ctPlan->setDate(date);
    } catch (const vb::VbError& e) {
        // The general box is for errors TellDataFault does not take, so one failure is told once.
        // Errors are caught here because an exception must not pass out through Qt's signal
        // delivery.
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure mvwDiary_Change of Form frmCompanies"));
    }
}

} // namespace

// Switches the diary to the view with this number; a number not in Views changes nothing.
void ChangeDayView(int index)
{
    const ViewSteps* v = nullptr;
    for (const ViewSteps& s : Views)
        if (s.index == index)
            v = &s;
    if (!v)
        return;
    frmCompanies& w = frmCompanies::instance();
    // The view is read again: the changes that wait are saved first, and one that cannot be
    // saved keeps the view as it is, with it.
    if (!CheckSaveAppt())
        return;
    // The week's row skips the block below that sets gintDiaryViewDays from the table, so its
    // value is set here.
    if (index == 7)
        gintDiaryViewDays = 7;
    tool("ADiary", "miB1Day").setPressed(v->pressed[0]);
    tool("ADiary", "miB5Day").setPressed(v->pressed[1]);
    tool("ADiary", "miB7Day").setPressed(v->pressed[2]);
    if (v->stopsForAllUsers && gintDisplayOptions == 1)
        return;
    if (v->weekReadAgain)
        w.ctWeek->setWeekStartDate(37000);
    w.ctAppt->setVisible(v->dayViewShown);
    w.ctWeek->setVisible(!v->dayViewShown);
    if (v->titleFormat) {
        gintDiaryViewDays = v->days;
        w.ctAppt->setColumnTitleFormat(QString::fromLatin1(v->titleFormat));
        w.ctAppt->setMultiDay(v->multiDay);
        w.ctAppt->setUserColumns(v->userColumns);
        w.ctAppt->setColumnKind(v->columnKind);
        if (v->dayCount)
            w.ctAppt->setDayCount(v->dayCount);
    }
    if (v->rebuildColumns)
        gintUserColumn = 0;   // the current user's column is looked for from the first
    // Comes after the column settings and the reset of gintUserColumn, so that the columns are
    // numbered for the new view.
    SetColumnNumbers();
    w.optUsers[1]->setEnabled(v->otherUsersEnabled);
    w.optUsers[2]->setEnabled(v->otherUsersEnabled);
    for (const char* name : {"miCopyAppt", "miPasteAppt", "miCutAppt"})
        tool("miEdit", name).setVisible(v->clipboardShown);
    if (v->clipboardShown) {
        tool("miEdit", "miCopyAppt").setEnabled(v->clipboardEnabled);
        tool("miEdit", "miCutAppt").setEnabled(v->clipboardEnabled);
    }
    vb::MenuTool& deleteTool = tool("miAppointments", "miDeleteAppt");
    if (v->deleteTool == ViewSteps::Enabled)
        deleteTool.setEnabled(true);
    else
        deleteTool.setVisible(v->deleteTool == ViewSteps::Shown);

    // The view's number is stored, not its days: the one-day view is written as "1" although
    // gintDiaryViewDays is then 0.
    StoreSetting(HKEY_CURRENT_USER, QStringLiteral("DiaryView"), QString::number(index));
    LoadAppointments(DiaryDate());
    ChangePrintCaption();
}

// With the date format "dd/MM/yyyy" and an English locale, 5 March 2024 is shown as "Tuesday,
// 05/03/2024".
void ShowDayCaption(const QDate& date)
{
    frmCompanies& w = frmCompanies::instance();
    w.lblDay->setText(QLocale().toString(date, QStringLiteral("dddd")) + QStringLiteral(", ") + longDate(date));
    vb::nameByLabel(w.lblDay, w.ctAppt);
    // Copies the name ctAppt has just been given from the label, so it has to follow nameByLabel.
    w.ctWeek->setAccessibleName(w.ctAppt->accessibleName());
}

// Chooses the words by gintDiaryViewDays (0, 5 or 7), so that has to be set first; with another
// value the caption stays as it was.
void ChangePrintCaption()
{
    frmCompanies& w = frmCompanies::instance();
    const QDate date = w.mvwDiary->selectedDate();
    QString caption;
    switch (gintDiaryViewDays) {
    case 0: caption = QStringLiteral("Appointments for ") + longDate(date); break;
    // Both ends are included, hence four days added: a selected 4 March gives 4 March to 8 March.
    case 5: caption = QStringLiteral("Appointments for ") + longDate(date) + QStringLiteral(" to ") + longDate(date.addDays(4)); break;
    case 7:
        // The week's first day comes from ctWeek, not from the selected date, which may fall later
        // in the week.
        caption = QStringLiteral("Appointments for week beginning ") + longDate(vb::DateOfDayNumber(w.ctWeek->WeekStartDate()));
        break;
    default: return;
    }
    tool("miPrint", "miAppointmentsPeriod").setCaption(caption);
}

void ShowApptMenuItems()
{
    for (const char* name : {"miPasteAppt", "miCopyAppt", "miCutAppt", "miSep5", "miCopy", "miCut", "miPaste"})
        tool("miEdit", name).setVisible(true);
    tool("miAppointments", "miDeleteAppt").setVisible(true);
    tool("miPrint", "miAppointmentsPeriod").setVisible(true);
}

// Not an exact reverse of ShowApptMenuItems: miCopy, miCut and miPaste, which that shows, are left
// as they are.
void HideApptMenuItems()
{
    for (const char* name : {"miPasteAppt", "miCopyAppt", "miCutAppt", "miSep5"})
        tool("miEdit", name).setVisible(false);
    tool("miPrint", "miAppointmentsPeriod").setVisible(false);
    tool("miAppointments", "miDeleteAppt").setVisible(false);
}

// To be called once for a window, since a second call would connect each lambda again and run its
// handler twice. The window is the context object, so the connections end with it.
void ConnectDiaryPages(frmCompanies& w)
{
    QObject::connect(w.mvwDiary, &QCalendarWidget::selectionChanged, &w, [] { mvwDiary_Change(); });
    QObject::connect(w.mvwDiary, &QCalendarWidget::activated, &w, [&w](const QDate&) { w.tabPages->setCurrentPage(8); });
    QObject::connect(w.lstSelectedUsers, &QListWidget::itemSelectionChanged, &w, [] { lstSelectedUsers_Click(); });
    for (int i = 0; i < w.optUsers.size(); ++i)
        QObject::connect(w.optUsers[i], &QRadioButton::toggled, &w, [i](bool on) {
            // The signal also comes from the button that loses its mark; without this test one
            // choice would run optUsers_Click for both buttons.
            if (on)
                optUsers_Click(i);
        });
    QObject::connect(w.ctWeek, &vb::WeekCalendar::DateClick, &w, [&w](long day) {
        // A changed date runs mvwDiary_Change before this call returns, so the day is loaded
        // before SelectDate follows. A click on the date already selected emits no change and goes
        // straight to SelectDate.
        w.mvwDiary->setSelectedDate(vb::DateOfDayNumber(day));
        w.ctWeek->SelectDate(day, true);
    });
    ConnectPlannerEvents(w);
}

} // namespace qv
