#pragma once
// The report preview windows: `frmCompaniesPreview`, `frmRequestsPreview`, `frmCallsPreview`
// and `frmContactsPreview`. Each composes its whole report while it loads (its constructor):
// it reads the companies of the report's scope (`gstrReportFilter`), and for each writes a
// company block and, for the requests, calls and contacts reports, a table of the company's
// rows of that kind (`gstrReportSubFilter` narrows them) into its print preview control
// `VSPrinter1`. With nothing to print it says so and unloads itself while loading, so that
// the caller's ShowModal raises error 364. The window then only shows the pages; the person
// pages, zooms, prints and saves them through the control's bar, and closes with Close.
//
// Database values go into the document as plain cells: whatever they hold prints as
// written, in its own cell.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vb {
class PrintPreview;
}

namespace qv {

enum class Report { Companies, Requests, Calls, Contacts };

class ReportPreview : public QDialog {
    Q_OBJECT

public:
    // Creates the window of that report and composes the report (its load).
    ReportPreview(Report report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    Report report() const { return m_report; }

    QWidget* C1Elastic1 = nullptr;
    vb::PrintPreview* VSPrinter1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdPrintSetup = nullptr;
    QPushButton* cmdClose = nullptr;

    void reject() override;   // Esc: as Close

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void cmdClose_Click();
    void cmdPrint_Click();
    void cmdPrintSetup_Click();

    Report m_report;
};

// The four windows by their names.
class frmCompaniesPreview : public ReportPreview {
    Q_OBJECT
public:
    explicit frmCompaniesPreview(QWidget* parent = nullptr) : ReportPreview(Report::Companies, parent) {}
};
class frmRequestsPreview : public ReportPreview {
    Q_OBJECT
public:
    explicit frmRequestsPreview(QWidget* parent = nullptr) : ReportPreview(Report::Requests, parent) {}
};
class frmCallsPreview : public ReportPreview {
    Q_OBJECT
public:
    explicit frmCallsPreview(QWidget* parent = nullptr) : ReportPreview(Report::Calls, parent) {}
};
class frmContactsPreview : public ReportPreview {
    Q_OBJECT
public:
    explicit frmContactsPreview(QWidget* parent = nullptr) : ReportPreview(Report::Contacts, parent) {}
};

} // namespace qv
