// Removing what the Delete command points at: the current company (with its sales, after a
// question), or the selected call, request, mail shot or sale of the current company. Each
// removal journals the deletion on the offline copy where its table is synchronised, and
// the journal entry and the deletions it goes with are written in one transaction.
#include "companyrecord.h"
#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"
#include "recordwindow.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/sentsave.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"

#include <QDate>
#include <QLineEdit>
#include <QLocale>

#include <optional>

using namespace qv;
using namespace qv::rec;

namespace {

// The selected row's key as a number; no row selected is a type mismatch (error 13), which
// the Delete command reports as "There is nothing to delete".
long selectedNumber(const vb::GridList& list)
{
    bool ok = false;
    const long key = list.RowData(list.SelectedRow()).trimmed().toLong(&ok);
    if (!ok)
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    return key;
}


// Asks whether the company's sales may go with it. Nothing is deleted here: the sales go
// in the company's own transaction. False: the removal is abandoned.
bool salesMayGo(long companyId, bool& hasSales)
{
    hasSales = false;
    int count = 0;
    QDate last;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT SaleDate FROM Sales WHERE SaleCompanyId = ? ORDER BY SaleDate DESC"),
            adodb::LockType::ReadOnly, {qlonglong(companyId)});
        if (!rs.eof())
            last = rs.fields(QStringLiteral("SaleDate")).value().toDate();
        count = rs.recordCount();
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral(" in procedure CheckIfSalesExist of Module modSales"));
        return false;
    }
    if (count == 0)
        return true;
    const QString question = QStringLiteral("This ") + gstrTermRecord.toLower() + QStringLiteral(" has ")
        + QString::number(count) + QLatin1Char(' ') + (count > 1 ? gstrTermSales : gstrTermSale).toLower()
        + QStringLiteral(" recorded against it. The last ") + gstrTermSale.toLower() + QStringLiteral(" was on: ") + CrLf
        + CrLf + QLocale().toString(last, QStringLiteral("d MMMM yyyy")) + CrLf + CrLf
        + QStringLiteral("If you delete it, you will also delete the ") + gstrTermSales.toLower()
        + QStringLiteral(" data.") + CrLf + QStringLiteral("Do you still wish to delete this ") + gstrTermRecord.toLower()
        + QLatin1Char('?');
    if (vb::MsgBox(question, vb::vbYesNo | vb::vbQuestion, gstrTermSales + QStringLiteral(" Data Exists")) == vb::vbNo)
        return false;
    hasSales = true;
    return true;
}

// A company whose removal's outcome is not known (the answer to its commit was lost): the
// list let its row go, so the page shows none, and the next Delete is that removal again.
struct UnknownRemoval {
    long key = 0;
    QString name;
};
std::optional<UnknownRemoval> unknownRemoval;

adodb::SentSave& removalOf(long companyId)
{
    return companyRemoval(companyId);
}

// The company, its sales and its journal entry go together, on the company list's own
// connection; a refusal of any of them leaves all in place.
void deleteCompany(vb::DataControl& dat, long companyId, bool withSales)
{
    adodb::Connection& cn = dat.ActiveConnection();
    vb::DataRecordset& rs = dat.Recordset();
    // The list may have let the row go at an earlier removal that failed: it is read again, on
    // the same company.
    const auto readAgain = [&] {
        dat.Refresh();
        rs.setBookmark(qlonglong(companyId));
    };
    try {
        // A removal whose answer was lost is met by the next one of the same company: the
        // company gone, it was done.
        vb::SaveOnce(removalOf(companyId), [&] {
            adodb::Transaction transaction(cn);
            if (rs.absolutePosition() < 1) {
                adodb::Recordset held = cn.openRecordset(
                    QStringLiteral("SELECT CompanyId FROM Company WHERE CompanyId = ?") + (cn.isServer() ? QStringLiteral(" FOR UPDATE") : QString()),
                    adodb::LockType::ReadOnly, {qlonglong(companyId)});
                if (held.eof()) {
                    transaction.commit();
                    return true;
                }
                held.close();
                readAgain();
            }
            RecordDeleteTransaction(cn, QStringLiteral("Company"), QStringLiteral("CompanyId"), QString::number(companyId));
            if (withSales)
                cn.execute(QStringLiteral("DELETE FROM Sales WHERE SaleCompanyId = ?"), {qlonglong(companyId)});
            rs.deleteCurrent();
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        // Not with the server away: the read would fail too, a second box for one removal.
        if (rs.absolutePosition() < 1 && !vb::IsDataFault(e)) {
            try {
                readAgain();
            } catch (const vb::VbError&) {
            }
        }
        throw;
    }
}

} // namespace

adodb::SentSave& qv::rec::companyRemoval(long companyId)
{
    return vb::SentSaveOf(QStringLiteral("Company %1").arg(companyId));
}

void qv::rec::deleteRow(const QString& select, const QVariantList& params, const QString& table,
                        const QString& keyColumn, const QString& key)
{
    QStringList item{select};
    for (const QVariant& p : params)
        item << p.toString();
    adodb::SentSave& sent = vb::SentSaveOf(item.join(u' '));
    const bool again = sent.pending();
    vb::SaveOnce(sent, [&] {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Transaction transaction(cn);
        adodb::Recordset rs = cn.openRecordset(select, adodb::LockType::Optimistic, params);
        // Its row gone when the deletion is done again, the first one was done.
        if (rs.eof() && again) {
            transaction.commit();
            return true;
        }
        if (!table.isEmpty())
            RecordDeleteTransaction(cn, table, keyColumn, key);
        rs.deleteCurrent();
        transaction.commit();
        return true;
    });
}

namespace qv {

void RemoveCompany(bool blnNoConfirm)
{
    frmCompanies& w = window();
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    enum Step { Check, Commit, Ask, Sales, Delete, Move, Empty, History, Contacts, Caption, Done };
    long key = 0;
    QString name;
    bool again = false;   // the removal of a company the page no longer shows, done again
    bool withSales = false;
    int step = Check;
    while (step != Done) {
        try {
            switch (step) {
            case Check:
                if (w.txtCompanyId->text().isEmpty()) {
                    // The page lost its company at a removal whose outcome is not known: this
                    // Delete is that removal again, which finds it done where its row is gone.
                    if (unknownRemoval && removalOf(unknownRemoval->key).pending() && rs.absolutePosition() < 1) {
                        key = unknownRemoval->key;
                        name = unknownRemoval->name;
                        again = true;
                        break;
                    }
                    vb::MsgBox(QStringLiteral("You have not entered any details to delete yet"), vb::vbExclamation,
                               QStringLiteral("Delete Cancelled"));
                    return;
                }
                key = w.txtCompanyId->text().toLong();
                name = w.fieldText(1);
                break;
            case Commit:
                if (!again)
                    rs.move(0);
                break;
            case Ask: {
                if (blnNoConfirm)
                    break;
                const QString what = name.isEmpty() ? QStringLiteral("this ") + gstrTermRecord.toLower() : name;
                if (vb::MsgBox(QStringLiteral("Are you sure you wish to delete ") + what + QStringLiteral(" and all associated ")
                                   + gstrTermContacts.toLower() + QStringLiteral(" shown?"),
                               vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Delete"))
                    == vb::vbNo)
                    return;
                break;
            }
            case Sales:
                if (!salesMayGo(key, withSales))
                    return;
                break;
            case Delete:
                try {
                    deleteCompany(*w.datPrimaryRS, key, withSales);
                } catch (const vb::VbError&) {
                    if (removalOf(key).pending())
                        unknownRemoval = UnknownRemoval{key, name};
                    throw;
                }
                unknownRemoval.reset();
                break;
            case Move:
                rs.moveNext();
                if (rs.eof())
                    rs.moveLast();
                break;
            case Empty:
                if (rs.recordCount() == 0) {
                    w.txtCount->setText(QStringLiteral("No Records"));
                    if (w.SearchPressed()) {
                        w.SetSearchPressed(false);
                        w.RestoreMenus();
                        vb::MsgBox(QStringLiteral("Changes to records by you means there are no records that now fit the "
                                                  "search criteria. All records will now be shown."),
                                   vb::vbInformation, QStringLiteral("Data Changed"));
                        w.ShowFields();
                        w.RestoreAllRecords();
                    }
                }
                break;
            case History:
                DeleteLastViewedRecord(key);
                break;
            case Contacts:
                SelectContactsData();
                break;
            case Caption:
                w.ShowCompanyCaption();
                break;
            }
            ++step;
        } catch (const vb::VbError& e) {
            using K = adodb::ErrorKind;
            const auto cancelEdit = [&rs] {
                try {
                    rs.cancelUpdate();
                } catch (const vb::VbError&) {
                }
            };
            if (rs.isOpen() && rs.bof() && rs.eof()) {
                ++step;
                continue;
            }
            // Nothing was deleted, and the company stays shown with its edit.
            if (vb::TellDataFault(e))
                return;
            const K kind = adodb::kindOf(e);
            if (kind == K::Duplicate) {
                // The pending edit cannot be committed: it is dropped and the removal goes on.
                w.UndoChanges();
                ++step;
                continue;
            }
            if (kind == K::ReadOnly) {
                vb::MsgBox(QStringLiteral("Cannot delete this record as you do not appear to have read and write permissions")
                               + CrLf + QStringLiteral("to access the folder where the ") + gstrAppTitle
                               + QStringLiteral(" data is kept."),
                           vb::vbExclamation, QStringLiteral("Delete Cancelled"));
                cancelEdit();
                return;
            }
            vb::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(" (") + e.description()
                           + QStringLiteral(") in procedure RemoveCompany of Form frmCompanies"),
                       vb::vbOKOnly);
            return;
        }
    }
}

void RemoveCall()
{
    frmCompanies& w = window();
    const vb::GridList& list = *w.ctCallDetails;
    const long key = selectedNumber(list);
    const int row = list.SelectedRow();
    const QString title = QStringLiteral("Delete ") + gstrTermCall;
    if (vb::MsgBox(QStringLiteral("Are you sure you want to delete the following ") + gstrTermCall.toLower()
                       + QStringLiteral("?") + CrLf + CrLf + QStringLiteral("Subject: ") + list.CellText(row, 4) + CrLf
                       + QStringLiteral("on ") + list.CellText(row, 1) + QStringLiteral(" at ") + list.CellText(row, 2),
                   vb::vbYesNo | vb::vbQuestion, title)
        == vb::vbNo) {
        vb::MsgBox(QStringLiteral("Cancelled"), vb::vbOKOnly, title);
        return;
    }
    deleteRow(QStringLiteral("SELECT * FROM Calls WHERE CallId = ?"), {qlonglong(key)}, QStringLiteral("Calls"),
              QStringLiteral("CallId"), QString::number(key));
    ShowCallsData();
}

void RemoveRequest()
{
    frmCompanies& w = window();
    const vb::GridList& list = *w.ctRequestDetails;
    const long key = selectedNumber(list);
    const int row = list.SelectedRow();
    const QString title = QStringLiteral("Delete Request");
    if (vb::MsgBox(QStringLiteral("Are you sure you want to delete the following request?") + CrLf + CrLf
                       + QStringLiteral("Subject: ") + list.CellText(row, 3) + CrLf + QStringLiteral("on ")
                       + list.CellText(row, 1) + QStringLiteral(" at ") + list.CellText(row, 2),
                   vb::vbYesNo | vb::vbQuestion, title)
        == vb::vbNo) {
        vb::MsgBox(QStringLiteral("Cancelled"), vb::vbOKOnly, title);
        return;
    }
    deleteRow(QStringLiteral("SELECT * FROM Requests WHERE RequestId = ?"), {qlonglong(key)},
              QStringLiteral("Requests"), QStringLiteral("RequestId"), QString::number(key));
    ShowRequestsData();
}

void RemoveSale()
{
    frmCompanies& w = window();
    if (offline()) {
        vb::MsgBox(QStringLiteral("You cannot delete ") + gstrTermSale.toLower()
                       + QStringLiteral(" details while running disconnected from the network"),
                   vb::vbExclamation, QStringLiteral("Not Allowed"));
        return;
    }
    const vb::GridList& list = *w.ctSales;
    const int row = list.SelectedRow();
    const QString key = list.RowData(row);
    // No sale selected: refused like a call or request without a selection.
    if (key.isEmpty())
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    const QString title = QStringLiteral("Delete ") + gstrTermSale;
    if (vb::MsgBox(QStringLiteral("Are you sure you want to delete the following ") + gstrTermSale.toLower()
                       + QStringLiteral("?") + CrLf + CrLf + QStringLiteral("Reference: ") + list.CellText(row, 3) + CrLf
                       + QStringLiteral("on ") + list.CellText(row, 1) + QStringLiteral(" for ") + list.CellText(row, 2),
                   vb::vbYesNo | vb::vbQuestion, title)
        == vb::vbNo) {
        vb::MsgBox(QStringLiteral("Cancelled"), vb::vbOKOnly, title);
        return;
    }
    deleteRow(QStringLiteral("SELECT * FROM Sales WHERE SaleKeyId = ?"), {key}, QString(), QString(), key);
    ShowSalesData();
}

void RemoveMailShot()
{
    frmCompanies& w = window();
    if (offline()) {
        vb::MsgBox(QStringLiteral("You cannot delete ") + gstrTermMailShot.toLower()
                       + QStringLiteral(" details while running disconnected from the network"),
                   vb::vbExclamation, QStringLiteral("Not Allowed"));
        return;
    }
    ShowDeleteMailShotOptions();
    if (w.Tag == QLatin1String("AllMail"))
        ShowDeleteMailShots();
    w.Tag.clear();
}

} // namespace qv
