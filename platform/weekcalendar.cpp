#include "weekcalendar.h"

#include "daynumber.h"
#include "pagedocument.h"
#include "printer.h"

#include <QLocale>

#include "daynumber.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace vb {

WeekCalendar::WeekCalendar(QWidget* parent) : QWidget(parent)
{
    InstallDayCellsAccessible("vb::WeekCalendar");
    setFocusPolicy(Qt::StrongFocus);
    const QDate today = QDate::currentDate();
    m_start = DayNumber(today.addDays(1 - today.dayOfWeek()));
    m_end = m_start + 7;
    m_selected = DayNumber(today);
}

void WeekCalendar::setWeekStartDate(long day)
{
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
        const QRect r = dayRect(d).adjusted(1, 1, -1, -1);
        const QRect head(r.left(), r.top(), r.width(), fm.height() + 4);
        const bool selected = d == m_selected;
        p.fillRect(head, palette().color(selected ? QPalette::Highlight : QPalette::Button));
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
        const QDate date = DateOfDayNumber(d);
        p.drawText(head.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QLocale().dayName(date.dayOfWeek()) + QLatin1Char(' ') + QLocale().toString(date, QStringLiteral("d MMMM")));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(r.adjusted(4, head.height() + 2, -4, -2), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                   m_texts.value(d).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        p.setPen(palette().color(selected && hasFocus() ? QPalette::Highlight : QPalette::Mid));
        p.drawRect(r);
    }
}

void WeekCalendar::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (const long d = dayAt(e->position().toPoint()))
        emit DateClick(d);
}

void WeekCalendar::keyPressEvent(QKeyEvent* e)
{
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
