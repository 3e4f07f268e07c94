/*
 * Checks the schema definition itself, then compares it with what is built from it: the blank data
 * file, the SQL Server script and a MariaDB database. The tests share no state, and each can run
 * alone. The table list from qvdm::tables() drives the comparison of columns, while table counts
 * and selected rules are written out as literals, so a deliberate schema change has to be made
 * here too. Paths to the data file and the scripts come from build macros. The MariaDB test needs
 * a server and is skipped without one, unless the environment demands it.
 */
#include "datamodel/schema.h"
#include "testsupport/qtprint.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using adodb::Backend;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a caller has to check for
// that or compare with text that is not empty.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts with next(), so it must be called straight after exec(), and it leaves the query past its
// last row.
QStringList column(QSqlQuery& q, int index = 0)
{
    QStringList out;
    while (q.next())
        out << q.value(index).toString();
    return out;
}

} // namespace

TEST(Schema, FifteenTablesWithTheirKeys)
{
    EXPECT_EQ(qvdm::tables().size(), 15u);
    // Table and column lookups ignore case. A name that is not found gives a null pointer, hence
    // the fatal check before it is used.
    ASSERT_NE(qvdm::table("companycontacts"), nullptr);
    EXPECT_EQ(qvdm::table("companycontacts")->name, "CompanyContacts");
    // This is the name of the key constraint, not of the key column: for Sales the constraint is
    // KeyId and the column SaleKeyId.
    EXPECT_EQ(qvdm::table("Sales")->primaryKeyName, "KeyId");
    EXPECT_EQ(qvdm::table("CategoryType")->primaryKeyName, "CatId");
    EXPECT_EQ(qvdm::table("Company")->column("website")->name, "Website");
    // Parents come before the tables that refer to them.
    std::set<QString> seen;
    // A table is added to the set only after its own keys are checked, so a reference to a later
    // table, or to itself, fails. With this order the tables can be created from first to last.
    for (const auto& t : qvdm::tables()) {
        for (const auto& fk : t.foreignKeys)
            EXPECT_TRUE(seen.count(fk.refTable)) << qPrintable(t.name);
        seen.insert(t.name);
    }
}

TEST(Schema, UserFieldTypesPerDialect)
{
    // The leading space is part of the result.
    EXPECT_EQ(qvdm::userFieldType(Backend::File, false), " varchar(255) COLLATE QVTEXT");
    EXPECT_EQ(qvdm::userFieldType(Backend::File, true), " date");
    EXPECT_EQ(qvdm::userFieldType(Backend::MySql, true), " date");
    EXPECT_EQ(qvdm::userFieldType(Backend::SqlServer, true), " datetime");
    EXPECT_EQ(qvdm::userFieldType(Backend::SqlServer, false), " varchar(255)");
}

// The blank data file made at build time holds every table and column of the definition,
// keys that are never reused, and the three relationships that cascade a company delete.
TEST(Schema, BlankDataFileMatchesTheDefinition)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NewDataFile.dat");
    // Works on a copy in a temporary directory, so the file made by the build is left untouched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_NEW_DATA_FILE), path));
    {
        // The inner block destroys the database handle and the query before removeDatabase() is
        // called; Qt requires that no query is still open on a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "blank");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const auto& t : qvdm::tables()) {
            ASSERT_TRUE(q.exec(QString("PRAGMA table_info([%1])").arg(t.name)));
            // In the table_info result column 0 is the position and column 1 the name. The lists
            // are compared whole, so the order of the columns counts as well.
            QStringList cols = column(q, 1);
            QStringList expected;
            for (const auto& c : t.columns)
                expected << c.name;
            EXPECT_EQ(cols, expected) << qPrintable(t.name);
        }
        // SQLite keeps the AUTOINCREMENT keyword only in the stored CREATE text, so it is looked
        // for there.
        ASSERT_TRUE(q.exec("SELECT sql FROM sqlite_master WHERE name = 'Company'"));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).toString().contains("AUTOINCREMENT"));
        for (const char* child : {"CompanyContacts", "Calls", "Requests"}) {
            ASSERT_TRUE(q.exec(QString("PRAGMA foreign_key_list([%1])").arg(child)));
            ASSERT_TRUE(q.next()) << child;
            EXPECT_EQ(q.value("table").toString(), "Company");
            EXPECT_EQ(q.value("on_delete").toString(), "CASCADE");
        }
        // Deleting a category must not delete its companies, so this relationship has no cascade.
        ASSERT_TRUE(q.exec("PRAGMA foreign_key_list([Company])"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("table").toString(), "CategoryType");
        EXPECT_EQ(q.value("on_delete").toString(), "NO ACTION");
        ASSERT_TRUE(q.exec("SELECT count(*) FROM Company"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase("blank");
}

TEST(Schema, SqlServerScriptKeepsTheRules)
{
    const QString s = readFile(QStringLiteral(QV_SQL_DIR) + "/quorvia-sqlserver.sql");
    ASSERT_FALSE(s.isEmpty());
    // The script on disk must equal the generated one to the letter, so a change to the definition
    // also needs a new script file.
    EXPECT_EQ(s, qvdm::schemaScript(Backend::SqlServer));
    EXPECT_TRUE(s.contains("[CompanyId] INT IDENTITY(1,1) NOT NULL"));
    // SQL Server's unique indexes treat two Nulls as duplicates. The WHERE clause lets any number
    // of companies go without a reference.
    EXPECT_TRUE(s.contains("CREATE UNIQUE INDEX [Reference] ON [Company] ([Reference]) WHERE [Reference] IS NOT NULL"));
    EXPECT_TRUE(s.contains("[SaleAmount] DECIMAL(19,4)"));
    EXPECT_TRUE(s.contains("CONSTRAINT [KeyId] PRIMARY KEY ([SaleKeyId])"));
    EXPECT_TRUE(s.contains("REFERENCES [Company] ([CompanyId]) ON DELETE CASCADE"));
    EXPECT_EQ(s.count("CREATE TABLE"), 15);
    // None of the data file's or MariaDB's own forms, which T-SQL does not take.
    for (const char* form : {"`", "AUTO_INCREMENT", "AUTOINCREMENT", "ENGINE=", "NOCASE", "LONGTEXT", "IF NOT EXISTS",
                             "LIMIT ", " || ", "IFNULL", "CHARSET"})
        EXPECT_FALSE(s.contains(QLatin1String(form), Qt::CaseInsensitive)) << form;
}

// The MariaDB script builds the whole schema on a real server.
TEST(Schema, MariaDbScriptRunsOnARealServer)
{
    const auto server = qvtest::mariaDbServer();
    if (!server) {
        // Where a server is required, its absence is a failure, so the test cannot drop out
        // unnoticed.
        if (qvtest::mariaDbRequired())
            FAIL() << "no MariaDB server";
        GTEST_SKIP() << "no MariaDB server";
    }
    // The process id keeps test runs going on at the same time on one server out of each other's
    // database.
    const QString dbName = QString("qvschema_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "maria");
        db.setHostName(server->host);
        db.setPort(server->port);
        db.setUserName(server->user);
        db.setPassword(server->password);
        ASSERT_TRUE(db.open()) << qPrintable(db.lastError().text());
        QSqlQuery q(db);
        // Process ids come round again, so a database left by an earlier run may already have this
        // name.
        ASSERT_TRUE(q.exec("DROP DATABASE IF EXISTS " + dbName));
        ASSERT_TRUE(q.exec(qvtest::createDatabaseStatement(dbName)));
        ASSERT_TRUE(q.exec("USE " + dbName));
        for (const QString& s : qvdm::createStatements(Backend::MySql))
            ASSERT_TRUE(q.exec(s)) << qPrintable(s) << qPrintable(q.lastError().text());
        ASSERT_TRUE(q.exec(QString("SELECT count(*) FROM information_schema.tables WHERE table_schema = '%1'").arg(dbName)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 15);
        EXPECT_EQ(readFile(QStringLiteral(QV_SQL_DIR) + "/quorvia-mariadb.sql"), qvdm::schemaScript(Backend::MySql));
        q.exec("DROP DATABASE " + dbName);
    }
    QSqlDatabase::removeDatabase("maria");
}
