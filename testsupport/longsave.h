#pragma once
// Another desktop's long save (a large list import, a big recording, a merge): it holds the
// data's write lock until it is released. On the data file it holds the file's exclusive
// lock, as a save does while it writes its pages, through a connection of its own as
// another program would; on a server, the rows a statement changed in a transaction it
// leaves open. While it lasts the data layer's lock wait is short, so a test meets the end
// of the wait in a fraction of a second (on a server, after the server's own wait of a
// second).

#include "platform/adodb/connection.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/saveroad.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace qvtest {

// The data layer's lock wait, set for as long as this lives; the one before again after it.
class LockWaitFor {
public:
    explicit LockWaitFor(std::chrono::milliseconds wait) : m_previous(adodb::lockWait()) { adodb::setLockWait(wait); }
    ~LockWaitFor() { adodb::setLockWait(m_previous); }
    LockWaitFor(const LockWaitFor&) = delete;
    LockWaitFor& operator=(const LockWaitFor&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

class LongSave {
public:
    static constexpr std::chrono::milliseconds ShortWait{300};

    explicit LongSave(const QString& dataFile, std::chrono::milliseconds wait = ShortWait) : m_previous(adodb::lockWait())
    {
        adodb::setLockWait(wait);
        sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &m_file, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(m_file, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_file);
    }

    // `statement` changes rows in a transaction on `connection` (a server's), left open.
    LongSave(adodb::Connection connection, const QString& statement, std::chrono::milliseconds wait = ShortWait)
        : m_previous(adodb::lockWait()), m_server(std::move(connection))
    {
        adodb::setLockWait(wait);
        const adodb::WriteOffTheSaveRoad otherDesktop("another desktop's long save");
        m_server->beginTrans();
        m_server->execute(statement);
    }

    ~LongSave()
    {
        release();
        adodb::setLockWait(m_previous);
    }

    LongSave(const LongSave&) = delete;
    LongSave& operator=(const LongSave&) = delete;

    // The save ends: its changes are undone and the lock is gone.
    void release()
    {
        if (m_file) {
            sqlite3_exec(m_file, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_file);
            m_file = nullptr;
        }
        if (m_server) {
            m_server->rollbackTrans();
            m_server.reset();
        }
    }

private:
    std::chrono::milliseconds m_previous;
    sqlite3* m_file = nullptr;
    std::optional<adodb::Connection> m_server;
};

// The data layer's observer of the waits for another desktop's lock, for as long as it lives.
class LockWaitWatch : public adodb::LockWaitObserver {
public:
    LockWaitWatch() { adodb::setLockWaitObserver(this); }
    ~LockWaitWatch() override { adodb::setLockWaitObserver(nullptr); }
    LockWaitWatch(const LockWaitWatch&) = delete;
    LockWaitWatch& operator=(const LockWaitWatch&) = delete;
};

// Counts the data layer's calls that tell of a wait for another desktop's lock.
class WaitsTold : public LockWaitWatch {
public:
    void waitingForLock(std::chrono::milliseconds) override { ++calls; }
    std::atomic<int> calls{0};
};

// Counts the waits told, and ends the wait at the first: given a long save whose wait is as
// long as the fuse, the wait lasts until it has been told, however slowly a loaded machine
// gets there, and is then refused as busy.
class WaitEndedOnceTold : public WaitsTold {
public:
    void waitingForLock(std::chrono::milliseconds waited) override
    {
        WaitsTold::waitingForLock(waited);
        adodb::setLockWait(std::chrono::milliseconds(0));
    }
};

// Another desktop's save on a thread of its own: `begin` writes in a transaction it leaves
// open and returns what ends it (the commit), which runs once this desktop's wait for the
// lock has been told, or once this desktop is done (join), however slowly a loaded machine
// gets there. Meanwhile this desktop's lock wait is as long as the fuse. Where `waitTillEnded`,
// the wait told goes on only once the save elsewhere has ended (its connection closed too), so
// that this desktop meets the other's connection gone, as it meets another program that has
// saved and closed (for a wait that holds none of the locks the other's commit needs).
class SaveElsewhereUntilWaitedFor {
public:
    explicit SaveElsewhereUntilWaitedFor(std::function<std::function<void()>()> begin, bool waitTillEnded = false)
        : m_wait(Fuse)
    {
        m_told.waitTillEnded = waitTillEnded;
        m_thread = std::thread([this, begin = std::move(begin)] {
            const std::function<void()> end = begin();
            m_holding = true;
            while (m_told.calls == 0 && !m_done)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            end();
            m_told.ended = true;
        });
        while (!m_holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~SaveElsewhereUntilWaitedFor() { join(); }

    // This desktop is done: the save elsewhere ends now, if it has not yet.
    void join()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Told : WaitsTold {
        void waitingForLock(std::chrono::milliseconds waited) override
        {
            WaitsTold::waitingForLock(waited);
            while (waitTillEnded && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool waitTillEnded = false;
        std::atomic<bool> ended{false};
    };

    LockWaitFor m_wait;
    Told m_told;
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Counts the waits for another desktop's lock that begin (a wait begins where the time waited
// starts again). Given a long save whose wait is as long as the fuse, the first wait is told
// however slowly a loaded machine gets there; from then on a wait lasts two seconds past that
// first tell, so that the first ends soon and any wait begun after it is told as well.
class WaitsBegun : public LockWaitWatch {
public:
    void waitingForLock(std::chrono::milliseconds waited) override
    {
        if (begun == 0)
            adodb::setLockWait(waited + std::chrono::seconds(2));
        if (waited < m_last || m_last.count() < 0)
            ++begun;
        m_last = waited;
    }
    int begun = 0;

private:
    std::chrono::milliseconds m_last{-1};
};

// Another desktop's long read (an export's cursor) holding the data file's read lock: a save
// can write its rows but cannot commit them. While it lasts the lock wait is short.
class LongRead {
public:
    explicit LongRead(const QString& dataFile) : m_previous(adodb::lockWait())
    {
        adodb::setLockWait(LongSave::ShortWait);
        sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &m_file, SQLITE_OPEN_READONLY, nullptr);
        EXPECT_EQ(sqlite3_exec(m_file, "BEGIN; SELECT COUNT(*) FROM Company;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LongRead() { release(); }
    LongRead(const LongRead&) = delete;
    LongRead& operator=(const LongRead&) = delete;

    // The read ends and the lock is gone.
    void release()
    {
        if (!m_file)
            return;
        sqlite3_exec(m_file, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_file);
        m_file = nullptr;
        adodb::setLockWait(m_previous);
    }

private:
    std::chrono::milliseconds m_previous;
    sqlite3* m_file = nullptr;
};

} // namespace qvtest
