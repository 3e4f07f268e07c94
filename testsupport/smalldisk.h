#pragma once
// A small disk for the tests of what the program does when a disk is full: a tmpfs of its
// own (or one under an overlay, which the program takes for a fixed disk) mounted on a
// temporary folder, or on a folder the test names (what it held is hidden until the disk
// goes), filled to its last block on request. Mounting needs the superuser, or a mount
// namespace of the test program's own, which the test main makes for a user who is not the
// superuser (see testmain.cpp); where mounting is not allowed the test is skipped with the
// reason, or fails when "QV_REQUIRE_SMALL_DISK" is 1 (as the test command sets it), so a run
// that cannot mount never passes without its full-disk tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qvtest {

// Every right this process is permitted, in effect while it lives: the superuser's are always
// in effect; a test program in a namespace of its own (testmain.cpp) mounts an overlay with
// them, which then works with them for the disk's lifetime, as for the superuser.
class MountingRights {
public:
    MountingRights()
    {
        m_got = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_got)
            return;
        __user_cap_data_struct all[2] = {m_saved[0], m_saved[1]};
        for (auto& d : all)
            d.effective = d.permitted;
        ::syscall(SYS_capset, &m_header, all);
    }
    ~MountingRights()
    {
        if (m_got)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    MountingRights(const MountingRights&) = delete;
    MountingRights& operator=(const MountingRights&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_got = false;
};

class SmallDisk {
public:
    // A tmpfs, or an overlay whose changes go to a tmpfs: a disk that the program takes for a
    // fixed one (it refuses to save to a RAM drive), full when its tmpfs is.
    enum class Kind { Tmpfs, Fixed };

    explicit SmallDisk(int kilobytes = 2048, const QString& mountOn = QString(), Kind kind = Kind::Tmpfs)
        : m_path(mountOn.isEmpty() ? m_dir.path() : mountOn)
    {
        if (!m_dir.isValid() || !m_layers.isValid()) {
            m_whyNot = "the disk's temporary folder cannot be made";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        const QString tmpfs = kind == Kind::Fixed ? m_layers.path() : m_path;
        if (::mount("tmpfs", QFile::encodeName(tmpfs).constData(), "tmpfs", 0, options.constData()) != 0) {
            m_whyNot = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        if (kind == Kind::Fixed) {
            m_layersMounted = true;
            const QDir layers(m_layers.path());
            const QByteArray overlay = "lowerdir=" + QFile::encodeName(layers.filePath("lower")) + ",upperdir="
                + QFile::encodeName(layers.filePath("upper")) + ",workdir=" + QFile::encodeName(layers.filePath("work"));
            const MountingRights rights;
            if (!layers.mkpath("lower") || !layers.mkpath("upper") || !layers.mkpath("work")
                || ::mount("overlay", QFile::encodeName(m_path).constData(), "overlay", 0, overlay.constData()) != 0) {
                m_whyNot = std::string("an overlay cannot be mounted here: ") + std::strerror(errno);
                return;
            }
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (m_layersMounted)
            ::umount2(QFile::encodeName(m_layers.path()).constData(), MNT_DETACH);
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
    QTemporaryDir m_layers;   // the overlay's tmpfs
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    bool m_layersMounted = false;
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
