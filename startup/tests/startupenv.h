#pragma once
// A machine as the installer leaves it, for the start-up tests: temporary data and
// settings folders (SettingsEnv), the common data folder with the blank data file
// "NewDataFile.dat", an empty program folder, and the program-wide values as a fresh
// start finds them. Windows left loaded by a test are released afterwards.

#include "settingsenv.h"

#include "diary/isformloaded.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/msgbox.h"
#include "testsupport/qtprint.h"
#include "startup/dataconnection.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "testsupport/fixedclock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#ifndef QV_PROGRAM_DIR
#error "QV_PROGRAM_DIR names the build's program folder"
#endif

namespace qvtest {

class StartupEnv : public SettingsEnv {
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        // The program's today, fixed for the test: what the test set up for today stays today's.
        clock.emplace();
        QDir().mkpath(commonFolder());
        // The monthly update check has run today, so the main window's loading asks nothing.
        setMachine("UpdateChecked", QLocale::system().toString(vb::Date(), qv::ShortDateFormat()));
        ASSERT_TRUE(QFile::copy(blankDataFile(), commonFolder() + "/NewDataFile.dat"));
        programFolder = tmp.filePath("bin");
        QDir().mkpath(programFolder);
        qv::SetAppPath(programFolder);
        qv::gstrDataExt = ".dat";
        qv::gstrConnection.clear();
        qv::gstrDataSource.clear();
        qv::gstrCurrentUser.clear();
        qv::gstrAppTitle = "Quorvia";
        qv::gstrVendorName = "Marrowfield";
        qv::gstrDbServer.clear();
        qv::gstrDbName.clear();
        qv::gstrDbRole.clear();
        qv::ClearDbPassword();
        qv::SetDialect(adodb::Backend::File);
    }

    void TearDown() override
    {
        releaseMainWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmSplash" || w->objectName() == "frmConnect")
                qv::UnloadForm(*w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qv::SetAppPath(QString());
        qv::ClearDbPassword();
        SettingsEnv::TearDown();
    }

    // Unloads the main window without ending anything, as a change of data file does.
    static void releaseMainWindow()
    {
        if (frmCompanies::isLoaded()) {
            frmCompanies::instance().mblnChangeFile = true;
            frmCompanies::unload();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString blankDataFile() { return QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"); }

    // A data file made from the blank one, holding the given diary users.
    static void makeDataFile(const QString& path, const QStringList& users = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(blankDataFile(), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(path));
        for (const QString& u : users)
            cn.execute("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {u, vb::Now()});
    }

    static QStringList diaryUsers(const QString& path)
    {
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(path));
        adodb::Recordset rs = cn.openRecordset("SELECT Who FROM DiaryUsers");
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.fields("Who").value().toString();
        return out;
    }

    static void setMachine(const QString& key, const QString& value)
    {
        qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, key, qv::REG_SZ, value);
    }
    void setUser(const QString& key, const QString& value) const
    {
        QDir().mkpath(userFolder());
        qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, key, qv::REG_SZ, value);
    }
    QString machine(const QString& key) const
    {
        return qv::INIGetSettingString("Config", key, machineFile(), QString());
    }
    QString user(const QString& key) const
    {
        return qv::INIGetSettingString("Config", key, userFile(), QString());
    }

    // "LO" as it is written: the date `daysAgo` days back in the short date form, at midnight.
    static QString lastOnline(int daysAgo)
    {
        return qv::Base64Enc(QLocale::system().toString(vb::Date().addDays(-daysAgo), qv::ShortDateFormat())
                             + " 00:00:00");
    }

    // The settings of a machine that has been used before: the data folder, the diary
    // user Anna, and the last run ended connected a day ago.
    void usedMachine(const QString& folder)
    {
        setMachine("Folder", folder);
        setMachine("LW", qv::Base64Enc("Online"));
        setMachine("LO", lastOnline(1));
        setUser("SortOrder", "CompanyId");
        setUser("DiaryUser", "Anna");
    }

    static QByteArray checksum(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    template <typename T>
    static T* child(QWidget& w, const QString& name)
    {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << "no control " << name.toStdString();
        return c;
    }

    // Drives the options dialog as a first user on the data file does: clicks into the
    // name box (which makes Add available), adds a name, picks it in the list with a key
    // (which shows it as the current user, adopted by Close) and closes.
    static void chooseNewDiaryUser(QDialog& d, const QString& name)
    {
        auto* box = child<QLineEdit>(d, "txtNewFieldName");
        QApplication::setActiveWindow(&d);
        box->setFocus(Qt::MouseFocusReason);
        box->setText(name);
        child<QPushButton>(d, "cmdAdd")->click();
        auto* list = child<QListWidget>(d, "ctUser");
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.first());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(list, &key);
        child<QPushButton>(d, "cmdClose")->click();
    }

    QString programFolder;
    std::optional<FixedClock> clock;
};

// The titles of the boxes shown, in order.
inline QStringList titles(const QList<vb::MsgBoxCall>& calls)
{
    QStringList out;
    for (const auto& c : calls)
        out << c.title;
    return out;
}

} // namespace qvtest
