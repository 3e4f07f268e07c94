#pragma once
// What the tests need of their surroundings.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace qvtest {

// What a test waits for (another thread or program at a step, a file written, a wait told)
// is waited for until it comes, however slowly a loaded machine gets there. This fuse only
// ends a test that would hang, with a failure that says what it waited for: it lies far
// beyond what any such step takes at any load, and within the test's timeout.
constexpr std::chrono::minutes Fuse{4};
constexpr int FuseMs = int(std::chrono::milliseconds(Fuse).count());

// Waits (processing no events) until `done` holds, looking again every `pause`; false when it
// still does not hold at the fuse.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Makes a program the test starts (before it starts it) end with the test program, also when
// that is killed: nothing a test started runs on after it.
void endsWithTest(QProcess& program);

struct MariaDbServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// The throwaway MariaDB server that the test command started ("QV_TEST_MARIADB" holds
// "host:port:user:password"), or nothing. When "QV_REQUIRE_MARIADB" is 1 and there is
// no server, tests that need one fail instead of being skipped.
std::optional<MariaDbServer> mariaDbServer();
bool mariaDbRequired();
// In a test's SetUp: where present is false (no server), fails when one is required and skips
// the test otherwise.
#define QV_NEED_MARIADB(present)                                                                   \
    if (!(present)) {                                                                              \
        if (::qvtest::mariaDbRequired())                                                           \
            FAIL() << "QV_TEST_MARIADB names no server";                                           \
        GTEST_SKIP() << "no MariaDB test server (QV_TEST_MARIADB)";                                \
    }

// The statement that makes a database of the test server as a team's database is made: the
// character set and collation of the program's tables, whatever the server's own default.
QString createDatabaseStatement(const QString& name);

// True while this process holds the file open (also once it is deleted), as /proc/self/fd says.
bool holdsFileOpen(const QString& path);

} // namespace qvtest
