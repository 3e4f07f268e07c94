// Composing the calls and contacts reports on large data files.
//
// BM_CallsReport: 10,000 companies with 10 calls each (100,000 calls), the calls report with
//   full details composed into its page document, as its window's load does. The twin runs
//   the same queries (the companies, the user-field catalogue, each company's calls newest
//   first) and reads the same columns with the SQLite C API. After the run, the time to
//   write the composed report as PDF is given as the counter pdf_s.
// BM_ContactsReport: 10,000 and 100,000 companies with 3 contacts each, the contacts report
//   composed, beside the same queries through the C API, both timed warm (after one untimed
//   run); first_report_ms is the process's first report, on cold memory. Counters: peak_rss_MB, the process's
//   peak memory after the timed runs (the smaller size runs first); and, from another desktop
//   that saves a company every 20 ms on a connection of its own (waiting up to 3 s for a lock,
//   as the program does) while the report composes once more after the timed runs: saves,
//   save_wait_max_ms, how long the longest of its saves took, and save_failed, the saves
//   refused as locked.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/printpreview.h"
#include "printing/reportpreview.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace qvbench;

namespace {

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A copy of the file of `companies` companies with `perCompany` calls or contacts each.
QString fileWithChildren(int companies, int perCompany, bool calls)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString("%1-%2-%3.dat").arg(companies).arg(perCompany).arg(calls));
    if (QFile::exists(path))
        return path;
    QFile::copy(dataFileWithCompanies(companies), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    const char* sql = calls ? "INSERT INTO Calls (CompanyId, CallDate, CallTime, Subject, Notes, Actioned, Inbound, "
                              "Who, DTG) VALUES (?, ?, ?, ?, 'Discussed the spring range and prices.', ?, '0', "
                              "'Anna', '2026-01-02 03:04:05')"
                            : "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, "
                              "BusinessPhone, EMailName, MainContact, DTG) VALUES (?, 'Ms', ?, ?, 'Buyer', "
                              "'01632 960000', ?, ?, '2026-01-02 03:04:05')";
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    for (int c = 1; c <= companies; ++c) {
        for (int i = 0; i < perCompany; ++i) {
            sqlite3_bind_int(st, 1, c);
            if (calls) {
                const QByteArray date = QDate(2025, 1, 1).addDays((c + i * 17) % 365).toString(Qt::ISODate).toUtf8();
                const QByteArray time = QString("1899-12-30 %1:15:00").arg(8 + i, 2, 10, QChar('0')).toUtf8();
                const QByteArray subject = QString("Call %1 about order %2").arg(i).arg(c).toUtf8();
                sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, time.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, subject.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 5, i % 2 ? -1 : 0);
            } else {
                const QByteArray first = QString("First%1").arg(i).toUtf8();
                const QByteArray last = QString("Last%1").arg(c).toUtf8();
                const QByteArray mail = QString("p%1.%2@example.com").arg(i).arg(c).toUtf8();
                sqlite3_bind_text(st, 2, first.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, last.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, mail.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 5, i == 0 ? -1 : 0);
            }
            check(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return path;
}

double peakResidentMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void prepareReport(const QString& dataFile)
{
    prepareProgram();
    useDataFile(dataFile);
    qv::gstrReportFilter.clear();
    qv::gstrReportSubFilter.clear();
    qv::gblnFullDetails = true;
    if (frmCompanies::isLoaded()) {
        frmCompanies::instance().mblnChangeFile = true;
        frmCompanies::unload();
    }
    frmCompanies::instance();   // the user fields' labels
}

// The same queries as a report, every column of every row read as text.
void rawReportOnce(const QString& path, const char* childSql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* companies = nullptr;
    sqlite3_stmt* fields = nullptr;
    sqlite3_stmt* child = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Company", -1, &companies, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM FieldList ORDER BY FieldOrder", -1, &fields, nullptr);
    while (sqlite3_step(fields) == SQLITE_ROW) {
    }
    sqlite3_prepare_v2(db, childSql, -1, &child, nullptr);
    while (sqlite3_step(companies) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(companies); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(companies, i));
        sqlite3_bind_int64(child, 1, sqlite3_column_int64(companies, 0));
        while (sqlite3_step(child) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(child); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(child, i));
        sqlite3_reset(child);
    }
    sqlite3_finalize(child);
    sqlite3_finalize(fields);
    sqlite3_finalize(companies);
    sqlite3_close(db);
}

// warm: one untimed run first, for a twin of a benchmark that times warm runs.
void rawReport(const QString& path, const char* childSql, benchmark::State& state, bool warm = false)
{
    if (warm)
        rawReportOnce(path, childSql);
    for (auto _ : state)
        rawReportOnce(path, childSql);
}

void BM_CallsReport(benchmark::State& state)
{
    prepareReport(fileWithChildren(10000, 10, true));
    std::unique_ptr<qv::ReportPreview> last;
    for (auto _ : state) {
        state.PauseTiming();
        last.reset();
        state.ResumeTiming();
        last = std::make_unique<qv::ReportPreview>(qv::Report::Calls);
        benchmark::DoNotOptimize(last->VSPrinter1->document().PageCount());
    }
    state.counters["pages"] = last->VSPrinter1->document().PageCount();
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    vb::WritePdf(last->VSPrinter1->document(), dir.filePath("calls.pdf"));
    state.counters["pdf_s"] = timer.elapsed() / 1000.0;
}
BENCHMARK(BM_CallsReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CallsReport_RawSqlite(benchmark::State& state)
{
    rawReport(fileWithChildren(10000, 10, true),
              "SELECT * FROM Calls WHERE CompanyId = ? ORDER BY CallDate DESC, CallTime DESC", state);
}
BENCHMARK(BM_CallsReport_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ContactsReport(benchmark::State& state)
{
    const QString path = fileWithChildren(int(state.range(0)), 3, false);
    prepareReport(path);
    // The process's first report meets cold memory; it is timed apart, and the timed
    // reports (and the twin's runs) are warm.
    QElapsedTimer first;
    first.start();
    {
        qv::ReportPreview preview(qv::Report::Contacts);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
    }
    state.counters["first_report_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        qv::ReportPreview preview(qv::Report::Contacts);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
        state.PauseTiming();
        state.counters["pages"] = preview.VSPrinter1->document().PageCount();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakResidentMB();
    // Once more, untimed, with another desktop saving meanwhile.
    // Another desktop on the data file, waiting up to 3 s for a lock as the program does.
    OtherDesktop other([&path](OtherDesktop& desk) { saveFirstCompanyUntilStopped(desk, path); });
    {
        qv::ReportPreview preview(qv::Report::Contacts);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
    }
    other.stop();
    state.counters["saves"] = other.saves();
    state.counters["save_wait_max_ms"] = other.longestMs();
    state.counters["save_failed"] = other.failed();
}
BENCHMARK(BM_ContactsReport)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(10000)->Arg(100000);

void BM_ContactsReport_RawSqlite(benchmark::State& state)
{
    rawReport(fileWithChildren(int(state.range(0)), 3, false), "SELECT * FROM CompanyContacts WHERE CompanyId = ?",
              state, true);
}
BENCHMARK(BM_ContactsReport_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(10000)->Arg(100000);

} // namespace
