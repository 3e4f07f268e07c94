// The diary page's calls-due list on 100,000 companies with 300,000 contacts, of which 3,000
// are due for a call today or earlier (a third of them the current user's, a third nobody's,
// a third another user's) and 27,000 later.
//
// BM_LoadCallsInDiary: the calls-due list of all users filled (3,000 rows with their reasons),
//   then the Summary page's two call lists (2,000 rows). The twin runs the two queries with
//   the SQLite C API and reads every column of every row.

#include "appointments/tasksorcalls.h"
#include "benchdata.h"
#include "mainwindow/frmcompanies.h"
#include "platform/gridlist.h"
#include "startup/modglobals.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <sqlite3.h>


using namespace qvbench;

namespace {

constexpr int kCompanies = 100000;
constexpr int kContactsEach = 3;
// The numbers from 3 to 300,002 hold exactly 3,000 multiples of 100, so this cap and the one test
// in the loop agree; with more companies the cap would hold the due rows at 3,000.
constexpr int kDue = 3000;
// A ceiling that these sizes stay under: 30,000 multiples of 10 less the 3,000 that are due leave
// 27,000 later calls.
constexpr int kLater = 30000;

// Year, month, day text sorts in date order, so the queries can compare and order NextCallDate as
// plain text.
QByteArray iso(const QDate& d)
{
    return d.toString(Qt::ISODate).toUtf8();
}

// The contacts, every hundredth due on one of the last 60 days, every tenth later, made once.
QString callsDataFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    // A copy of its own, since the contacts added here would otherwise turn up in the file that
    // other benchmarks share.
    path = copyOfDataFileWithCompanies(kCompanies);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction for all 300,000 inserts; without it SQLite would commit each row by itself.
    execSql(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, BusinessPhone, MobilePhone, "
                       "NextCallDate, NextCallComment, Who) VALUES (?, 'Ms', ?, ?, ?, '07700 900000', ?, ?, ?)",
                       -1, &st, nullptr);
    const QDate today = QDate::currentDate();
    int due = 0;
    int later = 0;
    for (int c = 1; c <= kCompanies; ++c) {
        for (int k = 0; k < kContactsEach; ++k) {
            // Numbers the contacts without gaps across companies: company 1 has 3, 4 and 5,
            // company 2 has 6, 7 and 8. All the choices below follow from it, so each run makes
            // the same mix.
            const int n = c * kContactsEach + k;
            const QByteArray first = QByteArray("Ann") + QByteArray::number(n % 97);
            const QByteArray last = QByteArray("Lee") + QByteArray::number(n);
            sqlite3_bind_int(st, 1, c);
            sqlite3_bind_text(st, 2, first.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, last.constData(), -1, SQLITE_TRANSIENT);
            // A reset keeps the old bindings, so each optional column is bound to null explicitly;
            // otherwise the value of the row before would be stored again.
            if (n % 2)
                sqlite3_bind_text(st, 4, "01632 960000", -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(st, 4);
            QByteArray date;
            QByteArray who;
            if (n % 100 == 0 && due < kDue) {
                // Spreads the calls from today back to 59 days ago, 50 on each day.
                date = iso(today.addDays(-(due % 60)));
                // Contact 100 goes to Anna, 200 to nobody (stored as null below) and 300 to Bob,
                // then round again: 1,000 each.
                who = due % 3 == 0 ? "Anna" : due % 3 == 1 ? "" : "Bob";
                ++due;
            } else if (n % 10 == 0 && later < kLater) {
                // From tomorrow to 200 days ahead, so none of these is due on the day the file is
                // made.
                date = iso(today.addDays(1 + later % 200));
                who = "Anna";
                ++later;
            }
            if (date.isEmpty())
                sqlite3_bind_null(st, 5);
            else
                sqlite3_bind_text(st, 5, date.constData(), -1, SQLITE_TRANSIENT);
            // Among the due calls this picks numbers 300, 600 and so on, which are Bob's.
            if (!date.isEmpty() && n % 3 == 0)
                sqlite3_bind_text(st, 6, "Ask about the spring order and the delivery dates for the north depot.\r\nSend prices.",
                                  -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(st, 6);
            if (who.isEmpty())
                sqlite3_bind_null(st, 7);
            else
                sqlite3_bind_text(st, 7, who.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    execSql(db, "COMMIT");
    // Gathers the planner's statistics once the rows are in, for the program's queries and the
    // twin's alike.
    execSql(db, "ANALYZE");
    sqlite3_close(db);
    return path;
}

void BM_LoadCallsInDiary(benchmark::State& state)
{
    frmCompanies& w = mainWindowOn(callsDataFile());
    qv::gintDisplayOptions = 1;
    for (auto _ : state) {
        qv::LoadCallsInDiary();
        benchmark::DoNotOptimize(w.ctCalls->RowCount());
    }
    state.counters["rows"] = w.ctCalls->RowCount();
    // The two summary lists are added up because the twin fetches their rows with a single query.
    state.counters["summary"] = w.ctTodayCallSum->RowCount() + w.ctOverdueCallSum->RowCount();
}
BENCHMARK(BM_LoadCallsInDiary)->Unit(benchmark::kMillisecond);

void BM_LoadCallsInDiary_RawSqlite(benchmark::State& state)
{
    prepareProgram();
    sqlite3* db = nullptr;
    sqlite3_open_v2(callsDataFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const char* columns = "SELECT CompanyId, ContactId, Title, FirstName, LastName, BusinessPhone, MobilePhone, HomePhone, "
                          "NextCallDate";
    sqlite3_stmt* diary = nullptr;
    sqlite3_stmt* summary = nullptr;
    // Contacts without a call date drop out here, as a comparison with null is never true.
    sqlite3_prepare_v2(db,
                       (QByteArray(columns) + ", NextCallComment, Who FROM CompanyContacts WHERE NextCallDate <= ?1 "
                                              "ORDER BY NextCallDate DESC")
                           .constData(),
                       -1, &diary, nullptr);
    sqlite3_prepare_v2(db,
                       (QByteArray(columns) + " FROM CompanyContacts WHERE (Who IS NULL OR Who = '' OR Who = 'Anna') AND "
                                              "NextCallDate <= ?1 ORDER BY NextCallDate DESC")
                           .constData(),
                       -1, &summary, nullptr);
    const QByteArray today = iso(QDate::currentDate());
    int n = 0;
    for (auto _ : state) {
        // Starts afresh on each pass, so the counter shows one pass: 3,000 diary rows and 2,000
        // for Anna or nobody, 5,000 in all.
        n = 0;
        for (sqlite3_stmt* st : {diary, summary}) {
            sqlite3_bind_text(st, 1, today.constData(), -1, SQLITE_STATIC);
            n += readAllRows(st);
            // A statement must be reset before the next pass can bind to it again.
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = n;
    sqlite3_finalize(diary);
    sqlite3_finalize(summary);
    sqlite3_close(db);
}
BENCHMARK(BM_LoadCallsInDiary_RawSqlite)->Unit(benchmark::kMillisecond);

} // namespace
