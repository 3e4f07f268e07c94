// A text typed in place into a stored appointment, a series' occurrence or a meeting, whose
// save another desktop's long save refused ("Data File Busy"), waits on the item. Whatever the
// user does next with the item (a drag that is refused, a drag while the other desktop still
// saves, a Refresh that meets a move of it that can no longer be made), the text stays on the
// item, waiting, and the next Refresh stores it once, with the move where the move was written
// or waits, and without it where it was not.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/datafault.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <optional>

using namespace qvtest;

namespace {

const QString Bjorn = QStringLiteral("Bjørn & Søn");
const QString Lucja = QStringLiteral("Łucja");
const QString Stored = QStringLiteral("Review at Łódź");
const QString Added = QStringLiteral(" typed by Ångström & Søn's");

class TypedWaits : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        setUser("DiaryView", "1");
    }
    void TearDown() override
    {
        colleagueDone();
        DiaryEnv::TearDown();
    }

    // Another desktop's long save until colleagueDone: on the data file it holds the file's
    // lock, on a server every row of the diary.
    void colleagueSaves()
    {
        if (onServer())
            colleague.emplace(connect(), "UPDATE Diary SET DTG = DTG");
        else
            colleague.emplace(dataFile);
    }
    void colleagueDone() { colleague.reset(); }
    void removeBjorn() const { exec("DELETE FROM DiaryUsers WHERE Who = ?", {Bjorn}); }

    int columnOf(const QString& who)
    {
        for (int c = 1; c <= view().ColumnCount(); ++c)
            if (view().ColumnCaption(c) == who)
                return c;
        ADD_FAILURE() << "no column of " << who.toStdString();
        return 1;
    }
    // Drags the item of key to the slot of a column at minute (or into its all-day band).
    void dragTo(const QString& key, const QString& who, int minute)
    {
        vb::DayView& v = view();
        ASSERT_GT(v.FindItem(key), 0);
        drag(v.FindItem(key), minute < 0 ? v.AllDayRect(columnOf(who)) : v.SlotRect(columnOf(who), minute));
    }
    // Clicks the item of key and types text after its own, as a user types on a selected item.
    void typeOnto(const QString& key, const QString& text)
    {
        vb::DayView& v = view();
        ASSERT_GT(v.FindItem(key), 0);
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(key)).center());
        typeAndEnter(text);
    }
    static void refresh() { qv::RunMenuChoice("miBRefresh", 7); }
    // Another desktop's long save begins, and the text typed onto the item of key meets it:
    // the item waits, told once.
    void typeWhileAColleagueSaves(const QString& key, const QString& text)
    {
        colleagueSaves();
        MsgBoxScript boxes;
        typeOnto(key, text);
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
    }

    std::optional<LongSave> colleague;
};

TEST_P(TypedWaits, ATextTypedInPlaceStaysWithItsItemThroughEveryDragAndIsStoredOnce)
{
    enum Kind { Single, Series, Meeting };
    const auto fullDay = [this] {
        addAppt("D1", "Anna", Monday, 0, 1440, "Away", "", true);
        addAppt("D2", "Anna", Monday, 0, 1440, "Training", "", true);
    };
    const struct Row {
        const char* name;
        Kind kind;
        std::function<void()> next;   // begun while the other desktop saves
        QList<int> answers;
        QStringList told;             // each title once, in order
        int start;                    // where the item is shown, then stored
        int end = 720;
        bool storedByTheAction = false;   // the action's own save stored the text, nothing waits
        QString others = "660";           // where the series' or meeting's other row is stored
    } rows[] = {
        {"a single appointment dragged to a user removed meanwhile", Single,
         [&] {
             colleagueDone();
             removeBjorn();
             dragTo("A1", Bjorn, 780);
         },
         {vb::vbYes}, {"Confirm Change", "Diary User Removed"}, 660},
        {"a series dragged to a user removed meanwhile, from this day on", Series,
         [&] {
             colleagueDone();
             removeBjorn();
             dragTo("A1", Bjorn, 780);
         },
         {vb::vbYes, vb::vbYes}, {"Confirm Change", "Diary User Removed"}, 660},
        {"a single appointment dragged into the band of a day with two all-day appointments", Single,
         [&] {
             colleagueDone();
             fullDay();
             dragTo("A1", "Anna", -1);
         },
         {}, {"Change Cancelled"}, 660},
        {"a series dragged into the band of a day with two all-day appointments", Series,
         [&] {
             colleagueDone();
             fullDay();
             dragTo("A1", "Anna", -1);
         },
         {}, {"Change Cancelled"}, 660},
        {"a meeting dragged into the band of a day with two all-day appointments", Meeting,
         [&] {
             colleagueDone();
             fullDay();
             dragTo("A1", "Anna", -1);
         },
         {}, {"Change Cancelled"}, 660},
        // The move of a single appointment waits with the text.
        {"a single appointment dragged an hour and a half later while the other desktop saves", Single,
         [&] { dragTo("A1", "Anna", 750); }, {}, {"Data File Busy"}, 750, 810},
        {"a series dragged an hour and a half later while the other desktop saves, from this day on", Series,
         [&] { dragTo("A1", "Anna", 750); }, {vb::vbYes}, {"Confirm Change", "Data File Busy"}, 660},
        {"a meeting dragged an hour and a half later while the other desktop saves", Meeting,
         [&] { dragTo("A1", "Anna", 750); }, {}, {"Meeting Change", "Data File Busy"}, 660},
        {"a meeting made half an hour longer by keys while the other desktop saves", Meeting,
         [&] {
             vb::DayView& v = view();
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
             QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
         },
         {}, {"Meeting Change", "Data File Busy"}, 660},
        // The drag is stored, the waiting text's row with it: its save then is this desktop's
        // own, checked against the row as the drag left it.
        {"a meeting dragged an hour and a half later by the other participant's item once the other desktop is done",
         Meeting,
         [&] {
             colleagueDone();
             dragTo("L1", Lucja, 750);
         },
         {}, {"Meeting Change"}, 750, 810, true, "750"},
        {"a single appointment given to a user while the other desktop saves, who is removed before Refresh", Single,
         [&] {
             dragTo("A1", Bjorn, 660);
             colleagueDone();
             removeBjorn();
             refresh();
         },
         {vb::vbYes}, {"Confirm Change", "Data File Busy", "Diary User Removed"}, 660},
        {"an occurrence alone given to a user while the other desktop saves, who is removed before Refresh", Series,
         [&] {
             dragTo("A1", Bjorn, 660);
             colleagueDone();
             removeBjorn();
             refresh();
         },
         {vb::vbYes, vb::vbNo}, {"Confirm Change", "Data File Busy", "Diary User Removed"}, 660},
    };
    const QString typed = Stored + Added;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        exec("DELETE FROM Diary");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Bjorn, Lucja});
        const QString series = row.kind == Series ? "Anna77-1" : row.kind == Meeting ? "Anna78-u" : "";
        addAppt("A1", "Anna", Monday, 660, 720, Stored, series);
        if (row.kind == Series)
            addAppt("A2", "Anna", Monday.addDays(7), 660, 720, Stored, series);
        if (row.kind == Meeting)
            addAppt("L1", Lucja, Monday, 660, 720, Stored, series);
        vb::DayView& v = openDiaryPage(1, Monday, FirstColumn);
        ASSERT_NO_FATAL_FAILURE(typeWhileAColleagueSaves("A1", Added));
        {
            MsgBoxScript boxes(row.answers);
            row.next();
            colleagueDone();
            QStringList told = titles(boxes.shown());
            told.removeDuplicates();
            EXPECT_EQ(told, row.told);
        }
        // The text is on its item, in its own user's column, and waits.
        const int i = v.FindItem("A1");
        ASSERT_GT(i, 0);
        EXPECT_EQ(v.ItemText(i), typed);
        EXPECT_EQ(v.ColumnCaption(v.ItemColumn(i)), "Anna");
        EXPECT_EQ(v.ItemStart(i), row.start);
        EXPECT_EQ(v.ItemEnd(i), row.end);
        EXPECT_FALSE(v.ItemAllDay(i));
        EXPECT_EQ(qv::diary::PendingKeys().contains("A1"), !row.storedByTheAction);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = ?", {typed}), row.storedByTheAction ? 1 : 0);
        // Refresh stores it once, on its own row, with nothing of what was not written.
        {
            MsgBoxScript boxes;
            refresh();
            EXPECT_EQ(boxes.count(), 0);
        }
        EXPECT_EQ(column("SELECT KeyId FROM Diary WHERE Detail = ?", {typed}), QStringList{"A1"});
        EXPECT_EQ(diary("A1", "Who"), "Anna");
        EXPECT_EQ(diary("A1", "StartTime"), QString::number(row.start));
        EXPECT_EQ(diary("A1", "EndTime"), QString::number(row.end));
        EXPECT_EQ(diary("A1", "AllDay"), "0");
        EXPECT_EQ(column("SELECT StartTime FROM Diary WHERE KeyId IN ('A2', 'L1')"),
                  row.kind == Single ? QStringList{} : QStringList{row.others});
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
        EXPECT_FALSE(qv::gblnApptChanged);
    }
}

// One action on the item whose typed text waits, while another desktop's long save still holds
// the data past the wait: Return pressed on the text, or a drag of the item. The action waits
// for the lock once and says "Data File Busy" once, and the line that told of the wait is gone
// by the time the box shows. Its words are true of the back end: on a server no data file is
// busy, the server is named and another desktop holds the rows.
TEST_P(TypedWaits, AnActionThatMeetsTheBusyDataWaitsOnceAndTellsItOnceInTrueWordsWithNoWaitLineOverTheBox)
{
    enum Kind { Single, Series, Meeting };
    const struct Row {
        const char* name;
        Kind kind;
        bool typedBefore;             // the text was typed and refused before the action
        std::function<void()> act;
        QList<int> answers;
        QStringList told;
        QStringList toldOnServer = {};   // where it differs: a server's plain read waits for no lock
    } rows[] = {
        {"Return pressed on a text typed in place", Single, false, [&] { typeOnto("A1", Added); }, {},
         {"Data File Busy"}},
        {"a single appointment dragged an hour and a half later", Single, true, [&] { dragTo("A1", "Anna", 750); },
         {}, {"Data File Busy"}},
        {"a series dragged an hour and a half later, from this day on", Series, true,
         [&] { dragTo("A1", "Anna", 750); }, {vb::vbYes}, {"Confirm Change", "Data File Busy"}},
        {"a series dragged into the all-day band", Series, true, [&] { dragTo("A1", "Anna", -1); }, {vb::vbYes},
         {"Data File Busy"}, {"Confirm Change", "Data File Busy"}},
        {"a meeting dragged an hour and a half later", Meeting, true, [&] { dragTo("A1", "Anna", 750); }, {},
         {"Meeting Change", "Data File Busy"}},
        {"a meeting made half an hour longer by keys", Meeting, true,
         [&] {
             vb::DayView& v = view();
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
             QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
         },
         {}, {"Meeting Change", "Data File Busy"}},
    };
    // The program's wait line, as start-up installs it, with the waits begun counted.
    vb::ShowLockWaits();
    adodb::LockWaitObserver* line = adodb::lockWaitObserver();
    const auto noLine = qScopeGuard([] { adodb::setServerWaitObserver(nullptr); });
    struct CountedAndShown : WaitsBegun {
        explicit CountedAndShown(adodb::LockWaitObserver* line) : line(line) {}
        void waitingForLock(std::chrono::milliseconds waited) override
        {
            WaitsBegun::waitingForLock(waited);
            line->waitingForLock(waited);
        }
        void waitingForServerLock(std::chrono::milliseconds waited) override
        {
            WaitsBegun::waitingForLock(waited);
            line->waitingForServerLock(waited);
        }
        adodb::LockWaitObserver* line;
    };
    const auto lineShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmLockWait" && top->isVisible())
                return true;
        return false;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        exec("DELETE FROM Diary");
        const QString series = row.kind == Series ? "Anna77-1" : row.kind == Meeting ? "Anna78-u" : "";
        addAppt("A1", "Anna", Monday, 660, 720, Stored, series);
        if (row.kind == Series)
            addAppt("A2", "Anna", Monday.addDays(7), 660, 720, Stored, series);
        vb::DayView& v = openDiaryPage(1, Monday, FirstColumn);
        if (onServer())
            colleague.emplace(connect(), "UPDATE Diary SET DTG = DTG", Fuse);
        else
            colleague.emplace(dataFile, Fuse);
        if (row.typedBefore) {
            CountedAndShown waits(line);
            MsgBoxScript boxes;
            typeOnto("A1", Added);
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
        }
        QCoreApplication::processEvents();
        int waitsBegun = 0;
        QStringList overBox;
        {
            CountedAndShown waits(line);
            MsgBoxScript boxes(row.answers);
            boxes.whileShown([&](const vb::MsgBoxCall& box) {
                if (lineShown())
                    overBox << box.title;
            });
            row.act();
            waitsBegun = waits.begun;
            EXPECT_EQ(titles(boxes.shown()), onServer() && !row.toldOnServer.isEmpty() ? row.toldOnServer : row.told);
            const QString busy = boxes.shown().isEmpty() ? QString() : boxes.last().prompt;
            if (onServer()) {
                EXPECT_TRUE(busy.startsWith("The server '" + mariaDbServer()->host + ":" + QString::number(mariaDbServer()->port) + "' is busy: another desktop holds the entries"))
                    << busy.toStdString();
                EXPECT_FALSE(busy.contains("data file")) << busy.toStdString();
            } else {
                EXPECT_TRUE(busy.startsWith("The data file is busy: another desktop is still saving")) << busy.toStdString();
            }
            EXPECT_TRUE(busy.contains("Nothing has been saved yet, and nothing is lost.")) << busy.toStdString();
        }
        EXPECT_EQ(waitsBegun, 1);
        EXPECT_EQ(overBox, QStringList{}) << "the wait line was on screen over these boxes";
        colleagueDone();
        // Nothing was written, and the text still waits on its item.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = ?", {Stored + Added}), 0);
        ASSERT_GT(v.FindItem("A1"), 0);
        EXPECT_EQ(v.ItemText(v.FindItem("A1")), Stored + Added);
        EXPECT_TRUE(qv::diary::PendingKeys().contains("A1"));
        MsgBoxScript boxes;
        refresh();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(column("SELECT KeyId FROM Diary WHERE Detail = ?", {Stored + Added}), QStringList{"A1"});
    }
}

// The window opened on the waiting item (a double-click) shows the text typed into it, and its
// save stores the item with the window's values once, with no word of another desktop.
TEST_P(TypedWaits, TheWindowOpenedOnTheWaitingItemShowsTheTypedTextAndItsSaveStoresIt)
{
    const struct Item {
        const char* window;
        QString series;
        QList<int> answers;
        QStringList told;
    } items[] = {{"frmSingleAppt", "", {}, {}},
                 {"frmSingleAppt", "Anna77-1", {vb::vbNo}, {"Confirm Change"}},
                 {"frmSingleAppt", "Anna77-1", {vb::vbYes}, {"Confirm Change"}},
                 {"frmMeeting", "Anna78-u", {}, {"Meeting Change"}}};
    const QString typed = Stored + Added;
    for (const Item& item : items) {
        SCOPED_TRACE(std::string(item.window) + " " + item.series.toStdString() + " answered "
                     + std::to_string(item.answers.value(0)));
        exec("DELETE FROM Diary");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Lucja});
        addAppt("A1", "Anna", Monday, 660, 720, Stored, item.series);
        if (!item.series.isEmpty())
            addAppt(item.series.endsWith('u') ? "L1" : "A2", item.series.endsWith('u') ? Lucja : "Anna",
                    item.series.endsWith('u') ? Monday : Monday.addDays(7), 660, 720, Stored, item.series);
        vb::DayView& v = openDiaryPage(1, Monday, FirstColumn);
        ASSERT_NO_FATAL_FAILURE(typeWhileAColleagueSaves("A1", Added));
        colleagueDone();
        QString shown;
        ModalScript dialogs;
        dialogs.expect(item.window, [&](QDialog& d) {
            shown = d.findChild<QPlainTextEdit*>("txtDetails")->toPlainText();
            d.findChild<QPushButton*>("cmdCreate")->click();
            if (d.isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                d.reject();
            }
        });
        MsgBoxScript boxes(item.answers);
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("A1")).center());
        EXPECT_EQ(dialogs.shown(), QStringList{item.window});
        EXPECT_EQ(shown, typed);
        EXPECT_EQ(titles(boxes.shown()), item.told);
        EXPECT_EQ(diary("A1", "Detail"), typed);
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
        EXPECT_FALSE(qv::gblnApptChanged);
    }
}

// A drag of a series or a meeting that meets another desktop's change to another of its rows
// is not stored: the words say so, and that the text typed into the item still waits, which
// the next Refresh stores.
TEST_P(TypedWaits, ADragThatMeetsAnotherDesktopsChangeSaysTheTypedTextStillWaits)
{
    const QString theirs = QStringLiteral("Wiśniewska-Nowak & Co changed this");
    for (const bool meeting : {false, true}) {
        SCOPED_TRACE(meeting ? "a meeting" : "a series, from this day on");
        exec("DELETE FROM Diary");
        exec("DELETE FROM DiaryUsers WHERE Who <> 'Anna'");
        addUsers({Bjorn, Lucja});
        const QString series = meeting ? "Anna78-u" : "Anna77-1";
        const QString other = meeting ? "L1" : "A2";
        addAppt("A1", "Anna", Monday, 660, 720, Stored, series);
        addAppt(other, meeting ? Lucja : "Anna", meeting ? Monday : Monday.addDays(7), 660, 720, Stored, series);
        vb::DayView& v = openDiaryPage(1, Monday, FirstColumn);
        ASSERT_NO_FATAL_FAILURE(typeWhileAColleagueSaves("A1", Added));
        colleagueDone();
        {
            MsgBoxScript boxes({vb::vbYes, vb::vbYes});
            boxes.whileShown([&](const vb::MsgBoxCall& box) {
                if (box.title == "Confirm Change" || box.title == "Meeting Change")
                    exec("UPDATE Diary SET Location = ?, DTG = ? WHERE KeyId = ?", {theirs, QDateTime(Monday, QTime(10, 1)), other});
            });
            dragTo("A1", "Anna", 750);
            ASSERT_FALSE(boxes.shown().isEmpty());
            EXPECT_EQ(boxes.last().title, "Editing Conflict");
            const QString words = boxes.last().prompt;
            EXPECT_TRUE(words.contains("has not been saved")) << words.toStdString();
            EXPECT_TRUE(words.contains("The text typed into it still waits to be saved")) << words.toStdString();
            EXPECT_FALSE(words.contains("discarded")) << words.toStdString();
        }
        const int i = v.FindItem("A1");
        ASSERT_GT(i, 0);
        EXPECT_EQ(v.ItemText(i), Stored + Added);
        EXPECT_EQ(v.ItemStart(i), 660);
        EXPECT_TRUE(qv::diary::PendingKeys().contains("A1"));
        {
            MsgBoxScript boxes;
            refresh();
            EXPECT_EQ(boxes.count(), 0);
        }
        EXPECT_EQ(diary("A1", "Detail"), Stored + Added);
        EXPECT_EQ(diary("A1", "StartTime"), "660");
        EXPECT_EQ(diary(other, "Location"), theirs);
        EXPECT_EQ(diary(other, "StartTime"), "660");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TypedWaits, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
