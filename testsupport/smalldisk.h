#pragma once
// A small disk for the tests of what the program does when a disk is full: a tmpfs of its
// own (or a small ext2 disk) mounted on a temporary folder, or on a folder the test names (what it held is hidden
// until the disk goes), filled to its last block on request. The tests run as the
// superuser; where mounting is not allowed the test is skipped with the reason, or fails when
// "QV_REQUIRE_SMALL_DISK" is 1 (as the test command sets it), so a run that cannot mount never
// passes without its full-disk tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qvtest {

class SmallDisk {
public:
    // A tmpfs, or an ext2 file system in an image file on a loop device: a disk that the
    // program takes for a fixed one (it refuses to save to a RAM drive).
    enum class Kind { Tmpfs, Fixed };

    explicit SmallDisk(int kilobytes = 2048, const QString& mountOn = QString(), Kind kind = Kind::Tmpfs)
        : m_path(mountOn.isEmpty() ? m_dir.path() : mountOn)
    {
        if (!m_dir.isValid()) {
            m_whyNot = "the disk's temporary folder cannot be made";
            return;
        }
        if (kind == Kind::Fixed) {
            const QString image = m_imageDir.filePath(QStringLiteral("disk.img"));
            QFile file(image);
            m_mounted = m_imageDir.isValid() && file.open(QIODevice::WriteOnly) && file.resize(qint64(kilobytes) * 1024)
                && QProcess::execute(QStringLiteral("mkfs.ext2"), {"-q", "-F", "-m", "0", image}) == 0
                && QProcess::execute(QStringLiteral("mount"), {"-o", "loop", image, m_path}) == 0;
            if (!m_mounted)
                m_whyNot = "an ext2 image cannot be mounted on a loop device here (mkfs.ext2 and mount -o loop)";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_whyNot = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False where this process may not mount: the caller skips its test (see below).
    bool mounted() const { return m_mounted; }
    // Why the disk is not mounted.
    const std::string& whyNotMounted() const { return m_whyNot; }
    // True when the run requires the small disks ("QV_REQUIRE_SMALL_DISK" is 1).
    static bool required() { return qEnvironmentVariable("QV_REQUIRE_SMALL_DISK") == QLatin1String("1"); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

    // Takes every free block of the disk, until a write meets ENOSPC.
    void fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        char one = 'f';
        while (::write(fd, &one, 1) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    // Gives the blocks back.
    void release() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_imageDir;
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    std::string m_whyNot;
};

} // namespace qvtest

// Skips the test where the disk cannot be mounted, or fails it where the run requires it.
#define QV_SKIP_WITHOUT_SMALL_DISK(disk)                                                   \
    if ((disk).mounted()) {                                                                \
    } else if (qvtest::SmallDisk::required())                                              \
        FAIL() << "QV_REQUIRE_SMALL_DISK is set but " << (disk).whyNotMounted();            \
    else                                                                                   \
        GTEST_SKIP() << (disk).whyNotMounted()
