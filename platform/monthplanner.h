#pragma once
// A month planner: one month as a grid of days (weeks from Monday), each day painted in
// the colour given to it, with the month's own navigation (the arrows beside its title,
// Page Up and Page Down) and the arrow keys moving the date.
//
// The date shown is a QDate (its month is the one shown); colours are QColor.
// Events:
// - DateChange(day, month, year) whenever the shown date changes, by code or by the user;
//   setting the date already shown raises nothing;
// - DateOver(day) while the pointer moves: the day under it, 0 when it is over no day;
// - Click on a press of the mouse; DateDblClick(day) on a double-click (0 off the days);
// - LostFocus when the planner loses the keyboard focus.

#include "daycells.h"

#include <QColor>
#include <QDate>
#include <QWidget>

namespace vb {

class PageDocument;

class MonthPlanner : public QWidget, public DayCells {
    Q_OBJECT
public:
    explicit MonthPlanner(QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    int PlannerMonth() const { return m_date.month(); }
    int PlannerYear() const { return m_date.year(); }

    void ClearDayColours();
    void SetDayColour(int day, const QColor& colour);
    QColor DayColour(int day) const;

    // The printout: the heading at the head of the page and a picture of the month shown.
    QString PrintHeading;
    void ComposePrint(PageDocument& doc) const;
    // Prints through the printer service; false when cancelled or refused.
    bool PrintOut(QWidget* owner);

    void NextYear();
    void PreviousYear();

    // The day (1 to 31) under a point of the widget; 0 off the days.
    int dayAt(const QPoint& p) const;
    // The rectangle of a day of the shown month.
    QRect dayRect(int day) const;

    int cellCount() const override { return m_date.daysInMonth(); }
    QRect cellRect(int cell) const override { return dayRect(cell + 1); }
    QString cellName(int cell) const override;
    QString cellText(int cell) const override;
    bool cellSelected(int cell) const override { return cell + 1 == m_date.day(); }
    QString cellsTitle() const override;   // the month and year shown above the days

signals:
    void Click();
    void DateChange(int day, int month, int year);
    void DateOver(int day);
    void DateDblClick(int day);
    void LostFocus();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    QRect titleRect() const;
    QRect arrowRect(int direction) const;
    QRect gridRect() const;
    int firstCell() const;

    QDate m_date;
    QColor m_colours[32];
};

} // namespace vb
