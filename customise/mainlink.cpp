#include "mainlink.h"

#include "appointments/tasksorcalls.h"
#include "mainwindow/elastic.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datacontrol.h"
#include "platform/pagecontrol.h"

#include <QCalendarWidget>
#include <QTimer>

// The diary's and the company record's routines, by their names, wherever they are kept.
namespace qv {
bool FillSelectedList();
int FillUserList(bool blnCall);
void DetermineUserColor();
void LoadAppointments(const QDate& date);
void FillAppointmentSummary(const QDate& date);
void LoadCallsInSummary();
void PopulateStatus();
void CheckExtras();
} // namespace qv

namespace qv::mainlink {

QWidget& MainWindow()
{
    return frmCompanies::instance();
}

int Pixels(double twips)
{
    return qv::Pixels(twips);
}

double Twips(int pixels)
{
    return qv::Twips(pixels);
}

void SetChildLayoutMode(const QString& container, int mode)
{
    if (auto* el = Control<ElasticContainer>(container))
        el->setChildLayoutMode(mode);
}

void AdjustButtons(int intPosition)
{
    frmCompanies::instance().AdjustButtons(intPosition);
}

int CurrentPage()
{
    return frmCompanies::instance().tabPages->currentPage();
}

vb::DataControl* CompanyList()
{
    return frmCompanies::instance().datPrimaryRS;
}

void StartRefresh()
{
    frmCompanies::instance().tmrRefresh->start();
}

void PopulateStatus()
{
    qv::PopulateStatus();
}

void CheckExtras()
{
    qv::CheckExtras();
}

// The day view is a control of the diary: it takes its time slots as the settings
// "SlotLength" and "LastSlotStart", and empties itself with "ClearItems".
void SetSlotLength(int slotCode, int lastSlotStart)
{
    if (QWidget* view = Control(QStringLiteral("ctAppt"))) {
        view->setProperty("SlotLength", slotCode);
        view->setProperty("LastSlotStart", lastSlotStart);
    }
}

void ClearDayView()
{
    QWidget* view = Control(QStringLiteral("ctAppt"));
    if (view && view->metaObject()->indexOfMethod("ClearItems()") >= 0)
        QMetaObject::invokeMethod(view, "ClearItems");
}

QDate DiaryDate()
{
    auto* calendar = Control<QCalendarWidget>(QStringLiteral("mvwDiary"));
    return calendar ? calendar->selectedDate() : QDate::currentDate();
}

// The day view's user columns are built by the diary with the view itself.
void SetColumnNumbers()
{
}

void LoadAppointments(const QDate& date)
{
    qv::LoadAppointments(date);
}

void ShowTasksOrCalls()
{
    qv::ShowTasksOrCalls();
}

bool FillSelectedList()
{
    return qv::FillSelectedList();
}

int FillUserList(bool blnCall)
{
    return qv::FillUserList(blnCall);
}

void DetermineUserColor()
{
    qv::DetermineUserColor();
}

void FillAppointmentSummary(const QDate& date)
{
    qv::FillAppointmentSummary(date);
}

void LoadCallsInSummary()
{
    qv::LoadCallsInSummary();
}

void SetReminderSound(int intSound)
{
    qv::gintSound = intSound;
}

} // namespace qv::mainlink
