#include "dataconnection.h"

#include "appointments/tasksorcalls.h"
#include "backend.h"
#include "dataupgrade.h"
#include "diary/moddiary.h"
#include "diary/logon.h"
#include "driveandfile.h"
#include "frmlogonmysql.h"
#include "frmsplash.h"
#include "inifiles.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/modmenusandtools.h"
#include "modglobals.h"
#include "mousepointer.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/connstring.h"
#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/filereplace.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/ownfiles.h"
#include "platform/vberror.h"
#include "registerdatabase.h"
#include "settingkeys.h"
#include "sync/frmsynchro.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>
#include <optional>
#include <utility>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The server entries hold a character that would change the connection's attributes.
struct UnusableServerEntry {};

// An ODBC attribute value, in braces when it holds a character of the string's syntax.
QString odbcValue(const QString& v)
{
    static const QString special = QStringLiteral(";{}='\"");
    bool plain = v == v.trimmed();
    for (const QChar c : v)
        plain = plain && !special.contains(c);
    return plain ? v : QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

// The connection string as the data layer reads it gives back exactly the values typed.
bool sameServerValues(const QString& connection, const QString& database, const QString& server,
                      const QString& role)
{
    try {
        const adodb::ConnectionInfo info = adodb::ConnectionInfo::parse(connection);
        return info.database == database && info.server == server.trimmed() && info.user == role
            && info.password.isEmpty();
    } catch (const vb::VbError&) {
        return false;
    }
}

// A date kept in a setting: the machine's short date form with or without a time, its
// form with a two-digit year, or ISO.
std::optional<QDate> settingDate(const QString& text)
{
    const QLocale locale = QLocale::system();
    const QString shortForm = ShortDateFormat(locale);
    const QString own = locale.dateFormat(QLocale::ShortFormat);
    const QString datePart = text.section(QLatin1Char(' '), 0, 0);
    for (const QString& f : {shortForm + QStringLiteral(" HH:mm:ss"), shortForm + QStringLiteral(" H:mm:ss")}) {
        const QDateTime dt = locale.toDateTime(text, f);
        if (dt.isValid())
            return dt.date();
    }
    for (const QString& candidate : {text, datePart}) {
        for (const QString& f : {shortForm, own, QStringLiteral("yyyy-MM-dd")}) {
            QDate d = locale.toDate(candidate, f);
            if (d.isValid()) {
                if (d.year() < 100)
                    d = d.addYears(d.year() < 50 ? 2000 : 1900);
                return d;
            }
        }
    }
    return std::nullopt;
}

// A Base64 setting decoded, raising 5100 with its name when it is missing or damaged.
QString decodedSetting(const QString& name)
{
    bool ok = false;
    const QString text = Base64Dec(StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, name)), &ok);
    if (!ok)
        throw vb::VbError(vb::err::SettingMissing, name);
    return text;
}

// True while InitialiseDataConnection runs: a damaged data file met meanwhile is refused as
// the start-up refuses it.
bool connecting = false;

// The file the program works on: the data file, or the offline copy while disconnected.
bool isProgramDataFile(const QString& path)
{
    if (gBackend != adodb::Backend::File || gstrDataSource.isEmpty())
        return false;
    const QString ours = QFileInfo(gstrDataSource).canonicalFilePath();
    return !ours.isEmpty() && ours == QFileInfo(path).canonicalFilePath();
}

// The start-up's refusal of a damaged data file: its message, then the end of the program.
[[noreturn]] void refuseAtStartUp()
{
    vb::MsgBox(QStringLiteral("Unable to open the file QVData.dat.  It appears to be corrupted.") + CrLf
                   + QStringLiteral("You need to restore from a backup and try again. The program will now close."),
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Error Connecting to Data File"));
    vb::EndProgram();
}

// The start-up's refusal of a file that is not a data file at all: it is named, and left
// as it is.
[[noreturn]] void refuseNotDataFile(const QString& path)
{
    vb::MsgBox(QStringLiteral("The file ") + QDir::toNativeSeparators(path)
                   + QStringLiteral(" is not a Quorvia data file, so Quorvia cannot work on it. Nothing has been "
                                    "written to it.")
                   + CrLf + CrLf + QStringLiteral("Put the Quorvia data file ") + QFileInfo(path).fileName()
                   + QStringLiteral(" in its place and start again. The program will now close."),
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Error Connecting to Data File"));
    vb::EndProgram();
}

[[noreturn]] void programHalted()
{
    vb::MsgBox(QStringLiteral("There is a problem creating the registry key. Please read the README.TXT "
                              "file in the ")
                   + AppPath() + QStringLiteral(" folder."),
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Program Halted"));
    vb::EndProgram();
}

// One run of InitialiseDataConnection: the steps, and the handler that decides where they
// go on after a failure.
class DataConnection {
public:
    void run();

private:
    int step(int n);
    void showLogon(const QString& kind);
    void workOffline();
    void locateDataFile();
    // The handler: the step to go on at.
    int recover(int failed, const vb::VbError& e);
    int dataFault(int failed, const vb::VbError& e);
    int refused(const QString& text, const QString& title);

    adodb::Connection m_test;
    QString m_lastWorking;   // "LW", decoded
    int m_refusals = 0;
    bool m_userKeyCreated = false;
};

void DataConnection::run()
{
    adodb::setDamagedFileHandler(RefuseDamagedDataFile);
    vb::ShowLockWaits();
    const bool wasConnecting = std::exchange(connecting, true);
    const auto restore = qScopeGuard([wasConnecting] { connecting = wasConnecting; });
    // A settings file that cannot be written is told once for the whole start.
    const SettingsToldOnce oneBox;
    // Another desktop's long save met anywhere in the start-up's own work: one box, its own.
    const vb::StartUpFaults startUpTells;
    int n = 1;
    while (n <= 13) {
        try {
            const int next = step(n);
            vb::RaiseStartUpFault();
            n = next;
        } catch (const UnusableServerEntry&) {
            n = refused(QStringLiteral("The server or database name holds characters that cannot be used "
                                       "in a connection. Check them and try again"),
                        QStringLiteral("Unknown Host"));
        } catch (const vb::VbError& e) {
            vb::ForgetStartUpFault();
            const vb::DataFault fault = vb::DataFaultOf(e);
            n = fault == vb::DataFault::Busy || fault == vb::DataFault::DiskFull || fault == vb::DataFault::UnfinishedSave
                    ? dataFault(n, e)
                    : recover(n, e);
        } catch (const std::exception& e) {
            n = recover(n, vb::VbError(0, QString::fromLocal8Bit(e.what())));
        }
    }
}

// Runs step n and returns the step that follows it.
int DataConnection::step(int n)
{
    switch (n) {
    case 1:
        gstrDataExt = QStringLiteral(".dat");
        return 2;
    case 2:
        gstrDataSource = StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("Folder")));
        switch (FolderKind(gstrDataSource)) {
        case FolderForm::MySql: return 3;
        case FolderForm::SqlServer: return 4;
        case FolderForm::DataFile: return 5;
        }
        return 5;
    case 3:
        SetDialect(adodb::Backend::MySql);
        gstrDbServer = FolderServerName(gstrDataSource);
        showLogon(QStringLiteral("MySQLDatabase"));
        gstrConnection = MySqlConnectionString(gstrDbName, gstrDbServer, gstrDbRole);
        if (!sameServerValues(gstrConnection, gstrDbName, gstrDbServer, gstrDbRole))
            throw UnusableServerEntry{};
        return 6;
    case 4:
        SetDialect(adodb::Backend::SqlServer);
        gstrDbServer = FolderServerName(gstrDataSource);
        showLogon(QStringLiteral("MSSQLDatabase"));
        gstrConnection = SqlServerConnectionString(gstrDbName, gstrDbServer, gstrDbRole);
        if (!sameServerValues(gstrConnection, gstrDbName, gstrDbServer, gstrDbRole))
            throw UnusableServerEntry{};
        return 6;
    case 5:
        gstrDataSource += QStringLiteral("/QVData") + gstrDataExt;
        SetDialect(adodb::Backend::File);
        gstrConnection = JetConnectionString(gstrDataSource);
        return 6;
    case 6:
        // The one place where waiting window events run before the blocking open.
        QCoreApplication::processEvents();
        return 7;
    case 7:
        if (m_test.isOpen())
            m_test.close();
        OpenDataConnection(m_test);
        if (gBackend == adodb::Backend::File)
            CheckIsDataFile(m_test, gstrDataSource);
        ShowDataUpgradeNotice(gstrDataSource);
        return 8;
    case 8:
        // The diary log-on; the main window loads inside it.
        CheckLogon();
        return 9;
    case 9:
        m_lastWorking = decodedSetting(QStringLiteral("LW"));
        return 10;
    case 10:
        if (gstrDataExt.compare(QStringLiteral(".ofl"), Qt::CaseInsensitive) == 0) {
            // A last connection that is not a date is repaired like a missing one.
            const auto last = settingDate(decodedSetting(QStringLiteral("LO")));
            if (!last)
                throw vb::VbError(vb::err::SettingMissing, QStringLiteral("LO"));
            vb::MsgBox(DisconnectedWarning(int(last->daysTo(vb::Date()))),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Working Disconnected From The Network"));
        }
        return 11;
    case 11:
        if (gstrDataExt.compare(QStringLiteral(".dat"), Qt::CaseInsensitive) == 0
            && m_lastWorking.compare(QStringLiteral("Offline"), Qt::CaseInsensitive) == 0) {
            {
                frmSynchro synchro;
                vb::ShowModal(synchro);
            }
            frmCompanies& main = frmCompanies::instance();
            main.RefreshCompanyList();
            // The page shown was filled before the merge: it shows what the merge brought.
            RefillShownPage();
            main.setWindowTitle(gstrCaptionPrefix + main.companyName()->text());
        }
        return 12;
    case 12:
        SetDiaryIntervals();
        ShowTasksOrCalls();
        return 13;
    case 13:
        if (m_test.isOpen())
            m_test.close();
        return 14;
    }
    return 14;
}

void DataConnection::showLogon(const QString& kind)
{
    frmLogonMySQL logon;
    logon.Tag = kind;
    logon.serverBox()->setText(gstrDbServer);
    vb::ShowModal(logon);
    // The back end is now the one typed, which "Folder" names.
    gstrDataSource = kind + QLatin1Char('\\') + gstrDbServer;
}

// Switches to the offline copy in the common data folder.
void DataConnection::workOffline()
{
    gstrDataExt = QStringLiteral(".ofl");
    gstrDataSource = GetCommonDataFolder() + QStringLiteral("/QVData.ofl");
    gstrConnection = JetConnectionString(gstrDataSource);
}

// Lets the user find the data file and records its folder.
void DataConnection::locateDataFile()
{
    gstrDataExt = QStringLiteral(".dat");
    const QString path = TestBackEndPresent(frmSplash::current());
    if (path.isEmpty())
        vb::EndProgram();   // the search failed and has said why: there is no data to work on
    gstrDataSource = path;
    RecordLocation(LocatedDataFolder(path));
    SetDialect(adodb::Backend::File);
    gstrConnection = JetConnectionString(path);
}

int DataConnection::refused(const QString& text, const QString& title)
{
    if (++m_refusals >= 3)
        vb::EndProgram();
    vb::MsgBox(text, vb::vbOKOnly | vb::vbExclamation, title);
    SetMousePointer(MousePointer::Default);
    return 2;   // the log-on dialog again
}

// Another desktop's long save still holds the data file, the disk holding it is full, or a
// save another desktop left unfinished must be undone by a desktop that may write to it:
// nothing is wrong with the file itself. A busy file can be tried again; without room to
// write, or while the unfinished save is in the way, the program cannot start and says so
// (the unfinished save in the words every command tells it by, naming the file).
int DataConnection::dataFault(int failed, const vb::VbError& e)
{
    const QString title = vb::DataFaultMessageOf(e).title;
    if (vb::DataFaultOf(e) == vb::DataFault::UnfinishedSave) {
        SetMousePointer(MousePointer::Default);
        vb::MsgBox(vb::DataFaultMessageOf(e).text + CrLf + CrLf + QStringLiteral("The program will now close."),
                   vb::vbOKOnly | vb::vbExclamation, title);
        vb::EndProgram();
    }
    if (adodb::isBusy(e)) {
        SetMousePointer(MousePointer::Default);
        if (vb::MsgBox(vb::BusyWords(e, QStringLiteral(", and ") + gstrAppTitle
                                              + QStringLiteral(" can start only when it is done."))
                           + CrLf + CrLf
                           + QStringLiteral("Click Retry to try again, or Cancel to close ") + gstrAppTitle
                           + QStringLiteral("."),
                       vb::vbRetryCancel | vb::vbExclamation, title)
            == vb::vbRetry)
            return failed;
        vb::EndProgram();
    }
    vb::MsgBox(QStringLiteral("The disk holding the data file is full, and ") + gstrAppTitle
                   + QStringLiteral(" cannot start without room to write to it.") + CrLf + CrLf
                   + QStringLiteral("Free some space on that disk, then start ") + gstrAppTitle
                   + QStringLiteral(" again. The program will now close."),
               vb::vbOKOnly | vb::vbExclamation, title);
    vb::EndProgram();
}

int DataConnection::recover(int failed, const vb::VbError& e)
{
    using adodb::ErrorKind;
    const long number = e.number();
    const QString& description = e.description();
    const ErrorKind kind = adodb::kindOf(e);
    const bool onDataFile = gstrDataExt.compare(QStringLiteral(".dat"), Qt::CaseInsensitive) == 0;
    const bool onServer = gBackend != adodb::Backend::File;

    if (number == vb::err::InvalidProcedureCall) {
        RecordLocation(GetCommonDataFolder());
        gstrDataSource = GetCommonDataFolder() + QStringLiteral("/QVData") + gstrDataExt;
        return failed + 1;
    }
    // A server that cannot be reached, or that took the connection and never answered as a
    // server (the client's "Lost connection ... reading initial communication packet"), is
    // a wrong or unreachable address: the log-on again, never a data file in its place.
    if (onServer
        && (kind == ErrorKind::DiskOrNetwork || kind == ErrorKind::UnknownHost || kind == ErrorKind::CannotConnect
            || kind == ErrorKind::ServerNotFound || kind == ErrorKind::ServerAway))
        return refused(kind == ErrorKind::UnknownHost || kind == ErrorKind::ServerNotFound
                           ? QStringLiteral("Unsuccessful connection. Check the server name and try again")
                           : QStringLiteral("Unsuccessful connection. Check the IP address and try again"),
                       QStringLiteral("Unknown Host"));
    if (kind == ErrorKind::PathNotValid) {
        const int answer = vb::MsgBox(
            QStringLiteral("The main backend data file cannot be found.  Do you wish to work in disconnected mode?"),
            vb::vbYesNo | vb::vbQuestion, QStringLiteral("Data File Lost"));
        if (answer == vb::vbYes) {
            workOffline();
            return 6;
        }
        locateDataFile();
        return 8;
    }
    if ((kind == ErrorKind::FileNotFound && onDataFile) || kind == ErrorKind::DiskOrNetwork
        || kind == ErrorKind::ReadFailed || kind == ErrorKind::WriteFailed) {
        workOffline();
        return 6;
    }
    if (kind == ErrorKind::FileNotFound) {
        locateDataFile();
        return 8;
    }
    if (IsUserSettingsNotWritten(e)) {
        if (m_userKeyCreated)
            programHalted();
        m_userKeyCreated = true;
        VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
        return failed;
    }
    if (number == vb::err::SettingMissing
        && (description == QLatin1String("LW") || description == QLatin1String("LO"))) {
        // A missing "LW" brings its companion with it; a damaged "LO" is repaired alone, so
        // the way the last run ended ("Offline") is kept and its work still merged.
        // A settings file that cannot take them is told (once for the start), and the start
        // goes on with the defaults: working online, and no days counted since a last
        // connection not known.
        const auto writeDefault = [](const QString& key) {
            return StoreSetting(HKEY_LOCAL_MACHINE, key, Base64Enc(*settingDefault(*findSettingKey(key))));
        };
        bool stored = description != QLatin1String("LW") || writeDefault(QStringLiteral("LW"));
        stored = writeDefault(QStringLiteral("LO")) && stored;
        if (stored)
            return failed;
        if (failed == 9)
            m_lastWorking = *settingDefault(*findSettingKey(QStringLiteral("LW")));
        return failed + 1;
    }
    // A default the settings file cannot take is told once for the start and is in force
    // all the same (StoreSetting): the step that read it finds it again.
    if (number == vb::err::SettingMissing && description == QLatin1String("SortOrder")) {
        StoreSetting(HKEY_CURRENT_USER, QStringLiteral("SortOrder"), QStringLiteral("CompanyId"));
        return failed;
    }
    if (number == vb::err::SettingMissing && description == QLatin1String("Folder")) {
        StoreSetting(HKEY_LOCAL_MACHINE, QStringLiteral("Folder"), QStringLiteral("--"));
        return failed;
    }
    if (number == vb::err::ObjectUnloaded)
        return failed + 1;
    if (kind == ErrorKind::NoPermission) {
        vb::MsgBox(QStringLiteral("You do not appear to have network rights to access the folder where the ")
                       + gstrAppTitle + QStringLiteral(" data is kept.") + CrLf + CrLf
                       + QStringLiteral("Check you logged on correctly and check you have the appropriate "
                                        "rights to the folder.")
                       + CrLf + CrLf + QStringLiteral("The program will now close."),
                   vb::vbOKOnly, QStringLiteral("Error Connecting to Data File"));
        vb::EndProgram();
    }
    if (kind == ErrorKind::NotDataFile)
        refuseNotDataFile(gstrDataSource);
    if (kind == ErrorKind::BadFormat)
        refuseAtStartUp();
    if (number == -2147024769) {
        vb::MsgBox(QStringList{
                       QStringLiteral("This program has encountered an error that prevents it from working corectly."),
                       QStringLiteral("Unknown software may have corrupted one or more of the Microsoft Data Access"),
                       QStringLiteral("Component files on your computer. You need to apply the latest MDAC update from"),
                       QStringLiteral("Microsoft before this program will work. Please read the README.TXT file in the"),
                       GetCommonDataFolder() + QStringLiteral(" folder."),
                       QStringLiteral("The program will now close."),
                   }.join(CrLf),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("Error Initialising Data Connection"));
        vb::EndProgram();
    }
    if (kind == ErrorKind::AccessDenied)
        return refused(QStringLiteral("Unsuccessful connection. Check the username/password and try again"),
                       QStringLiteral("Access Denied"));
    EndIfDataFileBeingUpgraded(e);
    // Anything else leaves no usable connection: say what happened and end cleanly.
    vb::MsgBox(QString::number(number) + description, vb::vbOKOnly, QStringLiteral("InitialiseDataConnection"));
    vb::EndProgram();
}

} // namespace

FolderForm FolderKind(const QString& folder)
{
    const QString head = folder.left(13);
    if (head.compare(QLatin1String("MySQLDatabase"), Qt::CaseInsensitive) == 0)
        return FolderForm::MySql;
    if (head.compare(QLatin1String("MSSQLDatabase"), Qt::CaseInsensitive) == 0)
        return FolderForm::SqlServer;
    return FolderForm::DataFile;
}

QString FolderServerName(const QString& folder)
{
    const qsizetype slash = folder.indexOf(QLatin1Char('\\'));
    return slash < 0 ? folder : folder.mid(slash + 1);
}

QString JetConnectionString(const QString& dataFile)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dataFile
        + QStringLiteral(";Persist Security Info=False");
}

QString MySqlConnectionString(const QString& database, const QString& server, const QString& role)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties='DATABASE=") + odbcValue(database)
        + QStringLiteral(";DRIVER={MySQL ODBC 3.51 Driver};OPTION=0;PORT=0;SERVER=") + odbcValue(server.trimmed())
        + QStringLiteral(";UID=") + odbcValue(role) + QLatin1Char('\'');
}

QString SqlServerConnectionString(const QString& database, const QString& server, const QString& role)
{
    return QStringLiteral("Provider=SQLOLEDB.1;User ID=") + role + QStringLiteral(";Initial Catalog=") + database
        + QStringLiteral(";Data Source=") + server.trimmed();
}

QString DisconnectedWarning(int days)
{
    const QString excessive = QStringLiteral("Excessive changes to records while disconnected are") + CrLf
        + QStringLiteral("not recommended, particularly if others are working ") + CrLf
        + QStringLiteral("on the main data.");
    if (days <= 0)
        return excessive;
    const QString last = QStringLiteral("You were last connected to the main data ") + QString::number(days)
        + (days == 1 ? QStringLiteral(" day ago.") : QStringLiteral(" days ago.")) + CrLf + CrLf;
    if (days < 7)
        return last + excessive;
    return last + QStringLiteral("You should synchronise every few days and also note") + CrLf + excessive;
}

void CheckIsDataFile(adodb::Connection& cn, const QString& path)
{
    try {
        cn.execute(QStringLiteral("SELECT 1 FROM Company WHERE 1 = 0"));
    } catch (const adodb::AdoError& e) {
        if (e.description().contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            throw adodb::makeError(adodb::ErrorKind::NotDataFile, {path});
        throw;
    }
}

void RefuseDamagedDataFile(const QString& path)
{
    if (!isProgramDataFile(path))
        return;
    // One box: a second meeting of the damage while it is shown (a nested event) is left to
    // the refusals of the data layer.
    static bool refusing = false;
    if (refusing)
        return;
    refusing = true;
    const auto done = qScopeGuard([] { refusing = false; });
    // Nothing that runs on its own (the reminders' check, the refresh) may reach the file
    // while the box is up.
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QTimer* t : w->findChildren<QTimer*>())
            t->stop();
    if (connecting)
        refuseAtStartUp();
    vb::MsgBox(QStringLiteral("The data file ") + QDir::toNativeSeparators(path)
                   + QStringLiteral(" is damaged: part of it can no longer be read.") + CrLf + CrLf
                   + QStringLiteral("Nothing more will be written to it. You need to restore it from a backup and "
                                    "start again. The program will now close."),
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Data File Damaged"));
    vb::EndProgram();
}

namespace {

// The data file in the data folder as "Folder" names it; before a first start, or on a
// server, the one in the common data folder, where a new blank data file is made.
QString dataFolderFile()
{
    QString folder = StripNulls(
        INIGetSettingString(QStringLiteral("Config"), QStringLiteral("Folder"), SettingsFilePath(HKEY_LOCAL_MACHINE), QString()));
    if (folder.isEmpty() || FolderKind(folder) != FolderForm::DataFile || !QFileInfo(folder).isAbsolute())
        folder = GetCommonDataFolder();
    return folder + QStringLiteral("/QVData.dat");
}

} // namespace

void RemoveAbandonedReplacements()
{
    const QStringList files{SettingsFilePath(HKEY_LOCAL_MACHINE), SettingsFilePath(HKEY_CURRENT_USER), registryFilePath(),
                            dataFolderFile()};
    for (const QString& file : files)
        RemoveAbandonedTemporaries(file);
}

QList<OwnFile> ProgramFiles()
{
    const QString common = GetCommonDataFolder();
    const QString dataFile = QStringLiteral("the data file of ") + gstrAppTitle + QStringLiteral(", which every desktop works on");
    QList<OwnFile> files{{dataFolderFile(), dataFile}, {common + QStringLiteral("/QVData.dat"), dataFile}};
    if (!gstrDataSource.isEmpty() && FolderKind(gstrDataSource) == FolderForm::DataFile)
        files << OwnFile{gstrDataSource, QStringLiteral("the data file open in ") + gstrAppTitle};
    files << OwnFile{common + QStringLiteral("/QVData.ofl"), QStringLiteral("the offline copy of the data")}
          << OwnFile{common + QStringLiteral("/Comparison.ofl"),
                     QStringLiteral("the comparison file the offline copy is synchronised by")};
    files << OwnFile{common + QStringLiteral("/NewDataFile.dat"),
                     QStringLiteral("the blank data file every new data file of ") + gstrAppTitle
                         + QStringLiteral(" is made from")};
    const QString settings = QStringLiteral("a settings file of ") + gstrAppTitle;
    const QString settingsLock = QStringLiteral("the lock file of a settings file of ") + gstrAppTitle;
    for (const QString& file : {SettingsFilePath(HKEY_LOCAL_MACHINE), SettingsFilePath(HKEY_CURRENT_USER), registryFilePath()}) {
        files << OwnFile{file, settings};
        // The lock the settings store takes beside the file (platform/inistore).
        files << OwnFile{file + QStringLiteral(".lock"), settingsLock,
                         QStringLiteral("Writing over it would let two programs change that settings file at once, so it "
                                        "is never replaced.")};
    }
    // The program's own folder: every file the build put there (the programs, the blank data
    // file they were built with, the help book, the regional terms, the server scripts, the
    // sound), and the branding pictures a supplier puts beside them.
    const QString program = AppPath();
    if (!program.isEmpty()) {
        const QString itself = QStringLiteral("a file of ") + gstrAppTitle + QStringLiteral(" itself, in its program folder");
        const QString installed = gstrAppTitle + QStringLiteral(" needs it as it was installed, so it is never replaced.");
        QStringList installedFiles = InstalledFiles(program);
        for (const char* picture : BrandingPictures)
            installedFiles << program + QLatin1Char('/') + QLatin1String(picture);
        for (const QString& file : installedFiles)
            files << OwnFile{file, itself, installed};
    }
    return files;
}

void KeepProgramFiles()
{
    setOwnFiles(&ProgramFiles);
}

void InitialiseDataConnection()
{
    DataConnection().run();
}

} // namespace qv
