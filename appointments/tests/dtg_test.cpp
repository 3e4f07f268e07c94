// Every write of the appointment dialogs stamps DTG on the rows and alarms it writes, so
// that the synchronisation carries them.
#include "apptenv.h"

#include <QCheckBox>

using namespace qvtest;

namespace {

// Drives the single, all-day, repeating and meeting dialogs through a table of cases and checks
// the DTG of what they leave in Diary and Reminders. For each case the test empties both tables,
// writes the starting rows, opens the diary, runs the action and compares each stamp it finds with
// nowText(). An action first queues the dialog's handler with save() and then calls whatever opens
// the dialog, since a modal window keeps control until it closes.
class Stamps : public AppointmentEnv {
protected:
    // Saves the dialog of the next modal window after the change.
    template <typename D>
    void save(ModalScript& script, const QString& name, std::function<void(D&)> change = {})
    {
        // The handler runs after save() has returned, so it holds its own copy of change; a
        // reference to the parameter would dangle by then.
        expect<D>(script, name, [change](D& d) {
            // Calling an empty std::function throws, and the all-day cases pass no change.
            if (change)
                change(d);
            d.cmdCreate->click();
        });
    }
    void dblClick(const QString& key)
    {
        // The signal carries the item's index, so the diary must already be open and hold the key;
        // openDiary() runs ahead of each action for that.
        vb::DayView& v = view();
        emit v.AppDblClick(v.FindItem(key));
    }
};

TEST_P(Stamps, EveryDialogWriteStampsItsRowsAndAlarms)
{
    // Each case's rows (a weekly series S0 to S2 from Monday, a single K1, an all-day A1, a
    // meeting M1 and M2 on Monday, the timed ones with an alarm) are all written by its
    // action.
    const auto series = [this](bool allDay) {
        for (int w = 0; w < 3; ++w) {
            const QString key = QString("S%1").arg(w);
            // S0, S1 and S2 fall 0, 7 and 14 days after Monday and share "Anna4-1"; a timed one
            // runs from minute 600 to 660, with its alarm 15 minutes ahead at 585.
            addAppt(key, "Anna", Monday.addDays(7 * w), allDay ? 0 : 600, allDay ? 1440 : 660, "Rota", "Anna4-1", allDay);
            if (!allDay)
                addAlarm(key, 585, Monday.addDays(7 * w), "Anna");
        }
    };
    const auto single = [this] {
        addAppt("K1", "Anna", Monday, 600, 660, "Visit");
        addAlarm("K1", 585, Monday, "Anna");
    };
    const auto allDay = [this] { addAppt("A1", "Anna", Monday, 0, 1440, "Away", QString(), true); };
    const auto meeting = [this] {
        for (const char* key : {"M1", "M2"}) {
            // Wrapping "M1" in a QString compares the text; two const char pointers would compare
            // addresses.
            addAppt(key, key == QString("M1") ? "Anna" : "Bob", Monday, 600, 660, "Plan", "Anna8-u");
            addAlarm(key, 585, Monday, "Anna");
        }
    };
    // Taking auto& lets one lambda serve both frmSingleAppt and frmRepeatAppt.
    const auto lead = [](auto& d) { d.optWarn[3]->click(); };
    const struct {
        const char* writer;
        std::function<void()> rows;
        std::function<void(ModalScript&)> act;
        // The button given to the case's message box; 0 means that no answer is scripted.
        int answer;
    } cases[] = {
        {"single, new", [] {}, [&](ModalScript& s) { save<frmSingleAppt>(s, "frmSingleAppt", lead); qv::ShowSingle(); }, 0},
        {"single, day view", single,
         [&](ModalScript& s) { save<frmSingleAppt>(s, "frmSingleAppt", lead); dblClick("K1"); }, 0},
        {"single, by key", single,
         [&](ModalScript& s) { save<frmSingleAppt>(s, "frmSingleAppt", lead); qv::ShowAppointmentByKey("K1", false); }, 0},
        {"single, series from the day view", [&] { series(false); },
         [&](ModalScript& s) {
             save<frmSingleAppt>(s, "frmSingleAppt", lead);
             dblClick("S0");
         },
         vb::vbYes},
        {"single, series by key", [&] { series(false); },
         [&](ModalScript& s) { save<frmSingleAppt>(s, "frmSingleAppt", lead); qv::ShowAppointmentByKey("S0", false); },
         vb::vbYes},
        {"all day, new", [] {}, [&](ModalScript& s) { save<frmAllDay>(s, "frmAllDay"); qv::ShowAllDay(); }, 0},
        {"all day, day view", allDay, [&](ModalScript& s) { save<frmAllDay>(s, "frmAllDay"); dblClick("A1"); }, 0},
        {"all day, by key", allDay,
         [&](ModalScript& s) { save<frmAllDay>(s, "frmAllDay"); qv::ShowAppointmentByKey("A1", true); }, 0},
        {"all day, series from the day view", [&] { series(true); },
         [&](ModalScript& s) { save<frmAllDay>(s, "frmAllDay"); dblClick("S0"); }, vb::vbYes},
        {"all day, series by key", [&] { series(true); },
         [&](ModalScript& s) { save<frmAllDay>(s, "frmAllDay"); qv::ShowAppointmentByKey("S0", true); }, vb::vbYes},
        {"repeating", [] {}, [&](ModalScript& s) { save<frmRepeatAppt>(s, "frmRepeatAppt", lead); qv::ShowRepeating(); }, 0},
        {"meeting, new", [] {},
         [&](ModalScript& s) {
             save<frmMeeting>(s, "frmMeeting", [](frmMeeting& d) {
                 chooseUsers(*d.lstUser, {"Anna", "Bob"});
                 d.optWarn[3]->click();
             });
             qv::ShowMeeting();
         },
         0},
        {"meeting, changed", meeting,
         [&](ModalScript& s) {
             save<frmMeeting>(s, "frmMeeting", [](frmMeeting& d) {
                 // Cy has no row beforehand; whatever key the save gives one is picked up by
                 // reading keys() afterwards.
                 chooseUsers(*d.lstUser, {"Anna", "Bob", "Cy"});
                 d.txtDetails->setPlainText("Plan with Cy");
                 d.optWarn[3]->click();
             });
             dblClick("M1");
         },
         vb::vbOK},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        // The rows go in before openDiary() so that the view can find them by key.
        c.rows();
        openDiary();
        {
            ModalScript dialogs;
            MsgBoxScript boxes(c.answer ? QList<int>{c.answer} : QList<int>{});
            c.act(dialogs);
        }
        const QStringList rows = keys();
        // With no rows the loop below would pass without checking anything.
        ASSERT_FALSE(rows.isEmpty()) << c.writer;
        for (const QString& key : rows)
            EXPECT_EQ(stamp("Diary", key), nowText()) << c.writer << ": " << key.toStdString();
        // Every case but the all-day ones asks for an alarm: there are alarm rows, each of
        // an appointment the case wrote.
        const QStringList alarms = column("SELECT KeyId FROM Reminders");
        // The case's name decides here: one that starts with "all day" is excused from having
        // alarms.
        if (!QString(c.writer).startsWith("all day")) {
            EXPECT_FALSE(alarms.isEmpty()) << c.writer << ": no alarm written";
            for (const QString& key : alarms)
                EXPECT_TRUE(rows.contains(key)) << c.writer << ": alarm " << key.toStdString();
        }
        // This stands outside the condition, so an alarm found after an all-day case is checked
        // too.
        for (const QString& key : alarms)
            EXPECT_EQ(stamp("Reminders", key), nowText()) << c.writer << ": alarm " << key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Stamps, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
