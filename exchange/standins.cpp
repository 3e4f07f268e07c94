/*
 * Builds the campaign dialog in code and, on Save, lets the database decide whether a random key
 * is free. The row is inserted before the tag is set and the dialog accepted, so the tag changes
 * only for a campaign that was stored. Cancelling, an error that is reported, or running out of
 * tries ends in a rejected dialog with the tag untouched.
 */
#include "standins.h"

#include "mainlink.h"

#include "platform/clock.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

using namespace qv;

frmMailingCampaign::frmMailingCampaign(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMailingCampaign"));
    setWindowTitle(QStringLiteral("Mailing Campaign"));
    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(txtSubject);
    layout->addWidget(save);
    layout->addWidget(cancel);
    connect(save, &QPushButton::clicked, this, &frmMailingCampaign::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmMailingCampaign::cmdSave_Click()
{
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        for (int tries = 0; tries < 3000; ++tries) {
            // The number is 32 random bits in hex without padding, so 255 for the user ANN gives
            // ANNFF.
            const QString key = gstrCurrentUser + QString::number(QRandomGenerator::global()->generate(), 16).toUpper();
            try {
                cn.execute(QStringLiteral("INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, ?, ?, ?)"),
                           {key, txtSubject->text(), vb::Date(), vb::Now()});
                exchangelink::SetTag(key);
                accept();
                return;
            } catch (const adodb::AdoError& e) {
                // Only a key already taken is worth another try with a new number; a different
                // error leaves the loop at once.
                if (e.kind() != adodb::ErrorKind::Duplicate)
                    throw;
            }
        }
        vb::MsgBox(QStringLiteral("There are too many mailing campaigns. You need to delete some and then try this again."));
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description());
    }
    // Reached after either message box, since a successful save has already returned.
    reject();
}
