// The diary at 1 and 5 years for 10 users (about 20,000 appointments a year, one in five
// with an alarm): loading must cost the same at both sizes.
//
// BM_LoadAppointments/<years>/<view>: view 0 a day for all users (the rows of the day and
//   which of them have an alarm; the day view filled); view 1 five days (six read) for one
//   user. The program reads both in one statement; the twin runs the plain two queries (the
//   rows, then the alarms among them) with the SQLite C API.
// BM_SaveAppointment: a new day-view item with an alarm saved (the row and its alarm in one
//   transaction, under a newly drawn key). The twin inserts the same two rows.
// BM_PopulatePlanner/<years>: the month planner filled with a month of all users (about 1,700
//   rows: day colours and detail lines). The twin runs the planner's query.
// BM_FillWeekView/<years>: the week calendar filled with a week of all users (about 400 rows).
//   The twin runs the week's query.
// BM_ArchiveOldAppointments: the oldest 12 months of one user (about 2,000 rows) written to
//   the archive file and deleted in one transaction; the rows are put back outside the timing.
//   The twin runs the same reads, writes the same kind of file and deletes the same rows.
// BM_FillAppointmentSummary/<years>: the Summary page's list of one user's day (about six
//   rows). The twin runs the list's query.

#include "benchdata.h"
#include "customise/frmdiaryoptions.h"
#include "diary/diarypage.h"
#include "diary/moddiary.h"
#include "appointments/tasksorcalls.h"
#include "platform/clock.h"
#include "platform/monthplanner.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/weekcalendar.h"
#include "startup/inifiles.h"
#include "startup/settingkeys.h"
#include "mainwindow/frmcompanies.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QTemporaryDir>
#include <QHash>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace qvbench;

namespace {

// Builds diary files of one or five years, then times the program's diary functions on them beside
// raw SQLite statements for comparable work. diaryFile makes a file once per size and hands out
// the same path afterwards, and loadDay, monthStart and weekStart pick dates near its end. diaryOn
// points the program's globals and its one main window at such a file, so it has to run before the
// qv functions that fill that window. The archive pair works on an ArchiveCopy instead, because it
// deletes rows and needs them back for the next iteration.
const QDate FirstDay(2021, 1, 4);
constexpr int Users = 10;
constexpr int RowsPerDay = 55;   // about 100,000 rows in five years

// The raw statements below spell out 'User3' as a literal, so a change to this pattern has to be
// made there too.
QString userName(int u)
{
    return QStringLiteral("User%1").arg(u);
}

// A data file with the diary users and `years` years of appointments.
QString diaryFile(int years)
{
    static QHash<int, QString> made;
    // The cache is keyed by the number of years, so benchmarks that ask for the same size share
    // one file, including the rows that earlier ones wrote to it.
    if (made.contains(years))
        return made.value(years);
    const QString path = blankDataFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction holds all the inserts; five years mean 100,375 diary rows, and a commit for
    // each would make the setup very slow.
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
        // k restarts each day while n runs on through the whole file. With 55 rows for 10 users,
        // User0 to User4 get six rows a day and User5 to User9 get five; User3 has k = 3, 13, 23,
        // 33, 43 and 53.
        for (int k = 0; k < RowsPerDay; ++k, ++n) {
            // The running number in hex keeps the keys of the file apart. On the second day k = 3
            // gives n = 58, so the key is User3K3a.
            const QByteArray key = QStringLiteral("%1K%2").arg(userName(k % Users)).arg(n, 0, 16).toUtf8();
            const QByteArray who = userName(k % Users).toUtf8();
            const QByteArray detail = QStringLiteral("Meeting %1 about the account").arg(n).toUtf8();
            // The integer division moves a user's next row of the day on by 60: k = 3 starts at
            // 480, k = 13 at 540 and k = 53 at 780. Each row ends 45 after its start, so one
            // user's rows do not overlap.
            const int start = 480 + (k / Users) * 60;
            sqlite3_bind_text(row, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 2, who.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 3, date.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 4, start);
            sqlite3_bind_int(row, 5, start + 45);
            sqlite3_bind_text(row, 6, detail.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(row);
            sqlite3_reset(row);
            // 55 is a multiple of 5, so the same 11 values of k get an alarm each day: 0, 5, 10
            // and so on up to 50. These rows belong to User0 and User5.
            if (n % 5 == 0) {
                // The alarm time is stored as text, 15 before the start: a row starting at 480
                // gets "465".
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
    // Entered only once the file is committed and closed, so a path found in the cache belongs to
    // a finished file.
    made.insert(years, path);
    return path;
}

// The day a load reads: in the last year of the file.
QDate loadDay(int years)
{
    // The last 30 days stay free after this day, so the days, the week and the month read from it
    // lie wholly inside the file. One year gives 2021-12-05 and five years give 2025-12-04.
    return FirstDay.addDays(365 * years - 30);
}

// The main window's day view on the data file of that many years.
vb::DayView& diaryOn(int years, int view)
{
    // Remembers which file the main window was last loaded on. The starting 0 matches no size used
    // here, so the first call unloads a window that another benchmark may have left on its own
    // file.
    static int loadedOn = 0;
    prepareProgram();
    if (loadedOn != years)
        unloadMainWindow();
    // The globals are set while no window exists and before instance() is called below, so the new
    // window starts out on this file. When the window is already on the right file they are left
    // as they are.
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
    // View 0 is one day for all users and view 1 is five days for the current user. The stored
    // option, the global and the control's own day count are set together so that they agree.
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
        // The same day is loaded each time, so each iteration replaces one set of items with an
        // equal one.
        qv::LoadAppointments(loadDay(years));
        benchmark::DoNotOptimize(view.ItemCount());
    }
    // Read after the loop, so it shows what the last load left in the view without adding to the
    // time.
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
    // The unary plus in +Who stops SQLite from using an index on Who for that term, which leaves
    // the date range to drive the search.
    const char* rowsSql = oneDay ? "SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, RepeatId, AllDay FROM Diary WHERE Date = ?1"
                                 : "SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, RepeatId, AllDay FROM Diary "
                                   "WHERE Date >= ?1 AND Date <= ?2 AND +Who = ?3";
    // The inner query repeats the condition of the rows query, so the keys returned are those of
    // alarms on the very rows being read.
    const char* alarmsSql = oneDay ? "SELECT KeyId FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary WHERE Date = ?1)"
                                   : "SELECT KeyId FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary "
                                     "WHERE Date >= ?1 AND Date <= ?2 AND +Who = ?3)";
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* alarms = nullptr;
    sqlite3_prepare_v2(db, rowsSql, -1, &rows, nullptr);
    sqlite3_prepare_v2(db, alarmsSql, -1, &alarms, nullptr);
    const QByteArray from = loadDay(years).toString(Qt::ISODate).toUtf8();
    // Both ends of the range are included, so adding 5 reads six days: 2021-12-05 to 2021-12-10 in
    // the one-year file.
    const QByteArray to = loadDay(years).addDays(5).toString(Qt::ISODate).toUtf8();
    const QByteArray who = userName(3).toUtf8();
    for (auto _ : state) {
        int n = 0;
        for (sqlite3_stmt* st : {alarms, rows}) {
            sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_STATIC);
            // The one-day statements have only ?1, and binding a parameter that does not exist is
            // an error. The buffers are declared outside the loop, so SQLite can use them without
            // copying.
            if (!oneDay) {
                sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, who.constData(), -1, SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++n;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            }
            // Ends the read, so the statement can be bound and stepped again in the next
            // iteration.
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
    // Fills the view with the day first, so the new item is added to a view that already holds
    // that day's appointments.
    qv::LoadAppointments(loadDay(5));
    const long day = vb::DayNumber(loadDay(5));
    for (auto _ : state) {
        const int i = view.AddItem(600, 660, day, QStringLiteral("Budget with the bank"));
        view.setItemColumn(i, 4);
        bool blnNew = true;
        // The alarm at 585 is 15 before the start at 600, the same distance as in the generated
        // rows. The flag is passed as a variable set afresh in each iteration, so each save begins
        // as one of a new item.
        qv::SaveAppointment(view.ItemKey(i), i, blnNew, qv::gstrCurrentUser, 585);
        state.PauseTiming();
        // The key is asked of the view again instead of being kept from before the save, so the
        // right item goes even if the save gave it another key. Removing it keeps the view from
        // growing with the iterations.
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
    // Both statements are written so that their three parameters are key, date and time stamp in
    // that order, which lets one loop bind either of them. The alarm's time is a text literal, as
    // in the generated rows.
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
        // Both inserts share one commit, so the iteration pays for a single sync and a row is not
        // stored apart from its alarm.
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

// Steps a statement to its end, reading every column of every row; the rows read.
int readAll(sqlite3_stmt* st)
{
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
    }
    // Leaves the statement ready for another run. A reset keeps the bindings, so callers need to
    // bind again only what changes.
    sqlite3_reset(st);
    return n;
}

// Year, month and day in this order make text comparison agree with date order, which the range
// conditions on Date rely on.
QByteArray isoDate(const QDate& d)
{
    return d.toString(Qt::ISODate).toUtf8();
}

// The raw twin of a month or week fill: the fill's query, bound to [first, next), read whole.
void rawRangeRead(benchmark::State& state, const char* sql, const QDate& first, const QDate& next)
{
    prepareProgram();
    sqlite3* db = nullptr;
    sqlite3_open_v2(diaryFile(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const QByteArray from = isoDate(first);
    const QByteArray to = isoDate(next);
    int n = 0;
    for (auto _ : state) {
        // The order is reversed on purpose: the queries passed in use ?1 as the excluded upper end
        // and ?2 as the included lower end. Swapping the two would match no rows.
        sqlite3_bind_text(st, 1, to.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, from.constData(), -1, SQLITE_STATIC);
        n = readAll(st);
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = n;
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Gives 2021-12-01 for one year and 2025-12-01 for five; both months are complete in their files.
QDate monthStart(int years)
{
    const QDate d = loadDay(years);
    return QDate(d.year(), d.month(), 1);
}

// Steps back to the Monday on or before the load day. 2021-12-05 is a Sunday and goes back six
// days to 2021-11-29, while 2025-12-04 is a Thursday and goes back to 2025-12-01. A Monday would
// be returned unchanged.
QDate weekStart(int years)
{
    QDate d = loadDay(years);
    while (d.dayOfWeek() != Qt::Monday)
        d = d.addDays(-1);
    return d;
}

void BM_PopulatePlanner(benchmark::State& state)
{
    const int years = int(state.range(0));
    diaryOn(years, 0);   // all users
    frmCompanies& w = frmCompanies::instance();
    qv::DetermineUserColor();
    // The page and the user row are chosen after diaryOn, which may have replaced the window, and
    // before the loop, so the timing covers the fill alone.
    w.tabPages->setCurrentPage(8);
    w.lstUser->setCurrentRow(0);
    const QDate month = monthStart(years);
    for (auto _ : state)
        qv::PopulatePlanner(false, month);
    // Counts the line ends in the text of day 15, which shows in the results whether the planner
    // was really filled.
    state.counters["lines"] = qv::PlannerDayDetails(15).count(QLatin1String("\r\n"));
    // The window is shared with the benchmarks that follow, so the page is changed back once the
    // planner has been read.
    w.tabPages->setCurrentPage(7);
}
BENCHMARK(BM_PopulatePlanner)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_PopulatePlanner_RawSqlite(benchmark::State& state)
{
    // The first day of the next month is the excluded end: 2021-12-01 up to 2022-01-01 covers 31
    // days of 55 generated rows, which is 1,705.
    const QDate first = monthStart(int(state.range(0)));
    rawRangeRead(state,
                 "SELECT Who, Date, AllDay, StartTime, EndTime, Detail FROM Diary WHERE Date < ?1 AND Date >= ?2 "
                 "ORDER BY AllDay DESC, Date, StartTime, KeyId, Who",
                 first, first.addMonths(1));
}
BENCHMARK(BM_PopulatePlanner_RawSqlite)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_FillWeekView(benchmark::State& state)
{
    const int years = int(state.range(0));
    diaryOn(years, 0);   // all users, with their names
    qv::gintDisplayOptions = 1;
    const QDate monday = weekStart(years);
    vb::WeekCalendar& week = *frmCompanies::instance().ctWeek;
    for (auto _ : state) {
        qv::gblnUserListChanged = true;   // the week is read again, as after a change of users
        qv::FillWeekView(monday);
    }
    // Only the Monday's text is counted, so this is the number of line ends for one day and not
    // for the whole week.
    state.counters["lines"] = week.DayText(vb::DayNumber(monday)).count(QLatin1String("\r\n"));
}
BENCHMARK(BM_FillWeekView)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_FillWeekView_RawSqlite(benchmark::State& state)
{
    // The following Monday is excluded, which leaves seven days of 55 generated rows, or 385.
    const QDate monday = weekStart(int(state.range(0)));
    rawRangeRead(state,
                 "SELECT Who, Date, AllDay, StartTime, EndTime, Location, Detail FROM Diary WHERE Date < ?1 AND Date >= ?2 "
                 "ORDER BY AllDay DESC, StartTime, Who, Date",
                 monday, monday.addDays(7));
}
BENCHMARK(BM_FillWeekView_RawSqlite)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

// The archive runs on a copy of the five-year file, on a fixed day two years after its
// start with a period of 12 months: the first year of User3 is old. The rows it deletes are
// kept in a table of the copy and put back between runs.
const QString ArchiveUser = userName(3);
// This is 2023-01-04 at 9:00. It is computed from FirstDay when the program starts, so it must
// stay below it in the file: globals of one source file are initialized from top to bottom.
const QDateTime ArchiveNow(FirstDay.addYears(2), QTime(9, 0));

// Owns a private copy of the five-year file together with a connection and the statement that puts
// the archived rows back. The benchmark archives from the file at path, and putBack must run after
// each archive so that the next one finds the same rows.
struct ArchiveCopy {
    QString path;
    sqlite3* db = nullptr;
    sqlite3_stmt* restore = nullptr;

    ArchiveCopy()
    {
        prepareProgram();
        // One folder serves all copies and is deleted when the program ends. The counter gives
        // each copy a name of its own, starting with Archive1.dat.
        static QTemporaryDir dir;
        path = dir.filePath(QStringLiteral("Archive%1.dat").arg(++copies));
        // QFile::copy does not overwrite an existing file, so anything under that name has to go
        // first.
        QFile::remove(path);
        QFile::copy(diaryFile(5), path);
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Saves the rows before an archive can delete them. For User3 that is six rows on each of
        // the 365 days from 2021-01-04 to 2022-01-03, or 2,190.
        const QByteArray keep = QStringLiteral("CREATE TABLE BenchKeep AS SELECT * FROM Diary WHERE Date < '%1' AND Who = '%2'")
                                    .arg(QString::fromUtf8(isoDate(cutOff())), ArchiveUser)
                                    .toUtf8();
        sqlite3_exec(db, keep.constData(), nullptr, nullptr, nullptr);
        // Can be prepared only once BenchKeep exists. The two stars match up because a table made
        // from a select keeps the column order of Diary.
        sqlite3_prepare_v2(db, "INSERT INTO Diary SELECT * FROM BenchKeep", -1, &restore, nullptr);
    }
    ~ArchiveCopy()
    {
        sqlite3_finalize(restore);
        sqlite3_close(db);
        QFile::remove(path);
    }
    // Gives 2022-01-04. The comparisons use less than, so appointments on that day itself stay in
    // the diary.
    static QDate cutOff() { return ArchiveNow.date().addMonths(-12); }
    // A count always returns one row, so a single step is enough, and it gives 0 for an empty
    // table.
    int kept() const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BenchKeep", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    // The deleted rows back, the archive files gone.
    void putBack()
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // One step runs the whole insert. It has to follow the deletion, since the saved rows
        // would otherwise be added beside the ones still there.
        sqlite3_step(restore);
        sqlite3_reset(restore);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const QDir folder = QFileInfo(path).dir();
        // The pattern also catches the file the raw twin writes, so neither benchmark leaves an
        // archive behind for its next iteration.
        for (const QString& name : folder.entryList({QStringLiteral("DiaryArchive*")}, QDir::Files))
            QFile::remove(folder.filePath(name));
    }
    static int copies;
};
int ArchiveCopy::copies = 0;

void BM_ArchiveOldAppointments(benchmark::State& state)
{
    ArchiveCopy copy;
    // The program's globals are pointed at the copy for this run only. The copy is deleted at the
    // end of the function, so the old values are put back before that for the benchmarks that come
    // later.
    const QString connection = qv::gstrConnection, source = qv::gstrDataSource, user = qv::gstrCurrentUser;
    qv::gstrConnection = connectionString(copy.path);
    qv::gstrDataSource = copy.path;
    qv::gstrCurrentUser = ArchiveUser;
    // With the clock held still the cut-off does not move with the day the benchmark is run, and
    // it agrees with ArchiveCopy::cutOff.
    vb::setFixedNow(ArchiveNow);
    // The period has to equal the 12 months in cutOff. With another value the archive would delete
    // different rows from those that putBack restores.
    qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, "Archive", qv::REG_SZ, "12");
    const QString longAgo = qv::Base64Enc(QLocale::system().toString(FirstDay, qv::ShortDateFormat()));
    int boxes = 0;
    // Answers the question with Yes and the closing message with OK, counting both. Any other box
    // ends the program with its text on stderr, so an error message cannot pass as a timed run.
    // The counter is held by reference, so the hook is of use only while this function runs.
    vb::setMsgBoxHook([&boxes](const vb::MsgBoxCall& c) {
        ++boxes;
        if (c.title == QLatin1String("Old Appointments Detected"))
            return int(vb::vbYes);
        if (c.prompt != QLatin1String("Archiving complete")) {
            std::fprintf(stderr, "unexpected message box \"%s\": %s\n", qPrintable(c.title), qPrintable(c.prompt));
            std::abort();
        }
        return int(vb::vbOK);
    });
    for (auto _ : state) {
        state.PauseTiming();
        // Written again before each iteration, outside the timing, so that each archive starts
        // from the same stored value.
        qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, "LA", qv::REG_SZ, longAgo);
        state.ResumeTiming();
        qv::ArchiveOldAppointments();
        state.PauseTiming();
        copy.putBack();
        state.ResumeTiming();
    }
    // A full run shows two boxes, the question and the closing message, so 3 iterations must give
    // 6. A run that found nothing to archive would otherwise look like a very fast one.
    if (boxes != 2 * int(state.iterations()))
        state.SkipWithError("the archive did not run every time");
    // Counts the saved rows, which are the ones each iteration is meant to archive, and not what
    // the last deletion actually removed.
    state.counters["rows"] = copy.kept();
    abortOnMessageBox();
    vb::setFixedNow(QDateTime());
    qv::gstrConnection = connection;
    qv::gstrDataSource = source;
    qv::gstrCurrentUser = user;
}
BENCHMARK(BM_ArchiveOldAppointments)->Unit(benchmark::kMillisecond);

void BM_ArchiveOldAppointments_RawSqlite(benchmark::State& state)
{
    ArchiveCopy copy;
    const char* query = "SELECT KeyId, Date, Who, AllDay, StartTime, EndTime, Location, Detail FROM Diary "
                        "WHERE Date < ?1 AND Who = ?2 ORDER BY Date, StartTime, KeyId";
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(copy.db, query, -1, &rows, nullptr);
    sqlite3_prepare_v2(copy.db, "DELETE FROM Diary WHERE KeyId = ?1 AND Who = ?2", -1, &remove, nullptr);
    const QByteArray cutOff = isoDate(ArchiveCopy::cutOff());
    const QByteArray who = ArchiveUser.toUtf8();
    // The name starts with DiaryArchive so that putBack finds the file and deletes it.
    const QByteArray file = QFileInfo(copy.path).dir().filePath(QStringLiteral("DiaryArchiveRaw.txt")).toUtf8();
    for (auto _ : state) {
        // Both statements take the user as ?2. The cut-off bound to ?1 of the delete is only a
        // filler that each key replaces further down, while the user stays bound through the
        // resets.
        for (sqlite3_stmt* st : {rows, remove}) {
            sqlite3_bind_text(st, 1, cutOff.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, who.constData(), -1, SQLITE_STATIC);
        }
        // The check that there is anything to archive, then the rows to the file.
        benchmark::DoNotOptimize(sqlite3_step(rows));
        // Returns to the first row, which the check has already stepped over; without this the
        // file would lack it.
        sqlite3_reset(rows);
        // The keys are gathered during the read and the rows deleted afterwards, so the table is
        // not changed while the select is still walking through it.
        QList<QByteArray> keys;
        std::FILE* out = std::fopen(file.constData(), "wb");
        std::fputs("Date\tUser\tTime\tWhere\tDetails\r\n", out);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            keys << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            // Column 0 is the key and column 3 the all-day flag; neither is written to the file.
            std::fprintf(out, "%s\t%s\t%d to %d\t%s\t%s\r\n", sqlite3_column_text(rows, 1), sqlite3_column_text(rows, 2),
                         sqlite3_column_int(rows, 4), sqlite3_column_int(rows, 5), sqlite3_column_text(rows, 6),
                         sqlite3_column_text(rows, 7));
        }
        sqlite3_reset(rows);
        // Flushing hands the C buffer to the system and fsync then forces it to the disk, so the
        // order matters. Both come before the deletion, so the rows are on disk in the file before
        // they leave the diary.
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
        sqlite3_exec(copy.db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QByteArray& key : keys) {
            // The text is not copied. That holds because the list keeps each key alive until after
            // its step.
            sqlite3_bind_text(remove, 1, key.constData(), -1, SQLITE_STATIC);
            sqlite3_step(remove);
            sqlite3_reset(remove);
        }
        sqlite3_exec(copy.db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        copy.putBack();
        state.ResumeTiming();
    }
    state.counters["rows"] = copy.kept();
    // These belong to the copy's connection and must be finalized before its destructor closes it,
    // which happens when the function returns.
    sqlite3_finalize(rows);
    sqlite3_finalize(remove);
}
BENCHMARK(BM_ArchiveOldAppointments_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_FillAppointmentSummary(benchmark::State& state)
{
    const int years = int(state.range(0));
    diaryOn(years, 0);
    vb::GridList& list = *frmCompanies::instance().ctApptSum;
    for (auto _ : state) {
        // No user is passed, only the day. diaryOn makes User3 the current user when it loads the
        // window, and the twin binds the same name.
        qv::FillAppointmentSummary(loadDay(years));
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_FillAppointmentSummary)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_FillAppointmentSummary_RawSqlite(benchmark::State& state)
{
    const int years = int(state.range(0));
    prepareProgram();
    sqlite3* db = nullptr;
    sqlite3_open_v2(diaryFile(years).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT KeyId, AllDay, StartTime, EndTime, Location, Detail FROM Diary WHERE Who = ?1 AND Date = ?2 "
                       "ORDER BY AllDay DESC, StartTime, Date",
                       -1, &st, nullptr);
    const QByteArray who = userName(3).toUtf8();
    const QByteArray day = isoDate(loadDay(years));
    // Declared outside the loop so that the count of the last read is still there for the counter.
    int n = 0;
    for (auto _ : state) {
        // Both texts live until the function ends, so SQLite may keep pointers to them from one
        // iteration to the next.
        sqlite3_bind_text(st, 1, who.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, day.constData(), -1, SQLITE_STATIC);
        n = readAll(st);
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = n;
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_FillAppointmentSummary_RawSqlite)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace
