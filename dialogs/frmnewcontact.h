#pragma once
// The contact dialog frmNewContact: adds a contact to the current company or shows and
// edits one, with the next call to make and the rule that keeps a main contact.

#include <QDialog>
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

    void Open();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdSave_Click();
    void chkMainContact_Click();
    void DTPickerNewContact_Change();
    // The row's columns as the boxes hold them.
    void writeBoxes(adodb::Recordset& rs) const;
    // Writes the edited row at once with no person (the date rules, the opening).
    void writeWithoutPerson(bool allBoxes);

    bool m_closing = false;
};

} // namespace qv::dlg
