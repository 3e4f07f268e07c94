#include "frmlookuplists.h"
#include "confirm.h"

#include "colourscheme.h"
#include "mainlink.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "datamodel/schema.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// Everything in which the category side and the status side differ.
struct LookupSide {
    bool category;
    const char* windowName;
    const char* caption;
    const char* listName;
    const char* prompt;
    const char* table;
    const char* column;
    const char* companyColumn;
    const char* nothingSelected;
    const char* inUse;
    const char* confirmDelete;
    const char* confirmDeleteTitle;
    const char* lockedDelete;
    const char* deleteErrorTitle;
    const char* nameInUse;
    const char* lockedAdd;
    const char* addButtonErrorTitle;
    const char* editWindowName;
    const char* editCaption;
    const char* editPrompt;
    const char* editBoxName;
};

namespace {

const LookupSide categorySide = {
    true,
    "frmCategory",
    "Add/Edit Category Entry",
    "ctCategories",
    "To add a category value, type the value name in the text box below. To edit an existing entry double-click on "
    "it in the list above.",
    "CategoryType",
    "CatId",
    "Category",
    "You need to select a category to delete.  Click on the required name in the list above.",
    "You cannot delete the category ",
    " category. Are you sure?",
    "Confirm Category Delete",
    "That category cannot be deleted as the database is being used by someone else.  You can only make the change "
    "when you have exclusive access to it.",
    "frmUserField.cmdDelete",
    "That category name cannot be used as it is in use already.  Try another name.",
    "That category cannot be added as the database is being used by someone else.  You can only make the change when "
    "you have exclusive access to it.",
    "frmcategoryField.cmdadd",
    "frmCatEdit",
    "Edit Category Value",
    "Make your changes to the category name in the box below. You should ensure other users do not have the program "
    "open when making these changes.",
    "txtCat",
};

const LookupSide statusSide = {
    false,
    "frmStatus",
    "Add/Edit Status Entry",
    "ctStatus",
    "To add a status value, type the value name in the text box below. To edit an existing entry double-click on it "
    "in the list above.",
    "ProspectType",
    "ProspectId",
    "ProspectId",
    "You need to select a status value to delete.  Click on the required name in the list above.",
    "You cannot delete the status ",
    " status value. Are you sure?",
    "Confirm Status Delete",
    "That value cannot be deleted as the database is being used by someone else.  You can only make the change when "
    "you have exclusive access to it.",
    "frmStatus.cmdDelete",
    "That status name cannot be used as it is in use already.  Try another name.",
    "That status cannot be added as the database is being used by someone else.  You can only make the change when "
    "you have exclusive access to it.",
    "frmStatus.cmdadd",
    "frmStatusEdit",
    "Edit Status Value",
    "Make your changes to the status name in the box below. You should ensure other users do not have the program "
    "open when making these changes.",
    "txtStat",
};

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

QString errorText(const vb::VbError& e)
{
    return QString::number(e.number()) + QLatin1Char(' ') + e.description();
}

// True where the side's table keeps a last-change stamp (the status list does, the category
// list does not): every row written to it is stamped, as the merge of offline work needs.
bool stamped(const LookupSide& side)
{
    const qvdm::Table* table = qvdm::table(QString::fromLatin1(side.table));
    return table && table->column(QStringLiteral("DTG"));
}

// Adds an entry to the side's table, stamped where the table keeps stamps.
void insertEntry(adodb::Connection& cn, const LookupSide& side, const QString& entry, const QDateTime& stamp)
{
    if (stamped(side))
        cn.execute(QStringLiteral("INSERT INTO %1 (%2, DTG) VALUES (?, ?)").arg(text(side.table), text(side.column)),
                   {entry, stamp});
    else
        cn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(text(side.table), text(side.column)), {entry});
}

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A fixed dialog without a control box, centred on its owner.
void dialogFrame(QDialog& d, const char* name, const char* caption)
{
    d.setObjectName(text(name));
    d.setWindowTitle(text(caption));
    d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// The entry texts stand whole in each row's data; the cell shows them, with the list's
// cell separator shown as a comma.
int addEntry(vb::GridList& list, const QString& entry)
{
    const int row = list.AddRow(QString(entry).replace(QLatin1Char(';'), QLatin1Char(',')));
    list.setRowData(row, entry);
    return row;
}

} // namespace

// ---- List window -----------------------------------------------------------------------------

LookupListWindow::LookupListWindow(const LookupSide& side, QWidget* parent) : QDialog(parent), m_side(side)
{
    dialogFrame(*this, side.windowName, side.caption);

    m_list = named(new vb::GridList(this), side.listName);
    m_list->setColumnCount(1);
    m_list->setColumnHeading(1, side.category ? gstrTermCategory : gstrTermStatus);
    m_list->setAccessibleName(m_list->ColumnHeading(1));
    auto* prompt = named(new QLabel(text(side.prompt), this), "lblNewFieldName");
    prompt->setWordWrap(true);
    txtNewName = named(new QLineEdit(this), "txtNewName");
    prompt->setBuddy(txtNewName);

    auto* picButtons = named(new QWidget(this), "picButtons");
    cmdAdd = named(new QPushButton(QStringLiteral("&Add"), picButtons), "cmdAdd");
    cmdDelete = named(new QPushButton(QStringLiteral("&Delete"), picButtons), "cmdDelete");
    cmdClose = named(new QPushButton(QStringLiteral("&Close"), picButtons), "cmdClose");
    cmdAdd->setAutoDefault(false);
    cmdDelete->setAutoDefault(false);
    cmdClose->setDefault(true);
    cmdDelete->setEnabled(false);
    auto* buttons = new QHBoxLayout(picButtons);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(prompt);
    layout->addWidget(txtNewName);
    layout->addWidget(picButtons);
    resize(360, 380);

    vb::OnClick(cmdAdd, this, [this] { cmdAdd_Click(); });
    vb::OnClick(cmdDelete, this, [this] { cmdDelete_Click(); });
    vb::OnClick(cmdClose, this, [this] { cmdClose_Click(); });
    connect(m_list, &vb::GridList::ItemDblClick, this, [this](int row) {
        if (row >= 0)
            ItemDblClick();
    });

    // Loading.
    ApplySchemeToForm(*this);
    try {
        FillFieldList();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e) && e.number() != adodb::adoerr::NoCurrentRecord)
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("User Field Form Load"));
    }
}

void LookupListWindow::FillFieldList()
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    adodb::Recordset rs = cn.openRecordset(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(text(m_side.column), text(m_side.table)),
        adodb::LockType::Optimistic);
    if (!rs.eof())
        cmdDelete->setEnabled(true);
    for (; !rs.eof(); rs.moveNext())
        addEntry(*m_list, rs.fields(0).value().toString());
    rs.close();
    cn.close();
}

void LookupListWindow::cmdAdd_Click()
{
    if (txtNewName->text().isEmpty())
        return;
    try {
        SetMousePointer(MousePointer::Hourglass);
        if (UpdateList()) {
            txtNewName->setFocus();
            cmdDelete->setEnabled(true);
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, text(m_side.addButtonErrorTitle));
    }
    SetMousePointer(MousePointer::Default);
}

// Stores the typed text, exactly as typed, as a new entry; the table's key refuses one it
// holds already. A failure of the data itself keeps the typed text in its box.
bool LookupListWindow::UpdateList()
{
    const QString entry = txtNewName->text();
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // An add whose answer was lost is met by the next one of the same entry.
        vb::SaveOnce(vb::SentSaveOf(text(m_side.table) + u' ' + entry), [&] {
            adodb::Transaction transaction(cn);
            insertEntry(cn, m_side, entry, vb::Now());
            transaction.commit();
            return true;
        });
        addEntry(*m_list, entry);
        txtNewName->clear();
        cn.close();
        return true;
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return false;
        const adodb::ErrorKind kind = adodb::kindOf(e);
        if (kind == adodb::ErrorKind::TableExists || kind == adodb::ErrorKind::FieldExists) {
            vb::MsgBox(text(m_side.nameInUse), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Duplicate Field Name"));
        } else if (kind == adodb::ErrorKind::TableLocked) {
            vb::MsgBox(text(m_side.lockedAdd), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        } else if (kind == adodb::ErrorKind::Duplicate) {
            vb::MsgBox(QStringLiteral("You have just deleted this value. You cannot add it in again until you close "
                                      "this form and re-open it."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Error Adding Category"));
            return false;
        } else {
            if (m_side.category)
                vb::MsgBox(errorText(e), vb::vbOKOnly);
            else
                vb::MsgBox(errorText(e), vb::vbOKOnly | vb::vbCritical, QStringLiteral("Error in Updating Status Form"));
            return false;
        }
        txtNewName->clear();
        txtNewName->setFocus();
        return false;
    }
}

void LookupListWindow::cmdDelete_Click()
{
    try {
        const int row = m_list->SelectedRow();
        if (row < 0) {
            vb::MsgBox(text(m_side.nothingSelected), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Nothing Selected"));
            return;
        }
        const QString entry = m_list->RowData(row);
        if (!CheckDeletePossible(entry)) {
            vb::MsgBox(text(m_side.inUse) + entry + QStringLiteral(" as it is referenced by a ") + gstrTermRecord.toLower()
                           + QStringLiteral(" record"),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Delete Cancelled"));
            return;
        }
        if (vb::MsgBox(QStringLiteral("This will delete the ") + entry + text(m_side.confirmDelete),
                       vb::vbYesNo | vb::vbQuestion, text(m_side.confirmDeleteTitle))
            != vb::vbYes)
            return;
        if (!ConfirmIrreversibleDelete())
            return;
        SetMousePointer(MousePointer::Hourglass);
        adodb::Connection cn;
        OpenDataConnection(cn);
        // A deletion whose answer was lost is met by the next one of the same entry.
        vb::SaveOnce(vb::SentSaveOf(text(m_side.table) + u' ' + entry), [&] {
            adodb::Transaction transaction(cn);
            cn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(text(m_side.table), text(m_side.column)), {entry});
            transaction.commit();
            return true;
        });
        m_list->setSelectedRow(row);
        m_list->RemoveSelectedRow();
        SetMousePointer(MousePointer::Default);
        if (m_list->RowCount() == 0)
            cmdDelete->setEnabled(false);
        cn.close();
    } catch (const vb::VbError& e) {
        SetMousePointer(MousePointer::Default);
        if (vb::TellDataFault(e))
            return;
        if (adodb::kindOf(e) == adodb::ErrorKind::TableLocked)
            vb::MsgBox(text(m_side.lockedDelete), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        else
            vb::MsgBox(errorText(e), vb::vbOKOnly, text(m_side.deleteErrorTitle));
    }
}

// True when no company holds the entry, as the back end compares texts. A failure of the
// data itself is the caller's to tell: the entry is neither in use nor free.
bool LookupListWindow::CheckDeletePossible(const QString& entry)
{
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT %1 FROM Company WHERE %1 = ?").arg(text(m_side.companyColumn)),
            adodb::LockType::Optimistic, {entry});
        const bool unused = rs.eof();
        rs.close();
        cn.close();
        return unused;
    } catch (const vb::VbError& e) {
        if (vb::IsDataFault(e))
            throw;
        vb::MsgBox(errorText(e) + QStringLiteral(" in procedure CheckDeletePossible of Form ") + text(m_side.windowName),
                   vb::vbOKOnly);
        return false;
    }
}

void LookupListWindow::ItemDblClick()
{
    try {
        if (m_side.category) {
            frmCatEdit edit(*this);
            vb::ShowModal(edit);
        } else {
            frmStatusEdit edit(*this);
            vb::ShowModal(edit);
        }
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(errorText(e) + QStringLiteral(" in procedure ") + text(m_side.listName)
                       + QStringLiteral("_ItemDblClick of Form ") + text(m_side.windowName),
                   vb::vbOKOnly);
    }
}

void LookupListWindow::cmdClose_Click()
{
    try {
        mainlink::PopulateStatus();
        Form_Unload();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, objectName() + QStringLiteral(" Close"));
    }
}

void LookupListWindow::reject()
{
    cmdClose_Click();
}

void LookupListWindow::Form_Unload()
{
    SetMousePointer(MousePointer::Default);
    mainlink::StartRefresh();
    done(QDialog::Accepted);
}

// ---- Rename dialog ---------------------------------------------------------------------------

LookupEditDialog::LookupEditDialog(const LookupSide& side, LookupListWindow& owner)
    : QDialog(&owner), m_side(side), m_owner(owner)
{
    dialogFrame(*this, side.editWindowName, side.editCaption);
    auto* prompt = named(new QLabel(text(side.editPrompt), this), "Label1");
    prompt->setWordWrap(true);
    m_text = named(new QLineEdit(this), side.editBoxName);
    prompt->setBuddy(m_text);
    auto* cmdContinue = named(new QPushButton(QStringLiteral("Continue"), this), "cmdContinue");
    auto* cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdContinue->setAutoDefault(false);
    cmdCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    resize(360, 140);

    vb::OnClick(cmdContinue, this, [this] { cmdContinue_Click(); });
    vb::OnClick(cmdCancel, this, [this] { done(QDialog::Rejected); });

    // Loading: the selected entry, wholly selected for typing over.
    vb::GridList& list = *m_owner.list();
    m_text->setText(list.RowData(list.SelectedRow()));
    m_text->selectAll();
    ApplySchemeToForm(*this);
}

void LookupEditDialog::reject()
{
    done(QDialog::Rejected);
}

void LookupEditDialog::cmdContinue_Click()
{
    vb::GridList& list = *m_owner.list();
    const QString newText = m_text->text();
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.RowData(row) == newText) {
            vb::MsgBox(QStringLiteral("This value is used already. Try another."), vb::vbOKOnly | vb::vbExclamation,
                       QStringLiteral("Duplicate Value Found"));
            m_text->setFocus();
            m_text->selectAll();
            return;
        }
    }
    // A rename that failed wrote nothing: the dialog stays with the typed text, to save again
    // or cancel.
    if (!UpdateValue(list.RowData(list.SelectedRow()))) {
        m_text->setFocus();
        return;
    }
    list.ClearRows();
    try {
        m_owner.FillFieldList();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("User Field Form Load"));
    }
    done(QDialog::Accepted);
}

// Renames the entry in its list and in every company that holds it (as the back end
// compares texts), all in one transaction; the companies and a stamped list's entry are
// stamped, so that the merge of an offline copy sees them changed. A change of letter case alone keeps the entry and
// changes its text; any other new text is added as an entry, the companies are moved to
// it and the old entry goes, so that the companies always name an existing category.
bool LookupEditDialog::UpdateValue(const QString& oldText)
{
    const QString newText = m_text->text();
    const QString table = text(m_side.table);
    const QString column = text(m_side.column);
    const QString companyColumn = text(m_side.companyColumn);
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // A category's case alone changes on a server whose key comparison ignores case
        // only while the relationship is not checked; the companies change in the same
        // transaction, so it holds again when it is checked again.
        const bool caseOnly = newText.compare(oldText, Qt::CaseInsensitive) == 0;
        const bool unchecked = m_side.category && caseOnly && cn.backend() == adodb::Backend::MySql;
        const QDateTime stamp = vb::Now();
        // A rename whose answer was lost is met by the next one of the same entry (or by its
        // deletion).
        vb::SaveOnce(vb::SentSaveOf(table + u' ' + oldText), [&] {
            try {
                adodb::Transaction trans(cn);
                if (unchecked)
                    cn.execute(QStringLiteral("SET SESSION foreign_key_checks = 0"));
                if (caseOnly) {
                    if (stamped(m_side))
                        cn.execute(QStringLiteral("UPDATE %1 SET %2 = ?, DTG = ? WHERE %2 = ?").arg(table, column),
                                   {newText, stamp, oldText});
                    else
                        cn.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column), {newText, oldText});
                    cn.execute(QStringLiteral("UPDATE Company SET %1 = ?, DTG = ? WHERE %1 = ?").arg(companyColumn),
                               {newText, stamp, oldText});
                } else {
                    insertEntry(cn, m_side, newText, stamp);
                    cn.execute(QStringLiteral("UPDATE Company SET %1 = ?, DTG = ? WHERE %1 = ?").arg(companyColumn),
                               {newText, stamp, oldText});
                    cn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {oldText});
                }
                trans.commit();
            } catch (...) {
                // The session's checks come back once the transaction is undone.
                if (unchecked)
                    cn.execute(QStringLiteral("SET SESSION foreign_key_checks = 1"));
                throw;
            }
            return true;
        });
        if (unchecked)
            cn.execute(QStringLiteral("SET SESSION foreign_key_checks = 1"));
        cn.close();
        return true;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e) + QStringLiteral(" in procedure UpdateValue of Form ") + text(m_side.editWindowName),
                       vb::vbOKOnly);
        return false;
    }
}

} // namespace qv

frmCategory::frmCategory(QWidget* parent) : LookupListWindow(qv::categorySide, parent) {}
frmStatus::frmStatus(QWidget* parent) : LookupListWindow(qv::statusSide, parent) {}
frmCatEdit::frmCatEdit(qv::LookupListWindow& owner) : LookupEditDialog(owner.side(), owner) {}
frmStatusEdit::frmStatusEdit(qv::LookupListWindow& owner) : LookupEditDialog(owner.side(), owner) {}
