// The record tools that act on many companies: the duplicate finder, the bulk delete of the
// companies the window offers, and clearing every last-mailed date.
#include "companyrecord.h"
#include "contacts.h"
#include "recordwindow.h"

#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "platform/sentsave.h"
#include "startup/regioninfo.h"

#include <QDateTime>
#include <QStringList>

using namespace qv;
using namespace qv::rec;

namespace qv {

void FindDups()
{
    frmCompanies& w = window();
    if (vb::MsgBox(QStringLiteral("This will find duplicate entries where ") + CrLf
                       + QStringLiteral("the company/mailing name is exactly the same.") + CrLf
                       + QStringLiteral("Do you wish to continue?"),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Finding Duplicates"))
        == vb::vbNo)
        return;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        QStringList names;
        {
            adodb::Recordset rs = cn.openRecordset(
                QStringLiteral("SELECT Company.Company as CompanyName FROM Company WHERE Company <> '' "
                               "GROUP BY Company.Company HAVING Count(Company.Company)>1"),
                adodb::LockType::ReadOnly);
            // Each name becomes a literal through the back end's one quoting function.
            for (; !rs.eof(); rs.moveNext())
                names << cn.dialect().quote(rs.fields(QStringLiteral("CompanyName")).value().toString());
        }
        if (names.isEmpty()) {
            vb::MsgBox(QStringLiteral("There are no records that have the same ") + gstrTermRecord.toLower()
                           + QStringLiteral(" name."),
                       vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Finding Duplicates"));
            return;
        }
        // Named with its table, as every condition of the company list is (the export joins the contacts).
        const QString filter = names.size() == 1 ? QStringLiteral("Company.Company = ") + names.first()
                                                 : QStringLiteral("Company.Company IN (") + names.join(QStringLiteral(", ")) + u')';
        const QString r = gstrTermRecord.toLower();
        const QString head = names.size() == 1
            ? QStringLiteral("There appears to be 1 ") + r
            : QStringLiteral("There appears to be ") + QString::number(names.size()) + u' ' + gstrTermRecords.toLower();
        vb::MsgBox(head + QStringLiteral(" with duplicated entries. The ") + CrLf + r
                       + QStringLiteral(" entries will now be displayed. Scroll through them and ") + CrLf
                       + QStringLiteral("decide if you need them or not.  Remember, if you do delete ") + CrLf
                       + QStringLiteral("a ") + r + QStringLiteral(" all the ") + gstrTermContacts.toLower()
                       + QStringLiteral(" and other data are deleted also."),
                   vb::vbInformation | vb::vbOKOnly, QStringLiteral("Duplicates Found"));
        w.SetSearchPressed(true);
        // Name order for this list only: the stored "SortOrder" is left as it is.
        gstrSortOrder = QStringLiteral("Company");
        w.tool(QStringLiteral("miSort"), QStringLiteral("miCompanyName-AtoZ")).setPressed(true);
        w.tool(QStringLiteral("miSort"), QStringLiteral("miCompanyName-ZtoA")).setPressed(false);
        w.tool(QStringLiteral("miSort"), QStringLiteral("miOrderofEntry-Default")).setPressed(false);
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(filter));
        w.datPrimaryRS->Refresh();
        w.tabPages->setCurrentPage(1);
        SelectContactsData();
        w.ModifyMenus();
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral(" in procedure FindDups of Module dbCode"));
    }
}

short DeleteFilteredRecords()
{
    frmCompanies& w = window();
    if (vb::MsgBox(QStringLiteral("This will delete every record that exists within the current filtering. Are you sure?"),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm Bulk Delete"))
        == vb::vbNo)
        return 2;
    if (vb::MsgBox(QStringLiteral("This bulk delete cannot be undone. Are you sure?"), vb::vbQuestion | vb::vbYesNo,
                   QStringLiteral("2nd Confirmation of Bulk Delete"))
        == vb::vbNo)
        return 2;
    vb::DataControl& dat = *w.datPrimaryRS;
    vb::DataRecordset& rs = dat.Recordset();
    bool skipped = false;
    bool deleted = false;
    try {
        if (!(rs.bof() && rs.eof())) {
            rs.moveFirst();
            while (!rs.eof()) {
                try {
                    // Each company's removal is a save of its own, as the record page's Delete
                    // is: one whose answer was lost is met by the next removal of the company.
                    const long key = long(rs.fields(QStringLiteral("CompanyId")).value().toLongLong());
                    vb::SaveOnce(companyRemoval(key), [&] {
                        adodb::Transaction transaction(dat.ActiveConnection());
                        rs.deleteCurrent();
                        transaction.commit();
                        return true;
                    });
                    deleted = true;
                } catch (const vb::VbError& e) {
                    if (!adodb::isBusy(e))
                        throw;
                    // A company another user holds is left, and the walk goes on.
                    skipped = true;
                    try {
                        rs.cancelUpdate();
                    } catch (const vb::VbError&) {
                    }
                }
                rs.moveNext();
            }
        }
        w.RestoreAllRecords();
    } catch (const vb::VbError& e) {
        // A failure of the data itself has its one box, which says that nothing of the
        // failed removal was written; before any company went, nothing more is to be said.
        if (vb::TellDataFault(e))
            return deleted ? 0 : 3;
        errorBox(e, QStringLiteral(" in procedure. Not all marked records deleted"), QStringLiteral("Bulk Delete Failed"),
                 vb::vbInformation | vb::vbOKOnly);
        return 0;
    }
    return skipped ? 0 : 1;
}

} // namespace qv

void frmCompanies::ClearLastMailedField()
{
    if (vb::MsgBox(QStringLiteral("This will clear every Last Mailed field for every ") + gstrTermRecord.toLower()
                       + QStringLiteral(". Are you sure?"),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm Clear"))
        == vb::vbNo)
        return;
    try {
        Hourglass busy;
        adodb::Connection cn;
        OpenDataConnection(cn);
        // A save of the companies' dates: one whose answer was lost is met by the next.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("Company LastMailedDate")), [&] {
            adodb::Transaction transaction(cn);
            cn.execute(QStringLiteral("UPDATE Company SET LastMailedDate = Null, DTG = ? WHERE LastMailedDate Is Not Null"),
                       {vb::Now()});
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral(" in procedure ClearLastMailedField of Form frmCompanies"));
        return;
    }
    RefreshNetwork();
}
