/*
 * Drives a nine-page vb::PageControl by mouse, keyboard and code, and checks that its tab strip,
 * its stacked pages and its Switch signal agree. The fixture shows the control and connects a
 * handler that logs each request in `seen` and vetoes the targets listed in `refuse`. A test
 * therefore fills `refuse` before it acts, then compares the log with the state left behind. The
 * last test reads the strip through Qt's accessibility interface instead.
 */
#include "platform/pagecontrol.h"
#include "platform/vberror.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct SwitchSeen {
    // The page the control reports while the handler runs; it equals oldTab as long as the signal
    // comes before the change.
    int oldTab, newTab, currentDuringSwitch;
};

// Nine pages; a Switch handler that records what it saw and refuses the pages in `refuse`.
struct Pages : ::testing::Test {
    vb::PageControl tabs;
    QList<SwitchSeen> seen;
    QList<int> refuse;

    void SetUp() override
    {
        tabs.setObjectName("tabPages");
        // Each page's label repeats its caption, so the text of the widget on show tells which
        // page it is.
        for (const char* caption : {"QuickFind", "Contacts", "Calls", "Mail Shots", "Requests",
                                    "Extra", "Sales", "Diary", "Planner"})
            tabs.addPage(new QLabel(caption), caption);
        // The connection is direct, so the handler has run, and any veto is in `*cancel`, by the
        // time the emit returns.
        QObject::connect(&tabs, &vb::PageControl::Switch, [this](int o, int n, bool* cancel) {
            seen.append({o, n, tabs.currentPage()});
            if (refuse.contains(n))
                *cancel = true;
        });
        tabs.resize(800, 300);
        tabs.show();
        // Tab rectangles and keyboard focus need a shown window; a failure here skips the test's
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    void clickTab(int index)
    {
        // The tab must be a visible one, as tabRect gives a null rectangle for a hidden tab.
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
    }
    QString shownPage() const
    {
        // Reads the stack itself rather than currentPage(), so a page number that moved without
        // its widget is noticed. The cast holds because SetUp adds only QLabels.
        return static_cast<QLabel*>(tabs.findChild<QStackedWidget*>()->currentWidget())->text();
    }
};

TEST_F(Pages, StartsOnTheFirstPageWithoutASwitch)
{
    EXPECT_EQ(tabs.count(), 9);
    EXPECT_EQ(tabs.currentPage(), 0);
    EXPECT_EQ(tabs.caption(3), "Mail Shots");
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(Pages, ClickOnATabSwitchesThroughTheHandlerBeforeTheChange)
{
    clickTab(2);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].oldTab, 0);
    EXPECT_EQ(seen[0].newTab, 2);
    EXPECT_EQ(seen[0].currentDuringSwitch, 0);
    EXPECT_EQ(tabs.currentPage(), 2);
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 2);
    EXPECT_EQ(shownPage(), "Calls");
}

TEST_F(Pages, RefusedClickKeepsTheOldPageOnStripAndStack)
{
    refuse = {4};
    clickTab(4);
    // One entry only: putting the strip back on tab 0 must not raise a second Switch.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(tabs.currentPage(), 0);
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 0);
    EXPECT_EQ(shownPage(), "QuickFind");
}

TEST_F(Pages, PageSetByCodeGoesThroughTheSameHandler)
{
    refuse = {6};
    EXPECT_TRUE(tabs.setCurrentPage(7));
    EXPECT_FALSE(tabs.setCurrentPage(6));
    EXPECT_TRUE(tabs.setCurrentPage(7));   // already current: nothing raised
    // The two entries are 0 to 7, accepted, and 7 to 6, refused.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].newTab, 7);
    EXPECT_EQ(seen[1].oldTab, 7);
    EXPECT_EQ(seen[1].newTab, 6);
    EXPECT_EQ(tabs.currentPage(), 7);
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 7);
    EXPECT_EQ(shownPage(), "Diary");
}

TEST_F(Pages, KeyboardChangeOnTheStripIsAskedAndUndoneWhenRefused)
{
    refuse = {1};
    tabs.tabBar()->setFocus();
    QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].newTab, 1);
    EXPECT_EQ(tabs.currentPage(), 0);
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 0);
}

TEST_F(Pages, HidingTabsNeverSwitchesThePage)
{
    EXPECT_TRUE(tabs.setCurrentPage(3));
    // Drops the switch from 0 to 3, so that the check below sees only what hiding raises.
    seen.clear();
    // Diary mode hides the company tabs, the current one among them, before the switch.
    for (int tab : {2, 3, 4, 5, 6})
        tabs.setTabVisible(tab, false);
    tabs.setTabVisible(8, true);
    EXPECT_TRUE(seen.isEmpty());
    // A plain QTabBar picks another current tab when its current one is hidden; here page 3 must
    // stay.
    EXPECT_EQ(tabs.currentPage(), 3);
    EXPECT_FALSE(tabs.isTabVisible(4));
    EXPECT_TRUE(tabs.setCurrentPage(7));
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 7);
}

TEST_F(Pages, HandlerAskingForAnotherPageDoesNotOverrideTheSwitch)
{
    QObject::connect(&tabs, &vb::PageControl::Switch, [this](int, int n, bool*) {
        // Limiting the request to n == 5 keeps the handler from calling itself again should the
        // inner request raise Switch too.
        if (n == 5) {
            EXPECT_FALSE(tabs.setCurrentPage(1));
        }
    });
    EXPECT_TRUE(tabs.setCurrentPage(5));
    EXPECT_EQ(tabs.currentPage(), 5);
}

TEST_F(Pages, MouseOverTheStripNamesTheTabUnderThePointer)
{
    int moves = 0;
    QObject::connect(&tabs, &vb::PageControl::MouseMove, [&] {
        ++moves;
        // Set from inside the signal, so "tip 5" also proves that tabUnderPointer() was up to date
        // when the handler ran.
        tabs.setStripToolTip(QString("tip %1").arg(tabs.tabUnderPointer()));
    });
    QTest::mouseMove(tabs.tabBar(), tabs.tabBar()->tabRect(5).center());
    EXPECT_GE(moves, 1);
    EXPECT_EQ(tabs.tabUnderPointer(), 5);
    EXPECT_EQ(tabs.stripToolTip(), "tip 5");
}

TEST_F(Pages, CaptionsChangeAndBadIndexesRaise)
{
    tabs.setCaption(1, "People");
    EXPECT_EQ(tabs.caption(1), "People");
    EXPECT_EQ(tabs.tabBar()->tabText(1), "People");
    // Valid indexes run from 0 to 8, so 9 is the first one past the end.
    EXPECT_THROW(tabs.setCurrentPage(9), vb::VbError);
    EXPECT_THROW(tabs.caption(-1), vb::VbError);
}

} // namespace

namespace {

// The tabs assistive tools meet on the strip: their names, from left to right.
QStringList tabsRead(vb::PageControl& tabs)
{
    QStringList names;
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(tabs.tabBar());
    for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* tab = strip->child(i);
        // The strip can have children that are not tabs, such as its scroll buttons.
        if (tab->role() != QAccessible::PageTab)
            continue;
        // A hidden tab has to be missing from the children altogether; one merely flagged
        // invisible fails here.
        EXPECT_FALSE(tab->state().invisible) << tab->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(tab->rect().isEmpty()) << tab->text(QAccessible::Name).toStdString();
        EXPECT_EQ(strip->indexOfChild(tab), i);
        names << tab->text(QAccessible::Name);
    }
    return names;
}

TEST_F(Pages, AssistiveToolsMeetOnlyTheTabsShownAndATabShownAgain)
{
    // The diary page's way: every tab but Diary and Planner hidden, Planner shown late.
    tabs.setTabVisible(8, false);
    // Qt caches the strip's interface, so this early read lets the later ones catch a list of tabs
    // that has gone stale.
    EXPECT_EQ(tabsRead(tabs).size(), 9 - 1);
    for (int i = 0; i < 7; ++i)
        tabs.setTabVisible(i, false);
    tabs.setTabVisible(8, true);
    QApplication::processEvents();
    EXPECT_EQ(tabsRead(tabs), (QStringList{"Diary", "Planner"}));
    for (int i = 0; i < 7; ++i)
        tabs.setTabVisible(i, true);
    QApplication::processEvents();
    EXPECT_EQ(tabsRead(tabs).size(), 9);
}

} // namespace
