#pragma once
// What assistive tools read of a window: the accessible tree walked from the window down,
// as a screen reader walks it, and the name it gives each control.

#include <QMap>
#include <QString>

class QWidget;

namespace qvtest {

// The accessible name of every control met in the window's accessible tree, by the
// control's object name (the first interface met for it); a part of a control without a
// name of its own by its owner's name and its class ("DTPickerNewContact/QCheckBox").
QMap<QString, QString> accessibleNames(QWidget& window);

// The controls of a window that assistive tools would announce wrongly, walking its
// accessible tree: a text box, list, drop-down, date or time box, check box, option
// button, button or tab, shown, whose name is empty or is not the label shown as its
// buddy. Each as "objectName: name read / label shown".
QStringList misnamedControls(QWidget& window);

// A label's text as a name is read: without access-key marks, surrounding blanks and a
// closing colon ("&Reference:" reads "Reference").
QString spokenLabel(const QString& label);

} // namespace qvtest
