#pragma once
// Turning the per-machine setting "Folder" into a working back end: the data file
// "QVData.dat" in that folder, its offline copy, a MySQL server or a SQL Server. Sets the
// connection string and the SQL dialect values that every other part of the program uses,
// proves the connection, runs the diary log-on (which loads the main window), warns about
// disconnected working or runs the synchronisation, and sets up the diary. Its error
// handler recovers from a lost, unreachable, forbidden or damaged data file and from a
// refused server log-on.

#include "platform/ownfiles.h"

#include <QList>
#include <QString>

namespace adodb {
class Connection;
}

namespace qv {

// The whole connection; called at start-up, by Cancel in the connection window and by
// the reconnection to a server. Reports problems itself and may end the program.
void InitialiseDataConnection();

// At start: removes the temporaries "<file>.~qv-XXXXXX" (qv::RemoveAbandonedTemporaries) that
// writes of the program's own files ended part-way (killed, a power cut) left beside them: the settings files (QVconfig.ini,
// QVUser.ini, the registry file) and the data file QVData.dat in the data folder (a new
// blank file, the Converter's installed one). A write still under way holds its lock and
// keeps its temporary, and no file of another name (a user's own copy) is touched.
void RemoveAbandonedReplacements();

// The program's own files, which no command writes over when the user names them
// (qv::RefuseOwnFile): the data file of the data folder (and of the common data folder), the
// data file open now, the offline copy "QVData.ofl", the comparison file "Comparison.ofl",
// the blank data file "NewDataFile.dat", the settings files (QVconfig.ini, QVUser.ini, the
// registry file) with the lock files beside them, and the files of the program folder.
QList<OwnFile> ProgramFiles();
// Makes ProgramFiles the list qv::RefuseOwnFile checks; called once at the program's start.
void KeepProgramFiles();

// A damaged data file, wherever the program meets it (a list, the diary log-on, a user's
// colour, a save): from that moment the data layer refuses every write to it, and this
// handler, which InitialiseDataConnection sets up, shows one box and ends the program. While
// the start-up connects, the box is the start-up's own refusal ("Error Connecting to Data
// File"); later it says that the data file is damaged and must be restored. Another file
// (a copy being checked, a file chosen in a dialog) is left to the code that opened it.
void RefuseDamagedDataFile(const QString& path);

// Raises the "not a Quorvia data file" error (adodb::ErrorKind::NotDataFile) for `path`, open
// on `cn`, when it holds no company table: an SQLite database of another program.
void CheckIsDataFile(adodb::Connection& cn, const QString& path);

// The forms of "Folder" (cut at its first NUL character).
enum class FolderForm { DataFile, MySql, SqlServer };
FolderForm FolderKind(const QString& folder);
// The server named by a server form: everything after the first "\", or the whole text.
QString FolderServerName(const QString& folder);

// The connection strings. A server's string names the log-on role but never holds the
// password, which is handed to the driver apart (OpenDataConnection). Typed values that
// hold a character of the string's syntax are enclosed so that they stay one value.
QString JetConnectionString(const QString& dataFile);
QString MySqlConnectionString(const QString& database, const QString& server, const QString& role);
QString SqlServerConnectionString(const QString& database, const QString& server, const QString& role);

// The text of the "Working Disconnected From The Network" warning after `days` days.
QString DisconnectedWarning(int days);

} // namespace qv
