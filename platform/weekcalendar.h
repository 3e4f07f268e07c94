#pragma once
// A week calendar: the seven days of one week, Monday to Sunday, each a box with the day's
// heading and its own multi-line text. A click on a day (or the arrow keys and Enter)
// raises DateClick with that day's whole day number (see daynumber.h).

#include "daycells.h"

#include <QMap>
#include <QWidget>

class QPainter;

namespace vb {

class PageDocument;

class WeekCalendar : public QWidget, public DayCells {
    Q_OBJECT
public:
    explicit WeekCalendar(QWidget* parent = nullptr);

    long WeekStartDate() const { return m_start; }
    void setWeekStartDate(long day);
    long WeekEndDate() const { return m_end; }
    void setWeekEndDate(long day) { m_end = day; }
    long SelectedDate() const { return m_selected; }
    void setSelectedDate(long day);

    void ClearDayTexts();
    QString DayText(long day) const { return m_texts.value(day); }
    void setDayText(long day, const QString& text);
    void SelectDate(long day, bool flag);

    // The printout: a title at the head of each page, a subtitle, then every day from the
    // first to the last date to print (whole day numbers) with its heading and its text.
    QString PrintTitle;
    QString PrintSubtitle;
    long PrintStartDate = 0;
    long PrintEndDate = 0;
    void ComposePrint(PageDocument& doc) const;
    // Prints through the printer service; false when cancelled or refused.
    bool PrintOut(QWidget* owner);

    // The day shown at a point; 0 off the days.
    long dayAt(const QPoint& p) const;
    QRect dayRect(long day) const;

    int cellCount() const override { return 7; }
    QRect cellRect(int cell) const override { return dayRect(m_start + cell); }
    QString cellName(int cell) const override;
    QString cellText(int cell) const override { return DayText(m_start + cell); }
    bool cellSelected(int cell) const override { return m_start + cell == m_selected; }

    // Whether a day's whole text shows in its box (the rest is cut with an ellipsis and
    // told by the day's tool tip).
    bool DayTextFits(long day) const { return drawDayText(nullptr, textRect(day), m_texts.value(day)); }

signals:
    void DateClick(long day);

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QRect textRect(long day) const;
    bool drawDayText(QPainter* p, const QRect& box, const QString& text) const;

    long m_start = 0;
    long m_end = 0;
    long m_selected = 0;
    QMap<long, QString> m_texts;
};

} // namespace vb
