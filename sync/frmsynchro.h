#pragma once
// The synchronisation window, shown modally at start-up when the back end is reachable
// again after a run that ended on the offline copy.
//
// STANDS IN until the synchronisation is built: it merges nothing. Continue marks the
// run as connected ("LW" "Online", "LO" now), removes the merge base "Comparison.ofl"
// and closes; Exit ends the program.

#include <QDialog>

class QPushButton;

class frmSynchro : public QDialog {
    Q_OBJECT

public:
    explicit frmSynchro(QWidget* parent = nullptr);

private:
    void cmdContinue_Click();
    void cmdExit_Click();

    QPushButton* cmdContinue;
    QPushButton* cmdExit;
};
