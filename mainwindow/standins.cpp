#include "standins.h"

#include "frmcompanies.h"

#include "diary/moddiary.h"
#include "platform/dayview.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QDateTime>
#include <QCalendarWidget>
#include <QLocale>

namespace qv {

namespace {
frmCompanies& mainWindow() { return frmCompanies::instance(); }
}


void ShowApptMenuItems()
{
    for (const char* name : {"miPasteAppt", "miCopyAppt", "miCutAppt", "miSep5", "miCopy", "miCut", "miPaste"})
        mainWindow().tool(QStringLiteral("miEdit"), QString::fromLatin1(name)).setVisible(true);
    mainWindow().tool(QStringLiteral("miAppointments"), QStringLiteral("miDeleteAppt")).setVisible(true);
    mainWindow().tool(QStringLiteral("miPrint"), QStringLiteral("miAppointmentsPeriod")).setVisible(true);
}

void HideApptMenuItems()
{
    for (const char* name : {"miPasteAppt", "miCopyAppt", "miCutAppt", "miSep5"})
        mainWindow().tool(QStringLiteral("miEdit"), QString::fromLatin1(name)).setVisible(false);
    mainWindow().tool(QStringLiteral("miPrint"), QStringLiteral("miAppointmentsPeriod")).setVisible(false);
    mainWindow().tool(QStringLiteral("miAppointments"), QStringLiteral("miDeleteAppt")).setVisible(false);
}

void DetermineUserColor() {}

int FillUserList(bool)
{
    return 0;
}

bool FillSelectedList()
{
    ReadSetting(QStringLiteral("UserList"), gstrCurrentUser);
    return true;
}

void ChangeDayView(int index)
{
    const struct {
        int days;
        const char* tool;
    } views[] = {{1, "miB1Day"}, {5, "miB5Day"}, {7, "miB7Day"}};
    for (const auto& v : views)
        mainWindow().tool(QStringLiteral("ADiary"), QString::fromLatin1(v.tool)).setPressed(v.days == index);
    frmCompanies& w = mainWindow();
    gintDiaryViewDays = index == 1 ? 0 : index;
    w.ctAppt->setVisible(index != 7);
    w.ctWeek->setVisible(index == 7);
    if (index != 7) {
        w.ctAppt->setMultiDay(index == 5);
        w.ctAppt->setColumnTitleFormat(index == 5 ? QStringLiteral("D n") : QString());
        if (index == 5)
            w.ctAppt->setDayCount(5);
        else
            SetColumnNumbers();
    }
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, QStringLiteral("DiaryView"), REG_SZ, QString::number(index));
    LoadAppointments(w.mvwDiary->selectedDate());
}
void PopulatePlanner(bool, const QDate&) {}
void ArchiveOldAppointments() {}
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

void CreateAlphabetList(int& index)
{
    static int last = 0;
    if (index == -1)
        index = last;
    last = index;
}

void FillQuickFindButtons() {}

void ShowMailingData()
{
    mainWindow().ctMailShots->ClearRows();
}

void ShowSalesData()
{
    mainWindow().ctSales->ClearRows();
}

void mnuPrintAppointmentsPeriod() {}
void mnuPrintPlanner() {}
void mnuChartPrint() {}
void mnuChartShowAll() {}
void mnuPrintChartAll() {}
void mnuPrintChartCurrent() {}
void ShowSalesPrint() {}

void ShowOutlookImport() {}
void mnuClearMarkedForSelection() {}
void mnuDeleteFilteredRecords() {}
void mnuClearLastMailed() {}
void mnuPrepareEMailList() {}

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
