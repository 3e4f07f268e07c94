#pragma once
// What assistive tools read of a window: the accessible tree walked from the window down,
// as a screen reader walks it, and the name it gives each control.

#include <QMap>
#include <QString>

class QWidget;

namespace qvtest {

// The accessible name of every control met in the window's accessible tree, by the
// control's object name (the first interface met for it).
QMap<QString, QString> accessibleNames(QWidget& window);

// A label's text as a name is read: without access-key marks, surrounding blanks and a
// closing colon ("&Reference:" reads "Reference").
QString spokenLabel(const QString& label);

} // namespace qvtest
