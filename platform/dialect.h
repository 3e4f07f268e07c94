#pragma once
// The SQL dialect of a back end: date delimiters and patterns, identifier quotes,
// the true literal, and the one quoting function that builds SQL text literals.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace adodb {

enum class Backend { File, MySql, SqlServer };

struct Dialect {
    Backend backend = Backend::File;
    QString sqlDelim;            // date delimiter
    QString quoteOpen;           // identifier quotes
    QString quoteClose;
    QString sqlDateFormat;       // date pattern: "yyyy" year, "mm" month, "dd" day, e.g. "yyyy-mm-dd"
    QString sqlDateFormatLong;
    QString sqlTrue;             // true literal

    static Dialect forBackend(Backend b);

    // True for a database server (MariaDB/MySQL or SQL Server), false for the data file.
    bool isServer() const { return backend != Backend::File; }

    // A text value as an SQL string literal for this back end.
    QString quote(const QString& text) const;
    // A LIKE pattern as an SQL literal: "%" and "_" stay wildcards, every other character
    // (a backslash, and on SQL Server a "[", too) stands for itself.
    QString likeLiteral(const QString& pattern) const;
    // The same pattern as text for a bound value: what likeLiteral puts between its quotes.
    QString likePattern(const QString& pattern) const;
    // `column` LIKE the pattern (as likeLiteral takes it), for a text column. On the data file
    // a pattern with a literal start ("Harb%") also gets the range of the texts that start
    // with it (likePrefixRange), so that an index on the column serves it: SQLite's own LIKE
    // optimisation knows only its own LIKE. The servers' optimisers use their LIKE as it is.
    QString likeCondition(const QString& column, const QString& pattern) const;
    // The literal start of a LIKE pattern (what stands before its first "%" or "_") and the
    // text below which every text that starts with it files: [from, below). Empty when the
    // pattern starts with a wildcard.
    struct TextRange {
        QString from;
        QString below;
    };
    static TextRange likePrefixRange(const QString& pattern);
    // The condition likeCondition builds, from the SQL of its three values (literals or "?").
    static QString likeInRange(const QString& column, const QString& fromSql, const QString& belowSql,
                               const QString& patternSql);
    // A table or column name between this back end's identifier quotes.
    QString quoteIdent(const QString& name) const;
    // A date (or date and time) as an SQL literal that compares correctly on this back end,
    // whatever date order a server's session has.
    QString dateLiteral(const QDate& d) const;
    QString dateTimeLiteral(const QDateTime& dt) const;
};

} // namespace adodb
