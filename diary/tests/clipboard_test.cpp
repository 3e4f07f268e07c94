// Removing, cutting, copying and pasting the selected appointment through the menu
// commands: the boxes, series and meeting deletions, a paste for another user, and the
// journal of deletions on the offline copy only.
#include "diaryenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/pagecontrol.h"

using namespace qvtest;

namespace {

// Fixture with two diary users, Anna from the base set-up and Bob added here. Tests put rows in
// the tables, open Monday, select an item by key and run a command, then compare boxes, rows and
// journal.
class DiaryClipboard : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked about here before Bob is written to a database that may not be there.
        if (!::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure())
            addUsers({"Bob"});
    }
    vb::DayView& open(int displayOptions = 1)
    {
        setUser("DisplayOptions", QString::number(displayOptions));
        frmCompanies& w = frmCompanies::instance();
        w.mvwDiary->setSelectedDate(Monday);
        // Emptied before the read, so an item left waiting in the view is not saved into the rows
        // the test has just laid out.
        view().ClearItems();
        qv::LoadAppointments(Monday);
        return view();
    }
    // Sets the view's selection and the program's own index together, because the commands may
    // look at either. FindItem gives 0 for a key the view lacks, which selects nothing.
    void select(const QString& key)
    {
        const int i = view().FindItem(key);
        view().setSelectedItem(i);
        qv::gintSelectedAppt = i;
    }
    // One entry for each journal row, duplicates kept, so a key journalled twice reads "K1,K1" and
    // an empty journal reads "".
    QString journal() const
    {
        return column("SELECT RecordId FROM OfflineDel ORDER BY RecordId").join(',');
    }
};

TEST_P(DiaryClipboard, NothingSelectedIsSaidByEachCommandInItsOwnWords)
{
    open();
    MsgBoxScript boxes;
    qv::RunMenuChoice("miDeleteAppt", 7);
    qv::RunMenuChoice("miCopyAppt", 7);
    qv::RunMenuChoice("miCutAppt", 7);
    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Delete Not Possible", "Copy Not Possible", "Cut Not Possible"}));
    for (const auto& b : boxes.shown())
        EXPECT_EQ(b.prompt, "There is no appointment selected");
    // An appointment of another day than the one shown is not selected either.
    addAppt("K1", "Anna", Monday, 540, 600);
    // Put straight into the view with Tuesday's day number while Monday is shown. T1 has no row in
    // Diary, so only the view knows it.
    view().AddItemWithKey(540, 600, vb::DayNumber(Monday.addDays(1)), "Tomorrow", "T1");
    select("T1");
    qv::RunMenuChoice("miDeleteAppt", 7);
    EXPECT_EQ(boxes.last().title, "Delete Not Possible");
}

TEST_P(DiaryClipboard, DeletingAskFirstAndASeriesAsksHowMany)
{
    // With this extension deletions are journalled. The meeting test leaves it alone and expects
    // an empty journal.
    qv::gstrDataExt = ".ofl";
    addAppt("K1", "Anna", Monday, 540, 600, "Dentist");
    addAlarm("K1", 525, Monday, "Anna");
    // Weeks -1, 0 and 1 become W0 a week before Monday, W1 on Monday and W2 a week after it.
    for (int week = -1; week < 2; ++week)
        addAppt(QString("W%1").arg(week + 1), "Anna", Monday.addDays(7 * week), 660, 720, "Team", "Anna8-1");
    open();
    MsgBoxScript boxes({vb::vbNo});
    select("K1");
    qv::RemoveAppointment();
    EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete the appointment at \r09:00 - Dentist");
    EXPECT_EQ(keys().size(), 4);
    boxes.answer(vb::vbYes);
    select("K1");
    qv::RemoveAppointment();
    EXPECT_EQ(keys(), (QStringList{"W0", "W1", "W2"}));
    EXPECT_EQ(view().FindItem("K1"), 0);
    // K1 is journalled twice, having an alarm as well as an appointment. W1 and W2 have no alarm
    // and add one entry each further down.
    EXPECT_EQ(journal(), "K1,K1");

    // The first Yes confirms the deletion and the second takes the rest of the series. W0 lies
    // before the selected day, so it stays.
    boxes.answer(vb::vbYes);
    boxes.answer(vb::vbYes);
    select("W1");
    qv::RemoveAppointment();
    EXPECT_EQ(boxes.last().title, "Delete How Many");
    EXPECT_EQ(boxes.last().prompt, "This appointment repeats every week. Click Yes to delete\r"
                                   "all the repeating appointments from this day onwards.\r"
                                   "Any earlier appintments will not be affected.\r"
                                   "Click No to just delete this single appointment.");
    EXPECT_EQ(keys(), QStringList{"W0"});
    EXPECT_EQ(journal(), "K1,K1,W1,W2");
}

TEST_P(DiaryClipboard, AMeetingGoesWholeOrForOneParticipant)
{
    // The first box confirms the deletion and gets Yes in both passes; the second gets the loop's
    // answer. No removes Anna's M1 and leaves Bob's M2, Yes removes both.
    for (const int answer : {vb::vbNo, vb::vbYes}) {
        exec("DELETE FROM Diary");
        addAppt("M1", "Anna", Monday, 600, 660, "Plan", "Anna3-u");
        addAppt("M2", "Bob", Monday, 600, 660, "Plan", "Anna3-u");
        open();
        MsgBoxScript boxes({vb::vbYes, answer});
        select("M1");
        qv::RemoveAppointment();
        EXPECT_TRUE(boxes.last().prompt.startsWith("This appointment is a meeting with other users.\r"));
        EXPECT_EQ(keys(), answer == vb::vbYes ? QStringList{} : QStringList{"M2"});
        // Nothing is journalled on the back end.
        EXPECT_EQ(journal(), "");
    }
}

TEST_P(DiaryClipboard, ACutOccurrencePastesAsASingleAppointmentWithItsAlarmForAnotherUser)
{
    addAppt("W1", "Bob", Monday, 540, 600, "Team", "Anna8-1");
    addAppt("W2", "Bob", Monday.addDays(7), 540, 600, "Team", "Anna8-1");
    addAlarm("W1", 525, Monday, "Bob");
    vb::DayView& v = open();
    // OK acknowledges the notice about the repeat, then No refuses the cut itself.
    MsgBoxScript boxes({vb::vbOK, vb::vbNo});
    select("W1");
    qv::RunMenuChoice("miCutAppt", 7);
    EXPECT_EQ(titles(boxes.shown()), (QStringList{"Repeat Appointment Detected", "Quorvia"}));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("This is a repeat appointment and only the individual details for this day will be cut. "));
    EXPECT_EQ(boxes.shown()[1].prompt, "Are you sure you want to cut the appointment at \r09:00 - Team");
    // No to the cut: nothing removed, but the appointment is on the clipboard.
    EXPECT_EQ(keys().size(), 2);

    frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(2));
    v.ClearItems();
    qv::LoadAppointments(Monday.addDays(2));
    // Column 1 is Anna's, so she becomes the one pasted for, while the copied appointment still
    // carries Bob as its user. That difference brings up the question.
    v.setSelectedColumn(1);
    boxes.answer(vb::vbYes);
    qv::RunMenuChoice("miPasteAppt", 7);
    EXPECT_EQ(boxes.last().title, "Confirm Paste Appointment");
    EXPECT_EQ(boxes.last().prompt, "You are pasting an appointment for Anna. This appointment was created for Bob. Are you sure?");
    // Both original rows are Bob's, so a row of Anna's can only come from the paste.
    const QStringList pasted = keys("Who = 'Anna'");
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(diary(pasted[0], "RepeatId"), "");
    EXPECT_EQ(diary(pasted[0], "StartTime"), "540");
    EXPECT_EQ(QDate::fromString(diary(pasted[0], "Date").left(10), Qt::ISODate), Monday.addDays(2));
    // The alarm keeps its lead of 15 minutes, 540 - 525, and moves to Wednesday with the
    // appointment.
    EXPECT_EQ(alarm(pasted[0], "Time"), "525");
    EXPECT_EQ(QDate::fromString(alarm(pasted[0], "Date").left(10), Qt::ISODate), Monday.addDays(2));
    EXPECT_EQ(diary("W1", "Who"), "Bob");
    EXPECT_NE(v.FindItem(pasted[0]), 0);
    // Pasted again: another appointment with a key of its own.
    qv::RunMenuChoice("miPasteAppt", 7);
    EXPECT_EQ(keys("Who = 'Anna'").size(), 2);
}

// Each test runs once on the data file and once on the MySQL server.
INSTANTIATE_TEST_SUITE_P(Backends, DiaryClipboard, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
