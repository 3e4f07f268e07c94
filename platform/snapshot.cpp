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
    throw adodb::translate(f, context);
}

} // namespace

void SnapshotDataFile(const QString& source, const QString& target)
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
        sqlite3_backup* backup = sqlite3_backup_init(into.h, "main", from.h, "main");
        if (!backup)
            raise(into.h, part);
        int rc;
        int waits = 0;
        // A writer committing holds the file for a moment: wait for it, a while at most.
        while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 400)
                break;
            QThread::msleep(25);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            raise(into.h, part);
        if (sqlite3_errcode(into.h) != SQLITE_OK && sqlite3_errcode(into.h) != SQLITE_DONE)
            raise(into.h, part);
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
