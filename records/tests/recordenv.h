#pragma once
// The company record's tests: a machine where the program has started before (temporary
// settings folders, "LB" and "UpdateChecked" set to today so that loading asks nothing),
// a fresh back end with the program's schema (a data file, or a database of the test
// MariaDB server), the program-wide values the connection sets before the main window
// loads, and the default regional terms. The main window is unloaded after each test
// without ending anything.
//
// RecordTest runs on the data file; RecordBackendTest runs once per back end (SQLite, and
// MariaDB when a test server is named).

#include "testsupport/programsettings.h"
#include "mainwindow/frmcompanies.h"
#include "records/companyrecord.h"

#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "startup/dataconnection.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "testsupport/longsave.h"
#include "testsupport/qtprint.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace qvtest {

class RecordEnv : public qvtest::ProgramSettings {
public:
    void setUpMachine()
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "QV_UPDATE_URL"})
            saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                   : std::nullopt});
        qputenv("XDG_DATA_HOME", tmp.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
        // An update check that runs asks a port where nothing answers.
        qputenv("QV_UPDATE_URL", "http://127.0.0.1:9/");
        QDir().mkpath(tmp.filePath("data") + "/Quorvia Desk");
        QDir().mkpath(tmp.filePath("config") + "/Quorvia Desk");
        QDir().mkpath(tmp.filePath("bin"));
        qv::SetAppPath(tmp.filePath("bin"));
        qv::gstrAppTitle = "Quorvia";
        qv::gstrCurrentUser = "Anna";
        qv::gstrSortOrder = "CompanyId";
        qv::gstrReportFilter.clear();
        qv::gstrDataExt = ".dat";
        answerLoadQuestions();
    }

    // A data file with the program's schema, as the connection leaves it.
    void useDataFile()
    {
        dataFile = tmp.filePath("data") + "/Quorvia Desk/QVData.dat";
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(dataFile).constData(), &db);
        sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        qv::SetDialect(adodb::Backend::File);
        qv::gstrConnection = qv::JetConnectionString(dataFile);
        qv::gstrDataSource = dataFile;
        qv::gstrDbRole.clear();
        qv::ClearDbPassword();
        createSchema();
    }

    // A fresh database of the test server, logged on to as the log-on does.
    void useServer(const MariaDbServer& server)
    {
        mariaDb = server;
        database = QStringLiteral("qvrec_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        const QString host = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        {
            adodb::Connection admin;
            admin.open(qv::MySqlConnectionString(QStringLiteral("mysql"), host, server.user), server.user, server.password);
            admin.execute(createDatabaseStatement(database));
        }
        qv::SetDialect(adodb::Backend::MySql);
        qv::gstrConnection = qv::MySqlConnectionString(database, host, server.user);
        qv::gstrDataSource = QStringLiteral("MySQLDatabase\\") + host;
        qv::gstrDbRole = server.user;
        qv::SetDbPassword(server.password);
        createSchema();
    }

    // The data file, or a fresh database of the test server; without a server the test is
    // skipped (or fails, when a server is required), and the caller returns.
    void useBackend(adodb::Backend backend)
    {
        if (backend == adodb::Backend::File) {
            useDataFile();
            return;
        }
        const std::optional<MariaDbServer> server = mariaDbServer();
        QV_NEED_MARIADB(server)
        useServer(*server);
    }

    void tearDownMachine()
    {
        release();
        if (!database.isEmpty()) {
            try {
                adodb::Connection admin = connect();
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
            } catch (const vb::VbError&) {
            }
        }
        qv::SetAppPath(QString());
        qv::gstrDataExt = ".dat";
        qv::SetDialect(adodb::Backend::File);
        qv::ClearDbPassword();
        qv::gstrDbRole.clear();
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    bool onServer() const { return !database.isEmpty(); }

    // Loads the main window (its first use).
    frmCompanies& load() { return frmCompanies::instance(); }



    adodb::Connection connect() const
    {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        return cn;
    }
    // The test's own rows, and what it writes in the place of another desktop: no save of the
    // program's.
    void exec(const QString& sql, const QVariantList& params = {}) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        connect().execute(sql, params);
    }

    // Adds a company with its name, reference and any other columns, and returns its key.
    long addCompany(const QString& name, const QString& reference, const QVariantMap& more = {}) const
    {
        QStringList columns{"Company", "Reference"};
        QVariantList values{name.isNull() ? QVariant() : QVariant(name), reference};
        for (auto it = more.begin(); it != more.end(); ++it) {
            columns << it.key();
            values << it.value();
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << "?";
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        cn.execute("INSERT INTO Company (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
        adodb::Recordset rs = cn.openRecordset("SELECT MAX(CompanyId) AS Id FROM Company", adodb::LockType::ReadOnly);
        return long(rs.fields("Id").value().toLongLong());
    }

    void addContact(long companyId, const QString& first, const QString& last, bool main = false) const
    {
        exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, MainContact) VALUES (?, ?, ?, ?)",
             {qlonglong(companyId), first, last, main ? -1 : 0});
    }

    // Another desktop's long save, holding the data's lock (on a server, every row of the
    // table) until it is released.
    std::unique_ptr<LongSave> longSave(const QString& table = "Company") const
    {
        if (onServer())
            return std::make_unique<LongSave>(connect(), "UPDATE " + table + " SET DTG = DTG");
        return std::make_unique<LongSave>(dataFile);
    }

    // One value of a stored company; an invalid QVariant when the company is gone.
    QVariant stored(long companyId, const QString& column) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM Company WHERE CompanyId = ?", adodb::LockType::ReadOnly,
                                               {qlonglong(companyId)});
        return rs.eof() ? QVariant() : rs.fields(column).value();
    }

    int count(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.recordCount();
    }

    // The company list's record source as the searches set it, and read again.
    static void filter(frmCompanies& w, const QString& condition)
    {
        w.SetSearchPressed(true);
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(condition));
        w.datPrimaryRS->Refresh();
    }

    static void goTo(frmCompanies& w, long companyId)
    {
        w.datPrimaryRS->Recordset().setBookmark(qlonglong(companyId));
    }

    // The record page shown at a company, its name box clicked into.
    frmCompanies& showWithNameClickedInto(long companyId)
    {
        frmCompanies& w = load();
        w.datPrimaryRS->Refresh();
        goTo(w, companyId);
        w.tabPages->setCurrentPage(1);
        w.ShowCompanyCaption();
        w.show();
        w.txtFields[1]->setFocus();
        return w;
    }

    static QString text(const QWidget* box)
    {
        if (auto* line = qobject_cast<const QLineEdit*>(box))
            return line->text();
        return static_cast<const QTextEdit*>(box)->toPlainText();
    }
    // Writes into a bound box as typing does.
    static void type(QWidget* box, const QString& value)
    {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->setText(value);
        else
            static_cast<QTextEdit*>(box)->setPlainText(value);
    }

    QTemporaryDir tmp;
    QString dataFile;
    QString database;
    std::optional<MariaDbServer> mariaDb;

private:
    void createSchema() const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own tables");
        adodb::Connection cn = connect();
        for (const QString& s : qvdm::createStatements(qv::gBackend))
            cn.execute(s);
    }

    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

class RecordTest : public ::testing::Test, public RecordEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useDataFile();
    }
    void TearDown() override { tearDownMachine(); }
};

class RecordBackendTest : public ::testing::TestWithParam<adodb::Backend>, public RecordEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(GetParam());
    }
    void TearDown() override { tearDownMachine(); }
};

inline std::string backendName(const ::testing::TestParamInfo<adodb::Backend>& info)
{
    return info.param == adodb::Backend::File ? "SQLite" : "MariaDB";
}

} // namespace qvtest
