/*
 * Defines the program-wide values with their starting contents and keeps the SQL dialect texts in
 * step with the back end. The dialect texts start empty although gBackend already says File, so
 * SetDialect has to run before SQL is built from them; CurrentDialect works from gBackend alone
 * and needs no such call.
 */
#include "modglobals.h"

#include <QCoreApplication>

namespace qv {

QString gstrConnection;
QString gstrDataSource;
QString gstrDataExt = QStringLiteral(".dat");
adodb::Backend gBackend = adodb::Backend::File;

QString gstrSqlDelim;
QString gstrQuoteOpen;
QString gstrQuoteClose;
QString gstrSqlDateFormat;
QString gstrSqlDateFormatLong;
QString gstrSqlTrue;

QString gstrDbServer;
QString gstrDbName;
QString gstrDbRole;

QString gstrAppTitle = QStringLiteral("Quorvia");
QString gstrVendorName = QStringLiteral("Marrowfield");
QString gstrSupportLink;
QString gstrCaptionPrefix;
QString gstrHelpFile;

QString gstrCurrentUser;
QString gstrSortOrder = QStringLiteral("CompanyId");
int gintDisplayOptions = 1;
int gintDiaryViewDays = 0;

QString gstrReportFilter;
QString gstrReportSubFilter;
QString gstrMainContactFilter;
bool gblnFullDetails = false;
bool gblnReportProceed = false;

namespace {
QString& appPathOverride()
{
    // Built at first use, so the order in which static objects are initialised does not matter.
    static QString p;
    return p;
}
} // namespace

void SetDialect(adodb::Backend backend)
{
    const adodb::Dialect d = adodb::Dialect::forBackend(backend);
    gBackend = backend;
    gstrSqlDelim = d.sqlDelim;
    gstrQuoteOpen = d.quoteOpen;
    gstrQuoteClose = d.quoteClose;
    gstrSqlDateFormat = d.sqlDateFormat;
    gstrSqlDateFormatLong = d.sqlDateFormatLong;
    gstrSqlTrue = d.sqlTrue;
}

adodb::Dialect CurrentDialect()
{
    return adodb::Dialect::forBackend(gBackend);
}

QString AppPath()
{
    // The override is returned as given: a trailing "/" would be doubled in HelpFilePath.
    if (!appPathOverride().isEmpty())
        return appPathOverride();
    return QCoreApplication::applicationDirPath();
}

QString HelpFilePath()
{
    return AppPath() + QStringLiteral("/QVHelp/index.html");
}

void SetAppPath(const QString& folder)
{
    appPathOverride() = folder;
}

} // namespace qv
