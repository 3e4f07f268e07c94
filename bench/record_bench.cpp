// The company record at 100,000 and 1,000,000 companies: moving and saving must cost the
// same at both sizes.
//
// BM_RecordMoveNext: the Next button on the record page (the company left goes to the
//   last-viewed history, the next row is read and shown, the contacts list is filled
//   again). The twin reads the next key's row and its contacts with the SQLite C API.
// BM_RecordSave: a town typed into the record page (its first change stamps the row) and
//   SaveRecordData (the change check, the stamp, the update of the row, the keys of the
//   list read again and the company found among them, its row and the contacts list). The
//   twin runs the same statements with the SQLite C API.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/msgbox.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace qvbench;

namespace {

// The main window loaded on a data file of that many companies, on the record page and
// its first company; loaded again only when the size changes.
frmCompanies& windowOn(int companies)
{
    return mainWindowOn(dataFileWithCompanies(companies));
}

// The same work with the SQLite C API: the keys in order, the current row, its contacts.
struct RawRecordPage {
    sqlite3* db = nullptr;
    std::vector<sqlite3_int64> keys;
    size_t position = 0;
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* contacts = nullptr;

    explicit RawRecordPage(int companies)
    {
        const QString path = dataFileWithCompanies(companies);
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        readKeys();
        sqlite3_prepare_v2(db, "SELECT * FROM Company WHERE CompanyId = ?", -1, &row, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT ContactId, FirstName, LastName, JobTitle, BusinessPhone, FaxNo, MobilePhone, HomePhone, "
                           "MainContact, EMailName FROM CompanyContacts WHERE CompanyId = ? ORDER BY LastName, FirstName",
                           -1, &contacts, nullptr);
    }
    ~RawRecordPage()
    {
        sqlite3_finalize(row);
        sqlite3_finalize(contacts);
        sqlite3_close(db);
    }
    // The keys in order again, and the same company found among them.
    void readKeys()
    {
        const sqlite3_int64 was = keys.empty() ? 0 : current();
        keys.clear();
        sqlite3_stmt* k = nullptr;
        sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company ORDER BY CompanyId", -1, &k, nullptr);
        while (sqlite3_step(k) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(k, 0));
        sqlite3_finalize(k);
        const auto at = std::find(keys.begin(), keys.end(), was);
        position = at == keys.end() ? 0 : size_t(at - keys.begin());
    }
    sqlite3_int64 current() const { return keys[position]; }
    static void readAll(sqlite3_stmt* st)
    {
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        sqlite3_reset(st);
    }
    void show()
    {
        sqlite3_bind_int64(row, 1, current());
        readAll(row);
        sqlite3_bind_int64(contacts, 1, current());
        readAll(contacts);
    }
};

void BM_RecordMoveNext(benchmark::State& state)
{
    frmCompanies& w = windowOn(int(state.range(0)));
    qv::cmdNavigate_Click(0);
    for (auto _ : state) {
        qv::cmdNavigate_Click(2);
        benchmark::DoNotOptimize(w.txtCompanyId->text());
    }
}
BENCHMARK(BM_RecordMoveNext)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_RecordMoveNext_RawSqlite(benchmark::State& state)
{
    RawRecordPage page(int(state.range(0)));
    for (auto _ : state) {
        if (page.position + 1 < page.keys.size())
            ++page.position;
        page.show();
    }
}
BENCHMARK(BM_RecordMoveNext_RawSqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_RecordSave(benchmark::State& state)
{
    frmCompanies& w = windowOn(int(state.range(0)));
    qv::cmdNavigate_Click(0);
    auto* town = static_cast<QLineEdit*>(w.txtFields[6]);
    int n = 0;
    for (auto _ : state) {
        town->setText(++n % 2 ? QStringLiteral("Whitby") : QStringLiteral("Ripon"));
        if (!w.SaveRecordData())
            state.SkipWithError("the save was refused");
    }
}
BENCHMARK(BM_RecordSave)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_RecordSave_RawSqlite(benchmark::State& state)
{
    RawRecordPage page(int(state.range(0)));
    sqlite3_stmt* stamp = nullptr;
    sqlite3_prepare_v2(page.db, "UPDATE Company SET DTG = ? WHERE CompanyId = ?", -1, &stamp, nullptr);
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(page.db, "UPDATE Company SET Town = ? WHERE CompanyId = ? AND Town IS ?", -1, &write, nullptr);
    const auto stampRow = [&] {
        const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        sqlite3_bind_text(stamp, 1, now.constData(), now.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stamp, 2, page.current());
        sqlite3_step(stamp);
        sqlite3_reset(stamp);
    };
    QByteArray before = "Whitby";
    int n = 0;
    for (auto _ : state) {
        const QByteArray town = ++n % 2 ? "Ripon" : "Whitby";
        stampRow();   // the first change of the row
        stampRow();   // the save's own stamp
        sqlite3_bind_text(write, 1, town.constData(), town.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write, 2, page.current());
        sqlite3_bind_text(write, 3, before.constData(), before.size(), SQLITE_TRANSIENT);
        sqlite3_step(write);
        sqlite3_reset(write);
        before = town;
        page.readKeys();
        page.show();
    }
    sqlite3_finalize(stamp);
    sqlite3_finalize(write);
}
BENCHMARK(BM_RecordSave_RawSqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
