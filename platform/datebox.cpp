/*
 * Couples a check box with a date edit so that the date can be absent. Signals of both widgets end
 * in Change, and m_setting, the flag their handlers share, silences it while setValue writes. A
 * date changed while the box is clear raises nothing.
 */
#include "datebox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace vb {

DateBox::DateBox(QWidget* parent) : QWidget(parent)
{
    m_check = new QCheckBox(this);
    m_edit = new QDateEdit(this);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    m_edit->setEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        m_edit->setEnabled(on);
        if (!m_setting)
            emit Change();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting && m_check->isChecked())
            emit Change();
    });
}

QVariant DateBox::value() const
{
    return m_check->isChecked() ? QVariant(m_edit->date()) : QVariant();
}

bool DateBox::isChecked() const
{
    return m_check->isChecked();
}

void DateBox::setValue(const QVariant& value)
{
    m_setting = true;
    QDate d;
    if (value.isValid() && !value.isNull())
        d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    if (d.isValid())
        m_edit->setDate(d);
    m_check->setChecked(d.isValid());
    m_edit->setEnabled(d.isValid());
    m_setting = false;
}

void DateBox::userSetChecked(bool checked)
{
    m_check->setChecked(checked);
}

void DateBox::userSetDate(const QDate& date)
{
    // The date goes in silently before the tick, so the one Change that follows already finds the
    // new date in value(). Ticking first would raise Change with the old date still in place.
    if (!m_check->isChecked()) {
        m_setting = true;
        m_edit->setDate(date);
        m_setting = false;
        m_check->setChecked(true);
        return;
    }
    m_edit->setDate(date);
}

} // namespace vb
