#pragma once
// What the appointment dialogs share: their controls (the user list, the date picker, the
// time lists, the location and details boxes, the reminder options), the time lists'
// filling, the checks of the typed times and the leads of the reminder options.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vb {
class DatePicker;
class TimeCombo;
} // namespace vb

namespace adodb {
class Connection;
}

namespace qv::appt {

// The reminder leads of the options "None" to "1 Hour", in minutes.
inline constexpr int WarnLeads[] = {0, 5, 10, 15, 30, 60};
// The option (1 to 5) whose lead is the difference; 0 ("None") for any other.
int WarnOption(int intDifference);

// The minutes of a day-view slot code: 10, 15, 30 or 60 for 1 to 4; 30 for any other.
int SlotMinutes(int intSlotCode);

// Fills a time list from 00:00 in steps of the day view's slot, up to one slot short of
// 24:00 per count: "24:00" ends the end list (count 0), the start list (count 1) stops a
// slot earlier. A time above 0 that falls between two slots is listed once, in its place,
// and the caller's value then becomes 0.
void FillTimes(QComboBox& list, int intCount, int& intSelectTime);
void FillTimes(QComboBox& list, int intCount);

// The start and end minutes of the two time lists' texts when they make an appointment, as
// every time list of the appointment windows is read: a text that is no time is refused
// with TimeToInteger's warning and the list given the focus (the start's first); a start
// after the day view's last slot start, an end after 24:00 and a start not before the end
// with their "Time Error" boxes. False when refused.
bool ReadTimes(vb::TimeCombo& start, vb::TimeCombo& end, int& intStart, int& intEnd);

// The row of the time lists "cboStart" and "cboEnd" with their labels "Starting at:" and
// "Ending at:".
QHBoxLayout* TimesRow(QWidget* parent, vb::TimeCombo*& start, vb::TimeCombo*& end);
// The location box "txtLocation" (255 characters).
QLineEdit* LocationBox(QWidget* parent);
// The save button "cmdCreate" with its caption and "Cancel" ("cmdCancel"), at the right.
QHBoxLayout* ButtonsRow(QWidget* parent, const QString& caption, QPushButton*& create, QPushButton*& cancel);

// A multi-line text box that takes at most that many characters.
QPlainTextEdit* DetailsBox(QWidget* parent, const char* name, int maxLength = 255);

// The reminder frame with its options "optWarn(0)" to "optWarn(5)", "None" chosen; each
// option's Click sets *minutes to its lead.
QGroupBox* WarnFrame(QWidget* parent, const char* name, const QString& title, QList<QRadioButton*>& options,
                     int* minutes);

// A label for a control, its buddy.
QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy, const char* name = nullptr);

// The user list "lstUser" (single or multiple selection).
QListWidget* UserList(QWidget* parent, bool multiple);
// The user chosen in a single-selection list; empty for none.
QString ChosenUser(const QListWidget& list);
// Chooses the user in the list, when it is listed.
void ChooseUser(QListWidget& list, const QString& who);

// Asks whether a change of one stored occurrence goes to the rest of its series from the
// day the occurrence had ("Confirm Change"); true for Yes.
bool ConfirmRestOfSeries(const QString& series);

// The series of the stored row of key, and whether the user wants the rest of it changed
// too ("Confirm Change"): asked before anything is written, so that the row and the rest
// of its series land in one transaction. False for a row of no series.
bool AskRestOfSeries(adodb::Connection& cn, const QString& key, QString& series);

// Gives the control its name and returns it.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The three main window values a dialog works on.
void ReloadDiary();            // loads the day view afresh for the diary date

// The day-view item a dialog's save changes before it writes it (the save reads the row
// from the item): unless saved() is called, it is put back as it was (an added item is
// removed), so that after a failed save the view shows only what is stored while the
// dialog keeps what was typed. The item put back stands at another place in the view:
// tag, the dialog's Tag, is set to that place for the next Save.
class ItemKeeper {
public:
    // Without an index: a new item, added later with added().
    ItemKeeper() = default;
    ItemKeeper(int index, QString& tag);
    ~ItemKeeper();
    ItemKeeper(const ItemKeeper&) = delete;
    ItemKeeper& operator=(const ItemKeeper&) = delete;
    void added(int index);
    void saved() { m_saved = true; }

private:
    struct Item {
        QString key;
        int start = 0;
        int end = 0;
        long date = 0;
        QString text;
        QString location;
        QString series;
        int column = 0;
        bool reminder = false;
        bool allDay = false;
    };
    std::optional<Item> m_before;
    QString* m_tag = nullptr;
    int m_added = 0;
    bool m_saved = false;
};

// The end of an appointment dialog's save: save() writes (false when it refused and the
// dialog stays open as it is); then the day is loaded afresh (ReloadAfterSave) and the
// dialog closes, also when the day cannot be read again. A
// change another desktop made meanwhile is told, the day shows it and the dialog closes;
// any other failure is shown in a box titled errorTitle and the dialog stays open with the
// change, to be saved again.
void SaveAndClose(QDialog& dialog, const QString& errorTitle, const std::function<bool()>& save);

} // namespace qv::appt
