// The data layer against the SQLite C API doing the same minimal work.
//
// BM_OpenCompanyList: open the company list sorted by name and make the first row current.
//   The layer reads the keys in order and then the first row; the raw twin does exactly that.
// BM_MoveNext / BM_MoveLast: one move and a read of the row, at growing numbers of companies;
//   the time must not grow with the table.
// BM_InsertCompanies: 100,000 companies added through record sets in one transaction against
//   raw prepared inserts.

#include "benchdata.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

using namespace qvbench;

namespace {

// Times company-table work through an adodb Connection and Recordset, and the same work through
// plain SQLite calls. The read benchmarks get a ready data file from dataFileWithCompanies before
// the timed loop, while the insert pair takes a blank file per iteration with the clock paused. On
// the raw side, RawList stands in for a record set: it loads the ordered keys once and then
// fetches one full row per key. The move benchmarks keep one list open for the whole run, so their
// loops time only the move and the row read; the open benchmarks rebuild it in each iteration.
constexpr int kListSize = 100000;
const char* const kCompanyList = "SELECT * FROM Company ORDER BY Company";

// Gives the caller an open handle, which the caller has to close. Statements prepared on it must
// be finalized first, because sqlite3_close refuses a connection that still has some.
sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite keeps foreign key enforcement per connection, not in the file, so it has to be
    // switched on again for each handle opened here.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    return db;
}

// Reads every column of the current row of a statement, as the layer reads a row.
void readRow(sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        // Asking for text makes SQLite convert numeric columns too, so that cost is part of the
        // read. The pointer lasts only until the statement is stepped, reset or finalized, which
        // is enough since just the pointer is consumed here.
        const unsigned char* t = sqlite3_column_text(st, i);
        benchmark::DoNotOptimize(t);
    }
}

// Owns one connection, the company keys in name order, and one prepared statement that is reused
// for each row read. The keys are a snapshot taken at construction, and rows added later do not
// appear in them.
struct RawList {
    sqlite3* db;
    std::vector<sqlite3_int64> keys;
    sqlite3_stmt* row = nullptr;

    explicit RawList(const QString& path) : db(openRaw(path))
    {
        sqlite3_stmt* k = nullptr;
        // CompanyId as second sort key gives companies with equal names a fixed order, so a
        // position in the list always means the same row.
        sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company ORDER BY Company, CompanyId", -1, &k, nullptr);
        while (sqlite3_step(k) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(k, 0));
        sqlite3_finalize(k);
        sqlite3_prepare_v2(db, "SELECT * FROM Company WHERE CompanyId = ?", -1, &row, nullptr);
    }
    ~RawList()
    {
        // The statement goes before its connection; in the other order sqlite3_close would return
        // busy and leave the file open.
        sqlite3_finalize(row);
        sqlite3_close(db);
    }
    // Fetches the row at position i of the key list, which must be below keys.size(). A key whose
    // row is gone reads nothing.
    void readKey(size_t i)
    {
        // A statement that has been stepped must be reset before it takes a new binding; otherwise
        // the bind fails and the old key stays in place.
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, keys[i]);
        if (sqlite3_step(row) == SQLITE_ROW)
            readRow(row);
    }
};

void BM_OpenCompanyList(benchmark::State& state)
{
    // Making the data file can be slow, so it happens before the loop and stays out of the timing.
    const QString cs = connectionString(dataFileWithCompanies(kListSize));
    for (auto _ : state) {
        adodb::Connection cn;
        cn.open(cs);
        adodb::Recordset rs = cn.openRecordset(kCompanyList, adodb::LockType::Optimistic);
        benchmark::DoNotOptimize(rs.fields("Company").value());
        benchmark::DoNotOptimize(rs.recordCount());
    }
}
BENCHMARK(BM_OpenCompanyList)->Unit(benchmark::kMillisecond);

void BM_OpenCompanyList_RawSqlite(benchmark::State& state)
{
    const QString path = dataFileWithCompanies(kListSize);
    for (auto _ : state) {
        RawList list(path);
        // Position 0 needs at least one company in the file, which kListSize provides.
        list.readKey(0);
        benchmark::DoNotOptimize(list.keys.size());
    }
}
BENCHMARK(BM_OpenCompanyList_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_MoveNext(benchmark::State& state)
{
    adodb::Connection cn;
    cn.open(connectionString(dataFileWithCompanies(static_cast<int>(state.range(0)))));
    adodb::Recordset rs = cn.openRecordset(kCompanyList, adodb::LockType::Optimistic);
    for (auto _ : state) {
        rs.moveNext();
        // Moving past the last row leaves no current row to read a field from, so the list wraps
        // to its start. One iteration per lap therefore pays for two moves.
        if (rs.eof())
            rs.moveFirst();
        benchmark::DoNotOptimize(rs.fields("Company").value());
    }
}
BENCHMARK(BM_MoveNext)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_MoveNext_RawSqlite(benchmark::State& state)
{
    RawList list(dataFileWithCompanies(static_cast<int>(state.range(0))));
    size_t i = 0;
    for (auto _ : state) {
        // The increment comes before the read, so the first key read is the second one, just as
        // the record set moves before it reads. With 1000 keys, i runs 1 to 999 and then returns
        // to 0.
        if (++i == list.keys.size())
            i = 0;
        list.readKey(i);
    }
}
BENCHMARK(BM_MoveNext_RawSqlite)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_MoveLast(benchmark::State& state)
{
    adodb::Connection cn;
    cn.open(connectionString(dataFileWithCompanies(static_cast<int>(state.range(0)))));
    adodb::Recordset rs = cn.openRecordset(kCompanyList, adodb::LockType::Optimistic);
    bool last = false;
    for (auto _ : state) {
        // Alternating the two ends makes each iteration a real jump across the list; repeated
        // moves to the last row would start from where they end.
        if (last)
            rs.moveFirst();
        else
            rs.moveLast();
        last = !last;
        benchmark::DoNotOptimize(rs.fields("Company").value());
    }
}
BENCHMARK(BM_MoveLast)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_MoveLast_RawSqlite(benchmark::State& state)
{
    RawList list(dataFileWithCompanies(static_cast<int>(state.range(0))));
    bool last = false;
    for (auto _ : state) {
        // With 1000 keys the positions read are 999, 0, 999, 0 and so on.
        list.readKey(last ? 0 : list.keys.size() - 1);
        last = !last;
    }
}
BENCHMARK(BM_MoveLast_RawSqlite)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_InsertCompanies(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration needs an empty table, so a new blank file is made while the clock is
        // stopped. Opening the connection and committing are timed.
        state.PauseTiming();
        const QString path = blankDataFile();
        state.ResumeTiming();
        adodb::Connection cn;
        cn.open(connectionString(path));
        // Without a surrounding transaction SQLite would commit each row by itself, and the disk
        // syncs would hide the cost of the inserts.
        cn.beginTrans();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM Company", adodb::LockType::Optimistic);
        // One stamp for every row, made once, as the twin binds one constant text.
        const QDateTime stamp(QDate(2026, 1, 2), QTime(3, 4, 5));
        for (int n = 0; n < kListSize; ++n) {
            const CompanyValues v = companyValues(n);
            rs.addNew();
            rs.fields("Reference").setValue(v.reference);
            rs.fields("Company").setValue(v.company);
            rs.fields("Address1").setValue(v.address1);
            rs.fields("Town").setValue(v.town);
            rs.fields("County").setValue(v.county);
            rs.fields("PostalCode").setValue(v.postalCode);
            rs.fields("Country").setValue(v.country);
            rs.fields("TelephoneNumber").setValue(v.telephone);
            rs.fields("Notes").setValue(v.notes);
            rs.fields("IncludeInNextMailing").setValue(false);
            rs.fields("DTG").setValue(stamp);
            rs.update();
        }
        cn.commitTrans();
    }
    // Reports a rate in rows rather than in runs: 3 iterations of 100,000 rows count as 300,000
    // items.
    state.SetItemsProcessed(state.iterations() * kListSize);
}
BENCHMARK(BM_InsertCompanies)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertCompanies_RawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = blankDataFile();
        state.ResumeTiming();
        sqlite3* db = openRaw(path);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Company (Reference, Company, Address1, Town, County, PostalCode, "
                           "Country, TelephoneNumber, Notes, IncludeInNextMailing, DTG) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (int n = 0; n < kListSize; ++n) {
            const CompanyValues v = companyValues(n);
            const QString vals[] = {v.reference, v.company, v.address1, v.town, v.county,
                                    v.postalCode, v.country, v.telephone, v.notes};
            for (int i = 0; i < 9; ++i) {
                const QByteArray b = vals[i].toUtf8();
                // Parameters count from 1 and the array from 0, so i = 0 to 8 fills parameters 1
                // to 9. SQLite has to copy the text, because b is destroyed at the end of each
                // pass, before the step.
                sqlite3_bind_text(st, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            }
            sqlite3_bind_int(st, 10, 0);
            // The same moment as the stamp in BM_InsertCompanies, so both tables hold equal dates.
            // A literal lives for the whole program and needs no copy.
            sqlite3_bind_text(st, 11, "2026-01-02 03:04:05", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_last_insert_rowid(db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kListSize);
}
BENCHMARK(BM_InsertCompanies_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// Every operation of the program opens its own connection: opening and closing one, with a
// one-row read, beside the same on the SQLite C API.
void BM_OpenConnection(benchmark::State& state)
{
    // Only the file is prepared ahead. The connection is opened and closed inside the loop, since
    // that is what is being measured.
    const QString cs = connectionString(dataFileWithCompanies(1000));
    for (auto _ : state) {
        adodb::Connection cn;
        cn.open(cs);
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM CompanyContacts WHERE CompanyId = 1 ORDER BY LastName",
                                               adodb::LockType::ReadOnly);
        benchmark::DoNotOptimize(rs.eof());
    }
}
BENCHMARK(BM_OpenConnection);

void BM_OpenConnection_RawSqlite(benchmark::State& state)
{
    const QString path = dataFileWithCompanies(1000);
    for (auto _ : state) {
        sqlite3* db = openRaw(path);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM CompanyContacts WHERE CompanyId = 1 ORDER BY LastName", -1, &st, nullptr);
        // Runs no pass at all when company 1 has no contacts; opening, preparing and closing are
        // still timed then.
        while (sqlite3_step(st) == SQLITE_ROW)
            readRow(st);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_OpenConnection_RawSqlite);

} // namespace
