/*
 * Opens the dialogs for calls, requests, sales and contacts over the main window, and finds a
 * dialog by its window name for callers that hold just the name. Each of the four gets its key in
 * Tag before Open is called, and an Open that returns false ends the matter with no dialog shown.
 */
#include "recorddialogs.h"
#include "modmailing.h"

#include "frmnewcontact.h"
#include "frmrecordentry.h"

#include "mainwindow/frmcompanies.h"
#include "platform/modal.h"

#include <QList>
#include <QPair>

namespace qv {

namespace {

void showEntry(const dlg::EntryKind& kind, const QString& tag)
{
    dlg::frmRecordEntry d(kind, &frmCompanies::instance());
    d.Tag = tag;
    if (!d.Open())
        return;
    vb::ShowModal(d);
}

} // namespace

void ShowCallDialog(const QString& tag)
{
    showEntry(dlg::CallEntry, tag);
}

void ShowRequestDialog(const QString& tag)
{
    showEntry(dlg::RequestEntry, tag);
}

void ShowSaleDialog(const QString& tag)
{
    showEntry(dlg::SaleEntry, tag);
}

void ShowContactDialog(const QString& tag)
{
    dlg::frmNewContact d(&frmCompanies::instance());
    d.Tag = tag;
    if (!d.Open())
        return;
    vb::ShowModal(d);
}

bool ShowRecordDialog(const QString& window, const QString& tag)
{
    // Each entry must be callable with one text. The last wraps ShowDeleteMailShots, which takes
    // no key, so the tag is dropped there. Names are matched exactly, case included.
    static const QList<QPair<QString, void (*)(const QString&)>> windows{
        {QStringLiteral("frmNewCall"), &ShowCallDialog},
        {QStringLiteral("frmNewRequest"), &ShowRequestDialog},
        {QStringLiteral("frmNewSales"), &ShowSaleDialog},
        {QStringLiteral("frmNewContact"), &ShowContactDialog},
        {QStringLiteral("frmNewMail"), &ShowSingleMailShotDialog},
        {QStringLiteral("frmMailingCampaign"), &ShowCampaignDialog},
        {QStringLiteral("frmDeleteMailShots"), [](const QString&) { ShowDeleteMailShots(); }}};
    for (const auto& [name, show] : windows) {
        if (name == window) {
            show(tag);
            return true;
        }
    }
    return false;
}

} // namespace qv
