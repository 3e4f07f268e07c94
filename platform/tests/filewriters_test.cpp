// The writers of the files a user keeps, on a full disk: each reports the failure, leaves
// the earlier file exactly as it was and no temporary beside it.
#include "platform/ansitext.h"
#include "platform/filereplace.h"
#include "platform/inistore.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/snapshot.h"
#include "platform/workbook.h"
#include "platform/ziplibrary.h"
#include "testsupport/openingprogram.h"
#include "testsupport/smalldisk.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A writer run: 0 when it reports success, else the number it fails with.
using Writer = std::function<long(const QString& target, int run)>;

long failure(const std::function<void()>& write)
{
    try {
        write();
        return 0;
    } catch (const vb::VbError& e) {
        return e.number();
    }
}

// The writers of a user's files, each writing `input`'s name (a zip of it) or lines of
// text, more of them on a later run.
struct FileWriter {
    const char* file;
    Writer write;
    long fullDisk;   // what a full disk is reported as
};

std::vector<FileWriter> fileWriters(const QString& input)
{
    const QString name = QString::fromUtf8("Ångström & Søn's");
    return {
        {"export.txt",
         [=](const QString& target, int run) {
             return failure([&] {
                 vb::AnsiTextFile file(target);
                 for (int i = 0; i < 2000 * run; ++i)
                     file.writeLine(name + QString::number(i));
                 file.commit();
             });
         },
         vb::fileerr::DiskFull},
        {"export.xlsx",
         [=](const QString& target, int run) {
             return failure([&] {
                 vb::Workbook book(target);
                 for (int r = 1; r <= 200 * run; ++r)
                     book.write(r, 1, name + QString::number(r));
                 book.close();
             });
         },
         vb::workbookerr::Refused},
        {"backup.zip",
         [=](const QString& target, int) {
             vb::zip::OptionRecord options;
             vb::zip::ZpSetOptions(&options);
             QByteArray spec = QFile::encodeName(input);
             char* list[] = {spec.data()};
             return long(vb::zip::ZpArchive(1, QFile::encodeName(target).constData(), list));
         },
         vb::zip::DiskFull},
        {"report.pdf",
         [=](const QString& target, int run) {
             vb::PageDocument doc;
             doc.StartDoc();
             doc.AddTable("3000;", {}, {});
             for (int i = 0; i < 300 * run; ++i)
                 doc.AppendRow({name + QString::number(i)});
             doc.EndDoc();
             return vb::WritePdf(doc, target) ? 0L : 1L;
         },
         1},
    };
}

TEST(FileWriters, AFullDiskIsAFailureAndTheEarlierFileStaysWhole)
{
    QTemporaryDir source;
    QFile input(source.filePath("notes.txt"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(QByteArray(200000, 'x'));
    input.close();
    const std::vector<FileWriter> writers = fileWriters(input.fileName());
    for (const auto& w : writers) {
        SCOPED_TRACE(w.file);
        qvtest::SmallDisk disk(1024);
        QV_SKIP_WITHOUT_SMALL_DISK(disk);
        const QString target = disk.filePath(w.file);
        ASSERT_EQ(w.write(target, 1), 0);
        const QByteArray before = bytes(target);
        ASSERT_FALSE(before.isEmpty());
        disk.fill();
        EXPECT_EQ(w.write(target, 2), w.fullDisk);
        EXPECT_EQ(bytes(target), before);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", w.file}));
    }
}

// A file a writer replaces keeps its permissions (a private file stays private); a new file
// takes the umask's.
TEST(FileWriters, AReplacedFileKeepsItsPermissionsANewOneTakesTheUmasks)
{
    QTemporaryDir dir;
    QFile input(dir.filePath("notes.txt"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly) && input.write("notes") > 0);
    input.close();
    const mode_t umask = ::umask(022);
    ::umask(umask);
    const auto modeOf = [](const QString& path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    for (const FileWriter& w : fileWriters(input.fileName())) {
        SCOPED_TRACE(w.file);
        const QString target = dir.filePath(w.file);
        ASSERT_EQ(w.write(target, 1), 0);
        EXPECT_EQ(modeOf(target), 0666 & ~umask);
        for (const mode_t mode : {0600, 0640, 0604, 0660}) {
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
            ASSERT_EQ(w.write(target, 1), 0);
            EXPECT_EQ(modeOf(target), mode) << std::oct << mode;
        }
    }
}

// ---- What a writer ended part-way leaves ------------------------------------------------------

// A writer of the file QV_REPLACE_TARGET that has written its text and stops before the
// rename, until it is killed (run by the tests below).
TEST(FileReplacementWriter, DISABLED_WritesAndWaits)
{
    const QString target = qEnvironmentVariable("QV_REPLACE_TARGET");
    ASSERT_FALSE(target.isEmpty());
    qv::FileReplacement replacement(target);
    ASSERT_EQ(replacement.error(), 0);
    ASSERT_TRUE(replacement.write(QByteArray("[Config]\nFolder=half written\n").repeated(1000)));
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A writer started in a child process, stopped between its write and its rename.
std::unique_ptr<QProcess> startWriter(const QString& target)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_REPLACE_TARGET", target);
    p->setProcessEnvironment(env);
    qvtest::endsWithTest(*p);
    p->start(QCoreApplication::applicationFilePath(),
             {"--gtest_also_run_disabled_tests", "--gtest_filter=FileReplacementWriter.DISABLED_WritesAndWaits"});
    while (p->state() != QProcess::NotRunning && !p->readAllStandardOutput().contains("written"))
        p->waitForReadyRead(1000);
    return p;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(FileReplacementLeftovers, AKilledWritersTemporaryGoesAtTheNextWriteALiveWritersStays)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QVconfig.ini");
    ASSERT_TRUE(qv::iniWriteString(target, "Config", "Folder", "/srv/data"));
    const QStringList written = filesIn(dir.path());   // the file and its lock
    std::unique_ptr<QProcess> killed = startWriter(target);
    ::kill(pid_t(killed->processId()), SIGKILL);
    killed->waitForFinished(-1);
    ASSERT_EQ(filesIn(dir.path()).size(), 3) << filesIn(dir.path()).join(' ').toStdString();

    // The next write of the file removes what the killed one left.
    ASSERT_TRUE(qv::iniWriteString(target, "Config", "LB", "MTUvMTIvMjAyNg=="));
    EXPECT_EQ(filesIn(dir.path()), written);

    // A writer at work keeps its temporary through another's write.
    std::unique_ptr<QProcess> alive = startWriter(target);
    const QStringList withAlive = filesIn(dir.path());
    ASSERT_EQ(withAlive.size(), 3);
    ASSERT_TRUE(qv::iniWriteString(target, "Config", "LB", "MTYvMTIvMjAyNg=="));
    EXPECT_EQ(filesIn(dir.path()), withAlive);
    EXPECT_EQ(qv::iniGetString(target, "Config", "Folder"), "/srv/data");
    alive->kill();
    alive->waitForFinished(-1);
}

TEST(FileReplacementLeftovers, OnlyTheProgramsOwnUnlockedTemporariesOfTheFileAreRemoved)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QVconfig.ini");
    const auto put = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("[Config]\n" + name.toUtf8()) > 0;
    };
    // Left by a killed writer: this program's names.
    for (const char* name : {"QVconfig.ini.~qv-BajALQ", "QVconfig.ini.~qv-x9kq2z"})
        ASSERT_TRUE(put(name));
    // A user's own copies, named as people name them (among them every shape of six letters
    // and digits), a temporary of another file, another user's file, a link.
    for (const char* name : {"QVconfig.ini.week52", "QVconfig.ini.copy01", "QVconfig.ini.bak001", "QVconfig.ini.2026v1",
                             "QVconfig.ini.orig01", "QVconfig.ini.Zz99Yy", "QVconfig.ini.backup", "QVconfig.ini.BACKUP",
                             "QVconfig.ini.202612", "QVconfig.ini.old", "QVconfig.ini.~qv-Ab12Cd.txt",
                             "QVconfig.ini.~qv-Ab12C", "QVconfig.ini~qv-Ab12Cd", "QVconfig.ini.~QV-Ab12Cd",
                             "QVUser.ini.~qv-Ab12Cd", "QVconfig.ini.~qv-Zz99Yy"})
        ASSERT_TRUE(put(name));
    // Only the superuser can give a file away: for another user that case is left out. The
    // other user is "nobody", or one beside it for a runner who is "nobody" (whose own file it
    // would stay).
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(QFile::encodeName(dir.filePath("QVconfig.ini.~qv-Zz99Yy")).constData(), other, other) != 0)
        ASSERT_TRUE(::geteuid() != 0 && QFile::remove(dir.filePath("QVconfig.ini.~qv-Zz99Yy"))) << std::strerror(errno);
    ASSERT_TRUE(QFile::link(dir.filePath("QVUser.ini.~qv-Ab12Cd"), dir.filePath("QVconfig.ini.~qv-Lk34Mn")));
    const QStringList before = filesIn(dir.path());

    const QStringList removed = qv::RemoveAbandonedTemporaries(target);
    EXPECT_EQ(removed, QStringList({dir.filePath("QVconfig.ini.~qv-BajALQ"), dir.filePath("QVconfig.ini.~qv-x9kq2z")}));
    QStringList expected = before;
    expected.removeAll("QVconfig.ini.~qv-BajALQ");
    expected.removeAll("QVconfig.ini.~qv-x9kq2z");
    EXPECT_EQ(filesIn(dir.path()), expected);

    // Each temporary the program makes is one the clean-up knows, and only when unlocked.
    for (int i = 0; i < 2000; ++i) {
        QString part;
        const int fd = qv::openLockedTemporary(target, O_WRONLY, 0600, part);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(qv::RemoveAbandonedTemporaries(target).isEmpty());
        ::close(fd);
        EXPECT_EQ(qv::RemoveAbandonedTemporaries(target), QStringList{part});
    }
    EXPECT_EQ(filesIn(dir.path()), expected);
}

// A workbook's part is the program's own temporary too: locked while the workbook is
// written, so a clean-up keeps it, and what a killed export to the same file left goes.
TEST(FileReplacementLeftovers, AWorkbookClearsAKilledExportsPartAndKeepsItsOwn)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Export.xlsx");
    {
        QFile left(dir.filePath("Export.xlsx.~qv-BajALQ"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("PK") > 0);
    }
    {
        vb::Workbook book(target);
        const QStringList writing = filesIn(dir.path());
        ASSERT_EQ(writing.size(), 1) << writing.join(' ').toStdString();
        EXPECT_NE(writing.first(), QStringLiteral("Export.xlsx.~qv-BajALQ"));
        EXPECT_TRUE(qv::RemoveAbandonedTemporaries(target).isEmpty());
        book.write(1, 1, QStringLiteral("Ångström & Søn's"));
        book.close();
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList{"Export.xlsx"});
}

// A temporary another program still holds is left, however it holds it: an fcntl lock
// (lockf, an open file description's lock, SQLite's), or open as SQLite keeps its files
// between transactions, or as another program's input. Once let go it is removed.
TEST(FileReplacementLeftovers, ATemporaryHeldByARecordLockOrOpenInSQLiteStays)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QVData.ofl");
    using Release = std::function<void()>;
    const auto lockedBy = [](int command, short type) {
        return [=](const QString& part) -> Release {
            const int fd = ::open(QFile::encodeName(part).constData(), O_RDWR | O_CLOEXEC);
            struct flock lock{};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            EXPECT_EQ(::fcntl(fd, command, &lock), 0) << std::strerror(errno);
            return [fd] { ::close(fd); };
        };
    };
    const auto inSQLite = [](const char* sql) {
        return [=](const QString& part) -> Release {
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(part).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            return [db] { sqlite3_close_v2(db); };
        };
    };
    // Another program that has the file open (as its input) and takes no lock; it ends with
    // this one, also when this one is killed.
    const auto openInAnotherProgram = [](const QString& part) -> Release {
        auto program = std::make_shared<QProcess>();
        program->setStandardInputFile(part);
        qvtest::endsWithTest(*program);
        program->start("sleep", {"infinity"});
        EXPECT_TRUE(program->waitForStarted(-1)) << program->errorString().toStdString();
        return [program] {
            program->kill();
            program->waitForFinished(-1);
        };
    };
    const struct {
        const char* how;
        std::function<Release(const QString& part)> hold;
    } holders[] = {
        {"a record lock (lockf)", lockedBy(F_SETLK, F_WRLCK)},
        {"a read lock", lockedBy(F_SETLK, F_RDLCK)},
        {"an open file description's lock", lockedBy(F_OFD_SETLK, F_WRLCK)},
        {"SQLite in a transaction", inSQLite("BEGIN IMMEDIATE; CREATE TABLE t (a)")},
        {"SQLite between transactions", inSQLite("CREATE TABLE t (a); SELECT count(*) FROM t")},
        {"open in another program", openInAnotherProgram},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.how);
        QString part;
        const int fd = qv::openLockedTemporary(target, O_WRONLY, 0600, part);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const Release release = h.hold(part);
        EXPECT_TRUE(qv::RemoveAbandonedTemporaries(target).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(part));
        release();
        EXPECT_EQ(qv::RemoveAbandonedTemporaries(target), QStringList{part});
    }
}

// The journal of a copy being written stays with its copy, and one that a program still
// holds open stays when its copy is gone; each goes once nothing holds it.
TEST(FileReplacementLeftovers, ACopysJournalGoesOnlyWhenNothingHoldsIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QVData.ofl");
    // A copy under way in SQLite, in a transaction, with its journal.
    QString part;
    const int fd = qv::openLockedTemporary(target, O_RDWR, 0600, part);
    ASSERT_GE(fd, 0);
    ::close(fd);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(part).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a); INSERT INTO t VALUES (1); BEGIN; UPDATE t SET a = 2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo::exists(part + "-journal"));
    // A journal whose copy is gone, still open.
    const QString orphan = target + ".~qv-Ab12Cd-journal";
    QFile held(orphan);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly) && held.write("journal") > 0 && held.flush());

    vb::RemoveAbandonedCopies(target);
    QStringList kept{QFileInfo(part).fileName(), QFileInfo(part).fileName() + "-journal", QFileInfo(orphan).fileName()};
    kept.sort();
    EXPECT_EQ(filesIn(dir.path()), kept);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    held.close();
    vb::RemoveAbandonedCopies(target);
    EXPECT_EQ(filesIn(dir.path()), QStringList{});
}

// A file the program holds alone and is about to take from its name (to remove it, or to keep
// it under another name) keeps its name where another program begins to open it after the last
// look, or where the system ends the lease before the file is moved: that program's open, which
// waited on the lease, lands in a file that stays, and what it saves is there.
TEST(HeldAlone, AFileAnotherProgramBeginsToOpenAfterTheLastLookKeepsItsNameAndItsSave)
{
    QTemporaryDir dir;
    using Opens = std::function<void()>;
    const struct {
        const char* road;
        QString file;
        // Takes `file` from its name, with `opens` called after its last look; true where the
        // file keeps its name and nothing bears the other one.
        std::function<bool(const QString& file, const Opens& opens)> take;
    } roads[] = {
        {"an abandoned temporary, removed", dir.filePath("QVData.ofl.~qv-Ab12Cd"),
         [](const QString& file, const Opens& opens) {
             return !qv::RemoveIfAbandoned(file, [&](int) {
                 opens();
                 return true;
             });
         }},
        {"a data file, kept under another name", dir.filePath("MFQuorvia.dat"),
         [](const QString& file, const Opens& opens) {
             vb::HeldDataFile held(file);
             EXPECT_EQ(held.holdAlone(), vb::HeldAlone::Alone);
             opens();
             return held.keepAs(file + ".old") == vb::KeptAs::OpenedMeanwhile && !QFileInfo::exists(file + ".old");
         }},
        {"a file whose lease the system ended before it was moved", dir.filePath("MFQuorvia.ofl"),
         [](const QString& file, const Opens& opens) {
             const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
             EXPECT_TRUE(qv::noOtherHoldsOpen(fd)) << std::strerror(errno);
             opens();
             // As the system does once the holder has not let go in time: the open goes on.
             ::fcntl(fd, F_SETLEASE, F_UNLCK);
             const qv::HeldMove moved = qv::moveHeldAlone(fd, file, file + ".bak");
             ::close(fd);
             return moved == qv::HeldMove::MovedBack && !QFileInfo::exists(file + ".bak");
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(r.file).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Company (Reference TEXT, Company TEXT, Notes TEXT)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);

        const qvtest::LeaseBreakWatch watch;
        std::optional<qvtest::OpeningProgram> other;
        const bool kept = r.take(r.file, [&] {
            other.emplace(r.file, "MEMORY");
            ASSERT_TRUE(watch.waitForBreak()) << "the other program's open was never told";
        });
        ASSERT_TRUE(other);
        EXPECT_TRUE(kept);
        EXPECT_EQ(other->outcome(), "committed");
        ASSERT_TRUE(QFileInfo::exists(r.file));
        sqlite3* after = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(r.file).constData(), &after, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(after, "SELECT count(*) FROM Company WHERE Notes = 'LIVEWRITE'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 10);
        sqlite3_finalize(st);
        sqlite3_close(after);
    }
}

// A program begins to open a held data file, and while the file is being kept under another
// name a second program opens it by its own name and so makes a new file there: the held file
// stays under the new name, where the first program saves, and the file that bore that name
// before (an earlier conversion's) keeps a name of its own that the next clean-up leaves.
TEST(HeldAlone, AFileThatCannotGetItsNameBackLeavesTheFileItDisplacedWhereNoCleanUpRemovesIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("MFQuorvia.dat"), target = dir.filePath("MFQuorvia.old");
    for (const auto& [path, table] : {std::pair{file, "Company (Reference TEXT, Company TEXT, Notes TEXT)"},
                                      std::pair{target, "EarlierConversion (a)"}}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (QByteArray("CREATE TABLE ") + table).constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray earlier = bytesOf(target);

    const qvtest::LeaseBreakWatch watch;
    std::optional<qvtest::OpeningProgram> other;
    QString displaced;
    {
        vb::HeldDataFile held(file);
        ASSERT_EQ(held.holdAlone(), vb::HeldAlone::Alone);
        other.emplace(file, "MEMORY");
        ASSERT_TRUE(watch.waitForBreak()) << "the other program's open was never told";
        const auto unset = qScopeGuard([] { qv::setHeldMoveObserver({}); });
        qv::setHeldMoveObserver([](const QString& from, const QString&) {
            sqlite3* made = nullptr;
            EXPECT_EQ(sqlite3_open(QFile::encodeName(from).constData(), &made), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(made, "CREATE TABLE Made (a)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(made);
        });
        EXPECT_EQ(held.keepAs(target), vb::KeptAs::OpenedAndLeftMoved);
        displaced = held.displacedKeptAs();
    }
    EXPECT_EQ(other->outcome(), "committed");
    // What the next run does before it keeps a file under that name.
    vb::RemoveAbandonedCopies(target);

    sqlite3* kept = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(target).constData(), &kept, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(kept, "SELECT count(*) FROM Company WHERE Notes = 'LIVEWRITE'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 10);
    sqlite3_finalize(st);
    sqlite3_close(kept);
    QStringList withEarlier;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        if (bytesOf(dir.filePath(name)) == earlier)
            withEarlier << name;
    EXPECT_EQ(withEarlier, QStringList{"MFQuorvia.old.1"});
    EXPECT_EQ(displaced, dir.filePath("MFQuorvia.old.1"));
}

} // namespace
