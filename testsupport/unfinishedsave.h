#pragma once
// A data file as a desktop killed in the middle of a save leaves it: part of the save already
// written into the file, and beside it the journal (a hot journal) that holds the pages as
// they were, with no program holding a lock on either. The next program that may write to
// the file undoes the save from the journal; one that may only read cannot.

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qvtest {

// Leaves `dataFile` so. The save (`save`, by default one that adds a table of its own) is large
// enough that SQLite writes part of it into the file before its commit; the file and journal
// are copied while the save is under way, then put in place of the file once the save has been
// undone and closed.
inline void LeaveUnfinishedSave(const QString& dataFile, const char* save = nullptr)
{
    const QByteArray path = QFile::encodeName(dataFile);
    const QString journal = dataFile + QStringLiteral("-journal");
    const QString fileCopy = dataFile + QStringLiteral(".killed");
    const QString journalCopy = journal + QStringLiteral(".killed");
    QFile before(dataFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray saved = before.readAll();
    before.close();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA cache_size = 2; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           save ? save
                                : "CREATE TABLE UnfinishedSave (Payload BLOB); "
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                  "INSERT INTO UnfinishedSave SELECT randomblob(600) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    QFile::remove(fileCopy);
    QFile::remove(journalCopy);
    ASSERT_TRUE(QFile::copy(dataFile, fileCopy));
    QFile killed(fileCopy);
    ASSERT_TRUE(killed.open(QIODevice::ReadOnly));
    ASSERT_NE(killed.readAll(), saved) << "the save wrote none of itself into the file";
    killed.close();
    ASSERT_TRUE(QFile::copy(journal, journalCopy));
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    ASSERT_TRUE(QFile::remove(dataFile));
    ASSERT_TRUE(QFile::rename(fileCopy, dataFile));
    ASSERT_TRUE(QFile::rename(journalCopy, journal));
    ASSERT_GT(QFile(journal).size(), 0);
}

} // namespace qvtest
