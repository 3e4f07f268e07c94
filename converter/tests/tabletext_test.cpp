// Editing a table's design as the upgrade does it.

#include "converter/tabletext.h"

#include "platform/adodb/errors.h"

#include <gtest/gtest.h>

namespace {

using namespace qvconv;

// Compares the whole statement, so a change outside the column's type fails too. The first case
// also looks up "faxno" for a column declared as FaxNo, so the name must match regardless of case.
TEST(TableText, ColumnTypeIsReplacedAndTheRestKept)
{
    const struct {
        const char* create;
        const char* column;
        const char* expected;
    } cases[] = {
        // The collation comes with the new type; NOT NULL and DEFAULT stay.
        {"CREATE TABLE t (a INTEGER, FaxNo VARCHAR(30) COLLATE NOCASE NOT NULL DEFAULT 'x', b TEXT)", "faxno",
         "CREATE TABLE t (a INTEGER, FaxNo VARCHAR(50) COLLATE NOCASE NOT NULL DEFAULT 'x', b TEXT)"},
        // A quoted name holding a comma and brackets, and a type written in two words.
        {"CREATE TABLE \"t, u\" (\"Cost (GBP), net\" double precision, c DATETIME)", "Cost (GBP), net",
         "CREATE TABLE \"t, u\" (\"Cost (GBP), net\" VARCHAR(50) COLLATE NOCASE, c DATETIME)"},
        // A column without a type, and a table constraint after it.
        {"CREATE TABLE t (a, CONSTRAINT k PRIMARY KEY (a))", "a",
         "CREATE TABLE t (a VARCHAR(50) COLLATE NOCASE, CONSTRAINT k PRIMARY KEY (a))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withColumnType(c.create, c.column, "VARCHAR(50) COLLATE NOCASE"), c.expected) << c.create;
    // A missing column must throw, not return the statement unchanged.
    EXPECT_THROW(withColumnType("CREATE TABLE t (a INTEGER)", "b", "TEXT"), adodb::AdoError);
}

// The constraint goes after the last column, with a comma added behind "Category TEXT" and the
// closing bracket kept on its own line. The new table name holds "]", which would end a name in
// square brackets early, so double quotes are expected.
TEST(TableText, ConstraintAndNameOfATable)
{
    const QString create = "CREATE TABLE [Company] (\n  CompanyId INTEGER PRIMARY KEY AUTOINCREMENT,\n  Category TEXT\n)";
    const QString fk = targetConstraint("Company", "OrderForeignKey");
    EXPECT_EQ(fk, "CONSTRAINT [OrderForeignKey] FOREIGN KEY ([Category]) REFERENCES [CategoryType] ([CatId])");
    const QString with = withConstraint(create, fk);
    EXPECT_EQ(with, "CREATE TABLE [Company] (\n  CompanyId INTEGER PRIMARY KEY AUTOINCREMENT,\n  Category TEXT,\n  " + fk + "\n)");
    EXPECT_EQ(constraintNames(with), QStringList({"OrderForeignKey"}));
    EXPECT_TRUE(withTableName(with, "qv work]").startsWith("CREATE TABLE \"qv work]\" (\n"));
}

// A column's type includes its collation, while its declaration also carries the default, as
// NeverMail shows with "DEFAULT 0".
TEST(TableText, TargetColumnsComeFromTheCurrentDesign)
{
    EXPECT_EQ(targetColumnType("CompanyContacts", "EMailName"), "VARCHAR(100) COLLATE QVTEXT");
    EXPECT_EQ(targetColumnDeclaration("Company", "NeverMail"), "BOOLINT DEFAULT 0");
    EXPECT_EQ(targetColumnDeclaration("Tasks", "KeyId"), "VARCHAR(100) COLLATE QVTEXT");
    EXPECT_EQ(targetColumnDeclaration("FieldList", "FieldOrder"), "SMALLINT");
    const QStringList diary = targetTableStatements("Diary");
    // Stops here on an empty list, since first() below needs an element. The CREATE TABLE
    // statement has to lead the list.
    ASSERT_FALSE(diary.isEmpty());
    EXPECT_TRUE(diary.first().startsWith("CREATE TABLE [Diary]"));
    EXPECT_THROW(targetColumnType("Company", "NoSuchColumn"), adodb::AdoError);
}

} // namespace
