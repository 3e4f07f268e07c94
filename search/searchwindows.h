#pragma once
// The searches on a company's activity: calls and requests (frmSearchCalls,
// frmSearchRequests), sales (frmSearchSales) and mail shots (frmSearchMail). Each reads its
// boxes into one statement that finds the companies with a matching row, filters the main
// window's company list to them and shows the matching page; a search that finds nothing
// or fails leaves the window open for another try.

#include <QDialog>
#include <QList>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace vb {
class VbError;
}

namespace qv {

// What the four windows share: the prompt, Search and Cancel, the filter they leave on the
// main window and the report of a failed search; all but the mail-shot window also have
// the date box with its recent-period options.
class ActivitySearch : public QDialog {
    Q_OBJECT

public:
    QLabel* lblPrompt = nullptr;
    QLineEdit* txtDate = nullptr;
    QGroupBox* fraFixeddays = nullptr;
    QList<QRadioButton*> optCalls;   // 0 last 7 days, 1 last 14 days, 2 last month, 3 today
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdCancel = nullptr;

    void reject() override;   // Esc, where the window takes it, acts as Cancel

protected:
    ActivitySearch(const QString& name, bool escCancels, QWidget* parent);

    // The date box under its label, with the recent-period options below it when asked.
    QWidget* dateColumn(bool withRecent);
    // Search and Cancel in a row at the bottom right, after `left` (may be null).
    void buttonRow(QVBoxLayout* layout, QWidget* left = nullptr);
    // The recent-period captions from the plural noun.
    void setRecentCaptions(const QString& plural);

    // "No records match the search criteria." when there is no key; otherwise the main
    // window shows the companies with these keys, pressed Search tool first, then `page`
    // with the caption of its first company (when `caption`), then `after` runs and the
    // menus take their filtered captions. Returns whether companies were found.
    bool showCompanies(const QList<qlonglong>& keys, int page, bool caption, const std::function<void()>& after);
    // The box of a search that failed, titled `title`.
    static void reportFailure(const vb::VbError& e, const QString& title);

    virtual void cmdSearch_Click() = 0;
    void cmdCancel_Click();

private:
    void optCalls_Click(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool m_escCancels;
};

class frmSearchCalls : public ActivitySearch {
    Q_OBJECT

public:
    enum class Kind { Calls, Requests };
    explicit frmSearchCalls(Kind kind, QWidget* parent = nullptr);

    QLineEdit* txtSubject = nullptr;

private:
    void cmdSearch_Click() override;
    Kind m_kind;
};

class frmSearchSales : public ActivitySearch {
    Q_OBJECT

public:
    explicit frmSearchSales(QWidget* parent = nullptr);

    QLineEdit* txtAmount = nullptr;
    QLineEdit* txtRef = nullptr;
    QLabel* lblAmount = nullptr;
    QLabel* lblRef = nullptr;
    QLabel* lblWho = nullptr;
    QComboBox* cboWho = nullptr;

private:
    void Form_Load();
    void cmdSearch_Click() override;
};

class frmSearchMail : public ActivitySearch {
    Q_OBJECT

public:
    explicit frmSearchMail(QWidget* parent = nullptr);

    QComboBox* cboSubject = nullptr;
    QPushButton* cmdNever = nullptr;

    // Offers the subjects of the stored mailings (those without a backslash).
    void PopulateList();

private:
    void cmdSearch_Click() override;
    void cmdNever_Click();
};

// The search window of that name ("frmMainSearch", "frmSearchCalls", "frmSearchRequests",
// "frmSearchSales", "frmSearchMail"), or nothing for any other name.
std::unique_ptr<QDialog> CreateSearchWindow(const QString& name, QWidget* parent);

} // namespace qv
