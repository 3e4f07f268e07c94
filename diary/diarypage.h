#pragma once
// The diary users and their colours, the diary page's view length and date, the month
// planner, the week view and the archive of old appointments.

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class QWidget;
class frmCompanies;

namespace qv {

// ---- Users and colours ----------------------------------------------------------------

// One diary user's colours: program colour values (red + 256 × green + 65536 × blue), the
// timed one with its fraction where the default palette gives one; a Null value stays Null.
struct UserColour {
    QString who;
    QVariant allDay;
    QVariant timed;
};
// One entry per diary user, in name order.
extern QList<UserColour> gvarUserColours;

// A program colour value (a whole number, or one with a fraction) as a colour.
QColor ColourFromLong(const QVariant& value);
// The default all-day colour of the user at this position in name order.
long PaletteColour(int position);

bool FillSelectedList();
// Reads the users the diary shows, the per-user setting "DisplayOptions" (written as "1",
// all users, when it is missing), into gintDisplayOptions.
void ReadDisplayOptions();
void DetermineUserColor();
// The SQL condition for the selected users (" Who = 'Ann' OR Who = 'Bob'"), each name quoted
// for the open back end; a condition that matches no row when there is no user to name.
QString CreateWhoList();
// The SQL condition for the calls of one user and those of no one: `Who` Null or the empty
// text (the contacts of a deleted user hold the empty text). `userSql` is a parameter marker
// or the user's name quoted for the open back end.
QString OwnOrNobodysCalls(const QString& userSql);
// The selected users as a caption: "Ann/Bob".
QString StripWhoList();
// Fills the user list "lstUser" of an appointment dialog (empty strRepeatId) or selects the
// users of a series in it; raises its failures to the dialog.
void FillDialogUserList(QWidget& frm, const QString& strRepeatId);

// Connects the diary and planner pages' controls to their handlers.
void ConnectDiaryPages(frmCompanies& w);

// ---- The diary page ---------------------------------------------------------------------

void ChangeDayView(int index);
void ChangePrintCaption();
// The label above the views: the weekday and the date in the chosen date format.
void ShowDayCaption(const QDate& date);
void ShowApptMenuItems();
void HideApptMenuItems();

// ---- The month planner ------------------------------------------------------------------

// An invalid date stands for the month calendar's date.
void PopulatePlanner(bool blnStart, const QDate& datdate);
int FillUserList(bool blnCall);
void UserColourChange(int index);
// The detail lines of a day (1 to 31) of the month the planner was last filled for.
QString PlannerDayDetails(int day);

// ---- The week view ----------------------------------------------------------------------

void FillWeekView(const QDate& datDate);

// ---- The archive ------------------------------------------------------------------------

// Run by the main window's loading. A settings file that cannot take the date of the last
// run (its disk full) is raised to the loading, which tells it once for that file.
void ArchiveOldAppointments();

} // namespace qv
