#pragma once
// A machine where the program has started before, for the main window's tests: temporary
// settings folders, a data file made from the blank one, the program-wide values that the
// connection and the diary log-on set before the main window loads, and no region file
// (the default terms). The settings that would ask a question at load ("LB", the last
// backup, and "UpdateChecked") are set to today; a test that wants a first run clears them.
// The main window is unloaded after each test without ending anything.

#include "mainwindow/frmcompanies.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datacontrol.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "testsupport/programsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#ifndef QV_PROGRAM_DIR
#error "QV_PROGRAM_DIR names the build's program folder"
#endif

namespace qvtest {

class MainWindowEnv : public ::testing::Test, public qvtest::ProgramSettings {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "QV_UPDATE_URL"})
            saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                   : std::nullopt});
        qputenv("XDG_DATA_HOME", tmp.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
        // An update check that runs asks a port where nothing answers.
        qputenv("QV_UPDATE_URL", "http://127.0.0.1:9/");
        QDir().mkpath(commonFolder());
        QDir().mkpath(userFolder());
        QDir().mkpath(tmp.filePath("bin"));
        qv::SetAppPath(tmp.filePath("bin"));

        dataFile = commonFolder() + "/QVData.dat";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), dataFile));
        QFile::setPermissions(dataFile, QFile::permissions(dataFile) | QFileDevice::WriteOwner);
        qv::gstrConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataFile + ";Persist Security Info=False";
        qv::gstrDataSource = dataFile;
        qv::gstrDataExt = ".dat";
        qv::SetDialect(adodb::Backend::File);
        qv::gstrDbRole.clear();
        // "Folder" names the data file's folder, as start-up records it.
        setMachine("Folder", commonFolder());
        qv::gstrAppTitle = "Quorvia";
        qv::gstrCurrentUser = "Anna";
        qv::gstrSortOrder = "CompanyId";
        qv::gstrReportFilter.clear();
        {
            // The current user is a diary user, as the log-on leaves it.
            adodb::Connection cn;
            qv::OpenDataConnection(cn);
            cn.execute(QStringLiteral("INSERT INTO DiaryUsers (Who) VALUES (?)"), {qv::gstrCurrentUser});
        }

        answerLoadQuestions();
    }

    void TearDown() override
    {
        release();
        qv::SetAppPath(QString());
        qv::gstrDataExt = ".dat";
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Loads the main window (its first use).
    frmCompanies& load() { return frmCompanies::instance(); }


    QString commonFolder() const { return tmp.filePath("data") + "/Quorvia Desk"; }
    QString userFolder() const { return tmp.filePath("config") + "/Quorvia Desk"; }

    void clearMachine(const QString& key) const { setMachine(key, QString()); }

    // Adds a company and returns its key.
    long addCompany(const QString& name, const QString& reference) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute("INSERT INTO Company (Company, Reference) VALUES (?, ?)", {name, reference});
        adodb::Recordset rs = cn.openRecordset("SELECT CompanyId FROM Company WHERE Reference = ?",
                                               adodb::LockType::ReadOnly, {reference});
        return rs.fields("CompanyId").value().toLongLong();
    }

    void addContact(long companyId, const QString& first, const QString& last) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) VALUES (?, ?, ?)",
                   {qlonglong(companyId), first, last});
    }

    QString companyName(long companyId) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        adodb::Recordset rs = cn.openRecordset("SELECT Company FROM Company WHERE CompanyId = ?",
                                               adodb::LockType::ReadOnly, {qlonglong(companyId)});
        return rs.eof() ? QString() : rs.fields("Company").value().toString();
    }

    // The visible toolbar band of the window's menu bar.
    static QString shownToolbar(const frmCompanies& w)
    {
        QString shown;
        for (const QString& name : w.barMenu->bandNames())
            if (w.barMenu->band(name).kind() == vb::BandKind::Toolbar && w.barMenu->band(name).isVisible())
                shown += (shown.isEmpty() ? "" : ",") + name;
        return shown;
    }

    static QString currentCompany(frmCompanies& w)
    {
        return w.datPrimaryRS->Recordset().fields("Company").value().toString();
    }

    QTemporaryDir tmp;
    QString dataFile;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace qvtest
