// The work folder a backup ended part-way left in the temporary folder goes at the next start
// only as a whole, and only while nothing in it is held: a file another process holds (its
// lock, an fcntl lock as lockf and SQLite take, or only open) keeps the folder with every
// file in it, as the running backup's own lock on the folder does.
#include "exchange/filetools.h"
#include "platform/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Hold { Flock, RecordLock, ReadLock, Open, FolderLock };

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

} // namespace
