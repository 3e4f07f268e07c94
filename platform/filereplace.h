#pragma once
// A file the user keeps is replaced whole or left exactly as it was. The new contents go
// into a temporary file beside the target; every write, the flush to the disk and the close
// are checked, and only then is the temporary renamed over the target. A full disk, a
// failed write or a crash before the rename leave the old file (or no file) and no
// temporary behind (a kill before the rename leaves the temporary, which the next start
// removes: see RemoveAbandonedTemporaries). Buffered writers that let a failed flush at close
// pass (QSaveFile, stdio) are not used for this: they would rename an empty or cut file into
// place.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace qv {

// True for the errors of a full disk or of a user's quota used up.
bool isDiskFull(int error);

// Writes all of `data` at the descriptor's offset; the error, or 0 when all was written.
int writeAllTo(int fd, const QByteArray& data);

// Every temporary the program makes is named "<target>.~qv-XXXXXX": the full name of the
// file it serves, the program's marker ".~qv-" and six random letters and digits. A dot and a
// tilde with the program's letters is a name no person gives a copy of their own, so a user's
// "QVData.dat.week52", "QVconfig.ini.orig01" or "QV.zip.backup" is never made nor taken for
// one of ours. These two functions are the rule, for every writer and every clean-up.
QString newTemporaryName(const QString& target);
// True when `name`, a name in the folder of the file named `targetName`, is one of its
// temporaries (named as above).
bool isTemporaryOf(const QString& targetName, const QString& name);

// Makes the temporary a file is written in before it takes the place of `target`, beside
// it and named as above, made new with `mode` and `flags` (O_WRONLY or O_RDWR) and locked
// (flock) for as long as the descriptor stays open: the lock tells a clean-up that its
// writer is alive. The descriptor, with `path` set; -1 with errno set when no temporary
// could be made.
int openLockedTemporary(const QString& target, int flags, mode_t mode, QString& path);

// The same for a work folder of the program's own (made with mode 0700): the descriptor of
// the folder, locked while it stays open, with `path` set; -1 with errno set.
int openLockedTemporaryFolder(const QString& target, QString& path);

// Makes the temporary a replacement of `target` is written in (as openLockedTemporary): the
// finished file gets the permissions of the file it replaces (see commit), a new one the
// umask's.
int openReplacementTemporary(const QString& target, int flags, QString& path);

// True when no program holds the open file `fd` open but this one through `fd`, in any
// process of any user (also one whose open files this user may not look through), and
// another descriptor of this program counts as another: Linux grants a write lease on a file
// only then, and only to its owner (or to a program with the right to take leases). The lease
// stays until `fd` is closed (or the lease given up), and while it stays another program's
// open of the file waits (or, opening without waiting, is refused), so the file cannot be
// taken up between this look and what is done to it. Such an open tells the lease's holder
// with a signal, here SIGURG, which a program ignores unless it asks for it (SIGIO, the
// default, would end the program). False, with errno set, otherwise: EAGAIN where the file is
// open elsewhere, EACCES where the file belongs to another user, another value where the
// file system grants no lease (some network file systems): where whether another program
// holds the file cannot be told, it counts as held.
bool noOtherHoldsOpen(int fd);

// True while the lease noOtherHoldsOpen took on `fd` still stands whole: no program has begun
// to open the file since (such an open waits on the lease, and completes once the lease is let
// go), and the system has not ended the lease, as it does when its holder does not let go in
// time (/proc/sys/fs/lease-break-time).
bool stillHeldAlone(int fd);

// What became of a file held alone that moveHeldAlone was to give another name.
enum class HeldMove {
    Moved,       // it bears the new name, and no program began to open it meanwhile
    MovedBack,   // a program began to open it meanwhile (or the lease ended): it bears its
                 // own name again, where that program finds it
    LeftMoved,   // a program began to open it meanwhile, and another file has taken its own
                 // name since: it stays under the new name, where that program has it
    NotMoved,    // the system refused the rename: it is as it was
};

// The one way the program takes a name from a file it holds alone (noOtherHoldsOpen on `fd`,
// open on the file named `from`), to keep the file under another name or to remove it: the
// file is renamed to `to` (in its own folder, a name no file bears: NotMoved with EEXIST where
// one does), so that a program that had begun to open it by its name lands in a file that
// stays, and only then is the lease asked again (stillHeldAlone). Where a program began to open
// it meanwhile, or the lease ended, it is renamed back, never over a file made under its name
// since. `error` is set to the system's error where it was NotMoved.
HeldMove moveHeldAlone(int fd, const QString& from, const QString& to, int* error = nullptr);

// Called by moveHeldAlone (and by the removals that move a file aside first) in the moment
// between its rename and its second look at the lease, with the file's old and new names, where
// set: a test puts another program's step there. None by default; the last one set holds.
void setHeldMoveObserver(std::function<void(const QString& from, const QString& to)> observer);

// Renames `from` to `to` only where no file bears the name `to` (as renameat2's
// RENAME_NOREPLACE; a link and an unlink on a file system that cannot): 0, or the error
// (EEXIST where a file bears it).
int renameWhereFree(const QString& from, const QString& to);

// Removes the file `path` when a writer ended part-way (killed, a power cut) left it: this
// user's own plain file that no program holds, neither locked (flock, or the fcntl locks of
// lockf and SQLite) nor open (an SQLite connection keeps its files open between its
// transactions), in any process of any user, as the system itself tells (a lease: where the
// file system cannot tell, the file counts as held). It is removed under a name of its own
// (moveHeldAlone), and only while still held alone there: one that a program began to open
// meanwhile keeps its name. `ours`, when given, is asked of the file, open at its start,
// besides. A work folder of the program's (openLockedTemporaryFolder) is removed the same way,
// with the files in it: only while neither its lock nor any file in it is held, and only when
// it holds plain files alone. True when it was removed.
bool RemoveIfAbandoned(const QString& path, const std::function<bool(int fd)>& ours = {});

// Removes the temporaries of `target` (named as above) that a writer ended part-way left
// (each as RemoveIfAbandoned). A writer still at work keeps its temporary, and no other file
// is looked at. The paths removed.
QStringList RemoveAbandonedTemporaries(const QString& target, const std::function<bool(int fd)>& ours = {});

// A replacement being written. The target changes only at a successful commit(); the
// temporary is removed when the replacement ends without one.
class FileReplacement {
public:
    // Opens the temporary beside `target` (first removing what killed writers of `target`
    // left); error() tells when it could not be made.
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The first error met (an errno value), 0 while all is well.
    int error() const { return m_error; }
    // Appends `data` at the write position; false (with error() set) when it was not all
    // written.
    bool write(const QByteArray& data);
    // Moves the write position as lseek does (for a writer that goes back to fill in a
    // header); the new position, or -1 with error() set.
    qint64 seek(qint64 offset, int whence);
    // Flushes the temporary to the disk, closes it and renames it over the target (which
    // keeps its permissions; a new file takes the umask's). Returns the error, 0 on success.
    int commit();

private:
    void discard();

    QByteArray m_target;
    QByteArray m_part;
    int m_fd = -1;
    int m_error = 0;
};

// For a writer that makes its own temporary beside the target (the workbook library, in a
// temporary made by openReplacementTemporary): flushes the finished temporary `part` to the
// disk and renames it over `target`, which keeps its permissions. The error, or 0;
// on an error `part` is removed and the target stays as it was.
int replaceWithFinished(const QString& part, const QString& target);

// Replaces `file` with `data` whole; the error, or 0 when it was written.
int replaceFileWhole(const QString& file, const QByteArray& data);

} // namespace qv
