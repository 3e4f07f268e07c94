#include "standins.h"

#include "frmcompanies.h"

#include "diary/moddiary.h"
#include "platform/dayview.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QDateTime>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QLocale>

namespace qv {

namespace {
frmCompanies& mainWindow() { return frmCompanies::instance(); }
}


void ShowSingle() {}
void ShowAllDay() {}
void ShowRepeating() {}
void ShowMeeting() {}
void SingleContactAppt() {}
void AllDayContactAppt() {}
void RepeatingContactAppt() {}
void ViewContactDetails() {}
void CreateTask() {}
void RemoveTask() {}

void LoadCallsInSummary() {}
void FillAppointmentSummary(const QDate&) {}


void mnuPrintAppointmentsPeriod() {}
void mnuPrintPlanner() {}
void mnuChartPrint() {}
void mnuChartShowAll() {}
void mnuPrintChartAll() {}
void mnuPrintChartCurrent() {}
void ShowSalesPrint() {}

void ShowOutlookImport() {}

void PrepareComparisonFile() {}

int SynchToOffline(bool)
{
    if (vb::MsgBox(QStringLiteral("Do you wish to close ") + gstrAppTitle + QLatin1Char('?'),
                   vb::vbOKCancel | vb::vbQuestion, QStringLiteral("Closing Down"))
        == vb::vbCancel)
        return 2;
    const QDateTime now = QDateTime::currentDateTime();
    VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("LO"), REG_SZ,
                  Base64Enc(QLocale::system().toString(now.date(), ShortDateFormat())
                            + now.time().toString(QStringLiteral(" hh:mm:ss"))));
    VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("LW"), REG_SZ, Base64Enc(QStringLiteral("Online")));
    return 1;
}

} // namespace qv
