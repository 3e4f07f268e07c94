#pragma once
// "Import Appointments From Outlook": the appointments of a calendar file (.ics) that end
// today or later become appointments of the current diary user, one per calendar date that
// an appointment covers, with its reminder on the first of them. Each piece goes into the
// main window's day view and is written from there by the diary store; every piece of one
// import lands in one transaction, or none does.
//
// An import knows what earlier imports stored for the user alone: the rows whose Who is the
// user's name, exactly, whose keys name the event, its occurrence and the piece, and those
// of its pieces given to another user since, whichever user holds them. A piece whose key an
// earlier import stored replaces that row, and its reminder follows the file: moved, or
// deleted where the file gives it none. A row that holds what the file gives already (the
// same file again) is not written, and keeps its stamp; the closing box counts it as replaced. Each row the import replaces or removes is held as it
// writes and compared with what it read: one another desktop changed or deleted meanwhile
// stays as it is, and the closing box counts it as changed on another desktop meanwhile. An event the file gives itself (a single
// event, or a series' master) replaces all that its earlier import stored: the pieces from
// today on that the file no longer gives go, with their reminders. An occurrence the file
// gives on its own (a RECURRENCE-ID under the series' UID, as a calendar program sends a
// moved occurrence) replaces what was stored of that occurrence alone, and one given with
// RANGE=THISANDFUTURE without its series every later occurrence of the series an earlier
// import stored too; one that names no occurrence of its series (the file's, or where the
// file gives none, the one stored) becomes no appointment and the closing box names it. A
// cancelled event or occurrence becomes no appointment: what was stored of it from today on
// goes, and where nothing was, the closing box names it as not imported. Each row notes the
// SEQUENCE of what an import stored it from (in `PrivateAppt`), the series or an occurrence
// given on its own, as calendar programs number each apart: a series or an occurrence of the
// file of a lower revision than that stored of it changes nothing of it, and the closing box
// names it; an occurrence stored from a newer revision than the series the file gives stays
// as it is. A row written since an import stored it (the user changed its text, place, times
// or user, on any desktop; a row given to another user is) stays as it is, neither replaced
// nor removed, unless the file brings a newer revision of it, which replaces it, for the user
// who holds it, and the closing box names it as it was.
// Where an earlier import stored an
// event of the same id with another title at other times (another program's calendar), one
// question before anything is written asks whether the file's replace those or are kept
// beside them as new appointments.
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

// The key of one piece: the 40-hex SHA-1 of the user's name and the stored copy of the event
// (its id, the UID or the fingerprint of an event without one, and the number of the copy,
// 0 but where the user kept it beside another calendar's event of the same id), each of
// user and id preceded by its length so that no user's name runs into an id; then the
// occurrence's RECURRENCE-ID for a series, "-" and the running number, which counts the
// pieces made for that occurrence (0 for an item's first day), ended and cancelled items'
// too, so that an import of the same calendar on any later day builds the same keys again.
// (An earlier version added "." and a number where another user's appointment held the key;
// such a key is read as the same piece.) 42 to 66 characters, within the stored keys' limits
// (38 to 100).
QString OutlookPieceKey(const QString& user, const QString& id, int copy, const QString& occurrence, int number);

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
