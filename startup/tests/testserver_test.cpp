// The throwaway MariaDB servers that tests start of their own (scripts/mariadb-test-server).
// Under `ctest -j` several start at once beside the run's shared server and the tests'
// client connections, so a server must never fail to start because its port was taken.

#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString Script = QStringLiteral(QV_SOURCE_DIR "/scripts/mariadb-test-server");

// The port the script has chosen for the server of `dir`, once it has named it.
int namedPort(const QString& dir, const QProcess& script)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000 && script.state() != QProcess::NotRunning) {
        QFile file(dir + QStringLiteral("/port"));
        if (file.open(QIODevice::ReadOnly))
            if (const int port = file.readAll().trimmed().toInt(); port > 0)
                return port;
        QThread::msleep(2);
    }
    return 0;
}

TEST(TestServer, APortAnotherProgramTakesBeforeTheServerBindsItIsLeftForAnother)
{
    if (!qvtest::mariaDbServer()) {
        if (qvtest::mariaDbRequired())
            FAIL() << "QV_REQUIRE_MARIADB is set but QV_TEST_MARIADB is not";
        GTEST_SKIP() << "no MariaDB in this run";
    }
    QTemporaryDir dir;
    struct Stop {
        QString dir;
        ~Stop() { QProcess::execute(Script, {"stop", dir}); }
    } stop{dir.path()};
    QProcess start;
    start.start(Script, {"start", dir.path()});

    // Another program listens on the chosen port before the server has bound it.
    const int taken = namedPort(dir.path(), start);
    ASSERT_GT(taken, 0) << start.readAllStandardError().toStdString();
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(taken))) << "the server was quicker";

    ASSERT_TRUE(start.waitForFinished(180000));
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    const QStringList spec = QString::fromLatin1(start.readAllStandardOutput()).trimmed().split(':');
    ASSERT_GE(spec.size(), 4);
    const int port = spec[1].toInt();
    EXPECT_NE(port, taken);

    // The server answers on its port with its greeting.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(client.waitForConnected(10000));
    ASSERT_TRUE(client.waitForReadyRead(10000));
    EXPECT_TRUE(client.readAll().contains("MariaDB"));
}

} // namespace
