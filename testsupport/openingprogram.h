#pragma once
// Another program that begins to open a file this program holds alone (qv::noOtherHoldsOpen):
// its open waits on the lease, and the system tells this program so with SIGURG. A test starts
// such a program at the step it means and waits for that signal, so that the open falls where
// the test puts it however slowly a loaded machine gets there. Header only.

#include "testsupport/testenv.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace qvtest {

// Catches the signal that tells of an open waiting on one of this program's leases, for as long
// as it lives (the program otherwise ignores it).
class LeaseBreakWatch {
public:
    LeaseBreakWatch()
    {
        EXPECT_EQ(::pipe2(pipeFds(), O_CLOEXEC | O_NONBLOCK), 0);
        struct sigaction told{};
        told.sa_handler = [](int) {
            const int saved = errno;
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(pipeFds()[1], &byte, 1);
            errno = saved;
        };
        told.sa_flags = SA_RESTART;
        sigemptyset(&told.sa_mask);
        ::sigaction(SIGURG, &told, &m_before);
    }
    ~LeaseBreakWatch()
    {
        ::sigaction(SIGURG, &m_before, nullptr);
        ::close(pipeFds()[0]);
        ::close(pipeFds()[1]);
    }
    LeaseBreakWatch(const LeaseBreakWatch&) = delete;
    LeaseBreakWatch& operator=(const LeaseBreakWatch&) = delete;

    // Waits until the system has told of an open that waits on a lease; false at the fuse.
    bool waitForBreak() const
    {
        // The signal itself ends the wait (EINTR) when it comes during it; the byte it wrote is
        // then there to be read.
        const auto end = std::chrono::steady_clock::now() + Fuse;
        for (;;) {
            struct pollfd p{pipeFds()[0], POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            const int ready = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
            if (ready == 1)
                break;
            if (ready == 0 || errno != EINTR)
                return false;
        }
        char bytes[16];
        while (::read(pipeFds()[0], bytes, sizeof bytes) > 0) {
        }
        return true;
    }

private:
    static int* pipeFds()
    {
        static int fds[2] = {-1, -1};
        return fds;
    }
    struct sigaction m_before{};
};

// Another program (python3 and its sqlite3) that opens the SQLite file `file` as it starts,
// sets its journal mode (MEMORY or WAL: either way SQLite itself lets it commit into a file
// that has been removed) and saves ten companies "LIVEWRITE" into it.
class OpeningProgram {
public:
    OpeningProgram(const QString& file, const char* journalMode)
    {
        static const char* const script =
            "import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1], timeout=240, isolation_level=None)\n"
            "c.execute('PRAGMA journal_mode = ' + sys.argv[2]).fetchall()\n"
            "c.execute('CREATE TABLE IF NOT EXISTS Company (Reference TEXT, Company TEXT, Notes TEXT)')\n"
            "c.execute('BEGIN IMMEDIATE')\n"
            "c.executemany(\"INSERT INTO Company (Reference, Company, Notes) VALUES (?, ?, 'LIVEWRITE')\",\n"
            "              [('LW%d' % i, 'Live %d' % i) for i in range(1, 11)])\n"
            "c.execute('COMMIT')\n"
            "c.close()\n"
            "print('committed')\n";
        endsWithTest(m_program);
        m_program.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file,
                                                     QString::fromLatin1(journalMode)});
        EXPECT_TRUE(m_program.waitForStarted(FuseMs)) << m_program.errorString().toStdString();
    }
    ~OpeningProgram()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(-1);
        }
    }
    OpeningProgram(const OpeningProgram&) = delete;
    OpeningProgram& operator=(const OpeningProgram&) = delete;

    // What it said once it ended: "committed", or its error.
    std::string outcome()
    {
        m_program.waitForFinished(FuseMs);
        const QByteArray said = m_program.readAllStandardOutput().trimmed();
        return said == "committed" ? said.toStdString() : (said + m_program.readAllStandardError()).toStdString();
    }

private:
    QProcess m_program;
};

} // namespace qvtest
