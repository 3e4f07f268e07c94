// The contacts list's pop-up commands, reached by their tools, and the readings of the
// contacts list's ticks and selection.
#include "mainwindowenv.h"

#include "mainwindow/contactcommands.h"
#include "mainwindow/modmenusandtools.h"
#include "records/contacts.h"
#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace qvtest;

namespace {

// Runs the contact commands by tool name and checks the boxes, dialogs, mail launches and list
// rows that follow. Two pieces of window state choose the contact: editing, mailing and moving are
// driven through mintContactsListPosition, deleting through the list's selected row, with -1 for
// none in both. The tests set that state just before each command, because a command may reset it.
// The last test instead fills the lists by hand and calls the reading functions directly.
class ContactCommands : public MainWindowEnv {
protected:
    void exec(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute(sql, params);
    }
    // Ash (main, ash@x.org), Bell and Cole (main) at Acme.
    long acmeWithContacts()
    {
        // Must run before load(), so that the window opens on Acme with its contacts listed. The
        // tests then address them by row: Ash 0, Bell 1, Cole 2. Bell's address is NULL and Cole's
        // is empty.
        const long acme = addCompany("Acme", "A1");
        exec("INSERT INTO CompanyContacts (CompanyId, LastName, MainContact, EMailName) VALUES "
             "(?, 'Ash', -1, 'ash@x.org'), (?, 'Bell', 0, NULL), (?, 'Cole', -1, '')",
             {qlonglong(acme), qlonglong(acme), qlonglong(acme)});
        return acme;
    }
};

TEST_F(ContactCommands, WithoutACompanyAddAndEditRefuseAndAddClearsTheSelectionFirst)
{
    frmCompanies& w = load();
    // With no company there are no contacts to list, so a row is put in by hand and selected to
    // make the clearing visible.
    w.ctContacts->AddRow(";Stale");
    w.ctContacts->setSelectedRow(0);
    for (const char* tool : {"miAddnewcontact", "miEditcontactdetails"}) {
        MsgBoxScript boxes;
        qv::RunMenuChoice(tool, 1);
        ASSERT_EQ(boxes.count(), 1) << tool;
        EXPECT_EQ(boxes.last().title, "No Details Entered");
        EXPECT_EQ(boxes.last().prompt, "Enter some record or address details first");
    }
    EXPECT_EQ(w.ctContacts->SelectedRow(), -1);
}

TEST_F(ContactCommands, AddAndEditOpenTheContactDialogWithItsKeyAndEditRefills)
{
    acmeWithContacts();
    frmCompanies& w = load();
    QStringList tags;
    ModalScript dialogs;
    // One handler for each of the three commands below.
    for (int i = 0; i < 3; ++i)
        dialogs.expect("frmNewContact", [&](QDialog& d) {
            // The dialog is told which contact to edit through its Tag property; an empty Tag
            // means a new contact.
            tags << d.property("Tag").toString();
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
    qv::RunMenuChoice("miAddnewcontact", 1);
    w.mintContactsListPosition = 1;
    qv::RunMenuChoice("miEditcontactdetails", 1);
    // Editing with no position must open the dialog with an empty key, just as adding does.
    w.mintContactsListPosition = -1;
    qv::RunMenuChoice("miEditcontactdetails", 1);
    // The middle key belongs to row 1, Bell, and is taken from that row's data by ContactKey.
    EXPECT_EQ(tags, (QStringList{"", qv::ContactKey(w.ctContacts->RowData(1)), ""}));
    EXPECT_EQ(w.mintContactsListPosition, -1);
    // Each dialog was cancelled, so the list, refilled after editing, still has its three rows.
    EXPECT_EQ(w.ctContacts->RowCount(), 3);
}

TEST_F(ContactCommands, SendEmailStartsMailOrSaysTheAddressIsMissing)
{
    acmeWithContacts();
    frmCompanies& w = load();
    const struct {
        int row;
        // Row 1 has a NULL address, row 2 an empty one and -1 is no contact at all; the three are
        // told alike.
        QString mailto;   // empty: "Missing Address"
    } cases[] = {{0, "mailto:ash@x.org"}, {1, ""}, {2, ""}, {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Set anew for each case, because the command puts it back to -1 whether or not mail was
        // started.
        w.mintContactsListPosition = c.row;
        LaunchScript launches;
        MsgBoxScript boxes;
        qv::RunMenuChoice("miSendContactEMail", 1);
        if (c.mailto.isEmpty()) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Missing Address");
            EXPECT_EQ(boxes.last().prompt, "There is no email address for this contact");
            EXPECT_EQ(launches.count(), 0);
        } else {
            ASSERT_EQ(launches.count(), 1);
            EXPECT_EQ(launches.last().target, c.mailto);
            EXPECT_EQ(boxes.count(), 0);
        }
        EXPECT_EQ(w.mintContactsListPosition, -1);
    }
}

TEST_F(ContactCommands, DeleteAndMoveReachTheContactOperations)
{
    const long acme = acmeWithContacts();
    frmCompanies& w = load();
    // Deleting goes by the selected row, here Cole, and not by mintContactsListPosition.
    w.ctContacts->setSelectedRow(2);
    {
        MsgBoxScript boxes({vb::vbYes});
        qv::RunMenuChoice("miDeletecontact", 1);
        EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete Cole from Acme?");
    }
    EXPECT_EQ(w.ctContacts->RowCount(), 2);
    w.mintContactsListPosition = 0;
    MsgBoxScript boxes({vb::vbYes, vb::vbOK});
    qv::RunMenuChoice("miMoveContactCompany", 1);
    // The move stays pending after its boxes: the flag is set and the cancel tool shows until the
    // move is cancelled.
    EXPECT_TRUE(w.gblnStarted);
    EXPECT_TRUE(w.tool("miEMail", "miCancelContactMove").isVisible());
    qv::RunMenuChoice("miCancelContactMove", 1);
    EXPECT_FALSE(w.gblnStarted);
    // Starting and cancelling a move must leave the window on the same company.
    EXPECT_EQ(acme, w.txtCompanyId->text().toLong());
}

TEST_F(ContactCommands, TicksAndSelectionsAreReadFromTheList)
{
    frmCompanies& w = load();
    vb::GridList& list = *w.ctContacts;
    list.setMultiSelect(true);
    const struct {
        QList<int> ticks;
        QList<int> selected;
        short count;
        short position;
        bool oneSelected;
        // The keys are those of the selected rows, not the ticked ones.
        QString keys;
    } cases[] = {
        {{0, 0, 0}, {}, 0, -1, false, ""},
        {{0, 1, 1}, {1}, 2, 1, true, "15"},
        {{1, 0, 0}, {0, 1, 2}, 1, 0, false, "12, 15, 20"},
    };
    for (const auto& c : cases) {
        list.ClearRows();
        const QStringList keys{"12", "15", "20"};
        for (int i = 0; i < 3; ++i) {
            // The leading semicolon leaves the first column, which holds the tick, without text.
            const int row = list.AddRow(";Name" + keys[i]);
            list.setRowData(row, keys[i] + "#@#@#x" + keys[i] + "@y.org");
            list.setCheckState(row, 1, c.ticks[i]);
        }
        for (int row : c.selected)
            list.setListSelect(row, true);
        EXPECT_EQ(qv::MailingContactsCount(), c.count);
        EXPECT_EQ(qv::MailingContactsPosition(), c.position);
        EXPECT_EQ(qv::MailingContactsSelected(), c.oneSelected);
        EXPECT_EQ(qv::PrepareListSelectedIDs(list), c.keys);
    }
    // The calls list gives its keys whole; a list of another name gives nothing.
    vb::GridList& calls = *w.ctCallDetails;
    calls.setMultiSelect(true);
    for (const char* key : {"7", "8", "9", "10", "11", "12"})
        calls.setRowData(calls.AddRow("x"), key);
    calls.setListSelect(2, true);
    calls.setListSelect(5, true);
    // Rows 2 and 5 hold 9 and 12; the rows' data here is the bare key, with nothing to cut off.
    EXPECT_EQ(qv::PrepareListSelectedIDs(calls), "9, 12");
    w.ctQuickList->setRowData(w.ctQuickList->AddRow("x"), "3");
    w.ctQuickList->setListSelect(0, true);
    EXPECT_EQ(qv::PrepareListSelectedIDs(*w.ctQuickList), "");
}

} // namespace
