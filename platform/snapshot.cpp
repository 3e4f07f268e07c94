#include "snapshot.h"

#include "platform/adodb/errors.h"
#include "platform/ansitext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <filesystem>
#include <sqlite3.h>

namespace vb {

namespace {

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
};

[[noreturn]] void raise(sqlite3* h, const QString& path)
{
    const adodb::BackendFailure f{adodb::Backend::File, QString::number(h ? sqlite3_extended_errcode(h) : SQLITE_CANTOPEN),
                                  h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("cannot open")};
    adodb::FailureContext context;
    context.path = path;
    throw adodb::translate(f, context);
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

void SnapshotDataFile(const QString& source, const QString& target, const SnapshotProgress& progress)
{
    if (!QFileInfo::exists(source))
        throw FileError(fileerr::FileNotFound);
    const QFileInfo to(target);
    if (!to.absoluteDir().exists())
        throw FileError(fileerr::PathNotFound);

    QString part;
    {
        QTemporaryFile reserve(to.absoluteDir().filePath(to.fileName() + QStringLiteral(".XXXXXX")));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw FileError(fileerr::PermissionDenied);
        part = reserve.fileName();
    }
    try {
        Db from, into;
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            raise(from.h, source);
        sqlite3_busy_timeout(from.h, 10000);
        if (sqlite3_open_v2(QFile::encodeName(part).constData(), &into.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            raise(into.h, part);
        // One read transaction for the whole copy: copied a part at a time (to report how far
        // it is), it is still one picture of the file, never restarted by another's commit.
        if (sqlite3_exec(from.h, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            raise(from.h, source);
        sqlite3_backup* backup = sqlite3_backup_init(into.h, "main", from.h, "main");
        if (!backup)
            raise(into.h, part);
        const int stepPages = progress ? 256 : -1;
        int rc;
        int waits = 0;
        for (;;) {
            rc = sqlite3_backup_step(backup, stepPages);
            if (rc == SQLITE_OK) {
                const int pages = sqlite3_backup_pagecount(backup);
                if (progress)
                    progress(pages - sqlite3_backup_remaining(backup), pages, false);
                continue;
            }
            // A writer committing holds the file for a moment: wait for it, a while at most.
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits <= 400) {
                QThread::msleep(25);
                continue;
            }
            break;
        }
        sqlite3_backup_finish(backup);
        sqlite3_exec(from.h, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            raise(into.h, part);
        if (sqlite3_errcode(into.h) != SQLITE_OK && sqlite3_errcode(into.h) != SQLITE_DONE)
            raise(into.h, part);
        // The backup copies pages as they are, damaged ones too: the copy must prove sound
        // before it may take the place of the last good one.
        const QString answer = quickCheck(into.h, progress);
        if (answer != QLatin1String("ok")) {
            qWarning("%s: its copy failed the check: %s", qPrintable(source), qPrintable(answer));
            throw adodb::makeError(adodb::ErrorKind::BadFormat, {source});
        }
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw FileError(fileerr::PermissionDenied);
    }
    QFile::setPermissions(target, QFileInfo(source).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

} // namespace vb
