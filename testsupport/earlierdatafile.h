#pragma once
// Data files as the program left them before its text columns took the data file's
// collation (every text column with SQLite's ASCII-only NOCASE, user fields with no
// collation at all), and the program's other test doubles of an upgrade: another desktop
// that holds a file while it upgrades it. Header only: the test programs that use it link
// the schema.

#include "datamodel/schema.h"
#include "platform/adodb/textupgrade.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvtest {

// Runs statements on a data file through the SQLite API, as another program would.
inline void execOnFile(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The program's tables as the earlier version made them, then `sql` (rows, user fields).
inline void makeEarlierDataFile(const QString& path, const QString& sql = {})
{
    QFile::remove(path);
    QString all = QStringLiteral("BEGIN;\n");
    for (QString s : qvdm::createStatements(adodb::Backend::File))
        all += s.replace(QStringLiteral("COLLATE QVTEXT"), QStringLiteral("COLLATE NOCASE")) + QStringLiteral(";\n");
    execOnFile(path, all + sql + QStringLiteral(";\nCOMMIT;"));
}

// Another desktop in the middle of an upgrade of a data file: from construction it holds the
// upgrade marker and the file's exclusive lock, in a thread of its own, until release().
class DesktopUpgrading {
public:
    explicit DesktopUpgrading(const QString& dataFile)
        : m_thread([this, dataFile] {
              adodb::UpgradeMarker marker(dataFile);
              sqlite3* db = nullptr;
              sqlite3_open(QFile::encodeName(dataFile).constData(), &db);
              const bool locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
              {
                  std::unique_lock<std::mutex> lock(m_mutex);
                  m_holding = marker.acquired() && locked;
                  m_started = true;
                  m_changed.notify_all();
                  m_changed.wait(lock, [this] { return m_released; });
              }
              sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
              sqlite3_close(db);
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    ~DesktopUpgrading()
    {
        release();
        m_thread.join();
    }
    // Whether it holds the marker and the lock.
    bool holding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    // The upgrade ends: the lock and the marker go.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false, m_holding = false, m_released = false;
    std::thread m_thread;
};

// An observer of upgrades for the time of a test.
class UpgradeObserverScope {
public:
    explicit UpgradeObserverScope(adodb::TextUpgradeObserver& observer) { adodb::setTextUpgradeObserver(&observer); }
    ~UpgradeObserverScope() { adodb::setTextUpgradeObserver(nullptr); }
};

} // namespace qvtest
