// The appointment and task dialogs on a server link that loses an answer after the server
// acted: each saves its entry once, whatever answer was lost.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "platform/adodb/lockwait.h"
#include "testsupport/relay.h"
#include "testsupport/roadtrace.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

using namespace qvtest;

namespace {

class LostAnswer : public AppointmentEnv {
protected:
    LostAnswer() : AppointmentEnv({"Dee"}) {}
    void TearDown() override
    {
        QCoreApplication::processEvents();
        adodb::releaseIdleConnections();
        AppointmentEnv::TearDown();
    }
};

// Every road that adds an entry from a dialog: a single appointment with an alarm, an all-day
// one, a daily series of four with alarms, a meeting of three with alarms, and a task. The
// answer lost is the first insert's (the server undid the save: "Connection Lost", nothing
// saved, and Save stores it), the commit's (the rows are looked up by the keys they were sent
// with and found: the dialog closes as saved), or the commit's with the server gone at once
// (nothing can be looked up: "Server Not Answering", the dialog kept, and Save looks for the
// rows first and finds them). The rows are stored once, never under a second series or key.
TEST_P(LostAnswer, EveryNewEntryWhoseAnswerWasLostIsStoredOnce)
{
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    ThawedRelay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    openDiary();
    qv::LoadTasks();
    struct Road {
        const char* name;
        std::function<void(QDialog&, const QString&)> fill;   // the text given is the entry's detail
        std::function<void()> show;
        QPushButton* (*save)(QDialog&);
        const char* table;
        const char* textColumn;
        int rows;
        int alarms;
    };
    const auto create = [](QDialog& d) { return d.findChild<QPushButton*>("cmdCreate"); };
    const auto save = [](QDialog& d) { return d.findChild<QPushButton*>("cmdSave"); };
    const Road roads[] = {
        {"frmSingleAppt",
         [](QDialog& d, const QString& text) {
             auto& s = static_cast<frmSingleAppt&>(d);
             s.txtDetails->setPlainText(text);
             s.optWarn[3]->click();
         },
         [] { qv::ShowSingle(); }, create, "Diary", "Detail", 1, 1},
        {"frmAllDay", [](QDialog& d, const QString& text) { static_cast<frmAllDay&>(d).txtDetails->setPlainText(text); },
         [] { qv::ShowAllDay(); }, create, "Diary", "Detail", 1, 0},
        {"frmRepeatAppt",
         [](QDialog& d, const QString& text) {
             auto& r = static_cast<frmRepeatAppt&>(d);
             r.txtDetails->setPlainText(text);
             r.optInterval[8]->click();
             r.dtpRepeatEnd->setDate(Monday.addDays(3));
             r.optWarn[3]->click();
         },
         [] { qv::ShowRepeating(); }, create, "Diary", "Detail", 4, 4},
        {"frmMeeting",
         [](QDialog& d, const QString& text) {
             auto& m = static_cast<frmMeeting&>(d);
             chooseUsers(*m.lstUser, {"Bob", "Cy", "Dee"});
             m.txtDetails->setPlainText(text);
             m.optWarn[3]->click();
         },
         [] { qv::ShowMeeting(); }, create, "Diary", "Detail", 3, 3},
        {"frmNewTask", [](QDialog& d, const QString& text) { child<QLineEdit>(d, "txtItem")->setText(text); },
         [] { qv::CreateTask(); }, save, "Tasks", "Item", 1, 0},
    };
    enum class Loss { Insert, Commit, CommitThenAway };
    const struct {
        Loss loss;
        const char* name;
        const char* box;
    } losses[] = {{Loss::Insert, "the first insert's answer", "Connection Lost"},
                  {Loss::Commit, "the commit's answer", nullptr},
                  {Loss::CommitThenAway, "the commit's answer, the server gone", "Server Not Answering"}};
    int n = 0;
    for (const Road& r : roads)
        for (const auto& l : losses) {
            QV_ROAD(std::string(r.name) + ", " + l.name);
            const QString text = QStringLiteral("Ångström & Søn %1").arg(++n);
            // A day holds two all-day appointments at most: each case starts on an empty diary.
            exec("DELETE FROM Reminders");
            exec("DELETE FROM Diary");
            ModalScript dialogs;
            bool closed = false;
            dialogs.expect(r.name, [&](QDialog& d) {
                r.fill(d, text);
                relay.loseAnswerTo(l.loss == Loss::Insert ? text.toUtf8() : QByteArray("COMMIT"));
                relay.awayAfterLoss(l.loss == Loss::CommitThenAway);
                MsgBoxScript boxes;
                r.save(d)->click();
                EXPECT_TRUE(relay.answerLost());
                if (l.box) {
                    ASSERT_EQ(boxes.count(), 1);
                    EXPECT_EQ(boxes.last().title, l.box) << boxes.last().prompt.toStdString();
                    EXPECT_TRUE(d.isVisible());
                    relay.awayAfterLoss(false);
                    relay.away(false);
                    QCoreApplication::processEvents();
                    // What the server holds before the save again: nothing, or the whole entry.
                    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.table, r.textColumn),
                                    {text}),
                              l.loss == Loss::Insert ? 0 : r.rows);
                    r.save(d)->click();
                }
                EXPECT_EQ(boxes.count(), l.box ? 1 : 0) << boxes.last().title.toStdString();
                closed = !d.isVisible();
                if (d.isVisible())
                    d.reject();
            });
            r.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(closed);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.table, r.textColumn), {text}),
                      r.rows);
            if (QString(r.table) == "Diary") {
                EXPECT_EQ(count("SELECT COUNT(DISTINCT RepeatId) FROM Diary WHERE Detail = ?", {text}), 1);
                EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary WHERE Detail = ?)",
                                {text}),
                          r.alarms);
            }
        }
}

// A meeting of three with an alarm saved while the server is away: the first whole wait is
// told ("Server Not Answering"), and a save again while the server is still away tells so
// again with the choice to end, the dialog kept (No); nothing ends while the meeting waits to
// be saved, and the save once the server is back stores it once.
TEST_P(LostAnswer, AMeetingSavedWhileTheServerIsAwayIsKeptAndStoredOnceItIsBack)
{
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    Relay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    const auto back = qScopeGuard([&] { relay.away(false); });
    openDiary();
    ModalScript dialogs;
    bool closed = false;
    expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
        chooseUsers(*d.lstUser, {"Bob", "Cy", "Dee"});
        d.txtDetails->setPlainText("Łódź & Ó Súilleabháin");
        d.optWarn[3]->click();
        relay.away(true);
        MsgBoxScript boxes;
        d.cmdCreate->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering");
        EXPECT_TRUE(d.isVisible());
        for (int again = 0; again < 2; ++again) {
            QCoreApplication::processEvents();
            EXPECT_NO_THROW(d.cmdCreate->click());
            ASSERT_EQ(boxes.count(), 2 + again);
            EXPECT_EQ(boxes.last().title, "Server Not Answering");
            EXPECT_TRUE(boxes.last().prompt.contains("is still not answering")) << boxes.last().prompt.toStdString();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.txtDetails->toPlainText(), "Łódź & Ó Súilleabháin");
        }
        relay.away(false);
        QCoreApplication::processEvents();
        d.cmdCreate->click();
        EXPECT_EQ(boxes.count(), 3);
        closed = !d.isVisible();
        if (d.isVisible())
            d.reject();
    });
    qv::ShowMeeting();
    EXPECT_TRUE(closed);
    EXPECT_EQ(rows("Detail = ?", {"Łódź & Ó Súilleabháin"}),
              (QStringList{"Bob 2026-03-02 540-600 Łódź & Ó Súilleabháin", "Cy 2026-03-02 540-600 Łódź & Ó Súilleabháin",
                           "Dee 2026-03-02 540-600 Łódź & Ó Súilleabháin"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 3);
}

// A stored appointment opened by a double-click in the day view and changed, the answer to
// its save's commit lost and the server away past the look-up ("Server Not Answering"), then
// back without a restart, and the window closed with Cancel: the day shows what the server
// holds, and the appointment opened again and changed is saved as this desktop's own, no
// editing conflict with the save before.
TEST_P(LostAnswer, AWindowCancelledAfterALostAnswerLeavesTheDayShowingWhatIsStored)
{
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    ThawedRelay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    const struct {
        const char* name;
        const char* dialog;
        std::function<void()> add;
        int notices;   // the boxes each save shows before it is sent
    } roads[] = {
        {"View/Edit Appointment", "frmSingleAppt", [this] { addAppt("K1", "Anna", Monday, 600, 660, "Visit Łódź"); }, 0},
        {"View/Edit Meeting", "frmMeeting",
         [this] {
             addAppt("K1", "Anna", Monday, 600, 660, "Visit Łódź", "Anna7-u");
             addAppt("K2", "Bob", Monday, 600, 660, "Visit Łódź", "Anna7-u");
         },
         1},
        {"Edit All Day Appointment", "frmAllDay", [this] { addAppt("K1", "Anna", Monday, 0, 1440, "Visit Łódź", {}, true); },
         0},
    };
    const QString first = QStringLiteral("Visit Łódź & Søn's");
    const QString again = QStringLiteral("Visit Łódź & Søn's, with the invoice");
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        road.add();
        vb::DayView& v = openDiary();
        const auto open = [&](const std::function<void(QDialog&)>& drive) {
            ModalScript dialogs;
            dialogs.expect(road.dialog, [&](QDialog& d) {
                drive(d);
                if (d.isVisible())
                    d.findChild<QPushButton*>("cmdCancel")->click();
            });
            const int i = v.FindItem("K1");
            ASSERT_GT(i, 0);
            QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
        };
        {
            MsgBoxScript boxes;
            open([&](QDialog& d) {
                d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(first);
                relay.loseAnswerTo("COMMIT");
                relay.awayAfterLoss(true);
                d.findChild<QPushButton*>("cmdCreate")->click();
                ASSERT_TRUE(relay.answerLost());
                ASSERT_EQ(boxes.count(), road.notices + 1);
                EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
                ASSERT_TRUE(d.isVisible());
                relay.awayAfterLoss(false);
                relay.away(false);
                QCoreApplication::processEvents();
            });
            EXPECT_EQ(boxes.count(), road.notices + 1) << boxes.last().title.toStdString();
        }
        EXPECT_EQ(diary("K1", "Detail"), first);
        ASSERT_GT(v.FindItem("K1"), 0);
        EXPECT_EQ(v.ItemText(v.FindItem("K1")), first);
        {
            MsgBoxScript boxes;
            bool closed = false;
            open([&](QDialog& d) {
                EXPECT_EQ(d.findChild<QPlainTextEdit*>("txtDetails")->toPlainText(), first);
                d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(again);
                d.findChild<QPushButton*>("cmdCreate")->click();
                closed = !d.isVisible();
            });
            EXPECT_TRUE(closed);
            EXPECT_EQ(boxes.count(), road.notices) << boxes.last().title.toStdString() << ": "
                                                   << boxes.last().prompt.toStdString();
        }
        EXPECT_EQ(diary("K1", "Detail"), again);
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, LostAnswer, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
