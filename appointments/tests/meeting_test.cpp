// The meeting dialog: new meetings, changes of participants, day, times and reminders,
// the journal of removed rows on the offline copy, another user's lock, and a meeting row
// changed from the Summary page.
#include "apptenv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace qvtest;

namespace {

class Meeting : public AppointmentEnv {
protected:
    Meeting() : AppointmentEnv({"Dee"}) {}
    void TearDown() override
    {
        qv::gstrDataExt = ".dat";
        AppointmentEnv::TearDown();
    }
    // A meeting "Anna7-u" at 10:00 on Monday: one row per user, keys M1, M2... in the order
    // given, each with an alarm 15 minutes ahead.
    void addMeeting(const QStringList& users)
    {
        for (int n = 0; n < users.size(); ++n) {
            const QString key = QString("M%1").arg(n + 1);
            addAppt(key, users[n], Monday, 600, 660, "Plan", "Anna7-u");
            addAlarm(key, 585, Monday, users[n]);
        }
    }
    // Opens Monday's row of the user from the day view and drives the dialog.
    void edit(const QString& key, const std::function<void(frmMeeting&)>& drive)
    {
        vb::DayView& v = openDiary();
        ModalScript dialogs;
        expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
            drive(d);
            if (d.isVisible())
                d.cmdCreate->click();
        });
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0);
        emit v.AppDblClick(i);
    }
    QStringList journal(const QString& table) const
    {
        return column("SELECT RecordId FROM OfflineDel WHERE " + qv::CurrentDialect().quoteIdent("Table") + " = ?", {table});
    }
    // "Who Key" of the meeting's rows.
    QStringList participants() const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT Who, KeyId FROM Diary WHERE RepeatId = 'Anna7-u' ORDER BY Who",
                                               adodb::LockType::ReadOnly);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields(0).value().toString() + " " + rs.fields(1).value().toString();
        return out;
    }
};

TEST_P(Meeting, ANewMeetingIsOneRowPerParticipantUnderOneKey)
{
    openDiary();
    ModalScript dialogs;
    bool closed = false;
    expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
        EXPECT_EQ(d.windowTitle(), "Create Single Meeting");
        EXPECT_EQ(d.dtpMeetingDate->date(), Monday);
        EXPECT_EQ(d.cboStart->currentText(), "09:00");
        EXPECT_EQ(d.cboEnd->currentText(), "10:00");
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Anna"});
        chooseUsers(*d.lstUser, {});
        d.cmdCreate->click();
        closed = !d.isVisible();
    });
    qv::ShowMeeting();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(keys().isEmpty());

    expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
        chooseUsers(*d.lstUser, {"Bob", "Cy", "Dee"});
        d.dtpMeetingDate->setDate(Monday.addDays(1));
        setTimes(d.cboStart, d.cboEnd, "11:00", "12:00");
        d.txtDetails->setPlainText("Budget");
        d.txtLocation->setText("Room 2");
        d.optWarn[4]->click();
        d.cmdCreate->click();
    });
    qv::ShowMeeting();
    EXPECT_EQ(rows(), (QStringList{"Bob 2026-03-03 660-720 Budget", "Cy 2026-03-03 660-720 Budget",
                                   "Dee 2026-03-03 660-720 Budget"}));
    const QStringList series = column("SELECT DISTINCT RepeatId FROM Diary");
    ASSERT_EQ(series.size(), 1);
    EXPECT_TRUE(series[0].startsWith("Anna") && series[0].endsWith("-u")) << series[0].toStdString();
    for (const QString& who : {"Bob", "Cy", "Dee"}) {
        const QString key = keys("Who = ?", {who}).value(0);
        EXPECT_TRUE(key.startsWith(who)) << key.toStdString();
        EXPECT_EQ(diary(key, "AllDay"), "0");
        EXPECT_EQ(diary(key, "Location"), "Room 2");
        EXPECT_EQ(stamp("Diary", key), nowText());
        EXPECT_EQ(alarm(key, "Time"), "630");
        EXPECT_EQ(alarm(key, "Who"), who);
    }

    // At midnight a five-minute lead gives no alarm.
    exec("DELETE FROM Diary");
    exec("DELETE FROM Reminders");
    expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
        chooseUsers(*d.lstUser, {"Anna", "Bob"});
        setTimes(d.cboStart, d.cboEnd, "00:00", "00:30");
        d.optWarn[1]->click();
        d.cmdCreate->click();
    });
    qv::ShowMeeting();
    EXPECT_EQ(keys().size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(Meeting, AnUnchangedListKeepsEveryRowWithItsUser)
{
    addMeeting({"Cy", "Anna", "Bob"});   // keys not in the order of their users
    MsgBoxScript boxes;
    edit("M2", [&](frmMeeting& d) {
        EXPECT_EQ(d.windowTitle(), "View/Edit Meeting");
        EXPECT_EQ(d.lblStart->text(), "and is a meeting with other users");
        EXPECT_EQ(selectedUsers(*d.lstUser), (QStringList{"Anna", "Bob", "Cy"}));
        EXPECT_TRUE(d.optWarn[3]->isChecked());
        setTimes(d.cboStart, d.cboEnd, "10:30", "11:30");
    });
    EXPECT_EQ(participants(), (QStringList{"Anna M2", "Bob M3", "Cy M1"}));
    EXPECT_EQ(rows().filter("630-690").size(), 3);
    for (const char* key : {"M1", "M2", "M3"}) {
        EXPECT_EQ(alarm(key, "Time"), "615") << key;
        EXPECT_EQ(stamp("Diary", key), nowText()) << key;
    }
}

// A save writes to each participant's row only what the user changed in the window: a place
// of Bob's own (his row's location, set from another desktop) stays when the details change,
// and goes with the meeting's own once the location is changed too.
TEST_P(Meeting, EachRowTakesOnlyWhatTheWindowChanged)
{
    addMeeting({"Anna", "Bob", "Cy"});
    exec("UPDATE Diary SET Location = 'Łódź & Søn''s office' WHERE KeyId = 'M2'");
    MsgBoxScript boxes;
    edit("M1", [&](frmMeeting& d) { d.txtDetails->setPlainText("Plan, with the figures"); });
    EXPECT_EQ(column("SELECT Detail FROM Diary ORDER BY KeyId"),
              (QStringList{"Plan, with the figures", "Plan, with the figures", "Plan, with the figures"}));
    EXPECT_EQ(column("SELECT Location FROM Diary ORDER BY KeyId"), (QStringList{"", "Łódź & Søn's office", ""}));
    edit("M1", [&](frmMeeting& d) { d.txtLocation->setText("Room 2"); });
    EXPECT_EQ(column("SELECT Location FROM Diary ORDER BY KeyId"), (QStringList{"Room 2", "Room 2", "Room 2"}));
    for (const auto& b : boxes.shown())
        EXPECT_EQ(b.title, "Meeting Change");
}

TEST_P(Meeting, ParticipantsAddedAndRemovedAreWrittenWithTheirAlarmsAndJournal)
{
    qv::gstrDataExt = ".ofl";
    addMeeting({"Anna", "Bob"});
    MsgBoxScript boxes;
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Bob", "Dee"}); });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "The meeting will change for all users.");
    EXPECT_EQ(boxes.last().title, "Meeting Change");
    const QString added = keys("Who = 'Dee'").value(0);
    ASSERT_TRUE(added.startsWith("Dee")) << added.toStdString();
    EXPECT_EQ(diary(added, "RepeatId"), "Anna7-u");
    EXPECT_EQ(diary(added, "AllDay"), "0");
    EXPECT_EQ(stamp("Diary", added), nowText());
    EXPECT_EQ(alarm(added, "Time"), "585");

    // One fewer: those left keep their rows; the row of the one removed goes with its alarm.
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Dee"}); });
    EXPECT_EQ(participants(), (QStringList{"Anna M1", "Dee " + added}));
    EXPECT_EQ(alarm(added, "Time"), "585");
    EXPECT_EQ(alarm("M2", "Time"), "");
    EXPECT_EQ(journal("Diary"), QStringList{"M2"});
    EXPECT_EQ(journal("Reminders"), QStringList{"M2"});

    // Nobody: the meeting is gone.
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {}); });
    EXPECT_TRUE(participants().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_EQ(journal("Diary").size(), 3);
}

// A participant added (or taken out) writes only that participant's row: the others, whose
// times, text and alarms stay as they were, are not written and keep their stamps, which a
// save of another desktop's waiting to be done again looks for. A change of the meeting
// itself writes every row.
TEST_P(Meeting, AParticipantAddedWritesNoRowOfTheOthers)
{
    addMeeting({"Anna", "Bob"});
    const QStringList before{stamp("Diary", "M1"), stamp("Diary", "M2"), stamp("Reminders", "M1"), stamp("Reminders", "M2")};
    MsgBoxScript boxes;
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Bob", "Dee"}); });
    EXPECT_EQ(keys("Who = 'Dee'").size(), 1);
    EXPECT_EQ((QStringList{stamp("Diary", "M1"), stamp("Diary", "M2"), stamp("Reminders", "M1"), stamp("Reminders", "M2")}),
              before);
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Bob"}); });
    EXPECT_EQ(keys("Who = 'Dee'").size(), 0);
    EXPECT_EQ((QStringList{stamp("Diary", "M1"), stamp("Diary", "M2")}), before.mid(0, 2));

    edit("M1", [&](frmMeeting& d) { d.txtDetails->setPlainText("Plan for Łódź & Søn"); });
    for (const char* key : {"M1", "M2"}) {
        EXPECT_EQ(diary(key, "Detail"), "Plan for Łódź & Søn") << key;
        EXPECT_EQ(stamp("Diary", key), nowText()) << key;
    }
}

TEST_P(Meeting, EachParticipantKeepsTheirOwnRowKeyAndAlarmWhenOthersComeAndGo)
{
    addMeeting({"Anna", "Cy"});
    // Cy cancelled her reminder.
    exec("DELETE FROM Reminders WHERE KeyId = 'M2'");
    MsgBoxScript boxes;
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Bob", "Cy"}); });
    const QString bob = keys("Who = 'Bob'").value(0);
    ASSERT_TRUE(bob.startsWith("Bob")) << bob.toStdString();
    EXPECT_EQ(participants(), (QStringList{"Anna M1", "Bob " + bob, "Cy M2"}));
    EXPECT_EQ(alarm("M1", "Time"), "585");
    EXPECT_EQ(alarm("M2", "Time"), "");
    // The newcomer takes the dialog's lead, for themself.
    EXPECT_EQ(alarm(bob, "Time"), "585");
    EXPECT_EQ(alarm(bob, "Who"), "Bob");

    // Bob out and Dee in, in one save: Bob's row goes with his alarm, Dee gets her own.
    edit("M1", [&](frmMeeting& d) { chooseUsers(*d.lstUser, {"Anna", "Cy", "Dee"}); });
    const QString dee = keys("Who = 'Dee'").value(0);
    ASSERT_TRUE(dee.startsWith("Dee")) << dee.toStdString();
    EXPECT_EQ(participants(), (QStringList{"Anna M1", "Cy M2", "Dee " + dee}));
    EXPECT_EQ(diary(bob, "Who"), "");
    EXPECT_EQ(alarm(bob, "Time"), "");
    EXPECT_EQ(alarm("M2", "Time"), "");
    EXPECT_EQ(alarm(dee, "Who"), "Dee");
}

TEST_P(Meeting, ADayMoveKeepsTheDistanceOfRowsAndNoneRemovesEveryAlarm)
{
    addMeeting({"Anna", "Bob"});
    exec("UPDATE Diary SET Date = ? WHERE KeyId = 'M2'", {Monday.addDays(1)});
    MsgBoxScript boxes;
    edit("M1", [&](frmMeeting& d) {
        d.dtpMeetingDate->setDate(Monday.addDays(7));
        d.optWarn[0]->click();
    });
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-09 600-660 Plan", "Bob 2026-03-10 600-660 Plan"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(Meeting, AnotherUsersLockKeepsTheDialogOpenWithTheChangeToSaveAgain)
{
    addMeeting({"Anna", "Bob"});
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(onServer() ? "QMYSQL" : "QSQLITE", "other-user");
        if (onServer()) {
            other.setHostName(server->host);
            other.setPort(server->port);
            other.setUserName(server->user);
            other.setPassword(server->password);
            other.setDatabaseName(database);
        } else {
            other.setDatabaseName(dataFile);
        }
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery q(other);
        // Another user's write holds the meeting's row (the server) or the file (the data
        // file) past the wait for it, and is then undone.
        qv::diary::BeforeBatchSend() = [&] {
            ASSERT_TRUE(q.exec(onServer() ? "START TRANSACTION" : "BEGIN IMMEDIATE"));
            ASSERT_TRUE(q.exec("UPDATE Diary SET Detail = 'Theirs' WHERE KeyId = 'M2'"));
        };
        MsgBoxScript boxes;
        bool open = false;
        edit("M1", [&](frmMeeting& d) {
            chooseUsers(*d.lstUser, {"Anna", "Bob", "Cy"});
            d.txtDetails->setPlainText("Mine");
            d.cmdCreate->click();
            open = d.isVisible();
            q.exec("ROLLBACK");
            qv::diary::BeforeBatchSend() = nullptr;
            EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 600-660 Plan", "Bob 2026-03-02 600-660 Plan"}));
        });
        EXPECT_TRUE(open);
        ASSERT_GE(boxes.count(), 2);
        // Nobody changed the meeting: no editing conflict, but the data file said to be busy.
        EXPECT_EQ(boxes.shown()[1].title, "Data File Busy");
        EXPECT_TRUE(boxes.shown()[1].prompt.startsWith(onServer() ? "The server '" + server->host + ":" + QString::number(server->port)
                                                                        + "' is busy: another desktop holds the entries"
                                                                  : QString("The data file is busy: another desktop is "
                                                                            "still saving a large change to it.")))
            << boxes.shown()[1].prompt.toStdString();
        for (const auto& b : boxes.shown())
            EXPECT_NE(b.title, "Editing Conflict");
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-user");
    // Saved again once the lock was gone.
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 600-660 Mine", "Bob 2026-03-02 600-660 Mine",
                                   "Cy 2026-03-02 600-660 Mine"}));
}

TEST_P(Meeting, ARowChangedFromTheSummaryPageKeepsEveryParticipant)
{
    addMeeting({"Anna", "Bob", "Cy"});
    openDiary();
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Bob"});
        setTimes(d.cboStart, d.cboEnd, "14:00", "15:00");
        d.cmdCreate->click();
    });
    MsgBoxScript boxes({vb::vbYes});
    qv::ShowAppointmentByKey("M2", false);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith("This is a meeting with other users. Click Yes to change all\r"));
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 840-900 Plan", "Bob 2026-03-02 840-900 Plan",
                                   "Cy 2026-03-02 840-900 Plan"}));
    for (const char* key : {"M1", "M2", "M3"})
        EXPECT_EQ(stamp("Diary", key), nowText()) << key;
}

INSTANTIATE_TEST_SUITE_P(Backends, Meeting, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
