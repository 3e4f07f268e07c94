// STANDS IN for the company record (see recordplaceholders.h).
#include "recordplaceholders.h"

#include "mainwindow/frmcompanies.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// Shared by the catch blocks here: the message is the error's number, a space, its description and
// then the where text, so callers start that text with a space of its own.
void showError(const vb::VbError& e, const QString& where)
{
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + where, vb::vbOKOnly);
}

const QString LastViewedBand = QStringLiteral("miLastViewed");

// The tool name for a place in the last-viewed list, with places counted from 1: lastItem(3) gives
// miLast3.
QString lastItem(int index)
{
    return QStringLiteral("miLast") + QString::number(index);
}

} // namespace

// ---- Methods of the main window ---------------------------------------------------------

bool frmCompanies::SaveRecordData()
{
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    try {
        // With the list closed or no edit pending there is nothing to write, and that counts as a
        // successful save.
        if (rs.isOpen() && rs.editMode() != adodb::EditMode::None)
            rs.update();
        return true;
    } catch (const vb::VbError& e) {
        // The refused write is recognised by its description, not by its number, so this test
        // depends on the exact wording of that error.
        if (e.description().contains(QStringLiteral("Operation was canceled"))) {
            // A box holds a value of the wrong type for its field.
            vb::MsgBox(QStringLiteral("An incorrect type of data has been entered on this record.\r"
                                      "If it is a date format field, then a valid date must be entered.\r"
                                      "The invalid field entry has been deleted, please enter the information again."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Action Cancelled"));
            // No widget may have the focus. The name is then empty and matches none of the
            // prefixes below, which leaves the Saving tag and the menu value to decide.
            const QWidget* active = QApplication::focusWidget();
            const QString active_name = active ? active->objectName() : QString();
            // The flag is raised only when the save was started by one of these actions. This
            // method never lowers it again.
            if (Tag == QLatin1String("Saving") || active_name.startsWith(QLatin1String("cmdAdjust"))
                || active_name == QLatin1String("cboStatus") || barMenu->value().startsWith(QLatin1String("Refresh"))
                || barMenu->value().startsWith(QLatin1String("Search")))
                gblnLoadStatusNotAllowed = true;
            return false;
        }
        showError(e, QStringLiteral(" in procedure SaveRecordData of Form frmCompanies"));
        return false;
    }
}

void frmCompanies::RefreshNetwork()
{
    try {
        vb::DataRecordset& rs = datPrimaryRS->Recordset();
        // The key is read before the refresh, because the search afterwards uses it to return to
        // the same company.
        const QString key = txtCompanyId->text();
        datPrimaryRS->Refresh();
        bool ok = false;
        const long id = key.toLong(&ok);
        // With an empty list, or a box whose text is no whole number, the search is skipped and
        // the list stays where the refresh left it.
        if (ok && rs.recordCount() > 0) {
            rs.find(QStringLiteral("CompanyId = ") + QString::number(id));
            // The search ran off the end, so the company is no longer in the list; the first row
            // becomes current instead of none.
            if (rs.eof())
                rs.moveFirst();
        }
        // The contacts are read again even when the company is the same one, but not when the
        // refresh or the search has thrown.
        qv::SelectContactsData();
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure RefreshNetwork of Form frmCompanies"));
    }
}

void frmCompanies::UndoChanges()
{
    try {
        vb::DataRecordset& rs = datPrimaryRS->Recordset();
        rs.cancelUpdate();
        // A move by no rows stays on the current row. It is reached only if the cancel did not
        // throw, since both calls share one try.
        rs.move(0);
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::NoCurrentRecord)
            vb::MsgBox(QStringLiteral("You cannot undo when you have nothing to undo"), vb::vbInformation,
                       QStringLiteral("Error Undoing"));
        else
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("Error Undoing/Updating UndoChanges"));
    }
}

void frmCompanies::ProcessAddNew()
{
    // A new company row, on the pages bound to the company record.
    const int page = tabPages->currentPage();
    // On any other page the call does nothing and gives no message.
    if (page == 1 || page == 5)
        datPrimaryRS->Recordset().addNew();
}

void frmCompanies::ProcessDelete(bool) {}
void frmCompanies::CopyAddress() {}
void frmCompanies::ClearLastMailedField() {}
void frmCompanies::MoveContact() {}
void frmCompanies::RemoveContact(bool) {}

// Keeps the record counter in step with the list. An empty list switches to the note through
// HideFields and leaves the counter text as it was.
void frmCompanies::datPrimaryRS_MoveComplete()
{
    try {
        const vb::DataRecordset& rs = datPrimaryRS->Recordset();
        const int count = rs.recordCount();
        if (count == 0) {
            qv::HideFields();
            return;
        }
        const int position = rs.absolutePosition();
        // Positions count from 1; anything lower means there is no current row, and the old
        // counter text stays.
        if (position < 1)
            return;
        // On the third of 20 rows this reads Record: 3 of 20, or Filtered records: 3 of 20 while a
        // search is active.
        txtCount->setText((SearchActive() ? QStringLiteral("Filtered records: ") : QStringLiteral("Record: "))
                          + QString::number(position) + QStringLiteral(" of ") + QString::number(count));
    } catch (const vb::VbError& e) {
        if (e.number() != adodb::adoerr::NoCurrentRecord)
            showError(e, QStringLiteral(" in procedure datPrimaryRS_MoveComplete of Form frmCompanies"));
    }
}

// ---- Procedures of the record module ------------------------------------------------------

namespace qv {

void SelectContactsData()
{
    frmCompanies& w = mainWindow();
    // Cleared before the id is checked, so a record without a usable id shows an empty grid and
    // not the previous company's contacts.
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
        // Reads from whichever row rs is on at the time of the call. A Null field comes back as
        // empty text.
        const auto text = [&rs](const char* field) { return rs.fields(QString::fromLatin1(field)).value().toString(); };
        for (; !rs.eof(); rs.moveNext()) {
            // Trimming drops the joining space when the first or last name is missing.
            const QString name = (text("FirstName") + QLatin1Char(' ') + text("LastName")).trimmed();
            // One text for the whole row, its cells parted by semicolons. The empty first entry
            // keeps the first cell blank, so the order here must match the grid's columns.
            const int row = w.ctContacts->AddRow(QStringList{QString(), name, text("JobTitle"), text("BusinessPhone"),
                                                             text("FaxNo"), text("MobilePhone"), text("HomePhone")}
                                                     .join(QLatin1Char(';')));
            // The id and the e-mail name travel with the row as one string: contact 42 without an
            // e-mail name is stored as 42#@#@#. Code that reads the row data has to split at the
            // same mark.
            w.ctContacts->setRowData(row, text("ContactId") + QStringLiteral("#@#@#") + text("EMailName"));
            // A Null MainContact counts as not ticked, the same as 0.
            const QVariant main = rs.fields(QStringLiteral("MainContact")).value();
            w.ctContacts->setCheckState(row, 1, !main.isNull() && main.toLongLong() != 0 ? 1 : 0);
        }
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure SelectContactsData of Module modDataCode"));
    }
}

void ShowCallsData()
{
    mainWindow().ctCallDetails->ClearRows();
}

void ShowRequestsData()
{
    mainWindow().ctRequestDetails->ClearRows();
}

void HideFields()
{
    frmCompanies& w = mainWindow();
    // Both arrays need at least 18 entries, as the index is not checked against their size.
    for (int i = 0; i < 18; ++i) {
        w.txtFields[i]->setVisible(false);
        w.lblLabels[i]->setVisible(false);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{w.chkInclude, w.chkNeverMail, w.chkIndiComp, w.cboStatus,
                                                      w.cboCategory, w.ctContacts, w.chkShowContactExtras, w.picGo})
        c->setVisible(false);
    // The note takes the place of the hidden controls. Nothing in this function brings them back.
    w.lblImport->setVisible(true);
}

void CheckExtras()
{
    frmCompanies& w = mainWindow();
    QStringList names;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // The order matters: the first name goes to the first user box, the second to the next,
        // and so on.
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT FieldName FROM FieldList ORDER BY FieldOrder"),
                                               adodb::LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            names << rs.fields(QStringLiteral("FieldName")).value().toString();
    } catch (const vb::VbError& e) {
        // After a failure the loop below still runs with the names read so far; if there are none,
        // all user boxes are unbound and hidden.
        showError(e, QStringLiteral(" in procedure CheckExtras of Form frmCompanies"));
    }
    // Runs over the boxes, not the names, so names beyond the last box are left out. The used
    // boxes come first without a gap, which CheckRecordChanged relies on when it stops at the
    // first hidden one.
    for (int i = 0; i < w.txtUserDefined.size(); ++i) {
        const bool used = i < names.size();
        if (used) {
            // Only the label is made readable: Account_No is shown as Account No, while the box is
            // bound by the unchanged column name.
            w.lblUserdefined[i]->setText(QString(names[i]).replace(QLatin1Char('_'), QLatin1Char(' ')));
            w.datPrimaryRS->bind(w.txtUserDefined[i], names[i]);
        } else {
            w.datPrimaryRS->unbind(w.txtUserDefined[i]);
        }
        w.txtUserDefined[i]->setVisible(used);
        w.lblUserdefined[i]->setVisible(used);
    }
}

void PopulateStatus() {}

void AddToTopLastViewedRecord(long lngCompanyId, const QString& caption)
{
    try {
        frmCompanies& w = mainWindow();
        const QString key = QString::number(lngCompanyId);
        // The company already on top is not entered a second time, for example when the same
        // record is shown again. Only the top place is compared.
        if (w.tool(LastViewedBand, lastItem(1)).tagVariant().toString() == key)
            return;
        // Works from the bottom up: 4 is copied to 5, then 3 to 4, down to 1 to 2. Going the other
        // way would spread the first entry over the whole list. The old fifth entry drops out.
        for (int i = 5; i >= 2; --i) {
            vb::MenuTool& to = w.tool(LastViewedBand, lastItem(i));
            const vb::MenuTool& from = w.tool(LastViewedBand, lastItem(i - 1));
            to.setCaption(from.caption());
            to.setTagVariant(from.tagVariant());
            // Visibility moves along with the entry, so places not yet filled stay as hidden as
            // they were.
            to.setVisible(from.isVisible());
        }
        vb::MenuTool& first = w.tool(LastViewedBand, lastItem(1));
        first.setCaption(caption);
        // The id is kept as text, the form in which the check above compares it and
        // GoToLastViewedRecord hands it on.
        first.setTagVariant(key);
        first.setVisible(true);
        w.tool(QStringLiteral("AStandard"), QStringLiteral("miBBack")).setEnabled(true);
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure AddToTopLastViewedRecord of Module dbCode"));
    }
}

void GoToLastViewedRecord(short intIndex)
{
    try {
        frmCompanies& w = mainWindow();
        // intIndex is the place in the list, 1 being the latest. The list itself is not reordered
        // here.
        const QString key = w.tool(LastViewedBand, lastItem(intIndex)).tagVariant().toString();
        w.NavigateToRecord(QString::number(w.tabPages->currentPage()), key);
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral(" in procedure GoToLastViewedRecord of Module dbCode"));
    }
}

void FindDups() {}
void TidyContacts() {}

short DeleteFilteredRecords()
{
    return 2;
}

} // namespace qv
