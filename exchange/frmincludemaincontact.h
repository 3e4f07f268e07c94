#pragma once
// "Preparation of Data": asks whether only each company's main contacts or every contact
// is wanted, and turns the main window's search and that choice into the report hand-off
// values: gstrReportFilter (" WHERE(" condition ")" or empty) and gstrMainContactFilter
// (the main-contact condition or empty; on entry the caller's mode word "Export", "EMail"
// or "Address"). It ends only through Continue.

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

// The report filter of a company-list record source: " WHERE(" + the search condition up
// to its sort clause + ")", or empty when the source has no "WHERE".
QString ReportFilterOf(const QString& recordSource);
// The main-contact condition for a mode word and the choice of main contacts only.
QString MainContactFilterOf(const QString& modeWord, bool mainOnly);

} // namespace qv

class frmIncludeMainContact : public QDialog {
    Q_OBJECT

public:
    explicit frmIncludeMainContact(QWidget* parent = nullptr);

    QLabel* lblPrompt;
    QRadioButton* optMain;
    QRadioButton* optEvery;
    QPushButton* cmdContinue;

protected:
    void reject() override;   // no close box, no Esc: only Continue ends it

private:
    void Form_Load();
    void cmdContinue_Click();
};
