// The archive of old appointments: the current user's appointments older than the archive
// period go to a text file beside the data file and leave the Diary table.
//
// The whole file is written and closed before any row is deleted, and the rows are deleted
// in one transaction, so a run that fails leaves every unarchived row in the diary. An
// archive file already on the disk is never replaced: a second run on one day writes a
// file with a number after the date. The file is written in the system's encoding, so that
// every name leaves the diary whole.
#include "diarypage.h"
#include "diarystore.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"
#include "startup/driveandfile.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "startup/settingkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qv {

using namespace diary;

namespace {

const QString LastArchiveKey = QStringLiteral("LA");

// A settings file that cannot take the date is told (once for the loading that runs the
// check) and the archive's work stands.
void storeLastArchive(const QDate& date)
{
    StoreSetting(HKEY_CURRENT_USER, LastArchiveKey, Base64Enc(QLocale::system().toString(date, ShortDateFormat())));
}

// The date of the last run; a missing or unreadable one becomes today.
QDate lastArchive()
{
    const QDate stored = QLocale::system().toDate(StripNulls(ReadSetting(LastArchiveKey)), ShortDateFormat());
    if (stored.isValid())
        return stored;
    storeLastArchive(vb::Date());
    return vb::Date();
}

// The folder of the archive files: the data file's, or for a server the common data folder.
QString archiveFolder()
{
    if (gBackend == adodb::Backend::File)
        return QFileInfo(gstrDataSource).absolutePath();
    return GetCommonDataFolder();
}

// "DiaryArchive" & user & "dd mmm yyyy" & ".txt", numbered when that file exists already.
// Characters that would lead the name into another folder are written as "_".
QString archivePath()
{
    QString user = gstrCurrentUser;
    for (QChar& c : user)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    const QString base = QDir(archiveFolder()).filePath(QStringLiteral("DiaryArchive") + user
                                                         + QLocale::system().toString(vb::Date(), QStringLiteral("dd MMM yyyy")));
    QString path = base + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").txt");
    return path;
}

QString question(int months)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("The diary has appointments more than ") + QString::number(months) + QStringLiteral(" months old.") + crlf
        + crlf
        + QStringList{QStringLiteral("These appointments will be saved to an external"),
                      QStringLiteral("text file. This file can be printed out at a later"),
                      QStringLiteral("time for record purposes. The appointments will"), QStringLiteral("also be deleted from the diary.")}
              .join(crlf)
        + crlf + crlf + QStringLiteral("Do you wish to continue?");
}

} // namespace

void ArchiveOldAppointments()
{
    try {
        // Without the per-user folder there is no date of a last run to read: the folder is
        // made, and the check waits for the next start.
        if (CreateUserSettingsFolder())
            return;
        const QDate last = lastArchive();
        const int months = ReadSetting(QStringLiteral("Archive")).trimmed().toInt();
        const QDate cutOff = vb::Date().addMonths(-months);
        if (last > cutOff || gstrDataExt == QLatin1String(".ofl"))
            return;
        adodb::Connection cn = Open();
        const QString query = QStringLiteral("SELECT KeyId, Date, Who, AllDay, StartTime, EndTime, Location, Detail FROM Diary "
                                             "WHERE Date < ? AND Who = ? ORDER BY Date, StartTime, KeyId");
        {
            adodb::Recordset rs = cn.openRecordset(query, adodb::LockType::ReadOnly, {cutOff, gstrCurrentUser});
            if (rs.eof())
                return;
        }
        if (vb::MsgBox(question(months), vb::vbYesNo | vb::vbQuestion, QStringLiteral("Old Appointments Detected")) != vb::vbYes)
            return;

        // The rows are read and deleted in one transaction that holds them, so that what
        // leaves the diary is what the file holds; a save of the user's diary, so that one
        // whose answer was lost is met by the next archive of it.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("Diary archive ") + gstrCurrentUser), [&] {
            QStringList keys;
            adodb::Transaction transaction(cn);
            {
                adodb::Recordset rs = cn.openRecordset(query + HoldRows(cn), adodb::LockType::ReadOnly, {cutOff, gstrCurrentUser});
                vb::AnsiTextFile file(archivePath(), vb::TextEncoding::System);
                file.writeLine(QStringLiteral("Date\tUser\tTime\tWhere\tDetails"));
                for (; !rs.eof(); rs.moveNext()) {
                    const QString time = rs.fields(3).value().toInt() == 1
                        ? QStringLiteral("All Day")
                        : TimeFromInteger(qint16(rs.fields(4).value().toInt())) + QStringLiteral(" to ")
                            + TimeFromInteger(qint16(rs.fields(5).value().toInt()));
                    file.writeLine(QStringList{QLocale().toString(rs.fields(1).value().toDate(), gstrDateFormat),
                                               rs.fields(2).value().toString(), time, rs.fields(6).value().toString(),
                                               rs.fields(7).value().toString()}
                                       .join(QLatin1Char('\t')));
                    keys << rs.fields(0).value().toString();
                }
                file.commit();
            }
            ReachedWriteOnRead(QStringLiteral("archive"));
            for (const QString& key : std::as_const(keys))
                cn.execute(QStringLiteral("DELETE FROM Diary WHERE KeyId = ? AND Who = ?"), {key, gstrCurrentUser});
            transaction.commit();
            return true;
        });
        storeLastArchive(vb::Date());
        vb::MsgBox(QStringLiteral("Archiving complete"), vb::vbOKOnly, gstrAppTitle);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Archiving Old Appointments"));
    }
}

} // namespace qv
