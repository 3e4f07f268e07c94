// The duplicate finder, the bulk delete of the companies the window offers, clearing every
// last-mailed date; a lost server connection while a list is filled.
#include "recordenv.h"

#include "testsupport/msgboxscript.h"

using namespace qvtest;

namespace {

// Tests the tools that work on many companies at once: finding duplicate names, deleting the
// companies listed, and clearing the last-mailed dates. Message boxes are answered from a script,
// then the tests compare the stored rows with what the window lists. listedNames reads the
// window's own recordset, so it shows the effect of the current search and sort order. The tests
// at the end need a server, because they depend on row locks and dropped sessions.
QStringList listedNames(frmCompanies& w)
{
    QStringList names;
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        names << rs.fields("Company").value().toString();
    // The walk moved the window's own cursor past the end, so it is put back on the first row
    // before the test goes on.
    rs.moveFirst();
    return names;
}

using FindDups = RecordTest;

TEST_F(FindDups, NoneOneAndThreeNamesWithTheirBoxesAndTheFilteredList)
{
    addCompany("Solo", "S1");
    // Two empty names and a null one: companies without a name do not count as duplicates of one
    // another.
    addCompany("", "E1");
    addCompany("", "E2");
    addCompany(QString(), "N1");
    frmCompanies& w = load();
    {
        // One answer for two boxes: the yes goes to the question, and the second box reports the
        // result.
        MsgBoxScript boxes({vb::vbYes});
        qv::FindDups();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].prompt, "This will find duplicate entries where \r\nthe company/mailing name is exactly "
                                           "the same.\r\nDo you wish to continue?");
        EXPECT_EQ(boxes.shown()[0].title, "Finding Duplicates");
        EXPECT_EQ(boxes.last().prompt, "There are no records that have the same record name.");
        EXPECT_EQ(boxes.last().title, "Finding Duplicates");
        EXPECT_FALSE(w.SearchActive());
    }
    addCompany("Acme", "A1");
    addCompany("Acme", "A2");
    {
        MsgBoxScript boxes({vb::vbYes});
        qv::FindDups();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, "Duplicates Found");
        // The number counts names, not rows: two companies called Acme make "1 record". Further
        // down, six rows under three names make "3 records".
        EXPECT_EQ(boxes.last().prompt,
                  "There appears to be 1 record with duplicated entries. The \r\nrecord entries will now be displayed. "
                  "Scroll through them and \r\ndecide if you need them or not.  Remember, if you do delete \r\na record "
                  "all the contacts and other data are deleted also.");
        EXPECT_EQ(listedNames(w), (QStringList{"Acme", "Acme"}));
    }
    // The apostrophes test that the name is matched whole; put unescaped into a quoted SQL text,
    // the first one would end it.
    addCompany("O'Neill's", "O1");
    addCompany("O'Neill's", "O2");
    addCompany("Zed", "Z1");
    addCompany("Zed", "Z2");
    // Gives the stored sort order a known value, so the check below can tell it apart from the
    // order FindDups switches to.
    setUser("SortOrder", "CompanyId");
    MsgBoxScript boxes({vb::vbYes});
    qv::FindDups();
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.last().prompt.startsWith("There appears to be 3 records with duplicated entries. The \r\n"));
    EXPECT_EQ(listedNames(w), (QStringList{"Acme", "Acme", "O'Neill's", "O'Neill's", "Zed", "Zed"}));
    EXPECT_TRUE(w.SearchActive());
    EXPECT_TRUE(w.tool("miSort", "miCompanyName-AtoZ").isPressed());
    EXPECT_FALSE(w.tool("miSort", "miOrderofEntry-Default").isPressed());
    // Sorting by name applies to the running program and its menu, while the user's stored choice
    // stays CompanyId.
    EXPECT_EQ(qv::gstrSortOrder, "Company");
    EXPECT_EQ(user("SortOrder"), "CompanyId");
    EXPECT_EQ(w.tool("miTools", "miDeleteCurrentlyFilteredRecords").caption(), "Delete Currently Filtered Records");
    EXPECT_EQ(w.tabPages->currentPage(), 1);

    // Leaving the search lists every company again, by name.
    w.RestoreAllRecords();
    // Ten is the four companies from the start, two called Acme, and the four added after them.
    EXPECT_EQ(listedNames(w).size(), 10);
    EXPECT_EQ(listedNames(w).last(), "Zed");
}

TEST_F(FindDups, NoAtTheQuestionChangesNothing)
{
    addCompany("Acme", "A1");
    addCompany("Acme", "A2");
    frmCompanies& w = load();
    MsgBoxScript boxes({vb::vbNo});
    qv::FindDups();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(qv::gstrSortOrder, "CompanyId");
}

using BulkDelete = RecordTest;

TEST_F(BulkDelete, NoAtEitherQuestionDeletesNothing)
{
    addCompany("Acme", "A1");
    load();
    // The first pass says no at once and sees one box; the second says yes, then no, and sees two.
    // Both return 2, the result for a delete that was turned down.
    for (int no = 0; no < 2; ++no) {
        MsgBoxScript boxes(no == 0 ? QList<int>{vb::vbNo} : QList<int>{vb::vbYes, vb::vbNo});
        EXPECT_EQ(qv::DeleteFilteredRecords(), 2);
        ASSERT_EQ(boxes.count(), no + 1);
        EXPECT_EQ(boxes.last().title, no == 0 ? "Confirm Bulk Delete" : "2nd Confirmation of Bulk Delete");
    }
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
}

TEST_F(BulkDelete, AFilteredSetGoesAndTheRestIsShownUnfiltered)
{
    addCompany("Alpha", "A1", {{"Town", "Leeds"}});
    const long york1 = addCompany("Beta", "B1", {{"Town", "York"}});
    // The only contact belongs to a company in the filtered set, so a count of 0 afterwards shows
    // that contacts go with their company.
    addContact(york1, "Ann", "Ash");
    addCompany("Gamma", "G1", {{"Town", "York"}});
    addCompany("Delta", "D1", {{"Town", "Hull"}});
    frmCompanies& w = load();
    filter(w, "Town = 'York'");
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    // 1 means that the whole set was deleted. The search is then switched off, as no row matches
    // it any more.
    EXPECT_EQ(qv::DeleteFilteredRecords(), 1);
    EXPECT_EQ(count("SELECT * FROM Company"), 2);
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 0);
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(listedNames(w), (QStringList{"Alpha", "Delta"}));

    // No search: every company goes.
    MsgBoxScript again({vb::vbYes, vb::vbYes});
    // The same command without a search takes the two companies left over, Alpha and Delta.
    EXPECT_EQ(qv::DeleteFilteredRecords(), 1);
    EXPECT_EQ(count("SELECT * FROM Company"), 0);
}

using LastMailed = RecordTest;

TEST_F(LastMailed, EveryDateIsClearedAndStampedAndUndatedCompaniesKeepTheirStamp)
{
    // A stamp far in the past, so that a fresh one is easy to tell from one left alone.
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5));
    const long inside = addCompany("Alpha", "A1", {{"Town", "York"}, {"LastMailedDate", QDate(2024, 1, 1)}, {"DTG", old}});
    const long outside = addCompany("Beta", "B1", {{"Town", "Hull"}, {"LastMailedDate", QDate(2024, 2, 1)}, {"DTG", old}});
    const long undated = addCompany("Gamma", "G1", {{"Town", "Hull"}, {"DTG", old}});
    frmCompanies& w = load();
    // The search lists Alpha alone, yet Beta must be cleared too: the command works on the whole
    // table, not on the rows shown.
    filter(w, "Town = 'York'");
    {
        MsgBoxScript boxes({vb::vbNo});
        w.ClearLastMailedField();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirm Clear");
        EXPECT_EQ(boxes.last().prompt, "This will clear every Last Mailed field for every record. Are you sure?");
        EXPECT_FALSE(stored(inside, "LastMailedDate").isNull());
    }
    const QDateTime before = vb::Now();
    MsgBoxScript boxes({vb::vbYes});
    w.ClearLastMailedField();
    for (long id : {inside, outside}) {
        EXPECT_TRUE(stored(id, "LastMailedDate").isNull());
        EXPECT_GE(stored(id, "DTG").toDateTime(), before);
    }
    // Gamma had no date to clear, so its row must not be written and its stamp stays at 2020.
    EXPECT_EQ(stored(undated, "DTG").toDateTime(), old);
}

class BulkOnServer : public RecordBackendTest {};

TEST_P(BulkOnServer, ACompanyLockedByAnotherUserIsSkippedAndTheOthersGo)
{
    addCompany("Alpha", "A1");
    const long held = addCompany("Beta", "B1");
    addCompany("Gamma", "G1");
    frmCompanies& w = load();
    adodb::Connection other = connect();
    // The update below stays uncommitted, so the server keeps Beta's row locked against the
    // program until the rollback.
    other.beginTrans();
    {
        const adodb::WriteOffTheSaveRoad desktop("another desktop's write");
        other.execute("UPDATE Company SET Town = 'Held' WHERE CompanyId = ?", {qlonglong(held)});
    }
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    // 0 means that at least one company was left behind. Here Alpha and Gamma go, and Beta stays.
    EXPECT_EQ(qv::DeleteFilteredRecords(), 0);
    // Comes after the delete, which has to meet the lock, and before the checks, so that Beta is
    // back to its stored state.
    other.rollbackTrans();
    // These are the two confirmations; the skipped company brings up no box of its own.
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
    EXPECT_EQ(stored(held, "Company").toString(), "Beta");
    EXPECT_EQ(listedNames(w), (QStringList{"Beta"}));
}

// The server drops the program's sessions while the contacts list is filled: the session
// is replaced and the list filled whole, with no message.
TEST_P(BulkOnServer, ASessionDroppedWhileAListIsFilledIsReplacedAndTheListFilled)
{
    const long acme = addCompany("Acme", "A1");
    for (int i = 0; i < 40; ++i)
        addContact(acme, "N", QString("N%1").arg(i, 2, 10, QChar('0')));
    frmCompanies& w = load();
    bool killed = false;
    // Connected after load(), so it is the refill by SelectContactsData that gets interrupted,
    // just as its first rows arrive.
    QObject::connect(w.ctContacts->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (killed)
            return;
        // Set before the kill, so that rows inserted after the session was replaced do not bring
        // down the new session as well.
        killed = true;
        adodb::Connection admin = connect();
        // Lists the sessions open on the test database except the one asking, which must survive
        // to send the kills.
        adodb::Recordset rs = admin.openRecordset(
            "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = ? AND ID <> CONNECTION_ID()",
            adodb::LockType::ReadOnly, {database});
        for (; !rs.eof(); rs.moveNext())
            admin.execute("KILL CONNECTION " + rs.fields("ID").value().toString());
    });
    MsgBoxScript boxes;
    qv::SelectContactsData();
    EXPECT_TRUE(killed);
    EXPECT_EQ(boxes.count(), 0);
    // Exactly 40: a fill that stopped at the break would leave fewer, and one that started over
    // without clearing the first rows would leave more.
    EXPECT_EQ(w.ctContacts->model()->rowCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, BulkOnServer, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
