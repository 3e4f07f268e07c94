#pragma once
// "Import Appointments From Outlook": the appointments of a calendar file (.ics) that end
// today or later become appointments of the current diary user, one per calendar date that
// an appointment covers, with its reminder on the first of them. Each piece goes into the
// main window's day view and is written from there by the diary store; every piece of one
// import lands in one transaction, or none does. A piece whose key an earlier import stored
// replaces that row, and its reminder follows the file: moved, or deleted where the file
// gives it none. A re-imported event replaces all that its earlier import stored: the pieces
// from today on that the file no longer gives go, with their reminders. Where an earlier
// import stored an event of the same id with another title at other times (another
// program's calendar), one question before anything is written asks whether the file's
// replace those or are kept beside them as new appointments.
//
// The window asks for the file while it loads; when that is cancelled, or the file cannot
// be read, it unloads itself before it is shown (UnloadedWhileLoading), and the diary
// command ends without a further message.

#include "platform/calendarfile.h"
#include "platform/commondialog.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qv {

// The diary command: the window modally; nothing when it unloaded itself while loading.
void ShowOutlookImport();

// The key of one piece: the name the event is stored under (its UID, or the fingerprint of
// an event without one, with the number of the copy where the user kept it beside another
// calendar's event of the same id), the occurrence's RECURRENCE-ID for a series, "X", the
// user and the running number, which counts the pieces made for that name and occurrence
// (0 for an item's first day), ended items' too, so that an import of the same calendar on
// any later day builds the same keys again. A key that would be shorter than 38 or longer
// than 100 characters (the stored keys' limits) is made from the 40-hex SHA-1 of the name
// instead (and where that is still too long, of the name and the occurrence), so that the
// keys of all occurrences of one series begin alike.
QString OutlookPieceKey(const QString& name, const QString& occurrence, const QString& user, int number);

// How far ahead the occurrences of a repeating appointment are imported: a year.
constexpr int RepeatDaysAhead = 366;

} // namespace qv

class frmOutlookImport : public QDialog {
    Q_OBJECT

public:
    explicit frmOutlookImport(QWidget* parent = nullptr);
    ~frmOutlookImport() override;

    bool UnloadedWhileLoading() const { return m_unloadedWhileLoading; }

    QLabel* lblImport;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;
    vb::CommonDialog dlgCalendar;

private:
    void Form_Load();
    void cmdImport_Click();
    void cmdHelp_Click();
    void unloadSelf();

    // The calendar's items, once the file has been read.
    std::unique_ptr<vb::CalendarFile> mCalendarItems;
    bool m_unloadedWhileLoading = false;
};
