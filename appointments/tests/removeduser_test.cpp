// Every road that stores an appointment for a user, while another desktop removes that user
// between the window's opening and its save: nothing is stored for the removed user, the
// user is told ("Diary User Removed") and the window stays with what was typed. A user whose
// name differs from the removed one by an accent (added meanwhile: the back ends take "Bjorn"
// and "Bjørn" for one name) or by a digit is not taken for it.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "customise/frmdiaryoptions.h"
#include "diary/diarypage.h"
#include "mainwindow/modmenusandtools.h"

#include <QTest>

using namespace qvtest;

namespace {

const QString Bjorn = QStringLiteral("Bjørn");
const QString BjornPlain = QStringLiteral("Bjorn");
const QString Room1 = QStringLiteral("Room 1");
const QString Room12 = QStringLiteral("Room 12");
const QString Typed = QStringLiteral("Ó Súilleabháin & Søn's visit");

class RemovedUser : public AppointmentEnv {
protected:
    RemovedUser() : AppointmentEnv({Bjorn, Room1, Room12}) {}

    // The users afresh: Anna, Bob, Bjørn, Room 1 and Room 12.
    void resetUsers() const
    {
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({"Bob", Bjorn, Room1, Room12});
    }
    // Another desktop removes the user as the Customise window does, and adds another in
    // the same breath when added is given.
    void removeUser(const QString& who, const QString& added = QString()) const
    {
        const adodb::WriteOffTheSaveRoad other("another desktop's write");
        adodb::Connection cn = connect();
        adodb::Transaction t(cn);
        cn.execute("DELETE FROM DiaryUsers WHERE Who = ?", {who});
        if (!added.isEmpty())
            cn.execute("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {added, vb::Now()});
        t.commit();
    }
    int columnOf(const QString& who)
    {
        for (int c = 1; c <= view().ColumnCount(); ++c)
            if (view().ColumnCaption(c) == who)
                return c;
        return 0;
    }
    // The rows holding the typed text, as "Who Date".
    QStringList typedRows() const
    {
        return rows("Detail = ?", {Typed});
    }
};

// Saved for `who` while another desktop removes `removed` (and adds `added` in the same
// breath): stored only when who is not the one removed.
struct Removal {
    QString who;
    QString removed;
    QString added;
};
const Removal Removals[] = {{Bjorn, Bjorn, QString()}, {Bjorn, Bjorn, BjornPlain}, {Room1, Room12, QString()}};

void choose(QDialog& d, const QStringList& users)
{
    auto* list = d.findChild<QListWidget*>("lstUser");
    ASSERT_NE(list, nullptr);
    for (int r = 0; r < list->count(); ++r) {
        const bool on = users.contains(list->item(r)->text());
        if (list->selectionMode() == QAbstractItemView::SingleSelection) {
            if (on)
                list->setCurrentRow(r);
        } else {
            list->item(r)->setSelected(on);
        }
    }
}

// A window that stores an appointment for a chosen user: how it is opened, what is set
// before its save (the user chosen), and the answers to its questions.
struct Road {
    const char* name;
    const char* dialog;
    std::function<void(RemovedUser&)> open;
    std::function<void(QDialog&, const QString& who)> fill;
    QList<int> answers;
};

TEST_P(RemovedUser, AnAppointmentForAUserRemovedMeanwhileIsNotStoredAndTheWindowKeepsWhatWasTyped)
{
    const auto typeText = [](QDialog& d) { d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(Typed); };
    const auto byUser = [&](QDialog& d, const QString& who) {
        typeText(d);
        choose(d, {who});
    };
    const auto item = [](const char* key) {
        return [key](RemovedUser&) {
            vb::DayView& v = *frmCompanies::instance().ctAppt;
            emit v.AppDblClick(v.FindItem(key));
        };
    };
    const Road roads[] = {
        {"new single", "frmSingleAppt", [](RemovedUser&) { qv::ShowSingle(); }, byUser, {}},
        {"new all day", "frmAllDay", [](RemovedUser&) { qv::ShowAllDay(); }, byUser, {}},
        {"new repeating", "frmRepeatAppt", [](RemovedUser&) { qv::ShowRepeating(); },
         [&](QDialog& d, const QString& who) {
             d.findChild<vb::DatePicker*>("dtpRepeatEnd")->setDate(Monday.addDays(21));
             byUser(d, who);
         },
         {}},
        {"new meeting", "frmMeeting", [](RemovedUser&) { qv::ShowMeeting(); },
         [&](QDialog& d, const QString& who) {
             typeText(d);
             choose(d, {"Anna", who});
         },
         {}},
        {"View/Edit, given to the user", "frmSingleAppt", item("K1"), byUser, {}},
        {"View/Edit All Day, given to the user", "frmAllDay", item("A1"), byUser, {}},
        {"opened by its key (a search), given to the user", "frmSingleAppt",
         [](RemovedUser&) { qv::ShowAppointmentByKey("K1", false); }, byUser, {}},
        {"opened by its key, all day, given to the user", "frmAllDay",
         [](RemovedUser&) { qv::ShowAppointmentByKey("A1", true); }, byUser, {}},
        {"View/Edit of a series, the rest given to the user", "frmSingleAppt", item("W0"), byUser, {vb::vbYes}},
        {"View/Edit Meeting, the user added", "frmMeeting", item("M1"),
         [&](QDialog& d, const QString& who) {
             typeText(d);
             choose(d, {"Anna", "Bob", who});
         },
         {vb::vbOK}},
    };
    for (const Road& road : roads) {
        for (const Removal& u : Removals) {
            SCOPED_TRACE(std::string(road.name) + ", saved for " + u.who.toStdString() + ", " + u.removed.toStdString()
                         + " removed" + (u.added.isEmpty() ? "" : ", " + u.added.toStdString() + " added"));
            exec("DELETE FROM Diary");
            exec("DELETE FROM Reminders");
            resetUsers();
            addAppt("K1", "Anna", Monday, 600, 660, "Mine");
            addAppt("A1", "Anna", Monday, 0, 1440, "Mine all day", QString(), true);
            for (int week = 0; week < 3; ++week)
                addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 720, 780, "Team", "Anna4-1");
            addAppt("M1", "Anna", Monday, 840, 900, "Plan", "Anna7-u");
            addAppt("M2", "Bob", Monday, 840, 900, "Plan", "Anna7-u");
            openDiary();
            const QStringList before = rows("Who <> ?", {u.removed});

            ModalScript dialogs;
            MsgBoxScript boxes(road.answers);
            bool stayed = false;
            QString kept;
            dialogs.expect(road.dialog, [&](QDialog& d) {
                road.fill(d, u.who);
                removeUser(u.removed, u.added);
                d.findChild<QPushButton*>("cmdCreate")->click();
                stayed = d.isVisible();
                kept = d.findChild<QPlainTextEdit*>("txtDetails")->toPlainText();
                if (stayed)
                    d.reject();
            });
            road.open(*this);
            ASSERT_EQ(dialogs.shown(), QStringList{road.dialog});
            if (u.who != u.removed) {
                EXPECT_EQ(titles(boxes.shown()).count("Diary User Removed"), 0) << titles(boxes.shown()).join(", ").toStdString();
                EXPECT_FALSE(stayed);
                EXPECT_EQ(rows("Who = ? AND Detail = ?", {u.who, Typed}).isEmpty(), false) << rows().join('\n').toStdString();
                continue;
            }
            EXPECT_EQ(titles(boxes.shown()).count("Diary User Removed"), 1) << titles(boxes.shown()).join(", ").toStdString();
            const QString told = boxes.shown().value(titles(boxes.shown()).indexOf("Diary User Removed")).prompt;
            EXPECT_TRUE(told.startsWith("The appointment \"" + Typed + "\" on ")) << told.toStdString();
            EXPECT_TRUE(told.contains(" was made for " + u.who + ", who is no longer a diary user:\r\n"
                                      "the name has been removed since.\r\n\r\nIt has not been saved"))
                << told.toStdString();
            EXPECT_TRUE(stayed);
            EXPECT_EQ(kept, Typed);
            // Nothing written: not for the removed user, and no other row changed.
            EXPECT_EQ(rows("Who = ?", {u.removed}), QStringList{});
            EXPECT_EQ(rows("Who <> ?", {u.removed}), before);
            // The day shows nothing for the user, typed or otherwise.
            for (int i = 1; i <= view().ItemCount(); ++i)
                EXPECT_NE(view().ItemText(i), Typed);
        }
    }
}

// A save finds the user listed once for all its rows, and the next save looks again: a series
// (or a single appointment) is stored for Bjørn, another desktop removes Bjørn while a second
// window for him is open, and that window's save is refused.
TEST_P(RemovedUser, AUserFoundListedByOneSaveIsLookedForAgainByTheNext)
{
    struct Again {
        const char* name;
        const char* dialog;
        std::function<void()> open;
        std::function<void(QDialog&)> fill;
    };
    const Again roads[] = {
        {"new repeating", "frmRepeatAppt", [] { qv::ShowRepeating(); },
         [](QDialog& d) { d.findChild<vb::DatePicker*>("dtpRepeatEnd")->setDate(Monday.addDays(21)); }},
        {"new single", "frmSingleAppt", [] { qv::ShowSingle(); }, [](QDialog&) {}},
    };
    for (const Again& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        resetUsers();
        openDiary();
        const auto save = [&](const QString& text, bool removeFirst) {
            ModalScript dialogs;
            bool stayed = false;
            dialogs.expect(road.dialog, [&](QDialog& d) {
                road.fill(d);
                d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(text);
                choose(d, {Bjorn});
                if (removeFirst)
                    removeUser(Bjorn);
                d.findChild<QPushButton*>("cmdCreate")->click();
                stayed = d.isVisible();
                if (stayed)
                    d.reject();
            });
            road.open();
            EXPECT_EQ(dialogs.shown(), QStringList{road.dialog});
            return !stayed;
        };
        MsgBoxScript boxes;
        EXPECT_TRUE(save("First", false));
        const QStringList first = rows("Who = ?", {Bjorn});
        EXPECT_FALSE(first.isEmpty());
        EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        EXPECT_FALSE(save(Typed, true));
        EXPECT_EQ(titles(boxes.shown()), QStringList{"Diary User Removed"});
        EXPECT_EQ(typedRows(), QStringList{});
        EXPECT_EQ(rows("Who = ?", {Bjorn}), first);
    }
}

// A paste into the column of a user another desktop removed after the day was shown.
TEST_P(RemovedUser, APasteForAUserRemovedMeanwhileIsNotStored)
{
    for (const auto& [who, removed, added] : Removals) {
        SCOPED_TRACE((who + ", " + removed + " removed, " + added + " added").toStdString());
        exec("DELETE FROM Diary");
        resetUsers();
        addAppt("K1", "Anna", Monday, 600, 660, Typed);
        vb::DayView& v = openDiary();
        v.setSelectedItem(v.FindItem("K1"));
        qv::gintSelectedAppt = v.FindItem("K1");
        qv::RunMenuChoice("miCopyAppt", 7);
        v.setSelectedColumn(columnOf(who));
        removeUser(removed, added);
        MsgBoxScript boxes({vb::vbYes});
        qv::RunMenuChoice("miPasteAppt", 7);
        EXPECT_EQ(boxes.shown().value(0).title, "Confirm Paste Appointment");
        EXPECT_EQ(boxes.shown().value(0).prompt,
                  "You are pasting an appointment for " + who + ". This appointment was created for Anna. Are you sure?");
        if (who != removed) {
            EXPECT_EQ(boxes.count(), 1) << titles(boxes.shown()).join(", ").toStdString();
            EXPECT_EQ(rows("Who = ?", {who}).size(), 1);
            continue;
        }
        ASSERT_EQ(titles(boxes.shown()), (QStringList{"Confirm Paste Appointment", "Diary User Removed"}));
        EXPECT_TRUE(boxes.last().prompt.contains(" at 10:00 was made for " + who + ", who is no longer a diary user"))
            << boxes.last().prompt.toStdString();
        EXPECT_EQ(rows("Who = ?", {removed}), QStringList{});
        EXPECT_EQ(rows().size(), 1);
        EXPECT_EQ(v.ItemCount(), 1);
    }
}

// Change User, and the name the data file's Close adopts, choose a current user only while
// the name is a diary user.
TEST_P(RemovedUser, ChangeUserToAUserRemovedMeanwhileKeepsTheCurrentUser)
{
    for (const auto& [who, removed, added] : Removals) {
        SCOPED_TRACE((who + ", " + removed + " removed, " + added + " added").toStdString());
        resetUsers();
        qv::gstrCurrentUser = "Anna";
        setUser("DiaryUser", "Anna");
        openDiary();
        frmDiaryOptions d;
        d.selectPage(1);
        auto* list = d.findChild<QListWidget*>("ctUser");
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(who, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 1);
        focusOn(list);
        list->setCurrentItem(found.first());
        removeUser(removed, added);
        MsgBoxScript boxes({vb::vbYes});
        d.findChild<QPushButton*>("cmdEdit")->click();
        const QString shown = d.findChild<QLabel*>("lblCurrentUser")->text();
        if (who != removed) {
            EXPECT_EQ(titles(boxes.shown()), (QStringList{"Confirm Change User", "User Changed"}));
            EXPECT_EQ(qv::gstrCurrentUser, who);
            EXPECT_EQ(user("DiaryUser"), who);
            continue;
        }
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Confirm Change User", "Diary User Removed"}));
        EXPECT_EQ(boxes.last().prompt, who + " is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                                             "The current user is still Anna.");
        EXPECT_EQ(shown, "Anna");
        EXPECT_EQ(qv::gstrCurrentUser, "Anna");
        EXPECT_EQ(user("DiaryUser"), "Anna");
        // The list shows the users as they stand now.
        EXPECT_TRUE(list->findItems(who, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty());
    }
}

// New Task and Edit Task, the task given to a user another desktop removes while the window
// is open: nothing is stored for the user, the user is told, and the window stays with what
// was typed.
TEST_P(RemovedUser, ATaskForAUserRemovedMeanwhileIsNotStoredAndTheWindowKeepsWhatWasTyped)
{
    // The stored tasks as "key|who|item".
    const auto tasks = [this] {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT KeyId, Who, Item FROM Tasks ORDER BY KeyId", adodb::LockType::ReadOnly);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields(0).value().toString() + "|" + rs.fields(1).value().toString() + "|"
                    + rs.fields(2).value().toString();
        return out;
    };
    const struct {
        const char* name;
        bool edit;
    } roads[] = {{"New Task", false}, {"Edit Task, given to the user", true}};
    for (const auto& road : roads) {
        for (const Removal& u : Removals) {
            SCOPED_TRACE(std::string(road.name) + ", saved for " + u.who.toStdString() + ", " + u.removed.toStdString()
                         + " removed" + (u.added.isEmpty() ? "" : ", " + u.added.toStdString() + " added"));
            exec("DELETE FROM Tasks");
            resetUsers();
            exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, Completed, Agreed) VALUES ('T1', 'Anna', 'Mine', "
                 "'1-High', '0', '0')");
            openDiary();
            qv::gintDisplayOptions = 1;
            qv::LoadTasks();
            vb::GridList& list = *frmCompanies::instance().ctTasks;
            const QStringList before = tasks();

            ModalScript dialogs;
            MsgBoxScript boxes;
            bool stayed = false;
            QString kept;
            dialogs.expect("frmNewTask", [&](QDialog& d) {
                d.findChild<QLineEdit*>("txtItem")->setText(Typed);
                auto* users = d.findChild<QListWidget*>("lstUser");
                const auto found = users->findItems(u.who, Qt::MatchExactly | Qt::MatchCaseSensitive);
                ASSERT_EQ(found.size(), 1);
                users->setCurrentItem(found.first());
                removeUser(u.removed, u.added);
                d.findChild<QPushButton*>("cmdSave")->click();
                stayed = d.isVisible();
                kept = d.findChild<QLineEdit*>("txtItem")->text();
                if (stayed)
                    d.reject();
            });
            if (road.edit) {
                list.setSelectedRow(0);
                emit list.DblClick();
            } else {
                qv::CreateTask();
            }
            ASSERT_EQ(dialogs.shown(), QStringList{"frmNewTask"});
            if (u.who != u.removed) {
                EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
                EXPECT_FALSE(stayed);
                EXPECT_EQ(tasks().filter("|" + u.who + "|" + Typed).size(), 1) << tasks().join('\n').toStdString();
                continue;
            }
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Diary User Removed"});
            EXPECT_EQ(boxes.last().prompt, "The task \"" + Typed + "\" was made for " + u.who
                                                + ", who is no longer a diary user:\r\nthe name has been removed since."
                                                  "\r\n\r\nIt has not been saved.\r\n\r\nChoose whose task it is, and "
                                                  "save it again.");
            EXPECT_TRUE(stayed);
            EXPECT_EQ(kept, Typed);
            EXPECT_EQ(tasks(), before);
        }
    }
}

// With nobody selected in the Selected Users list and the current user no longer listed, the
// first listed user is made the current user only while a diary user: one that another
// desktop removed since the list was filled is not, and the list shows the users as they
// stand.
TEST_P(RemovedUser, TheSelectedUsersListMakesAUserRemovedMeanwhileNoCurrentUser)
{
    for (const auto& [who, removed, added] : Removals) {
        SCOPED_TRACE((who + ", " + removed + " removed, " + added + " added").toStdString());
        exec("DELETE FROM DiaryUsers");
        addUsers({"Anna", who, "Zoë"});
        if (removed != who)
            addUsers({removed});
        qv::gstrCurrentUser = "Anna";
        setUser("DiaryUser", "Anna");
        setUser("UserList", "Anna;Zoë");
        openDiaryPage(2, Monday, FirstColumn | EmptyItems);
        // Another desktop removed Anna, and the list was filled again since.
        exec("DELETE FROM DiaryUsers WHERE Who = 'Anna'");
        ASSERT_TRUE(qv::FillSelectedList());
        QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
        ASSERT_EQ(list.item(0)->text(), who);
        removeUser(removed, added);
        // Zoë, the one selected, clicked off.
        const auto zoe = list.findItems("Zoë", Qt::MatchExactly);
        ASSERT_EQ(zoe.size(), 1);
        ASSERT_TRUE(zoe.first()->isSelected());
        MsgBoxScript boxes;
        list.scrollToItem(zoe.first());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(zoe.first()).center());
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.shown().first().prompt,
                  "You must have at least one name selected. The first user will be selected.");
        if (who != removed) {
            EXPECT_EQ(titles(boxes.shown()), (QStringList{"Selected Users", "User Changed"}));
            EXPECT_EQ(qv::gstrCurrentUser, who);
            EXPECT_EQ(user("DiaryUser"), who);
            continue;
        }
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Selected Users", "Diary User Removed"}));
        EXPECT_EQ(boxes.last().prompt, who + " is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                                             "The current user is still Anna.");
        EXPECT_EQ(qv::gstrCurrentUser, "Anna");
        EXPECT_EQ(user("DiaryUser"), "Anna");
        // The list shows the users as they stand now.
        QStringList listed;
        for (int i = 0; i < list.count(); ++i)
            listed << list.item(i)->text();
        EXPECT_FALSE(listed.contains(who)) << listed.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RemovedUser, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
