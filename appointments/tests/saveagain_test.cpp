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
#include "platform/gridlist.h"
#include "customise/tests/ownserverenv.h"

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
        SCOPED_TRACE(r.name);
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
        SCOPED_TRACE(c.name);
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

// An appointment deleted from the day, the answer to the deletion's commit lost: with the
// server answering again at once, the deletion is looked up and done, no box; with the server
// killed and started again before it could be, the user is told and the item stays, and the
// Delete again finds it done.
TEST_P(ServerRestarted, ADeletionWhoseAnswerWasLostIsLookedUpAndDone)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the server killed" : "the server answering at once");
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
        SCOPED_TRACE(SaveAgainCases[int(how)].name);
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
