// The calls, mail-shot, requests and sales lists of the main window. Calls and requests
// differ only by their table, list and texts: one table of the two drives their ticks, the
// double-click and the delete-actioned buttons.
#include "activitylists.h"

#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"
#include "dialogs/recorddialogs.h"

#include "frmcompanies.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/sentsave.h"
#include "platform/tickback.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// The extension of the data file in use decides this. The mail-shot and sales double-clicks ask it
// before they open a dialog; the calls and requests handlers do not ask.
bool offline()
{
    return gstrDataExt == QLatin1String(".ofl");
}

const QString CrLf = QStringLiteral("\r\n");

// The list whose emptying by its delete button switched the Delete tool off. The tool
// stays off only while there is nothing on that page to delete: it comes back when the
// page or the company changes, or when the list gains a row.
QPointer<vb::GridList>& deleteOffBy()
{
    // A QPointer goes null by itself when its list is destroyed, so the mark can't point at a dead
    // widget. Null means that no delete button is holding the tool off.
    static QPointer<vb::GridList> list;
    return list;
}

// Gives the Delete tool back only if a delete button here took it away. A tool disabled for
// another reason stays as it is, so the signals connected below may call this as often as they
// fire.
void deleteToolBack()
{
    if (deleteOffBy().isNull())
        return;
    // The mark goes even when the window is not loaded; only the tool itself needs the window.
    deleteOffBy().clear();
    if (frmCompanies::isLoaded())
        mainWindow().tool(QStringLiteral("AStandard"), QStringLiteral("miBDelete")).setEnabled(true);
}

// What tells calls from requests. The table and key names are put into SQL as text, because names
// can't be bound as parameters, so they must stay constants written in the code. The list is a
// pointer to member, which lets the two tables below exist before the window does; it is resolved
// against the window at each use.
struct Activity {
    const char* table;
    const char* key;
    vb::GridList* frmCompanies::*list;
    // Used only in the text of the error box; the connection to the signal is made separately in
    // ConnectActivityLists.
    const char* tickHandler;
    const char* dialog;
    // Reads the list again after a tick, a dialog or a deletion has succeeded.
    void (*fill)();
    const char* deleteButton;
};

// tick() recognises calls by the address of this object, so pass it by reference: a copy would be
// handled as requests and would write Actioned whatever the column.
const Activity calls{"Calls", "CallId", &frmCompanies::ctCallDetails, "ctCallDetails_CheckClick", "frmNewCall",
                     &ShowCallsData, "cmdCallsDeleteActioned"};
const Activity requests{"Requests", "RequestId", &frmCompanies::ctRequestDetails, "ctRequestDetails_CheckClick",
                        "frmNewRequest", &ShowRequestsData, "cmdRQSDeleteActioned"};

// A tick writes the row's Actioned flag (-1/0), or a call's outbound mark ("1"/"0"), with a
// new stamp.
void tick(const Activity& a, int row, int column, int value)
{
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // The row's data is the record's key as text. It names the save below and, turned into a
        // number, finds the record.
        const QString rowKey = (mainWindow().*a.list)->RowData(row);
        // A save of the row's mark: one whose answer was lost is met by the next tick of the
        // same mark (a tick writes its own column only: another's is never taken back).
        const QString mark = &a == &calls && column != 6 ? QStringLiteral("Inbound") : QStringLiteral("Actioned");
        // Ticking call 17 in column 6 names the save "Calls 17 Actioned", and another column gives
        // "Calls 17 Inbound". For requests the mark is Actioned whatever the column. The new value
        // is not part of the name.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(a.table), rowKey, mark)), [&] {
            adodb::Transaction transaction(cn);
            // The row is edited through the recordset, hence a lock type that allows updates; the
            // key value is bound, not written into the text.
            adodb::Recordset rs = cn.openRecordset(
                QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(a.table), QString::fromLatin1(a.key)),
                adodb::LockType::Optimistic, {rowKey.toLongLong()});
            // The two fields hold different kinds of value: Inbound takes the text "1" or "0",
            // Actioned the number -1 or 0. The delete button's query looks for Actioned <> 0, so
            // it finds the -1.
            if (mark == QLatin1String("Inbound"))
                rs.fields(mark).setValue(value ? QStringLiteral("1") : QStringLiteral("0"));
            else
                rs.fields(mark).setValue(value ? -1 : 0);
            rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
            rs.update();
            rs.close();
            // Flag and stamp become permanent together here; an exception on an earlier line skips
            // the commit.
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        // The list already shows the new tick when this handler runs, so a failed write has to be
        // undone on screen as well. This comes before any box, so that the user doesn't read the
        // message beside a tick that was not stored.
        vb::TakeBackTick(*(mainWindow().*a.list), row, column, value, e);
        // True means the fault has been reported already, and a second box would repeat it.
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + u' ' + e.description() + QStringLiteral(" in procedure ")
                       + QString::fromLatin1(a.tickHandler) + QStringLiteral(" of Form frmCompanies"),
                   vb::vbOKOnly);
        return;
    }
    // Reached only after a successful write, as each failure returns above.
    a.fill();
}

void openRecord(const Activity& a, int row)
{
    // Row -1 stands for no row: the dialog gets an empty string and the list is not asked for data
    // it does not have.
    ShowRecordDialog(QString::fromLatin1(a.dialog), row == -1 ? QString() : (mainWindow().*a.list)->RowData(row));
    a.fill();
}

// Deletes the current company's actioned rows with their journal entries, all in one
// transaction: a failure leaves every row and no entry.
void deleteActioned(const Activity& a, const QString& question, const QString& done)
{
    // Only Yes goes on; No and Cancel both leave the data alone.
    if (vb::MsgBox(question, vb::vbYesNoCancel | vb::vbQuestion, QStringLiteral("Confirmation Required")) != vb::vbYes)
        return;
    frmCompanies& w = mainWindow();
    const QString table = QString::fromLatin1(a.table);
    const QString key = QString::fromLatin1(a.key);
    try {
        // A deletion whose answer was lost is met by the next one of the company's actioned
        // rows: the rows gone, it was done.
        const qlonglong company = w.txtCompanyId->text().toLongLong();
        // The name carries table and company, for example "Actioned Calls 42", so the deletions of
        // two companies, or of calls and requests, are never taken for one another.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("Actioned %1 %2").arg(table).arg(company)), [&] {
            adodb::Connection cn;
            OpenDataConnection(cn);
            adodb::Transaction transaction(cn);
            QStringList keys;
            {
                // The keys are collected first, and the recordset ends with this block, so no
                // cursor is open on the table while its rows are deleted on the same connection.
                adodb::Recordset rs = cn.openRecordset(
                    QStringLiteral("SELECT %1 FROM %2 WHERE Actioned <> 0 AND CompanyId = ?").arg(key, table),
                    adodb::LockType::ReadOnly, {company});
                for (; !rs.eof(); rs.moveNext())
                    keys << rs.fields(key).value().toString();
            }
            for (const QString& k : keys) {
                // The journal entry uses the connection that holds the transaction, so it stands
                // or falls with the row deleted on the next line. On another connection it could
                // outlive a deletion that was rolled back.
                RecordDeleteTransaction(cn, table, key, k);
                cn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {k.toLongLong()});
            }
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + u' ' + e.description(), vb::vbOKOnly,
                   QString::fromLatin1(a.deleteButton));
        return;
    }
    // The refill must come before the count, which would otherwise include the deleted rows. It
    // must also come before the mark is set, since rows inserted into a marked list switch the
    // tool on again. With five rows of which two were actioned, three remain and the tool stays
    // on.
    a.fill();
    if ((w.*a.list)->RowCount() == 0) {
        w.tool(QStringLiteral("AStandard"), QStringLiteral("miBDelete")).setEnabled(false);
        deleteOffBy() = w.*a.list;
    }
    vb::MsgBox(done, vb::vbInformation | vb::vbOKOnly, QStringLiteral("Deletion Complete"));
}

// tickedValue is what a ticked box stores, and a cleared box stores the other of 0 and 1. With
// tickedValue 0 a tick writes "0" and clearing writes "1"; with 1 it is the reverse. The setting
// is stored first because show() is handed no value.
void notesBox(const char* setting, bool ticked, int tickedValue, void (*show)())
{
    StoreSetting(HKEY_CURRENT_USER, QString::fromLatin1(setting), QString::number(ticked ? tickedValue : 1 - tickedValue));
    show();
}

// Raises the double-click of the sales heading.
class HeadingDblClick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Other events return false, so the label goes on handling them as usual; the double-click
        // is used up here.
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        lblSale_DblClick();
        return true;
    }
};

} // namespace

void ctCallDetails_CheckClick(int row, int column, int value)
{
    tick(calls, row, column, value);
}

void ctRequestDetails_CheckClick(int row, int column, int value)
{
    tick(requests, row, column, value);
}

void ctCallDetails_ItemDblClick(int row)
{
    openRecord(calls, row);
}

void ctRequestDetails_ItemDblClick(int row)
{
    openRecord(requests, row);
}

void ctMailShots_ItemDblClick(int row)
{
    // Checked before the row, so the offline refusal also covers a double-click outside the rows.
    if (offline()) {
        vb::MsgBox(QStringLiteral("You cannot add or edit mail shot details while running disconnected from the network"),
                   vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Not Allowed"));
        return;
    }
    if (row == -1) {
        vb::MsgBox(QStringLiteral("You need to select an entry to edit it. If you want to add new mailing") + CrLf
                       + QStringLiteral("details then you cannot add them in this way. You will be prompted to") + CrLf
                       + QStringLiteral("do so when you either export data, print address labels, or prepare an") + CrLf
                       + QStringLiteral("email address list."),
                   vb::vbInformation | vb::vbOKOnly, QStringLiteral("Action Not Possible"));
        ShowMailingData();
        return;
    }
    // The campaign is the part before the first "#@#@#", or the whole text if there is none.
    // "12-f#@#@#x" gives "12-f" and opens frmNewMail; "12#@#@#x" gives "12" and opens
    // frmMailingCampaign. The dialog is passed the full data, not just the campaign.
    const QString data = mainWindow().ctMailShots->RowData(row);
    const qsizetype at = data.indexOf(QStringLiteral("#@#@#"));
    const QString campaign = at < 0 ? data : data.left(at);
    ShowRecordDialog(campaign.endsWith(QLatin1String("-f")) ? QStringLiteral("frmNewMail")
                                                               : QStringLiteral("frmMailingCampaign"),
                      data);
    ShowMailingData();
}

void ctSales_ItemDblClick(int row)
{
    if (offline()) {
        vb::MsgBox(QStringLiteral("You cannot add or edit ") + gstrTermSale.toLower()
                       + QStringLiteral(" details while running disconnected from the network"),
                   vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Not Allowed"));
        return;
    }
    ShowRecordDialog(QStringLiteral("frmNewSales"), row == -1 ? QString() : mainWindow().ctSales->RowData(row));
    ShowSalesData();
}

void cmdCallsDeleteActioned_Click()
{
    // The wording for calls and records comes from the configurable terms, in lower case because
    // they stand in mid-sentence.
    deleteActioned(calls,
                   QStringLiteral("This deletes all ") + gstrTermCall.toLower()
                       + QStringLiteral(" details marked Actioned for this ") + gstrTermRecord.toLower()
                       + QStringLiteral(". You will not be able to undo this action. Are you sure?"),
                   QStringLiteral("All calls marked Actioned have been deleted"));
}

void cmdRQSDeleteActioned_Click()
{
    deleteActioned(requests,
                   QStringLiteral("This delete all request details marked Actioned for this ") + gstrTermRecord.toLower()
                       + QStringLiteral(". You will not be able to undo this action. Are you sure?"),
                   QStringLiteral("All requests marked Actioned have been deleted"));
}

void chkShowCallDetailExtras_Click()
{
    // The 0 means this setting is stored inverted: a ticked box writes "0".
    notesBox("ShowCallExtras", mainWindow().chkShowCallDetailExtras->isChecked(), 0, &ShowCallExtraRows);
}

void chkShowRequestDetailExtras_Click()
{
    notesBox("ShowRequestExtras", mainWindow().chkShowRequestDetailExtras->isChecked(), 0, &ShowRequestExtraRows);
}

void chkSale_Click()
{
    // Stored the plain way round, unlike the two boxes above: a ticked box writes "1".
    notesBox("SaleComment", mainWindow().chkSale->isChecked(), 1, &ShowSaleExtraRows);
}

// Each click moves one step through ascending amount, descending amount and date. The list's own
// sort column and direction are the only state, so the label must be changed together with them.
void cmdSort_Click()
{
    frmCompanies& w = mainWindow();
    vb::GridList& list = *w.ctSales;
    // A sort on any column but 2, the amount, starts the cycle at ascending.
    if (list.SortColumn() != 2) {
        list.setSortColumn(2);
        list.setSortDirection(0);
        list.Sort();
        w.lblSort->setText(QStringLiteral("Sorted by ascending amount"));
    } else if (list.SortDirection() == 0) {
        list.setSortDirection(1);
        list.Sort();
        w.lblSort->setText(QStringLiteral("Sorted by descending amount"));
    } else {
        // Date order is the order the sales are read in, newest first.
        list.setSortColumn(0);
        w.lblSort->setText(QStringLiteral("Sorted by date"));
        // Reading the sales again brings back date order without a sort. Column 0, set above,
        // sends the next click to the first branch.
        ShowSalesData();
    }
}

void lblSale_DblClick()
{
    // Row -1 asks for a new sale, with the same offline check as a double-click in the list.
    ctSales_ItemDblClick(-1);
}

void ConnectActivityLists(frmCompanies& w)
{
    // The window is the context of these connections, so they end with it. Call this once per
    // window: a second call would run every handler twice.
    QObject::connect(w.ctCallDetails, &vb::GridList::CheckClick, &w, &ctCallDetails_CheckClick);
    QObject::connect(w.ctRequestDetails, &vb::GridList::CheckClick, &w, &ctRequestDetails_CheckClick);
    QObject::connect(w.ctCallDetails, &vb::GridList::ItemDblClick, &w, &ctCallDetails_ItemDblClick);
    QObject::connect(w.ctRequestDetails, &vb::GridList::ItemDblClick, &w, &ctRequestDetails_ItemDblClick);
    QObject::connect(w.ctMailShots, &vb::GridList::ItemDblClick, &w, &ctMailShots_ItemDblClick);
    QObject::connect(w.ctSales, &vb::GridList::ItemDblClick, &w, &ctSales_ItemDblClick);
    QObject::connect(w.cmdCallsDeleteActioned, &QPushButton::clicked, &w, &cmdCallsDeleteActioned_Click);
    QObject::connect(w.cmdRQSDeleteActioned, &QPushButton::clicked, &w, &cmdRQSDeleteActioned_Click);
    // toggled also fires when code changes the box, so setting the box from a program stores the
    // setting and shows or hides the rows too.
    QObject::connect(w.chkShowCallDetailExtras, &QCheckBox::toggled, &w, &chkShowCallDetailExtras_Click);
    QObject::connect(w.chkShowRequestDetailExtras, &QCheckBox::toggled, &w, &chkShowRequestDetailExtras_Click);
    QObject::connect(w.chkSale, &QCheckBox::toggled, &w, &chkSale_Click);
    QObject::connect(w.cmdSort, &QPushButton::clicked, &w, &cmdSort_Click);
    // The window is the filter's parent and deletes it.
    w.lblSale->installEventFilter(new HeadingDblClick(&w));
    // The lambda copies the pointer, since the loop variable is gone by the time the signal fires.
    for (vb::GridList* list : {w.ctCallDetails, w.ctRequestDetails, w.ctMailShots})
        QObject::connect(list, &vb::GridList::RestoreFont, &w, [list] { RestoreListFont(*list); });

    // The Delete tool that a delete button switched off comes back with something to delete.
    QObject::connect(w.tabPages, &vb::PageControl::Switch, &w, [](int, int, bool* cancel) {
        // After a refused switch the emptied page is still in front, so the tool stays off.
        if (!*cancel)
            deleteToolBack();
    });
    QObject::connect(w.txtCompanyId, &QLineEdit::textChanged, &w, [] { deleteToolBack(); });
    for (vb::GridList* list : {w.ctCallDetails, w.ctRequestDetails})
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &w, [list] {
            // Only the list that switched the tool off may bring it back; a row added to the other
            // one changes nothing on the emptied page.
            if (deleteOffBy() == list)
                deleteToolBack();
        });
}

} // namespace qv
