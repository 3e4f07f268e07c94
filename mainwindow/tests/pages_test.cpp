// The page switch: its refusals, the save of the company record when its pages are left,
// the toolbar band and Edit items of each page, the start page it stores, and the tab tips.
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/dayview.h"
#include "testsupport/msgboxscript.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

using namespace qvtest;

namespace {

using Pages = MainWindowEnv;

// Every page here is tried from page 1 with no company in the database. Pages 2 to 6 need a record
// and are refused, while 0, 7, 8 and 1 open without one.
TEST_F(Pages, WithNoCompaniesThePagesOfACompanyAreRefusedWithEmptyData)
{
    frmCompanies& w = load();
    for (int page : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE(page);
        // A new script for each page, so that a count of 1 means one message for this refusal and
        // not a running total.
        MsgBoxScript boxes;
        EXPECT_FALSE(w.tabPages->setCurrentPage(page));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Empty data");
        EXPECT_EQ(boxes.last().prompt, "You need to add records or import data before you can do this.");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbInformation);
        EXPECT_EQ(w.tabPages->currentPage(), 1);
    }
    // Page 1 is still current after the refusals, so it stands last: coming from page 8 makes it a
    // real switch.
    for (int page : {0, 7, 8, 1}) {
        EXPECT_TRUE(w.tabPages->setCurrentPage(page)) << page;
        EXPECT_EQ(w.tabPages->currentPage(), page);
    }
}

// The page that is left decides the save, not the one entered: 1 to 2 writes "Acme Ltd", 2 to 3
// leaves the row as it was, and after 3 to 5 to 0 "Acme Group" is stored.
TEST_F(Pages, LeavingTheRecordPageSavesTheRecordAndOtherPagesDoNot)
{
    const long acme = addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    // The cast is not checked at run time, so entry 1 of txtFields has to stay a QLineEdit. Its
    // text is what ends up as the company's name.
    auto* name = static_cast<QLineEdit*>(w.txtFields[1]);
    name->setText("Acme Ltd");
    ASSERT_TRUE(w.tabPages->setCurrentPage(2));
    EXPECT_EQ(companyName(acme), "Acme Ltd");
    EXPECT_EQ(w.windowTitle(), "Quorvia - Acme Ltd");
    EXPECT_EQ(shownToolbar(w), "AOthers");

    // A change made while the calls page is shown waits for the record pages' own save.
    name->setText("Acme Group");
    ASSERT_TRUE(w.tabPages->setCurrentPage(3));
    EXPECT_EQ(companyName(acme), "Acme Ltd");
    // The row is read only after both switches, so the test does not tell which of them wrote it,
    // only that the change is not lost.
    ASSERT_TRUE(w.tabPages->setCurrentPage(5));
    ASSERT_TRUE(w.tabPages->setCurrentPage(0));
    EXPECT_EQ(companyName(acme), "Acme Group");
}

TEST_F(Pages, ANewCompanyWithoutDetailsMayNotLeaveForItsActivityPages)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    // Acme exists, so the refusal cannot be the "Empty data" one. addNew then moves to a record
    // that has no id yet, which the next line makes sure of before the switch is tried.
    w.datPrimaryRS->Recordset().addNew();
    ASSERT_TRUE(w.txtCompanyId->text().isEmpty());
    MsgBoxScript boxes;
    EXPECT_FALSE(w.tabPages->setCurrentPage(4));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "No Details Entered");
    EXPECT_EQ(boxes.last().prompt, "Enter some record or address details first");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    EXPECT_EQ(w.tabPages->currentPage(), 1);
}

TEST_F(Pages, EachPageShowsItsToolbarEditItemsAndMenuItemsAndBecomesTheStartPage)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    // The window starts on page 1, so that page comes last and each row is a real switch. Captions
    // are compared exactly, so the space that ends the caption of page 0 counts.
    const struct {
        int page;
        const char* toolbar;
        bool editItems;
        const char* caption;
        bool navigation;
    } cases[] = {
        {2, "AOthers", false, "Quorvia - Acme", true},   {3, "AMailing", false, "Quorvia - Acme", true},
        {4, "AOthers", false, "Quorvia - Acme", true},   {5, "AExtra", true, "Quorvia - Acme", true},
        {6, "ASales", false, "Quorvia - Acme", true},    {7, "ADiary", false, "Quorvia - Diary", false},
        {8, "APlanner", false, "Quorvia - Planner", false}, {0, "AQuickFind", false, "Quorvia ", false},
        {1, "AStandard", true, "Quorvia - Acme", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(w.tabPages->setCurrentPage(c.page));
        EXPECT_EQ(shownToolbar(w), c.toolbar);
        EXPECT_EQ(w.tool("miEdit", "miCopy").isEnabled(), c.editItems);
        EXPECT_EQ(w.windowTitle(), c.caption);
        // isHidden() tells the box's own state, so the check holds even while the window is not on
        // the screen, where isVisible() would be false on every page.
        EXPECT_EQ(w.txtCount->isHidden(), !c.navigation);
        EXPECT_EQ(user("ShowStart"), QString::number(c.page));
        EXPECT_EQ(w.tool("miEdit", "miCopyChart").isVisible(), c.page == 6);
        EXPECT_EQ(w.tool("miPrint", "miPlanner").isVisible(), c.page == 8);
        EXPECT_EQ(w.tool("miAppointments", "miDeleteAppt").isVisible(), c.page == 7);
    }
    // With the start-page box ticked, only the summary page is stored.
    w.chkShowStart->setChecked(true);
    // While the box was clear this switch would have stored 4; now the value has to be 0.
    ASSERT_TRUE(w.tabPages->setCurrentPage(4));
    EXPECT_EQ(user("ShowStart"), "0");
    // A missing diary view is stored as the one-day view.
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    EXPECT_EQ(user("DiaryView"), "1");
    // With every user shown the five-day request only presses its tool; entering the
    // page again shows the stored one-day view with its own tool pressed.
    qv::RunMenuChoice("miB5Day", 7);
    EXPECT_TRUE(w.tool("ADiary", "miB5Day").isPressed());
    EXPECT_EQ(user("DiaryView"), "1");
    // Page 7 is left first, because the pressed tool is set from the stored view when the page is
    // entered.
    ASSERT_TRUE(w.tabPages->setCurrentPage(1));
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    EXPECT_FALSE(w.tool("ADiary", "miB5Day").isPressed());
    EXPECT_TRUE(w.tool("ADiary", "miB1Day").isPressed());
}

// The tabs assistive tools meet on the page strip, by name: those the strip shows, each
// with its place on the screen.
QStringList tabsRead(frmCompanies& w)
{
    QStringList names;
    // Qt's accessibility cache owns these interfaces, so nothing is deleted here.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(w.tabPages->tabBar());
    for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* tab = strip->child(i);
        // Children of another role, such as a tab bar's scroll buttons, and tabs in the invisible
        // state are skipped. The names keep the order of the strip, which lets callers compare
        // whole lists.
        if (tab->role() != QAccessible::PageTab || tab->state().invisible)
            continue;
        EXPECT_FALSE(tab->rect().isEmpty()) << tab->text(QAccessible::Name).toStdString();
        names << tab->text(QAccessible::Name);
    }
    return names;
}

TEST_F(Pages, AssistiveToolsMeetThePlannerTabOnTheDiaryPageAndNoHiddenTab)
{
    frmCompanies& w = load();
    w.show();
    // tabsRead checks each tab's place on the screen, so the window has to be exposed before the
    // first reading.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QStringList companyTabs = tabsRead(w);
    EXPECT_FALSE(companyTabs.contains("Planner"));
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    // Work that the switch has queued is run first, so that the strip is read in its settled
    // state.
    QApplication::processEvents();
    QStringList shown;
    // The expected names come from the page control itself. The "&" of an access key is taken out,
    // so a caption written "&Planner" would be compared as "Planner".
    for (int i = 0; i < w.tabPages->count(); ++i)
        if (w.tabPages->isTabVisible(i))
            shown << w.tabPages->caption(i).remove('&');
    EXPECT_TRUE(shown.contains("Planner"));
    EXPECT_EQ(tabsRead(w), shown);
    ASSERT_TRUE(w.tabPages->setCurrentPage(1));
    QApplication::processEvents();
    EXPECT_EQ(tabsRead(w), companyTabs);
}

TEST_F(Pages, TheDiaryPageShowsTheChosenUsersDayWithNoViewLengthStored)
{
    // The stored option is the index of the user button that must be checked: "0" gives
    // optUsers[0] and "1" gives optUsers[1]. Anna's column is expected with both.
    const struct {
        const char* options;
        int checked;
    } cases[] = {{"0", 0}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        setUser("ShowStart", "1");
        setUser("DiaryView", "0");
        setUser("DisplayOptions", c.options);
        frmCompanies& w = load();
        ASSERT_TRUE(w.tabPages->setCurrentPage(7));
        EXPECT_EQ(w.ctAppt->ColumnCaption(1), "Anna");
        EXPECT_TRUE(w.optUsers[c.checked]->isChecked());
        // The side list's options are a choice of their own.
        w.optShow[1]->click();
        EXPECT_FALSE(w.optShow[0]->isChecked());
        EXPECT_TRUE(w.optUsers[c.checked]->isChecked());
        w.optShow[0]->click();
        // A stored 0 is the one-day view: every entry to the page shows the stored rows.
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        // The row goes in through a connection of the test's own, on the day selected in the
        // calendar. The window can show it only by reading the table again, which the way through
        // page 1 and back brings about.
        cn.execute("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, AllDay, DTG) "
                   "VALUES ('P1', 'Anna', ?, 600, 660, 'Added elsewhere', '', 0, ?)",
                   {w.mvwDiary->selectedDate(), vb::Now()});
        ASSERT_TRUE(w.tabPages->setCurrentPage(1));
        ASSERT_TRUE(w.tabPages->setCurrentPage(7));
        EXPECT_GT(w.ctAppt->FindItem("P1"), 0);
        EXPECT_EQ(user("DiaryView"), "1");
        // The next case inserts P1 again, so the row is removed and the window released before the
        // loop goes round.
        cn.execute("DELETE FROM Diary");
        cn.close();
        release();
    }
}

TEST_F(Pages, TheExtraPageHasNoSearchWithoutUserFields)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    ASSERT_TRUE(w.tabPages->setCurrentPage(5));
    EXPECT_FALSE(w.tool("AExtra", "miBSearch").isEnabled());
    // Page 4 is the counter-check: its search stays enabled, so the disabled one belongs to the
    // extra page.
    ASSERT_TRUE(w.tabPages->setCurrentPage(4));
    EXPECT_TRUE(w.tool("AOthers", "miBSearch").isEnabled());

    // The column and its FieldList row are added between two loads. From here on the test works
    // with the window of the second load().
    release();
    adodb::Connection cn;
    cn.open(qv::gstrConnection);
    cn.execute("ALTER TABLE Company ADD Region varchar(255)");
    cn.execute("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Region', 0, 1)");
    frmCompanies& again = load();
    ASSERT_TRUE(again.tabPages->setCurrentPage(5));
    EXPECT_TRUE(again.tool("AExtra", "miBSearch").isEnabled());
}

TEST_F(Pages, AnUnknownViewNameChangesNoToolbar)
{
    addCompany("Acme", "A1");
    // Page 2 has AOthers and disabled Edit items, where page 1 has AStandard and enabled ones, so
    // a fall back to the standard toolbar would show in both checks.
    setUser("ShowStart", "2");
    frmCompanies& w = load();
    qv::SetToolbarForTab("calls");
    qv::SetToolbarForTab("Summary");
    EXPECT_EQ(shownToolbar(w), "AOthers");
    EXPECT_FALSE(w.tool("miEdit", "miCut").isEnabled());
}

TEST_F(Pages, PointingAtATabShowsWhatThePageIsFor)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.Show();
    QTabBar* strip = w.tabPages->tabBar();
    const struct {
        int tab;
        const char* tip;
    } cases[] = {
        {1, "Record contact information here"},
        {5, "Record extra information about a record here"},
        {0, "Quickly find a record"},
        {7, "Record appointments and tasks to do here"},
    };
    for (const auto& c : cases) {
        // tabRect() is in the strip's own coordinates, as mouseMove() expects. The tip is read
        // straight after the move, with no wait for a tooltip delay.
        QTest::mouseMove(strip, strip->tabRect(c.tab).center());
        EXPECT_EQ(w.tabPages->stripToolTip(), c.tip) << c.tab;
    }
}

} // namespace

namespace {

// A diary kept without companies: the Delete tool on the diary page asks about the selected
// appointment; with no companies it used to answer that there was nothing to undo.
TEST_F(Pages, OnTheDiaryPageDeleteTakesTheAppointmentWhenThereAreNoCompanies)
{
    frmCompanies& w = load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, AllDay, DTG) "
                   "VALUES ('P1', 'Anna', ?, 600, 660, 'Board meet', '', 0, ?)",
                   {w.mvwDiary->selectedDate(), vb::Now()});
        cn.close();
    }
    // The appointment was inserted while page 7 was already shown. Leaving and entering again
    // reads it into the view, where FindItem can then find it.
    ASSERT_TRUE(w.tabPages->setCurrentPage(0));
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    const int item = w.ctAppt->FindItem("P1");
    ASSERT_GT(item, 0);
    // The tool acts on the selected appointment, so focus and selection are set, and their events
    // run, before it is triggered.
    w.ctAppt->setFocus();
    w.ctAppt->setSelectedItem(item);
    QApplication::processEvents();
    MsgBoxScript boxes({vb::vbNo});
    w.tool("ADiary", "miBDelete").action()->trigger();
    // This must stay an ASSERT: first() below may not be called on an empty list. More messages
    // may follow, but only the first is judged.
    ASSERT_GE(boxes.count(), 1);
    EXPECT_NE(boxes.shown().first().prompt, "You cannot undo when you have nothing to undo");
    EXPECT_TRUE(boxes.shown().first().prompt.startsWith("Are you sure you want to delete the appointment"))
        << boxes.shown().first().prompt.toStdString();
    // The window is released while the message script is still in force.
    release();
}

} // namespace
