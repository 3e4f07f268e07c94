#include "filereplace.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

FileReplacement::FileReplacement(const QString& target)
    : m_target(QFile::encodeName(target))
{
    struct stat old{};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_part = m_target + '.';
        for (int i = 0; i < 6; ++i)
            m_part += letters[QRandomGenerator::global()->bounded(62)];
        // A new file takes the umask's permissions, a replaced one keeps its own.
        m_fd = ::open(m_part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_error = errno ? errno : EEXIST;
        m_part.clear();
        return;
    }
    if (exists && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        m_error = errno;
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

int FileReplacement::commit()
{
    if (!m_error && m_fd < 0)
        m_error = EBADF;
    if (!m_error && ::fsync(m_fd) != 0)
        m_error = errno;
    if (m_fd >= 0 && ::close(m_fd) != 0 && !m_error)
        m_error = errno;
    m_fd = -1;
    if (!m_error && ::rename(m_part.constData(), m_target.constData()) != 0)
        m_error = errno;
    if (!m_error)
        m_part.clear();   // it is the target now
    discard();
    return m_error;
}

int replaceWithFinished(const QString& part, const QString& target)
{
    const QByteArray partPath = QFile::encodeName(part);
    int error = 0;
    const int fd = ::open(partPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    else if (::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(partPath.constData(), QFile::encodeName(target).constData()) != 0)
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
