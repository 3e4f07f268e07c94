// The contacts report on a MariaDB server while another desktop saves.
//
// BM_ContactsReportOnServer: 100,000 companies with 3 contacts each in a database of its own
//   on the server that QV_BENCH_MARIADB names ("host:port:user:password", as the test
//   command's QV_TEST_MARIADB; without it the benchmark is not registered). The contacts
//   report is composed once, timed, while another desktop saves a company every 20 ms on a
//   connection of its own (waiting up to 3 s for a lock, as the program does). Counters:
//   saves, save_wait_max_ms (the longest save), save_failed (the saves refused). There is no
//   raw twin: it measures what another desktop waits for, not our speed beside the C API.
//   The database is dropped afterwards.

#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "printing/reportpreview.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using qvbench::Server;

// Another desktop on the same database, on a connection of its own in the desktop's thread,
// waiting up to 3 s for a lock as the program does.
void saveOnServer(qvbench::OtherDesktop& desk, const Server& s, const QString& database)
{
    const QString name = QStringLiteral("otherdesktop");
    {
        QSqlDatabase db = qvbench::serverClient(s, database, name);
        if (db.isOpen()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=3, lock_wait_timeout=3"));
            int n = 0;
            desk.saveUntilStopped([&] {
                q.prepare(QStringLiteral("UPDATE Company SET Website = ?, DTG = ? WHERE CompanyId = 1"));
                q.addBindValue(QStringLiteral("www.example.com/%1").arg(++n));
                q.addBindValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
                return q.exec();
            });
        } else {
            std::fprintf(stderr, "the other desktop cannot log on: %s\n", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// Fills the database: the companies as the data-file benchmarks make them, three contacts each.
void fill(adodb::Connection& cn, int companies)
{
    const int batch = 500;
    cn.execute(QStringLiteral("START TRANSACTION"));
    for (int first = 0; first < companies; first += batch) {
        QString sql = QStringLiteral("INSERT INTO Company (CompanyId, Reference, Company, Address1, Town, County, "
                                     "PostalCode, Country, TelephoneNumber, Notes, IncludeInNextMailing, DTG) VALUES ");
        QVariantList values;
        for (int n = first; n < qMin(companies, first + batch); ++n) {
            const qvbench::CompanyValues v = qvbench::companyValues(n);
            sql += n == first ? QStringLiteral("(?,?,?,?,?,?,?,?,?,?,0,?)") : QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,0,?)");
            values << qlonglong(n + 1) << v.reference << v.company << v.address1 << v.town << v.county << v.postalCode
                   << v.country << v.telephone << v.notes << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        }
        cn.execute(sql, values);
        QString contacts = QStringLiteral("INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, "
                                          "BusinessPhone, EMailName, MainContact, DTG) VALUES ");
        QVariantList people;
        for (int c = first + 1; c <= qMin(companies, first + batch); ++c)
            for (int i = 0; i < 3; ++i) {
                contacts += people.isEmpty() ? QStringLiteral("(?,'Ms',?,?,'Buyer','01632 960000',?,?,?)")
                                             : QStringLiteral(",(?,'Ms',?,?,'Buyer','01632 960000',?,?,?)");
                people << qlonglong(c) << QStringLiteral("First%1").arg(i) << QStringLiteral("Last%1").arg(c)
                       << QStringLiteral("p%1.%2@example.com").arg(i).arg(c) << (i == 0 ? -1 : 0)
                       << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
            }
        cn.execute(contacts, people);
    }
    cn.execute(QStringLiteral("COMMIT"));
}

void BM_ContactsReportOnServer(benchmark::State& state, Server s)
{
    const int companies = int(state.range(0));
    qvbench::prepareProgram();
    const qvbench::ServerDatabase database(s);
    qvbench::useServerDatabase(s, database.name);
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection, s.user, s.password);
        fill(cn, companies);
    }
    qv::gstrReportFilter.clear();
    qv::gstrReportSubFilter.clear();
    qv::gblnFullDetails = true;
    if (frmCompanies::isLoaded()) {
        frmCompanies::instance().mblnChangeFile = true;
        frmCompanies::unload();
    }
    frmCompanies::instance();

    qvbench::OtherDesktop other([&](qvbench::OtherDesktop& desk) { saveOnServer(desk, s, database.name); });
    for (auto _ : state) {
        qv::ReportPreview preview(qv::Report::Contacts);
        benchmark::DoNotOptimize(preview.VSPrinter1->document().PageCount());
        state.PauseTiming();
        state.counters["pages"] = preview.VSPrinter1->document().PageCount();
        state.ResumeTiming();
    }
    other.stop();
    state.counters["saves"] = other.saves();
    state.counters["save_wait_max_ms"] = other.longestMs();
    state.counters["save_failed"] = other.failed();

    frmCompanies::instance().mblnChangeFile = true;
    frmCompanies::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Registered only when a server is named.
const bool registered = [] {
    if (const auto s = qvbench::server())
        benchmark::RegisterBenchmark("BM_ContactsReportOnServer", BM_ContactsReportOnServer, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Arg(100000);
    return true;
}();

} // namespace
