#pragma once
// The synchronisation's tests: a machine where the program has run before (temporary
// settings folders), a back end with the program's schema (the data file "QVData.dat" in
// the folder that "Folder" names, or a database of the test MariaDB server), and the
// offline copy and merge base in the common data folder, taken from the back end as the
// close while connected and the first disconnected start take them.

#include "testsupport/programsettings.h"

#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/snapshot.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "sync/offlinecopy.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace qvtest {

class SyncEnv : public ProgramSettings {
public:
    void setUpMachine()
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                   : std::nullopt});
        qputenv("XDG_DATA_HOME", tmp.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
        QDir().mkpath(commonFolder());
        QDir().mkpath(tmp.filePath("config") + "/Quorvia Desk");
        QDir().mkpath(dataFolder());
        QDir().mkpath(tmp.filePath("bin"));
        qv::SetAppPath(tmp.filePath("bin"));
        qv::gstrAppTitle = "Quorvia";
        qv::gstrCurrentUser = "Anna";
        qv::gstrDataExt = ".dat";
        qv::gstrTermRecord = "Company";
        qv::gstrTermCall = "Call";
        qv::gstrTermRequest = "Request";
        qv::gstrTermContact = "Contact";
    }

    void tearDownMachine()
    {
        adodb::releaseIdleConnections();
        if (!database.isEmpty()) {
            try {
                adodb::Connection admin = backEnd();
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
            } catch (const vb::VbError&) {
            }
        }
        vb::setFixedNow({});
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

    QString commonFolder() const { return tmp.filePath("data") + "/Quorvia Desk"; }
    QString dataFolder() const { return tmp.filePath("shared"); }
    QString offlineFile() const { return commonFolder() + "/QVData.ofl"; }
    QString baseFile() const { return commonFolder() + "/Comparison.ofl"; }

    // A data file with the program's schema in the folder "Folder" names.
    void useDataFile()
    {
        dataFile = dataFolder() + "/QVData.dat";
        makeSchemaFile(dataFile);
        qv::SetDialect(adodb::Backend::File);
        qv::gstrConnection = qv::JetConnectionString(dataFile);
        qv::gstrDataSource = dataFile;
        qv::gstrDbRole.clear();
        qv::ClearDbPassword();
        setMachine("Folder", dataFolder());
    }

    void useServer(const MariaDbServer& server)
    {
        database = QStringLiteral("qvsync_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        const QString host = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        {
            adodb::Connection admin;
            admin.open(qv::MySqlConnectionString(QStringLiteral("mysql"), host, server.user), server.user, server.password);
            admin.execute(QStringLiteral("CREATE DATABASE `%1`").arg(database));
        }
        qv::SetDialect(adodb::Backend::MySql);
        qv::gstrConnection = qv::MySqlConnectionString(database, host, server.user);
        qv::gstrDataSource = QStringLiteral("MySQLDatabase\\") + host;
        qv::gstrDbRole = server.user;
        qv::SetDbPassword(server.password);
        setMachine("Folder", qv::gstrDataSource);
        adodb::Connection cn = backEnd();
        for (const QString& s : qvdm::createStatements(qv::gBackend))
            cn.execute(s);
    }

    // The data file, or a fresh database of the test server; without a server the test is
    // skipped (or fails when a server is required), and the caller returns.
    void useBackend(adodb::Backend backend)
    {
        if (backend == adodb::Backend::File) {
            useDataFile();
            return;
        }
        const std::optional<MariaDbServer> server = mariaDbServer();
        if (!server) {
            if (mariaDbRequired())
                FAIL() << "QV_TEST_MARIADB names no server";
            GTEST_SKIP() << "no MariaDB test server (QV_TEST_MARIADB)";
        }
        useServer(*server);
    }
    bool onServer() const { return !database.isEmpty(); }

    adodb::Connection backEnd() const
    {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        return cn;
    }
    static adodb::Connection file(const QString& path)
    {
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(path));
        return cn;
    }
    adodb::Connection offline() const { return file(offlineFile()); }
    adodb::Connection base() const { return file(baseFile()); }

    // The end of a connected run: the offline copy taken from the back end, "LO" the given
    // moment and "LW" "Offline"; then the first disconnected start takes the merge base.
    void goOffline(const QDateTime& lastOnline)
    {
        adodb::releaseIdleConnections();
        QFile::remove(offlineFile());
        QFile::remove(baseFile());
        if (onServer()) {
            makeSchemaFile(offlineFile());
            adodb::Connection from = backEnd();
            adodb::Connection to = offline();
            for (const char* t : {"Company", "CompanyContacts", "Calls", "Requests", "Diary", "Tasks", "Reminders",
                                  "DiaryUsers", "MailingDetails"}) {
                adodb::Recordset rs = from.openRecordset(QStringLiteral("SELECT * FROM ") + t, adodb::LockType::ReadOnly);
                {
                    // The user fields of the back end.
                    adodb::Recordset own = to.openRecordset(QStringLiteral("SELECT * FROM ") + t + " WHERE 1 = 0",
                                                            adodb::LockType::ReadOnly);
                    QStringList have;
                    for (int i = 0; i < own.fieldCount(); ++i)
                        have << own.fields(i).name().toLower();
                    own.close();
                    for (int i = 0; i < rs.fieldCount(); ++i)
                        if (!have.contains(rs.fields(i).name().toLower()))
                            to.execute(QStringLiteral("ALTER TABLE %1 ADD %2 VARCHAR(255)")
                                           .arg(t, to.dialect().quoteIdent(rs.fields(i).name())));
                }
                QStringList names, marks;
                for (int i = 0; i < rs.fieldCount(); ++i) {
                    names << to.dialect().quoteIdent(rs.fields(i).name());
                    marks << "?";
                }
                const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(t, names.join(", "), marks.join(", "));
                for (; !rs.eof(); rs.moveNext()) {
                    QVariantList values;
                    for (int i = 0; i < rs.fieldCount(); ++i)
                        values << rs.fields(i).value();
                    to.execute(insert, values);
                }
            }
        } else {
            vb::SnapshotDataFile(dataFile, offlineFile());
        }
        adodb::releaseIdleConnections();
        vb::SnapshotDataFile(offlineFile(), baseFile());
        qv::StoreLastOnline(lastOnline);
        setMachine("LW", qv::Base64Enc("Offline"));
    }

    static void makeSchemaFile(const QString& path)
    {
        QFile::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        adodb::Connection cn = file(path);
        for (const QString& s : qvdm::createStatements(adodb::Backend::File))
            cn.execute(s);
    }

    static int count(adodb::Connection& cn, const QString& sql, const QVariantList& params = {})
    {
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.recordCount();
    }
    static QVariant value(adodb::Connection& cn, const QString& sql, const QVariantList& params = {})
    {
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.eof() ? QVariant() : rs.fields(0).value();
    }

    QTemporaryDir tmp;
    QString dataFile;
    QString database;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace qvtest
