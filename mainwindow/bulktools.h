#pragma once
// The Tools menu's commands on many companies: clearing the marks for selection (through
// frmSelectionClear), clearing the last-mailed dates, deleting the companies the window
// offers, and the e-mail list of the shown companies' contacts with its mail-shot record.

#include <QDialog>

namespace qv {

void mnuClearMarkedForSelection();
void mnuClearLastMailed();
void mnuDeleteFilteredRecords();
void mnuPrepareEMailList();

} // namespace qv

// "Clear the Mark for Selection Box": Continue clears IncludeInNextMailing of every company
// after a question; Cancel closes.
class frmSelectionClear : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectionClear(QWidget* parent = nullptr);

private:
    void cmdContinue_Click();
};
