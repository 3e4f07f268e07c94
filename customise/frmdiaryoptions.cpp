#include "frmdiaryoptions.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString NoUser = QStringLiteral("None selected yet");
}

frmDiaryOptions::frmDiaryOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDiaryOptions"));
    setWindowTitle(QStringLiteral("Customise ") + qv::gstrAppTitle);

    tabOptions = new QTabWidget(this);
    tabOptions->setObjectName(QStringLiteral("tabOptions"));
    tabOptions->addTab(new QWidget, QStringLiteral("&General"));
    auto* diary = new QWidget;
    diary->setObjectName(QStringLiteral("Frame1"));
    tabOptions->addTab(diary, QStringLiteral("&Diary"));
    tabOptions->addTab(new QWidget, QStringLiteral("&Layout"));

    auto* label3 = new QLabel(QStringLiteral("The current user is:"), diary);
    label3->setObjectName(QStringLiteral("Label3"));
    lblCurrentUser = new QLabel(NoUser, diary);
    lblCurrentUser->setObjectName(QStringLiteral("lblCurrentUser"));
    auto* lblUsers = new QLabel(QStringLiteral("&Existing Users"), diary);
    ctUser = new QListWidget(diary);
    ctUser->setObjectName(QStringLiteral("ctUser"));
    lblUsers->setBuddy(ctUser);
    auto* lblNewUser = new QLabel(QStringLiteral("Add &new user here"), diary);
    lblNewUser->setObjectName(QStringLiteral("lblNewUser"));
    lblNewUser->setToolTip(QStringLiteral("Maximum 34 characters"));
    txtNewFieldName = new QLineEdit(diary);
    txtNewFieldName->setObjectName(QStringLiteral("txtNewFieldName"));
    txtNewFieldName->setMaxLength(34);
    txtNewFieldName->setToolTip(QStringLiteral("Type up to 34 characters here and click on Add"));
    lblNewUser->setBuddy(txtNewFieldName);
    cmdAdd = new QPushButton(QStringLiteral("&Add"), diary);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdEdit = new QPushButton(QStringLiteral("&Change User"), diary);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));

    auto* grid = new QGridLayout(diary);
    grid->addWidget(label3, 0, 0);
    grid->addWidget(lblCurrentUser, 0, 1);
    grid->addWidget(lblUsers, 1, 0, 1, 2);
    grid->addWidget(ctUser, 2, 0, 4, 1);
    grid->addWidget(lblNewUser, 2, 1);
    grid->addWidget(txtNewFieldName, 3, 1);
    grid->addWidget(cmdAdd, 4, 1);
    grid->addWidget(cmdEdit, 5, 1);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabOptions);
    layout->addLayout(buttons);

    setTabOrder(ctUser, txtNewFieldName);
    setTabOrder(txtNewFieldName, cmdAdd);
    setTabOrder(cmdAdd, cmdEdit);
    setTabOrder(cmdEdit, cmdClose);

    connect(cmdAdd, &QPushButton::clicked, this, &frmDiaryOptions::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmDiaryOptions::cmdEdit_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDiaryOptions::cmdClose_Click);

    LoadUsers();
}

void frmDiaryOptions::selectPage(int index)
{
    tabOptions->setCurrentIndex(index);
}

void frmDiaryOptions::LoadUsers()
{
    try {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM DiaryUsers"),
                                               adodb::LockType::Optimistic);
        ctUser->clear();
        for (; !rs.eof(); rs.moveNext())
            ctUser->addItem(rs.fields(QStringLiteral("Who")).value().toString());
        if (!qv::gstrCurrentUser.isEmpty())
            lblCurrentUser->setText(qv::gstrCurrentUser);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure LoadUsers of Form frmDiaryOptions"),
                   vb::vbOKOnly);
    }
}

bool frmDiaryOptions::AddToList()
{
    try {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        cn.execute(QStringLiteral("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)"),
                   {txtNewFieldName->text(), QDateTime::currentDateTime()});
        return true;
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("frmDiaryOptions.cmdadd"));
        return false;
    }
}

void frmDiaryOptions::cmdAdd_Click()
{
    if (txtNewFieldName->text().isEmpty()) {
        vb::MsgBox(QStringLiteral("You need to type a name in the new user box"),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("Nothing Added"));
        return;
    }
    if (AddToList()) {
        LoadUsers();
        txtNewFieldName->clear();
    }
}

void frmDiaryOptions::cmdEdit_Click()
{
    if (QListWidgetItem* item = ctUser->currentItem())
        lblCurrentUser->setText(item->text());
}

void frmDiaryOptions::cmdClose_Click()
{
    if (lblCurrentUser->text() == NoUser) {
        vb::MsgBox(QStringList{
                       QStringLiteral("You need to nominate a user by selecting one of the people in the"),
                       QStringLiteral("list and then clicking on the Change User button. This person becomes the"),
                       QStringLiteral("Current User and it is their diary that is displayed when showing Current"),
                       QStringLiteral("User information only in the diary. You can always change the Current User"),
                       QStringLiteral("setting at a later stage."),
                       QString(),
                       QStringLiteral("Please select a name then close the form again."),
                   }.join(QLatin1Char('\r')),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("Current User Not Nominated"));
        return;
    }
    qv::gstrCurrentUser = lblCurrentUser->text();
    try {
        qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, QStringLiteral("DiaryUser"),
                          qv::REG_SZ, qv::gstrCurrentUser);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("frmDiaryOptions Close"));
        return;
    }
    accept();
}
