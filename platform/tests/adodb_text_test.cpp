/*
 * Checks the parts of the database layer that work on text alone, without connecting to anything.
 * Connection strings are parsed into a back end with its host, port, user, password and database,
 * and a SQL Server one is written out again as a FreeTDS string. A failure reported by a back end
 * as code and message is turned into the error number and wording the program shows, with a
 * context that supplies the table or host. The SQL tests take statements apart without running
 * them, mostly through tables of input and expected result whose rows do not depend on each other.
 */
#include "platform/adodb/connstring.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/sqltext.h"
#include "testsupport/qtprint.h"

#include <gtest/gtest.h>

using adodb::Backend;
using adodb::ConnectionInfo;
using adodb::ErrorKind;

TEST(ConnectionString, TheThreeFormsTakenApart)
{
    // The path holds a semicolon, so cutting the string at each one would leave "/data/my". The
    // value has to run on until ";Persist Security Info=" starts the next setting.
    const auto file = ConnectionInfo::parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/my;files/QVData.dat;Persist Security Info=False");
    EXPECT_EQ(file.backend, Backend::File);
    EXPECT_EQ(file.path, "/data/my;files/QVData.dat");

    // The settings sit in a second list inside single quotes, and the password holds both a quote
    // and ";a=". The quote in "it's" must not close the list, and "a" must not count as a key, or
    // the password would come back cut short.
    const auto my = ConnectionInfo::parse(
        "Provider=MSDASQL.1;Extended Properties='DATABASE=quorvia;DRIVER={MySQL ODBC 3.51 Driver};OPTION=0;"
        "PWD=it's;a=secret;PORT=0;SERVER=db.example;UID=qvuser'");
    EXPECT_EQ(my.backend, Backend::MySql);
    EXPECT_EQ(my.database, "quorvia");
    EXPECT_EQ(my.password, "it's;a=secret");
    EXPECT_EQ(my.host, "db.example");
    // PORT=0 means that no port was chosen, and the result is MySQL's usual port 3306 and not 0.
    EXPECT_EQ(my.port, 3306);
    EXPECT_EQ(my.user, "qvuser");

    const auto myPort = ConnectionInfo::parse(
        "Provider=MSDASQL.1;Extended Properties='DATABASE=q;DRIVER={MySQL ODBC 3.51 Driver};OPTION=0;PWD={x;}}y};"
        "PORT=0;SERVER=127.0.0.1:40123;UID=qvadmin'");
    EXPECT_EQ(myPort.host, "127.0.0.1");
    EXPECT_EQ(myPort.port, 40123);
    EXPECT_EQ(myPort.password, "x;}y");

    // This form has no quotes or braces, yet the password "p;w" must survive whole. The backslash
    // in the C++ text is doubled; the host keeps the single one that separates server and instance
    // name.
    const auto ms = ConnectionInfo::parse(
        "Provider=SQLOLEDB.1;Password=p;w;User ID=qvadmin;Initial Catalog=Quorvia;Data Source=SRV01\\SQLEXPRESS");
    EXPECT_EQ(ms.backend, Backend::SqlServer);
    EXPECT_EQ(ms.password, "p;w");
    EXPECT_EQ(ms.user, "qvadmin");
    EXPECT_EQ(ms.database, "Quorvia");
    EXPECT_EQ(ms.host, "SRV01\\SQLEXPRESS");
    // On the way out the password needs braces, because the ODBC driver manager would otherwise
    // end it at its semicolon. A named instance is passed on inside SERVER and gets no PORT entry.
    EXPECT_EQ(adodb::freeTdsConnectString(ms),
              "DRIVER={FreeTDS};SERVER=SRV01\\SQLEXPRESS;DATABASE=Quorvia;UID=qvadmin;PWD={p;w};"
              "TDS_Version=7.4;ClientCharset=UTF-8;");
    const auto msPort = ConnectionInfo::parse(
        "Provider=SQLOLEDB.1;Password=pw;User ID=qvuser;Initial Catalog=Q;Data Source=10.0.0.5,1500");
    EXPECT_EQ(adodb::freeTdsConnectString(msPort),
              "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;DATABASE=Q;UID=qvuser;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8;");

    // The failure line is reached only if parse returns normally. An exception of another type is
    // not caught here and fails the test as well.
    try {
        ConnectionInfo::parse("Provider=Unknown;Data Source=x");
        ADD_FAILURE() << "accepted an unknown provider";
    } catch (const adodb::AdoError& e) {
        EXPECT_EQ(e.number(), adodb::adoerr::ProviderNotFound);
    }
}

// One row per failure of each back end: what the program is shown.
TEST(ErrorTable, BackEndFailuresTranslated)
{
    // The code is text and not a number because SQL Server rows carry either a native error such
    // as 2627 or an SQLSTATE such as 08001, whose leading zero matters. The last member is a piece
    // of the expected description, not always the whole of it.
    struct Case { Backend b; const char* code; const char* message; adodb::FailureContext ctx; long number; const char* text; };
    // This context says that a schema change on Company failed. It changes the outcome for the
    // same code: File code 5 speaks of another session without it and of locking table 'Company'
    // with it. It also supplies the table name where the message gives just the column, as in
    // "duplicate column name: Region".
    adodb::FailureContext ddl;
    ddl.ddl = true;
    ddl.statementTable = "Company";
    // Some messages do not name the server, such as the one for a lock wait timeout, so the host
    // from the context has to fill it in.
    adodb::FailureContext host;
    host.host = "dbhost";
    // Most rows share one error number, so the wording is what tells the cases apart. SQLite's
    // extended codes keep the basic code in their low byte: 517 is 2 * 256 + 5, and so reads as
    // locked just as 5 does. Code 1 is general, and only its message separates an existing table
    // from a duplicate column. For foreign keys the table to name depends on the direction: MySQL
    // 1452 takes the one after REFERENCES, 1451 the one before CONSTRAINT.
    const Case cases[] = {
        {Backend::File, "2067", "UNIQUE constraint failed: Company.Reference", {}, -2147467259, "duplicate values in the index"},
        {Backend::File, "1299", "NOT NULL constraint failed: Tasks.KeyId", {}, -2147467259, "Index or primary key cannot contain a Null value."},
        {Backend::File, "5", "database is locked", {}, -2147467259, "currently locked by another session"},
        {Backend::File, "517", "database is locked", {}, -2147467259, "currently locked"},
        {Backend::File, "5", "database is locked", ddl, -2147467259, "could not lock table 'Company' because it is already in use"},
        {Backend::File, "8", "attempt to write a readonly database", {}, -2147467259, "Operation must use an updateable query."},
        {Backend::File, "778", "disk I/O error", {}, -2147467259, "Disk or network error."},
        {Backend::File, "13", "database or disk is full", {}, -2147467259, "The disk holding the data file is full."},
        {Backend::File, "1", "table Company already exists", {}, -2147467259, "Table 'Company' already exists."},
        {Backend::File, "1", "duplicate column name: Region", ddl, -2147467259, "Field 'Region' already exists in table 'Company'."},
        {Backend::File, "1", "no such table: Nowhere", {}, -2147467259, "no such table: Nowhere"},
        {Backend::MySql, "1060", "Duplicate column name 'Region'", ddl, -2147467259, "Field 'Region' already exists in table 'Company'."},
        {Backend::MySql, "1050", "Table 'company' already exists", {}, -2147467259, "Table 'company' already exists."},
        {Backend::MySql, "1062", "Duplicate entry 'A' for key 'Reference'", {}, -2147467259, "duplicate values"},
        {Backend::MySql, "1452", "Cannot add or update a child row: a foreign key constraint fails (`db`.`companycontacts`, CONSTRAINT `x` FOREIGN KEY (`CompanyId`) REFERENCES `company` (`CompanyId`))", {}, -2147467259, "a related record is required in table 'company'"},
        {Backend::MySql, "1451", "Cannot delete or update a parent row: a foreign key constraint fails (`db`.`company`, CONSTRAINT `OrderForeignKey` FOREIGN KEY (`Category`) REFERENCES `categorytype` (`CatId`))", {}, -2147467259, "table 'company' includes related records"},
        {Backend::MySql, "1048", "Column 'KeyId' cannot be null", {}, -2147467259, "primary key cannot contain a Null value"},
        {Backend::MySql, "1205", "Lock wait timeout exceeded; try restarting transaction", host, -2147467259, "The server 'dbhost' is busy: another desktop holds the entries"},
        {Backend::MySql, "1213", "Deadlock found", host, -2147467259, "The server 'dbhost' is busy"},
        {Backend::MySql, "1205", "Lock wait timeout exceeded", ddl, -2147467259, "could not lock table 'Company'"},
        {Backend::MySql, "2013", "Lost connection to server during query", {}, -2147467259, "Disk or network error."},
        {Backend::MySql, "1114", "The table 'Company' is full", {}, -2147467259, "The disk holding the data file is full."},
        {Backend::MySql, "1021", "Disk full (/var/lib/mysql/#sql_1.MAI); waiting for someone to free some space...", {}, -2147467259, "The disk holding the data file is full."},
        {Backend::MySql, "1406", "Data too long for column 'Town' at row 1", {}, -2147217887, "Multiple-step operation generated errors."},
        {Backend::MySql, "1292", "Incorrect datetime value", {}, -2147217887, "Multiple-step operation"},
        {Backend::MySql, "1045", "Access denied for user 'qvuser'@'10.1.1.1' (using password: YES)", {}, -2147467259, "[MySQL][ODBC 3.51 Driver]Access denied for user 'qvuser'@'10.1.1.1' (using password: YES)"},
        {Backend::MySql, "2005", "Unknown server host 'dbhost' (-2)", host, -2147467259, "[MySQL][ODBC 3.51 Driver]Unknown MySQL server host 'dbhost' (0)"},
        {Backend::MySql, "2002", "Can't connect to server on 'dbhost' (115)", host, -2147467259, "[MySQL][ODBC 3.51 Driver]Can't connect to MySQL server on 'dbhost' (10061)"},
        {Backend::MySql, "1146", "Table 'db.nowhere' doesn't exist", {}, -2147467259, "Table 'db.nowhere' doesn't exist"},
        {Backend::MySql, "1317", "Query execution was interrupted", {}, -2147217842, "Operation was canceled."},
        {Backend::SqlServer, "2627", "Violation of UNIQUE KEY constraint", {}, -2147467259, "duplicate values"},
        {Backend::SqlServer, "547", "The INSERT statement conflicted with the FOREIGN KEY constraint \"CompanyContactsCompany\". The conflict occurred in database \"Q\", table \"dbo.Company\", column 'CompanyId'.", {}, -2147467259, "a related record is required in table 'Company'"},
        {Backend::SqlServer, "547", "The DELETE statement conflicted with the REFERENCE constraint \"OrderForeignKey\". The conflict occurred in database \"Q\", table \"dbo.Company\", column 'Category'.", {}, -2147467259, "table 'Company' includes related records"},
        {Backend::SqlServer, "515", "Cannot insert the value NULL into column 'KeyId'", {}, -2147467259, "primary key cannot contain a Null value"},
        {Backend::SqlServer, "18456", "Login failed for user 'qvuser'.", {}, -2147467259, "Login failed for user 'qvuser'."},
        {Backend::SqlServer, "08001", "Unable to connect", {}, -2147467259, "SQL Server does not exist or access denied."},
        {Backend::SqlServer, "8152", "String or binary data would be truncated.", {}, -2147217887, "Multiple-step"},
    };
    for (const auto& c : cases) {
        const adodb::AdoError e = adodb::translate({c.b, c.code, c.message}, c.ctx);
        // These checks do not stop the loop, so one run reports every row that fails. Code and
        // message are printed because the line number is the same for all rows.
        EXPECT_EQ(e.number(), c.number) << c.code << " " << c.message;
        EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.text))) << c.code << ": " << e.description().toStdString();
    }
    // Texts of the layer's own errors keep a "%1" in a path as it is.
    EXPECT_EQ(adodb::makeError(ErrorKind::FileNotFound, {"/x/%2/QVData.dat"}).description(),
              "Could not find file '/x/%2/QVData.dat'.");
}

// A select counts as simple when it reads plain columns or * from one table, with an optional
// condition and order. Joins, grouping, DISTINCT, UNION, LIMIT and renamed columns give no result
// at all instead of a partial one.
TEST(SqlText, PlainSingleTableSelectsAreRecognised)
{
    // A column count of 0 stands for *, with or without a table in front. The members after the
    // flag are compared only in rows where the flag is true.
    struct Case { const char* sql; bool simple; const char* table; const char* where; const char* order; int columns; };
    // The condition is kept as written, with its doubled quote and its inner select, while the
    // closing semicolon is left out of the order. LEFT( is a function here and not the start of a
    // join, and an ORDER BY inside a comment does not count. "x.*" is refused because the only
    // table goes by c, and ORDER BY 2 because it gives a position and not a name.
    const Case cases[] = {
        {"SELECT * FROM Company ORDER BY Company", true, "Company", "", "Company", 0},
        {"select CompanyId, [Company], c.Town from Company c where Town = 'a''b' and x in (select 1) order by Town desc, Company;",
         true, "Company", "Town = 'a''b' and x in (select 1)", "Town desc, Company", 3},
        {"SELECT `t`.* FROM `Tasks` AS `t` WHERE Who = ?", true, "Tasks", "Who = ?", "", 0},
        {"SELECT * FROM Company WHERE LEFT(Company, 1) = 'A'", true, "Company", "LEFT(Company, 1) = 'A'", "", 0},
        {"SELECT * FROM Company -- ORDER BY x\n WHERE a = 1", true, "Company", "a = 1", "", 0},
        {"SELECT DISTINCT Town FROM Company", false, "", "", "", 0},
        {"SELECT Town, COUNT(*) FROM Company GROUP BY Town", false, "", "", "", 0},
        {"SELECT * FROM Company c INNER JOIN CompanyContacts k ON k.CompanyId = c.CompanyId", false, "", "", "", 0},
        {"SELECT * FROM Company, Calls", false, "", "", "", 0},
        {"SELECT Company AS Name FROM Company", false, "", "", "", 0},
        {"SELECT * FROM Company ORDER BY 2", false, "", "", "", 0},
        {"SELECT * FROM Company UNION SELECT * FROM Company", false, "", "", "", 0},
        {"SELECT x.* FROM Company c", false, "", "", "", 0},
        {"SELECT * FROM Company LIMIT 5", false, "", "", "", 0},
    };
    for (const auto& c : cases) {
        const auto s = adodb::sqltext::parseSimpleSelect(QString::fromUtf8(c.sql));
        // A mismatch ends the test here, because the comparisons below read through the optional
        // result.
        ASSERT_EQ(s.has_value(), c.simple) << c.sql;
        if (!s)
            continue;
        EXPECT_EQ(s->table, c.table) << c.sql;
        EXPECT_EQ(s->where, c.where) << c.sql;
        EXPECT_EQ(s->orderBy, c.order) << c.sql;
        EXPECT_EQ(s->columns.size(), c.columns) << c.sql;
    }
}

TEST(SqlText, StatementTablesAndAggregates)
{
    using namespace adodb::sqltext;
    // The name comes back without brackets or backticks, whichever kind of statement holds it.
    EXPECT_EQ(statementTable("INSERT INTO [CompanyContacts] (a) VALUES (1)"), "CompanyContacts");
    EXPECT_EQ(statementTable("UPDATE Company SET a = 1"), "Company");
    EXPECT_EQ(statementTable("DELETE * FROM `Calls` WHERE 1"), "Calls");
    EXPECT_EQ(statementTable("ALTER TABLE Company ADD [Sales Region] varchar(255)"), "Company");
    // The index name x comes first, but the table wanted is the one after ON.
    EXPECT_EQ(statementTable("CREATE UNIQUE INDEX x ON Tasks (KeyId)"), "Tasks");
    // The kind is decided by the first whole word after blanks, comments and opening brackets, in
    // upper or lower case. DELETEX is therefore not a delete, and a comment that never closes
    // leaves no word to judge by.
    const struct {
        const char* sql;
        StatementKind kind;
    } kinds[] = {
        {"  ALTER TABLE Company DROP COLUMN x", StatementKind::Ddl},
        {"select 1", StatementKind::Select},
        {"((SELECT 1) UNION (SELECT 2))", StatementKind::Select},
        {"-- a note\n/* and another */ update Company SET a = 1", StatementKind::Update},
        {"/* unclosed", StatementKind::Other},
        {"\t\r\nInsert INTO x VALUES (1)", StatementKind::Insert},
        {"DELETEX FROM y", StatementKind::Other},
        {"[Company]", StatementKind::Other},
        {"", StatementKind::Other},
        {"( ", StatementKind::Other},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(statementKind(k.sql), k.kind) << k.sql;

    // SUM(s.SaleAmount) has to fall into function, qualifier and column. An expression such as x +
    // 1 still takes its place in the list but has no column name.
    const auto items = selectItems("SELECT SUM(s.SaleAmount) AS Total, COUNT(*), Company, x + 1 FROM Sales s, Company");
    // The lines below index up to 3, so a wrong count must stop the test before they run.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].function, "SUM");
    EXPECT_EQ(items[0].qualifier, "s");
    EXPECT_EQ(items[0].column, "SaleAmount");
    EXPECT_EQ(items[1].function, "COUNT");
    EXPECT_EQ(items[2].column, "Company");
    EXPECT_TRUE(items[3].column.isEmpty());
    // The bracket around the first join and the ON conditions must not disturb the list, which
    // keeps the order of the text. An alias is found with AS, as for c, and without it, as for k.
    const auto from = fromTables("SELECT * FROM (Company AS c INNER JOIN Calls k ON k.CompanyId = c.CompanyId) LEFT JOIN Sales ON 1 = 1 WHERE 1");
    ASSERT_EQ(from.size(), 3);
    EXPECT_EQ(from[0].table, "Company");
    EXPECT_EQ(from[0].alias, "c");
    EXPECT_EQ(from[1].alias, "k");
    EXPECT_EQ(from[2].table, "Sales");
}
