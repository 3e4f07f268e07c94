/*
 * Turns database rows into printable values for the reports. A report first takes the ordered
 * company keys, then binds them a window at a time to statements built with WindowIn and
 * WindowKeys, and reads the rows to their end before laying them out. ReadCompanies puts the
 * companies back into key order, and ChildRows hands out their child rows, which have to arrive
 * grouped by company. The text, date and time functions make cells of the values, giving an empty
 * result for a missing one. The last functions tell the person that a report found nothing or
 * failed.
 */
#include "reportvalues.h"

#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/sqltext.h"
#include "platform/adodb/values.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QHash>
#include <QLocale>

namespace qv::reportvalues {

adodb::Recordset ReadRows(adodb::Connection& cn, const QString& sql, const QVariantList& params)
{
    adodb::Recordset rs;
    rs.openForwardOnly(sql, cn, params);
    return rs;
}

QVariant value(const adodb::Recordset& rs, const QString& column)
{
    return rs.fields(column).value();
}

int RowColumns::find(const QString& name) const
{
    // Mostly spelt as the column is: the exact comparison is the quick one.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    // A second pass, so that an exact match wins even over an earlier column that differs only in
    // case. Among names alike but for case, the first is taken.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RowColumns::indexOf(const QString& name) const
{
    const int i = find(name);
    if (i < 0)
        throw adodb::makeError(adodb::ErrorKind::ItemNotFound);
    return i;
}

// The rows are light handles: each holds a share of the one RowColumns and the offset of its first
// value, so a single row that is kept keeps the whole read in memory.
std::vector<ReportRow> ReadAllRows(adodb::Connection& cn, const QString& sql, const QVariantList& params)
{
    std::vector<ReportRow> out;
    adodb::Recordset rs = ReadRows(cn, sql, params);
    auto columns = std::make_shared<RowColumns>();
    const int n = rs.fieldCount();
    for (int i = 0; i < n; ++i)
        columns->names << rs.fields(i).name();
    // A window holds about as many values as the last window of the same statement: room
    // for them is made at once, rather than the list being moved as it grows.
    thread_local QHash<QString, qsizetype> lastCount;
    columns->values.reserve(lastCount.value(sql));
    rs.appendRest(columns->values, &columns->letters);
    // Remembered by the statement's text, so only a statement worded exactly alike profits. Being
    // thread_local, the counts need no lock.
    lastCount.insert(sql, columns->values.size());
    rs.close();
    // A result without columns has no rows to hand out, and the division below would be by zero.
    if (n == 0)
        return out;
    // The values lie row after row: 12 values in 3 columns make 4 rows, starting at 0, 3, 6 and 9.
    const qsizetype rows = columns->values.size() / n;
    out.reserve(size_t(rows));
    for (qsizetype r = 0; r < rows; ++r)
        out.push_back(ReportRow{columns, r * n});
    return out;
}

QVariant value(const ReportRow& row, const QString& column)
{
    return row.at(row.columns->indexOf(column));
}

QString text(const ReportRow& row, const QString& column)
{
    const QVariant v = value(row, column);
    return missing(v) ? QString() : v.toString();
}

bool yes(const ReportRow& row, const QString& column)
{
    const QVariant v = value(row, column);
    return !missing(v) && v.toBool();
}

// Takes the value by reference out of the row's read, where the overload by name copies it and
// searches the column names again at each call.
QString text(const ReportRow& row, const Column& column)
{
    const QVariant& v = column.of(row);
    return missing(v) ? QString() : v.toString();
}

bool yes(const ReportRow& row, const Column& column)
{
    const QVariant& v = column.of(row);
    return !missing(v) && v.toBool();
}

// Only an ORDER at depth 0 counts, so the sort order of a nested query stays with the conditions.
// " AND SaleAmount > 5 ORDER BY SaleDate;" gives " AND SaleAmount > 5 " and "SaleDate"; the 2
// added to the position steps over BY.
std::pair<QString, QString> SplitOrder(const QString& clauses)
{
    const QVector<adodb::sqltext::Token> tokens = adodb::sqltext::tokenize(clauses);
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        const adodb::sqltext::Token& t = tokens[i];
        if (t.depth == 0 && t.type == adodb::sqltext::Token::Word && t.is("ORDER") && tokens[i + 1].is("BY")) {
            QString order = clauses.mid(tokens[i + 1].pos + 2).trimmed();
            while (order.endsWith(QLatin1Char(';')))
                order = order.chopped(1).trimmed();
            return {clauses.left(t.pos), order};
        }
    }
    return {clauses, QString()};
}

std::vector<qint64> ReportCompanyKeys(adodb::Connection& cn)
{
    // The filter: a condition, a sort order, either, both or none, perhaps closed by ";".
    // The companies come in its order, the key breaking ties as a record set's keys do.
    QString scope = gstrReportFilter.trimmed();
    // A closing semicolon has to go first, because an ORDER BY is appended below.
    while (scope.endsWith(QLatin1Char(';')))
        scope = scope.chopped(1).trimmed();
    QString order;
    std::tie(scope, order) = SplitOrder(scope);
    QString sql = QStringLiteral("SELECT CompanyId FROM Company");
    scope = scope.trimmed();
    // The filter brings its own WHERE, as none is added here. "WHERE X ORDER BY Company;" ends up
    // as "SELECT CompanyId FROM Company WHERE X ORDER BY Company, CompanyId".
    if (!scope.isEmpty())
        sql += QLatin1Char(' ') + scope;
    sql += QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QString() : order + QStringLiteral(", "))
           + QStringLiteral("CompanyId");
    return cn.readWholeNumbers(sql);
}

std::vector<ReportRow> ReadCompanies(adodb::Connection& cn, const QString& sql, std::span<const qint64> ids,
                                     const QVariantList& params)
{
    std::vector<ReportRow> read = ReadAllRows(cn, sql, params);
    if (read.empty())
        return read;
    const int key = read.front().columns->indexOf(QStringLiteral("CompanyId"));
    // An IN list promises no order of the rows, so their places are noted by key and then visited
    // in the order of `ids`.
    QHash<qint64, size_t> at;
    for (size_t i = 0; i < read.size(); ++i)
        at.insert(read[i].at(key).toLongLong(), i);
    std::vector<ReportRow> out;
    out.reserve(read.size());
    // A key may stand only once in `ids`: its row is moved out, and a second visit would find it
    // emptied.
    for (const qint64 id : ids)
        if (const auto it = at.constFind(id); it != at.constEnd())
            out.push_back(std::move(read[*it]));   // each key once
    return out;
}

QString WindowIn(const QString& column)
{
    // One mark here and 255 from the loop make the 256 of a whole window.
    QString marks = column + QStringLiteral(" IN (?");
    for (size_t i = 1; i < CompanyWindowSize; ++i)
        marks += QStringLiteral(", ?");
    return marks + QLatin1Char(')');
}

QVariantList WindowKeys(std::span<const qint64> ids)
{
    QVariantList keys;
    keys.reserve(CompanyWindowSize);
    // Keys 5, 8 and 9 become 5, 8, 9 and then 9 again up to 256 values; a repeated key in an IN
    // list matches no row twice. Without ids the list stays empty, as there is no last key to
    // repeat.
    for (size_t i = 0; i < CompanyWindowSize && !ids.empty(); ++i)
        keys << QVariant(ids[std::min(i, ids.size() - 1)]);
    return keys;
}

ChildRows::ChildRows(std::vector<ReportRow> rows, const QString& companyColumn) : m_rows(std::move(rows))
{
    if (m_rows.empty())
        return;
    const int column = m_rows.front().columns->indexOf(companyColumn);
    // Finds runs of equal keys: 4, 4, 7 gives key 4 the start 0 and length 2, and key 7 the start
    // 2 and length 1. The rows must come grouped by company, for a second run of the same key
    // would replace the first in the hash.
    for (size_t i = 0; i < m_rows.size();) {
        const qint64 id = m_rows[i].at(column).toLongLong();
        size_t end = i + 1;
        while (end < m_rows.size() && m_rows[end].at(column).toLongLong() == id)
            ++end;
        m_companies.insert(id, {i, end - i});
        i = end;
    }
}

std::span<const ReportRow> ChildRows::of(qint64 companyId) const
{
    const auto it = m_companies.constFind(companyId);
    if (it == m_companies.constEnd())
        return {};
    // Points into m_rows, so the span must not be used after this object is gone.
    return std::span<const ReportRow>(m_rows.data() + it->first, it->second);
}

bool missing(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

QString text(const adodb::Recordset& rs, const QString& column)
{
    const QVariant v = value(rs, column);
    return missing(v) ? QString() : v.toString();
}

bool yes(const adodb::Recordset& rs, const QString& column)
{
    const QVariant v = value(rs, column);
    return !missing(v) && v.toBool();
}

// Only the space character counts as a blank; tabs and line breaks stay, which QString::trimmed
// would remove.
QString leftTrimmed(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString trimmedBlanks(const QString& s)
{
    QString out = leftTrimmed(s);
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QDateTime asDateTime(const QVariant& v)
{
    if (missing(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A time alone is given day zero of OLE Automation dates, 30 December 1899.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (const auto parsed = adodb::parseDateText(v.toString()))
        return asDateTime(*parsed);
    return {};
}

QDate asDate(const QVariant& v)
{
    // Without a QDateTime: making one in local time looks the time zone up every time.
    if (missing(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QTime)
        return asDateTime(v).date();
    if (const auto parsed = adodb::parseDateText(v.toString()))
        return asDate(*parsed);
    return {};
}

QString longDate(const QVariant& v)
{
    const QDate d = asDate(v);
    if (!d.isValid())
        return QString();
    // Reports print the same days again and again: each is formatted once, for as long as
    // the region and its date format stay the same.
    thread_local QLocale locale;
    thread_local QString format;
    thread_local QHash<qint64, QString> formatted;
    const QLocale now;
    // The stored texts hold for one format and one locale, so a change of either drops them all.
    // The size limit keeps a long session from collecting days without end.
    if (format != gstrDateFormat || locale != now || formatted.size() > 20000) {
        formatted.clear();
        format = gstrDateFormat;
        locale = now;
    }
    auto it = formatted.constFind(d.toJulianDay());
    if (it == formatted.constEnd())
        it = formatted.insert(d.toJulianDay(), locale.toString(d, format));
    return *it;
}

QTime timeOf(const QVariant& v)
{
    if (missing(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDate)
        return QTime(0, 0);
    if (const auto parsed = adodb::parseDateText(v.toString()))
        return timeOf(*parsed);
    return {};
}

QString hoursAndMinutes(const QVariant& v)
{
    const QTime t = timeOf(v);
    if (!t.isValid())
        return QString();
    // 09:05 is put together from 0, 9, 0 and 5. Seconds are dropped, not rounded, so 09:05:59
    // gives 09:05 too.
    const QChar digits[5] = {QChar(u'0' + t.hour() / 10), QChar(u'0' + t.hour() % 10), QChar(u':'),
                             QChar(u'0' + t.minute() / 10), QChar(u'0' + t.minute() % 10)};
    return QString(digits, 5);
}

QString shortPeriodDate(const QDate& d)
{
    // The language is fixed rather than taken from the default locale, so the month reads the same
    // in all regions.
    return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMM yy"));
}

void NothingToPrint(const QString& title)
{
    vb::MsgBox(QStringLiteral("There is nothing to print"), vb::vbInformation, title);
}

void ReportFailed(const vb::VbError& e, const QString& title, QDialog& preview)
{
    // TellDataFault comes first: when it answers true the person has been told, and no second box
    // appears.
    if (!vb::TellDataFault(e) && e.number() != 3704)
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
    SetMousePointer(MousePointer::Default);
    CutShort(preview, e);
}

void CutShort(QDialog& preview, const vb::VbError& e)
{
    // After any other error the window stays loaded, with what was composed before it.
    if (vb::IsDataFault(e))
        vb::UnloadWhileLoading(preview);
}

} // namespace qv::reportvalues
