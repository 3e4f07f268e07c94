// The diary page's views as they are seen: a column in sight for every user shown, the
// five days headed by their days, the planner's first double-click, and a crowded day whose
// items keep to their own user's column and tell their whole text on pointing.
#include "diaryenv.h"

#include "diary/diarypage.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/pagecontrol.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

using namespace qvtest;

namespace {

class DiaryViews : public DiaryEnv {
protected:
    frmCompanies& window() { return frmCompanies::instance(); }
    // The main window shown on a page.
    void showPage(int page)
    {
        frmCompanies& w = window();
        w.resize(1200, 800);
        w.show();
        w.tabPages->setCurrentPage(page);
        QApplication::processEvents();
    }
    QStringList selected() const
    {
        QStringList out;
        for (QListWidgetItem* item : frmCompanies::instance().lstSelectedUsers->selectedItems())
            out << item->text();
        out.sort();
        return out;
    }
};

TEST_P(DiaryViews, EverySelectedUserHasAColumnInSight)
{
    addUsers({"Bob", "Cy"});
    addAppt("B1", "Bob", Monday, 540, 600, "Bob's call");
    addAppt("C1", "Cy", Monday, 600, 660, "Cy's call");
    // The current user among the selected ones, or left out of them.
    for (const char* current : {"Cy", "Anna"}) {
        SCOPED_TRACE(current);
        qv::gstrCurrentUser = current;
        setUser("UserList", current);
        setUser("DisplayOptions", "0");
        qv::gintDisplayOptions = 0;
        releaseWindows();
        qv::gintUserColumn = 0;
        frmCompanies& w = window();
        w.mvwDiary->setSelectedDate(Monday);
        showPage(7);
        w.optUsers[2]->click();
        // Bob and Cy picked in the list, Anna not.
        QListWidget& list = *w.lstSelectedUsers;
        for (const bool wanted : {true, false})
            for (int i = 0; i < list.count(); ++i)
                if ((list.item(i)->text() != "Anna") == wanted && list.item(i)->isSelected() != wanted)
                    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(i)).center());
        ASSERT_EQ(selected(), (QStringList{"Bob", "Cy"}));
        EXPECT_EQ(user("UserList"), "Bob;Cy");

        vb::DayView& v = view();
        ASSERT_EQ(v.ColumnCount(), 2);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&v);
        ASSERT_NE(iface, nullptr);
        for (int c = 1; c <= 2; ++c) {
            EXPECT_FALSE(v.ColumnHeaderRect(c).isEmpty()) << c;
            EXPECT_TRUE(v.rect().contains(v.ColumnHeaderRect(c))) << c;
            EXPECT_FALSE(iface->child(c - 1)->state().invisible) << c;
        }
        EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Bob");
        EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Cy");
        ASSERT_EQ(v.ItemCount(), 2);
        for (int i = 1; i <= 2; ++i) {
            EXPECT_FALSE(v.ItemRect(i).isEmpty()) << v.ItemText(i).toStdString();
            EXPECT_EQ(v.ColumnCaption(v.ItemColumn(i)), diary(v.ItemKey(i), "Who"));
        }
    }
    qv::gstrCurrentUser = "Anna";
}

TEST_P(DiaryViews, FiveDaysAreHeadedByTheirDaysAndFitTheWindowAsItOpens)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    addAppt("F1", "Anna", Monday.addDays(4), 600, 660, "Friday's call");
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(Monday);
    w.Show();   // at the size it opens with, as the program shows it
    w.tabPages->setCurrentPage(7);
    QApplication::processEvents();
    w.tool("ADiary", "miB5Day").action()->trigger();
    QApplication::processEvents();
    vb::DayView& v = view();
    ASSERT_TRUE(v.MultiDay());
    ASSERT_EQ(v.ColumnCount(), 5);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&v);
    ASSERT_NE(iface, nullptr);
    const QStringList days = {"Mon 2", "Tue 3", "Wed 4", "Thu 5", "Fri 6"};
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(iface->child(c - 1)->text(QAccessible::Name), days[c - 1]);
        EXPECT_FALSE(v.ColumnHeaderRect(c).isEmpty()) << c;
        EXPECT_TRUE(v.rect().contains(v.ColumnHeaderRect(c))) << c;
    }
    const int friday = v.FindItem("F1");
    ASSERT_GT(friday, 0);
    EXPECT_FALSE(v.ItemRect(friday).isEmpty());
    EXPECT_EQ(iface->child(5 + friday - 1)->text(QAccessible::Description), "10:00 to 11:00, Fri 6");
    QLocale::setDefault(QLocale::system());
}

TEST_P(DiaryViews, TheFirstDoubleClickOnThePlannerAfterStartUpOpensThatDay)
{
    // Start-up on today's date, the program's clock fixed at the last second of a month.
    setClock(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    const QDate today = vb::Date();
    const QDate fifth(today.year(), today.month(), 5);
    addAppt("A5", "Anna", fifth, 600, 660, "Dentist");
    qv::DetermineUserColor();
    frmCompanies& w = window();
    qv::SetDiaryIntervals();
    showPage(8);
    EXPECT_EQ(qv::PlannerDayDetails(5), "Anna - 10:00 to 11:00 - Dentist\r\n");
    MsgBoxScript boxes;
    QTest::mouseDClick(w.ctPlan, Qt::LeftButton, Qt::NoModifier, w.ctPlan->dayRect(5).center());
    EXPECT_EQ(titles(boxes.shown()), QStringList{});
    EXPECT_EQ(w.tabPages->currentPage(), 7);
    EXPECT_EQ(w.mvwDiary->selectedDate(), fifth);
    EXPECT_EQ(view().FindItem("A5"), 1);
}

TEST_P(DiaryViews, ACrowdedDayKeepsToItsUsersColumnAndTellsEachTextOnPointing)
{
    addUsers({"Bob", "Cy"});
    addAppt("B1", "Bob", Monday, 600, 660, "Bob's call");
    const auto fill = [this] {
        for (int i = 0; i < 50; ++i) {
            const QString key = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
            addAppt(key, "Anna", Monday, 600, 720, "TT" + QString::number(i), i % 5 == 0 ? "Anna1-1" : QString(), false,
                    i % 3 == 0 ? "Office" : QString());
            if (i % 2 == 0)
                addAlarm(key, 585, Monday, "Anna");
        }
    };
    setUser("DisplayOptions", "1");
    qv::gintDisplayOptions = 1;
    frmCompanies& w = window();
    w.mvwDiary->setSelectedDate(Monday);
    showPage(7);
    vb::DayView& v = view();
    ASSERT_EQ(v.ColumnCaption(1), "Anna");
    v.ScrollToMinute(540);
    // The day as it looks without Anna's items, and then with them.
    qv::LoadAppointments(Monday);
    const QImage without = v.grab().toImage();
    fill();
    qv::LoadAppointments(Monday);
    ASSERT_EQ(v.ItemCount(), 51);
    const QImage with = v.grab().toImage();
    const QRect column = v.ColumnHeaderRect(1);
    ASSERT_FALSE(column.isEmpty());

    // Every item lies in its user's column, and nothing is drawn outside it.
    for (int i = 1; i <= v.ItemCount(); ++i) {
        const QRect r = v.ItemRect(i);
        ASSERT_FALSE(r.isEmpty()) << v.ItemKey(i).toStdString();
        const QRect own = v.ColumnHeaderRect(v.ItemColumn(i));
        EXPECT_GE(r.left(), own.left()) << v.ItemKey(i).toStdString();
        EXPECT_LE(r.right(), own.right()) << v.ItemKey(i).toStdString();
    }
    ASSERT_EQ(with.size(), without.size());
    int outside = 0;
    for (int y = column.bottom() + 1; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if ((x < column.left() || x > column.right()) && with.pixel(x, y) != without.pixel(x, y))
                ++outside;
    EXPECT_EQ(outside, 0);

    // Pointing at an item too narrow for its text shows the text whole; at an item that
    // shows its text, the view's own hint.
    const auto tipAt = [&v](const QPoint& p) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, p, v.mapToGlobal(p));
        QApplication::sendEvent(&v, &help);
        return QToolTip::text();
    };
    const int narrow = v.FindItem("T07");
    ASSERT_GT(narrow, 0);
    EXPECT_EQ(tipAt(v.ItemRect(narrow).center()), "10:00 to 12:00 TT7");
    EXPECT_EQ(tipAt(v.ItemRect(v.FindItem("B1")).center()), v.toolTip());
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryViews, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
