// The synchronisation at 10,000 and 100,000 companies with three contacts each, beside
// twins on the SQLite C API.
//
// BM_SyncMerge: a synchronisation run (the window's Continue) merging 1,000 changes made
//   offline (500 companies, 500 contacts) into a back end where 1,000 other rows changed,
//   no conflicts. The twin reads the same rows by key from the offline copy, the back end
//   and the merge base, writes each offline row over its back-end row with its record of
//   what was carried over, one transaction per row, as the run does.
// BM_SynchToOffline: the refresh of the offline copy at close, at 100,000 and 1,000,000
//   companies: the copy, its check and the rename. The twin copies the data file with
//   sqlite3_backup into a file beside the target and renames it, with the copy's
//   `PRAGMA quick_check` (second argument 1) and without it (0): the difference between the
//   two is what the check adds to a close.

#include "benchdata.h"

#include "platform/adodb/connection.h"
#include "platform/msgbox.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "sync/frmsynchro.h"
#include "sync/offlinecopy.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qvbench;

namespace {

// The moment that parts changed rows from unchanged ones. The seeded rows are stamped 2026-01-02,
// before it, and the changes of the disconnected period 2026-02-03 and 2026-02-04, after it. The
// stamps are compared as text, which works because year, month, day and time stand in that order
// at fixed widths.
const char* const LastOnline = "2026-02-01 09:00:00";

// Created on first use and shared by the whole run; the folder and its files are deleted when the
// static object is destroyed at exit.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Opens an existing file for writing; without the create flag a wrong path does not leave an empty
// database behind. Foreign keys are switched on here because SQLite keeps that setting per
// connection. The caller closes the handle.
sqlite3* open(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

// The companies' file with three contacts each, all stamped before the last connection.
QString backEndFile(int companies)
{
    // One finished file per company count. The periods are made from copies of it, so it stays
    // unchanged and the slow filling happens once for each size.
    static QHash<int, QString> made;
    if (made.contains(companies))
        return made.value(companies);
    const QString path = copyOfDataFileWithCompanies(companies);
    sqlite3* db = open(path);
    execSql(db, "BEGIN");
    execSql(db, "UPDATE Company SET DTG = '2026-01-02 03:04:05'");
    // Each pass adds one contact to every company, so three passes give three each; company 7 gets
    // three contacts named Lee7.
    for (int i = 0; i < 3; ++i)
        execSql(db, "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, MainContact, DTG) "
                 "SELECT CompanyId, 'Ms', 'Ann', 'Lee' || CompanyId, 'Buyer', 0, '2026-01-02 03:04:05' FROM Company");
    execSql(db, "COMMIT");
    sqlite3_close(db);
    made.insert(companies, path);
    return path;
}

// The back end, its offline copy and merge base as a disconnected period leaves them: 500
// companies and 500 contacts changed offline, 1,000 other rows changed in the back end.
struct Period {
    QString backEnd, offline, base;
};
// Builds the three files afresh from the same master, then changes only the offline copy and the
// back end. The base keeps the common starting state of both, which is what a merge base has to
// hold.
Period makePeriod(int companies)
{
    prepareProgram();
    const QString folder = qv::GetCommonDataFolder();
    QDir().mkpath(folder);
    Period p{workDir().filePath("shared/QVData.dat"), folder + "/QVData.ofl", folder + "/Comparison.ofl"};
    QDir().mkpath(workDir().filePath("shared"));
    // The paths are the same for every period, so connections kept from an earlier one have to go
    // before their files are replaced.
    adodb::releaseIdleConnections();
    for (const QString& f : {p.backEnd, p.offline, p.base}) {
        // QFile::copy refuses to overwrite, so the file of the previous period is removed first.
        QFile::remove(f);
        QFile::copy(backEndFile(companies), f);
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Spreads the changes over the whole table. At 10,000 companies the step is 20: offline rows
    // are 1, 21, up to 9981, and back-end rows 2, 22, up to 9982. The two sets stay apart only
    // while the step is at least 2, so a size below 1,000 companies would bring conflicts.
    const int step = companies / 500;
    sqlite3* off = open(p.offline);
    execSql(off, "BEGIN");
    for (int i = 0; i < 500; ++i) {
        const QByteArray id = QByteArray::number(1 + i * step);
        execSql(off, "UPDATE Company SET Town = 'Offline Town', DTG = '2026-02-03 10:00:00' WHERE CompanyId = " + id);
        execSql(off, "UPDATE CompanyContacts SET JobTitle = 'Offline' , DTG = '2026-02-03 10:00:00' WHERE ContactId = " + id);
    }
    execSql(off, "COMMIT");
    sqlite3_close(off);
    sqlite3* on = open(p.backEnd);
    execSql(on, "BEGIN");
    for (int i = 0; i < 500; ++i) {
        const QByteArray id = QByteArray::number(2 + i * step);
        execSql(on, "UPDATE Company SET County = 'Back End', DTG = '2026-02-04 10:00:00' WHERE CompanyId = " + id);
        execSql(on, "UPDATE CompanyContacts SET FirstName = 'Back', DTG = '2026-02-04 10:00:00' WHERE ContactId = " + id);
    }
    execSql(on, "COMMIT");
    sqlite3_close(on);
    return p;
}

void useBackEnd(const Period& p)
{
    prepareProgram();
    useDataFile(p.backEnd);
    qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, "Folder", qv::REG_SZ, QFileInfo(p.backEnd).path());
    // The program gets the same last connection as the twin's query uses, so both start from the
    // same division between old and changed rows.
    qv::StoreLastOnline(QDateTime::fromString(LastOnline, "yyyy-MM-dd HH:mm:ss"));
    qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, "LW", qv::REG_SZ, qv::Base64Enc("Offline"));
}

void BM_SyncMerge(benchmark::State& state)
{
    // The merge alters its files, so each iteration needs a new period; preparing it is kept out
    // of the time.
    for (auto _ : state) {
        state.PauseTiming();
        const Period p = makePeriod(int(state.range(0)));
        useBackEnd(p);
        abortOnMessageBox();
        state.ResumeTiming();
        frmSynchro w;
        w.cmdContinue->click();
        // The window is not shown here, so isVisible alone would not do; isVisibleTo tells whether
        // the button would appear if its window did. If the first click left it hidden, the run
        // aborts instead of reporting a time.
        if (!w.cmdContinue->isVisible() && !w.cmdContinue->isVisibleTo(&w))
            std::abort();
        w.cmdContinue->click();
    }
}
BENCHMARK(BM_SyncMerge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads one row by key into a list of column texts (typed by SQLite's own storage).
struct RawRow {
    // The three lists run in parallel, one entry per column in the order of the SELECT; they stay
    // empty when the key is not found.
    QList<QByteArray> names;
    QList<QByteArray> values;
    QList<int> types;
    bool found = false;
};
RawRow readRow(sqlite3_stmt* st, sqlite3_int64 key)
{
    RawRow row;
    sqlite3_bind_int64(st, 1, key);
    if (sqlite3_step(st) == SQLITE_ROW) {
        row.found = true;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            row.names << sqlite3_column_name(st, i);
            // The type is read before the text, because sqlite3_column_text may convert the value
            // and the type is undefined after that.
            row.types << sqlite3_column_type(st, i);
            // The bytes are copied, since SQLite's pointer does not outlive the reset below.
            row.values << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        }
    }
    sqlite3_reset(st);
    return row;
}

// Carries the rows of one table changed offline since LastOnline over to the back end. It relies
// on the column order of SELECT *: the key comes first and the stamp last.
void mergeTable(sqlite3* off, sqlite3* on, sqlite3* base, const char* table, const char* key)
{
    sqlite3_stmt *cand = nullptr, *offRow = nullptr, *onRow = nullptr, *baseRow = nullptr, *carried = nullptr;
    sqlite3_prepare_v2(off, QByteArray("SELECT ") + key + " FROM " + table + " WHERE DTG > ?", -1, &cand, nullptr);
    const QByteArray byKey = QByteArray("SELECT * FROM ") + table + " WHERE " + key + " = ?";
    sqlite3_prepare_v2(off, byKey, -1, &offRow, nullptr);
    sqlite3_prepare_v2(on, byKey, -1, &onRow, nullptr);
    sqlite3_prepare_v2(base, byKey, -1, &baseRow, nullptr);
    sqlite3_prepare_v2(on, "INSERT INTO SyncCarried (RunId, TableName, Kind, OfflineKey, OnlineKey) VALUES (?, ?, 'row', ?, ?)",
                       -1, &carried, nullptr);
    sqlite3_bind_text(cand, 1, LastOnline, -1, SQLITE_STATIC);
    // All keys are collected before any row is written, 500 per table with the data of makePeriod.
    QList<sqlite3_int64> keys;
    while (sqlite3_step(cand) == SQLITE_ROW)
        keys << sqlite3_column_int64(cand, 0);
    sqlite3_finalize(cand);
    sqlite3_stmt* update = nullptr;
    for (const sqlite3_int64 k : keys) {
        const RawRow o = readRow(offRow, k);
        const RawRow n = readRow(onRow, k);
        // The result is dropped; the base row is read only so that its cost is in the time.
        readRow(baseRow, k);
        // A back-end row stamped after LastOnline was changed on both sides and is left alone. The
        // found tests come first, as last() must not be called on an empty list.
        if (!o.found || !n.found || n.values.last() > QByteArray(LastOnline))
            continue;
        // Prepared at the first row to be written, when the column names are known, and reused for
        // the rest. Columns K, A, B give SET A = ?, B = ? WHERE K = ?, so column i is parameter i
        // and the key takes number 3, the size of the list.
        if (!update) {
            QByteArray sql = QByteArray("UPDATE ") + table + " SET ";
            for (int i = 1; i < o.names.size(); ++i)
                sql += (i > 1 ? ", " : "") + o.names[i] + " = ?";
            sql += QByteArray(" WHERE ") + key + " = ?";
            sqlite3_prepare_v2(on, sql, -1, &update, nullptr);
        }
        execSql(on, "BEGIN");
        for (int i = 1; i < o.names.size(); ++i) {
            if (o.types[i] == SQLITE_NULL)
                sqlite3_bind_null(update, i);
            else if (o.types[i] == SQLITE_INTEGER)
                sqlite3_bind_int64(update, i, o.values[i].toLongLong());
            else
                sqlite3_bind_text(update, i, o.values[i].constData(), int(o.values[i].size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(update, int(o.names.size()), k);
        sqlite3_step(update);
        sqlite3_reset(update);
        const QByteArray keyText = QByteArray::number(k);
        sqlite3_bind_text(carried, 1, "bench|run", -1, SQLITE_STATIC);
        sqlite3_bind_text(carried, 2, table, -1, SQLITE_STATIC);
        sqlite3_bind_text(carried, 3, keyText.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(carried, 4, keyText.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(carried);
        sqlite3_reset(carried);
        execSql(on, "COMMIT");
    }
    // The update is still null if no row was carried over; sqlite3_finalize accepts that.
    sqlite3_finalize(update);
    for (sqlite3_stmt* st : {offRow, onRow, baseRow, carried})
        sqlite3_finalize(st);
}

void BM_SyncMerge_RawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const Period p = makePeriod(int(state.range(0)));
        state.ResumeTiming();
        sqlite3* off = open(p.offline);
        sqlite3* on = open(p.backEnd);
        sqlite3* base = open(p.base);
        // The table must exist before mergeTable prepares its INSERT into it, and the back end is
        // a new copy each time.
        execSql(on, "CREATE TABLE IF NOT EXISTS SyncCarried (RunId VARCHAR(120), TableName VARCHAR(50), Kind VARCHAR(10), "
                 "OfflineKey VARCHAR(255), OnlineKey VARCHAR(255))");
        mergeTable(off, on, base, "Company", "CompanyId");
        mergeTable(off, on, base, "CompanyContacts", "ContactId");
        for (sqlite3* db : {off, on, base})
            sqlite3_close(db);
    }
}
BENCHMARK(BM_SyncMerge_RawSqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SynchToOffline(benchmark::State& state)
{
    const Period p = makePeriod(int(state.range(0)));
    useBackEnd(p);
    abortOnMessageBox();
    // One period serves all iterations, as each refresh writes the same target again. A result
    // other than 1 aborts, so a failed refresh cannot pass for a quick one.
    for (auto _ : state)
        if (qv::SynchToOffline(true) != 1)
            std::abort();
}
BENCHMARK(BM_SynchToOffline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SynchToOffline_RawSqlite(benchmark::State& state)
{
    const Period p = makePeriod(int(state.range(0)));
    const bool check = state.range(1) != 0;
    // In the same folder as the target, so the rename stays within one file system and need not
    // copy the data.
    const QByteArray part = QFile::encodeName(p.offline + ".part");
    for (auto _ : state) {
        sqlite3 *from = nullptr, *into = nullptr;
        sqlite3_open_v2(QFile::encodeName(p.backEnd).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(part.constData(), &into, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(into, "main", from, "main");
        // A page count of -1 copies the whole database in a single step.
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (check) {
            sqlite3_stmt* st = nullptr;
            // The limit of 1 stops at the first problem; a sound file gives the single row ok.
            sqlite3_prepare_v2(into, "PRAGMA quick_check(1)", -1, &st, nullptr);
            if (sqlite3_step(st) != SQLITE_ROW
                || std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0)
                std::abort();
            sqlite3_finalize(st);
        }
        // Both handles are closed before the rename, so the finished file takes the target's name
        // with no connection open on it. The next iteration then starts with a new part file.
        sqlite3_close(into);
        sqlite3_close(from);
        std::rename(part.constData(), QFile::encodeName(p.offline).constData());
    }
}
BENCHMARK(BM_SynchToOffline_RawSqlite)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
