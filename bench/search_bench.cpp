// The searches at 100,000 companies with 300,000 contacts and 500,000 calls, each timed from
// the click until the first company found is shown.
//
// BM_MainSearchCompanyText: the main search on a town (a LIKE on Company).
// BM_MainSearchContacts: the main search on a contact's last name that about 50,000
//   companies have: the key list, then the company list opened on it.
// BM_SearchCalls: the call search on a subject and a date range.
// BM_NoContactsCompanies: the main search's companies without contacts.
// Each twin runs the same statements with the SQLite C API: the keys, the company list's
// keys in order, the first company's row and its contacts.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datacontrol.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "search/frmmainsearch.h"
#include "search/searchwindows.h"
#include "startup/modglobals.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace qvbench;

namespace {

constexpr int Companies = 100000;

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::abort();
    }
}

// The companies with three contacts each (every second company has a Smith) and five calls
// each, and a tenth of the companies without contacts.
QString searchDataFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = blankDataFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "BEGIN");
    sqlite3_stmt* company = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Company (Reference, Company, Address1, Town, County, PostalCode, Country, "
                       "TelephoneNumber, Notes, IncludeInNextMailing, NeverMail, IndiNoComp, DTG) "
                       "VALUES (?,?,?,?,?,?,?,?,?,0,0,0,'2026-01-02 03:04:05')",
                       -1, &company, nullptr);
    sqlite3_stmt* contact = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, MainContact) VALUES (?,?,?,0)",
                       -1, &contact, nullptr);
    sqlite3_stmt* call = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Calls (CompanyId, CallDate, Subject, Actioned, Inbound) VALUES (?,?,?,0,'N')",
                       -1, &call, nullptr);
    const char* const lastNames[] = {"Jones", "Taylor", "Brown", "Wilson", "Evans", "Thomas"};
    const char* const subjects[] = {"Price list", "Follow up", "Complaint", "Order", "Brochure"};
    int contacts = 0;
    for (int n = 0; n < Companies; ++n) {
        const CompanyValues v = companyValues(n);
        const QString vals[] = {v.reference, v.company, v.address1, v.town, v.county,
                                v.postalCode, v.country, v.telephone, v.notes};
        for (int i = 0; i < 9; ++i) {
            const QByteArray b = vals[i].toUtf8();
            sqlite3_bind_text(company, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
        }
        sqlite3_step(company);
        sqlite3_reset(company);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        // A tenth of the companies have no contacts; the others' 300,000 are spread over them.
        const int perCompany = n % 10 == 9 ? 0 : (contacts < 300000 ? (n % 3 == 0 ? 4 : 3) : 0);
        for (int c = 0; c < perCompany; ++c, ++contacts) {
            sqlite3_bind_int64(contact, 1, id);
            sqlite3_bind_text(contact, 2, "Sam", -1, SQLITE_STATIC);
            const char* last = c == 0 && n % 2 == 0 ? "Smith" : lastNames[(n + c) % 6];
            sqlite3_bind_text(contact, 3, last, -1, SQLITE_STATIC);
            sqlite3_step(contact);
            sqlite3_reset(contact);
        }
        for (int c = 0; c < 5; ++c) {
            sqlite3_bind_int64(call, 1, id);
            const QByteArray date = QDate(2025, 1, 1).addDays((n * 7 + c * 53) % 700).toString("yyyy-MM-dd").toUtf8();
            sqlite3_bind_text(call, 2, date.constData(), date.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(call, 3, subjects[(n + c) % 5], -1, SQLITE_STATIC);
            sqlite3_step(call);
            sqlite3_reset(call);
        }
    }
    sqlite3_finalize(company);
    sqlite3_finalize(contact);
    sqlite3_finalize(call);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

// The main window on the search data, on the record page; every box is answered OK.
frmCompanies& window()
{
    frmCompanies& w = mainWindowOn(searchDataFile());
    vb::setMsgBoxHook([](const vb::MsgBoxCall&) { return int(vb::vbOK); });
    return w;
}

QString shownCompany(frmCompanies& w)
{
    return w.datPrimaryRS->Recordset().fields("Company").value().toString();
}

// Clicks the button of a search window as often as the run asks, each time until the first
// company found is shown, and then shows every company again.
void timeSearch(benchmark::State& state, frmCompanies& w, QPushButton* button)
{
    for (auto _ : state) {
        w.SetSearchPressed(true);
        button->click();
        if (!w.SearchActive() || shownCompany(w).isEmpty())
            state.SkipWithError("nothing was found");
        benchmark::DoNotOptimize(shownCompany(w));
    }
    w.RestoreAllRecords();
}

void mainSearch(benchmark::State& state, const QString& caption, const QString& text)
{
    frmCompanies& w = window();
    qv::frmMainSearch dialog(&w);
    dialog.cboFields[0]->setCurrentIndex(dialog.cboFields[0]->findText(caption));
    dialog.txtSearch[0]->setText(text);
    timeSearch(state, w, dialog.cmdAction[0]);
}

// The company list opened on a condition as the C API reads it: its keys in order, the
// first company's row and that company's contacts.
struct Raw {
    sqlite3* db = nullptr;
    Raw()
    {
        sqlite3_open_v2(searchDataFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        exec(db, "PRAGMA foreign_keys=ON");
    }
    ~Raw() { sqlite3_close(db); }

    std::vector<sqlite3_int64> keys(const std::string& sql) const
    {
        std::vector<sqlite3_int64> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    static std::string keyCondition(const std::vector<sqlite3_int64>& keys)
    {
        if (keys.size() == 1)
            return "CompanyId = " + std::to_string(keys[0]);
        std::string s = "Company.CompanyId IN (";
        for (size_t i = 0; i < keys.size(); ++i)
            s += (i ? ", " : "") + std::to_string(keys[i]);
        return s + ")";
    }

    std::string showList(const std::string& condition) const
    {
        const std::vector<sqlite3_int64> list =
            keys("SELECT CompanyId FROM Company WHERE " + condition + " ORDER BY CompanyId");
        if (list.empty())
            return {};
        std::string name;
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Company WHERE CompanyId = ?", -1, &row, nullptr);
        sqlite3_bind_int64(row, 1, list[0]);
        if (sqlite3_step(row) == SQLITE_ROW)
            name = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        sqlite3_finalize(row);
        sqlite3_stmt* contacts = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM CompanyContacts WHERE CompanyId = ? ORDER BY LastName, FirstName", -1,
                           &contacts, nullptr);
        sqlite3_bind_int64(contacts, 1, list[0]);
        while (sqlite3_step(contacts) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(contacts, 3));
        sqlite3_finalize(contacts);
        return name;
    }
};

void BM_MainSearchCompanyText(benchmark::State& state)
{
    mainSearch(state, "Town/City", "Leeds");
}
BENCHMARK(BM_MainSearchCompanyText)->Unit(benchmark::kMillisecond);

void BM_MainSearchCompanyText_RawSqlite(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.showList("[Town] LIKE '%Leeds%'"));
}
BENCHMARK(BM_MainSearchCompanyText_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_MainSearchContacts(benchmark::State& state)
{
    mainSearch(state, "Contact Last Name", "Smith");
}
BENCHMARK(BM_MainSearchContacts)->Unit(benchmark::kMillisecond);

void BM_MainSearchContacts_RawSqlite(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        const auto keys = raw.keys("SELECT DISTINCT CompanyId FROM CompanyContacts WHERE [LastName] LIKE '%Smith%'");
        benchmark::DoNotOptimize(raw.showList("(" + Raw::keyCondition(keys) + ")"));
    }
}
BENCHMARK(BM_MainSearchContacts_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_SearchCalls(benchmark::State& state)
{
    frmCompanies& w = window();
    w.tabPages->setCurrentPage(2);
    qv::frmSearchCalls dialog(qv::frmSearchCalls::Kind::Calls, &w);
    dialog.txtSubject->setText("Price");
    dialog.txtDate->setText("BETWEEN 2026-01-01 AND 2026-01-31");
    timeSearch(state, w, dialog.cmdSearch);
    w.tabPages->setCurrentPage(1);
}
BENCHMARK(BM_SearchCalls)->Unit(benchmark::kMillisecond);

void BM_SearchCalls_RawSqlite(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        const auto keys = raw.keys("SELECT DISTINCT CompanyId FROM Calls WHERE [Subject] LIKE '%Price%' AND "
                                   "[CallDate] >= '2026-01-01' AND [CallDate] <= '2026-01-31'");
        benchmark::DoNotOptimize(raw.showList(Raw::keyCondition(keys)));
    }
}
BENCHMARK(BM_SearchCalls_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_NoContactsCompanies(benchmark::State& state)
{
    frmCompanies& w = window();
    qv::frmMainSearch dialog(&w);
    timeSearch(state, w, dialog.cmdNoContactsCompanies);
}
BENCHMARK(BM_NoContactsCompanies)->Unit(benchmark::kMillisecond);

void BM_NoContactsCompanies_RawSqlite(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        const auto keys = raw.keys("SELECT Company.CompanyId FROM Company LEFT OUTER JOIN CompanyContacts ON "
                                   "Company.CompanyId = CompanyContacts.CompanyId WHERE CompanyContacts.CompanyId IS NULL");
        benchmark::DoNotOptimize(raw.showList(Raw::keyCondition(keys)));
    }
}
BENCHMARK(BM_NoContactsCompanies_RawSqlite)->Unit(benchmark::kMillisecond);

} // namespace
