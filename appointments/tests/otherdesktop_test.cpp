// The appointment dialogs and the task list beside another desktop that writes the same
// rows: a meeting saved with its reminder untouched keeps every participant's own alarm;
// an appointment deleted meanwhile is reported, not written; a change made meanwhile is
// never overwritten.
#include "apptenv.h"
#include "sidelistenv.h"

#include "platform/adodb/lockwait.h"
#include "testsupport/longsave.h"

#include <QScopeGuard>

using namespace qvtest;

namespace {

// Opens the appointment dialogs and the task list on stored rows and lets a second writer change,
// delete or lock the data before the save. That write is plain SQL or a held lock, placed inside
// the dialog's callback or between loading a list and clicking it, so the program works from rows
// it read earlier. The tests then compare the message boxes shown with the rows left in the
// database. Dialog and box scripts have to exist before the signal that opens a window, because
// the window runs to its end inside that signal.
class OtherDesktop : public AppointmentEnv {
protected:
    // Opens the day view's item of key and drives its dialog.
    template <class D> void edit(const QString& name, const QString& key, const std::function<void(D&)>& drive)
    {
        vb::DayView& v = openDiary();
        ModalScript dialogs;
        expect<D>(dialogs, name, drive);
        const int i = v.FindItem(key);
        // FindItem counts from 1, so 0 or less means the item is not on the day. A failed ASSERT
        // leaves only this helper, and the calling test goes on with its own checks.
        ASSERT_GT(i, 0);
        emit v.AppDblClick(i);
    }
    QStringList titles(const MsgBoxScript& boxes) const
    {
        QStringList out;
        for (const auto& b : boxes.shown())
            out << b.title;
        return out;
    }
};

TEST_P(OtherDesktop, AMeetingSavedWithItsReminderUntouchedKeepsEveryParticipantsAlarm)
{
    // Anna cancelled her own reminder; Bob's and Cy's wait, 15 minutes ahead.
    addAppt("M1", "Anna", Monday, 600, 660, "Plan", "Anna7-u");
    // The same "Anna7-u" on all three rows makes them one meeting: a save opened from M1 is
    // expected to rewrite M2 and M3 as well.
    addAppt("M2", "Bob", Monday, 600, 660, "Plan", "Anna7-u");
    addAppt("M3", "Cy", Monday, 600, 660, "Plan", "Anna7-u");
    // 585 lies 15 minutes before the start at 600 and 590 lies 10 minutes before it. The two
    // different leads let the later checks tell a kept alarm from one copied across the
    // participants.
    addAlarm("M2", 585, Monday, "Bob");
    addAlarm("M3", 590, Monday, "Cy");
    MsgBoxScript boxes;
    edit<frmMeeting>("frmMeeting", "M1", [&](frmMeeting& d) {
        // The dialog shows the alarm of the row it was opened from. M1 has none, so option 0
        // stands checked although Bob and Cy have alarms.
        EXPECT_TRUE(d.optWarn[0]->isChecked());
        setTimes(d.cboStart, d.cboEnd, "11:00", "12:00");
        d.txtDetails->setPlainText("Plan, later");
        d.cmdCreate->click();
    });
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 660-720 Plan, later", "Bob 2026-03-02 660-720 Plan, later",
                                   "Cy 2026-03-02 660-720 Plan, later"}));
    // The alarms moved with the meeting, each keeping its own lead and user.
    EXPECT_EQ(alarm("M1", "Time"), "");
    // The start moves from 600 to 660, so Bob's alarm becomes 660 - 15 = 645 and Cy's 660 - 10 =
    // 650.
    EXPECT_EQ(alarm("M2", "Time"), "645");
    EXPECT_EQ(alarm("M3", "Time"), "650");
    EXPECT_EQ(alarm("M3", "Who"), "Cy");

    // A lead chosen in the dialog is everybody's; None chosen removes them all.
    edit<frmMeeting>("frmMeeting", "M1", [&](frmMeeting& d) {
        d.optWarn[3]->click();
        d.cmdCreate->click();
    });
    // Option 3 is a lead of 15 minutes: 660 - 15 = 645. Three rows come back, so M1 gained an
    // alarm and Cy's lead of 10 was replaced.
    EXPECT_EQ(column("SELECT Time FROM Reminders ORDER BY KeyId"), (QStringList{"645", "645", "645"}));
    edit<frmMeeting>("frmMeeting", "M2", [&](frmMeeting& d) {
        EXPECT_TRUE(d.optWarn[3]->isChecked());
        d.optWarn[0]->click();
        d.cmdCreate->click();
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(OtherDesktop, AnAppointmentDeletedMeanwhileIsReportedAndNothingIsWritten)
{
    // The weeks fall on 2, 9 and 16 March 2026, and the shared "Anna4-1" makes the three rows one
    // series.
    for (int week = 0; week < 3; ++week)
        addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    MsgBoxScript boxes({vb::vbNo});
    bool closed = false;
    edit<frmSingleAppt>("frmSingleAppt", "W0", [&](frmSingleAppt& d) {
        // The row goes while the dialog is open, after it was loaded, so only the save can find
        // out that it is missing.
        exec("DELETE FROM Diary WHERE KeyId = 'W0'");
        setTimes(d.cboStart, d.cboEnd, "14:00", "15:00");
        d.cmdCreate->click();
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
    // The whole list is compared, so this also shows that no question about the rest of the series
    // was put first.
    ASSERT_EQ(titles(boxes), QStringList{"No Appointment"});
    EXPECT_EQ(boxes.last().prompt, "That appointment has been deleted by someone else");
    // The mask 0xF0 keeps the icon bits of the button value and drops the button set in the low
    // four bits.
    EXPECT_EQ(boxes.last().buttons & 0xF0, vb::vbInformation);
    // W1 and W2 keep their old times and W0 does not come back, so the save neither inserted the
    // row again nor moved the rest of the series.
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-09 600-660 Team", "Anna 2026-03-16 600-660 Team"}));
}

TEST_P(OtherDesktop, AnAppointmentChangedMeanwhileIsNotOverwritten)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Mine");
    addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna7-u");
    addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna7-u");
    // For the meeting the row changed is M2 while the dialog is opened from M1, so the conflict
    // has to be found on another participant's row.
    const struct {
        const char* dialog;
        const char* key;
        const char* changed;
    } cases[] = {{"frmSingleAppt", "K1", "K1"}, {"frmMeeting", "M1", "M2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        MsgBoxScript boxes;
        bool closed = false;
        const auto drive = [&](QDialog& d, QPlainTextEdit* details, QPushButton* save) {
            exec("UPDATE Diary SET Detail = 'Theirs', DTG = '2026-03-02 10:01:00' WHERE KeyId = ?", {QString(c.changed)});
            details->setPlainText("Mine, changed");
            save->click();
            closed = !d.isVisible();
        };
        // The dialog type is a template argument and has to be fixed at compile time, so the name
        // in the table picks between two calls that share the same drive.
        if (QString(c.dialog) == "frmSingleAppt")
            edit<frmSingleAppt>(c.dialog, c.key, [&](frmSingleAppt& d) { drive(d, d.txtDetails, d.cmdCreate); });
        else
            edit<frmMeeting>(c.dialog, c.key, [&](frmMeeting& d) { drive(d, d.txtDetails, d.cmdCreate); });
        EXPECT_TRUE(closed);
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().title, "Editing Conflict");
        // The search covers the whole table: in the meeting case M1 must not hold the new text
        // either, although nobody else touched that row.
        EXPECT_EQ(column("SELECT Detail FROM Diary WHERE Detail = 'Mine, changed'"), QStringList{});
        EXPECT_EQ(diary(c.changed, "Detail"), "Theirs");
    }
}

// A save of several rows under another desktop's long save waits for its lock once, as a
// save of one row does, then says the file is busy and writes nothing.
TEST_P(OtherDesktop, ASaveOfSeveralRowsWaitsForAnotherDesktopsLockOnceAndWritesNothing)
{
    const struct {
        const char* name;
        const char* dialog;
        std::function<void()> open;
        std::function<void(QDialog&)> fill;
        QList<int> answers;   // to the questions before the save
    } saves[] = {
        {"new repeating series", "frmRepeatAppt",
         [this] {
             openDiary();
             qv::ShowRepeating();
         },
         [](QDialog& d) {
             d.findChild<vb::DatePicker*>("dtpRepeatEnd")->setDate(Monday.addDays(14));
             d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText("Ó Súilleabháin & Søn's");
         },
         {}},
        {"View/Edit Meeting", "frmMeeting",
         [this] { emit openDiary().AppDblClick(view().FindItem("M1")); },
         [](QDialog& d) { d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText("Ó Súilleabháin & Søn's"); },
         {vb::vbOK}},
        {"the rest of a series", "frmSingleAppt",
         [this] { emit openDiary().AppDblClick(view().FindItem("W0")); },
         [](QDialog& d) { d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText("Ó Súilleabháin & Søn's"); },
         {vb::vbYes}},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        exec("DELETE FROM Diary");
        for (int week = 0; week < 3; ++week)
            addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
        addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna7-u");
        addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna7-u");
        addAppt("M3", "Cy", Monday, 720, 780, "Plan", "Anna7-u");
        const QStringList before = rows();
        ModalScript dialogs;
        MsgBoxScript boxes(save.answers);
        // Starting at -1 makes the check for one wait fail if the dialog never opened and the
        // callback never ran.
        int waits = -1;
        bool stayed = false;
        dialogs.expect(save.dialog, [&](QDialog& d) {
            save.fill(d);
            // Held in an optional so that the lock can be let go inside the callback, before the
            // rows are read again for the comparison.
            std::optional<LongSave> colleague;
            if (onServer())
                colleague.emplace(connect(), "UPDATE Diary SET Location = 'theirs'", qvtest::Fuse);
            else
                colleague.emplace(dataFile, qvtest::Fuse);
            // Created after the colleague has its lock and just before the click, so the count
            // covers the waits of this save alone.
            qvtest::WaitsBegun told;
            d.findChild<QPushButton*>("cmdCreate")->click();
            waits = told.begun;
            stayed = d.isVisible();
            colleague.reset();
            // The refused save leaves the dialog open, and save.open() returns only once it is
            // closed.
            d.reject();
        });
        save.open();
        EXPECT_EQ(waits, 1);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(titles(boxes).count("Data File Busy"), 1) << titles(boxes).join(", ").toStdString();
        // rows() gives user, day, times and text but no Location, so the colleague's own update
        // cannot upset this comparison.
        EXPECT_EQ(rows(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OtherDesktop, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

class TasksOfTwoDesktops : public SideListEnv {};

TEST_P(TasksOfTwoDesktops, ATickOnAnOlderListDoesNotSetBackTheOtherDesktopsDone)
{
    addTask("T1", "Anna", "Call bank", "2-Med", "0", "0");
    window();   // loaded first: its loading takes the stored choice
    qv::gintDisplayOptions = 1;
    qv::LoadTasks();
    vb::GridList& list = tasks();
    ASSERT_EQ(list.RowCount(), 1);
    // Bob ticks Done on his desktop; this list still shows it open.
    exec("UPDATE Tasks SET Completed = '1', DTG = '2026-03-02 10:01:00' WHERE KeyId = 'T1'");
    MsgBoxScript boxes;
    // Column 4 is stored as Agreed and column 5 as Completed. The tick is thus on another field
    // than the one Bob changed, and is still refused because the row as a whole has moved on.
    list.setCheckState(0, 4, 1);
    emit list.CheckClick(0, 4, 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_EQ(task("T1", "Completed"), "1");
    EXPECT_EQ(task("T1", "Agreed"), "0");
    // The list shows the other change, and a tick on it is saved.
    EXPECT_EQ(list.CheckState(0, 5), 1);
    list.setCheckState(0, 4, 1);
    emit list.CheckClick(0, 4, 1);
    // The count stays at 1: after the conflict the list holds the row as Bob left it, so the
    // second tick meets no difference and is saved.
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(task("T1", "Agreed"), "1");
    EXPECT_EQ(task("T1", "Completed"), "1");
}

TEST_P(TasksOfTwoDesktops, ATaskAddedHereAndDoneElsewhereIsNotReopenedByAnEditHere)
{
    addUsers({"Bob"});
    window();   // loaded first: its loading takes the stored choice
    qv::gintDisplayOptions = 1;
    qv::LoadTasks();
    vb::GridList& list = tasks();
    ModalScript modal;
    modal.expect("frmNewTask", [](QDialog& d) {
        QListWidget* users = d.findChild<QListWidget*>("lstUser");
        users->setCurrentRow(1);
        d.findChild<QLineEdit*>("txtItem")->setText("Order paper");
        d.findChild<QPushButton*>("cmdSave")->click();
    });
    qv::CreateTask();
    ASSERT_EQ(list.RowCount(), 1);
    // The program makes the key when it saves the task, so the test takes it from the list row.
    const QString key = list.RowData(0);
    ASSERT_EQ(task(key, "Who"), "Bob");
    // Bob ticks Done on his desktop; this list is not read again.
    exec("UPDATE Tasks SET Completed = '1', DTG = '2026-03-02 10:01:00' WHERE KeyId = ?", {key});
    MsgBoxScript boxes;
    list.setSelectedRow(0);
    modal.expect("frmNewTask", [](QDialog& d) {
        d.findChild<QLineEdit*>("txtItem")->setText("Order paper and pens");
        d.findChild<QPushButton*>("cmdSave")->click();
    });
    emit list.DblClick();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_EQ(task(key, "Completed"), "1");
    // The refused edit leaves the first text in place, so neither Bob's tick nor the stored item
    // is lost to it.
    EXPECT_EQ(task(key, "Item"), "Order paper");
    // The list shows Bob's tick.
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.CheckState(0, 5), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TasksOfTwoDesktops, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
