/*
 * Serves two separate jobs around the data file: getting the user to point at a lost one, and
 * judging whether a path can be written to. TestBackEndPresent yields a file path, and
 * LocatedDataFolder turns such a path into the folder to be stored. CheckDriveType asks
 * GetDriveType for the kind of storage, which finds the volume and leaves its classification to
 * DriveTypeOfFileSystem; a refused kind is then looked up in the message table. The wording of the
 * dialogs depends on the globals gstrAppTitle and gstrDataExt, so these must be set first.
 */
#include "backend.h"

#include "startup/inifiles.h"
#include "startup/modglobals.h"

#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

namespace qv {

namespace {

// Serves as the dialog's preset name, as the mark that nothing was picked, and as the name
// LocatedDataFolder expects.
const QString DataFileName = QStringLiteral("QVData.dat");
const QString LostTitle = QStringLiteral("Connection Lost");

QString lines(const QStringList& l)
{
    return l.join(QStringLiteral("\r\n"));
}

void explainLostFile()
{
    // gstrDataExt carries its own dot: ".dat" gives "QVData.dat".
    const QString file = QStringLiteral("QVData") + gstrDataExt;
    vb::MsgBox(lines({
                   QStringLiteral("The connection to the back end data file has been lost."),
                   QStringLiteral("This message is displayed if the data file can no longer be found"),
                   QStringLiteral("in the folder used when the ") + gstrAppTitle + QStringLiteral(" was last opened."),
                   QStringLiteral("This message is also displayed when you first start"),
                   QStringLiteral("Quorvia."),
                   QString(),
                   QStringLiteral("Using the next dialog you need to find the folder where"),
                   QStringLiteral("the data file ") + file + QStringLiteral(" is located."),
                   QString(),
                   QStringLiteral("When you have found the folder make sure you select "),
                   QStringLiteral("the ") + file + QStringLiteral(" file."),
                   QString(),
                   QStringLiteral("Click on OK to display the next dialog."),
               }),
               vb::vbCritical | vb::vbOKOnly, LostTitle);
}

// The file a path names, or when it names nothing yet (a file about to be written)
// the folder it would go in.
QString existingTarget(const QString& path)
{
    // Goes up one level only. For "/a/b/new.dat" with "/a/b" missing the result is still "/a/b",
    // so the caller has to test that it exists.
    const QFileInfo fi(path);
    return fi.exists() ? fi.absoluteFilePath() : fi.absolutePath();
}

// The comparison is exact, so the caller passes a name already in lower case.
bool isOneOf(const QString& fs, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (fs == QLatin1String(n))
            return true;
    return false;
}

} // namespace

DriveType DriveTypeOfFileSystem(const QString& fsType, bool readOnly)
{
    const QString fs = fsType.toLower();
    if (fs.isEmpty())
        return DriveType::Unknown;
    // The read-only flag matters for udf alone: a writable udf volume falls through to Fixed.
    if (fs == QLatin1String("iso9660") || (fs == QLatin1String("udf") && readOnly))
        return DriveType::CdRom;
    if (isOneOf(fs, {"tmpfs", "ramfs", "devtmpfs"}))
        return DriveType::RamDisk;
    if (isOneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs", "ceph",
                     "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2"}))
        return DriveType::Remote;
    // Kernel views that hold no files of their own.
    if (isOneOf(fs, {"proc", "sysfs", "cgroup", "cgroup2", "debugfs", "securityfs", "pstore", "bpf",
                     "tracefs", "configfs", "devpts", "mqueue", "hugetlbfs", "fusectl", "autofs",
                     "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs"}))
        return DriveType::Unknown;
    // A name matched by no list above, such as "ext4", counts as a fixed disk, which
    // CheckDriveType accepts.
    return DriveType::Fixed;
}

namespace {

struct Refusal {
    DriveType type;
    QStringList message;
};

// Needs an entry for each kind CheckDriveType does not accept; a kind without one would be refused
// with no message.
const QList<Refusal>& refusals()
{
    static const QList<Refusal> r = {
        {DriveType::Unknown,
         {QStringLiteral("You are trying to save to an unknown drive. Try selecting a different drive letter instead.")}},
        {DriveType::NoRootFolder,
         {QStringLiteral("You are trying to save to a drive that does not exist. Try selecting a different drive letter instead.")}},
        {DriveType::CdRom,
         {QStringLiteral("You are trying to save to a CD drive directly."),
          QStringLiteral("You need to save to an alternative non-CD drive first"),
          QStringLiteral("then use Windows Explorer or other software to write"),
          QStringLiteral("the file from the non-CD drive to the CD drive later.")}},
        {DriveType::RamDisk,
         {QStringLiteral("You are trying to save to a RAM drive that will lose data"),
          QStringLiteral("once power is turned off. Try selecting a different drive"),
          QStringLiteral("letter instead.")}},
    };
    return r;
}

} // namespace

QString TestBackEndPresent(QWidget* owner)
{
    try {
        explainLostFile();
        vb::CommonDialog dlgFolder(owner);
        for (;;) {
            // The properties are set again on each pass because the test below needs FileName to
            // start as the bare preset name.
            dlgFolder.DefaultExt = QStringLiteral("dat");
            dlgFolder.InitDir = GetCommonDataFolder();
            dlgFolder.FileName = DataFileName;
            dlgFolder.Filter = QStringLiteral("Back-End Data Files (*.dat)|QVData.dat");
            dlgFolder.DialogTitle = QStringLiteral("Finding ") + gstrAppTitle + QStringLiteral(" Data File");
            dlgFolder.ShowOpen();
            // An unchanged name is taken to mean that nothing was chosen. A real choice comes back
            // with its folder, so "/data/QVData.dat" differs from "QVData.dat" and ends the loop.
            if (dlgFolder.FileName != DataFileName)
                return dlgFolder.FileName;
            const int answer = vb::MsgBox(QStringLiteral("You must find and select the QVData") + gstrDataExt
                                              + QStringLiteral(" file in the dialog and then click on Open!"),
                                          vb::vbExclamation | vb::vbOKCancel, LostTitle);
            // OK goes round to the dialog again, so the loop is left only by a choice, by ending
            // the program or by an error.
            if (answer == vb::vbCancel)
                vb::EndProgram();
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + e.description(), vb::vbOKOnly, QStringLiteral("TestBackEndPresent"));
    }
    // Reached only after a caught error; locateDataFile takes the empty result as the signal to
    // end the program.
    return QString();
}

QString LocatedDataFolder(const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return QString();
    const QFileInfo fi(chosenFile);
    const QString folder = QDir::cleanPath(fi.absolutePath());
    // The match is case-sensitive, and a mismatch only warns: "/srv/Old.dat" still returns "/srv".
    // The name matters because a later start appends "/QVData.dat" to the stored folder.
    if (fi.fileName() != DataFileName)
        vb::MsgBox(lines({QStringLiteral("The file you selected, ") + fi.fileName()
                              + QStringLiteral(", is not the data file QVData.dat."),
                          gstrAppTitle + QStringLiteral(" will look for QVData.dat in the folder ")
                              + QDir::toNativeSeparators(folder) + QLatin1Char('.')}),
                   vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Data File Location"));
    return folder;
}

DriveType GetDriveType(const QString& path)
{
    if (path.isEmpty())
        return DriveType::NoRootFolder;
    const QString target = existingTarget(path);
    // Tested before the volume is queried, so that a missing folder gets its own answer and
    // message instead of Unknown.
    if (!QFileInfo::exists(target))
        return DriveType::NoRootFolder;
    const QStorageInfo storage(target);
    if (!storage.isValid() || !storage.isReady())
        return DriveType::Unknown;
    return DriveTypeOfFileSystem(QString::fromLatin1(storage.fileSystemType()), storage.isReadOnly());
}

bool CheckDriveType(const QString& path)
{
    // Comes before GetDriveType, which would look the path up as a local one.
    if (path.startsWith(QLatin1Char('\\')))
        return true;
    // GetDriveType would answer NoRootFolder for an empty path and so bring up a message;
    // returning here keeps the refusal silent.
    if (path.isEmpty())
        return false;
    const DriveType type = GetDriveType(path);
    if (type == DriveType::Removable || type == DriveType::Fixed || type == DriveType::Remote)
        return true;
    for (const Refusal& r : refusals())
        if (r.type == type)
            vb::MsgBox(lines(r.message), vb::vbCritical | vb::vbOKOnly, QStringLiteral("Backup Error"));
    return false;
}

} // namespace qv
