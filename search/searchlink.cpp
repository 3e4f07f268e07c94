/*
 * Gives the search windows a small set of free functions over the main window. window() reaches
 * the one frmCompanies instance, and the list calls work on its datPrimaryRS control. A search
 * sets the record source, refreshes, and then asks for the page, caption and menus it wants. A
 * failed refresh leaves as RefreshFailed, which remembers whether the user has already been told.
 */
#include "searchlink.h"

#include "mainwindow/elastic.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/searchmode.h"
#include "platform/adodb/errors.h"
#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "records/contacts.h"

#include <QLabel>
#include <QLineEdit>

// The sales and mail-shot lists, by their names, wherever they are kept.
namespace qv {
// Declared in qv so that the qualified calls below find these and not the functions of the same
// names in searchlink.
void ShowSalesData();
void ShowMailingData();
} // namespace qv

namespace qv::searchlink {

namespace {
frmCompanies& window()
{
    return frmCompanies::instance();
}
} // namespace

QWidget& MainWindow()
{
    return window();
}

int Pixels(double twips)
{
    return qv::Pixels(twips);
}

QString RecordSource()
{
    return window().datPrimaryRS->RecordSource();
}

void SetRecordSource(const QString& sql)
{
    window().datPrimaryRS->setRecordSource(sql);
}

RefreshFailed::RefreshFailed(bool told)
    : vb::VbError(adodb::adoerr::ProviderError, QStringLiteral("Method 'Refresh' of object 'IAdodc' failed")), m_told(told)
{
}

// Depends on the error being caught by reference: a copy made as VbError would lose the derived
// type, and the answer would then be false.
bool Told(const vb::VbError& e)
{
    const auto* failed = dynamic_cast<const RefreshFailed*>(&e);
    return failed && failed->told();
}

void Refresh()
{
    try {
        window().datPrimaryRS->Refresh();
    } catch (const vb::VbError& e) {
        // Both tests look at the caught error itself, because the new one carries a fixed number
        // and text and keeps just their result.
        throw RefreshFailed(vb::DataControl::WasReported(e) && vb::IsDataFault(e));
    }
}

bool ListEmpty()
{
    vb::DataRecordset& rs = window().datPrimaryRS->Recordset();
    // An open recordset has no rows when it stands at both ends at once; a closed one counts as
    // empty too.
    return !rs.isOpen() || (rs.bof() && rs.eof());
}

long CurrentCompanyId()
{
    vb::DataRecordset& rs = window().datPrimaryRS->Recordset();
    if (!rs.isOpen() || rs.bof() || rs.eof())
        return 0;
    return long(rs.fields(QStringLiteral("CompanyId")).value().toLongLong());
}

QString CurrentCompanyName()
{
    vb::DataRecordset& rs = window().datPrimaryRS->Recordset();
    if (!rs.isOpen() || rs.bof() || rs.eof())
        return {};
    return rs.fields(QStringLiteral("Company")).value().toString();
}

void ApplyFilter(const QString& condition)
{
    SetRecordSource(frmCompanies::CompanyRecordSource(condition));
    Refresh();
}

void SetSearchPressed(bool pressed)
{
    window().SetSearchPressed(pressed);
}

void ModifyMenus()
{
    window().ModifyMenus();
}

void RestoreMenus()
{
    window().RestoreMenus();
}

void RestoreAllRecords()
{
    window().RestoreAllRecords();
}

void ShowFields()
{
    window().ShowFields();
}

void SetPage(int page)
{
    window().tabPages->setCurrentPage(page);
}

void ShowCompanyCaption()
{
    window().ShowCompanyCaption();
}

int Top()
{
    return window().geometry().top();
}

QList<UserFieldShown> UserFieldsShown()
{
    frmCompanies& w = window();
    QList<UserFieldShown> fields;
    for (int k = 0; k < w.lblUserdefined.size(); ++k) {
        // isHidden() asks whether the label itself was hidden, so the fields still count while the
        // main window is not on screen.
        if (w.lblUserdefined[k]->isHidden())
            continue;
        fields.append({w.lblUserdefined[k]->text(), !vb::DisplayFormat(w.txtUserDefined.value(k)).isEmpty()});
    }
    return fields;
}

void SelectContactsData()
{
    // Without qv:: this would call itself.
    qv::SelectContactsData();
}

void ShowCallsData()
{
    qv::ShowCallsData();
}

void ShowRequestsData()
{
    qv::ShowRequestsData();
}

void ShowSalesData()
{
    qv::ShowSalesData();
}

void ShowMailingData()
{
    qv::ShowMailingData();
}

void AddToTopLastViewedRecord(long companyId, const QString& caption)
{
    qv::AddToTopLastViewedRecord(companyId, caption);
}

} // namespace qv::searchlink

namespace qv::searchlink {

void SetSalesSearchUser(const QString& user)
{
    gstrSalesSearchUser = user;
}

} // namespace qv::searchlink
