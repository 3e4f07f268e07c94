/*
 * Builds throwaway SQLite data files in the earlier table design, and reads data files back as
 * plain text so that a test can compare them. One function runs the design script and then the row
 * script against a fresh file. The fixture calls it twice, once for the main file and once for the
 * offline copy, then adds one more company to the copy and writes the registry values. The two
 * readers open their file read-only and return SQLite's message as ordinary text on failure, so a
 * problem shows up in the comparison. SetUp redirects two environment variables for the whole
 * process, and TearDown has to put them back.
 */
#include "earlierversion.h"

#include "platform/registrystore.h"
#include "startup/registerdatabase.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <functional>

namespace qvtest {

namespace {

// Runs as one script of several statements. Names with spaces or brackets, and the reserved word
// "Order", need double quotes here and in every query. No foreign key is declared, so SQLite
// accepts a contact without a company. The unique index on Reference still allows several NULLs.
const char* const EarlierDesign = R"sql(
CREATE TABLE Company (
  CompanyId INTEGER PRIMARY KEY AUTOINCREMENT,
  Reference VARCHAR(50) COLLATE NOCASE,
  Company VARCHAR(100) COLLATE NOCASE,
  Department VARCHAR(100) COLLATE NOCASE,
  Address1 VARCHAR(85) COLLATE NOCASE,
  Address2 VARCHAR(85) COLLATE NOCASE,
  Address3 VARCHAR(85) COLLATE NOCASE,
  Town VARCHAR(85) COLLATE NOCASE,
  County VARCHAR(50) COLLATE NOCASE,
  "Postal Code" VARCHAR(20) COLLATE NOCASE,
  Country VARCHAR(50) COLLATE NOCASE,
  "Telephone Number" VARCHAR(50) COLLATE NOCASE,
  "Fax Number" VARCHAR(50) COLLATE NOCASE,
  "Number of employees" VARCHAR(50) COLLATE NOCASE,
  "Referred by" VARCHAR(255) COLLATE NOCASE,
  "First contact date" DATETIME,
  LastMailedDate DATETIME,
  ProspectId VARCHAR(255) COLLATE NOCASE,
  "Include in next mailing" BOOLINT DEFAULT 0,
  Notes LONGTEXT COLLATE NOCASE,
  "Sales Region" VARCHAR(255) COLLATE NOCASE,
  "Order" VARCHAR(255) COLLATE NOCASE,
  "Cost (GBP)" VARCHAR(255) COLLATE NOCASE,
  "Renewal Date" DATETIME
);
CREATE UNIQUE INDEX CompanyReference ON Company (Reference);
CREATE TABLE "Company Contacts" (
  ContactId INTEGER PRIMARY KEY AUTOINCREMENT,
  CompanyId INTEGER,
  Title VARCHAR(20) COLLATE NOCASE,
  "First Name" VARCHAR(50) COLLATE NOCASE,
  "Last Name" VARCHAR(50) COLLATE NOCASE,
  "Job Title" VARCHAR(50) COLLATE NOCASE,
  "Business Phone" VARCHAR(50) COLLATE NOCASE,
  "Home Phone" VARCHAR(50) COLLATE NOCASE,
  "Mobile Phone" VARCHAR(50) COLLATE NOCASE,
  FaxNo VARCHAR(30) COLLATE NOCASE,
  EMailName VARCHAR(50) COLLATE NOCASE,
  "Main Contact" BOOLINT DEFAULT 0,
  "Next call date" DATETIME,
  "Next Call Comment" VARCHAR(255) COLLATE NOCASE,
  Who VARCHAR(255) COLLATE NOCASE,
  Notes LONGTEXT COLLATE NOCASE
);
CREATE INDEX ContactsCompany ON "Company Contacts" (CompanyId);
CREATE TABLE Calls (
  CallId INTEGER PRIMARY KEY AUTOINCREMENT,
  CompanyId INTEGER,
  CallDate DATETIME,
  CallTime DATETIME,
  Subject VARCHAR(255) COLLATE NOCASE,
  Notes LONGTEXT COLLATE NOCASE,
  Actioned BOOLINT DEFAULT 0
);
CREATE TABLE Requests (
  RequestId INTEGER PRIMARY KEY AUTOINCREMENT,
  CompanyId INTEGER,
  Date DATETIME,
  Time DATETIME,
  Subject VARCHAR(100) COLLATE NOCASE,
  Notes LONGTEXT COLLATE NOCASE,
  Actioned BOOLINT DEFAULT 0
);
CREATE TABLE "Prospect Type" (
  "Prospect Type" VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY
);
CREATE TABLE FieldList (
  FieldId INTEGER PRIMARY KEY AUTOINCREMENT,
  FieldName VARCHAR(64) COLLATE NOCASE,
  DateType BOOLINT DEFAULT 0,
  "Order" SMALLINT
);
)sql";

// Needs the tables of EarlierDesign to exist. Company 4 is inserted and deleted so that
// AUTOINCREMENT remembers it: the next id SQLite hands out is 5, although the highest one left is
// 3. Flags that are set are stored as -1, not 1, so a test for "= 1" would miss them.
const char* const EarlierRows = R"sql(
INSERT INTO Company (CompanyId, Reference, Company, Town, "Postal Code", "Telephone Number",
  "Number of employees", "Referred by", "First contact date", ProspectId, "Include in next mailing",
  Notes, "Sales Region", "Order", "Cost (GBP)", "Renewal Date")
VALUES (1, 'A1', 'Acme Ltd', 'Leeds', 'LS1 4AP', '0113 496 0000', '25+', 'Trade fair',
  '2001-03-04', 'Hot', -1, 'First customer', 'North', 'PO-7', '12.50', '2003-01-31');
INSERT INTO Company (CompanyId, Reference, Company, Town, ProspectId, "Include in next mailing")
VALUES (2, 'B2', 'Bloggs & Co', 'York', 'Cold', 0);
INSERT INTO Company (CompanyId, Reference, Company, Town) VALUES (3, 'C3', 'Carter''s', 'Hull');
INSERT INTO Company (CompanyId, Reference, Company) VALUES (4, 'D4', 'Gone Ltd');
DELETE FROM Company WHERE CompanyId = 4;
INSERT INTO "Company Contacts" (ContactId, CompanyId, Title, "First Name", "Last Name", FaxNo,
  EMailName, "Main Contact", "Next call date", "Next Call Comment")
VALUES (1, 1, 'Ms', 'Anna', 'Smith', '0113 496 0001', 'anna@acme.example', -1, '2003-02-01', 'Renewal');
INSERT INTO "Company Contacts" (ContactId, CompanyId, "First Name", "Last Name", "Main Contact")
VALUES (2, 1, 'Bob', 'Jones', 0);
INSERT INTO "Company Contacts" (ContactId, CompanyId, "First Name", "Last Name") VALUES (3, NULL, 'Carl', 'Loner');
INSERT INTO Calls (CallId, CompanyId, CallDate, CallTime, Subject, Actioned)
VALUES (1, 1, '2002-05-06', '1899-12-30 10:15:00', 'Price list', -1);
INSERT INTO Calls (CallId, CompanyId, CallDate, Subject) VALUES (2, 1, '2002-06-07', 'Follow-up');
INSERT INTO Requests (RequestId, CompanyId, Date, Subject, Actioned) VALUES (1, 2, '2002-07-08', 'Brochure', 0);
INSERT INTO "Prospect Type" VALUES ('Hot');
INSERT INTO "Prospect Type" VALUES ('Cold');
INSERT INTO FieldList (FieldId, FieldName, DateType, "Order") VALUES (1, 'Sales Region', 0, 4);
INSERT INTO FieldList (FieldId, FieldName, DateType, "Order") VALUES (3, 'Order', 0, NULL);
INSERT INTO FieldList (FieldId, FieldName, DateType, "Order") VALUES (7, 'Cost (GBP)', 0, NULL);
INSERT INTO FieldList (FieldId, FieldName, DateType, "Order") VALUES (9, 'Renewal Date', -1, NULL);
)sql";

} // namespace

// Returns void because ASSERT_EQ needs that. A failed open leaves only this function; the caller
// carries on.
void writeEarlierDataFile(const QString& path)
{
    // A file left at this path would make the CREATE TABLE statements fail. A missing file is
    // fine, as the result is ignored.
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    // The design must come first, since the rows go into its tables.
    for (const char* sql : {EarlierDesign, EarlierRows}) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // EXPECT rather than ASSERT, so that the message is freed and the database closed even
        // after a failure. SQLite leaves error null on success, hence the check before it is
        // streamed.
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        error = nullptr;
    }
    sqlite3_close(db);
}

// An empty result can mean no row, a NULL or an empty text; the caller cannot tell them apart.
QString readOnFile(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString value;
    // Read-only mode also keeps SQLite from creating a missing file, so a wrong path gives an
    // error instead of an empty database. If the open fails, the prepare is skipped and the else
    // branch takes the message.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        value = rc == SQLITE_ROW   ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                : rc == SQLITE_DONE ? QString()
                                    : QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        value = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // The statement goes before the connection, because sqlite3_close refuses to close while one
    // is still open. The text was copied into value earlier, as SQLite's own buffer ends with the
    // statement. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Each row becomes its table's name and its values joined by bars. The second call gives
// "Calls|2|1|2002-06-07||Follow-up||0": CallTime and Notes are NULL and come out empty, and
// Actioned has its default 0.
QStringList rowsOf(const QString& path)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open ") + path};
    }
    // Runs one query and hands each row to the callback. When the prepare fails, its message
    // becomes an entry in rows and st stays null, which skips the loop.
    const auto each = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            rows << QString::fromUtf8(sqlite3_errmsg(db));
        while (st && sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    QStringList tables;
    // The filter leaves out SQLite's own tables such as sqlite_sequence, so AUTOINCREMENT counters
    // play no part in a comparison.
    each(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"),
         [&](sqlite3_stmt* st) { tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
    // Sorting by rowid makes the order repeatable. For "Prospect Type", whose key is text, that is
    // the order of insertion: Hot before Cold.
    for (const QString& table : tables)
        each(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), [&](sqlite3_stmt* st) {
            QStringList values{table};
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << values.join(QLatin1Char('|'));
        });
    sqlite3_close(db);
    return rows;
}

void EarlierVersionTest::SetUp()
{
    ASSERT_TRUE(tmp.isValid());
    // Saved before anything is overwritten. An unset variable is kept as nullopt, distinct from
    // one set to an empty value, so that TearDown can unset it again.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                              : std::nullopt});
    // SQLite creates a file but not its folder, so these must exist before the data files are
    // written.
    for (const char* sub : {"data", "config", "old", "app", "target"})
        QDir(tmp.path()).mkpath(QString::fromLatin1(sub));
    // Must precede the registry writes below, so that they land in the temporary folder and not in
    // the user's own registry file.
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());

    writeEarlierDataFile(oldFile(QStringLiteral("dat")));
    // Taken before any test body runs, so a test can check byte for byte whether the old file was
    // changed.
    earlierBytes = contents(oldFile(QStringLiteral("dat")));
    const QString ofl = appFolder() + QStringLiteral("/MFQuorvia.ofl");
    writeEarlierDataFile(ofl);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ofl).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO Company (CompanyId, Reference, Company) VALUES (5, 'E5', 'Offline Ltd')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    using namespace qv;
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, EarlierVersionKey, QStringLiteral("Folder"), folder()));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, EarlierVersionKey, QStringLiteral("AppFolder"), appFolder()));
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, EarlierVersionKey, QStringLiteral("RunConverter"), 1));
}

// GoogleTest calls this even when an ASSERT stopped SetUp; it then restores just what had been
// saved by that point.
void EarlierVersionTest::TearDown()
{
    for (const auto& [name, value] : saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

int EarlierVersionTest::runConverter() const
{
    return qv::ReadRegistryValue(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, QStringLiteral("RunConverter")).toInt();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray EarlierVersionTest::contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qvtest
