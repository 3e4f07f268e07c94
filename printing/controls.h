#pragma once
// The controls of the print dialogs, made at their design places (twips) with their
// object names: labels, option buttons, combo boxes, command buttons, date pickers and the
// fixed dialog frame without a control box.

#include <QDate>
#include <QString>

class QComboBox;
class QDateEdit;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qv::printcontrols {

// A fixed dialog with a title bar and no control box, of that inner size.
void FixedDialog(QDialog& dialog, const char* name, int width, int height);
// The desktop's font may need more room than the design's: the dialog and every control in
// it grow by one factor, the least that lets each caption show whole (at most by half).
void FitToText(QDialog& dialog);
// A label of one line; `wrap` lets a longer text run over several.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
              bool wrap = false);
QGroupBox* Frame(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height);
QRadioButton* Option(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height);
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height);
// A drop-down list that also takes typed text.
QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, int height);
// A date picker showing "d MMMM yyyy", with a calendar to drop down.
QDateEdit* DatePicker(QWidget* parent, const char* name, int left, int top, int width, int height);

// The two date pickers are enabled while `enabling` is chosen and disabled while
// `disabling` is; they keep their dates.
void PickersFollow(QRadioButton* enabling, QRadioButton* disabling, QDateEdit* start, QDateEdit* end);
// True when the start is not later than the end; otherwise says so ("Wrong Dates").
bool DatesInOrder(const QDate& start, const QDate& end);

} // namespace qv::printcontrols
