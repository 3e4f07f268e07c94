/*
 * Passes requests on to the main window's one instance, or to the contacts code, and keeps no
 * state of its own. Answers are read from the window at each call. UnloadForChange and ShowAgain
 * go around a change of data file and share the window's mblnChangeFile.
 */
#include "mainlink.h"

#include "mainwindow/frmcompanies.h"
#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "records/contacts.h"

#include <QLineEdit>

namespace qv::exchangelink {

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

void SetTag(const QString& tag)
{
    window().Tag = tag;
}

bool SaveCompanyRecord()
{
    frmCompanies& w = window();
    w.SaveRecordData();
    if (w.gblnLoadStatusNotAllowed) {
        w.gblnLoadStatusNotAllowed = false;
        return false;
    }
    return true;
}

QString CompanyRecordSource()
{
    return window().datPrimaryRS->RecordSource();
}

int CompanyCount()
{
    return window().datPrimaryRS->Recordset().recordCount();
}

QList<UserFieldBox> UserFieldBoxes()
{
    frmCompanies& w = window();
    QList<UserFieldBox> boxes;
    for (const QLineEdit* box : w.txtUserDefined) {
        // isHidden() is true for a box that is hidden itself, not for one whose page is merely out
        // of view.
        if (box->isHidden())
            continue;
        boxes.append({w.datPrimaryRS->boundField(box), !vb::DisplayFormat(box).isEmpty()});
    }
    return boxes;
}

void RefreshNetwork()
{
    window().RefreshNetwork();
}

void ShowFields()
{
    window().ShowFields();
}

void SelectContactsData()
{
    // Qualified, since the bare name would find this function and recurse without end.
    qv::SelectContactsData();
}

bool UnloadForChange()
{
    // Asked before window(), which would load a window only to close it.
    if (!frmCompanies::isLoaded())
        return true;
    window().mblnChangeFile = true;
    frmCompanies::unload();
    if (!frmCompanies::isLoaded())
        return true;
    window().mblnChangeFile = false;
    return false;
}

void ShowAgain()
{
    frmCompanies& w = window();
    w.mblnChangeFile = false;
    w.Show();
}

} // namespace qv::exchangelink
