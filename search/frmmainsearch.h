#pragma once
// The main search `frmMainSearch`: eight criterion rows (a field and a text each, every
// row shown once the row above has a field), three flag groups and the search for the
// companies without contacts. A search that finds companies filters the main window's
// company list and closes; one that finds none shows every company again, says so and
// stays open for another try. The condition is built by CompanyFilterBuilder.

#include "companyfilter.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class frmMainSearch : public QDialog {
    Q_OBJECT

public:
    static constexpr int Rows = 8;

    explicit frmMainSearch(QWidget* parent = nullptr);

    QList<QPushButton*> cmdAction;     // 0 Begin Search, 1 Cancel, 2 Clear All Search Fields
    QList<QComboBox*> cboFields;
    QList<QLineEdit*> txtSearch;
    QList<QLabel*> lblField;
    QList<QLabel*> lblText;
    QList<QRadioButton*> optmailing;   // 0 Selected, 1 Not Selected, 2 Either
    QList<QRadioButton*> optPerson;    // 0 Either, 1 Selected, 2 Not Selected
    QList<QRadioButton*> optNeverMail; // 0 Either, 1 Selected, 2 Not Selected
    QPushButton* cmdNoContactsCompanies = nullptr;
    QGroupBox* fraNeverMail = nullptr;

    // Esc acts as Cancel; the window has no close box.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void cboFields_Click(int index);
    void cmdAction_Click(int index);
    void cmdNoContactsCompanies_Click();
    void searchOutcome(long companyId, const QString& companyName);
    void clearAll();
    void showRow(int row, bool visible);

    QList<SearchRow> rows() const;
    FlagChoices flags() const;

    CompanyFilterBuilder m_builder;
    int m_openingHeight = 0;
    int m_addedHeight = 0;   // what the rows shown since the opening added
    bool m_activated = false;
};

} // namespace qv
