// The reminders on a scripted clock: which alarms a tick raises, their order, the answers,
// the sound and its absence; the moving and setting of an appointment's alarm; and the
// last-change stamp of every diary writer.
#include "diaryenv.h"

#include "platform/sound.h"
#include "testsupport/failingreads.h"
#include "testsupport/longsave.h"
#include "testsupport/ownserver.h"
#include "testsupport/relay.h"
#include "testsupport/smalldisk.h"
#include "startup/dataconnection.h"
#include "platform/adodb/lockwait.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <QFile>
#include <functional>
#include <optional>

using namespace qvtest;

namespace {

class DiaryReminders : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Bob"});
        qv::gintSound = 0;
        vb::setSoundHook([this](const QString& path) { sounds << path; });
    }
    void TearDown() override
    {
        vb::setSoundHook({});
        DiaryEnv::TearDown();
    }
    void tickAt(const QTime& t)
    {
        setClock(QDateTime(Monday, t));
        qv::CheckRemindersDue();
    }
    QStringList sounds;
};

TEST_P(DiaryReminders, ATickRaisesTheDueAlarmsOfTheCurrentUserOnly)
{
    addAppt("Now", "Anna", Monday, 660, 720, "Sales meeting");
    addAppt("Late", "Anna", Monday, 720, 780, "Lunch");
    addAppt("Old", "Anna", Monday.addDays(-1), 900, 960, "Yesterday's");
    addAppt("Any", "Anna", Monday.addDays(3), 600, 660, "Undated alarm");
    addAppt("Bobs", "Bob", Monday, 540, 600, "Bob's");
    addAlarm("Now", 645, Monday, "Anna");
    addAlarm("Late", 705, Monday, "Anna");
    addAlarm("Old", 1400, Monday.addDays(-1), "Anna");
    addAlarm("Any", 645, QVariant(), "Anna");
    addAlarm("Bobs", 0, Monday.addDays(-3), "Bob");

    MsgBoxScript boxes({vb::vbYes, vb::vbYes, vb::vbNo});
    // 10:44:29 rounds to 10:44: only yesterday's alarm is due.
    tickAt(QTime(10, 44, 29));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Appointment Reminder");
    EXPECT_EQ(boxes.last().buttons & (vb::vbYesNo | vb::vbSystemModal), vb::vbYesNo | vb::vbSystemModal);
    EXPECT_EQ(boxes.last().prompt, "Anna\r" + QLocale::system().toString(Monday.addDays(-1), qv::gstrDateFormat)
                                       + " at 15:00 - Yesterday's.\r\rDo you want to cancel the reminder?");
    // 10:44:30 rounds to 10:44 too (a half to the even minute); 10:44:31 to 10:45.
    tickAt(QTime(10, 44, 30));
    EXPECT_EQ(boxes.count(), 1);
    tickAt(QTime(10, 44, 31));
    ASSERT_EQ(boxes.count(), 3);
    // The one raised last is shown first.
    EXPECT_TRUE(boxes.shown()[1].prompt.contains("Undated alarm")) << boxes.shown()[1].prompt.toStdString();
    EXPECT_EQ(boxes.shown()[2].prompt, "Anna\rToday at 11:00 - Sales meeting.\r\rDo you want to cancel the reminder?");
    EXPECT_EQ(column("SELECT KeyId FROM Reminders ORDER BY KeyId"), (QStringList{"Bobs", "Late"}));
    EXPECT_EQ(qv::PendingAlarmCount(), 1);
}

// The check cannot read the alarms: another desktop's long save keeps them for a later
// tick without a word; a read of the data file failing a moment takes the road it takes on
// every window (its own box, and the program goes on). Either way the alarm is raised at
// the next tick that can read it.
TEST_P(DiaryReminders, ATickThatCannotReadTakesTheRoadOfItsKindAndALaterTickRaisesTheAlarm)
{
    if (GetParam() != adodb::Backend::File)
        GTEST_SKIP() << "the data file's lock and reads";
    const struct {
        const char* name;
        bool lock;
        QStringList boxes;
    } cases[] = {
        {"another desktop's long save", true, {}},
        {"reads failing a moment", false, {"Data File Not Read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Diary");
        qv::ClearPendingAlarms();
        addAppt("Now", "Anna", Monday, 660, 720, "Sales meeting");
        addAlarm("Now", 645, Monday, "Anna");
        MsgBoxScript boxes;
        WaitEndedOnceTold told;
        {
            std::optional<LongSave> lock;
            std::optional<FailingReads> reads;
            if (c.lock) {
                // A save as long as the fuse: a check that waited for it would be told, and
                // would hold the windows (a box the user has open among them) until it ended.
                lock.emplace(dataFile, Fuse);
            } else {
                reads.emplace();
                adodb::releaseIdleConnections();
                reads->failFor(std::chrono::milliseconds(700));
            }
            EXPECT_NO_THROW(tickAt(QTime(10, 50)));   // the program goes on
            lock.reset();
            if (reads) {
                reads->failFor(std::chrono::milliseconds(0));
                adodb::releaseIdleConnections();
            }
        }
        QStringList shown;
        for (const auto& b : boxes.shown())
            shown << b.title;
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(told.calls, 0) << "the check waited for the lock";
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
        tickAt(QTime(10, 51));
        ASSERT_EQ(boxes.count(), c.boxes.size() + 1);
        EXPECT_EQ(boxes.last().title, "Appointment Reminder");
    }
}

// The data file's disk full as an alarm falls due: the check cannot take the row, and says so
// once; the alarm it read is raised all the same, and a tick that comes while the box is
// open waits for it. Once space is freed, the row goes without a second alarm.
TEST_P(DiaryReminders, AnAlarmDueWhileTheDiskIsFullIsRaisedAndATickDuringTheBoxWaits)
{
    if (GetParam() != adodb::Backend::File)
        GTEST_SKIP() << "the data file's disk";
    addAppt("Ångström & Søn's", "Anna", Monday, 660, 720, "Sales meeting");
    addAlarm("Ångström & Søn's", 645, Monday, "Anna");
    SmallDisk disk(8192);
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    adodb::releaseIdleConnections();
    const QString moved = disk.filePath("QVData.dat");
    ASSERT_TRUE(QFile::copy(dataFile, moved));
    qv::gstrDataSource = moved;
    qv::gstrConnection = qv::JetConnectionString(moved);
    const auto back = qScopeGuard([&] {
        adodb::releaseIdleConnections();
        qv::gstrDataSource = dataFile;
        qv::gstrConnection = qv::JetConnectionString(dataFile);
    });
    disk.fill();

    MsgBoxScript boxes({vb::vbOK, vb::vbNo, vb::vbYes});
    bool nested = false;
    boxes.whileShown([&](const vb::MsgBoxCall& box) {
        if (box.title != "Appointment Reminder" && !nested) {
            nested = true;
            setClock(QDateTime(Monday, QTime(10, 51)));
            qv::CheckRemindersDue();   // the next minute's tick, as the timer sends it
        }
    });
    EXPECT_NO_THROW(tickAt(QTime(10, 50)));
    QStringList shown;
    for (const auto& b : boxes.shown())
        shown << b.title;
    EXPECT_EQ(shown, (QStringList{"Disk Full", "Appointment Reminder"}));
    EXPECT_EQ(boxes.last().prompt, "Anna\rToday at 11:00 - Sales meeting.\r\rDo you want to cancel the reminder?");

    disk.release();
    adodb::releaseIdleConnections();
    tickAt(QTime(10, 52));
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.last().title, "Appointment Reminder");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_EQ(qv::PendingAlarmCount(), 0);
    tickAt(QTime(10, 53));
    EXPECT_EQ(boxes.count(), 3);
}

// The server away a while (its link gone, as after an answer lost), back without a restart:
// the minute that meets it neither waits nor says a word, so that it never holds the user's
// windows, nor a box they have open, until the server answers; the next minute raises the alarm.
TEST_P(DiaryReminders, AMinuteThatMeetsTheServerAwayNeverWaitsAndTheNextRaisesTheAlarm)
{
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    ThawedRelay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    addAppt("Ångström & Søn's", "Anna", Monday, 660, 720, "Sales meeting");
    addAlarm("Ångström & Søn's", 645, Monday, "Anna");
    MsgBoxScript boxes({vb::vbYes});
    // A minute before the alarm is due reaches the server through the link.
    tickAt(QTime(10, 0));
    ASSERT_EQ(boxes.count(), 0);
    relay.away(true);
    {
        ServerWaitHook waits;
        EXPECT_NO_THROW(tickAt(QTime(10, 50)));
        EXPECT_EQ(waits.calls(), 0) << "the minute waited for the server";
    }
    EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString();
    relay.away(false);
    tickAt(QTime(10, 51));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Appointment Reminder");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(DiaryReminders, NoKeepsAnAlarmForTheNextTickWithItsSound)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Review");
    addAlarm("K1", 585, Monday, "Anna");
    qv::gintSound = 1;
    MsgBoxScript boxes({vb::vbNo, vb::vbNo, vb::vbYes});
    tickAt(QTime(10, 0));
    tickAt(QTime(10, 1));
    tickAt(QTime(10, 2));
    tickAt(QTime(10, 3));
    EXPECT_EQ(boxes.count(), 3);
    EXPECT_EQ(sounds.size(), 3);
    EXPECT_EQ(sounds.value(0), qv::AppPath() + "/Reminder.wav");
    EXPECT_EQ(qv::PendingAlarmCount(), 0);
}

TEST_P(DiaryReminders, AMissingSoundFileStillShowsTheBox)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Review");
    addAlarm("K1", 585, Monday, "Anna");
    vb::setSoundHook({});
    qv::gintSound = 1;
    ASSERT_FALSE(QFile::exists(qv::AppPath() + "/Reminder.wav"));
    MsgBoxScript boxes({vb::vbYes});
    tickAt(QTime(10, 0));
    EXPECT_EQ(boxes.count(), 1);
}

TEST_P(DiaryReminders, AlarmsFollowTheirAppointments)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Review");
    addAlarm("K1", 585, Monday, "Anna");
    MsgBoxScript boxes;
    EXPECT_TRUE(qv::ChangeAlarm("K1", 690, 600, Monday.addDays(1), "Bob"));
    EXPECT_EQ(alarm("K1", "Time"), "675");
    EXPECT_EQ(alarm("K1", "Who"), "Bob");
    EXPECT_EQ(stamp("Reminders", "K1"), nowText());
    EXPECT_TRUE(qv::ChangeAlarm("K1", 10, 690, Monday, "Anna"));
    EXPECT_EQ(alarm("K1", "Time"), "0");
    EXPECT_FALSE(qv::ChangeAlarm("K1", 0, 10, Monday, "Anna"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_FALSE(qv::ChangeAlarm("K1", 60, 0, Monday, "Anna"));

    // Set from a dialog: added with the appointment's day and user, then moved with them.
    qv::CreateNewReminder("K1", 570, Monday.addDays(2), "Bob");
    EXPECT_EQ(alarm("K1", "Who"), "Bob");
    qv::CreateNewReminder("K1", 555, Monday.addDays(3), "Anna");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
    EXPECT_EQ(alarm("K1", "Time"), "555");
    EXPECT_EQ(alarm("K1", "Who"), "Anna");
    EXPECT_EQ(QDate::fromString(alarm("K1", "Date").left(10), Qt::ISODate), Monday.addDays(3));

    qv::gstrDataExt = ".ofl";
    qv::DeleteAlarm("K1");
    qv::DeleteAlarm("K1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel"), 1);
    EXPECT_EQ(boxes.count(), 0);
}

// The check's removal of a due alarm on a server link. Its answer lost after the server
// removed the row: run again on a new session, it finds no row and counts as done. The link
// frozen as it is sent, so that no answer comes through the whole wait: the removal may have
// happened. Either way the alarm is raised, no error is shown, and the check ends nothing; a
// row the removal did not take after all is taken at a later tick without a second alarm,
// also after that removal too went unanswered.
TEST_P(DiaryReminders, ADueAlarmWhoseRemovalMayHaveHappenedIsStillRaised)
{
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    Relay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    const auto answerTime = adodb::serverAnswerTime();
    const auto restore = qScopeGuard([&] {
        relay.freeze(false);
        adodb::setServerAnswerTime(answerTime);
        adodb::releaseIdleConnections();
        QCoreApplication::processEvents();
    });
    const struct {
        const char* road;
        bool frozen;
        bool frozenAgain;
        QString key;
    } cases[] = {
        {"answer lost", false, false, "Ångström & Søn's"},
        {"no answer through the wait", true, false, "Łódź & Ó Súilleabháin"},
        {"no answer through the wait, twice", true, true, "Ó Súilleabháin & Łódź"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        exec("DELETE FROM Reminders");
        addAppt(c.key, "Anna", Monday, 660, 720, "Sales meeting");
        // The minute is written "0645": the removal is the only statement that sends it.
        exec("INSERT INTO Reminders (KeyId, Time, Date, Who) VALUES (?, '0645', ?, 'Anna')", {c.key, Monday});
        // The sessions of the tick that meets a frozen link take it for silent after a few
        // seconds; others are given as long to answer as a loaded machine's server needs.
        adodb::releaseIdleConnections();
        if (c.frozen) {
            adodb::setServerAnswerTime(std::chrono::seconds(4));
            relay.freezeAt("0645");
        } else {
            relay.loseAnswerTo("0645");
        }
        MsgBoxScript boxes({vb::vbYes});
        EXPECT_NO_THROW(tickAt(QTime(10, 50)));
        adodb::setServerAnswerTime(answerTime);
        adodb::releaseIdleConnections();
        if (!c.frozen)
            EXPECT_TRUE(relay.answerLost());
        ASSERT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Appointment Reminder");
        EXPECT_EQ(boxes.last().prompt, "Anna\rToday at 11:00 - Sales meeting.\r\rDo you want to cancel the reminder?");
        relay.freeze(false);
        QCoreApplication::processEvents();
        // The row the frozen removal never took is taken now, its alarm not raised again.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), c.frozen ? 1 : 0);
        if (c.frozenAgain) {
            adodb::releaseIdleConnections();
            adodb::setServerAnswerTime(std::chrono::seconds(4));
            relay.freezeAt("0645");
            EXPECT_NO_THROW(tickAt(QTime(10, 51)));
            adodb::setServerAnswerTime(answerTime);
            adodb::releaseIdleConnections();
            relay.freeze(false);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        }
        EXPECT_NO_THROW(tickAt(QTime(10, 52)));
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
        EXPECT_EQ(qv::PendingAlarmCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryReminders, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace

namespace {

// Every writer of a diary row or an alarm stamps it with the moment of the write, so that
// the synchronisation finds the change.
class DiaryStamps : public DiaryEnv {};

TEST_P(DiaryStamps, EveryWriterStampsItsRows)
{
    addUsers({"Bob"});
    const struct {
        const char* writer;
        const char* table;
        const char* key;
        std::function<void()> write;
    } writers[] = {
        {"a participant's row", "Diary", "P1", [this] {
             adodb::Connection cn = connect();
             qv::SaveAppointmentRecord(cn, "P1", "Anna", "", 540, 600, "Plan", "", Monday, 0);
         }},
        {"its alarm", "Reminders", "P2", [this] {
             adodb::Connection cn = connect();
             qv::SaveAppointmentRecord(cn, "P2", "Anna", "", 540, 600, "Plan", "", Monday, 525);
         }},
        {"the save of a stored item", "Diary", "S1",
         [this] {
             addAppt("S1", "Anna", Monday, 540, 600, "Old");
             showDay(Monday);
             const int i = view().FindItem("S1");
             view().setItemText(i, "New");
             bool blnNew = false;
             qv::SaveAppointment("S1", i, blnNew, "Anna", 510);
         }},
        {"the alarm of a stored item", "Reminders", "S1", [] {}},
        {"a moved alarm", "Reminders", "M1",
         [this] {
             addAppt("M1", "Anna", Monday, 600, 660, "Moved");
             addAlarm("M1", 585, Monday, "Anna");
             qv::ChangeAlarm("M1", 660, 600, Monday, "Anna");
         }},
        {"an alarm set from a dialog", "Reminders", "N1",
         [this] {
             addAppt("N1", "Anna", Monday, 600, 660, "Set");
             addAlarm("N1", 585, Monday, "Anna");
             qv::CreateNewReminder("N1", 570, Monday, "Anna");
         }},
    };
    MsgBoxScript boxes;
    for (const auto& w : writers) {
        inASave(w.write);
        EXPECT_EQ(stamp(w.table, w.key), nowText()) << w.writer;
    }
    EXPECT_EQ(boxes.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryStamps, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
