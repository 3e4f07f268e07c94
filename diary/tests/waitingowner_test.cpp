// An appointment typed in another user's column, and another user's appointment changed in
// place, whose saves were refused, wait in the day view. Whichever window's save stores them
// next, each is stored for the user of its own column, under no other save's series and no
// contact's key, while that window's own appointment goes to the user and series it chose.
// In the view of several days a changed row keeps its own user. A change of the diary users
// in Customise saves what waits first, or stops and keeps it. A waiting item keeps its user by
// name whatever users other desktops add or remove, and an appointment given to another user,
// on any road, takes its alarm along.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "testsupport/dialogscript.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"

#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <optional>

using namespace qvtest;

namespace {

const QString Bjorn = QStringLiteral("Bjørn & Søn");
const QString Lucja = QStringLiteral("Łucja");
const QString Typed = QStringLiteral("Ångström & Søn's");
const QString Changed = QStringLiteral("Stored, changed in place");
const QString Own = QStringLiteral("Łódź & Co");

class WaitingOwner : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({Bjorn, Lucja});
        setUser("DiaryView", "1");
    }

    // The diary page on Monday, in the stored view length, from the first column.
    vb::DayView& open(int display) { return openDiaryPage(display, Monday, FirstColumn); }
    int columnOf(const QString& who)
    {
        for (int c = 1; c <= view().ColumnCount(); ++c)
            if (view().ColumnCaption(c) == who)
                return c;
        ADD_FAILURE() << "no column of " << who.toStdString();
        return 1;
    }
    // Replaces the text of the item of key in place (F2, the old text selected, typed over).
    void retype(const QString& key, const QString& text)
    {
        vb::DayView& v = view();
        ASSERT_GT(v.FindItem(key), 0);
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(key)).center());
        QTest::keyClick(&v, Qt::Key_F2);
        ASSERT_NE(v.Editor(), nullptr);
        QTest::keyClick(v.Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(v.Editor(), text);
        QTest::keyClick(v.Editor(), Qt::Key_Return);
    }
    // "Who | RepeatId | KeyId" of each row with the detail, in key order.
    QStringList rowsOf(const QString& detail) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT Who, RepeatId, KeyId FROM Diary WHERE Detail = ? ORDER BY KeyId",
                                               adodb::LockType::ReadOnly, {detail});
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields(0).value().toString() + " | " + rs.fields(1).value().toString() + " | "
                    + rs.fields(2).value().toString();
        return out;
    }
    // The contact of the company page's contacts list, selected, as the contact entries
    // of the Appointments menu take it.
    void selectContact()
    {
        vb::GridList& contacts = *frmCompanies::instance().ctContacts;
        const int row = contacts.AddRow("x;Ms Di Vine;");
        contacts.setRowData(row, "42#@#@#");
        contacts.setSelectedRow(row);
    }
    // Chooses exactly these users in a dialog's user list, as clicks do.
    static void choose(QDialog& d, const QStringList& users)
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
    static void details(QDialog& d, const QString& text)
    {
        d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(text);
    }
    static void create(QDialog& d)
    {
        d.findChild<QPushButton*>("cmdCreate")->click();
        if (d.isVisible()) {
            ADD_FAILURE() << d.objectName().toStdString() << " stayed open";
            d.reject();
        }
    }
};

TEST_P(WaitingOwner, EveryWindowsSaveStoresTheWaitingItemsForTheirOwnColumnsUserAndItsOwnForItsChoice)
{
    const struct Road {
        const char* name;
        std::function<void()> take;   // the window opened from its menu, filled and saved
        QString ownDetail;            // the Detail of the window's own rows
        QStringList ownWho;           // their users, in key order
        bool series;                  // they share a series of their own
        QString ownPrefix;            // their keys start with it
        bool storesWaiting;           // its save stores what waits
    } roads[] = {
        {"New Single",
         [] {
             ModalScript dialogs;
             dialogs.expect("frmSingleAppt", [](QDialog& d) {
                 choose(d, {Lucja});
                 details(d, Own);
                 create(d);
             });
             qv::RunMenuChoice("miNewSingle", 7);
         },
         Own, {Lucja}, false, Lucja, true},
        {"New All Day, for a contact",
         [this] {
             selectContact();
             ModalScript dialogs;
             dialogs.expect("frmAllDay", [](QDialog& d) {
                 choose(d, {Lucja});
                 details(d, Own);
                 create(d);
             });
             qv::RunMenuChoice("miNewAllDayThis", 7);
         },
         Own, {Lucja}, false, "42ZZZ" + Lucja, true},
        {"New Repeating, for a contact",
         [this] {
             selectContact();
             ModalScript dialogs;
             dialogs.expect("frmRepeatAppt", [](QDialog& d) {
                 choose(d, {Lucja});
                 details(d, Own);
                 d.findChild<QRadioButton*>("optInterval(0)")->click();
                 d.findChild<QDateEdit*>("dtpRepeatEnd")->setDate(Monday.addDays(14));
                 create(d);
             });
             qv::RunMenuChoice("miNewRepeatingThis", 7);
         },
         Own, {Lucja, Lucja, Lucja}, true, "42ZZZ" + Lucja, true},
        {"New Meeting",
         [] {
             ModalScript dialogs;
             dialogs.expect("frmMeeting", [](QDialog& d) {
                 choose(d, {"Anna", Lucja});
                 details(d, Own);
                 create(d);
             });
             qv::RunMenuChoice("miNewMeeting", 7);
         },
         Own, {"Anna", Lucja}, true, QString(), true},
        {"Add Task",
         [] {
             ModalScript dialogs;
             dialogs.expect("frmNewTask", [](QDialog& d) {
                 choose(d, {Lucja});
                 d.findChild<QLineEdit*>("txtItem")->setText(Own);
                 d.findChild<QPushButton*>("cmdSave")->click();
             });
             qv::RunMenuChoice("miAddTask", 7);
         },
         Own, {}, false, QString(), false},
        {"Import from a calendar file",
         [this] { importCalendarFile([] { qv::RunMenuChoice("miImportfromOutlook", 7); }); },
         "Board ", {"Anna"}, false, QString(), true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Tasks");
        addAppt("B1", Bjorn, Monday, 540, 600, "Stored");
        addAppt("A1", "Anna", Monday, 900, 960, "Given");
        addAlarm("A1", 885, Monday, "Anna");
        vb::DayView& v = open(1);
        const int bjorns = columnOf(Bjorn);
        {
            // Another desktop's long read refuses the three saves: all wait. Anna's
            // appointment is given to Bjørn & Søn on the way.
            LongRead colleague(dataFile);
            MsgBoxScript boxes({vb::vbOK, vb::vbOK, vb::vbYes});
            typeInPlace(bjorns, 720, Typed);
            retype("B1", Changed);
            drag(v.FindItem("A1"), v.SlotRect(bjorns, 900));
            ASSERT_EQ(told(boxes, "Data File Busy"), 3);
            ASSERT_EQ(qv::diary::PendingKeys().size(), 3);
        }
        ASSERT_EQ(v.ItemColumn(v.FindItem("B1")), bjorns);
        {
            MsgBoxScript boxes;
            road.take();
            EXPECT_EQ(told(boxes, "Data File Busy"), 0);
        }
        EXPECT_EQ(qv::diary::PendingKeys().size(), road.storesWaiting ? 0 : 3);
        // Leaving the day stores what still waits, with no window open.
        frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(1));
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
        // The appointment given away is Bjørn & Søn's, and so is its alarm.
        EXPECT_EQ(rowsOf("Given"), QStringList{Bjorn + " |  | A1"});
        EXPECT_EQ(alarm("A1", "Who"), Bjorn);
        EXPECT_EQ(alarm("A1", "Time"), "885");

        // The typed item: Bjørn's, of no series, under no contact's key.
        const QStringList typed = rowsOf(Typed);
        ASSERT_EQ(typed.size(), 1) << typed.join('\n').toStdString();
        EXPECT_TRUE(typed[0].startsWith(Bjorn + " |  | ")) << typed[0].toStdString();
        EXPECT_FALSE(typed[0].section(" | ", 2).startsWith("42ZZZ")) << typed[0].toStdString();
        // The changed row keeps its own user, series and key.
        EXPECT_EQ(rowsOf(Changed), QStringList{Bjorn + " |  | B1"});
        EXPECT_TRUE(rowsOf("Stored").isEmpty());

        // The window's own rows: its users, its series alone, its contact's keys.
        const QStringList own = rowsOf(road.ownDetail);
        QStringList who;
        QSet<QString> series;
        for (const QString& row : own) {
            who << row.section(" | ", 0, 0);
            series << row.section(" | ", 1, 1);
            EXPECT_TRUE(row.section(" | ", 2).startsWith(road.ownPrefix)) << row.toStdString();
        }
        who.sort();
        EXPECT_EQ(who, road.ownWho);
        if (road.series) {
            ASSERT_EQ(series.size(), 1);
            EXPECT_FALSE(series.values()[0].isEmpty());
            EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE RepeatId = ?", {series.values()[0]}), own.size());
        } else if (!own.isEmpty()) {
            EXPECT_EQ(series, QSet<QString>{QString()});
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 3 + own.size());
        if (road.ownWho.isEmpty())
            EXPECT_EQ(column("SELECT Who FROM Tasks WHERE Item = ?", {Own}), QStringList{Lucja});
    }
}

// In the view of several days the columns are days: a row of a selected user changed there
// keeps its own user, and one typed there is the current user's.
TEST_P(WaitingOwner, InTheViewOfSeveralDaysAChangedRowKeepsItsOwnUser)
{
    addAppt("B1", Bjorn, Monday, 540, 600, "Stored");
    addAppt("L1", Lucja, Monday.addDays(1), 540, 600, "Stored");
    setUser("DiaryView", "5");
    setUser("UserList", Lucja + ";Anna;" + Bjorn);
    vb::DayView& v = open(2);
    ASSERT_TRUE(v.MultiDay());
    ASSERT_GT(v.FindItem("B1"), 0);
    MsgBoxScript boxes;
    retype("B1", Changed);
    retype("L1", Changed + "!");
    typeInPlace(2, 720, Typed);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(rowsOf(Changed), QStringList{Bjorn + " |  | B1"});
    EXPECT_EQ(rowsOf(Changed + "!"), QStringList{Lucja + " |  | L1"});
    EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), "Anna");
}

// Deleting a diary user renumbers the day's columns, and Change User changes whose diary the
// view of several days is: what waits is saved first, for its own user, or the change stops
// and it still waits.
TEST_P(WaitingOwner, ACustomiseChangeOfTheDiaryUsersSavesWhatWaitsFirstOrStops)
{
    const auto list = [](QDialog& d) { return d.findChild<QListWidget*>("ctUser"); };
    const auto select = [&](QDialog& d, const QString& name) {
        list(d)->setCurrentItem(list(d)->findItems(name, Qt::MatchExactly).value(0));
        focusOn(list(d));
    };
    const auto listed = [&](QDialog& d, const QString& name) { return !list(d)->findItems(name, Qt::MatchExactly).isEmpty(); };
    const struct Case {
        const char* name;
        int display;
        bool fiveDays;
        QString owner;                          // whose column the items wait in
        const char* button;                     // pressed with that user chosen in the list
        QString chosen;
        QList<int> answers;                     // the questions before the change
        std::function<bool(QDialog&)> changed;  // the change was made
    } cases[] = {
        {"Delete Bjørn & Søn", 1, false, Lucja, "cmdDelete", Bjorn, {vb::vbYes, vb::vbOK, vb::vbOK},
         [&](QDialog& d) {
             return count("SELECT COUNT(*) FROM DiaryUsers WHERE Who = ?", {Bjorn}) == 0 && !listed(d, Bjorn)
                 && count("SELECT COUNT(*) FROM Diary WHERE Who = ?", {Bjorn}) == 0;
         }},
        {"Change User to Łucja, five days", 0, true, "Anna", "cmdEdit", Lucja, {vb::vbYes},
         [&](QDialog& d) {
             return qv::gstrCurrentUser == Lucja && d.findChild<QLabel*>("lblCurrentUser")->text() == Lucja;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Bjorn, Lucja});
        addAppt("B1", Bjorn, Monday, 540, 600, "Stored");
        addAppt("O1", c.owner, Monday, 540, 600, "Stored");
        vb::DayView& v = open(c.display);
        if (c.fiveDays)
            qv::RunMenuChoice("miB5Day", 7);
        ASSERT_EQ(v.MultiDay(), c.fiveDays);
        {
            LongRead colleague(dataFile);
            MsgBoxScript boxes;
            typeInPlace(c.fiveDays ? 1 : columnOf(c.owner), 720, Typed);
            retype("O1", Changed);
            ASSERT_EQ(told(boxes, "Data File Busy"), 2);
        }
        ModalScript dialogs;
        dialogs.expect("frmDiaryOptions", [&](QDialog& d) {
            d.findChild<QTabWidget*>("tabOptions")->setCurrentIndex(1);
            {
                // While another desktop's read lasts, the change stops and the items wait.
                LongRead colleague(dataFile);
                MsgBoxScript boxes(c.answers);
                select(d, c.chosen);
                d.findChild<QPushButton*>(c.button)->click();
                EXPECT_EQ(told(boxes, "Data File Busy"), 1);
                EXPECT_FALSE(c.changed(d));
                EXPECT_EQ(qv::gstrCurrentUser, "Anna");
                EXPECT_TRUE(listed(d, Bjorn));
                EXPECT_EQ(count("SELECT COUNT(*) FROM DiaryUsers"), 3);
                EXPECT_EQ(qv::diary::PendingKeys().size(), 2);
            }
            {
                // Then they are stored, each for its own user, before the change is made.
                MsgBoxScript boxes(c.answers);
                select(d, c.chosen);
                d.findChild<QPushButton*>(c.button)->click();
                EXPECT_EQ(told(boxes, "Data File Busy"), 0);
                EXPECT_TRUE(c.changed(d));
                EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
                EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), c.owner);
                EXPECT_EQ(rowsOf(Changed), QStringList{c.owner + " |  | O1"});
            }
            MsgBoxScript boxes;
            d.findChild<QPushButton*>("cmdClose")->click();
            if (d.isVisible())
                d.reject();
        });
        qv::RunMenuChoice("miOptions", 7);
        EXPECT_EQ(dialogs.shown(), QStringList{"frmDiaryOptions"});
        EXPECT_EQ(rowsOf(Typed).size(), 1);
        EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), c.owner);
        EXPECT_EQ(rowsOf(Changed), QStringList{c.owner + " |  | O1"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), c.owner == Lucja ? 2 : 3);
        qv::gstrCurrentUser = "Anna";
    }
}

// A Customise window whose list of users another desktop's long save kept out still knows
// the current user and closes: what waits is saved at its close, or it stays open until
// that can be done.
TEST_P(WaitingOwner, ACustomiseWindowOpenedWhileAnotherDesktopSavesClosesOnceWhatWaitsIsSaved)
{
    open(1);
    std::optional<LongSave> colleague(std::in_place, dataFile);
    MsgBoxScript boxes;
    typeInPlace(columnOf(Lucja), 720, Typed);
    ASSERT_EQ(told(boxes, "Data File Busy"), 1);
    ModalScript dialogs;
    dialogs.expect("frmDiaryOptions", [&](QDialog& d) {
        d.findChild<QTabWidget*>("tabOptions")->setCurrentIndex(1);
        EXPECT_GE(told(boxes, "Data File Busy"), 2);   // the list could not be read
        EXPECT_EQ(d.findChild<QLabel*>("lblCurrentUser")->text(), "Anna");
        const int before = boxes.count();
        d.findChild<QPushButton*>("cmdClose")->click();
        ASSERT_EQ(boxes.count(), before + 1);
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(qv::diary::PendingKeys().size(), 1);
        colleague.reset();
        d.findChild<QPushButton*>("cmdClose")->click();
        EXPECT_EQ(boxes.count(), before + 1) << boxes.last().title.toStdString();
        if (d.isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            d.reject();
        }
    });
    qv::RunMenuChoice("miOptions", 7);
    EXPECT_EQ(dialogs.shown(), QStringList{"frmDiaryOptions"});
    EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
    EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), Lucja);
}

// The same owner on either back end, while other desktops add and remove diary users, and the
// alarms that follow appointments given to another user.
class OwnerByName : public WaitingOwner {
protected:
    void TearDown() override
    {
        colleagueDone();
        WaitingOwner::TearDown();
    }
    // Another desktop's long save, until colleagueDone: every save here is refused meanwhile
    // ("Data File Busy") and what was changed waits.
    void colleagueSaves()
    {
        if (onServer())
            serverSave.emplace(connect(), "UPDATE Diary SET DTG = DTG");
        else
            fileRead.emplace(dataFile);
    }
    void colleagueDone()
    {
        fileRead.reset();
        serverSave.reset();
    }
    // The item showing text (0 when none).
    int itemOf(const QString& text)
    {
        for (int i = 1; i <= view().ItemCount(); ++i)
            if (view().ItemText(i) == text)
                return i;
        return 0;
    }
    // "Who | its alarm's Who | its alarm's Time" of every appointment.
    QStringList owners() const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT d.Who, r.Who, r.Time FROM Diary d LEFT JOIN Reminders r "
                                               "ON r.KeyId = d.KeyId",
                                               adodb::LockType::ReadOnly);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields(0).value().toString() + " | " + rs.fields(1).value().toString() + " | "
                    + rs.fields(2).value().toString().trimmed();
        return out;
    }
    void importWithAlarm()
    {
        importCalendarFile([] { qv::RunMenuChoice("miImportfromOutlook", 7); }, true);
    }

    std::optional<LongRead> fileRead;
    std::optional<LongSave> serverSave;
};

// Items wait in the view while another desktop saves; meanwhile another desktop adds a diary
// user (the columns move along) or removes one. Whichever road reads the day again (Refresh,
// or a View/Edit window's save that meets another desktop's change), each waiting item goes
// back to its own user's column and is stored for that user; an item whose user was removed
// is kept, unsaved and given to nobody else, and the user is told.
TEST_P(OwnerByName, AWaitingItemIsStoredForItsUserByNameWhicheverUsersOtherDesktopsAddOrRemove)
{
    const QString Berit = QStringLiteral("Berit");
    const auto addBerit = [&] { exec("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {Berit, QDateTime(Monday, QTime(10, 1))}); };
    const auto removeBjorn = [&] { exec("DELETE FROM DiaryUsers WHERE Who = ?", {Bjorn}); };
    const auto refresh = [] { qv::RunMenuChoice("miBRefresh", 7); };
    const auto dialogSave = [this] {
        ModalScript dialogs;
        dialogs.expect("frmSingleAppt", [](QDialog& d) { create(d); });
        vb::DayView& v = view();
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("C1")).center());
        EXPECT_EQ(dialogs.shown(), QStringList{"frmSingleAppt"});
    };
    const struct Case {
        const char* name;
        QString typedIn;                    // the user whose column it is typed in
        std::function<void()> otherDesktop;
        std::function<void()> road;         // meets the other desktop's change of another row
        QString storedFor;                  // empty: kept, not stored
    } cases[] = {
        {"Berit added, Refresh", Bjorn, addBerit, refresh, Bjorn},
        {"Berit added, the View/Edit window's save", Bjorn, addBerit, dialogSave, Bjorn},
        {"Bjørn & Søn removed, typed in Łucja's column, Refresh", Lucja, removeBjorn, refresh, Lucja},
        {"Bjørn & Søn removed, typed in Łucja's column, the View/Edit window's save", Lucja, removeBjorn, dialogSave, Lucja},
        {"Bjørn & Søn removed, typed in his column", Bjorn, removeBjorn, refresh, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Bjorn, Lucja});
        addAppt("C1", "Anna", Monday, 540, 600, "Stored");
        vb::DayView& v = open(1);
        ASSERT_EQ(v.ColumnCount(), 3);
        {
            colleagueSaves();
            MsgBoxScript boxes;
            retype("C1", Changed);
            typeInPlace(columnOf(c.typedIn), 720, Typed);
            colleagueDone();
            ASSERT_EQ(told(boxes, "Data File Busy"), 2) << titles(boxes.shown()).join(", ").toStdString();
        }
        c.otherDesktop();
        exec("UPDATE Diary SET Detail = 'Theirs', DTG = ? WHERE KeyId = 'C1'", {QDateTime(Monday, QTime(10, 2))});

        MsgBoxScript boxes;
        c.road();
        EXPECT_GE(told(boxes, "Editing Conflict"), 1);
        EXPECT_EQ(diary("C1", "Detail"), "Theirs");
        // Leaving the day stores what still waits.
        frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(1));
        if (!c.storedFor.isEmpty()) {
            EXPECT_EQ(told(boxes, "Diary User Removed"), 0);
            EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), c.storedFor) << rowsOf(Typed).join('\n').toStdString();
            EXPECT_EQ(rowsOf(Typed).size(), 1);
            EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
            continue;
        }
        // Told, each time a save meets it; nothing stored, and it still waits, shown in the
        // current user's column, so that the day is not left.
        ASSERT_GE(told(boxes, "Diary User Removed"), 1) << titles(boxes.shown()).join(", ").toStdString();
        EXPECT_TRUE(boxes.last().prompt.startsWith("The appointment \"" + Typed + "\" on ")) << boxes.last().prompt.toStdString();
        EXPECT_TRUE(boxes.last().prompt.contains(" at 12:00 was made for " + Bjorn + ", who is no longer a diary user"))
            << boxes.last().prompt.toStdString();
        EXPECT_TRUE(rowsOf(Typed).isEmpty()) << rowsOf(Typed).join('\n').toStdString();
        EXPECT_EQ(qv::diary::PendingKeys().size(), 1);
        EXPECT_EQ(frmCompanies::instance().mvwDiary->selectedDate(), Monday);
        ASSERT_GT(itemOf(Typed), 0);
        EXPECT_EQ(v.ColumnCaption(v.ItemColumn(itemOf(Typed))), "Anna");
        // Bjørn & Søn listed again, the item goes back to his column and is his.
        addUsers({Bjorn});
        MsgBoxScript again;
        refresh();
        EXPECT_EQ(again.count(), 0) << titles(again.shown()).join(", ").toStdString();
        EXPECT_EQ(rowsOf(Typed).value(0).section(" | ", 0, 0), Bjorn) << rowsOf(Typed).join('\n').toStdString();
        ASSERT_GT(itemOf(Typed), 0);
        EXPECT_EQ(v.ColumnCaption(v.ItemColumn(itemOf(Typed))), Bjorn);
    }
}

// Whatever gives an appointment to another user gives its alarm to that user too, in the same
// save: Anna's appointment with an alarm, given to Bjørn & Søn, reminds him, not her.
TEST_P(OwnerByName, EveryRoadThatGivesAnAppointmentToAnotherUserGivesItsAlarmWithIt)
{
    enum Start { Timed, AllDay, Series, AllDaySeries, Nothing };
    const auto dialog = [this](const char* name, QList<int> answers = {}) {
        ModalScript dialogs;
        dialogs.expect(name, [](QDialog& d) {
            choose(d, {Bjorn});
            create(d);
        });
        MsgBoxScript boxes(answers);
        vb::DayView& v = view();
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
        EXPECT_EQ(dialogs.shown(), QStringList{name});
        EXPECT_EQ(boxes.count(), answers.size()) << titles(boxes.shown()).join(", ").toStdString();
    };
    // The same window opened on the stored row from the Summary page's list of today.
    const auto fromSummary = [this](const char* name) {
        ModalScript dialogs;
        dialogs.expect(name, [](QDialog& d) {
            choose(d, {Bjorn});
            create(d);
        });
        MsgBoxScript boxes;
        frmCompanies& w = frmCompanies::instance();
        w.tabPages->setCurrentPage(0);
        for (int row = 0; row < w.ctApptSum->RowCount(); ++row)
            if (w.ctApptSum->RowData(row) == "A1")
                w.ctApptSum->setSelectedRow(row);
        ASSERT_EQ(w.ctApptSum->RowData(w.ctApptSum->SelectedRow()), "A1");
        emit w.ctApptSum->DblClick();
        EXPECT_EQ(dialogs.shown(), QStringList{name});
        EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
    };
    const auto dragTo = [this](const QString& key, int minute, QList<int> answers) {
        MsgBoxScript boxes(answers);
        drag(view().FindItem(key), view().SlotRect(columnOf(Bjorn), minute));
        EXPECT_EQ(boxes.count(), answers.size()) << titles(boxes.shown()).join(", ").toStdString();
    };
    const QString B = Bjorn + " | " + Bjorn + " | ";
    const struct Road {
        const char* name;
        Start start;
        std::function<void()> give;
        QStringList owners;   // of every appointment
    } roads[] = {
        {"dragged to his column", Timed, [&] { dragTo("A1", 660, {vb::vbYes}); }, {B + "645"}},
        {"dragged to his column, an hour later", Timed, [&] { dragTo("A1", 720, {vb::vbYes}); }, {B + "705"}},
        {"dragged to his column while another desktop saves, stored by Refresh", Timed,
         [&] {
             colleagueSaves();
             dragTo("A1", 660, {vb::vbYes, vb::vbOK});
             colleagueDone();
             ASSERT_EQ(qv::diary::PendingKeys().size(), 1);
             MsgBoxScript boxes;
             qv::RunMenuChoice("miBRefresh", 7);
             EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
         },
         {B + "645"}},
        {"a series dragged to his column, from this day on", Series,
         [&] { dragTo("A1", 660, {vb::vbYes, vb::vbYes}); }, {B + "645", B + "645"}},
        {"View/Edit Appointment, his name chosen", Timed, [&] { dialog("frmSingleAppt"); }, {B + "645"}},
        {"Edit All Day Appointment, his name chosen", AllDay, [&] { dialog("frmAllDay"); }, {B + "480"}},
        {"Edit All Day Appointment from the Summary page, his name chosen", AllDay, [&] { fromSummary("frmAllDay"); },
         {B + "480"}},
        {"Edit All Day Appointment, the whole series, his name chosen", AllDaySeries,
         [&] { dialog("frmAllDay", {vb::vbYes}); }, {B + "480", B + "480"}},
        {"cut, and pasted in his column", Timed,
         [&] {
             MsgBoxScript boxes({vb::vbYes, vb::vbYes});
             vb::DayView& v = view();
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
             qv::RunMenuChoice("miCutAppt", 7);
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(columnOf(Bjorn), 660).center());
             qv::RunMenuChoice("miPasteAppt", 7);
             EXPECT_EQ(titles(boxes.shown()), (QStringList{"Quorvia", "Confirm Paste Appointment"}));
         },
         {B + "645"}},
        {"imported, dragged to his column, imported again", Nothing,
         [&] {
             {
                 MsgBoxScript boxes;
                 importWithAlarm();
             }
             ASSERT_EQ(keys().size(), 1);
             dragTo(keys()[0], 840, {vb::vbYes});
             MsgBoxScript boxes;
             importWithAlarm();
         },
         // His stays his, with his alarm: the import finds it with him, and Anna gets no
         // second copy.
         {B + "825"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        const bool allDay = road.start == AllDay || road.start == AllDaySeries;
        const bool series = road.start == Series || road.start == AllDaySeries;
        if (road.start != Nothing) {
            const int start = allDay ? 0 : 660;
            const int alarmAt = allDay ? 480 : 645;
            addAppt("A1", "Anna", Monday, start, allDay ? 1440 : 720, "Review", series ? "Anna77-1" : "", allDay);
            addAlarm("A1", alarmAt, Monday, "Anna");
            if (series) {
                addAppt("A2", "Anna", Monday.addDays(7), start, allDay ? 1440 : 720, "Review", "Anna77-1", allDay);
                addAlarm("A2", alarmAt, Monday.addDays(7), "Anna");
            }
        }
        open(1);
        road.give();
        QStringList got = owners();
        QStringList want = road.owners;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
    }
}

// Anna's stored appointment with its alarm, dragged into the column of a user another desktop
// removed after the day was shown (a single one, or a series from this day on): the move is
// refused in words that say it is Anna's, nothing is written, and it shows again where it is
// stored, waiting for nothing; so that no deletion offered or chosen after it can take Anna's
// appointment for the refused one. Refresh then finds nothing to save.
TEST_P(OwnerByName, AStoredAppointmentDraggedToAUserRemovedMeanwhileGoesBackWhereItIsStored)
{
    const struct Road {
        const char* name;
        bool series;
        QList<int> answers;
    } roads[] = {{"a single appointment", false, {vb::vbYes}}, {"a series, from this day on", true, {vb::vbYes, vb::vbYes}}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Bjorn, Lucja});
        addAppt("A1", "Anna", Monday, 660, 720, "Review", road.series ? "Anna77-1" : "");
        addAlarm("A1", 645, Monday, "Anna");
        if (road.series) {
            addAppt("A2", "Anna", Monday.addDays(7), 660, 720, "Review", "Anna77-1");
            addAlarm("A2", 645, Monday.addDays(7), "Anna");
        }
        const QStringList before = owners();
        vb::DayView& v = open(1);
        exec("DELETE FROM DiaryUsers WHERE Who = ?", {Bjorn});
        {
            MsgBoxScript boxes(road.answers);
            drag(v.FindItem("A1"), v.SlotRect(columnOf(Bjorn), 780));
            ASSERT_EQ(boxes.count(), road.answers.size() + 1) << titles(boxes.shown()).join(", ").toStdString();
            EXPECT_EQ(boxes.last().title, "Diary User Removed");
            const QString told = boxes.last().prompt;
            EXPECT_TRUE(told.startsWith("The appointment \"Review\" on ")) << told.toStdString();
            EXPECT_TRUE(told.contains(" at 11:00 is Anna's. It was moved into the column of " + Bjorn
                                      + ", who is no longer a diary user"))
                << told.toStdString();
            EXPECT_TRUE(told.endsWith("It has not been moved, and nothing of it has been saved: it is still Anna's, "
                                      "shown where it is stored."))
                << told.toStdString();
            EXPECT_FALSE(told.contains("made for")) << told.toStdString();
        }
        EXPECT_EQ(owners(), before);
        EXPECT_EQ(diary("A1", "StartTime"), "660");
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
        EXPECT_FALSE(qv::gblnApptChanged);
        const int i = v.FindItem("A1");
        ASSERT_GT(i, 0);
        EXPECT_EQ(v.ColumnCaption(v.ItemColumn(i)), "Anna");
        EXPECT_EQ(v.ItemStart(i), 660);
        MsgBoxScript boxes;
        qv::RunMenuChoice("miBRefresh", 7);
        EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        EXPECT_EQ(owners(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, WaitingOwner, ::testing::Values(adodb::Backend::File), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, OwnerByName, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
