/*
 * Prepares what the benchmarks run against: temporary SQLite files filled with repeatable company
 * rows, throwaway MySQL databases, and the program's own main window pointed at either. The window
 * takes its database from global settings, so a switch unloads the old window, changes the globals
 * and then creates the new one. mainWindowOn does this for a file and MainWindowOnServer for a
 * server database. Beside these stand a mailing written straight through SQLite, for comparison
 * with the program's own, and OtherDesktop, a thread that keeps saving while something else is
 * measured.
 */
#include "benchdata.h"

#include "datamodel/schema.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"

#include "platform/msgbox.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <QDate>
#include <QLocale>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace qvbench {

namespace {

// The directory is made on first use and deleted with its contents at exit, so the paths of data
// files handed out below hold for this run only.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Accepts the good results of prepare, exec and step alike, which is why a row and a finished
// statement both pass. Anything else ends the process, so that no time is reported for work that
// failed.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

// companyValues picks from these lists with % 8 and % 15, so a change in their length needs a
// change there too.
const char* const kTowns[] = {"London", "Leeds", "York", "Bath", "Derby", "Truro", "Ely", "Wells"};
const char* const kWords[] = {"Acme", "Northern", "Global", "Blue", "Oak", "Summit", "River", "Crown",
                              "Apex", "Harbour", "Pioneer", "Silver", "Granite", "Meadow", "Falcon"};

} // namespace

// The same n gives the same values in each run, which keeps timings comparable. For n = 1 the hash
// is 2654435761, which gives "Northern Oak 35761 Ltd" in Bath, at "2 High Street", "AB11 1CD".
CompanyValues companyValues(int n)
{
    // A simple mixing step spreads the names so that sorting by name does real work.
    const unsigned h = static_cast<unsigned>(n) * 2654435761u;
    CompanyValues v;
    v.reference = QString::number(100000 + n);
    v.company = QString("%1 %2 %3 Ltd").arg(kWords[h % 15], kWords[(h >> 8) % 15]).arg(h % 100000);
    v.address1 = QString("%1 High Street").arg(n % 300 + 1);
    v.town = kTowns[(h >> 4) % 8];
    v.county = "Shire";
    v.postalCode = QString("AB%1 %2CD").arg(n % 90 + 10).arg(n % 9);
    v.country = "United Kingdom";
    // Padded with zeros to six digits: n = 42 gives "01632 000042".
    v.telephone = QString("01632 %1").arg(n % 1000000, 6, 10, QLatin1Char('0'));
    v.notes = QString("Met at the trade fair; interested in the spring range. Customer %1.").arg(n);
    return v;
}

// Each call makes a new file under the next serial number, so a caller may write to its file
// without disturbing another's.
QString blankDataFile()
{
    static int serial = 0;
    const QString path = workDir().filePath(QString("blank%1.dat").arg(++serial));
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(QV_NEW_DATA_FILE), path)) {
        std::fprintf(stderr, "cannot copy the blank data file\n");
        std::abort();
    }
    // The copy takes over the permissions of its source; were that read-only, SQLite could not
    // open the copy for writing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Files are kept by company count, so callers asking for the same number share one file and would
// see each other's changes. A benchmark that writes should take copyOfDataFileWithCompanies
// instead.
QString dataFileWithCompanies(int companies)
{
    static QHash<int, QString> made;
    if (made.contains(companies))
        return made.value(companies);
    const QString path = blankDataFile();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // One transaction for all the rows; otherwise each insert would be committed by itself, which
    // is far slower.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Company (Reference, Company, Address1, Town, County, PostalCode, "
                             "Country, TelephoneNumber, Notes, IncludeInNextMailing, DTG) "
                             "VALUES (?,?,?,?,?,?,?,?,?,0,'2026-01-02 03:04:05')",
                             -1, &st, nullptr),
          db, "prepare");
    for (int n = 0; n < companies; ++n) {
        const CompanyValues v = companyValues(n);
        const QString vals[] = {v.reference, v.company, v.address1, v.town, v.county,
                                v.postalCode, v.country, v.telephone, v.notes};
        for (int i = 0; i < 9; ++i) {
            const QByteArray b = vals[i].toUtf8();
            // Parameters count from 1 while the array counts from 0. SQLite must take its own copy
            // of the text, as b is gone at the end of each pass.
            sqlite3_bind_text(st, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
        }
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    // Remembered only once the rows are committed and the connection is closed, so the file is
    // complete when it is handed out again or copied.
    made.insert(companies, path);
    return path;
}

QString copyOfDataFileWithCompanies(int companies)
{
    const QString path = blankDataFile();
    // blankDataFile serves here to get an unused name. Its file has to go first, because
    // QFile::copy does not overwrite an existing one.
    QFile::remove(path);
    QFile::copy(dataFileWithCompanies(companies), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void execSql(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err);
        std::abort();
    }
}

// Fetches each column as text and hands it to DoNotOptimize, so the reading cannot be dropped as
// unused. The statement is neither reset nor finalized; that stays with the caller.
int readAllRows(sqlite3_stmt* st)
{
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        ++rows;
    }
    return rows;
}

// Writes one campaign, then for each company a detail row and the new mailing date, in
// transactions of about a second. With Dating::AsRead each company must exist and should be listed
// once: after the first write its stored stamp normally differs from the one remembered, and the
// second update would find no row and abort. An empty list stores no campaign but still does the
// closing reads.
void recordMailingRaw(sqlite3* db, const std::vector<long long>& companies, const char* campaign, Dating dating)
{
    // The stamps as the program writes them: local time to the second, made anew when the
    // second changes.
    std::time_t second = 0;
    // Nineteen characters of date and time and the closing zero.
    char stamp[20] = {};
    // Returns the shared buffer, which a later call may overwrite. That is why the stamps are
    // bound as SQLITE_TRANSIENT, while the unchanging date can be SQLITE_STATIC.
    const auto now = [&]() -> const char* {
        const std::time_t t = std::time(nullptr);
        if (t != second) {
            second = t;
            std::tm local{};
            localtime_r(&t, &local);
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        }
        return stamp;
    };
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    const bool asRead = dating == Dating::AsRead;
    // A keyed record set reads its rows by key, 32 at a time, and dates a row only where it
    // still holds the date and stamp it was read with.
    constexpr int window = 32;
    QByteArray fetchSql = "SELECT * FROM Company WHERE CompanyId IN (?";
    // One placeholder is already in the text, so the loop starts at 1 and brings them to 32.
    for (int i = 1; i < window; ++i)
        fetchSql += ", ?";
    fetchSql += ")";
    sqlite3_stmt *campaignRow = nullptr, *highest = nullptr, *detail = nullptr, *date = nullptr, *fetch = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, 'Spring', ?, ?)",
                             -1, &campaignRow, nullptr), db, "campaign");
    check(sqlite3_prepare_v2(db, "SELECT MAX(MailId) FROM MailingDetails", -1, &highest, nullptr), db, "highest");
    check(sqlite3_prepare_v2(db, "INSERT INTO MailingDetails (MailId, CompanyId, CampaignId, DTG) VALUES (?, ?, ?, ?)", -1,
                             &detail, nullptr), db, "detail");
    // IS is used rather than = because a company never mailed has NULL as its date, and NULL =
    // NULL would not match.
    check(sqlite3_prepare_v2(db,
                             asRead ? "UPDATE Company SET LastMailedDate = ?, DTG = ? WHERE CompanyId = ? "
                                      "AND LastMailedDate IS ? AND DTG IS ?"
                                    : "UPDATE Company SET LastMailedDate = ?, DTG = ? WHERE CompanyId = ?",
                             -1, &date, nullptr), db, "date");
    if (asRead)
        check(sqlite3_prepare_v2(db, fetchSql.constData(), -1, &fetch, nullptr), db, "fetch");
    // The rows read, by key: their date and stamp as read (absent for NULL).
    struct AsReadRow {
        std::optional<std::string> date, stamp;
    };
    std::unordered_map<long long, AsReadRow> read;
    // Column positions, -1 until the first fetched row shows where they are; they then hold for
    // all later fetches.
    int lastMailed = -1, dtg = -1;
    // Reads the company at this position and those following it in the list. Near the end the last
    // key fills the spare placeholders, which IN ignores as repeats: with 40 companies and at =
    // 32, eight keys are bound and the last one 24 times more.
    const auto readAround = [&](size_t at) {
        // Keeps the map to at most 4096 rows. Emptying it loses nothing needed, since the row at
        // this position is read next and later ones are fetched again when missed.
        if (read.size() + window > 4096)
            read.clear();
        for (int i = 0; i < window; ++i)
            sqlite3_bind_int64(fetch, i + 1, companies[std::min(at + i, companies.size() - 1)]);
        while (sqlite3_step(fetch) == SQLITE_ROW) {
            if (lastMailed < 0)
                for (int c = 0; c < sqlite3_column_count(fetch); ++c) {
                    if (std::strcmp(sqlite3_column_name(fetch, c), "LastMailedDate") == 0)
                        lastMailed = c;
                    if (std::strcmp(sqlite3_column_name(fetch, c), "DTG") == 0)
                        dtg = c;
                }
            // Each value read as what it is stored as, as the record set takes it.
            for (int c = 0; c < sqlite3_column_count(fetch); ++c)
                switch (sqlite3_column_type(fetch, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(fetch, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(fetch, c)); break;
                case SQLITE_NULL: break;
                default: benchmark::DoNotOptimize(sqlite3_column_text(fetch, c)); break;
                }
            // Keeps NULL apart from an empty string, which the comparison in the update also tells
            // apart.
            const auto text = [&](int c) -> std::optional<std::string> {
                if (sqlite3_column_type(fetch, c) == SQLITE_NULL)
                    return std::nullopt;
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(fetch, c)));
            };
            // The key is taken from column 0, so CompanyId has to be the first column of Company.
            read[sqlite3_column_int64(fetch, 0)] = AsReadRow{text(lastMailed), text(dtg)};
        }
        sqlite3_reset(fetch);
    };
    const auto bindAsRead = [&](int i, const std::optional<std::string>& v) {
        if (v)
            sqlite3_bind_text(date, i, v->c_str(), int(v->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(date, i);
    };
    sqlite3_bind_text(campaignRow, 1, campaign, -1, SQLITE_STATIC);
    sqlite3_bind_text(campaignRow, 2, today.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(campaignRow, 3, now(), -1, SQLITE_TRANSIENT);
    bool campaignStored = false;
    size_t at = 0;
    while (at < companies.size()) {
        execSql(db, "BEGIN IMMEDIATE");
        // The campaign is stored with its first companies.
        if (!campaignStored) {
            check(sqlite3_step(campaignRow), db, "campaign");
            campaignStored = true;
        }
        // The clock starts once the write lock is held, so waiting for another writer does not use
        // up the second.
        const auto started = std::chrono::steady_clock::now();
        check(sqlite3_step(highest), db, "highest");
        // MAX over an empty table still gives a row, holding NULL, and numbering then starts at 0;
        // a highest id of 41 gives 42. Because BEGIN IMMEDIATE already holds the write lock, no
        // other connection can take the same numbers before the commit.
        sqlite3_int64 mail = sqlite3_column_type(highest, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(highest, 0) + 1;
        sqlite3_reset(highest);
        for (long written = 0; at < companies.size(); ++at, ++written) {
            // Tested only after the first company, so each transaction makes progress however slow
            // it is. The break leaves at on the company not yet written, and the next transaction
            // starts there.
            if (written > 0 && std::chrono::steady_clock::now() - started >= std::chrono::seconds(1))
                break;
            if (asRead && !read.count(companies[at]))
                readAround(at);
            sqlite3_bind_int64(detail, 1, mail++);
            sqlite3_bind_int64(detail, 2, companies[at]);
            sqlite3_bind_text(detail, 3, campaign, -1, SQLITE_STATIC);
            sqlite3_bind_text(detail, 4, now(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(detail), db, "detail");
            sqlite3_reset(detail);
            sqlite3_bind_text(date, 1, today.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(date, 2, now(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(date, 3, companies[at]);
            if (asRead) {
                const AsReadRow& was = read[companies[at]];
                bindAsRead(4, was.date);
                bindAsRead(5, was.stamp);
            }
            check(sqlite3_step(date), db, "date");
            // No changed row means that the company is missing or its date or stamp is no longer
            // as read.
            if (asRead && sqlite3_changes(db) != 1) {
                std::fprintf(stderr, "date: the row of company %lld was not written\n", companies[at]);
                std::abort();
            }
            sqlite3_reset(date);
        }
        execSql(db, "COMMIT");
    }
    // fetch is still null unless rows are dated as read; finalizing a null statement does nothing.
    for (sqlite3_stmt* st : {campaignRow, highest, detail, date, fetch})
        sqlite3_finalize(st);
    // The work closes with a read of all keys in order and of the full row with the lowest key. In
    // an empty table key 0 is looked up instead.
    sqlite3_stmt *keys = nullptr, *row = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company ORDER BY CompanyId", -1, &keys, nullptr), db, "keys");
    std::vector<sqlite3_int64> listed;
    while (sqlite3_step(keys) == SQLITE_ROW)
        listed.push_back(sqlite3_column_int64(keys, 0));
    sqlite3_finalize(keys);
    check(sqlite3_prepare_v2(db, "SELECT * FROM Company WHERE CompanyId = ?", -1, &row, nullptr), db, "row");
    sqlite3_bind_int64(row, 1, listed.empty() ? 0 : listed.front());
    readAllRows(row);
    sqlite3_finalize(row);
}

// Runs its body once per process, and later calls return at once. The order matters: the two XDG
// variables are set before any setting is written, so that paths derived from them lie in a
// temporary directory and not in the user's home.
void prepareProgram()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // QApplication keeps references to argc and argv for as long as it lives, so they must be
    // static.
    static int argc = 1;
    static char name[] = "qvbench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    static QTemporaryDir settings;
    qputenv("XDG_DATA_HOME", settings.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", settings.filePath("config").toUtf8());
    QDir().mkpath(settings.filePath("data/Quorvia Desk"));
    QDir().mkpath(settings.filePath("config/Quorvia Desk"));
    const QString today = QLocale::system().toString(QDate::currentDate(), qv::ShortDateFormat());
    qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, "LB", qv::REG_SZ, qv::Base64Enc(today));
    qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, "UpdateChecked", qv::REG_SZ, today);
    qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, "ShowStart", qv::REG_SZ, "1");
    abortOnMessageBox();
}

// Nobody is there to answer a box during a benchmark, so one ends the run with its text on stderr.
// The return after abort is never reached and only gives the lambda its int result.
void abortOnMessageBox()
{
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) {
        std::fprintf(stderr, "unexpected message box \"%s\": %s\n", qPrintable(c.title), qPrintable(c.prompt));
        std::abort();
        return 0;
    });
}

// Changes global settings only and opens nothing, so it belongs before the main window is created,
// as in mainWindowOn.
void useDataFile(const QString& path)
{
    qv::gstrConnection = connectionString(path);
    qv::gstrDataSource = path;
    qv::gstrDataExt = ".dat";
    qv::SetDialect(adodb::Backend::File);
    qv::gstrCurrentUser = "Anna";
    qv::gstrSortOrder = "CompanyId";
}

// Asked for the same file again, it returns the window already open, with whatever state earlier
// work left in it. For another file, or after a server database, the data source differs and the
// window is made anew.
frmCompanies& mainWindowOn(const QString& dataFile)
{
    prepareProgram();
    if (qv::gstrDataSource != dataFile)
        unloadMainWindow();
    if (!frmCompanies::isLoaded())
        useDataFile(dataFile);
    return frmCompanies::instance();
}

void unloadMainWindow()
{
    // instance() creates the window when there is none, so without this test an unload could first
    // load one.
    if (!frmCompanies::isLoaded())
        return;
    frmCompanies::instance().mblnChangeFile = true;
    frmCompanies::unload();
    // Objects given to deleteLater normally wait for the event loop; this destroys them now,
    // before the globals are changed for the next window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString connectionString(const QString& path)
{
    return QString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(path);
}

// The session starts on its thread at once, perhaps before the constructor returns, so the members
// it uses must be declared ahead of m_thread. It has to return after m_stop is set, or stop()
// would wait forever.
OtherDesktop::OtherDesktop(std::function<void(OtherDesktop&)> session)
    : m_thread([this, session = std::move(session)] { session(*this); })
{
}

OtherDesktop::~OtherDesktop()
{
    stop();
}

// The flag must be set before the join, as it is what ends the loop in saveUntilStopped. A second
// call, such as the destructor's after an explicit stop, finds nothing to join.
void OtherDesktop::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// The flag is looked at between saves, so a save under way is finished first. Failed saves count
// in m_saves and in the longest time as well.
void OtherDesktop::saveUntilStopped(const std::function<bool()>& save)
{
    while (!m_stop) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = save();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_longest = std::max(m_longest.load(), ms);
        ++m_saves;
        if (!ok)
            ++m_failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void saveFirstCompanyUntilStopped(OtherDesktop& desk, const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A save blocked by another writer waits up to three seconds for the lock, and after that
    // counts as failed.
    sqlite3_busy_timeout(db, 3000);
    int n = 0;
    desk.saveUntilStopped([&] {
        // The counter makes the text new each time, so each save stores a changed value.
        const std::string sql = "UPDATE Company SET Website = 'www.example.com/" + std::to_string(++n)
                                + "', DTG = '2026-01-02 03:04:05' WHERE CompanyId = 1";
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    });
    sqlite3_close(db);
}

QString Server::hostAndPort() const
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

std::optional<Server> server()
{
    const QStringList parts = qEnvironmentVariable("QV_BENCH_MARIADB").split(QLatin1Char(':'));
    if (parts.size() < 3)
        return std::nullopt;
    // What follows the third colon is the password, joined again because it may contain colons:
    // "h:3306:u:a:b" gives port 3306, user u and password a:b. An unset variable splits into a
    // single part and gives no server.
    return Server{parts[0], parts[1].toInt(), parts[2], parts.mid(3).join(QLatin1Char(':'))};
}

namespace {

// Connects to the server's own mysql database, because the one being created does not exist yet
// and the one being dropped should not be in use.
void onAdmin(const Server& s, const QString& sql)
{
    adodb::Connection admin;
    admin.open(qv::MySqlConnectionString(QStringLiteral("mysql"), s.hostAndPort(), s.user), s.user, s.password);
    admin.execute(sql);
}

} // namespace

// The random 64-bit suffix keeps runs on the same server out of each other's way. Creation needs
// two connections: one to make the database, then one inside it for the tables.
ServerDatabase::ServerDatabase(const Server& s)
    : server(s), name(QStringLiteral("qvbench_%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
{
    onAdmin(s, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2 COLLATE %3")
                   .arg(name, QLatin1String(qvdm::ServerCharset), QLatin1String(qvdm::ServerCollation)));
    adodb::Connection cn;
    cn.open(qv::MySqlConnectionString(name, s.hostAndPort(), s.user), s.user, s.password);
    for (const QString& sql : qvdm::createStatements(adodb::Backend::MySql))
        cn.execute(sql);
}

// A MainWindowOnServer using this database must be destroyed before it, which happens by itself
// when it is declared later in the same scope.
ServerDatabase::~ServerDatabase()
{
    adodb::releaseIdleConnections();
    onAdmin(server, QStringLiteral("DROP DATABASE `%1`").arg(name));
}

void useServerDatabase(const Server& s, const QString& database)
{
    qv::SetDialect(adodb::Backend::MySql);
    qv::gstrConnection = qv::MySqlConnectionString(database, s.hostAndPort(), s.user);
    qv::gstrDataSource = QStringLiteral("MySQLDatabase\\") + s.hostAndPort();
    qv::gstrDataExt.clear();
    qv::gstrDbRole = s.user;
    qv::SetDbPassword(s.password);
    qv::gstrCurrentUser = QStringLiteral("Anna");
    qv::gstrSortOrder = QStringLiteral("CompanyId");
}

// prepareProgram must have run before, since a window needs the QApplication and nothing here
// creates it.
MainWindowOnServer::MainWindowOnServer(const ServerDatabase& database)
{
    unloadMainWindow();
    useServerDatabase(database.server, database.name);
    frmCompanies::instance();
}

MainWindowOnServer::~MainWindowOnServer()
{
    unloadMainWindow();
}

// The connection stays registered in Qt under the given name after the returned object is gone,
// and adding another under that name replaces it, so clients in use together need different names.
QSqlDatabase serverClient(const Server& s, const QString& database, const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(database);
    db.open();
    return db;
}

} // namespace qvbench
