#include "vbcontrols.h"

#include <QAbstractButton>
#include <QRadioButton>

namespace vb {

// Qt raises clicked() on every click, also on an exclusive option that stays chosen, and
// never when code calls setChecked(): so clicked() is the Click event, and SetValue raises
// it itself when the state changes.
QMetaObject::Connection OnClick(QAbstractButton* button, QObject* context, std::function<void()> handler)
{
    return QObject::connect(button, &QAbstractButton::clicked, context, [h = std::move(handler)](bool) { h(); });
}

bool SetValue(QAbstractButton& button, bool checked)
{
    if (!button.isCheckable() || button.isChecked() == checked)
        return false;
    button.setChecked(checked);
    if (button.isChecked() != checked)
        return false;   // the chosen option of an exclusive group stays chosen
    const bool option = qobject_cast<QRadioButton*>(&button) || button.autoExclusive();
    if (option && !checked)
        return true;
    emit button.clicked(checked);
    return true;
}

} // namespace vb
