// Moving through the company list with the navigation buttons, and reading the list again:
// RefreshNetwork (keeping the current company and page, the way other users' changes become
// visible) and RefreshForm (after the lookup and user-field editors close).
#include "companyrecord.h"
#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"
#include "recordwindow.h"

#include "platform/adodb/errors.h"
#include "platform/datafault.h"
#include "platform/datacontrol.h"
#include "platform/pagecontrol.h"
#include "startup/regioninfo.h"
#include "appointments/tasksorcalls.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>

using namespace qv;
using namespace qv::rec;

namespace {

// Refills the list of the page shown after a move.
void refillAfterMove(int page)
{
    switch (page) {
    case 1: SelectContactsData(); break;
    case 2: ShowCallsData(); break;
    case 3: ShowMailingData(); break;
    case 4: ShowRequestsData(); break;
    case 6: ShowSalesData(); break;
    default: break;
    }
}

// Refills the list of a page after the company list has been read again.
void refillAfterRefresh(frmCompanies& w, int page)
{
    switch (page) {
    case 0:
        FillAppointmentSummary(vb::Date());
        LoadCallsInSummary();
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        refillAfterMove(page);
        break;
    case 7:
        if (w.optShow[0]->isChecked())
            LoadTasks();
        else
            LoadCallsInDiary();
        break;
    default:
        // The extra-fields, sales and planner pages have no list to fill again.
        break;
    }
}

QString firstConflictText()
{
    return QStringLiteral("An error has occurred. Either you changed a field more than once before") + CrLf
        + QStringLiteral("navigating to another record or another user has edited this same record.") + CrLf
        + QStringLiteral("Unfortunately your changes may have been lost. Please examine the ") + CrLf
        + QStringLiteral("details on the ") + gstrTermRecord + QStringLiteral(" and ") + gstrTermExtras
        + QStringLiteral(" pages, then input your changes again,") + CrLf + QStringLiteral("if necessary.");
}

QString lockedConflictText()
{
    return QStringLiteral("It seems another user edited this record just before you did.") + CrLf
        + QStringLiteral("Unfortunately your changes will have to be discarded. The record") + CrLf
        + QStringLiteral("will now show the other user's changes.  Please examine the details") + CrLf
        + QStringLiteral("on the ") + gstrTermRecord + QStringLiteral(" and ") + gstrTermExtras
        + QStringLiteral(" pages, then input your changes again, if") + CrLf + QStringLiteral("necessary.");
}

QString noWriteText()
{
    return QStringLiteral("You do not appear to have read and write permissions to access the folder where the ")
        + gstrAppTitle + QStringLiteral(" data is kept.") + CrLf + CrLf
        + QStringLiteral("Check you logged on correctly and check you have read/write permissions granted.") + CrLf
        + CrLf + QStringLiteral("Any changes made will not be saved.");
}

} // namespace

namespace qv {

void cmdNavigate_Click(int Index)
{
    frmCompanies& w = window();
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    auto* reference = w.txtFields[11];
    // The notes of the row being left are committed with the rest of the row by the move,
    // in one write on every back end: nothing is written apart before the move.
    enum Step { History, Move, Include, Refill, Reference, Caption, Done };
    int step = History;
    while (step != Done) {
        try {
            switch (step) {
            case History: {
                // The company being left goes to the top of the last-viewed history.
                const QVariant key = rs.fields(QStringLiteral("CompanyId")).value();
                if (!key.isNull())
                    AddToTopLastViewedRecord(long(key.toLongLong()),
                                             historyCaption(rs.fields(QStringLiteral("Company")).value(),
                                                            rs.fields(QStringLiteral("Reference")).value()));
                break;
            }
            case Move:
                switch (Index) {
                case 0: rs.moveFirst(); break;
                case 1:
                    if (rs.absolutePosition() > 1)
                        rs.movePrevious();
                    break;
                case 2:
                    if (rs.absolutePosition() < rs.recordCount())
                        rs.moveNext();
                    break;
                case 3: rs.moveLast(); break;
                default: break;
                }
                break;
            case Include:
                w.chkInclude->setEnabled(true);
                break;
            case Refill:
                refillAfterMove(w.tabPages->currentPage());
                break;
            case Reference:
                // A company without a reference takes its key, saved with its next save or move.
                if (boxText(reference).isEmpty() && !w.txtCompanyId->text().isEmpty())
                    setBoxText(reference, w.txtCompanyId->text());
                reference->setEnabled(!boxText(reference).isEmpty());
                break;
            case Caption:
                w.ShowCompanyCaption();
                break;
            }
            ++step;
        } catch (const vb::VbError& e) {
            using K = adodb::ErrorKind;
            if (e.number() == adodb::adoerr::NoCurrentRecord) {
                ++step;
                continue;
            }
            // The row being left could not be written or the next one read: nothing was
            // written, the company and its edit stay shown, and the same move can be made again.
            if (vb::TellDataFault(e))
                return;
            switch (adodb::kindOf(e)) {
            case K::Conflict:
                vb::MsgBox(firstConflictText(), vb::vbExclamation, QStringLiteral("Editing Conflict"));
                w.RefreshNetwork();
                return;
            case K::Canceled:
                vb::MsgBox(wrongTypeText(), vb::vbExclamation, QStringLiteral("Navigation Cancelled"));
                return;
            case K::TableLocked:
                vb::MsgBox(lockedConflictText(), vb::vbExclamation, QStringLiteral("Editing Conflict"));
                w.RefreshNetwork();
                return;
            case K::EmptyRow:
            case K::DeletedRow:
                // The new row that holds nothing is dropped, and the move goes to an end.
                try {
                    rs.cancelUpdate();
                    if (Index == 0)
                        rs.moveFirst();
                    else
                        rs.moveLast();
                } catch (const vb::VbError&) {
                }
                ++step;
                continue;
            case K::Duplicate:
                vb::MsgBox(QStringLiteral("The reference for this record is used already. ")
                               + QStringLiteral("Create a different reference and then save the record again."),
                           vb::vbInformation, QStringLiteral("Duplicate Value"));
                return;
            case K::ReadOnly:
                vb::MsgBox(noWriteText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
                return;
            case K::ItemNotFound:
            case K::ColumnMissing:
                // A user field the company list no longer has: another user removed it.
                vb::MsgBox(QStringLiteral("One of the extra fields have been deleted by another user.") + CrLf
                               + QStringLiteral("Your ") + gstrAppTitle + QStringLiteral(" will now be updated.") + CrLf
                               + CrLf + QStringLiteral("Any changes made by you on this record may not be saved."),
                           vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
                w.RefreshNetwork();
                CheckExtras();
                return;
            case K::RelatedRequired:
                vb::MsgBox(lookupRefusedText(), vb::vbExclamation, QStringLiteral("Delete Error"));
                return;
            default:
                break;
            }
            vb::MsgBox(QString::number(e.number()) + e.description(), vb::vbOKOnly, QStringLiteral("cmdNavigate error"));
            return;
        }
    }
}

void RefreshForm()
{
    frmCompanies& w = window();
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    QVariant bookmark;
    for (int step = 1; step <= 4; ++step) {
        try {
            switch (step) {
            case 1:
                // The status list is read again, and the combo's list with it.
                if (auto* status = w.findChild<vb::DataControl*>(QStringLiteral("datStatus")))
                    status->Refresh();
                break;
            case 2:
                bookmark = rs.bookmark();
                break;
            case 3:
                w.datPrimaryRS->Refresh();
                w.update();
                if (bookmark.isValid())
                    rs.setBookmark(bookmark);
                break;
            case 4:
                DisplayExtraFields();
                break;
            }
        } catch (const vb::VbError& e) {
            if (e.number() == adodb::adoerr::BadBookmark)
                continue;
            if (e.number() == adodb::adoerr::NoCurrentRecord)
                return;
            errorBox(e, QString(), QStringLiteral("RefreshForm"));
            return;
        }
    }
}

} // namespace qv

void frmCompanies::RefillPage(int page)
{
    refillAfterRefresh(*this, page);
}

void frmCompanies::RefreshNetwork()
{
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    const int page = tabPages->currentPage();
    QVariant bookmark;
    for (int step = 2; step <= 6; ++step) {
        try {
            switch (step) {
            case 2:
                bookmark = rs.bookmark();
                break;
            case 3:
                // Pending edits are dropped: the list shows what the back end holds.
                datPrimaryRS->Refresh();
                update();
                break;
            case 4:
                // Without a company noted (the list had no current row) there is none to find.
                if (bookmark.isValid())
                    rs.setBookmark(bookmark);
                break;
            case 5:
                refillAfterRefresh(*this, page);
                break;
            case 6:
                tabPages->setCurrentPage(page);
                break;
            }
        } catch (const vb::VbError& e) {
            if (e.number() == adodb::adoerr::BadBookmark) {
                // The company shown has been deleted by another user.
                try {
                    if (rs.bof() && rs.eof()) {
                        RestoreAllRecords();
                        return;
                    }
                    vb::MsgBox(QStringLiteral("This record has been deleted by another user"), vb::vbExclamation,
                               QStringLiteral("Refresh Complete"));
                    rs.moveFirst();
                    // The page shows the rows of the company now current, not of the one gone.
                    refillAfterRefresh(*this, page);
                    ShowCompanyCaption();
                } catch (const vb::VbError& again) {
                    errorBox(again, QString(), QStringLiteral("RefreshNetwork"));
                }
                return;
            }
            if (e.number() == adodb::adoerr::NoCurrentRecord || e.number() == adodb::adoerr::BadArguments)
                continue;
            if (e.number() == 1)
                return;
            // A list that could not be read again shows the company as it was.
            errorBox(e, QString(), QStringLiteral("RefreshNetwork"));
            return;
        }
    }
    // The title names the company the page shows now (the one it showed may be gone).
    if (page >= 1 && page <= 6)
        ShowCompanyCaption();
}
