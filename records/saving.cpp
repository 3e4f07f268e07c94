// Saving the company record: the write of the row with its stamp (its notes with it, in the
// same statement on every back end, and the stamp in the same transaction), the re-read of the list, and the back end's refusals
// turned into the program's messages. Commands that must save first learn from
// gblnLoadStatusNotAllowed whether a value of the wrong type stopped the save.
#include "companyrecord.h"
#include "recordwindow.h"

#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/datacontrol.h"
#include "platform/menubar.h"
#include "startup/regioninfo.h"

#include <QDateTime>

#include <algorithm>

using namespace qv;
using namespace qv::rec;

namespace {

QString conflictText()
{
    return QStringLiteral("It seems another user edited this record just before you did.") + CrLf
        + QStringLiteral("Unfortunately your changes will have to be discarded. The record") + CrLf
        + QStringLiteral("will now show the other user's changes.  Please examine the details") + CrLf
        + QStringLiteral("on the Company and Extras pages, then input your changes again, if") + CrLf
        + QStringLiteral("necessary.");
}

// At close-down the conflict is not retried for ever: the record is read again and the
// user learns that the changes were not saved, with the window still open to enter them.
QString closingConflictText()
{
    return QStringLiteral("Your changes to this record could not be saved: another user changed it just before you did.")
        + CrLf + QStringLiteral("The record now shows the other user's changes.  Please examine the details on the ")
        + QStringLiteral("Company and Extras pages, input your changes again if necessary, and then close again.");
}

QString noWriteText()
{
    return QStringLiteral("You do not appear to have read and write permissions to access the folder where the ")
        + gstrAppTitle + QStringLiteral(" data is kept.") + CrLf + CrLf
        + QStringLiteral("Check you logged on correctly and check you have read/write permissions granted.") + CrLf
        + CrLf + QStringLiteral("Any changes made will not be saved. The program will now end.");
}

enum Step { Check, Write, Reread, Caption, Contacts, Done };

} // namespace

namespace qv::rec {

// The refusal of a status or category value; AddNewRecord and the navigation use it too.
QString lookupRefusedText()
{
    return QStringLiteral("You cannot delete the ") + gstrTermStatus + QStringLiteral(" or ") + gstrTermCategory
        + QStringLiteral(" value.") + Cr + QStringLiteral("Choose one of the entries from the ") + Cr
        + QStringLiteral("drop-down list or double-click on the ") + Cr
        + QStringLiteral("status field and either add a new entry ") + Cr
        + QStringLiteral("or edit an existing one. If you do not ") + Cr
        + QStringLiteral("want a specific value, create another entry") + Cr
        + QStringLiteral("such as None or Not Applicable.");
}

QString wrongTypeText()
{
    return QStringLiteral("An incorrect type of data has been entered on this record.") + Cr
        + QStringLiteral("If it is a date format field, then a valid date must be entered.") + Cr
        + QStringLiteral("The invalid field entry has been deleted, please enter the information again.");
}

} // namespace qv::rec

bool frmCompanies::SaveRecordData()
{
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    int step = Check;
    while (step != Done) {
        try {
            switch (step) {
            case Check: {
                bool notes = false;
                if (!CheckRecordChanged(notes))
                    return true;
                break;
            }
            case Write:
                // The bound boxes' values, the notes among them, are written by one update
                // of the row, with its stamp, in one transaction (the company list's write);
                // moving by no rows commits it and reads the stored row back. A write that
                // fails writes nothing and leaves the edit pending.
                rs.move(0);
                break;
            case Reread: {
                // The list is read again, its keys only, so that other users' additions and
                // deletions and the count are seen. The company saved stays shown, found by
                // its key wherever the list now puts it (a position alone could show another
                // company); one gone meanwhile leaves its place to the next.
                const int position = rs.absolutePosition();
                const QVariant key = position > 0 ? rs.bookmark() : QVariant();
                rs.requery();
                update();
                if (rs.recordCount() == 0) {
                    RefreshNetwork();
                    RestoreMenus();
                } else if (key.isValid()) {
                    try {
                        rs.setBookmark(key);
                    } catch (const vb::VbError& e) {
                        if (e.number() != adodb::adoerr::BadBookmark)
                            throw;
                        rs.setAbsolutePosition(std::min(position, rs.recordCount()));
                    }
                }
                break;
            }
            case Caption:
                ShowCompanyCaption();
                break;
            case Contacts:
                SelectContactsData();
                break;
            }
            ++step;
        } catch (const vb::VbError& e) {
            using K = adodb::ErrorKind;
            if (e.number() == adodb::adoerr::NoCurrentRecord) {
                ++step;
                continue;
            }
            // The command that asked for the save (Refresh, Search) stops with it, so that it
            // does not read the list again over the edit.
            const auto stopCommand = [this] {
                const QString active = controlName(focusWidget());
                const QString lastTool = barMenu->value();
                if (Tag == QLatin1String("Saving") || active == QLatin1String("cmdAdjust")
                    || active == QLatin1String("cboStatus") || lastTool.left(7) == QLatin1String("Refresh")
                    || lastTool.left(6) == QLatin1String("Search"))
                    gblnLoadStatusNotAllowed = true;
            };
            // A colleague's long save, a full disk, a read that failed a moment: nobody
            // changed the row, nothing was written, and the edit stays on screen, bound and
            // pending, for the next save.
            if (vb::TellDataFault(e)) {
                stopCommand();
                return false;
            }
            const K kind = adodb::kindOf(e);
            if (kind == K::Duplicate) {
                QString text = QStringLiteral("The reference for this record is used already. ");
                if (SearchPressed()) {
                    UndoChanges();
                    RestoreAllRecords();
                    SetSearchPressed(false);
                    text += QStringLiteral("Your changes for this record have been discarded and searching turned off. "
                                           "Re-enter your changes, create a different reference and then save the record again.");
                } else {
                    text += QStringLiteral("Create a different reference and then save the record again.");
                }
                vb::MsgBox(text, vb::vbInformation, QStringLiteral("Duplicate Value"));
                return false;
            }
            if (e.number() == 438) {
                vb::MsgBox(QStringLiteral("You cannot paste that here"), vb::vbInformation, QStringLiteral("Paste Cancelled"));
                return false;
            }
            if (kind == K::Conflict) {
                if (mblnClosingDown) {
                    RefreshNetwork();
                    vb::MsgBox(closingConflictText(), vb::vbExclamation, QStringLiteral("Editing Conflict"));
                    return false;
                }
                vb::MsgBox(conflictText(), vb::vbExclamation, QStringLiteral("Editing Conflict"));
                RefreshNetwork();
                return false;
            }
            if (kind == K::Canceled) {
                vb::MsgBox(wrongTypeText(), vb::vbExclamation, QStringLiteral("Action Cancelled"));
                stopCommand();
                return false;
            }
            // A status or category the lookup tables do not hold.
            if (kind == K::RelatedRequired) {
                vb::MsgBox(lookupRefusedText(), vb::vbExclamation, QStringLiteral("Delete Error"));
                return false;
            }
            if (kind == K::ReadOnly) {
                vb::MsgBox(noWriteText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
                vb::EndProgram(0);
            }
            errorBox(e, QString(), QStringLiteral("Error Undoing/Updating Saving"));
            return false;
        }
    }
    return true;
}
