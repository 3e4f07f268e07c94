#pragma once
// "Exporting Data": the progress of the export's writing, then its end notice with a
// Close button (Enter and Esc close it too).

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class frmExportProgress : public QDialog {
    Q_OBJECT

public:
    explicit frmExportProgress(QWidget* parent = nullptr);

    QLabel* lblExport;
    QProgressBar* progExport;
    QPushButton* cmdClose;

protected:
    void reject() override;   // Esc: as Close, once Close is shown

private:
    void cmdClose_Click();
};

namespace qv {

// Shows the progress window modelessly (loading it first when needed) with "Exporting to "
// + the target word + "..." and the bar's maximum at the count (1 for none).
void DisplayExportProgress(const QString& strType, long lngCount);
// The progress window while it is loaded, else null.
frmExportProgress* ExportProgress();

} // namespace qv
