#include "viewprints.h"

#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/dayview.h"
#include "platform/daynumber.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/weekcalendar.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCalendarWidget>
#include <QListWidget>
#include <QLocale>

namespace qv {

void mnuPrintAppointmentsPeriod()
{
    frmCompanies& w = frmCompanies::instance();
    if (gintDiaryViewDays == 7) {
        vb::WeekCalendar& week = *w.ctWeek;
        const long first = week.WeekStartDate();
        week.PrintStartDate = first;
        week.PrintEndDate = first + 6;
        week.PrintTitle = QStringLiteral("Week Appointments");
        week.PrintSubtitle = (gintDisplayOptions == 1 ? QStringLiteral("All Users") : gstrCurrentUser)
                             + QStringLiteral(" Beginning ")
                             + QLocale().toString(vb::DateOfDayNumber(first), gstrDateFormat);
        week.PrintOut(&w);
        return;
    }
    // The appointments are read again, so the printout holds what others changed since; a
    // day that could not be read again is not printed as it was. The changes that wait are
    // saved first: one that cannot be saved stops the print.
    if (!CheckSaveAppt() || !LoadAppointments(w.mvwDiary->selectedDate()))
        return;
    vb::DayView& day = *w.ctAppt;
    day.PrintHeading1 = gstrAppTitle;
    day.PrintHeading2 = w.tool(QStringLiteral("miPrint"), QStringLiteral("miAppointmentsPeriod")).caption();
    day.PrintFirstMinute = gintDayStart;
    day.PrintLastMinute = gintDayEnd;
    day.PrintSlotCode = day.SlotLength();
    day.PrintOut(&w);
}

void mnuPrintPlanner()
{
    frmCompanies& w = frmCompanies::instance();
    const QListWidgetItem* selected = w.lstUser->currentItem();
    w.ctPlan->PrintHeading = selected ? selected->text() : QString();
    w.ctPlan->PrintOut(&w);
}

} // namespace qv
