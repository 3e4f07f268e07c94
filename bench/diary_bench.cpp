// The diary at 1 and 5 years for 10 users (about 20,000 appointments a year, one in five
// with an alarm): loading must cost the same at both sizes.
//
// BM_LoadAppointments/<years>/<view>: view 0 a day for all users (two queries: the rows of
//   the day, the alarms among them; the day view filled); view 1 five days (six read) for
//   one user. The twin runs the same two queries with the SQLite C API.
// BM_SaveAppointment: a new day-view item with an alarm saved (the row and its alarm in one
//   transaction, under a newly drawn key). The twin inserts the same two rows.

#include "benchdata.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/dayview.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QHash>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qvbench;

namespace {

const QDate FirstDay(2021, 1, 4);
constexpr int Users = 10;
constexpr int RowsPerDay = 55;   // about 100,000 rows in five years

QString userName(int u)
{
    return QStringLiteral("User%1").arg(u);
}

// A data file with the diary users and `years` years of appointments.
QString diaryFile(int years)
{
    static QHash<int, QString> made;
    if (made.contains(years))
        return made.value(years);
    const QString path = blankDataFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* user = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DiaryUsers (Who, DTG) VALUES (?, '2021-01-01 00:00:00')", -1, &user, nullptr);
    for (int u = 0; u < Users; ++u) {
        const QByteArray name = userName(u).toUtf8();
        sqlite3_bind_text(user, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(user);
        sqlite3_reset(user);
    }
    sqlite3_finalize(user);
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* alarm = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, Location, AllDay, DTG) "
                       "VALUES (?, ?, ?, ?, ?, ?, '', '', 0, '2021-01-01 00:00:00')",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Reminders (KeyId, Time, Date, Who, DTG) VALUES (?, ?, ?, ?, '2021-01-01 00:00:00')",
                       -1, &alarm, nullptr);
    int n = 0;
    for (int d = 0; d < 365 * years; ++d) {
        const QByteArray date = FirstDay.addDays(d).toString(Qt::ISODate).toUtf8();
        for (int k = 0; k < RowsPerDay; ++k, ++n) {
            const QByteArray key = QStringLiteral("%1K%2").arg(userName(k % Users)).arg(n, 0, 16).toUtf8();
            const QByteArray who = userName(k % Users).toUtf8();
            const QByteArray detail = QStringLiteral("Meeting %1 about the account").arg(n).toUtf8();
            const int start = 480 + (k / Users) * 60;
            sqlite3_bind_text(row, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 2, who.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 3, date.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 4, start);
            sqlite3_bind_int(row, 5, start + 45);
            sqlite3_bind_text(row, 6, detail.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(row);
            sqlite3_reset(row);
            if (n % 5 == 0) {
                const QByteArray time = QByteArray::number(start - 15);
                sqlite3_bind_text(alarm, 1, key.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(alarm, 2, time.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(alarm, 3, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(alarm, 4, who.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(alarm);
                sqlite3_reset(alarm);
            }
        }
    }
    sqlite3_finalize(row);
    sqlite3_finalize(alarm);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    made.insert(years, path);
    return path;
}

// The day a load reads: in the last year of the file.
QDate loadDay(int years)
{
    return FirstDay.addDays(365 * years - 30);
}

// The main window's day view on the data file of that many years.
vb::DayView& diaryOn(int years, int view)
{
    static int loadedOn = 0;
    prepareProgram();
    if (loadedOn != years && frmCompanies::isLoaded()) {
        frmCompanies::instance().mblnChangeFile = true;
        frmCompanies::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!frmCompanies::isLoaded()) {
        const QString dataFile = diaryFile(years);
        qv::gstrConnection = connectionString(dataFile);
        qv::gstrDataSource = dataFile;
        qv::gstrDataExt = ".dat";
        qv::SetDialect(adodb::Backend::File);
        qv::gstrCurrentUser = userName(3);
        qv::gstrSortOrder = "CompanyId";
        loadedOn = years;
    }
    frmCompanies& w = frmCompanies::instance();
    qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, "DisplayOptions", qv::REG_SZ, view == 0 ? "1" : "0");
    qv::gintDiaryViewDays = view == 0 ? 0 : 5;
    w.ctAppt->setMultiDay(view != 0);
    w.ctAppt->setDayCount(view == 0 ? 1 : 5);
    w.mvwDiary->setSelectedDate(loadDay(years));
    return *w.ctAppt;
}

void BM_LoadAppointments(benchmark::State& state)
{
    const int years = int(state.range(0));
    vb::DayView& view = diaryOn(years, int(state.range(1)));
    for (auto _ : state) {
        qv::LoadAppointments(loadDay(years));
        benchmark::DoNotOptimize(view.ItemCount());
    }
    state.counters["items"] = view.ItemCount();
}
BENCHMARK(BM_LoadAppointments)->Args({1, 0})->Args({5, 0})->Args({1, 1})->Args({5, 1})->Unit(benchmark::kMicrosecond);

void BM_LoadAppointments_RawSqlite(benchmark::State& state)
{
    const int years = int(state.range(0));
    const bool oneDay = state.range(1) == 0;
    prepareProgram();
    sqlite3* db = nullptr;
    sqlite3_open_v2(diaryFile(years).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const char* rowsSql = oneDay ? "SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, RepeatId, AllDay FROM Diary WHERE Date = ?1"
                                 : "SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, RepeatId, AllDay FROM Diary "
                                   "WHERE Date >= ?1 AND Date <= ?2 AND +Who = ?3";
    const char* alarmsSql = oneDay ? "SELECT KeyId FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary WHERE Date = ?1)"
                                   : "SELECT KeyId FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary "
                                     "WHERE Date >= ?1 AND Date <= ?2 AND +Who = ?3)";
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* alarms = nullptr;
    sqlite3_prepare_v2(db, rowsSql, -1, &rows, nullptr);
    sqlite3_prepare_v2(db, alarmsSql, -1, &alarms, nullptr);
    const QByteArray from = loadDay(years).toString(Qt::ISODate).toUtf8();
    const QByteArray to = loadDay(years).addDays(5).toString(Qt::ISODate).toUtf8();
    const QByteArray who = userName(3).toUtf8();
    for (auto _ : state) {
        int n = 0;
        for (sqlite3_stmt* st : {alarms, rows}) {
            sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_STATIC);
            if (!oneDay) {
                sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, who.constData(), -1, SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++n;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            }
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(alarms);
    sqlite3_close(db);
}
BENCHMARK(BM_LoadAppointments_RawSqlite)->Args({1, 0})->Args({5, 0})->Args({1, 1})->Args({5, 1})->Unit(benchmark::kMicrosecond);

void BM_SaveAppointment(benchmark::State& state)
{
    vb::DayView& view = diaryOn(5, 0);
    qv::LoadAppointments(loadDay(5));
    const long day = vb::DayNumber(loadDay(5));
    for (auto _ : state) {
        const int i = view.AddItem(600, 660, day, QStringLiteral("Budget with the bank"));
        view.setItemColumn(i, 4);
        bool blnNew = true;
        qv::SaveAppointment(view.ItemKey(i), i, blnNew, qv::gstrCurrentUser, 585);
        state.PauseTiming();
        view.RemoveItem(view.ItemKey(i));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveAppointment)->Unit(benchmark::kMicrosecond);

void BM_SaveAppointment_RawSqlite(benchmark::State& state)
{
    prepareProgram();
    sqlite3* db = nullptr;
    sqlite3_open_v2(diaryFile(5).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* alarm = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Diary (KeyId, Who, RepeatId, StartTime, EndTime, Detail, Date, Location, AllDay, DTG) "
                       "VALUES (?, 'User3', '', 600, 660, 'Budget with the bank', ?, '', 0, ?)",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Reminders (KeyId, Time, Date, Who, DTG) VALUES (?, '585', ?, 'User3', ?)", -1, &alarm, nullptr);
    const QByteArray date = loadDay(5).toString(Qt::ISODate).toUtf8();
    int n = 0;
    for (auto _ : state) {
        const QByteArray key = QStringLiteral("RawUser3%1").arg(++n, 0, 16).toUpper().toUtf8();
        const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : {row, alarm}) {
            sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, now.constData(), -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(alarm);
    sqlite3_close(db);
}
BENCHMARK(BM_SaveAppointment_RawSqlite)->Unit(benchmark::kMicrosecond);

} // namespace
