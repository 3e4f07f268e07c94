#pragma once
// The one way the program copies a live data file (the backup, the offline copy, the
// merge base): SQLite's backup API reads a consistent picture of the file, every committed
// row and nothing of a transaction still under way on another connection, into a
// temporary file beside the target. A save another desktop left unfinished (killed part-way)
// is undone first, as the program's own connections undo it, where this desktop may write
// to the file; where it may not, the copy is refused as `adodb::ErrorKind::UnfinishedSave`. The copy is then checked (`PRAGMA quick_check`), and
// takes the target's place only when it is whole and sound: a damaged file never replaces
// a good copy.

#include <QString>

#include <functional>

namespace vb {

// What a copy reports as it goes: the pages copied of the file's pages, then, while the
// copy is checked, `checking` true (called again and again, with no measure of its own).
using SnapshotProgress = std::function<void(qint64 pagesCopied, qint64 pages, bool checking)>;

// Copies the data file `source` to `target`. Another desktop's long save is waited for as
// the data layer waits for it (adodb::useLockWait), then refused as busy. A missing source
// raises 53, a missing target folder 76, a target folder that may not be written 70, a full
// disk 61, a source that is no database (adodb::refuseNonDatabase) or cannot be read (or is
// busy) the data layer's description, and a copy that fails its check the damaged-file error
// naming the source; in each case the target is left as it was. A target with a journal is
// settled (SettleDataFile) before the copy takes its place, and left as it was where it
// cannot be.
void SnapshotDataFile(const QString& source, const QString& target, const SnapshotProgress& progress = {});

// Makes the data file `path` whole in itself before it is removed or another file takes its
// place, so that no journal stays behind to be played into whatever comes to bear the name.
// Where a journal lies beside it ("-journal" or "-wal", not empty), it is opened as the
// snapshot opens its source: where this desktop may write, a save under way is waited for
// (adodb::useLockWait) and one a killed program left unfinished is undone; a desktop that may
// only read meets such a save as UnfinishedSave, naming the file. A journal that still holds a
// save after that (another program's, at work on the file past the wait) raises the busy error
// (Locked); a file that cannot be read raises the data layer's error.
void SettleDataFile(const QString& path);

// The words of every copy's box for a copy refused because its source is damaged
// (adodb::isDamagedFile): "the data file SOURCE is damaged, and its copy failed the check."
QString DamagedSourceWords(const QString& source);

// The temporary a copy is made in: "<target>.~qv-XXXXXX" beside the target, named and made
// as a file replacement's (qv::openLockedTemporary), and locked (flock) for as long as this
// lives, which tells a clean-up that its program is still at work. Raises 61 on a full disk
// and 70 where no file may be made. SQLite's journal of the copy is the temporary's name
// with "-journal".
struct HeldTemporary {
    explicit HeldTemporary(const QString& target);
    ~HeldTemporary();
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    QString path;
    int fd = -1;
};

// Removes what copies to `target` left when their program was ended part-way (killed, a
// power cut): the temporaries named as above (of those that hold a data file begun), and
// their journals, each one that no program holds locked or open (qv::RemoveIfAbandoned).
// Nothing else is touched, nor a temporary or journal of a copy still under way.
void RemoveAbandonedCopies(const QString& target);

} // namespace vb
