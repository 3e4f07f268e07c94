// The day view's time slots from the per-user setting "Intervals".
#include "moddiary.h"

#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/clock.h"
#include "platform/vberror.h"
#include "startup/settingkeys.h"

#include <QCalendarWidget>

namespace qv {

// Looks the setting's text up in a fixed table. The last start is a day's 1440 minutes less one
// slot, so "15" gives code 2 and 1425 (23:45). Text that matches no entry exactly returns false
// and leaves both outputs untouched.
bool SlotsForInterval(const QString& interval, int& slotCode, int& lastSlotStart)
{
    static const struct {
        const char* text;
        int code;
        int last;
    } table[] = {{"60", 4, 1380}, {"30", 3, 1410}, {"15", 2, 1425}, {"10", 1, 1430}};
    for (const auto& t : table) {
        if (interval == QLatin1String(t.text)) {
            slotCode = t.code;
            lastSlotStart = t.last;
            return true;
        }
    }
    return false;
}

void SetDiaryIntervals()
{
    try {
        frmCompanies& w = frmCompanies::instance();
        // Done before the setting is read, so the calendar goes to today even when the interval is
        // not recognised.
        w.mvwDiary->setSelectedDate(vb::Date());
        const QString interval = ReadSetting(QStringLiteral("Intervals"));
        w.ctTasks->setProperty("ListOption", true);
        int code = 0;
        int last = 0;
        // Length and last start are set as a pair; an unrecognised setting leaves both as the day
        // view had them.
        if (SlotsForInterval(interval, code, last)) {
            w.ctAppt->setSlotLength(code);
            w.ctAppt->setLastSlotStart(last);
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + e.description());
    }
}

} // namespace qv
