#pragma once
// What the tests need of their surroundings.

#include <QString>
#include <optional>

namespace qvtest {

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

// The statement that makes a database of the test server as a team's database is made: the
// character set and collation of the program's tables, whatever the server's own default.
QString createDatabaseStatement(const QString& name);

// True while this process holds the file open (also once it is deleted), as /proc/self/fd says.
bool holdsFileOpen(const QString& path);

} // namespace qvtest
