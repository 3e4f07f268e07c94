// The all-day dialog: the limit of two a day for the chosen user, its three ways of
// opening, the changes of a series and the hand-over to the repeating dialog.
#include "apptenv.h"

#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QGroupBox>

using namespace qvtest;

namespace {

// Drives the all-day dialog through its real entry points and checks the Diary rows that result.
// Each test stores appointments, opens the diary page, queues a driver for each dialog it expects
// and only then opens the first one, since a modal dialog holds the caller until its driver has
// closed it. MsgBoxScript records the message boxes and supplies the answers to questions. The
// checks afterwards read the database, so they cover what was saved and not just what the dialog
// showed.
class AllDay : public AppointmentEnv {
protected:
    void SetUp() override
    {
        AppointmentEnv::SetUp();
        // The refusal box writes the day in this format; the first test compares its whole prompt,
        // "2 March 2026" included.
        qv::gstrDateFormat = "d MMMM yyyy";
    }
};

// Bob starts with two all-day rows and Anna with none. The dialog opens with Anna chosen, so the
// refusal after switching to Bob shows that the limit is counted for the user chosen when Create
// is clicked, not for the one it opened with.
TEST_P(AllDay, ANewOneIsRefusedOnlyWhenTheChosenUserHasTwoThatDay)
{
    addAppt("B1", "Bob", Monday, 0, 1440, "Away", QString(), true);
    addAppt("B2", "Bob", Monday, 0, 1440, "Training", QString(), true);
    openDiary();
    ModalScript dialogs;
    bool closed = false;
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        EXPECT_EQ(d.windowTitle(), "Single All Day Appointment");
        EXPECT_EQ(d.dtpRepeatStart->date(), Monday);
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Anna"});
        chooseUsers(*d.lstUser, {"Bob"});
        d.txtDetails->setPlainText("Conference");
        d.cmdCreate->click();
        // Read inside the driver, while the dialog is still there to ask; a refusal closes it just
        // as a successful save does.
        closed = !d.isVisible();
    });
    MsgBoxScript boxes;
    qv::ShowAllDay();
    EXPECT_TRUE(closed);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Cannot Create Appointment");
    EXPECT_EQ(boxes.last().prompt, "You have already reached the limit of 2 all day appointments for Bob on 2 March 2026");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 2);

    // Bob's two do not count for Anna.
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        d.txtDetails->setPlainText("Conference");
        d.txtLocation->setText("Leeds");
        d.cmdCreate->click();
    });
    qv::ShowAllDay();
    const QStringList mine = keys("Who = 'Anna'");
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(rows("Who = 'Anna'"), QStringList{"Anna 2026-03-02 0-1440 Conference"});
    EXPECT_EQ(diary(mine[0], "AllDay"), "1");
    EXPECT_EQ(diary(mine[0], "Location"), "Leeds");
    EXPECT_EQ(stamp("Diary", mine[0]), nowText());
}

// Covers both ways to an existing appointment: a double-click on a day view item, and a call by
// key for a row that is not the selected item. Keys stay the same, so each change must land in the
// row it came from.
TEST_P(AllDay, ADayViewItemAndAStoredRowAreChangedInPlace)
{
    addAppt("A1", "Anna", Monday, 0, 1440, "Holiday", QString(), true, "Spain");
    addAppt("B1", "Bob", Monday.addDays(1), 0, 1440, "Course", QString(), true);
    vb::DayView& v = openDiary();
    ModalScript dialogs;
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        EXPECT_EQ(d.windowTitle(), "Edit All Day Appointment");
        EXPECT_EQ(d.txtDetails->toPlainText(), "Holiday");
        EXPECT_EQ(d.txtLocation->text(), "Spain");
        // Empty because the appointment belongs to no series; for a series this label tells the
        // interval.
        EXPECT_EQ(d.lblStart->text(), "");
        d.dtpRepeatStart->setDate(Monday.addDays(1));
        d.txtDetails->setPlainText("Holiday, day 1");
        d.cmdCreate->click();
    });
    MsgBoxScript boxes;
    const int i = v.FindItem("A1");
    v.setSelectedItem(i);
    emit v.AppDblClick(i);
    EXPECT_EQ(rows("KeyId = 'A1'"), QStringList{"Anna 2026-03-03 0-1440 Holiday, day 1"});
    EXPECT_EQ(stamp("Diary", "A1"), nowText());

    // By key: the row's own user is chosen, whatever item the day view has selected.
    v.setSelectedItem(v.FindItem("A1"));
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        EXPECT_EQ(d.windowTitle(), "Edit All Day Appointment");
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Bob"});
        d.dtpRepeatStart->setDate(Monday.addDays(4));
        d.cmdCreate->click();
    });
    qv::ShowAppointmentByKey("B1", true);
    // Neither appointment repeats, so neither save asks whether a series is meant.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(rows("KeyId = 'B1'"), QStringList{"Bob 2026-03-06 0-1440 Course"});
    EXPECT_EQ(stamp("Diary", "B1"), nowText());
}

// A weekly series of three, the middle one on Monday; opened from the day view.
TEST_P(AllDay, YesOnADayViewItemChangesTheWholeSeriesNoOnlyTheItem)
{
    for (int answer : {vb::vbYes, vb::vbNo}) {
        // Each answer starts from the same three rows; the keys W0 to W2 are used again in the
        // second round.
        exec("DELETE FROM Diary");
        // The rows fall on 23 February, 2 March and 9 March. Only the middle one is marked
        // all-day, which brings up this dialog for it, while its neighbours stay timed at 540-600
        // so that a change to them shows.
        for (int w = 0; w < 3; ++w)
            addAppt(QString("W%1").arg(w), "Anna", Monday.addDays(7 * (w - 1)), 540, 600, "Rota", "Anna9-1", w == 1);
        vb::DayView& v = openDiary();
        ModalScript dialogs;
        expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
            EXPECT_EQ(d.lblStart->text(), "and repeats every week");
            d.dtpRepeatStart->setDate(Monday.addDays(3));
            d.txtDetails->setPlainText("Rota duty");
            d.cmdCreate->click();
        });
        MsgBoxScript boxes({answer});
        emit v.AppDblClick(v.FindItem("W1"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirm Change");
        EXPECT_EQ(boxes.last().prompt, "This repeats every week.\rClick Yes to just change all these repeating appointments "
                                       "\ror click No to change just this appointment.");
        // Moving Monday to Thursday is a shift of three days. Yes applies it to the whole series,
        // the earlier row included: 23 February becomes the 26th, 2 March the 5th and 9 March the
        // 12th, each now 0-1440. No changes the middle row alone.
        if (answer == vb::vbYes)
            EXPECT_EQ(rows(), (QStringList{"Anna 2026-02-26 0-1440 Rota duty", "Anna 2026-03-05 0-1440 Rota duty",
                                           "Anna 2026-03-12 0-1440 Rota duty"}));
        else
            EXPECT_EQ(rows(), (QStringList{"Anna 2026-02-23 540-600 Rota", "Anna 2026-03-05 0-1440 Rota duty",
                                           "Anna 2026-03-09 540-600 Rota"}));
        // Yes turns the two timed neighbours into all-day rows as well, giving 3; after No only
        // the opened row carries the mark.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE AllDay = 1"), answer == vb::vbYes ? 3 : 1);
    }
}

// D0 to D3 lie on 2 to 5 March. Opening D1 by key and moving it from the 3rd to the 5th shifts it
// and the later rows by two days, to the 5th, 6th and 7th, while D0 keeps the 2nd. The day view
// path differs: there Yes reaches earlier rows too.
TEST_P(AllDay, YesOnAStoredOccurrenceMovesItAndTheLaterOnesOnly)
{
    for (int d = 0; d < 4; ++d)
        addAppt(QString("D%1").arg(d), "Anna", Monday.addDays(d), 0, 1440, "Show", "Anna3-d", true);
    openDiary();
    ModalScript dialogs;
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        EXPECT_EQ(d.lblStart->text(), "and repeats every day");
        d.dtpRepeatStart->setDate(Monday.addDays(3));
        d.cmdCreate->click();
    });
    MsgBoxScript boxes({vb::vbYes});
    qv::ShowAppointmentByKey("D1", true);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith("This repeats every day. Click Yes to change all\r"));
    // Sorted by key, not by date, so each date can be matched to its row from D0 to D3.
    EXPECT_EQ(column("SELECT Date FROM Diary ORDER BY KeyId"),
              (QStringList{"2026-03-02", "2026-03-05", "2026-03-06", "2026-03-07"}));
    for (const char* key : {"D1", "D2", "D3"})
        EXPECT_EQ(stamp("Diary", key), nowText()) << key;
}

// The dialog's date is changed before Repeat is clicked, so the test can tell the date on screen
// from the stored one: the new series starts on 9 March, while the stored Holiday stays on 2
// March.
TEST_P(AllDay, TheRepeatButtonHandsTheDayToAnAllDaySeriesAndLeavesTheAppointment)
{
    addAppt("A1", "Anna", Monday, 0, 1440, "Holiday", QString(), true);
    vb::DayView& v = openDiary();
    ModalScript dialogs;
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        d.dtpRepeatStart->setDate(Monday.addDays(7));
        d.txtDetails->setPlainText("Not handed over");
        d.cmdRepeat->click();
    });
    // Queued before the double-click because Repeat opens this dialog in the course of that same
    // call.
    expect<frmRepeatAppt>(dialogs, "frmRepeatAppt", [&](frmRepeatAppt& d) {
        EXPECT_EQ(d.dtpRepeatStart->date(), Monday.addDays(7));
        EXPECT_TRUE(d.chkAllDay->isChecked());
        EXPECT_FALSE(d.cboStart->isEnabled());
        EXPECT_FALSE(d.cboEnd->isEnabled());
        EXPECT_TRUE(d.fraAlarm->isHidden());
        EXPECT_TRUE(d.optInterval[8]->isChecked());
        // The end is offered as the day after the start, so creating without touching it gives two
        // rows, on 9 and 10 March.
        EXPECT_EQ(d.dtpRepeatEnd->date(), Monday.addDays(8));
        // Only the day and the all-day state come across; the details typed in the first dialog do
        // not.
        EXPECT_EQ(d.txtDetails->toPlainText(), "");
        d.txtDetails->setPlainText("Away");
        d.cmdCreate->click();
    });
    emit v.AppDblClick(v.FindItem("A1"));
    EXPECT_EQ(dialogs.shown(), (QStringList{"frmAllDay", "frmRepeatAppt"}));
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 0-1440 Holiday", "Anna 2026-03-09 0-1440 Away",
                                   "Anna 2026-03-10 0-1440 Away"}));
}

// TEST_P bodies run only through an instantiation; this one runs each of them on the data file and
// again on the server.
INSTANTIATE_TEST_SUITE_P(Backends, AllDay, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
