/*
 * Drives a test server through a script that is given a command and the folder of this object; the
 * folder carries all state between calls, such as the process number that kill() reads. Failures
 * of the script are added to the running test instead of being thrown. The wait hook sits in the
 * chain of server wait observers and can call restart() from inside a wait.
 */
#include "ownserver.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace qvtest {

namespace {

const QString Script = QStringLiteral(QV_SOURCE_DIR "/scripts/mariadb-test-server");

// Runs the script on the folder; its error output when it fails.
bool run(const QString& command, const QString& dir, QString* out = nullptr)
{
    QProcess p;
    p.start(Script, {command, dir});
    // A start waits for the server as long as the script does.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "mariadb-test-server " << command.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

OwnServer::~OwnServer()
{
    // Run directly and not through run(), so a failing stop here adds no failure to the test.
    if (m_started)
        QProcess::execute(Script, {QStringLiteral("stop"), m_dir.path()});
}

std::optional<MariaDbServer> OwnServer::start()
{
    QString spec;
    // Set before the script runs, so that a start that fails half way is still stopped by the
    // destructor.
    m_started = true;
    if (!run(QStringLiteral("start"), m_dir.path(), &spec))
        return std::nullopt;
    const QStringList parts = spec.split(u':');
    if (parts.size() < 4) {
        ADD_FAILURE() << "mariadb-test-server start printed " << spec.toStdString();
        return std::nullopt;
    }
    // The last field takes everything after the third colon: "h:3307:u:a:b" gives h, 3307, u and
    // "a:b".
    return MariaDbServer{parts[0], parts[1].toInt(), parts[2], parts.mid(3).join(u':')};
}

void OwnServer::stop()
{
    run(QStringLiteral("stop"), m_dir.path());
}

void OwnServer::kill()
{
    QFile pidFile(m_dir.filePath(QStringLiteral("mysqld.pid")));
    bool ok = false;
    // ok stays false when the file cannot be opened or holds no number, so no signal is sent to
    // process 0, which would mean the whole process group.
    const pid_t pid = pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toLong(&ok)) : 0;
    if (!ok || pid <= 0) {
        ADD_FAILURE() << "no process number of the test server in " << pidFile.fileName().toStdString();
        return;
    }
    ::kill(pid, SIGKILL);
    // Gone once the process number no longer answers (a zombie is the script's to reap).
    for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i) {
        // A zombie still answers signal 0, so its state letter ends the wait too.
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains(") Z "))
            break;
        QThread::msleep(100);
    }
}

void OwnServer::restart()
{
    run(QStringLiteral("restart"), m_dir.path());
}

ServerWaitHook::ServerWaitHook(OwnServer* bringBack)
    : m_bringBack(bringBack), m_previous(adodb::serverWaitObserver())
{
    adodb::setServerWaitObserver(this);
}

// Puts back the observer found at construction, so nested hooks must go in the reverse order of
// their making.
ServerWaitHook::~ServerWaitHook()
{
    adodb::setServerWaitObserver(m_previous);
}

void ServerWaitHook::waitingForServer(std::chrono::milliseconds waited)
{
    if (m_previous)
        m_previous->waitingForServer(waited);
    // Counted before the restart, which blocks until the script ends; later calls are only counted
    // and passed on.
    if (++m_calls == 1 && m_bringBack)
        m_bringBack->restart();
}

} // namespace qvtest
