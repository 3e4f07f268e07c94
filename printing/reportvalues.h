#pragma once
// Reading a report's values from its record sets: a column's text (empty when missing),
// yes/no columns, dates in the region's long format, and blanks trimmed as the reports
// trim them.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace adodb {
class Connection;
class Recordset;
}
namespace vb {
class VbError;
}

namespace qv::reportvalues {

QVariant value(const adodb::Recordset& rs, const QString& column);
bool missing(const QVariant& v);
// The rows of a read-only query, read one at a time as the report moves on through them.
adodb::Recordset ReadRows(adodb::Connection& cn, const QString& sql, const QVariantList& params = {});
// Text, empty when missing.
QString text(const adodb::Recordset& rs, const QString& column);
bool yes(const adodb::Recordset& rs, const QString& column);
// Without the blanks at its start; at both ends.
QString leftTrimmed(const QString& s);
QString trimmedBlanks(const QString& s);
// A stored date or date and time; invalid when missing or not a date.
QDateTime asDateTime(const QVariant& v);
// The day of a stored date or date and time; invalid when missing or not a date.
QDate asDate(const QVariant& v);
// A date in the region's long date format; empty when missing.
QString longDate(const QVariant& v);
// A date as in "05 Jan 24": two-digit day, the month's short English name, two-digit year.
QString shortPeriodDate(const QDate& d);
// "There is nothing to print" with the information icon and the title given.
void NothingToPrint(const QString& title);
// A failure while a report composes: its number and description under the report's title,
// unless it is error 3704 (an operation on a closed object), which passes in silence; then
// the normal mouse pointer.
void ReportFailed(const vb::VbError& e, const QString& title);

} // namespace qv::reportvalues
