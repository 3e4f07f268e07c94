// The week view: the week calendar of the diary page filled with each day's appointments,
// and its date click.
#include "diarypage.h"
#include "diarystore.h"
#include "isformloaded.h"
#include "moddiary.h"

#include "customise/frmdiaryoptions.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/daynumber.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "platform/weekcalendar.h"
#include "startup/modglobals.h"

#include <QCalendarWidget>
#include <QMap>
#include <QStringBuilder>

namespace qv {

using namespace diary;

// Shows the week that holds datDate, rereading the Diary table unless the calendar can keep its
// texts. datDate must be a valid date, since the walk back ends only on a Monday: from a Thursday
// it takes three steps. A VbError raised while filling is reported here and does not reach the
// caller.
void FillWeekView(const QDate& datDate)
{
    frmCompanies& w = frmCompanies::instance();
    vb::WeekCalendar& week = *w.ctWeek;
    QDate monday = datDate;
    while (monday.dayOfWeek() != Qt::Monday)
        monday = monday.addDays(-1);
    // The selection comes from mvwDiary, not from datDate, and is set before the early return, so
    // it is updated even when the texts are kept.
    week.setSelectedDate(vb::DayNumber(w.mvwDiary->selectedDate()));
    if (gblnUserListChanged) {
        gblnUserListChanged = false;
    } else if (week.WeekStartDate() == vb::DayNumber(monday) && vb::Date().day() != 2) {
        // A week already shown is still reread while one of these forms is loaded.
        static const QStringList dialogs = {QStringLiteral("frmSingleAppt"), QStringLiteral("frmAllDay"),
                                            QStringLiteral("frmRepeatAppt"), QStringLiteral("frmMeeting")};
        if (!IsAnyFormLoaded(dialogs))
            return;
    }
    try {
        week.setWeekStartDate(vb::DayNumber(monday));
        week.setWeekEndDate(vb::DayNumber(monday) + 7);
        // Up to the Sunday, whatever time of day a stored date carries.
        const QDate nextMonday = monday.addDays(7);
        const bool withNames = gintDisplayOptions == 1 || gintDisplayOptions == 2;
        const QString columns = QStringLiteral("SELECT Who, Date, AllDay, StartTime, EndTime, Location, Detail FROM Diary ");
        // The week is read in one pass and the cursor closed before the days are written:
        // the data file is never held while the calendar is filled.
        QMap<long, QString> texts;
        {
            adodb::Connection cn = Open();
            adodb::Recordset rs;
            // Option 1 reads every user, 2 those CreateWhoList selects, any other value the
            // current user alone. Values bind by position, so the upper date must stay ahead of
            // the lower one.
            if (gintDisplayOptions == 1)
                rs.openForwardOnly(columns + QStringLiteral("WHERE Date < ? AND Date >= ? ORDER BY AllDay DESC, StartTime, Who, Date"),
                                   cn, {nextMonday, monday});
            else if (gintDisplayOptions == 2)
                rs.openForwardOnly(columns + QStringLiteral("WHERE Date < ? AND Date >= ? AND (") + CreateWhoList()
                                       + QStringLiteral(") ORDER BY AllDay DESC, StartTime, Who, Date"),
                                   cn, {nextMonday, monday});
            else
                rs.openForwardOnly(columns + QStringLiteral("WHERE Who = ? AND Date < ? AND Date >= ? ORDER BY AllDay DESC, StartTime, Date"),
                                   cn, {gstrCurrentUser, nextMonday, monday});
            for (; !rs.eof(); rs.moveNext()) {
                // Rows are sorted by all-day flag and time before date, so the days come
                // interleaved; the map gathers them, and each day's text keeps the query's order.
                // toDate drops the time of day, so one date gives one key.
                QString& text = texts[vb::DayNumber(rs.fields(1).value().toDate())];
                if (withNames)
                    text += rs.fields(0).value().toString() % QLatin1String(" - ");
                if (rs.fields(2).value().toInt() == 1) {
                    text += QLatin1String("All Day - ");
                } else {
                    AppendTime(text, qint16(rs.fields(3).value().toInt()));
                    text += QLatin1String(" to ");
                    AppendTime(text, qint16(rs.fields(4).value().toInt()));
                    text += QLatin1String(" - ");
                }
                // With names on, an all-day row for Ann with location Leeds and detail Audit
                // becomes "Ann - All Day - Leeds Audit". The blank is added even when the location
                // is empty.
                text += rs.fields(5).value().toString();
                text += QLatin1Char(' ');
                text += rs.fields(6).value().toString();
                text += QLatin1String("\r\n");
            }
        }
        // Clearing waits until the read has succeeded, and is needed because days without rows get
        // no new text below.
        week.ClearDayTexts();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            week.setDayText(it.key(), it.value());
    } catch (const vb::VbError& e) {
        // The general box appears only when TellDataFault returns false.
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Filling Week View"));
    }
}

} // namespace qv
