#include "dialect.h"

namespace adodb {

Dialect Dialect::forBackend(Backend b)
{
    Dialect d;
    d.backend = b;
    d.sqlDelim = QStringLiteral("'");
    d.sqlDateFormat = QStringLiteral("yyyy-mm-dd");
    d.sqlDateFormatLong = QStringLiteral("yyyy-mm-dd");
    d.sqlTrue = QStringLiteral("-1");
    if (b == Backend::MySql) {
        d.quoteOpen = d.quoteClose = QStringLiteral("`");
    } else {
        d.quoteOpen = QStringLiteral("[");
        d.quoteClose = QStringLiteral("]");
    }
    return d;
}

QString Dialect::quote(const QString& text) const
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The MariaDB session runs with NO_BACKSLASH_ESCAPES, SQLite and SQL Server
    // never treat a backslash specially, so doubling the apostrophe is enough.
    if (backend == Backend::SqlServer)
        return QStringLiteral("N'") + s + QLatin1Char('\'');
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Dialect::quoteIdent(const QString& name) const
{
    QString n = name;
    if (!quoteClose.isEmpty())
        n.replace(quoteClose, quoteClose + quoteClose);
    return quoteOpen + n + quoteClose;
}

QString Dialect::dateLiteral(const QDate& d) const
{
    return sqlDelim + d.toString(QStringLiteral("yyyy-MM-dd")) + sqlDelim;
}

QString Dialect::dateTimeLiteral(const QDateTime& dt) const
{
    return sqlDelim + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + sqlDelim;
}

} // namespace adodb
