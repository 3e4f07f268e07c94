#include "filetools.h"

#include "czip.h"
#include "export.h"
#include "frmincludemaincontact.h"
#include "mainlink.h"

#include "platform/adodb/errors.h"
#include "platform/ansitext.h"
#include "platform/clock.h"
#include "platform/commondialog.h"
#include "platform/datafault.h"
#include "platform/filereplace.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/snapshot.h"
#include "platform/vberror.h"
#include "startup/backend.h"
#include "startup/dataconnection.h"
#include "startup/frmconnect.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QDateTime>

#include <cerrno>
#include <unistd.h>

#include <memory>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool onServer()
{
    const QString kind = gstrDataSource.left(13);
    return kind == QLatin1String("MSSQLDatabase") || kind == QLatin1String("MySQLDatabase");
}

QString zipFailure(int result)
{
    switch (result) {
    case vb::zip::BadArchive: return QStringLiteral("The existing archive cannot be read.");
    case vb::zip::NothingToDo: return QStringLiteral("There was nothing to archive.");
    case vb::zip::WriteFailed: return QStringLiteral("The archive could not be written.");
    case vb::zip::CannotCreate: return QStringLiteral("The archive could not be created.");
    case vb::zip::Cancelled: return QStringLiteral("The archiving was stopped.");
    case vb::zip::NoPassword: return QStringLiteral("No password was given for the encryption.");
    case vb::zip::FileUnreadable: return QStringLiteral("The data file could not be read.");
    default: return QStringLiteral("The archive could not be written.");
    }
}

// The backup's work folder "QuorviaBackup.~qv-XXXXXX" under the temporary folder, named and
// locked as every temporary of the program (qv::openLockedTemporaryFolder): the copy of the
// data file is made in it, and it notes the archive being written. The lock, held while the
// backup runs, lets the clean-up at the next start tell a backup that was ended part-way.
const QString WorkName = QStringLiteral("QuorviaBackup");
const QString ArchiveNote = QStringLiteral("archive");

class BackupWork {
public:
    BackupWork()
    {
        m_fd = openLockedTemporaryFolder(QDir::tempPath() + QLatin1Char('/') + WorkName, m_path);
        m_error = m_fd < 0 ? errno : 0;
    }
    ~BackupWork()
    {
        if (m_fd < 0)
            return;
        QDir(m_path).removeRecursively();
        ::close(m_fd);
    }
    BackupWork(const BackupWork&) = delete;
    BackupWork& operator=(const BackupWork&) = delete;
    // The error met making the folder (an errno value), 0 when it was made.
    int error() const { return m_error; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    // Notes the archive about to be written, whose temporary is made beside it.
    void noteArchive(const QString& archive) const
    {
        QFile note(filePath(ArchiveNote));
        if (note.open(QIODevice::WriteOnly))
            note.write(QFile::encodeName(QFileInfo(archive).absoluteFilePath()));
    }

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace

void RemoveAbandonedBackups()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& d : temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!isTemporaryOf(WorkName, d.fileName()) || d.isSymLink() || d.ownerId() != ::geteuid())
            continue;
        // The archive the ended backup was writing, as its folder notes it.
        QString archive;
        QFile note(QDir(d.absoluteFilePath()).filePath(ArchiveNote));
        if (note.open(QIODevice::ReadOnly))
            archive = QFile::decodeName(note.read(4096));
        note.close();
        // A backup still running holds its folder's lock, and a file in it that any program
        // holds (locked, or open) keeps the folder as it is: only a folder left as a whole goes.
        if (!RemoveIfAbandoned(d.absoluteFilePath()))
            continue;
        // Then the archive's temporary it left (one no program holds locked).
        if (QFileInfo(archive).isAbsolute())
            RemoveAbandonedTemporaries(archive);
    }
}

void mnuFileBackup()
{
    std::unique_ptr<cZip> mZipObject;
    QString writingIn;   // the folder being written, for the words of a full disk
    try {
        exchangelink::SetTag(QStringLiteral("Saving"));
        if (!exchangelink::SaveCompanyRecord()) {
            exchangelink::SetTag(QString());
            return;
        }
        if (onServer()) {
            vb::MsgBox(QStringLiteral("The data is kept on a database server: back it up with the server's own tools."),
                       vb::vbInformation, QStringLiteral("Backup Data"));
            exchangelink::SetTag(QString());
            return;
        }
        mZipObject = std::make_unique<cZip>();
        const QString Cr = QStringLiteral("\r");
        if (vb::MsgBox(QStringList{QStringLiteral("This creates a compressed version of"),
                                   QStringLiteral("the back end data file. Make sure you"),
                                   QStringLiteral("save this to a different drive to the one"),
                                   QStringLiteral("used by the back end file, such as"),
                                   QStringLiteral("removable media. In the event of"),
                                   QStringLiteral("a hard disk failure you will need this "),
                                   QStringLiteral("compressed file to recover the back end"),
                                   QStringLiteral("data file. This procedure will overwrite"),
                                   QStringLiteral("any existing backup at the same location."),
                                   QStringLiteral("Do you wish to proceed?")}
                           .join(Cr),
                       vb::vbYesNo | vb::vbInformation, QStringLiteral("Backup Data"))
            == vb::vbNo) {
            exchangelink::SetTag(QString());
            return;
        }
        vb::CommonDialog dlgFolder(&exchangelink::MainWindow());
        dlgFolder.DefaultExt = QStringLiteral("zip");
        dlgFolder.FileName.clear();
        dlgFolder.Filter = QStringLiteral("Backup Files (*.zip)|*.zip");
        dlgFolder.DialogTitle = QStringLiteral("Save Backup File");
        dlgFolder.ShowSave();
        const QString chosen = dlgFolder.FileName;
        // (The save dialog refuses the program's own files: qv::RefuseOwnFile.)
        mZipObject->setZipFile(CheckDriveType(chosen) ? chosen : QString());
        if (mZipObject->ZipFile().isEmpty()) {
            vb::MsgBox(QStringLiteral("Backup was cancelled"), vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Backup Data"));
            mZipObject.reset();
            exchangelink::SetTag(QString());
            return;
        }
        // The archive holds a consistent copy of the data file, under the file's own name;
        // an earlier archive at that path is replaced only by a complete new one.
        {
            writingIn = QDir::tempPath();
            const BackupWork work;
            if (work.error())
                throw isDiskFull(work.error()) ? vb::FileError(vb::fileerr::DiskFull)
                                               : vb::VbError(75, QStringLiteral("Path/File access error"));
            const QString copy = work.filePath(QFileInfo(gstrDataSource).fileName());
            vb::SnapshotDataFile(gstrDataSource, copy);
            work.noteArchive(mZipObject->ZipFile());
            writingIn = QFileInfo(mZipObject->ZipFile()).absolutePath();
            mZipObject->setStoreFolderNames(false);
            mZipObject->setRecurseSubDirs(false);
            mZipObject->ClearFileSpecs();
            mZipObject->AddFileSpec(copy);
            mZipObject->Zip();
            const int result = mZipObject->LastResult();
            mZipObject.reset();
            if (result == vb::zip::DiskFull)
                throw vb::FileError(vb::fileerr::DiskFull);
            if (result != vb::zip::Ok)
                throw vb::VbError(result, zipFailure(result));
            writingIn.clear();
        }
        // The archive is whole now. A settings file that cannot take the backup's date (its
        // disk full) loses only the date: the box says the backup was made and names the file.
        try {
            VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("LB"), REG_SZ,
                          Base64Enc(QLocale::system().toString(vb::Date(), ShortDateFormat())));
        } catch (const vb::VbError& e) {
            vb::MsgBox(QStringLiteral("Backup file created successfully, but its date was not stored: ")
                           + e.description() + QLatin1Char('.'),
                       vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Backup Date Not Stored"));
            exchangelink::SetTag(QString());
            return;
        }
        vb::MsgBox(QStringLiteral("Backup file created successfully"), vb::vbInformation | vb::vbOKOnly,
                   QStringLiteral("Backup Complete"));
        exchangelink::SetTag(QString());
    } catch (const vb::VbError& e) {
        // What was begun is gone by now (the work folder, the archive's temporary): an earlier
        // archive is as it was. The data file's own faults take the one road of every window.
        if (e.number() == vb::fileerr::DiskFull && !writingIn.isEmpty())
            vb::MsgBox(QStringLiteral("The backup was not made: the disk of ") + QDir::toNativeSeparators(writingIn)
                           + QStringLiteral(" is full.") + CrLf + CrLf
                           + QStringLiteral("The data file has not been changed, and an earlier backup at the same place "
                                            "is kept as it was. Free some space on that disk, then back up again."),
                       vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Disk Full"));
        else if (adodb::isDamagedFile(e))
            // In the words of the exit's copy of a damaged file.
            vb::MsgBox(QStringLiteral("The backup was not made: ") + vb::DamagedSourceWords(gstrDataSource) + CrLf + CrLf
                           + QStringLiteral("An earlier backup at the same place is kept as it was. Restore the data "
                                            "file from a backup before it is used again."),
                       vb::vbOKOnly | vb::vbCritical, QStringLiteral("File Backup Error"));
        else if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + QStringLiteral(" in procedure File Backup"),
                       vb::vbOKOnly, QStringLiteral("File Backup Error"));
        exchangelink::SetTag(QString());
    }
}

void mnuFileChange()
{
    try {
        if (!exchangelink::UnloadForChange())
            return;
        if (!onServer()) {
            auto* connectWindow = new frmConnect;
            connectWindow->show();
            return;
        }
        InitialiseDataConnection();
        exchangelink::ShowAgain();
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure mnuFileChange of Form frmCompanies"),
                   vb::vbOKOnly, gstrAppTitle);
    }
}

void mnuFileExport()
{
    try {
        // The workbook writer is part of the program: the workbook can always be offered.
        const bool blnExcel = true;
        exchangelink::SetTag(QStringLiteral("Saving"));
        if (!exchangelink::SaveCompanyRecord()) {
            exchangelink::SetTag(QString());
            return;
        }
        const QString prompt = blnExcel
                                   ? QStringLiteral("You can export ") + gstrTermContact + QStringLiteral(" and ") + gstrTermRecord
                                         + QStringLiteral(" details") + CrLf
                                         + QStringLiteral("to either a Tab-Delimited text file or an Excel spreadsheet.") + CrLf
                                         + QStringLiteral("Do you wish to continue?")
                                   : QStringLiteral("This will export ") + gstrTermContact + QStringLiteral(" and ")
                                         + gstrTermRecord + QStringLiteral(" details") + CrLf
                                         + QStringLiteral("to an export file in Tab-Delimited Text format. ") + CrLf
                                         + QStringLiteral("Do you wish to continue?");
        if (vb::MsgBox(prompt, vb::vbYesNo | vb::vbQuestion, QStringLiteral("Export Data")) == vb::vbNo) {
            exchangelink::SetTag(QString());
            return;
        }
        gstrMainContactFilter = QStringLiteral("Export");
        {
            frmIncludeMainContact dialog(&exchangelink::MainWindow());
            vb::ShowModal(dialog);
        }
        MakeTabFile(blnExcel);
        exchangelink::SetTag(QString());
    } catch (const vb::VbError&) {
        exchangelink::SetTag(QString());
    }
}

} // namespace qv
