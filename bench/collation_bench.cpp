// The data file's text comparison against SQLite's own, on the same 100,000 companies (or
// as many as QV_BENCH_COLLATION_ROWS says, for a measurement by hand at 1,000,000): each
// benchmark runs the program's statement on the data file, whose text columns declare the
// program's collation, and its twin the same on a copy whose columns declare SQLite's NOCASE,
// with SQLite's own LIKE: the floor.
//
// BM_NamePrefix/<0|1>: the companies whose name starts with "A" or "Harb", as a typed text
//   ending in a wildcard finds them (the LIKE with its range beside it); the twin's LIKE
//   takes SQLite's own optimisation.
// BM_SortTownCompany: every company's key in the order of town and name.
// BM_TownEquals: the count of the companies of a town typed in lower case.
// BM_NameContains: the count of the companies whose name holds "harbour".

#include "benchdata.h"
#include "platform/dialect.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace qvbench;

namespace {

int rowsWanted()
{
    const QByteArray n = qgetenv("QV_BENCH_COLLATION_ROWS");
    return n.isEmpty() ? 100000 : n.toInt();
}

const char* const Prefixes[] = {"A%", "Harb%"};

sqlite3* openFile(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::abort();
    }
    return db;
}

// A copy of the companies' file with its indexes built again and analysed, so that the two
// files of a pair are laid out alike; with `nocase` its text columns declare NOCASE, as
// files did before the program's collation.
QString preparedCopy(bool nocase)
{
    const QString path = blankDataFile();
    QFile::remove(path);
    QFile::copy(dataFileWithCompanies(rowsWanted()), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = openFile(path);
    if (nocase) {
        execSql(db, "PRAGMA writable_schema = ON");
        execSql(db, "UPDATE sqlite_master SET sql = replace(sql, 'COLLATE QVTEXT', 'COLLATE NOCASE')");
        execSql(db, "PRAGMA writable_schema = OFF");
        sqlite3_close(db);
        db = openFile(path);
    }
    execSql(db, "REINDEX");
    execSql(db, "ANALYZE");
    execSql(db, "VACUUM");
    sqlite3_close(db);
    return path;
}

const QString& nocaseFile()
{
    static const QString path = preparedCopy(true);
    return path;
}

const QString& collatedFile()
{
    static const QString path = preparedCopy(false);
    return path;
}

// A connection to the NOCASE copy with SQLite's own LIKE: the process registers the
// program's LIKE on every connection, and the pragma puts the built-in one back.
sqlite3* openFloor()
{
    sqlite3* db = openFile(nocaseFile());
    execSql(db, "PRAGMA case_sensitive_like = OFF");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 'Å' LIKE 'å'", -1, &st, nullptr);
    sqlite3_step(st);
    if (sqlite3_column_int(st, 0) != 0) {
        std::fprintf(stderr, "SQLite's own LIKE is not in use\n");
        std::abort();
    }
    sqlite3_finalize(st);
    return db;
}

// Steps a statement to its end; the sum of its first column, so nothing is left unread.
long long run(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::abort();
    }
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        sum += sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return sum;
}

void timed(benchmark::State& state, sqlite3* db, const std::string& sql)
{
    long long expected = run(db, sql);   // warms the page cache
    for (auto _ : state) {
        const long long got = run(db, sql);
        if (got != expected)
            state.SkipWithError("the result changed");
    }
    state.counters["rows"] = double(rowsWanted());
    sqlite3_close(db);
}

void BM_NamePrefix(benchmark::State& state)
{
    const adodb::Dialect file = adodb::Dialect::forBackend(adodb::Backend::File);
    const QString where = file.likeCondition(QStringLiteral("Company"), QLatin1String(Prefixes[state.range(0)]));
    timed(state, openFile(collatedFile()), "SELECT CompanyId FROM Company WHERE " + where.toStdString());
}
BENCHMARK(BM_NamePrefix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NamePrefix_RawSqlite(benchmark::State& state)
{
    timed(state, openFloor(),
          std::string("SELECT CompanyId FROM Company WHERE Company LIKE '") + Prefixes[state.range(0)] + "'");
}
BENCHMARK(BM_NamePrefix_RawSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const char* const SortSql = "SELECT CompanyId FROM Company ORDER BY Town, Company";

void BM_SortTownCompany(benchmark::State& state)
{
    timed(state, openFile(collatedFile()), SortSql);
}
BENCHMARK(BM_SortTownCompany)->Unit(benchmark::kMillisecond);

void BM_SortTownCompany_RawSqlite(benchmark::State& state)
{
    timed(state, openFloor(), SortSql);
}
BENCHMARK(BM_SortTownCompany_RawSqlite)->Unit(benchmark::kMillisecond);

const char* const TownSql = "SELECT count(*) FROM Company WHERE Town = 'leeds'";

void BM_TownEquals(benchmark::State& state)
{
    timed(state, openFile(collatedFile()), TownSql);
}
BENCHMARK(BM_TownEquals)->Unit(benchmark::kMillisecond);

void BM_TownEquals_RawSqlite(benchmark::State& state)
{
    timed(state, openFloor(), TownSql);
}
BENCHMARK(BM_TownEquals_RawSqlite)->Unit(benchmark::kMillisecond);

const char* const ContainsSql = "SELECT count(*) FROM Company WHERE Company LIKE '%harbour%'";

void BM_NameContains(benchmark::State& state)
{
    timed(state, openFile(collatedFile()), ContainsSql);
}
BENCHMARK(BM_NameContains)->Unit(benchmark::kMillisecond);

void BM_NameContains_RawSqlite(benchmark::State& state)
{
    timed(state, openFloor(), ContainsSql);
}
BENCHMARK(BM_NameContains_RawSqlite)->Unit(benchmark::kMillisecond);

} // namespace
