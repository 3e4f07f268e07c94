/*
 * Independent helpers that read the test server's address from the environment, poll for
 * conditions, and use Linux's prctl and /proc for child processes and open files.
 */
#include "testenv.h"

#include "datamodel/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>
#include <thread>

namespace qvtest {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds pause)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        // One last look, so that a condition met during the final pause still counts.
        if (waited.elapsed() > std::chrono::milliseconds(Fuse).count())
            return done();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

void endsWithTest(QProcess& program)
{
    // Runs in the child between fork and exec; the death signal set there survives the exec.
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

std::optional<MariaDbServer> mariaDbServer()
{
    const QString spec = qEnvironmentVariable("QV_TEST_MARIADB");
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return std::nullopt;
    MariaDbServer s;
    s.host = parts[0];
    s.port = parts[1].toInt();
    s.user = parts[2];
    // A password may hold colons: "db:3306:me:a:b" gives "a:b", and "db:3306:me" gives an empty
    // one.
    s.password = parts.mid(3).join(QLatin1Char(':'));
    return s;
}

bool mariaDbRequired()
{
    return qEnvironmentVariable("QV_REQUIRE_MARIADB") == QLatin1String("1");
}

QString createDatabaseStatement(const QString& name)
{
    // A backtick in the name is doubled to stay inside the quotes: a`b becomes `a``b`.
    return QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2 COLLATE %3")
        .arg(QString(name).replace(QLatin1Char('`'), QLatin1String("``")), QLatin1String(qvdm::ServerCharset),
             QLatin1String(qvdm::ServerCollation));
}

bool holdsFileOpen(const QString& path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System also lists links whose target is gone, as a deleted file's is.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString open = QFile::symLinkTarget(fds.filePath(fd));
        if (open == target || open == target + QStringLiteral(" (deleted)"))
            return true;
    }
    return false;
}

} // namespace qvtest
