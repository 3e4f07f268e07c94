// The deletion journal: written only on the offline copy, and inside the caller's
// transaction when the caller hands in its connection.

#include "sync/recorddelete.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "startup/modglobals.h"
#include "testsupport/msgboxscript.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Each test gets its own temporary database holding one empty OfflineDel table, and steers the
// code under test through process-wide globals: the connection string set once in SetUp, and the
// data extension set by each test before it records a deletion. Results are read back through a
// fresh connection as "Table|Field|RecordId" texts, so what is compared is what was committed to
// the file. The last test drops the table to force a failure and looks at the message box instead.
class RecordDeleteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qv::SetDialect(adodb::Backend::File);
        qv::gstrConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
                                 .arg(dir.filePath(QStringLiteral("QVData.ofl")));
        // The journal table as the schema has it; the file is created by the first open.
        adodb::Connection cn = connect(true);
        cn.execute(QStringLiteral("CREATE TABLE OfflineDel ([Table] VARCHAR(50), [Field] VARCHAR(50), "
                                  "RecordId VARCHAR(255), DTG DATETIME)"));
    }
    // The extension is a global that outlives the fixture, so a test that set ".ofl" would
    // otherwise leave it set for whatever runs next in the process.
    void TearDown() override { qv::gstrDataExt = QStringLiteral(".dat"); }

    adodb::Connection connect(bool create = false) const
    {
        if (create) {
            // The data layer never creates a data file: an empty database is made here.
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("QVData.ofl"))).constData(), &db);
            // SQLite writes nothing to disk on open alone; setting user_version forces the header
            // out, so that the file exists with content before the data layer opens it.
            sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        return cn;
    }

    // The query has no ORDER BY, so the expected lists rely on SQLite returning the rows in
    // insertion order.
    QStringList journal() const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM OfflineDel"), adodb::LockType::ReadOnly);
        QStringList rows;
        for (; !rs.eof(); rs.moveNext()) {
            rows << rs.fields(QStringLiteral("Table")).value().toString() + '|'
                        + rs.fields(QStringLiteral("Field")).value().toString() + '|'
                        + rs.fields(QStringLiteral("RecordId")).value().toString();
            // The time differs from run to run, so it is only checked to be a valid date-time and
            // left out of the returned text.
            EXPECT_TRUE(rs.fields(QStringLiteral("DTG")).value().toDateTime().isValid());
        }
        return rows;
    }

    QTemporaryDir dir;
};

TEST_F(RecordDeleteTest, JournalsOnlyOnTheOfflineCopy)
{
    qv::gstrDataExt = QStringLiteral(".dat");
    qv::RecordDeleteTransaction(QStringLiteral("Calls"), QStringLiteral("CallId"), QStringLiteral("7"));
    EXPECT_TRUE(journal().isEmpty());

    qv::gstrDataExt = QStringLiteral(".ofl");
    qv::RecordDeleteTransaction(QStringLiteral("Calls"), QStringLiteral("CallId"), QStringLiteral("7"));
    // The apostrophe would end a quoted SQL literal early, so this key must come back unchanged.
    qv::RecordDeleteTransaction(QStringLiteral("Company"), QStringLiteral("CompanyId"), QStringLiteral("O'Neil"));
    EXPECT_EQ(journal(), (QStringList{"Calls|CallId|7", "Company|CompanyId|O'Neil"}));
}

TEST_F(RecordDeleteTest, EntryOnTheCallersConnectionGoesWithItsTransaction)
{
    qv::gstrDataExt = QStringLiteral(".ofl");
    {
        adodb::Connection cn = connect();
        cn.beginTrans();
        qv::RecordDeleteTransaction(cn, QStringLiteral("Requests"), QStringLiteral("RequestId"), QStringLiteral("3"));
        // An entry committed through a separate connection would survive this rollback and show up
        // in the journal.
        cn.rollbackTrans();
    }
    EXPECT_TRUE(journal().isEmpty());
    {
        adodb::Connection cn = connect();
        cn.beginTrans();
        qv::RecordDeleteTransaction(cn, QStringLiteral("Requests"), QStringLiteral("RequestId"), QStringLiteral("3"));
        cn.commitTrans();
    }
    EXPECT_EQ(journal(), QStringList{"Requests|RequestId|3"});
}

TEST_F(RecordDeleteTest, AFailureIsReportedAndTheCallerGoesOn)
{
    qv::gstrDataExt = QStringLiteral(".ofl");
    connect().execute(QStringLiteral("DROP TABLE OfflineDel"));
    qvtest::MsgBoxScript boxes;
    qv::RecordDeleteTransaction(QStringLiteral("Calls"), QStringLiteral("CallId"), QStringLiteral("7"));
    ASSERT_EQ(boxes.count(), 1);
    // Only the two ends of the message are compared, which leaves the error's number and wording
    // free to vary.
    EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Error ")));
    EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral(") in procedure RecordDeleteTransaction of Module modSynchro")));
}

} // namespace
