#pragma once
// "Connect to data": asks for the server, database, user name and password of a MySQL
// or SQL Server back end. The caller sets the window's Tag to the kind of back end
// ("MySQLDatabase" or "MSSQLDatabase") and fills the server box before showing it
// modally; when it has closed, gstrDbServer, gstrDbName, gstrDbRole and the password
// are set and "Folder" holds the kind and the server as typed.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogonMySQL : public QDialog {
    Q_OBJECT

public:
    explicit frmLogonMySQL(QWidget* parent = nullptr);

    // The kind of back end: "MySQLDatabase" or "MSSQLDatabase".
    QString Tag;
    QLineEdit* serverBox() const { return txtServer; }

    // The log-on role for a typed user name: "qvadmin" for "admin" in any case, else "qvuser".
    static QString RoleForUser(const QString& userName);

protected:
    void showEvent(QShowEvent* event) override;
    // The window has no Cancel: Escape and the window's close are passed over.
    void reject() override;

private:
    void Form_Load();
    void Form_Activate();
    void cmdContinue_Click();

    QLineEdit* txtServer;
    QLineEdit* txtDatabase;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QPushButton* cmdContinue;
    bool m_activated = false;
};
