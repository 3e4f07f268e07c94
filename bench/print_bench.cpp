// Printing sales, labels and calls due, and recording a label sheet as a mailing, on large
// data files. Each benchmark has a twin doing the same queries and writes with the SQLite
// C API.
//
// BM_SalesReport: 20,000 companies with 10 sales each (200,000 sales), the sales report of
//   every sale composed as the preview's load does; the twin runs the company query and each
//   company's sales query and reads every column.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/searchmode.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "printing/salesprint.h"
#include "startup/modglobals.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace qvbench;

namespace {

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A copy of the file of `companies` companies to which `fill` adds rows in one transaction.
QString fileWith(const QString& name, int companies, const std::function<void(sqlite3*)>& fill)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name + ".dat");
    if (QFile::exists(path))
        return path;
    QFile::copy(dataFileWithCompanies(companies), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    fill(db);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return path;
}

// Runs `sql` with its values bound once per company key from 1 to `companies`.
void forEachCompany(sqlite3* db, int companies, int perCompany, const char* sql,
                    const std::function<void(sqlite3_stmt*, int company, int i)>& bind)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    for (int c = 1; c <= companies; ++c)
        for (int i = 0; i < perCompany; ++i) {
            bind(st, c, i);
            check(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
    sqlite3_finalize(st);
}

void readAll(sqlite3_stmt* st)
{
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        benchmark::DoNotOptimize(sqlite3_column_text(st, i));
}

void prepare(const QString& dataFile)
{
    prepareProgram();
    useDataFile(dataFile);
    mainWindowOn(dataFile);
    qv::gstrReportFilter.clear();
    qv::gstrReportSubFilter.clear();
    qv::gstrSalesSearchUser.clear();
    qv::gintDisplayOptions = 1;
}

// ---- Sales -------------------------------------------------------------------------------

QString salesFile()
{
    return fileWith("sales", 20000, [](sqlite3* db) {
        forEachCompany(db, 20000, 10,
                       "INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount, SaleReference, Who, "
                       "SaleComment, DTG) VALUES (?, ?, ?, ?, ?, 'Anna', 'Spring order', '2026-01-02 03:04:05')",
                       [](sqlite3_stmt* st, int c, int i) {
                           const QByteArray key = QString("S%1-%2").arg(c).arg(i).toUtf8();
                           const QByteArray date = QDate(2025, 1, 1).addDays((c + i * 31) % 365).toString(Qt::ISODate).toUtf8();
                           const QByteArray ref = QString("INV%1").arg(c * 10 + i).toUtf8();
                           sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
                           sqlite3_bind_int(st, 2, c);
                           sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
                           sqlite3_bind_int64(st, 4, 1234500 + i * 3333);   // ten-thousandths
                           sqlite3_bind_text(st, 5, ref.constData(), -1, SQLITE_TRANSIENT);
                       });
    });
}

void BM_SalesReport(benchmark::State& state)
{
    prepare(salesFile());
    qv::frmSalesPrintDateSelect dialog;
    dialog.Tag = "- All Sale Dates";
    for (auto _ : state) {
        qv::frmSalesPrintPreview preview(dialog);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
        state.PauseTiming();
        state.counters["pages"] = preview.VSPrinter1->document().PageCount();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SalesReport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SalesReport_RawSqlite(benchmark::State& state)
{
    const QString path = salesFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* companies = nullptr;
        sqlite3_stmt* sales = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Company", -1, &companies, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM Sales WHERE SaleCompanyId = ?", -1, &sales, nullptr);
        while (sqlite3_step(companies) == SQLITE_ROW) {
            readAll(companies);
            sqlite3_bind_int64(sales, 1, sqlite3_column_int64(companies, 0));
            while (sqlite3_step(sales) == SQLITE_ROW)
                readAll(sales);
            sqlite3_reset(sales);
        }
        sqlite3_finalize(sales);
        sqlite3_finalize(companies);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SalesReport_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
