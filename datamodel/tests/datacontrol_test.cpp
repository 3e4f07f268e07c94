// The data control and its bound boxes on the program's own tables, on a data file and
// on MariaDB.

#include "datamodel/schema.h"
#include "platform/datacontrol.h"
#include "platform/tests/adodb_fixture.h"
#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QTextEdit>

using adodb::Backend;
using adodb::Connection;
using adodb::EditMode;
using vb::DataControl;

namespace {

// The tests rely on this name order: the list opens on Acme, then come Bolt and Crane, whatever
// order the rows were inserted in.
const QString CompanyList = QStringLiteral("SELECT * FROM Company ORDER BY Company");

// What a control told its handlers.
struct Notifications {
    QList<int> changes;    // WillChangeRecord reasons
    QList<int> moves;      // MoveComplete reasons
    QList<long> errors;    // Error numbers
    int cancelReason = 0;  // a WillChangeRecord reason the handler cancels
    // Starts as true so that an expected error does not open a message box in the middle of a
    // test; only the test of the box itself clears it.
    bool cancelDisplay = true;

    // The handlers keep the address of this struct, so it has to stay where it is for as long as
    // the control sends signals.
    void watch(DataControl& dc)
    {
        // The answer goes back through the pointer, and it is written on each call, so a reason
        // that is not being cancelled gets an explicit false.
        QObject::connect(&dc, &DataControl::WillChangeRecord, [this](int reason, bool* cancel) {
            changes << reason;
            *cancel = reason == cancelReason;
        });
        QObject::connect(&dc, &DataControl::MoveComplete, [this](int reason) { moves << reason; });
        // Setting the flag to true tells the control that the error is dealt with; with false it
        // shows a message box of its own.
        QObject::connect(&dc, &DataControl::Error, [this](long number, const QString&, bool* suppress) {
            errors << number;
            *suppress = cancelDisplay;
        });
    }
};

// The record page in small: a control over the company list and a few bound boxes.
struct Page {
    // Members are destroyed in reverse order, so declaring the control first means the bound boxes
    // go while it still exists.
    DataControl dc;
    QLineEdit name, town, reference, firstContact, companyId;
    QTextEdit notes;
    QCheckBox neverMail;
    Notifications seen;

    // The handlers are attached before Refresh, so the very first MoveComplete, the one with the
    // requery reason, is recorded too. Refresh comes last because it needs the connection and the
    // source, and by then the boxes are bound and get filled.
    explicit Page(const QString& connectionString, const QString& source = CompanyList)
    {
        dc.setConnectionString(connectionString);
        dc.setRecordSource(source);
        seen.watch(dc);
        dc.bind(&name, "Company");
        dc.bind(&town, "Town");
        dc.bind(&reference, "Reference");
        // The third argument is the display format: a stored 2020-03-01 shows as "1 March 2020".
        dc.bind(&firstContact, "FirstContactDate", "d MMMM yyyy");
        dc.bind(&companyId, "CompanyId");
        dc.bind(&notes, "Notes");
        dc.bind(&neverMail, "NeverMail");
        dc.Refresh();
    }
    vb::DataRecordset& rs() { return dc.Recordset(); }
};

// Types a text into a box one key at a time, as a user does.
void type(QLineEdit& box, const QString& text)
{
    // Clearing a filled box is already a change, and each inserted character is another.
    // "Wakefield" typed over "Leeds" therefore makes ten changes, which the control has to treat
    // as one edit of the row.
    box.clear();
    for (const QChar c : text)
        box.insert(QString(c));
}

// Every test starts from freshly created tables with the same three companies and runs once per
// back end. Checks on what was saved go through stored(), not through the page under test.
class DataControlTest : public qvtest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested for here before a connection is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Dates are read and shown through the default locale. The British one puts the day first
        // and gives English month names, whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Connection c = connect();
        for (const QString& s : qvdm::createStatements(backend()))
            c.execute(s);
        // Three companies, in name order: Acme (Leeds), Bolt (York), Crane (Hull).
        addCompany("Bolt", "R2", "York", QVariant(0));
        // The three rows cover the three states of NeverMail: Null for Acme, 0 for Bolt and -1 for
        // Crane.
        addCompany("Acme", "R1", "Leeds", QVariant());
        addCompany("Crane", "R3", "Hull", QVariant(-1));
    }

    // The default locale belongs to the whole process, so it is put back before the next test
    // runs.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        BackendTest::TearDown();
    }

    // An invalid QVariant for neverMail stores Null. The contact date is the same for every
    // company, 1 March 2020.
    void addCompany(const QString& name, const QString& reference, const QString& town, const QVariant& neverMail)
    {
        Connection c = connect();
        c.execute("INSERT INTO Company (Company, Reference, Town, NeverMail, FirstContactDate) VALUES (?, ?, ?, ?, ?)",
                  {name, reference, town, neverMail, QDate(2020, 3, 1)});
    }

    // Reads over a connection of its own, so it returns what reached the database and not the
    // page's pending edit. The column name is joined into the SQL, as a parameter cannot stand for
    // a name, so pass literals only. A row with that reference must exist: the first field is read
    // without a check, and a test that changes the reference must look it up by the new one.
    QVariant stored(const QString& column, const QString& reference)
    {
        Connection c = connect();
        adodb::Recordset rs = c.openRecordset("SELECT " + column + " FROM Company WHERE Reference = ?",
                                              adodb::LockType::ReadOnly, {reference});
        return rs.fields(0).value();
    }
};

} // namespace

TEST_P(DataControlTest, BoundBoxesFollowTheCurrentRow)
{
    Page page(connectionString());
    EXPECT_EQ(page.seen.moves, QList<int>{vb::adRsnRequery});
    EXPECT_EQ(page.name.text(), "Acme");
    EXPECT_EQ(page.firstContact.text(), "1 March 2020");

    // The steps run Acme, Bolt, Crane, Bolt, Acme. Each one lands on a different row, so a box
    // that failed to follow would still show the previous name.
    const struct { void (vb::DataRecordset::*move)(); int reason; const char* name; const char* town; } steps[] = {
        {&vb::DataRecordset::moveNext, vb::adRsnMoveNext, "Bolt", "York"},
        {&vb::DataRecordset::moveLast, vb::adRsnMoveLast, "Crane", "Hull"},
        {&vb::DataRecordset::movePrevious, vb::adRsnMovePrevious, "Bolt", "York"},
        {&vb::DataRecordset::moveFirst, vb::adRsnMoveFirst, "Acme", "Leeds"},
    };
    for (const auto& s : steps) {
        (page.rs().*s.move)();
        EXPECT_EQ(page.seen.moves.last(), s.reason);
        EXPECT_EQ(page.name.text(), s.name);
        EXPECT_EQ(page.town.text(), s.town);
        // The key is compared with the recordset and not with a fixed number, so the test does not
        // depend on how a back end hands out its ids.
        EXPECT_EQ(page.companyId.text(), page.rs().fields("CompanyId").value().toString());
    }
    // Moving writes nothing and announces no change.
    EXPECT_TRUE(page.seen.changes.isEmpty());
    EXPECT_EQ(page.rs().editMode(), EditMode::None);

    // A list without rows leaves the boxes empty.
    page.dc.setRecordSource("SELECT * FROM Company WHERE Town = 'Nowhere'");
    page.dc.Refresh();
    EXPECT_EQ(page.rs().recordCount(), 0);
    EXPECT_EQ(page.name.text(), "");
    EXPECT_FALSE(page.neverMail.isChecked());
    type(page.town, "Ripon");   // nothing to write into
    EXPECT_EQ(page.rs().editMode(), EditMode::None);
    EXPECT_TRUE(page.seen.errors.isEmpty());
}

TEST_P(DataControlTest, TypingStampsTheFirstChangeOnceAndSaveWrites)
{
    Page page(connectionString());
    type(page.town, "Wakefield");
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnFirstChange});
    EXPECT_EQ(page.rs().editMode(), EditMode::InProgress);
    // While the edit is pending the field holds both versions: value() is the typed text,
    // originalValue() what was read from the table.
    EXPECT_EQ(page.rs().fields("Town").value(), "Wakefield");
    EXPECT_EQ(page.rs().fields("Town").originalValue(), "Leeds");
    // A second box joins the edit already under way, so no further first change is announced.
    page.notes.setPlainText("Met at the show");
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnFirstChange});

    page.rs().update();
    EXPECT_EQ((page.seen.changes), (QList<int>{vb::adRsnFirstChange, vb::adRsnUpdate}));
    EXPECT_EQ(page.rs().editMode(), EditMode::None);
    EXPECT_EQ(stored("Town", "R1"), "Wakefield");
    EXPECT_EQ(stored("Notes", "R1"), "Met at the show");

    // The next edit of the row is a first change again; undoing it shows the row as stored.
    type(page.town, "Selby");
    page.rs().cancelUpdate();
    EXPECT_EQ((page.seen.changes),
              (QList<int>{vb::adRsnFirstChange, vb::adRsnUpdate, vb::adRsnFirstChange, vb::adRsnUndoUpdate}));
    EXPECT_EQ(page.town.text(), "Wakefield");
    EXPECT_EQ(page.rs().editMode(), EditMode::None);

    // Clearing a box writes Null.
    page.town.clear();
    // An emptied box reaches the table as Null and not as an empty string, and like any other edit
    // only when the row is saved.
    page.rs().update();
    EXPECT_TRUE(stored("Town", "R1").isNull());
}

TEST_P(DataControlTest, DatesAreTakenAsUsersTypeThem)
{
    Page page(connectionString());
    // All four forms must mean 2 July 2024. Read month first, "2/7/24" would be 7 February, and
    // its two-digit year has to land in this century.
    for (const char* typed : {"2/7/24", "02/07/2024", "2024-07-02", "2 July 2024"}) {
        type(page.firstContact, typed);
        page.rs().update();
        EXPECT_EQ(stored("FirstContactDate", "R1"), QDate(2024, 7, 2)) << typed;
        // After the save the box shows the date in its bound format, not as it was typed.
        EXPECT_EQ(page.firstContact.text(), "2 July 2024") << typed;
        // Saving Null between passes makes each form prove itself. Otherwise the date left by the
        // pass before would satisfy the checks even if the new text were ignored.
        page.firstContact.clear();
        page.rs().update();
    }
}

// A value the field cannot take is held as typed; the save is then refused as the record
// page expects, the invalid entry goes, and the other edits stay pending.
TEST_P(DataControlTest, RefusedValueCancelsTheSave)
{
    // A case names its box by member pointer because each pass builds a new Page.
    const struct { QLineEdit Page::*box; const char* typed; const char* shownAfter; } cases[] = {
        {&Page::firstContact, "next Tuesday", "1 March 2020"},
    };
    for (const auto& c : cases) {
        Page page(connectionString());
        // A valid edit goes in beside the invalid one, to show that a refusal drops only the text
        // that cannot be stored.
        type(page.town, "Otley");
        type(page.*c.box, c.typed);
        EXPECT_EQ((page.*c.box).text(), c.typed);
        EXPECT_EQ(page.rs().editMode(), EditMode::InProgress);
        EXPECT_ADO_ERROR_NUMBER(page.rs().update(), adodb::adoerr::Canceled);
        EXPECT_EQ((page.*c.box).text(), c.shownAfter);
        // A move that must commit the row is refused the same way, and stays.
        type(page.*c.box, c.typed);
        EXPECT_ADO_ERROR(page.rs().moveNext(), "Operation was canceled.");
        EXPECT_EQ(page.name.text(), "Acme");
        EXPECT_EQ(page.town.text(), "Otley");
        // This save succeeds with no further correction, since the refused move has already
        // discarded the invalid date; Town is still pending and gets written.
        page.rs().update();
        EXPECT_EQ(stored("Town", "R1"), "Otley");
        EXPECT_EQ(stored("Reference", "R1"), "R1");
        EXPECT_EQ(stored("FirstContactDate", "R1"), QDate(2020, 3, 1));
        // The refused text announced the first change; nothing else did.
        EXPECT_EQ(page.seen.changes.count(vb::adRsnFirstChange), 1) << c.typed;
    }
}

TEST_P(DataControlTest, ATextBoxTakesAtMostItsColumnsWidth)
{
    Page page(connectionString());
    // Reference is 50 characters wide: the 51st never reaches the box, nor the row.
    type(page.reference, "R-0123456789012345678901234567890123456789012345678");
    // The typed text is "R-" and 49 digits, 51 characters in all; the last digit, an 8, is
    // dropped.
    EXPECT_EQ(page.reference.text(), "R-012345678901234567890123456789012345678901234567");
    page.rs().update();
    EXPECT_EQ(stored("Reference", "R-012345678901234567890123456789012345678901234567"),
              "R-012345678901234567890123456789012345678901234567");
    EXPECT_TRUE(page.seen.errors.isEmpty());
}

TEST_P(DataControlTest, MovingCommitsThePendingChange)
{
    Page page(connectionString());
    type(page.town, "Ilkley");
    page.rs().moveNext();
    // Leaving an edited row saves it first, so the update is announced just as if update() had
    // been called.
    EXPECT_EQ((page.seen.changes), (QList<int>{vb::adRsnFirstChange, vb::adRsnUpdate}));
    EXPECT_EQ(stored("Town", "R1"), "Ilkley");
    EXPECT_EQ(page.name.text(), "Bolt");

    // A commit the back end refuses stops the move; the edit stays for the caller to handle.
    Connection other = connect();
    // The page still holds Town as York from its own read. Changing it behind the page's back
    // means the save no longer finds the row it read.
    other.execute("UPDATE Company SET Town = 'Ripon' WHERE Reference = 'R2'");
    type(page.town, "Skipton");
    EXPECT_ADO_ERROR(page.rs().moveNext(), "Row cannot be located for updating");
    EXPECT_EQ(page.name.text(), "Bolt");
    EXPECT_EQ(page.town.text(), "Skipton");
    EXPECT_EQ(page.rs().editMode(), EditMode::InProgress);
    // The caller of moveNext() gets this failure as an exception, so the Error signal stays
    // silent.
    EXPECT_TRUE(page.seen.errors.isEmpty());
    EXPECT_EQ(stored("Town", "R2"), "Ripon");
}

TEST_P(DataControlTest, SecondSaveOfTheSameCompanyIsRefused)
{
    // Both pages read Acme before either saves, so the second is working from a version that the
    // first save makes out of date.
    Page first(connectionString()), second(connectionString());
    type(first.town, "Harrogate");
    type(second.town, "Beverley");
    first.rs().update();
    EXPECT_ADO_ERROR(second.rs().update(), "Row cannot be located for updating");
    EXPECT_EQ(stored("Town", "R1"), "Harrogate");

    // Re-reading shows the other user's version.
    const QVariant bookmark = second.rs().bookmark();
    second.dc.Refresh();
    second.rs().setBookmark(bookmark);
    EXPECT_EQ(second.town.text(), "Harrogate");
    EXPECT_EQ(second.rs().editMode(), EditMode::None);
}

TEST_P(DataControlTest, BookmarkFindsTheRowAfterARefresh)
{
    Page page(connectionString());
    page.rs().moveNext();
    const QVariant bolt = page.rs().bookmark();
    addCompany("Abbey", "R4", "Ely", QVariant());   // sorts first: Bolt is now third
    page.dc.Refresh();
    EXPECT_EQ(page.name.text(), "Abbey");
    page.rs().setBookmark(bolt);
    EXPECT_EQ(page.name.text(), "Bolt");
    // Positions count from 1: Abbey, Acme, Bolt.
    EXPECT_EQ(page.rs().absolutePosition(), 3);
    EXPECT_EQ(page.seen.moves.last(), vb::adRsnMove);

    Connection other = connect();
    other.execute("DELETE FROM Company WHERE Reference = 'R2'");
    page.dc.Refresh();
    EXPECT_ADO_ERROR(page.rs().setBookmark(bolt), "Bookmark is invalid.");
}

TEST_P(DataControlTest, CheckBoxNullShowsUntickedAndTickingIsAChange)
{
    Page page(connectionString());
    const struct { const char* name; bool ticked; } rows[] = {{"Acme", false}, {"Bolt", false}, {"Crane", true}};
    for (const auto& r : rows) {
        EXPECT_EQ(page.name.text(), r.name);
        EXPECT_EQ(page.neverMail.isChecked(), r.ticked) << r.name;
        // The last pass moves beyond Crane, off the end of the list, which is why moveFirst()
        // follows the loop.
        page.rs().moveNext();
    }
    page.rs().moveFirst();
    // Showing Null as unticked must not turn it into 0 in the row.
    EXPECT_TRUE(page.rs().fields("NeverMail").value().isNull());
    page.neverMail.setChecked(true);
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnFirstChange});
    page.rs().update();
    // A tick is stored as -1, not 1. Taking it away stores 0, so the row does not go back to Null.
    EXPECT_EQ(stored("NeverMail", "R1").toInt(), -1);
    page.neverMail.setChecked(false);
    page.rs().update();
    EXPECT_EQ(stored("NeverMail", "R1").toInt(), 0);
}

TEST_P(DataControlTest, DataComboListsItsRowSourceAndBindsItsText)
{
    Connection c = connect();
    for (const char* status : {"Hot", "Cold"})
        c.execute("INSERT INTO ProspectType (ProspectId) VALUES (?)", {QString::fromLatin1(status)});
    // The status is set before the page is built, since the page reads the company rows in its
    // constructor.
    c.execute("UPDATE Company SET ProspectId = 'Hot' WHERE Reference = 'R1'");

    DataControl datStatus;
    datStatus.setConnectionString(connectionString());
    datStatus.setRecordSource("SELECT * FROM ProspectType ORDER BY ProspectId");
    datStatus.Refresh();
    Page page(connectionString());
    QComboBox cboStatus;
    // The first name is the company field that is shown and written; the control and name after it
    // say where the list entries come from.
    page.dc.bind(&cboStatus, "ProspectId", &datStatus, "ProspectId");
    EXPECT_EQ(cboStatus.count(), 2);
    EXPECT_EQ(cboStatus.itemText(0), "Cold");
    EXPECT_EQ(cboStatus.currentText(), "Hot");
    page.rs().moveNext();
    // Bolt has no status, so the combo shows nothing although its list has no empty entry.
    EXPECT_EQ(cboStatus.currentText(), "");

    page.rs().movePrevious();
    // Index 0 is Cold, so picking it replaces Hot and counts as an edit, just like typing in a
    // box.
    cboStatus.setCurrentIndex(0);
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnFirstChange});
    page.rs().update();
    EXPECT_EQ(stored("ProspectId", "R1"), "Cold");

    // Refreshing the row source rebuilds the list; the bound value stays shown.
    c.execute("INSERT INTO ProspectType (ProspectId) VALUES ('Warm')");
    datStatus.Refresh();
    EXPECT_EQ(cboStatus.count(), 3);
    EXPECT_EQ(cboStatus.itemText(2), "Warm");
    EXPECT_EQ(cboStatus.currentText(), "Cold");
    // Rebuilding the list changes the combo's contents for a moment; that must not be taken for a
    // user's edit.
    EXPECT_EQ(page.rs().editMode(), EditMode::None);
}

TEST_P(DataControlTest, AddedRowShowsItsKeyOnceSaved)
{
    Page page(connectionString());
    page.rs().addNew();
    // Adding a row sends two notices: a change with the add reason, and a move, because the new
    // row becomes the current one.
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnAddNew});
    EXPECT_EQ(page.seen.moves.last(), vb::adRsnMove);
    EXPECT_EQ(page.name.text(), "");
    EXPECT_EQ(page.companyId.text(), "");
    type(page.name, "Dale");
    type(page.reference, "R5");
    EXPECT_EQ(page.rs().editMode(), EditMode::Add);
    EXPECT_EQ(page.seen.changes, QList<int>{vb::adRsnAddNew});   // a new row has no first change
    page.rs().update();
    // The database assigns the key during the insert, so the box can only be filled after update()
    // has read it back.
    EXPECT_EQ(page.companyId.text(), stored("CompanyId", "R5").toString());
    EXPECT_FALSE(page.companyId.text().isEmpty());
}

TEST_P(DataControlTest, HandlersCanCancelAChange)
{
    Page page(connectionString());
    page.seen.cancelReason = vb::adRsnUpdate;
    type(page.town, "Thirsk");
    EXPECT_ADO_ERROR_NUMBER(page.rs().update(), adodb::adoerr::Canceled);
    EXPECT_EQ(page.rs().editMode(), EditMode::InProgress);
    EXPECT_EQ(stored("Town", "R1"), "Leeds");
    // Ends the edit that the refused save left pending, so that the next text counts as a first
    // change again.
    page.rs().cancelUpdate();

    // A box's first change refused by the handler: the box shows the field again, and the
    // control reports it, as no caller is there to receive it.
    page.seen.cancelReason = vb::adRsnFirstChange;
    // setText() makes a single change and so a single error. type() would clear and then insert
    // letter by letter, with a refusal each time.
    page.town.setText("Malton");
    EXPECT_EQ(page.town.text(), "Leeds");
    EXPECT_EQ(page.seen.errors, QList<long>{adodb::adoerr::Canceled});
    EXPECT_EQ(page.rs().editMode(), EditMode::None);
}

TEST_P(DataControlTest, RefreshFailuresAreReportedThenRaised)
{
    Page page(connectionString());
    page.dc.setRecordSource("SELECT * FROM Company WHERE Nonsense = 1 ORDER BY Company");
    EXPECT_ADO_ERROR_NUMBER(page.dc.Refresh(), DataControl::QueryFailed);
    // The failure is reported twice over: to the Error handler and to the caller as an exception.
    EXPECT_EQ(page.seen.errors, QList<long>{DataControl::QueryFailed});
    EXPECT_EQ(page.name.text(), "");

    // Without the handler's say-so the control shows the error itself.
    page.seen.cancelDisplay = false;
    // Has to be in place before Refresh, to catch the message box that the control is about to
    // show.
    qvtest::MsgBoxScript boxes;
    EXPECT_ADO_ERROR_NUMBER(page.dc.Refresh(), DataControl::QueryFailed);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);

    // A good record source again.
    page.dc.setRecordSource(CompanyList);
    // A failed Refresh does not spoil the control: given a valid source, the same object fills its
    // boxes again.
    page.dc.Refresh();
    EXPECT_EQ(page.name.text(), "Acme");
}

// Runs each test above once on a data file and once on MariaDB.
INSTANTIATE_TEST_SUITE_P(Backends, DataControlTest, ::testing::Values(Backend::File, Backend::MySql), qvtest::backendName);
