// The month planner and the week calendar by keyboard, and their days as accessible cells.
#include "platform/daynumber.h"
#include "platform/monthplanner.h"
#include "platform/weekcalendar.h"
#include "testsupport/testenv.h"

#include <QAccessible>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Uses the default locale, so the expected cell names follow whatever locale the test runs in.
QString longDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::LongFormat);
}

TEST(MonthPlannerKeys, ArrowsAndPagesMoveTheDateEnterIsADoubleClick)
{
    struct Case {
        QDate from;
        Qt::Key key;
        QDate to;
    };
    // The later rows cross month and year ends. A page from 31 March to February lands on the
    // 28th, the last day there is, while Down from the same day counts seven days on to 7 April.
    const Case cases[] = {
        {{2026, 3, 10}, Qt::Key_Left, {2026, 3, 9}},     {{2026, 3, 10}, Qt::Key_Right, {2026, 3, 11}},
        {{2026, 3, 10}, Qt::Key_Up, {2026, 3, 3}},       {{2026, 3, 10}, Qt::Key_Down, {2026, 3, 17}},
        {{2026, 3, 10}, Qt::Key_PageUp, {2026, 2, 10}},  {{2026, 3, 10}, Qt::Key_PageDown, {2026, 4, 10}},
        {{2026, 3, 1}, Qt::Key_Left, {2026, 2, 28}},     {{2026, 3, 31}, Qt::Key_Down, {2026, 4, 7}},
        {{2026, 3, 31}, Qt::Key_PageUp, {2026, 2, 28}},  {{2026, 12, 31}, Qt::Key_Right, {2027, 1, 1}},
    };
    vb::MonthPlanner plan;
    plan.resize(500, 400);
    plan.show();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from.toString(Qt::ISODate) + " key " + QString::number(c.key, 16)).toStdString());
        plan.setDate(c.from);
        // Attached after setDate, so that only the key's own change is counted; one key must give
        // exactly one signal, even into another month.
        QSignalSpy changes(&plan, &vb::MonthPlanner::DateChange);
        QTest::keyClick(&plan, c.key);
        EXPECT_EQ(plan.date(), c.to);
        ASSERT_EQ(changes.size(), 1);
        // The signal's arguments come in the order day, month, year.
        EXPECT_EQ(changes[0], (QVariantList{c.to.day(), c.to.month(), c.to.year()}));
    }

    plan.setDate({2026, 3, 10});
    QSignalSpy doubles(&plan, &vb::MonthPlanner::DateDblClick);
    QSignalSpy clicks(&plan, &vb::MonthPlanner::Click);
    QTest::keyClick(&plan, Qt::Key_Return);
    // Qt has separate key codes for Return and the keypad's Enter, so both are tried. Each must
    // raise DateDblClick with the day of the month, without a Click and without moving the date.
    QTest::keyClick(&plan, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(doubles.size(), 2);
    EXPECT_EQ(doubles[0][0].toInt(), 10);
    EXPECT_EQ(doubles[1][0].toInt(), 10);
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(plan.date(), QDate(2026, 3, 10));
}

TEST(WeekCalendarKeys, ArrowsAndEnterClickADay)
{
    const QDate monday(2026, 3, 9);
    const QDate wednesday = monday.addDays(2);
    // With 11 March selected, Up means 4 March and Down 18 March, both outside the week shown.
    const std::pair<Qt::Key, QDate> cases[] = {
        {Qt::Key_Left, wednesday.addDays(-1)}, {Qt::Key_Right, wednesday.addDays(1)},  {Qt::Key_Up, wednesday.addDays(-7)},
        {Qt::Key_Down, wednesday.addDays(7)},  {Qt::Key_Return, wednesday},            {Qt::Key_Enter, wednesday},
    };
    vb::WeekCalendar week;
    week.resize(700, 400);
    week.show();
    week.setWeekStartDate(vb::DayNumber(monday));
    week.setSelectedDate(vb::DayNumber(wednesday));
    // The selection is not reset between keys, yet each expected day is counted from Wednesday. A
    // key must therefore only report the day through DateClick and leave the selection alone: if
    // Left had moved it to Tuesday, Right would report Wednesday instead of Thursday.
    for (const auto& [key, day] : cases) {
        SCOPED_TRACE(QString::number(key, 16).toStdString());
        QSignalSpy clicks(&week, &vb::WeekCalendar::DateClick);
        QTest::keyClick(&week, key);
        ASSERT_EQ(clicks.size(), 1);
        EXPECT_EQ(vb::DateOfDayNumber(clicks[0][0].toLongLong()), day);
    }
    // Other keys raise nothing.
    QSignalSpy clicks(&week, &vb::WeekCalendar::DateClick);
    QTest::keyClick(&week, Qt::Key_A);
    EXPECT_EQ(clicks.size(), 0);
}

TEST(DayCells, EachDayIsACellNamedByItsDateWithItsContentAsValue)
{
    vb::MonthPlanner plan;
    plan.resize(500, 400);
    plan.show();
    plan.setDate({2026, 2, 14});
    plan.SetDayColour(5, Qt::red);
    QAccessibleInterface* month = QAccessible::queryAccessibleInterface(&plan);
    ASSERT_NE(month, nullptr);
    // February 2026 has 28 days, and only those are children; child indexes start at 0, so day 5
    // is child 4 and the selected 14th is child 13.
    ASSERT_EQ(month->childCount(), 28);
    QAccessibleInterface* fifth = month->child(4);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->role(), QAccessible::Cell);
    EXPECT_EQ(fifth->text(QAccessible::Name), longDate({2026, 2, 5}));
    // The colour set on day 5 has to reach the accessible value as some text, while day 6, with no
    // colour, has an empty one.
    EXPECT_FALSE(fifth->text(QAccessible::Value).isEmpty());
    EXPECT_EQ(month->child(5)->text(QAccessible::Value), "");
    EXPECT_TRUE(month->child(13)->state().selected);
    EXPECT_FALSE(fifth->state().selected);
    // Accessible rectangles are in screen coordinates, dayRect in the widget's own, hence the
    // mapping.
    EXPECT_EQ(fifth->rect(), QRect(plan.mapToGlobal(plan.dayRect(5).topLeft()), plan.dayRect(5).size()));

    vb::WeekCalendar week;
    week.resize(700, 400);
    week.show();
    const QDate monday(2026, 3, 9);
    week.setWeekStartDate(vb::DayNumber(monday));
    // Six days after Monday is the last cell, so the loop expects index 6 alone to be selected.
    week.setSelectedDate(vb::DayNumber(monday.addDays(6)));
    week.setDayText(vb::DayNumber(monday.addDays(1)), "09:00 to 10:00 - Dentist\r\n");
    QAccessibleInterface* days = QAccessible::queryAccessibleInterface(&week);
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(days->childCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days->child(i)->text(QAccessible::Name), longDate(monday.addDays(i)));
        EXPECT_EQ(days->child(i)->state().selected, i == 6);
    }
    EXPECT_EQ(days->child(1)->text(QAccessible::Value), "09:00 to 10:00 - Dentist\r\n");
    EXPECT_EQ(days->child(2)->text(QAccessible::Value), "");
}

// A day with more lines than its box holds shows whole lines only, the last cut with an
// ellipsis, and pointing at the day tells all of them; a day that fits has no tool tip.
TEST(WeekCalendarCrowdedDay, ShowsWholeLinesAndTellsTheRest)
{
    vb::WeekCalendar week;
    week.resize(700, 360);
    week.show();
    const QDate monday(2026, 3, 9);
    week.setWeekStartDate(vb::DayNumber(monday));
    QString crowded;
    // Twelve one-line entries with hours from 8 to 19; the first reads "Ann - 8:00 to 8:45 -
    // Meeting 0 with Company 00110", as arg fills both places marked %2.
    for (int i = 0; i < 12; ++i)
        crowded += QStringLiteral("Ann - %1:00 to %1:45 -  Meeting %2 with Company 0011%2\r\n").arg(8 + i).arg(i);
    week.setDayText(vb::DayNumber(monday), crowded);
    week.setDayText(vb::DayNumber(monday.addDays(1)), "Bob - 09:00 to 10:00 -  Dentist\r\n");
    EXPECT_FALSE(week.DayTextFits(vb::DayNumber(monday)));
    EXPECT_TRUE(week.DayTextFits(vb::DayNumber(monday.addDays(1))));
    EXPECT_TRUE(week.DayTextFits(vb::DayNumber(monday.addDays(2))));

    // Sends the tool tip event straight to the widget, so no mouse has to hover. An empty string
    // means that no tip is showing.
    const auto pointAt = [&](const QDate& d) {
        const QPoint at = week.dayRect(vb::DayNumber(d)).center();
        QHelpEvent help(QEvent::ToolTip, at, week.mapToGlobal(at));
        QCoreApplication::sendEvent(&week, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The tip is expected with plain newlines and without the one that would end the last entry.
    QString all = crowded;
    all.replace("\r\n", "\n");
    all.chop(1);
    EXPECT_EQ(pointAt(monday), all);
    QToolTip::hideText();
    // hideText takes effect after a short delay. Without this wait the next call could find
    // Monday's tip still visible and take it for Tuesday's.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qvtest::FuseMs));
    EXPECT_EQ(pointAt(monday.addDays(1)), QString());

    // Nothing is painted in the strip under the last whole line: no half line at the foot.
    QImage shot(week.size(), QImage::Format_RGB32);
    week.render(&shot);
    // Drawn edges are left out by taking 6 pixels off each side and 4 off the foot.
    const QRect box = week.dayRect(vb::DayNumber(monday)).adjusted(6, 0, -6, -4);
    // QColor::rgb gives full alpha, as do pixels read from an RGB32 image, so the two compare
    // directly.
    const QRgb base = week.palette().base().color().rgb();
    const int lineHeight = week.fontMetrics().height();
    int inked = 0;
    // Scans the lowest half line of the box: with a line height of 16, that is 8 rows. Each pixel
    // that differs from the background adds one.
    for (int y = box.bottom() - lineHeight / 2; y < box.bottom(); ++y)
        for (int x = box.left(); x < box.right(); ++x)
            inked += shot.pixel(x, y) != base;
    // A few stray pixels are tolerated, up to one less than the line height; a row of cut text
    // across the day would leave far more.
    EXPECT_LT(inked, lineHeight) << "part of a line is drawn at the foot of the day";
}

} // namespace
