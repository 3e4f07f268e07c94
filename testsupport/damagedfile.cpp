/*
 * Overwrites a SQLite table's pages with zeros directly in the database file, and hashes a file's
 * content. The page list is read through SQLite, whose handle is closed before the raw writes
 * begin.
 */
#include "damagedfile.h"

#include "platform/adodb/connection.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>

#include <vector>

namespace qvtest {

int zeroPagesOfTable(const QString& file, const QString& table)
{
    adodb::releaseIdleConnections();
    std::vector<qint64> pages;
    int pageSize = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // If the dbstat table is unavailable, preparing fails, the list stays empty and the result
        // is 0.
        if (sqlite3_prepare_v2(db, "SELECT pageno, pgsize FROM dbstat WHERE name = ?", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                pages.push_back(sqlite3_column_int64(st, 0));
                pageSize = sqlite3_column_int(st, 1);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    QFile f(file);
    if (pages.empty() || !f.open(QIODevice::ReadWrite))
        return 0;
    for (const qint64 page : pages) {
        // SQLite numbers pages from 1: with 4096-byte pages, page 3 starts at 8192.
        f.seek((page - 1) * pageSize);
        f.write(QByteArray(pageSize, '\0'));
    }
    return int(pages.size());
}

QByteArray fileChecksum(const QString& file)
{
    QFile f(file);
    // Empty means unreadable; an empty file still gives a 32-byte hash.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

} // namespace qvtest
