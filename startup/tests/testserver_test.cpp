// The throwaway MariaDB servers that tests start of their own (scripts/mariadb-test-server).
// Under `ctest -j` several start at once beside the run's shared server and the tests'
// client connections, also of other users, so a server must never fail to start because its
// port was taken; and a test killed half-way must not leave its server running, its folder
// or its port's entry. Nothing here depends on how long a start takes: what is waited for is
// waited for until it happens, with a fuse far beyond any start against a test that hangs.

#include "testsupport/anotheruser.h"
#include "testsupport/qtprint.h"
#include "testsupport/smalldisk.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QScopeGuard>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Script = QStringLiteral(QV_SOURCE_DIR "/scripts/mariadb-test-server");

// The register of this user's test servers (the user's number is the same inside the test
// program's user namespace as outside it).
const QString Register = QStringLiteral("/tmp/qv-test-servers/%1").arg(::getuid());

// How long a start (or a server's answer) is waited for before the test is failed as hanging:
// far more than a start takes on a machine at any load (the tests' timeout is longer still).
constexpr int StartFuseMs = 20 * 60 * 1000;

// The processes whose command line holds every one of `words`.
QList<qint64> processesWith(const QList<QByteArray>& words)
{
    QList<qint64> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (std::all_of(words.begin(), words.end(), [&](const QByteArray& w) { return args.contains(w); }))
            found << pid.toLongLong();
    }
    return found;
}

// True while a MariaDB server runs on the data of `dir`.
bool serverRuns(const QString& dir)
{
    return !processesWith({"--datadir=" + QFile::encodeName(dir) + "/data"}).isEmpty();
}

// The entry of the register of the user numbered `user` (this program's own, unless given)
// that lists `dir` as a folder made for an owner.
QString folderEntry(const QString& dir, uid_t user = ::getuid())
{
    return QStringLiteral("/tmp/qv-test-servers/%1/folders/").arg(user)
           + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(dir), QCryptographicHash::Md5).toHex());
}

// Starts an owner for a test server: a process that lives as long as this test program (it
// reads what the program never writes, until the program is gone) or until it is killed.
void startOwner(QProcess& owner)
{
    owner.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(owner.waitForStarted(-1));
}

// The command that runs a program as qvtest::anotherUser(), or nothing for this program's own
// user: the superuser runs it in a user namespace of its own, as a test program of a user who
// is not root runs (where every file of another user seems to belong to nobody).
QStringList asAnotherUser()
{
    if (::geteuid() != 0)
        return {};
    const uid_t user = qvtest::anotherUser();
    return {"setpriv", QString("--reuid=%1").arg(user), QString("--regid=%1").arg(user),
            "--clear-groups", "--", "unshare", "--user", "--map-current-user", "--"};
}

// A test server of the test's own, stopped at the end of the test.
struct Server {
    Server() : folder(std::make_unique<QTemporaryDir>()) {}
    // In the folder given.
    explicit Server(std::unique_ptr<QTemporaryDir> folder) : folder(std::move(folder)) {}

    std::unique_ptr<QTemporaryDir> folder;
    const QTemporaryDir& dir = *folder;
    int port = 0;
    // The command that runs the script as another user, or nothing.
    QStringList as;
    // The script that is run.
    QString script = Script;

    // Runs the script's command on the folder.
    void run(QProcess& script, const QString& command) const
    {
        if (as.isEmpty())
            script.start(this->script, {command, dir.path()});
        else
            script.start(as.first(), as.mid(1) + QStringList{this->script, command, dir.path()});
    }
    // Starts it with these variables added to the test's own; the port is 0 when it did not.
    void start(const QMap<QString, QString>& variables = {})
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto v = variables.begin(); v != variables.end(); ++v)
            env.insert(v.key(), v.value());
        script.setProcessEnvironment(env);
        run(script, QStringLiteral("start"));
        // As long as the server takes to start: on a loaded machine that is minutes.
        ASSERT_TRUE(script.waitForFinished(-1));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        const QStringList spec = QString::fromLatin1(script.readAllStandardOutput()).trimmed().split(':');
        ASSERT_GE(spec.size(), 4);
        port = spec[1].toInt();
    }
    // The folder the register holds the server's port for, or nothing.
    std::string registered() const
    {
        QFile entry(Register + QStringLiteral("/%1").arg(port));
        return entry.open(QIODevice::ReadOnly) ? entry.readAll().trimmed().toStdString() : std::string();
    }
    // Starts it as the server of `owner`, a process of its own started here.
    void startOwnedBy(QProcess& owner)
    {
        ASSERT_NO_FATAL_FAILURE(startOwner(owner));
        start({{"QV_TEST_SERVER_OWNER", QString::number(owner.processId())}});
        ASSERT_TRUE(serverRuns(dir.path()));
    }
    ~Server()
    {
        QProcess stop;
        run(stop, QStringLiteral("stop"));
        stop.waitForFinished(-1);
    }
};

#define QV_SKIP_WITHOUT_MARIADB()                                                          \
    if (!qvtest::mariaDbServer()) {                                                        \
        if (qvtest::mariaDbRequired())                                                     \
            FAIL() << "QV_REQUIRE_MARIADB is set but QV_TEST_MARIADB is not";               \
        GTEST_SKIP() << "no MariaDB in this run";                                          \
    }

TEST(TestServer, APortAnotherProgramTakesBeforeTheServerBindsItIsLeftForAnother)
{
    QV_SKIP_WITHOUT_MARIADB();
    // Another program has bound a port, and does not listen on it yet, so to a client it looks
    // free: the script is told to try that port first, and the server cannot bind it.
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeOther{other};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int taken = ntohs(address.sin_port);

    Server server;
    server.start({{"QV_TEST_MARIADB_FIRST_PORT", QString::number(taken)}});
    ASSERT_GT(server.port, 0);
    EXPECT_NE(server.port, taken);
    QFile log(server.dir.filePath(QStringLiteral("server.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Port " + QByteArray::number(taken) + " was taken"));
    EXPECT_FALSE(QFile::exists(Register + QStringLiteral("/%1").arg(taken)));

    // The server answers on its port with its greeting.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(server.port));
    ASSERT_TRUE(client.waitForConnected(StartFuseMs));
    ASSERT_TRUE(client.waitForReadyRead(StartFuseMs));
    EXPECT_TRUE(client.readAll().contains("MariaDB"));
    client.close();

    // Its port is reserved for it while it runs, and given up when it is stopped.
    EXPECT_EQ(server.registered(), server.dir.path().toStdString());
    ASSERT_EQ(QProcess::execute(Script, {"stop", server.dir.path()}), 0);
    EXPECT_FALSE(serverRuns(server.dir.path()));
    EXPECT_EQ(server.registered(), "");
}

// A test killed half-way never stops the servers it started: they go with it, folder and
// port, whatever step the server was at: running, stopped between a stop and a restart (as a
// test of a server away for a moment holds it), or being restarted (the restart, which the
// test runner does not end with the test, held there until the owner is gone and then let go).
TEST(TestServer, AServerWhoseOwnerIsKilledLeavesNothingAtAnyStep)
{
    QV_SKIP_WITHOUT_MARIADB();
    enum class Step { Running, Stopped, Restarting };
    for (const auto& [step, name] : {std::pair{Step::Running, "running"}, std::pair{Step::Stopped, "stopped"},
                                     std::pair{Step::Restarting, "restarting"}}) {
        SCOPED_TRACE(name);
        QProcess owner;
        Server server;
        ASSERT_NO_FATAL_FAILURE(server.startOwnedBy(owner));
        const QString dir = server.dir.path();
        const int port = server.port;
        QProcess restart;
        const auto letGo = qScopeGuard([&] {
            if (restart.processId() > 0)
                ::kill(pid_t(restart.processId()), SIGCONT);
            restart.waitForFinished(-1);
        });
        if (step != Step::Running)
            ASSERT_EQ(QProcess::execute(Script, {"stop", dir}), 0);
        // Listed until it is gone.
        EXPECT_TRUE(QFileInfo::exists(folderEntry(dir)));
        if (step == Step::Restarting) {
            // Held as soon as it has begun (it marks itself as starting).
            QFile starting(dir + QStringLiteral("/starting"));
            restart.start(Script, {"restart", dir});
            ASSERT_TRUE(restart.waitForStarted(-1));
            const QByteArray pid = QByteArray::number(restart.processId());
            while (restart.state() == QProcess::Running
                   && !(starting.open(QIODevice::ReadOnly) && starting.readAll().startsWith(pid + ' ')))
                starting.close();
            ASSERT_EQ(::kill(pid_t(restart.processId()), SIGSTOP), 0);
        }

        owner.kill();
        owner.waitForFinished(-1);
        // What is left of the server: its process, its folder, its entries.
        const auto left = [&] {
            QStringList found;
            if (serverRuns(dir))
                found << "the server";
            if (QFileInfo::exists(dir))
                found << "the folder";
            if (QFileInfo::exists(folderEntry(dir)))
                found << "the folder's entry";
            QFile entry(Register + QStringLiteral("/%1").arg(port));
            if (entry.open(QIODevice::ReadOnly) && entry.readAll().trimmed() == QFile::encodeName(dir))
                found << "the port's entry";
            return found;
        };
        EXPECT_TRUE(qvtest::eventually([&] { return left().isEmpty(); })) << left().join(", ").toStdString();
        if (restart.processId() > 0)
            ::kill(pid_t(restart.processId()), SIGCONT);
        restart.waitForFinished(-1);
        // For good: nothing starts again on what was removed, nor is left of it.
        EXPECT_EQ(left(), QStringList());
    }
}

// Where the owner and its server's watchdog were killed together, the next start of a test
// server stops the server and removes its folder and its port's entry.
TEST(TestServer, TheNextStartEndsAServerWhoseOwnerAndWatchdogAreGone)
{
    QV_SKIP_WITHOUT_MARIADB();
    QProcess owner;
    Server orphan;
    ASSERT_NO_FATAL_FAILURE(orphan.startOwnedBy(owner));
    const QString dir = orphan.dir.path();
    // The watchdog (and any shell it has forked for a moment), once it has started.
    const QList<QByteArray> watchdog{"watch", QFile::encodeName(dir)};
    ASSERT_TRUE(qvtest::eventually([&] { return !processesWith(watchdog).isEmpty(); }));
    ASSERT_TRUE(qvtest::eventually([&] {
        for (const qint64 pid : processesWith(watchdog))
            ::kill(pid_t(pid), SIGKILL);
        return processesWith(watchdog).isEmpty();
    }));
    owner.kill();
    owner.waitForFinished(-1);
    ASSERT_TRUE(serverRuns(dir));

    Server next;
    next.start();
    ASSERT_GT(next.port, 0);
    EXPECT_FALSE(serverRuns(dir));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(orphan.registered(), "");
}

// Another user's run beside root's servers, as a test program of a user who is not root runs:
// in a user namespace of its own, where every file of another user seems to belong to nobody
// (so to nobody's own run, every file of root's seems its own). Its start leaves root's
// servers and entries as they are, takes none of their ports, and starts; its stop gives up
// its own port alone.
TEST(TestServer, AnotherUsersStartInANamespaceLeavesRootsServersAlone)
{
    QV_SKIP_WITHOUT_MARIADB();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a server as another user";
    const uid_t nobody = qvtest::anotherUser();
    Server root;
    root.start();
    ASSERT_GT(root.port, 0);
    const std::string rootsEntry = root.registered();
    ASSERT_EQ(rootsEntry, root.dir.path().toStdString());

    QProcess owner;
    ASSERT_NO_FATAL_FAILURE(startOwner(owner));
    // In a folder of its own, with a copy of the script it may run.
    auto folder = std::make_unique<qvtest::AnotherUsersFolder>();
    ASSERT_TRUE(folder->isValid());
    const QString script = folder->copyOf(Script);
    ASSERT_FALSE(script.isEmpty());
    Server other(std::move(folder));
    other.script = script;
    other.as = asAnotherUser();
    // Offered root's port first.
    other.start({{"QV_TEST_SERVER_OWNER", QString::number(owner.processId())},
                 {"QV_TEST_MARIADB_FIRST_PORT", QString::number(root.port)}});
    ASSERT_GT(other.port, 0);
    EXPECT_NE(other.port, root.port);
    EXPECT_TRUE(serverRuns(other.dir.path()));
    QFile othersEntry(QStringLiteral("/tmp/qv-test-servers/%1/%2").arg(nobody).arg(other.port));
    ASSERT_TRUE(othersEntry.open(QIODevice::ReadOnly));
    EXPECT_EQ(othersEntry.readAll().trimmed().toStdString(), other.dir.path().toStdString());
    EXPECT_EQ(root.registered(), rootsEntry);
    EXPECT_TRUE(serverRuns(root.dir.path()));

    QProcess stop;
    other.run(stop, QStringLiteral("stop"));
    ASSERT_TRUE(stop.waitForFinished(StartFuseMs));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAllStandardError().toStdString();
    EXPECT_FALSE(serverRuns(other.dir.path()));
    EXPECT_FALSE(othersEntry.exists());
    EXPECT_EQ(root.registered(), rootsEntry);
    EXPECT_TRUE(serverRuns(root.dir.path()));
    owner.kill();
    owner.waitForFinished(-1);
}

// A watchdog whose owner is gone ends once it has stopped the server, also where it cannot
// remove the folder: a user's folder in a folder that user may not write (a run's temporary
// folder of root's, to a user who is not root) stays, and is not tried again for good.
TEST(TestServer, AWatchdogThatCannotRemoveItsFolderStopsTheServerAndEnds)
{
    QV_SKIP_WITHOUT_MARIADB();
    QTemporaryDir parent(qvtest::leftoverTemplate(QStringLiteral("not-writable")));
    ASSERT_TRUE(parent.isValid());
    const QString dir = parent.filePath(QStringLiteral("server"));
    ASSERT_TRUE(QDir().mkdir(dir));
    const QString script = qvtest::copyForEveryUser(Script, parent.path());
    ASSERT_FALSE(script.isEmpty());
    const QByteArray parentPath = QFile::encodeName(parent.path());
    const uid_t user = qvtest::anotherUser();
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), user, user), 0);
    ASSERT_EQ(::chmod(parentPath.constData(), 0555), 0);
    const QStringList as = asAnotherUser();
    const auto run = [&](QProcess& p, const QString& command) {
        if (as.isEmpty())
            p.start(script, {command, dir});
        else
            p.start(as.first(), as.mid(1) + QStringList{script, command, dir});
    };
    // The folder the watchdog left goes with the test, and with it its entry in the register
    // of the user who started it (nobody else's start would ever tidy it away).
    const auto removable = qScopeGuard([&] {
        QProcess stop;
        run(stop, QStringLiteral("stop"));
        stop.waitForFinished(-1);
        ::chmod(parentPath.constData(), 0700);
        QDir(dir).removeRecursively();
        if (!QFileInfo::exists(dir))
            QFile::remove(folderEntry(dir, user));
    });

    QProcess owner;
    ASSERT_NO_FATAL_FAILURE(startOwner(owner));
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_TEST_SERVER_OWNER", QString::number(owner.processId()));
    start.setProcessEnvironment(env);
    run(start, QStringLiteral("start"));
    ASSERT_TRUE(start.waitForFinished(-1));
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    const int port = QString::fromLatin1(start.readAllStandardOutput()).trimmed().section(':', 1, 1).toInt();
    ASSERT_GT(port, 0);
    const QList<QByteArray> watchdog{"watch", QFile::encodeName(dir)};
    ASSERT_TRUE(qvtest::eventually([&] { return !processesWith(watchdog).isEmpty(); }));

    owner.kill();
    owner.waitForFinished(-1);
    EXPECT_TRUE(qvtest::eventually([&] { return !serverRuns(dir) && processesWith(watchdog).isEmpty(); }))
        << (serverRuns(dir) ? "the server runs" : "the watchdog runs");
    EXPECT_TRUE(QFileInfo::exists(dir));
    EXPECT_TRUE(QFileInfo::exists(folderEntry(dir, user))) << "the folder left is listed for the user's next start";
    // Its port is given up.
    QFile entry(QStringLiteral("/tmp/qv-test-servers/%1/%2").arg(user).arg(port));
    EXPECT_FALSE(entry.open(QIODevice::ReadOnly) && entry.readAll().trimmed() == QFile::encodeName(dir));
}

} // namespace

namespace {

// The process of `start`'s step that works on the data of `dir`, once it runs: the install
// of its data (`mariadb-install-db` and the server it boots) or the server itself.
bool working(const QString& dir)
{
    return !processesWith({"--datadir=" + QFile::encodeName(dir) + "/data"}).isEmpty();
}

// A start killed with its owner at any step (here while the data is being installed, or
// just after, on a fast machine) leaves no server and no folder, with no further start.
TEST(TestServer, AStartKilledWithItsOwnerLeavesNothing)
{
    QV_SKIP_WITHOUT_MARIADB();
    QProcess owner;
    ASSERT_NO_FATAL_FAILURE(startOwner(owner));
    QTemporaryDir dir;
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_TEST_SERVER_OWNER", QString::number(owner.processId()));
    script.setProcessEnvironment(env);
    script.start(Script, {"start", dir.path()});
    ASSERT_TRUE(qvtest::eventually([&] { return working(dir.path()) || script.state() == QProcess::NotRunning; }));
    script.kill();
    owner.kill();
    script.waitForFinished(-1);
    owner.waitForFinished(-1);
    EXPECT_TRUE(qvtest::eventually([&] { return !working(dir.path()) && !QFileInfo::exists(dir.path()); }));
}

// A server whose folder is deleted under it stops: nothing goes on listening for nobody.
TEST(TestServer, AServerWhoseFolderIsDeletedStops)
{
    QV_SKIP_WITHOUT_MARIADB();
    Server server;
    server.start();
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(serverRuns(server.dir.path()));
    ASSERT_TRUE(QDir(server.dir.path()).removeRecursively());
    EXPECT_TRUE(qvtest::eventually([&] { return !serverRuns(server.dir.path()); }));
}

// Servers start side by side: while one start waits for its server to answer (here a start
// held still at that step, until the other has ended), another completes. The order is the
// test: however long the second start takes, the first is held all the while.
TEST(TestServer, AStartWaitingForItsServerKeepsNoOtherWaiting)
{
    QV_SKIP_WITHOUT_MARIADB();
    QTemporaryDir first;
    QProcess slow;
    slow.start(Script, {"start", first.path()});
    ASSERT_TRUE(slow.waitForStarted(-1));
    const auto goOn = [&] {
        if (slow.processId() > 0)
            ::kill(pid_t(slow.processId()), SIGCONT);
    };
    const auto stopFirst = qScopeGuard([&] {
        goOn();
        slow.waitForFinished(-1);
        QProcess::execute(Script, {"stop", first.path()});
    });
    // The start has run its server and waits for it to answer (however long its install of
    // the data takes on a loaded machine).
    bool ended = false;
    while (!(ended = slow.waitForFinished(0))
           && processesWith({"--init-file=" + QFile::encodeName(first.path()) + "/init.sql"}).isEmpty())
        QThread::msleep(100);
    ASSERT_FALSE(ended) << "the first server answered before its start could be held";
    ASSERT_GT(slow.processId(), 0);
    ASSERT_EQ(::kill(pid_t(slow.processId()), SIGSTOP), 0);

    QProcess other;
    QTemporaryDir otherDir;
    other.start(Script, {"start", otherDir.path()});
    // A start that waited for the held one would never end: the fuse fails the test instead.
    ASSERT_TRUE(other.waitForFinished(StartFuseMs))
        << "the second start has not ended while the first is held; it has said: "
        << other.readAllStandardError().toStdString();
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    EXPECT_TRUE(serverRuns(otherDir.path()));
    QProcess::execute(Script, {"stop", otherDir.path()});

    goOn();
    ASSERT_TRUE(slow.waitForFinished(-1));
    EXPECT_EQ(slow.exitCode(), 0) << slow.readAllStandardError().toStdString();
}

} // namespace

namespace {

// Makes the folders a test program makes: outside a test's own temporary folder (its screen's,
// made at its start, and one where no file may be added, as a test of another user's rights
// makes), a test's own by QTemporaryDir's default name, and a small disk mounted on another;
// tells where the disk is mounted ("disk: " and the folder, or "not mounted: " and why), and lingers
// until it is killed (up to the fuse). Run by the test below.
TEST(TestLeftovers, DISABLED_MakesItsFoldersAndLingers)
{
    QTemporaryDir notWritable(qvtest::leftoverTemplate(QStringLiteral("not-writable")));
    ASSERT_TRUE(notWritable.isValid());
    ASSERT_TRUE(QDir().mkdir(notWritable.filePath(QStringLiteral("server"))));
    const QByteArray path = QFile::encodeName(notWritable.path());
    ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    const qvtest::SmallDisk disk;
    std::printf("disk: %s\n", disk.mounted() ? qPrintable(disk.path()) : ("not mounted: " + disk.whyNotMounted()).c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(qvtest::Fuse);
    ::chmod(path.constData(), 0700);
}

// True where the mount table of any process that can be looked at (those of every mount
// namespace among them) has something mounted on `path`.
bool mountedAnywhere(const QString& path)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile table(QStringLiteral("/proc/%1/mountinfo").arg(pid));
        if (!pid.front().isDigit() || !table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : table.readAll().split('\n'))
            if (line.split(' ').value(4) == QFile::encodeName(path))
                return true;
    }
    return false;
}

// A test program killed half-way leaves its folders, but no mount; the next test program's
// start removes them, also one where no file may be added and the folders of its tests, and
// leaves those of a program that still runs.
TEST(TestLeftovers, WhatAKilledTestProgramLeftIsRemovedAtTheNextStart)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString program = QCoreApplication::applicationFilePath();
    // Started, and lingering once it has made its folders: where its disk is mounted.
    const auto lingering = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        qvtest::endsWithTest(p);
        p.start(program, {"--gtest_also_run_disabled_tests", "--gtest_filter=TestLeftovers.DISABLED_MakesItsFoldersAndLingers"});
        EXPECT_TRUE(p.waitForStarted(-1));
        for (;;) {
            while (!p.canReadLine() && p.state() == QProcess::Running)
                p.waitForReadyRead(-1);
            if (!p.canReadLine())
                return QString();
            const QString line = QString::fromLocal8Bit(p.readLine()).trimmed();
            if (line.startsWith("disk: "))
                return line.mid(6);
        }
    };
    const auto notWritable = [](qint64 pid) {
        return QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("qv-not-writable-%1-*").arg(pid)},
                                                      QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // What the programs make in their temporary folder (but the runtime folder Qt keeps there
    // for the user, without XDG_RUNTIME_DIR).
    const auto tmpEntries = [&] {
        QStringList entries = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        entries.removeIf([](const QString& e) { return e.startsWith(QStringLiteral("runtime-")); });
        return entries;
    };
    QProcess killed;
    QProcess runs;
    const auto ended = qScopeGuard([&] {
        for (QProcess* p : {&killed, &runs}) {
            p->kill();
            p->waitForFinished(-1);
        }
    });
    const QString disk = lingering(killed);
    ASSERT_FALSE(disk.isEmpty()) << killed.readAllStandardError().toStdString();
    if (disk.startsWith("not mounted: ") && qvtest::SmallDisk::required())
        ADD_FAILURE() << "QV_REQUIRE_SMALL_DISK is set but " << disk.toStdString();
    const bool mounted = !disk.startsWith("not mounted: ");
    if (mounted) {
        QFile table(QStringLiteral("/proc/%1/mountinfo").arg(killed.processId()));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        ASSERT_TRUE(table.readAll().contains(" " + QFile::encodeName(disk) + " "));
    }
    const QStringList left = notWritable(killed.processId());
    ASSERT_EQ(left.size(), 1);
    // Its screen's folder, its test's own, its disk's and the one under the disk's overlay.
    const QStringList made = tmpEntries();
    ASSERT_EQ(made.size(), 4) << made.join(", ").toStdString();
    killed.kill();
    killed.waitForFinished(-1);
    ASSERT_TRUE(QFileInfo::exists("/tmp/" + left.first()));
    if (mounted) {
        EXPECT_FALSE(mountedAnywhere(disk)) << disk.toStdString() << " is still mounted";
    }

    ASSERT_FALSE(lingering(runs).isEmpty()) << runs.readAllStandardError().toStdString();
    const qint64 running = runs.processId();
    const auto removed = qScopeGuard([&] {
        for (const QString& folder : notWritable(running)) {
            ::chmod(QFile::encodeName("/tmp/" + folder).constData(), 0700);
            QDir("/tmp/" + folder).removeRecursively();
        }
    });
    ASSERT_EQ(notWritable(running).size(), 1);
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(program, {"--gtest_filter=-*"});
    ASSERT_TRUE(next.waitForFinished(-1));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists("/tmp/" + left.first()));
    for (const QString& folder : made)
        EXPECT_FALSE(tmpEntries().contains(folder)) << folder.toStdString();
    // The folders of the one that still runs stay.
    EXPECT_EQ(notWritable(running).size(), 1);
    EXPECT_EQ(tmpEntries().size(), 4) << tmpEntries().join(", ").toStdString();
    runs.kill();
    runs.waitForFinished(-1);
}

} // namespace
