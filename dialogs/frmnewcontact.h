#pragma once
// The contact dialog frmNewContact: adds a contact to the current company or shows and
// edits one, with the next call to make and the rule that keeps a main contact.

#include "recordframe.h"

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

namespace adodb {
class Recordset;
}

namespace vb {
class DateBox;
class MenuBar;
}

namespace qv::dlg {

class frmNewContact : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    explicit frmNewContact(QWidget* parent = nullptr);

    QString Tag;   // the ContactId to edit, empty for a new contact

    QLineEdit* txtTitle;
    QLineEdit* txtFirstName;
    QLineEdit* txtLastName;
    QLineEdit* txtJobTitle;
    QLineEdit* txtBusinessPhone;
    QLineEdit* txtFaxNumber;
    QLineEdit* txtMobileNumber;
    QLineEdit* txtHomeNumber;
    QLineEdit* txtEmail;
    QPlainTextEdit* txtContactNote;
    QCheckBox* chkMainContact;
    vb::DateBox* DTPickerNewContact;
    QPlainTextEdit* txtNextCallComment;
    QListWidget* lstWho;
    QLineEdit* txtCompanyId;
    QLineEdit* txtContactId;
    QLineEdit* txtCount;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    vb::MenuBar* barEditMenu;
    QLabel* lblJobTitle;
    QLabel* lblBusinessPhone;
    QLabel* lblFaxNumber;
    QLabel* lblMobileNumber;
    QLabel* lblHomeNumber;

    // The opening steps; false when the contact to edit is gone and the dialog is not shown.
    bool Open();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdSave_Click();
    void chkMainContact_Click();
    void DTPickerNewContact_Change();
    // The row's columns as the boxes hold them: each column's value and what its box shows.
    struct Column {
        const char* name;
        QVariant value;
        QString shown;
    };
    QList<Column> boxColumns() const;
    ShownColumns shownColumns() const;
    // Fills the boxes from the row as read, all but those of the columns in `typed`.
    void showStored(const QSet<QString>& typed);
    // After a save refused for another desktop's change: the boxes the user did not
    // change show the stored values, and what the user typed stays to be saved.
    void showOtherDesktopsSave();
    // The edited row's columns whose boxes the user changed, taken for its next write.
    void take(const QList<Column>& columns);

    bool m_closing = false;
    EditedRow m_row;   // the contact being edited
};

} // namespace qv::dlg
