#include "datepicker.h"

#include "clock.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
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

TimeCombo::TimeCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
}

} // namespace vb
