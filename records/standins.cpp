// STAND IN for work built apart from the company record (see standins.h).
#include "standins.h"

#include "companyrecord.h"

#include "customise/frmlookuplists.h"
#include "customise/frmuserfieldnew.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/standins.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

const QString Separator = QStringLiteral("#@#@#");

QPushButton* button(QDialog& d, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, &d);
    b->setObjectName(name);
    d.layout()->addWidget(b);
    return b;
}

// A dialog of the given name with a layout for its few controls.
void prepare(QDialog& d, const QString& name)
{
    d.setObjectName(name);
    d.setWindowTitle(name);
    new QVBoxLayout(&d);
}

// An editor of a lookup list or of the user fields: closing it does what the real
// editor's Close and unload do for the main window.
void showEditor(const QString& name, void (*onClose)())
{
    QDialog d(&mainWindow());
    prepare(d, name);
    QObject::connect(button(d, QStringLiteral("cmdClose"), QStringLiteral("&Close")), &QPushButton::clicked, &d,
                     [&d, onClose] {
                         onClose();
                         d.accept();
                     });
    vb::ShowModal(d);
    mainWindow().tmrRefresh->start();
}

} // namespace

// ---- The main window's contact commands and the last-mailed dates --------------------------------

void frmCompanies::ClearLastMailedField() {}
void frmCompanies::MoveContact() {}
void frmCompanies::RemoveContact(bool) {}

namespace qv {

void SelectContactsData()
{
    frmCompanies& w = mainWindow();
    w.ctContacts->ClearRows();
    bool ok = false;
    const long key = w.txtCompanyId->text().toLong(&ok);
    if (!ok)
        return;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT ContactId, FirstName, LastName, JobTitle, BusinessPhone, FaxNo, MobilePhone, HomePhone, "
                           "MainContact, EMailName FROM CompanyContacts WHERE CompanyId = ? ORDER BY LastName, FirstName"),
            adodb::LockType::ReadOnly, {qlonglong(key)});
        const auto text = [&rs](const char* field) { return rs.fields(QString::fromLatin1(field)).value().toString(); };
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = (text("FirstName") + QLatin1Char(' ') + text("LastName")).trimmed();
            const int row = w.ctContacts->AddRow(QStringList{QString(), name, text("JobTitle"), text("BusinessPhone"),
                                                             text("FaxNo"), text("MobilePhone"), text("HomePhone")}
                                                     .join(QLatin1Char(';')));
            w.ctContacts->setRowData(row, text("ContactId") + Separator + text("EMailName"));
            const QVariant main = rs.fields(QStringLiteral("MainContact")).value();
            w.ctContacts->setCheckState(row, 1, !main.isNull() && main.toLongLong() != 0 ? 1 : 0);
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure SelectContactsData of Module modDataCode"),
                   vb::vbOKOnly);
    }
}

void ShowContactExtraRows()
{
    frmCompanies& w = mainWindow();
    const bool shown = w.chkShowContactExtras->isChecked();
    for (int row = 0; row < w.ctContacts->RowCount(); ++row)
        if (!w.ctContacts->DetailText(row).isEmpty())
            w.ctContacts->setDetailExpanded(row, shown);
}

void ShowCallsData()
{
    mainWindow().ctCallDetails->ClearRows();
}

void ShowRequestsData()
{
    mainWindow().ctRequestDetails->ClearRows();
}

void FindDups() {}
void TidyContacts() {}

short DeleteFilteredRecords()
{
    return 2;
}

QString PrepareListSelectedIDs(const vb::GridList& list)
{
    QStringList keys;
    for (int row = 0; row < list.ListCount(); ++row) {
        if (!list.ListSelect(row))
            continue;
        const QString data = list.ListCargo(row);
        const qsizetype at = data.indexOf(Separator);
        keys << (at < 0 ? data : data.left(at));
    }
    return keys.join(QStringLiteral(", "));
}

short MailingContactsCount()
{
    const vb::GridList& list = *mainWindow().ctContacts;
    short n = 0;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.CheckState(row, 1) == 1)
            ++n;
    return n;
}

short MailingContactsPosition()
{
    const vb::GridList& list = *mainWindow().ctContacts;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.CheckState(row, 1) == 1)
            return short(row);
    return 0;
}

void ctSales_ItemDblClick(int row)
{
    if (gstrDataExt == QLatin1String(".ofl")) {
        vb::MsgBox(QStringLiteral("You cannot add or edit ") + gstrTermSale.toLower()
                       + QStringLiteral(" details while running disconnected from the network"),
                   vb::vbExclamation, QStringLiteral("Not Allowed"));
        return;
    }
    ShowDialogStandIn(QStringLiteral("frmNewSales"));
    ShowSalesData();
}

void LoadTasks() {}
void LoadCallsInDiary() {}

void ShowDialogStandIn(const QString& name)
{
    QDialog d(&mainWindow());
    prepare(d, name);
    QObject::connect(button(d, QStringLiteral("cmdClose"), QStringLiteral("&Close")), &QPushButton::clicked, &d,
                     &QDialog::accept);
    vb::ShowModal(d);
}

void ShowDeleteMailShotOptions()
{
    QDialog d(&mainWindow());
    prepare(d, QStringLiteral("frmDeleteMailShotOptions"));
    d.setWindowTitle(QStringLiteral("Delete Options"));
    auto* single = new QRadioButton(QStringLiteral("Delete this mail shot for this company only"), &d);
    single->setObjectName(QStringLiteral("optSingle"));
    single->setChecked(true);
    d.layout()->addWidget(single);
    auto* all = new QRadioButton(QStringLiteral("Delete this mail shot for all companies"), &d);
    all->setObjectName(QStringLiteral("optAll"));
    d.layout()->addWidget(all);
    QObject::connect(button(d, QStringLiteral("cmdContinue"), QStringLiteral("Continue")), &QPushButton::clicked, &d,
                     [&d, all] {
                         if (all->isChecked())
                             mainWindow().Tag = QStringLiteral("AllMail");
                         d.accept();
                     });
    QObject::connect(button(d, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")), &QPushButton::clicked, &d,
                     &QDialog::reject);
    vb::ShowModal(d);
}

// The lookup-list and user-field editors: each calls the record page's refill and arms
// tmrRefresh itself when it closes.
void ShowCategoryEditor()
{
    frmCategory editor(&mainWindow());
    vb::ShowModal(editor);
}

void ShowStatusEditor()
{
    frmStatus editor(&mainWindow());
    vb::ShowModal(editor);
}

void ShowUserFieldEditor()
{
    frmUserFieldNew editor(&mainWindow());
    vb::ShowModal(editor);
}

} // namespace qv
