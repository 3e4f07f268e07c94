#pragma once
// One table of data-layer tests, two back ends: each test runs on a fresh data file and on a
// fresh database of the test MariaDB server (skipped when there is none, failed when one is
// required).

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "testsupport/damagedfile.h"
#include "testsupport/qtprint.h"
#include "testsupport/testenv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>

namespace qvtest {

inline QString fileConnectionString(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(path);
}

inline QString mySqlConnectionString(const QString& server, const QString& database, const QString& user,
                                     const QString& password)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties='DATABASE=%1;DRIVER={MySQL ODBC 3.51 Driver};"
                          "OPTION=0;PWD=%2;PORT=0;SERVER=%3;UID=%4'")
        .arg(database, password, server, user);
}

// An SQLite file holding nothing but its header, for a schema to be made in.
inline void makeEmptyDataFile(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

inline std::string backendName(const ::testing::TestParamInfo<adodb::Backend>& info)
{
    return info.param == adodb::Backend::File ? "SQLite" : "MariaDB";
}

class BackendTest : public ::testing::TestWithParam<adodb::Backend> {
protected:
    void SetUp() override
    {
        // What the data layer's own tests write is what the layer is tried with: no road of
        // the program's (the save road's own test takes this away).
        layersOwn.emplace("the data layer's own tests");
        ASSERT_TRUE(dir.isValid());
        if (backend() == adodb::Backend::File) {
            path = dir.filePath(QStringLiteral("QVData.dat"));
            makeEmptyDataFile(path);
            return;
        }
        server = mariaDbServer();
        QV_NEED_MARIADB(server)
        database = QStringLiteral("qvt_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        adodb::Connection admin;
        admin.open(serverConnectionString(QStringLiteral("mysql")));
        admin.execute(createDatabaseStatement(database));
    }

    void TearDown() override
    {
        const auto own = qScopeGuard([this] { layersOwn.reset(); });
        if (database.isEmpty())
            return;
        adodb::Connection admin;
        admin.open(serverConnectionString(QStringLiteral("mysql")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }

    adodb::Backend backend() const { return GetParam(); }
    bool onFile() const { return backend() == adodb::Backend::File; }

    QString serverConnectionString(const QString& db) const
    {
        return mySqlConnectionString(QStringLiteral("%1:%2").arg(server->host).arg(server->port), db, server->user,
                                     server->password);
    }

    QString connectionString() const
    {
        return onFile() ? fileConnectionString(path) : serverConnectionString(database);
    }

    adodb::Connection connect() const
    {
        adodb::Connection c;
        c.open(connectionString());
        return c;
    }

    // Runs statements of the back end's dialect: the data file's first, the server's second.
    void exec(const QStringList& fileStatements, const QStringList& serverStatements) const
    {
        adodb::Connection c = connect();
        for (const QString& s : onFile() ? fileStatements : serverStatements)
            c.execute(s);
    }

    // A small schema of the program's shape: companies with every kind of column, their
    // contacts (deleted with the company), a category list they must name, and a journal
    // without any key.
    void makeSmallSchema() const
    {
        exec({QStringLiteral("CREATE TABLE Category (CatId VARCHAR(50) COLLATE QVTEXT NOT NULL PRIMARY KEY)"),
              QStringLiteral("CREATE TABLE Company (CompanyId INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "Reference VARCHAR(20) COLLATE QVTEXT, Company VARCHAR(40) COLLATE QVTEXT, "
                             "Town VARCHAR(30) COLLATE QVTEXT, Category VARCHAR(50) COLLATE QVTEXT "
                             "REFERENCES Category (CatId), Marked BOOLINT DEFAULT 0, Since DATETIME, "
                             "Turnover CURRENCY, Staff SMALLINT, Score DOUBLE, Notes LONGTEXT COLLATE QVTEXT)"),
              QStringLiteral("CREATE UNIQUE INDEX CompanyReference ON Company (Reference)"),
              QStringLiteral("CREATE TABLE Contact (ContactId INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "CompanyId INTEGER REFERENCES Company (CompanyId) ON DELETE CASCADE, "
                             "Name VARCHAR(40) COLLATE QVTEXT)"),
              QStringLiteral("CREATE TABLE Journal (Body VARCHAR(50) COLLATE QVTEXT, Stamp DATETIME)")},
             {QStringLiteral("CREATE TABLE Category (CatId VARCHAR(50) NOT NULL PRIMARY KEY) ENGINE=InnoDB"),
              QStringLiteral("CREATE TABLE Company (CompanyId INT AUTO_INCREMENT PRIMARY KEY, Reference VARCHAR(20), "
                             "Company VARCHAR(40), Town VARCHAR(30), Category VARCHAR(50), Marked SMALLINT DEFAULT 0, "
                             "Since DATETIME, Turnover DECIMAL(19,4), Staff SMALLINT, Score DOUBLE, Notes LONGTEXT, "
                             "UNIQUE KEY CompanyReference (Reference), CONSTRAINT CompanyCategory FOREIGN KEY (Category) "
                             "REFERENCES Category (CatId)) ENGINE=InnoDB"),
              QStringLiteral("CREATE TABLE Contact (ContactId INT AUTO_INCREMENT PRIMARY KEY, CompanyId INT, "
                             "Name VARCHAR(40), CONSTRAINT ContactCompany FOREIGN KEY (CompanyId) REFERENCES Company "
                             "(CompanyId) ON DELETE CASCADE) ENGINE=InnoDB"),
              QStringLiteral("CREATE TABLE Journal (Body VARCHAR(50), Stamp DATETIME) ENGINE=InnoDB")});
    }

    // Companies "C1".."Cn" with references "R1".."Rn" in towns taken in turn from the list.
    void addCompanies(int n, const QStringList& towns = {QStringLiteral("Leeds")}) const
    {
        adodb::Connection c = connect();
        c.beginTrans();
        for (int i = 1; i <= n; ++i)
            c.execute(QStringLiteral("INSERT INTO Company (Reference, Company, Town, Staff) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("R%1").arg(i), QStringLiteral("C%1").arg(i), towns[(i - 1) % towns.size()], i});
        c.commitTrans();
    }

    long scalar(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection c = connect();
        adodb::Recordset rs = c.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.eof() ? -1 : rs.fields(0).value().toLongLong();
    }

    QTemporaryDir dir;
    QString path;
    QString database;
    std::optional<MariaDbServer> server;
    std::optional<adodb::WriteOffTheSaveRoad> layersOwn;
};

// The small schema with companies "C1".."Cn" (addCompanies), on a pool that holds no idle
// connection as the test begins or after it ends.
class SmallSchemaTest : public BackendTest {
protected:
    explicit SmallSchemaTest(int companies) : m_companies(companies) {}
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeSmallSchema();
        addCompanies(m_companies);
        adodb::releaseIdleConnections();
    }
    void TearDown() override
    {
        adodb::releaseIdleConnections();
        BackendTest::TearDown();
    }

private:
    int m_companies;
};

} // namespace qvtest

// The statement raises an AdoError whose description holds the words (without regard to
// case, as the program's handlers test them).
#define EXPECT_ADO_ERROR(statement, words)                                                              \
    do {                                                                                                \
        try {                                                                                           \
            statement;                                                                                  \
            ADD_FAILURE() << "no error raised; expected \"" << (words) << "\"";                         \
        } catch (const adodb::AdoError& e_) {                                                           \
            EXPECT_TRUE(e_.description().contains(QString::fromUtf8(words), Qt::CaseInsensitive))       \
                << "description: " << e_.description().toStdString();                                   \
        }                                                                                               \
    } while (0)

// The same, checking the error number too.
#define EXPECT_ADO_ERROR_NUMBER(statement, expected)                                                      \
    do {                                                                                                \
        try {                                                                                           \
            statement;                                                                                  \
            ADD_FAILURE() << "no error raised; expected " << (expected);                                  \
        } catch (const adodb::AdoError& e_) {                                                           \
            EXPECT_EQ(e_.number(), (expected)) << "description: " << e_.description().toStdString();      \
        }                                                                                               \
    } while (0)
