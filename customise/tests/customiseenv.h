#pragma once
// A machine where the program has started before, for the customisation tests: temporary
// settings folders, the back end (a data file made from the blank one, or a fresh database
// on the test MariaDB server logged on to as its administrator "qvadmin"), the
// program-wide values start-up sets before the main window loads, and the diary user
// Anna. The settings whose absence would ask a question when the main window loads are
// set. Windows left open are released after each test.

#include "testsupport/programsettings.h"
#include "datamodel/schema.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "startup/dataconnection.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "startup/registerdatabase.h"
#include "testsupport/qtprint.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef QV_PROGRAM_DIR
#error "QV_PROGRAM_DIR names the build's program folder"
#endif

namespace qvtest {

// The server administrator's log-on, as the other server tests make it.
inline const QString AdminRole = QStringLiteral("qvadmin");
inline const QString AdminPassword = QStringLiteral("ad;min'pw");
inline const QString UserRole = QStringLiteral("qvuser");
inline const QString UserPassword = QStringLiteral("us;er'pw");

inline std::string backendName(const ::testing::TestParamInfo<adodb::Backend>& info)
{
    return info.param == adodb::Backend::File ? "SQLite" : "MariaDB";
}

class CustomiseEnv : public ::testing::TestWithParam<adodb::Backend>, public qvtest::ProgramSettings {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "QV_UPDATE_URL"})
            saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                   : std::nullopt});
        qputenv("XDG_DATA_HOME", tmp.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
        qputenv("QV_UPDATE_URL", "http://127.0.0.1:9/");
        QDir().mkpath(commonFolder());
        QDir().mkpath(userFolder());
        QDir().mkpath(tmp.filePath("bin"));
        qv::SetAppPath(tmp.filePath("bin"));
        // No region file beside the program: the default terms.
        qv::LoadRegionInfo();
        qv::gstrAppTitle = "Quorvia";
        qv::gstrDataExt = ".dat";
        qv::gstrCurrentUser = "Anna";
        qv::gstrSortOrder = "CompanyId";
        qv::ClearDbPassword();
        qv::gstrDbRole.clear();

        if (onServer())
            openServer();
        else
            openDataFile();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Anna"});

        answerLoadQuestions();
        setMachine("AutoUpdate", "0");
        setUser("DiaryUser", "Anna");
        setUser("Scheme", "0");
        setUser("Buttons", "0");
    }

    void TearDown() override
    {
        releaseWindows();
        if (!database.isEmpty()) {
            admin({"DROP DATABASE IF EXISTS `" + database + "`"});
            QSqlDatabase::database(adminName).close();
            QSqlDatabase::removeDatabase(adminName);
        }
        qv::ClearDbPassword();
        qv::gstrDbRole.clear();
        qv::gstrDataExt = ".dat";
        qv::SetDialect(adodb::Backend::File);
        qv::SetAppPath(QString());
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    bool onServer() const { return GetParam() == adodb::Backend::MySql; }

    // Unloads the main window as a change of data file does.
    static void releaseWindows() { release(); }

    // The main window, shown at 1200 x 800 on the diary page of the day (the day not read
    // again here).
    static frmCompanies& showDiaryPage(const QDate& day)
    {
        frmCompanies& w = frmCompanies::instance();
        w.resize(1200, 800);
        w.show();
        w.mvwDiary->setSelectedDate(day);
        w.tabPages->setCurrentPage(7);
        QApplication::processEvents();
        return w;
    }

    QString commonFolder() const { return tmp.filePath("data") + "/Quorvia Desk"; }
    QString userFolder() const { return tmp.filePath("config") + "/Quorvia Desk"; }


    // ---- The back end ------------------------------------------------------------------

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
    // The first column of every row, in the order read.
    QStringList column(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields(0).value().toString();
        return out;
    }
    long count(const QString& sql, const QVariantList& params = {}) const
    {
        return column(sql, params).value(0).toLong();
    }
    void addUsers(const QStringList& users) const
    {
        for (const QString& u : users)
            exec("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {u, vb::Now()});
    }
    long addCompany(const QString& name, const QVariantMap& values = {}) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM Company", adodb::LockType::Optimistic);
        rs.addNew();
        rs.fields("Company").setValue(name);
        for (auto it = values.begin(); it != values.end(); ++it)
            rs.fields(it.key()).setValue(it.value());
        rs.update();
        return rs.fields("CompanyId").value().toLongLong();
    }
    // The columns of Company, as the back end lists them.
    QStringList companyColumns() const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM Company WHERE CompanyId = 0", adodb::LockType::ReadOnly);
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            out << rs.fields(i).name();
        return out;
    }

    QTemporaryDir tmp;
    QString dataFile;
    QString database;
    std::optional<MariaDbServer> server;

private:
    void openDataFile()
    {
        dataFile = commonFolder() + "/QVData.dat";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), dataFile));
        QFile::setPermissions(dataFile, QFile::permissions(dataFile) | QFileDevice::WriteOwner);
        qv::SetDialect(adodb::Backend::File);
        qv::gstrDataSource = dataFile;
        qv::gstrConnection = qv::JetConnectionString(dataFile);
    }

    void openServer()
    {
        server = mariaDbServer();
        if (!server) {
            if (mariaDbRequired())
                FAIL() << "no MariaDB server (QV_TEST_MARIADB)";
            GTEST_SKIP() << "no MariaDB server (QV_TEST_MARIADB)";
        }
        database = QStringLiteral("qvcust_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", adminName);
        db.setHostName(server->host);
        db.setPort(server->port);
        db.setUserName(server->user);
        db.setPassword(server->password);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Other tests may make the same role at the same time: it is made idempotently.
        admin({qvtest::createDatabaseStatement(database)});
        for (const auto& [role, password] : {std::pair{AdminRole, AdminPassword}, std::pair{UserRole, UserPassword}}) {
            const QString quoted = "'" + QString(password).replace("'", "''") + "'";
            admin({"CREATE USER IF NOT EXISTS '" + role + "'@'%' IDENTIFIED BY " + quoted,
                   "ALTER USER '" + role + "'@'%' IDENTIFIED BY " + quoted,
                   "GRANT ALL PRIVILEGES ON `" + database + "`.* TO '" + role + "'@'%'"});
        }
        admin({"USE `" + database + "`"});
        admin(qvdm::createStatements(adodb::Backend::MySql));
        qv::SetDialect(adodb::Backend::MySql);
        logOnAs(AdminRole, AdminPassword);
    }

public:
    // The server log-on of the run: the role and its password.
    void logOnAs(const QString& role, const QString& password)
    {
        const QString address = server->host + ":" + QString::number(server->port);
        qv::gstrDataSource = "MySQLDatabase\\" + address;
        qv::gstrDbServer = address;
        qv::gstrDbName = database;
        qv::gstrDbRole = role;
        qv::SetDbPassword(password);
        qv::gstrConnection = qv::MySqlConnectionString(database, address, role);
    }

private:

    void admin(const QStringList& statements)
    {
        QSqlQuery q(QSqlDatabase::database(adminName));
        for (const QString& sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    const QString adminName = "qv-customise-admin";
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// The titles of the boxes shown, in order.
inline QStringList titles(const QList<vb::MsgBoxCall>& calls)
{
    QStringList out;
    for (const auto& c : calls)
        out << c.title;
    return out;
}

template <typename T>
T* child(QWidget& w, const QString& name)
{
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << "no control " << name.toStdString();
    return c;
}

// Gives a control the focus as a click into it does: its window becomes the active one.
inline void focusOn(QWidget* control)
{
    control->window()->activateWindow();
    QApplication::setActiveWindow(control->window());
    control->setFocus(Qt::MouseFocusReason);
}

} // namespace qvtest
