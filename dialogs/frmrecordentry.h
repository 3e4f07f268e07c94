#pragma once
// The call, request and sale dialogs (frmNewCall, frmNewRequest, frmNewSales): one window
// class driven by a table of where the three differ.

#include "recordframe.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vb {
class MenuBar;
}

namespace qv::dlg {

struct EntryKind;
extern const EntryKind CallEntry;
extern const EntryKind RequestEntry;
extern const EntryKind SaleEntry;

class frmRecordEntry : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    frmRecordEntry(const EntryKind& kind, QWidget* parent = nullptr);

    // The key of the row to edit, empty for a new row; set before the dialog is shown.
    QString Tag;

    QLineEdit* txtDate = nullptr;
    QLineEdit* txtTime = nullptr;        // call, request
    QCheckBox* chkOutbound = nullptr;    // call
    QLineEdit* txtInbound = nullptr;     // call, hidden
    QCheckBox* chkActioned = nullptr;    // call, request
    QListWidget* lstWho = nullptr;       // call, sale
    QLabel* lblWho = nullptr;
    QLineEdit* txtSubject = nullptr;     // call, request
    QLineEdit* txtAmount = nullptr;      // sale
    QLineEdit* txtReference = nullptr;   // sale
    QLineEdit* txtKeyId = nullptr;       // sale, hidden
    QPlainTextEdit* txtNote = nullptr;
    QLineEdit* txtDTG = nullptr;         // hidden
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    vb::MenuBar* barEditMenu = nullptr;  // call, request

    // The opening steps; false when the dialog could not be set up and closes.
    bool Open();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdSave_Click();
    void chkOutbound_Click();
    void save();
    // Fills the boxes from the row as read, all but those of the columns in `typed`.
    void showStored(const QSet<QString>& typed);
    // After a save refused for another desktop's change: the boxes the user did not
    // change show the stored values, and what the user typed stays to be saved.
    void showOtherDesktopsSave();
    // What the boxes show of each column of the row, by column.
    ShownColumns shownColumns() const;

    const EntryKind& k;
    QVariant m_companyId;
    EditedRow m_row;   // the row being edited
};

} // namespace qv::dlg
