// The work folder a backup ended part-way left in the temporary folder goes at the next start
// only as a whole, and only while nothing in it is held: a file another process holds (its
// lock, an fcntl lock as lockf and SQLite take, or only open) keeps the folder with every
// file in it, as the running backup's own lock on the folder does.
#include "exchange/filetools.h"
#include "platform/filereplace.h"
#include "platform/snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How another process holds a file; OpenUnreadable: open, in a process this program cannot
// look into as a user who is not root (another user's, or one that may not be looked into).
enum class Hold { Flock, RecordLock, ReadLock, Open, FolderLock, OpenUnreadable };

// A process of its own that holds `path` (a file, or with Hold::FolderLock the folder) until
// it is ended; its id once it holds it.
pid_t heldByAnotherProcess(const QString& path, Hold how)
{
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls a forked child of a program with threads may make.
        const int fd = ::open(name.constData(), how == Hold::FolderLock ? O_RDONLY | O_DIRECTORY : O_RDWR);
        bool held = fd >= 0;
        if (how == Hold::Flock || how == Hold::FolderLock)
            held = held && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (how == Hold::RecordLock || how == Hold::ReadLock) {
            struct flock lock{};
            lock.l_type = how == Hold::RecordLock ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            held = held && ::fcntl(fd, F_SETLK, &lock) == 0;
        }
        if (how == Hold::OpenUnreadable) {
            // The superuser gives it to another user ("nobody"); any user makes it a process
            // that may not be looked into, as the system makes another user's.
            if (::geteuid() == 0)
                held = held && ::setgid(65534) == 0 && ::setuid(65534) == 0;
            held = held && ::prctl(PR_SET_DUMPABLE, 0) == 0;
        }
        // It ends with the test program, however that ends (set after its user changed, which
        // clears it).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const char answer = held ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool held = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (pid > 0 && !held) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void letGo(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// For as long as it lives, the calling thread has the rights of a user who is not root: none
// of the superuser's rights to read any file or look into any process is in effect (nor, in a
// test program's namespace, the right to trace the namespace's processes).
class AsAUserWhoIsNotRoot {
public:
    AsAUserWhoIsNotRoot()
    {
        m_got = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct fewer[2] = {m_saved[0], m_saved[1]};
        for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_SYS_PTRACE})
            fewer[right / 32].effective &= ~(1u << (right % 32));
        m_got = m_got && ::syscall(SYS_capset, &m_header, fewer) == 0;
    }
    ~AsAUserWhoIsNotRoot()
    {
        if (m_got)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    AsAUserWhoIsNotRoot(const AsAUserWhoIsNotRoot&) = delete;
    AsAUserWhoIsNotRoot& operator=(const AsAUserWhoIsNotRoot&) = delete;
    bool ok() const { return m_got; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_got = false;
};

// Whether this thread can tell which files the process `pid` holds open (read where one of
// its open files leads).
bool canLookInto(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* fds = ::opendir(folder.c_str());
    bool read = false;
    while (fds && !read) {
        const dirent* f = ::readdir(fds);
        if (!f)
            break;
        char target[4096];
        read = f->d_name[0] != '.' && ::readlink((folder + f->d_name).c_str(), target, sizeof target) > 0;
    }
    if (fds)
        ::closedir(fds);
    return read;
}

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

TEST(BackupLeftovers, AWorkFolderStaysWholeWhileAnythingInItIsHeldAndGoesOnceLetGo)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString media = temp.filePath("media");
    QDir().mkpath(media);
    const QString archive = media + "/QV.zip";
    const struct {
        const char* holder;
        QString held;      // in the work folder; empty: the folder itself
        Hold how;
    } rows[] = {
        {"nothing", QString(), Hold::Open},
        {"another process's lock (flock) on the copy of the data file", "QVData.dat", Hold::Flock},
        {"a record lock (lockf) on the copy", "QVData.dat", Hold::RecordLock},
        {"a read lock on the copy's temporary", "QVData.dat.~qv-Ab12Cd", Hold::ReadLock},
        {"the note open in another process", "archive", Hold::Open},
        {"the folder's own lock (a backup still running)", QString(), Hold::FolderLock},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.holder);
        // A backup killed as it wrote its archive: its work folder, unlocked, with the copy of
        // the data file, the copy's temporary and the note of the archive, and the archive's
        // temporary beside the archive.
        QString work;
        const int fd = qv::openLockedTemporaryFolder(temp.filePath("QuorviaBackup"), work);
        ASSERT_GE(fd, 0);
        ::close(fd);
        for (const char* name : {"QVData.dat", "QVData.dat.~qv-Ab12Cd"}) {
            QFile f(work + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("Ångström & Søn's") > 0);
        }
        QFile note(work + "/archive");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly) && note.write(QFile::encodeName(archive)) > 0);
        note.close();
        QString part;
        const int partFd = qv::openLockedTemporary(archive, O_WRONLY, 0600, part);
        ASSERT_GE(partFd, 0);
        ::close(partFd);
        const QStringList inside = entries(work);

        const bool holding = !row.held.isEmpty() || row.how == Hold::FolderLock;
        const pid_t holder = holding ? heldByAnotherProcess(row.held.isEmpty() ? work : work + "/" + row.held, row.how) : 0;
        ASSERT_GE(holder, 0);
        qv::RemoveAbandonedBackups();
        if (holding) {
            EXPECT_EQ(entries(work), inside) << "the folder stays whole";
            EXPECT_TRUE(QFileInfo::exists(part)) << "and so does its archive's temporary";
            letGo(holder);
            qv::RemoveAbandonedBackups();
        }
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_FALSE(QFileInfo::exists(part));
    }
    // A folder of the same name that holds a folder or a link is none of the program's: it stays.
    for (const char* odd : {"folder", "link"}) {
        SCOPED_TRACE(odd);
        QString work;
        const int fd = qv::openLockedTemporaryFolder(temp.filePath("QuorviaBackup"), work);
        ASSERT_GE(fd, 0);
        ::close(fd);
        QFile copy(work + "/QVData.dat");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.close();
        if (std::string(odd) == "folder")
            QDir().mkpath(work + "/QVData");
        else
            QFile::link(media, work + "/media");
        const QStringList inside = entries(work);
        qv::RemoveAbandonedBackups();
        EXPECT_EQ(entries(work), inside);
        EXPECT_TRUE(QFileInfo::exists(media));
        QDir(work).removeRecursively();
    }
    qunsetenv("TMPDIR");
}

// Run by a user who is not root, the look for a program that holds a leftover open meets
// processes whose open files that user may not read: another user's (one given the file by a
// program of the user's, or the superuser's), or one of the user's own that may not be looked
// into. Such a holder keeps what it holds, as any other does, on every road that clears what a
// killed writer left: a backup's work folder, a copy's temporary and its journal, a
// replacement's temporary. Once let go, each goes.
TEST(BackupLeftovers, AHolderThisUserCannotLookIntoKeepsWhatItHolds)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString data = temp.filePath("QVData.ofl");
    const struct {
        const char* road;
        std::function<QString()> leave;   // what a killed writer left, and the file held in it
        std::function<void()> clear;
    } roads[] = {
        {"a backup's work folder, its copy of the data file",
         [&] {
             QString work;
             const int fd = qv::openLockedTemporaryFolder(temp.filePath("QuorviaBackup"), work);
             ::close(fd);
             QFile copy(work + "/QVData.dat");
             EXPECT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write("SQLite format 3") > 0);
             return copy.fileName();
         },
         [] { qv::RemoveAbandonedBackups(); }},
        {"a copy's temporary",
         [&] {
             QString part;
             ::close(qv::openLockedTemporary(data, O_WRONLY, 0600, part));
             return part;
         },
         [&] { vb::RemoveAbandonedCopies(data); }},
        {"a copy's journal",
         [&] {
             QString part;
             ::close(qv::openLockedTemporary(data, O_WRONLY, 0600, part));
             QFile journal(part + "-journal");
             EXPECT_TRUE(journal.open(QIODevice::WriteOnly) && journal.write("journal") > 0);
             return journal.fileName();
         },
         [&] { vb::RemoveAbandonedCopies(data); }},
        {"a replacement's temporary",
         [&] {
             QString part;
             ::close(qv::openLockedTemporary(temp.filePath("QVconfig.ini"), O_WRONLY, 0600, part));
             return part;
         },
         [&] { qv::RemoveAbandonedTemporaries(temp.filePath("QVconfig.ini")); }},
    };
    const QStringList before = entries(temp.path());
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const QString held = road.leave();
        const pid_t holder = heldByAnotherProcess(held, Hold::OpenUnreadable);
        ASSERT_GT(holder, 0);
        {
            AsAUserWhoIsNotRoot user;
            ASSERT_TRUE(user.ok());
            ASSERT_FALSE(canLookInto(holder)) << "the holder can be looked into";
            road.clear();
        }
        EXPECT_TRUE(QFileInfo::exists(held)) << "removed: " << entries(temp.path()).join(' ').toStdString();
        letGo(holder);
        {
            AsAUserWhoIsNotRoot user;
            road.clear();
        }
        EXPECT_EQ(entries(temp.path()), before);
    }
    qunsetenv("TMPDIR");
}

} // namespace
