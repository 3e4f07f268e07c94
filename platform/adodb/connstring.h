#pragma once
// The connection strings the program builds and keeps in its settings, taken apart:
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False"
//   "Provider=MSDASQL.1;Extended Properties='DATABASE=<db>;DRIVER={MySQL ODBC 3.51 Driver};
//    OPTION=0;PWD=<pw>;PORT=0;SERVER=<server>;UID=<role>'"
//   "Provider=SQLOLEDB.1;Password=<pw>;User ID=<role>;Initial Catalog=<db>;Data Source=<server>"
// A value runs up to the next ";" that starts a known key, so a path or a password that
// holds ";" or "'" stays whole; an ODBC value may also be given between braces.

#include "platform/dialect.h"

#include <QString>

namespace adodb {

struct ConnectionInfo {
    Backend backend = Backend::File;
    QString path;        // the data file
    QString server;      // the server as given ("host", "host:port", "host\instance", "host,port")
    QString host;
    int port = 0;        // 0: the back end's usual port
    QString database;
    QString user;
    QString password;    // never shown in any message or log

    // Raises ProviderNotFound for a string of no known form.
    static ConnectionInfo parse(const QString& connectionString);
};

// The DSN-less ODBC string that reaches a SQL Server through FreeTDS.
QString freeTdsConnectString(const ConnectionInfo& info);

} // namespace adodb
