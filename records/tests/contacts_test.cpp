// The current company's contacts, calls and requests lists; the main-contact tick, removing
// a contact and the tidy of contacts without a company.
#include "recordenv.h"

#include "testsupport/failingreads.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

#include <chrono>

using namespace qvtest;

namespace {

// Adds a row of any columns to a table and returns its key.
long insert(const RecordEnv& env, const QString& table, const QString& key, const QVariantMap& values)
{
    // There is one "?" per column. QVariantMap gives both keys() and values() in ascending key
    // order, so the nth mark is bound to the value of the nth column named.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << "?";
    adodb::Connection cn = env.connect();
    cn.execute("INSERT INTO " + table + " (" + values.keys().join(", ") + ") VALUES (" + marks.join(", ") + ")",
               values.values());
    // The new key is read back as the highest one in the table, which is right only while keys
    // grow with each insert and no other row is added between the two statements.
    return long(cn.openRecordset("SELECT MAX(" + key + ") AS Id FROM " + table, adodb::LockType::ReadOnly)
                    .fields("Id")
                    .value()
                    .toLongLong());
}

// The map is taken by value, so setting CompanyId leaves the caller's copy alone. A CompanyId
// already in the map is overwritten.
long contact(const RecordEnv& env, long company, QVariantMap values)
{
    values["CompanyId"] = qlonglong(company);
    return insert(env, "CompanyContacts", "ContactId", values);
}

// Grid columns count from 1 and rows from 0. Empty cells still get their separator, so a row of
// seven columns always gives six semicolons and a shifted cell shows up in the comparison.
QString rowText(const vb::GridList& list, int row)
{
    QStringList cells;
    for (int c = 1; c <= list.columnCount(); ++c)
        cells << list.CellText(row, c);
    return cells.join(";");
}

// Reads what is stored, over a connection of its own, rather than what the form holds. A missing
// row gives an invalid QVariant and an empty column a null one; isNull() is true for both, so
// tests for a deleted contact must ask isValid().
QVariant contactValue(const RecordEnv& env, long id, const QString& column)
{
    adodb::Connection cn = env.connect();
    adodb::Recordset rs = cn.openRecordset("SELECT * FROM CompanyContacts WHERE ContactId = ?", adodb::LockType::ReadOnly,
                                           {qlonglong(id)});
    return rs.eof() ? QVariant() : rs.fields(column).value();
}

// Long text without any line break, used to show that length alone adds to the height of a detail.
const QString notes260 = QString(260, 'n');

using ListFillers = RecordTest;

// Each case pairs a stored contact with the row it must give. The cases have to stay in last name
// order, because row i of the list is compared with case i.
TEST_F(ListFillers, ContactRowsCarryTheirCellsTickDataTextAndDetail)
{
    const long acme = addCompany("Acme", "A1");
    struct Case {
        QVariantMap values;
        // Column 1 holds the tick and has no text, so each string starts with a semicolon. "Dr
        // Able" has two spaces because the missing first name still leaves its gap after a title,
        // while "Bea Bell" without a title gets no leading space.
        QString cells;      // columns 1 to 7
        int tick;
        // Row data is the contact's key, "#@#@#" and the e-mail address. Without an address it
        // ends at the separator.
        QString address;    // after the separator
        QString detail;
        // Heights are 15 plus 13 for each further line. The notes "one\r\ntwo" have one break and
        // give 28. Case three gives 67, which is 15 + 13 * 4, though its text has only two breaks;
        // the 260 characters of notes must add the rest.
        int height;         // 0: no detail
    } cases[] = {
        {{{"Title", "Dr"}, {"LastName", "Able"}, {"MainContact", -1}, {"JobTitle", "Boss"}, {"BusinessPhone", "01"},
          {"FaxNo", "02"}, {"MobilePhone", "03"}, {"HomePhone", "04"}},
         ";Dr  Able;Boss;01;02;03;04", 1, "", "", 0},
        {{{"FirstName", "Bea"}, {"LastName", "Bell"}, {"EMailName", "bea@x.org"}, {"NextCallComment", "ring back"}},
         ";Bea Bell;;;;;", 0, "bea@x.org", "bea@x.orgring back", 15 + 13 * 0},
        {{{"FirstName", "Cy"}, {"LastName", "Cole"}, {"EMailName", "cy@x.org"}, {"NextCallDate", QDate(2025, 3, 4)},
          {"Who", "Anna"}, {"NextCallComment", "quote"}, {"Notes", notes260}, {"MainContact", 0}},
         ";Cy Cole;;;;;", 0, "cy@x.org",
         "cy@x.org\rNext call due by Anna on: " + QLocale().toString(QDate(2025, 3, 4), "d MMMM yyyy") + ". quote\rNotes: "
             + notes260,
         67},
        {{{"FirstName", "Di"}, {"LastName", "Dunn"}, {"Notes", "one\r\ntwo"}}, ";Di Dunn;;;;;", 0, "", "Notes: one\r\ntwo",
         15 + 13 * 1},
        {{{"FirstName", "Ed"}, {"LastName", "Eve"}, {"EMailName", "ed@x.org"}}, ";Ed Eve;;;;;", 0, "ed@x.org", "ed@x.org", 15},
    };
    // The loop runs from the last case to the first and prepends each key, so keys[i] still
    // belongs to cases[i].
    QList<long> keys;
    // Stored out of order: the list reads them by last name.
    for (int i = int(std::size(cases)) - 1; i >= 0; --i)
        keys.prepend(contact(*this, acme, cases[i].values));
    // Aardvark would sort before every other name here, so a fill that forgot to filter by company
    // would put it in row 0.
    contact(*this, addCompany("Other", "O1"), {{"LastName", "Aardvark"}});

    frmCompanies& w = load();
    w.chkShowContactExtras->setChecked(true);
    // load() has already filled the list for the company shown. The row count below therefore also
    // checks that a second fill replaces the rows instead of adding to them.
    qv::SelectContactsData();
    const vb::GridList& list = *w.ctContacts;
    ASSERT_EQ(list.RowCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rowText(list, i), cases[i].cells);
        EXPECT_EQ(list.CheckState(i, 1), cases[i].tick);
        EXPECT_EQ(list.RowData(i), QString::number(keys[i]) + "#@#@#" + cases[i].address);
        EXPECT_EQ(list.DetailText(i), cases[i].detail);
        if (cases[i].height)
            EXPECT_EQ(list.DetailHeight(i), cases[i].height);
        // The first contact has no detail text, yet its row must count as expanded like the
        // others.
        EXPECT_TRUE(list.DetailExpanded(i));
    }
    EXPECT_EQ(list.ListFont().pointSize(), 9);

    // Clearing the box collapses every row without reading again.
    exec("DELETE FROM CompanyContacts");
    w.chkShowContactExtras->setChecked(false);
    // The table is empty by now, so a fresh read would leave no rows. The unchanged count is the
    // proof that only the display changed.
    ASSERT_EQ(list.RowCount(), int(std::size(cases)));
    for (int i = 0; i < list.RowCount(); ++i)
        EXPECT_FALSE(list.DetailExpanded(i));
}

TEST_F(ListFillers, CallsAndRequestsAreNewestFirstWithTheirTicksAndNotes)
{
    const long acme = addCompany("Acme", "A1");
    const QDate day(2024, 5, 6);
    // All calls share one day, so the time alone decides their order.
    const auto call = [&](QTime time, QVariantMap more) {
        more["CompanyId"] = qlonglong(acme);
        more["CallDate"] = QDateTime(day, QTime(0, 0));
        // Date and time are stored in separate columns. 30 December 1899 is day zero of OLE
        // Automation dates, so a value on that day stands for a bare time.
        more["CallTime"] = QDateTime(QDate(1899, 12, 30), time);
        return insert(*this, "Calls", "CallId", more);
    };
    const long early = call(QTime(9, 5), {{"Subject", "First"}, {"Inbound", "1"}, {"Actioned", -1}, {"Who", "Bob"}});
    // Three runs of 32 characters and two breaks of two make 100 characters. The two breaks give
    // the height expected below: 15 + 13 * 2 = 41.
    const QString hundred = QString(32, 'a') + "\r\n" + QString(32, 'b') + "\r\n" + QString(32, 'c');
    const long late = call(QTime(14, 30), {{"Subject", "Second"}, {"Inbound", "0"}, {"Notes", hundred}});
    // Here Who is an empty string, while the 14:30 call leaves the column out altogether. Both
    // must be shown as "Unknown".
    const long none = call(QTime(11, 0), {{"Notes", ""}, {"Who", ""}});
    const long req = insert(*this, "Requests", "RequestId",
                            {{"CompanyId", qlonglong(acme)}, {"Date", QDateTime(day, QTime())},
                             {"Time", QDateTime(QDate(1899, 12, 30), QTime(8, 0))}, {"Subject", "Brochure"},
                             {"Actioned", -1}, {"Notes", "Send it"}});

    frmCompanies& w = load();
    // With the box cleared the detail texts and heights are still loaded, and only the expansion
    // is off, as the checks on row 0 show.
    w.chkShowCallDetailExtras->setChecked(false);
    qv::ShowCallsData();
    qv::ShowRequestsData();
    const vb::GridList& calls = *w.ctCallDetails;
    const QString date = QLocale().toString(day, "d MMMM yyyy");
    ASSERT_EQ(calls.RowCount(), 3);
    // The last two cells are the tick columns 5 and 6. They have no text, so their state is
    // compared separately.
    EXPECT_EQ(rowText(calls, 0), date + ";14:30;Unknown;Second;;");
    EXPECT_EQ(rowText(calls, 1), date + ";11:00;Unknown;;;");
    EXPECT_EQ(rowText(calls, 2), date + ";09:05;Bob;First;;");
    EXPECT_EQ((QStringList{calls.RowData(0), calls.RowData(1), calls.RowData(2)}),
              (QStringList{QString::number(late), QString::number(none), QString::number(early)}));
    // Inbound is given as the text "1" or "0" and Actioned as -1 or left out. The list turns both
    // forms into 1 or 0.
    EXPECT_EQ((QList<int>{calls.CheckState(0, 5), calls.CheckState(0, 6), calls.CheckState(2, 5), calls.CheckState(2, 6)}),
              (QList<int>{0, 0, 1, 1}));
    EXPECT_EQ(calls.DetailText(0), hundred);
    EXPECT_EQ(calls.DetailHeight(0), 41);
    EXPECT_TRUE(calls.DetailText(1).isEmpty());
    EXPECT_FALSE(calls.DetailExpanded(0));

    const vb::GridList& requests = *w.ctRequestDetails;
    ASSERT_EQ(requests.RowCount(), 1);
    EXPECT_EQ(rowText(requests, 0), date + ";08:00;Brochure;");
    // Requests have no column for a person, so their Actioned tick stands in column 4.
    EXPECT_EQ(requests.CheckState(0, 4), 1);
    EXPECT_EQ(requests.RowData(0), QString::number(req));
    EXPECT_EQ(requests.DetailText(0), "Send it");
}

TEST_F(ListFillers, WithoutACompanyTheContactsStayAndTheCallsAndRequestsEmpty)
{
    frmCompanies& w = load();
    ASSERT_TRUE(w.txtCompanyId->text().isEmpty());
    // The rows are planted by hand, since an empty list could not tell a fill that clears from one
    // that does nothing. The contacts fill must leave its row, while the other two must remove
    // theirs.
    w.ctContacts->AddRow(";Kept");
    w.ctCallDetails->AddRow("x");
    w.ctRequestDetails->AddRow("y");
    MsgBoxScript boxes;
    qv::SelectContactsData();
    qv::ShowCallsData();
    qv::ShowRequestsData();
    EXPECT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_EQ(w.ctCallDetails->RowCount(), 0);
    EXPECT_EQ(w.ctRequestDetails->RowCount(), 0);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ListFillers, ADetailTooTallToSizeIsShownAtTheTallestHeightAndTheFillGoesOn)
{
    // The height is 15 + 13 * n up to a limit: 4 gives 67 and 2519 gives 32762. For 2520 the sum
    // would be 32775, which is over 32767, the largest signed 16-bit number, so that limit is
    // returned.
    EXPECT_EQ(qv::DetailHeight(4), 67);
    EXPECT_EQ(qv::DetailHeight(2519), 32762);
    EXPECT_EQ(qv::DetailHeight(2520), 32767);
    const long acme = addCompany("Acme", "A1");
    // 338,000 characters without a break push the height over the limit. "Long" sorts before
    // "Next", so the oversized row is filled first and the normal height of the second shows that
    // the fill went on.
    contact(*this, acme, {{"LastName", "Long"}, {"Notes", QString(2600 * 130, 'x')}});
    contact(*this, acme, {{"LastName", "Next"}, {"EMailName", "n@x.org"}});
    frmCompanies& w = load();
    MsgBoxScript boxes;
    qv::SelectContactsData();
    ASSERT_EQ(w.ctContacts->RowCount(), 2);
    EXPECT_EQ(w.ctContacts->DetailHeight(0), 32767);
    EXPECT_EQ(w.ctContacts->DetailHeight(1), 15);
    EXPECT_EQ(boxes.count(), 0);
}

// A failure while the list is filled: the table goes between two reads of rows.
TEST_F(ListFillers, AFailureEndsTheFillWithItsBoxAndTheRowsReadSoFar)
{
    const long acme = addCompany("Acme", "A1");
    // The count must be higher than the number of rows fetched by one read, or the fill would
    // finish without touching the table again. Names are padded to two digits, N00 to N39.
    for (int i = 0; i < 40; ++i)
        contact(*this, acme, {{"LastName", QString("N%1").arg(i, 2, 10, QChar('0'))}});
    frmCompanies& w = load();
    bool dropped = false;
    QObject::connect(w.ctContacts->model(), &QAbstractItemModel::rowsInserted, [&] {
        // The signal comes again for later rows, and a second rename would fail because the table
        // no longer has its old name.
        if (!dropped) {
            dropped = true;
            exec("ALTER TABLE CompanyContacts RENAME TO Gone");
        }
    });
    MsgBoxScript boxes;
    qv::SelectContactsData();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "SelectContactsData module");
    EXPECT_TRUE(boxes.last().prompt.contains("Gone") || boxes.last().prompt.contains("CompanyContacts"))
        << qPrintable(boxes.last().prompt);
    // Some rows but not all: what was read before the failure stays in the list, and nothing after
    // it is added.
    EXPECT_GT(w.ctContacts->RowCount(), 0);
    EXPECT_LT(w.ctContacts->RowCount(), 40);
}

// A read of the data file that fails for a moment while the calls list is filled (the Calls
// page opened) is told as such, and the program goes on: the list fills once the reads work.
TEST_F(ListFillers, AReadThatFailsAMomentIsToldAndTheProgramGoesOn)
{
    const long acme = addCompany("Ångström & Søn's", "A1");
    insert(*this, "Calls", "CallId",
           {{"CompanyId", qlonglong(acme)}, {"CallDate", QDateTime(QDate(2024, 5, 6), QTime(0, 0))}, {"Subject", "Łódź"}});
    FailingReads reads;
    // Every connection is opened through the failing reads, and none outlives them.
    adodb::releaseIdleConnections();
    // Locals are destroyed in reverse order, so this guard runs while the failing reads still
    // exist, also when an ASSERT leaves the test early. The form goes first and the idle
    // connections after it.
    const auto closeFirst = qScopeGuard([] {
        release();
        adodb::releaseIdleConnections();
    });
    frmCompanies& w = load();
    MsgBoxScript boxes;
    // The failure starts only after load(), so the form itself opens normally and the calls page
    // is the first thing to meet it.
    reads.failFor(std::chrono::seconds(2));
    EXPECT_NO_THROW(w.tabPages->setCurrentPage(2));
    // Zero ends the failure at once, so the rest of the test need not wait for what is left of the
    // two seconds.
    reads.failFor(std::chrono::milliseconds(0));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Data File Not Read");
    EXPECT_EQ(w.ctCallDetails->RowCount(), 0);

    // Opening the page is what fills the list, so it has to be left and opened again. The box
    // count staying at 1 shows that the second fill had no trouble.
    w.tabPages->setCurrentPage(1);
    w.tabPages->setCurrentPage(2);
    EXPECT_EQ(boxes.count(), 1);
    ASSERT_EQ(w.ctCallDetails->RowCount(), 1);
}

using Contacts = RecordTest;

TEST_F(Contacts, TheLastTickCannotBeRemovedAndOneOfTwoIsClearedAndStamped)
{
    const long acme = addCompany("Acme", "A1");
    // The table stores a tick as -1 and no tick as 0, while the grid uses 1 and 0.
    const long ann = contact(*this, acme, {{"LastName", "Ash"}, {"MainContact", -1}});
    const long bob = contact(*this, acme, {{"LastName", "Bell"}, {"MainContact", 0}});
    frmCompanies& w = load();
    vb::GridList& list = *w.ctContacts;

    {
        MsgBoxScript boxes;
        // A click by the user changes the tick first and signals afterwards, so the test does both
        // in that order. The handler has to put the tick back when it refuses.
        list.setCheckState(0, 1, 0);
        emit list.CheckClick(0, 1, 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Action Cancelled");
        EXPECT_EQ(boxes.last().prompt, "This is not possible. You need to have at least one person nominated as a main contact!");
        EXPECT_EQ(contactValue(*this, ann, "MainContact").toInt(), -1);
        // A refused change must not stamp the contact either.
        EXPECT_TRUE(contactValue(*this, ann, "DTG").isNull());
        EXPECT_EQ(list.CheckState(0, 1), 1);
    }
    // Ticking the second keeps the first; clearing the first then stores 0 and a stamp.
    emit list.CheckClick(1, 1, 1);
    EXPECT_EQ(contactValue(*this, bob, "MainContact").toInt(), -1);
    // Taken before the click, so the stamp can be equal to it but never earlier.
    const QDateTime before = vb::Now();
    list.setCheckState(0, 1, 0);
    emit list.CheckClick(0, 1, 0);
    EXPECT_EQ(contactValue(*this, ann, "MainContact").toInt(), 0);
    EXPECT_GE(contactValue(*this, ann, "DTG").toDateTime(), before);
    // The test only signalled the click on row 1 and never set its tick, so the 1 there must come
    // from the form.
    EXPECT_EQ((QList<int>{list.CheckState(0, 1), list.CheckState(1, 1)}), (QList<int>{0, 1}));
}

TEST_F(Contacts, ADoubleClickOpensTheContactOrANewOneAndNeedsACompany)
{
    frmCompanies& w = load();
    {
        MsgBoxScript boxes;
        // Row -1 stands for a double click that hit no contact, which asks for a new one. There is
        // no company for it to belong to yet.
        emit w.ctContacts->ItemDblClick(-1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "No Details Entered");
        EXPECT_EQ(boxes.last().prompt, "Enter some record or address details first");
    }
    w.mblnChangeFile = true;
    frmCompanies::unload();
    const long acme = addCompany("Acme", "A1");
    const long ann = contact(*this, acme, {{"LastName", "Ash"}});
    frmCompanies& again = load();
    QStringList tags;
    ModalScript dialogs;
    // Two dialogs are expected, one for each double click below. The Tag tells them apart: it
    // holds the contact's key for an existing one and is empty for a new one.
    for (int i = 0; i < 2; ++i)
        dialogs.expect("frmNewContact", [&](QDialog& d) {
            tags << d.property("Tag").toString();
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
    emit again.ctContacts->ItemDblClick(0);
    emit again.ctContacts->ItemDblClick(-1);
    EXPECT_EQ(tags, (QStringList{QString::number(ann), QString()}));
    // Cancelling the dialog for a new contact must not leave a row behind.
    EXPECT_EQ(again.ctContacts->RowCount(), 1);
}

TEST_F(Contacts, ARightClickNotesTheRowAndPopsUpTheContactMenu)
{
    const long acme = addCompany("Acme", "A1");
    contact(*this, acme, {{"LastName", "Ash"}});
    frmCompanies& w = load();
    emit w.ctContacts->ItemRightClick(0);
    EXPECT_EQ(w.mintContactsListPosition, 0);
    auto* menu = qobject_cast<QMenu*>(w.barMenu->band("miEMail").widget());
    ASSERT_TRUE(menu);
    // The menu is still open after the emit has returned, so it must be shown without waiting for
    // a choice. A blocking menu would hang the test here.
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    QFont big = w.ctContacts->ListFont();
    // The list keeps its own size: asking for 14 points must still leave 9.
    big.setPointSize(14);
    w.ctContacts->setListFont(big);
    EXPECT_EQ(w.ctContacts->ListFont().pointSize(), 9);
}

TEST_F(Contacts, DeleteWithoutARowOffersTheCompanyAndWithARowDeletesTheContact)
{
    const long acme = addCompany("Acme", "A1");
    const long ann = contact(*this, acme, {{"FirstName", "Ann"}, {"LastName", "Ash"}});
    const long bob = contact(*this, acme, {{"FirstName", "Bob"}, {"LastName", "Bell"}});
    frmCompanies& w = load();
    {
        MsgBoxScript boxes({vb::vbCancel});
        // With false the form asks before it deletes. With true it asks nothing, and without a
        // selected row it then does nothing at all, as the next block checks.
        w.RemoveContact(false);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Delete Record or a Contact");
        EXPECT_EQ(boxes.last().prompt, "Do you want to delete the whole record together with any contacts? If not you "
                                       "need to select a specific contact to delete first.");
        EXPECT_EQ(boxes.last().buttons, vb::vbQuestion | vb::vbOKCancel);
    }
    {
        MsgBoxScript none;
        w.RemoveContact(true);
        EXPECT_EQ(none.count(), 0);
    }
    // Rows follow the last names, so Ash is row 0 and Bell, the contact to delete, is row 1.
    w.ctContacts->setSelectedRow(1);
    {
        MsgBoxScript boxes({vb::vbNo});
        w.RemoveContact(false);
        EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete Bob Bell from Acme?");
        EXPECT_TRUE(contactValue(*this, bob, "LastName").isValid());
    }
    {
        MsgBoxScript boxes({vb::vbYes});
        w.RemoveContact(false);
        EXPECT_FALSE(contactValue(*this, bob, "LastName").isValid());
        EXPECT_EQ(w.ctContacts->RowCount(), 1);
    }
    // OK to the company offer leads to the company's own question.
    w.ctContacts->setSelectedRow(-1);
    // Answers are used up in order: OK accepts the offer to delete the company, then No declines
    // its confirmation. Ann must survive, since nothing may be deleted before the second answer.
    MsgBoxScript boxes({vb::vbOK, vb::vbNo});
    w.RemoveContact(false);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Confirm Delete");
    EXPECT_TRUE(contactValue(*this, ann, "LastName").isValid());
}

TEST_F(Contacts, OnTheOfflineCopyOnlyADeletionThatHappenedIsJournalled)
{
    qv::gstrDataExt = ".ofl";
    const long acme = addCompany("Acme", "A1");
    const long ann = contact(*this, acme, {{"LastName", "Ash"}});
    const long bob = contact(*this, acme, {{"LastName", "Bell"}});
    frmCompanies& w = load();
    // Bob goes on another connection: deleting him again is refused and leaves no entry.
    exec("DELETE FROM CompanyContacts WHERE ContactId = ?", {qlonglong(bob)});
    // The list was filled before the deletion, so row 1 still shows Bob although his record is
    // gone.
    w.ctContacts->setSelectedRow(1);
    {
        MsgBoxScript boxes;
        w.RemoveContact(true);
        ASSERT_EQ(boxes.count(), 1);
        // 3021 is the ADO error for having no current record. Only the start and end of the prompt
        // are compared, which leaves the description in brackets free.
        EXPECT_TRUE(boxes.last().prompt.startsWith("Error 3021 (")) << qPrintable(boxes.last().prompt);
        EXPECT_TRUE(boxes.last().prompt.endsWith(") in procedure RemoveContact of Form frmCompanies"));
        EXPECT_EQ(w.ctContacts->RowCount(), 2);
    }
    // The journal entry must depend on the deletion having worked. One written beforehand would
    // still be there after the error.
    EXPECT_EQ(count("SELECT * FROM OfflineDel"), 0);
    w.ctContacts->setSelectedRow(0);
    w.RemoveContact(true);
    EXPECT_FALSE(contactValue(*this, ann, "LastName").isValid());
    EXPECT_EQ(count("SELECT * FROM OfflineDel WHERE RecordId = ?", {QString::number(ann)}), 1);
    // One deletion takes the list from two rows to none: it is read again from the table, so Bob's
    // stale row goes as well.
    EXPECT_EQ(w.ctContacts->RowCount(), 0);
}

TEST_F(Contacts, TheTidyDeletesOnlyContactsWithoutACompany)
{
    const long acme = addCompany("Acme", "A1");
    contact(*this, acme, {{"LastName", "Kept"}});
    // Leaving out CompanyId stores contacts that belong to no company.
    exec("INSERT INTO CompanyContacts (LastName) VALUES ('Loose'), ('Stray')");
    MsgBoxScript boxes;
    qv::TidyContacts();
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 1);
    // A second run finds nothing to delete. That must not count as an error or touch the remaining
    // contact.
    qv::TidyContacts();
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 1);
    EXPECT_EQ(boxes.count(), 0);
}

} // namespace
