// The record of an export as a mail shot: a campaign made by the campaign dialog, one
// MailingDetails row per exported company (per run of its rows) with consecutive mail
// numbers, and today's date as each company's last-mailed date. The numbers are read and
// the rows written in one write transaction, so two users recording at once never share a
// number; after a refused row the user may stop, and what was written stays.
#include "export.h"
#include "dialogs/modmailing.h"

#include "platform/clock.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCoreApplication>
#include <QDate>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

struct Recorded {
    QVariant companyId;
    QString reference;
    QString company;
};

bool isConflict(const QString& description)
{
    return description.contains(QLatin1String("Row cannot be located for updating"))
           || description.contains(QLatin1String("currently locked"), Qt::CaseInsensitive);
}

void conflictBox(const Recorded& r)
{
    vb::MsgBox(QStringLiteral("An error occurred and the following ") + gstrTermRecord + CrLf
                   + QStringLiteral("did not have the field details amended for ") + gstrTermLastMailed + CrLf
                   + gstrTermReference + QStringLiteral(": ") + r.reference + QStringLiteral("  ") + r.company,
               vb::vbCritical | vb::vbOKOnly, QStringLiteral("Record Changed By Another User During Export"));
}

} // namespace

void RecordExportAsMailing(adodb::Connection& cn, adodb::Recordset& rs)
{
    exchangelink::SetTag(QString());
    if (gstrDataExt != QLatin1String(".ofl")) {
        if (vb::MsgBox(QStringLiteral("Do you want to record this export as a ") + gstrTermMailShot.toLower()
                           + QStringLiteral(" campaign for these records?"),
                       vb::vbQuestion | vb::vbYesNo, QStringLiteral("Create ") + gstrTermMailShot)
            == vb::vbYes) {
            ShowCampaignDialog();
        }
    } else {
        vb::MsgBox(QStringLiteral("As you are disconnected from the network data file, this export will not be recorded as a ")
                       + gstrTermMailShot.toLower() + QStringLiteral(" campaign"),
                   vb::vbInformation, QStringLiteral("Working Disconnected"));
    }
    const QString campaignKey = exchangelink::Tag();
    if (campaignKey.isEmpty())
        return;

    QList<Recorded> recorded;
    bool stopped = false;
    cn.beginTrans();
    try {
        long mailNumber = FindNextMailingNumber(cn);
        QVariant lastCompany = 0;
        // Back to the first row (a forward-only cursor reads the rows again).
        if (!(rs.bof() && rs.eof()))
            rs.moveFirst();
        // The three columns read per row, found once.
        int idColumn = -1, referenceColumn = -1, companyColumn = -1;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QString name = rs.fields(i).name();
            if (name.compare(QLatin1String("CompanyId"), Qt::CaseInsensitive) == 0)
                idColumn = i;
            else if (name.compare(QLatin1String("Reference"), Qt::CaseInsensitive) == 0)
                referenceColumn = i;
            else if (name.compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0)
                companyColumn = i;
        }
        for (; !rs.eof() && !stopped; rs.moveNext()) {
            const QVariant companyId = rs.fields(idColumn).value();
            if (companyId == lastCompany)
                continue;
            lastCompany = companyId;
            Recorded r{companyId, rs.fields(referenceColumn).value().toString(),
                       rs.fields(companyColumn).value().toString()};
            try {
                cn.execute(QStringLiteral("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)"),
                           {qlonglong(mailNumber), companyId, campaignKey});
            } catch (const vb::VbError& e) {
                if (e.description().contains(QLatin1String("duplicate entries"), Qt::CaseInsensitive)) {
                    if (vb::MsgBox(QStringLiteral("An error occurred and the following ") + gstrTermRecord
                                       + QStringLiteral(" was not recorded in this ") + gstrTermMailShot + CrLf
                                       + gstrTermReference + QStringLiteral(": ") + r.reference + QStringLiteral("  ")
                                       + r.company + CrLf + QStringLiteral("Continue recording the export for the remaining ")
                                       + gstrTermRecords.toLower() + QLatin1Char('?'),
                                   vb::vbExclamation | vb::vbYesNo, QStringLiteral("Error Recording Exported ") + gstrTermMailShot)
                        == vb::vbNo)
                        stopped = true;
                } else if (isConflict(e.description())) {
                    conflictBox(r);
                } else {
                    throw;
                }
            }
            if (stopped)
                break;
            recorded.append(std::move(r));
            YieldToMessageLoop();
            ++mailNumber;
        }
        if (!stopped) {
            const QDate today = vb::Date();
            for (const Recorded& r : recorded) {
                try {
                    cn.execute(QStringLiteral("UPDATE Company SET LastMailedDate = ? WHERE CompanyId = ?"), {today, r.companyId});
                } catch (const vb::VbError& e) {
                    if (!isConflict(e.description()))
                        throw;
                    conflictBox(r);
                }
                YieldToMessageLoop();
            }
        }
        cn.commitTrans();
    } catch (...) {
        // What was written before the failure stays, as it would without the transaction.
        try {
            cn.commitTrans();
        } catch (const vb::VbError&) {
            cn.rollbackTrans();
        }
        throw;
    }
    if (stopped)
        return;
    exchangelink::SetTag(QString());
    exchangelink::RefreshNetwork();
}

} // namespace qv
