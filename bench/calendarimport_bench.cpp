// The calendar import of a file imported before: 30,000 appointments, each a day piece of its
// own, a third of them with a reminder, are all found stored and replaced by the Import
// button of the import window, in one transaction. The file is read and the window opened
// before the timing (the reading is the calendar reader's); the first import, untimed, stores
// them.
//
// BM_ReimportCalendar: Import pressed on the data file; the twin reads the user's rows and
//   writes each piece over its row, with its reminder, through the SQLite C API in one
//   transaction, the keys made as the program makes them.
// BM_ReimportCalendarOnServer: the same on the MariaDB server that QV_BENCH_MARIADB names (see
//   dialogsave_bench.cpp); its twin, BM_ReimportCalendarOnServer_RawMariaDb, does the twin's
//   work through the server's own client, each statement prepared once.

#include "benchdata.h"

#include "exchange/frmoutlookimport.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One appointment of the file: an hour from 08:00 to 17:00 on one of the 300 days from
// tomorrow, with a reminder a quarter of an hour before for every third one.
struct Appointment {
    QString uid;
    QDate date;
    int start = 0;
    QString title;
    bool alarm = false;
};

Appointment appointment(int n)
{
    Appointment a;
    a.uid = QStringLiteral("visit-%1-0123456789abcdef@bench.example").arg(n);
    a.date = QDate::currentDate().addDays(1 + n % 300);
    a.start = (8 + n / 300 % 9) * 60;
    a.title = QStringLiteral("Visit %1 at Ångström & Søn's").arg(n);
    a.alarm = n % 3 == 0;
    return a;
}

const QString Location = QStringLiteral("Łódź");

QString calendarFile(int events)
{
    const QString path = folder().filePath(QStringLiteral("calendar%1.ics").arg(events));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n");
    for (int n = 0; n < events; ++n) {
        const Appointment a = appointment(n);
        const QString day = a.date.toString(QStringLiteral("yyyyMMdd"));
        QString e = QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTART:%2T%3\r\nDTEND:%2T%4\r\nSUMMARY:%5\r\nLOCATION:%6\r\n")
                        .arg(a.uid, day, QTime(0, 0).addSecs(a.start * 60).toString(QStringLiteral("hhmmss")),
                             QTime(0, 0).addSecs((a.start + 60) * 60).toString(QStringLiteral("hhmmss")), a.title, Location);
        if (a.alarm)
            e += QStringLiteral("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n");
        e += QStringLiteral("END:VEVENT\r\n");
        f.write(e.toUtf8());
    }
    f.write("END:VCALENDAR\r\n");
    return path;
}

// The import window on the file, read and ready; its closing box is answered.
std::unique_ptr<frmOutlookImport> importWindow(const QString& file)
{
    vb::setCommonDialogHook([file](const vb::CommonDialogRequest&) {
        vb::CommonDialogAnswer a;
        a.cancelled = false;
        a.path = file;
        return a;
    });
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) {
        if (c.title == QLatin1String("Import Appointments From Outlook") && (c.buttons & 0x70) != vb::vbQuestion)
            return int(vb::vbOK);
        std::fprintf(stderr, "unexpected message box \"%s\": %s\n", qPrintable(c.title), qPrintable(c.prompt));
        std::abort();
    });
    return std::make_unique<frmOutlookImport>(&frmCompanies::instance());
}

// Import pressed once on the file; false when the window did not close as done.
bool importOnce(const QString& file)
{
    std::unique_ptr<frmOutlookImport> window = importWindow(file);
    window->cmdImport->click();
    return window->result() == QDialog::Accepted;
}

// The file imported once, then imported again on each iteration.
void reimport(benchmark::State& state, const QString& file)
{
    if (!importOnce(file)) {
        state.SkipWithError("the first import was not done");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<frmOutlookImport> window = importWindow(file);
        state.ResumeTiming();
        window->cmdImport->click();
        state.PauseTiming();
        if (window->result() != QDialog::Accepted)
            state.SkipWithError("the import was not done");
        window.reset();
        state.ResumeTiming();
    }
}

// The key the program gives the piece of an appointment.
QString pieceKey(const Appointment& a)
{
    const QString user = QStringLiteral("Anna");
    const QString event = QString::number(user.size()) + QLatin1Char(':') + user + QString::number(a.uid.size())
        + QLatin1Char(':') + a.uid + QStringLiteral("#0");
    return QString::fromLatin1(QCryptographicHash::hash(event.toUtf8(), QCryptographicHash::Sha1).toHex()) + QStringLiteral("-0");
}

// The twins' work, through either back end's client: the user's rows read, then each piece
// written over its row and its reminder over its own, in one transaction.
struct TwinStatements {
    std::function<void()> begin;
    std::function<int()> readRows;
    std::function<void(const QString& key, const Appointment& a, const QString& detail, const QDateTime& now)> update;
    std::function<void(const QString& key, const Appointment& a, const QDateTime& now)> alarm;
    std::function<void()> commit;
};

bool twinOnce(int events, const TwinStatements& s)
{
    s.begin();
    const int read = s.readRows();
    const QDateTime now = QDateTime::currentDateTime();
    for (int n = 0; n < events; ++n) {
        const Appointment a = appointment(n);
        const QString key = pieceKey(a);
        s.update(key, a, (a.title + QLatin1Char(' ')).left(250), now);
        if (a.alarm)
            s.alarm(key, a, now);
    }
    s.commit();
    return read == events;
}

QString isoStamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- On the data file ----------------------------------------------------------------------

QString dataFileWithAnna()
{
    const QString path = qvbench::blankDataFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    qvbench::execSql(db, "INSERT INTO DiaryUsers (Who) VALUES ('Anna')");
    sqlite3_close(db);
    return path;
}

void BM_ReimportCalendar(benchmark::State& state)
{
    const QString file = calendarFile(int(state.range(0)));
    qvbench::mainWindowOn(dataFileWithAnna());
    reimport(state, file);
    qvbench::abortOnMessageBox();
}
BENCHMARK(BM_ReimportCalendar)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReimportCalendar_RawSqlite(benchmark::State& state)
{
    const int events = int(state.range(0));
    const QString file = calendarFile(events);
    const QString data = dataFileWithAnna();
    qvbench::mainWindowOn(data);
    if (!importOnce(file)) {
        state.SkipWithError("the first import was not done");
        return;
    }
    qvbench::abortOnMessageBox();
    adodb::releaseIdleConnections();
    sqlite3* db = nullptr;
    sqlite3_open_v2(data.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *read = nullptr, *update = nullptr, *alarm = nullptr;
    sqlite3_prepare_v2(db, "SELECT KeyId, Who, Date, StartTime, EndTime, Detail, PrivateAppt, Location FROM Diary WHERE Who = ?",
                       -1, &read, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Diary SET Who = ?, StartTime = ?, EndTime = ?, Detail = ?, Date = ?, Location = ?, "
                           "AllDay = 0, PrivateAppt = 0, DTG = ? WHERE KeyId = ?",
                       -1, &update, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Reminders SET Time = ?, Date = ?, Who = ?, DTG = ? WHERE KeyId = ?", -1, &alarm, nullptr);
    const auto text = [](sqlite3_stmt* st, int i, const QString& v) {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    const auto step = [&](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(st);
    };
    TwinStatements s;
    s.begin = [&] { qvbench::execSql(db, "BEGIN IMMEDIATE"); };
    s.readRows = [&] {
        int rows = 0;
        text(read, 1, QStringLiteral("Anna"));
        QHash<QString, QString> byKey;
        while (sqlite3_step(read) == SQLITE_ROW) {
            byKey.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 5))));
            ++rows;
        }
        sqlite3_reset(read);
        return rows;
    };
    s.update = [&](const QString& key, const Appointment& a, const QString& detail, const QDateTime& now) {
        text(update, 1, QStringLiteral("Anna"));
        sqlite3_bind_int(update, 2, a.start);
        sqlite3_bind_int(update, 3, a.start + 60);
        text(update, 4, detail);
        text(update, 5, a.date.toString(Qt::ISODate));
        text(update, 6, Location);
        text(update, 7, isoStamp(now));
        text(update, 8, key);
        step(update);
    };
    s.alarm = [&](const QString& key, const Appointment& a, const QDateTime& now) {
        text(alarm, 1, QString::number(a.start - 15));
        text(alarm, 2, a.date.toString(Qt::ISODate));
        text(alarm, 3, QStringLiteral("Anna"));
        text(alarm, 4, isoStamp(now));
        text(alarm, 5, key);
        step(alarm);
    };
    s.commit = [&] { qvbench::execSql(db, "COMMIT"); };
    for (auto _ : state)
        if (!twinOnce(events, s))
            state.SkipWithError("the rows were not all found");
    sqlite3_finalize(read);
    sqlite3_finalize(update);
    sqlite3_finalize(alarm);
    sqlite3_close(db);
}
BENCHMARK(BM_ReimportCalendar_RawSqlite)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- On the server -------------------------------------------------------------------------

using qvbench::Server;

// A database of its own on the server with the diary user Anna.
struct AnnasDiary : qvbench::ServerDatabase {
    explicit AnnasDiary(const Server& s) : ServerDatabase(s)
    {
        adodb::Connection cn;
        cn.open(qv::MySqlConnectionString(name, s.hostAndPort(), s.user), s.user, s.password);
        cn.execute(QStringLiteral("INSERT INTO DiaryUsers (Who) VALUES ('Anna')"));
        cn.close();
    }
};

// The program on it, its main window loaded.
using DiaryOnServer = qvbench::ProgramOnServer<AnnasDiary>;

void BM_ReimportCalendarOnServer(benchmark::State& state, Server s)
{
    qvbench::prepareProgram();
    const QString file = calendarFile(30000);
    const DiaryOnServer program(s);
    reimport(state, file);
    qvbench::abortOnMessageBox();
}

void BM_ReimportCalendarOnServer_RawMariaDb(benchmark::State& state, Server s)
{
    qvbench::prepareProgram();
    const int events = 30000;
    const QString file = calendarFile(events);
    const DiaryOnServer program(s);
    if (!importOnce(file)) {
        state.SkipWithError("the first import was not done");
        return;
    }
    qvbench::abortOnMessageBox();
    const QString connection = QStringLiteral("rawmariadb");
    {
        QSqlDatabase db = qvbench::serverClient(s, program.database.name, connection);
        if (!db.isOpen()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            QSqlQuery read(db), update(db), alarm(db), plain(db);
            read.prepare(QStringLiteral(
                "SELECT KeyId, Who, Date, StartTime, EndTime, Detail, PrivateAppt, Location FROM Diary WHERE Who = ?"));
            update.prepare(QStringLiteral("UPDATE Diary SET Who = ?, StartTime = ?, EndTime = ?, Detail = ?, Date = ?, "
                                          "Location = ?, AllDay = 0, PrivateAppt = 0, DTG = ? WHERE KeyId = ?"));
            alarm.prepare(QStringLiteral("UPDATE Reminders SET Time = ?, Date = ?, Who = ?, DTG = ? WHERE KeyId = ?"));
            const auto run = [&](QSqlQuery& q) {
                if (!q.exec())
                    state.SkipWithError(qPrintable(q.lastError().text()));
            };
            TwinStatements t;
            t.begin = [&] { plain.exec(QStringLiteral("START TRANSACTION")); };
            t.readRows = [&] {
                read.addBindValue(QStringLiteral("Anna"));
                run(read);
                int rows = 0;
                QHash<QString, QString> byKey;
                while (read.next()) {
                    byKey.insert(read.value(0).toString(), read.value(5).toString());
                    ++rows;
                }
                return rows;
            };
            t.update = [&](const QString& key, const Appointment& a, const QString& detail, const QDateTime& now) {
                update.addBindValue(QStringLiteral("Anna"));
                update.addBindValue(a.start);
                update.addBindValue(a.start + 60);
                update.addBindValue(detail);
                update.addBindValue(a.date);
                update.addBindValue(Location);
                update.addBindValue(now);
                update.addBindValue(key);
                run(update);
            };
            t.alarm = [&](const QString& key, const Appointment& a, const QDateTime& now) {
                alarm.addBindValue(QString::number(a.start - 15));
                alarm.addBindValue(a.date);
                alarm.addBindValue(QStringLiteral("Anna"));
                alarm.addBindValue(now);
                alarm.addBindValue(key);
                run(alarm);
            };
            t.commit = [&] { plain.exec(QStringLiteral("COMMIT")); };
            for (auto _ : state)
                if (!twinOnce(events, t))
                    state.SkipWithError("the rows were not all found");
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

// Registered only when a server is named.
const bool registered = [] {
    if (const auto s = qvbench::server()) {
        benchmark::RegisterBenchmark("BM_ReimportCalendarOnServer", BM_ReimportCalendarOnServer, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark("BM_ReimportCalendarOnServer_RawMariaDb", BM_ReimportCalendarOnServer_RawMariaDb, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return true;
}();

} // namespace
