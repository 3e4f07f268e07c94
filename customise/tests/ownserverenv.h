#pragma once
// A machine of the customisation tests (or of a fixture made on them) whose database is on a
// MariaDB server of the test's own, reached through a relay: for the tests that lose an
// answer, kill the server and start it again under the running program.

#include "customise/tests/customiseenv.h"

#include "platform/adodb/connection.h"
#include "testsupport/saveagain.h"

#include <QCoreApplication>
#include <QSqlDatabase>

namespace qvtest {

template <typename Env>
class OnOwnServer : public Env {
protected:
    using Env::Env;

    void SetUp() override
    {
        QV_NEED_MARIADB(mariaDbServer())
        const std::optional<MariaDbServer> spec = server.start();
        ASSERT_TRUE(spec);
        // The machine's database is made on the test's own server.
        const QByteArray shared = qgetenv("QV_TEST_MARIADB");
        qputenv("QV_TEST_MARIADB",
                QStringLiteral("%1:%2:%3:%4").arg(spec->host).arg(spec->port).arg(spec->user, spec->password).toUtf8());
        Env::SetUp();
        qputenv("QV_TEST_MARIADB", shared);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        server.useDatabase(this->database);
        qv::gstrConnection = qv::MySqlConnectionString(this->database, server.relayAddress(), AdminRole);
        adodb::releaseIdleConnections();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // The machine's own link to the server died with it.
        QSqlDatabase admin = QSqlDatabase::database("qv-customise-admin", false);
        admin.close();
        admin.open();
        Env::TearDown();
    }

    SaveAgainServer server;
};

} // namespace qvtest
