/*
 * Checks what assistive technology is told about controls by querying Qt's accessible interfaces
 * on real, shown widgets. The three cases cover names taken from labels, a tab strip that must not
 * borrow its current tab's name, and a label that acts as a button. Each waits for its window to
 * be exposed before it queries anything.
 */
#include "platform/accessible.h"
#include "testsupport/accessiblenames.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QString nameRead(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

TEST(AccessibleControls, DropDownsAndListsAreNamedByTheirLabelsNotTheirValues)
{
    vb::installAccessibleControls();
    QWidget window;
    // The window on the stack owns the layout, labels and controls through their parent, so
    // nothing here is deleted by hand.
    auto* layout = new QVBoxLayout(&window);
    auto* paperLabel = new QLabel("Paper Size", &window);
    auto* paper = new QComboBox(&window);
    paper->addItems({"A4", "Letter"});
    auto* startLabel = new QLabel("Starting at:", &window);
    auto* start = new QComboBox(&window);
    start->setEditable(true);
    start->addItems({"09:00", "09:30"});
    auto* usersLabel = new QLabel("Allocate appointment to user", &window);
    auto* users = new QListWidget(&window);
    users->addItems({"Anna", "Jürgen Weiß"});
    // The casts give the braced list a single element type; mixed widget pointers would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(paperLabel), static_cast<QWidget*>(paper), static_cast<QWidget*>(startLabel),
                       static_cast<QWidget*>(start), static_cast<QWidget*>(usersLabel), static_cast<QWidget*>(users)})
        layout->addWidget(w);
    vb::nameByLabel(paperLabel, paper);
    startLabel->setBuddy(start);   // a drop-down needs no more than its label's buddy
    vb::nameByLabel(usersLabel, users);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(nameRead(paper), "Paper Size");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(paper)->text(QAccessible::Value), "A4");
    EXPECT_EQ(nameRead(start), "Starting at:");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Value), "09:00");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(start)->role(), QAccessible::ComboBox);
    EXPECT_EQ(nameRead(users), "Allocate appointment to user");
    // The chosen item reaches a screen reader as the selected item of the list, and as the
    // text of the typing line of a list that takes a typed value.
    paper->setCurrentIndex(1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(paper)->text(QAccessible::Value), "Letter");
    EXPECT_EQ(qvtest::misnamedControls(window), QStringList());
}

TEST(AccessibleControls, ATabStripIsNamedByItselfNeverByItsCurrentTab)
{
    vb::installAccessibleControls();
    QTabWidget tabs;
    // The ampersand marks a shortcut letter and is not part of the spoken name: "&Diary" must be
    // read as "Diary".
    tabs.addTab(new QWidget, "&General");
    tabs.addTab(new QWidget, "&Diary");
    // With the second tab current, a strip named after its current tab would answer "Diary" below
    // instead of an empty name.
    tabs.setCurrentIndex(1);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(tabs.tabBar());
    EXPECT_EQ(strip->role(), QAccessible::PageTabList);
    EXPECT_EQ(strip->text(QAccessible::Name), "");
    // Fatal on a mismatch, because the next check dereferences child 1.
    ASSERT_EQ(strip->childCount(), 2);
    EXPECT_EQ(strip->child(1)->text(QAccessible::Name), "Diary");
    EXPECT_EQ(qvtest::misnamedControls(tabs), QStringList());
}

TEST(AccessibleControls, AClickableLabelIsAButtonThatPressClicks)
{
    QLabel letter("Ö");
    vb::announceAsButton(&letter);
    int clicks = 0;
    // Stands in for the label's click handling by counting left-button releases. The counter is
    // declared before the filter, so it outlives the pointer held here.
    struct Clicks : QObject {
        int* n;
        explicit Clicks(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                ++*n;
            // False lets the event go on to the label, so counting doesn't change its behaviour.
            return false;
        }
    } filter(&clicks);
    letter.installEventFilter(&filter);
    letter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&letter));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&letter);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Ö");
    ASSERT_NE(a->actionInterface(), nullptr);
    // The count is read straight afterwards with no event processing between, so the press must
    // deliver its mouse release synchronously. Exactly one release is expected.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

} // namespace
