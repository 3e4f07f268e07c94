// The user-defined fields editor: fields added with their column and catalogue row or not
// at all, the titles refused, the limit of thirty, deleting (journalled on the offline
// copy), the order written at Close and shown on the record page, and other users' locks.
#include "customiseenv.h"

#include "customise/frmuserfieldnew.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "testsupport/msgboxscript.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace qvtest;

namespace {

// The helpers work the editor through its own widgets, found by object name, and read the tables
// through a separate connection. A test can so compare what the list shows with what the database
// holds.
class UserFields : public CustomiseEnv {
protected:
    // Joins columns 1 and 2 of the list, the title as shown and its type, so a row reads "Account
    // No;Text".
    static QStringList listed(frmUserFieldNew& w)
    {
        auto* list = child<vb::GridList>(w, "ctFields");
        QStringList out;
        for (int r = 0; r < list->RowCount(); ++r)
            out << list->CellText(r, 1) + ";" + list->CellText(r, 2);
        return out;
    }
    // Sets one of the two type buttons on every call, so the type of the field added before does
    // not carry over.
    static void add(frmUserFieldNew& w, const QString& title, bool date = false)
    {
        child<QLineEdit>(w, "txtNewFieldName")->setText(title);
        child<QRadioButton>(w, date ? "optDate" : "optText")->setChecked(true);
        child<QPushButton>(w, "cmdAdd")->click();
    }
    static void select(frmUserFieldNew& w, int row) { child<vb::GridList>(w, "ctFields")->setSelectedRow(row); }
    // Needs a row selected first. Yes answers the confirmation and OK the box after it; only the
    // first title is checked here, and value(0) gives an empty string if no box came up at all.
    static void deleteSelected(frmUserFieldNew& w)
    {
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        child<QPushButton>(w, "cmdDelete")->click();
        EXPECT_EQ(titles(boxes.shown()).value(0), "Confirm Field Delete");
    }
    // The catalogue as "FieldName DateType FieldOrder" in the order of FieldOrder.
    QStringList catalogue() const
    {
        adodb::Connection cn = connect();
        // Ordering by FieldOrder lets one list comparison check names, types and places together.
        adodb::Recordset rs = cn.openRecordset("SELECT FieldName, DateType, FieldOrder FROM FieldList ORDER BY FieldOrder",
                                               adodb::LockType::ReadOnly);
        QStringList out;
        // A date field reads -1 and a text field 0, so the second field added, a date, gives
        // "Renewal_Date -1 2".
        for (; !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3").arg(rs.fields(0).value().toString(), rs.fields(1).value().toString(),
                                                  rs.fields(2).value().toString());
        return out;
    }
    // Fields made as the editor makes them, without it.
    void makeFields(int n) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        for (int i = 1; i <= n; ++i) {
            const QString name = QStringLiteral("F%1").arg(i);
            // DateType 0 makes these text fields. Field Fn has place n, so it stands in row n - 1
            // of the editor's list.
            cn.execute("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES (?, 0, ?)", {name, i});
            // A column name cannot be passed as a parameter, so it goes into the statement quoted
            // by the back end's own rules.
            cn.execute("ALTER TABLE Company ADD " + cn.dialect().quoteIdent(name) + " varchar(255)");
        }
    }
    bool hasColumn(const QString& name) const { return companyColumns().contains(name, Qt::CaseInsensitive); }
};

// Follows a title through its three forms: "  Renewal Date " is trimmed, stored as Renewal_Date in
// the catalogue and as the column, and listed as "Renewal Date".
TEST_P(UserFields, TextAndDateFieldsGetTheirColumnAndCatalogueRowTogether)
{
    frmUserFieldNew w;
    EXPECT_EQ(child<QLabel>(w, "lblLimit")->text(), "You can add up to 30 fields");
    MsgBoxScript boxes;
    add(w, "Account No");
    add(w, "  Renewal Date ", true);
    add(w, "2nd Line");   // a name only the back end's quotes make a column name
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(catalogue(), (QStringList{"Account_No 0 1", "Renewal_Date -1 2", "2nd_Line 0 3"}));
    for (const char* c : {"Account_No", "Renewal_Date", "2nd_Line"})
        EXPECT_TRUE(hasColumn(c)) << c;
    EXPECT_EQ(listed(w), (QStringList{"Account No;Text", "Renewal Date;Date", "2nd Line;Text"}));
    // After an add the editor is ready for the next field: the title is empty and the type is back
    // to Text.
    EXPECT_TRUE(child<QLineEdit>(w, "txtNewFieldName")->text().isEmpty());
    EXPECT_TRUE(child<QRadioButton>(w, "optText")->isChecked());

    // The columns hold text and dates.
    const long id = addCompany("Acme", {{"Account_No", "AC-1"}, {"Renewal_Date", QDate(2027, 2, 28)}, {"2nd_Line", "x"}});
    adodb::Connection cn = connect();
    adodb::Recordset rs = cn.openRecordset("SELECT * FROM Company WHERE CompanyId = ?", adodb::LockType::ReadOnly,
                                           {qlonglong(id)});
    EXPECT_EQ(rs.fields("Account_No").value().toString(), "AC-1");
    EXPECT_EQ(rs.fields("Renewal_Date").value().toDate(), QDate(2027, 2, 28));

    // A title that is already a column of Company is refused, leaving no catalogue row.
    add(w, "Town");
    // The same script has been listening since the first add, so exactly one title also shows that
    // nothing came up in between.
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Duplicate Field Name"});
    EXPECT_EQ(boxes.last().prompt, "That field name cannot be used as it is in use already.  Try another name.");
    EXPECT_EQ(catalogue().size(), 3);
    EXPECT_EQ(listed(w).size(), 3);

    // Opened again, the titles show their spaces.
    frmUserFieldNew again;
    // The second editor has only the catalogue to go by, so the underscores must turn back into
    // spaces when it loads.
    EXPECT_EQ(listed(again), (QStringList{"Account No;Text", "Renewal Date;Date", "2nd Line;Text"}));
}

// The cases run against one editor in turn, so a refused title must not stop the next one from
// being tried.
TEST_P(UserFields, ReservedWordsAndOtherCharactersThanLettersDigitsAndSpacesAreRefused)
{
    frmUserFieldNew w;
    const QString notAllowedChar = "Sorry but the ( %1 ) is not a permitted character in a field name. Only use "
                                   "alphabetic characters, numbers and spaces";
    // The prompts fix some finer points: " SELECT " is quoted back trimmed but in the case typed,
    // and a title with several bad characters, such as "x]; DROP TABLE Company", is refused for
    // the first of them, the "]".
    const struct {
        QString title;
        QString prompt;   // empty: no box
    } cases[] = {
        {"   ", ""},
        {"order", "Sorry but order is not allowed as a field name. Try again"},
        {" SELECT ", "Sorry but SELECT is not allowed as a field name. Try again"},
        {"Order By", "Sorry but Order By is not allowed as a field name. Try again"},
        {"Insert", "Sorry but Insert is not allowed as a field name. Try again"},
        {"Cost-Centre", notAllowedChar.arg("-")},
        {"Café", notAllowedChar.arg(QString::fromUtf8("é"))},
        {"a'b", notAllowedChar.arg("'")},
        {"x]; DROP TABLE Company", notAllowedChar.arg("]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // A script for each case keeps the boxes of one title from being counted against the next.
        MsgBoxScript boxes;
        add(w, c.title);
        // A title of spaces alone is passed over without a word.
        if (c.prompt.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0);
        } else {
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Not Allowed"});
            EXPECT_EQ(boxes.last().prompt, c.prompt);
        }
    }
    EXPECT_TRUE(catalogue().isEmpty());
    // Only the whole title is a reserved word.
    add(w, "Orders");
    // Begins with the refused "Order By" but goes on, so it is accepted, and its small letters are
    // kept.
    add(w, "order by date");
    EXPECT_EQ(catalogue(), (QStringList{"Orders 0 1", "order_by_date 0 2"}));
}

TEST_P(UserFields, TheThirtiethFieldClosesAddingAndADeleteOpensItAgain)
{
    // One short of the limit, so the single add below reaches it through the editor itself.
    makeFields(29);
    frmUserFieldNew w;
    auto* addButton = child<QPushButton>(w, "cmdAdd");
    EXPECT_TRUE(addButton->isEnabled());
    add(w, "Last One", true);
    // At thirty the Add button stays in view but disabled, while the entry widgets are hidden.
    // isHidden() reports a widget hidden explicitly, which works here although the window is never
    // shown.
    EXPECT_FALSE(addButton->isEnabled());
    for (const char* name : {"txtNewFieldName", "optText", "optDate", "lblNewFieldName"})
        EXPECT_TRUE(w.findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_EQ(catalogue().size(), 30);

    // Rows count from zero, so row 4 is F5.
    select(w, 4);
    deleteSelected(w);
    EXPECT_FALSE(hasColumn("F5"));
    EXPECT_EQ(catalogue().size(), 29);
    EXPECT_FALSE(catalogue().join(",").contains("F5 "));
    EXPECT_TRUE(addButton->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(w, "txtNewFieldName")->isHidden());
    // A new field takes the list's count plus one, gaps or not; Close numbers them all again.
    add(w, "Again");
    // The 28 F fields left and "Last One" make 29, so "Again" takes 30, the place "Last One"
    // already has. The two share it until Close.
    EXPECT_TRUE(catalogue().contains("Again 0 30"));
    child<QPushButton>(w, "cmdClose")->click();
    const QStringList rows = catalogue();
    // The space before the number matters: without it a row ending in 11 would pass for place 1.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].endsWith(QStringLiteral(" %1").arg(i + 1))) << rows[i].toStdString();
}

TEST_P(UserFields, FieldsAreMovedInTheListAndTheOrderReachesTheRecordPageAtClose)
{
    frmCompanies& main = frmCompanies::instance();
    frmUserFieldNew w;
    for (const char* t : {"Alpha", "Beta", "Gamma"})
        add(w, t);
    auto* up = child<QPushButton>(w, "cmdOrder(0)");
    auto* down = child<QPushButton>(w, "cmdOrder(1)");
    // Gamma is in the last row, so it can move up but not down.
    select(w, 2);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    // The selection follows the moved row, so two clicks carry Gamma from third place to first; if
    // it stayed behind, the second click would move another field.
    up->click();
    up->click();
    EXPECT_EQ(listed(w), (QStringList{"Gamma;Text", "Alpha;Text", "Beta;Text"}));
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    // Moves reach the catalogue only at Close.
    EXPECT_EQ(catalogue(), (QStringList{"Alpha 0 1", "Beta 0 2", "Gamma 0 3"}));
    child<QPushButton>(w, "cmdClose")->click();
    EXPECT_EQ(catalogue(), (QStringList{"Gamma 0 1", "Alpha 0 2", "Beta 0 3"}));
    // Close also reaches the open record page: its refresh timer is running, labels 0 to 2 show
    // the three fields and label 3 stays hidden.
    EXPECT_TRUE(main.tmrRefresh->isActive());
    EXPECT_EQ(main.lblUserdefined[0]->text(), "Gamma");
    EXPECT_EQ(main.lblUserdefined[2]->text(), "Beta");
    EXPECT_FALSE(main.lblUserdefined[2]->isHidden());
    EXPECT_TRUE(main.lblUserdefined[3]->isHidden());
}

// The catalogue keeps a last-change stamp: a field added, and one whose place Close changes,
// is stamped with the program's clock; a field left in its place is not written.
TEST_P(UserFields, EveryCatalogueRowWrittenIsStamped)
{
    const auto at = [](int hour) { return QDateTime(QDate(2026, 3, 15), QTime(hour, 0)); };
    // The stamp is compared for equality, which works only because the clock stands still while
    // the rows are written.
    const auto stampedAt = [&](const QString& field, int hour) {
        return count("SELECT COUNT(*) FROM FieldList WHERE FieldName = ? AND DTG = ?", {field, at(hour)}) == 1;
    };
    frmUserFieldNew w;
    MsgBoxScript boxes;
    vb::setFixedNow(at(9));
    for (const char* t : {"Alpha", "Beta", "Gamma"})
        add(w, t);
    for (const char* t : {"Alpha", "Beta", "Gamma"})
        EXPECT_TRUE(stampedAt(t, 9)) << t;
    vb::setFixedNow(at(10));
    // Moving Gamma up one swaps it with Beta, so places 2 and 3 change and place 1 does not. Alpha
    // must therefore keep its nine o'clock stamp.
    select(w, 2);
    child<QPushButton>(w, "cmdOrder(0)")->click();
    child<QPushButton>(w, "cmdClose")->click();
    vb::setFixedNow({});
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(catalogue(), (QStringList{"Alpha 0 1", "Gamma 0 2", "Beta 0 3"}));
    EXPECT_TRUE(stampedAt("Alpha", 9));
    EXPECT_TRUE(stampedAt("Gamma", 10));
    EXPECT_TRUE(stampedAt("Beta", 10));
}

TEST_P(UserFields, ADeleteOnTheOfflineCopyIsJournalled)
{
    makeFields(2);
    // The extension tells the editor which kind of data it has open, ".ofl" being the offline
    // copy. It is set before the editor is made.
    qv::gstrDataExt = onServer() ? ".dat" : ".ofl";
    frmUserFieldNew w;
    select(w, 0);
    deleteSelected(w);
    EXPECT_FALSE(hasColumn("F1"));
    EXPECT_EQ(listed(w), QStringList{"F2;Text"});
    // The journal names the deleted field by its FieldName, not its FieldId. On the server nothing
    // may be journalled. Table is a reserved word in SQL, hence the quotes.
    EXPECT_EQ(column("SELECT RecordId FROM OfflineDel WHERE " + connect().dialect().quoteIdent("Table")
                     + " = 'FieldList'"),
              onServer() ? QStringList() : QStringList{"F1"});
}

// While another user holds the table the change waits briefly, then says so; nothing of
// it is left half done.
TEST_P(UserFields, AnotherUsersLockGivesDatabaseInUseAndLeavesFieldAndColumnTogether)
{
    makeFields(1);
    addCompany("Acme");
    frmUserFieldNew w;
    adodb::Connection other = connect();
    other.beginTrans();
    // On the server a transaction that has merely read Company holds back an ALTER TABLE until it
    // ends. On the data file the other user holds an uncommitted write instead.
    if (onServer())
        other.execute("SELECT COUNT(*) FROM Company");
    else
        other.execute("UPDATE Company SET Town = 'Leeds'");
    {
        MsgBoxScript boxes;
        add(w, "Blocked");
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Database In Use"});
        EXPECT_EQ(boxes.last().prompt, "That field cannot be added as the database is being used by someone else.  "
                                       "You can only make the change when you have exclusive access to it.");
    }
    {
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        select(w, 0);
        child<QPushButton>(w, "cmdDelete")->click();
        // The refusal is the third box, after the two answered from the script. ASSERT stops the
        // test here if it is missing, before last() is read.
        ASSERT_EQ(titles(boxes.shown()).value(2), "Database In Use");
        EXPECT_TRUE(boxes.last().prompt.startsWith("That field cannot be deleted as the database is being used"));
    }
    // The other user lets go before the checks, so what they read is what the refused changes left
    // behind.
    other.rollbackTrans();
    EXPECT_EQ(catalogue(), QStringList{"F1 0 1"});
    EXPECT_TRUE(hasColumn("F1"));
    EXPECT_FALSE(hasColumn("Blocked"));
    EXPECT_EQ(listed(w), QStringList{"F1;Text"});
}

// Every test above runs once on the data file and once on the MySQL server; onServer() picks the
// expectations that differ.
INSTANTIATE_TEST_SUITE_P(Backends, UserFields, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
