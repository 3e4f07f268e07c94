#pragma once
// A MariaDB server of a test's own, which the test stops and starts again on the same port
// (scripts/mariadb-test-server), as a server restarted under a running program; and a hook
// on the data layer's wait for a server that does not answer, which can start it again from
// inside that wait, so that the test never depends on how long a start takes.

#include "platform/adodb/lockwait.h"
#include "testsupport/testenv.h"

#include <QTemporaryDir>

#include <optional>

namespace qvtest {

class OwnServer {
public:
    OwnServer() = default;
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    // Stops the server and gives up its port.
    ~OwnServer();

    // Starts it; nothing, the failure added to the test, when it does not start.
    std::optional<MariaDbServer> start();
    void stop();
    // Kills it at once, as a crash or a power cut does: what it had not committed is lost,
    // and InnoDB gives the next new row the number after the highest one stored.
    void kill();
    // Starts it again on the same port.
    void restart();

private:
    QTemporaryDir m_dir;
    bool m_started = false;
};

// For as long as it lives, the observer of the data layer's server waits: it counts the
// calls, passes each on to the observer installed before (the program's wait line, when a
// test installed it), and at its first call starts `bringBack` again, when given.
class ServerWaitHook : public adodb::ServerWaitObserver {
public:
    explicit ServerWaitHook(OwnServer* bringBack = nullptr);
    ~ServerWaitHook() override;
    ServerWaitHook(const ServerWaitHook&) = delete;
    ServerWaitHook& operator=(const ServerWaitHook&) = delete;

    void waitingForServer(std::chrono::milliseconds waited) override;
    int calls() const { return m_calls; }

private:
    OwnServer* m_bringBack;
    adodb::ServerWaitObserver* m_previous;
    int m_calls = 0;
};

} // namespace qvtest
