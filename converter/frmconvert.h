#pragma once
// The Converter's one window: the warning about converting the earlier version's data,
// with Convert and Cancel. Closing it ends the program.

#include "platform/commondialog.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qvconv {

// The warning as the window's label shows it, paragraphs separated by blank lines.
QString convertWarningText();

class frmConvert : public QDialog {
    Q_OBJECT
public:
    explicit frmConvert(QWidget* parent = nullptr);

    // The save dialog of the conversion road.
    vb::CommonDialog CommonDialog1;

    // Unloads the window, which ends the program.
    void unload();

private:
    void cmdConvert_Click();
    void cmdCancel_Click();

    QLabel* lblConvert;
    QPushButton* cmdConvert;
    QPushButton* cmdCancel;
};

} // namespace qvconv
