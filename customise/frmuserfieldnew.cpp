#include "frmuserfieldnew.h"
#include "confirm.h"

#include "colourscheme.h"
#include "mainlink.h"

#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "records/textutil.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace qv;

namespace {

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QString errorText(const vb::VbError& e)
{
    return QString::number(e.number()) + QLatin1Char(' ') + e.description();
}

// The column of a field's title, and the title of a column.
QString columnName(const QString& title)
{
    return QString(title).replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString titleOf(const QString& column)
{
    return QString(column).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// A change of Company's design needs the tables to itself: a statement of it that another
// user's lock refuses (after the back end's short wait) is the table lock of the change.
// A transaction begun inside is undone at every way out; a server ends it at the design
// change itself, so what was written before that stays and is taken out by the caller.
template <typename F>
void schemaChange(F&& f)
{
    try {
        f();
    } catch (const adodb::AdoError& e) {
        if (e.kind() == adodb::ErrorKind::Locked)
            throw adodb::makeError(adodb::ErrorKind::TableLocked, {QStringLiteral("Company")});
        throw;
    }
}

const QString InUseDelete = QStringLiteral("That field cannot be deleted as the database is being used by someone "
                                           "else.  You can only make the change when you have exclusive access to it.");

} // namespace

frmUserFieldNew::frmUserFieldNew(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserFieldNew"));
    setWindowTitle(QStringLiteral("Change User Field"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblLimit = named(new QLabel(this), QStringLiteral("lblLimit"));
    ctFields = named(new vb::GridList(this), QStringLiteral("ctFields"));
    ctFields->setColumnCount(2);
    ctFields->setColumnHeading(1, QStringLiteral("Field Title"));
    ctFields->setColumnHeading(2, QStringLiteral("Type"));
    ctFields->setColumnWidth(1, 230);
    ctFields->setAccessibleName(QStringLiteral("User fields"));
    lblMove = named(new QLabel(this), QStringLiteral("lblMove"));
    lblMove->setWordWrap(true);
    for (int i = 0; i < 2; ++i) {
        cmdOrder[i] = named(new QPushButton(i == 0 ? QStringLiteral("Move Up") : QStringLiteral("Move Down"), this),
                            QStringLiteral("cmdOrder(%1)").arg(i));
        cmdOrder[i]->setToolTip(QStringLiteral("Select a field in the list and change its position"));
        cmdOrder[i]->setEnabled(false);
        cmdOrder[i]->setAutoDefault(false);
    }
    lblNewFieldName = named(new QLabel(QStringLiteral("To add a field specify the field title in the text box below, "
                                                      "select the data type, and then click on Add"),
                                       this),
                            QStringLiteral("lblNewFieldName"));
    lblNewFieldName->setWordWrap(true);
    txtNewFieldName = named(new QLineEdit(this), QStringLiteral("txtNewFieldName"));
    lblNewFieldName->setBuddy(txtNewFieldName);
    optText = named(new QRadioButton(QStringLiteral("Text and/or Numbers"), this), QStringLiteral("optText"));
    optDate = named(new QRadioButton(QStringLiteral("Date"), this), QStringLiteral("optDate"));
    optText->setChecked(true);

    auto* picButtons = named(new QWidget(this), QStringLiteral("picButtons"));
    cmdAdd = named(new QPushButton(QStringLiteral("&Add"), picButtons), QStringLiteral("cmdAdd"));
    cmdDelete = named(new QPushButton(QStringLiteral("&Delete"), picButtons), QStringLiteral("cmdDelete"));
    cmdClose = named(new QPushButton(QStringLiteral("&Close"), picButtons), QStringLiteral("cmdClose"));
    cmdAdd->setAutoDefault(false);
    cmdDelete->setAutoDefault(false);
    cmdClose->setDefault(true);
    cmdAdd->setEnabled(false);
    cmdDelete->setEnabled(false);

    auto* order = new QHBoxLayout;
    order->addWidget(lblMove, 1);
    order->addWidget(cmdOrder[0]);
    order->addWidget(cmdOrder[1]);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(optText);
    kinds->addWidget(optDate);
    kinds->addStretch();
    auto* buttons = new QHBoxLayout(picButtons);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLimit);
    layout->addWidget(ctFields, 1);
    layout->addLayout(order);
    layout->addWidget(lblNewFieldName);
    layout->addWidget(txtNewFieldName);
    layout->addLayout(kinds);
    layout->addWidget(picButtons);
    resize(420, 460);

    vb::OnClick(cmdAdd, this, [this] { cmdAdd_Click(); });
    vb::OnClick(cmdDelete, this, [this] { cmdDelete_Click(); });
    vb::OnClick(cmdClose, this, [this] { cmdClose_Click(); });
    for (int i = 0; i < 2; ++i)
        vb::OnClick(cmdOrder[i], this, [this, i] { cmdOrder_Click(i); });
    connect(ctFields, &vb::GridList::SelChange, this, &frmUserFieldNew::SetOrderButtons);

    // Loading.
    try {
        ApplySchemeToForm(*this);
        lblLimit->setText(QStringLiteral("You can add up to %1 fields").arg(qvdm::MaxUserFields));
        ctFields->setAccessibleDescription(lblLimit->text());
        lblMove->setText(QStringLiteral("Select a field in the list then change its order using the Move Up and Move "
                                        "Down buttons"));
        FillFieldList();
        SetOrderButtons();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e) && e.number() != adodb::adoerr::NoCurrentRecord)
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("User Field Form Load"));
    }
}

void frmUserFieldNew::FillFieldList()
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM FieldList ORDER BY FieldOrder"),
                                           adodb::LockType::Optimistic);
    const bool room = rs.recordCount() < qvdm::MaxUserFields;
    cmdAdd->setEnabled(room);
    MakeVisible(room);
    if (!rs.eof())
        cmdDelete->setEnabled(true);
    for (; !rs.eof(); rs.moveNext()) {
        const bool date = rs.fields(QStringLiteral("DateType")).value().toInt() != 0;
        ctFields->AddRow(titleOf(rs.fields(QStringLiteral("FieldName")).value().toString())
                         + (date ? QStringLiteral(";Date") : QStringLiteral(";Text")));
    }
    rs.close();
    cn.close();
}

void frmUserFieldNew::MakeVisible(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{txtNewFieldName, optText, optDate, lblNewFieldName})
        w->setVisible(visible);
}

void frmUserFieldNew::SetOrderButtons()
{
    const int count = ctFields->RowCount();
    const int row = ctFields->SelectedRow();
    const bool some = count > 1 && row >= 0;
    cmdOrder[0]->setEnabled(some && row > 0);
    cmdOrder[1]->setEnabled(some && row < count - 1);
}

void frmUserFieldNew::cmdAdd_Click()
{
    const QString title = txtNewFieldName->text().trimmed();
    if (title.isEmpty())
        return;
    static const QStringList reserved = {"order", "select", "where", "order by", "insert"};
    if (reserved.contains(title.toLower())) {
        vb::MsgBox(QStringLiteral("Sorry but ") + title + QStringLiteral(" is not allowed as a field name. Try again"),
                   vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Not Allowed"));
        return;
    }
    if (!TestMyNewName(title))
        return;
    try {
        SetMousePointer(MousePointer::Hourglass);
        if (UpdateList()) {
            SetOrderButtons();
            if (ctFields->RowCount() >= qvdm::MaxUserFields) {
                cmdAdd->setEnabled(false);
                MakeVisible(false);
            } else {
                txtNewFieldName->setFocus();
            }
            cmdDelete->setEnabled(true);
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmUserField.cmdadd"));
    }
    SetMousePointer(MousePointer::Default);
}

// Adds the catalogue row and then the column. Where the back end changes a table's
// design inside a transaction (the data file) both land together; where a design change
// ends the transaction (a server) a refused column takes its catalogue row out again.
bool frmUserFieldNew::UpdateList()
{
    const QString title = txtNewFieldName->text().trimmed();
    const QString column = columnName(title);
    const bool date = optDate->isChecked();
    // The catalogue row is part of Company's design, as its column is: a server commits it
    // with the ALTER TABLE, by itself, so no save's commit carries it and a save's look-up of
    // a lost answer could not find it. It is no user's entry.
    const adodb::WriteOffTheSaveRoad design("a user field's catalogue row, committed with its column");
    adodb::Connection cn;
    bool rowWritten = false;
    try {
        OpenDataConnection(cn);
        schemaChange([&] {
            adodb::Transaction trans(cn);
            cn.execute(QStringLiteral("INSERT INTO FieldList (FieldName, DateType, FieldOrder, DTG) VALUES (?, ?, ?, ?)"),
                       {column, date ? -1 : 0, ctFields->RowCount() + 1, vb::Now()});
            rowWritten = true;
            cn.execute(QStringLiteral("ALTER TABLE Company ADD ") + cn.dialect().quoteIdent(column)
                       + qvdm::userFieldType(cn.backend(), date));
            trans.commit();
        });
    } catch (const vb::VbError& e) {
        if (rowWritten) {
            try {
                cn.execute(QStringLiteral("DELETE FROM FieldList WHERE FieldName = ?"), {column});
            } catch (const vb::VbError&) {
                // The message below is the one that matters; a row that could not be
                // taken out names no column only where the back end had already kept it.
            }
        }
        // A failure of the data itself is told first; the typed title stays in its box.
        if (vb::TellDataFault(e))
            return false;
        const adodb::ErrorKind kind = adodb::kindOf(e);
        if (kind == adodb::ErrorKind::TableExists || kind == adodb::ErrorKind::FieldExists) {
            vb::MsgBox(QStringLiteral("That field name cannot be used as it is in use already.  Try another name."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Duplicate Field Name"));
        } else if (kind == adodb::ErrorKind::TableLocked) {
            vb::MsgBox(QStringLiteral("That field cannot be added as the database is being used by someone else.  You "
                                      "can only make the change when you have exclusive access to it."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        } else if (kind == adodb::ErrorKind::Duplicate) {
            vb::MsgBox(QStringLiteral("You have already have this value. You cannot add a duplicate field name."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Error Adding Field"));
            return false;
        } else {
            vb::MsgBox(errorText(e), vb::vbOKOnly | vb::vbCritical,
                       QStringLiteral("Error in Updating User defined Fields"));
            return false;
        }
        txtNewFieldName->clear();
        txtNewFieldName->setFocus();
        return false;
    }
    ctFields->AddRow(title + (date ? QStringLiteral(";Date") : QStringLiteral(";Text")));
    txtNewFieldName->clear();
    optText->setChecked(true);
    cn.close();
    return true;
}

void frmUserFieldNew::cmdDelete_Click()
{
    try {
        const int row = ctFields->SelectedRow();
        if (row < 0) {
            vb::MsgBox(QStringLiteral("You need to select a field title to delete.  Click on the required name in the "
                                      "list above."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Nothing Selected"));
            return;
        }
        const QString title = ctFields->CellText(row, 1);
        if (vb::MsgBox(QStringLiteral("This will delete the ") + title
                           + QStringLiteral(" field and the data held in that field for every ")
                           + gstrTermRecord.toLower() + QStringLiteral(". Are you sure?"),
                       vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Field Delete"))
            != vb::vbYes)
            return;
        if (!ConfirmIrreversibleDelete())
            return;
        SetMousePointer(MousePointer::Hourglass);
        const QString column = columnName(title);
        // Company's design, as adding a field is (UpdateList).
        const adodb::WriteOffTheSaveRoad design("a user field's catalogue row, removed with its column");
        adodb::Connection cn;
        OpenDataConnection(cn);
        // The catalogue row goes first and comes back when the column stays: a catalogue
        // row never names a column that is gone.
        adodb::Recordset was = cn.openRecordset(QStringLiteral("SELECT DateType, FieldOrder FROM FieldList WHERE FieldName = ?"),
                                                adodb::LockType::ReadOnly, {column});
        const QVariantList kept = was.eof() ? QVariantList()
                                            : QVariantList{column, was.fields(0).value(), was.fields(1).value()};
        was.close();
        try {
            schemaChange([&] {
                adodb::Transaction trans(cn);
                cn.execute(QStringLiteral("DELETE FROM FieldList WHERE FieldName = ?"), {column});
                cn.execute(QStringLiteral("ALTER TABLE Company DROP COLUMN ") + cn.dialect().quoteIdent(column));
                RecordDeleteTransaction(cn, QStringLiteral("FieldList"), QStringLiteral("FieldName"), column);
                trans.commit();
            });
        } catch (const vb::VbError&) {
            adodb::Recordset now = cn.openRecordset(QStringLiteral("SELECT FieldName FROM FieldList WHERE FieldName = ?"),
                                                    adodb::LockType::ReadOnly, {column});
            if (now.eof() && !kept.isEmpty())
                cn.execute(QStringLiteral("INSERT INTO FieldList (FieldName, DateType, FieldOrder, DTG) VALUES (?, ?, ?, ?)"),
                           kept + QVariantList{vb::Now()});
            throw;
        }
        cn.close();
        ctFields->setSelectedRow(row);
        ctFields->RemoveSelectedRow();
        repaint();
        SetMousePointer(MousePointer::Default);
        if (ctFields->RowCount() == 0)
            cmdDelete->setEnabled(false);
        cmdAdd->setEnabled(true);
        SetOrderButtons();
        MakeVisible(true);
    } catch (const vb::VbError& e) {
        SetMousePointer(MousePointer::Default);
        if (vb::TellDataFault(e))
            return;
        if (adodb::kindOf(e) == adodb::ErrorKind::TableLocked)
            vb::MsgBox(InUseDelete, vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        else
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmUserField.cmdDelete"));
    }
}

// Moves the selected field one place up (0) or down (1); the catalogue takes the order at
// Close.
void frmUserFieldNew::cmdOrder_Click(int index)
{
    const int from = ctFields->SelectedRow();
    const int to = index == 0 ? from - 1 : from + 1;
    if (from < 0 || to < 0 || to >= ctFields->RowCount())
        return;
    QStringList rows;
    for (int r = 0; r < ctFields->RowCount(); ++r)
        rows << ctFields->CellText(r, 1) + QLatin1Char(';') + ctFields->CellText(r, 2);
    rows.move(from, to);
    ctFields->ClearRows();
    for (const QString& r : rows)
        ctFields->AddRow(r);
    ctFields->setSelectedRow(to);
    SetOrderButtons();
}

// Writes each catalogue row's FieldOrder from the list: its entry's position from 1. A row
// that no entry names (a field added meanwhile on another computer) goes after them. Only
// rows whose place changes are written, and stamped; all of them or none. A failure of the
// data itself is Close's to tell: the window stays with the order the user gave.
void frmUserFieldNew::UpdateFieldListing()
{
    // The order of the record page's user fields is Company's design, as the fields are
    // (UpdateList): the same for every user, and written again whole at each Close.
    const adodb::WriteOffTheSaveRoad design("the order of the user fields");
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        QStringList columns;
        {
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT FieldName FROM FieldList ORDER BY FieldOrder"),
                                                   adodb::LockType::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                columns << rs.fields(0).value().toString();
        }
        QStringList listed;
        for (int r = 0; r < ctFields->RowCount(); ++r)
            listed << columnName(ctFields->CellText(r, 1));
        int next = int(listed.size());
        const QDateTime stamp = vb::Now();
        adodb::Transaction trans(cn);
        for (const QString& column : columns) {
            const int at = int(listed.indexOf(column));
            const int order = at >= 0 ? at + 1 : ++next;
            cn.execute(QStringLiteral("UPDATE FieldList SET FieldOrder = ?, DTG = ? WHERE FieldName = ? "
                                      "AND (FieldOrder IS NULL OR FieldOrder <> ?)"),
                       {order, stamp, column, order});
        }
        trans.commit();
        cn.close();
    } catch (const vb::VbError& e) {
        if (vb::IsDataFault(e))
            throw;
        const adodb::ErrorKind kind = adodb::kindOf(e);
        if (kind == adodb::ErrorKind::TableLocked)
            vb::MsgBox(InUseDelete, vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        else if (e.number() != adodb::adoerr::NoCurrentRecord && kind != adodb::ErrorKind::Conflict)
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmUserField.UpdateFieldListing"));
    }
}

void frmUserFieldNew::cmdClose_Click()
{
    try {
        vb::DataControl* companies = mainlink::CompanyList();
        QVariant bookmark;
        if (companies && companies->Recordset().isOpen() && !companies->Recordset().bof()
            && !companies->Recordset().eof())
            bookmark = companies->Recordset().bookmark();
        UpdateFieldListing();
        if (companies) {
            // The company list takes the changed columns: its connection, which knows the
            // table's columns as they were, is opened afresh. Then back to the company shown.
            companies->ActiveConnection().close();
            companies->Refresh();
            mainlink::MainWindow().repaint();
            if (bookmark.isValid())
                companies->Recordset().setBookmark(bookmark);
        }
        mainlink::CheckExtras();
        Form_Unload();
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::NoCurrentRecord) {
            Form_Unload();
            return;
        }
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, objectName() + QStringLiteral(" Close"));
    }
}

void frmUserFieldNew::reject()
{
    cmdClose_Click();
}

void frmUserFieldNew::Form_Unload()
{
    SetMousePointer(MousePointer::Default);
    mainlink::StartRefresh();
    done(QDialog::Accepted);
}
