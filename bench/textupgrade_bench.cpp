// The look that comes before the text upgrade of an earlier data file, at 1,000,000
// companies.
//
// BM_TextUpgradeLook: a start's first open, in the run, of a file the earlier version left
//   (text columns with NOCASE) whose categories "Cafe" and "Café" the new order takes for
//   one: the read-only look groups every unique key by the new order, finds them, and leaves
//   the file as it was. The raw twin opens the file and runs the same grouping of each
//   unique key on the SQLite C API. Untimed, a last look runs while another desktop saves
//   every 20 ms: the longest save and the refused ones are counted.

#include "benchdata.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/textupgrade.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <vector>

using namespace qvbench;

namespace {

constexpr int kCompanies = 1000000;

// The file of a million companies as the earlier version made it, with the two categories.
QString makeCollidingEarlierFile()
{
    const QString path = copyOfDataFileWithCompanies(kCompanies);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr);
    sqlite3_step(st);
    const long long version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    execSql(db, "BEGIN");
    execSql(db, "PRAGMA writable_schema = ON");
    execSql(db, "UPDATE sqlite_master SET sql = replace(sql, 'COLLATE QVTEXT', 'COLLATE NOCASE')");
    execSql(db, QString("PRAGMA schema_version = %1").arg(version + 1).toUtf8().constData());
    execSql(db, "PRAGMA writable_schema = RESET");
    execSql(db, "PRAGMA writable_schema = OFF");
    execSql(db, "REINDEX NOCASE");
    execSql(db, "INSERT INTO CategoryType (CatId) VALUES ('Cafe'), ('Café')");
    execSql(db, "PRAGMA user_version = 0");
    execSql(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

QString collidingEarlierFile()
{
    static const QString path = makeCollidingEarlierFile();
    return path;
}

// Another name of the file, which this process has not looked at in the run.
QString freshName(const QString& file)
{
    static int n = 0;
    const QString name = file + QString(".look%1").arg(++n);
    ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData());
    return name;
}

void BM_TextUpgradeLook(benchmark::State& state)
{
    const QString file = collidingEarlierFile();
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = freshName(file);
        state.ResumeTiming();
        adodb::Connection cn;
        cn.open(connectionString(name));
        cn.close();
        state.PauseTiming();
        adodb::releaseIdleConnections();
        if (adodb::takeTextUpgradeCollisions(name).isEmpty())
            state.SkipWithError("the colliding categories were not found");
        QFile::remove(name);
        state.ResumeTiming();
    }
    // Once more, untimed, with another desktop saving meanwhile, waiting up to 3 s for a
    // lock as the program does: the look must never keep it waiting that long.
    const QString name = freshName(file);
    OtherDesktop other([&name](OtherDesktop& desk) { saveFirstCompanyUntilStopped(desk, name); });
    {
        adodb::Connection cn;
        cn.open(connectionString(name));
    }
    other.stop();
    adodb::releaseIdleConnections();
    QFile::remove(name);
    state.counters["saves"] = other.saves();
    state.counters["save_wait_max_ms"] = other.longestMs();
    state.counters["save_failed"] = other.failed();
}
BENCHMARK(BM_TextUpgradeLook)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextUpgradeLook_RawSqlite(benchmark::State& state)
{
    const QString file = collidingEarlierFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The unique keys of one column, as the look groups them.
        std::vector<std::pair<std::string, std::string>> keys;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT m.name, x.name FROM sqlite_master m, pragma_index_list(m.name) l, "
                           "pragma_index_xinfo(l.name) x WHERE m.type = 'table' AND l.[unique] AND x.key",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        int groups = 0;
        for (const auto& [table, column] : keys) {
            const std::string sql = "SELECT group_concat(\"" + column + "\", char(31)) FROM \"" + table + "\" WHERE \""
                                    + column + "\" IS NOT NULL GROUP BY (+\"" + column
                                    + "\") COLLATE QVTEXT HAVING count(*) > 1 LIMIT 20";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                ++groups;
            sqlite3_finalize(st);
        }
        if (groups == 0)
            state.SkipWithError("the colliding categories were not found");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_TextUpgradeLook_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
