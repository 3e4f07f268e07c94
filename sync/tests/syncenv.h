#pragma once
// The synchronisation's tests: the record tests' machine and back end (the data file, or a
// database of the test MariaDB server), and the offline copy and merge base in the common
// data folder, taken from the back end as the close while connected and the first
// disconnected start take them.

#include "records/tests/recordenv.h"

#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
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

// The record tests' machine and back ends (records/tests/recordenv.h), with "Folder" naming
// the back end as start-up records it, and the regional terms the messages use.
class SyncEnv : public RecordEnv {
public:
    void setUpMachine()
    {
        RecordEnv::setUpMachine();
        qv::gstrTermRecord = "Company";
        qv::gstrTermCall = "Call";
        qv::gstrTermRequest = "Request";
        qv::gstrTermContact = "Contact";
    }
    // The back end has Anna, the current user, as its diary user: the merge writes an
    // appointment or task only for a diary user.
    void useDataFile()
    {
        RecordEnv::useDataFile();
        setMachine("Folder", QFileInfo(dataFile).path());
        addDiaryUser("Anna");
    }
    void useBackend(adodb::Backend backend)
    {
        if (backend == adodb::Backend::File) {
            useDataFile();
            return;
        }
        RecordEnv::useBackend(backend);
        if (onServer()) {
            // A desktop on a server never works offline, so the program never merges into
            // one: the merge is tried on a server here for its reading of a server's values,
            // and its writes, like the test's own rows, are no road of the program's.
            mergeOnServer.emplace("the offline merge tried on a server, and the test's own rows");
            setMachine("Folder", qv::gstrDataSource);
            addDiaryUser("Anna");
        }
    }
    void addDiaryUser(const QString& who) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        backEnd().execute("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {who, QDateTime(QDate(2024, 1, 2), QTime(8, 0))});
    }
    void tearDownMachine()
    {
        adodb::releaseIdleConnections();
        vb::setFixedNow({});
        RecordEnv::tearDownMachine();
    }

    QString commonFolder() const { return tmp.filePath("data") + "/Quorvia Desk"; }
    QString offlineFile() const { return commonFolder() + "/QVData.ofl"; }
    QString baseFile() const { return commonFolder() + "/Comparison.ofl"; }

    adodb::Connection backEnd() const { return connect(); }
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

private:
    std::optional<adodb::WriteOffTheSaveRoad> mergeOnServer;
};

} // namespace qvtest
