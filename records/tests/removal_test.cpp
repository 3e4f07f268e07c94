// Removing a company with everything that belongs to it, and a call, request, sale or mail
// shot of the current company; the journal of the offline copy.
#include "recordenv.h"

#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;

namespace {

// A company with two contacts, a call, a request, a mail shot and two sales.
long fullCompany(const RecordEnv& env, const QString& name, const QString& reference)
{
    const long id = env.addCompany(name, reference);
    env.addContact(id, "Ann", "Ash");
    env.addContact(id, "Bob", "Brown");
    env.exec("INSERT INTO Calls (CompanyId, Subject) VALUES (?, 'Call')", {qlonglong(id)});
    env.exec("INSERT INTO Requests (CompanyId, Subject) VALUES (?, 'Request')", {qlonglong(id)});
    // The sale keys are built from the reference, so A1 gives A1-s1 and A1-s2; two companies made
    // here need different references. The later sale, 5 March 2024, is the one the sales question
    // must name.
    env.exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate) VALUES (?, ?, ?), (?, ?, ?)",
             {reference + "-s1", qlonglong(id), QDate(2023, 1, 9), reference + "-s2", qlonglong(id), QDate(2024, 3, 5)});
    return id;
}

// Counts what hangs on the company, not the company's own row. For a company made by fullCompany
// that is 2 contacts, 1 call, 1 request and 2 sales, so 6 means untouched and 0 means all gone.
// Sales name their company in a column of their own, SaleCompanyId.
int rowsOf(const RecordEnv& env, long id)
{
    return env.count("SELECT * FROM CompanyContacts WHERE CompanyId = ?", {qlonglong(id)})
        + env.count("SELECT * FROM Calls WHERE CompanyId = ?", {qlonglong(id)})
        + env.count("SELECT * FROM Requests WHERE CompanyId = ?", {qlonglong(id)})
        + env.count("SELECT * FROM Sales WHERE SaleCompanyId = ?", {qlonglong(id)});
}

// Gives each journal entry as table, key column and key joined by bars, for example
// Calls|CallId|7. It reads on a connection of its own, apart from the page's, and sets no sort
// order.
QStringList journal(const RecordEnv& env)
{
    adodb::Connection cn = env.connect();
    adodb::Recordset rs = cn.openRecordset("SELECT * FROM OfflineDel", adodb::LockType::ReadOnly);
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows << rs.fields("Table").value().toString() + "|" + rs.fields("Field").value().toString() + "|"
                    + rs.fields("RecordId").value().toString();
    return rows;
}

using Removal = RecordTest;

TEST_F(Removal, ACompanyGoesWithItsContactsCallsRequestsAndAfterTheQuestionItsSales)
{
    const long keep = fullCompany(*this, "Keep", "K1");
    const long acme = fullCompany(*this, "Acme", "A1");
    frmCompanies& w = load();
    // Goes to the last record, which is Acme because it was added second. The removal works on the
    // company the page shows.
    qv::cmdNavigate_Click(3);
    // Puts Acme in the list of last viewed records, so that the removal has an entry to take out.
    qv::AddToTopLastViewedRecord(acme, "Acme");

    // The answers are used in order: the first for the removal, the second for the sales.
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    qv::RemoveCompany(false);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, "Are you sure you wish to delete Acme and all associated contacts shown?");
    EXPECT_EQ(boxes.shown()[0].title, "Confirm Delete");
    EXPECT_EQ(boxes.shown()[1].title, "Sales Data Exists");
    // Two sales are counted and the later date is named. The date is formatted here with the
    // default locale, so the expected text follows the language of the machine.
    EXPECT_EQ(boxes.shown()[1].prompt, "This record has 2 sales recorded against it. The last sale was on: \r\n\r\n"
                                       + QLocale().toString(QDate(2024, 3, 5), "d MMMM yyyy")
                                       + "\r\n\r\nIf you delete it, you will also delete the sales data.\r\n"
                                         "Do you still wish to delete this record?");
    // A value read from a row that no longer exists comes back invalid, which tells a missing row
    // from an empty name.
    EXPECT_FALSE(stored(acme, "Company").isValid());
    EXPECT_EQ(rowsOf(*this, acme), 0);
    EXPECT_EQ(rowsOf(*this, keep), 6);
    // The last company went: the new last one is shown, and the history forgets the old.
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(keep));
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 1");
    EXPECT_EQ(w.ctContacts->RowCount(), 2);
    EXPECT_EQ(w.windowTitle(), "Quorvia - Keep");
    // Acme's entry is dropped and Keep takes the first place; the second place must be left empty.
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").tagVariant().toString(), QString::number(keep));
    EXPECT_TRUE(w.tool("miLastViewed", "miLast2").tagVariant().toString().isEmpty());
    // Only the offline copy keeps a journal of deletions, and this test runs on the ordinary data.
    EXPECT_TRUE(journal(*this).isEmpty());
}

TEST_F(Removal, NoToTheSalesQuestionKeepsTheCompanyAndItsSales)
{
    const long acme = fullCompany(*this, "Acme", "A1");
    frmCompanies& w = load();
    MsgBoxScript boxes({vb::vbYes, vb::vbNo});
    qv::RemoveCompany(false);
    EXPECT_EQ(boxes.count(), 2);
    // The first answer was Yes, yet all six rows remain: nothing may be deleted until the sales
    // question is answered as well.
    EXPECT_EQ(rowsOf(*this, acme), 6);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(acme));
}

TEST_F(Removal, ACompanyWithoutANameIsAskedAboutAsThisRecord)
{
    // A null name leaves nothing to put in the question, so its wording falls back to "this
    // record".
    addCompany(QString(), "N1");
    load();
    MsgBoxScript boxes({vb::vbNo});
    qv::RemoveCompany(false);
    EXPECT_EQ(boxes.last().prompt, "Are you sure you wish to delete this record and all associated contacts shown?");
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
}

TEST_F(Removal, TheLastCompanyOfASearchGoesAndEveryCompanyIsShown)
{
    addCompany("Alpha", "A1", {{"Town", "Leeds"}});
    addCompany("Beta", "B1", {{"Town", "York"}});
    frmCompanies& w = load();
    // Only Beta matches, so removing it leaves the search with no result while Alpha is still
    // stored.
    filter(w, "Town = 'York'");
    MsgBoxScript boxes({vb::vbYes});
    qv::RemoveCompany(false);
    // These companies have no sales, so a single question is asked. The second box is a notice,
    // which is why only one answer is scripted.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Data Changed");
    EXPECT_EQ(boxes.last().prompt, "Changes to records by you means there are no records that now fit the search "
                                   "criteria. All records will now be shown.");
    // The search has to be switched off as well; otherwise the page would go on filtering for a
    // town no company has.
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(text(w.txtFields[1]), "Alpha");
    EXPECT_FALSE(w.txtFields[1]->isHidden());

    // The only company left goes too: the page is empty.
    MsgBoxScript more({vb::vbYes});
    qv::RemoveCompany(false);
    EXPECT_EQ(w.txtCount->text(), "No Records");
    EXPECT_TRUE(w.txtFields[1]->isHidden());
}

TEST_F(Removal, OnTheOfflineCopyCompaniesCallsAndRequestsAreJournalledAndSalesAndMailShotsRefused)
{
    // This extension marks the data as the offline copy. It is set before the page loads and
    // decides both the journalling and the refusals below.
    qv::gstrDataExt = ".ofl";
    const long acme = fullCompany(*this, "Acme", "A1");
    const long keep = addCompany("Keep", "K1");
    frmCompanies& w = load();
    adodb::Connection cn = connect();
    // Only Acme has a call and a request, so the first row of each table is the right one.
    const long call = cn.openRecordset("SELECT CallId FROM Calls", adodb::LockType::ReadOnly).fields("CallId").value().toInt();
    const long request =
        cn.openRecordset("SELECT RequestId FROM Requests", adodb::LockType::ReadOnly).fields("RequestId").value().toInt();

    // ProcessDelete chooses what to delete by the page in front: 2 for calls, 4 for requests, 6
    // for sales, 3 for mail shots and 1 for the company.
    w.tabPages->setCurrentPage(2);
    w.ctCallDetails->ClearRows();
    // The row is put in by hand: semicolons separate the cells, and the row data carries the key
    // of the stored call. The date and time in the question come from these cells, as the stored
    // call was given neither.
    w.ctCallDetails->setRowData(w.ctCallDetails->AddRow("09/01/2023;10:00;Anna;Call"), QString::number(call));
    w.ctCallDetails->setSelectedRow(0);
    {
        MsgBoxScript boxes({vb::vbYes});
        w.ProcessDelete(false);
        EXPECT_EQ(boxes.last().title, "Delete Call");
        EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete the following call?\r\n\r\nSubject: Call\r\n"
                                       "on 09/01/2023 at 10:00");
    }
    w.tabPages->setCurrentPage(4);
    w.ctRequestDetails->ClearRows();
    w.ctRequestDetails->setRowData(w.ctRequestDetails->AddRow("09/01/2023;11:00;Request"), QString::number(request));
    w.ctRequestDetails->setSelectedRow(0);
    {
        MsgBoxScript boxes({vb::vbYes});
        w.ProcessDelete(false);
        EXPECT_EQ(boxes.last().title, "Delete Request");
    }
    w.tabPages->setCurrentPage(6);
    w.ctSales->setRowData(w.ctSales->AddRow("05/03/2024;10.00;S1"), "A1-s2");
    w.ctSales->setSelectedRow(0);
    // Names the sales list as the control last used, as it would be after a click in it.
    w.ctlPreviousControl = w.ctSales;
    {
        MsgBoxScript boxes;
        w.ProcessDelete(false);
        // A single box means the refusal comes at once, with no question before it.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "You cannot delete sale details while running disconnected from the network");
    }
    w.tabPages->setCurrentPage(3);
    {
        MsgBoxScript boxes;
        w.ProcessDelete(false);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Not Allowed");
    }
    w.tabPages->setCurrentPage(1);
    // Page 1 shows the company and its contacts, so the control last used matters here: the name
    // box stands for the company, the contact list for a contact.
    w.ctlPreviousControl = w.txtFields[1];
    {
        // Sales cannot be deleted by themselves offline, but they still go with their company,
        // after the same two questions as on the ordinary data.
        MsgBoxScript boxes({vb::vbYes, vb::vbYes});
        w.ProcessDelete(false);
        EXPECT_EQ(boxes.count(), 2);
    }
    // The entries stand in the order of the deletions. The contacts and sales that went with the
    // company get no entries of their own, and the two refused deletions leave none.
    EXPECT_EQ(journal(*this), (QStringList{"Calls|CallId|" + QString::number(call),
                                           "Requests|RequestId|" + QString::number(request),
                                           "Company|CompanyId|" + QString::number(acme)}));
    EXPECT_EQ(rowsOf(*this, acme), 0);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(keep));
}

TEST_F(Removal, NoToACallRequestOrSaleQuestionDeletesNothing)
{
    const long acme = fullCompany(*this, "Acme", "A1");
    frmCompanies& w = load();
    adodb::Connection cn = connect();
    const QString call = cn.openRecordset("SELECT CallId FROM Calls", adodb::LockType::ReadOnly).fields("CallId").value().toString();
    // The removals are called directly here, without a page switch, so each only needs a selected
    // row in its list.
    w.ctCallDetails->setRowData(w.ctCallDetails->AddRow("09/01/2023;10:00;Anna;Call"), call);
    w.ctCallDetails->setSelectedRow(0);
    w.ctSales->setRowData(w.ctSales->AddRow("05/03/2024;10.00;S1"), "A1-s2");
    w.ctSales->setSelectedRow(0);
    // Each function asks its question and, on No, confirms with a second box under the same title.
    for (void (*remove)() : {&qv::RemoveCall, &qv::RemoveSale}) {
        MsgBoxScript boxes({vb::vbNo});
        remove();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().prompt, "Cancelled");
        EXPECT_EQ(boxes.last().title, boxes.shown()[0].title);
    }
    // Counted once after both refusals: the six rows of the company must all be there.
    EXPECT_EQ(rowsOf(*this, acme), 6);
}

TEST_F(Removal, AMailShotIsDeletedThroughTheDialogsAndTheTagIsClearedAfter)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    for (bool all : {false, true}) {
        // The dialogs are modal and hold up the call that opens them, so what to do in each is
        // laid down before the removal starts.
        ModalScript dialogs;
        dialogs.expect("frmDeleteMailShotOptions", [all](QDialog& d) {
            d.findChild<QRadioButton*>(all ? "optAll" : "optSingle")->setChecked(true);
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
        // The choice of all mail shots opens a second dialog. It is cancelled, so this pass ends
        // without a message.
        if (all)
            dialogs.expect("frmDeleteMailShots", [](QDialog& d) { d.findChild<QPushButton*>("cmdCancel")->click(); });
        MsgBoxScript boxes;
        qv::RemoveMailShot();
        // Nothing pending means that each expected dialog did open.
        EXPECT_EQ(dialogs.pending(), 0);
        // With no mail shot selected, this company's choice deletes nothing and says so.
        EXPECT_EQ(boxes.count(), all ? 0 : 1);
        // The tag must be empty after either way out, the message as well as the cancelled dialog.
        EXPECT_TRUE(w.Tag.isEmpty());
    }
}

using RemovalOnBackEnds = RecordBackendTest;

TEST_P(RemovalOnBackEnds, ACompanyTheBackEndRefusesToDeleteKeepsItsSales)
{
    const long acme = fullCompany(*this, "Acme", "A1");
    // The two back ends word a refusing trigger differently, but both fail the deletion of the
    // company row with the same text, which is looked for in the message below.
    if (onServer())
        exec("CREATE TRIGGER KeepCompanies BEFORE DELETE ON Company FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Companies are kept'");
    else
        exec("CREATE TRIGGER KeepCompanies BEFORE DELETE ON Company BEGIN SELECT RAISE(ABORT, 'Companies are kept'); END");
    frmCompanies& w = load();
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    qv::RemoveCompany(false);
    // Both questions are answered Yes, so the third box is the error itself.
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_TRUE(boxes.last().prompt.startsWith("Error "));
    EXPECT_TRUE(boxes.last().prompt.contains("Companies are kept"));
    EXPECT_TRUE(boxes.last().prompt.endsWith(") in procedure RemoveCompany of Form frmCompanies"));
    // The refusal concerns only the company row, yet its contacts, calls, requests and sales must
    // be kept too: the removal is done whole or not at all.
    EXPECT_EQ(rowsOf(*this, acme), 6);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(acme));
    // The page must stay on the company as well, since it is still stored.
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 1");
}

// The trigger test needs both back ends, because each has its own way of refusing and of undoing
// what was begun.
INSTANTIATE_TEST_SUITE_P(BackEnds, RemovalOnBackEnds, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
