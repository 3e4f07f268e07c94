/*
 * Carries out the main window's actions on many records at once: clearing the selection mark,
 * clearing the last-mailed field, deleting the filtered records and copying e-mail addresses to
 * the clipboard. Clearing the mark first saves the open record, then asks twice, and changes the
 * data with a single UPDATE in a transaction. The e-mail list runs from the contact dialog through
 * one query to the clipboard, and the companies gathered on the way can then be recorded as a mail
 * shot. That query is built from the shared gstrReportFilter and gstrMainContactFilter, so both
 * must hold valid SQL pieces when it runs.
 */
#include "bulktools.h"

#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"

#include "frmcompanies.h"
#include "hourglass.h"

#include "customise/colourscheme.h"
#include "exchange/frmincludemaincontact.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// The parent owns the label, so callers need not delete it.
QLabel* centred(QWidget* parent, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The contacts' addresses, each followed by ";", and the companies they belong to in the
// order they were read (each company once for each run of its rows).
struct EMailList {
    QString text;
    QList<qv::MailedCompany> companies;
    // Counts addresses, not companies: three contacts of one company give 3 rows and one company.
    // Zero is how the caller knows that nothing was found.
    int rows = 0;
};

// Read to the end at once: no cursor stays open while the boxes that follow wait.
EMailList readAddresses(adodb::Connection& cn)
{
    // A report filter that is not empty must bring its own WHERE, because only an AND is added to
    // it. The comparison with '' also drops contacts whose address is null, since a comparison
    // with null is not true in SQL.
    const QString condition = qv::gstrReportFilter.isEmpty()
        ? QStringLiteral(" WHERE (CompanyContacts.EMailName <> '')")
        : qv::gstrReportFilter + QStringLiteral(" AND (CompanyContacts.EMailName <> '')");
    // The main contact filter follows a complete condition, so it must be empty or begin with its
    // own AND. Ordering by company keeps the rows of one company together, which is what lets each
    // company be listed once.
    adodb::Recordset rs = cn.openRecordset(
        QStringLiteral("SELECT CompanyContacts.EMailName, Company.CompanyId, Company.Reference, Company.Company FROM Company "
                       "INNER JOIN CompanyContacts ON Company.CompanyId = CompanyContacts.CompanyId ")
            + condition + qv::gstrMainContactFilter + QStringLiteral(" ORDER BY Company.CompanyId"),
        adodb::LockType::ReadOnly);
    EMailList list;
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    for (; !rs.eof(); rs.moveNext()) {
        // Every address gets the separator, the last one too: A and B give "A;B;".
        list.text += rs.fields(0).value().toString() + u';';
        qv::AddMailedCompany(list.companies, rs.fields(1).value(), text(rs.fields(2).value()), text(rs.fields(3).value()));
        ++list.rows;
    }
    rs.close();
    return list;
}

} // namespace

frmSelectionClear::frmSelectionClear(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectionClear"));
    setWindowTitle(QStringLiteral("Clear the Mark for Selection Box"));
    // With these flags the title bar has no close button; the dialog is left by its buttons or
    // with Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(centred(this, QStringLiteral("This will uncheck the check box of the field:")));
    layout->addWidget(centred(this, QStringLiteral("Mark for selection"), true));
    layout->addWidget(centred(this, QStringLiteral("for every record that has the box checked.")));
    layout->addWidget(centred(this, QStringLiteral("The records will not be deleted but the check box will be cleared and "
                                                   "this affects all the records.  You will not be able to undo this action.")));
    auto* buttons = new QHBoxLayout;
    auto* go = new QPushButton(QStringLiteral("Continue"), this);
    go->setObjectName(QStringLiteral("cmdContinue"));
    // Enter presses Continue, which is acceptable because cmdContinue_Click asks again before it
    // changes anything.
    go->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, &frmSelectionClear::cmdContinue_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    qv::ApplySchemeToForm(*this);
}

void frmSelectionClear::cmdContinue_Click()
{
    // No returns without closing the dialog, so the user can still cancel or continue there.
    if (vb::MsgBox(QStringLiteral("This will clear every Mark for Selection field for every ") + qv::gstrTermRecord.toLower()
                       + QStringLiteral(". Are you sure?"),
                   vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Clear"))
        == vb::vbNo)
        return;
    try {
        // Lives only inside the try block, so the busy cursor is gone before a box in the catch
        // block appears.
        qv::Hourglass busy;
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        // A save of the companies' marks: one whose answer was lost is met by the next.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("Company IncludeInNextMailing")), [&] {
            adodb::Transaction transaction(cn);
            // The condition limits the new stamp to companies that were marked: with 3 marked out
            // of 500, only those 3 get a new DTG.
            cn.execute(QStringLiteral("UPDATE Company SET IncludeInNextMailing = 0, DTG = ? WHERE IncludeInNextMailing <> 0"),
                       {vb::Now()});
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        // A busy data file or a full disk changed nothing: the window stays for another try.
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + u' ' + e.description(), vb::vbOKOnly,
                   QStringLiteral("cmdContinue.ClearMailing"));
        // Any other error closes the dialog as cancelled, and the refresh below is skipped.
        reject();
        return;
    }
    mainWindow().RefreshNetwork();
    accept();
}

namespace qv {

void mnuClearMarkedForSelection()
{
    frmCompanies& w = mainWindow();
    // The tag stands for the whole action and is cleared at the end on both branches.
    w.Tag = QStringLiteral("Saving");
    w.SaveRecordData();
    // The flag is read after the save: if it is set, the clearing is not offered. It is reset here
    // so that it doesn't block the next attempt.
    if (w.gblnLoadStatusNotAllowed) {
        w.gblnLoadStatusNotAllowed = false;
    } else {
        frmSelectionClear dialog(&w);
        vb::ShowModal(dialog);
    }
    w.Tag.clear();
}

void mnuClearLastMailed()
{
    mainWindow().ClearLastMailedField();
}

void mnuDeleteFilteredRecords()
{
    frmCompanies& w = mainWindow();
    const short result = DeleteFilteredRecords();
    // The window is brought up to date whatever the result, and before the message: even an
    // unsuccessful run may have deleted some of the records.
    w.RestoreAllRecords();
    w.SetSearchPressed(false);
    w.ShowFields();
    w.RefreshNetwork();
    SelectContactsData();
    switch (result) {
    case 1:
        vb::MsgBox(QStringLiteral("Bulk delete successful"), vb::vbInformation | vb::vbOKOnly, QStringLiteral("Records Deleted"));
        break;
    case 2:
        vb::MsgBox(QStringLiteral("Bulk delete cancelled"), vb::vbInformation | vb::vbOKOnly, QStringLiteral("Cancelled Action"));
        break;
    case 0:
        vb::MsgBox(QStringLiteral("Bulk delete unsuccessful. Not all records were deleted, try again"),
                   vb::vbInformation | vb::vbOKOnly, QStringLiteral("Bulk Delete Failed"));
        break;
    // Other results pass without a message.
    default:
        break;
    }
}

void mnuPrepareEMailList()
{
    frmCompanies& w = mainWindow();
    try {
        // Set before the dialog opens and used afterwards as a piece of SQL in readAddresses, so
        // the dialog has to replace this word with a condition or with nothing.
        gstrMainContactFilter = QStringLiteral("EMail");
        {
            frmIncludeMainContact prepare(&w);
            vb::ShowModal(prepare);
        }
        // Stays open beyond the query, because recording the mail shot uses the same connection.
        adodb::Connection cn;
        OpenDataConnection(cn);
        EMailList list;
        {
            // The block ends the busy cursor before the boxes below wait for the user.
            Hourglass busy;
            list = readAddresses(cn);
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The copy comes before the test for rows, so a selection without addresses also replaces
        // what the clipboard held.
        clipboard->clear();
        clipboard->setText(list.text);
        if (list.rows == 0) {
            vb::MsgBox(QStringLiteral("There are no e-mail addresses in your selection. Try again."), vb::vbInformation,
                       QStringLiteral("Nothing Found"));
            return;
        }
        vb::MsgBox(QStringLiteral("The e-mail list has been generated and copied to the windows clipboard.  Position in "
                                  "the address box of your e-mail program and use the Paste button to add your addresses."),
                   vb::vbInformation, QStringLiteral("E-Mail List Generated"));
        // The one recording of a mailing's companies, with the export's and the labels' rules.
        if (RecordCompaniesAsMailing(cn, list.companies,
                                     QStringLiteral("Do you want to record this export as a mail shot campaign for these records?"),
                                     QStringLiteral("Record Changed By Another User"), QStringLiteral("Create Mail Shot"))
            != MailingRecorded::No)
            ShowMailingData();
        w.Tag.clear();
    } catch (const MailNumberUnavailable&) {
        w.Tag.clear();   // said already
    } catch (const vb::VbError& e) {
        // Cleared before either message, so the tag is not left set while a box waits.
        w.Tag.clear();
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + u' ' + e.description(), vb::vbOKOnly, QStringLiteral("menu email"));
    }
}

} // namespace qv
