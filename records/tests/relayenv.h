#pragma once
// A desktop of the record page's tests (or of a fixture made on them) whose database is on a
// MariaDB server of the test's own, reached through a relay: for the tests that lose an
// answer, kill the server and start it again under the running program.

#include "records/tests/recordenv.h"

#include "platform/clock.h"
#include "testsupport/saveagain.h"

#include <QCoreApplication>
#include <QDateTime>

#include <optional>

namespace qvtest {

template <typename Env, typename Test = ::testing::Test>
class OnRelay : public Test, public Env {
protected:
    void SetUp() override
    {
        this->setUpMachine();
        QV_NEED_MARIADB(mariaDbServer())
        const std::optional<MariaDbServer> spec = server.start();
        ASSERT_TRUE(spec);
        this->useServer(*spec);
        server.useDatabase(this->database);
        qv::gstrConnection = qv::MySqlConnectionString(this->database, server.relayAddress(), spec->user);
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        vb::setFixedNow(QDateTime());
        this->tearDownMachine();
    }

    SaveAgainServer server;
};

} // namespace qvtest
