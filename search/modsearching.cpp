#include "modsearching.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/currency.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/values.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"

namespace qv {

namespace {

// The operators in the order they are tried, so that "<>" and the two-character operators
// win over "<" and ">".
const char* const operators[] = {"=", "<>", ">=", "<=", ">", "<"};

} // namespace

Criterion ReadCriterion(const QString& text)
{
    Criterion c;
    for (const char* op : operators) {
        const QString o = QString::fromLatin1(op);
        if (text.startsWith(o)) {
            c.kind = Criterion::Comparison;
            c.op = o;
            c.value = text.mid(o.size()).trimmed();
            return c;
        }
    }
    const QString upper = text.toUpper();
    if (upper.left(5) == QLatin1String("EMPTY")) {
        c.kind = Criterion::NoValue;
        return c;
    }
    if (upper.left(9) == QLatin1String("ANY VALUE")) {
        c.kind = Criterion::AnyValue;
        return c;
    }
    const int andAt = upper.indexOf(QLatin1String(" AND "));
    if (upper.left(8) == QLatin1String("BETWEEN ") && andAt >= 0) {
        // The lower bound runs from just after "BETWEEN " to the first " AND ".
        if (andAt < 8)
            throw vb::VbError(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
        c.kind = Criterion::Range;
        c.value = text.mid(8, andAt - 8);
        c.upper = text.mid(andAt + 5);
        return c;
    }
    c.kind = Criterion::Equality;
    c.op = QStringLiteral("=");
    c.value = text.trimmed();
    return c;
}

QString SqlDateLiteral(const QString& typed, const adodb::Dialect& dialect)
{
    const auto value = adodb::parseDateText(typed);
    if (!value)
        throw adodb::makeError(adodb::ErrorKind::DateSyntax, {typed});
    if (value->typeId() == QMetaType::QDateTime)
        return dialect.dateTimeLiteral(value->toDateTime());
    return dialect.dateLiteral(value->toDate());
}

QString SqlMoneyLiteral(const QString& typed, const adodb::Dialect& dialect)
{
    const auto amount = adodb::Currency::fromText(typed.trimmed());
    if (!amount)
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    // The data file keeps money as whole ten-thousandths, the servers as a decimal.
    return dialect.isServer() ? amount->toString() : QString::number(amount->raw());
}

namespace {

// The fragment for a criterion on a column, its values written by `literal`, appended to
// `sql` with " AND " when that already holds a condition. `midnight`, when given, writes a
// typed day as the same day at midnight (an empty text for a value with a time of day): a
// column that holds the day in either form is then found by "=", "<>", "<=", ">" and a
// range alike.
void appendCriterion(const QString& criterion, const QString& column, QString& sql, const adodb::Dialect& dialect,
                     QString (*literal)(const QString&, const adodb::Dialect&), const QString& table = QString(),
                     QString (*midnight)(const QString&, const adodb::Dialect&) = nullptr)
{
    const Criterion c = ReadCriterion(criterion);
    const QString f = (table.isEmpty() ? QString() : table + QLatin1Char('.')) + dialect.quoteIdent(column);
    QString fragment;
    switch (c.kind) {
    case Criterion::NoValue:
        fragment = f + QStringLiteral(" IS NULL");
        break;
    case Criterion::AnyValue:
        fragment = f + QStringLiteral(" IS NOT NULL");
        break;
    case Criterion::Range: {
        const QString lower = literal(c.value, dialect);
        const QString day = midnight ? midnight(c.upper, dialect) : QString();
        fragment = f + QStringLiteral(" >= ") + lower + QStringLiteral(" AND ") + f + QStringLiteral(" <= ")
                   + (day.isEmpty() ? literal(c.upper, dialect) : day);
        break;
    }
    case Criterion::Comparison:
    case Criterion::Equality: {
        const QString value = literal(c.value, dialect);
        const QString day = midnight ? midnight(c.value, dialect) : QString();
        if (!day.isEmpty() && c.op == QLatin1String("="))
            fragment = f + QStringLiteral(" IN (") + value + QStringLiteral(", ") + day + QLatin1Char(')');
        else if (!day.isEmpty() && c.op == QLatin1String("<>"))
            fragment = f + QStringLiteral(" NOT IN (") + value + QStringLiteral(", ") + day + QLatin1Char(')');
        else if (!day.isEmpty() && (c.op == QLatin1String("<=") || c.op == QLatin1String(">")))
            fragment = f + QLatin1Char(' ') + c.op + QLatin1Char(' ') + day;
        else
            fragment = f + QLatin1Char(' ') + c.op + QLatin1Char(' ') + value;
        break;
    }
    }
    if (!sql.isEmpty())
        sql += QStringLiteral(" AND ");
    sql += fragment;
}

// A typed day (no time of day) as the literal of that day at midnight; empty for a value
// with a time of day.
QString midnightLiteral(const QString& typed, const adodb::Dialect& dialect)
{
    const auto value = adodb::parseDateText(typed);
    if (!value || value->typeId() == QMetaType::QDateTime)
        return QString();
    return dialect.dateTimeLiteral(QDateTime(value->toDate(), QTime(0, 0)));
}

} // namespace

void SetSearchDate(const QString& criterion, const QString& column, QString& sql, const adodb::Dialect& dialect,
                   const QString& table)
{
    // The data file keeps a date as text, and a day may stand there as "yyyy-MM-dd" or, as
    // an earlier version wrote it, "yyyy-MM-dd 00:00:00": a day typed finds both (the
    // servers, which compare dates by value, take the same condition).
    appendCriterion(criterion, column, sql, dialect, &SqlDateLiteral, table, &midnightLiteral);
}

void SetSearchNumber(const QString& criterion, const QString& column, QString& sql, const adodb::Dialect& dialect)
{
    appendCriterion(criterion, column, sql, dialect, &SqlMoneyLiteral);
}

QString PrepareCompanySQLString(const QList<qlonglong>& keys)
{
    QStringList parts;
    parts.reserve(keys.size());
    for (qlonglong k : keys)
        parts << QString::number(k);
    return QStringLiteral("Company.CompanyId IN (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString CompanyKeyCondition(const QList<qlonglong>& keys)
{
    if (keys.isEmpty())
        return {};
    if (keys.size() == 1)
        return QStringLiteral("Company.CompanyId = ") + QString::number(keys.front());
    return PrepareCompanySQLString(keys);
}

QList<qlonglong> ReadKeys(const QString& sql, const QString& column)
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly);
    QList<qlonglong> keys;
    keys.reserve(rs.recordCount());
    const adodb::Field key = rs.fields(column);
    for (; !rs.eof(); rs.moveNext())
        keys << key.value().toLongLong();
    rs.close();
    return keys;
}

QList<qlonglong> CompaniesWithout(const QString& table)
{
    return ReadKeys(QStringLiteral("SELECT Company.CompanyId FROM Company LEFT OUTER JOIN ") + table
                        + QStringLiteral(" ON Company.CompanyId = ") + table + QStringLiteral(".CompanyId WHERE ") + table
                        + QStringLiteral(".CompanyId IS NULL"),
                    QStringLiteral("CompanyId"));
}

QString EmptyTextCondition(const QString& column)
{
    return QLatin1Char('(') + column + QStringLiteral(" IS Null OR ") + column + QStringLiteral(" = '')");
}

QString AnyTextCondition(const QString& column)
{
    return QLatin1Char('(') + column + QStringLiteral(" IS NOT NULL AND ") + column + QStringLiteral(" <> '')");
}

QString ContainsCondition(const QString& column, const QString& text, const adodb::Dialect& dialect)
{
    return column + QStringLiteral(" LIKE ") + dialect.likeLiteral(QLatin1Char('%') + text + QLatin1Char('%'));
}

} // namespace qv
