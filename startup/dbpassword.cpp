// The server password of the run, kept apart from every other value, and the opening
// of the back end with it.
#include "modglobals.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"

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
    // The password reaches the driver as an argument of its own.
    const auto openServer = [](auto& c, const QString& cs, const QString& role, const QString& password) {
        if constexpr (requires { c.open(cs, role, password); })
            c.open(cs, role, password);
        else
            throw adodb::AdoError(adodb::adoerr::ProviderError,
                                  QStringLiteral("The data layer cannot take a server password."));
    };
    openServer(cn, gstrConnection, gstrDbRole, dbPassword());
}

} // namespace qv
