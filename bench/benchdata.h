#pragma once
// Data files for the benchmarks: copies of the blank data file, filled with companies
// through the SQLite C API, made once per run and kept in a temporary folder.

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class frmCompanies;
struct sqlite3;
struct sqlite3_stmt;

namespace qvbench {

// A fresh copy of the blank data file.
QString blankDataFile();
// A data file holding `companies` companies with realistic names, towns and notes;
// the same file is handed out again for the same count within one run.
QString dataFileWithCompanies(int companies);
// A copy of the file of that many companies, of its own, to add rows to.
QString copyOfDataFileWithCompanies(int companies);
// Runs a statement with the SQLite C API; a failure ends the run.
void execSql(sqlite3* db, const char* sql);
// Steps a statement to its end, every column of every row read as text, as a list fill
// reads it; returns the rows.
int readAllRows(sqlite3_stmt* st);
// The program's recording of companies as a mailing (RecordCompaniesAsMailing), on the
// SQLite C API: the campaign's row, then the companies in transactions that each end once a
// second of writes has passed, each beginning with the highest mail number; for each company
// its detail row and its last-mailed date, both stamped with the time to the second; last,
// the company list's keys and its first row read again, as the main window refreshes.
// A list of companies read before is dated by key (ByKey); a keyed record set's rows are read
// as the walk reaches them, 32 at a time, and each is dated only where it still holds the
// date and stamp it was read with (AsRead).
enum class Dating { ByKey, AsRead };
void recordMailingRaw(sqlite3* db, const std::vector<long long>& companies, const char* campaign,
                      Dating dating = Dating::ByKey);
// The connection string of the data layer for a data file.
QString connectionString(const QString& path);

// The program's surroundings for a start, made once per run: an application object,
// settings folders of its own with the questions of the loading answered (backup and update
// check done today, the record page as the start page), and no message box that could wait
// for a person (one that appears ends the run).
void prepareProgram();
// The message box hook of the run: a box that appears ends it (benchmarks that answer a
// box put this back when done).
void abortOnMessageBox();

// Points the program at a data file, as start-up and the diary log-on do before the main
// window loads: the connection, the data file's dialect, the diary user Anna and the sort
// order by key.
void useDataFile(const QString& path);

// The main window loaded on a data file, unloaded first when it was loaded on another.
frmCompanies& mainWindowOn(const QString& dataFile);
// The main window unloaded, where it is loaded, as a change of data file unloads it.
void unloadMainWindow();

// Field values of the n-th generated company (shared by the inserting benchmarks).
struct CompanyValues {
    QString reference, company, address1, town, county, postalCode, country, telephone, notes;
};
CompanyValues companyValues(int n);

// Another desktop on the same data: in a thread of its own, `session` opens its own
// connection and hands saveUntilStopped one save; the save runs every 20 ms until stop(),
// and the longest time a save took is kept with the count of saves and of those refused.
class OtherDesktop {
public:
    explicit OtherDesktop(std::function<void(OtherDesktop&)> session);
    ~OtherDesktop();
    void stop();
    // Called by the session: `save` returns whether the save was taken.
    void saveUntilStopped(const std::function<bool()>& save);
    double longestMs() const { return m_longest; }
    int saves() const { return m_saves; }
    int failed() const { return m_failed; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longest{0};
    std::atomic<int> m_saves{0};
    std::atomic<int> m_failed{0};
};

// The saves of another desktop for OtherDesktop's session: the first company's web site and
// stamp written every 20 ms on a connection of its own, which waits up to 3 s for a lock as
// the program does.
void saveFirstCompanyUntilStopped(OtherDesktop& desk, const QString& path);

// The MariaDB server that QV_BENCH_MARIADB names ("host:port:user:password", as
// scripts/mariadb-test-server prints it), or nothing: the server benchmarks are then not
// registered.
struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString hostAndPort() const;
};
std::optional<Server> server();

// A database of its own on the server for one benchmark, in the character set and collation of
// a team's database, holding the program's tables; dropped when it goes, once the pool's idle
// connections to it are closed.
class ServerDatabase {
public:
    explicit ServerDatabase(const Server& s);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const Server server;
    const QString name;
};

// Points the program at a database on the server, as start-up does: the connection, the
// server's dialect, the log-on, the diary user Anna and the sort order by key.
void useServerDatabase(const Server& s, const QString& database);

// The main window loaded on a database of the server (as useServerDatabase points the
// program at it) for as long as this lives, a window loaded before unloaded first.
class MainWindowOnServer {
public:
    explicit MainWindowOnServer(const ServerDatabase& database);
    ~MainWindowOnServer();
    MainWindowOnServer(const MainWindowOnServer&) = delete;
    MainWindowOnServer& operator=(const MainWindowOnServer&) = delete;
};

// The program on a database of its own on the server (a ServerDatabase, or one made with rows
// of its own), its main window loaded, for one benchmark: the window goes before the database.
template <class Database>
struct ProgramOnServer {
    explicit ProgramOnServer(const Server& s) : database(s), window(database) {}
    const Database database;
    const MainWindowOnServer window;
};

// A connection of the server's own client (QMYSQL) to the database under the Qt connection
// name `connection`, opened: the caller checks isOpen() and removes the name when done.
QSqlDatabase serverClient(const Server& s, const QString& database, const QString& connection);

} // namespace qvbench
