#include "snapshot.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/lockwait.h"
#include "platform/ansitext.h"
#include "platform/filereplace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
};

bool diskFullErrno(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The disk of the copy is full (SQLite's SQLITE_FULL, or the system's own error).
bool diskFull(sqlite3* h)
{
    return h && ((sqlite3_extended_errcode(h) & 0xff) == SQLITE_FULL || diskFullErrno(sqlite3_system_errno(h)));
}

[[noreturn]] void raise(sqlite3* h, const QString& path)
{
    if (diskFull(h))
        throw FileError(fileerr::DiskFull);
    const adodb::BackendFailure f{adodb::Backend::File, QString::number(h ? sqlite3_extended_errcode(h) : SQLITE_CANTOPEN),
                                  h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("cannot open")};
    adodb::FailureContext context;
    context.path = path;
    throw adodb::translate(f, context);
}

// A desktop that may write opens a data file as the program's own connections do, so that a
// save another desktop left unfinished (a killed desktop's journal) is undone before the file
// is read. Any other reads it on a read-only connection, which cannot undo such a save and
// says so (UnfinishedSave).
int openFlags(const QString& path)
{
    return MayWriteDataFile(path) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
}

// A rollback journal SQLite would play: its first byte is not zero. An empty journal, or one
// whose header was zeroed at the end of its save, holds none.
bool journalHoldsSave(const QString& journal)
{
    QFile file(journal);
    char first = 0;
    return file.open(QIODevice::ReadOnly) && file.read(&first, 1) == 1 && first != 0;
}

void addToDigest(QCryptographicHash& hash, sqlite3_stmt* st)
{
    const int columns = sqlite3_column_count(st);
    for (int i = 0; i < columns; ++i) {
        const int type = sqlite3_column_type(st, i);
        const char tag = char(type);
        hash.addData(QByteArrayView(&tag, 1));
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
        } else if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, i);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
        } else if (type != SQLITE_NULL) {
            const void* bytes = sqlite3_column_blob(st, i);
            const qint64 size = sqlite3_column_bytes(st, i);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
            hash.addData(QByteArrayView(static_cast<const char*>(bytes), size));
        }
    }
}

// Adds every row `sql` gives; false when it cannot be read.
bool digestRows(sqlite3* h, const QByteArray& sql, QCryptographicHash& hash)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        addToDigest(hash, st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QByteArray digestOf(sqlite3* h, const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!digestRows(h, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", hash))
        raise(h, path);
    QList<QByteArray> tables;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr)
            != SQLITE_OK)
            raise(h, path);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    for (const QByteArray& table : tables) {
        const QByteArray quoted = '"' + QByteArray(table).replace('"', "\"\"") + '"';
        hash.addData(quoted);
        // In the order of the rows' keys; a table without row numbers in its own key's order.
        QCryptographicHash rows(QCryptographicHash::Sha256);
        if (!digestRows(h, "SELECT * FROM " + quoted + " ORDER BY rowid", rows)) {
            rows.reset();
            if (!digestRows(h, "SELECT * FROM " + quoted, rows))
                raise(h, path);
        }
        hash.addData(rows.result());
    }
    return hash.result();
}

// The first answer of the copy's quick check: "ok" for a sound file.
QString quickCheck(sqlite3* h, const SnapshotProgress& progress)
{
    if (progress)
        sqlite3_progress_handler(
            h, 20000,
            [](void* p) {
                (*static_cast<const SnapshotProgress*>(p))(0, 0, true);
                return 0;
            },
            const_cast<SnapshotProgress*>(&progress));
    sqlite3_stmt* st = nullptr;
    QString answer;
    if (sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        answer = rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                  : QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        answer = QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return answer;
}

} // namespace

HeldTemporary::HeldTemporary(const QString& target)
{
    fd = qv::openLockedTemporary(target, O_RDWR, 0600, path);
    if (fd < 0)
        throw FileError(diskFullErrno(errno) ? fileerr::DiskFull : fileerr::PermissionDenied);
}

HeldTemporary::~HeldTemporary()
{
    if (fd >= 0)
        ::close(fd);
}

void RemoveAbandonedCopies(const QString& target)
{
    // What is removed is a file as a copy leaves it: empty, or a data file begun, whose
    // first page SQLite may not have written yet (zeros).
    const auto copyBegun = [](int fd) {
        static const char zeros[16] = {};
        char head[16] = {};
        struct stat st{};
        return ::fstat(fd, &st) == 0
            && (st.st_size == 0
                || (::pread(fd, head, sizeof head, 0) == sizeof head
                    && (std::memcmp(head, "SQLite format 3", 16) == 0 || std::memcmp(head, zeros, 16) == 0)));
    };
    // A copy's journal goes with it, on the same checks: SQLite holds a journal open (not
    // locked) while it writes the copy.
    const QLatin1String journal("-journal");
    for (const QString& part : qv::RemoveAbandonedTemporaries(target, copyBegun))
        qv::RemoveIfAbandoned(part + journal);
    // A journal whose copy is gone (a clean-up stopped between the two) goes too.
    const QFileInfo to(target);
    const QDir folder = to.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(journal) && qv::isTemporaryOf(to.fileName(), name.chopped(journal.size()))
            && !QFileInfo::exists(folder.filePath(name.chopped(journal.size()))))
            qv::RemoveIfAbandoned(folder.filePath(name));
}

void SettleDataFile(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    const QString wal = path + QStringLiteral("-wal");
    const bool save = journalHoldsSave(journal);
    if (!save && QFileInfo(wal).size() == 0)
        return;
    if (QFileInfo(path).size() == 0) {
        // No file for the save to be undone in or taken into: the journal and the "-wal" are
        // those of a file removed since, and go unless a program is at work with them.
        for (const QString& part : {save ? journal : QString(), QFileInfo(wal).size() > 0 ? wal : QString()}) {
            if (part.isEmpty() || qv::RemoveIfAbandoned(part))
                continue;
            if (QFileInfo(part).ownerId() != ::geteuid())
                throw FileError(fileerr::PermissionDenied);
            throw adodb::makeError(adodb::ErrorKind::Locked);
        }
        return;
    }
    {
        Db file;
        const bool writable = MayWriteDataFile(path);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file.h, openFlags(path), nullptr) != SQLITE_OK)
            raise(file.h, path);
        adodb::useLockWait(file.h);
        // The write lock waits for a save under way, and taking it undoes one left unfinished;
        // a desktop that may only read meets the unfinished save (UnfinishedSave).
        if (sqlite3_exec(file.h, writable ? "BEGIN IMMEDIATE; COMMIT" : "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT",
                         nullptr, nullptr, nullptr)
            != SQLITE_OK)
            raise(file.h, path);
    }
    // Closed, the last connection has taken its "-wal" into the file. A journal SQLite still
    // counts as holding a save, or a "-wal" that stays, belongs to another program at work on
    // the file.
    if (journalHoldsSave(journal) || QFileInfo(wal).size() > 0)
        throw adodb::makeError(adodb::ErrorKind::Locked);
}

bool MayWriteDataFile(const QString& path)
{
    const auto writable = [](const QString& p) {
        struct stat st{};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
            && ::access(QFile::encodeName(p).constData(), W_OK) == 0;
    };
    const QFileInfo file(path);
    return writable(file.absoluteFilePath()) && writable(file.absolutePath());
}

QByteArray DataFileDigest(const QString& path)
{
    Db file;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file.h, openFlags(path), nullptr) != SQLITE_OK)
        raise(file.h, path);
    adodb::useLockWait(file.h);
    if (sqlite3_exec(file.h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(file.h, path);
    return digestOf(file.h, path);
}

HeldDataFile::HeldDataFile(const QString& path) : path_(path)
{
    if (!QFileInfo::exists(path))
        throw FileError(fileerr::FileNotFound);
    if (!MayWriteDataFile(path))
        throw FileError(fileerr::PermissionDenied);
    adodb::refuseNonDatabase(path, QFileInfo(path).size());
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Db failed{h_};
        h_ = nullptr;
        raise(failed.h, path);
    }
    adodb::useLockWait(h_);
    // The write lock, held until the end: taking it waits for a save under way and undoes one
    // a killed program left unfinished.
    if (sqlite3_exec(h_, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Db failed{h_};
        h_ = nullptr;
        raise(failed.h, path);
    }
}

HeldDataFile::~HeldDataFile()
{
    letGo();
    // The file that bore the name keepAs gave this one goes only now, this one still bearing it.
    if (!displaced_.isEmpty())
        qv::RemoveIfAbandoned(displaced_);
    if (h_) {
        sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(h_);
    }
}

QByteArray HeldDataFile::digest() const
{
    return digestOf(h_, path_);
}

QString DamagedSourceWords(const QString& source)
{
    return QStringLiteral("the data file ") + QDir::toNativeSeparators(source)
        + QStringLiteral(" is damaged, and its copy failed the check.");
}

namespace {

// Copies the data file `source`, open on `from` in a read transaction that lasts the whole
// copy, into the temporary `held` of `target`, and puts it in the target's place, as
// SnapshotDataFile tells; the temporary is removed when the copy fails. `read` is called once
// the source has been read (to end its read transaction, where nothing else needs it). Where
// `target` is empty, the copy stays in the temporary.
void copyOpenDataFile(sqlite3* from, const QString& source, const HeldTemporary& held, const QString& target,
                      const SnapshotProgress& progress, const std::function<void()>& read = {})
{
    const QString& part = held.path;
    try {
        Db into;
        if (sqlite3_open_v2(QFile::encodeName(part).constData(), &into.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            raise(into.h, part);
        sqlite3_backup* backup = sqlite3_backup_init(into.h, "main", from, "main");
        if (!backup)
            raise(into.h, part);
        const int stepPages = progress ? 256 : -1;
        int rc;
        while ((rc = sqlite3_backup_step(backup, stepPages)) == SQLITE_OK) {
            const int pages = sqlite3_backup_pagecount(backup);
            if (progress)
                progress(pages - sqlite3_backup_remaining(backup), pages, false);
        }
        sqlite3_backup_finish(backup);
        if (read)
            read();
        if ((rc & 0xff) == SQLITE_FULL)
            throw FileError(fileerr::DiskFull);
        if (rc != SQLITE_DONE)
            raise(into.h, source);   // a read of the data file failed (a full copy is told above)
        if (sqlite3_errcode(into.h) != SQLITE_OK && sqlite3_errcode(into.h) != SQLITE_DONE)
            raise(into.h, part);
        // The backup copies pages as they are, damaged ones too: the copy must prove sound
        // before it may take the place of the last good one.
        const QString answer = quickCheck(into.h, progress);
        if (answer != QLatin1String("ok")) {
            qWarning("%s: its copy failed the check: %s", qPrintable(source), qPrintable(answer));
            throw adodb::makeError(adodb::ErrorKind::BadFormat, {source});
        }
        // A journal left beside the target would be played into the copy that takes its name.
        if (!target.isEmpty())
            SettleDataFile(target);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (target.isEmpty())
        return;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw FileError(fileerr::PermissionDenied);
    }
    QFile::setPermissions(target, QFileInfo(source).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

} // namespace

namespace {

// SnapshotDataFile into the temporary `held` of `target` (none: the copy stays there).
void snapshotInto(const QString& source, const HeldTemporary& held, const QString& target, const SnapshotProgress& progress)
{
    Db from;
    try {
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.h, openFlags(source), nullptr) != SQLITE_OK)
            raise(from.h, source);
        // Another desktop's long save holds the file: waited for as every save waits, with
        // the same line on the screen, then refused as busy.
        adodb::useLockWait(from.h);
        // Only read: the file is written by this connection only to undo a save left unfinished.
        // One read transaction for the whole copy: copied a part at a time (to report how far
        // it is), it is still one picture of the file, never restarted by another's commit,
        // and once it has begun no writer can hold the copy up.
        if (sqlite3_exec(from.h, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            raise(from.h, source);
    } catch (...) {
        QFile::remove(held.path);
        throw;
    }
    copyOpenDataFile(from.h, source, held, target, progress,
                     [&from] { sqlite3_exec(from.h, "COMMIT", nullptr, nullptr, nullptr); });
}

void refuseMissingSource(const QString& source)
{
    if (!QFileInfo::exists(source))
        throw FileError(fileerr::FileNotFound);
}

} // namespace

void SnapshotDataFile(const QString& source, const QString& target, const SnapshotProgress& progress)
{
    refuseMissingSource(source);
    if (!QFileInfo(target).absoluteDir().exists())
        throw FileError(fileerr::PathNotFound);
    adodb::refuseNonDatabase(source, QFileInfo(source).size());
    const HeldTemporary held(target);
    snapshotInto(source, held, target, progress);
}

void SnapshotDataFileInto(const QString& source, const HeldTemporary& into)
{
    try {
        refuseMissingSource(source);
        adodb::refuseNonDatabase(source, QFileInfo(source).size());
    } catch (...) {
        QFile::remove(into.path);
        throw;
    }
    snapshotInto(source, into, QString(), {});
    // As a copy that takes a target's place: the source's permissions, and its owner's own.
    QFile::setPermissions(into.path, QFileInfo(source).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

namespace {

// The descriptors of this program open on the file `st` describes; `fd` is the last found.
int ownDescriptorsOf(const struct stat& st, int& fd)
{
    int found = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    const int listed = ::dirfd(folder);
    while (const dirent* e = ::readdir(folder)) {
        bool number = false;
        const int each = QByteArray(e->d_name).toInt(&number);
        struct stat open{};
        if (number && each != listed && ::fstat(each, &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino) {
            ++found;
            fd = each;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

HeldAlone HeldDataFile::holdAlone()
{
    if (leaseFd_ >= 0)
        return HeldAlone::Alone;
    // SQLite keeps the descriptor of a connection of this program's that was closed while the
    // file was locked (closing it would let go of the lock) until the lock goes: the lock is
    // let go for the look, and what the file holds is compared after it (digest).
    sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
    HeldAlone answer = HeldAlone::NotTold;
    struct stat st{};
    int fd = -1;
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0) {
        const int found = ownDescriptorsOf(st, fd);
        if (found > 1)
            answer = HeldAlone::OpenElsewhere;   // another connection of this program's
        else if (found == 1 && qv::noOtherHoldsOpen(fd)) {
            leaseFd_ = fd;
            answer = HeldAlone::Alone;
        } else if (found == 1 && errno == EAGAIN)
            answer = HeldAlone::OpenElsewhere;
        else if (found == 1 && (errno == EACCES || errno == EPERM))
            answer = HeldAlone::AnotherUsers;
    }
    // Held alone, nothing can be saved to the file: one read transaction from here keeps what
    // is compared and copied one picture of the file (the copy reads through the connection,
    // which it cannot while the connection holds the write lock). Where it is not alone, it is
    // kept: the picture serves a copy of it.
    if (sqlite3_exec(h_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (leaseFd_ >= 0)
            ::fcntl(leaseFd_, F_SETLEASE, F_UNLCK);
        leaseFd_ = -1;
        raise(h_, path_);
    }
    return answer;
}

void HeldDataFile::copyTo(const QString& target) const
{
    if (!QFileInfo(target).absoluteDir().exists())
        throw FileError(fileerr::PathNotFound);
    const HeldTemporary held(target);
    copyOpenDataFile(h_, path_, held, target, {});
}

void HeldDataFile::letGo()
{
    if (leaseFd_ >= 0)
        ::fcntl(leaseFd_, F_SETLEASE, F_UNLCK);
    leaseFd_ = -1;
}

namespace {

// Gives the file `aside` (a name a clean-up removes) the name `name` again where no file has
// taken it since; else a name of its own beside it that no clean-up removes ("<name>.1",
// "<name>.2", …). Empty where it bears `name` again, else the name it bears.
QString giveBack(const QString& aside, const QString& name)
{
    if (qv::renameWhereFree(aside, name) == 0)
        return QString();
    for (int n = 1; n <= 1000; ++n) {
        const QString other = name + QLatin1Char('.') + QString::number(n);
        const int error = qv::renameWhereFree(aside, other);
        if (error == 0)
            return other;
        if (error != EEXIST)
            break;
    }
    return aside;
}

} // namespace

KeptAs HeldDataFile::keepAs(const QString& target)
{
    if (leaseFd_ < 0)
        throw adodb::makeError(adodb::ErrorKind::Locked);
    // Under its new name the file must hold all it holds: a "-wal" keeps its name, and would be
    // lost to it (and at the close, SQLite would take away a "-wal" by the old name, which by
    // then could be another file's). Nobody else has it open, so it can leave WAL mode.
    const auto inWalMode = [this] {
        sqlite3_stmt* st = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(h_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
        sqlite3_finalize(st);
        return wal;
    };
    if (inWalMode()) {
        sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (sqlite3_exec(h_, "PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                         nullptr)
                != SQLITE_OK
            || inWalMode())
            raise(h_, path_);
    }
    // A file already at the target (settled first, so that no journal of it stays by the name)
    // is moved aside, and goes only once the held file has taken its place.
    SettleDataFile(target);
    QString displaced;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        int taken = EEXIST;
        for (int attempt = 0; attempt < 100 && taken == EEXIST; ++attempt) {
            displaced = qv::newTemporaryName(target);
            taken = qv::renameWhereFree(target, displaced);
        }
        if (taken != 0)
            throw FileError(diskFullErrno(taken) ? fileerr::DiskFull : fileerr::PermissionDenied);
    }
    const auto putDisplacedBack = [&] {
        if (!displaced.isEmpty())
            displacedKeptAs_ = giveBack(displaced, target);
    };
    int error = 0;
    switch (qv::moveHeldAlone(leaseFd_, path_, target, &error)) {
    case qv::HeldMove::Moved:
        break;
    case qv::HeldMove::MovedBack:
        putDisplacedBack();
        letGo();
        return KeptAs::OpenedMeanwhile;
    case qv::HeldMove::LeftMoved:
        letGo();
        putDisplacedBack();
        keptAs_ = target;
        return KeptAs::OpenedAndLeftMoved;
    case qv::HeldMove::NotMoved:
        putDisplacedBack();
        throw FileError(diskFullErrno(error) ? fileerr::DiskFull : fileerr::PermissionDenied);
    }
    keptAs_ = target;
    displaced_ = displaced;
    for (const char* part : {"-journal", "-wal", "-shm"})
        qv::RemoveIfAbandoned(path_ + QLatin1String(part));
    return KeptAs::Moved;
}

bool HeldDataFile::putBack()
{
    if (keptAs_.isEmpty())
        return true;
    if (qv::renameWhereFree(keptAs_, path_) != 0)
        return false;
    if (!displaced_.isEmpty())
        displacedKeptAs_ = giveBack(std::exchange(displaced_, QString()), keptAs_);
    keptAs_.clear();
    return true;
}

} // namespace vb
