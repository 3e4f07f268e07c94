#include "adodb_fixture.h"

#include "platform/adodb/currency.h"

#include <QDateTime>

#include <algorithm>

using adodb::Connection;
using adodb::Currency;
using adodb::EditMode;
using adodb::LockType;
using adodb::Recordset;


namespace {

class RecordsetTest : public qvtest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            makeSmallSchema();
    }

    static QString str(const Recordset& rs, const char* field) { return rs.fields(field).value().toString(); }

    // The Company texts of the record set's rows, in order, from the current one on.
    static QStringList names(Recordset& rs)
    {
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << str(rs, "Company");
        return out;
    }

    // The current row's values, field by field.
    static QVariantList each(const Recordset& rs)
    {
        QVariantList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            out << rs.fields(i).value();
        return out;
    }

    // The values read at once equal those read field by field, each of the same type.
    static void expectSameTypedValues(const QVariantList& got, const QVariantList& want)
    {
        EXPECT_EQ(got, want);
        for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
            EXPECT_EQ(got[i].typeId(), want[i].typeId()) << i;
    }
};

Currency money(const char* text) { return *Currency::fromText(QString::fromLatin1(text)); }

} // namespace

TEST_P(RecordsetTest, AddEditDeleteThroughAKeyset)
{
    Connection c = connect();
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"));
    EXPECT_TRUE(rs.bof() && rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);

    const QDateTime since(QDate(2023, 11, 30), QTime(14, 5, 59));
    rs.addNew();
    EXPECT_EQ(rs.editMode(), EditMode::Add);
    // The row being added counts, and stands after the last row.
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.absolutePosition(), 1);
    EXPECT_FALSE(rs.bof() || rs.eof());
    rs.fields("Company").setValue(QStringLiteral("O'Brien & Sons -- Ltd"));
    rs.fields("reference").setValue(QStringLiteral("R1"));
    rs.fields("Marked").setValue(true);
    rs.fields("Since").setValue(since);
    rs.fields("Turnover").setValue(QVariant::fromValue(Currency::max()));
    rs.fields("Staff").setValue(QStringLiteral("12"));
    rs.fields("Score").setValue(2.5);
    rs.fields("Notes").setValue(QString(5000, u'n'));
    rs.update();
    EXPECT_EQ(rs.editMode(), EditMode::None);
    const int id = rs.fields("CompanyId").value().toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(rs.absolutePosition(), 1);
    EXPECT_EQ(rs.recordCount(), 1);

    // Only the fields assigned are written; the database fills in the rest.
    rs.addNew();
    rs.fields("Company").setValue(QStringLiteral("Second"));
    rs.update();
    EXPECT_EQ(rs.fields("Marked").value(), 0);
    EXPECT_TRUE(rs.fields("Since").value().isNull());
    EXPECT_GT(rs.fields("CompanyId").value().toInt(), id);
    EXPECT_EQ(rs.absolutePosition(), 2);

    // Read back on another connection exactly as written; a bool was stored as -1.
    {
        Connection c2 = connect();
        Recordset back = c2.openRecordset(QStringLiteral("SELECT * FROM Company WHERE CompanyId = ?"), LockType::ReadOnly, {id});
        EXPECT_EQ(str(back, "Company"), "O'Brien & Sons -- Ltd");
        EXPECT_EQ(back.fields("Marked").value(), -1);
        EXPECT_EQ(back.fields("Since").value(), since);
        EXPECT_EQ(back.fields("Turnover").value(), QVariant::fromValue(Currency::max()));
        EXPECT_EQ(back.fields("Staff").value(), 12);
        EXPECT_EQ(back.fields("Score").value(), 2.5);
        EXPECT_EQ(back.fields("Notes").value().toString().size(), 5000);
        EXPECT_EQ(back.fields("Turnover").kind(), adodb::FieldKind::Money);
        EXPECT_EQ(back.fields("Town").definedSize(), 30);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Marked = -1")), 1);

    // An edit: the written values become the original values.
    rs.moveFirst();
    rs.fields("Town").setValue(QStringLiteral("York"));
    EXPECT_EQ(rs.editMode(), EditMode::InProgress);
    EXPECT_TRUE(rs.fields("Town").originalValue().isNull());
    rs.update();
    EXPECT_EQ(rs.fields("Town").originalValue(), "York");
    rs.fields("Town").setValue(QStringLiteral("Hull"));
    rs.update();
    rs.move(0);
    EXPECT_EQ(str(rs, "Town"), "Hull");

    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_ADO_ERROR_NUMBER(rs.fields("Town").value(), adodb::adoerr::NoCurrentRecord);
    rs.moveNext();
    EXPECT_EQ(str(rs, "Company"), "Second");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company")), 1);
}

TEST_P(RecordsetTest, RefusedAssignmentsLeaveTheField)
{
    addCompanies(1);
    Connection c = connect();
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Company"));
    const struct { const char* field; QVariant value; } bad[] = {
        {"Since", QStringLiteral("abc")}, {"Staff", QStringLiteral("abc")}, {"Staff", 70000},
        {"Turnover", QStringLiteral("12x")}, {"Town", QString(31, u't')}, {"CompanyId", 99},
        {"Marked", QStringLiteral("perhaps")},
    };
    for (const auto& b : bad) {
        const QVariant before = rs.fields(b.field).value();
        EXPECT_ADO_ERROR(rs.fields(b.field).setValue(b.value), "Multiple-step operation generated errors");
        EXPECT_EQ(rs.fields(b.field).value(), before) << b.field;
    }
    EXPECT_EQ(rs.editMode(), EditMode::None);
    EXPECT_ADO_ERROR_NUMBER(rs.fields("Nowhere"), adodb::adoerr::ItemNotFound);
    EXPECT_ADO_ERROR_NUMBER(rs.fields(99), adodb::adoerr::ItemNotFound);
    rs.fields("Since").setValue(QStringLiteral("2024-02-29"));
    rs.update();
    EXPECT_EQ(rs.fields("Since").value(), QDate(2024, 2, 29));
    rs.close();
    EXPECT_ADO_ERROR_NUMBER(rs.moveNext(), adodb::adoerr::ObjectClosed);
}

// Two users edit the same company: the second save is refused, nothing is overwritten, and
// the refused values stay for the second user to decide.
TEST_P(RecordsetTest, OptimisticConflictBetweenTwoConnections)
{
    addCompanies(3);
    Connection a = connect(), b = connect();
    Recordset ra = a.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"));
    Recordset rb = b.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"));

    ra.fields("Town").setValue(QStringLiteral("From A"));
    ra.update();
    rb.fields("Town").setValue(QStringLiteral("From B"));
    EXPECT_ADO_ERROR(rb.update(), "Row cannot be located for updating");
    EXPECT_EQ(rb.editMode(), EditMode::InProgress);
    EXPECT_EQ(str(rb, "Town"), "From B");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Town = 'From A'")), 1);
    // A move would save first: it fails the same way and the position stays.
    EXPECT_ADO_ERROR(rb.moveNext(), "Row cannot be located for updating");
    EXPECT_EQ(rb.absolutePosition(), 1);

    rb.cancelUpdate();
    rb.move(0);
    EXPECT_EQ(str(rb, "Town"), "From A");
    rb.fields("Town").setValue(QStringLiteral("From A"));   // the same value is still a save
    rb.update();
    rb.fields("Town").setValue(QStringLiteral("From B"));
    rb.update();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Town = 'From B'")), 1);

    // A change another user made to other columns is kept: only the columns being saved
    // are checked, so a last-change stamp written on another connection is no conflict.
    ra.moveNext();
    rb.moveNext();
    ra.fields("Company").setValue(QStringLiteral("Renamed by A"));
    ra.update();
    rb.fields("Town").setValue(QStringLiteral("Moved by B"));
    rb.update();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Company = 'Renamed by A' AND Town = 'Moved by B'")), 1);
    // Checking every column refuses it.
    rb.setUpdateCriteria(adodb::UpdateCriteria::AllCols);
    ra.fields("Company").setValue(QStringLiteral("Renamed again by A"));
    ra.update();
    rb.fields("Town").setValue(QStringLiteral("Moved again by B"));
    EXPECT_ADO_ERROR(rb.update(), "Row cannot be located for updating");
    rb.cancelUpdate();

    // Deleting a row another user already deleted is refused the same way.
    ra.moveNext();
    rb.moveNext();
    ra.deleteCurrent();
    EXPECT_ADO_ERROR(rb.deleteCurrent(), "Row cannot be located for updating");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company")), 2);
    // Checking every column, a row another user changed since it was read is not deleted.
    rb.moveFirst();
    EXPECT_EQ(str(rb, "Town"), "From B");
    ra.moveFirst();
    ra.fields("Company").setValue(QStringLiteral("Renamed last by A"));
    ra.update();
    EXPECT_ADO_ERROR(rb.deleteCurrent(), "Row cannot be located for updating");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company")), 2);
}

TEST_P(RecordsetTest, KeysetPositionsAndBookmarks)
{
    addCompanies(10, {QStringLiteral("Leeds"), QStringLiteral("Bath")});
    Connection c = connect();
    // Equal towns keep the order of their keys.
    Recordset rs = c.openRecordset(QStringLiteral("SELECT CompanyId, Company, Town FROM Company ORDER BY Town"));
    EXPECT_EQ(rs.recordCount(), 10);
    EXPECT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(names(rs), QStringList({"C2", "C4", "C6", "C8", "C10", "C1", "C3", "C5", "C7", "C9"}));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), -1);
    EXPECT_ADO_ERROR_NUMBER(rs.moveNext(), adodb::adoerr::NoCurrentRecord);
    rs.movePrevious();
    EXPECT_EQ(str(rs, "Company"), "C9");
    rs.moveFirst();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_ADO_ERROR_NUMBER(rs.movePrevious(), adodb::adoerr::NoCurrentRecord);
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 10);
    rs.setAbsolutePosition(4);
    EXPECT_EQ(str(rs, "Company"), "C8");
    rs.move(3);
    EXPECT_EQ(str(rs, "Company"), "C3");
    rs.move(-100);
    EXPECT_TRUE(rs.bof());
    EXPECT_ADO_ERROR_NUMBER(rs.setAbsolutePosition(11), adodb::adoerr::BadArguments);

    rs.setAbsolutePosition(7);
    const QVariant c3 = rs.bookmark();
    rs.setAbsolutePosition(9);
    const QVariant c7 = rs.bookmark();
    rs.moveFirst();
    rs.setBookmark(c3);
    EXPECT_EQ(str(rs, "Company"), "C3");
    rs.deleteCurrent();
    EXPECT_ADO_ERROR(rs.setBookmark(c3), "Bookmark is invalid.");
    rs.moveNext();
    EXPECT_EQ(str(rs, "Company"), "C5");

    // A row another user deleted: its bookmark is refused; moved onto, it keeps its place
    // and its key, and its fields say it is deleted.
    connect().execute(QStringLiteral("DELETE FROM Company WHERE Company = 'C7'"));
    EXPECT_ADO_ERROR(rs.setBookmark(c7), "Bookmark is invalid.");
    const int before = rs.absolutePosition();
    rs.moveNext();
    EXPECT_EQ(rs.absolutePosition(), before + 1);
    EXPECT_FALSE(rs.bof() || rs.eof());
    EXPECT_EQ(rs.bookmark(), c7);
    EXPECT_ADO_ERROR(rs.fields("Company").value(), "Row handle referred to a deleted row or a row marked for deletion.");
    EXPECT_ADO_ERROR_NUMBER(rs.fields("Company").setValue(QStringLiteral("C7b")), adodb::adoerr::DeletedRow);
    rs.moveNext();
    EXPECT_EQ(str(rs, "Company"), "C9");
}

TEST_P(RecordsetTest, AForwardOnlyCursorReadsOnwardAndReadsAgainFromTheFirstRow)
{
    addCompanies(3, {QStringLiteral("Leeds")});
    Connection c = connect();
    const QString join = QStringLiteral("SELECT Company.Company, Company.Since, Contact.Name FROM Company LEFT JOIN Contact "
                                        "ON Company.CompanyId = Contact.CompanyId WHERE Company.Staff >= ? ORDER BY Company");
    Recordset rs;
    rs.openForwardOnly(join, c, {2});
    EXPECT_EQ(rs.recordCount(), -1);
    EXPECT_FALSE(rs.bof() || rs.eof());
    EXPECT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(rs.fields(1).name(), "Since");
    EXPECT_EQ(names(rs), QStringList({"C2", "C3"}));
    EXPECT_TRUE(rs.eof());
    EXPECT_ADO_ERROR_NUMBER(rs.moveNext(), adodb::adoerr::NoCurrentRecord);
    // Back to the first row runs the statement again, and sees what was written since.
    c.execute(QStringLiteral("INSERT INTO Company (Company, Staff) VALUES ('C0', 9)"));
    rs.moveFirst();
    EXPECT_EQ(names(rs), QStringList({"C0", "C2", "C3"}));
    rs.moveFirst();
    rs.moveNext();
    for (const auto& refused : std::initializer_list<std::function<void()>>{
             [&] { rs.movePrevious(); }, [&] { rs.moveLast(); }, [&] { rs.setAbsolutePosition(1); },
             [&] { rs.bookmark(); }, [&] { rs.setFilter(QStringLiteral("Company = 'C2'")); }})
        EXPECT_ADO_ERROR_NUMBER(refused(), adodb::adoerr::NotAllowed);
    EXPECT_EQ(str(rs, "Company"), "C2");
    EXPECT_ADO_ERROR_NUMBER(rs.fields("Company").setValue(QStringLiteral("x")), adodb::adoerr::NotUpdatable);

    Recordset none;
    none.openForwardOnly(join, c, {100});
    EXPECT_TRUE(none.bof() && none.eof());
    none.close();
    rs.close();
    // The connection is free for writes once the cursor is closed.
    c.beginTrans();
    c.execute(QStringLiteral("DELETE FROM Company"));
    c.commitTrans();
}

// A whole row read at once holds what each field gives, typed as the field: on a cursor, on
// a keyset, and while an edit changes some of its values.
TEST_P(RecordsetTest, AWholeRowReadAtOnceIsEachFieldsValue)
{
    addCompanies(2);
    Connection c = connect();
    c.execute(QStringLiteral("UPDATE Company SET Marked = 1, Since = ?, Turnover = ?, Score = 2.5 WHERE Company = 'C2'"),
              {QDateTime(QDate(2024, 2, 29), QTime(8, 30)), QVariant::fromValue(money("12.3456"))});
    const QString sql = QStringLiteral("SELECT * FROM Company ORDER BY CompanyId");
    Recordset cursor;
    int rows = 0;
    for (cursor.openForwardOnly(sql, c); !cursor.eof(); cursor.moveNext(), ++rows) {
        QVariantList whole{QStringLiteral("before")};
        cursor.appendValues(whole);
        expectSameTypedValues(whole.mid(1), each(cursor));
    }
    EXPECT_EQ(rows, 2);
    QVariantList none;
    EXPECT_ADO_ERROR_NUMBER(cursor.appendValues(none), adodb::adoerr::NoCurrentRecord);
    cursor.close();

    Recordset keyset = c.openRecordset(sql);
    keyset.moveLast();
    keyset.fields("Company").setValue(QStringLiteral("Changed"));
    QVariantList whole;
    keyset.appendValues(whole);
    EXPECT_EQ(whole, each(keyset));
    EXPECT_EQ(whole.at(2), "Changed");
    keyset.cancelUpdate();
    keyset.close();
    EXPECT_ADO_ERROR_NUMBER(keyset.appendValues(whole), adodb::adoerr::ObjectClosed);
}

// The rest of a cursor read at once gives every row's values as the fields give them, of
// their types (text beyond ASCII, empty and missing values, whole numbers, yes/no, dates,
// money and doubles); the texts stay readable after the cursor has closed, and the cursor
// ends at EOF.
TEST_P(RecordsetTest, TheRestOfACursorReadAtOnceIsEachRowsValues)
{
    addCompanies(5);
    Connection c = connect();
    c.execute(QStringLiteral("UPDATE Company SET Marked = 1, Since = ?, Turnover = ?, Score = 2.5, Notes = ? "
                             "WHERE Company = 'C2'"),
              {QDateTime(QDate(2024, 2, 29), QTime(8, 30)), QVariant::fromValue(money("12.3456")),
               QStringLiteral("Zo\u00eb \u2713\r\nsecond line")});
    c.execute(QStringLiteral("UPDATE Company SET Town = '', Since = ?, Notes = 'plain' WHERE Company = 'C3'"),
              {QDate(2023, 1, 31)});
    c.execute(QStringLiteral("UPDATE Company SET Town = NULL, Staff = NULL WHERE Company = 'C4'"));
    const QString sql = QStringLiteral("SELECT * FROM Company ORDER BY CompanyId");
    QVariantList expected;
    Recordset one;
    for (one.openForwardOnly(sql, c); !one.eof(); one.moveNext())
        expected << each(one);
    one.close();
    ASSERT_EQ(expected.size(), 5 * 11);

    for (const bool blocks : {false, true}) {
        adodb::TextBlocks letters;
        QVariantList rest{QStringLiteral("before")};
        Recordset cursor;
        cursor.openForwardOnly(sql, c);
        cursor.moveNext();   // from the second row on
        cursor.appendRest(rest, blocks ? &letters : nullptr);
        EXPECT_TRUE(cursor.eof());
        cursor.appendRest(rest, blocks ? &letters : nullptr);   // nothing more
        cursor.close();
        ASSERT_EQ(rest.size(), 1 + 4 * 11) << blocks;
        SCOPED_TRACE(blocks ? "into blocks" : "own texts");
        expectSameTypedValues(rest.mid(1), expected.mid(11));
        EXPECT_EQ(rest.at(1 + 10).toString(), QStringLiteral("Zo\u00eb \u2713\r\nsecond line"));
        EXPECT_EQ(rest.at(1 + 11 + 3).toString(), QString());
    }
    // Its rows read, the statement no longer holds the data file: a write goes through.
    c.beginTrans();
    c.execute(QStringLiteral("DELETE FROM Company"));
    c.commitTrans();
}

// A field named by narrow text is found by the letters the text holds now, wherever it is
// kept: a buffer that later holds another name, and a record set opened again with other columns.
TEST_P(RecordsetTest, FieldsNamedByNarrowTextAreFoundByTheirLetters)
{
    addCompanies(1);
    Connection c = connect();
    Recordset rs = c.openRecordset("SELECT Reference, Company, Town FROM Company", LockType::ReadOnly);
    char name[16];
    const struct { const char* name; const char* value; } cases[] = {
        {"Company", "C1"}, {"Town", "Leeds"}, {"reference", "R1"}, {"TOWN", "Leeds"}};
    for (const auto& k : cases) {
        qstrcpy(name, k.name);
        EXPECT_EQ(rs.fields(name).value(), QString::fromLatin1(k.value)) << k.name;
    }
    qstrcpy(name, "Nowhere");
    EXPECT_ADO_ERROR_NUMBER(rs.fields(name), adodb::adoerr::ItemNotFound);
    rs.close();
    rs = c.openRecordset("SELECT Town, Company FROM Company", LockType::ReadOnly);
    qstrcpy(name, "Company");
    EXPECT_EQ(rs.fields(name).name(), "Company");
    EXPECT_EQ(rs.fields(name).value(), "C1");
    EXPECT_EQ(rs.fields("Town").value(), "Leeds");
}

// A report reads each company's rows inside the rows of its companies: cursors over the
// same statement at once each read their own rows, and a field asked for by the same name
// is found at its place in each cursor's columns.
TEST_P(RecordsetTest, ForwardOnlyCursorsOverOneStatementReadApart)
{
    addCompanies(3);
    Connection c = connect();
    const QString atLeast = QStringLiteral("SELECT Company, Staff FROM Company WHERE Staff >= ? ORDER BY Company");
    const QString turned = QStringLiteral("SELECT Staff, Reference, Company FROM Company WHERE Staff = ?");
    const QString company = QStringLiteral("Company");
    QStringList seen;
    Recordset outer;
    for (outer.openForwardOnly(atLeast, c, {1}); !outer.eof(); outer.moveNext()) {
        const QVariant staff = outer.fields(QStringLiteral("Staff")).value();
        Recordset inner;
        inner.openForwardOnly(atLeast, c, {staff});
        QStringList rows;
        for (; !inner.eof(); inner.moveNext())
            rows << inner.fields(company).value().toString();
        Recordset other;
        other.openForwardOnly(turned, c, {staff});
        seen << outer.fields(company).value().toString() + u':' + rows.join(u',') + u'=' + other.fields(company).value().toString();
    }
    EXPECT_EQ(seen, QStringList({"C1:C1,C2,C3=C1", "C2:C2,C3=C2", "C3:C3=C3"}));
    // A statement that does not run is refused, and the connection reads on.
    Recordset bad;
    EXPECT_THROW(bad.openForwardOnly(QStringLiteral("SELECT Nowhere FROM Company"), c), vb::VbError);
    EXPECT_FALSE(bad.isOpen());
    Recordset again;
    again.openForwardOnly(atLeast, c, {3});
    EXPECT_EQ(names(again), QStringList({"C3"}));
}

TEST_P(RecordsetTest, FilterAndFind)
{
    addCompanies(9, {QStringLiteral("Leeds"), QStringLiteral("Bath"), QStringLiteral("O'Hare")});
    Connection c = connect();
    c.execute(QStringLiteral("UPDATE Company SET Since = ? WHERE Staff >= 6"), {QDateTime(QDate(2024, 1, 31), QTime(12, 0))});
    c.execute(QStringLiteral("UPDATE Company SET Since = ? WHERE Staff = 6"), {QDate(2023, 5, 1)});
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"));
    const struct { const char* criteria; QStringList rows; } cases[] = {
        {"Town = 'Leeds'", {"C1", "C4", "C7"}},
        {"town = 'LEEDS' AND Staff > 3", {"C4", "C7"}},
        {"(Town = 'Bath' OR Town = 'O''Hare') AND Staff <= 3", {"C2", "C3"}},
        {"Company LIKE 'C1*'", {"C1"}},
        {"Town LIKE 'o''h*'", {"C3", "C6", "C9"}},   // a literal start in another case
        {"Town <> 'Leeds' AND Staff >= 8", {"C8", "C9"}},
        {"Notes = Null AND Staff = 5", {"C5"}},
        {"[Reference] = 'R9'", {"C9"}},
        {"Since >= #2024-01-31#", {"C7", "C8", "C9"}},
        {"Since < #1/31/2024# AND Since > '2023-04-30'", {"C6"}},
    };
    for (const auto& k : cases) {
        rs.setFilter(QString::fromLatin1(k.criteria));
        EXPECT_EQ(rs.recordCount(), k.rows.size()) << k.criteria;
        EXPECT_EQ(names(rs), k.rows) << k.criteria;
    }
    for (const char* bad : {"Nowhere = 1", "Town = ", "Town = 'x' OR 1 = 1", "Town = 'x'; DROP TABLE Company", "Staff = 'many'",
                            "Town = 'Leeds", "Town = 'Leeds''", "[Town = 'Leeds'", "Town = 'Leeds' OR Town = 'Bath"})
        EXPECT_ADO_ERROR_NUMBER(rs.setFilter(QString::fromLatin1(bad)), adodb::adoerr::BadArguments);
    rs.setFilter(QString());
    EXPECT_EQ(rs.recordCount(), 9);

    rs.find(QStringLiteral("Town = 'Bath'"));
    EXPECT_EQ(str(rs, "Company"), "C2");
    rs.find(QStringLiteral("Town = 'Bath'"));   // the current row counts
    EXPECT_EQ(str(rs, "Company"), "C2");
    rs.moveNext();
    rs.find(QStringLiteral("Town = 'Bath'"));
    EXPECT_EQ(str(rs, "Company"), "C5");
    rs.find(QStringLiteral("Staff > 100"));
    EXPECT_TRUE(rs.eof());
    rs.moveFirst();
    EXPECT_ADO_ERROR_NUMBER(rs.find(QStringLiteral("Town = 'Bath")), adodb::adoerr::BadArguments);
}

TEST_P(RecordsetTest, AddNewCancelledOrSavedByMoving)
{
    addCompanies(3);
    Connection c = connect();
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"));
    rs.setAbsolutePosition(2);
    rs.addNew();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(rs.absolutePosition(), 4);
    rs.fields("Company").setValue(QStringLiteral("Never saved"));
    rs.cancelUpdate();
    EXPECT_EQ(rs.editMode(), EditMode::None);
    EXPECT_EQ(str(rs, "Company"), "C2");
    EXPECT_EQ(rs.recordCount(), 3);

    rs.addNew();
    rs.fields("Company").setValue(QStringLiteral("Saved"));
    rs.moveFirst();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Company = 'Saved'")), 1);
    rs.moveLast();
    EXPECT_EQ(str(rs, "Company"), "Saved");

    // A new row with nothing set is not inserted.
    rs.addNew();
    EXPECT_ADO_ERROR(rs.update(), "Empty row cannot be inserted");
    rs.cancelUpdate();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company")), 4);
}

// UpdateBatch writes every held change in one transaction: one conflict and none of them lands.
TEST_P(RecordsetTest, BatchUpdateIsAllOrNothing)
{
    addCompanies(4);
    Connection c = connect();
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Company ORDER BY CompanyId"), LockType::BatchOptimistic);
    const auto stage = [&] {
        rs.moveFirst();
        rs.fields("Town").setValue(QStringLiteral("Batch 1"));
        rs.moveNext();
        rs.fields("Town").setValue(QStringLiteral("Batch 2"));
        rs.update();
        rs.moveNext();
        rs.deleteCurrent();
        EXPECT_EQ(rs.editMode(), EditMode::Delete);
        rs.addNew();
        rs.fields("Company").setValue(QStringLiteral("Batch new"));
        rs.update();
    };
    stage();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Town LIKE 'Batch%'")), 0);

    connect().execute(QStringLiteral("UPDATE Company SET Town = 'Changed meanwhile' WHERE Company = 'C2'"));
    EXPECT_ADO_ERROR(rs.updateBatch(), "Row cannot be located for updating");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company")), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Town LIKE 'Batch%' OR Company = 'Batch new'")), 0);

    rs.cancelBatch();
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 4);
    rs.moveFirst();
    EXPECT_EQ(str(rs, "Town"), "Leeds");

    stage();
    rs.updateBatch();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Town LIKE 'Batch%'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Company IN ('C3')")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Company WHERE Company = 'Batch new'")), 1);
    EXPECT_GT(rs.fields("CompanyId").value().toInt(), 4);
    rs.moveFirst();
    EXPECT_EQ(str(rs, "Town"), "Batch 1");
}

// Joins and aggregates come back read-only, typed by the columns they read.
TEST_P(RecordsetTest, SnapshotsAreReadOnlyAndTyped)
{
    Connection c = connect();
    c.execute(QStringLiteral("INSERT INTO Company (Company, Turnover, Since) VALUES (?, ?, ?)"),
              {QStringLiteral("A"), QVariant::fromValue(money("0.1")), QDate(2020, 1, 2)});
    c.execute(QStringLiteral("INSERT INTO Company (Company, Turnover, Since) VALUES (?, ?, ?)"),
              {QStringLiteral("B"), QVariant::fromValue(money("0.2")), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7))});
    c.execute(QStringLiteral("INSERT INTO Contact (CompanyId, Name) SELECT CompanyId, 'Ann' FROM Company WHERE Company = 'A'"));

    Recordset sums = c.openRecordset(QStringLiteral("SELECT SUM(Turnover) AS Total, COUNT(*) AS N, MAX(Since) AS Latest, "
                                                    "SUM(Staff) AS People FROM Company"));
    EXPECT_EQ(sums.fields("Total").value(), QVariant::fromValue(money("0.3")));
    EXPECT_EQ(sums.fields("N").value().toInt(), 2);
    EXPECT_EQ(sums.fields("N").value().typeId(), QMetaType::LongLong);
    EXPECT_TRUE(sums.fields("People").value().isNull());
    EXPECT_EQ(sums.fields("Latest").value(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    EXPECT_ADO_ERROR_NUMBER(sums.fields("Total").setValue(1), adodb::adoerr::NotUpdatable);

    Recordset join = c.openRecordset(QStringLiteral("SELECT c.Company, k.Name, c.Turnover FROM Company c "
                                                    "INNER JOIN Contact k ON k.CompanyId = c.CompanyId"));
    EXPECT_EQ(join.recordCount(), 1);
    EXPECT_EQ(str(join, "Name"), "Ann");
    EXPECT_EQ(join.fields("Turnover").value(), QVariant::fromValue(money("0.1")));
    EXPECT_ADO_ERROR_NUMBER(join.addNew(), adodb::adoerr::NotUpdatable);
    EXPECT_ADO_ERROR_NUMBER(join.deleteCurrent(), adodb::adoerr::NotUpdatable);
    join.setFilter(QStringLiteral("Name = 'Bob'"));
    EXPECT_TRUE(join.eof());
}

// A table without any key is written by the values of its rows.
TEST_P(RecordsetTest, TableWithoutAKey)
{
    Connection c = connect();
    Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM Journal"));
    for (const char* body : {"same", "same", "other"}) {
        rs.addNew();
        rs.fields("Body").setValue(QString::fromLatin1(body));
        rs.update();
    }
    rs.moveFirst();
    rs.fields("Stamp").setValue(QDate(2024, 6, 1));
    rs.update();
    rs.moveNext();
    rs.deleteCurrent();
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Stamp IS NOT NULL")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Body = 'same'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsetTest,
                         ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), qvtest::backendName);
