#pragma once
// A date box with a check box: a cleared check box means no date (Null). The user's
// changes (ticking, clearing, a new date) raise Change; code that sets the value raises
// nothing, so set-up never runs the window's rules.

#include <QDate>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace vb {

class DateBox : public QWidget {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // A QDate, or Null when the check box is clear.
    QVariant value() const;
    // Null (or an invalid date) clears the check box and keeps the date shown.
    void setValue(const QVariant& value);
    bool isChecked() const;

    QCheckBox* checkBox() const { return m_check; }
    QDateEdit* dateEdit() const { return m_edit; }

    // What the user does, as the user would: tick or clear the box, choose a date.
    void userSetChecked(bool checked);
    void userSetDate(const QDate& date);

signals:
    void Change();

private:
    QCheckBox* m_check;
    QDateEdit* m_edit;
    bool m_setting = false;
};

} // namespace vb
