// Printing sales, labels and calls due, and recording a label sheet as a mailing, on large
// data files. Each benchmark has a twin doing the same queries and writes with the SQLite
// C API.
//
// BM_SalesReport: 20,000 companies with 10 sales each (200,000 sales), the sales report of
//   every sale composed as the preview's load does; the twin runs the company query and each
//   company's sales query and reads every column.
// BM_CallsDueReport: 100,000 contacts (5 at each of 20,000 companies) due within one month,
//   the calls-due report of every user composed; the twin runs the contacts query in
//   next-call order and each contact's company look-up and reads every column.
// BM_LabelSheet: 100,000 companies with one main contact each, the A4 sheet of 2 x 7 labels
//   of the main contacts laid out; the twin runs the company query in name order and each
//   company's main-contact query and reads every column.
// BM_RecordLabelMailing: the 100,000 companies of a laid-out sheet recorded as a mailing
//   (a MailingDetails row and the last-mailed date of each, both stamped); the sheet's record
//   set reads each company's row as the recording reaches it and dates it only where it still
//   holds the date and stamp it was read with. The twin makes the same reads, rows, stamps and
//   transactions (recordMailingRaw, Dating::AsRead).

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/searchmode.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "printing/callsdue.h"
#include "printing/labels.h"
#include "printing/salesprint.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

#include <QFile>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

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

// ---- Calls due ---------------------------------------------------------------------------

QString callsDueFile()
{
    return fileWith("callsdue", 20000, [](sqlite3* db) {
        forEachCompany(db, 20000, 5,
                       "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, BusinessPhone, MobilePhone, "
                       "Who, NextCallDate, NextCallComment, DTG) VALUES (?, 'Mr', 'Sam', ?, '01632 960000', "
                       "'07700 900000', 'Anna', ?, 'Follow up the quote', '2026-01-02 03:04:05')",
                       [](sqlite3_stmt* st, int c, int i) {
                           const QByteArray last = QString("Last%1-%2").arg(c).arg(i).toUtf8();
                           const QByteArray date = QDate(2026, 1, 1).addDays((c + i) % 31).toString(Qt::ISODate).toUtf8();
                           sqlite3_bind_int(st, 1, c);
                           sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
                           sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
                       });
    });
}

void BM_CallsDueReport(benchmark::State& state)
{
    prepare(callsDueFile());
    qv::gintDisplayOptions = 1;
    qv::frmCallsMake dialog;
    dialog.Tag = "- Upcoming Calls from 01 Jan 26 to 31 Jan 26";
    qv::gstrReportFilter = " WHERE NextCallDate >='2026-01-01'AND NextCallDate <='2026-01-31'";
    for (auto _ : state) {
        qv::frmCallsMakePreviewDate preview(dialog);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
        state.PauseTiming();
        state.counters["pages"] = preview.VSPrinter1->document().PageCount();
        state.ResumeTiming();
    }
    qv::gstrReportFilter.clear();
}
BENCHMARK(BM_CallsDueReport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CallsDueReport_RawSqlite(benchmark::State& state)
{
    const QString path = callsDueFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* contacts = nullptr;
        sqlite3_stmt* company = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT * FROM CompanyContacts WHERE NextCallDate >= '2026-01-01' AND NextCallDate <= "
                           "'2026-01-31' ORDER BY NextCallDate",
                           -1, &contacts, nullptr);
        sqlite3_prepare_v2(db, "SELECT CompanyId, Company, Department, Reference FROM Company WHERE CompanyId = ?", -1,
                           &company, nullptr);
        const int companyColumn = 1;   // CompanyContacts.CompanyId
        while (sqlite3_step(contacts) == SQLITE_ROW) {
            readAll(contacts);
            sqlite3_bind_int64(company, 1, sqlite3_column_int64(contacts, companyColumn));
            while (sqlite3_step(company) == SQLITE_ROW)
                readAll(company);
            sqlite3_reset(company);
        }
        sqlite3_finalize(company);
        sqlite3_finalize(contacts);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_CallsDueReport_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Labels ------------------------------------------------------------------------------

QString labelFile()
{
    return fileWith("labels", 100000, [](sqlite3* db) {
        check(sqlite3_exec(db, "UPDATE Company SET NeverMail = 0", nullptr, nullptr, nullptr), db);
        forEachCompany(db, 100000, 1,
                       "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, MainContact, DTG) "
                       "VALUES (?, 'Ms', 'Ann', ?, 'Buyer', -1, '2026-01-02 03:04:05')",
                       [](sqlite3_stmt* st, int c, int) {
                           const QByteArray last = QString("Last%1").arg(c).toUtf8();
                           sqlite3_bind_int(st, 1, c);
                           sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
                       });
    });
}

std::unique_ptr<qv::frmLabelSettings> labelSettings()
{
    qv::gstrReportFilter.clear();
    qv::gstrMainContactFilter = "Address";
    auto settings = std::make_unique<qv::frmLabelSettings>();
    qv::gstrMainContactFilter = " AND MainContact = " + qv::gstrSqlTrue;
    return settings;
}

void BM_LabelSheet(benchmark::State& state)
{
    prepare(labelFile());
    for (auto _ : state) {
        auto settings = labelSettings();
        qv::frmLabelsA4Preview sheet(*settings, nullptr);
        benchmark::DoNotOptimize(sheet.VSPrinter1->document().PageCount());
        state.PauseTiming();
        state.counters["pages"] = sheet.VSPrinter1->document().PageCount();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LabelSheet)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LabelSheet_RawSqlite(benchmark::State& state)
{
    const QString path = labelFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* companies = nullptr;
        sqlite3_stmt* contacts = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Company ORDER BY Company", -1, &companies, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM CompanyContacts WHERE CompanyId = ? AND MainContact = -1", -1, &contacts,
                           nullptr);
        while (sqlite3_step(companies) == SQLITE_ROW) {
            readAll(companies);
            sqlite3_bind_int64(contacts, 1, sqlite3_column_int64(companies, 0));
            while (sqlite3_step(contacts) == SQLITE_ROW)
                readAll(contacts);
            sqlite3_reset(contacts);
        }
        sqlite3_finalize(contacts);
        sqlite3_finalize(companies);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_LabelSheet_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Recording the labels as a mailing --------------------------------------------------------

void BM_RecordLabelMailing(benchmark::State& state)
{
    const QString path = fileWith("mailing", 100000, [](sqlite3* db) {
        check(sqlite3_exec(db, "UPDATE Company SET NeverMail = 0", nullptr, nullptr, nullptr), db);
    });
    prepare(path);
    // Yes to the question; the campaign dialog saved.
    vb::setMsgBoxHook([](const vb::MsgBoxCall&) { return int(vb::vbYes); });
    vb::setModalHook([](QDialog& d) {
        d.findChild<QLineEdit*>("txtSubject")->setText("Spring");
        d.findChild<QPushButton*>("cmdSave")->click();
        return int(QDialog::Accepted);
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto settings = labelSettings();
        auto sheet = std::make_unique<qv::frmLabelsA4Preview>(*settings, nullptr);
        state.ResumeTiming();
        sheet->cmdClose->click();   // records the mailing
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    vb::setModalHook({});
    abortOnMessageBox();
}
BENCHMARK(BM_RecordLabelMailing)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RecordLabelMailing_RawSqlite(benchmark::State& state)
{
    const QString path = fileWith("mailing-raw", 100000, [](sqlite3* db) {
        check(sqlite3_exec(db, "UPDATE Company SET NeverMail = 0", nullptr, nullptr, nullptr), db);
    });
    static int run = 0;   // across repetitions too: each campaign name is new on the file
    for (auto _ : state) {
        // The sheet's companies in name order, read before (as the laid-out sheet holds them).
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company ORDER BY Company", -1, &st, nullptr);
        std::vector<long long> companies;
        while (sqlite3_step(st) == SQLITE_ROW)
            companies.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        const QByteArray campaign = QString("Raw%1").arg(++run).toUtf8();
        state.ResumeTiming();
        recordMailingRaw(db, companies, campaign.constData(), Dating::AsRead);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_RecordLabelMailing_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
