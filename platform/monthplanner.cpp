/*
 * Draws one month as a grid of seven columns and six rows and turns mouse and keyboard input into
 * date changes and signals. The title, the grid and the days' names all follow from m_date, which
 * changes only through setDate once the planner is built. Painting and hit testing share dayRect,
 * so a point maps to the day drawn there. Colours are kept by day number, not by date, so they
 * stay in place when the month changes until the owner sets new ones. Printing renders the same
 * widget into a picture.
 */
#include "monthplanner.h"

#include "clock.h"
#include "pagedocument.h"
#include "printer.h"

#include <QImage>


#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace vb {

namespace {
constexpr int TitleHeight = 28;
constexpr int HeadingHeight = 20;
}

MonthPlanner::MonthPlanner(QWidget* parent) : QWidget(parent), m_date(vb::Date())
{
    InstallDayCellsAccessible("vb::MonthPlanner");
    // Without tracking, moves arrive only while a button is held, and DateOver would not follow a
    // hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(280, 220);
}

void MonthPlanner::setDate(const QDate& date)
{
    if (!date.isValid() || date == m_date)
        return;
    // Stored before the signal, so a handler that reads date() sees the new date, and one that
    // sets it again stops at the test above.
    m_date = date;
    update();
    emit DateChange(date.day(), date.month(), date.year());
}

void MonthPlanner::ClearDayColours()
{
    for (QColor& c : m_colours)
        c = QColor();
    update();
}

void MonthPlanner::SetDayColour(int day, const QColor& colour)
{
    if (day < 1 || day > 31)
        return;
    // The day is the index itself, hence 32 slots with slot 0 unused. An invalid colour takes the
    // day's colour away.
    m_colours[day] = colour;
    update();
}

QColor MonthPlanner::DayColour(int day) const
{
    return day >= 1 && day <= 31 ? m_colours[day] : QColor();
}

void MonthPlanner::NextYear()
{
    // QDate clamps to the month's end: 29 February 2024 becomes 28 February 2025.
    setDate(m_date.addYears(1));
}

void MonthPlanner::PreviousYear()
{
    setDate(m_date.addYears(-1));
}

QString MonthPlanner::cellsTitle() const
{
    return QLocale().standaloneMonthName(m_date.month()) + QLatin1Char(' ') + QString::number(m_date.year());
}

QRect MonthPlanner::titleRect() const
{
    return QRect(0, 0, width(), TitleHeight);
}

QRect MonthPlanner::arrowRect(int direction) const
{
    return direction < 0 ? QRect(4, 2, TitleHeight, TitleHeight - 4) : QRect(width() - TitleHeight - 4, 2, TitleHeight, TitleHeight - 4);
}

QRect MonthPlanner::gridRect() const
{
    return QRect(0, TitleHeight + HeadingHeight, width(), height() - TitleHeight - HeadingHeight);
}

int MonthPlanner::firstCell() const
{
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so a month that starts on a Wednesday gives
    // column 2.
    return QDate(m_date.year(), m_date.month(), 1).dayOfWeek() - 1;
}

QRect MonthPlanner::dayRect(int day) const
{
    if (day < 1 || day > m_date.daysInMonth())
        return QRect();
    const QRect g = gridRect();
    // The latest possible cell is 6 + 31 - 1 = 36, in row 5, so six rows hold every month.
    const int cell = firstCell() + day - 1;
    const int col = cell % 7, row = cell / 7;
    // Multiplying before dividing spreads the spare pixels and leaves no gaps: at width 300 the
    // first columns span 0 to 42 and 42 to 85, and the last ends at 300.
    const int x0 = g.left() + g.width() * col / 7, x1 = g.left() + g.width() * (col + 1) / 7;
    const int y0 = g.top() + g.height() * row / 6, y1 = g.top() + g.height() * (row + 1) / 6;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

int MonthPlanner::dayAt(const QPoint& p) const
{
    for (int d = 1; d <= m_date.daysInMonth(); ++d)
        if (dayRect(d).contains(p))
            return d;
    return 0;
}

QString MonthPlanner::cellName(int cell) const
{
    return QLocale().toString(QDate(m_date.year(), m_date.month(), cell + 1), QLocale::LongFormat);
}

QString MonthPlanner::cellText(int cell) const
{
    const QColor c = DayColour(cell + 1);
    return c.isValid() ? c.name() : QString();
}

void MonthPlanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(titleRect(), Qt::AlignCenter, cellsTitle());
    p.drawText(arrowRect(-1), Qt::AlignCenter, QStringLiteral("\u25C0"));
    p.drawText(arrowRect(1), Qt::AlignCenter, QStringLiteral("\u25B6"));
    p.setFont(font());
    const QRect g = gridRect();
    for (int col = 0; col < 7; ++col) {
        const QRect h(g.left() + g.width() * col / 7, TitleHeight, g.width() / 7, HeadingHeight);
        p.drawText(h, Qt::AlignCenter, QLocale().dayName(col + 1, QLocale::ShortFormat));
    }
    for (int d = 1; d <= m_date.daysInMonth(); ++d) {
        const QRect r = dayRect(d).adjusted(1, 1, -1, -1);
        if (m_colours[d].isValid())
            p.fillRect(r, m_colours[d]);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r);
        // Lightness runs from 0 to 255; a navy of (0, 0, 128) has 64, so its number is drawn in
        // white.
        const bool dark = m_colours[d].isValid() && m_colours[d].lightness() < 110;
        p.setPen(dark ? Qt::white : palette().color(QPalette::Text));
        p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignTop | Qt::AlignLeft, QString::number(d));
        if (d == m_date.day()) {
            QPen pen(palette().color(QPalette::Highlight), hasFocus() ? 3 : 2);
            p.setPen(pen);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
}

void MonthPlanner::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    // The arrows are tested first, so turning the month raises no Click.
    if (arrowRect(-1).contains(pos)) {
        setDate(m_date.addMonths(-1));
        return;
    }
    if (arrowRect(1).contains(pos)) {
        setDate(m_date.addMonths(1));
        return;
    }
    emit Click();
}

void MonthPlanner::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (titleRect().contains(pos))
        return;
    emit DateDblClick(dayAt(pos));
}

void MonthPlanner::mouseMoveEvent(QMouseEvent* e)
{
    emit DateOver(dayAt(e->position().toPoint()));
}

void MonthPlanner::leaveEvent(QEvent*)
{
    emit DateOver(0);
}

void MonthPlanner::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left: setDate(m_date.addDays(-1)); break;
    case Qt::Key_Right: setDate(m_date.addDays(1)); break;
    case Qt::Key_Up: setDate(m_date.addDays(-7)); break;
    case Qt::Key_Down: setDate(m_date.addDays(7)); break;
    case Qt::Key_PageUp: setDate(m_date.addMonths(-1)); break;
    case Qt::Key_PageDown: setDate(m_date.addMonths(1)); break;
    case Qt::Key_Space: emit Click(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit DateDblClick(m_date.day()); break;
    // Keys not handled here go to the base class, and the return skips the DateOver below.
    default: QWidget::keyPressEvent(e); return;
    }
    // Keyboard moves report their day as hovering does.
    emit DateOver(m_date.day());
}

void MonthPlanner::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
    emit LostFocus();
}

} // namespace vb

namespace vb {

void MonthPlanner::ComposePrint(PageDocument& doc) const
{
    doc.Header = PrintHeading + QStringLiteral("||Page %d");
    // A planner not laid out yet is drawn at a size that shows its days.
    const QSize drawn = size().width() < 200 || size().height() < 150 ? QSize(840, 600) : size();
    QImage picture(drawn, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // Resizing and rendering are not const; the old size is put back before returning.
    auto* self = const_cast<MonthPlanner*>(this);
    const QSize before = size();
    // dayRect works from the widget's current size, so the resize must come before the rendering.
    if (drawn != before)
        self->resize(drawn);
    self->render(&picture);
    if (drawn != before)
        self->resize(before);
    doc.AddPicture(picture);
}

bool MonthPlanner::PrintOut(QWidget* owner)
{
    return PrintComposed([this](PageDocument& doc) { ComposePrint(doc); }, owner);
}

} // namespace vb
