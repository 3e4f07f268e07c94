#pragma once
// Stand-in: the label settings dialog and the calls-due dialog, until the label sheet and
// the calls-due report are built. Each has the name, the controls its callers set and a
// Cancel button, which closes it (the label dialog's clears its Tag first); nothing prints.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

class frmLabelSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmLabelSettings(QWidget* parent = nullptr);
    QString Tag;
    QLabel* lblPrompt = nullptr;
    QRadioButton* optMain = nullptr;
    QRadioButton* optEvery = nullptr;
    QPushButton* cmdCancel = nullptr;
};

class frmCallsMake : public QDialog {
    Q_OBJECT
public:
    explicit frmCallsMake(QWidget* parent = nullptr);
    QPushButton* cmdCancel = nullptr;
};

} // namespace qv
