// The repeating dialog's generation of a series.
//
// BM_RepeatGenerate: a daily timed series of one year with a 15-minute reminder (365 rows
//   and 365 alarms under new keys, with the series key's check, in one transaction) made by
//   the dialog's Create, the day view reloaded after it. The rows are deleted outside the
//   timing. The twin inserts the same rows and alarms in one transaction.

#include "benchdata.h"
#include "appointments/frmrepeatappt.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datepicker.h"
#include "startup/modglobals.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qvbench;

namespace {

const QDate Start(2026, 3, 2);

// A data file with the diary users Anna and Bob.
QString seriesFile()
{
    static const QString path = [] {
        const QString p = blankDataFile();
        sqlite3* db = nullptr;
        sqlite3_open_v2(p.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "INSERT INTO DiaryUsers (Who, DTG) VALUES ('Anna', '2026-01-01 00:00:00'), ('Bob', '2026-01-01 00:00:00')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

void clearDiary(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "DELETE FROM Diary; DELETE FROM Reminders", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_RepeatGenerate(benchmark::State& state)
{
    const QString path = seriesFile();
    frmCompanies& w = mainWindowOn(path);
    w.mvwDiary->setSelectedDate(Start);
    for (auto _ : state) {
        frmRepeatAppt d(&w);
        d.Load();
        d.dtpRepeatEnd->setDate(Start.addDays(364));
        d.optWarn[3]->click();
        d.cmdCreate->click();
        state.PauseTiming();
        clearDiary(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepeatGenerate)->Unit(benchmark::kMillisecond);

void BM_RepeatGenerate_RawSqlite(benchmark::State& state)
{
    prepareProgram();
    const QString path = seriesFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* alarm = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Diary (KeyId, Who, RepeatId, StartTime, EndTime, Detail, Date, Location, AllDay, DTG) "
                       "VALUES (?, 'Anna', 'Anna1A2B3C-d', 540, 600, '', ?, '', 0, ?)",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Reminders (KeyId, Time, Date, Who, DTG) VALUES (?, '525', ?, 'Anna', ?)", -1, &alarm,
                       nullptr);
    const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int d = 0; d < 365; ++d, ++n) {
            const QByteArray key = QStringLiteral("Anna%1").arg(n, 0, 16).toUpper().toUtf8();
            const QByteArray date = Start.addDays(d).toString(Qt::ISODate).toUtf8();
            for (sqlite3_stmt* st : {row, alarm}) {
                sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, now.constData(), -1, SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM Diary; DELETE FROM Reminders", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_finalize(row);
    sqlite3_finalize(alarm);
    sqlite3_close(db);
}
BENCHMARK(BM_RepeatGenerate_RawSqlite)->Unit(benchmark::kMillisecond);

} // namespace
