#pragma once
// What the customisation windows use of the main window and of the diary: the window's
// controls by their names, its public methods, and the diary's routines that rebuild the
// views for the current user. Referring to the main window loads it when it is not
// loaded yet, as every first reference to a window of the program does.

#include <QDate>
#include <QString>
#include <QWidget>

namespace vb {
class DataControl;
}

namespace qv::mainlink {

// The main window, loaded at its first use.
QWidget& MainWindow();

// A control of the main window by its name ("ctContacts", "cmdNavigate(0)"), of the kind
// asked for; nothing when the window has no such control.
QWidget* FindControl(const QString& name);
template <typename T = QWidget>
T* Control(const QString& name)
{
    return qobject_cast<T*>(FindControl(name));
}

// While one lives, the window's controls are found by name in an index made by one walk
// over them, instead of a walk for every name (recolouring the window looks up a hundred
// and more). A name more than one control bears, or none did when the index was made, is
// looked up by a walk as before, and so is one deleted since.
class ControlIndex {
public:
    ControlIndex();
    ~ControlIndex();
    ControlIndex(const ControlIndex&) = delete;
    ControlIndex& operator=(const ControlIndex&) = delete;
};

// Twips, the measure the window's design is given in, and pixels: the window's one
// conversion.
int Pixels(double twips);
double Twips(int pixels);

// The child-layout mode of one of the window's containers (0 leaves the children where
// they are, 7 keeps them in proportion from their present places).
void SetChildLayoutMode(const QString& container, int mode);

// The window's methods.
void AdjustButtons(int intPosition);     // navigation bar above (non-zero) or below (0) the tabs
int CurrentPage();                       // the page shown by tabPages
vb::DataControl* CompanyList();          // datPrimaryRS
void StartRefresh();                     // arms the one-shot tmrRefresh
void PopulateStatus();
void CheckExtras();

// The diary.
void SetSlotLength(int slotCode, int lastSlotStart);   // the day view's time slots
// Saves the diary's changes that wait; false when one could not be saved (told).
bool CheckSaveAppt();
QDate DiaryDate();                       // the month calendar's date
void SetColumnNumbers();
void LoadAppointments(const QDate& date);
void ShowTasksOrCalls();
bool FillSelectedList();
int FillUserList(bool blnCall);
void DetermineUserColor();
void FillAppointmentSummary(const QDate& date);
void LoadCallsInSummary();
// Whether the reminders play their sound (the per-user "Sound", 1 plays it).
void SetReminderSound(int intSound);

} // namespace qv::mainlink
