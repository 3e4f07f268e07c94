#include "dialect.h"

#include "adodb/textcollation.h"

#include <QStringList>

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
    const QString open = backend == Backend::SqlServer ? QStringLiteral("N'") : QStringLiteral("'");
    const auto literal = [&open](QString s) {
        // The MariaDB session runs with NO_BACKSLASH_ESCAPES, SQLite and SQL Server
        // never treat a backslash specially, so doubling the apostrophe is enough.
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return open + s + QLatin1Char('\'');
    };
    // SQLite ends a literal at a NUL, and SQL Server's driver may: there a NUL is joined in
    // as a character of its own. The server's protocol carries it inside the literal.
    const QChar nul(0);
    if (backend == Backend::MySql || !text.contains(nul))
        return literal(text);
    const QString join = backend == Backend::File ? QStringLiteral(" || ") : QStringLiteral(" + ");
    const QString nulChar = backend == Backend::File ? QStringLiteral("char(0)") : QStringLiteral("NCHAR(0)");
    QStringList parts;
    for (const QString& piece : text.split(nul))
        parts << literal(piece);
    return QLatin1Char('(') + parts.join(join + nulChar + join) + QLatin1Char(')');
}

QString Dialect::likeLiteral(const QString& pattern) const
{
    return quote(likePattern(pattern));
}

QString Dialect::likePattern(const QString& pattern) const
{
    QString p = pattern;
    // MariaDB's LIKE takes a backslash as its escape character, whatever the session's
    // mode for string literals.
    if (backend == Backend::MySql)
        p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // SQL Server's LIKE reads "[" as the start of a set of characters: "[[]" is the bracket itself.
    if (backend == Backend::SqlServer)
        p.replace(QLatin1Char('['), QStringLiteral("[[]"));
    return p;
}

Dialect::TextRange Dialect::likePrefixRange(const QString& pattern)
{
    qsizetype end = 0;
    while (end < pattern.size() && pattern[end] != u'%' && pattern[end] != u'_')
        ++end;
    if (end == 0)
        return {};
    const QString from = pattern.left(end);
    const std::string start = from.toStdString();
    // Where the texts that start with it do not all file there (a Thai prevowel, which the
    // collation files after the letter that follows it), LIKE stands alone.
    if (!prefixRangeHolds(start))
        return {};
    return {from, QString::fromStdString(prefixUpperBound(start))};
}

QString Dialect::likeCondition(const QString& column, const QString& pattern) const
{
    const TextRange range = backend == Backend::File ? likePrefixRange(pattern) : TextRange{};
    if (range.from.isEmpty())
        return column + QStringLiteral(" LIKE ") + likeLiteral(pattern);
    return likeInRange(column, quote(range.from), quote(range.below), likeLiteral(pattern));
}

QString Dialect::likeInRange(const QString& column, const QString& fromSql, const QString& belowSql,
                             const QString& patternSql)
{
    // Compared by the collation by name, so the range holds the same texts whatever the
    // column declares; on a column that declares it, its index serves it.
    const QString collate = QStringLiteral(" COLLATE ") + QLatin1String(TextCollationName);
    return QLatin1Char('(') + column + QStringLiteral(" >= ") + fromSql + collate + QStringLiteral(" AND ") + column
           + QStringLiteral(" < ") + belowSql + collate + QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ")
           + patternSql + QLatin1Char(')');
}

QString Dialect::quoteIdent(const QString& name) const
{
    // SQLite reads no doubled "]" between brackets; a name holding one goes between the
    // backticks it also accepts.
    QString open = quoteOpen, close = quoteClose;
    if (backend == Backend::File && name.contains(quoteClose))
        open = close = QStringLiteral("`");
    QString n = name;
    if (!close.isEmpty())
        n.replace(close, close + close);
    return open + n + close;
}

QString Dialect::dateLiteral(const QDate& d) const
{
    // SQL Server reads "yyyy-mm-dd" into a datetime column by the session's date order
    // (SET DATEFORMAT, the log-in's language); the unseparated form it never misreads.
    if (backend == Backend::SqlServer)
        return sqlDelim + d.toString(QStringLiteral("yyyyMMdd")) + sqlDelim;
    return sqlDelim + d.toString(QStringLiteral("yyyy-MM-dd")) + sqlDelim;
}

QString Dialect::dateTimeLiteral(const QDateTime& dt) const
{
    // The ISO form with its "T" is read alike whatever the server's date order.
    if (backend == Backend::SqlServer)
        return sqlDelim + dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + sqlDelim;
    return sqlDelim + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + sqlDelim;
}

} // namespace adodb
