// The diary users and colours, the view length and date of the diary page, the month
// planner, the week view and the archive, on the data file and on the server.
#include "diaryenv.h"

#include "diary/diarypage.h"
#include "platform/daynumber.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/pagecontrol.h"
#include "platform/weekcalendar.h"
#include "customise/frmdiaryoptions.h"
#include "startup/inifiles.h"
#include "startup/registerdatabase.h"
#include "testsupport/dialogscript.h"
#include "testsupport/unwritablesettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

using namespace qvtest;

namespace {

// Drives the main window and the qv:: functions as a user or the program would, then checks the
// outcome in the widgets, the globals, the user settings and the tables. A test puts its users,
// appointments and settings in place first and then picks a page, date or option, since those
// steps fill the views from what is stored. Settings and globals such as gstrCurrentUser and
// gintDisplayOptions are shared state, so several tests set both or put a global back by hand.
// DiaryArchive builds on the same fixture and adds old appointments for the archive run. Both
// suites run once per backend.
class DiaryPages : public DiaryEnv {
protected:
    frmCompanies& window() { return frmCompanies::instance(); }
    vb::MenuTool& tool(const char* band, const char* name) { return window().tool(band, name); }
    // The main window shown on a page.
    void showPage(int page)
    {
        // The window is shown before the page is picked and the waiting events are run last:
        // isVisible() holds only when every parent is shown too, and the tests ask for visibility
        // and rectangles straight afterwards.
        frmCompanies& w = window();
        w.resize(1200, 800);
        w.show();
        w.tabPages->setCurrentPage(page);
        QApplication::processEvents();
    }
    // Gives the stored all-day and timed colours as text, in that order. A NULL and a missing row
    // both read as an empty string, so the result alone does not tell them apart.
    QStringList colours(const QString& who) const
    {
        return {column("SELECT ColourAllDay FROM DiaryUsers WHERE Who = ?", {who}).value(0),
                column("SELECT ColourTimed FROM DiaryUsers WHERE Who = ?", {who}).value(0)};
    }
    // selectedItems() promises no row order, so a test that expects several names has to sort them
    // first.
    QStringList selected() const
    {
        QStringList out;
        for (QListWidgetItem* item : frmCompanies::instance().lstSelectedUsers->selectedItems())
            out << item->text();
        return out;
    }
};

// ---- Users and colours ----------------------------------------------------------------------

TEST_P(DiaryPages, UsersWithoutColoursTakeThePaletteByNameOrderAndStoredColoursStay)
{
    // With Anna, who is there already, this makes 18 users: Bob, Cy, O'Neil, P00 to P11, Zed and
    // Dee. Dee is added last but sorts fourth, which shows that the order goes by name and not by
    // when a row was added.
    addUsers({"Bob", "Cy", "O'Neil"});
    for (int i = 0; i < 12; ++i)
        addUsers({QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'))});
    addUsers({"Zed"});
    addUsers({"Dee"});
    // Only half of Dee's pair is stored. One stored colour is enough for the row to be left alone:
    // the NULL must still be there after the run.
    exec("UPDATE DiaryUsers SET ColourAllDay = 255, ColourTimed = NULL WHERE Who = 'Dee'");
    qv::DetermineUserColor();
    // Red is in the lowest byte, then green, then blue, so 16711680 (255 * 65536) is pure blue.
    // The timed colour is the all-day one times 0.4: 16711680 * 0.4 = 6684672.
    EXPECT_EQ(colours("Anna"), (QStringList{"16711680", "6684672"}));
    EXPECT_EQ(colours("Bob"), (QStringList{"65280", "26112"}));
    EXPECT_EQ(colours("Cy"), (QStringList{"255", "102"}));
    EXPECT_EQ(colours("O'Neil"), (QStringList{"65535", "26214"}));
    ASSERT_EQ(qv::gvarUserColours.size(), 18);
    EXPECT_EQ(qv::gvarUserColours[0].who, "Anna");
    EXPECT_EQ(qv::gvarUserColours[0].timed.toDouble(), 6684672.0);
    EXPECT_EQ(qv::gvarUserColours[3].who, "Dee");
    EXPECT_EQ(qv::gvarUserColours[3].allDay.toLongLong(), 255);
    EXPECT_TRUE(qv::gvarUserColours[3].timed.isNull());
    EXPECT_EQ(colours("Dee"), (QStringList{"255", ""}));
    // Position 8 (0, 128, 255) has a fraction when multiplied by 0.4.
    EXPECT_DOUBLE_EQ(qv::gvarUserColours[8].timed.toDouble(), 16744448 * 0.4);
    // Anna, Bob, Cy, Dee and O'Neil take positions 0 to 4 and P00 position 5, so P10 is at 15. It
    // has Anna's colours again: the palette starts over when it runs out.
    EXPECT_EQ(qv::gvarUserColours[15].who, "P10");   // the 16th
    EXPECT_EQ(colours("P10"), colours("Anna"));
}

TEST_P(DiaryPages, TheSelectedUsersConditionQuotesEachNameAndFindsTheirRows)
{
    addUsers({"O'Neil"});
    addAppt("K1", "Anna", Monday, 540, 600);
    addAppt("K2", "O'Neil", Monday, 540, 600);
    addAppt("K3", "Bob", Monday, 540, 600);
    // "UserList" holds the names joined by semicolons. CreateWhoList turns them into an SQL
    // condition, StripWhoList into a text with slashes.
    setUser("UserList", "Anna");
    EXPECT_EQ(qv::CreateWhoList(), " Who = 'Anna'");
    EXPECT_EQ(qv::StripWhoList(), "Anna");
    setUser("UserList", "Anna;O'Neil");
    const QString condition = qv::CreateWhoList();
    // The apostrophe has to be escaped or it would end the SQL string early. The expected text
    // asks the dialect in use for the quoting, so the check holds on either backend.
    EXPECT_EQ(condition, " Who = 'Anna' OR Who = " + qv::CurrentDialect().quote("O'Neil"));
    // The condition comes without outer brackets, so the query adds them. Without them, an AND
    // placed beside it would bind to only one of the OR terms.
    EXPECT_EQ(column("SELECT KeyId FROM Diary WHERE (" + condition + ") ORDER BY KeyId"), (QStringList{"K1", "K2"}));
    EXPECT_EQ(qv::StripWhoList(), "Anna/O'Neil");

    // A missing list becomes the current user; with no current user the condition holds for no row.
    setUser("UserList", "");
    // CreateWhoList also writes: the name it falls back on is stored in "UserList". That is why
    // the setting has to be emptied again before the next case.
    EXPECT_EQ(qv::CreateWhoList(), " Who = 'Anna'");
    EXPECT_EQ(user("UserList"), "Anna");
    setUser("UserList", "");
    qv::gstrCurrentUser.clear();
    // The condition must still be valid SQL here and match nothing. An empty one would break the
    // query, and one that always holds would show everybody's rows.
    EXPECT_EQ(column("SELECT KeyId FROM Diary WHERE (" + qv::CreateWhoList() + ")"), QStringList{});
    qv::gstrCurrentUser = "Anna";
}

TEST_P(DiaryPages, TheUserOptionsSwitchTheListAndTheFiveDayToolAndStoreOnlyWhenShown)
{
    addUsers({"Bob"});
    frmCompanies& w = window();
    // While the window is still hidden nothing is stored.
    w.hide();
    // setChecked() only sets the starting state and sends no clicked(); the click() after it acts
    // as the user would.
    w.optUsers[0]->setChecked(true);
    w.optUsers[1]->click();
    EXPECT_EQ(user("DisplayOptions"), "0");
    EXPECT_EQ(qv::gintDisplayOptions, 0);
    showPage(7);
    // The button's index is the value stored in "DisplayOptions": 0 shows the current user, 1 all
    // users, 2 the users picked in the list.
    w.optUsers[2]->click();
    EXPECT_EQ(user("DisplayOptions"), "2");
    EXPECT_EQ(qv::gintDisplayOptions, 2);
    EXPECT_TRUE(w.lstSelectedUsers->isVisible());
    EXPECT_FALSE(tool("ADiary", "miB5Day").isEnabled());
    w.optUsers[1]->click();
    EXPECT_FALSE(w.lstSelectedUsers->isVisible());
    // Columns count from 1 and follow the names, so under all users Anna has the first and Bob the
    // second.
    EXPECT_EQ(view().ColumnCaption(2), "Bob");
    w.optUsers[0]->click();
    EXPECT_EQ(user("DisplayOptions"), "0");
    EXPECT_TRUE(tool("ADiary", "miB5Day").isEnabled());
}

TEST_P(DiaryPages, TheSelectedListKeepsListOrderAndNeverEndsEmpty)
{
    addUsers({"Bob", "Cy"});
    showPage(7);
    // Ghost is in no row of the list and is passed over without a box, because Cy is still there
    // to be shown.
    setUser("UserList", "Cy;Ghost");
    ASSERT_TRUE(qv::FillSelectedList());
    EXPECT_EQ(selected(), QStringList{"Cy"});
    QListWidget& list = *window().lstSelectedUsers;
    // The rows are Anna, Bob, Cy. Bob is picked after Cy and yet stored before him: the setting is
    // rebuilt in list order, not in the order of picking.
    list.item(1)->setSelected(true);   // Bob
    EXPECT_EQ(user("UserList"), "Bob;Cy");

    // Clearing the last entry selects the current user again.
    MsgBoxScript boxes;
    // Taking Bob out leaves Cy, so nothing is said. Only the second change empties the selection,
    // hence exactly one box.
    list.item(1)->setSelected(false);
    list.item(2)->setSelected(false);
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Selected Users"});
    EXPECT_EQ(boxes.last().prompt, "You must have at least one name selected. The current user will be selected.");
    EXPECT_EQ(selected(), QStringList{"Anna"});
    EXPECT_EQ(user("UserList"), "Anna");

    // Stored names that are no longer listed give way to the current user.
    setUser("UserList", "Ghost");
    ASSERT_TRUE(qv::FillSelectedList());
    EXPECT_EQ(selected(), QStringList{"Anna"});
    EXPECT_EQ(user("UserList"), "Anna");

    // A current user who is not listed cannot be shown.
    setUser("UserList", "Ghost");
    // With neither the stored name nor the current user in the list there is nothing left to fall
    // back on: the fill returns false after its box, and no row is selected.
    qv::gstrCurrentUser = "Zoe";
    EXPECT_FALSE(qv::FillSelectedList());
    EXPECT_EQ(titles(boxes.shown()).last(), "No Users");
    EXPECT_TRUE(selected().isEmpty());
    qv::gstrCurrentUser = "Anna";
}

// The selected users stored while the user's settings file may not be written: each road
// that stores them (a change of the list, the list filled with no stored name shown) tells
// the file not written in one plain box, with no number, and the diary goes on with the
// users chosen. The file is left as it was.
TEST_P(DiaryPages, SelectedUsersThatCannotBeStoredAreToldOnceAndTheDiaryGoesOn)
{
    addUsers({"Bob", "Cy"});
    setUser("ShowReasons", "0");   // stored as by the diary's first showing of its calls
    showPage(7);
    QListWidget& list = *window().lstSelectedUsers;
    const QString file = qv::SettingsFilePath(qv::HKEY_CURRENT_USER);
    // Each road has the setting it starts from, the step that makes the diary store the users, and
    // the names expected to be selected afterwards even though the storing failed.
    const struct {
        const char* road;
        const char* stored;   // "UserList" before
        std::function<void()> give;
        QStringList shown;
    } roads[] = {
        {"a change of the list", "Cy", [&] { list.item(1)->setSelected(true); }, {"Bob", "Cy"}},
        // A stored name no longer listed gives way to the current user, who is stored.
        {"the list filled with no stored name shown", "Ghost", [&] { EXPECT_TRUE(qv::FillSelectedList()); }, {"Anna"}},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // The list is filled from Cy first, so both roads begin with Cy alone selected. The
        // setting is then changed without a refill, which lets the second road find Ghost when it
        // fills the list itself. Both writes must come before the step that runs against the
        // unwritable file.
        setUser("UserList", "Cy");
        ASSERT_TRUE(qv::FillSelectedList());
        setUser("UserList", r.stored);
        qvtest::ExpectSettingsNotSavedOnce(file, r.give);
        QStringList shown = selected();
        shown.sort();
        EXPECT_EQ(shown, r.shown);
    }
}

// ---- View length and date ------------------------------------------------------------------

TEST_P(DiaryPages, EachViewLengthSetsItsToolsViewsAndPrintCaption)
{
    qv::gstrDateFormat = "d MMMM yyyy";
    showPage(7);
    frmCompanies& w = window();
    // A Tuesday near the end of a month, so the three periods differ. Five days run from the
    // chosen day itself, 28 September to 2 October, while the week goes back to Monday 27
    // September.
    w.mvwDiary->setSelectedDate(QDate(2004, 9, 28));
    const struct {
        int index;
        bool pressed1, pressed5, pressed7;
        bool dayShown;
        // The value expected in gintDiaryViewDays. It is 0 for the one-day view, not 1; for five
        // and seven days it equals the index.
        int days;
        bool othersEnabled, clipboardShown;
        bool deleteShown;
        QString caption;
    } cases[] = {
        {5, false, true, false, true, 5, false, true, true, "Appointments for 28 September 2004 to 2 October 2004"},
        {1, true, false, false, true, 0, true, true, true, "Appointments for 28 September 2004"},
        {7, false, false, true, false, 7, true, false, false, "Appointments for week beginning 27 September 2004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        qv::ChangeDayView(c.index);
        EXPECT_EQ(tool("ADiary", "miB1Day").isPressed(), c.pressed1);
        EXPECT_EQ(tool("ADiary", "miB5Day").isPressed(), c.pressed5);
        EXPECT_EQ(tool("ADiary", "miB7Day").isPressed(), c.pressed7);
        // The day view and the week view take turns: exactly one of them is visible at each
        // length.
        EXPECT_EQ(view().isVisible(), c.dayShown);
        EXPECT_EQ(w.ctWeek->isVisible(), !c.dayShown);
        EXPECT_EQ(qv::gintDiaryViewDays, c.days);
        EXPECT_EQ(w.optUsers[1]->isEnabled(), c.othersEnabled);
        EXPECT_EQ(tool("miEdit", "miCopyAppt").isVisible(), c.clipboardShown);
        EXPECT_EQ(tool("miAppointments", "miDeleteAppt").isVisible(), c.deleteShown);
        EXPECT_EQ(user("DiaryView"), QString::number(c.index));
        EXPECT_EQ(tool("miPrint", "miAppointmentsPeriod").caption(), c.caption);
        if (c.index == 5) {
            EXPECT_TRUE(view().MultiDay());
            EXPECT_EQ(view().ColumnTitleFormat(), "D n");
            EXPECT_EQ(view().DayCount(), 5);
            EXPECT_EQ(view().ColumnKind(), 5);
        } else if (c.index == 1) {
            EXPECT_FALSE(view().MultiDay());
            EXPECT_EQ(view().UserColumns(), 1);
            EXPECT_EQ(view().ColumnKind(), 2);
        }
    }
    // The date format is read when the caption is built, so the view length is set again to make
    // the new format show.
    qv::gstrDateFormat = "MMMM d, yyyy";
    qv::ChangeDayView(1);
    EXPECT_EQ(tool("miPrint", "miAppointmentsPeriod").caption(), "Appointments for September 28, 2004");
}

TEST_P(DiaryPages, FiveDaysUnderAllUsersOnlyPressesTheTool)
{
    // The setting and its global are set as a pair, as a click on an option button leaves them;
    // this way no button has to be clicked before the page is shown.
    setUser("DisplayOptions", "1");
    qv::gintDisplayOptions = 1;
    showPage(7);
    // A known one-day state to compare with. After the call for five days the day count, the
    // stored view and the print caption must all still be those of this call; only the tool looks
    // pressed.
    qv::ChangeDayView(1);
    const QString caption = tool("miPrint", "miAppointmentsPeriod").caption();
    qv::ChangeDayView(5);
    EXPECT_TRUE(tool("ADiary", "miB5Day").isPressed());
    EXPECT_EQ(qv::gintDiaryViewDays, 0);
    EXPECT_EQ(user("DiaryView"), "1");
    EXPECT_FALSE(view().MultiDay());
    EXPECT_EQ(tool("miPrint", "miAppointmentsPeriod").caption(), caption);
}

TEST_P(DiaryPages, AChosenDateSetsTheDayCaptionAndThePlannerDate)
{
    qv::gstrDateFormat = "d MMMM yyyy";
    showPage(7);
    frmCompanies& w = window();
    // Setting the date from code is enough: the caption and the planner follow the calendar's
    // selection, not a mouse click.
    w.mvwDiary->setSelectedDate(QDate(2026, 3, 5));
    EXPECT_EQ(w.lblDay->text(), "Thursday, 5 March 2026");
    EXPECT_EQ(w.ctPlan->date(), QDate(2026, 3, 5));
    // A double-click on the calendar opens the Planner page.
    emit w.mvwDiary->activated(QDate(2026, 3, 5));
    EXPECT_EQ(w.tabPages->currentPage(), 8);
}

TEST_P(DiaryPages, TheDayCaptionNamesTheDiaryDateFromTheFirstShowing)
{
    // Before any date is chosen, the label above the views already names the day they show.
    qv::gstrDateFormat = "d MMMM yyyy";
    showPage(7);
    frmCompanies& w = window();
    // The date is taken from the calendar instead of being fixed here, because the test is about
    // label and calendar agreeing before anyone has chosen a day.
    const QDate shown = w.mvwDiary->selectedDate();
    EXPECT_EQ(w.lblDay->text(), QLocale().toString(shown, "dddd") + ", " + QLocale().toString(shown, "d MMMM yyyy"));
}

// ---- The month planner -----------------------------------------------------------------------

TEST_P(DiaryPages, ThePlannerColoursAndDescribesTheMonthForAllUsersOrOne)
{
    addUsers({"Bob"});
    qv::DetermineUserColor();
    // Times are minutes from midnight: 540 is 09:00 and 630 is 10:30. The rows probe the edges of
    // April: its first and last day, a 31 March that must stay out, and a user who is not in
    // DiaryUsers.
    addAppt("A1", "Anna", QDate(2026, 4, 1), 0, 0, "Holiday", {}, true);
    addAppt("B1", "Bob", QDate(2026, 4, 1), 540, 630, "Meeting");
    addAppt("B30", "Bob", QDate(2026, 4, 30), 600, 660, "Last");
    addAppt("M31", "Bob", QDate(2026, 3, 31), 600, 660, "March");
    addAppt("X1", "Ghost", QDate(2026, 4, 2), 600, 660, "Someone gone");
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(QDate(2026, 4, 15));
    MsgBoxScript boxes;
    showPage(8);
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_EQ(w.lstUser->item(0)->text(), "All Users");
    EXPECT_EQ(w.lstUser->currentRow(), 1);   // option 0: the current user
    w.lstUser->setCurrentRow(0);
    EXPECT_EQ(qv::PlannerDayDetails(1), "Anna - All Day - Holiday\r\nBob - 09:00 to 10:30 - Meeting\r\n");
    // Anna's all-day entry and Bob's timed one share this day, and the cell takes Bob's colour.
    // 26112 is 102 * 256, so only green is set.
    EXPECT_EQ(w.ctPlan->DayColour(1), QColor(0, 102, 0));   // Bob's timed colour: 26112
    EXPECT_EQ(qv::PlannerDayDetails(30), "Bob - 10:00 to 11:00 - Last\r\n");
    EXPECT_EQ(qv::PlannerDayDetails(2), "Ghost - 10:00 to 11:00 - Someone gone\r\n");
    // Ghost has no stored colours, yet the day must still be marked, or the appointment would be
    // there with nothing to show it.
    EXPECT_TRUE(w.ctPlan->DayColour(2).isValid());
    EXPECT_FALSE(w.ctPlan->DayColour(31).isValid());
    // Label 5 goes with all users, where no single pair of colours applies. Labels 0 and 4 take
    // its place once one user is picked, and label 0 then carries that user's all-day colour.
    EXPECT_TRUE(w.lblDecode[5]->isVisible());
    EXPECT_FALSE(w.lblDecode[0]->isVisible());

    w.lstUser->setCurrentRow(1);   // Anna
    EXPECT_EQ(qv::PlannerDayDetails(1), "Anna - All Day - Holiday\r\n");
    EXPECT_EQ(w.ctPlan->DayColour(1), QColor(0, 0, 255));
    EXPECT_TRUE(w.lblDecode[0]->isVisible());
    EXPECT_TRUE(w.lblDecode[4]->isVisible());
    EXPECT_FALSE(w.lblDecode[5]->isVisible());
    EXPECT_EQ(w.lblDecode[0]->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(DiaryPages, FebruaryEndsOnItsOwnLastDay)
{
    addAppt("L29", "Anna", QDate(2024, 2, 29), 600, 660, "Leap");
    addAppt("C28", "Anna", QDate(2026, 2, 28), 600, 660, "Common");
    addAppt("M1", "Anna", QDate(2026, 3, 1), 600, 660, "March");
    qv::DetermineUserColor();
    MsgBoxScript boxes;
    showPage(8);
    frmCompanies& w = window();
    // Moving the planner to another month refills it. A last day taken as 29 or more in 2026 would
    // be no valid date, and one taken as 28 in 2024 would lose the leap day.
    w.ctPlan->setDate(QDate(2024, 2, 10));
    EXPECT_EQ(qv::PlannerDayDetails(29), "Anna - 10:00 to 11:00 - Leap\r\n");
    w.ctPlan->setDate(QDate(2026, 2, 10));
    EXPECT_EQ(qv::PlannerDayDetails(28), "Anna - 10:00 to 11:00 - Common\r\n");
    // The appointment of 1 March must not turn up under day 1 of February.
    EXPECT_EQ(qv::PlannerDayDetails(1), "");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(DiaryPages, PointingFreezingYearsAndDoubleClickOnThePlanner)
{
    qv::gstrDateFormat = "d MMMM yyyy";
    addAppt("A5", "Anna", QDate(2026, 3, 5), 600, 660, "Dentist");
    qv::DetermineUserColor();
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(QDate(2026, 3, 10));
    showPage(8);
    vb::MonthPlanner& plan = *w.ctPlan;
    // Sending the signal stands in for moving the mouse over day 5; a day of 0 means that the
    // pointer is over no day.
    emit plan.DateOver(5);
    EXPECT_EQ(w.lblDetails->text(), "Details for 5 March 2026");
    // PlannerDayDetails ends its lines with "\r\n", but the text box gives its plain text back
    // with "\n" alone.
    EXPECT_EQ(w.txtDetail->toPlainText(), "Anna - 10:00 to 11:00 - Dentist\n");
    emit plan.DateOver(0);
    EXPECT_EQ(w.lblDetails->text(), "");
    // A click freezes the details: pointing changes only the frozen caption.
    QTest::mouseClick(&plan, Qt::LeftButton, Qt::NoModifier, plan.dayRect(5).center());
    EXPECT_EQ(w.lblFrozen->text(), "Details Frozen");
    emit plan.DateOver(5);
    EXPECT_EQ(w.lblDetails->text(), "");
    // Losing the focus lifts the freeze that the click set, so pointing works again.
    emit plan.LostFocus();
    EXPECT_FALSE(w.gblnFixDetails);
    // The year buttons move the planner and refill it.
    w.cmdNav[1]->click();
    // The details are looked up by day number only, so an entry left over from 2026 would show
    // under the same day of 2027. The empty text proves that the refill cleared it.
    EXPECT_EQ(plan.PlannerYear(), 2027);
    EXPECT_EQ(qv::PlannerDayDetails(5), "");
    w.cmdNav[0]->click();
    EXPECT_EQ(qv::PlannerDayDetails(5), "Anna - 10:00 to 11:00 - Dentist\r\n");
    // A double-click opens the diary on that day, whatever the date order of the region.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        // 5 March is 3/5/2026 in one region and 5/3/2026 in the other. Both readings are valid
        // dates, so a date passed on as text could silently open 3 May.
        QLocale::setDefault(locale);
        w.tabPages->setCurrentPage(8);
        QTest::mouseDClick(&plan, Qt::LeftButton, Qt::NoModifier, plan.dayRect(5).center());
        EXPECT_EQ(w.tabPages->currentPage(), 7);
        EXPECT_EQ(w.mvwDiary->selectedDate(), QDate(2026, 3, 5));
        // The diary is moved away from the 5th, so the second round has to bring it back and
        // cannot pass on the first round's result.
        w.mvwDiary->setSelectedDate(QDate(2026, 3, 10));
    }
    QLocale::setDefault(QLocale::system());
    // On a company page the fill only empties the details.
    w.tabPages->setCurrentPage(1);
    qv::PopulatePlanner(false, QDate(2026, 3, 1));
    EXPECT_EQ(qv::PlannerDayDetails(5), "");
}

TEST_P(DiaryPages, AColourChosenForAUserIsStoredAndCancelChangesNothing)
{
    qv::DetermineUserColor();
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(QDate(2026, 3, 10));
    showPage(8);
    w.lstUser->setCurrentRow(1);
    // The planner is put in June while the diary date stays in March. A cancelled dialog must
    // leave it in June; a chosen colour brings it back.
    w.ctPlan->setDate(QDate(2026, 6, 1));
    DialogScript dialogs;
    dialogs.cancel();
    QTest::mouseClick(w.lblDecode[1], Qt::LeftButton);
    EXPECT_EQ(colours("Anna"), (QStringList{"16711680", "6684672"}));
    EXPECT_EQ(w.ctPlan->PlannerMonth(), 6);
    const QDateTime chosenAt(QDate(2026, 3, 10), QTime(9, 15, 7));
    setClock(chosenAt);
    dialogs.chooseColor(0x00FF00);
    QTest::mouseClick(w.lblDecode[1], Qt::LeftButton);
    // The dialog opens on the user's present timed colour, which is also proof that the cancelled
    // one stored nothing.
    EXPECT_EQ(dialogs.last().color, 6684672);
    // Label 1 stands for the timed colour, so the all-day value beside it must not change.
    // 0x00FF00 is 65280.
    EXPECT_EQ(colours("Anna"), (QStringList{"16711680", "65280"}));
    {
        // The change is stamped, as every writer stamps what it writes.
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT DTG FROM DiaryUsers WHERE Who = 'Anna'", adodb::LockType::ReadOnly);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.fields(0).value().toDateTime(), chosenAt);
    }
    // The copy in memory has to change with the table, since the views are coloured from it
    // without reading the users again.
    EXPECT_EQ(qv::gvarUserColours[0].timed.toLongLong(), 65280);
    EXPECT_EQ(w.lblDecode[1]->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(w.ctPlan->PlannerMonth(), 3);   // back to the diary date's month
}

TEST_P(DiaryPages, AColourChosenInAnotherMonthListsTodaysAppointmentOnce)
{
    addUsers({"Bob"});
    qv::DetermineUserColor();
    addAppt("B1", "Bob", Monday, 600, 660, "Bob meeting");
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(Monday);
    showPage(8);
    w.lstUser->setCurrentRow(2);   // Bob
    vb::MonthPlanner& plan = *w.ctPlan;
    // Leaves March, so that choosing a colour has to bring the planner back and fill it anew. A
    // fill that ran twice without clearing would list the appointment twice.
    QTest::keyClick(&plan, Qt::Key_PageDown);   // the month after
    EXPECT_EQ(plan.PlannerMonth(), 4);
    DialogScript dialogs;
    dialogs.chooseColor(0x00FF00);
    QTest::mouseClick(w.lblDecode[0], Qt::LeftButton);
    EXPECT_EQ(plan.PlannerMonth(), 3);
    // Frozen details would make pointing do nothing, so the freeze is lifted before day 2, which
    // is Monday's date.
    w.gblnFixDetails = false;
    emit plan.DateOver(2);
    EXPECT_EQ(w.txtDetail->toPlainText(), "Bob - 10:00 to 11:00 - Bob meeting\n");
    EXPECT_EQ(qv::PlannerDayDetails(2), "Bob - 10:00 to 11:00 - Bob meeting\r\n");
}

// ---- The week view -------------------------------------------------------------------------

TEST_P(DiaryPages, TheWeekShowsMondayToSundayInTheLinesOfTheUsersShown)
{
    addUsers({"Bob"});
    setClock(QDateTime(Monday.addDays(1), QTime(10, 0)));   // not the 2nd of a month
    const QDate sunday = Monday.addDays(6);
    addAppt("A1", "Anna", Monday, 0, 0, "Off", {}, true, "Home");
    addAppt("A2", "Anna", Monday, 540, 600, "Call", {}, false, "");
    addAppt("B1", "Bob", sunday, 600, 660, "Golf", {}, false, "Club");
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(sunday);
    vb::WeekCalendar& week = *w.ctWeek;
    // A Sunday belongs to the week of the Monday before it. The end date is the day after that
    // Sunday, Monday + 7, not the Sunday itself.
    EXPECT_EQ(week.WeekStartDate(), vb::DayNumber(Monday));
    EXPECT_EQ(week.WeekEndDate(), vb::DayNumber(Monday) + 7);
    EXPECT_EQ(week.SelectedDate(), vb::DayNumber(sunday));
    // A line is the time, " - ", the place, a space and the details. An empty place leaves its
    // space behind, hence the two blanks before "Call". With one user shown the name is left out.
    EXPECT_EQ(week.DayText(vb::DayNumber(Monday)), "All Day - Home Off\r\n09:00 to 10:00 -  Call\r\n");
    EXPECT_EQ(week.DayText(vb::DayNumber(sunday)), "");

    setUser("DisplayOptions", "1");
    // Puts the week view on some other week, so the load finds a different start and reads again.
    // With the same week it would keep the lines without names.
    week.setWeekStartDate(37000);
    qv::LoadAppointments(sunday);
    EXPECT_EQ(week.DayText(vb::DayNumber(Monday)), "Anna - All Day - Home Off\r\nAnna - 09:00 to 10:00 -  Call\r\n");
    EXPECT_EQ(week.DayText(vb::DayNumber(sunday)), "Bob - 10:00 to 11:00 - Club Golf\r\n");

    // Another day of the same week reads nothing again...
    exec("DELETE FROM Diary WHERE KeyId = 'B1'");
    w.mvwDiary->setSelectedDate(Monday.addDays(2));
    EXPECT_EQ(week.DayText(vb::DayNumber(sunday)), "Bob - 10:00 to 11:00 - Club Golf\r\n");
    // ...except on the 2nd of a month, after the users changed, or after a forced refill.
    setClock(QDateTime(QDate(2026, 4, 2), QTime(9, 0)));
    w.mvwDiary->setSelectedDate(Monday.addDays(3));
    EXPECT_EQ(week.DayText(vb::DayNumber(sunday)), "");
    // The clock leaves the 2nd again, so the next refill can only be due to the changed user list.
    setClock(QDateTime(Monday.addDays(1), QTime(10, 0)));
    addAppt("B2", "Bob", sunday, 600, 660, "Tennis");
    qv::gblnUserListChanged = true;
    w.mvwDiary->setSelectedDate(Monday.addDays(4));
    // The refill clears the flag; left set, it would make every later choice of a day read the
    // week again.
    EXPECT_FALSE(qv::gblnUserListChanged);
    EXPECT_EQ(week.DayText(vb::DayNumber(sunday)), "Bob - 10:00 to 11:00 -  Tennis\r\n");

    // A click on a day moves the diary there.
    qv::ChangeDayView(7);
    // The week view has only now been made visible; its layout must be done before dayRect() gives
    // a place to click.
    QApplication::processEvents();
    QTest::mouseClick(&week, Qt::LeftButton, Qt::NoModifier, week.dayRect(vb::DayNumber(Monday.addDays(1))).center());
    EXPECT_EQ(w.mvwDiary->selectedDate(), Monday.addDays(1));
    EXPECT_EQ(week.SelectedDate(), vb::DayNumber(Monday.addDays(1)));
}

// ---- The archive -----------------------------------------------------------------------------

class DiaryArchive : public DiaryPages {
protected:
    void SetUp() override
    {
        DiaryPages::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // checked here before anything is written.
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        setUser("Archive", "12");
        // "LA" holds the date of the last archive run, as a short date in Base64. Two years back
        // makes a run due.
        setUser("LA", qv::Base64Enc(shortDate(Monday.addYears(-2))));
        // With 12 months kept and the clock on 2 March 2026, the cut-off is 2 March 2025. OLD1
        // lies one day before it and goes; CUT lies on it and stays. BOB is older still but
        // belongs to another user, so it stays too.
        addAppt("OLD1", "Anna", QDate(2025, 3, 1), 540, 600, "Review", {}, false, "Office");
        addAppt("OLD2", "Anna", QDate(2024, 7, 4), 0, 0, "Holiday", {}, true);
        addAppt("CUT", "Anna", QDate(2025, 3, 2), 540, 600, "On the cut-off");
        addAppt("BOB", "Bob", QDate(2024, 1, 1), 540, 600, "Not mine");
    }
    QString folder() const
    {
        return onServer() ? qv::GetCommonDataFolder() : QFileInfo(qv::gstrDataSource).absolutePath();
    }
    QString archive(const QString& suffix = QString()) const
    {
        // The date is written with the system's month names, as in "DiaryArchiveAnna02 Mar
        // 2026.txt" on an English system. The suffix goes before the extension.
        return folder() + "/DiaryArchiveAnna" + QLocale::system().toString(Monday, "dd MMM yyyy") + suffix + ".txt";
    }
    static QString read(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty text. Latin-1 will do for the plain ASCII
        // rows of SetUp; the test with other letters reads its file as UTF-8 itself.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

TEST_P(DiaryArchive, OldAppointmentsOfTheUserGoToTheFileAndLeaveTheDiary)
{
    qv::gstrDateFormat = "d MMMM yyyy";
    // A file left from an earlier run would send this one to a name with " (2)", and the checks
    // would read the old text.
    QFile::remove(archive());
    MsgBoxScript boxes({vb::vbYes});
    qv::ArchiveOldAppointments();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Old Appointments Detected", "Quorvia"}));
    EXPECT_EQ(boxes.shown()[0].prompt,
              "The diary has appointments more than 12 months old.\r\n\r\nThese appointments will be saved to an external\r\n"
              "text file. This file can be printed out at a later\r\ntime for record purposes. The appointments will\r\n"
              "also be deleted from the diary.\r\n\r\nDo you wish to continue?");
    EXPECT_EQ(boxes.last().prompt, "Archiving complete");
    // The rows go by date and not by key, so OLD2 of 2024 comes before OLD1. An empty place keeps
    // its tab, which holds the details in their column.
    EXPECT_EQ(read(archive()), "Date\tUser\tTime\tWhere\tDetails\r\n"
                               "4 July 2024\tAnna\tAll Day\t\tHoliday\r\n"
                               "1 March 2025\tAnna\t09:00 to 10:00\tOffice\tReview\r\n");
    EXPECT_EQ(keys(), (QStringList{"BOB", "CUT"}));
    EXPECT_EQ(QLocale::system().toDate(qv::Base64Dec(user("LA")), qv::ShortDateFormat()), Monday);

    // The next run is a year away.
    qv::ArchiveOldAppointments();
    // Still the two boxes of the first run: the run moved "LA" to today, so this call asks
    // nothing.
    EXPECT_EQ(boxes.count(), 2);
    QFile::remove(archive());
}

// The rows leave the diary once the file holds them: every name is written whole, in the
// system's encoding, whatever its letters.
TEST_P(DiaryArchive, NamesInEveryLanguageAreWrittenWhole)
{
    qv::gstrDateFormat = "d MMMM yyyy";
    exec("DELETE FROM Diary WHERE KeyId IN ('OLD1', 'OLD2')");
    addAppt("OLD3", "Anna", QDate(2025, 3, 1), 540, 600, "Łódź & Søn's Ελληνικά", {}, false, "Ångström Straße");
    QFile::remove(archive());
    MsgBoxScript boxes({vb::vbYes});
    qv::ArchiveOldAppointments();
    ASSERT_EQ(boxes.last().prompt, "Archiving complete");
    QFile f(archive());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Date\tUser\tTime\tWhere\tDetails\r\n"
                                              "1 March 2025\tAnna\t09:00 to 10:00\tÅngström Straße\tŁódź & Søn's Ελληνικά\r\n");
    EXPECT_EQ(keys(), (QStringList{"BOB", "CUT"}));
    f.close();
    QFile::remove(archive());
}

TEST_P(DiaryArchive, NoOfflineAndAnEarlierFileLeaveEverythingInPlace)
{
    QFile::remove(archive());
    const QString la = user("LA");
    MsgBoxScript boxes({vb::vbNo});
    qv::ArchiveOldAppointments();
    EXPECT_EQ(keys().size(), 4);
    // Refusing leaves the last run's date alone, so the question will come again.
    EXPECT_EQ(user("LA"), la);
    EXPECT_FALSE(QFile::exists(archive()));

    qv::gstrDataExt = ".ofl";
    qv::ArchiveOldAppointments();
    qv::gstrDataExt = ".dat";
    // The archive is still due after the refusal, so the missing second box can only come from the
    // offline extension.
    EXPECT_EQ(boxes.count(), 1);

    // An archive of the same day is kept: the run writes a file of its own.
    {
        QFile f(archive());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\r\n");
    }
    boxes.answer(vb::vbYes);
    qv::ArchiveOldAppointments();
    EXPECT_EQ(read(archive()), "earlier run\r\n");
    EXPECT_TRUE(read(archive(" (2)")).startsWith("Date\tUser"));
    EXPECT_EQ(keys(), (QStringList{"BOB", "CUT"}));
    QFile::remove(archive());
    QFile::remove(archive(" (2)"));
}

TEST_P(DiaryArchive, AFileThatCannotBeWrittenLeavesEveryRow)
{
    // On the server the archive goes to the common data folder, so changing gstrDataSource would
    // not make the writing fail.
    if (onServer())
        GTEST_SKIP() << "the folder of the data file only";
    // The data file's folder is gone (a drive no longer there): the file cannot be made.
    const QString source = qv::gstrDataSource;
    qv::gstrDataSource = folder() + "/gone/QVData.dat";
    MsgBoxScript boxes({vb::vbYes});
    qv::ArchiveOldAppointments();
    qv::gstrDataSource = source;
    // Deleting comes only after the file is written, so a file that cannot be made costs no row:
    // OLD1, OLD2, CUT and BOB are all there.
    EXPECT_EQ(keys().size(), 4);
    EXPECT_EQ(titles(boxes.shown()).last(), "Error in Archiving Old Appointments");
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryPages, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, DiaryArchive, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
