/*
 * Collects the log-on details for a server back end and turns them into the connection globals and
 * stored settings that the rest of the start relies on. The constructor builds the boxes and
 * prefills them from earlier settings, and the first showing decides which box gets the focus.
 * Continue then stores the typed values, hands over the password and closes the window with
 * Accepted. Tag has to be set before Continue is pressed, because it becomes the first part of the
 * "Folder" setting.
 */
#include "frmlogonmysql.h"

#include "diary/isformloaded.h"
#include "frmsplash.h"
#include "modglobals.h"
#include "mousepointer.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "registerdatabase.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* buddyLabel(const QString& name, const QString& text, QLineEdit* box, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(box);
    // The ampersand only marks the Alt key that jumps to the box, so it is dropped from the spoken
    // name: "&User name" is read as "User name".
    box->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return l;
}
} // namespace

frmLogonMySQL::frmLogonMySQL(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogonMySQL"));
    setWindowTitle(QStringLiteral("Connect to data"));
    // Fixed dialog border, no control box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* label1 = new QLabel(
        QStringLiteral("Please enter your details for connecting to the MySQL database"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    txtServer = new QLineEdit(this);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtDatabase = new QLineEdit(this);
    txtDatabase->setObjectName(QStringLiteral("txtDatabase"));
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdContinue = new QPushButton(QStringLiteral("Continue"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    const struct {
        const char* name;
        const char* text;
        QLineEdit* box;
    } rows[] = {
        {"Label4", "&Server Name or IP Address", txtServer},
        {"Label5", "&Database Name", txtDatabase},
        {"Label2", "&User name", txtUser},
        {"Label3", "&Password", txtPassword},
    };
    for (const auto& r : rows) {
        layout->addWidget(buddyLabel(QString::fromLatin1(r.name), QString::fromLatin1(r.text), r.box, this));
        layout->addWidget(r.box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    layout->addLayout(buttons);
    setTabOrder(txtServer, txtDatabase);
    setTabOrder(txtDatabase, txtUser);
    setTabOrder(txtUser, txtPassword);
    setTabOrder(txtPassword, cmdContinue);
    // 256 by 246 is a minimum: larger fonts or longer labels widen the fixed size instead of being
    // cut off.
    setFixedSize(sizeHint().expandedTo(QSize(256, 246)));

    connect(cmdContinue, &QPushButton::clicked, this, &frmLogonMySQL::cmdContinue_Click);
    // Runs during construction, before the caller can set Tag or fill the server box, so Form_Load
    // must not depend on either.
    Form_Load();
}

// Only the case is ignored: "Admin" gives "qvadmin", while "admin " with a trailing space gives
// "qvuser".
QString frmLogonMySQL::RoleForUser(const QString& userName)
{
    return userName.toLower() == QLatin1String("admin") ? QStringLiteral("qvadmin")
                                                         : QStringLiteral("qvuser");
}

void frmLogonMySQL::Form_Load()
{
    try {
        // Each setting has its own inner try, so a missing "Database" does not stop "DiaryUser"
        // from being read. A missing value leaves its target as it was; other errors go to the
        // outer handler, which reports them and lets the window open.
        try {
            txtDatabase->setText(
                qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("Database")));
        } catch (const vb::VbError& e) {
            if (e.number() != vb::err::SettingMissing)
                throw;
        }
        try {
            qv::gstrCurrentUser =
                qv::VbRegQueryValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, QStringLiteral("DiaryUser"));
        } catch (const vb::VbError& e) {
            if (e.number() != vb::err::SettingMissing)
                throw;
        }
        txtUser->setText(qv::gstrCurrentUser);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure Form_Load of Form frmLogonMySQL"),
                   vb::vbOKOnly);
    }
}

void frmLogonMySQL::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; the flag keeps a later showing from resetting the user
    // name and focus.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmLogonMySQL::Form_Activate()
{
    // With a known user only the password is left to type, so the focus goes there.
    if (!qv::gstrCurrentUser.isEmpty()) {
        txtUser->setText(qv::gstrCurrentUser);
        txtPassword->setFocus();
    } else if (txtDatabase->text().isEmpty()) {
        txtDatabase->setFocus();
    }
}

void frmLogonMySQL::reject()
{
}

void frmLogonMySQL::cmdContinue_Click()
{
    if (frmSplash* splash = frmSplash::current())
        splash->addSupplierLine(QStringLiteral("Please wait - connecting to data"));
    // With no Cancel button, Continue with an empty password is the way out, and it ends the
    // program before anything is stored.
    if (txtPassword->text().isEmpty())
        vb::EndProgram();

    // A settings file that cannot be written is told once and the log-on goes on with the
    // values typed; a per-user folder not there yet (a first start) is made first. Any other
    // failure is reported and the window stays open, rather than ending the program from
    // inside the window's event.
    try {
        const qv::SettingsToldOnce oneBox;
        qv::gstrDbServer = txtServer->text();
        // Tag "MySQLDatabase" and server "db1" store "MySQLDatabase\db1"; frmSplash recognises
        // this back end by those first 13 characters.
        qv::StoreSetting(qv::HKEY_LOCAL_MACHINE, QStringLiteral("Folder"), Tag + QLatin1Char('\\') + txtServer->text());
        qv::StoreSetting(qv::HKEY_LOCAL_MACHINE, QStringLiteral("Database"), txtDatabase->text());
        qv::gstrDbName = txtDatabase->text();
        qv::gstrDbRole = RoleForUser(txtUser->text());
        // An admin log-on skips this, so the remembered diary user stays the last ordinary one.
        if (qv::gstrDbRole == QLatin1String("qvuser")) {
            qv::gstrCurrentUser = txtUser->text();
            qv::CreateUserSettingsFolder();
            qv::StoreSetting(qv::HKEY_CURRENT_USER, QStringLiteral("DiaryUser"), qv::gstrCurrentUser);
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure cmdContinue_Click of Form frmLogonMySQL"),
                   vb::vbOKOnly);
        // The globals set so far keep their values, and pressing Continue again overwrites them.
        return;
    }
    // Reached only once the settings step has passed; the box is then emptied so the hidden window
    // does not keep the password.
    qv::SetDbPassword(txtPassword->text());
    txtPassword->clear();
    qv::SetMousePointer(qv::MousePointer::Hourglass);
    done(QDialog::Accepted);
}
