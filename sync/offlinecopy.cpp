#include "offlinecopy.h"

#include "frmcopyprogress.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/ansitext.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/snapshot.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/driveandfile.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString permissionText()
{
    return QStringLiteral("Confirm file access permissions for the folder:") + CrLf + GetCommonDataFolder() + CrLf
        + QStringLiteral("There needs to be read/write permissions granted.");
}

// A setting of the machine's file: one that cannot be stored is told ("Settings Not Saved")
// and the command goes on.
void storeMachine(const QString& key, const QString& value)
{
    StoreSetting(HKEY_LOCAL_MACHINE, key, Base64Enc(value));
}

} // namespace

QDateTime LastOnlineSetting()
{
    bool ok = false;
    const QString text = Base64Dec(StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("LO"))), &ok);
    if (!ok)
        return {};
    const QLocale locale = QLocale::system();
    const QString shortForm = ShortDateFormat(locale);
    QDateTime moment;
    for (const QString& f : {shortForm + QStringLiteral(" HH:mm:ss"), shortForm + QStringLiteral(" H:mm:ss"),
                             shortForm + QStringLiteral(" HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), shortForm}) {
        moment = locale.toDateTime(text.trimmed(), f);
        if (moment.isValid())
            break;
    }
    if (!moment.isValid())
        return {};
    if (moment.date().year() < 100)
        moment = moment.addYears(moment.date().year() < 50 ? 2000 : 1900);
    // Used to the minute: the seconds are dropped.
    return QDateTime(moment.date(), QTime(moment.time().hour(), moment.time().minute()));
}

void StoreLastOnline(const QDateTime& moment)
{
    storeMachine(QStringLiteral("LO"), QLocale::system().toString(moment.date(), ShortDateFormat())
                                            + moment.time().toString(QStringLiteral(" hh:mm:ss")));
}

void RemoveAbandonedOfflineCopies()
{
    const QString folder = GetCommonDataFolder();
    for (const char* name : {"/QVData.ofl", "/Comparison.ofl"})
        vb::RemoveAbandonedCopies(folder + QLatin1String(name));
}

void PrepareComparisonFile()
{
    // The offline copy is always a data file; there is no file to copy on a server.
    if (gBackend != adodb::Backend::File)
        return;
    const QString folder = GetCommonDataFolder();
    const QString base = folder + QStringLiteral("/Comparison.ofl");
    const QFileInfo baseInfo(base);
    if (baseInfo.exists())
        return;
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && (!folderInfo.isReadable() || !folderInfo.isExecutable())) {
        vb::MsgBox(permissionText(), vb::vbExclamation, QStringLiteral("Unable to create comparison file"));
        return;
    }
    // Nothing may hold the offline copy open in a half-written state while it is read.
    adodb::releaseIdleConnections();
    // The offline copy is the open data file while working disconnected.
    const QString offline = gstrDataExt == QLatin1String(".ofl") && !gstrDataSource.isEmpty()
                                ? gstrDataSource
                                : folder + QStringLiteral("/QVData.ofl");
    vb::SnapshotDataFile(offline, base);
}

namespace {

// What a close whose copy was not made says of the offline copy (named as `named`): kept as
// it was, or that there is none yet (a first close).
QString lastCopyKept(const QString& offline, const QString& named)
{
    return QFileInfo::exists(offline)
        ? named + QDir::toNativeSeparators(offline) + QStringLiteral(" has been kept as it was.")
        : QStringLiteral("There is no offline copy yet.");
}

} // namespace

int SynchToOffline(bool blnWindowsClosing)
{
    // "LO" and "LW" go to the same file: one that cannot be written is told once.
    const SettingsToldOnce toldOnce;
    try {
        const QString folder = StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("Folder")));
        if (!blnWindowsClosing
            && vb::MsgBox(QStringLiteral("Do you wish to close ") + gstrAppTitle + QLatin1Char('?'),
                          vb::vbOKCancel | vb::vbQuestion, QStringLiteral("Closing Down"))
                == vb::vbCancel)
            return 2;
        const QDateTime now = vb::Now();
        if (FolderKind(folder) != FolderForm::DataFile) {
            // A server keeps no data file to copy: the settings alone.
            StoreLastOnline(now);
            storeMachine(QStringLiteral("LW"), QStringLiteral("Online"));
            return 0;
        }
        const QString source = folder + QStringLiteral("/QVData.dat");
        if (!QFileInfo::exists(source))
            return 0;
        adodb::releaseIdleConnections();
        const QString offline = GetCommonDataFolder() + QStringLiteral("/QVData.ofl");
        try {
            frmCopyProgress progress;
            vb::SnapshotDataFile(source, offline, [&progress](qint64 copied, qint64 pages, bool checking) {
                progress.report(copied, pages, checking);
            });
        } catch (const vb::VbError& e) {
            if (e.number() == vb::fileerr::DiskFull) {
                vb::MsgBox(QStringLiteral("The offline copy was not refreshed: the disk that holds ")
                               + QDir::toNativeSeparators(GetCommonDataFolder()) + QStringLiteral(" is full.") + CrLf + CrLf
                               + lastCopyKept(offline, QStringLiteral("The last offline copy "))
                               + QStringLiteral(" Make room on that disk so that the next copy can be made."),
                           vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Error Preparing Disconnected File"));
                return 0;
            }
            if (!adodb::isDamagedFile(e))
                throw;
            // The copy of a damaged file failed its check: the last offline copy stays.
            vb::MsgBox(QStringLiteral("The offline copy was not refreshed: ") + vb::DamagedSourceWords(source) + CrLf + CrLf
                           + lastCopyKept(offline, QStringLiteral("The offline copy "))
                           + QStringLiteral(" Restore the data file from a backup before it is used again."),
                       vb::vbOKOnly | vb::vbCritical, QStringLiteral("Error Preparing Disconnected File"));
            return 0;
        }
        // Only a complete copy may be taken for the state of this moment: stored after it.
        StoreLastOnline(now);
        storeMachine(QStringLiteral("LW"), QStringLiteral("Online"));
        return 1;
    } catch (const vb::VbError& e) {
        if (e.number() == vb::fileerr::FileNotFound)
            return 0;
        if (e.number() == vb::fileerr::PermissionDenied || e.number() == vb::fileerr::PathNotFound)
            vb::MsgBox(permissionText(), vb::vbExclamation,
                       QStringLiteral("Unable to create backup file for when working disconnected"));
        else if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("Error Preparing Disconnected File"));
        return 0;
    }
}

} // namespace qv
