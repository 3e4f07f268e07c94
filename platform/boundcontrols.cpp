/*
 * Shows field values as text in the user's locale and reads typed dates back. A widget carries its
 * display format as a property; callers pass that format to FormatFieldValue for showing and to
 * ParseUserDate for reading. Empty, "General Date" and "Short Date" are handled here by name, and
 * any other format is given to QLocale as a date pattern. Dates typed as numbers follow the day,
 * month and year order of the locale's short date.
 */
#include "boundcontrols.h"

#include "platform/adodb/currency.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>

namespace vb {

namespace {

const QString GeneralDate = QStringLiteral("General Date");
const QString ShortDate = QStringLiteral("Short Date");

// An empty format counts as named and behaves like "General Date". Named formats must not reach
// QLocale, which would take their letters as pattern fields.
bool isNamedFormat(const QString& format)
{
    return format.isEmpty() || format.compare(GeneralDate, Qt::CaseInsensitive) == 0
        || format.compare(ShortDate, Qt::CaseInsensitive) == 0;
}

// Two-digit years run from 1930 to 2029.
int fullYear(const QString& digits)
{
    // With two digits 29 gives 2029 and 30 gives 1930; longer years are taken as typed.
    const int y = digits.toInt();
    if (digits.size() > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y;
}

// The order of day, month and year in the locale's short date: "dmy", "mdy" or "ymd".
QString numericOrder()
{
    const QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
    QString order;
    for (const QChar c : pattern) {
        // Only the first of each letter counts, so "dd/MM/yyyy" gives "dmy". A pattern lacking one
        // of the three falls back to "dmy".
        const QChar k = c == u'd' ? u'd' : c == u'M' ? u'm' : c == u'y' ? u'y' : QChar();
        if (!k.isNull() && !order.contains(k))
            order += k;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

// "1/7/24", "01.07.2024", "2024-07-01": three numbers in the locale's order, or year
// first when the first number has four digits.
QDate parseNumericDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})[/.\\- ](\\d{1,4})[/.\\- ](\\d{1,4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QString parts[3] = {m.captured(1), m.captured(2), m.captured(3)};
    const QString order = parts[0].size() == 4 ? QStringLiteral("ymd") : numericOrder();
    QString day, month, year;
    for (int i = 0; i < 3; ++i) {
        const QChar k = order[i];
        (k == u'd' ? day : k == u'm' ? month : year) = parts[i];
    }
    // The expression allows up to four digits in each place, so the lengths are checked once the
    // places are known. With "dmy", "1/7/24" is 1 July 2024, while "1/7/124" is refused. An
    // impossible day such as 31/2 gives an invalid QDate.
    if (day.size() > 2 || month.size() > 2 || (year.size() != 2 && year.size() != 4))
        return {};
    return QDate(fullYear(year), month.toInt(), day.toInt());
}

// "14:30", "14:30:05", "2:30 PM".
QTime parseTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    int hour = m.captured(1).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM is 0, 12 PM is
        // 12 and 2 PM is 14.
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    // Missing seconds convert to 0; an hour or minute out of range gives an invalid QTime, which
    // the caller must check.
    return QTime(hour, m.captured(2).toInt(), m.captured(3).toInt());
}

QDate parseDatePart(const QString& text, const QString& displayFormat)
{
    if (const QDate d = parseNumericDate(text); d.isValid())
        return d;
    if (!isNamedFormat(displayFormat))
        return QLocale().toDate(text, displayFormat);
    return {};
}

} // namespace

// A null box or one without the property gives an empty string, which is then treated as "General
// Date".
QString DisplayFormat(const QWidget* box)
{
    return box ? box->property(DisplayFormatProperty).toString() : QString();
}

// The box must not be null here.
void setDisplayFormat(QWidget* box, const QString& format)
{
    box->setProperty(DisplayFormatProperty, format);
}

// The locale's short date with a lone "yy" widened to "yyyy". Four digits let a shown date be read
// back unchanged: 2031 shown as "31" would return as 1931.
QString ShortDatePattern()
{
    // Asked for every date shown: the last locale pattern's answer is kept.
    thread_local QString lastLocale;
    thread_local QString lastPattern;
    const QString localePattern = QLocale().dateFormat(QLocale::ShortFormat);
    // The locale's pattern is the key, so a changed default locale is noticed on the next call.
    // The null test covers a thread's first call, when nothing is kept yet.
    if (localePattern == lastLocale && !lastPattern.isNull())
        return lastPattern;
    QString pattern = localePattern;
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    pattern.replace(twoDigitYear, QStringLiteral("yyyy"));
    lastLocale = localePattern;
    lastPattern = pattern;
    return pattern;
}

// NULL and invalid values become an empty string. The display format affects dates only.
QString FormatFieldValue(const QVariant& value, const QString& displayFormat)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), isNamedFormat(displayFormat) ? ShortDatePattern() : displayFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!isNamedFormat(displayFormat))
            return QLocale().toString(dt, displayFormat);
        QString text = QLocale().toString(dt.date(), ShortDatePattern());
        // Midnight counts as no time of day and is left out; "Short Date" leaves out the time
        // whatever it is.
        if (displayFormat.compare(ShortDate, Qt::CaseInsensitive) != 0 && dt.time() != QTime(0, 0))
            text += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        break;
    }
    // Tested outside the switch because a custom type's id is assigned at run time and cannot be a
    // case label.
    if (value.metaType() == QMetaType::fromType<adodb::Currency>())
        return value.value<adodb::Currency>().toString();
    return value.toString();
}

// Tries the full display pattern if it has a time, then a date alone, then a date followed by a
// time. The result holds a QDate or a QDateTime accordingly. Empty and unreadable text both give
// nothing, so a caller that treats them differently must test for empty text itself.
std::optional<QVariant> ParseUserDate(const QString& text, const QString& displayFormat)
{
    // Trims the ends and reduces inner runs of blanks to one, so extra spaces do not defeat the
    // patterns below.
    const QString t = text.simplified();
    if (t.isEmpty())
        return std::nullopt;
    // A display pattern that carries a time reads the whole text.
    if (!isNamedFormat(displayFormat)
        && displayFormat.contains(QRegularExpression(QStringLiteral("[hHms]")))) {
        const QDateTime dt = QLocale().toDateTime(t, displayFormat);
        if (dt.isValid())
            return QVariant(dt);
    }
    if (const QDate d = parseDatePart(t, displayFormat); d.isValid())
        return QVariant(d);
    // A time of day after the date: the date ends at the last blank or "T" before it.
    static const QRegularExpression withTime(
        QStringLiteral("^(.+?)[ T](\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\s*[AaPp][Mm])?)$"));
    // "1/7/24 2:30 PM" splits into "1/7/24" and "2:30 PM". Both parts must be valid: with a time
    // of 25:00 the whole text is refused, and the date is not kept alone.
    if (const auto m = withTime.match(t); m.hasMatch()) {
        const QDate d = parseDatePart(m.captured(1).trimmed(), displayFormat);
        const QTime tm = parseTime(m.captured(2));
        if (d.isValid() && tm.isValid())
            return QVariant(QDateTime(d, tm));
    }
    return std::nullopt;
}

} // namespace vb
