#pragma once
// What assistive tools read of a window: the accessible tree walked from the window down,
// as a screen reader walks it, and the name it gives each control.

#include <QMap>
#include <QString>
#include <QStringList>

#include "testsupport/qtprint.h"   // the lists print readably in failures

class QWidget;

namespace qvtest {

// The accessible name of every control met in the window's accessible tree, by the
// control's object name (the first interface met for it); a part of a control without a
// name of its own by its owner's name and its class ("DTPickerNewContact/QCheckBox").
QMap<QString, QString> accessibleNames(QWidget& window);

// The controls of a window that assistive tools would announce wrongly, walking its
// accessible tree: a text box, list, table, tree, drop-down, date or time box, spin box,
// check box, option button, button or tab, shown, whose name reads no letter or digit
// ("", "|<"), or a box or list whose name is not the label shown as its buddy; a drop-down whose chosen item cannot
// be read (its value, and the selected item of its list or the text of its typing line);
// a tab list named by a tab; a label, group caption, button or option read as showing that a
// control drawn over it hides. Each as "objectName Class: name read / label shown" or with
// what is wrong.
QStringList misnamedControls(QWidget& window);

// misnamedControls of every window of the application shown now (the windows, the
// modal ones and the pop-up lists open), each line headed by its window's object name.
QStringList misnamedControlsOfShownWindows();

// A label's text as a name is read: without access-key marks, surrounding blanks, runs of
// blanks and line breaks, and a closing colon ("&Reference:" reads "Reference").
QString spokenLabel(const QString& label);

} // namespace qvtest
