/*
 * Forwards calls from the customisation windows to the main window's instance and to routines in
 * namespace qv. Control look-ups pass through FindControl, which searches the window's children,
 * or uses one shared table of names while a ControlIndex lives. That table is filled by the first
 * look-up, serves nested scopes together and is emptied when the outermost one ends.
 */
#include "mainlink.h"

#include "appointments/tasksorcalls.h"
#include "mainwindow/elastic.h"
#include "mainwindow/frmcompanies.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/dayview.h"
#include "platform/pagecontrol.h"

#include <QCalendarWidget>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

// The diary's and the company record's routines, by their names, wherever they are kept.
namespace qv {
bool FillSelectedList();
int FillUserList(bool blnCall);
void DetermineUserColor();
void LoadAppointments(const QDate& date);
bool CheckSaveAppt();
void SetColumnNumbers();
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

namespace {

// One instance serves the whole program, with no locking, so ControlIndex and FindControl belong
// on the GUI thread, as widgets do.
struct NameIndex {
    int depth = 0;
    const QWidget* window = nullptr;   // the window it was made of; none until the first look-up
    QHash<QString, QPointer<QWidget>> byName;   // a control deleted since reads as none
    QSet<QString> repeated;
};

NameIndex& nameIndex()
{
    static NameIndex index;
    return index;
}

} // namespace

ControlIndex::ControlIndex()
{
    // Only counts; the walk waits for the first FindControl, so making a ControlIndex does not
    // itself load the main window.
    ++nameIndex().depth;
}

ControlIndex::~ControlIndex()
{
    NameIndex& index = nameIndex();
    // applyScheme holds one index while ApplySchemeToMainForm makes another: depth runs 1, 2, 1,
    // 0, and the table survives until the last step.
    if (--index.depth > 0)
        return;
    // Clearing the window makes the next scope walk afresh, and so see controls added or renamed
    // since.
    index.window = nullptr;
    index.byName.clear();
    index.repeated.clear();
}

QWidget* FindControl(const QString& name)
{
    QWidget& window = MainWindow();
    NameIndex& index = nameIndex();
    if (index.depth > 0) {
        if (index.window != &window) {
            index.byName.clear();
            index.repeated.clear();
            for (QWidget* w : window.findChildren<QWidget*>()) {
                const QString n = w->objectName();
                if (n.isEmpty())
                    continue;
                // The first control of a name stays in the table, but listing the name as repeated
                // keeps that entry from being used.
                if (index.byName.contains(n))
                    index.repeated.insert(n);
                else
                    index.byName.insert(n, w);
            }
            index.window = &window;
        }
        if (QWidget* w = index.byName.value(name).data(); w && !index.repeated.contains(name))
            return w;
    }
    // Reached without an index and also when the table has no usable entry, so a control created
    // after the walk is still found.
    return window.findChild<QWidget*>(name);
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
    // The qv:: is needed in the wrappers that share a routine's name: the plain name would find
    // this very function and recurse without end.
    qv::PopulateStatus();
}

void CheckExtras()
{
    qv::CheckExtras();
}

void SetSlotLength(int slotCode, int lastSlotStart)
{
    frmCompanies::instance().ctAppt->setSlotLength(slotCode);
    frmCompanies::instance().ctAppt->setLastSlotStart(lastSlotStart);
}

bool CheckSaveAppt()
{
    // Before the main window is loaded, nothing waits in its diary.
    return !frmCompanies::isLoaded() || qv::CheckSaveAppt();
}

QDate DiaryDate()
{
    auto* calendar = Control<QCalendarWidget>(QStringLiteral("mvwDiary"));
    return calendar ? calendar->selectedDate() : vb::Date();
}

void SetColumnNumbers()
{
    qv::SetColumnNumbers();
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
