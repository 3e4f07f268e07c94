/*
 * Names temporary folders after the process that made them, and deletes those whose process is
 * gone. The sweep checks name, process, type and owner before it changes permissions or deletes
 * anything. Its name pattern must agree with the template and the program name built here.
 */
#include "leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest {

namespace {

// The sweep matches only these kinds; folders of a kind not listed here stay behind.
const QStringList kinds{QStringLiteral("another-user"), QStringLiteral("not-writable"), QStringLiteral("screen")};

// Signal 0 only probes the process. EPERM means it exists under another user, so only ESRCH counts
// as ended. Zero and negative numbers are refused because kill takes them as process groups.
bool ended(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Makes every folder under `path` (and `path`) one its owner may write and enter, as far
// as this user may.
void makeRemovable(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0700);
    // Links are left out because chmod follows them and would change folders outside this tree.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0700);
}

} // namespace

void numberTheProgramName()
{
    // Call it once: a second number in the name would no longer fit the sweep's pattern.
    QCoreApplication::setApplicationName(QStringLiteral("%1-%2").arg(QCoreApplication::applicationName()).arg(qint64(::getpid())));
}

QString leftoverTemplate(const QString& kind, const QString& folder)
{
    return QStringLiteral("%1/qv-%2-%3-XXXXXX").arg(folder, kind).arg(qint64(::getpid()));
}

void sweepLeftovers()
{
    // "qv-<kind>-<pid>-XXXXXX", or a test program's "<name>_tests-<pid>-XXXXXX".
    static const QRegularExpression name(
        QStringLiteral("^(?:qv-(?:%1)|\\w+_tests)-(\\d+)-[^/]{6}$").arg(kinds.join(QLatin1Char('|'))));
    QStringList folders{QStringLiteral("/tmp")};
    // Canonical paths are compared so that a temporary folder linked to /tmp is not swept twice.
    if (QDir(QDir::tempPath()).canonicalPath() != QDir(QStringLiteral("/tmp")).canonicalPath())
        folders << QDir::tempPath();
    for (const QString& folder : folders) {
        const QStringList entries =
            QDir(folder).entryList(QStringList{QStringLiteral("qv-*"), QStringLiteral("*_tests-*")},
                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& entry : entries) {
            // For example, "qv-screen-4321-aB3dE9" captures 4321.
            const QRegularExpressionMatch m = name.match(entry);
            if (!m.hasMatch() || !ended(m.captured(1).toLongLong()))
                continue;
            const QString path = folder + QLatin1Char('/') + entry;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            // Another user's folder is theirs to remove, unless this is the superuser.
            if (::geteuid() != 0 && st.st_uid != ::geteuid())
                continue;
            makeRemovable(path);
            QDir(path).removeRecursively();
        }
    }
}

} // namespace qvtest
