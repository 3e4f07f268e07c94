// The calls, mail-shot, requests and sales lists of the main window.
#include "mainwindowenv.h"

#include "mainwindow/activitylists.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace qvtest;

namespace {

// Gives every test two companies with the same kinds of rows, so that an action on Acme, the
// company the window opens on, can be shown to leave Other's rows alone. The tests drive the
// window through its controls and signals, then check the tables through a connection of their
// own.
class ActivityLists : public MainWindowEnv {
protected:
    long acme = 0, other = 0;

    // Opens a new connection at each call, so a check reads what is stored in the tables and not
    // what the window's controls hold.
    adodb::Connection connect() const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        return cn;
    }
    void exec(const QString& sql, const QVariantList& params = {}) const { connect().execute(sql, params); }
    // Returns the first field of the first row, or an invalid QVariant when the query finds none.
    // An invalid value converts to 0 or to empty text, so a query here should name a row that is
    // known to exist.
    QVariant value(const QString& sql, const QVariantList& params = {}) const
    {
        // Kept as a named local so that the connection outlives the recordset, which is read on
        // the next lines and destroyed first.
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.eof() ? QVariant() : rs.fields(0).value();
    }
    int count(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        return cn.openRecordset(sql, adodb::LockType::ReadOnly, params).recordCount();
    }
    // The base class goes first: addCompany and exec work on the database behind gstrConnection.
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        acme = addCompany("Acme", "A1");
        other = addCompany("Other", "O1");
        // Each company gets one call already actioned (-1) and one still open (0), so deleting the
        // actioned ones leaves exactly one row in its calls list.
        for (long company : {acme, other})
            exec("INSERT INTO Calls (CompanyId, CallDate, Subject, Actioned, Inbound) VALUES "
                 "(?, '2024-01-01', 'Done', -1, '0'), (?, '2024-01-02', 'Open', 0, '0')",
                 {qlonglong(company), qlonglong(company)});
        // One request for each company, already actioned: deleting the actioned ones empties that
        // list, which the tests of the Delete tool depend on.
        exec("INSERT INTO Requests (CompanyId, Date, Subject, Actioned) VALUES (?, '2024-01-01', 'R', -1), (?, '2024-01-01', 'R', -1)",
             {qlonglong(acme), qlonglong(other)});
    }
};

// Emits CheckClick as the grid would, with the row, the column and the new state. After each tick
// the test checks the stored field, and then that the refilled list still has the same call in row
// 0 with the tick showing.
TEST_F(ActivityLists, TicksWriteTheFlagsWithAStampAndRefill)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(2);
    vb::GridList& calls = *w.ctCallDetails;
    ASSERT_EQ(calls.RowCount(), 2);
    // The call's id is kept because the list is refilled after each tick; the later queries must
    // follow the record, not the row.
    const QString open = calls.RowData(0);
    // Taken before the first tick, so that a DTG at or after it can only come from the ticks
    // below.
    const QDateTime before = vb::Now();
    const struct {
        int column;
        int state;
        const char* field;
        // Columns count from 1, so 5 and 6 are the last two of the six. Inbound is stored as the
        // text "1" or "0" and Actioned as -1 or 0; comparing both as text lets one check serve the
        // two types, a ticked Actioned reading "-1".
        QVariant stored;
    } cases[] = {{5, 1, "Inbound", "1"}, {5, 0, "Inbound", "0"}, {6, 1, "Actioned", -1}, {6, 0, "Actioned", 0}};
    for (const auto& c : cases) {
        emit calls.CheckClick(0, c.column, c.state);
        EXPECT_EQ(value(QString("SELECT %1 FROM Calls WHERE CallId = ?").arg(c.field), {open.toLongLong()}).toString(),
                  c.stored.toString());
        EXPECT_EQ(calls.RowData(0), open);
        EXPECT_EQ(calls.CheckState(0, c.column), c.state);
    }
    EXPECT_GE(value("SELECT DTG FROM Calls WHERE CallId = ?", {open.toLongLong()}).toDateTime(), before);

    w.tabPages->setCurrentPage(4);
    vb::GridList& requests = *w.ctRequestDetails;
    // SetUp stored this request as actioned, so clearing the tick is a real change from -1 to 0.
    emit requests.CheckClick(0, 4, 0);
    EXPECT_EQ(value("SELECT Actioned FROM Requests WHERE RequestId = ?", {requests.RowData(0).toLongLong()}).toInt(), 0);
    EXPECT_EQ(requests.CheckState(0, 4), 0);
}

// A double click on a row opens its dialog with the record's key in the Tag property; row -1, a
// click on no row, opens the same dialog with an empty Tag for a new record.
TEST_F(ActivityLists, DoubleClicksOpenTheRecordDialogsAndRefill)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(2);
    QStringList shown;
    ModalScript dialogs;
    // Notes which dialog came up and for which record, then cancels, so that no dialog changes the
    // rows the later steps count on.
    const auto record = [&](QDialog& d) {
        shown << d.objectName() + ":" + d.property("Tag").toString();
        d.findChild<QPushButton*>("cmdCancel")->click();
    };
    w.lstUser->clear();
    w.lstUser->addItems({"All Users", "Anna"});
    exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate) VALUES ('A1-s1', ?, '2024-05-01')", {qlonglong(acme)});
    // Queued in the order of the five double clicks below: two calls, one request, two sales.
    for (const char* name : {"frmNewCall", "frmNewCall", "frmNewRequest", "frmNewSales", "frmNewSales"})
        dialogs.expect(name, record);
    emit w.ctCallDetails->ItemDblClick(1);
    emit w.ctCallDetails->ItemDblClick(-1);
    w.tabPages->setCurrentPage(4);
    emit w.ctRequestDetails->ItemDblClick(-1);
    // The row is put in by hand, but its key is that of the sale inserted above, so the dialog has
    // a record to load.
    w.ctSales->setRowData(w.ctSales->AddRow("1 May;10.00;S;Anna"), "A1-s1");
    emit w.ctSales->ItemDblClick(0);
    // The label above the sales list acts like a click on no row: the dialog opens with an empty
    // Tag.
    QTest::mouseDClick(w.lblSale, Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{"frmNewCall:" + w.ctCallDetails->RowData(1), "frmNewCall:", "frmNewRequest:",
                                  "frmNewSales:A1-s1", "frmNewSales:"}));
    // The refill after each dialog replaces the rows; had it added to them, there would be more
    // than Acme's two calls.
    EXPECT_EQ(w.ctCallDetails->RowCount(), 2);
}

// The end of the campaign key chooses the dialog, and case counts: "123-f" opens frmNewMail, while
// "124-F" and "123-c" open frmMailingCampaign. The whole row data, key and mail id joined by
// "#@#@#", reaches the dialog as its Tag.
TEST_F(ActivityLists, MailShotRowsOpenTheirDialogByTheCampaignKey)
{
    frmCompanies& w = load();
    // Clears the list first, so that the new row is row 0 even after a closed dialog has refilled
    // the list.
    const auto row = [&](const QString& data) {
        w.ctMailShots->ClearRows();
        w.ctMailShots->setRowData(w.ctMailShots->AddRow("1 May;Letter"), data);
    };
    QStringList shown;
    ModalScript dialogs;
    // Each key gets a campaign and a mailing of Acme's, which gives the dialogs their records and
    // the final refill its three rows.
    for (const auto& [key, mailId] : {std::pair{"123-f", 7}, {"124-F", 8}, {"123-c", 9}}) {
        exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate) VALUES (?, 'Letter', '2024-05-01')", {QString(key)});
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)",
             {mailId, qlonglong(acme), QString(key)});
    }
    for (const char* name : {"frmNewMail", "frmMailingCampaign", "frmMailingCampaign"})
        dialogs.expect(name, [&](QDialog& d) {
            shown << d.property("Tag").toString();
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
    for (const char* data : {"123-f#@#@#7", "124-F#@#@#8", "123-c#@#@#9"}) {
        row(data);
        emit w.ctMailShots->ItemDblClick(0);
    }
    EXPECT_EQ(shown, (QStringList{"123-f#@#@#7", "124-F#@#@#8", "123-c#@#@#9"}));
    // A row is present, yet the click below names row -1: the message depends on the row clicked,
    // not on the list being empty.
    row("1-f#@#@#1");
    MsgBoxScript boxes;
    emit w.ctMailShots->ItemDblClick(-1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Action Not Possible");
    EXPECT_EQ(boxes.last().prompt,
              "You need to select an entry to edit it. If you want to add new mailing\r\ndetails then you cannot add "
              "them in this way. You will be prompted to\r\ndo so when you either export data, print address labels, "
              "or prepare an\r\nemail address list.");
    // The list held only the one row added by hand, so three rows show that it is refilled even
    // when no dialog opens.
    EXPECT_EQ(w.ctMailShots->RowCount(), 3);   // refilled from the company's mail shots
}

// Both clicks are on row -1, which online would open a new sale or show "Action Not Possible".
// Getting the offline message instead shows that this check comes before the one on the row.
TEST_F(ActivityLists, OnTheOfflineCopySalesAndMailShotsAreRefused)
{
    // Set before the window loads, so that it starts on the offline copy.
    qv::gstrDataExt = ".ofl";
    frmCompanies& w = load();
    MsgBoxScript boxes;
    emit w.ctSales->ItemDblClick(-1);
    emit w.ctMailShots->ItemDblClick(-1);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, "You cannot add or edit sale details while running disconnected from the network");
    EXPECT_EQ(boxes.shown()[1].prompt, "You cannot add or edit mail shot details while running disconnected from the network");
    EXPECT_EQ(boxes.last().title, "Not Allowed");
}

TEST_F(ActivityLists, DeleteActionedTakesOnlyThisCompanysRowsWithTheirJournal)
{
    // The offline copy is used because the test also checks the deletion's entry in OfflineDel.
    qv::gstrDataExt = ".ofl";
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(2);
    // No and Cancel must both leave the data alone: one question, no completion message, and all
    // four calls still stored.
    for (int answer : {vb::vbNo, vb::vbCancel}) {
        MsgBoxScript boxes({answer});
        w.cmdCallsDeleteActioned->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirmation Required");
        EXPECT_EQ(boxes.last().prompt, "This deletes all call details marked Actioned for this record. You will not be "
                                       "able to undo this action. Are you sure?");
    }
    EXPECT_EQ(count("SELECT * FROM Calls"), 4);
    // Read before the deletion, since afterwards the row is gone and its id could not be matched
    // with the journal.
    const QString done = value("SELECT CallId FROM Calls WHERE CompanyId = ? AND Actioned <> 0", {qlonglong(acme)}).toString();
    {
        MsgBoxScript boxes({vb::vbYes});
        w.cmdCallsDeleteActioned->click();
        // The question and the completion message; only the first needs the scripted Yes.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, "Deletion Complete");
        EXPECT_EQ(boxes.last().prompt, "All calls marked Actioned have been deleted");
    }
    // Acme goes from two calls to its open one, while Other keeps both, its actioned call
    // included.
    EXPECT_EQ(count("SELECT * FROM Calls WHERE CompanyId = ?", {qlonglong(acme)}), 1);
    EXPECT_EQ(count("SELECT * FROM Calls WHERE CompanyId = ?", {qlonglong(other)}), 2);
    EXPECT_EQ(count("SELECT * FROM OfflineDel WHERE \"Table\" = 'Calls' AND RecordId = ?", {done}), 1);
    EXPECT_EQ(w.ctCallDetails->RowCount(), 1);
    // One call is left in the list, so there is still something to delete and the tool stays on.
    EXPECT_TRUE(w.tool("AStandard", "miBDelete").isEnabled());

    // The requests list empties: the Delete tool goes off.
    w.tabPages->setCurrentPage(4);
    MsgBoxScript boxes({vb::vbYes});
    w.cmdRQSDeleteActioned->click();
    EXPECT_EQ(boxes.shown()[0].prompt, "This delete all request details marked Actioned for this record. You will not "
                                       "be able to undo this action. Are you sure?");
    EXPECT_EQ(boxes.last().prompt, "All requests marked Actioned have been deleted");
    // The request left is Other's; Acme's only one has gone, which empties the list on the page.
    EXPECT_EQ(count("SELECT * FROM Requests"), 1);
    EXPECT_EQ(w.ctRequestDetails->RowCount(), 0);
    EXPECT_FALSE(w.tool("AStandard", "miBDelete").isEnabled());
}

// A delete button that empties its list switches the Delete tool off; the tool comes back
// as soon as the window shows something to delete again: another page, another company, or
// a row in the emptied list.
TEST_F(ActivityLists, TheDeleteToolComesBackWithSomethingToDelete)
{
    frmCompanies& w = load();
    QAction& del = *w.tool("AStandard", "miBDelete").action();
    // Brings the window to the state each case starts from: the requests page, an empty list and
    // the Delete tool off. It also works when the list is already empty, as on the second call for
    // Acme. A failed ASSERT here leaves only the lambda, not the test.
    const auto emptyRequests = [&] {
        w.tabPages->setCurrentPage(4);
        MsgBoxScript boxes({vb::vbYes});
        w.cmdRQSDeleteActioned->click();
        ASSERT_EQ(w.ctRequestDetails->RowCount(), 0);
        ASSERT_FALSE(del.isEnabled());
    };

    emptyRequests();
    w.tabPages->setCurrentPage(2);
    EXPECT_TRUE(del.isEnabled()) << "another page";
    {
        // And it deletes there: the selected call goes after its question.
        w.ctCallDetails->setSelectedRow(0);
        w.ctCallDetails->setFocus();
        MsgBoxScript boxes({vb::vbYes});
        del.trigger();
        EXPECT_GE(boxes.count(), 1);
        // Acme had two calls, and only the selected one goes.
        EXPECT_EQ(count("SELECT * FROM Calls WHERE CompanyId = ?", {qlonglong(acme)}), 1);
    }

    emptyRequests();
    w.cmdNavigate[2]->click();
    ASSERT_EQ(currentCompany(w), "Other");
    EXPECT_TRUE(del.isEnabled()) << "another company";

    // The window is on Other now, so this takes Other's own request and leaves the list empty for
    // the insert below.
    emptyRequests();
    // Written straight to the table, so the window learns of the row only through Refresh.
    exec("INSERT INTO Requests (CompanyId, Date, Subject, Actioned) VALUES (?, '2024-02-01', 'New', 0)",
         {qlonglong(other)});
    w.tool("AStandard", "miBRefresh").action()->trigger();
    ASSERT_EQ(w.ctRequestDetails->RowCount(), 1);
    EXPECT_TRUE(del.isEnabled()) << "a row in the list";
}

// The calls list's headings, as the main window shows them with the default terms.
TEST_F(ActivityLists, TheCallsListHeadings)
{
    frmCompanies& w = load();
    const QStringList headings{"Date", "Time", "Who handled call", "Subject", "Outbound?", "Actioned"};
    ASSERT_EQ(w.ctCallDetails->columnCount(), int(headings.size()));
    // Columns count from 1 and the string list from 0: column 5 is compared with headings[4],
    // "Outbound?".
    for (int c = 1; c <= headings.size(); ++c)
        EXPECT_EQ(w.ctCallDetails->ColumnHeading(c), headings[c - 1]) << c;
}

TEST_F(ActivityLists, TheNotesBoxesStoreTheirSettingAndShowOrHideTheNotes)
{
    // The notes must be stored before the list is filled, so that its rows have a detail to
    // expand.
    exec("UPDATE Calls SET Notes = 'Said yes'");
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(2);
    const struct {
        QCheckBox* box;
        const char* setting;
        // The call and request settings are stored the other way round from their boxes, "0" when
        // ticked, while SaleComment stores "1" when ticked.
        QString ticked, cleared;
    } cases[] = {{w.chkShowCallDetailExtras, "ShowCallExtras", "0", "1"},
                 {w.chkShowRequestDetailExtras, "ShowRequestExtras", "0", "1"},
                 {w.chkSale, "SaleComment", "1", "0"}};
    for (const auto& c : cases) {
        c.box->setChecked(true);
        EXPECT_EQ(user(c.setting), c.ticked) << c.setting;
        c.box->setChecked(false);
        EXPECT_EQ(user(c.setting), c.cleared) << c.setting;
    }
    // Beyond the stored setting, the box acts at once on the rows already shown.
    w.chkShowCallDetailExtras->setChecked(true);
    EXPECT_TRUE(w.ctCallDetails->DetailExpanded(0));
    w.chkShowCallDetailExtras->setChecked(false);
    EXPECT_FALSE(w.ctCallDetails->DetailExpanded(0));
}

// Each click moves to the next of three states, and the label names the one in force: date,
// ascending amount, descending amount, then date again.
TEST_F(ActivityLists, TheSortButtonCyclesAmountUpAmountDownAndDate)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(6);
    vb::GridList& sales = *w.ctSales;
    // Each row's key is its last letter, so that order() can spell the list from top to bottom.
    // The amounts are picked to tell numbers from text: as text "1,250.00" would come before
    // "99.50".
    for (const char* row : {"3 May;980.00;A", "2 May;1,250.00;B", "1 May;99.50;C"})
        sales.setRowData(sales.AddRow(row), QString(row).right(1));
    const auto order = [&] {
        QString keys;
        for (int r = 0; r < sales.RowCount(); ++r)
            keys += sales.RowData(r);
        return keys;
    };
    EXPECT_EQ(w.lblSort->text(), "Sorted by date");
    w.cmdSort->click();
    // By value: C 99.50, A 980.00, B 1,250.00.
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(w.lblSort->text(), "Sorted by ascending amount");
    w.cmdSort->click();
    EXPECT_EQ(order(), "BAC");
    EXPECT_EQ(w.lblSort->text(), "Sorted by descending amount");
    // A sale added while the amount order holds takes its place.
    sales.setRowData(sales.AddRow("4 May;500.00;D"), "D");
    // D's 500.00 falls between A's 980.00 and C's 99.50, so it goes in third and not at the end.
    EXPECT_EQ(order(), "BADC");
    w.cmdSort->click();
    EXPECT_EQ(w.lblSort->text(), "Sorted by date");
    // Back in date order, no column is left as the sort column.
    EXPECT_EQ(sales.SortColumn(), 0);
}

} // namespace
