// Moving a contact to another company in two steps.
#include "recordenv.h"

#include "testsupport/msgboxscript.h"

using namespace qvtest;

namespace {

// Plays the move through the loaded main window and reads the result back from the stored rows
// over connections of its own. SetUp stores an old and a new company. A test then adds contacts,
// goes to the old company and calls MoveContact once to start and again, usually on the new
// company, to finish. Between the two calls the window's gblnStarted and mlngContactId carry the
// move, so the same call starts or completes depending on them. The helpers sit in a template over
// the base fixture so that the data file tests and the server test share them.
template <class Base> class MoveFixture : public Base {
public:
    using Base::addCompany;
    using Base::connect;
    // Both keys stay 0 until companies() has run in SetUp.
    long oldCompany = 0;
    long newCompany = 0;

    // Needs the back end in place, because addCompany connects to it. Only the old company has a
    // fax number, so a contact moved to the new one shows what happens when there is none to take
    // over.
    void companies()
    {
        oldCompany = addCompany("Old Ltd", "OLD1", {{"TelephoneNumber", "0100"}, {"FaxNumber", "0101"}});
        newCompany = addCompany("New plc", "NEW1", {{"TelephoneNumber", "0200"}});
    }

    // Column names go into the SQL text and values are bound, so the keys of the map must be real
    // column names. Names and values are appended in one pass and stay in step: {LastName: Ash}
    // gives "(CompanyId, LastName) VALUES (?, ?)". The key returned is the highest one stored,
    // which is the new row as long as nothing else adds contacts meanwhile.
    long contact(long company, const QVariantMap& values) const
    {
        QStringList columns{"CompanyId"};
        QVariantList params{qlonglong(company)};
        for (auto it = values.begin(); it != values.end(); ++it) {
            columns << it.key();
            params << it.value();
        }
        QStringList marks(columns.size(), "?");
        // Has to be a named object: it lasts to the end of the method and so covers the insert
        // below, where a temporary would be gone at once.
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        cn.execute("INSERT INTO CompanyContacts (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")", params);
        return long(cn.openRecordset("SELECT MAX(ContactId) AS Id FROM CompanyContacts", adodb::LockType::ReadOnly)
                        .fields("Id")
                        .value()
                        .toLongLong());
    }

    // Reads the stored row and not what the window shows. A missing row gives an invalid QVariant,
    // which also answers isNull() with true and toLongLong() with 0, so a check for null says
    // little unless the company key is checked as well.
    QVariant value(long id, const QString& column) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM CompanyContacts WHERE ContactId = ?",
                                               adodb::LockType::ReadOnly, {qlonglong(id)});
        return rs.eof() ? QVariant() : rs.fields(column).value();
    }

    // The first step on the row of the contact list, answered Yes.
    static void start(frmCompanies& w, int row)
    {
        w.mintContactsListPosition = row;
        // The answers are used in the order the boxes appear: Yes to the confirmation, OK to the
        // instructions. The script ends with this method, so the second step needs one of its own.
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        w.MoveContact();
    }
};

class MoveContact : public MoveFixture<RecordTest> {
protected:
    void SetUp() override
    {
        // Comes first, since the settings and the data file must exist before companies() can
        // write to it.
        RecordTest::SetUp();
        companies();
    }
};

TEST_F(MoveContact, BothStepsMoveTheContactWithItsOldDetailsInItsNotes)
{
    // Ann has a phone and an e-mail address but no fax, and is the main contact (-1, as addContact
    // writes it).
    const long ann = contact(oldCompany, {{"FirstName", "Ann"}, {"LastName", "Ash"}, {"BusinessPhone", "0100 1"},
                                          {"EMailName", "ann@old.org"}, {"MainContact", -1}});
    frmCompanies& w = load();
    goTo(w, oldCompany);
    // The two menu entries are looked up once and asked again after each step, as their caption
    // and visibility tell the user which step is next.
    vb::MenuTool& move = w.tool("miEMail", "miMoveContactCompany");
    vb::MenuTool& cancel = w.tool("miEMail", "miCancelContactMove");
    {
        w.mintContactsListPosition = 0;
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        w.MoveContact();
        // An ASSERT, because the lines below index both boxes.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].title, "Confirm Move");
        EXPECT_EQ(boxes.shown()[0].prompt, "Are you sure you want to move Ann Ash from Old Ltd to another Record?");
        EXPECT_EQ(boxes.shown()[1].title, "Moving Contact");
        EXPECT_EQ(boxes.shown()[1].prompt, "Now navigate to the record you want this contact\r\nto move to, display the "
                                           "shortcut menu in the contact\r\narea again, then select the option to "
                                           "Complete moving ...");
    }
    EXPECT_TRUE(w.gblnStarted);
    EXPECT_EQ(w.mlngContactId, ann);
    EXPECT_EQ(move.caption(), "Complete &moving contact from another record");
    EXPECT_TRUE(cancel.isVisible());

    goTo(w, newCompany);
    // Taken between the steps, so a DTG at or after it can only come from the second one.
    const QDateTime before = vb::Now();
    {
        MsgBoxScript boxes;
        w.MoveContact();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Contact Move Complete");
        EXPECT_EQ(boxes.last().prompt,
                  "Move complete. Please note previous record information has been added to the notes for this contact.");
    }
    EXPECT_EQ(value(ann, "CompanyId").toLongLong(), newCompany);
    // There is no fax line because Ann had no fax, and no line break after the e-mail address,
    // which comes last.
    EXPECT_EQ(value(ann, "Notes").toString(), "Used to work at Old Ltd Reference: OLD1\r\nTel: 0100 1\r\nEMail: ann@old.org");
    // The phone is now the new company's. The fax is null because that company has none, and the
    // old e-mail address is kept in the notes alone.
    EXPECT_EQ(value(ann, "BusinessPhone").toString(), "0200");
    EXPECT_TRUE(value(ann, "FaxNo").isNull());
    EXPECT_EQ(value(ann, "EMailName").toString(), "");
    EXPECT_EQ(value(ann, "MainContact").toInt(), 0);
    // A move made on the offline copy is merged by its stamp.
    EXPECT_GE(value(ann, "DTG").toDateTime(), before);
    // The new company had no contacts before, so the single row is Ann and the list was read again
    // after the move.
    EXPECT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_FALSE(w.gblnStarted);
    EXPECT_EQ(w.mlngContactId, 0);
    EXPECT_EQ(move.caption(), "&Move contact to another record");
    EXPECT_FALSE(cancel.isVisible());
}

TEST_F(MoveContact, TheNotesFollowWhatTheContactHad)
{
    const QString from = "Used to work at Old Ltd Reference: OLD1\r\n";
    // Existing notes come first, then the line on the old company, then the details that are not
    // empty. Tel and Fax end with a line break and EMail does not: a phone of "1" and an address
    // of "e@x" add "Tel: 1\r\nEMail: e@x". An empty string counts as no detail and no notes.
    const struct {
        QVariantMap values;
        QString notes;
    } cases[] = {
        {{}, from},
        {{{"Notes", "Likes golf"}}, "Likes golf\r\n" + from},
        {{{"Notes", ""}, {"FaxNo", "9"}}, from + "Fax: 9\r\n"},
        {{{"BusinessPhone", "1"}, {"FaxNo", "2"}, {"EMailName", "e@x"}}, from + "Tel: 1\r\nFax: 2\r\nEMail: e@x"},
        {{{"BusinessPhone", ""}, {"EMailName", "e@x"}}, from + "EMail: e@x"},
    };
    frmCompanies& w = load();
    // Every round moves its contact away again, so the old company has just one contact at a time
    // and row 0 is the one added in this round.
    for (const auto& c : cases) {
        QVariantMap values = c.values;
        values["LastName"] = "Moved";
        const long id = contact(oldCompany, values);
        goTo(w, oldCompany);
        // The contact was added while the window was already open, so the contacts are selected
        // again before row 0 is used.
        qv::SelectContactsData();
        start(w, 0);
        goTo(w, newCompany);
        MsgBoxScript boxes;
        w.MoveContact();
        EXPECT_EQ(value(id, "Notes").toString(), c.notes) << qPrintable(c.values.keys().join(","));
    }
}

TEST_F(MoveContact, NotOnAContactOrNotYesStartsNothingAndCancelEndsTheMove)
{
    contact(oldCompany, {{"LastName", "Ash"}});
    frmCompanies& w = load();
    goTo(w, oldCompany);
    // -1 means that no contact is pointed at.
    w.mintContactsListPosition = -1;
    {
        MsgBoxScript boxes;
        w.MoveContact();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Move Contact");
        EXPECT_EQ(boxes.last().prompt, "You need to point at the contact you want to move, before displaying the shortcut menu");
    }
    w.mintContactsListPosition = 0;
    {
        MsgBoxScript boxes({vb::vbNo});
        w.MoveContact();
        // One box only: after No the instructions for the second step do not appear.
        EXPECT_EQ(boxes.count(), 1);
    }
    EXPECT_FALSE(w.gblnStarted);
    EXPECT_FALSE(w.tool("miEMail", "miCancelContactMove").isVisible());

    start(w, 0);
    ASSERT_TRUE(w.gblnStarted);
    // Cancelling must leave the same state as completing: flag, key, caption and hidden entry.
    qv::mnuCancelContactMove();
    EXPECT_FALSE(w.gblnStarted);
    EXPECT_EQ(w.mlngContactId, 0);
    EXPECT_EQ(w.tool("miEMail", "miMoveContactCompany").caption(), "&Move contact to another record");
    EXPECT_FALSE(w.tool("miEMail", "miCancelContactMove").isVisible());
}

TEST_F(MoveContact, OnTheSameCompanyTheRowStaysAndStillTakesTheCompanysNumbers)
{
    const long ann = contact(oldCompany, {{"LastName", "Ash"}, {"BusinessPhone", "7"}, {"MainContact", -1}});
    frmCompanies& w = load();
    goTo(w, oldCompany);
    // No goTo follows, so the second step completes on the company the contact already belongs to.
    start(w, 0);
    MsgBoxScript boxes;
    w.MoveContact();
    EXPECT_EQ(value(ann, "CompanyId").toLongLong(), oldCompany);
    EXPECT_EQ(value(ann, "BusinessPhone").toString(), "0100");
    // The contact had no fax and gets the company's, just as its phone "7" gives way to "0100".
    EXPECT_EQ(value(ann, "FaxNo").toString(), "0101");
    EXPECT_EQ(value(ann, "MainContact").toInt(), 0);
}

TEST_F(MoveContact, AnUnsavedCompanyCancelsTheMoveAndAContactGoneKeepsItUnderWay)
{
    const long ann = contact(oldCompany, {{"LastName", "Ash"}});
    frmCompanies& w = load();
    goTo(w, oldCompany);
    start(w, 0);
    // Makes a company that is not saved yet the current record, so the second step has no stored
    // company to move to.
    w.datPrimaryRS->Recordset().addNew();
    {
        MsgBoxScript boxes;
        w.MoveContact();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Move Cancelled");
        EXPECT_EQ(boxes.last().prompt, "You need to create some record information first before you move a contact");
    }
    EXPECT_FALSE(w.gblnStarted);
    // Drops the new record before the list is moved to another company.
    w.datPrimaryRS->Recordset().cancelUpdate();
    goTo(w, oldCompany);
    EXPECT_EQ(value(ann, "CompanyId").toLongLong(), oldCompany);

    start(w, 0);
    // Removed after the start, so the key the window remembers no longer finds a row.
    exec("DELETE FROM CompanyContacts WHERE ContactId = ?", {qlonglong(ann)});
    goTo(w, newCompany);
    MsgBoxScript boxes;
    w.MoveContact();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Moving Contact");
    EXPECT_TRUE(boxes.last().prompt.startsWith("3021 ")) << qPrintable(boxes.last().prompt);
    // Unlike the unsaved company above, an error leaves the move started.
    EXPECT_TRUE(w.gblnStarted);
}

// A contact another user holds is not overwritten: the move ends with its message.
class MoveContactOnServer : public MoveFixture<RecordBackendTest> {
protected:
    void SetUp() override
    {
        RecordBackendTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from there, so it has to be
        // asked for here before companies() connects to a server that may be missing.
        if (!IsSkipped() && !HasFatalFailure())
            companies();
    }
};

// Another desktop's long save holds the contact: the data file is busy, as on every window,
// and the move stays started to be finished once the save is done.
TEST_P(MoveContactOnServer, AContactLockedByAnotherUserIsBusyAndTheMoveWaits)
{
    const long ann = contact(oldCompany, {{"LastName", "Ash"}});
    frmCompanies& w = load();
    goTo(w, oldCompany);
    start(w, 0);
    goTo(w, newCompany);
    adodb::Connection other = connect();
    // The open transaction keeps the contact's row locked until the rollback below.
    other.beginTrans();
    {
        const adodb::WriteOffTheSaveRoad desktop("another desktop's long save");
        other.execute("UPDATE CompanyContacts SET JobTitle = 'Held' WHERE ContactId = ?", {qlonglong(ann)});
    }
    MsgBoxScript boxes;
    w.MoveContact();
    // Comes ahead of the checks, as a failed ASSERT leaves the test at once.
    other.rollbackTrans();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Data File Busy");
    EXPECT_TRUE(w.gblnStarted);
    EXPECT_EQ(value(ann, "CompanyId").toLongLong(), oldCompany);
    // The same call, with no new start, now finishes the move. The script still counts the earlier
    // box, so the completion message makes it 2.
    w.MoveContact();
    EXPECT_EQ(boxes.count(), 2) << boxes.last().title.toStdString();
    EXPECT_EQ(value(ann, "CompanyId").toLongLong(), newCompany);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, MoveContactOnServer, ::testing::Values(adodb::Backend::MySql),
                         backendName);

} // namespace
