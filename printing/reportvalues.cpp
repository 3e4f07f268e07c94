#include "reportvalues.h"

#include "platform/adodb/recordset.h"
#include "platform/adodb/values.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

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
    return d.isValid() ? QLocale().toString(d, gstrDateFormat) : QString();
}

QString shortPeriodDate(const QDate& d)
{
    return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMM yy"));
}

void NothingToPrint(const QString& title)
{
    vb::MsgBox(QStringLiteral("There is nothing to print"), vb::vbInformation, title);
}

void ReportFailed(const vb::VbError& e, const QString& title)
{
    if (e.number() != 3704)
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
    SetMousePointer(MousePointer::Default);
}

} // namespace qv::reportvalues
