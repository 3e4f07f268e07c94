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

void ShowMailingData()
{
    mainWindow().ctMailShots->ClearRows();
}

long FindNextMailingNumber(adodb::Connection& cn)
{
    // On a server the highest number stays locked until the caller's transaction ends.
    QString sql = QStringLiteral("SELECT MAX(MailId) AS Last FROM MailingDetails");
    if (cn.backend() == adodb::Backend::MySql)
        sql += QStringLiteral(" FOR UPDATE");
    adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly);
    const QVariant last = rs.fields(QStringLiteral("Last")).value();
    return last.isNull() ? 1 : long(last.toLongLong() + 1);
}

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
