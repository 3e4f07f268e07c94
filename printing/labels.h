#pragma once
// Address labels: the settings dialog `frmLabelSettings` (paper, columns, rows, the main
// contact or every contact), the position dialog `frmLabelPosition` for a single label of
// the current company, and the label sheet `frmLabelsA4Preview`, which lays out one label
// per contact (or per company without one) of every company of the scope that may be
// mailed, cell by cell in its preview's table, and on closing offers to record the
// companies as a mailing (`RecordMailing`).
//
// The counts typed into the lists are whole numbers from 1 up to LabelColumnLimit columns
// and LabelRowLimit rows; anything else is refused with an error before a sheet is laid out.

#include "reportpreview.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

constexpr int LabelColumnLimit = 10;
constexpr int LabelRowLimit = 20;

// A typed count as a whole number from 1 to `limit` (rounded to the nearest, halves to the
// even). Raises error 13 for text that is not a number, 11 for 0 and 380 for a count below
// 0 or above the limit.
int LabelCount(const QString& text, int limit);

class frmLabelPosition;

class frmLabelSettings : public QDialog {
    Q_OBJECT

public:
    explicit frmLabelSettings(QWidget* parent = nullptr);

    QString Tag;

    QLabel* lblPrompt = nullptr;
    QLabel* lblIndi = nullptr;
    QGroupBox* fraMain = nullptr;
    QRadioButton* optMain = nullptr;
    QRadioButton* optEvery = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* cboPaper = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboCols = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cboRows = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

    void reject() override;   // Esc: Cancel
    // Closes the dialog (the label sheet does once it is laid out).
    void Unload();

private:
    void Form_Load();
    void cmdContinue_Click();
    void cmdCancel_Click();

    QString m_mode;   // the caller's mode word, kept for a second Continue
};

class frmLabelPosition : public QDialog {
    Q_OBJECT

public:
    explicit frmLabelPosition(frmLabelSettings& settings, QWidget* parent = nullptr);

    QLabel* lblMessage = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboCols = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cboRows = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;

    void reject() override;   // Esc: Cancel

private:
    void Form_Load();
    void cmdContinue_Click();

    frmLabelSettings& m_settings;
};

class frmLabelsA4Preview : public PreviewWindow {
    Q_OBJECT

public:
    // Lays out the sheet from the settings dialog (and, for a single label, the position
    // dialog), then closes both dialogs.
    frmLabelsA4Preview(frmLabelSettings& settings, frmLabelPosition* position, QWidget* parent = nullptr);
    ~frmLabelsA4Preview() override;

    // The measures of the sheet laid out (twips, points).
    int labelWidth() const { return m_labelWidth; }
    int labelHeight() const { return m_labelHeight; }
    double gutterWidth() const { return m_gutterWidth; }

protected:
    void done(int result) override;

private:
    void Form_Load(frmLabelSettings& settings, frmLabelPosition* position);
    void Form_Unload();
    void RecordMailing();

    adodb::Connection m_cn;
    adodb::Recordset m_companies;
    bool m_unloaded = false;
    int m_labelWidth = 0, m_labelHeight = 0;
    double m_gutterWidth = 0;
};

} // namespace qv
