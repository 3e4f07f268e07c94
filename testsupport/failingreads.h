#pragma once
// Reads or writes of the data file that fail for a moment: a disk or a network share that
// does not answer for a second or two, its folder still there. The data file is sound; only
// the system's reads or writes of it fail.

#include <sqlite3.h>

#include <atomic>
#include <chrono>

namespace qvtest {

// A disk or a share that fails the reads of data files for a while, as the system's file
// access of this process: for its span, every read of a main database file answers as
// Linux's EIO reaches SQLite (SQLITE_IOERR_CORRUPTFS, which SQLite reports as "malformed").
// A span is counted from the first read it fails, so the program's next read meets the
// fault however long a loaded machine takes to come to it.
class FailingReads {
public:
    FailingReads()
    {
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "qv-test-failing-reads";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = open;
        m_methods = {1, close, read, write, truncate, sync, fileSize, lock, unlock, reserved, control, sector, device,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        self() = this;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FailingReads()
    {
        sqlite3_vfs_register(m_real, 1);
        sqlite3_vfs_unregister(&m_vfs);
        self() = nullptr;
    }
    // The reads fail for span from the next read on; span 0 ends the failure.
    void failFor(std::chrono::milliseconds span)
    {
        m_fromWrite = std::chrono::milliseconds(0);
        m_until = std::chrono::steady_clock::time_point();
        m_fromRead = span;
    }
    // The reads fail for span from the next write of a main database file on: from the
    // moment a save's commit writes the file, whatever is read after it fails.
    void failFromNextWrite(std::chrono::milliseconds span) { m_fromWrite = span; }
    // The next `reads` reads of a main database file fail, whenever they come: a check of the
    // file made after them reads it whole.
    void failNext(int reads) { m_left = reads; }
    int failed() const { return m_failed; }
    // For span, every write of a main database file answers as Linux's EIO reaches SQLite
    // (SQLITE_IOERR_WRITE): a save fails as it commits, its journal written; span 0 ends it.
    void failWritesFor(std::chrono::milliseconds span) { m_writesUntil = std::chrono::steady_clock::now() + span; }
    int writesFailed() const { return m_writesFailed; }

private:
    struct File {
        sqlite3_file base;
        bool mainDb;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static FailingReads*& self()
    {
        static FailingReads* s = nullptr;
        return s;
    }
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    bool takeOne()
    {
        int left = m_left.load();
        while (left > 0 && !m_left.compare_exchange_weak(left, left - 1)) {
        }
        return left > 0;
    }
    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
    {
        auto* me = static_cast<FailingReads*>(vfs->pAppData);
        File* file = of(f);
        file->base.pMethods = nullptr;
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = me->m_real->xOpen(me->m_real, name, file->real(), flags, out);
        if (rc == SQLITE_OK)
            file->base.pMethods = &me->m_methods;
        return rc;
    }
    static int read(sqlite3_file* f, void* out, int n, sqlite3_int64 at)
    {
        FailingReads* me = self();
        if (of(f)->mainDb && me) {
            const std::chrono::milliseconds span = me->m_fromRead.exchange(std::chrono::milliseconds(0));
            if (span.count() > 0)
                me->m_until = std::chrono::steady_clock::now() + span;
        }
        if (of(f)->mainDb && me && (std::chrono::steady_clock::now() < me->m_until.load() || me->takeOne())) {
            ++me->m_failed;
            return SQLITE_IOERR_CORRUPTFS;
        }
        return of(f)->real()->pMethods->xRead(of(f)->real(), out, n, at);
    }
    static int close(sqlite3_file* f) { return of(f)->real()->pMethods->xClose(of(f)->real()); }
    static int write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at)
    {
        FailingReads* me = self();
        if (of(f)->mainDb && me && std::chrono::steady_clock::now() < me->m_writesUntil.load()) {
            ++me->m_writesFailed;
            return SQLITE_IOERR_WRITE;
        }
        if (of(f)->mainDb && me) {
            const std::chrono::milliseconds span = me->m_fromWrite.exchange(std::chrono::milliseconds(0));
            if (span.count() > 0)
                me->m_until = std::chrono::steady_clock::now() + span;
        }
        return of(f)->real()->pMethods->xWrite(of(f)->real(), in, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 n) { return of(f)->real()->pMethods->xTruncate(of(f)->real(), n); }
    static int sync(sqlite3_file* f, int flags) { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* n) { return of(f)->real()->pMethods->xFileSize(of(f)->real(), n); }
    static int lock(sqlite3_file* f, int l) { return of(f)->real()->pMethods->xLock(of(f)->real(), l); }
    static int unlock(sqlite3_file* f, int l) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), l); }
    static int reserved(sqlite3_file* f, int* r) { return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), r); }
    static int control(sqlite3_file* f, int op, void* a) { return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, a); }
    static int sector(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }
    static int device(sqlite3_file* f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); }

    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs;
    sqlite3_io_methods m_methods;
    std::atomic<std::chrono::steady_clock::time_point> m_until{};
    std::atomic<int> m_failed{0};
    std::atomic<std::chrono::milliseconds> m_fromWrite{std::chrono::milliseconds(0)};
    std::atomic<std::chrono::milliseconds> m_fromRead{std::chrono::milliseconds(0)};
    std::atomic<int> m_left{0};
    std::atomic<std::chrono::steady_clock::time_point> m_writesUntil{};
    std::atomic<int> m_writesFailed{0};
};

} // namespace qvtest
