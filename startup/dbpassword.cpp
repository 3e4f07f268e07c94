// The server password of the run, kept apart from every other value, and the opening
// of the back end with it.
#include "modglobals.h"

#include "platform/adodb/connection.h"

namespace qv {

namespace {
QString& dbPassword()
{
    static QString p;
    return p;
}
} // namespace

void SetDbPassword(const QString& password)
{
    // Overwrite the old text in place before it is released.
    dbPassword().fill(QChar(0));
    dbPassword() = password;
}

void ClearDbPassword()
{
    dbPassword().fill(QChar(0));
    dbPassword().clear();
}

bool HasDbPassword()
{
    return !dbPassword().isEmpty();
}

void OpenDataConnection(adodb::Connection& cn)
{
    if (gBackend == adodb::Backend::File) {
        cn.open(gstrConnection);
        return;
    }
    // The log-on role and the password reach the driver as values of their own.
    cn.open(gstrConnection, gstrDbRole, dbPassword());
}

} // namespace qv
