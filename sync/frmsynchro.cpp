#include "frmsynchro.h"

#include "platform/adodb/connection.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmSynchro::frmSynchro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSynchro"));
    setWindowTitle(QStringLiteral("Synchronise Data"));
    auto* label = new QLabel(
        QStringLiteral("The last session ended while working disconnected from the network."), this);
    label->setObjectName(QStringLiteral("Label1"));
    cmdContinue = new QPushButton(QStringLiteral("&Continue"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(buttons);
    connect(cmdContinue, &QPushButton::clicked, this, &frmSynchro::cmdContinue_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmSynchro::cmdExit_Click);
}

void frmSynchro::cmdContinue_Click()
{
    try {
        qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("LO"), qv::REG_SZ,
                          qv::Base64Enc(QLocale::system().toString(QDate::currentDate(), qv::ShortDateFormat())
                                        + QTime::currentTime().toString(QStringLiteral(" hh:mm:ss"))));
        qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("LW"), qv::REG_SZ,
                          qv::Base64Enc(QStringLiteral("Online")));
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("frmSynchro"));
        return;
    }
    adodb::releaseIdleConnections();
    QFile::remove(qv::GetCommonDataFolder() + QStringLiteral("/Comparison.ofl"));
    accept();
}

void frmSynchro::cmdExit_Click()
{
    vb::EndProgram();
}
