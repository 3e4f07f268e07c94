// Appointments and tasks saved again after the answer to the first save was lost, with the
// server killed and started again between the two saves: each window's new entry, an item
// typed in place, a changed appointment and a deletion. What the window holds at the second
// save is stored once, under the keys the first save stored it with; another desktop's row
// at the key the first save's row had is never taken for it; a row this desktop stored is
// no editing conflict, and a deletion the server did is done.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "diary/diarypage.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "customise/tests/ownserverenv.h"
#include "testsupport/roadtrace.h"

#include <QCoreApplication>

using namespace qvtest;

namespace {

class ServerRestarted : public OnOwnServer<AppointmentEnv> {
protected:
    ServerRestarted() : OnOwnServer<AppointmentEnv>({"Dee"}) {}

    // The keys of the rows of a table whose text column holds text, compared byte for byte.
    QStringList keysOf(const QString& table, const QString& textColumn, const QString& text) const
    {
        return column(QStringLiteral("SELECT KeyId FROM %1 WHERE CAST(%2 AS BINARY) = CAST(? AS BINARY) ORDER BY KeyId")
                          .arg(table, textColumn),
                      {text});
    }

    // What a road does between its first save and its second: the first save's box told, the
    // server killed and started again (another desktop's row then taking the key the first
    // save's row had, or another desktop changing that row), and the text the second save is
    // to store; after the second save, whether it was told what is stored and is to save once
    // more.
    struct Steps {
        std::function<void()> arm;
        std::function<QString()> between;
        std::function<bool()> told;
    };
    // A road's two saves; true when the window closed as saved (an item in place: stored).
    using Run = std::function<bool(const QString& first, const Steps& steps)>;

    // A dialog's two saves: `fill` types the entry's text (and what else it needs).
    template <typename D>
    static Run dialog(const char* name, std::function<void(D&, const QString&)> fill, std::function<void()> show,
                      QPushButton* D::*save)
    {
        return [=](const QString& first, const Steps& steps) {
            bool closed = false;
            ModalScript dialogs;
            expect<D>(dialogs, name, [&](D& d) {
                fill(d, first);
                steps.arm();
                (d.*save)->click();
                const QString again = steps.between();
                if (again != first)
                    fill(d, again);
                QCoreApplication::processEvents();
                (d.*save)->click();
                if (steps.told())
                    (d.*save)->click();
                closed = !d.isVisible();
                if (d.isVisible())
                    d.reject();
            });
            show();
            return closed;
        };
    }

    void newEntries(SavedAgain how);
};

// Every road that stores a new entry: a single appointment with an alarm, an all-day one, a
// daily series of four with alarms, a meeting of three with alarms, a task, and an item typed
// in place (saved again by Refresh, or changed in the dialog opened on it).
void ServerRestarted::newEntries(SavedAgain how)
{
    openDiary();
    qv::LoadTasks();
    struct Road {
        const char* name;
        const char* table;
        const char* textColumn;
        int rows;
        int alarms;
        Run run;
    };
    const auto details = [](auto& d, const QString& text) { d.txtDetails->setPlainText(text); };
    const Road roads[] = {
        {"frmSingleAppt", "Diary", "Detail", 1, 1,
         dialog<frmSingleAppt>("frmSingleAppt",
                               [&](frmSingleAppt& d, const QString& text) {
                                   details(d, text);
                                   d.optWarn[3]->click();
                               },
                               [] { qv::ShowSingle(); }, &frmSingleAppt::cmdCreate)},
        {"frmAllDay", "Diary", "Detail", 1, 0,
         dialog<frmAllDay>("frmAllDay", details, [] { qv::ShowAllDay(); }, &frmAllDay::cmdCreate)},
        {"frmRepeatAppt", "Diary", "Detail", 4, 4,
         dialog<frmRepeatAppt>("frmRepeatAppt",
                               [&](frmRepeatAppt& d, const QString& text) {
                                   details(d, text);
                                   d.optInterval[8]->click();
                                   d.dtpRepeatEnd->setDate(Monday.addDays(3));
                                   d.optWarn[3]->click();
                               },
                               [] { qv::ShowRepeating(); }, &frmRepeatAppt::cmdCreate)},
        {"frmMeeting", "Diary", "Detail", 3, 3,
         dialog<frmMeeting>("frmMeeting",
                            [&](frmMeeting& d, const QString& text) {
                                chooseUsers(*d.lstUser, {"Bob", "Cy", "Dee"});
                                details(d, text);
                                d.optWarn[3]->click();
                            },
                            [] { qv::ShowMeeting(); }, &frmMeeting::cmdCreate)},
        {"frmNewTask", "Tasks", "Item", 1, 0,
         [&](const QString& first, const Steps& steps) {
             bool closed = false;
             ModalScript dialogs;
             dialogs.expect("frmNewTask", [&](QDialog& d) {
                 child<QLineEdit>(d, "txtItem")->setText(first);
                 steps.arm();
                 child<QPushButton>(d, "cmdSave")->click();
                 child<QLineEdit>(d, "txtItem")->setText(steps.between());
                 QCoreApplication::processEvents();
                 child<QPushButton>(d, "cmdSave")->click();
                 if (steps.told())
                     child<QPushButton>(d, "cmdSave")->click();
                 closed = !d.isVisible();
                 if (d.isVisible())
                     d.reject();
             });
             qv::CreateTask();
             return closed;
         }},
        {"typed in place", "Diary", "Detail", 1, 0,
         [&](const QString& first, const Steps& steps) {
             steps.arm();
             typeInPlace(1, 660, first);
             const QString again = steps.between();
             QCoreApplication::processEvents();
             if (again == first) {
                 qv::RunMenuChoice("miBRefresh", 7);
                 if (steps.told()) {
                     // Stored as an entry of its own once the user says so.
                     MsgBoxScript asked({vb::vbYes});
                     qv::RunMenuChoice("miBRefresh", 7);
                     EXPECT_EQ(titles(asked.shown()), QStringList{"Save As A New Appointment"});
                 }
             } else {
                 int i = 0;
                 for (int n = 1; n <= view().ItemCount(); ++n)
                     if (view().ItemText(n) == first)
                         i = n;
                 ModalScript dialogs;
                 dialogs.expect("frmSingleAppt", [&](QDialog& d) {
                     d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(again);
                     d.findChild<QPushButton*>("cmdCreate")->click();
                     if (steps.told())
                         d.findChild<QPushButton*>("cmdCreate")->click();
                     if (d.isVisible())
                         d.reject();
                 });
                 QTest::mouseDClick(&view(), Qt::LeftButton, Qt::NoModifier, view().ItemRect(i).center());
             }
             return !qv::gblnApptChanged && qv::diary::PendingKeys().isEmpty();
         }},
    };
    int n = 0;
    for (const Road& r : roads) {
        QV_ROAD(r.name);
        const QString first = QStringLiteral("Call Łódź about the order %1").arg(++n);
        const QString changed = first + QStringLiteral(" AND the invoice 4711");
        const QString last = how == SavedAgain::ChangedText ? changed : first;
        const QString other = QStringLiteral("Ó Súilleabháin's own %1").arg(n);
        exec("DELETE FROM Reminders");
        exec(QStringLiteral("DELETE FROM %1").arg(r.table));
        openDiary();
        MsgBoxScript boxes;
        QStringList firstKeys;
        QString neighbourKey;
        const auto alarmsOf = [&](const QStringList& keys) {
            return keys.isEmpty() ? 0
                                  : count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE KeyId IN ('%1')")
                                              .arg(keys.join(QStringLiteral("', '"))));
        };
        const Steps steps{
            [&] { server.arm(how, first); },
            [&] {
                EXPECT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
                neighbourKey = server.held(QStringLiteral("SELECT KeyId FROM %1 WHERE %2 = ?").arg(r.table, r.textColumn), {first})
                                   .toString();
                server.killAndRestart();
                // The action that met the server gone is over.
                QCoreApplication::processEvents();
                if (how == SavedAgain::OtherDesktopsRow) {
                    EXPECT_FALSE(neighbourKey.isEmpty());
                    server.exec(QStringLiteral("INSERT INTO %1 (KeyId, %2, Who) VALUES (?, ?, 'Bob')").arg(r.table, r.textColumn),
                                {neighbourKey, other});
                }
                firstKeys = keysOf(r.table, r.textColumn, first);
                if (how == SavedAgain::OtherDesktopChanges) {
                    EXPECT_FALSE(neighbourKey.isEmpty());
                    server.exec(QStringLiteral("UPDATE %1 SET %2 = ?, DTG = '2026-03-15 09:00:00' WHERE KeyId = ?")
                                    .arg(r.table, r.textColumn),
                                {other, neighbourKey});
                    // Its save also left an empty text where this window saved none (or the
                    // other way round): no difference the box can show, so not named.
                    if (QString(r.table) == "Diary")
                        server.exec("UPDATE Diary SET Location = CASE WHEN Location IS NULL THEN '' ELSE NULL END WHERE KeyId = ?",
                                    {neighbourKey});
                    firstKeys.removeOne(neighbourKey);
                }
                return last;
            },
            [&] {
                if (!toldWhatIsStored(how))
                    return false;
                // Told what is stored, nothing written: the first save's rows and alarms, and the
                // other desktop's row, as they were; a save more stores the window's entry.
                EXPECT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
                EXPECT_TRUE(boxes.last().prompt.contains(other)) << boxes.last().prompt.toStdString();
                EXPECT_FALSE(boxes.last().prompt.contains("Location holds")) << boxes.last().prompt.toStdString();
                EXPECT_EQ(keysOf(r.table, r.textColumn, other), QStringList{neighbourKey});
                EXPECT_EQ(keysOf(r.table, r.textColumn, first), firstKeys);
                EXPECT_EQ(alarmsOf(firstKeys + QStringList{neighbourKey}), how == SavedAgain::OtherDesktopChanges ? r.alarms : 0);
                return true;
            }};
        EXPECT_TRUE(r.run(first, steps));
        EXPECT_EQ(boxes.count(), toldWhatIsStored(how) ? 2 : 1)
            << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        QStringList stored = keysOf(r.table, r.textColumn, last);
        if (toldWhatIsStored(how)) {
            // The window's entry stored as one of its own, beside what was stored before.
            for (const QString& k : std::as_const(firstKeys))
                stored.removeOne(k);
            EXPECT_EQ(keysOf(r.table, r.textColumn, other), QStringList{neighbourKey});
        }
        EXPECT_EQ(stored.size(), r.rows);
        if (how == SavedAgain::ChangedText) {
            EXPECT_EQ(keysOf(r.table, r.textColumn, first), QStringList());
        }
        if (storedUnderFirstKey(how)) {
            // Brought to what the window holds, under the keys it was stored with.
            EXPECT_EQ(firstKeys.size(), r.rows);
            EXPECT_EQ(stored, firstKeys);
        }
        if (how == SavedAgain::OtherDesktopsRow) {
            EXPECT_FALSE(stored.contains(neighbourKey));
        }
        if (QString(r.table) == "Diary") {
            EXPECT_EQ(alarmsOf(stored), r.alarms);
            if (how == SavedAgain::OtherDesktopChanges) {
                // The changed row keeps its alarm.
                EXPECT_EQ(alarmsOf(firstKeys + QStringList{neighbourKey}), r.alarms);
            }
        }
        QCoreApplication::processEvents();
    }
}

TEST_P(ServerRestarted, ANewEntrySavedAgainWithTheSameTextIsStoredOnceUnderItsKeys)
{
    newEntries(SavedAgain::SameText);
}

TEST_P(ServerRestarted, ANewEntrySavedAgainWithAChangedTextStoresTheChangeUnderItsKeys)
{
    newEntries(SavedAgain::ChangedText);
}

TEST_P(ServerRestarted, ANewEntrySavedAgainNeverTakesAnotherDesktopsRowAtItsKeyForIt)
{
    newEntries(SavedAgain::OtherDesktopsRow);
}

TEST_P(ServerRestarted, ANewEntryWhoseFirstSaveNeverReachedTheServerIsStoredOnce)
{
    newEntries(SavedAgain::NeverReached);
}

TEST_P(ServerRestarted, ANewEntryAnotherDesktopChangedMeanwhileIsToldNeverStoredTwiceSilently)
{
    newEntries(SavedAgain::OtherDesktopChanges);
}

// A stored appointment with an alarm changed in View/Edit Appointment, its Save Changes'
// answer lost: saved again it is no editing conflict, and stores what the dialog holds; only
// another desktop's change in between is one, and that change stays.
TEST_P(ServerRestarted, AChangedAppointmentSavedAgainIsNoConflictWithItself)
{
    openDiary();
    int n = 0;
    for (const SaveAgainCase& c : SaveAgainCases) {
        // Nothing hangs on an appointment's row but its alarm, which the save writes itself.
        if (c.how == SavedAgain::OtherDesktopAdds)
            continue;
        QV_ROAD(c.name);
        const QString key = QStringLiteral("K%1").arg(++n);
        const QString first = QStringLiteral("Call Łódź about the order %1").arg(n);
        const QString changed = first + QStringLiteral(" AND the invoice 4711");
        const QString last = c.how == SavedAgain::ChangedText ? changed : first;
        addAppt(key, "Anna", Monday, 600, 660, QStringLiteral("Visit %1").arg(n));
        addAlarm(key, 585, Monday, "Anna");
        MsgBoxScript boxes;
        bool closed = false;
        ModalScript dialogs;
        expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
            d.txtDetails->setPlainText(first);
            d.optWarn[3]->click();
            server.arm(c.how, first);
            d.cmdCreate->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
            server.killAndRestart();
            if (toldWhatIsStored(c.how))
                server.exec("UPDATE Diary SET Detail = ?, DTG = ? WHERE KeyId = ?",
                            {QStringLiteral("Bob's own change"), QDateTime(Monday, QTime(9, 0)), key});
            d.txtDetails->setPlainText(last);
            QCoreApplication::processEvents();
            d.cmdCreate->click();
            closed = !d.isVisible();
            if (d.isVisible())
                d.reject();
        });
        qv::ShowAppointmentByKey(key, false);
        EXPECT_TRUE(closed);
        if (toldWhatIsStored(c.how)) {
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Editing Conflict");
            EXPECT_EQ(diary(key, "Detail"), "Bob's own change");
        } else {
            EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_EQ(diary(key, "Detail"), last);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE KeyId = ?", {key}), 1);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId = ?", {key}), 1);
        }
        QCoreApplication::processEvents();
    }
}

// How the server comes back after the answer to a save's commit was lost and could not be
// looked up: answering again as it was (what it committed stands), or killed and started again.
enum class Back { AnsweringAgain, Restarted };

constexpr Back Backs[] = {Back::AnsweringAgain, Back::Restarted};

const char* backName(Back back)
{
    return back == Back::AnsweringAgain ? "the server answering again" : "the server restarted";
}

// A stored entry changed in the window the user opens it in, the answer to the save's commit
// lost, then saved again, on the machine's own clock: no editing conflict with itself,
// whichever road opened the window (View/Edit Appointment by a double-click in the day view or
// by its key, View/Edit Meeting by a double-click in the day view, Edit Task by a double-click
// in the task list), and whether the server answers again or was restarted. Only another desktop's change in between is one, and it stays.
TEST_P(ServerRestarted, AChangedEntrySavedAgainIsNoConflictWithItselfWhicheverRoadOpenedIt)
{
    vb::setFixedNow(QDateTime());
    const QDate today = vb::Date();
    const QDateTime theirs(today.addDays(-1), QTime(9, 0));
    vb::GridList& tasks = *frmCompanies::instance().ctTasks;
    const auto appointment = [&](const QString& key, const QString& text) {
        addAppt(key, "Anna", today, 600, 660, text);
        addAlarm(key, 585, today, "Anna");
    };
    const auto openInDayView = [&](const QString& key) {
        vb::DayView& v = openDiary(today);
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0);
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
    };
    struct Road {
        const char* name;
        const char* table;
        const char* column;
        const char* dialog;
        const char* save;
        std::function<void(const QString& key, const QString& text)> add;
        std::function<void(const QString& key)> open;
        // The boxes each save shows before it is sent ("Meeting Change").
        int notices = 0;
    };
    const Road roads[] = {
        {"View/Edit Appointment by a double-click in the day view", "Diary", "Detail", "frmSingleAppt", "cmdCreate",
         appointment, openInDayView},
        {"View/Edit Appointment by its key", "Diary", "Detail", "frmSingleAppt", "cmdCreate", appointment,
         [](const QString& key) { qv::ShowAppointmentByKey(key, false); }},
        {"View/Edit Meeting by a double-click in the day view", "Diary", "Detail", "frmMeeting", "cmdCreate",
         // Anna's row and Dee's, each with an alarm, under the meeting's series number.
         [&](const QString& key, const QString& text) {
             for (const QString& who : {QStringLiteral("Anna"), QStringLiteral("Dee")}) {
                 const QString row = who == "Anna" ? key : key + QStringLiteral("D");
                 addAppt(row, who, today, 600, 660, text, key + QStringLiteral("-u"));
                 addAlarm(row, 585, today, who);
             }
         },
         openInDayView, 1},
        {"Edit Task by a double-click in the task list", "Tasks", "Item", "frmNewTask", "cmdSave",
         [&](const QString& key, const QString& text) {
             exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES (?, 'Anna', ?, '2-Med', ?)",
                  {key, text, QDateTime(today.addDays(-1), QTime(8, 0))});
         },
         [&](const QString& key) {
             qv::gintDisplayOptions = 1;
             qv::LoadTasks();
             for (int r = 0; r < tasks.RowCount(); ++r)
                 if (tasks.RowData(r) == key)
                     tasks.setSelectedRow(r);
             emit tasks.DblClick();
         }},
    };
    const auto type = [](QDialog& d, const QString& text) {
        if (auto* details = d.findChild<QPlainTextEdit*>("txtDetails"))
            details->setPlainText(text);
        else
            d.findChild<QLineEdit*>("txtItem")->setText(text);
    };
    int n = 0;
    for (const Road& road : roads) {
        for (const Back back : Backs) {
            for (const SavedAgain how :
                 {SavedAgain::SameText, SavedAgain::ChangedText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges}) {
                QV_ROAD(std::string(road.name) + ", " + backName(back) + ", " + SaveAgainCases[int(how)].name);
                const QString key = QStringLiteral("K%1").arg(++n);
                const QString first = QStringLiteral("Call Łódź about the order %1").arg(n);
                const QString last = how == SavedAgain::ChangedText ? first + QStringLiteral(" AND the invoice 4711") : first;
                road.add(key, QStringLiteral("Visit %1").arg(n));
                MsgBoxScript boxes;
                bool closed = false;
                ModalScript dialogs;
                dialogs.expect(road.dialog, [&](QDialog& d) {
                    type(d, first);
                    server.arm(how, first);
                    d.findChild<QPushButton*>(road.save)->click();
                    ASSERT_EQ(boxes.count(), road.notices + 1);
                    EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
                    if (back == Back::Restarted)
                        server.killAndRestart();
                    else
                        server.answerAgain();
                    if (how == SavedAgain::OtherDesktopChanges)
                        server.exec(QStringLiteral("UPDATE %1 SET %2 = ?, DTG = ? WHERE KeyId = ?").arg(road.table, road.column),
                                    {QStringLiteral("Bob's own change"), theirs, key});
                    type(d, last);
                    QCoreApplication::processEvents();
                    d.findChild<QPushButton*>(road.save)->click();
                    closed = !d.isVisible();
                    if (d.isVisible())
                        d.reject();
                });
                road.open(key);
                EXPECT_TRUE(closed);
                const QString stored =
                    column(QStringLiteral("SELECT %2 FROM %1 WHERE KeyId = ?").arg(road.table, road.column), {key}).value(0);
                if (how == SavedAgain::OtherDesktopChanges) {
                    ASSERT_EQ(boxes.count(), 2 * road.notices + 2);
                    EXPECT_EQ(boxes.last().title, "Editing Conflict");
                    EXPECT_EQ(stored, "Bob's own change");
                } else {
                    EXPECT_EQ(boxes.count(), 2 * road.notices + 1)
                        << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
                    EXPECT_EQ(stored, last);
                    if (QString(road.table) == "Diary") {
                        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId = ?", {key}), 1);
                    }
                }
                // Every participant's row holds what the meeting's window saved, once, with its alarm;
                // refused, the other participant's row keeps what the first save stored.
                if (QString(road.dialog) == "frmMeeting") {
                    const QString other = how == SavedAgain::OtherDesktopChanges ? first : last;
                    EXPECT_EQ(column("SELECT Detail FROM Diary WHERE RepeatId = ? ORDER BY Who", {key + QStringLiteral("-u")}),
                              (QStringList{stored, other}));
                    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId IN (?, ?)", {key, key + QStringLiteral("D")}), 2);
                }
                QCoreApplication::processEvents();
            }
        }
    }
}

// A new entry saved, the answer to its commit lost, then made smaller in its window and saved
// again: what the first save stored and the window no longer holds goes with the second
// save, in its transaction (the alarm of an appointment set to None, the last days of a daily
// series, a participant taken out of a meeting, with their alarms), and the rows keep the
// first save's keys and series number, so that a participant another desktop added to the
// meeting meanwhile stays in it. Where another desktop changed a row that would go, it is
// named and nothing is written.
TEST_P(ServerRestarted, ANewEntryMadeSmallerAndSavedAgainKeepsNothingTheWindowNoLongerHolds)
{
    vb::setFixedNow(QDateTime());
    const QDate today = vb::Date();
    struct Road {
        const char* name;
        const char* dialog;
        // Types the entry; `smaller`: as it is made smaller for the second save.
        std::function<void(QDialog&, const QString& text, bool smaller)> fill;
        std::function<void()> open;
        // The rows, alarms and users the second save leaves; what another desktop changes of
        // what goes (nothing where no row of the window's goes), and what the box then names.
        int rows;
        int alarms;
        QStringList users;
        QString change;
        QVariantList changeParams;
        QString named;
    };
    const QString mine = QStringLiteral("Call Łódź about the order");
    const QDateTime theirs(today, QTime(8, 0));
    const auto details = [](QDialog& d, const QString& text) { d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(text); };
    const Road roads[] = {
        {"a single appointment whose alarm is set to None", "frmSingleAppt",
         [&](QDialog& d, const QString& text, bool smaller) {
             details(d, text);
             qobject_cast<frmSingleAppt*>(&d)->optWarn[smaller ? 0 : 3]->click();
         },
         [] { qv::ShowSingle(); }, 1, 0, {"Anna"},
         "UPDATE Reminders SET Time = '590', DTG = ?", {theirs}, "Time holds \"590\""},
        {"a daily series of four shortened to two", "frmRepeatAppt",
         [&](QDialog& d, const QString& text, bool smaller) {
             auto& r = *qobject_cast<frmRepeatAppt*>(&d);
             details(d, text);
             r.optInterval[8]->click();
             r.dtpRepeatEnd->setDate(today.addDays(smaller ? 1 : 3));
             r.optWarn[3]->click();
         },
         [] { qv::ShowRepeating(); }, 2, 2, {"Anna", "Anna"},
         "UPDATE Diary SET Detail = 'Bob''s own change', DTG = ? WHERE Date = ?", {theirs, today.addDays(3)},
         "Bob's own change"},
        {"a meeting of three with a participant taken out", "frmMeeting",
         [&](QDialog& d, const QString& text, bool smaller) {
             auto& m = *qobject_cast<frmMeeting*>(&d);
             chooseUsers(*m.lstUser, smaller ? QStringList{"Bob", "Dee"} : QStringList{"Bob", "Cy", "Dee"});
             details(d, text);
             m.optWarn[3]->click();
         },
         [] { qv::ShowMeeting(); }, 2, 2, {"Bob", "Dee"},
         "UPDATE Diary SET Detail = 'Bob''s own change', DTG = ? WHERE Who = 'Cy'", {theirs}, "Bob's own change"},
    };
    int n = 0;
    for (const Road& road : roads) {
        for (const Back back : Backs) {
            for (const bool otherChanges : {false, true}) {
                if (otherChanges && back == Back::Restarted)
                    continue;
                QV_ROAD(std::string(road.name) + ", " + backName(back)
                             + (otherChanges ? ", another desktop changes a row that would go" : ""));
                const QString first = QStringLiteral("%1 %2").arg(mine).arg(++n);
                const QString last = first + QStringLiteral(" AND the invoice 4711");
                exec("DELETE FROM Reminders");
                exec("DELETE FROM Diary");
                openDiary(today);
                const auto keysOf = [&](const QString& text) {
                    return column("SELECT KeyId FROM Diary WHERE CAST(Detail AS BINARY) = CAST(? AS BINARY) ORDER BY KeyId", {text});
                };
                const bool meeting = QString(road.dialog) == "frmMeeting";
                MsgBoxScript boxes;
                bool closed = false;
                QStringList firstKeys, firstPlaces;
                QString series;
                // Each row as "user day key": a row kept keeps its own key (a participant's, a day's).
                const auto placesOf = [&](const QString& text) {
                    return column("SELECT CONCAT(Who, ' ', Date, ' ', KeyId) FROM Diary "
                                  "WHERE CAST(Detail AS BINARY) = CAST(? AS BINARY) ORDER BY Who, Date", {text});
                };
                ModalScript dialogs;
                dialogs.expect(road.dialog, [&](QDialog& d) {
                    road.fill(d, first, false);
                    server.arm(SavedAgain::SameText, first);
                    d.findChild<QPushButton*>("cmdCreate")->click();
                    ASSERT_EQ(boxes.count(), 1);
                    EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
                    if (back == Back::Restarted)
                        server.killAndRestart();
                    else
                        server.answerAgain();
                    QCoreApplication::processEvents();
                    firstKeys = keysOf(first);
                    firstPlaces = placesOf(first);
                    series = column("SELECT RepeatId FROM Diary WHERE CAST(Detail AS BINARY) = CAST(? AS BINARY)", {first}).value(0);
                    // Another desktop adds a participant to the meeting the first save stored.
                    if (meeting)
                        server.exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, AllDay, DTG) "
                                    "VALUES ('AnnaAdded', 'Anna', ?, 540, 600, ?, ?, 0, ?)",
                                    {today, first, series, QDateTime(today, QTime(8, 0))});
                    if (otherChanges)
                        server.exec(road.change, road.changeParams);
                    road.fill(d, last, true);
                    QCoreApplication::processEvents();
                    d.findChild<QPushButton*>("cmdCreate")->click();
                    closed = !d.isVisible();
                    if (d.isVisible())
                        d.reject();
                });
                road.open();
                const QStringList stored = keysOf(last);
                if (otherChanges) {
                    // Named, nothing written, the window kept open.
                    EXPECT_FALSE(closed);
                    EXPECT_EQ(boxes.count(), 2);
                    EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
                    EXPECT_TRUE(boxes.last().prompt.contains(road.named)) << boxes.last().prompt.toStdString();
                    EXPECT_EQ(stored, QStringList());
                    const int changedRows = road.change.startsWith("UPDATE Diary") ? 1 : 0;
                    EXPECT_EQ(keysOf("Bob's own change").size(), changedRows);
                    EXPECT_EQ(keysOf(first).size() + changedRows, firstKeys.size() + (meeting ? 1 : 0));
                    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), firstKeys.size());
                    continue;
                }
                EXPECT_TRUE(closed);
                EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
                // Only what the window holds, under the first save's keys and series number.
                ASSERT_EQ(stored.size(), road.rows);
                for (const QString& k : stored)
                    EXPECT_TRUE(firstKeys.contains(k)) << k.toStdString();
                for (const QString& p : placesOf(last))
                    EXPECT_TRUE(firstPlaces.contains(p)) << p.toStdString() << " not among " << firstPlaces.join(", ").toStdString();
                EXPECT_EQ(column("SELECT Who FROM Diary WHERE CAST(Detail AS BINARY) = CAST(? AS BINARY) ORDER BY Who", {last}),
                          road.users);
                EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE KeyId <> 'AnnaAdded'"), road.rows);
                EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), road.alarms);
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE KeyId IN ('%1')").arg(stored.join("', '"))),
                          road.alarms);
                if (!series.isEmpty()) {
                    EXPECT_EQ(column("SELECT DISTINCT RepeatId FROM Diary"), QStringList{series});
                }
                if (meeting) {
                    // View/Edit Meeting lists the participant another desktop added.
                    QStringList listed;
                    ModalScript view;
                    expect<frmMeeting>(view, "frmMeeting", [&](frmMeeting& d) {
                        listed = selectedUsers(*d.lstUser);
                        d.reject();
                    });
                    vb::DayView& v = openDiary(today);
                    const int i = v.FindItem(stored.value(0));
                    ASSERT_GT(i, 0);
                    QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
                    EXPECT_EQ(listed, (QStringList{"Anna", "Bob", "Dee"}));
                }
                QCoreApplication::processEvents();
            }
        }
    }
}

// An appointment deleted from the day, the answer to the deletion's commit lost: with the
// server answering again at once, the deletion is looked up and done, no box; with the server
// killed and started again before it could be, the user is told and the item stays, and the
// Delete again finds it done.
TEST_P(ServerRestarted, ADeletionWhoseAnswerWasLostIsLookedUpAndDone)
{
    for (const bool killed : {false, true}) {
        QV_ROAD(killed ? "the server killed" : "the server answering at once");
        const QString key = killed ? "D2" : "D1";
        addAppt(key, "Anna", Monday, 600, 660, "Ångström & Søn's visit");
        vb::DayView& v = openDiary();
        const auto remove = [&] {
            const int i = v.FindItem(key);
            ASSERT_GT(i, 0);
            QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
            qv::RunMenuChoice("miDeleteAppt", 7);
        };
        MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbYes});
        if (killed)
            server.arm(SavedAgain::SameText, QString());
        else
            server.loseCommitAnswer();
        remove();
        if (killed) {
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
            EXPECT_GT(v.FindItem(key), 0);
            server.killAndRestart();
            QCoreApplication::processEvents();
            remove();
            EXPECT_EQ(boxes.count(), 3) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        } else {
            EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        }
        EXPECT_EQ(v.FindItem(key), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE KeyId = ?", {key}), 0);
        QCoreApplication::processEvents();
    }
}

// A task deleted from the task list, the answer to the deletion's commit lost and the server
// killed and started again: the next Delete of it finds it done where it is gone (gone from
// the list, no box but the question), deletes it where the first never reached the server,
// and where another desktop changed it meanwhile names that change and deletes nothing.
TEST_P(ServerRestarted, ATaskDeletionWhoseAnswerWasLostIsMetByTheNextDelete)
{
    vb::GridList& list = *frmCompanies::instance().ctTasks;
    const auto pick = [&](const QString& key) {
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.RowData(r) == key) {
                list.setSelectedRow(r);
                return true;
            }
        return false;
    };
    int n = 0;
    for (const SavedAgain how : {SavedAgain::SameText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges}) {
        QV_ROAD(SaveAgainCases[int(how)].name);
        const QString key = QStringLiteral("TD%1").arg(++n);
        exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES (?, 'Anna', ?, '2-Med', ?)",
             {key, QStringLiteral("Ring Zoë Ó Súilleabháin %1").arg(n), QDateTime(Monday, QTime(9, 0))});
        qv::gintDisplayOptions = 1;
        qv::LoadTasks();
        ASSERT_TRUE(pick(key));
        server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
        {
            MsgBoxScript boxes({vb::vbYes, vb::vbOK});
            qv::RemoveTask();
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        }
        server.killAndRestart();
        if (how == SavedAgain::OtherDesktopChanges)
            server.exec("UPDATE Tasks SET Item = 'Bob: they want 40 units', DTG = ? WHERE KeyId = ?",
                        {QDateTime(Monday, QTime(9, 30)), key});
        QCoreApplication::processEvents();
        ASSERT_TRUE(pick(key));
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        qv::RemoveTask();
        if (how == SavedAgain::OtherDesktopChanges) {
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
            EXPECT_TRUE(boxes.last().prompt.contains("Tasks " + key + ": Item holds \"Bob: they want 40 units\" where it held"))
                << boxes.last().prompt.toStdString();
            EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks WHERE KeyId = ?", {key}), 1);
        } else {
            EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks WHERE KeyId = ?", {key}), 0);
            EXPECT_FALSE(pick(key));
        }
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(, ServerRestarted, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
