// The day view on the diary page, driven as a user drives it: typing into a time range,
// dragging appointments to other times, users and days, the questions and refusals, the
// series and meeting changes, the all-day limit, the alarms that follow, and two users
// changing one series at once.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "testsupport/failingreads.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace qvtest;

namespace {

// Fixture for gestures on the real view: mouse and key events go to the widget, and the results
// are read back from the tables, so a test covers the view, the questions and the save together.
// TearDown also clears the hook that some tests place before a batch is sent.
class DayViewGestures : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        // Returning from the base SetUp does not stop this one, so without the check the users
        // would be written after a skip or failure.
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Bob"});
        setUser("DiaryView", "1");
    }
    void TearDown() override
    {
        // The hook outlives the test that set it, and its lambdas capture the fixture or locals of
        // the test. Left in place, it would run in a later save with captures that are gone.
        qv::diary::BeforeBatchSend() = nullptr;
        DiaryEnv::TearDown();
    }

    // The diary page of the shown main window, on Monday, the view emptied first.
    vb::DayView& open(int displayOptions = 1) { return openDiaryPage(displayOptions, Monday, EmptyItems); }
    // Gives the item's start minute, not its middle. As drag() grips an item in its first slot,
    // dropping on this value plus 60 moves the start by exactly an hour.
    int middleSlot(int item) { return view().ItemStart(item); }
};

TEST_P(DayViewGestures, AnAppointmentTypedIntoAUsersTimeIsStoredForThatUser)
{
    vb::DayView& v = open();
    ASSERT_EQ(v.ColumnCaption(2), "Bob");
    // With 30 minute slots, sweeping from slot 600 to slot 630 selects both whole slots, so the
    // appointment runs from 600 to 630 + 30 = 660.
    const QRect from = v.SlotRect(2, 600);
    const QRect to = v.SlotRect(2, 630);
    QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, from.center());
    QTest::mouseMove(&v, to.center());
    QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, to.center());
    // The first letter goes to the view, which opens the editor with it; the rest have to be sent
    // to the editor. The apostrophe in the text also checks that a quote survives the save.
    QTest::keyClicks(&v, "L");
    ASSERT_NE(v.Editor(), nullptr);
    QTest::keyClicks(v.Editor(), "unch with O'Brien");
    // The flag is up while the typed text is unsaved and drops once Return has stored it.
    EXPECT_TRUE(qv::gblnApptChanged);
    MsgBoxScript boxes;
    QTest::keyClick(v.Editor(), Qt::Key_Return);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(qv::gblnApptChanged);
    EXPECT_EQ(qv::gintSelectedAppt, 0);
    const QStringList stored = keys();
    ASSERT_EQ(stored.size(), 1);
    // The key begins with the current user's name, Anna, even though the appointment belongs to
    // Bob.
    EXPECT_TRUE(stored[0].startsWith("Anna"));
    EXPECT_EQ(diary(stored[0], "Who"), "Bob");
    EXPECT_EQ(diary(stored[0], "Detail"), "Lunch with O'Brien");
    EXPECT_EQ(diary(stored[0], "StartTime"), "600");
    EXPECT_EQ(diary(stored[0], "EndTime"), "660");
    EXPECT_EQ(v.ItemKey(1), stored[0]);

    // Through accessibility the item reads as its text, times and user.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&v);
    ASSERT_NE(iface, nullptr);
    // Accessible children start with the columns, numbered from 0, and the items follow. The first
    // item is therefore at ColumnCount, and child 1 is the second column, Bob's.
    QAccessibleInterface* item = iface->child(v.ColumnCount());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), "Lunch with O'Brien");
    EXPECT_EQ(item->text(QAccessible::Description), "10:00 to 11:00, Bob");
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Bob");

    // Escape on a new, empty appointment leaves nothing behind.
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(1, 900).center());
    QTest::keyClicks(&v, "x");
    v.Editor()->clear();
    QTest::keyClick(v.Editor(), Qt::Key_Escape);
    EXPECT_EQ(keys().size(), 1);
}

TEST_P(DayViewGestures, ADragInTheOwnColumnIsSavedAtItsEndWithItsAlarmShifted)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Review");
    addAlarm("K1", 585, Monday, "Anna");
    vb::DayView& v = open();
    const int i = v.FindItem("K1");
    MsgBoxScript boxes;
    // The drop moves the start from 600 to 660 and keeps the hour's length, so the end becomes
    // 720. The alarm moves by the same 60 minutes, from 585 to 645.
    drag(i, v.SlotRect(1, middleSlot(i) + 60));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("K1", "StartTime"), "660");
    EXPECT_EQ(diary("K1", "EndTime"), "720");
    EXPECT_EQ(alarm("K1", "Time"), "645");
    // addAppt stamps its rows at 08:00, so finding the fixed clock's 10:00 here shows that the
    // save stamped the row anew.
    EXPECT_EQ(stamp("Diary", "K1"), nowText());

    // A resize that keeps the start leaves the alarm where it is.
    const QRect r = v.ItemRect(v.FindItem("K1"));
    // Pressing just inside the bottom edge takes hold of the end rather than the whole item. The
    // rectangle was read after the first drag, since the item had moved by then.
    QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, QPoint(r.center().x(), r.bottom() - 1));
    QTest::mouseMove(&v, QPoint(r.center().x(), r.bottom() + 20));
    // The slot dropped on is included whole, so the new end is 750 + 30 = 780.
    const QRect end = v.SlotRect(1, 750);
    QTest::mouseMove(&v, QPoint(r.center().x(), end.center().y()));
    QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, QPoint(r.center().x(), end.center().y()));
    EXPECT_EQ(diary("K1", "StartTime"), "660");
    EXPECT_EQ(diary("K1", "EndTime"), "780");
    EXPECT_EQ(alarm("K1", "Time"), "645");
}

TEST_P(DayViewGestures, GivingAnAppointmentToAnotherUserAsksFirst)
{
    const struct {
        int answer;
        const char* who;
    } cases[] = {{vb::vbNo, "Anna"}, {vb::vbYes, "Bob"}};
    for (const auto& c : cases) {
        exec("DELETE FROM Diary");
        addAppt("K1", "Anna", Monday, 600, 660, "Visit");
        vb::DayView& v = open();
        const int i = v.FindItem("K1");
        MsgBoxScript boxes({c.answer});
        // Dropped at the same minute in Bob's column, so the user is the only thing that changes.
        drag(i, v.SlotRect(2, middleSlot(i)));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirm Change");
        EXPECT_EQ(boxes.last().prompt, "You have allocated this appointment to another person. Are you sure?");
        EXPECT_EQ(diary("K1", "Who"), c.who);
        // After No the item must be back in column 1 in the view too, not only in the table.
        EXPECT_EQ(v.ItemColumn(v.FindItem("K1")), c.answer == vb::vbYes ? 2 : 1);
    }
}

TEST_P(DayViewGestures, AMeetingIsNeverDraggedToAnotherUserButMovesForEveryone)
{
    // The shared RepeatId ties the two rows into one meeting. Only Bob's row gets an alarm, which
    // later shows that dragging Anna's item reaches the other participant's alarm as well.
    addAppt("M1", "Anna", Monday, 600, 660, "Plan", "Anna3-u");
    addAppt("M2", "Bob", Monday, 600, 660, "Plan", "Anna3-u");
    addAlarm("M2", 590, Monday, "Bob");
    vb::DayView& v = open();
    MsgBoxScript boxes;
    // The refusal comes as a single box with no question, and the row keeps its user.
    drag(v.FindItem("M1"), v.SlotRect(2, middleSlot(v.FindItem("M1"))));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Not Allowed");
    EXPECT_EQ(diary("M1", "Who"), "Anna");

    // The item is looked up again by key, as its index may have changed. Two hours later means 600
    // + 120 = 720 for both rows, and Bob's alarm goes from 590 to 710.
    drag(v.FindItem("M1"), v.SlotRect(1, middleSlot(v.FindItem("M1")) + 120));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Meeting Change");
    EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), (QStringList{"720", "720"}));
    EXPECT_EQ(column("SELECT Who FROM Diary ORDER BY KeyId"), (QStringList{"Anna", "Bob"}));
    EXPECT_EQ(alarm("M2", "Time"), "710");
    EXPECT_EQ(stamp("Diary", "M2"), nowText());
    EXPECT_FALSE(qv::gblnApptChanged);
}

TEST_P(DayViewGestures, ASeriesChangesFromThisDayOnOrOnlyHere)
{
    for (const int answer : {vb::vbNo, vb::vbYes}) {
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        // Weeks -1 to 2 give W0 before the shown Monday, W1 on it, and W2 and W3 after it, so both
        // sides of the dragged occurrence are covered.
        for (int week = -1; week < 3; ++week) {
            addAppt(QString("W%1").arg(week + 1), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
            addAlarm(QString("W%1").arg(week + 1), 590, Monday.addDays(7 * week), "Anna");
        }
        vb::DayView& v = open();
        const int i = v.FindItem("W1");
        MsgBoxScript boxes({answer});
        drag(i, v.SlotRect(1, middleSlot(i) + 60));
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "Confirm Change");
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("This repeats every week. Click Yes to change all\r"));
        // W0 stays at 600 whichever answer is given, being earlier than the dragged day. Yes moves
        // W1, W2 and W3 to 660; No moves W1 alone.
        const QStringList later = answer == vb::vbYes ? QStringList{"600", "660", "660", "660"} : QStringList{"600", "660", "600", "600"};
        EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), later);
        // Skipping two rows leaves the alarms of W2 and W3, which move from 590 to 650 only if
        // their appointments moved.
        EXPECT_EQ(column("SELECT Time FROM Reminders ORDER BY KeyId").mid(2),
                  answer == vb::vbYes ? QStringList({"650", "650"}) : QStringList({"590", "590"}));
        // Changing this occurrence alone does not take it out of the series: it keeps its RepeatId
        // after either answer.
        EXPECT_EQ(column("SELECT RepeatId FROM Diary WHERE KeyId = 'W1'"), QStringList{"Anna4-1"});
    }
}

TEST_P(DayViewGestures, AThirdAllDayAppointmentIsRefused)
{
    addAppt("D1", "Anna", Monday, 0, 1440, "Leave", "", true);
    addAppt("D2", "Anna", Monday, 0, 1440, "Course", "", true);
    addAppt("K1", "Anna", Monday, 600, 660, "Visit");
    vb::DayView& v = open(0);
    MsgBoxScript boxes;
    // Dropping a timed item on the band asks for an all-day appointment. Anna has two on that day,
    // so the item must stay timed in the table and in the view.
    drag(v.FindItem("K1"), v.AllDayRect(1));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Change Cancelled");
    EXPECT_EQ(boxes.last().prompt, "This is not allowed as there are two all day appointments already");
    EXPECT_EQ(diary("K1", "AllDay"), "0");
    EXPECT_FALSE(v.ItemAllDay(v.FindItem("K1")));
}

TEST_P(DayViewGestures, MovedToMidnightByKeyboardTheAlarmGoes)
{
    addAppt("K1", "Anna", Monday, 60, 120, "Early");
    addAlarm("K1", 45, Monday, "Anna");
    vb::DayView& v = open(0);
    // Brings the early hours into sight, so that the click on the item at 01:00 lands within the
    // view.
    v.ScrollToMinute(0);
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
    // Each Ctrl+Up moves the item up by one 30 minute slot: the start goes from 60 to 30 and the
    // alarm from 45 to 15.
    QTest::keyClick(&v, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(diary("K1", "StartTime"), "30");
    EXPECT_EQ(alarm("K1", "Time"), "15");
    // The start reaches 0, and an alarm 15 minutes ahead would fall before midnight at -15. Its
    // row is deleted instead, and the item loses its mark.
    QTest::keyClick(&v, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(diary("K1", "StartTime"), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_FALSE(v.ItemReminderMark(v.FindItem("K1")));
}

TEST_P(DayViewGestures, InTheFiveDayViewAnAppointmentMovesToAnotherDayAfterYesWithItsAlarm)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Visit");
    addAlarm("K1", 585, Monday, "Anna");
    open(0);
    MsgBoxScript boxes({vb::vbYes});
    frmCompanies::instance().tabPages->setCurrentPage(7);
    qv::RunMenuChoice("miB5Day", 7);
    vb::DayView& v = view();
    ASSERT_TRUE(v.MultiDay());
    ASSERT_EQ(qv::gintDiaryViewDays, 5);
    const int i = v.FindItem("K1");
    ASSERT_NE(i, 0);
    // In this view the columns are days, so column 3 is Monday plus two. The minute stays the
    // same, which is why the alarm keeps 585 and only its date changes.
    drag(i, v.SlotRect(3, middleSlot(i)));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You have changed this appointment to another day. Are you sure?");
    EXPECT_EQ(QDate::fromString(diary("K1", "Date").left(10), Qt::ISODate), Monday.addDays(2));
    // The alarm rings on the appointment's new day, as far ahead of it as before.
    EXPECT_EQ(QDate::fromString(alarm("K1", "Date").left(10), Qt::ISODate), Monday.addDays(2));
    EXPECT_EQ(alarm("K1", "Time"), "585");
    EXPECT_EQ(alarm("K1", "Who"), "Anna");
    qv::RunMenuChoice("miB1Day", 7);
    // The one day view is held as 0, not 1.
    EXPECT_EQ(qv::gintDiaryViewDays, 0);
}

TEST_P(DayViewGestures, DeleteCopyAndCutNeedAnItemTheViewShowsSelected)
{
    addAppt("K1", "Anna", Monday, 900, 960, "Board meet");
    for (int week = 0; week < 2; ++week)
        addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    vb::DayView& v = open(0);
    // Runs the three commands and compares the titles in order. The box script lives only inside
    // the call, so boxes of the surrounding steps are not counted.
    const auto notPossible = [&](QStringList expected) {
        MsgBoxScript boxes;
        qv::RunMenuChoice("miDeleteAppt", 7);
        qv::RunMenuChoice("miCopyAppt", 7);
        qv::RunMenuChoice("miCutAppt", 7);
        QStringList shown;
        for (const auto& b : boxes.shown())
            shown << b.title;
        EXPECT_EQ(shown, expected);
    };
    const QStringList none{"Delete Not Possible", "Copy Not Possible", "Cut Not Possible"};
    // An item clicked, then an empty slot: nothing is selected.
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
    // K1 ends at 960, so slot 1200 is empty, and clicking it must drop the selection that the
    // click before made.
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(1, 1200).center());
    ASSERT_EQ(v.SelectedItem(), 0);
    notPossible(none);
    EXPECT_EQ(keys().size(), 3);
    // A series drag answered Yes shows the day again, with nothing selected.
    {
        // Scoped so that this script is gone before notPossible sets up its own.
        MsgBoxScript boxes({vb::vbYes});
        const int i = v.FindItem("W0");
        drag(i, v.SlotRect(1, middleSlot(i) + 60));
        ASSERT_EQ(boxes.count(), 1);
    }
    // W1 is next week's occurrence and was never touched in the view, so 660 proves that the whole
    // series was written.
    EXPECT_EQ(diary("W1", "StartTime"), "660");
    ASSERT_EQ(v.SelectedItem(), 0);
    notPossible(none);
    EXPECT_EQ(keys().size(), 3);
    // An item the view shows selected is the one deleted.
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
    MsgBoxScript boxes({vb::vbYes});
    qv::RunMenuChoice("miDeleteAppt", 7);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete the appointment at \r15:00 - Board meet");
    EXPECT_EQ(keys(), (QStringList{"W0", "W1"}));
}

TEST_P(DayViewGestures, ASeriesChangeAnotherUserOvertookIsRefusedAndWritesNothing)
{
    for (int week = 0; week < 3; ++week)
        addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    vb::DayView& v = open(0);
    // Another user moves this week's meeting, stamping it as every writer does, after this
    // one read the day and before the change is sent.
    qv::diary::BeforeBatchSend() = [this] {
        // The stamp of 10:01 differs from the 08:00 the view read with the row, so the row can be
        // told to have changed since.
        exec("UPDATE Diary SET StartTime = 900, DTG = ? WHERE KeyId = 'W0'", {QDateTime(Monday, QTime(10, 1))});
    };
    MsgBoxScript boxes({vb::vbYes});
    const int i = v.FindItem("W0");
    drag(i, v.SlotRect(1, middleSlot(i) + 60));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    // 900 is the other user's time, left as it was. W1 and W2 had no conflict of their own, yet
    // they stay at 600 because the series is written whole or not at all.
    EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), (QStringList{"900", "600", "600"}));
    // The whole change is discarded: nothing waits to write the dragged occurrence alone.
    EXPECT_FALSE(qv::gblnApptChanged);
}

INSTANTIATE_TEST_SUITE_P(Backends, DayViewGestures, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

// On the data file another user's open write holds the file: the change meets a lock.
class DayViewLocked : public DayViewGestures {};

TEST_P(DayViewLocked, ASeriesChangeMeetingALockSaysItWasNotSavedWithoutAnEditingConflict)
{
    for (int week = 0; week < 2; ++week)
        addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    vb::DayView& v = open(0);
    {
        // A named connection of its own, since SQLite keeps writers apart by connection; on the
        // program's connection there would be no lock to meet.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-user");
        other.setDatabaseName(dataFile);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        qv::diary::BeforeBatchSend() = [&] {
            // BEGIN IMMEDIATE takes the write lock at once, and without a commit it stays held.
            // Doing this in the hook lets the day be read and the question answered first.
            ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
            ASSERT_TRUE(q.exec("UPDATE Diary SET Detail = 'Theirs' WHERE KeyId = 'W1'"));
        };
        MsgBoxScript boxes({vb::vbYes});
        const int i = v.FindItem("W0");
        drag(i, v.SlotRect(1, middleSlot(i) + 60));
        // Frees the file and discards the other user's text before the rows are read back.
        q.exec("ROLLBACK");
        ASSERT_GE(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[1].title, "Data File Busy");
        EXPECT_FALSE(boxes.shown()[1].prompt.contains("Editing Conflict")) << boxes.shown()[1].prompt.toStdString();
        // Qt wants no query or connection object left when a connection is removed by name, so the
        // query is emptied here and removeDatabase waits until the block has ended.
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-user");
    EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), (QStringList{"600", "600"}));
}

TEST_P(DayViewLocked, ASeriesChangeWrittenWhoseDayCannotBeReadAgainSaysOnceThatItIsSaved)
{
    for (int week = 0; week < 2; ++week)
        addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
    vb::DayView& v = open(0);
    std::optional<FailingReads> reads(std::in_place);
    // Runs however the test ends, even at a failed assertion. Idle connections are released before
    // the failing reads are taken away, so none opened under them is used again.
    const auto readsBack = qScopeGuard([&] {
        adodb::releaseIdleConnections();
        reads.reset();
    });
    adodb::releaseIdleConnections();
    // The write itself succeeds and the reads after it fail. A minute is far longer than the drag
    // takes, so the day cannot be read again before the failure is lifted below.
    reads->failFromNextWrite(std::chrono::minutes(1));
    MsgBoxScript boxes({vb::vbYes});
    const int i = v.FindItem("W0");
    drag(i, v.SlotRect(1, middleSlot(i) + 60));
    // Ends the failure now, because the check of the stored times needs to read the table.
    reads->failFor(std::chrono::milliseconds(0));
    QStringList titles;
    for (const auto& b : boxes.shown())
        titles << b.title;
    // The whole list is compared, so a second message about the same failure would also fail the
    // test.
    EXPECT_EQ(titles, (QStringList{"Confirm Change", "Saved, Not Shown"}));
    EXPECT_TRUE(boxes.last().prompt.startsWith("Your change has been saved.")) << boxes.last().prompt.toStdString();
    EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), (QStringList{"660", "660"}));
    EXPECT_FALSE(qv::gblnApptChanged);
}

// Refresh pressed while an appointment is still being typed in place, its save meeting
// another desktop's long save: the failure is told once, though the box takes the focus from
// the typing and so ends it; the appointment waits and the next Refresh stores it once.
TEST_P(DayViewLocked, RefreshWhileTypingInPlaceTellsAFailedSaveOnce)
{
    vb::DayView& v = open(0);
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(1, 600).center());
    QWidget* into = &v;
    for (const QChar letter : QStringLiteral("Lunch in Łódź & Søn's")) {
        // Sent as events carrying the text, because these letters go beyond ASCII. The first goes
        // to the view and opens the editor, the later ones to the editor; no Return follows, so
        // the edit stays open.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(into, &key);
        ASSERT_NE(v.Editor(), nullptr);
        into = v.Editor();
    }
    // Triggers the toolbar action directly, so no mouse press takes the focus from the editor
    // before the save begins.
    const auto refresh = [] { frmCompanies::instance().tool("AStandard", "miBRefresh").action()->trigger(); };
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-user");
        other.setDatabaseName(dataFile);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // The lock is held before Refresh starts, so the first attempt to save meets it.
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        MsgBoxScript boxes;
        // A box shown takes the focus, as a modal window does.
        boxes.whileShown([](const vb::MsgBoxCall&) {
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        });
        refresh();
        q.exec("ROLLBACK");
        QStringList titles;
        for (const auto& b : boxes.shown())
            titles << b.title;
        EXPECT_EQ(titles, QStringList{"Data File Busy"});
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-user");
    EXPECT_EQ(v.Editor(), nullptr);
    // Nothing reached the table, and the editor is closed, so the text now exists only as an
    // appointment waiting in the view.
    EXPECT_EQ(column("SELECT Detail FROM Diary"), QStringList{});
    MsgBoxScript boxes;
    // With the lock gone, the waiting appointment is saved without a box. A single row shows that
    // the two attempts did not store it twice.
    refresh();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(column("SELECT Detail FROM Diary"), QStringList{QStringLiteral("Lunch in Łódź & Søn's")});
}

// Only the data file backend is used, as these tests depend on SQLite's file lock and on reads of
// that file failing.
INSTANTIATE_TEST_SUITE_P(DataFile, DayViewLocked, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
