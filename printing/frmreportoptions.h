#pragma once
// "Print Output Options" (`frmReportOptions`): between a report command and its preview it
// asks in which order the companies print and how much of each prints. Continue completes
// the report's company scope in `gstrReportFilter`, sets `gblnFullDetails` and
// `gblnReportProceed` and the hourglass; Cancel only clears `gblnReportProceed`. The caller
// sets `Tag` ("Current" for one company's reports) after creating it and before showing it.

#include <QDialog>
#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qv {

// The WHERE part of the main window's company list ("" when no search is active): from its
// first " WHERE" up to the " ORDER BY" of the sort order, both found outside quoted text.
// For labels (`withoutTable`) every "Company." outside quoted text is dropped as well.
QString FilteredList(bool withoutTable = false);

class frmReportOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmReportOptions(QWidget* parent = nullptr);

    QString Tag;

    QGroupBox* fraOrder = nullptr;
    QRadioButton* optAlphabetical[2] = {};
    QGroupBox* fraDetails = nullptr;
    QRadioButton* optDetails[2] = {};
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

    void reject() override;   // Esc: Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void cmdContinue_Click();
    void cmdCancel_Click();

    bool m_activated = false;
};

} // namespace qv
