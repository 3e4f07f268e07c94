// Two desktops editing one record through its dialog: Ann opens it, Bob opens it too, changes
// something and saves; then Ann saves. What Ann left alone keeps Bob's value, what she changed
// is hers, the stamp is the moment of her save; when both changed the same thing Ann is told
// and keeps her dialog with what she typed, and the table keeps Bob's value. Each desktop is
// its own connection; on the data file and on MariaDB.
#include "dialogsenv.h"

#include "dialogs/modmailing.h"
#include "dialogs/recorddialogs.h"
#include "platform/adodb/currency.h"
#include "platform/datebox.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"

#include <algorithm>

using namespace qvtest;

namespace {

using TwoDesktops = DialogBackendTest;

// Plays two users editing the same record in one process and checks what the later save does to
// the earlier one. Ann's dialog is opened by a road's show function; the scripted handler that
// runs while it is open brings up Bob's dialog on the same record, or changes the table directly,
// and then goes on with Ann. The Roads tests loop over one table of record kinds, while the main
// contact test stands on its own. Time moves only when a test sets the fixed clock, so a stored
// stamp tells whose save wrote it.
const QDateTime AnnOpens = FixedNow;
// Bob saves 5 minutes after Ann opens and Ann saves 10 minutes after, so a stamp can match only
// one of the three moments.
const QDateTime BobSaves = FixedNow.addSecs(300);
const QDateTime AnnSaves = FixedNow.addSecs(600);

// Works for both kinds of text box: a line edit is tried first, then a plain text edit of the same
// name.
void setText(QDialog& d, const char* box, const QString& text)
{
    if (auto* line = d.findChild<QLineEdit*>(box))
        line->setText(text);
    else
        child<QPlainTextEdit>(d, box)->setPlainText(text);
}

// Reads a box back by the same choice as setText, giving the text as the box itself now holds it.
QString textOf(QDialog& d, const char* box)
{
    if (auto* line = d.findChild<QLineEdit*>(box))
        return line->text();
    return child<QPlainTextEdit>(d, box)->toPlainText();
}

// The entries in roads() fill this struct by position, so a field added or moved here must be
// changed in every entry there. Within an entry the two boxes must differ, since the first test
// expects both users' values to survive side by side.
struct Road {
    const char* window;
    std::function<void(const QString&)> show;
    const char* table;
    const char* keyColumn;
    // Bob's change, then Ann's change of something else; each a box, its text and the
    // column that stores it with the value stored.
    const char* bobBox;
    QString bobText;
    const char* bobColumn;
    // Kept apart from the typed text because the column may hold another type: "250" is stored as
    // a Currency and "6 January 2026" as a date.
    QVariant bobStored;
    const char* annBox;
    QString annText;
    const char* annColumn;
    QVariant annStored;
    const char* saveTitle;   // the box of a refused save
    bool stamped;            // the row's own DTG is the moment of the save
    // Says whether the key is bound as an integer; sales and mail campaigns have text keys.
    bool numericKey;
    // This must differ from Bob's text, or the two users would not be in conflict.
    QString annRival;        // Ann's own text for Bob's box
    QVariant annRivalStored;
};

// Kept apart from TwoDesktops so that the main contact test does not run with the table of roads.
class Roads : public TwoDesktops {
protected:
    // The records Ann and Bob open, and the ways into their dialogs.
    QList<QPair<Road, QString>> roads()
    {
        // CallTime holds a time of day, here 09:05, on 1899-12-30, the zero day of Automation
        // dates.
        exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Who, Subject, Actioned, Notes) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 5)), "Anna", "Price list", 0,
              "First note"});
        exec("INSERT INTO Requests (CompanyId, Date, Time, Subject, Actioned, Notes) VALUES (?, ?, ?, ?, ?, ?)",
             {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 5)), "Brochure", 0, "First note"});
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, Who, SaleAmount, SaleReference, SaleComment) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {"Anna1F", qlonglong(company), QDate(2026, 3, 2), "Anna", QVariant::fromValue(*adodb::Currency::fromInteger(100)),
              "R-1", "First comment"});
        exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, JobTitle, MobilePhone, HomePhone, NextCallDate, Who, "
             "MainContact) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {qlonglong(company), "Siobhán", "Ó Súilleabháin", "Buyer", "+353 87 000 0000", "+353 1 000 0000",
              QDate(2026, 3, 20), "Anna", 0});
        // A contact with no next call, saved before: no one is to call.
        exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, JobTitle, MobilePhone, Who, MainContact) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {qlonglong(company), "Łukasz", "Wróbel & Søn", "Clerk", "+48 600 000 000", "", -1});
        exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate) VALUES (?, ?, ?)", {"Anna1-f", "Spring letter", QDate(2026, 1, 5)});
        // The 7 is the second part of the mail shot's tag, and the tests look up this row's stamp
        // by it.
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)", {7, qlonglong(company), "Anna1-f"});
        // Call, request and contact keys are assigned by the database and have to be read back;
        // the highest one belongs to the row just inserted.
        const QString call = key("SELECT MAX(CallId) FROM Calls");
        const QString request = key("SELECT MAX(RequestId) FROM Requests");
        // The lowest key picks the contact inserted first, with a next call date, and the highest
        // the one without. Swapping the two inserts would swap the roads.
        const QString contact = key("SELECT MIN(ContactId) FROM CompanyContacts");
        const QString noNextCall = key("SELECT MAX(ContactId) FROM CompanyContacts");
        const auto amount = [](qint64 units) { return QVariant::fromValue(*adodb::Currency::fromInteger(units)); };
        // Each road is paired with the tag its dialog is opened by. For most that is the bare key;
        // the mail shot's tag joins campaign key and mail id with a separator.
        return {
            {{"frmNewCall", &qv::ShowCallDialog, "Calls", "CallId", "txtSubject", "Łódź visit", "Subject", "Łódź visit",
              "txtNote", "Ann's note", "Notes", "Ann's note", "Call Save", true, true, "Ann's subject", "Ann's subject"},
             call},
            {{"frmNewRequest", &qv::ShowRequestDialog, "Requests", "RequestId", "txtSubject", "Ångström & Søn's", "Subject",
              "Ångström & Søn's", "txtNote", "Ann's note", "Notes", "Ann's note", "Request Save", true, true, "Ann's subject",
              "Ann's subject"},
             request},
            {{"frmNewSales", &qv::ShowSaleDialog, "Sales", "SaleKeyId", "txtAmount", "250", "SaleAmount", amount(250),
              "txtNote", "Ann's comment", "SaleComment", "Ann's comment", "Sale Save", true, false, "75", amount(75)},
             "Anna1F"},
            {{"frmNewContact", &qv::ShowContactDialog, "CompanyContacts", "ContactId", "txtHomeNumber", "+353 1 999 9999",
              "HomePhone", "+353 1 999 9999", "txtJobTitle", "Head buyer", "JobTitle", "Head buyer", "Error Saving New Contact",
              true, true, "+353 1 555 5555", "+353 1 555 5555"},
             contact},
            {{"frmNewContact", &qv::ShowContactDialog, "CompanyContacts", "ContactId", "txtMobileNumber", "+48 600 999 999",
              "MobilePhone", "+48 600 999 999", "txtJobTitle", "Head clerk", "JobTitle", "Head clerk", "Error Saving New Contact",
              true, true, "+48 600 555 555", "+48 600 555 555"},
             noNextCall},
            {{"frmNewMail", [](const QString& tag) { qv::ShowSingleMailShotDialog(tag); }, "MailCampaign", "CampaignId",
              "txtDate", "6 January 2026", "MailDate", QDate(2026, 1, 6), "txtSubject", "Spring letter (2nd)", "Subject",
              "Spring letter (2nd)", "frmNewMail Save", false, false, "7 January 2026", QDate(2026, 1, 7)},
             "Anna1-f#@#@#7"},
        };
    }

    // Reads one column of the road's record as the table now holds it. When the row is gone the
    // result is an invalid QVariant, which the deletion test relies on.
    QVariant stored(const Road& r, const QString& tag, const char* column) const
    {
        // Only the part before the first separator is the key: "Anna1-f#@#@#7" gives "Anna1-f",
        // and a tag without a separator is used whole.
        const QString id = tag.section("#@#@#", 0, 0);
        const QVariant key = r.numericKey ? QVariant(id.toLongLong()) : QVariant(id);
        return value(r.table, r.keyColumn, key, column);
    }

    QString key(const QString& sql) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly);
        return rs.fields(0).value().toString();
    }
};

// Turns expected and stored values into comparable text, since one column may come back as a
// different type. A QDate of 6 January 2026 and a QDateTime on that day both give 2026-01-06. The
// time of day is lost, so stamps are compared directly instead.
QString shownOf(const QVariant& v)
{
    // Currency is not one of Qt's built-in types, so it is recognised by its registered meta type
    // and not by a fixed type id.
    if (v.metaType() == QMetaType::fromType<adodb::Currency>())
        return v.value<adodb::Currency>().toString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// Bob, on the other desktop, opens the same record, makes his change and saves.
void bobSaves(ModalScript& dialogs, const Road& r, const QString& tag)
{
    // Called from inside Ann's handler, this adds Bob's handler to the same script. The show call
    // below returns only when his dialog has closed, so his save is stored before Ann goes on.
    dialogs.expect(r.window, [&](QDialog& bob) {
        setText(bob, r.bobBox, r.bobText);
        // The clock stays at this moment afterwards; Ann's part has to move it on before her own
        // save.
        vb::setFixedNow(BobSaves);
        child<QPushButton>(bob, "cmdSave")->click();
        EXPECT_FALSE(bob.isVisible()) << r.window;
    });
    r.show(tag);
}

// The changes touch different columns, so both must survive, with no message box, although Ann's
// dialog was filled before Bob saved.
TEST_P(Roads, WhatAnnLeftAloneKeepsBobsSaveAndTheStampIsHerSave)
{
    start();
    for (const auto& [r, tag] : roads()) {
        // Used only in the failure message, to show whether the column changed at all.
        const QVariant annBefore = stored(r, tag, r.annColumn);
        ModalScript dialogs;
        MsgBoxScript boxes;
        dialogs.expect(r.window, [&](QDialog& ann) {
            bobSaves(dialogs, r, tag);
            setText(ann, r.annBox, r.annText);
            vb::setFixedNow(AnnSaves);
            child<QPushButton>(ann, "cmdSave")->click();
            EXPECT_FALSE(ann.isVisible()) << r.window;
        });
        // Each turn of the loop leaves the clock at Ann's save, so it is set back before the next
        // record is opened.
        vb::setFixedNow(AnnOpens);
        r.show(tag);
        EXPECT_EQ(boxes.count(), 0) << r.window << " " << (boxes.count() ? boxes.last().prompt.toStdString() : "");
        // Had Ann's save written every box back, the old value from her dialog would have replaced
        // Bob's here.
        EXPECT_EQ(shownOf(stored(r, tag, r.bobColumn)), shownOf(r.bobStored)) << r.window;
        EXPECT_EQ(shownOf(stored(r, tag, r.annColumn)), shownOf(r.annStored)) << r.window << " was " << shownOf(annBefore).toStdString();
        // A mail shot's stamp is looked for on its MailingDetails row instead of the campaign row.
        if (r.stamped)
            EXPECT_EQ(stored(r, tag, "DTG").toDateTime(), AnnSaves) << r.window;
        else
            EXPECT_EQ(value("MailingDetails", "MailId", 7, "DTG").toDateTime(), AnnSaves) << r.window;
    }
}

// Ann's first save must be refused with nothing written, and the second must go through, as she
// then knows of Bob's change.
TEST_P(Roads, BothChangingOneThingTellsAnnThenHerNextSaveWritesWhatSheTyped)
{
    start();
    for (const auto& [r, tag] : roads()) {
        ModalScript dialogs;
        MsgBoxScript boxes;
        dialogs.expect(r.window, [&](QDialog& ann) {
            // Bob changes the box Ann is about to change, and one she leaves alone.
            dialogs.expect(r.window, [&](QDialog& bob) {
                setText(bob, r.bobBox, r.bobText);
                // Bob enters the very text the road holds for Ann's box. Ann never types it in
                // this test, so finding it in her dialog later proves that the box was refreshed
                // from the table.
                setText(bob, r.annBox, r.annText);
                vb::setFixedNow(BobSaves);
                child<QPushButton>(bob, "cmdSave")->click();
                EXPECT_FALSE(bob.isVisible()) << r.window;
            });
            r.show(tag);
            setText(ann, r.bobBox, r.annRival);
            // Read back from the box instead of taken from the road, so that a box that reformats
            // its text is compared with its own form.
            const QString typed = textOf(ann, r.bobBox);
            vb::setFixedNow(AnnSaves);
            child<QPushButton>(ann, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1) << r.window;
            EXPECT_EQ(boxes.last().title, r.saveTitle);
            // The message has to carry both the data layer's error text and the choice now open to
            // her.
            EXPECT_TRUE(boxes.last().prompt.contains("Row cannot be located for updating")) << boxes.last().prompt.toStdString();
            EXPECT_TRUE(boxes.last().prompt.contains("Save again to store it, or Cancel to keep theirs"))
                << boxes.last().prompt.toStdString();
            // Nothing of hers is stored yet; her dialog stays open with what she typed, and
            // the box she did not touch now shows Bob's value.
            EXPECT_EQ(shownOf(stored(r, tag, r.bobColumn)), shownOf(r.bobStored)) << r.window;
            EXPECT_TRUE(ann.isVisible()) << r.window;
            EXPECT_EQ(textOf(ann, r.bobBox), typed);
            EXPECT_EQ(textOf(ann, r.annBox), r.annText) << r.window;
            // She has been told: her next Save writes what she typed over Bob's value.
            child<QPushButton>(ann, "cmdSave")->click();
            // The count is still 1, so the second save went through without another question.
            EXPECT_EQ(boxes.count(), 1) << r.window << " " << boxes.last().prompt.toStdString();
            EXPECT_FALSE(ann.isVisible()) << r.window;
        });
        vb::setFixedNow(AnnOpens);
        r.show(tag);
        // Ann's rival text has replaced Bob's, while the column she left alone still holds what
        // Bob put there.
        EXPECT_EQ(shownOf(stored(r, tag, r.bobColumn)), shownOf(r.annRivalStored)) << r.window;
        EXPECT_EQ(shownOf(stored(r, tag, r.annColumn)), shownOf(r.annStored)) << r.window;
        if (r.stamped) {
            EXPECT_EQ(stored(r, tag, "DTG").toDateTime(), AnnSaves) << r.window;
        }
    }
}

// A colleague's long save holds the data when Ann saves: each record dialog says the data
// file is busy (nobody edited the record), stays open with what she typed, and her next
// Save, once the save elsewhere has ended, writes it.
TEST_P(Roads, AColleaguesLongSaveKeepsTheDialogAndTheNextSaveWritesIt)
{
    start();
    for (const auto& [r, tag] : roads()) {
        ModalScript dialogs;
        MsgBoxScript boxes;
        dialogs.expect(r.window, [&](QDialog& ann) {
            setText(ann, r.annBox, r.annText);
            {
                // The long save lasts as long as this object, so it needs a name and its own
                // block: an unnamed temporary would end at once, and without the inner braces the
                // save would still be running at the second click.
                const auto colleague = longSave(r.table);
                child<QPushButton>(ann, "cmdSave")->click();
                ASSERT_EQ(boxes.count(), 1) << r.window;
                // The title differs from the road's refused-save title, because a busy file must
                // not be reported as someone else's edit.
                EXPECT_EQ(boxes.last().title, "Data File Busy") << r.window << " " << boxes.last().prompt.toStdString();
                EXPECT_TRUE(ann.isVisible()) << r.window;
                EXPECT_EQ(textOf(ann, r.annBox), r.annText) << r.window;
            }
            child<QPushButton>(ann, "cmdSave")->click();
            // Still the one box from before: the repeated save succeeds silently.
            EXPECT_EQ(boxes.count(), 1) << r.window << " " << boxes.last().prompt.toStdString();
            EXPECT_FALSE(ann.isVisible()) << r.window;
        });
        r.show(tag);
        EXPECT_EQ(shownOf(stored(r, tag, r.annColumn)), shownOf(r.annStored)) << r.window;
    }
}

// Pressing Save on an untouched dialog must close it and leave the stamp alone, so that it does
// not pass for a real edit.
TEST_P(Roads, ASaveWithNothingChangedWritesNothing)
{
    start();
    // Earlier than any moment the clock is set to here, so any write that stamps the row would
    // show.
    const QDateTime before(QDate(2026, 1, 2), QTime(8, 0));
    for (const auto& [r, tag] : roads()) {
        // A table name cannot be bound as a parameter, so it is put into the text; the value
        // itself is bound.
        exec(QString("UPDATE %1 SET DTG = ?").arg(r.table), {before});
        exec("UPDATE MailingDetails SET DTG = ?", {before});
        ModalScript dialogs;
        MsgBoxScript boxes;
        dialogs.expect(r.window, [&](QDialog& ann) {
            vb::setFixedNow(AnnSaves);
            child<QPushButton>(ann, "cmdSave")->click();
            EXPECT_FALSE(ann.isVisible()) << r.window;
        });
        vb::setFixedNow(AnnOpens);
        r.show(tag);
        EXPECT_EQ(boxes.count(), 0) << r.window;
        EXPECT_EQ(stored(r, tag, "DTG").toDateTime(), before) << r.window;
        // Checked for every road, since a mail shot's save could stamp this row while leaving the
        // campaign row untouched.
        EXPECT_EQ(value("MailingDetails", "MailId", 7, "DTG").toDateTime(), before) << r.window;
    }
}

// Ann's save must neither bring the deleted row back nor fail with a general error; she is told
// which kind of record is gone, and her dialog closes.
TEST_P(Roads, ARowDeletedOnTheOtherDesktopIsSaidToBeDeleted)
{
    frmCompanies& w = start();
    const struct {
        const char* window;
        const char* prompt;
        const char* title;
    } said[] = {{"frmNewCall", "That call has been deleted by someone else", "No Call"},
                {"frmNewRequest", "That request has been deleted by someone else", "No Request"},
                {"frmNewSales", "That sale has been deleted by someone else", "No Sale"},
                {"frmNewContact", "That contact has been deleted by someone else", "No Contact"}};
    // Two roads share the contact dialog, so each window is tried once; mail shots are left out,
    // as they have no entry in the table above.
    QSet<QString> seen;
    for (const auto& [r, tag] : roads()) {
        if (seen.contains(r.window) || r.window == QString("frmNewMail"))
            continue;
        seen.insert(r.window);
        // The result is dereferenced at once, so a new road's window needs either an entry in the
        // table or a place in the skip above.
        const auto& s = *std::find_if(std::begin(said), std::end(said), [&](const auto& x) { return r.window == QString(x.window); });
        ModalScript dialogs;
        // The one scripted Yes answers the confirmation when the contact is removed from the list.
        MsgBoxScript boxes({vb::vbYes});
        dialogs.expect(r.window, [&](QDialog& ann) {
            // Bob deletes it: a contact from the contacts list, the others by his own statement.
            if (r.table == QString("CompanyContacts")) {
                // The list is refilled and the contact's row found by its key, the first part of
                // the row data, so that the removal acts on the right person.
                qv::SelectContactsData();
                for (int row = 0; row < w.ctContacts->RowCount(); ++row)
                    if (w.ctContacts->RowData(row).section("#@#@#", 0, 0) == tag)
                        w.ctContacts->setSelectedRow(row);
                w.RemoveContact(false);
                ASSERT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Confirm Delete");
            } else {
                const QString id = tag.section("#@#@#", 0, 0);
                exec(QString("DELETE FROM %1 WHERE %2 = ?").arg(r.table, r.keyColumn),
                     {r.numericKey ? QVariant(id.toLongLong()) : QVariant(id)});
            }
            // Makes sure that the row is really gone, as otherwise the messages below would prove
            // nothing.
            EXPECT_FALSE(stored(r, tag, r.keyColumn).isValid()) << r.window;
            setText(ann, r.annBox, r.annText);
            child<QPushButton>(ann, "cmdSave")->click();
            // Removing a contact has already shown its confirmation, so the total differs between
            // roads and only the last box is examined.
            ASSERT_FALSE(boxes.shown().isEmpty());
            EXPECT_EQ(boxes.last().prompt, s.prompt) << r.window;
            EXPECT_EQ(boxes.last().title, s.title) << r.window;
            EXPECT_FALSE(ann.isVisible()) << r.window;
        });
        r.show(tag);
        // Opened again from a list not yet refilled, it says the same and does not show.
        const int before = boxes.count();
        // No handler is queued for this second opening: exactly one more box is expected, and no
        // dialog.
        r.show(tag);
        ASSERT_EQ(boxes.count(), before + 1) << r.window;
        EXPECT_EQ(boxes.last().prompt, s.prompt) << r.window;
    }
}

// Niamh is the company's main contact and Liam is not. While Ann has Niamh open, Bob makes
// Liam the main contact and clears Niamh; or he moves Niamh to another company. Ann then
// changes only Niamh's job title: her save keeps Bob's choices.
TEST_P(TwoDesktops, AContactSaveKeepsTheMainContactTheOtherDesktopChose)
{
    acme();
    const long other = addCompany("Łódź Trading", "L1");
    frmCompanies& w = start();
    addContact(other, "Ola", "Nowak", true);
    // The first pass changes the main contact and the second moves Niamh to the other company.
    for (const bool move : {false, true}) {
        // Each pass starts with fresh contacts, and this also keeps the first names unique for the
        // lookup below.
        exec("DELETE FROM CompanyContacts WHERE CompanyId = ?", {qlonglong(company)});
        addContact(company, "Niamh", "Ó Súilleabháin", true);
        addContact(company, "Liam", "Ó Briain", false);
        exec("UPDATE CompanyContacts SET NextCallDate = ?, Who = ? WHERE CompanyId = ?",
             {QDate(2026, 3, 20), "Anna", qlonglong(company)});
        // The new rows get new keys on each pass, so these are looked up again by first name.
        const auto id = [&](const char* first) {
            adodb::Connection cn = connect();
            return cn.openRecordset("SELECT ContactId FROM CompanyContacts WHERE FirstName = ?", adodb::LockType::ReadOnly, {first})
                .fields(0)
                .value()
                .toLongLong();
        };
        const qlonglong niamh = id("Niamh");
        const qlonglong liam = id("Liam");
        qv::SelectContactsData();
        ModalScript dialogs;
        MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK});
        dialogs.expect("frmNewContact", [&](QDialog& ann) {
            // Ann's dialog opens with the box ticked. That tick is out of date once Bob has acted,
            // and her save must not write it back.
            EXPECT_TRUE(child<QCheckBox>(ann, "chkMainContact")->isChecked());
            if (move) {
                int row = 0;
                // The search relies on Niamh being in the list, which was filled just before Ann's
                // dialog opened.
                while (w.ctContacts->RowData(row).section("#@#@#", 0, 0) != QString::number(niamh))
                    ++row;
                w.mintContactsListPosition = row;
                // A move takes two calls, one at the company Niamh leaves and one at the company
                // she joins; the window then returns to where Ann started.
                w.MoveContact();
                goTo(w, other);
                w.MoveContact();
                goTo(w, company);
            } else {
                // Liam is made main contact first and Niamh is cleared second, each through a
                // dialog of their own.
                for (const auto& [contact, main] : {std::pair{liam, true}, std::pair{niamh, false}}) {
                    // The init-capture is needed because a lambda cannot portably capture a
                    // structured binding by name before C++20.
                    dialogs.expect("frmNewContact", [&, main = main](QDialog& bob) {
                        auto* box = child<QCheckBox>(bob, "chkMainContact");
                        // A click toggles the box, so it is made only when the box differs from
                        // the wanted state. Had Liam's save already cleared Niamh, a blind click
                        // would tick her again.
                        if (box->isChecked() != main)
                            box->click();
                        child<QPushButton>(bob, "cmdSave")->click();
                        EXPECT_FALSE(bob.isVisible());
                    });
                    qv::ShowContactDialog(QString::number(contact));
                }
                // True is stored as -1 and false as 0.
                EXPECT_EQ(value("CompanyContacts", "ContactId", niamh, "MainContact").toInt(), 0);
                EXPECT_EQ(value("CompanyContacts", "ContactId", liam, "MainContact").toInt(), -1);
            }
            // Bob's actions may have shown boxes of their own, so Ann's save is measured against
            // the count at this point.
            const int shown = boxes.count();
            child<QLineEdit>(ann, "txtJobTitle")->setText("Director");
            child<QPushButton>(ann, "cmdSave")->click();
            EXPECT_EQ(boxes.count(), shown) << boxes.last().prompt.toStdString();
            EXPECT_FALSE(ann.isVisible());
        });
        qv::ShowContactDialog(QString::number(niamh));
        EXPECT_EQ(value("CompanyContacts", "ContactId", niamh, "JobTitle").toString(), "Director") << move;
        // Zero is right for both passes: either Bob cleared her, or she joined a company that
        // already has a main contact.
        EXPECT_EQ(value("CompanyContacts", "ContactId", niamh, "MainContact").toInt(), 0) << move;
        if (move) {
            EXPECT_EQ(value("CompanyContacts", "ContactId", niamh, "CompanyId").toLongLong(), other);
            // Exactly one main contact may remain at the other company, and Ola was there before
            // Niamh.
            EXPECT_EQ(count("SELECT * FROM CompanyContacts WHERE CompanyId = ? AND MainContact <> 0", {qlonglong(other)}), 1);
        } else {
            EXPECT_EQ(value("CompanyContacts", "ContactId", liam, "MainContact").toInt(), -1);
        }
    }
}

// Runs the five Roads tests once on each backend; TwoDesktops needs its own line because deriving
// from it does not instantiate its test.
INSTANTIATE_TEST_SUITE_P(BackEnds, Roads, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(BackEnds, TwoDesktops, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
