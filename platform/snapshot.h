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

struct sqlite3;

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

struct HeldTemporary;

// Copies the data file `source` as SnapshotDataFile copies it, into the temporary `into`, which
// stays where it is (a work file of the caller's own, held locked as long as `into` lives). A
// copy that fails leaves no file.
void SnapshotDataFileInto(const QString& source, const HeldTemporary& into);

// Makes the data file `path` whole in itself before another file takes its place, so that no
// journal stays behind to be played into whatever comes to bear the name. A rollback journal
// counts only where SQLite would play it: its first byte not zero (a journal whose header is
// zeros, or an empty one, holds no save and is left as it is). Where such a journal, or a "-wal"
// that is not empty, lies beside the file, the file is opened as the snapshot opens its
// source: where this desktop may write, a save under way is waited for (adodb::useLockWait)
// and one a killed program left unfinished is undone; a desktop that may only read meets such
// a save as UnfinishedSave, naming the file. A journal that still holds a save after that
// (another program's, at work on the file past the wait) raises the busy error (Locked); a
// file that cannot be read raises the data layer's error. A journal that holds a save of a
// file no longer there (or empty) undoes nothing, but would be played into the next file of
// that name: it is removed when no program has it open, and raises Locked while one has.
void SettleDataFile(const QString& path);

// Whether this desktop may write to the data file `path`: its permission bits let someone
// write to it and to its folder, and the system lets this user. A desktop that may not
// write can read the file but neither undo a save left in it nor hold it (HeldDataFile).
bool MayWriteDataFile(const QString& path);

// What a data file holds, as a digest of its design and of every row of every table in the
// order of their keys: equal for two files (or one file at two moments) that hold the same.
QByteArray DataFileDigest(const QString& path);

// What HeldDataFile::holdAlone finds: the file is this program's alone (no other program, and
// no other connection of this one, has it open), or another has it open, or that cannot be
// told, because the file belongs to another user (the system tells only its owner) or its
// file system does not tell (some network file systems).
enum class HeldAlone { Alone, OpenElsewhere, AnotherUsers, NotTold };

// What became of a held data file that keepAs was to give another name.
enum class KeptAs {
    Moved,                // it bears the new name
    OpenedMeanwhile,      // another program began to open it: it keeps its own name, let go
    OpenedAndLeftMoved,   // the same, but another file has taken its name since: it stays
                          // under the new name, where that program has it
};

// Holds the data file `path` against every other program's save for as long as this lives:
// its write lock is taken as a save takes it (a save under way is waited for, with the line on
// the screen, then refused as busy, Locked; a save a killed program left unfinished is undone
// first). While it is held nothing is saved to the file, so what it holds can be compared,
// copied and then taken from its name with nothing committed in between. A program that has
// the file open keeps it open after its removal, and one in WAL mode (or with its journal in
// memory) commits into the removed file as if nothing had happened: so the file leaves its name
// only where no other program has it open (holdAlone), and never by removal: it is kept under
// another name (keepAs), so that a program that began to open it by its name after that look
// lands in a file that stays. A desktop that may not write to the file cannot hold it (70); a
// file that cannot be read raises the data layer's error.
class HeldDataFile {
public:
    explicit HeldDataFile(const QString& path);
    ~HeldDataFile();
    HeldDataFile(const HeldDataFile&) = delete;
    HeldDataFile& operator=(const HeldDataFile&) = delete;

    // Whether the file is this program's alone, as the system tells (qv::noOtherHoldsOpen, on
    // the descriptor through which the file is held). Where it is, it stays so while this
    // lives: another program's open of it waits until it is removed or let go, so nothing is
    // saved to it. The write lock is let go for the look, and a read transaction holds one
    // picture of the file from then on (for its digest and its copy): what the file holds is
    // compared after this, not before.
    HeldAlone holdAlone();

    // What the file holds now (as DataFileDigest).
    QByteArray digest() const;

    // Copies the file as it is held to `target`, as SnapshotDataFile copies (through the
    // connection that holds it: no other is opened on the file, which would end its being
    // held alone). Only after holdAlone.
    void copyTo(const QString& target) const;

    // Gives the file the name `target` in its folder as qv::moveHeldAlone moves it, and removes
    // the journals beside its old name (none of them holds a save while the file is held, and
    // one left behind would be played into the next file of that name). A file already at the
    // target (its own journal played into it first, SettleDataFile) is moved aside, and removed
    // only as this is let go with the held file still bearing the name (putBack gives it its
    // name again). A file in WAL mode is made whole in itself first
    // (its journal mode made DELETE). Only once holdAlone has found it this program's alone,
    // else the busy error (Locked) is raised. Where another program began to open it meanwhile,
    // or the system ended the lease, it is let go at once, so that the open goes on, and the
    // file that was at the target is back (OpenedMeanwhile; or OpenedAndLeftMoved). Raises the
    // file error of a rename the system refuses, with both files left as they were.
    KeptAs keepAs(const QString& target);

    // After keepAs moved it: gives the file its own name again, where no file has taken it
    // since, and the file it displaced the name keepAs gave. False where it stays under the
    // name keepAs gave it.
    bool putBack();

    // Where the file that bore the name keepAs gave is now, where it could not get that name back
    // (the held file kept it, or another file took it meanwhile): a name of its own beside it,
    // which no clean-up of the program removes. Empty where it is back under its name, or was
    // replaced as keepAs tells.
    QString displacedKeptAs() const { return displacedKeptAs_; }

private:
    void letGo();

    QString path_;
    QString keptAs_;
    QString displaced_;   // the file that bore the name keepAs gave, moved aside
    QString displacedKeptAs_;
    sqlite3* h_ = nullptr;
    int leaseFd_ = -1;
};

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
