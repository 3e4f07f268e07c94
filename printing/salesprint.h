#pragma once
// Printing the sales: the dialog `frmSalesPrintDateSelect` (every sale or those between two
// dates, for the users the diary shows) and the report preview `frmSalesPrintPreview`, one
// block per company with sales (a heading, a row per sale, the company's total) and the
// grand total. The dialog is modeless and opened once; its Continue sets the company scope
// (`gstrReportFilter`), the sales condition (`gstrReportSubFilter`) and the period words of
// the heading (its `Tag`), then shows the preview, which reads them while it composes.

#include "reportpreview.h"

#include <QDialog>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

class frmSalesPrintDateSelect : public QDialog {
    Q_OBJECT

public:
    explicit frmSalesPrintDateSelect(QWidget* parent = nullptr);

    QString Tag;

    QGroupBox* Frame1 = nullptr;
    QLabel* lblSale = nullptr;
    QRadioButton* optAll = nullptr;
    QRadioButton* optSomeSales = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* dtpStart = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

    void reject() override;   // Esc: Cancel

private:
    void Form_Load();
    void cmdContinue_Click();
};

// The "miSalesPrint" command: shows the dialog modelessly, or brings the open one forward.
void ShowSalesPrint();

class frmSalesPrintPreview : public PreviewWindow {
    Q_OBJECT

public:
    // Composes the report from the hand-off values and the dialog's Tag and option caption.
    explicit frmSalesPrintPreview(const frmSalesPrintDateSelect& dialog, QWidget* parent = nullptr);

private:
    void Form_Load(const frmSalesPrintDateSelect& dialog);
};

} // namespace qv
