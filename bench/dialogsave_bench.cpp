// A call saved through the call dialog's Save button, on both back ends, each beside the
// back end's own insert of the same row.
//
// Each save of a pair comes as a user's does: after the call dialog was opened and a subject
// and note typed into it, outside the timing. So the data file and the server are as idle
// before the insert of the twin as before the dialog's save (a server woken from idle takes
// longer over its first answers than one kept busy by inserts back to back).
//
// BM_SaveCall: Save clicked on the call dialog, opened on the first of 1,000 companies: the
//   dialog's checks, a connection taken from the pool, the insert sent in a save that notes
//   what it sent, the dialog closed. The twin inserts the same row with the SQLite C API.
// BM_SaveCallOnServer: the same on the MariaDB server that QV_BENCH_MARIADB names
//   ("host:port:user:password"; without it neither of the pair is registered), in a
//   database of its own with the program's tables and 1,000 companies, dropped afterwards.
//   The twin, BM_SaveCallOnServer_RawMariaDb, inserts the same row through the server's own
//   client on a connection of its own, prepared once.

#include "benchdata.h"
#include "dialogs/frmrecordentry.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int companies = 1000;

const QString subject = QStringLiteral("Bob: they want 40 units");
const QString note = QStringLiteral("Zoë Ó Súilleabháin rang back from Łódź; Ångström & Søn's quote to follow.");

// The call dialog opened on the first company, a subject and a note typed, as before a save.
qv::dlg::frmRecordEntry* typedDialog(benchmark::State& state)
{
    auto* d = new qv::dlg::frmRecordEntry(qv::dlg::CallEntry, &frmCompanies::instance());
    if (!d->Open()) {
        state.SkipWithError("the call dialog did not open");
        delete d;
        return nullptr;
    }
    d->txtSubject->setText(subject);
    d->txtNote->setPlainText(note);
    return d;
}

// Runs `save` once per iteration, timed, each after the call dialog was opened and typed
// into; `save` is given that dialog and returns whether the save was taken.
void afterTyping(benchmark::State& state, const std::function<bool(qv::dlg::frmRecordEntry&)>& save)
{
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qv::dlg::frmRecordEntry* d = typedDialog(state);
        if (!d)
            break;
        state.ResumeTiming();
        saved += save(*d);
        state.PauseTiming();
        delete d;
        state.ResumeTiming();
    }
    if (saved != state.iterations())
        state.SkipWithError("a save was not taken");
}

// One save through the dialog's Save button.
void saveThroughTheDialog(benchmark::State& state)
{
    afterTyping(state, [](qv::dlg::frmRecordEntry& d) {
        d.cmdSave->click();
        return d.result() == QDialog::Accepted;
    });
}

// The call the dialog stores, as the twins bind it.
struct CallRow {
    QDate date = QDate::currentDate();
    QDateTime time{QDate(1899, 12, 30), QTime(10, 30)};
};

void BM_SaveCall(benchmark::State& state)
{
    qvbench::mainWindowOn(qvbench::copyOfDataFileWithCompanies(companies));
    saveThroughTheDialog(state);
}
BENCHMARK(BM_SaveCall)->Unit(benchmark::kMicrosecond);

void BM_SaveCall_RawSqlite(benchmark::State& state)
{
    const QString file = qvbench::copyOfDataFileWithCompanies(companies);
    qvbench::mainWindowOn(file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Calls (CallDate, CallTime, Who, Subject, Actioned, Notes, DTG, CompanyId) "
                       "VALUES (?, '1899-12-30 10:30:00', NULL, ?, 0, ?, ?, 1)",
                       -1, &st, nullptr);
    const QByteArray date = CallRow().date.toString(Qt::ISODate).toUtf8();
    const QByteArray subjectText = subject.toUtf8();
    const QByteArray noteText = note.toUtf8();
    afterTyping(state, [&](qv::dlg::frmRecordEntry&) {
        const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        sqlite3_bind_text(st, 1, date.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, subjectText.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, noteText.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, now.constData(), -1, SQLITE_STATIC);
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        if (!done)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(st);
        return done;
    });
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_SaveCall_RawSqlite)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------
// On the server

using qvbench::Server;

// A database of its own with the program's tables and the companies, for one benchmark.
struct CompaniesOnServer : qvbench::ServerDatabase {
    explicit CompaniesOnServer(const Server& s) : ServerDatabase(s)
    {
        adodb::Connection cn;
        cn.open(qv::MySqlConnectionString(name, s.hostAndPort(), s.user), s.user, s.password);
        cn.execute(QStringLiteral("START TRANSACTION"));
        for (int n = 0; n < companies; ++n) {
            const qvbench::CompanyValues v = qvbench::companyValues(n);
            cn.execute(QStringLiteral("INSERT INTO Company (CompanyId, Reference, Company, Town, IncludeInNextMailing, DTG) "
                                      "VALUES (?, ?, ?, ?, 0, ?)"),
                       {n + 1, v.reference, v.company, v.town, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))});
        }
        cn.execute(QStringLiteral("COMMIT"));
    }
};

using ProgramOnServer = qvbench::ProgramOnServer<CompaniesOnServer>;

void BM_SaveCallOnServer(benchmark::State& state, Server s)
{
    qvbench::prepareProgram();
    const ProgramOnServer program(s);
    saveThroughTheDialog(state);
}

void BM_SaveCallOnServer_RawMariaDb(benchmark::State& state, Server s)
{
    qvbench::prepareProgram();
    const ProgramOnServer program(s);
    const QString connection = QStringLiteral("rawmariadb");
    {
        QSqlDatabase db = qvbench::serverClient(s, program.database.name, connection);
        if (!db.isOpen()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO Calls (CallDate, CallTime, Who, Subject, Actioned, Notes, DTG, CompanyId) "
                                     "VALUES (?, ?, NULL, ?, 0, ?, ?, 1)"));
            const CallRow row;
            afterTyping(state, [&](qv::dlg::frmRecordEntry&) {
                q.addBindValue(row.date);
                q.addBindValue(row.time);
                q.addBindValue(subject);
                q.addBindValue(note);
                q.addBindValue(QDateTime::currentDateTime());
                const bool done = q.exec();
                if (!done)
                    state.SkipWithError(qPrintable(q.lastError().text()));
                return done;
            });
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

// Registered only when a server is named.
const bool registered = [] {
    if (const auto s = qvbench::server()) {
        benchmark::RegisterBenchmark("BM_SaveCallOnServer", BM_SaveCallOnServer, *s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_SaveCallOnServer_RawMariaDb", BM_SaveCallOnServer_RawMariaDb, *s)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
