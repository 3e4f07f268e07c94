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

// The frame every preview window shares: the sizer panel `C1Elastic1` with the print
// preview control `VSPrinter1` at its left, the three hints and the hidden Print and
// Printer Setup buttons and Close at its right. Sizes are the window's design in twips.
struct PreviewDesign {
    const char* name;
    const char* caption;
    int width, height;        // the window's inner size
    int previewWidth;         // the preview control's width
    bool maximised;           // else centred
};

class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    PreviewWindow(const PreviewDesign& design, QWidget* parent = nullptr);
    ~PreviewWindow() override;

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
    // Unloads the window at once.
    virtual void cmdClose_Click();

private:
    void Form_Resize();
    void cmdPrint_Click();
    void cmdPrintSetup_Click();

    int m_width, m_previewWidth;
};

// Starts the control's document in the page frame of the reports: margins, today's date in
// the footer, a 12-point bold header holding `header`, 10-point body text.
void StartReportDocument(vb::PrintPreview& preview, const QString& header);

class ReportPreview : public PreviewWindow {
    Q_OBJECT

public:
    // Creates the window of that report and composes the report (its load).
    ReportPreview(Report report, QWidget* parent = nullptr);

    Report report() const { return m_report; }
    // True when a failure of the data cut the report short: the window has said why and
    // unloaded itself, and is not shown.
    bool failed() const { return m_failed; }

protected:
    void cmdClose_Click() override;

private:
    void Form_Load();

    Report m_report;
    bool m_failed = false;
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
