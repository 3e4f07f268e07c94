// The record page: the counter and the empty-list layout, the stamp at the first change of
// a row, the change check, and the undo.
#include "recordenv.h"

#include "testsupport/accessiblenames.h"
#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

using namespace qvtest;

namespace {

// A stamp from 2001, so a row that still carries it was not stamped again and a new stamp compares
// as later.
const QDateTime OldStamp(QDate(2001, 2, 3), QTime(4, 5, 6));

using RecordPage = RecordTest;

TEST_F(RecordPage, AnEmptyListShowsTheNoteAndLeavesTheCounter)
{
    // No company is added before the page loads, so the list has no row for the boxes to show. The
    // import note must then be the visible part.
    frmCompanies& w = load();
    EXPECT_EQ(w.txtCount->text(), "No Records");
    EXPECT_TRUE(w.txtFields[1]->isHidden());
    EXPECT_TRUE(w.lblLabels[17]->isHidden());
    EXPECT_TRUE(w.ctContacts->isHidden());
    EXPECT_FALSE(w.lblImport->isHidden());
}

TEST_F(RecordPage, TheCounterReadsThePositionFilteredAndUnfiltered)
{
    // Every fifth company is in Hull (05, 10, 15 and 20), which leaves 16 in Leeds for the filter
    // below. The numbers are padded to two digits so that the names sort as text in the same order
    // as they count.
    for (int i = 1; i <= 20; ++i)
        addCompany(QString("Company %1").arg(i, 2, 10, QChar('0')), QString("R%1").arg(i),
                   {{"Town", i % 5 == 0 ? "Hull" : "Leeds"}});
    frmCompanies& w = load();
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 20");
    // The index picks the move: 3 goes to the last record, 1 back by one and 2 forward by one.
    qv::cmdNavigate_Click(3);
    EXPECT_EQ(w.txtCount->text(), "Record: 20 of 20");
    qv::cmdNavigate_Click(1);
    EXPECT_EQ(w.txtCount->text(), "Record: 19 of 20");

    filter(w, "Town = 'Leeds'");
    EXPECT_EQ(w.txtCount->text(), "Filtered records: 1 of 16");
    // Four steps from the first match pass 02, 03 and 04 and then skip 05, which is in Hull. The
    // fifth filtered record is therefore Company 06.
    for (int i = 0; i < 4; ++i)
        qv::cmdNavigate_Click(2);
    EXPECT_EQ(w.txtCount->text(), "Filtered records: 5 of 16");
    EXPECT_EQ(text(w.txtFields[1]), "Company 06");

    // Dropping the filter must keep the company on screen, not the position: 5 of the 16 matches
    // becomes 6 of all 20.
    w.RestoreAllRecords();
    EXPECT_EQ(w.txtCount->text(), "Record: 6 of 20");
    EXPECT_EQ(text(w.txtFields[1]), "Company 06");
}

TEST_F(RecordPage, ACompanyDeletedByAnotherUserStillGetsItsPlaceInTheCounter)
{
    // Ends up holding the key of the fortieth company, the one that is deleted behind the page's
    // back.
    long last = 0;
    for (int i = 1; i <= 40; ++i)
        last = addCompany(QString("Company %1").arg(i, 2, 10, QChar('0')), QString("R%1").arg(i));
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 40");
    // Deleted straight in the table after the page has read its list, so the list still counts 40
    // companies while one of them has no row.
    exec("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(last)});

    MsgBoxScript boxes;
    // The move lands on the missing row. It raises no message, the counter still gives the place
    // 40 of 40, and the boxes are blank.
    w.cmdNavigate[3]->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.txtCount->text(), "Record: 40 of 40");
    EXPECT_EQ(text(w.txtFields[1]), "");
    bool notes = false;
    // Blank boxes over a missing row must not count as an edit by the user.
    EXPECT_FALSE(qv::CheckRecordChanged(notes));

    // Reading the list again says the company has gone, and shows the first.
    boxes.answer(vb::vbOK);
    w.RefreshNetwork();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "This record has been deleted by another user");
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 39");
    EXPECT_EQ(text(w.txtFields[1]), "Company 01");
}

TEST_F(RecordPage, TheChangeCheckFindsWhatTheUserChanged)
{
    // The combos switch between these values. They are stored before the companies that refer to
    // them.
    exec("INSERT INTO CategoryType (CatId) VALUES ('Trade'), ('Retail')");
    exec("INSERT INTO ProspectType (ProspectId) VALUES ('Hot'), ('Cold')");
    // Each case is one company: the columns it is stored with, the edit made on the page, and
    // whether the check must then report a change. Null and an empty box count as equal, and so do
    // two spellings of one date, while a tick over Null is a change.
    const struct {
        const char* what;
        QVariantMap stored;
        std::function<void(frmCompanies&)> edit;
        bool changed;
    } cases[] = {
        {"nothing", {}, [](frmCompanies&) {}, false},
        {"the category alone", {{"Category", "Trade"}},
         [](frmCompanies& w) { w.cboCategory->setCurrentText("Retail"); }, true},
        {"the status", {{"ProspectId", "Hot"}}, [](frmCompanies& w) { w.cboStatus->setCurrentText("Cold"); }, true},
        {"a tick over a Null column", {{"NeverMail", QVariant()}},
         [](frmCompanies& w) { w.chkNeverMail->setChecked(true); }, true},
        {"a tick over False", {{"NeverMail", 0}}, [](frmCompanies& w) { w.chkNeverMail->setChecked(true); }, true},
        {"the same date written otherwise", {{"FirstContactDate", QDate(2024, 7, 1)}},
         [](frmCompanies& w) { type(w.txtFields[13], "2024-07-01"); }, false},
        {"another date", {{"FirstContactDate", QDate(2024, 7, 1)}},
         [](frmCompanies& w) { type(w.txtFields[13], "2024-07-02"); }, true},
        {"a box cleared", {{"Town", "Leeds"}}, [](frmCompanies& w) { type(w.txtFields[6], ""); }, true},
        {"an empty box over Null", {{"Town", QVariant()}}, [](frmCompanies& w) { type(w.txtFields[6], ""); }, false},
        {"the notes", {{"Notes", "Line one\r\nLine two"}},
         [](frmCompanies& w) { type(w.txtFields[17], "Line one\nLine two\nLine three"); }, true},
        {"the notes shown as they are", {{"Notes", "Line one\r\nLine two"}}, [](frmCompanies&) {}, false},
    };
    // The description serves as both name and reference. References must be unique, so no two
    // cases may share a description.
    for (const auto& c : cases)
        addCompany(c.what, c.what, c.stored);
    frmCompanies& w = load();
    qvtest::MsgBoxScript boxes;
    // The loop never looks a company up: it relies on the page listing the companies in the order
    // they were added, so that each Next brings up the company of the next case. A case added to
    // the table needs nothing more.
    for (const auto& c : cases) {
        c.edit(w);
        bool notes = false;
        EXPECT_EQ(qv::CheckRecordChanged(notes), c.changed) << c.what;
        EXPECT_FALSE(notes) << "the data file never sets the notes flag";
        // The edit is undone before the move, so the move starts from an unchanged record and
        // nothing of this case is left for the next one.
        w.UndoChanges();
        qv::cmdNavigate_Click(2);
    }
    // Covers the whole walk, including the last Next, which is pressed on the eleventh of eleven
    // companies.
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(RecordPage, UndoWithNothingToUndoOnAnEmptyListSaysSo)
{
    frmCompanies& w = load();
    MsgBoxScript boxes;
    // With no record there is nothing to restore, and the undo must end in a message and not in an
    // error thrown to the caller.
    w.UndoChanges();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You cannot undo when you have nothing to undo");
    EXPECT_EQ(boxes.last().title, "Error Undoing");
}

TEST_F(RecordPage, AFilterTheBackEndCannotRunIsAnErrorInTheSearchCriteria)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    MsgBoxScript boxes;
    w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource("Town = = 'x'"));
    // The bad criteria come to light when the list is read, not when the source is set. The
    // failure has to reach both sides: the user through one message, and the caller through the
    // exception.
    EXPECT_THROW(w.datPrimaryRS->Refresh(), vb::VbError);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "There is an error in your search criteria");
    EXPECT_EQ(boxes.last().title, "Error");
}

TEST_F(RecordPage, ANameStoredLongerThanItsColumnIsShownWholeAndIsNoChange)
{
    // The data file does not hold a text to its column's width; such a value came in
    // from elsewhere and must not be cut short by being shown.
    const QString longName = QString("Long name ").repeated(15);
    addCompany(longName, "L1");
    frmCompanies& w = load();
    // Ten characters repeated fifteen times make 150, while typing into this box stops at 100. The
    // limit holds for input only; a stored value is shown at its full length.
    EXPECT_EQ(text(w.txtFields[1]), longName);
    bool notes = false;
    // Had the box cut the name to 100 characters, it would differ from the stored value and the
    // check would report an edit nobody made.
    EXPECT_FALSE(qv::CheckRecordChanged(notes));
}

using RecordPageOnBackEnds = RecordBackendTest;

// Typing writes nothing, not even the stamp, and an edit undone leaves the row as it was:
// the row is stamped by its save, with it.
TEST_P(RecordPageOnBackEnds, TypingWritesNothingAndTheSaveStampsTheRowWithIt)
{
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}, {"DTG", OldStamp}});
    frmCompanies& w = load();

    type(w.txtFields[6], "York");
    type(w.txtFields[3], "1 High Street");
    // Read from the table and not from the page: two boxes are edited by now, and the row must
    // still carry its old stamp.
    EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp);
    w.UndoChanges();
    EXPECT_EQ(text(w.txtFields[6]), "Leeds");
    EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp);
    EXPECT_EQ(stored(id, "Town").toString(), "Leeds");

    // One second of slack, so that the comparison with the stored stamp does not hang on fractions
    // of a second.
    const QDateTime before = vb::Now().addSecs(-1);
    type(w.txtFields[6], "York");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Town").toString(), "York");
    EXPECT_GE(stored(id, "DTG").toDateTime(), before);
}

TEST_P(RecordPageOnBackEnds, EditedNotesRaiseTheNotesFlagOnAServerOnly)
{
    addCompany("Acme", "A1", {{"Notes", "First"}});
    frmCompanies& w = load();
    type(w.txtFields[17], "Second");
    bool notes = false;
    EXPECT_TRUE(qv::CheckRecordChanged(notes));
    // The change itself is reported on both back ends; the flag passed by reference is raised only
    // on a server.
    EXPECT_EQ(notes, onServer());
    w.UndoChanges();
}

TEST_P(RecordPageOnBackEnds, BoxesTakeAtMostTheirColumnsWidthWhenTypedOrPasted)
{
    // The user's own column and its entry in the field list must exist before the page loads,
    // because the first user-defined box is expected to show it. The column type depends on the
    // back end.
    exec("ALTER TABLE Company ADD Region" + qvdm::userFieldType(qv::gBackend, false));
    exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Region', 0, 1)");
    const long id = addCompany("Acme", "A1");
    frmCompanies& w = load();
    // The casts are unchecked and are right only for single-line boxes. The notes box, index 17,
    // is a text edit and must not be added here.
    const struct {
        QLineEdit* box;
        const char* column;
        int width;
    } boxes[] = {
        {static_cast<QLineEdit*>(w.txtFields[1]), "Company", 100},   {static_cast<QLineEdit*>(w.txtFields[2]), "Department", 100},
        {static_cast<QLineEdit*>(w.txtFields[3]), "Address1", 85},   {static_cast<QLineEdit*>(w.txtFields[6]), "Town", 85},
        {static_cast<QLineEdit*>(w.txtFields[7]), "County", 50},     {static_cast<QLineEdit*>(w.txtFields[8]), "PostalCode", 20},
        {static_cast<QLineEdit*>(w.txtFields[0]), "Website", 255},   {w.txtUserDefined[0], "Region", 255},
    };
    // 300 characters, more than the widest column takes (255), so each box has to stop the typing
    // itself. A box of 20 keeps the ten letters twice.
    const QString typed = QString("abcdefghij").repeated(30);
    for (const auto& b : boxes) {
        // The name box starts with Acme, which would otherwise use up four of its 100 characters.
        b.box->clear();
        QTest::keyClicks(b.box, typed);
        EXPECT_EQ(b.box->text(), typed.left(b.width)) << b.column;
    }
    // Pasting stops at the same place.
    QGuiApplication::clipboard()->setText(QString(300, u'P'));
    w.txtFields[1]->setFocus();
    static_cast<QLineEdit*>(w.txtFields[1])->clear();
    // The paste goes into the emptied name box, so that box now holds 100 times P in place of the
    // typed letters.
    QTest::keySequence(w.txtFields[1], QKeySequence::Paste);
    EXPECT_EQ(text(w.txtFields[1]), QString(100, u'P'));

    MsgBoxScript shown;
    EXPECT_TRUE(w.SaveRecordData());
    // No message means the back end took each value at its full width, so the limits of the boxes
    // are not wider than the columns.
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(stored(id, "Company").toString(), QString(100, u'P'));
    // The name is left out because the paste replaced its typed text; it is checked just above.
    for (const auto& b : boxes)
        if (QString(b.column) != "Company")
            EXPECT_EQ(stored(id, b.column).toString(), typed.left(b.width)) << b.column;
}

// Runs each parameterised test once on the data file and once on the server, with the back end in
// the test's name.
INSTANTIATE_TEST_SUITE_P(BackEnds, RecordPageOnBackEnds, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace

namespace {

// Assistive tools name every bound box, combo and check box of the company page by its own
// label (the record page's layout, with the default terms) or by its own caption.
TEST_F(RecordPage, AssistiveToolsNameEveryBoxByItsOwnLabel)
{
    // One company is needed, since an empty list hides the boxes whose names are read here.
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.show();
    const QMap<QString, QString> names = accessibleNames(w);
    const struct {
        const char* control;
        const char* label;
    } layout[] = {
        {"txtFields(11)", "Reference"},   {"txtFields(1)", "Company"},      {"txtFields(2)", "Department"},
        {"txtFields(3)", "Address"},      {"txtFields(6)", "Town/City"},    {"txtFields(7)", "County"},
        {"txtFields(8)", "Postal Code"},  {"txtFields(9)", "Country"},      {"txtFields(15)", "Phone"},
        {"txtFields(16)", "Fax"},         {"txtFields(0)", "Website"},      {"cboStatus", "Status"},
        {"cboCategory", "Category"},      {"txtFields(12)", "Employees"},   {"txtFields(14)", "Referred By"},
        {"txtFields(10)", "Last Mailed"}, {"txtFields(13)", "First Contacted"}, {"txtFields(17)", "Notes"},
    };
    for (const auto& f : layout) {
        // Stops at a control that was not found; looking up a missing key would give an empty name
        // and a misleading comparison.
        ASSERT_TRUE(names.contains(f.control)) << f.control;
        EXPECT_EQ(spokenLabel(names[f.control]), f.label) << f.control;
    }
    // The address lines without a label of their own are read as lines of the address.
    for (const char* line : {"txtFields(4)", "txtFields(5)"}) {
        ASSERT_TRUE(names.contains(line)) << line;
        EXPECT_TRUE(names[line].startsWith("Address")) << line << ": " << names[line].toStdString();
    }
    // A check box has no separate label, so its own caption, put through the same reduction as the
    // labels, is what must be read out.
    for (QCheckBox* box : {w.chkInclude, w.chkNeverMail, w.chkIndiComp}) {
        ASSERT_TRUE(names.contains(box->objectName()));
        EXPECT_EQ(names[box->objectName()], spokenLabel(box->text())) << box->objectName().toStdString();
    }
}

} // namespace
