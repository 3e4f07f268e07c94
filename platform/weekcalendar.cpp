/*
 * Draws a week as seven boxes and reports the day a user picks. Everything is keyed by whole day
 * number: the boxes count up from m_start, and painting, hit testing and tool tips all take their
 * geometry from dayRect, so they agree on where a day lies. Mouse and keys only emit DateClick;
 * the highlight moves when setSelectedDate or SelectDate is called. Printing reads the same texts
 * but runs over its own range of dates.
 */
#include "weekcalendar.h"

#include "clock.h"
#include "daynumber.h"
#include "pagedocument.h"
#include "printer.h"

#include <QLocale>

#include "daynumber.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace vb {

WeekCalendar::WeekCalendar(QWidget* parent) : QWidget(parent)
{
    InstallDayCellsAccessible("vb::WeekCalendar");
    setFocusPolicy(Qt::StrongFocus);
    // No week is shown until the diary fills one, so that its first fill, whatever week,
    // reads the week's appointments.
    m_selected = DayNumber(vb::Date());
}

void WeekCalendar::setWeekStartDate(long day)
{
    // The selection, the texts and m_end stay as they are; the boxes are counted from m_start
    // alone.
    m_start = day;
    update();
}

void WeekCalendar::setSelectedDate(long day)
{
    m_selected = day;
    update();
}

void WeekCalendar::ClearDayTexts()
{
    m_texts.clear();
    update();
}

void WeekCalendar::setDayText(long day, const QString& text)
{
    // Kept by day number, not by box, so a text survives a change of week and a second one for the
    // same day replaces the first.
    m_texts[day] = text;
    update();
}

void WeekCalendar::SelectDate(long day, bool)
{
    setSelectedDate(day);
}

// Monday to Wednesday down the left, Thursday to Sunday down the right, the weekend's two
// days sharing the last box's height.
QRect WeekCalendar::dayRect(long day) const
{
    // At 401 by 305 pixels, half is 200 and rowH 101. Friday (i = 4) gets x 200, y 101, 201 by
    // 101: the right column takes the odd pixel. Sunday (i = 6) starts at 202 + 51 = 253 and is 51
    // high.
    const long i = day - m_start;
    if (i < 0 || i > 6)
        return QRect();
    const int half = width() / 2;
    const int rowH = height() / 3;
    if (i < 3)
        return QRect(0, int(i) * rowH, half, rowH);
    if (i < 5)
        return QRect(half, int(i - 3) * rowH, width() - half, rowH);
    const int weekendH = (height() - 2 * rowH) / 2;
    return QRect(half, 2 * rowH + int(i - 5) * weekendH, width() - half, weekendH);
}

long WeekCalendar::dayAt(const QPoint& p) const
{
    for (long d = m_start; d < m_start + 7; ++d)
        if (dayRect(d).contains(p))
            return d;
    return 0;
}

QString WeekCalendar::cellName(int cell) const
{
    return QLocale().toString(DateOfDayNumber(m_start + cell), QLocale::LongFormat);
}

void WeekCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm(font());
    for (long d = m_start; d < m_start + 7; ++d) {
        // drawRect below reaches one pixel past r on the right and bottom; the inset keeps that
        // frame inside the day's own box.
        const QRect r = dayRect(d).adjusted(1, 1, -1, -1);
        const QRect head(r.left(), r.top(), r.width(), fm.height() + 4);
        const bool selected = d == m_selected;
        p.fillRect(head, palette().color(selected ? QPalette::Highlight : QPalette::Button));
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
        const QDate date = DateOfDayNumber(d);
        p.drawText(head.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QLocale().dayName(date.dayOfWeek()) + QLatin1Char(' ') + QLocale().toString(date, QStringLiteral("d MMMM")));
        p.setPen(palette().color(QPalette::Text));
        drawDayText(&p, textRect(d), m_texts.value(d));
        p.setPen(palette().color(selected && hasFocus() ? QPalette::Highlight : QPalette::Mid));
        p.drawRect(r);
    }
}

QRect WeekCalendar::textRect(long day) const
{
    const QRect r = dayRect(day).adjusted(1, 1, -1, -1);
    // Must match the heading in paintEvent: the same one-pixel inset and font height plus 4, then
    // a gap of 2.
    return r.adjusted(4, QFontMetrics(font()).height() + 4 + 2, -4, -2);
}

// A day's lines, wrapped to its box. Only whole lines are drawn; when the box cannot hold
// them all, the last line that fits ends in an ellipsis. Returns whether all of it fits;
// without a painter it only measures.
bool WeekCalendar::drawDayText(QPainter* p, const QRect& box, const QString& dayText) const
{
    QString text = dayText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Trailing line ends go first, or blank lines at the end would count as text that does not
    // fit.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return true;
    // QTextLayout breaks lines at this separator, not at a newline. Swapping one character for one
    // keeps textStart valid as an index into text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics fm(font());
    QTextLayout layout(text, font());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    int shown = 0;
    while (shown < lines.size() && lines[shown].y() + lines[shown].height() <= box.height())
        ++shown;
    const bool whole = shown == lines.size();
    if (!p)
        return whole;
    for (int i = 0; i < shown; ++i) {
        if (!whole && i == shown - 1) {
            // The rest of the day, cut where the box ends.
            const QTextLine& last = lines[i];
            QString rest = text.mid(last.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString cut = fm.elidedText(rest, Qt::ElideRight, box.width());
            // Short lines joined by spaces may fit the width uncut, and elidedText then adds no
            // ellipsis, so it is appended here.
            p->drawText(QPointF(box.left(), box.top() + last.y() + last.ascent()),
                        cut.endsWith(QChar(0x2026)) ? cut : cut + QChar(0x2026));
        } else {
            lines[i].draw(p, box.topLeft());
        }
    }
    return whole;
}

bool WeekCalendar::event(QEvent* e)
{
    // Pointing at a day that shows only part of its lines tells all of them.
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const long d = dayAt(help->pos());
        // Measures with the rectangle paintEvent uses, so the tip appears just when the painted
        // text was cut.
        if (d && !drawDayText(nullptr, textRect(d), m_texts.value(d))) {
            QString text = m_texts.value(d);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            QToolTip::showText(help->globalPos(), text, this, dayRect(d));
        } else {
            QToolTip::hideText();
            // An ignored tool tip event passes on to the parent widget.
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void WeekCalendar::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (const long d = dayAt(e->position().toPoint()))
        emit DateClick(d);
}

void WeekCalendar::keyPressEvent(QKeyEvent* e)
{
    // The new day may lie outside the shown week: Left on its first day gives m_start - 1. The
    // receiver of DateClick has to move the week and the selection; until it does, the same key
    // emits the same day again.
    long d = m_selected;
    switch (e->key()) {
    case Qt::Key_Left: d = m_selected - 1; break;
    case Qt::Key_Right: d = m_selected + 1; break;
    case Qt::Key_Up: d = m_selected - 7; break;
    case Qt::Key_Down: d = m_selected + 7; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: break;
    default: QWidget::keyPressEvent(e); return;
    }
    emit DateClick(d);
}

} // namespace vb

namespace vb {

void WeekCalendar::ComposePrint(PageDocument& doc) const
{
    doc.Header = PrintTitle + QStringLiteral("||Page %d");
    doc.FontBold = true;
    doc.Paragraph(PrintSubtitle);
    doc.FontBold = false;
    doc.Paragraph(QString());
    doc.TableBorder = 1;
    const QLocale locale;
    // Both ends are included, and an end before the start prints no day. A day without a text
    // still gets its heading.
    for (long day = PrintStartDate; day <= PrintEndDate; ++day)
        doc.AddTable(QStringLiteral("+9000;"),
                     {{Cell::bold(locale.toString(DateOfDayNumber(day), QStringLiteral("dddd d MMMM yyyy")))}},
                     {{DayText(day)}});
    doc.TableBorder = 0;
}

bool WeekCalendar::PrintOut(QWidget* owner)
{
    return PrintComposed([this](PageDocument& doc) { ComposePrint(doc); }, owner);
}

} // namespace vb
