/*
 * Serves calls, requests and sales with one dialog class, shaped by a constant EntryKind that
 * names the table, its columns and the options. The constructor makes only the widgets its kind
 * needs, and the later code tests the widget pointers to know which columns exist. Open, run
 * before the dialog is shown, loads the row named by Tag or sets defaults for a new one. save
 * reads and checks the boxes, then inserts a new row or passes the changes to m_row, and throws
 * its errors to cmdSave_Click, which shows them and keeps the dialog open unless the row is gone.
 */
#include "frmrecordentry.h"

#include "moneytext.h"
#include "recorddialogs.h"
#include "recordframe.h"

#include "customise/colourscheme.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/sentsave.h"
#include "platform/adodb/currency.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/datepicker.h"
#include "platform/datacontrol.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "records/textutil.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::dlg {

// Where the call, request and sale dialogs differ.
struct EntryKind {
    // Used as the dialog's object name, not as its caption.
    const char* window;
    const char* table;
    const char* key;             // the row's key column
    const char* companyColumn;
    const char* dateColumn;
    // Null also switches off the Subject and Actioned fields, so it divides calls and requests
    // from sales throughout the class.
    const char* timeColumn;      // none for a sale
    const char* memoColumn;
    // A pointer, so the text is read when a dialog needs it and not when these constants are built
    // at program start, before the term may have been set.
    const QString* term;         // the singular noun of the caption
    bool who;                    // the person list
    bool editBar;                // the edit bar, and the Delete tool enabled after a save
    // When false, keyPressEvent swallows Esc and the dialog stays open.
    bool escCancels;
    const char* saveTitle;       // the box of other save errors
    // Shown when the date box, or the time box where there is one, is empty.
    const char* missingText;
};

// The three constants are told apart by address, as in &k == &CallEntry. A dialog must be given
// one of these very objects; a copy with equal fields would match none of the tests.
const EntryKind CallEntry{"frmNewCall", "Calls", "CallId", "CompanyId", "CallDate", "CallTime", "Notes", &gstrTermCall,
                          true, true, true, "Call Save", "You must enter a date and time!"};
const EntryKind RequestEntry{"frmNewRequest", "Requests", "RequestId", "CompanyId", "Date", "Time", "Notes",
                             &gstrTermRequest, false, true, true, "Request Save", "You must enter a date and time!"};
// Sales have their own column names and a text key that the program generates, unlike the numeric
// keys of the other two tables.
const EntryKind SaleEntry{"frmNewSales", "Sales", "SaleKeyId", "SaleCompanyId", "SaleDate", nullptr, "SaleComment",
                          &gstrTermSale, true, false, false, "Sale Save", "You must enter a date!"};

namespace {

// Date columns can arrive as a date or as a date with time, so both are reduced to a plain date.
// Null gives an invalid QDate.
QDate dateOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// The reverse of storedTime: a date-time loses its date part, while a plain time passes through.
// Null gives an invalid QTime, which showStored turns into an empty box.
QTime timeOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return v.toDateTime().time();
}

// Times of day are stored on the base date of the date-time type.
QDateTime storedTime(const QTime& t)
{
    // Half past two in the afternoon becomes 1899-12-30 14:30, and timeOf gives back 14:30.
    return QDateTime(QDate(1899, 12, 30), t);
}

} // namespace

// Widgets a kind does not use are not created, so any use of txtTime, lstWho, txtAmount and the
// like must be guarded by the kind or by a test of the pointer. The title set here lasts only
// until Open replaces it.
frmRecordEntry::frmRecordEntry(const EntryKind& kind, QWidget* parent) : QDialog(parent), k(kind)
{
    setObjectName(QString::fromLatin1(k.window));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (&k == &SaleEntry)
        setWindowTitle(QStringLiteral("Add Sale"));
    else
        setWindowTitle(QStringLiteral("Add New ") + QString::fromLatin1(&k == &CallEntry ? "Call" : "Request"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    if (&k == &CallEntry) {
        auto* info = named(new QLabel(QStringLiteral("Record details of ") + gstrTermCalls.toLower()
                                          + QStringLiteral(" for later recall"),
                                      this),
                           "lblInfo");
        info->setAlignment(Qt::AlignCenter);
        // The form is already in the layout, so index 0 is needed to put this line above it.
        layout->insertWidget(0, info);
    }
    txtDate = named(new QLineEdit(this), "txtDate");
    form->addRow(QStringLiteral("Date"), txtDate);
    if (k.timeColumn) {
        txtTime = named(new QLineEdit(this), "txtTime");
        form->addRow(QStringLiteral("Time"), txtTime);
    }
    if (&k == &CallEntry) {
        chkOutbound = named(new QCheckBox(QStringLiteral("Outbound ") + gstrTermCall + QStringLiteral("?"), this), "chkOutbound");
        chkOutbound->setLayoutDirection(Qt::RightToLeft);
        form->addRow(chkOutbound);
        // This hidden box, not the check box, is what gets compared and saved for the Inbound
        // column. chkOutbound_Click keeps it up to date.
        txtInbound = named(new QLineEdit(this), "txtInbound");
        txtInbound->hide();
        connect(chkOutbound, &QCheckBox::toggled, this, &frmRecordEntry::chkOutbound_Click);
    }
    if (&k == &SaleEntry) {
        txtAmount = named(new QLineEdit(this), "txtAmount");
        txtAmount->setAlignment(Qt::AlignRight);
        form->addRow(QStringLiteral("Amount"), txtAmount);
        txtReference = named(new QLineEdit(this), "txtReference");
        txtReference->setMaxLength(255);
        form->addRow(QStringLiteral("Reference"), txtReference);
        // Holds the key of the sale. Its existence is also what tells save that the insert must
        // supply a key.
        txtKeyId = named(new QLineEdit(this), "txtKeyId");
        txtKeyId->hide();
    }
    if (k.timeColumn) {
        chkActioned = named(new QCheckBox(QStringLiteral("Actioned"), this), "chkActioned");
        if (&k == &CallEntry)
            chkActioned->setLayoutDirection(Qt::RightToLeft);
        form->addRow(chkActioned);
    }
    if (k.who) {
        // For a sale the label stays empty until Open fills it in and repeats the text as the
        // list's accessible name.
        lblWho = named(new QLabel(&k == &CallEntry ? QStringLiteral("Who handled the ") + gstrTermCall.toLower() : QString(), this),
                       "lblWho");
        lstWho = named(new QListWidget(this), "lstWho");
        lstWho->setSelectionMode(QAbstractItemView::SingleSelection);
        lstWho->setMaximumHeight(110);
        lblWho->setBuddy(lstWho);
        lstWho->setAccessibleName(lblWho->text());   // a list is not named by its label
        form->addRow(lblWho, lstWho);
    }
    if (k.timeColumn) {
        txtSubject = named(new QLineEdit(this), "txtSubject");
        txtSubject->setMaxLength(255);
        form->addRow(&k == &CallEntry ? QStringLiteral("        Subject") : QStringLiteral("Subject"), txtSubject);
    }
    txtNote = named(new QPlainTextEdit(this), "txtNote");
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (&k == &SaleEntry)
        txtNote->setToolTip(QStringLiteral("Add any comments about the sale here"));
    form->addRow(&k == &CallEntry ? gstrTermCall + QStringLiteral(" Note") : QStringLiteral("Note"), txtNote);
    txtDTG = named(new QLineEdit(this), "txtDTG");
    txtDTG->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSave = named(new QPushButton(QStringLiteral("&Save"), this), "cmdSave");
    cmdSave->setDefault(true);
    cmdCancel = named(new QPushButton(&k == &SaleEntry ? QStringLiteral("Cancel") : QStringLiteral("&Cancel"), this), "cmdCancel");
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdSave, &QPushButton::clicked, this, &frmRecordEntry::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    ApplySchemeToForm(*this);
    if (k.editBar)
        barEditMenu = CreateEditBar(*this);
    resize(420, 0);
}

void frmRecordEntry::keyPressEvent(QKeyEvent* event)
{
    // QDialog closes on Esc by default, so for a sale the key must not reach the base class.
    if (event->key() == Qt::Key_Escape && !k.escCancels) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A ticked box puts 1 in the text for the Inbound column and an unticked one 0; showStored reads
// the column the same way round. It runs only on a change, so on a new call that is never ticked
// the text stays empty.
void frmRecordEntry::chkOutbound_Click()
{
    txtInbound->setText(chkOutbound->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Returns false whenever the dialog should not be shown: the row is gone, a sale has no users to
// choose from, the main window has no company, or an error was reported.
bool frmRecordEntry::Open()
{
    const QString term = *k.term;
    setWindowTitle((Tag.isEmpty() ? QStringLiteral("Add New ") : QStringLiteral("Edit ")) + term);
    if (lblWho && &k == &SaleEntry) {
        lblWho->setText(QStringLiteral("Who made the ") + term.toLower());
        lstWho->setAccessibleName(lblWho->text());
    }
    // Filled before the branches below because the check for a new sale counts the entries. For an
    // edited row showStored fills the list again.
    if (lstWho)
        FillWhoList(*lstWho, true);
    frmCompanies& w = frmCompanies::instance();
    txtDTG->setText(vb::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    try {
        if (!Tag.isEmpty()) {
            // The key of a sale is text and is passed as it stands, while calls and requests have
            // numeric keys.
            if (!m_row.open(QString::fromLatin1(k.table), QString::fromLatin1(k.key),
                            &k == &SaleEntry ? QVariant(Tag) : QVariant(Tag.toLongLong()))) {
                ShowRowDeleted(term);
                return false;
            }
            showStored({});
            m_companyId = m_row.value(QString::fromLatin1(k.companyColumn));
            // Records the filled boxes as the state to compare with, and so must come after
            // showStored; otherwise the loaded values would pass for the user's changes.
            m_row.shown(shownColumns());
        } else {
            if (&k == &SaleEntry && lstWho->count() == 0) {
                vb::MsgBox(QStringLiteral("You have not created any users yet. Select Tools, Customise, Diary to do so."),
                           vb::vbInformation, QStringLiteral("Error"));
                return false;
            }
            // The company is fixed now and not looked up again at the save, so the new row belongs
            // to the company that was current when the dialog opened. An empty company box or a
            // Null id stops the entry here.
            m_companyId = w.txtCompanyId->text().isEmpty() ? QVariant()
                                                          : w.datPrimaryRS->Recordset().fields(QStringLiteral("CompanyId")).value();
            if (m_companyId.isNull()) {
                vb::MsgBox(QStringLiteral("Enter some ") + gstrTermRecord.toLower() + QStringLiteral(" details first"),
                           vb::vbExclamation, QStringLiteral("No Details Entered"));
                return false;
            }
            ShowDate(*txtDate, vb::Date());
            if (txtTime)
                txtTime->setText(ShortTimeText(vb::Now().time()));
            if (txtKeyId)
                txtKeyId->setText(GenerateTaskId(gstrCurrentUser));
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, QString::fromLatin1(k.saveTitle));
        return false;
    }
    if (txtSubject)
        txtSubject->setFocus();
    return true;
}

// Refills the boxes from m_row except for the columns named in the set. Which columns are read
// follows from the widgets that exist, since a row of one table lacks the columns of the others.
void frmRecordEntry::showStored(const QSet<QString>& typed)
{
    const auto f = [&](const char* c) { return m_row.value(QString::fromLatin1(c)); };
    const auto keep = [&](const char* c) { return typed.contains(QString::fromLatin1(c)); };
    if (!keep(k.dateColumn)) {
        const QDate date = dateOf(f(k.dateColumn));
        ShowDate(*txtDate, date);
    }
    if (txtTime) {
        if (!keep(k.timeColumn)) {
            const QTime t = timeOf(f(k.timeColumn));
            txtTime->setText(t.isValid() ? ShortTimeText(t) : QString());
        }
        if (!keep("Subject"))
            txtSubject->setText(str(f("Subject")));
        if (!keep("Actioned"))
            chkActioned->setChecked(!f("Actioned").isNull() && f("Actioned").toLongLong() != 0);
    }
    if (chkOutbound && !keep("Inbound")) {
        const QVariant inbound = f("Inbound");
        // The text must be set before the check box. With -1 stored, the tick then fires toggled
        // and chkOutbound_Click changes the text to 1; in the reverse order -1 would stay in the
        // box. Null or 0 shows unticked, and if the box was unticked already, the stored text is
        // left alone.
        txtInbound->setText(str(inbound));
        chkOutbound->setChecked(!(inbound.isNull() || str(inbound).trimmed() == QLatin1String("0")));
    }
    if (txtAmount) {
        if (!keep("SaleAmount")) {
            const QVariant amount = f("SaleAmount");
            txtAmount->setText(amount.isNull() ? QString() : CurrencyText(amount.value<adodb::Currency>()));
        }
        if (!keep("SaleReference"))
            txtReference->setText(str(f("SaleReference")));
        txtKeyId->setText(str(f(k.key)));
    }
    if (!keep(k.memoColumn))
        txtNote->setPlainText(str(f(k.memoColumn)));
    if (lstWho && !keep("Who")) {
        lstWho->clear();
        FillWhoList(*lstWho, false);
        SelectStoredWho(*lstWho, f("Who"));
    }
}

void frmRecordEntry::showOtherDesktopsSave()
{
    // Must be worked out before the refill, which changes the boxes it compares. Leaving the typed
    // columns out of the last step keeps them marked as changed, so the user can press Save again
    // without retyping.
    const QSet<QString> typed = m_row.typed(shownColumns());
    showStored(typed);
    m_row.shown(shownColumns(), typed);
}

// For an edited row, save looks each column up in this list and skips one that is not here. A new
// field must therefore be added both here and in save, or edits to it would not be stored.
ShownColumns frmRecordEntry::shownColumns() const
{
    ShownColumns shown{{QString::fromLatin1(k.dateColumn), txtDate->text()},
                                         {QString::fromLatin1(k.memoColumn), txtNote->toPlainText()}};
    if (txtTime)
        shown << QPair<QString, QString>{QString::fromLatin1(k.timeColumn), txtTime->text()};
    if (lstWho)
        shown << QPair<QString, QString>{QStringLiteral("Who"), WhoText(*lstWho)};
    if (txtSubject) {
        shown << QPair<QString, QString>{QStringLiteral("Subject"), txtSubject->text()};
        shown << QPair<QString, QString>{QStringLiteral("Actioned"), chkActioned->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
    }
    if (txtInbound)
        shown << QPair<QString, QString>{QStringLiteral("Inbound"), txtInbound->text()};
    if (txtAmount) {
        shown << QPair<QString, QString>{QStringLiteral("SaleAmount"), txtAmount->text()};
        shown << QPair<QString, QString>{QStringLiteral("SaleReference"), txtReference->text()};
    }
    return shown;
}

// Database errors and the type mismatches that save throws for unreadable text arrive here alike.
// A vanished row closes the dialog; after another desktop's change the boxes are refreshed first
// and the message follows.
void frmRecordEntry::cmdSave_Click()
{
    try {
        save();
    } catch (const vb::VbError& e) {
        if (IsRowDeleted(e)) {
            ShowRowDeleted(*k.term);
            reject();
            return;
        }
        if (IsRowChanged(e))
            showOtherDesktopsSave();
        ShowSaveError(e, QString::fromLatin1(k.saveTitle));
    }
}

// Checks come first, then the question about a future date, then the write. Each plain return
// leaves the dialog open with nothing written; only reaching the end accepts it.
void frmRecordEntry::save()
{
    // For requests and sales a connection is opened before the boxes are checked, so a failure to
    // connect is met ahead of a missing date. A call gets to its connection only when it writes.
    std::optional<adodb::Connection> early;
    if (&k != &CallEntry) {
        early.emplace();
        OpenDataConnection(*early);
    }
    // Only an empty box gets this message. Text that is present but cannot be read as a date or
    // time ends in a TypeMismatch below.
    if (txtDate->text().isEmpty() || (txtTime && txtTime->text().isEmpty())) {
        vb::MsgBox(QString::fromLatin1(k.missingText), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Missing Information"));
        return;
    }
    const std::optional<QDate> date = BoxDate(*txtDate);
    if (!date)
        throw TypeMismatch();
    std::optional<QTime> time;
    if (txtTime) {
        time = vb::ReadTypedTime(txtTime->text());
        if (!time)
            throw TypeMismatch();
    }
    // Stays Null when the amount box is blank, so a sale without an amount is accepted and differs
    // from one of zero.
    QVariant amount;
    if (txtAmount && !txtAmount->text().trimmed().isEmpty()) {
        const std::optional<adodb::Currency> c = ReadCurrencyText(txtAmount->text());
        if (!c)
            throw TypeMismatch();
        amount = QVariant::fromValue(*c);
    }
    // Only the date is compared, so a later time today passes without the question.
    if (*date > vb::Date()
        && vb::MsgBox(QStringLiteral("Are you sure you want a date in the future?"), vb::vbYesNo | vb::vbQuestion,
                      QStringLiteral("Future Date"))
            == vb::vbNo)
        return;

    // The values of the row: the typed ones, cleaned free text and the person. An edited
    // row takes only the columns whose box the user changed.
    const QList<QPair<QString, QString>> shown = shownColumns();
    CleanedText cleaned(*this);
    QStringList columns;
    QVariantList values;
    // Works in two ways. For an edited row the value goes to m_row with the box's text, so that
    // unchanged columns can be left out. For a new row the name and value are appended to two
    // lists, whose order must stay in step because the values are bound by position.
    const auto set = [&](const char* column, const QVariant& value) {
        const QString name = QString::fromLatin1(column);
        if (!Tag.isEmpty()) {
            for (const auto& [c, text] : shown)
                if (c == name)
                    m_row.set(name, text, value);
            return;
        }
        columns << name;
        values << value;
    };
    set(k.dateColumn, *date);
    if (time)
        set(k.timeColumn, storedTime(*time));
    if (lstWho) {
        const QString who = WhoText(*lstWho);
        // The list's entry for an unknown person is not written; a new row then leaves the Who
        // column out of the INSERT altogether.
        if (who != Unknown)
            set("Who", who);
    }
    if (txtSubject) {
        set("Subject", cleaned(*txtSubject));
        set("Actioned", chkActioned->isChecked());
    }
    // A call whose outbound box was never touched has empty text here and is stored as Null, which
    // showStored shows as unticked again.
    if (txtInbound)
        set("Inbound", txtInbound->text().isEmpty() ? QVariant() : QVariant(txtInbound->text()));
    const QString note = cleaned(*txtNote);
    // The row and its memo are written by one statement with bound values, on every back end.
    set(k.memoColumn, note.isEmpty() ? QVariant() : QVariant(note));
    if (txtAmount) {
        set("SaleAmount", amount);
        set("SaleReference", txtReference->text().isEmpty() ? QVariant() : QVariant(txtReference->text()));
    }
    // The row's stamp is the moment of the save (the hidden stamp box keeps the moment the
    // dialog opened; nothing reads it).
    const QDateTime stamp = vb::Now();

    if (Tag.isEmpty()) {
        set("DTG", stamp);
        adodb::Connection cn;
        OpenDataConnection(cn);
        columns << QString::fromLatin1(k.companyColumn);
        values << m_companyId;
        const bool keyed = txtKeyId != nullptr;
        // The key column is added last because its value is not in the list yet; each attempt
        // below appends the key to its own copy of the values.
        if (keyed)
            columns << QString::fromLatin1(k.key);
        // One mark for each column. A sale with a named person has eight columns: seven filled
        // from the value list and the key as the eighth.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(k.table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // An earlier save whose outcome was not known is taken back first where it was
        // stored, so that the row holds what the dialog holds now, once, under the same key
        // or number. A generated sale key that another row holds is replaced by a fresh one.
        vb::SaveOnce(*this, [&] {
            for (int attempt = 0;; ++attempt) {
                // A fresh copy each time, so a retry replaces the rejected key instead of adding a
                // second one behind it.
                QVariantList params = values;
                if (keyed)
                    params << txtKeyId->text();
                try {
                    cn.execute(sql, params);
                    return true;
                } catch (const adodb::AdoError& e) {
                    // Only a duplicate key of a sale is worth another try; other errors go
                    // straight to the caller. Attempts count from 0 and the one numbered 20 gives
                    // up, so there are at most 21 inserts with 20 replacement keys.
                    if (!keyed || e.kind() != adodb::ErrorKind::Duplicate || attempt >= 20)
                        throw;
                    // The new key goes into the hidden box, so the next attempt picks it up, and
                    // so does a later press of Save if this one fails for another reason.
                    txtKeyId->setText(GenerateTaskId(gstrCurrentUser));
                }
            }
        });
    } else {
        m_row.save(stamp);
    }
    // Reached only when the write raised no error, since a failure leaves this method as an
    // exception before the dialog is accepted.
    if (k.editBar)
        frmCompanies::instance().barMenu->tool(QStringLiteral("AStandard"), QStringLiteral("miBDelete")).setEnabled(true);
    accept();
}

} // namespace qv::dlg
