#pragma once
// The program-wide values: the back-end connection and its SQL dialect, the product
// texts, the diary state and the values the print and export commands hand to their
// option dialogs and previews. Start-up sets the connection, dialect and product values
// before the main window loads; the other subsystems read them.
// The regional terms and the long date format live in regioninfo.h.

#include "platform/dialect.h"

#include <QString>

namespace adodb {
class Connection;
}

namespace qv {

// ---- Back end ------------------------------------------------------------------------

// The connection string every operation opens its own connection with. For a server it
// never holds the password: see OpenDataConnection.
extern QString gstrConnection;
// The data file's full path ("QVData.dat", or "QVData.ofl" on the offline copy), or for a
// server the "Folder" text ("MySQLDatabase\server").
extern QString gstrDataSource;
// ".dat" while the back-end data file (or a server) is open, ".ofl" on the offline copy.
extern QString gstrDataExt;
// The kind of back end: code that must know whether it talks to a server asks this.
extern adodb::Backend gBackend;

// SQL dialect values of the open back end.
extern QString gstrSqlDelim;            // date delimiter
extern QString gstrQuoteOpen;           // identifier quotes
extern QString gstrQuoteClose;
extern QString gstrSqlDateFormat;       // date pattern
extern QString gstrSqlDateFormatLong;   // date pattern with a four-digit year
extern QString gstrSqlTrue;             // true literal

// Sets gBackend and the dialect values for a back end.
void SetDialect(adodb::Backend backend);
// The dialect of the open back end.
adodb::Dialect CurrentDialect();

// The server log-on: server, database name and the log-on role ("qvadmin" or "qvuser").
extern QString gstrDbServer;
extern QString gstrDbName;
extern QString gstrDbRole;

// The server password typed at log-on. It lives in memory only, for the run: it is never
// written to a setting, a log, a message or a connection string text.
void SetDbPassword(const QString& password);
void ClearDbPassword();
bool HasDbPassword();

// Opens `cn` on the back end named by gstrConnection; on a server with the log-on role
// and the password as separate arguments.
void OpenDataConnection(adodb::Connection& cn);

// ---- Product -------------------------------------------------------------------------

extern QString gstrAppTitle;        // product name in captions and messages
extern QString gstrVendorName;      // name shown after "supplied by "
extern QString gstrSupportLink;     // support web address
extern QString gstrCaptionPrefix;   // main window caption prefix: product name and " - "
extern QString gstrHelpFile;        // the help file beside the program

// The program folder (the folder of the running program), without a trailing "/".
QString AppPath();
// The program's help book beside the program: the path of its first page.
QString HelpFilePath();
// Points the program folder elsewhere (tests place the program's companion files there);
// an empty text restores the real folder.
void SetAppPath(const QString& folder);

// ---- Diary ---------------------------------------------------------------------------

extern QString gstrCurrentUser;     // the current diary user
extern QString gstrSortOrder;       // ORDER BY of the company list
extern int gintDisplayOptions;      // whose appointments the diary shows: 0, 1 or 2
extern int gintDiaryViewDays;       // days shown by the diary view: 0 (one), 5 or 7

// ---- Report and export hand-off ------------------------------------------------------

extern QString gstrReportFilter;
extern QString gstrReportSubFilter;
extern QString gstrMainContactFilter;
extern bool gblnFullDetails;
extern bool gblnReportProceed;

} // namespace qv
