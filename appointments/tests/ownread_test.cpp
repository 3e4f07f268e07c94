// Two desktops on one diary: every road that writes rows it read earlier (a window, a drag, a
// change in place, a deletion, the task list) holds each row to what that road read itself,
// whichever users the day view shows. Another desktop's change of a row after the road read
// it, to another participant's row of a meeting or to an occurrence of a series the day does
// not show too, is named ("Editing Conflict") and stays; with nobody else writing, the road
// saves without a word.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "startup/regioninfo.h"

#include <QLocale>

#include <QTest>

using namespace qvtest;

namespace {

// Takes each road by which the program writes rows it read earlier and checks it with and without
// another desktop writing in between. A table entry holds functions that store the rows, act as
// the user, make the other desktop's change and read the result back. The acting function is
// handed a callback and has to call it after the road has read its rows and before it saves. The
// test runs the table under two display settings. Where the other desktop wrote, it expects a
// conflict and that desktop's value kept; otherwise it expects the road's own value stored.
class OwnRead : public AppointmentEnv {
protected:
    // Dee is added to the usual users for the road where another desktop adds a participant to the
    // meeting.
    OwnRead() : AppointmentEnv({"Dee"}) {}

    // Opens the day view's item of key with a double-click, as the user does, and drives the
    // window that opens.
    void doubleClick(const QString& key, const char* dialog, const std::function<void(QDialog&)>& drive)
    {
        // Works on the day as it stands. Opening the diary again here would read the rows anew,
        // and the road would no longer start from what the page had read.
        vb::DayView& v = view();
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0) << key.toStdString();
        ModalScript dialogs;
        dialogs.expect(dialog, [&](QDialog& d) {
            drive(d);
            // A refused save leaves the window open, and the double-click returns only after it
            // closes.
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
    }
    // Drags the item of key by minutes in its own column.
    void dragBy(const QString& key, int minutes)
    {
        vb::DayView& v = view();
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0) << key.toStdString();
        // The target slot is the item's own start plus the minutes, in its own column: an item at
        // 600 dragged by 60 lands at 660, the start time the drag roads expect to find stored.
        drag(i, v.SlotRect(v.ItemColumn(i), v.ItemStart(i) + minutes));
    }
    static void save(QDialog& d, const QString& detail)
    {
        d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(detail);
        d.findChild<QPushButton*>("cmdCreate")->click();
    }
    static QStringList titles(const MsgBoxScript& boxes)
    {
        QStringList out;
        for (const auto& b : boxes.shown())
            out << b.title;
        return out;
    }
    vb::GridList& taskList() { return *frmCompanies::instance().ctTasks; }
};

// Each road as the user takes it, the other desktop's change made where `meanwhile` is called:
// after the road read the rows and before its save.
TEST_P(OwnRead, EveryRoadHoldsTheRowsItWritesToWhatItReadItself)
{
    const QString moved = QStringLiteral("Plan, moved to Łódź & Søn's");
    const QString theirs = QStringLiteral("Wiśniewska-Nowak & Co changed this");
    // The other desktop's change of a column of a row, a minute after this desktop read it, or
    // within the second of the stamp the row had (stamps count whole seconds, so the row keeps
    // the stamp this desktop read).
    const auto change = [this, &theirs](const QString& table, const QString& key, const QString& column) {
        // The inner lambda copies table, key, column and text, because the references given to the
        // outer one may be gone by the time the road runs.
        return [=, this](bool sameSecond) {
            // Writing DTG back to itself leaves the stamp as this desktop read it, so the conflict
            // cannot be seen from the stamp and has to come from the row's other columns.
            if (sameSecond)
                exec("UPDATE " + table + " SET " + column + " = ?, DTG = DTG WHERE KeyId = ?", {theirs, key});
            else
                exec("UPDATE " + table + " SET " + column + " = ?, DTG = ? WHERE KeyId = ?",
                     {theirs, QDateTime(Monday, QTime(10, 1)), key});
        };
    };
    const auto value = [this](const QString& table, const QString& key, const QString& column) {
        // this-> is needed because the parameter column hides the method of that name. value(0)
        // gives an empty string when the row is missing, so a lost row fails the comparison and
        // does not stop the run.
        return [=, this] { return this->column("SELECT " + column + " FROM " + table + " WHERE KeyId = ?", {key}).value(0); };
    };
    const auto meeting = [this] {
        addAppt("M1", "Anna", Monday, 600, 660, "Plan", "Anna7-u");
        addAppt("M2", "Bob", Monday, 600, 660, "Plan", "Anna7-u");
        addAppt("M3", "Cy", Monday, 600, 660, "Plan", "Anna7-u");
    };
    const auto weekly = [this] {
        // The page is opened on Monday and shows W0 only. W2, two weeks later, is the row the
        // other desktop changes, so the road has to check rows outside the day on view.
        for (int week = 0; week < 3; ++week)
            addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    };
    // A window's save: the change comes while the window is open.
    const auto window = [this](const QString& key, const char* dialog, const QString& detail) {
        return [=, this](MsgBoxScript&, const std::function<void()>& meanwhile) {
            // The callback runs once the window is open and has loaded its rows, and the save
            // follows at once, which puts the other desktop's write exactly between the two.
            doubleClick(key, dialog, [&](QDialog& d) {
                meanwhile();
                save(d, detail);
            });
        };
    };
    // The same window opened by the appointment's key, as the Summary page opens it.
    const auto byKey = [this](const QString& key, const char* dialog, bool allDay, const QString& detail) {
        // This road does not pass through the day view, so it cannot lean on rows the page holds.
        // It needs its own reject for a window that stays open, since doubleClick is not used.
        return [=, this](MsgBoxScript&, const std::function<void()>& meanwhile) {
            ModalScript dialogs;
            dialogs.expect(dialog, [&](QDialog& d) {
                meanwhile();
                save(d, detail);
                if (d.isVisible())
                    d.reject();
            });
            qv::ShowAppointmentByKey(key, allDay);
        };
    };
    struct Road {
        const char* name;
        std::function<void()> rows;
        std::function<void(MsgBoxScript&, const std::function<void()>& meanwhile)> run;
        std::function<void(bool sameSecond)> change;
        std::function<QString()> kept;   // the other desktop's change, as stored
        // What kept() must return: mostly the text written by change, but "Dee" for the road where
        // a participant was added.
        QString theirs;
        std::function<QString()> saved;   // what the road writes, as stored where nobody else wrote
        QString ours;
        // Left empty, the wording of the conflict is not checked. Only the two drags set it, as no
        // window there tells the user which row is meant.
        QString named = {};   // how the conflict names the row changed, where the road does not show it
    };
    // Builds the ending expected of the conflict's text, with the day in the program's own date
    // format. The time is fixed at 10:00 because the rows concerned start at minute 600.
    const auto on = [](const QDate& day) {
        return "The appointment changed on another desktop is the one on " + QLocale::system().toString(day, qv::gstrDateFormat)
            + " at 10:00.";
    };
    const Road roads[] = {
        {"View/Edit Meeting: another participant's row changed", meeting, window("M1", "frmMeeting", moved),
         change("Diary", "M2", "Location"), value("Diary", "M2", "Location"), theirs, value("Diary", "M2", "Detail"), moved},
        {"View/Edit Meeting: a participant added on another desktop",
         meeting, window("M1", "frmMeeting", moved),
         [this](bool) { addAppt("M4", "Dee", Monday, 600, 660, "Plan", "Anna7-u"); }, value("Diary", "M4", "Who"), "Dee",
         value("Diary", "M3", "Detail"), moved},
        {"a meeting dragged in the day view", meeting,
         [this](MsgBoxScript& boxes, const std::function<void()>& meanwhile) {
             // The drag asks a question between reading the meeting and saving it, so the other
             // desktop's write is made while that box is on screen. The hook has to be set before
             // the drag, which does not return until the box is answered.
             boxes.whileShown([&](const vb::MsgBoxCall& box) {
                 if (box.title == "Meeting Change")
                     meanwhile();
             });
             dragBy("M1", 60);
         },
         change("Diary", "M3", "Detail"), value("Diary", "M3", "Detail"), theirs, value("Diary", "M3", "StartTime"), "660",
         on(Monday)},
        {"a series dragged in the day view from this day on", weekly,
         [this](MsgBoxScript& boxes, const std::function<void()>& meanwhile) {
             boxes.whileShown([&](const vb::MsgBoxCall& box) {
                 if (box.title == "Confirm Change")
                     meanwhile();
             });
             dragBy("W0", 60);
         },
         change("Diary", "W2", "Detail"), value("Diary", "W2", "Detail"), theirs, value("Diary", "W2", "StartTime"), "660",
         on(Monday.addDays(14))},
        {"View/Edit Appointment: the rest of the series", weekly, window("W0", "frmSingleAppt", moved),
         change("Diary", "W2", "Location"), value("Diary", "W2", "Location"), theirs, value("Diary", "W2", "Detail"), moved},
        {"View/Edit Appointment by a double-click", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Mine"); },
         window("K1", "frmSingleAppt", moved), change("Diary", "K1", "Location"), value("Diary", "K1", "Location"), theirs,
         value("Diary", "K1", "Detail"), moved},
        {"View/Edit Appointment by its key", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Mine"); },
         byKey("K1", "frmSingleAppt", false, moved),
         change("Diary", "K1", "Location"), value("Diary", "K1", "Location"), theirs, value("Diary", "K1", "Detail"), moved},
        {"Edit All Day Appointment by a double-click", [this] { addAppt("A1", "Anna", Monday, 0, 1440, "Away", {}, true); },
         window("A1", "frmAllDay", moved), change("Diary", "A1", "Location"), value("Diary", "A1", "Location"), theirs,
         value("Diary", "A1", "Detail"), moved},
        {"Edit All Day Appointment by its key", [this] { addAppt("A1", "Anna", Monday, 0, 1440, "Away", {}, true); },
         byKey("A1", "frmAllDay", true, moved),
         change("Diary", "A1", "Location"), value("Diary", "A1", "Location"), theirs, value("Diary", "A1", "Detail"), moved},
        {"an appointment moved in place", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Mine"); },
         [this](MsgBoxScript&, const std::function<void()>& meanwhile) {
             // No window or question opens here. The rows were read when the page was opened, so
             // the change can come before the drag and still fall between read and save.
             meanwhile();
             dragBy("K1", 60);
             // The meeting and series drags save once their question is answered; a single
             // appointment moved in place is brought to its save by this call.
             qv::CheckSaveAppt();
         },
         change("Diary", "K1", "Location"), value("Diary", "K1", "Location"), theirs, value("Diary", "K1", "StartTime"), "660"},
        {"a text typed onto an appointment in place, and Return", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Mine"); },
         [this](MsgBoxScript&, const std::function<void()>& meanwhile) {
             vb::DayView& v = view();
             meanwhile();
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
             // The typed text is added to the one there: "Mine" and " typed" give the "Mine typed"
             // expected below.
             typeAndEnter(" typed");
             qv::CheckSaveAppt();
         },
         change("Diary", "K1", "Location"), value("Diary", "K1", "Location"), theirs, value("Diary", "K1", "Detail"),
         "Mine typed"},
        {"an appointment deleted", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Mine"); },
         [this](MsgBoxScript&, const std::function<void()>& meanwhile) {
             vb::DayView& v = view();
             // The menu choice carries no key and works on the selected item, so the click has to
             // come before it. The other desktop's write follows the selection.
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
             meanwhile();
             qv::RunMenuChoice("miDeleteAppt", 7);
         },
         change("Diary", "K1", "Location"), value("Diary", "K1", "Location"), theirs,
         [this] { return QString::number(count("SELECT COUNT(*) FROM Diary WHERE KeyId = 'K1'")); }, "0"},
        {"a task ticked in the task list",
         [this] {
             // The stamp of 8:00 differs from the 10:01 that change writes, so the case with a new
             // stamp really has one.
             exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES ('T1', 'Anna', 'Call bank', '2-Med', ?)",
                  {QDateTime(Monday, QTime(8, 0))});
         },
         [this](MsgBoxScript&, const std::function<void()>& meanwhile) {
             vb::GridList& list = taskList();
             // A failed ASSERT leaves only this lambda. The callback is then not called, and the
             // test stops at its check that the road came to its save.
             ASSERT_EQ(list.RowCount(), 1);
             meanwhile();
             list.setCheckState(0, 4, 1);
             emit list.CheckClick(0, 4, 1);
         },
         change("Tasks", "T1", "Extra"), value("Tasks", "T1", "Extra"), theirs, value("Tasks", "T1", "Agreed"), "1"},
        {"a task deleted from the task list",
         [this] {
             exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES ('T1', 'Anna', 'Call bank', '2-Med', ?)",
                  {QDateTime(Monday, QTime(8, 0))});
         },
         [this](MsgBoxScript&, const std::function<void()>& meanwhile) {
             ASSERT_EQ(taskList().RowCount(), 1);
             // RemoveTask takes no key and deletes the selected row, so the selection is made
             // first.
             taskList().setSelectedRow(0);
             meanwhile();
             qv::RemoveTask();
         },
         change("Tasks", "T1", "Extra"), value("Tasks", "T1", "Extra"), theirs,
         [this] { return QString::number(count("SELECT COUNT(*) FROM Tasks WHERE KeyId = 'T1'")); }, "0"},
    };
    // Under the first setting the rows of Bob and Cy are not on the page, yet a change to them
    // must still be found.
    const struct {
        int display;
        const char* name;
    } displays[] = {{0, "Current User Only"}, {1, "All Users"}};
    for (const auto& shown : displays) {
        for (const Road& road : roads) {
            // Fourteen roads, two displays and these three cases make 84 runs for each back end.
            // The first case, with nobody else writing, shows that a road does not report a
            // conflict with itself.
            const struct {
                bool meanwhile;
                bool sameSecond;
                const char* name;
            } others[] = {{false, false, ""},
                          {true, false, ", changed meanwhile"},
                          {true, true, ", changed meanwhile within the second of its stamp"}};
            for (const auto& other : others) {
                const bool meanwhile = other.meanwhile;
                SCOPED_TRACE(std::string(shown.name) + ", " + road.name + other.name);
                for (const char* table : {"Diary", "Reminders", "Tasks"})
                    exec(QString("DELETE FROM ") + table);
                // The rows have to be stored before the page and the task list are loaded, since
                // those two loads are what several roads later compare with.
                road.rows();
                openDiaryPage(shown.display, Monday, EmptyItems);
                qv::LoadTasks();
                // Yes answers whatever confirmations a road asks, such as those for the drags;
                // three are supplied so that one script serves every road.
                MsgBoxScript boxes({vb::vbYes, vb::vbYes, vb::vbYes});
                bool changed = false;
                road.run(boxes, [&] {
                    // A hook on message boxes may call this more than once, and the flag keeps the
                    // other desktop's write to a single one. It is set in the quiet case too, as
                    // proof that the road reached this point.
                    if (meanwhile && !changed)
                        road.change(other.sameSecond);
                    changed = true;
                });
                ASSERT_TRUE(changed) << "the road never came to its save";
                if (meanwhile) {
                    EXPECT_TRUE(titles(boxes).contains("Editing Conflict")) << titles(boxes).join(", ").toStdString();
                    EXPECT_EQ(road.kept(), road.theirs);
                    // A failed EXPECT does not stop the test, so the list may be empty here and
                    // last() would have nothing to return.
                    if (!road.named.isEmpty() && !boxes.shown().isEmpty()) {
                        EXPECT_TRUE(boxes.last().prompt.endsWith(road.named)) << boxes.last().prompt.toStdString();
                    }
                } else {
                    EXPECT_FALSE(titles(boxes).contains("Editing Conflict")) << titles(boxes).join(", ").toStdString();
                    EXPECT_EQ(road.saved(), road.ours);
                }
                // These key lists outlive a run. A change refused in place could leave its key
                // behind, and the next run stores rows under the same keys, so both are emptied.
                qv::diary::PendingKeys().clear();
                qv::diary::UnsavedKeys().clear();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OwnRead, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
