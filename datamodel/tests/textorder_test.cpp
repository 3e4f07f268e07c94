// Text on the program's tables compares, matches and orders as people read names, the same on
// the data file and on MariaDB; a data file made before that is converted when it is opened.

#include "datamodel/schema.h"
#include "platform/adodb/textcollation.h"
#include "schemabackend.h"
#include "testsupport/earlierdatafile.h"
#include "testsupport/worldnames.h"

using adodb::Connection;
using adodb::Recordset;

namespace {

QStringList column(Connection& c, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    Recordset rs = c.openRecordset(sql, adodb::LockType::ReadOnly, values);
    for (; !rs.eof(); rs.moveNext())
        out << rs.fields(0).value().toString();
    return out;
}

QStringList companies()
{
    QStringList out;
    for (const qvtest::WorldName& n : qvtest::worldNames())
        out << n.company;
    return out;
}

class TextOrder : public qvtest::SchemaBackendTest {
protected:
    void SetUp() override
    {
        SchemaBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Connection c = connect();
        // Added from the last, so the order read back is the database's, not the insertion's.
        const auto& names = qvtest::worldNames();
        for (auto n = names.rbegin(); n != names.rend(); ++n) {
            c.execute("INSERT INTO Company (Company, Town, Department) VALUES (?, ?, ?)",
                      {n->company, n->town, n->department});
            c.execute("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) "
                      "SELECT MAX(CompanyId), ?, ? FROM Company",
                      {n->firstName, n->lastName});
        }
    }
};

TEST_P(TextOrder, NamesOrderByTheirLettersWithoutRegardToCaseOrAccents)
{
    Connection c = connect();
    // The list of every company, the alphabetical report's order.
    EXPECT_EQ(column(c, "SELECT Company FROM Company ORDER BY Company"), companies());
    EXPECT_EQ(column(c, "SELECT LastName FROM CompanyContacts ORDER BY LastName, FirstName"),
              (QStringList{"Adler", "Ångström", "Baker", "Lefèvre", "Ó Súilleabháin", "Østergaard", "Weiß",
                           "Żółkiewski", "Zürcher"}));
}

TEST_P(TextOrder, BothBackEndsFileAndFindEveryLetterAlike)
{
    Connection c = connect();
    c.execute("DELETE FROM Company");
    const QStringList& names = qvtest::filedNames();
    for (auto n = names.rbegin(); n != names.rend(); ++n)
        c.execute("INSERT INTO Company (Company) VALUES (?)", {*n});
    EXPECT_EQ(column(c, "SELECT Company FROM Company ORDER BY Company"), names);
    const struct {
        const char* pattern;
        QStringList companies;
    } cases[] = {
        // A letter of the quick-find: a letter that is two letters to a reader is not one of them.
        {"A%", {"Abel", "Adler", "Ångström AB", "Århus", "Ärzte eG"}},
        {"L%", {"Łódź", "Lyon"}},
        {"O%", {"Odense", "Ohio", "Ørsted", "Oslo"}},
        // Contains: LIKE matches letter by letter, and "ß" is one letter, not "s".
        {"%weis%", {"Weissach", "Weisz"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(column(c, "SELECT Company FROM Company WHERE Company LIKE ? ORDER BY Company", {k.pattern}),
                  k.companies)
            << k.pattern;
}

TEST_P(TextOrder, SearchesMatchEveryCaseAndAccentOfALetter)
{
    Connection c = connect();
    const struct {
        const char* where;
        QVariant value;
        QStringList companies;
    } cases[] = {
        // Town/City contains ...
        {"Town LIKE ?", "%BESANÇON%", {"L'Œuvre Française SARL"}},
        {"Town LIKE ?", "%besançon%", {"L'Œuvre Française SARL"}},
        {"Town LIKE ?", "%århus%", {"Café Ångström & Søn's Ltd"}},
        {"Town LIKE ?", "%ÅRHUS%", {"Café Ångström & Søn's Ltd"}},
        {"Town LIKE ?", "%ŁÓDŹ%", {"Łódź Branch"}},
        {"Town LIKE ?", "%münch%", {"Jürgen Weiß"}},
        // A letter of the quick-find.
        {"Company LIKE ?", "A%", {"Adler GmbH", "Ångström Instruments AB"}},
        {"Company LIKE ?", "a%", {"Adler GmbH", "Ångström Instruments AB"}},
        {"Company LIKE ?", "Z%", {"Zürcher Kantonalbank"}},
        // One character, however many bytes it takes.
        {"Company LIKE ?", "_ódź%", {"Łódź Branch"}},
        {"Company LIKE ?", "%& S_n's%", {"Café Ångström & Søn's Ltd"}},
        // Equal texts.
        {"Town = ?", "BESANCON", {"L'Œuvre Française SARL"}},
        {"Town = ?", "zurich", {"Zürcher Kantonalbank"}},
        {"Company = ?", "café ångström & søn's ltd", {"Café Ångström & Søn's Ltd"}},
        // A text the statement computes compares as the column does.
        {"Company = CAST(? AS CHAR)", "łódź branch", {"Łódź Branch"}},
        // Ranges: before "A" come only names that start with a digit or a sign.
        {"Company < ?", "A", {}},
        {"Company >= ? AND Company < 'B'", "A", {"Adler GmbH", "Ångström Instruments AB"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QString("%1 with %2").arg(k.where, k.value.toString()).toStdString());
        EXPECT_EQ(column(c, QString("SELECT Company FROM Company WHERE %1 ORDER BY Company").arg(k.where), {k.value}),
                  k.companies);
    }
    // A percent sign and an underscore of the text are found as themselves when escaped.
    c.execute("UPDATE Company SET Notes = '50% off_line' WHERE Company = 'Adler GmbH'");
    EXPECT_EQ(column(c, "SELECT Company FROM Company WHERE Notes LIKE '%0!% OFF!_%' ESCAPE '!'"),
              QStringList{"Adler GmbH"});
    EXPECT_TRUE(column(c, "SELECT Company FROM Company WHERE Notes LIKE '%0!%!_%' ESCAPE '!'").isEmpty());
}

TEST_P(TextOrder, AKeyTakenWithOtherAccentsIsADuplicate)
{
    Connection c = connect();
    c.execute("INSERT INTO CategoryType (CatId) VALUES ('Café')");
    EXPECT_THROW(c.execute("INSERT INTO CategoryType (CatId) VALUES ('CAFE')"), adodb::AdoError);
    c.execute("UPDATE Company SET Category = 'cafe' WHERE Company = 'Adler GmbH'");
    EXPECT_EQ(column(c, "SELECT Company.Company FROM Company INNER JOIN CategoryType ON Company.Category = CategoryType.CatId"),
              QStringList{"Adler GmbH"});
}

INSTANTIATE_TEST_SUITE_P(Backends, TextOrder, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         qvtest::backendName);

// A data file of the earlier definition: the same tables with SQLite's ASCII-only NOCASE.
class EarlierDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("QVData.dat");
        QString sql;
        for (const qvtest::WorldName& n : qvtest::worldNames())
            sql += QString("INSERT INTO Company (Company, Town) VALUES ('%1', '%2');\n")
                       .arg(QString(n.company).replace("'", "''"), n.town);
        ASSERT_NO_FATAL_FAILURE(qvtest::makeEarlierDataFile(path, sql));
    }

    QString schema() const
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT group_concat(sql, ';') FROM sqlite_master", -1, &st, nullptr);
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    Connection connect() const
    {
        Connection c;
        c.open(qvtest::fileConnectionString(path));
        return c;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(EarlierDataFile, IsConvertedWhenOpenedAndItsIndexesFollowTheNewOrder)
{
    {
        Connection c = connect();
        // Read through the index of company names, which was rebuilt in the new order.
        EXPECT_EQ(column(c, "SELECT Company FROM Company INDEXED BY Company_CompanyName ORDER BY Company"), companies());
        EXPECT_EQ(column(c, "SELECT Company FROM Company INDEXED BY Company_CompanyName WHERE Company = 'LODZ BRANCH'"),
                  QStringList{"Łódź Branch"});
        EXPECT_EQ(column(c, "PRAGMA integrity_check"), QStringList{"ok"});
    }
    adodb::releaseIdleConnections();
    const QString converted = schema();
    EXPECT_FALSE(converted.contains("NOCASE"));
    EXPECT_TRUE(converted.contains("[Company] VARCHAR(100) COLLATE QVTEXT")) << converted.toStdString();
    // A second open finds nothing left to do and writes nothing.
    const QByteArray before = qvtest::fileChecksum(path);
    connect();
    adodb::releaseIdleConnections();
    EXPECT_EQ(qvtest::fileChecksum(path), before);
}

TEST_F(EarlierDataFile, ThatTheNewOrderCannotTakeStaysAsItWasAndKeepsWorking)
{
    // Two categories that differ only by an accent are one key to the new collation.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO CategoryType (CatId) VALUES ('Cafe'), ('Café')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QString before = schema();
    {
        Connection c = connect();
        EXPECT_EQ(column(c, "SELECT CatId FROM CategoryType ORDER BY CatId"), (QStringList{"Cafe", "Café"}));
        c.execute("INSERT INTO Company (Company) VALUES ('Zed')");
        EXPECT_EQ(column(c, "PRAGMA integrity_check"), QStringList{"ok"});
    }
    adodb::releaseIdleConnections();
    EXPECT_EQ(schema(), before);
}

TEST(TextCollation, OrdersAsPeopleFileNames)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Ångström", "Baker", -1}, {"Adler", "Ångström", -1}, {"Zürcher", "Ångström", 1},
        {"BESANÇON", "besancon", 0}, {"Łódź", "lodz", 0}, {"Weiß", "Weiss", 0},
        {"Ó Súilleabháin", "O SUILLEABHAIN", 0}, {"L'Œuvre", "L'Oeuvre", 0},
        {"10 Downing", "Abbey", -1}, {"", "a", -1},
    };
    for (const auto& k : cases) {
        const int r = adodb::compareText(k.a, k.b);
        EXPECT_EQ((r > 0) - (r < 0), k.order) << k.a << " / " << k.b;
    }
}

} // namespace
