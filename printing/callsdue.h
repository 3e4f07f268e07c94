#pragma once
// The calls due: the dialog `frmCallsMake` ("Calls Due": the missed calls, or the upcoming
// calls between two dates, for the diary users shown) and the report preview
// `frmCallsMakePreviewDate`, the contacts whose next call matches, grouped under one heading
// per next-call date. The dialog hands the condition on the contacts in `gstrReportFilter`
// and the title suffix in its `Tag`; the preview reads them while it composes.

#include "reportpreview.h"

#include <QDialog>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

class frmCallsMake : public QDialog {
    Q_OBJECT

public:
    explicit frmCallsMake(QWidget* parent = nullptr);

    QString Tag;

    QGroupBox* Frame1 = nullptr;
    QRadioButton* optUpcoming = nullptr;
    QRadioButton* optMissed = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* dtpStart = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();
    void cmdContinue_Click();
};

class frmCallsMakePreviewDate : public PreviewWindow {
    Q_OBJECT

public:
    // Composes the report from `gstrReportFilter` and the dialog's Tag.
    explicit frmCallsMakePreviewDate(const frmCallsMake& dialog, QWidget* parent = nullptr);

private:
    void Form_Load(const frmCallsMake& dialog);
};

} // namespace qv
