#pragma once
// Reading a report's values from its record sets: a column's text (empty when missing),
// yes/no columns, dates in the region's long format, and blanks trimmed as the reports
// trim them.

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <span>
#include <vector>

#include "platform/adodb/recordset.h"

namespace adodb {
class Connection;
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

// The rows of one read: the column names, and the values of every row one row after
// another (the letters of their texts kept in blocks of the read's own).
struct RowColumns {
    QStringList names;
    QVariantList values;
    adodb::TextBlocks letters;
    // The place of a column named without regard to case; raises "Item cannot be found..."
    // when there is none.
    int indexOf(const QString& name) const;
    // The same, -1 when there is none.
    int find(const QString& name) const;
};
// A row read whole: its values by column, in the values of its read from `first` on.
struct ReportRow {
    std::shared_ptr<const RowColumns> columns;
    qsizetype first = 0;
    const QVariant& at(int column) const { return columns->values.at(first + column); }
};
// Every row of a read-only query, read to its end at once: the statement is done (and the
// data file free for other sessions' writes) before the caller lays out a single row.
std::vector<ReportRow> ReadAllRows(adodb::Connection& cn, const QString& sql, const QVariantList& params = {});
QVariant value(const ReportRow& row, const QString& column);
QString text(const ReportRow& row, const QString& column);
bool yes(const ReportRow& row, const QString& column);

// A column of the rows a report reads, found by its name once for all the rows of a read
// rather than for every value.
class Column {
public:
    explicit Column(const QString& name) : m_name(name) {}
    // Its value in a row; raises "Item cannot be found..." when the row has no such column.
    const QVariant& of(const ReportRow& row) const
    {
        if (row.columns.get() != m_columns.get()) {
            m_columns = row.columns;   // held, so that the rows of another read cannot take its place
            m_index = m_columns->find(m_name);
        }
        if (m_index < 0)
            row.columns->indexOf(m_name);   // raises
        return row.at(m_index);
    }

private:
    QString m_name;
    mutable std::shared_ptr<const RowColumns> m_columns;
    mutable int m_index = -1;
};
QString text(const ReportRow& row, const Column& column);
bool yes(const ReportRow& row, const Column& column);

// The reports over many companies read them in windows: the keys of the companies first,
// then for each window of them the companies' rows and their children's, each in one
// statement read to its end before a row is laid out. No statement stays open while pages
// are made, so another desktop's save waits at most for one window's read (the data file
// lets a writer in between statements), and the rows held are one window's.
constexpr size_t CompanyWindowSize = 256;
// Conditions that may end in a sort order (" AND SaleDate >= ... ORDER BY SaleDate") cut
// before their ORDER BY: the conditions as written, and the order without "ORDER BY".
std::pair<QString, QString> SplitOrder(const QString& clauses);
// The keys of the companies of the report's filter (gstrReportFilter: a condition and a sort
// order, either or both), in its order, the key breaking ties.
std::vector<qint64> ReportCompanyKeys(adodb::Connection& cn);
// "<column> IN (?, ?, ...)" with a mark for each company of a whole window, so that every
// window's statement has the same text.
QString WindowIn(const QString& column);
// The keys of a window for WindowIn's marks; a shorter window repeats its last key.
QVariantList WindowKeys(std::span<const qint64> ids);
// The companies of a window read by a statement with WindowIn's marks (bound to `params`), in
// the order of their keys in `ids`; a company gone since its key was read is left out.
std::vector<ReportRow> ReadCompanies(adodb::Connection& cn, const QString& sql, std::span<const qint64> ids,
                                     const QVariantList& params);
// The rows of a window's children, read in the order of their companies' keys (each
// company's in the order the report prints them), given out company by company.
class ChildRows {
public:
    ChildRows() = default;
    ChildRows(std::vector<ReportRow> rows, const QString& companyColumn);
    // The rows of the company with that key (none when it has none).
    std::span<const ReportRow> of(qint64 companyId) const;

private:
    std::vector<ReportRow> m_rows;
    QHash<qint64, std::pair<size_t, size_t>> m_companies;   // where each company's rows stand
};
// Without the blanks at its start; at both ends.
QString leftTrimmed(const QString& s);
QString trimmedBlanks(const QString& s);
// A stored date or date and time; invalid when missing or not a date.
QDateTime asDateTime(const QVariant& v);
// The day of a stored date or date and time; invalid when missing or not a date.
QDate asDate(const QVariant& v);
// A date in the region's long date format; empty when missing.
QString longDate(const QVariant& v);
// The time of a stored time or date and time (midnight for a date); invalid when missing or
// not a time.
QTime timeOf(const QVariant& v);
// The time of a stored time or date and time as "HH:mm"; empty when missing or not a time.
QString hoursAndMinutes(const QVariant& v);
// A date as in "05 Jan 24": two-digit day, the month's short English name, two-digit year.
QString shortPeriodDate(const QDate& d);
// "There is nothing to print" with the information icon and the title given.
void NothingToPrint(const QString& title);
// A failure while a report composes: a failure of the data in its one box, any other its
// number and description under the report's title, unless it is error 3704 (an operation on
// a closed object), which passes in silence; then the normal mouse pointer. The preview is
// cut short as CutShort says.
void ReportFailed(const vb::VbError& e, const QString& title, QDialog& preview);
// A preview whose pages a failure of the data (a read that failed, a busy data file) cut
// short would read as a report with nothing in it: it unloads itself and is not shown.
void CutShort(QDialog& preview, const vb::VbError& e);

} // namespace qv::reportvalues
