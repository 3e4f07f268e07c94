/*
 * Checks when the date picker raises CloseUp, and that the time combo keeps a typed time as text
 * only. The date is changed by key, then by a calendar pick, and the calendar is then left with
 * Esc, while one counter runs through all three steps. Each step therefore builds on the date and
 * count left by the one before.
 */
#include "platform/datepicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DatePicker, RaisesCloseUpWhenItsCalendarClosesNotWhenADateIsTyped)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    vb::DatePicker picker;
    picker.setDate(QDate(2024, 7, 1));
    picker.show();
    int closeUps = 0;
    QObject::connect(&picker, &vb::DatePicker::CloseUp, [&] { ++closeUps; });
    EXPECT_EQ(picker.text(), "Monday, 1 July 2024");

    // Typed: the date changes, no close-up.
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.date(), QDate(2024, 7, 2));
    EXPECT_EQ(closeUps, 0);

    // Picked in the calendar: the date is set before the close-up is raised.
    QDate seen;
    QObject::connect(&picker, &vb::DatePicker::CloseUp, [&] { seen = picker.date(); });
    picker.DropDown();
    ASSERT_TRUE(picker.isDroppedDown());
    QCalendarWidget* calendar = picker.calendarWidget();
    calendar->setSelectedDate(QDate(2024, 7, 19));
    // setSelectedDate does not emit clicked, so the signal of a mouse pick is raised by hand.
    emit calendar->clicked(QDate(2024, 7, 19));
    QApplication::processEvents();
    EXPECT_FALSE(picker.isDroppedDown());
    EXPECT_EQ(closeUps, 1);
    EXPECT_EQ(seen, QDate(2024, 7, 19));

    // Closed without a pick (Esc): a close-up all the same, the date kept.
    picker.DropDown();
    ASSERT_TRUE(picker.isDroppedDown());
    QTest::keyClick(calendar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(closeUps, 2);
    EXPECT_EQ(picker.date(), QDate(2024, 7, 19));
    QLocale::setDefault(QLocale::system());
}

TEST(TimeCombo, TakesATypedTimeWithoutAddingItToTheList)
{
    vb::TimeCombo combo;
    combo.addItems({"09:00", "09:30"});
    combo.show();
    combo.setEditText("09:07");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo.currentText(), "09:07");
    // An editable QComboBox appends text entered with Return by default, which would make this 3.
    EXPECT_EQ(combo.count(), 2);
}

} // namespace
