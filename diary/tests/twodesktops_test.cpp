// Two desktops on one diary: this desktop's day view beside another desktop's writes on a
// connection of its own to the same data file or database. Alarms stay with their rows'
// users and follow a dragged meeting for everyone; a change the other desktop made since
// this one read the rows is never overwritten; a lock is waited out, and a save that a lock
// still refuses stays pending; the reminder check keeps quiet under a lock.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/pagecontrol.h"
#include "testsupport/longsave.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace qvtest;

namespace {

class TwoDesktops : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Bob", "Cy"});
        setUser("DiaryView", "1");
    }
    void TearDown() override
    {
        other = QSqlQuery();
        if (QSqlDatabase::contains("other-desktop")) {
            QSqlDatabase::database("other-desktop", false).close();
            QSqlDatabase::removeDatabase("other-desktop");
        }
        DiaryEnv::TearDown();
    }

    // The diary page on Monday, every user shown.
    vb::DayView& open() { return openDiaryPage(1); }
    // The other desktop's connection to the same back end.
    QSqlQuery& otherDesktop()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(onServer() ? "QMYSQL" : "QSQLITE", "other-desktop");
        if (onServer()) {
            db.setHostName(server->host);
            db.setPort(server->port);
            db.setUserName(server->user);
            db.setPassword(server->password);
            db.setDatabaseName(database);
        } else {
            db.setDatabaseName(dataFile);
        }
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        other = QSqlQuery(db);
        otherOpen = true;
        return other;
    }
    // The other desktop writes a row a minute later than this desktop read it.
    void otherChanges(const QString& sql)
    {
        QSqlQuery& q = otherOpen ? other : otherDesktop();
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    static QString later() { return "'2026-03-02 10:01:00'"; }
    // Holds a lock on the row (a server) or on the whole file (the data file) until rollback.
    void otherLocks(const QString& key)
    {
        QSqlQuery& q = otherDesktop();
        if (onServer()) {
            ASSERT_TRUE(q.exec("START TRANSACTION"));
            ASSERT_TRUE(q.exec("UPDATE Diary SET Location = 'x' WHERE KeyId = '" + key + "'"));
            ASSERT_TRUE(q.exec("UPDATE Reminders SET Time = Time WHERE KeyId = '" + key + "'"));
        } else {
            ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        }
    }
    void otherUnlocks() { other.exec("ROLLBACK"); }

    // Drags the item of key by minutes in its own column.
    void dragBy(const QString& key, int minutes)
    {
        vb::DayView& v = view();
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0);
        drag(i, v.SlotRect(v.ItemColumn(i), v.ItemStart(i) + minutes));
    }
    QStringList titles(const MsgBoxScript& boxes) const
    {
        QStringList out;
        for (const auto& b : boxes.shown())
            out << b.title;
        return out;
    }

    QSqlQuery other;
    bool otherOpen = false;
};

TEST_P(TwoDesktops, ADraggedMeetingTakesEveryParticipantsAlarmAlong)
{
    addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna3-u");
    addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna3-u");
    addAlarm("M1", 705, Monday, "Anna");
    addAlarm("M2", 705, Monday, "Bob");
    open();
    MsgBoxScript boxes;
    dragBy("M1", -60);
    EXPECT_EQ(titles(boxes), QStringList{"Meeting Change"});
    EXPECT_EQ(column("SELECT StartTime FROM Diary ORDER BY KeyId"), (QStringList{"660", "660"}));
    EXPECT_EQ(alarm("M1", "Time"), "645");
    EXPECT_EQ(alarm("M2", "Time"), "645");
    EXPECT_EQ(alarm("M1", "Who"), "Anna");
    EXPECT_EQ(alarm("M2", "Who"), "Bob");
}

TEST_P(TwoDesktops, AnAlarmStaysWithTheUserOfItsAppointment)
{
    addAppt("B1", "Bob", Monday, 600, 660, "Bob's call");
    addAlarm("B1", 585, Monday, "Bob");
    open();
    MsgBoxScript boxes;
    dragBy("B1", 60);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("B1", "StartTime"), "660");
    EXPECT_EQ(diary("B1", "Who"), "Bob");
    EXPECT_EQ(alarm("B1", "Time"), "645");
    EXPECT_EQ(alarm("B1", "Who"), "Bob");
}

TEST_P(TwoDesktops, AChangeTheOtherDesktopMadeSinceTheReadIsNeverOverwritten)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Mine");
    addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna3-u");
    addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna3-u");
    vb::DayView& v = open();
    // The other desktop edits the appointment's text, then moves the meeting.
    otherChanges("UPDATE Diary SET Detail = 'Theirs', DTG = " + later() + " WHERE KeyId = 'K1'");
    otherChanges("UPDATE Diary SET StartTime = 840, EndTime = 900, DTG = " + later() + " WHERE RepeatId = 'Anna3-u'");
    {
        MsgBoxScript boxes;
        dragBy("K1", 60);
        EXPECT_EQ(titles(boxes), QStringList{"Editing Conflict"});
        EXPECT_EQ(boxes.last().prompt, "It seems another user edited appointments just before you did.\r\n"
                                       "Unfortunately your changes will have to be discarded. The record\r\n"
                                       "will now show the other user's changes.  Please examine the details\r\n"
                                       "then input your changes again, if necessary.");
    }
    EXPECT_EQ(diary("K1", "StartTime"), "600");
    EXPECT_EQ(diary("K1", "Detail"), "Theirs");
    EXPECT_FALSE(qv::gblnApptChanged);
    // The day shows the other desktop's change, and is edited from it without a conflict.
    ASSERT_GT(v.FindItem("K1"), 0);
    ASSERT_GT(v.FindItem("M1"), 0);
    EXPECT_EQ(v.ItemText(v.FindItem("K1")), "Theirs");
    EXPECT_EQ(v.ItemStart(v.FindItem("M1")), 840);
    {
        MsgBoxScript boxes;
        dragBy("K1", 60);
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(diary("K1", "StartTime"), "660");
        EXPECT_EQ(diary("K1", "Detail"), "Theirs");
        // This desktop's own save is no conflict for its next one.
        dragBy("K1", 30);
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(diary("K1", "StartTime"), "690");
    }

    // A meeting: the other desktop's change of one participant's row stops the move of all.
    otherChanges("UPDATE Diary SET Detail = 'Bob''s words', DTG = '2026-03-02 10:02:00' WHERE KeyId = 'M2'");
    {
        MsgBoxScript boxes;
        dragBy("M1", 60);
        EXPECT_EQ(titles(boxes), (QStringList{"Meeting Change", "Editing Conflict"}));
    }
    EXPECT_EQ(column("SELECT StartTime FROM Diary WHERE RepeatId = 'Anna3-u' ORDER BY KeyId"), (QStringList{"840", "840"}));
    EXPECT_EQ(diary("M2", "Detail"), "Bob's words");
    ASSERT_GT(v.FindItem("M2"), 0);
    EXPECT_EQ(v.ItemText(v.FindItem("M2")), "Bob's words");
}

TEST_P(TwoDesktops, ASaveALockRefusesStaysPendingAndIsMadeWhenTheDayIsLeft)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Mine");
    vb::DayView& v = open();
    otherLocks("K1");
    {
        MsgBoxScript boxes;
        dragBy("K1", 60);
        // Nobody edited it: the data is busy, and the change waits on screen.
        ASSERT_EQ(titles(boxes), QStringList{"Data File Busy"});
        EXPECT_TRUE(boxes.last().prompt.startsWith("The data file is busy: another desktop is still saving a large "
                                                   "change to it."))
            << boxes.last().prompt.toStdString();
    }
    otherUnlocks();
    EXPECT_EQ(diary("K1", "StartTime"), "600");
    EXPECT_TRUE(qv::gblnApptChanged);
    EXPECT_EQ(v.ItemStart(v.FindItem("K1")), 660);
    // Leaving the day saves it.
    MsgBoxScript boxes;
    frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(1));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("K1", "StartTime"), "660");
    EXPECT_FALSE(qv::gblnApptChanged);
}

TEST_P(TwoDesktops, UnderALockAMeetingMoveSaysItWasNotSavedAndTheDayStays)
{
    addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna3-u");
    addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna3-u");
    addAppt("K1", "Cy", Monday, 600, 660, "Cy's");
    vb::DayView& v = open();
    otherLocks("M2");
    {
        MsgBoxScript boxes;
        dragBy("M1", 60);
        const QStringList shown = titles(boxes);
        otherUnlocks();
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown[0], "Meeting Change");
        EXPECT_EQ(shown[1], "Data File Busy");
        EXPECT_FALSE(shown.contains("Editing Conflict"));
        EXPECT_FALSE(shown.contains("Error in SetColumnNumbers"));
        EXPECT_LE(shown.size(), 3) << shown.join(" | ").toStdString();
    }
    EXPECT_EQ(column("SELECT StartTime FROM Diary WHERE RepeatId = 'Anna3-u'"), (QStringList{"720", "720"}));
    // The day view is not left empty.
    EXPECT_GT(v.FindItem("K1"), 0);
    EXPECT_GT(v.FindItem("M2"), 0);
    EXPECT_EQ(v.ColumnCaption(1), "Anna");
}

TEST_P(TwoDesktops, TheReminderCheckKeepsQuietUnderALock)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Mine");
    addAlarm("K1", 585, Monday, "Anna");
    otherLocks("K1");
    {
        MsgBoxScript boxes;
        qv::CheckRemindersDue();
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : "");
    }
    otherUnlocks();
    // The due row waited for the next tick.
    MsgBoxScript boxes({vb::vbYes});
    qv::CheckRemindersDue();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Appointment Reminder");
    EXPECT_EQ(alarm("K1", "Time"), "");
}

TEST_P(TwoDesktops, AnAlarmMovesOnlyWithItsOwnRowsStart)
{
    addAppt("A1", "Anna", Monday, 540, 600, "Anna's item");
    addAppt("B1", "Bob", Monday, 540, 600, "Bob's item");
    addAlarm("A1", 525, Monday, "Anna");
    addAlarm("B1", 525, Monday, "Bob");
    vb::DayView& v = open();
    MsgBoxScript boxes;
    dragBy("B1", 60);
    EXPECT_EQ(alarm("B1", "Time"), "585");
    // Anna's own item, its text alone changed in place.
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
    QTest::keyClick(&v, Qt::Key_F2);
    ASSERT_NE(v.Editor(), nullptr);
    QTest::keyClick(v.Editor(), Qt::Key_End);
    QTest::keyClicks(v.Editor(), " note");
    QTest::keyClick(v.Editor(), Qt::Key_Return);
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(3, 900).center());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("A1", "Detail"), "Anna's item note");
    EXPECT_EQ(diary("A1", "StartTime"), "540");
    EXPECT_EQ(alarm("A1", "Time"), "525");
    EXPECT_EQ(alarm("B1", "Time"), "585");
    // The same after the day is read again, and after a move by the keyboard.
    qv::LoadAppointments(Monday);
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("B1")).center());
    QTest::keyClick(&v, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(diary("B1", "StartTime"), "570");
    EXPECT_EQ(alarm("B1", "Time"), "555");
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
    QTest::keyClick(&v, Qt::Key_F2);
    ASSERT_NE(v.Editor(), nullptr);
    QTest::keyClicks(v.Editor(), "!");
    QTest::keyClick(v.Editor(), Qt::Key_Return);
    EXPECT_EQ(alarm("A1", "Time"), "525");
    EXPECT_EQ(alarm("B1", "Time"), "555");
}

TEST_P(TwoDesktops, AnAppointmentDeletedElsewhereLeavesTheViewWhenEditedOrDragged)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Board meet");
    addAppt("K2", "Anna", Monday, 720, 780, "Lunch");
    vb::DayView& v = open();
    otherChanges("DELETE FROM Diary WHERE KeyId = 'K1'");
    {
        MsgBoxScript boxes;
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
        QTest::keyClick(&v, Qt::Key_F2);
        ASSERT_NE(v.Editor(), nullptr);
        QTest::keyClicks(v.Editor(), " moved");
        QTest::keyClick(v.Editor(), Qt::Key_Return);
        ASSERT_EQ(titles(boxes), QStringList{"No Appointment"});
        EXPECT_EQ(boxes.last().prompt, "That appointment has been deleted by someone else");
    }
    EXPECT_EQ(v.FindItem("K1"), 0);
    EXPECT_FALSE(qv::gblnApptChanged);
    EXPECT_TRUE(keys("KeyId = 'K1'").isEmpty());
    // Nothing waits: leaving the day writes nothing and says nothing.
    {
        MsgBoxScript boxes;
        qv::CheckSaveAppt();
        EXPECT_EQ(boxes.count(), 0);
    }
    otherChanges("DELETE FROM Diary WHERE KeyId = 'K2'");
    {
        MsgBoxScript boxes;
        dragBy("K2", 60);
        EXPECT_EQ(titles(boxes), QStringList{"No Appointment"});
    }
    EXPECT_EQ(v.FindItem("K2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
}

TEST_P(TwoDesktops, TimesBroughtWithinTheDayOnLoadKeepTheStampAndAnotherDesktopsChange)
{
    addAppt("K1", "Anna", Monday, -15, 1500, "Overnight");
    addAppt("K2", "Anna", Monday, 600, 1500, "Late");
    const QString stored = stamp("Diary", "K1");
    vb::DayView& v = open();
    EXPECT_EQ(diary("K1", "StartTime"), "0");
    EXPECT_EQ(diary("K1", "EndTime"), "1440");
    EXPECT_EQ(stamp("Diary", "K1"), stored);
    EXPECT_EQ(stamp("Diary", "K2"), stored);
    EXPECT_EQ(v.ItemStart(v.FindItem("K1")), 0);
    // A later edit here is no conflict with the correction.
    MsgBoxScript boxes;
    dragBy("K2", -60);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("K2", "StartTime"), "540");
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoDesktops, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

// On the data file, a colleague's long read lets a save write its rows and refuses their
// commit: nothing of the refused save may reach the view or what the next save relies on.
using RefusedCommit = TwoDesktops;

TEST_P(RefusedCommit, AChangeInPlaceWhoseCommitIsRefusedStaysUntilItIsStoredOnceAndNothingLeavesItBehind)
{
    const QString typed = QStringLiteral("Ó Súilleabháin & Søn's");
    const struct {
        const char* name;
        bool stored;   // the appointment is stored before the change
        std::function<void(vb::DayView&)> change;   // ends with the save
        const char* sql;   // what the stored change shows
    } changes[] = {
        {"typed in place", false, [&](vb::DayView&) { typeInPlace(1, 600, typed); },
         "SELECT COUNT(*) FROM Diary WHERE Detail = ? AND StartTime = 600"},
        {"dragged", true, [&](vb::DayView&) { dragBy("K1", 60); },
         "SELECT COUNT(*) FROM Diary WHERE Detail = ? AND StartTime = 660 AND KeyId = 'K1'"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Diary");
        if (c.stored)
            addAppt("K1", "Anna", Monday, 600, 660, typed);
        vb::DayView& v = open();
        const auto shown = [&] {
            int n = 0;
            for (int i = 1; i <= v.ItemCount(); ++i)
                n += v.ItemText(i) == typed ? 1 : 0;
            return n;
        };
        frmCompanies& w = frmCompanies::instance();
        {
            LongRead colleague(dataFile);
            {
                MsgBoxScript boxes;
                c.change(v);
                EXPECT_EQ(titles(boxes), QStringList{"Data File Busy"});
            }
            EXPECT_EQ(count(c.sql, {typed}), 0);
            EXPECT_TRUE(qv::gblnApptChanged);
            // Every road away from the day tries the save again; refused, it stays on the day.
            bool ended = false;
            const struct {
                const char* name;
                std::function<void()> take;
                std::function<bool()> stayed;
            } roads[] = {
                {"File, Exit",
                 [&] {
                     try {
                         qv::RunMenuChoice("miExit", 1);
                     } catch (const vb::ProgramEnded&) {
                         ended = true;
                     }
                 },
                 [] { return frmCompanies::isLoaded(); }},
                {"another day", [&] { w.mvwDiary->setSelectedDate(Monday.addDays(1)); },
                 [&] { return w.mvwDiary->selectedDate() == Monday && v.ShownDate() == Monday; }},
                {"another page", [&] { w.tabPages->setCurrentPage(1); }, [&] { return w.tabPages->currentPage() == 7; }},
            };
            for (const auto& road : roads) {
                SCOPED_TRACE(road.name);
                MsgBoxScript boxes;
                road.take();
                ASSERT_FALSE(ended) << "the program ended with the change unsaved";
                EXPECT_EQ(titles(boxes), QStringList{"Data File Busy"});
                EXPECT_TRUE(road.stayed());
                EXPECT_EQ(shown(), 1);
                EXPECT_EQ(count(c.sql, {typed}), 0);
            }
        }
        // The colleague's read is over: leaving the day stores the change, once, unasked.
        MsgBoxScript boxes;
        w.mvwDiary->setSelectedDate(Monday.addDays(1));
        EXPECT_EQ(titles(boxes), QStringList());
        EXPECT_EQ(count(c.sql, {typed}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 1);
        EXPECT_FALSE(qv::gblnApptChanged);
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, RefusedCommit, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
