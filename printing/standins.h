#pragma once
// Stand-in: the calls-due dialog, until the calls-due report is built. It has the name and
// a Cancel button, which closes it; nothing prints.

#include <QDialog>
#include <QString>

class QPushButton;

namespace qv {

class frmCallsMake : public QDialog {
    Q_OBJECT
public:
    explicit frmCallsMake(QWidget* parent = nullptr);
    QPushButton* cmdCancel = nullptr;
};

} // namespace qv
