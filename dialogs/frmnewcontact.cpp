/*
 * Runs the contact dialog in two modes, picked by Tag, which must be set before Open fills the
 * boxes from the stored row or from the main window. boxColumns is the one description of what the
 * boxes hold: the insert of a new contact writes its values directly, while an edit hands them
 * through take to m_row, which weighs them against the texts the boxes first showed. For that
 * reason a fill from the row is followed by m_row.shown. Saving checks the next call details, then
 * writes, and accepts the dialog only after the write succeeded.
 */
#include "frmnewcontact.h"

#include "recorddialogs.h"
#include "recordframe.h"

#include "customise/colourscheme.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/sentsave.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datebox.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "records/contacts.h"
#include "records/textutil.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::dlg {

namespace {

// An empty box is stored as Null, not as empty text. The person of the next call is the exception
// and goes through NoOne.
QVariant orNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The person of a contact with no next call, as every write of this dialog spells it.
const QString NoOne = QStringLiteral("");

} // namespace

// Builds the widgets and their connections only. The captions of several labels are placeholders
// until Open puts in the configured terms, so the dialog is not ready to show before Open has run.
frmNewContact::frmNewContact(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewContact"));
    setWindowTitle(QStringLiteral("Add New Contact"));
    // CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back the
    // title alone, so the user is led to Save or Cancel. A close request can still come from the
    // window system, and closeEvent deals with it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    auto* form = new QFormLayout;
    columns->addLayout(form, 1);
    // Makes one labelled row of the form. The label is handed back only where the caller passes a
    // pointer for it, which is done for the five captions that Open rewrites.
    const auto line = [&](const char* name, const char* labelName, const QString& caption, QLabel** label = nullptr) {
        auto* box = named(new QLineEdit(this), name);
        auto* l = named(new QLabel(caption, this), labelName);
        l->setBuddy(box);
        form->addRow(l, box);
        if (label)
            *label = l;
        return box;
    };
    txtTitle = line("txtTitle", "lblTitle", QStringLiteral("Title"));
    txtFirstName = line("txtFirstName", "lblFirstName", QStringLiteral("First Name"));
    txtLastName = line("txtLastName", "lblLastName", QStringLiteral("Last Name"));
    txtJobTitle = line("txtJobTitle", "lblJobTitle", QStringLiteral("Job Title"), &lblJobTitle);
    txtBusinessPhone = line("txtBusinessPhone", "lblBusinessPhone", QStringLiteral("Business Phone"), &lblBusinessPhone);
    txtFaxNumber = line("txtFaxNumber", "lblFaxNumber", QStringLiteral("Fax Number"), &lblFaxNumber);
    txtMobileNumber = line("txtMobileNumber", "lblMobileNumber", QStringLiteral("Mobile Number"), &lblMobileNumber);
    txtHomeNumber = line("txtHomeNumber", "lblHomeNumber", QStringLiteral("Home Phone"), &lblHomeNumber);
    txtEmail = line("txtEmail", "lblEmail", QStringLiteral("E Mail"));
    txtEmail->setToolTip(QStringLiteral("Double-click here to send an email to this person"));
    // A double-click on the line edit is delivered to that box and not to the dialog, so the
    // dialog has to watch the box's events to answer it in eventFilter.
    txtEmail->installEventFilter(this);
    txtTitle->setMaxLength(20);
    for (QLineEdit* b : {txtFirstName, txtLastName, txtJobTitle, txtBusinessPhone, txtFaxNumber, txtMobileNumber, txtHomeNumber})
        b->setMaxLength(50);
    txtEmail->setMaxLength(100);
    chkMainContact = named(new QCheckBox(QStringLiteral("Main Contact"), this), "chkMainContact");
    form->addRow(chkMainContact);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* fraNextCall = named(new QGroupBox(QStringLiteral("Next Call Details"), this), "fraNextCall");
    auto* next = new QVBoxLayout(fraNextCall);
    DTPickerNewContact = named(new vb::DateBox(fraNextCall), "DTPickerNewContact");
    DTPickerNewContact->setToolTip(QStringLiteral("Clear the check box to cancel a call date"));
    DTPickerNewContact->checkBox()->setAccessibleName(QStringLiteral("Next call due"));
    DTPickerNewContact->dateEdit()->setAccessibleName(QStringLiteral("Next call date"));
    next->addWidget(DTPickerNewContact);
    auto* reasonLabel = named(new QLabel(QStringLiteral("Reason for the call"), fraNextCall), "Label2");
    next->addWidget(reasonLabel);
    txtNextCallComment = named(new QPlainTextEdit(fraNextCall), "txtNextCallComment");
    reasonLabel->setBuddy(txtNextCallComment);
    txtNextCallComment->setToolTip(QStringLiteral("Comment the reason for the next call"));
    txtNextCallComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNextCallComment->setMaximumHeight(70);
    // QPlainTextEdit has no maximum length of its own, so longer text is cut here. With 300
    // characters pasted, setPlainText keeps the first 255 and emits textChanged again; that nested
    // call finds 255, changes nothing and the recursion ends. The test must stay strictly greater,
    // or the slot would call itself without end.
    connect(txtNextCallComment, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txtNextCallComment->toPlainText();
        if (t.size() > 255)
            txtNextCallComment->setPlainText(t.left(255));
    });
    next->addWidget(txtNextCallComment);
    auto* whoLabel = named(new QLabel(QStringLiteral("Who to make the call"), fraNextCall), "Label1");
    next->addWidget(whoLabel);
    lstWho = named(new QListWidget(fraNextCall), "lstWho");
    whoLabel->setBuddy(lstWho);
    lstWho->setAccessibleName(whoLabel->text());   // a list is not named by its label
    lstWho->setSelectionMode(QAbstractItemView::SingleSelection);
    lstWho->setMaximumHeight(90);
    next->addWidget(lstWho);
    right->addWidget(fraNextCall);
    auto* noteLabel = named(new QLabel(QStringLiteral("Notes"), this), "lblContactNote");
    right->addWidget(noteLabel);
    txtContactNote = named(new QPlainTextEdit(this), "txtContactNote");
    noteLabel->setBuddy(txtContactNote);
    txtContactNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(txtContactNote, 1);

    txtCompanyId = named(new QLineEdit(this), "txtCompanyId");
    txtContactId = named(new QLineEdit(this), "txtContactId");
    txtCount = named(new QLineEdit(this), "txtCount");
    // These boxes are never seen but carry state: txtCount feeds the main contact rule in
    // chkMainContact_Click, and txtCompanyId supplies the company of an inserted contact.
    for (QLineEdit* hidden : {txtCompanyId, txtContactId, txtCount})
        hidden->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSave = named(new QPushButton(QStringLiteral("&Save"), this), "cmdSave");
    cmdSave->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(cmdSave, &QPushButton::clicked, this, &frmNewContact::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Set before reject so that closeEvent takes the close as already decided and does not ask
        // whether to discard the details.
        m_closing = true;
        reject();
    });
    // toggled also fires when code changes the box, not only on a click. Open counts on this for a
    // new contact, and showStored has to block it.
    connect(chkMainContact, &QCheckBox::toggled, this, &frmNewContact::chkMainContact_Click);
    connect(DTPickerNewContact, &vb::DateBox::Change, this, &frmNewContact::DTPickerNewContact_Change);

    ApplySchemeToForm(*this);
    barEditMenu = CreateEditBar(*this);
    resize(640, 0);
}

// Returns false only when the contact to edit no longer exists. A VbError raised while filling is
// reported and the result is still true, so callers cannot read true as proof that each box was
// filled.
bool frmNewContact::Open()
{
    frmCompanies& w = frmCompanies::instance();
    try {
        chkMainContact->setText(gstrTermMain + QLatin1Char(' ') + gstrTermContact);
        lblJobTitle->setText(gstrTermJobTitle);
        lblBusinessPhone->setText(gstrTermBusinessPhone);
        lblFaxNumber->setText(gstrTermContactFax);
        lblMobileNumber->setText(gstrTermMobile);
        lblHomeNumber->setText(gstrTermHome);
        // The contact count is taken once from the main window's grid and stays fixed while the
        // dialog is open. It must be set before the main contact box is touched, since
        // chkMainContact_Click reads it.
        txtCount->setText(QString::number(w.ctContacts->RowCount()));
        FillWhoList(*lstWho, false);
        const QDate tomorrow = vb::Date().addDays(1);
        if (!Tag.isEmpty()) {
            setWindowTitle(QStringLiteral("View/Edit ") + gstrTermContact + QStringLiteral(" Details"));
            if (!m_row.open(QStringLiteral("CompanyContacts"), QStringLiteral("ContactId"), Tag.toLongLong())) {
                ShowRowDeleted(gstrTermContact);
                return false;
            }
            showStored({});
            // Takes the texts now in the boxes as the starting point for finding the user's
            // changes. It has to follow showStored: taken earlier, the filled-in values themselves
            // would count as typed by the user.
            m_row.shown(shownColumns());
            // A contact with no next call is written at once with no person. A stored
            // Null means no one already and is left as it is.
            if (m_row.value(QStringLiteral("NextCallDate")).isNull() && !str(m_row.value(QStringLiteral("Who"))).isEmpty()) {
                m_row.set(QStringLiteral("Who"), NoOne);
                // This write happens on merely opening such a contact, before the user has done
                // anything. It goes straight to the one column, not through take, because no box
                // has been edited yet.
                m_row.save(vb::Now());
            }
        } else {
            setWindowTitle(QStringLiteral("Add New ") + gstrTermContact);
            txtCompanyId->setText(str(w.datPrimaryRS->Recordset().fields(QStringLiteral("CompanyId")).value()));
            // The date edit is primed with tomorrow first and the value set to Null after it, so a
            // new contact starts without a call but has a sensible date waiting when one is
            // switched on.
            DTPickerNewContact->dateEdit()->setDate(tomorrow);
            DTPickerNewContact->setValue(QVariant());
            // Makes the main contact rule run exactly once whichever way the box stands: unticking
            // a ticked box reaches chkMainContact_Click through toggled, while an unticked box
            // would emit nothing and needs the direct call. For a company with no contacts the box
            // ends up ticked.
            if (chkMainContact->isChecked())
                chkMainContact->setChecked(false);
            else
                chkMainContact_Click();
            // The phone and fax of a new contact start as copies of two fields of the main window,
            // picked by position. A change in the order of those fields there has to be matched
            // here.
            txtBusinessPhone->setText(w.fieldText(15));
            txtFaxNumber->setText(w.fieldText(16));
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbCritical,
                       QStringLiteral("Error in Activating New Contact Form"));
    }
    return true;
}

// Keeps at least one main contact, judged by the count in txtCount. With a count of 0 the box is
// forced on, as the first contact must be the main one. With 1, an edited contact cannot be
// unticked, but a second one being added may stay unticked. From 2 upwards the user is free to
// choose.
void frmNewContact::chkMainContact_Click()
{
    try {
        const int n = txtCount->text().toInt();
        if (chkMainContact->isChecked())
            return;
        // The mode is read from the window title, not from Tag. Open must therefore set the title
        // before this runs, and the caption of a new contact must go on starting with these words,
        // or the rule for a sole contact would hit additions as well.
        if (n == 1 && !windowTitle().startsWith(QLatin1String("Add New"))) {
            vb::MsgBox(QStringLiteral("This appears to be the only ") + gstrTermContact.toLower() + QStringLiteral(" for this ")
                           + gstrTermRecord.toLower() + QStringLiteral("\r\nYou must have at least one ")
                           + (gstrTermMain + QLatin1Char(' ') + gstrTermContact).toLower() + QLatin1Char('.'),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Action Cancelled"));
            // Ticking the box again re-enters this method through toggled, and the nested call
            // returns at once because the box is now checked.
            chkMainContact->setChecked(true);
        } else if (n == 0) {
            chkMainContact->setChecked(true);
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(" (") + e.description()
                   + QStringLiteral(") in procedure chkMainContact_Click of Form frmNewContact"));
    }
}

// The set holds column names, not box names, and an empty set refills everything, as on opening.
// The two hidden ids are not subject to it and are refreshed each time.
void frmNewContact::showStored(const QSet<QString>& typed)
{
    const auto f = [&](const char* c) { return m_row.value(QString::fromLatin1(c)); };
    const auto keep = [&](const char* c) { return typed.contains(QString::fromLatin1(c)); };
    const auto put = [&](const char* column, QLineEdit* box) {
        if (!keep(column))
            box->setText(str(f(column)));
    };
    put("Title", txtTitle);
    put("FirstName", txtFirstName);
    put("LastName", txtLastName);
    put("JobTitle", txtJobTitle);
    put("BusinessPhone", txtBusinessPhone);
    put("FaxNo", txtFaxNumber);
    put("MobilePhone", txtMobileNumber);
    put("HomePhone", txtHomeNumber);
    put("EMailName", txtEmail);
    if (!keep("Notes"))
        txtContactNote->setPlainText(str(f("Notes")));
    if (!keep("NextCallComment"))
        txtNextCallComment->setPlainText(str(f("NextCallComment")));
    txtCompanyId->setText(str(f("CompanyId")));
    txtContactId->setText(str(f("ContactId")));
    if (!keep("MainContact")) {
        // Without the blocker a refill that unticks the box of a sole contact would run
        // chkMainContact_Click, which would show its message and put the tick back, so the box
        // would no longer show the stored value.
        const QSignalBlocker quiet(chkMainContact);
        // Null and 0 show as unticked, and a stored number such as 1 or -1 shows as ticked.
        chkMainContact->setChecked(!f("MainContact").isNull() && f("MainContact").toLongLong() != 0);
    }
    // Read even if the date box is being kept, because the choice of person below depends on the
    // stored date too.
    const QVariant next = f("NextCallDate");
    if (!keep("NextCallDate")) {
        if (next.isNull()) {
            DTPickerNewContact->dateEdit()->setDate(vb::Date().addDays(1));
            DTPickerNewContact->setValue(QVariant());
        } else {
            DTPickerNewContact->setValue(next);
        }
    }
    // The list is emptied and rebuilt, which also drops an old selection. A stored person is
    // selected only when the row has a next call date; otherwise the list is left with nobody
    // chosen, which is what Save demands of a contact without a call.
    if (!keep("Who")) {
        lstWho->clear();
        FillWhoList(*lstWho, false);
        const QVariant who = f("Who");
        if (!next.isNull() && !str(who).isEmpty())
            SelectStoredWho(*lstWho, who);
    }
}

// The order of the three steps matters. The user's changes must be found before showStored
// overwrites boxes, and the new starting point is recorded last, leaving out the typed columns. If
// the user changed the job title while another desktop changed the mobile number, the new number
// appears, and the job title still counts as changed and goes out with the next save.
void frmNewContact::showOtherDesktopsSave()
{
    const QSet<QString> typed = m_row.typed(shownColumns());
    showStored(typed);
    m_row.shown(shownColumns(), typed);
}

// Built from boxColumns, so the texts recorded on showing and the texts compared on saving are
// made in the same way. Two separate lists could drift apart and report changes nobody made.
ShownColumns frmNewContact::shownColumns() const
{
    ShownColumns shown;
    for (const Column& c : boxColumns())
        shown << QPair<QString, QString>{QString::fromLatin1(c.name), c.shown};
    return shown;
}

// Pairs each column's value for the database with the text used to detect a change. The names
// serve as field names in the insert and as keys in m_row, so they must match the columns of
// CompanyContacts. The ids and the DTG stamp are left out because the user does not edit them.
QList<frmNewContact::Column> frmNewContact::boxColumns() const
{
    const auto line = [](const char* name, const QLineEdit* box) { return Column{name, orNull(box->text()), box->text()}; };
    // Without a call the date is Null and its text empty. Otherwise the text is in ISO form, such
    // as 2031-03-05, so that the comparison does not depend on how the date box formats it.
    const QVariant next = DTPickerNewContact->value();
    return {line("Title", txtTitle),
            line("FirstName", txtFirstName),
            line("LastName", txtLastName),
            line("JobTitle", txtJobTitle),
            line("BusinessPhone", txtBusinessPhone),
            line("FaxNo", txtFaxNumber),
            line("MobilePhone", txtMobileNumber),
            line("HomePhone", txtHomeNumber),
            line("EMailName", txtEmail),
            {"MainContact", chkMainContact->isChecked(), chkMainContact->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
            {"NextCallDate", next, next.isNull() ? QString() : next.toDate().toString(Qt::ISODate)},
            {"NextCallComment", orNull(txtNextCallComment->toPlainText()), txtNextCallComment->toPlainText()},
            {"Who", WhoText(*lstWho).isEmpty() ? NoOne : WhoText(*lstWho), WhoText(*lstWho)},
            {"Notes", orNull(txtContactNote->toPlainText()), txtContactNote->toPlainText()}};
}

// Only prepares m_row; nothing reaches the database until the caller runs m_row.save. Each column
// but the person goes in with its shown text beside its value, which lets m_row tell whether the
// user changed it.
void frmNewContact::take(const QList<Column>& columns)
{
    for (const Column& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        // The person is written as the list names it ("Unknown", or the empty text for
        // none) whenever that differs from the stored one; a stored Null is no one too.
        if (name == QLatin1String("Who")) {
            // Comparing through str makes a stored Null equal to the empty text, so an untouched
            // row without a person does not gain a needless write.
            if (str(c.value) != str(m_row.value(name)))
                m_row.set(name, c.value);
        } else
            m_row.set(name, c.shown, c.value);
    }
}

// Keeps the rest of the call details in step with the date. Switching the call off clears the
// reason and the person, since cmdSave_Click refuses either without a date; switching it on or
// moving the date offers the current user as caller.
void frmNewContact::DTPickerNewContact_Change()
{
    try {
        if (!DTPickerNewContact->isChecked()) {
            txtNextCallComment->clear();
            // A list widget keeps its current row apart from its selection, so both are cleared to
            // leave nobody chosen.
            lstWho->clearSelection();
            lstWho->setCurrentRow(-1);
            // A new contact is written only by Save; an edited one keeps its cleared call at
            // once, with what the user changed so far and no person.
            if (!Tag.isEmpty()) {
                // Read after the clearing above, so the reason goes out as Null. All other pending
                // edits in the boxes go out in the same write, and Cancel afterwards does not take
                // them back.
                QList<Column> columns = boxColumns();
                for (Column& c : columns)
                    if (qstrcmp(c.name, "Who") == 0)
                        c.value = NoOne;
                take(columns);
                m_row.save(vb::Now());
            }
            return;
        }
        // A past date only brings up this notice and is kept. Today does not count as past.
        if (DTPickerNewContact->value().toDate() < vb::Date())
            vb::MsgBox(QStringLiteral("You have selected a Next Call Date before today!"), vb::vbInformation,
                       QStringLiteral("Incorrect Selection"));
        // Names are matched exactly, case included. If the current user is not in the list, the
        // selection stays as it was.
        for (int i = 0; i < lstWho->count(); ++i) {
            if (lstWho->item(i)->text() == gstrCurrentUser) {
                lstWho->setCurrentRow(i);
                break;
            }
        }
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        if (adodb::kindOf(e) == adodb::ErrorKind::ReadOnly)
            vb::MsgBox(PermissionsText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
        else
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure DTPickerNewContact_Change of Form frmNewContact"));
    }
}

// Date, reason and person must fit together before anything is written. A reason or a person
// without a date is refused, and so is a date without a person; a date without a reason is
// accepted.
void frmNewContact::cmdSave_Click()
{
    const bool noDate = !DTPickerNewContact->isChecked();
    const bool person = !WhoText(*lstWho).isEmpty();
    if (noDate) {
        if (!txtNextCallComment->toPlainText().isEmpty()) {
            vb::MsgBox(QStringLiteral("You cannot place text in the Next Call Reason without setting a Next Call Date"),
                       vb::vbInformation, QStringLiteral("No Date Set"));
            return;
        }
        if (person) {
            vb::MsgBox(QStringLiteral("You cannot select someone to make a call without setting a Next Call Date"),
                       vb::vbInformation, QStringLiteral("No Date Set"));
            lstWho->clearSelection();
            lstWho->setCurrentRow(-1);
            return;
        }
    } else if (!person) {
        vb::MsgBox(QStringLiteral("You cannot choose to make a call without nominating who to make it"), vb::vbInformation,
                   QStringLiteral("No Person Set"));
        return;
    }
    // Captured before the cleaning, so each column's shown text is what the box held. Only the
    // value of Notes is then replaced by the cleaned text, and the comparison in m_row still works
    // on the box's own text.
    QList<Column> columns = boxColumns();
    CleanedText cleaned(*this);
    const QString notes = cleaned(*txtContactNote);
    for (Column& c : columns)
        if (qstrcmp(c.name, "Notes") == 0)
            c.value = orNull(notes);

    // The row with its person, notes and stamp is one write; a failure leaves the typed
    // notes in their box and nothing stored. An edited contact writes only what the user
    // changed, refused when another desktop changed the same since it was read.
    try {
        if (!Tag.isEmpty()) {
            take(columns);
            m_row.save(vb::Now());
        } else {
            // An earlier save whose outcome was not known is taken back first where it was
            // stored: the contact is stored once, as the dialog holds it now.
            vb::SaveOnce(*this, [&] {
                adodb::Connection cn;
                OpenDataConnection(cn);
                // The query serves only to get an updatable recordset with the table's columns;
                // the row itself comes from addNew.
                adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM CompanyContacts WHERE ContactId = -1"),
                                                       adodb::LockType::Optimistic);
                rs.addNew();
                for (const Column& c : columns)
                    rs.fields(QString::fromLatin1(c.name)).setValue(c.value);
                rs.fields(QStringLiteral("CompanyId"))
                    .setValue(txtCompanyId->text().isEmpty() ? QVariant() : QVariant(txtCompanyId->text().toLongLong()));
                rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
                rs.update();
                // Read after update, when the inserted row has its ContactId.
                txtContactId->setText(str(rs.fields(QStringLiteral("ContactId")).value()));
                return true;
            });
        }
    } catch (const vb::VbError& e) {
        // Nothing was stored, and the dialog stays open with what was typed, cleaned.
        cleaned.show();
        if (vb::TellDataFault(e))
            return;
        // With the row gone there is nothing left to save to, so the dialog closes, with the flag
        // set first to keep closeEvent from asking about discarding.
        if (IsRowDeleted(e)) {
            ShowRowDeleted(gstrTermContact);
            m_closing = true;
            reject();
            return;
        }
        // The boxes are refilled before the message appears, and control then goes on to the
        // messages below, so the user reads why the save was refused with the other desktop's
        // values already in view.
        if (IsRowChanged(e))
            showOtherDesktopsSave();
        const adodb::ErrorKind kind = adodb::kindOf(e);
        if (kind == adodb::ErrorKind::BadValue || kind == adodb::ErrorKind::Canceled)
            vb::MsgBox(QStringLiteral("An incorrect type of data has been entered or too much data has been typed in a "
                                      "field. If it is a date format field, then a valid date must be entered.\rPlease "
                                      "enter the information again in the correct format."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Action Cancelled"));
        else if (kind == adodb::ErrorKind::ReadOnly)
            vb::MsgBox(PermissionsText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
        else
            vb::MsgBox(SaveErrorText(e), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Error Saving New Contact"));
        return;
    }
    // Reached only after a successful write, since the handler above returns on each of its paths.
    // These calls stand outside the try, so an error in them is not reported as a failed save.
    frmCompanies::instance().barMenu->tool(QStringLiteral("AStandard"), QStringLiteral("miBDelete")).setEnabled(true);
    m_closing = true;
    accept();
    SelectContactsData();
}

// Asks only when the close came from neither Save nor Cancel, as both set m_closing beforehand. On
// No the event is ignored and the flag stays false, so the next attempt asks again.
void frmNewContact::closeEvent(QCloseEvent* event)
{
    if (!m_closing
        && vb::MsgBox(QStringLiteral("This will close the form and discard any new contact details. Continue?"),
                      vb::vbQuestion | vb::vbYesNo, QStringLiteral("Cancel Selected"))
            == vb::vbNo) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool frmNewContact::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtEmail && event->type() == QEvent::MouseButtonDblClick) {
        vb::MsgBox(QStringLiteral("To email a ") + gstrTermContact.toLower() + QStringLiteral(", point and right-click on the ")
                       + gstrTermContact.toLower() + QStringLiteral(" entry on the main ") + gstrTermRecord
                       + QStringLiteral(" page"),
                   vb::vbInformation, QStringLiteral("Cannot EMail Here"));
        // Returning true consumes the double-click, so the box does not also select the word under
        // the pointer.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qv::dlg
