/*
 * Isolates tests of settings storage from the real account and captures the errors they raise.
 * Setup records the environment before redirecting it, so a derived fixture must run the base
 * setup before using the folders. The file helpers work on raw bytes, letting a test plant or
 * inspect a file without the settings code.
 */
#pragma once
// A fixture that points the data folders and the registry file at a temporary folder:
// XDG_DATA_HOME = <tmp>/data and XDG_CONFIG_HOME = <tmp>/config (both made), with the
// variables restored afterwards. The folders "Quorvia Desk" below them are not made.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/vberror.h"

#include <optional>

namespace qvtest {

// The error that `f` raised, or nothing.
template <typename F>
std::optional<vb::VbError> raised(F&& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        // Other exception types pass through and fail the test.
        return e;
    }
    return std::nullopt;
}

class SettingsEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // HOME is saved though not changed here, because tests may set it; nullopt keeps an unset
        // variable distinct from an empty one.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"})
            saved.push_back({name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt});
        QDir(tmp.path()).mkpath(QStringLiteral("data"));
        QDir(tmp.path()).mkpath(QStringLiteral("config"));
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Paths derive from tmp, not the environment, so they stay put when a test changes the
    // variables.
    QString dataHome() const { return tmp.filePath(QStringLiteral("data")); }
    QString configHome() const { return tmp.filePath(QStringLiteral("config")); }
    QString commonFolder() const { return dataHome() + QStringLiteral("/Quorvia Desk"); }
    QString userFolder() const { return configHome() + QStringLiteral("/Quorvia Desk"); }
    QString machineFile() const { return commonFolder() + QStringLiteral("/QVconfig.ini"); }
    QString userFile() const { return userFolder() + QStringLiteral("/QVUser.ini"); }

    void makeFolders() const
    {
        QDir().mkpath(commonFolder());
        QDir().mkpath(userFolder());
    }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads the same as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // The folder must exist; opening truncates, so bytes replace the old contents. A failed
        // assertion leaves only this helper.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static void makeReadOnly(const QString& path)
    {
        // Replaces the whole permission set, so owner write must be restored before another put.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    QTemporaryDir tmp;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace qvtest
