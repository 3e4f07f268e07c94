// The contact dialog: the main-contact rule, the next-call rules, the save's refusals and
// its one write, and Cancel.
#include "dialogsenv.h"

#include "dialogs/recorddialogs.h"
#include "platform/datebox.h"
#include "platform/gridlist.h"
#include "records/contacts.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/longsave.h"

#include <QCloseEvent>
#include <QDateEdit>

using namespace qvtest;

namespace {

using ContactDialog = DialogTest;

// Looks the contact up by last name on a connection of its own, so it also works while a dialog is
// open. It gives 0 when no row matches, and with several matches it takes whichever row comes
// first, so each last name a test looks up must be used once.
long contactId(const DialogsEnv& env, const QString& last)
{
    adodb::Connection cn = env.connect();
    adodb::Recordset rs = cn.openRecordset("SELECT ContactId FROM CompanyContacts WHERE LastName = ?", adodb::LockType::ReadOnly,
                                           {last});
    return rs.eof() ? 0 : long(rs.fields(0).value().toLongLong());
}

// Each case tries to untick "Main Contact" once and then checks whether the tick held and whether
// a box explained the refusal.
TEST_F(ContactDialog, TheMainContactRuleFollowsTheNumberOfContacts)
{
    frmCompanies& w = start();
    // For example, {1, true, true, true, 1} edits the only contact: the box starts ticked,
    // unticking is refused and one message appears. With no contacts at all, a new one is held
    // ticked too, but without a message.
    const struct {
        int contacts;
        bool edit;
        bool startsTicked;
        bool staysTicked;
        int boxes;
    } cases[] = {
        {0, false, true, true, 0},
        {1, false, false, false, 0},
        {1, true, true, true, 1},
        {2, true, true, false, 0},
    };
    for (const auto& c : cases) {
        // An empty table for each case keeps "L0" unique, so the lookup below finds the row of
        // this case.
        exec("DELETE FROM CompanyContacts");
        // Only the first contact added, "L0", is a main contact; the edit cases open that one.
        for (int i = 0; i < c.contacts; ++i)
            addContact(company, "F", "L" + QString::number(i), i == 0);
        qv::SelectContactsData();
        ModalScript dialogs;
        MsgBoxScript boxes;
        // The script has to be registered before the dialog is opened, because its steps run while
        // ShowContactDialog is still waiting for the dialog to close.
        dialogs.expect("frmNewContact", [&](QDialog& d) {
            auto* main = child<QCheckBox>(d, "chkMainContact");
            // A box that starts unticked is ticked first, so the second click is an attempt to
            // untick in every case. With one contact and a new one being added, the box goes from
            // off to on to off, and nothing objects.
            EXPECT_EQ(main->isChecked(), c.startsTicked) << c.contacts;
            if (!main->isChecked())
                main->click();
            main->click();
            EXPECT_EQ(main->isChecked(), c.staysTicked) << c.contacts << c.edit;
            child<QPushButton>(d, "cmdCancel")->click();
        });
        // An empty key opens the dialog for a new contact, an id for editing that one.
        qv::ShowContactDialog(c.edit ? QString::number(contactId(*this, "L0")) : QString());
        // Counted after the dialog has closed, so a box raised by Cancel would fail the case as
        // well.
        EXPECT_EQ(boxes.count(), c.boxes) << c.contacts << c.edit;
        if (c.boxes) {
            EXPECT_EQ(boxes.last().title, "Action Cancelled");
            EXPECT_EQ(boxes.last().prompt, "This appears to be the only contact for this record\r\nYou must have at least "
                                           "one main contact.");
        }
    }
    (void)w;
}

// Walks one new contact through each refusal in turn, putting right one cause at a time in the
// same open dialog, until the last Save goes through.
TEST_F(ContactDialog, ANewContactStartsWithTheCompanyNumbersAndSavesWithItsNextCall)
{
    frmCompanies& w = start();
    // The company already has a main contact, which is why the new one is expected to be saved
    // with MainContact 0.
    addContact(company, "Ann", "Ash", true);
    qv::SelectContactsData();
    ModalScript dialogs;
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add New Contact");
        EXPECT_EQ(child<QLineEdit>(d, "txtBusinessPhone")->text(), "0113 496 0000");
        EXPECT_EQ(child<QLineEdit>(d, "txtFaxNumber")->text(), "0113 496 0001");
        auto* date = child<vb::DateBox>(d, "DTPickerNewContact");
        auto* who = child<QListWidget>(d, "lstWho");
        EXPECT_FALSE(date->isChecked());
        EXPECT_EQ(selected(*who), "");
        child<QLineEdit>(d, "txtLastName")->setText("Bell");
        // Both separators are in the note: cleaning turns the semicolon into a comma and drops the
        // bar, while the apostrophe stays, giving "O'Neil, met".
        child<QPlainTextEdit>(d, "txtContactNote")->setPlainText("O'Neil; met|");
        // The same separators go into the reason for the call, which must come through the save
        // exactly as typed.
        child<QPlainTextEdit>(d, "txtNextCallComment")->setPlainText("quote; soon|");
        {
            // Each step has a box script in its own block, so every count starts from nothing and
            // the expected number is 1 each time.
            MsgBoxScript boxes;
            child<QPushButton>(d, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "No Date Set");
            EXPECT_EQ(boxes.last().prompt, "You cannot place text in the Next Call Reason without setting a Next Call Date");
        }
        {
            // Yesterday: a note, the date kept, and the current user chosen to call.
            MsgBoxScript boxes;
            // The fixed day is 15 March 2026, so this picks 14 March. The message comes from
            // picking the date, before any save.
            date->userSetDate(FixedNow.date().addDays(-1));
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Incorrect Selection");
            EXPECT_EQ(selected(*who), "Anna");
        }
        // Undoes the automatic choice, leaving a date without a person for the next refusal.
        who->clearSelection();
        {
            MsgBoxScript boxes;
            child<QPushButton>(d, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "No Person Set");
        }
        // A new contact's list has no "Unknown" entry at its top, so row 1 is the second diary
        // user, the name expected in Who after the save.
        who->setCurrentRow(1);
        {
            // Another desktop's long save: the dialog stays, its note shown cleaned before
            // the box that tells why; the reason for the next call is not cleaned.
            const std::unique_ptr<LongSave> colleague = longSave();
            // The other desktop's save lasts until this block ends, so the Save inside it is
            // refused and the one after the block can succeed.
            MsgBoxScript boxes;
            QString noteWhenTold;
            // The note is read while the box is up. Read afterwards, it could not show whether the
            // cleaned text appeared before the box or only once the save was over.
            boxes.whileShown([&](const vb::MsgBoxCall&) { noteWhenTold = child<QPlainTextEdit>(d, "txtContactNote")->toPlainText(); });
            child<QPushButton>(d, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Data File Busy");
            EXPECT_EQ(noteWhenTold, "O'Neil, met");
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(child<QPlainTextEdit>(d, "txtNextCallComment")->toPlainText(), "quote; soon|");
        }
        child<QPushButton>(d, "cmdSave")->click();
        EXPECT_FALSE(d.isVisible());
    });
    qv::ShowContactDialog();
    // 0 would mean that no row was saved; stopping here keeps the column checks below from
    // comparing against a missing row.
    const long bell = contactId(*this, "Bell");
    ASSERT_GT(bell, 0);
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "Notes").toString(), "O'Neil, met");
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "NextCallComment").toString(), "quote; soon|");
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "Who").toString(), "Bob");
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "NextCallDate").toDate(), FixedNow.date().addDays(-1));
    // The stamp can be compared exactly because start() fixed the clock.
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "DTG").toDateTime(), FixedNow);
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(bell), "MainContact").toInt(), 0);
    EXPECT_EQ(w.ctContacts->RowCount(), 2);
}

TEST_F(ContactDialog, ClearingTheDateOfANewContactWritesNothingAndCancelLeavesNoRow)
{
    start();
    ModalScript dialogs;
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        auto* date = child<vb::DateBox>(d, "DTPickerNewContact");
        child<QLineEdit>(d, "txtLastName")->setText("Cole");
        date->userSetChecked(true);
        // Ticking the date offers the day after the fixed one, 16 March.
        EXPECT_EQ(date->value().toDate(), FixedNow.date().addDays(1));
        date->userSetChecked(false);
        // Checked while the dialog is still open, so a row written early and removed again by
        // Cancel would be noticed.
        EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 0);
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowContactDialog();
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 0);
}

TEST_F(ContactDialog, EditingAFormerUsersCallWritesUnknownAndNoCallWritesEmpty)
{
    start();
    // This person is not in the user list that start() fills, which makes the name a former
    // user's.
    exec("INSERT INTO CompanyContacts (CompanyId, LastName, NextCallDate, Who) VALUES (?, ?, ?, ?)",
         {qlonglong(company), "Dee", QDate(2026, 4, 1), "Carol"});
    // A person but no NextCallDate: the stored name belongs to no call, although it is a current
    // user's.
    exec("INSERT INTO CompanyContacts (CompanyId, LastName, Who) VALUES (?, ?, ?)", {qlonglong(company), "Eve", "Anna"});
    const long dee = contactId(*this, "Dee");
    const long eve = contactId(*this, "Eve");
    ModalScript dialogs;
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "View/Edit Contact Details");
        EXPECT_EQ(entries(*child<QListWidget>(d, "lstWho")), (QStringList{"Unknown", "Anna", "Bob"}));
        EXPECT_EQ(selected(*child<QListWidget>(d, "lstWho")), "Unknown");
        // Nothing was changed in the dialog, yet the save replaces the stored name with "Unknown".
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::ShowContactDialog(QString::number(dee));
    EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(dee), "Who").toString(), "Unknown");

    // Opening a contact without a next call rewrites its person as no one at once, spelt
    // as every save spells it.
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        // Read before any button is clicked, so the empty person and the new stamp can only come
        // from opening the dialog.
        const QVariant opened = value("CompanyContacts", "ContactId", qlonglong(eve), "Who");
        // Null and empty text both give "" from toString(), so this check is what tells a stored
        // empty text from Null.
        EXPECT_FALSE(opened.isNull());
        EXPECT_EQ(opened.toString(), "");
        EXPECT_EQ(value("CompanyContacts", "ContactId", qlonglong(eve), "DTG").toDateTime(), FixedNow);
        EXPECT_EQ(selected(*child<QListWidget>(d, "lstWho")), "");
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::ShowContactDialog(QString::number(eve));
    const QVariant who = value("CompanyContacts", "ContactId", qlonglong(eve), "Who");
    EXPECT_FALSE(who.isNull());
    EXPECT_EQ(who.toString(), "");
}

TEST_F(ContactDialog, ClosingFromTheFrameAsksFirst)
{
    start();
    ModalScript dialogs;
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        {
            // The scripted answer No must leave the dialog open; the second close below answers
            // Yes and lets it go.
            MsgBoxScript boxes({vb::vbNo});
            d.close();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().prompt, "This will close the form and discard any new contact details. Continue?");
            EXPECT_TRUE(d.isVisible());
        }
        MsgBoxScript boxes({vb::vbYes});
        d.close();
        EXPECT_FALSE(d.isVisible());
    });
    qv::ShowContactDialog();
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 0);
}

} // namespace

namespace {

// The names assistive tools read for a record dialog's boxes, check boxes and lists, each
// against its label (or its own caption) as the dialog's layout gives it, default terms.
struct Named {
    // The control's object name, or for a part inside a composite control the outer name, a slash
    // and the part's class, as in "DTPickerNewContact/QDateEdit".
    const char* control;
    const char* label;
};

void expectNamesByTheLayout(QDialog& d, std::initializer_list<Named> layout)
{
    d.show();
    const QMap<QString, QString> names = accessibleNames(d);
    for (const Named& n : layout) {
        // A failure here leaves only this helper, so the calling script still goes on to Cancel
        // and the dialog closes.
        ASSERT_TRUE(names.contains(n.control)) << n.control;
        // The dialog's name goes into the message because the helper serves both the contact and
        // the call dialog.
        EXPECT_EQ(spokenLabel(names[n.control]), n.label) << d.objectName().toStdString() << " " << n.control;
    }
}

TEST_F(ContactDialog, AssistiveToolsNameEveryBoxByItsOwnLabel)
{
    start();
    ModalScript dialogs;
    MsgBoxScript boxes;
    dialogs.expect("frmNewContact", [&](QDialog& d) {
        // The date box counts as two controls, its check box and its date field, and each needs a
        // name of its own.
        expectNamesByTheLayout(d, {{"txtTitle", "Title"},
                                   {"txtFirstName", "First Name"},
                                   {"txtLastName", "Last Name"},
                                   {"txtJobTitle", "Job Title"},
                                   {"txtBusinessPhone", "Business Phone"},
                                   {"txtFaxNumber", "Fax"},
                                   {"txtMobileNumber", "Mobile"},
                                   {"txtHomeNumber", "Home"},
                                   {"txtEmail", "E Mail"},
                                   {"txtContactNote", "Notes"},
                                   {"chkMainContact", "Main Contact"},
                                   {"txtNextCallComment", "Reason for the call"},
                                   {"lstWho", "Who to make the call"},
                                   {"DTPickerNewContact/QCheckBox", "Next call due"},
                                   {"DTPickerNewContact/QDateEdit", "Next call date"}});
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowContactDialog(QString());
    // Registered only after the contact dialog has closed, so each script meets the dialog it was
    // written for.
    dialogs.expect("frmNewCall", [&](QDialog& d) {
        expectNamesByTheLayout(d, {{"txtDate", "Date"},
                                   {"txtTime", "Time"},
                                   {"chkOutbound", "Outbound Call?"},
                                   {"chkActioned", "Actioned"},
                                   {"lstWho", "Who handled the call"},
                                   {"txtSubject", "Subject"},
                                   {"txtNote", "Call Note"}});
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowCallDialog();
}

} // namespace
