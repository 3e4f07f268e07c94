#include "modconvert.h"

#include "frmconvert.h"
#include "inputbox.h"
#include "registerdatabase.h"
#include "tablework.h"

#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/registrystore.h"
#include "platform/snapshot.h"
#include "startup/dataconnection.h"
#include "startup/driveandfile.h"
#include "startup/registerdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace qvconv {

namespace {

namespace fs = std::filesystem;

const QString CRLF = QStringLiteral("\r\n");
const QString DataFileName = QStringLiteral("QVData.dat");

// The module's state: the file being worked on, the chosen path and the connection, and what
// the earlier data file held when it was copied to be converted (vb::DataFileDigest).
// What became of the earlier offline copy at the start of the road.
enum class OfflineCopy { AsItWas, Copied, Kept };

struct ConvertState {
    QString earlierPath;
    QString workingPath;
    std::unique_ptr<vb::HeldTemporary> work;
    QString chosenPath;
    std::unique_ptr<adodb::Connection> connection;
    QByteArray converted;
    OfflineCopy offline = OfflineCopy::AsItWas;
    QString offlinePath;
    QString offlineBackup;
};

ConvertState& state()
{
    static ConvertState s;
    return s;
}

// The folder of the Converter's own program file.
QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// ---------------------------------------------------------------------------------------
// Files, with the run-time errors of the file statements.

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

vb::VbError fileError(const std::error_code& ec)
{
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted
        || ec == std::errc::read_only_file_system)
        return vb::VbError(70, QStringLiteral("Permission denied"));
    if (ec == std::errc::no_such_file_or_directory)
        return vb::VbError(53, QStringLiteral("File not found"));
    if (qv::isDiskFull(ec.value()))
        return vb::VbError(61, QStringLiteral("Disk full"));
    return vb::VbError(75, QStringLiteral("Path/File access error"));
}

void checkSource(const QString& path)
{
    std::error_code ec;
    const fs::path p = toPath(path);
    if (!fs::is_directory(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec))
        throw vb::VbError(76, QStringLiteral("Path not found"));
    if (!fs::is_regular_file(p, ec))
        throw vb::VbError(53, QStringLiteral("File not found"));
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        throw vb::VbError(70, QStringLiteral("Permission denied"));
}

// Copies a data file over any file of the target's name, as SQLite reads it (vb::SnapshotDataFile):
// a save a killed program left unfinished is undone first where this desktop may write to the
// file, and refused (UnfinishedSave) where it may not; a file already at the target is replaced
// only by the whole copy, and not while its own journal remains.
void FileCopy(const QString& from, const QString& to)
{
    checkSource(from);
    adodb::releaseIdleConnections();
    std::error_code ec;
    if (!fs::is_directory(toPath(to).parent_path(), ec))
        throw vb::VbError(76, QStringLiteral("Path not found"));
    vb::RemoveAbandonedCopies(to);
    vb::SnapshotDataFile(from, to);
}

// Copies the earlier data file into a work file of this conversion's own beside it, named as a
// temporary of "MFQuorvia.new" is named (vb::HeldTemporary) and held locked until
// DropWorkFile, as FileCopy copies: two conversions of one file never work on one copy, and
// what killed conversions left there is removed first.
void MakeWorkFile(const QString& from)
{
    checkSource(from);
    adodb::releaseIdleConnections();
    const QString name = from.left(from.size() - 3) + QStringLiteral("new");
    vb::RemoveAbandonedCopies(name);
    auto work = std::make_unique<vb::HeldTemporary>(name);
    vb::SnapshotDataFileInto(from, *work);
    state().work = std::move(work);
}

void Kill(const QString& path);

// Removes this conversion's work file, at every end of the road: nothing of it is left.
void DropWorkFile()
{
    ConvertState& s = state();
    if (!s.work)
        return;
    s.connection.reset();
    try {
        Kill(s.work->path);
    } catch (const vb::VbError&) {
        // Left where it cannot be removed: the next conversion removes it (RemoveAbandonedCopies).
    }
    s.work.reset();
}

// Copies a data file as it is held (vb::HeldDataFile::copyTo) over any file of the target's
// name, as FileCopy copies.
void CopyHeld(const vb::HeldDataFile& held, const QString& to)
{
    std::error_code ec;
    if (!fs::is_directory(toPath(to).parent_path(), ec))
        throw vb::VbError(76, QStringLiteral("Path not found"));
    vb::RemoveAbandonedCopies(to);
    held.copyTo(to);
}

// Removes the work copy, never while its journal remains: the journal is played first
// (vb::SettleDataFile), else the file stays and the refusal is raised.
void Kill(const QString& path)
{
    checkSource(path);
    adodb::releaseIdleConnections();
    vb::SettleDataFile(path);
    std::error_code ec;
    fs::remove(toPath(path), ec);
    if (ec)
        throw fileError(ec);
}

// The path with its last three characters replaced by the extension.
QString withExtension(const QString& path, const QString& ext)
{
    return path.left(path.size() - 3) + ext;
}

// ---------------------------------------------------------------------------------------
// The earlier version's registry key.

QString ReadFolderValue(const QString& valueName)
{
    const QVariant v = qv::ReadRegistryValue(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, valueName);
    return qv::StripNulls(v.toString());
}

void ClearRunConverter()
{
    VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, QStringLiteral("RunConverter"), qv::REG_DWORD, 0);
}

// ---------------------------------------------------------------------------------------
// Messages.

QString ConversionFailedOpening()
{
    return QStringLiteral("The conversion failed before completing succesfully. ");
}

// What became of the earlier offline copy ("the earlier offline copy … is now kept as …"):
// empty where it is as it was.
QString OfflineCopyFate()
{
    const ConvertState& s = state();
    switch (s.offline) {
    case OfflineCopy::AsItWas:
        break;
    case OfflineCopy::Copied:
        return QStringLiteral("the earlier offline copy ") + s.offlinePath + QStringLiteral(" has been copied to ")
               + s.offlineBackup;
    case OfflineCopy::Kept:
        return QStringLiteral("the earlier offline copy ") + s.offlinePath + QStringLiteral(" is now kept as ")
               + s.offlineBackup;
    }
    return {};
}

// That fate as a sentence, for the words of a failure that name other steps too.
QString OfflineCopyDone()
{
    const QString fate = OfflineCopyFate();
    return fate.isEmpty() ? QString() : fate.at(0).toUpper() + fate.mid(1) + QStringLiteral(". ");
}

// The line a box of the road adds where the earlier offline copy changed before it stopped.
QString OfflineCopyLine()
{
    const QString done = OfflineCopyDone();
    return done.isEmpty() ? QString() : CRLF + done.trimmed();
}

// What a refusal says has been changed: nothing, or only the earlier offline copy.
QString NothingElseChanged()
{
    const QString fate = OfflineCopyFate();
    return fate.isEmpty() ? QStringLiteral("Nothing has been changed")
                          : QStringLiteral("Only ") + fate + QStringLiteral("; nothing else has been changed");
}

// Where the file an earlier conversion kept as `kept` could not get its name back, and now
// bears `displaced`: "The earlier … is now kept as …. "; empty where it is back.
QString EarlierKeptLine(const QString& kept, const QString& displaced)
{
    return displaced.isEmpty() ? QString()
                               : QStringLiteral("The file an earlier conversion kept as ") + kept
            + QStringLiteral(" is now kept as ") + displaced + QStringLiteral(". ");
}

void ReportRoadError(frmConvert& form, const vb::VbError& e)
{
    const QString description = e.description().toLower();
    // The earlier file is refused by its own name, not by its work copy's.
    const auto* refusal = dynamic_cast<const adodb::AdoError*>(&e);
    const QString& earlier = state().earlierPath;
    if (refusal && refusal->kind() == adodb::ErrorKind::NotDataFile) {
        vb::MsgBox(QStringLiteral("The file ") + earlier + QStringLiteral(" is not a Quorvia data file.") + CRLF
                       + QStringLiteral("Conversion cannot continue. The file has not been changed.") + CRLF
                       + QStringLiteral("Put the data file of the old Quorvia in its place and run this conversion "
                                        "program again.")
                       + OfflineCopyLine(),
                   vb::vbExclamation, QStringLiteral("Not a Data File"));
    } else if (refusal && refusal->kind() == adodb::ErrorKind::BadFormat) {
        vb::MsgBox(QStringLiteral("The data file ") + earlier
                       + QStringLiteral(" is damaged: part of it can no longer be read.") + CRLF
                       + QStringLiteral("Conversion cannot continue. The file has not been changed.") + CRLF
                       + QStringLiteral("Restore it from a backup and run this conversion program again.")
                       + OfflineCopyLine(),
                   vb::vbCritical, QStringLiteral("Data File Damaged"));
    } else if (vb::DataFaultOf(e) == vb::DataFault::UnfinishedSave || vb::DataFaultOf(e) == vb::DataFault::Busy) {
        const vb::DataFaultMessage told = vb::DataFaultMessageOf(e);
        vb::MsgBox(told.text + OfflineCopyLine(), vb::vbOKOnly | vb::vbExclamation, told.title);
    } else if (e.number() == 61 || vb::DataFaultOf(e) == vb::DataFault::DiskFull) {
        // On the road only the work copy is written, beside the earlier file.
        vb::MsgBox(QStringLiteral("The disk that holds ") + earlier
                       + QStringLiteral(" is full: there is no room beside it for the copy of it that the conversion "
                                        "works on.")
                       + CRLF + QStringLiteral("Conversion cannot continue. The file has not been changed.") + CRLF
                       + QStringLiteral("Free some space on that disk and run this conversion program again.")
                       + OfflineCopyLine(),
                   vb::vbExclamation, QStringLiteral("Disk Full"));
    } else if (refusal && refusal->kind() == adodb::ErrorKind::ReadFailed) {
        vb::MsgBox(QStringLiteral("The data file ") + earlier
                       + QStringLiteral(" could not be read (disk or network error).") + CRLF
                       + QStringLiteral("Conversion cannot continue. Check that its folder can be reached and run "
                                        "this conversion program again.")
                       + OfflineCopyLine(),
                   vb::vbExclamation, QStringLiteral("Error"));
    } else if (description.contains(QLatin1String("could not find file")) || description.contains(QLatin1String("file not found"))) {
        vb::MsgBox(QStringLiteral("There is no ") + earlier + QStringLiteral(" present.") + CRLF
                       + QStringLiteral("Conversion cannot continue.") + CRLF
                       + QStringLiteral("If you are sharing data with others Quorvia users this may") + CRLF
                       + QStringLiteral("be due to another user running the conversion program first. If you are")
                       + CRLF + QStringLiteral("using a standalone PC you will need to run the old Quorvia") + CRLF
                       + QStringLiteral("then run this conversion program again by running the ") + CRLF
                       + programFolder() + QStringLiteral("/Converter program.") + OfflineCopyLine(),
                   vb::vbExclamation, QStringLiteral("No File found"));
        ClearRunConverter();
        form.unload();
    } else if (e.number() == vb::err::SettingsFileNotWritten) {
        vb::MsgBox(QStringLiteral("There is a problem creating the registry key. Please read the README.TXT file in the ")
                       + programFolder() + QStringLiteral(" folder."),
                   vb::vbCritical, QStringLiteral("Program Halted"));
        vb::EndProgram(0);
    } else if (e.number() == 70) {
        vb::MsgBox(QStringLiteral("An older version of Quorvia has been detected. The conversion program cannot run "
                                  "however as there are either insufficient permissions to copy and convert the "
                                  "back-end data file,")
                       + QStringLiteral(" or the Quorvia is running somewhere. If necessary, modify the permissions in "
                                        "the folder where the back-end file is stored, close any running Quorvia "
                                        "programs and run the conversion program again.")
                       + CRLF + CRLF + QStringLiteral("To run this conversion program again run the ")
                       + programFolder() + QStringLiteral("/Converter program.") + OfflineCopyLine(),
                   vb::vbExclamation, QStringLiteral("Error"));
        form.unload();
    } else if (e.number() == vb::cdlCancel) {
        // The save dialog was cancelled: the window stays.
    } else {
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure InitialiseConnection of modConvert")
                           .arg(e.number())
                           .arg(e.description())
                       + OfflineCopyLine(),
                   vb::vbOKOnly, ProgramTitle);
    }
}

// Asks before the converted file replaces a data file already at the chosen path.
bool MayReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return vb::MsgBox(QStringLiteral("There is already a data file ") + path
                          + QStringLiteral(". Do you want to replace it with the converted file?"),
                      vb::vbYesNo | vb::vbExclamation | vb::vbDefaultButton2, QStringLiteral("Replace Data File"))
           == vb::vbYes;
}

// ---------------------------------------------------------------------------------------
// The upgrade statements: what each statement of the upgrade does to the work copy.
//
// CreateTable  creates a new table whole, with its keys and indexes;
// AddColumn    adds a column, with the type it has in the current version;
// AlterColumn  gives a column the type (width) it has in the current version;
// AddConstraint adds a named key or relationship of the current version.
// A statement whose table, column or constraint is already there fails, and a failing
// statement is passed over: what it would have made is there already, or the check of
// the finished file names what is missing.

enum class Ddl { CreateTable, AddColumn, AlterColumn, AddConstraint };

struct Statement {
    Ddl op;
    const char* table;
    const char* name;
};

const Statement UpgradeStatements[] = {
    {Ddl::CreateTable, "Sales", nullptr},
    {Ddl::AddColumn, "Sales", "SaleKeyId"},
    {Ddl::AddColumn, "Sales", "SaleDate"},
    {Ddl::AddColumn, "Sales", "SaleAmount"},
    {Ddl::AddColumn, "Sales", "Who"},
    {Ddl::AddColumn, "Sales", "SaleComment"},
    {Ddl::AddColumn, "Sales", "SaleReference"},
    {Ddl::AddColumn, "Sales", "SaleCompanyId"},
    {Ddl::AddColumn, "Sales", "DTG"},
    {Ddl::AddConstraint, "Sales", "KeyId"},
    {Ddl::AlterColumn, "CompanyContacts", "FaxNo"},
    {Ddl::AlterColumn, "CompanyContacts", "EMailName"},
    {Ddl::AddColumn, "CompanyContacts", "DTG"},
    {Ddl::CreateTable, "CategoryType", nullptr},
    {Ddl::AddColumn, "CategoryType", "CatId"},
    {Ddl::AddConstraint, "CategoryType", "CatId"},
    {Ddl::AddColumn, "Company", "Website"},
    {Ddl::AddColumn, "Company", "DTG"},
    {Ddl::AddColumn, "Company", "Category"},
    {Ddl::AddColumn, "Company", "NeverMail"},
    {Ddl::AddColumn, "Company", "IndiNoComp"},
    {Ddl::AddConstraint, "Company", "OrderForeignKey"},
    {Ddl::AddColumn, "Calls", "DTG"},
    {Ddl::AddColumn, "Calls", "Inbound"},
    {Ddl::AddColumn, "Calls", "Who"},
    {Ddl::AlterColumn, "Requests", "Subject"},
    {Ddl::AddColumn, "Requests", "DTG"},
    {Ddl::CreateTable, "Tasks", nullptr},
    {Ddl::AddColumn, "Tasks", "KeyId"},
    {Ddl::AddColumn, "Tasks", "Item"},
    {Ddl::AddColumn, "Tasks", "Extra"},
    {Ddl::AddColumn, "Tasks", "Priority"},
    {Ddl::AddColumn, "Tasks", "Who"},
    {Ddl::AddColumn, "Tasks", "Completed"},
    {Ddl::AddColumn, "Tasks", "Agreed"},
    {Ddl::AddColumn, "Tasks", "DTG"},
    {Ddl::CreateTable, "Reminders", nullptr},
    {Ddl::AddColumn, "Reminders", "KeyId"},
    {Ddl::AddColumn, "Reminders", "Date"},
    {Ddl::AddColumn, "Reminders", "Time"},
    {Ddl::AddColumn, "Reminders", "Who"},
    {Ddl::AddColumn, "Reminders", "DTG"},
    {Ddl::AddColumn, "FieldList", "DTG"},
    {Ddl::AddColumn, "ProspectType", "DTG"},
    {Ddl::CreateTable, "DiaryUsers", nullptr},
    {Ddl::AddColumn, "DiaryUsers", "ColourAllDay"},
    {Ddl::AddColumn, "DiaryUsers", "ColourTimed"},
    {Ddl::AddColumn, "DiaryUsers", "Who"},
    {Ddl::AddColumn, "DiaryUsers", "Status"},
    {Ddl::AddColumn, "DiaryUsers", "DTG"},
    {Ddl::CreateTable, "Diary", nullptr},
    {Ddl::AddColumn, "Diary", "KeyId"},
    {Ddl::AddColumn, "Diary", "StartTime"},
    {Ddl::AddColumn, "Diary", "EndTime"},
    {Ddl::AddColumn, "Diary", "Detail"},
    {Ddl::AddColumn, "Diary", "Date"},
    {Ddl::AddColumn, "Diary", "Who"},
    {Ddl::AddColumn, "Diary", "RepeatId"},
    {Ddl::AddColumn, "Diary", "Location"},
    {Ddl::AddColumn, "Diary", "AllDay"},
    {Ddl::AddColumn, "Diary", "PrivateAppt"},
    {Ddl::AddColumn, "Diary", "DTG"},
    {Ddl::CreateTable, "OfflineDel", nullptr},
    {Ddl::AddColumn, "OfflineDel", "Table"},
    {Ddl::AddColumn, "OfflineDel", "Field"},
    {Ddl::AddColumn, "OfflineDel", "RecordId"},
    {Ddl::AddColumn, "OfflineDel", "DTG"},
    {Ddl::CreateTable, "MailCampaign", nullptr},
    {Ddl::AddColumn, "MailCampaign", "CampaignId"},
    {Ddl::AddColumn, "MailCampaign", "Subject"},
    {Ddl::AddColumn, "MailCampaign", "MailDate"},
    {Ddl::AddColumn, "MailCampaign", "DTG"},
    {Ddl::CreateTable, "MailingDetails", nullptr},
    {Ddl::AddColumn, "MailingDetails", "MailId"},
    {Ddl::AddColumn, "MailingDetails", "CompanyId"},
    {Ddl::AddColumn, "MailingDetails", "CampaignId"},
    {Ddl::AddColumn, "MailingDetails", "DTG"},
};

void RunStatement(adodb::Connection& cn, const Statement& st)
{
    const QString table = QString::fromLatin1(st.table);
    const QString name = QString::fromLatin1(st.name);
    switch (st.op) {
    case Ddl::CreateTable: {
        adodb::Transaction create(cn);
        for (const QString& sql : targetTableStatements(table))
            cn.execute(sql);
        create.commit();
        break;
    }
    case Ddl::AddColumn:
        cn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(quoteName(table), quoteName(name), targetColumnDeclaration(table, name)));
        break;
    case Ddl::AlterColumn:
        rebuildTable(cn, table, withColumnType(createText(cn, table), name, targetColumnType(table, name)));
        break;
    case Ddl::AddConstraint: {
        const QString current = createText(cn, table);
        if (constraintNames(current).contains(name, Qt::CaseInsensitive))
            throw vb::VbError(3284, QStringLiteral("Index already exists."));
        rebuildTable(cn, table, withConstraint(current, targetConstraint(table, name)));
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------
// Names.

bool AllowedInFieldName(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
}

bool IsReservedWord(const QString& lowerName)
{
    for (const char* w : {"select", "order", "where", "order by", "insert"})
        if (lowerName == QLatin1String(w))
            return true;
    return false;
}

QString WithoutSpaces(QString name)
{
    return name.remove(QLatin1Char(' '));
}

QString Shown(QString candidate)
{
    return candidate.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Columns of Company whose earlier names are not their names without spaces.
const std::pair<const char*, const char*> CompanyRenames[] = {
    {"Include in next mailing", "IncludeInNextMailing"},
    {"First contact date", "FirstContactDate"},
    {"Number of employees", "NumberOfEmployees"},
    {"Referred by", "ReferredBy"},
};

bool ContainsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------------------

void InitialiseConnection(frmConvert& form)
{
    ConvertState& s = state();
    s.connection.reset();
    // However the road ends, the work file goes with it.
    const auto dropWork = qScopeGuard(DropWorkFile);
    try {
        s.connection = std::make_unique<adodb::Connection>();

        // The earlier offline copy is kept as "MFQuorvia.bak"; a missing one is no matter.
        const QString appFolder = ReadFolderValue(QStringLiteral("AppFolder"));
        // It is held until it bears the new name, so that nothing the earlier program saves to it
        // meanwhile is lost with its old name; one another program has open (which could save to
        // it after that), or begins to open meanwhile, is copied and kept.
        s.offline = OfflineCopy::AsItWas;
        s.offlinePath = appFolder + QStringLiteral("/MFQuorvia.ofl");
        s.offlineBackup = appFolder + QStringLiteral("/MFQuorvia.bak");
        try {
            checkSource(s.offlinePath);
            adodb::releaseIdleConnections();
            vb::HeldDataFile held(s.offlinePath);
            if (held.holdAlone() == vb::HeldAlone::Alone) {
                vb::RemoveAbandonedCopies(s.offlineBackup);
                try {
                    // One that another program began to open meanwhile keeps its name, and is copied.
                    if (held.keepAs(s.offlineBackup) != vb::KeptAs::OpenedMeanwhile)
                        s.offline = OfflineCopy::Kept;
                } catch (const vb::VbError&) {
                }
            }
            if (s.offline != OfflineCopy::Kept) {
                CopyHeld(held, s.offlineBackup);
                s.offline = OfflineCopy::Copied;
            }
        } catch (const vb::VbError&) {
        }

        const QString folder = ReadFolderValue(QStringLiteral("Folder"));
        s.earlierPath = folder + QStringLiteral("/MFQuorvia.dat");
        s.workingPath = s.earlierPath;
        // The earlier file leaves its name at the end, which only a desktop that may write to it
        // can do safely (holding it against other programs' saves): any other is refused now,
        // before anything is copied.
        checkSource(s.workingPath);
        if (!vb::MayWriteDataFile(s.workingPath))
            throw vb::VbError(70, QStringLiteral("Permission denied"));
        MakeWorkFile(s.earlierPath);
        s.converted = vb::DataFileDigest(s.work->path);

        vb::MsgBox(QStringLiteral("If this converted file is going to be shared across the network save it to a "
                                  "shared network folder"),
                   vb::vbInformation, QStringLiteral("Sharing on a network"));

        vb::CommonDialog& dlg = form.CommonDialog1;
        for (;;) {
            dlg.InitDir = folder;
            dlg.DialogTitle = QStringLiteral("Choose the location to save the converted file");
            dlg.Filter = QStringLiteral("Data(*.dat)|*.dat");
            dlg.FileName = DataFileName;
            dlg.CancelError = true;
            dlg.ShowSave();
            s.chosenPath = dlg.FileName;
            if (s.chosenPath == DataFileName) {
                s.connection.reset();
                return;
            }
            // The converted file must be found where the main program looks for it, so
            // only the folder may be chosen: the file keeps its name exactly.
            if (QFileInfo(s.chosenPath).fileName() == DataFileName) {
                if (!MayReplace(s.chosenPath))
                    continue;
                s.workingPath = s.work->path;
                try {
                    s.connection->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                       + s.workingPath + QStringLiteral(";Persist Security Info=False"));
                    qv::CheckIsDataFile(*s.connection, s.workingPath);
                } catch (const vb::VbError&) {
                    // A work copy that cannot be converted is not left behind.
                    DropWorkFile();
                    throw;
                }
                UpgradeTables(form);
                DropWorkFile();
                return;
            }
            vb::MsgBox(QStringLiteral("You must keep the filename of QVData.dat and just choose the folder to store "
                                      "it. Please try again."),
                       vb::vbInformation, QStringLiteral("Error"));
        }
    } catch (const vb::VbError& e) {
        DropWorkFile();
        s.connection.reset();
        ReportRoadError(form, e);
    } catch (const std::exception& e) {
        DropWorkFile();
        s.connection.reset();
        ReportRoadError(form, vb::VbError(51, QString::fromLocal8Bit(e.what())));
    }
}

void UpgradeTables(frmConvert& form)
{
    ConvertState& s = state();
    adodb::Connection& cn = *s.connection;

    DAOTableBits(cn);
    for (const Statement& st : UpgradeStatements) {
        try {
            RunStatement(cn, st);
        } catch (const vb::VbError&) {
            // Passed over: see the statement table.
        }
    }

    // A file that lacks part of the current design is not installed: the earlier file
    // stays where it was and the conversion can be run again.
    QString missing;
    try {
        missing = MissingTarget(cn);
    } catch (const vb::VbError& e) {
        missing = QStringLiteral("a readable design (%1)").arg(e.description());
    }
    try {
        cn.close();
    } catch (const vb::VbError&) {
    }
    const QString oldData = s.earlierPath;
    const QString keptName = QStringLiteral("MFQuorvia.old");
    const QString kept = withExtension(oldData, QStringLiteral("old"));
    if (!missing.isEmpty()) {
        DropWorkFile();
        vb::MsgBox(ConversionFailedOpening() + QStringLiteral("The converted file lacks ") + missing
                       + QStringLiteral(". Your data file ") + oldData + QStringLiteral(" has not been changed. ")
                       + OfflineCopyDone()
                       + QStringLiteral("Please correct this and run the conversion utility again."),
                   vb::vbCritical, QStringLiteral("Conversion Failed"));
        return;
    }

    // The earlier file is held from here until the converted file has taken its place: nothing
    // another program saves to it can be lost unconverted. One that holds anything else than was
    // converted is kept, and so is one another program goes on saving to, or has open (and could
    // save to after its conversion, where the converted file would not hold it), or one of which
    // that cannot be told. It then leaves its name for "MFQuorvia.old" before the converted file
    // is saved, so that a program that begins to open it meanwhile lands in a file that stays, and
    // is seen: then it keeps its name, and nothing is installed.
    std::optional<vb::HeldDataFile> earlier;
    QString refusal;
    QString advice = QStringLiteral("close every program that uses it and run the conversion utility again.");
    const QString openElsewhere = QStringLiteral("Another program has the data file ") + oldData
        + QStringLiteral(" open, and could go on saving to it after its conversion, where the converted file would "
                         "not hold what it saved.");
    bool keeping = false;
    try {
        checkSource(oldData);
        adodb::releaseIdleConnections();
        earlier.emplace(oldData);
        const vb::HeldAlone alone = earlier->holdAlone();
        if (earlier->digest() != s.converted) {
            refusal = QStringLiteral("Another program saved to the data file ") + oldData
                      + QStringLiteral(" after it was copied for the conversion, so the converted file does not hold "
                                       "everything it holds.");
        } else if (alone == vb::HeldAlone::OpenElsewhere) {
            refusal = openElsewhere;
        } else if (alone == vb::HeldAlone::AnotherUsers) {
            refusal = QStringLiteral("The data file ") + oldData
                      + QStringLiteral(" belongs to another user, so whether another program has it open (and could go "
                                       "on saving to it after its conversion) cannot be told.");
            advice = QStringLiteral("run the conversion utility again as the user it belongs to.");
        } else if (alone == vb::HeldAlone::NotTold) {
            refusal = QStringLiteral("Whether another program has the data file ") + oldData
                      + QStringLiteral(" open (and could go on saving to it after its conversion) cannot be told in "
                                       "its folder.");
            advice = QStringLiteral("run the conversion utility again on the computer whose disk holds it.");
        } else {
            keeping = true;
            vb::RemoveAbandonedCopies(kept);
            switch (earlier->keepAs(kept)) {
            case vb::KeptAs::Moved:
                break;
            case vb::KeptAs::OpenedMeanwhile:
                refusal = openElsewhere;
                break;
            case vb::KeptAs::OpenedAndLeftMoved: {
                // Rare: the program that opened it saves into it under its new name.
                const QString displaced = earlier->displacedKeptAs();
                earlier.reset();
                DropWorkFile();
                vb::MsgBox(ConversionFailedOpening() + QStringLiteral("Another program began to open the data file ")
                               + oldData + QStringLiteral(" as it was being kept as ") + keptName
                               + QStringLiteral(", and another file has taken its name since: it is kept as ") + kept
                               + QStringLiteral(", where that program saves. ") + EarlierKeptLine(kept, displaced)
                               + OfflineCopyDone()
                               + QStringLiteral("Close every program that uses it, give it back its name and run the "
                                                "conversion utility again."),
                           vb::vbCritical, QStringLiteral("Conversion Failed"));
                return;
            }
            }
        }
    } catch (const vb::VbError& e) {
        const bool busy = vb::DataFaultOf(e) == vb::DataFault::Busy;
        if (keeping) {
            refusal = QStringLiteral("The data file ") + oldData + QStringLiteral(" could not be kept as ") + keptName
                      + QStringLiteral(" (")
                      + (busy ? QStringLiteral("another program is still saving to ") + kept : e.description())
                      + QStringLiteral(").");
            advice = QStringLiteral("please correct this and run the conversion utility again.");
        } else if (busy) {
            refusal = QStringLiteral("Another program is still saving to the data file ") + oldData + QStringLiteral(".");
        } else if (e.number() == 53 && !QFileInfo::exists(oldData)) {
            refusal = QStringLiteral("The data file ") + oldData
                      + QStringLiteral(" is no longer there: another conversion of it may have been completed meanwhile.");
            advice = QStringLiteral("if it was not converted, put it back and run the conversion utility again.");
        } else {
            refusal = QStringLiteral("The data file ") + oldData
                      + QStringLiteral(" could not be read again before it was replaced (") + e.description()
                      + QStringLiteral(").");
        }
    }
    if (!refusal.isEmpty()) {
        earlier.reset();
        DropWorkFile();
        vb::MsgBox(ConversionFailedOpening() + refusal + QLatin1Char(' ') + NothingElseChanged() + QStringLiteral(": ")
                       + advice,
                   vb::vbCritical, QStringLiteral("Conversion Failed"));
        return;
    }

    // Where the converted file cannot be saved, the earlier file gets its own name back.
    try {
        FileCopy(s.workingPath, s.chosenPath);
    } catch (const vb::VbError& e) {
        const bool back = earlier->putBack();
        const QString displaced = earlier->displacedKeptAs();
        earlier.reset();
        DropWorkFile();
        const QString denied = e.number() == 70 && e.description().toLower() == QLatin1String("permission denied")
            ? QStringLiteral("You do not have permission to copy the converted file to the folder used by Quorvia Desk. ")
            : QString();
        const QString done = back ? EarlierKeptLine(kept, displaced) + NothingElseChanged() + QStringLiteral(". ")
                                  : QStringLiteral("The data file ") + oldData + QStringLiteral(" is now kept as ") + kept
                                        + QStringLiteral(", as another file has taken its name meanwhile. ")
                                        + OfflineCopyDone();
        vb::MsgBox(ConversionFailedOpening() + denied + QStringLiteral("The converted file could not be saved as ")
                       + s.chosenPath + QStringLiteral(" (") + e.description() + QStringLiteral("). ") + done
                       + QStringLiteral("Please correct this and run the conversion utility again."),
                   vb::vbCritical, QStringLiteral("Conversion Failed"));
        return;
    }
    earlier.reset();
    DropWorkFile();

    vb::MsgBox(QStringLiteral("Conversion has been completed. You may now use your new software with the converted "
                              "data. Start your new program again."),
               vb::vbInformation, QStringLiteral("Conversion Complete"));
    ClearRunConverter();
    form.unload();
}

void DAOTableBits(adodb::Connection& cn)
{
    qint16 counter = 0;
    try {
        if (tableNames(cn).contains(QStringLiteral("Company Contacts"))) {
            const QString contacts = QStringLiteral("CompanyContacts");
            renameTable(cn, QStringLiteral("Company Contacts"), contacts);
            for (const QString& column : columnNames(cn, contacts)) {
                if (column == QLatin1String("Next call date"))
                    renameColumn(cn, contacts, column, QStringLiteral("NextCallDate"));
                else if (column.contains(QLatin1Char(' ')))
                    renameColumn(cn, contacts, column, WithoutSpaces(column));
            }
        }

        const QStringList fieldListColumns = columnNames(cn, QStringLiteral("FieldList"));
        if (fieldListColumns.contains(QStringLiteral("Order")))
            renameColumn(cn, QStringLiteral("FieldList"), QStringLiteral("Order"), QStringLiteral("FieldOrder"));
        else if (!fieldListColumns.contains(QStringLiteral("FieldOrder")))
            cn.execute(QStringLiteral("ALTER TABLE [FieldList] ADD COLUMN [FieldOrder] ")
                       + targetColumnDeclaration(QStringLiteral("FieldList"), QStringLiteral("FieldOrder")));

        adodb::Recordset rs;
        rs.open(QStringLiteral("SELECT [FieldName] FROM [FieldList]"), cn, adodb::LockType::Optimistic);
        while (!rs.eof()) {
            const QString fieldName = rs.fields(QStringLiteral("FieldName")).value().toString();
            const QString newName = CheckFieldName(fieldName, cn);
            renameColumn(cn, QStringLiteral("Company"), fieldName, newName);
            rs.fields(QStringLiteral("FieldName")).setValue(newName);
            rs.update();
            rs.moveNext();
        }
        rs.close();

        rs.open(QStringLiteral("SELECT [FieldId], [FieldOrder] FROM [FieldList] WHERE [FieldOrder] IS NULL ORDER BY "
                               "[FieldId] "),
                cn, adodb::LockType::Optimistic);
        while (!rs.eof()) {
            if (counter == std::numeric_limits<qint16>::max())
                throw vb::VbError(6, QStringLiteral("Overflow"));
            rs.fields(QStringLiteral("FieldOrder")).setValue(int(counter) + 1);
            rs.update();
            ++counter;
            rs.moveNext();
        }
        rs.close();

        const QString company = QStringLiteral("Company");
        for (const QString& column : columnNames(cn, company)) {
            bool named = false;
            for (const auto& [earlier, current] : CompanyRenames) {
                if (column == QLatin1String(earlier)) {
                    renameColumn(cn, company, column, QString::fromLatin1(current));
                    named = true;
                }
            }
            if (!named && column.contains(QLatin1Char(' ')))
                renameColumn(cn, company, column, WithoutSpaces(column));
        }

        for (const QString& table : tableNames(cn)) {
            if (table == QLatin1String("Prospect Type")) {
                renameTable(cn, table, QStringLiteral("ProspectType"));
                renameColumn(cn, QStringLiteral("ProspectType"), QStringLiteral("Prospect Type"),
                             QStringLiteral("ProspectId"));
            }
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure DAOTableBits of Module modConvert")
                       .arg(e.number())
                       .arg(e.description()),
                   vb::vbOKOnly, ProgramTitle);
    }
}

QString CheckFieldName(const QString& fieldName, adodb::Connection& cn)
{
    QString candidate;
    try {
        QString name = fieldName;
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        while (IsReservedWord(name.toLower()))
            name = InputBox(QStringLiteral("This field name cannot be used in the new Quorvia. Please rename the field:")
                                + CRLF + CRLF + name,
                            QStringLiteral("Illegal Field Name"), QString());
        const QString ownColumn = QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));

        candidate = name;
        for (;;) {
            bool refused = false;
            for (const char32_t c : candidate.toUcs4()) {
                if (!AllowedInFieldName(c)) {
                    vb::MsgBox(QStringLiteral("Sorry but the ( ") + QString::fromUcs4(&c, 1)
                                   + QStringLiteral(" ) is not a permitted character in a field name. You will need "
                                                    "to rename it in the next step."),
                               vb::vbExclamation, QStringLiteral("Not Allowed"));
                    refused = true;
                    break;
                }
            }
            candidate.replace(QLatin1Char(' '), QLatin1Char('_'));
            const QString remembered = candidate;
            if (refused) {
                const QString answer = InputBox(QStringLiteral("Rename the field:") + CRLF + CRLF + Shown(candidate),
                                                QStringLiteral("Illegal Character"));
                candidate = answer.isEmpty() ? remembered : answer;
                continue;
            }

            // The candidate holds only letters, digits and "_" here, so it can stand as a
            // name in the test; a query that fails means Company has no such column.
            try {
                cn.execute(QStringLiteral("SELECT %1 FROM [Company] WHERE 1 = 0").arg(quoteName(candidate)));
            } catch (const vb::VbError&) {
                return candidate;
            }
            if (candidate == ownColumn)
                return candidate;
            candidate = InputBox(QStringLiteral("That field name exists. Rename the field:") + CRLF + CRLF
                                     + Shown(candidate),
                                 QStringLiteral("Error"));
        }
    } catch (const vb::VbError&) {
        return candidate;
    }
}

QString MissingTarget(adodb::Connection& cn)
{
    const QStringList tables = tableNames(cn);
    for (const qvdm::Table& t : qvdm::tables()) {
        if (!ContainsName(tables, t.name))
            return QStringLiteral("the table ") + t.name;
        const QStringList columns = columnNames(cn, t.name);
        for (const qvdm::Column& c : t.columns)
            if (!ContainsName(columns, c.name))
                return QStringLiteral("the column %1 of the table %2").arg(c.name, t.name);
    }
    const QStringList companyColumns = columnNames(cn, QStringLiteral("Company"));
    for (const QVariant& v : readColumn(cn, QStringLiteral("SELECT [FieldName] FROM [FieldList]"))) {
        const QString name = v.toString();
        if (!ContainsName(companyColumns, name))
            return QStringLiteral("the column %1 of the table Company for the user field %1").arg(name);
    }
    return QString();
}

} // namespace qvconv
