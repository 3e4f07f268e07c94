#include "standins.h"

#include "frmcompanies.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

namespace qv {

namespace {
frmCompanies& mainWindow() { return frmCompanies::instance(); }
}


void CheckSaveAppt() {}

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
    gintDiaryViewDays = index;
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, QStringLiteral("DiaryView"), REG_SZ, QString::number(index));
}

void LoadAppointments(const QDate&) {}
void PopulatePlanner(bool, const QDate&) {}
void ArchiveOldAppointments() {}
void CopyAppt(const QString&) {}
void PasteAppt() {}
void RemoveAppointment() {}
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

SearchStandIn::SearchStandIn(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Search"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &SearchStandIn::cmdCancel_Click);
}

void SearchStandIn::cmdCancel_Click()
{
    frmCompanies& w = mainWindow();
    w.RestoreMenus();
    w.SetSearchPressed(false);
    done(QDialog::Rejected);
}

void mnuPrintAppointmentsPeriod() {}
void mnuPrintPlanner() {}
void mnuChartPrint() {}
void mnuChartShowAll() {}
void mnuPrintChartAll() {}
void mnuPrintChartCurrent() {}
void ShowSalesPrint() {}

void ShowOutlookImport() {}
void mnuFileImport() {}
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
