#include "filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

const QLatin1String Marker(".~qv-");
constexpr int RandomLength = 6;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Renames `from` to `to` only where no file bears the name `to`: 0, or the error (EEXIST where
// one does). A file system that cannot rename so gets a link, which is made only where the
// name is free, and the old name is taken away after it.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

std::function<void(const QString&, const QString&)>& heldMoveObserver()
{
    static std::function<void(const QString&, const QString&)> observer;
    return observer;
}

// moveHeldAlone for the file or folder open on `fd`, held alone as long as `alone` holds.
HeldMove moveWhileAlone(int fd, const QByteArray& from, const QByteArray& to, const std::function<bool()>& alone,
                        int* error)
{
    const auto notMoved = [error](int e) {
        if (error)
            *error = e;
        return HeldMove::NotMoved;
    };
    struct stat mine{}, there{};
    if (::fstat(fd, &mine) != 0)
        return notMoved(errno);
    if (::lstat(from.constData(), &there) != 0 || !sameFile(mine, there))
        return notMoved(ESTALE);   // the name is no longer this file's
    const int renamed = renameNoReplace(from, to);
    if (renamed != 0)
        return notMoved(renamed);
    if (heldMoveObserver())
        heldMoveObserver()(QFile::decodeName(from), QFile::decodeName(to));
    // Asked only now, once no open can find the file by its old name: an open that found it
    // before either waits on the lease already, and is seen, or lands in the file as it is now
    // named. (The file moved must be the one held: another put in its place meanwhile goes back.)
    if (::lstat(to.constData(), &there) == 0 && sameFile(mine, there) && alone())
        return HeldMove::Moved;
    return renameNoReplace(to, from) == 0 ? HeldMove::MovedBack : HeldMove::LeftMoved;
}

// Removes the file or folder `path`, open on `fd` and held alone while `alone` holds: moved to
// a name of its own beside it first (moveWhileAlone), then removed by `removeAt` under that
// name. True when it was removed.
bool removeWhileAlone(int fd, const QByteArray& path, const std::function<bool()>& alone,
                      const std::function<bool(const QByteArray& aside)>& removeAt)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = QFile::encodeName(newTemporaryName(QFile::decodeName(path)));
        int error = 0;
        switch (moveWhileAlone(fd, path, aside, alone, &error)) {
        case HeldMove::Moved:
            if (removeAt(aside))
                return true;
            renameNoReplace(aside, path);   // what could not be removed keeps its own name
            return false;
        case HeldMove::NotMoved:
            if (error == EEXIST)
                continue;   // that name is taken: another
            return false;
        case HeldMove::MovedBack:
        case HeldMove::LeftMoved:
            return false;
        }
    }
    return false;
}

} // namespace

QString newTemporaryName(const QString& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = target + Marker;
    for (int i = 0; i < RandomLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return name;
}

bool isTemporaryOf(const QString& targetName, const QString& name)
{
    static const QRegularExpression random(QStringLiteral("^[A-Za-z0-9]{%1}$").arg(RandomLength));
    const qsizetype prefix = targetName.size() + Marker.size();
    return name.size() == prefix + RandomLength && name.startsWith(targetName)
        && QStringView(name).mid(targetName.size()).startsWith(Marker) && random.match(name.mid(prefix)).hasMatch();
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

namespace {

// Makes a temporary of `target` and locks it: `make` makes the file or folder of the name
// it is given, new, and returns its descriptor (-1 with errno set when it cannot).
int makeLockedTemporary(const QString& target, const std::function<int(const QByteArray& name)>& make, QString& path)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = newTemporaryName(QFileInfo(target).absoluteFilePath());
        const QByteArray bytes = QFile::encodeName(name);
        const int fd = make(bytes);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // A clean-up that found the temporary between its making and the lock (unlocked)
        // may have removed it: then the path holds another, or none, and another name is
        // made.
        struct stat mine{}, there{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(bytes.constData(), &there) == 0
            && sameFile(mine, there)) {
            path = name;
            return fd;
        }
        ::close(fd);
        error = EEXIST;
    }
    errno = error;
    return -1;
}

} // namespace

int openLockedTemporary(const QString& target, int flags, mode_t mode, QString& path)
{
    return makeLockedTemporary(
        target, [&](const QByteArray& name) { return ::open(name.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode); },
        path);
}

int openLockedTemporaryFolder(const QString& target, QString& path)
{
    return makeLockedTemporary(
        target,
        [](const QByteArray& name) {
            if (::mkdir(name.constData(), 0700) != 0)
                return -1;
            const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::rmdir(name.constData());
                errno = error;
            }
            return fd;
        },
        path);
}

int openReplacementTemporary(const QString& target, int flags, QString& path)
{
    // Private while it is written when it replaces a file (which gives it its own
    // permissions at the end: keepPermissions); a new file takes the umask's.
    return openLockedTemporary(target, flags, QFileInfo::exists(target) ? 0600 : 0666, path);
}

namespace {

// A replaced file keeps its permissions: the finished temporary `fd` takes those of
// `target` when there is one. The error, or 0.
int keepPermissions(const QByteArray& target, int fd)
{
    struct stat old{};
    if (::stat(target.constData(), &old) != 0)
        return 0;   // a new file: the umask's, given when it was made
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// True when a process holds an fcntl lock (a POSIX record lock, lockf, or an open file
// description's lock) on any part of the open file: SQLite locks its files so, and flock
// does not see those locks. An open-file-description query also sees this process's own
// record locks; where the system has none, the record-lock query is asked.
bool recordLocked(int fd)
{
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;   // the whole file, and beyond its end
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) != 0)
            return true;   // not known: taken as held
    }
    return probe.l_type != F_UNLCK;
}

// A work folder of the program's own (`fd`, open on `path`, which `st` describes) that a
// writer ended part-way left: removed with what it holds when it is this user's, no program
// holds its lock (a writer at work holds it), and it holds plain files only, each of them
// held by no program (locked, or open) as RemoveIfAbandoned asks of a file. Every file is
// held locked and leased from its look until the folder is gone, so none is taken up
// meanwhile. (A folder open in another program holds none of the user's data: its files do.)
bool removeFolderIfAbandoned(const QByteArray& path, int fd, const struct stat& st,
                             const std::function<bool(int fd)>& ours)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || st.st_uid != ::geteuid() || (ours && !ours(fd)))
        return false;
    const int listFd = ::dup(fd);
    DIR* folder = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!folder) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    struct Entry {
        QByteArray name;
        int fd;
    };
    QList<Entry> entries;
    bool abandoned = true;
    while (abandoned) {
        const dirent* e = ::readdir(folder);
        if (!e)
            break;
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat named{}, held{};
        const int entryFd = ::openat(fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (entryFd >= 0)
            entries << Entry{name, entryFd};
        abandoned = entryFd >= 0 && ::fstatat(fd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(named.st_mode) && ::flock(entryFd, LOCK_EX | LOCK_NB) == 0 && ::fstat(entryFd, &held) == 0
            && sameFile(named, held) && held.st_uid == ::geteuid() && !recordLocked(entryFd) && noOtherHoldsOpen(entryFd);
    }
    ::closedir(folder);
    // The folder is taken from its name first, and only then are its files asked again: a file
    // in it that a program began to open meanwhile keeps the folder whole, under its name.
    const bool removed = abandoned
        && removeWhileAlone(
            fd, path,
            [&entries] {
                for (const Entry& e : entries)
                    if (!stillHeldAlone(e.fd))
                        return false;
                return true;
            },
            [&](const QByteArray& aside) {
                bool all = true;
                for (const Entry& e : entries)
                    all = all && ::unlinkat(fd, e.name.constData(), 0) == 0;
                return all && ::rmdir(aside.constData()) == 0;
            });
    for (const Entry& e : entries)
        ::close(e.fd);
    return removed;
}

} // namespace

bool noOtherHoldsOpen(int fd)
{
    return ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

bool stillHeldAlone(int fd)
{
    // While a program's open waits on it, or once the system has ended it, the lease is told as
    // what the opener needs (a read lease, or none).
    return ::fcntl(fd, F_GETLEASE) == F_WRLCK;
}

int renameWhereFree(const QString& from, const QString& to)
{
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

void setHeldMoveObserver(std::function<void(const QString& from, const QString& to)> observer)
{
    heldMoveObserver() = std::move(observer);
}

HeldMove moveHeldAlone(int fd, const QString& from, const QString& to, int* error)
{
    return moveWhileAlone(fd, QFile::encodeName(from), QFile::encodeName(to), [fd] { return stillHeldAlone(fd); }, error);
}

bool RemoveIfAbandoned(const QString& path, const std::function<bool(int fd)>& ours)
{
    const QByteArray bytes = QFile::encodeName(path);
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A work folder: left while anything in it is held, as a file is.
    if (struct stat folder{}; ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode)) {
        const bool removed = removeFolderIfAbandoned(bytes, fd, folder, ours);
        ::close(fd);
        return removed;
    }
    // A writer that is alive holds its lock (flock, or an fcntl lock as SQLite takes) or
    // has the file open: its file is left alone.
    struct stat mine{};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode)
        && mine.st_uid == ::geteuid() && !recordLocked(fd) && noOtherHoldsOpen(fd) && (!ours || ours(fd))
        && removeWhileAlone(
            fd, bytes, [fd] { return stillHeldAlone(fd); },
            [](const QByteArray& aside) { return ::unlink(aside.constData()) == 0; });
    ::close(fd);
    return removed;
}

QStringList RemoveAbandonedTemporaries(const QString& target, const std::function<bool(int fd)>& ours)
{
    QStringList removed;
    const QFileInfo to(target);
    const QDir folder = to.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryOf(to.fileName(), name))
            continue;
        const QString part = folder.filePath(name);
        if (RemoveIfAbandoned(part, ours))
            removed << part;
    }
    return removed;
}

FileReplacement::FileReplacement(const QString& target)
    : m_target(QFile::encodeName(target))
{
    RemoveAbandonedTemporaries(target);
    QString part;
    m_fd = openReplacementTemporary(target, O_WRONLY, part);
    if (m_fd < 0) {
        m_error = errno ? errno : EEXIST;
        return;
    }
    m_part = QFile::encodeName(part);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_part.isEmpty())
        ::unlink(m_part.constData());
    m_part.clear();
}

int writeAllTo(int fd, const QByteArray& data)
{
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno;
        at += n;
        left -= n;
    }
    return 0;
}

bool FileReplacement::write(const QByteArray& data)
{
    if (!m_error)
        m_error = writeAllTo(m_fd, data);
    return !m_error;
}

qint64 FileReplacement::seek(qint64 offset, int whence)
{
    if (m_error)
        return -1;
    const off_t at = ::lseek(m_fd, off_t(offset), whence);
    if (at < 0) {
        m_error = errno;
        return -1;
    }
    return qint64(at);
}

int FileReplacement::commit()
{
    if (!m_error && m_fd < 0)
        m_error = EBADF;
    if (!m_error)
        m_error = keepPermissions(m_target, m_fd);
    if (!m_error && ::fsync(m_fd) != 0)
        m_error = errno;
    // The lock stays until the rename is done (a duplicate shares it), so no clean-up takes
    // the finished temporary for an abandoned one while its own close is checked.
    const int held = m_fd >= 0 ? ::dup(m_fd) : -1;
    if (m_fd >= 0 && ::close(m_fd) != 0 && !m_error)
        m_error = errno;
    m_fd = -1;
    if (!m_error && ::rename(m_part.constData(), m_target.constData()) != 0)
        m_error = errno;
    if (!m_error)
        m_part.clear();   // it is the target now
    discard();
    if (held >= 0)
        ::close(held);
    return m_error;
}

int replaceWithFinished(const QString& part, const QString& target)
{
    const QByteArray partPath = QFile::encodeName(part);
    const QByteArray targetPath = QFile::encodeName(target);
    int error = 0;
    const int fd = ::open(partPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    else
        error = keepPermissions(targetPath, fd);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(partPath.constData(), targetPath.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(partPath.constData());
    return error;
}

int replaceFileWhole(const QString& file, const QByteArray& data)
{
    FileReplacement replacement(file);
    replacement.write(data);
    return replacement.commit();
}

} // namespace qv
