#pragma once
// "Select Appointment Type": which kind of appointment to add. Continue hands over to
// the chosen dialog; the chooser closes when it loses the focus.

#include <QDialog>
#include <QList>

class QPushButton;
class QRadioButton;

class frmAppointmentType : public QDialog {
    Q_OBJECT
public:
    explicit frmAppointmentType(QWidget* parent = nullptr);

    QList<QRadioButton*> optType;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void cmdContinue_Click();
};
