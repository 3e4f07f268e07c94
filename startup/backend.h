#pragma once
// Finding the back-end data file when it has been lost, and checking that a folder chosen
// for a backup or an export may be written.

#include <QString>

class QWidget;

namespace qv {

// Explains that the data file is lost and makes the user find "QVData.dat" with a
// file-open dialog (owned by `owner`, which may be null) until a file is chosen; Cancel
// at the warning ends the program. Returns the chosen file's full path, or the empty
// text after an unexpected error (already reported). Reads gstrAppTitle and gstrDataExt.
QString TestBackEndPresent(QWidget* owner = nullptr);

// The data folder to store for a file located by the user: the file's own folder. When
// the file is not named "QVData.dat" the user is told plainly that the program will look
// for "QVData.dat" in that folder. Empty for an empty path.
QString LocatedDataFolder(const QString& chosenFile);

// The kinds of storage a target path can lie on, numbered as the program knows them.
enum class DriveType {
    Unknown = 0,
    NoRootFolder = 1,   // the path's folder does not exist
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,          // iso9660, or udf mounted read-only
    RamDisk = 6,        // tmpfs, ramfs
};

// The kind of storage of a file system, by its type as the mount table names it ("ext4",
// "iso9660", "tmpfs", "nfs"...) and whether it is mounted read-only.
DriveType DriveTypeOfFileSystem(const QString& fsType, bool readOnly);

// The kind of storage that holds `path` (or, when `path` does not exist, its folder).
DriveType GetDriveType(const QString& path);

// True when a file may be written to `path`: a path beginning with "\" (a network path)
// is accepted as it stands, the empty text is refused silently, and a missing folder, an
// unknown, CD or RAM file system is refused with its message (title "Backup Error").
bool CheckDriveType(const QString& path);

} // namespace qv
