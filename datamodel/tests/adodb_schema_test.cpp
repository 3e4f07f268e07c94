// The data layer on the program's own fifteen tables, on a data file and on MariaDB.

#include "datamodel/schema.h"
#include "platform/adodb/currency.h"
#include "schemabackend.h"

#include <QDateTime>

using adodb::Backend;
using adodb::Connection;
using adodb::Currency;
using adodb::FieldKind;
using adodb::LockType;
using adodb::Recordset;

namespace {

// Runs on the tables of the real definition. addCompany() gives a test one row in Company and one
// in each of the three tables that hang on it.
class SchemaDataTest : public qvtest::SchemaBackendTest {
protected:
    void SetUp() override
    {
        SchemaBackendTest::SetUp();
        // The base class may skip the test or fail while preparing the back end. Returning from
        // its SetUp() does not end this one, so without the check connect() would run with no
        // database ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Company.Category may only hold a CatId that exists, so tests that set a category need
        // this row.
        connect().execute("INSERT INTO CategoryType (CatId) VALUES ('Client')");
    }

    // A company with a contact, a call and a request; its CompanyId.
    int addCompany(Connection& c, const QString& reference)
    {
        // No company is numbered -1, so the record set opens empty but with all the columns, which
        // is all addNew() needs.
        Recordset rs = c.openRecordset("SELECT * FROM Company WHERE CompanyId = -1");
        rs.addNew();
        rs.fields("Reference").setValue(reference);
        rs.fields("Company").setValue("Company " + reference);
        rs.update();
        // The database assigns the number on insert, so it can be read only after update().
        const int id = rs.fields("CompanyId").value().toInt();
        c.execute("INSERT INTO CompanyContacts (CompanyId, LastName) VALUES (?, 'Smith')", {id});
        c.execute("INSERT INTO Calls (CompanyId, Subject) VALUES (?, 'Rang')", {id});
        c.execute("INSERT INTO Requests (CompanyId, Subject) VALUES (?, 'Brochure')", {id});
        return id;
    }
};

// Says what a record set should report for a column of the definition. An AutoNumber reads as a
// plain 32-bit integer, and yes/no is the one type whose kind depends on the back end.
FieldKind expectedKind(const qvdm::Column& c, Backend b)
{
    switch (c.type) {
    case qvdm::ColType::AutoNumber: case qvdm::ColType::Long: return FieldKind::Int32;
    case qvdm::ColType::Text: return FieldKind::Text;
    case qvdm::ColType::Memo: return FieldKind::Memo;
    // The servers keep yes/no in a SMALLINT; it reads as -1/0 all the same.
    case qvdm::ColType::YesNo: return b == Backend::File ? FieldKind::YesNo : FieldKind::Int16;
    case qvdm::ColType::Date: return FieldKind::Date;
    case qvdm::ColType::Short: return FieldKind::Int16;
    case qvdm::ColType::Currency: return FieldKind::Money;
    }
    return FieldKind::Unknown;
}

} // namespace

// The catalogue as the record sets read it matches the definition of every table.
TEST_P(SchemaDataTest, EveryTableReadsWithItsKinds)
{
    Connection c = connect();
    for (const auto& t : qvdm::tables()) {
        // The table is asked for in capitals and the fields below in small letters, so names must
        // be found without regard to case, while name() must still give the spelling of the
        // definition.
        Recordset rs = c.openRecordset("SELECT * FROM " + t.name.toUpper(), LockType::ReadOnly);
        // This has to stop the test, since the loop uses the field's number to index the columns
        // of the definition and a surplus field would run past their end.
        ASSERT_EQ(rs.fieldCount(), int(t.columns.size())) << qPrintable(t.name);
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const qvdm::Column& col = t.columns[i];
            EXPECT_EQ(rs.fields(i).name(), col.name) << qPrintable(t.name);
            EXPECT_EQ(rs.fields(col.name.toLower()).kind(), expectedKind(col, backend())) << qPrintable(t.name + "." + col.name);
            // Only text columns have a width in the definition; for the others it is 0 and means
            // nothing.
            if (col.type == qvdm::ColType::Text) {
                EXPECT_EQ(rs.fields(i).definedSize(), col.width) << qPrintable(t.name + "." + col.name);
            }
        }
    }
}

// Writes a company through one connection and reads it back through another, so the values must
// have come from the database and not from the first record set.
TEST_P(SchemaDataTest, CompanyRecordRoundTrip)
{
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY Company");
    const QDateTime stamp(QDate(2024, 7, 1), QTime(9, 30, 15));
    rs.addNew();
    rs.fields("Reference").setValue("ACME1");
    rs.fields("Company").setValue(QString::fromUtf8("Acme Ünïcode & Co's"));
    // The category on file is "Client". The small letter shows that the foreign key compares text
    // without regard to case.
    rs.fields("Category").setValue("client");
    rs.fields("IncludeInNextMailing").setValue(true);
    rs.fields("FirstContactDate").setValue(QDate(1999, 12, 31));
    rs.fields("Notes").setValue(QString(4096, u'n'));
    rs.fields("DTG").setValue(stamp);
    rs.update();
    const int id = rs.fields("CompanyId").value().toInt();

    Connection other = connect();
    Recordset back = other.openRecordset("SELECT * FROM company WHERE companyid = ?", LockType::ReadOnly, {id});
    EXPECT_EQ(back.fields("Company").value(), QString::fromUtf8("Acme Ünïcode & Co's"));
    // True is stored as -1. The two flags below were never set and read 0, not NULL, because of
    // the column's default.
    EXPECT_EQ(back.fields("IncludeInNextMailing").value(), -1);
    EXPECT_EQ(back.fields("NeverMail").value(), 0);
    EXPECT_EQ(back.fields("IndiNoComp").value(), 0);
    EXPECT_EQ(back.fields("FirstContactDate").value(), QDate(1999, 12, 31));
    EXPECT_EQ(back.fields("DTG").value(), stamp);
    EXPECT_TRUE(back.fields("LastMailedDate").value().isNull());
    EXPECT_EQ(back.fields("Notes").value().toString().size(), 4096);
    // For a table with a key the bookmark is the key's value.
    EXPECT_EQ(back.bookmark(), id);

    // Conditions the program writes find the row on every back end.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE IncludeInNextMailing = " + c.dialect().sqlTrue), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE FirstContactDate = " + c.dialect().dateLiteral(QDate(1999, 12, 31))), 1);
    // The stored name begins with a capital "Acme", so LIKE has to ignore case as well.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE LastMailedDate IS NULL AND Company LIKE 'acme%'"), 1);
}

// Two users save the same company; the row has many NULL fields, which must still match.
TEST_P(SchemaDataTest, SecondSaveOfTheSameCompanyIsRefused)
{
    Connection a = connect(), b = connect();
    const int id = addCompany(a, "R1");
    // Both record sets must read the row before either saves. Opened after the first save, rb
    // would already hold "Leeds" and there would be no conflict.
    Recordset ra = a.openRecordset("SELECT * FROM Company WHERE CompanyId = ?", LockType::Optimistic, {id});
    Recordset rb = b.openRecordset("SELECT * FROM Company WHERE CompanyId = ?", LockType::Optimistic, {id});
    ra.fields("Town").setValue("Leeds");
    ra.update();
    rb.fields("Town").setValue("York");
    // rb read the town as NULL, but the row now says "Leeds", so the row as rb knew it is no
    // longer there to update.
    EXPECT_ADO_ERROR(rb.update(), "Row cannot be located for updating. Some values may have been changed since it was last read.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Company WHERE Town = 'Leeds'"), 1);
    // The refused value stays in the record set, so the user's entry is not lost.
    EXPECT_EQ(rb.fields("Town").value(), "York");
}

// Checks that errors of either back end arrive in one wording, whether the row is written through
// a record set or by a plain statement.
TEST_P(SchemaDataTest, RelationshipsAndKeysRefuseInTheProgramsWords)
{
    Connection c = connect();
    const int id = addCompany(c, "R1");

    Recordset company = c.openRecordset("SELECT * FROM Company");
    company.addNew();
    // Differs from the "R1" on file only in case, which the unique index treats as the same
    // reference.
    company.fields("Reference").setValue("r1");
    EXPECT_ADO_ERROR(company.update(), "duplicate values in the index, primary key, or relationship");
    // After a refusal the new row is still pending, and cancelUpdate() gives it up.
    company.cancelUpdate();
    EXPECT_ADO_ERROR(c.execute("INSERT INTO Company (Reference) VALUES ('R1')"), "duplicate values");

    Recordset contact = c.openRecordset("SELECT * FROM CompanyContacts");
    contact.addNew();
    // Only one company exists, so its number plus 100 belongs to none.
    contact.fields("CompanyId").setValue(id + 100);
    contact.fields("LastName").setValue("Orphan");
    EXPECT_ADO_ERROR(contact.update(), "You cannot add or change a record because a related record is required in table 'Company'.");
    contact.cancelUpdate();
    EXPECT_ADO_ERROR(c.execute("UPDATE Calls SET CompanyId = ?", {id + 100}), "a related record is required in table 'Company'");
    EXPECT_ADO_ERROR(c.execute("UPDATE Company SET Category = 'Unheard of'"), "a related record is required in table 'CategoryType'");

    // Puts the category in use first; otherwise the delete below would succeed.
    c.execute("UPDATE Company SET Category = 'Client'");
    EXPECT_ADO_ERROR(c.execute("DELETE FROM CategoryType WHERE CatId = 'Client'"),
                     "The record cannot be deleted or changed because table 'Company' includes related records.");

    Recordset tasks = c.openRecordset("SELECT * FROM Tasks");
    tasks.addNew();
    // KeyId is left out on purpose: it is the primary key and has no default.
    tasks.fields("Item").setValue("No key");
    EXPECT_ADO_ERROR(tasks.update(), "Index or primary key cannot contain a Null value.");

    // The same refusals inside a transaction leave it usable.
    c.beginTrans();
    EXPECT_ADO_ERROR(c.execute("INSERT INTO CompanyContacts (CompanyId) VALUES (?)", {id + 100}), "related record is required");
    c.execute("INSERT INTO CompanyContacts (CompanyId, LastName) VALUES (?, 'Jones')", {id});
    c.commitTrans();
    // Smith came with addCompany() and Jones with the transaction. The row refused inside it left
    // nothing behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CompanyContacts"), 2);
}

TEST_P(SchemaDataTest, DeletingACompanyTakesItsContactsCallsAndRequests)
{
    Connection c = connect();
    const int gone = addCompany(c, "R1");
    const int kept = addCompany(c, "R2");
    // Company numbers rise as rows are added, so the record set opens on R1, the row deleted next.
    Recordset rs = c.openRecordset("SELECT * FROM Company ORDER BY CompanyId");
    rs.deleteCurrent();
    for (const char* table : {"CompanyContacts", "Calls", "Requests"}) {
        // The children are removed by the database's cascade, since no statement here touches
        // them. Those of R2 must stay, one in each table.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CompanyId = ?").arg(table), {gone}), 0) << table;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CompanyId = ?").arg(table), {kept}), 1) << table;
    }
}

// 0.1 and 0.2 have no exact binary form and as doubles add up to slightly more than 0.3, so an
// exact sum shows that no floating point is involved. S3 and S4 are the two ends of the range.
TEST_P(SchemaDataTest, MoneyIsExact)
{
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT * FROM Sales ORDER BY SaleKeyId");
    const struct { const char* key; Currency amount; } sales[] = {
        {"S1", *Currency::fromText(u"0.1")}, {"S2", *Currency::fromText(u"0.2")},
        {"S3", Currency::max()}, {"S4", Currency::min()},
    };
    for (const auto& s : sales) {
        rs.addNew();
        rs.fields("SaleKeyId").setValue(s.key);
        rs.fields("SaleAmount").setValue(QVariant::fromValue(s.amount));
        rs.update();
    }
    rs.requery();
    // The array is in key order, like the record set, so both can be walked side by side.
    for (const auto& s : sales) {
        EXPECT_EQ(rs.bookmark(), s.key);
        EXPECT_EQ(rs.fields("SaleAmount").value().value<Currency>(), s.amount) << s.key;
        rs.moveNext();
    }
    // S3 and S4 are left out to keep the sum to the two small amounts.
    Recordset sum = c.openRecordset("SELECT SUM(SaleAmount) AS Total FROM Sales WHERE SaleKeyId IN ('S1', 'S2')");
    EXPECT_EQ(sum.fields("Total").value().value<Currency>(), *Currency::fromText(u"0.3"));
    EXPECT_EQ(sum.fields("Total").value().toString(), "0.3");
    // Out of range is refused before it reaches the table.
    rs.moveFirst();
    // One ten-thousandth above the largest amount, 922337203685477.5807.
    EXPECT_ADO_ERROR(rs.fields("SaleAmount").setValue("922337203685477.5808"), "Multiple-step operation");
    rs.setBookmark("S3");
    EXPECT_EQ(rs.fields("SaleAmount").value().value<Currency>(), Currency::max());
}

// Tables without a key (Reminders, MailingDetails) are written through record sets too.
TEST_P(SchemaDataTest, TablesWithoutAKey)
{
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT * FROM Reminders ORDER BY KeyId");
    for (const char* key : {"K1", "K2"}) {
        rs.addNew();
        rs.fields("KeyId").setValue(key);
        // Four characters fill the column exactly; the five of "14400" are refused at the end of
        // the test.
        rs.fields("Time").setValue("1440");
        rs.update();
    }
    rs.moveFirst();
    // With no key to go by, the right row must still be found: K1 alone gets "Ann", and the delete
    // after moveNext() takes K2 alone.
    rs.fields("Who").setValue("Ann");
    rs.update();
    rs.moveNext();
    rs.deleteCurrent();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Reminders WHERE KeyId = 'K1' AND Who = 'Ann'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Reminders"), 1);
    EXPECT_ADO_ERROR(rs.moveFirst(); rs.fields("Time").setValue("14400"), "Multiple-step");
}

// A user-defined field added while the program runs is seen with its kind.
TEST_P(SchemaDataTest, UserDefinedFields)
{
    Connection c = connect();
    addCompany(c, "R1");
    const auto quote = [&](const char* n) { return c.dialect().quoteIdent(QString::fromLatin1(n)); };
    // Company is read once before the columns exist, so the record set opened after the change
    // must not rely on what was known of the table then.
    Recordset before = c.openRecordset("SELECT * FROM Company");
    c.execute("ALTER TABLE Company ADD " + quote("Sales_Region") + qvdm::userFieldType(backend(), false));
    c.execute("ALTER TABLE Company ADD " + quote("Renewal") + qvdm::userFieldType(backend(), true));
    Recordset rs = c.openRecordset("SELECT * FROM Company");
    EXPECT_EQ(rs.fields("sales_region").kind(), FieldKind::Text);
    EXPECT_EQ(rs.fields("Sales_Region").definedSize(), 255);
    EXPECT_EQ(rs.fields("Renewal").kind(), FieldKind::Date);
    rs.fields("Sales_Region").setValue("North");
    rs.fields("Renewal").setValue(QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    rs.update();
    rs.move(0);
    // A date field given midnight reads back equal to the plain date.
    EXPECT_EQ(rs.fields("Renewal").value(), QDate(2025, 4, 1));
    // Adding the column a second time must be refused in the same words on both back ends.
    EXPECT_ADO_ERROR(c.execute("ALTER TABLE Company ADD " + quote("Sales_Region") + qvdm::userFieldType(backend(), false)),
                     "already exists");
}

// Runs on the data file and on MySQL; the SQL Server statements are not exercised by these tests.
INSTANTIATE_TEST_SUITE_P(Backends, SchemaDataTest, ::testing::Values(Backend::File, Backend::MySql), qvtest::backendName);
