#pragma once
// What a test runs as another user beside this program's: the superuser runs it as "nobody";
// another user runs it as itself. That user may be kept out of every folder of this run: the
// checkout and the build may lie in root's home or in a folder `mktemp -d` made, and the
// run's temporary folder may be one of root's. So what that user runs is a copy it may read
// and run, in a folder of that user's own in the shared temporary folder, which that user may
// remove (a watchdog of that user's removes its folder when its owner ends), and which goes
// with the test (or, when the test program was killed, with the next one's start).

#include "testsupport/leftovers.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace qvtest {

// The user a test runs programs as beside this program: nobody for the superuser, else
// this program's own user.
inline uid_t anotherUser()
{
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}

// A copy of `file` in `folder` that every user may read and run; empty when it cannot be
// made.
inline QString copyForEveryUser(const QString& file, const QString& folder)
{
    const QString copy = folder + QLatin1Char('/') + file.section(QLatin1Char('/'), -1);
    if (!QFile::copy(file, copy))
        return QString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return copy;
}

// A folder of anotherUser()'s own in the shared temporary folder, removed with this.
class AnotherUsersFolder : public QTemporaryDir {
public:
    AnotherUsersFolder() : QTemporaryDir(leftoverTemplate(QStringLiteral("another-user")))
    {
        m_valid = QTemporaryDir::isValid()
                  && (::geteuid() != 0 || ::chown(QFile::encodeName(path()).constData(), anotherUser(), anotherUser()) == 0);
    }
    bool isValid() const { return m_valid; }
    // A copy of `program` here that the user may run; empty when it cannot be made.
    QString copyOf(const QString& program) const { return copyForEveryUser(program, path()); }

private:
    bool m_valid = false;
};

} // namespace qvtest
