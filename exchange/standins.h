#pragma once
// Stand-in: the mailing-campaign dialog, until the record dialogs are built. It has the
// name the export shows (frmMailingCampaign), a subject box (txtSubject) and the buttons
// Save (cmdSave) and Cancel (cmdCancel). Save adds a MailCampaign row dated today, keyed by
// the current diary user's name and a number, and writes its key into the main window's
// tag; Cancel only closes.

#include <QDialog>

class QLineEdit;

class frmMailingCampaign : public QDialog {
    Q_OBJECT

public:
    explicit frmMailingCampaign(QWidget* parent = nullptr);

    QLineEdit* txtSubject;

private:
    void cmdSave_Click();
};
