// Two desktops on one diary: this desktop's day view beside another desktop's writes on a
// connection of its own to the same data file or database. Alarms stay with their rows'
// users and follow a dragged meeting for everyone; a change the other desktop made since
// this one read the rows is never overwritten; a lock is waited out, and a save that a lock
// still refuses stays pending; the reminder check keeps quiet under a lock.
#include "diaryenv.h"

#include "appointments/frmsingleappt.h"
#include "appointments/tasksorcalls.h"
#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "testsupport/longsave.h"

#include <QPlainTextEdit>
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
        EXPECT_TRUE(boxes.last().prompt.startsWith(onServer() ? "The server '" + mariaDbServer()->host + ":" + QString::number(mariaDbServer()->port)
                                                                    + "' is busy: another desktop holds the entries"
                                                              : QString("The data file is busy: another desktop is still "
                                                                        "saving a large change to it.")))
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

// Every write that acts on rows an earlier read found, with another desktop's change
// committed between the read and the write: at the place where the road is about to write,
// or after the view or list was read and before the user's command. The other desktop's
// change stays, and the road leaves that row as it is (and says so where it speaks of what it
// did); or, where the road reads under a lock, the other desktop cannot commit until the road
// is done. Never is the change undone without a word.
TEST_P(TwoDesktops, AWriteDecidedOnAReadNeverUndoesAnotherDesktopsChangeMadeMeanwhile)
{
    // A weekly stand-up on Tuesdays from 10 March, 9:00 to 9:30, with a reminder 15 minutes
    // before it: four of them, then two.
    const auto standUp = [this](int times) {
        const QString path = tmp.filePath(QString("stand-up-%1.ics").arg(times));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                        "UID:stand-up-0123456789abcdef0123456789abcdef@test\r\nDTSTART:20260310T090000\r\n"
                        "DTEND:20260310T093000\r\nRRULE:FREQ=WEEKLY;COUNT=%1\r\nSUMMARY:Stand-up Łódź & Søn's\r\n"
                        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                    .arg(times)
                    .toUtf8());
        return path;
    };
    const QString four = standUp(4);
    const QString two = standUp(2);
    const auto importFile = [](const QString& path) {
        DialogScript files;
        files.choose(path);
        ModalScript dialogs;
        dialogs.expect("frmOutlookImport", [](QDialog& d) {
            d.findChild<QPushButton*>("cmdImport")->click();
            if (d.isVisible())
                d.reject();
        });
        frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger();
    };
    const auto importFour = [&] {
        MsgBoxScript boxes;
        importFile(four);
        ASSERT_EQ(boxes.count(), 1);
        ASSERT_EQ(boxes.last().prompt, "Import successful!");
    };
    // A weekly series of four from Monday, W0 to W3, shown.
    const auto weekly = [&] {
        for (int week = 0; week < 4; ++week)
            addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
        open();
    };
    const auto on = [this](int day) { return keys("Date = ?", {QDate(2026, 3, day)}).value(0); };
    const auto select = [this](const QString& key) {
        vb::DayView& v = view();
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(key)).center());
    };
    // The import's closing box: what it added, replaced and removed, and what it left as
    // another desktop changed it meanwhile, or as it was changed before.
    const auto importBox = [](const QString& head, bool left, bool changedBefore = false) {
        QString box = head
            + "\r\n\r\nAn appointment is replaced where an earlier import stored the same calendar appointment: it now "
              "holds what the calendar file says.\r\n\r\nAn appointment is removed where an earlier import stored a day "
              "or a time of a calendar appointment that the calendar file no longer gives it.";
        if (left)
            box += "\r\n\r\n1 appointment that an earlier import stored was changed on another desktop meanwhile and "
                   "was left as it is.";
        if (changedBefore)
            box += "\r\n\r\n1 appointment that an earlier import stored was changed since in Quorvia and was left as it "
                   "is: the calendar file brings no newer version of it.";
        return box;
    };
    const QString asBefore = importBox("Import complete: 0 appointments added, 2 replaced and 2 removed.", false);
    struct Change {
        QString table;
        QString key;
        QString column;
        QString value;
    };
    // Who has the appointment of key, and its reminder.
    const auto givenTo = [](const QString& who, const QString& key) {
        return QList<Change>{{"Diary", key, "Who", who}, {"Reminders", key, "Who", who}};
    };
    // What the road told: the titles of the boxes shown, and the last one's words where they
    // tell what was done.
    struct Told {
        QStringList titles;
        QString last;
    };
    const Told importing{{"Import Appointments From Outlook"}, asBefore};
    const struct Road {
        const char* name;
        std::function<void()> setUp;   // the rows; the view or list read
        QString place;                 // where the change comes in ("" before the command)
        std::function<QList<Change>()> change;
        std::function<void()> command;   // its questions answered Yes
        bool heldOnServer, heldOnFile;   // the road reads under a lock there
        Told kept;                       // where the other desktop's change came in
        Told held;                       // where the road held it off
    } roads[] = {
        {"the import after an occurrence was given to Bob", importFour, "", [&] { return givenTo("Bob", on(24)); },
         [&] { importFile(two); }, false, false,
         {{"Import Appointments From Outlook"},
          importBox("Import complete: 0 appointments added, 2 replaced and 1 removed.", false, true)},
         importing},
        {"the import removes an occurrence given to Bob", importFour, "import", [&] { return givenTo("Bob", on(24)); },
         [&] { importFile(two); }, false, true,
         {{"Import Appointments From Outlook"}, importBox("Import complete: 0 appointments added, 2 replaced and 1 removed.", true)},
         importing},
        {"the import replaces an occurrence given to Bob", importFour, "import", [&] { return givenTo("Bob", on(17)); },
         [&] { importFile(two); }, false, true,
         {{"Import Appointments From Outlook"}, importBox("Import complete: 0 appointments added, 1 replaced and 2 removed.", true)},
         importing},
        {"the import holds a piece it replaces while another desktop gives it to Bob", importFour, "import row held",
         [&] { return givenTo("Bob", on(10)); }, [&] { importFile(two); }, true, true, {}, importing},
        {"a series is deleted from a day while Bob moves an occurrence before it",
         weekly,
         "series delete", [] { return QList<Change>{{"Diary", "W2", "Date", "2026-02-27"}}; },
         [&] {
             select("W0");
             qv::RunMenuChoice("miDeleteAppt", 7);
         },
         true, true, {}, {{"Quorvia", "Delete How Many"}, {}}},
        {"the rest of a series is changed while an occurrence is given to Bob",
         weekly,
         "batch", [] { return QList<Change>{{"Diary", "W2", "Who", "Bob"}}; },
         [&] {
             ModalScript dialogs;
             dialogs.expect("frmSingleAppt", [](QDialog& d) {
                 d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText("Team, in room 2");
                 d.findChild<QPushButton*>("cmdCreate")->click();
                 if (d.isVisible())
                     d.reject();
             });
             emit view().AppDblClick(view().FindItem("W0"));
         },
         true, true, {}, {{"Confirm Change"}, {}}},
        {"a meeting is changed without Cy while Cy's row is changed",
         [&] {
             addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna7-u");
             addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna7-u");
             addAppt("M3", "Cy", Monday, 720, 780, "Plan", "Anna7-u");
             open();
         },
         "batch", [] { return QList<Change>{{"Diary", "M3", "Detail", "Plan, with Cy's notes"}}; },
         [&] {
             ModalScript dialogs;
             dialogs.expect("frmMeeting", [](QDialog& d) {
                 QListWidget* users = d.findChild<QListWidget*>("lstUser");
                 for (int r = 0; r < users->count(); ++r)
                     users->item(r)->setSelected(users->item(r)->text() != "Cy");
                 d.findChild<QPushButton*>("cmdCreate")->click();
                 if (d.isVisible())
                     d.reject();
             });
             emit view().AppDblClick(view().FindItem("M1"));
         },
         false, false, {{"Meeting Change", "Editing Conflict"}, {}}, {}},
        {"an appointment shown in Anna's column is deleted after it was given to Bob",
         [&] {
             addAppt("K1", "Anna", Monday, 600, 660, "Board meet");
             addAlarm("K1", 585, Monday, "Anna");
             open();
         },
         "", [&] { return givenTo("Bob", "K1"); },
         [&] {
             select("K1");
             qv::RunMenuChoice("miDeleteAppt", 7);
         },
         false, false, {{"Quorvia", "Editing Conflict"}, {}}, {}},
        {"the reminder check takes a reminder given to Bob",
         [&] {
             addAppt("K1", "Anna", Monday, 600, 660, "Board meet");
             addAlarm("K1", 585, Monday, "Anna");
         },
         "reminder check", [&] { return givenTo("Bob", "K1"); }, [] { qv::CheckRemindersDue(); }, false, false, {}, {}},
        {"old appointments are archived while one is changed",
         [&] {
             setUser("Archive", "12");
             setUser("LA", qv::Base64Enc(shortDate(Monday.addYears(-2))));
             addAppt("OLD1", "Anna", QDate(2025, 3, 1), 540, 600, "Review");
         },
         "archive", [] { return QList<Change>{{"Diary", "OLD1", "Detail", "Review, with the minutes"}}; },
         [] { qv::ArchiveOldAppointments(); }, true, true, {}, {{"Old Appointments Detected", "Quorvia"}, "Archiving complete"}},
        {"a task shown as Anna's is deleted after it was given to Bob",
         [&] {
             exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES ('T1', 'Anna', 'Call bank', '2-Med', ?)",
                  {QDateTime(Monday, QTime(8, 0))});
             qv::gintDisplayOptions = 1;
             qv::LoadTasks();
         },
         "", [] { return QList<Change>{{"Tasks", "T1", "Who", "Bob"}}; },
         [] {
             frmCompanies::instance().ctTasks->setSelectedRow(0);
             qv::RemoveTask();
         },
         false, false, {{"Confirm Delete", "Editing Conflict"}, {}}, {}},
    };
    const auto forget = qScopeGuard([] {
        qv::diary::BetweenReadAndWrite() = nullptr;
        qv::diary::BeforeBatchSend() = nullptr;
    });
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const char* table : {"Diary", "Reminders", "Tasks"})
            exec(QString("DELETE FROM ") + table);
        road.setUp();
        QList<Change> changes;
        std::optional<bool> committed;
        // The other desktop writes the changes in one transaction, a minute later, and does
        // not wait for a lock that this desktop holds.
        const auto otherCommits = [&] {
            changes = road.change();
            QSqlQuery& q = otherOpen ? other : otherDesktop();
            q.exec(onServer() ? "SET SESSION innodb_lock_wait_timeout = 1" : "PRAGMA busy_timeout = 0");
            bool done = q.exec(onServer() ? "START TRANSACTION" : "BEGIN IMMEDIATE");
            for (const Change& c : std::as_const(changes)) {
                if (!done)
                    break;
                done = q.prepare("UPDATE " + c.table + " SET " + c.column + " = ?, DTG = " + later() + " WHERE KeyId = ?");
                q.addBindValue(c.value);
                q.addBindValue(c.key);
                done = done && q.exec() && q.numRowsAffected() == 1;
            }
            done = done && q.exec("COMMIT");
            if (!done)
                q.exec("ROLLBACK");
            committed = done;
        };
        qv::diary::BetweenReadAndWrite() = [&](const QString& place) {
            if (place == road.place && !committed)
                otherCommits();
        };
        qv::diary::BeforeBatchSend() = [&] {
            if (road.place == "batch" && !committed)
                otherCommits();
        };
        if (road.place.isEmpty())
            otherCommits();
        MsgBoxScript boxes({vb::vbYes, vb::vbYes});
        road.command();
        ASSERT_TRUE(committed.has_value()) << "the road never came to " << road.place.toStdString();
        const bool held = onServer() ? road.heldOnServer : road.heldOnFile;
        EXPECT_EQ(*committed, !held);
        const Told& told = held ? road.held : road.kept;
        EXPECT_EQ(titles(boxes), told.titles);
        if (!told.last.isEmpty() && !boxes.shown().isEmpty()) {
            EXPECT_EQ(boxes.last().prompt, told.last);
        }
        // What the other desktop committed is stored as it wrote it.
        if (*committed) {
            for (const Change& c : std::as_const(changes))
                EXPECT_EQ(column("SELECT " + c.column + " FROM " + c.table + " WHERE KeyId = ?", {c.key})
                              .value(0)
                              .left(c.value.size()),
                          c.value)
                    << c.table.toStdString() << " " << c.column.toStdString();
        }
        // Each appointment left keeps its own reminder.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId NOT IN (SELECT KeyId FROM Diary)"), 0);
        qv::diary::BetweenReadAndWrite() = nullptr;
        qv::diary::BeforeBatchSend() = nullptr;
    }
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
