// A change typed in place whose commit another desktop's long read refused waits in the
// diary: every road that reads the day again, closes the window or changes the data file
// saves it first, or stops and keeps it; nothing drops it. A dialog opened on the waiting
// item stores it with the dialog's values. A paste or a series deletion that was written,
// whose day cannot be read again, says that it is saved and keeps the view.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/connection.h"
#include "platform/menubar.h"
#include "startup/frmconnect.h"
#include "testsupport/dialogscript.h"
#include "testsupport/failingreads.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/printscript.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace qvtest;

namespace {

// The accents, the ampersand and the apostrophe have to come back unchanged, since shown() and
// stored() compare the whole text.
const QString Typed = QStringLiteral("Ångström & Søn's");

// shown() counts in the view and stored() counts in the data file, so a waiting change is the
// state where the first gives 1 and the second 0 for the same text. The tests bring it about by
// typing while a LongRead on the data file is alive.
class WaitingChange : public DiaryEnv {
protected:
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it is asked
    // for here before any user or setting is written.
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Bob", "Cy"});
        setUser("DiaryView", "1");
        // Bob starts out selected, so the one click on him in "the selected users" takes him off
        // the list: "Anna;Bob" becomes "Anna".
        setUser("UserList", "Anna;Bob");
    }

    // The diary page on Monday, one day, from the first column.
    vb::DayView& open(int display = 1) { return openDiaryPage(display, Monday, FirstColumn); }
    // The ASSERT returns from this helper only: when the key is not in the view the failure is
    // recorded, nothing is clicked, and the caller goes on to its next step.
    void clickItem(const QString& key)
    {
        vb::DayView& v = view();
        const int i = v.FindItem(key);
        ASSERT_GT(i, 0) << key.toStdString();
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
    }
    // The items of the view showing text.
    int shown(const QString& text)
    {
        // Items are numbered from 1, so the loop runs up to and including ItemCount().
        int n = 0;
        for (int i = 1; i <= view().ItemCount(); ++i)
            n += view().ItemText(i) == text ? 1 : 0;
        return n;
    }
    // The text is bound as a parameter, so its apostrophe needs no escaping.
    int stored(const QString& text) const { return count("SELECT COUNT(*) FROM Diary WHERE Detail = ?", {text}); }
};

// Each road is taken twice with the same controls: first while the other desktop reads, when it
// must be refused and leave everything as it was, then after the read, when it must do its work.
// The change typed at 600 has to come through both as exactly one stored row.
TEST_P(WaitingChange, EveryRoadThatReadsTheDayAgainOrClosesSavesTheWaitingChangeFirstOrKeepsIt)
{
    // The roads capture w by reference and use it only when they are called, so it may be null
    // while the table is built; each pass sets it after the page is open.
    frmCompanies* w = nullptr;
    std::optional<PrintScript> printer;
    // take() runs twice in a pass: the first item is typed at 720 and the second at 780, so the
    // second does not land in the slot already used.
    int typedAgain = 0;
    const auto pressed = [](const char* name) {
        return frmCompanies::instance().tool(QStringLiteral("ADiary"), QString::fromLatin1(name)).isPressed();
    };
    // The window of another data file, closed once seen.
    const auto connecting = [] {
        // A call that finds the window also deletes it, so asking again would give false. done()
        // therefore calls it once, and no connect window is left behind.
        bool shown = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<frmConnect*>(top); c && c->isVisible()) {
                shown = true;
                delete c;
            }
        return shown;
    };
    // Bob is looked up afresh at each call, so no item pointer is held while the list may be
    // filled again.
    const auto bobSelected = [&] { return w->lstSelectedUsers->findItems("Bob", Qt::MatchExactly).first()->isSelected(); };
    const struct Road {
        const char* name;
        // Passed to open(): 1 shows all users, 2 the selected ones. 1 is also what
        // gintDisplayOptions holds while optUsers[1] is checked.
        int display;
        std::function<void()> rows;   // what is stored before the change
        std::function<void()> take;   // through the controls
        int busyBoxes;                // while the read lasts: each refusal is told once
        std::function<bool()> stayed; // while the read lasts: the road changed nothing
        std::function<bool()> done;   // once the read is over: the road did what it does
    } roads[] = {
        {"Refresh", 1, [] {}, [] { qv::RunMenuChoice("miBRefresh", 7); }, 1, [] { return true; }, [] { return true; }},
        {"7 Day, then 1 Day", 1, [] {},
         [] {
             // Both choices read the day again, so both are refused and two boxes are expected.
             // Ending on 1 Day leaves the view as it began for the checks that follow.
             qv::RunMenuChoice("miB7Day", 7);
             qv::RunMenuChoice("miB1Day", 7);
         },
         2, [&] { return qv::gintDiaryViewDays == 0 && pressed("miB1Day") && !pressed("miB7Day"); },
         [&] { return qv::gintDiaryViewDays == 0 && pressed("miB1Day"); }},
        {"Current User Only, then All Users", 1, [] {},
         [&] {
             // Two clicks but one expected box: the first is refused and the choice goes back to
             // All Users, so the second click picks what is already chosen.
             w->optUsers[0]->click();
             w->optUsers[1]->click();
         },
         1, [&] { return qv::gintDisplayOptions == 1 && w->optUsers[1]->isChecked(); },
         [&] { return qv::gintDisplayOptions == 1 && w->optUsers[1]->isChecked(); }},
        {"the selected users", 2, [] {},
         [&] {
             // visualItemRect is in the viewport's coordinates, so the click goes to the viewport
             // and not to the list itself.
             QListWidget& list = *w->lstSelectedUsers;
             QListWidgetItem* bob = list.findItems("Bob", Qt::MatchExactly).first();
             QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(bob).center());
         },
         1, [&] { return bobSelected() && user("UserList") == "Anna;Bob"; },
         [&] { return !bobSelected() && user("UserList") == "Anna"; }},
        {"a second item typed in place", 1, [] {},
         [&] { typeInPlace(1, 720 + 60 * typedAgain++, QStringLiteral("Łódź")); },
         1, [&] { return stored(QStringLiteral("Łódź")) == 0; }, [&] { return stored(QStringLiteral("Łódź")) == 1; }},
        {"New Single Appointment saved", 1, [] {},
         [&] {
             // The script has to be ready before the menu choice opens the window. When Create is
             // refused the window stays open, and Cancel then closes it so that the modal call can
             // return.
             ModalScript dialogs;
             dialogs.expect("frmSingleAppt", [](QDialog& d) {
                 d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(QStringLiteral("Łódź & Søn's"));
                 d.findChild<QPushButton*>("cmdCreate")->click();
                 if (d.isVisible())
                     d.findChild<QPushButton*>("cmdCancel")->click();
             });
             qv::RunMenuChoice("miNewSingle", 7);
         },
         1, [&] { return stored(QStringLiteral("Łódź & Søn's")) == 0; },
         [&] { return stored(QStringLiteral("Łódź & Søn's")) == 1; }},
        {"Paste", 1, [&] { addAppt("K1", "Anna", Monday, 540, 570, "Visit"); },
         [&] {
             // K1 ends at 570, clear of the change waiting at 600. A refused paste leaves the one
             // stored "Visit"; the one that goes through makes it two, both shown.
             clickItem("K1");
             qv::RunMenuChoice("miCopyAppt", 7);
             view().setSelectedColumn(1);
             qv::RunMenuChoice("miPasteAppt", 7);
         },
         1, [&] { return stored("Visit") == 1; }, [&] { return stored("Visit") == 2 && shown("Visit") == 2; }},
        {"a series deleted", 1,
         [&] {
             // S1 lies a week later, outside the day shown, so the stored count falling from 2 to
             // 0 proves that the whole series went and not just the item clicked.
             addAppt("S0", "Anna", Monday, 900, 960, "Rota", "Anna4-1");
             addAppt("S1", "Anna", Monday.addDays(7), 900, 960, "Rota", "Anna4-1");
         },
         [&] {
             clickItem("S0");
             qv::RunMenuChoice("miDeleteAppt", 7);
         },
         1, [&] { return stored("Rota") == 2; }, [&] { return stored("Rota") == 0 && shown("Rota") == 0; }},
        {"the calendar import", 1, [] {},
         [&] {
             importCalendarFile(
                 [] { frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger(); });
         },
         1, [&] { return stored("Board ") == 0; }, [&] { return stored("Board ") == 1 && shown("Board ") == 1; }},
        {"the Customise window closed", 1, [] {},
         [&] {
             ModalScript dialogs;
             // A refused Close leaves the window open; reject() then ends it, so that the road
             // returns and the waiting change can be looked at.
             dialogs.expect("frmDiaryOptions", [](QDialog& d) {
                 d.findChild<QPushButton*>("cmdClose")->click();
                 if (d.isVisible())
                     d.reject();
             });
             qv::RunMenuChoice("miOptions", 7);
         },
         1, [] { return true; }, [] { return true; }},
        {"the day printed", 1, [] {}, [&] { qv::RunMenuChoice("miAppointmentsPeriod", 7); }, 1,
         [&] { return printer->jobs().isEmpty(); }, [&] { return printer->jobs().size() == 1; }},
        // Last: the main window goes.
        {"File, Change Data File", 1, [] {}, [] { qv::RunMenuChoice("miChangeDataFile", 7); }, 1,
         [&] { return !connecting() && frmCompanies::isLoaded(); },
         [&] { return connecting() && !frmCompanies::isLoaded(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The table is emptied and the road's own rows are added before open(), which reads them
        // into the view; rows added later would not be shown.
        exec("DELETE FROM Diary");
        road.rows();
        // A new script for each road, so that jobs() counts only what this road printed.
        printer.emplace();
        open(road.display);
        w = &frmCompanies::instance();
        {
            // The read lasts to the end of this block. The inner block has its own box script, so
            // the refusal of the typing is not counted among the road's boxes.
            LongRead colleague(dataFile);
            {
                MsgBoxScript boxes;
                typeInPlace(1, 600, Typed);
                ASSERT_EQ(told(boxes, "Data File Busy"), 1);
            }
            // The road is refused while the read lasts: the change stays, unsaved, and so
            // does what the road would have changed.
            MsgBoxScript boxes({vb::vbYes, vb::vbYes});
            road.take();
            EXPECT_EQ(told(boxes, "Data File Busy"), road.busyBoxes);
            EXPECT_TRUE(road.stayed());
            EXPECT_EQ(shown(Typed), 1);
            EXPECT_EQ(stored(Typed), 0);
            EXPECT_TRUE(qv::gblnApptChanged);
        }
        // The read is over: the road goes, and the change is kept, or stored, once.
        {
            MsgBoxScript boxes({vb::vbYes, vb::vbYes});
            road.take();
            EXPECT_EQ(told(boxes, "Data File Busy"), 0);
            EXPECT_EQ(told(boxes, "Data File Not Read"), 0);
            EXPECT_TRUE(road.done());
        }
        // After Change Data File there is no view to ask and no day to leave, so the road itself
        // must have stored the change.
        if (frmCompanies::isLoaded()) {
            EXPECT_EQ(shown(Typed), 1);
            // Leaving the day stores what still waits.
            MsgBoxScript boxes;
            w->mvwDiary->setSelectedDate(Monday.addDays(1));
            EXPECT_EQ(boxes.count(), 0);
        }
        // 0 would be a lost change, 2 one saved both by the road and again on leaving the day.
        EXPECT_EQ(stored(Typed), 1);
        EXPECT_FALSE(qv::gblnApptChanged);
        EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
    }
}

TEST_P(WaitingChange, EveryItemTypedInPlaceWaitsUntilItIsStoredHoweverManyThereAre)
{
    open();
    const QStringList texts{Typed, QStringLiteral("Łódź"), QStringLiteral("O'Brien & Co")};
    {
        LongRead colleague(dataFile);
        MsgBoxScript boxes;
        // The items start at 600, 660 and 720, and each is refused once as it is typed: three
        // boxes.
        for (int n = 0; n < texts.size(); ++n)
            typeInPlace(1, 600 + 60 * n, texts[n]);
        EXPECT_EQ(told(boxes, "Data File Busy"), texts.size());
        // Each road refused on the first of them says so once.
        boxes.answer(vb::vbOK);
        frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(1));
        // 3 + 1 = 4, not 3 + 3: leaving the day stops at the first refusal instead of trying each
        // waiting item.
        EXPECT_EQ(told(boxes, "Data File Busy"), texts.size() + 1);
    }
    MsgBoxScript boxes;
    // The end of the program reaches the test as an exception; it is caught so that the rows can
    // be counted afterwards.
    try {
        qv::RunMenuChoice("miExit", 1);
    } catch (const vb::ProgramEnded&) {
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(stored(text), 1);
    }
    // Together with the count of 1 for each text, this rules out duplicates and stray rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), texts.size());
    EXPECT_EQ(told(boxes, "Data File Busy"), 0);
}

TEST_P(WaitingChange, TheDialogOpenedOnAWaitingItemStoresItAsANewRowWithTheDialogsValues)
{
    const QString changed = QStringLiteral("Łódź & Søn's");
    const struct {
        const char* dialog;
        bool allDay;
    } items[] = {{"frmSingleAppt", false}, {"frmAllDay", true}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.dialog);
        exec("DELETE FROM Diary");
        vb::DayView& v = open();
        {
            LongRead colleague(dataFile);
            MsgBoxScript boxes;
            if (item.allDay) {
                QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.AllDayRect(1).center());
                typeAndEnter(Typed);
            } else {
                typeInPlace(1, 600, Typed);
            }
            ASSERT_EQ(told(boxes, "Data File Busy"), 1);
        }
        int i = 0;
        // The item is looked for by its text, as the test does not know its key. Since items count
        // from 1, i staying 0 means that it was not found.
        for (int n = 1; n <= v.ItemCount(); ++n)
            if (v.ItemText(n) == Typed)
                i = n;
        ASSERT_GT(i, 0);
        EXPECT_EQ(v.ItemAllDay(i), item.allDay);
        ModalScript dialogs;
        // The handler runs while the window is open inside the double click below, so it has to be
        // set up before that click.
        dialogs.expect(item.dialog, [&](QDialog& d) {
            d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText(changed);
            if (!item.allDay)
                d.findChild<QLineEdit*>("txtLocation")->setText(QStringLiteral("Kraków"));
            d.findChild<QPushButton*>("cmdCreate")->click();
            if (d.isVisible())
                d.findChild<QPushButton*>("cmdCancel")->click();
        });
        MsgBoxScript boxes;
        QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
        EXPECT_EQ(dialogs.shown(), QStringList{item.dialog});
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().title.toStdString() : std::string());
        EXPECT_EQ(stored(changed), 1);
        // One row in all: the dialog's save took the place of the waiting one, and the typed text
        // got no row of its own.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 1);
        if (!item.allDay) {
            // The item was typed at minute 600, so this also shows that the dialog kept its start
            // while adding the location.
            EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Location = ? AND StartTime = 600", {QStringLiteral("Kraków")}), 1);
        }
        EXPECT_EQ(shown(changed), 1);
        EXPECT_EQ(shown(Typed), 0);
        // Nothing waits any more: leaving the day writes nothing.
        frmCompanies::instance().mvwDiary->setSelectedDate(Monday.addDays(1));
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 1);
    }
}

// A paste or a series deletion that was written, whose day then cannot be read again: the
// box says that it is saved, the view keeps what it showed, and nothing is written twice.
TEST_P(WaitingChange, AWrittenPasteOrSeriesDeletionWhoseDayCannotBeReadAgainSaysItIsSaved)
{
    const struct {
        const char* name;
        // Only the preparation, done while reads still work; the menu choice that writes comes
        // after they are set to fail.
        std::function<void()> take;
        const char* rows;   // what is stored afterwards
        int rowsAfter;
    } roads[] = {
        {"Paste",
         [&] {
             clickItem("K1");
             qv::RunMenuChoice("miCopyAppt", 7);
             view().setSelectedColumn(1);
         },
         "SELECT COUNT(*) FROM Diary WHERE Detail = 'Visit'", 2},
        {"a series deleted", [&] { clickItem("S0"); }, "SELECT COUNT(*) FROM Diary WHERE RepeatId = 'Anna4-1'", 0},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        exec("DELETE FROM Diary");
        addAppt("K1", "Anna", Monday, 540, 570, "Visit");
        addAppt("S0", "Anna", Monday, 900, 960, "Rota", "Anna4-1");
        addAppt("S1", "Anna", Monday.addDays(7), 900, 960, "Rota", "Anna4-1");
        vb::DayView& v = open();
        road.take();
        // Monday shows K1 and S0, so this is 2; S1 is a week later.
        const int before = v.ItemCount();
        std::optional<FailingReads> reads(std::in_place);
        // Runs on any way out of the pass, the early return of an ASSERT included. Being declared
        // after reads, it is destroyed first and still finds it alive.
        const auto readsBack = qScopeGuard([&] {
            adodb::releaseIdleConnections();
            reads.reset();
        });
        adodb::releaseIdleConnections();
        // The failure begins with the write, so the paste or deletion itself is stored and the
        // reading of the day after it is what fails.
        reads->failFromNextWrite(std::chrono::minutes(1));
        MsgBoxScript boxes({vb::vbYes, vb::vbYes});
        qv::RunMenuChoice(std::string(road.name) == "Paste" ? "miPasteAppt" : "miDeleteAppt", 7);
        // Ends the failure early, since the counts below have to read the data file.
        reads->failFor(std::chrono::milliseconds(0));
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Saved, Not Shown");
        EXPECT_EQ(told(boxes, "Data File Not Read"), 0);
        EXPECT_EQ(count(road.rows), road.rowsAfter);
        // The view was not emptied: the pasted item stays, under its stored key.
        EXPECT_GE(v.ItemCount(), before);
        EXPECT_GT(v.FindItem("K1"), 0);
        if (std::string(road.name) == "Paste") {
            EXPECT_EQ(shown("Visit"), 2);
            for (int i = 1; i <= v.ItemCount(); ++i)
                EXPECT_FALSE(v.ItemKey(i).startsWith('~')) << v.ItemKey(i).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, WaitingChange, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
