// Adding a company: the empty row, its commit at the first keystroke with the reference
// taken from its key, the question while a search is on, a second Add New on an empty row,
// and a reference already taken.
#include "recordenv.h"

#include "testsupport/msgboxscript.h"
#include "testsupport/relay.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace qvtest;

namespace {

using AddingCompany = RecordTest;


TEST_F(AddingCompany, TheFirstKeystrokeCommitsTheRowAndItsKeyBecomesItsReference)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    w.ctlPreviousControl = w.txtFields[1];
    w.ProcessAddNew();
    EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::Add);
    EXPECT_FALSE(w.txtFields[11]->isEnabled());
    EXPECT_FALSE(w.chkInclude->isEnabled());
    EXPECT_EQ(w.ctContacts->RowCount(), 0);
    EXPECT_EQ(count("SELECT * FROM Company"), 1);

    const QDateTime before = vb::Now();
    QTest::keyClicks(w.txtFields[1], "Zed");
    const long id = w.txtCompanyId->text().toLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("SELECT * FROM Company"), 2);
    EXPECT_EQ(text(w.txtFields[11]), QString::number(id));
    EXPECT_TRUE(w.txtFields[11]->isEnabled());
    EXPECT_TRUE(w.chkInclude->isEnabled());
    EXPECT_FALSE(w.chkInclude->isChecked());
    EXPECT_EQ(text(w.txtFields[1]), "Zed");
    EXPECT_EQ(text(w.txtFields[17]), "");
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 2");

    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Company").toString(), "Zed");
    EXPECT_EQ(stored(id, "Reference").toString(), QString::number(id));
    EXPECT_TRUE(stored(id, "Notes").toString().isEmpty());
    EXPECT_EQ(stored(id, "IncludeInNextMailing").toInt(), 0);
    EXPECT_GE(stored(id, "DTG").toDateTime(), before);
}

TEST_F(AddingCompany, WhileASearchIsOnTheUserIsAskedFirst)
{
    addCompany("Acme", "A1", {{"Town", "Leeds"}});
    addCompany("Zenith", "Z1", {{"Town", "York"}});
    frmCompanies& w = load();
    filter(w, "Town = 'York'");
    {
        MsgBoxScript boxes({vb::vbNo});
        qv::AddNewRecord();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirm Add New");
        EXPECT_EQ(boxes.last().prompt, "In order to add a new record record filtering will be switched off\r\nand all "
                                       "records will be viewable.\r\n\r\nDo you wish to continue adding a new record?");
        EXPECT_EQ(boxes.last().buttons, vb::vbQuestion | vb::vbYesNo);
    }
    EXPECT_TRUE(w.SearchActive());
    EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 1);
    EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::None);

    MsgBoxScript boxes({vb::vbYes});
    qv::AddNewRecord();
    EXPECT_FALSE(w.SearchActive());
    // Both companies, and the row being added.
    EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 3);
    EXPECT_EQ(w.txtCount->text(), "Record: 3 of 3");
    EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::Add);
}

TEST_F(AddingCompany, ASecondAddNewOnAnEmptyRowCancelsItAndShowsTheLastCompany)
{
    addCompany("Acme", "A1");
    addCompany("Zenith", "Z1");
    frmCompanies& w = load();
    qv::AddNewRecord();
    MsgBoxScript boxes;
    qv::AddNewRecord();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Toolbar Error");
    EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::None);
    EXPECT_EQ(text(w.txtFields[1]), "Zenith");
    EXPECT_TRUE(w.txtFields[11]->isEnabled());
    EXPECT_EQ(count("SELECT * FROM Company"), 2);
}

TEST_F(AddingCompany, APreviousNewCompanysReferenceAlreadyTakenGetsAutoAppended)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    qv::AddNewRecord();
    QTest::keyClicks(w.txtFields[1], "New");
    const long id = w.txtCompanyId->text().toLong();
    // Someone gave another company that number meanwhile.
    addCompany("Other", QString::number(id));

    MsgBoxScript boxes;
    qv::AddNewRecord();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Duplicate Value");
    EXPECT_TRUE(boxes.last().prompt.startsWith("The reference for this new record has already been used.\r\n"));
    EXPECT_TRUE(boxes.last().prompt.endsWith("\r\n\r\nThis new reference will be changed."));
    EXPECT_EQ(text(w.txtFields[11]), QString::number(id) + "auto");
    EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::InProgress);

    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Reference").toString(), QString::number(id) + "auto");
    EXPECT_EQ(stored(id, "Company").toString(), "New");
}

TEST_F(AddingCompany, TheNewRowIsShownByItsKeyInEverySortOrder)
{
    const struct {
        const char* order;
        const char* counter;
    } orders[] = {{"Company", "Record: 2 of 3"}, {"CompanyId", "Record: 3 of 3"}, {"Company DESC", "Record: 3 of 3"}};
    for (const auto& o : orders) {
        exec("DELETE FROM Company");
        // Another company without a name (before the new one in the order by name), whose
        // reference and notes must stay as they are.
        const long nameless = addCompany(QString(), "E1", {{"Notes", "Keep"}});
        addCompany("Acme", "A1");
        qv::gstrSortOrder = o.order;
        frmCompanies& w = load();
        qv::AddNewRecord();
        QTest::keyClick(w.txtFields[6], 'L');
        const long id = w.txtCompanyId->text().toLong();
        EXPECT_NE(id, nameless) << o.order;
        EXPECT_EQ(text(w.txtFields[11]), QString::number(id)) << o.order;
        EXPECT_EQ(w.txtCount->text(), o.counter) << o.order;
        EXPECT_TRUE(w.SaveRecordData());
        EXPECT_EQ(stored(nameless, "Reference").toString(), "E1");
        EXPECT_EQ(stored(nameless, "Notes").toString(), "Keep");
        EXPECT_EQ(stored(id, "Town").toString(), "L");
        release();
    }
}

// A new user on a blank data file: Add New, type a name, First. The new row counts as a row
// while it is being added, so the page stays laid out for it and the counter never jumps.
TEST_F(AddingCompany, OnABlankFileTheFirstAndSecondCompaniesAreAddedThroughThePage)
{
    frmCompanies& w = load();
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.tabPages->setCurrentPage(1);
    EXPECT_TRUE(w.lblImport->isVisible());
    EXPECT_EQ(w.txtCount->text(), "No Records");

    const struct {
        const char* name;
        const char* adding;   // the counter from Add New on, while typing
        const char* atFirst;  // the counter after First
    } companies[] = {{"Acme Ltd", "Record: 1 of 1", "Record: 1 of 1"}, {"Brook & Co", "Record: 2 of 2", "Record: 1 of 2"}};
    for (const auto& c : companies) {
        SCOPED_TRACE(c.name);
        MsgBoxScript boxes;
        w.tool("AStandard", "miBAddNew").action()->trigger();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_TRUE(w.txtFields[1]->isVisible());
        EXPECT_FALSE(w.lblImport->isVisible());
        EXPECT_EQ(w.txtCount->text(), QString(c.adding));
        w.txtFields[1]->setFocus();
        QTest::keyClick(w.txtFields[1], c.name[0]);
        EXPECT_EQ(w.txtCount->text(), QString(c.adding));
        QTest::keyClicks(w.txtFields[1], QString(c.name).mid(1));
        EXPECT_EQ(w.txtCount->text(), QString(c.adding));
        EXPECT_TRUE(w.txtFields[1]->isVisible());

        QTest::mouseClick(w.cmdNavigate[0], Qt::LeftButton);
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(w.txtCount->text(), QString(c.atFirst));
        EXPECT_EQ(text(w.txtFields[1]), "Acme Ltd");
        EXPECT_TRUE(w.txtFields[1]->isVisible());
        EXPECT_EQ(count("SELECT * FROM Company WHERE Company = ?", {c.name}), 1);
    }
    EXPECT_EQ(count("SELECT * FROM Company"), 2);
    QTest::mouseClick(w.cmdNavigate[3], Qt::LeftButton);
    EXPECT_EQ(text(w.txtFields[1]), "Brook & Co");
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 2");
}

// A name pasted longer than its column on a blank data file: the box takes what the column
// holds, and the company is stored with it, never as an empty row.
TEST_F(AddingCompany, ANamePastedTooLongIsCutToItsColumnAndTheCompanyIsStored)
{
    frmCompanies& w = load();
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.tabPages->setCurrentPage(1);
    MsgBoxScript boxes;
    w.tool("AStandard", "miBAddNew").action()->trigger();
    const QString pasted = QString("0123456789").repeated(30);
    QGuiApplication::clipboard()->setText(pasted);
    w.txtFields[1]->setFocus();
    QTest::keySequence(w.txtFields[1], QKeySequence::Paste);
    EXPECT_EQ(text(w.txtFields[1]), pasted.left(100));
    QTest::mouseClick(w.cmdNavigate[0], Qt::LeftButton);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
    EXPECT_EQ(count("SELECT * FROM Company WHERE Company = ?", {pasted.left(100)}), 1);
    EXPECT_EQ(text(w.txtFields[1]), pasted.left(100));
}

TEST_F(AddingCompany, AnEntryOfTheWrongTypeStopsAddNewWithItsMessage)
{
    exec("ALTER TABLE Company ADD Renewal" + qvdm::userFieldType(qv::gBackend, true));
    exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Renewal', -1, 1)");
    const long id = addCompany("Acme", "A1");
    frmCompanies& w = load();
    type(w.txtUserDefined[0], "soon");
    MsgBoxScript boxes;
    qv::AddNewRecord();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Action Cancelled");
    EXPECT_EQ(boxes.last().prompt, "An incorrect type of data has been entered on this record.\rIf it is a date format "
                                   "field, then a valid date must be entered.\rThe invalid field entry has been deleted, "
                                   "please enter the information again.");
    EXPECT_NE(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::Add);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    EXPECT_EQ(w.txtUserDefined[0]->text(), "");
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
}

} // namespace

namespace {

// A company added on a server link whose answer to the commit of its new row is lost after
// the server stored it: the row is looked up by the key the server gave and found, so the
// record page goes on with it and the company is stored once.
class AddingCompanyOnAServerLink : public ::testing::Test, public qvtest::RecordEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(adodb::Backend::MySql);
    }
    void TearDown() override { tearDownMachine(); }
};

TEST_F(AddingCompanyOnAServerLink, ARowWhoseCommitAnswerWasLostIsStoredOnce)
{
    addCompany("Acme", "A1");
    const QString direct = qv::gstrConnection;
    qvtest::Relay relay(mariaDb->host, mariaDb->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), mariaDb->user);
    adodb::releaseIdleConnections();
    const auto back = qScopeGuard([&] {
        release();
        qv::gstrConnection = direct;
        adodb::releaseIdleConnections();
    });
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    w.ctlPreviousControl = w.txtFields[1];
    w.ProcessAddNew();
    relay.loseAnswerTo("COMMIT");
    qvtest::MsgBoxScript boxes;
    QTest::keyClicks(w.txtFields[1], "Zed & Son");
    EXPECT_TRUE(relay.answerLost());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
    const long id = w.txtCompanyId->text().toLong();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(count("SELECT * FROM Company"), 2);
    EXPECT_EQ(stored(id, "Company").toString(), "Zed & Son");
}

} // namespace
