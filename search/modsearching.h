#pragma once
// The criterion language that the search windows share, and the company condition on the
// keys a search found.
//
// A date or amount box holds a leading operator (=, <>, >=, <=, >, <) and a value, the
// keyword EMPTY or ANY VALUE, "BETWEEN a AND b" (both bounds included), or a plain value
// (equality). SetSearchDate and SetSearchNumber turn such a text into one condition on a
// column and append it to the condition being built, joined by " AND " when that is not
// empty. Every value reaches the SQL through the back end's dialect: a date is read in
// the user's regional short-date form (or ISO) and written as the back end's date literal,
// an amount is read as a plain decimal and written as the back end stores money. A value
// that cannot be read is refused, never spliced into the statement.

#include "platform/dialect.h"

#include <QList>
#include <QString>

namespace qv {

// What a criterion text asks for.
struct Criterion {
    enum Kind { Comparison, NoValue, AnyValue, Range, Equality };
    Kind kind = Equality;
    QString op;       // "=", "<>", ">=", "<=", ">", "<" (comparison and equality)
    QString value;    // the value (comparison, equality) or the lower bound (range)
    QString upper;    // the upper bound (range)
};

// Reads the text as typed (a leading blank stops an operator or keyword from counting).
// A range whose " AND " leaves no room for a lower bound raises run-time error 5.
Criterion ReadCriterion(const QString& text);

// A typed date as the back end's literal; a text that is no date raises the data layer's
// "Syntax error in date in query expression" error.
QString SqlDateLiteral(const QString& typed, const adodb::Dialect& dialect);
// A typed amount (a plain decimal: optional sign, digits, one point) as the back end
// stores money; anything else raises run-time error 13 "Type mismatch".
QString SqlMoneyLiteral(const QString& typed, const adodb::Dialect& dialect);

// Append the condition for `criterion` on `column` (of `table` when one is named, so that
// the condition holds in a join too) to `sql`.
void SetSearchDate(const QString& criterion, const QString& column, QString& sql, const adodb::Dialect& dialect,
                   const QString& table = QString());
void SetSearchNumber(const QString& criterion, const QString& column, QString& sql, const adodb::Dialect& dialect);

// "Company.CompanyId IN (k1, k2, ...)"; the callers give it two keys or more.
QString PrepareCompanySQLString(const QList<qlonglong>& keys);
// The condition for found keys: "Company.CompanyId = k" for one key, the key list for more, an
// empty text for none.
QString CompanyKeyCondition(const QList<qlonglong>& keys);

// The values of one column of every row that a statement returns, in the order read; the
// statement runs on a connection of its own.
QList<qlonglong> ReadKeys(const QString& sql, const QString& column);

// The companies that have no row in `table` (a table with a CompanyId column).
QList<qlonglong> CompaniesWithout(const QString& table);

// The conditions on a text column that the searches share: EMPTY, ANY VALUE and the
// LIKE that finds the text anywhere in the column. `column` is written as given.
QString EmptyTextCondition(const QString& column);
QString AnyTextCondition(const QString& column);
QString ContainsCondition(const QString& column, const QString& text, const adodb::Dialect& dialect);

} // namespace qv
