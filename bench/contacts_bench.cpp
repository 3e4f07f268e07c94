// The current company's contacts list, the quick-find and the duplicate finder on 100,000
// companies with 300,000 contacts and 1,000 duplicated company names.
//
// BM_SelectContactsData: fill one company's contacts list; its twin reads the same rows
//   with the SQLite C API. The cost does not grow with the tables.
// BM_QuickFind/<mode>/<index>: fill the quick-find list (mode 1 contacts, 0 companies;
//   index 0 the letter A, 18 the letter S, 27 all); the twin reads the same statement's rows.
// BM_FindDups: find the duplicated names and narrow the company list to them; the twin runs
//   the grouping statement and reads the keys of the companies it names.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/quickfind.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "records/contacts.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace qvbench;

namespace {

constexpr int kCompanies = 100000;
constexpr int kContactsEach = 3;
constexpr int kDuplicatedNames = 1000;
constexpr int kCompany = 54321;   // the company whose contacts are listed

const char* const kSurnames[] = {"Smith", "Jones", "Taylor", "Brown", "Wilson", "Evans", "Thomas", "Roberts",
                                 "Walker", "Wright", "Hughes", "Green", "Hall", "Wood", "Harris", "Clarke"};
const char* const kFirstNames[] = {"Ann", "Bob", "Cath", "Dev", "Eve", "Finn", "Gail", "Hugh"};

// The companies of the shared file with their contacts and duplicated names, made once.
QString contactsDataFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = copyOfDataFileWithCompanies(kCompanies);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    execSql(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, JobTitle, BusinessPhone, "
                       "EMailName, MainContact, Notes) VALUES (?, ?, ?, 'Buyer', '01632 960000', ?, ?, ?)",
                       -1, &st, nullptr);
    for (int c = 1; c <= kCompanies; ++c) {
        for (int k = 0; k < kContactsEach; ++k) {
            const unsigned h = unsigned(c * kContactsEach + k) * 2654435761u;
            const QByteArray last = kSurnames[h % 16];
            const QByteArray first = kFirstNames[(h >> 8) % 8];
            const QByteArray mail = (first + "." + last + "@example.org").toLower();
            sqlite3_bind_int(st, 1, c);
            sqlite3_bind_text(st, 2, first.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, last.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, mail.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 5, k == 0 ? -1 : 0);
            sqlite3_bind_text(st, 6, "Prefers e-mail.", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    // Two companies for each duplicated name.
    sqlite3_prepare_v2(db, "UPDATE Company SET Company = ? WHERE CompanyId IN (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kDuplicatedNames; ++i) {
        const QByteArray name = QString("Twin Trading %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, 10 + i * 90);
        sqlite3_bind_int(st, 3, 11 + i * 90);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    execSql(db, "COMMIT");
    execSql(db, "ANALYZE");
    sqlite3_close(db);
    return path;
}

// The main window on the file, on company kCompany, with every box answered at once.
frmCompanies& openWindow()
{
    prepareProgram();
    const QString file = contactsDataFile();
    qv::gstrConnection = connectionString(file);
    qv::gstrDataSource = file;
    qv::gstrDataExt = ".dat";
    qv::SetDialect(adodb::Backend::File);
    qv::gstrCurrentUser = "Anna";
    qv::gstrSortOrder = "CompanyId";
    frmCompanies& w = frmCompanies::instance();
    w.datPrimaryRS->Recordset().setBookmark(qlonglong(kCompany));
    return w;
}

void answerEveryBox()
{
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) { return (c.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK; });
}

// Reads every column of every row of a statement as text, as a list fill does.
int readRows(sqlite3* db, const char* sql, int key = 0)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (key)
        sqlite3_bind_int(st, 1, key);
    const int rows = readAllRows(st);
    sqlite3_finalize(st);
    return rows;
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(contactsDataFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

void BM_SelectContactsData(benchmark::State& state)
{
    frmCompanies& w = openWindow();
    for (auto _ : state)
        qv::SelectContactsData();
    state.counters["rows"] = w.ctContacts->RowCount();
}
BENCHMARK(BM_SelectContactsData)->Unit(benchmark::kMicrosecond);

void BM_SelectContactsData_RawSqlite(benchmark::State& state)
{
    contactsDataFile();
    for (auto _ : state) {
        sqlite3* db = openRaw();
        benchmark::DoNotOptimize(
            readRows(db, "SELECT * FROM CompanyContacts WHERE CompanyId = ? ORDER BY LastName, FirstName", kCompany));
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SelectContactsData_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_QuickFind(benchmark::State& state)
{
    frmCompanies& w = openWindow();
    w.optCompanies[int(state.range(0)) == 1 ? 1 : 0]->setChecked(true);
    for (auto _ : state) {
        int index = int(state.range(1));
        qv::CreateAlphabetList(index);
    }
}
BENCHMARK(BM_QuickFind)->Args({1, 18})->Args({1, 27})->Args({0, 0})->Args({0, 27})->Unit(benchmark::kMillisecond);

void BM_QuickFind_RawSqlite(benchmark::State& state)
{
    contactsDataFile();
    const bool contacts = state.range(0) == 1;
    const bool all = state.range(1) == 27;
    // A letter is the range from it up to the next letter.
    const QByteArray sql = contacts
        ? QByteArray("SELECT DISTINCT Company.CompanyId, Company.Company, CompanyContacts.MainContact, "
                     "CompanyContacts.FirstName, CompanyContacts.LastName FROM CompanyContacts "
                     "LEFT JOIN Company ON Company.CompanyId = CompanyContacts.CompanyId ")
            + (all ? "" : "WHERE CompanyContacts.LastName >= 'S' AND CompanyContacts.LastName < 'T' ")
            + "ORDER BY CompanyContacts.LastName, CompanyContacts.FirstName, Company.Company"
        : QByteArray("SELECT CompanyId, Company, Town FROM Company WHERE COALESCE(IndiNoComp, 0) = 0 ")
            + (all ? "" : "AND Company >= 'A' AND Company < 'B' ") + "ORDER BY Company, Town, CompanyId";
    for (auto _ : state) {
        sqlite3* db = openRaw();
        benchmark::DoNotOptimize(readRows(db, sql.constData()));
        sqlite3_close(db);
    }
}
BENCHMARK(BM_QuickFind_RawSqlite)->Args({1, 18})->Args({1, 27})->Args({0, 0})->Args({0, 27})->Unit(benchmark::kMillisecond);

void BM_FindDups(benchmark::State& state)
{
    frmCompanies& w = openWindow();
    answerEveryBox();
    for (auto _ : state)
        qv::FindDups();
    state.counters["companies"] = w.datPrimaryRS->Recordset().recordCount();
    // The run is repeated to size it: the next one starts from the whole list again.
    w.RestoreAllRecords();
}
BENCHMARK(BM_FindDups)->Unit(benchmark::kMillisecond);

void BM_FindDups_RawSqlite(benchmark::State& state)
{
    contactsDataFile();
    for (auto _ : state) {
        sqlite3* db = openRaw();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT Company.Company as CompanyName FROM Company WHERE Company <> '' "
                           "GROUP BY Company.Company HAVING Count(Company.Company)>1",
                           -1, &st, nullptr);
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names << "'" + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).replace("'", "''")
                    + "'";
        sqlite3_finalize(st);
        const QByteArray keys = "SELECT CompanyId FROM Company WHERE Company IN (" + names.join(", ").toUtf8()
            + ") ORDER BY Company";
        benchmark::DoNotOptimize(readRows(db, keys.constData()));
        sqlite3_close(db);
    }
}
BENCHMARK(BM_FindDups_RawSqlite)->Unit(benchmark::kMillisecond);

} // namespace
