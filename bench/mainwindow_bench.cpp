// The main window opening on a large data file.
//
// BM_OpenMainWindow: create and load frmCompanies (offscreen) on 100,000 and 1,000,000
//   companies, as the diary log-on does at start-up, and unload it again. The company list
//   reads its keys and the current row only; the twin reads the same keys, keeping them as the
//   list does, and the same row with the SQLite C API. Each reports the peak resident memory of the process (peak_rss_MB): run the
//   million alone (--benchmark_filter=BM_OpenMainWindow/1000000) for the window's own peak;
//   and the pages first touched by one load (first_touches), which on a virtual machine cost
//   more than the reads.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace qvbench;

namespace {

// The highest resident memory of the process so far, in megabytes.
double peakResidentMB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The pages the process has touched for the first time so far (minor faults): on a virtual
// machine each costs far more than on bare metal, so they are counted beside the time.
long firstTouches()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The program's surroundings for a start, and the values the connection and the diary
// log-on set before the window loads.
void prepareStart(const QString& dataFile)
{
    prepareProgram();
    useDataFile(dataFile);
}

void BM_OpenMainWindow(benchmark::State& state)
{
    prepareStart(dataFileWithCompanies(int(state.range(0))));
    long touched = 0;
    for (auto _ : state) {
        const long before = firstTouches();
        frmCompanies& w = frmCompanies::instance();
        benchmark::DoNotOptimize(w.windowTitle());
        touched += firstTouches() - before;
        state.PauseTiming();
        w.mblnChangeFile = true;
        frmCompanies::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakResidentMB();
    state.counters["first_touches"] = benchmark::Counter(double(touched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenMainWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenMainWindow_RawSqlite(benchmark::State& state)
{
    const QString path = dataFileWithCompanies(int(state.range(0)));
    const long before = firstTouches();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* keys = nullptr;
        sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company ORDER BY CompanyId", -1, &keys, nullptr);
        std::vector<sqlite3_int64> list;
        while (sqlite3_step(keys) == SQLITE_ROW)
            list.push_back(sqlite3_column_int64(keys, 0));
        sqlite3_finalize(keys);
        const sqlite3_int64 first = list.empty() ? 0 : list.front();
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Company WHERE CompanyId = ?", -1, &row, nullptr);
        sqlite3_bind_int64(row, 1, first);
        if (sqlite3_step(row) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(row); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(row, i));
        sqlite3_finalize(row);
        sqlite3_close(db);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["peak_rss_MB"] = peakResidentMB();
    state.counters["first_touches"] = benchmark::Counter(double(firstTouches() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenMainWindow_RawSqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
