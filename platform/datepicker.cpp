/*
 * Supplies a calendar date picker and a lenient reader for typed times. The picker passes mouse
 * and key input to QDateEdit and then looks for the calendar's pop-up, on which it sets an event
 * filter that turns hiding into CloseUp. Typed times go through TidyTypedTime first, then a direct
 * digit check, then a row of locale patterns.
 */
#include "datepicker.h"

#include "clock.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace vb {

DatePicker::DatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy"));
    setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    setDate(vb::Date());
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    QDateEdit::mousePressEvent(event);
    watchPopup();
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    QDateEdit::keyPressEvent(event);
    watchPopup();
}

void DatePicker::watchPopup()
{
    // The calendar lives in a pop-up window of its own, made when it first drops down; its
    // hiding is the close-up.
    QWidget* popup = calendarWidget() ? calendarWidget()->window() : nullptr;
    // One filter per pop-up is enough. A calendar still inside the picker's own window is not
    // taken as a pop-up, since hiding that window is no close-up.
    if (popup == m_popup || popup == window())
        return;
    m_popup = popup;
    if (m_popup)
        m_popup->installEventFilter(this);
}

void DatePicker::DropDown()
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, this);
    // Without a usable arrow rectangle the press lands 4 pixels inside the right edge. It goes
    // through mousePressEvent, so the pop-up gets watched as after a real click.
    const QPoint at = arrow.isValid() ? arrow.center() : QPoint(width() - 4, height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

bool DatePicker::isDroppedDown() const
{
    return m_popup && m_popup->isVisible();
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::Hide)
        emit CloseUp();
    return QDateEdit::eventFilter(watched, event);
}

QString TidyTypedTime(const QString& text)
{
    static const QRegularExpression blanksAroundColon(QStringLiteral("\\s*:\\s*"));
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('\t')))
        t.replace(blanksAroundColon, QStringLiteral(":"));
    return t;
}

std::optional<QTime> ReadTypedTime(const QString& text)
{
    const QString t = TidyTypedTime(text);
    // Hours and minutes as the box is given them ("9:05", "14:30") need no pattern: one or two
    // digits, the colon, two digits, and nothing else. Any other text ("9::5", "1:3:") is read
    // by the patterns, which refuse what they cannot read.
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    // "9:05" has its colon at 1 and a length of 4, so it qualifies. "24:00" qualifies too but
    // fails the range check below and goes on to the patterns, none of which accepts it.
    if ((colon == 1 || colon == 2) && t.size() == colon + 3) {
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        const QStringView hoursText = QStringView(t).left(colon);
        const QStringView minutesText = QStringView(t).mid(colon + 1);
        if (std::all_of(hoursText.begin(), hoursText.end(), digit)
            && std::all_of(minutesText.begin(), minutesText.end(), digit)) {
            const int hours = hoursText.toInt();
            const int minutes = minutesText.toInt();
            if (hours < 24 && minutes < 60)
                return QTime(hours, minutes);
        }
    }
    for (const char* p : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm ap", "h:mmAP", "h:mm:ss AP"}) {
        // The C locale keeps the AM and PM texts independent of the user's language settings.
        const QTime tm = QLocale::c().toTime(t, QString::fromLatin1(p));
        if (tm.isValid())
            return tm;
    }
    return std::nullopt;
}

TimeCombo::TimeCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
}

} // namespace vb
