/*
 * Converts single values between the form a database back end stores and the form the program
 * works with, guided by the kind of each column. kindFromDeclaredType turns a declared type name
 * into that kind; fromStorage then reads raw values by it, coerce fits a given value to a column
 * or refuses it, and toStorage and bindParameter make the value that is bound. True is -1
 * throughout, and a date-time at midnight is read back as a plain date. The back end matters
 * mainly for money and dates, where storeMoney, storeDate and typedNull must agree with what
 * fromStorage reads. Several helpers keep small thread-local tables of recent results, so no
 * locking is needed but each thread fills its own.
 */
#include "values.h"

#include "currency.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <ctime>
#include <limits>

namespace adodb {

namespace {

// The day a time of day alone is stored on (30 December 1899): a time without a date is
// written, and read back, as that day at that time.
const QDate timeBaseDate(1899, 12, 30);

// A local date and time, each made once. Qt works out the zone's offset for every local
// QDateTime it makes, and the C library looks at the zone file again each time: that costs
// microseconds a value, far more than reading the row. A time met again is copied from
// here. The table is let go every second, so a change of the system's zone is still seen.
QDateTime localDateTime(const QDate& d, const QTime& t)
{
    // The entries are tied to one second of the monotonic clock, held in `since`; the table is
    // emptied as a whole and has no ageing of single entries.
    struct Made {
        QHash<qint64, QDateTime> times;
        qint64 since = 0;
    };
    thread_local Made made;
    // The coarse clock is cheap to read, and its lower resolution does no harm because only whole
    // seconds are compared.
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // The size limit bounds the memory when one second brings a great many different times, as in
    // a long read.
    if (now.tv_sec != made.since || made.times.size() >= 8192) {
        made.times.clear();
        made.since = now.tv_sec;
    }
    // Milliseconds of a day stay below 86400000, so each day has its own range of keys and no two
    // moments share one.
    const qint64 key = d.toJulianDay() * 86400000 + t.msecsSinceStartOfDay();
    if (const auto it = made.times.constFind(key); it != made.times.constEnd())
        return *it;
    return *made.times.insert(key, QDateTime(d, t));
}

// Bool is not counted as a whole number here, so callers have to treat it on their own; toNumber
// and toCurrency do so to get -1 for true.
bool isWholeType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Currency is a type of the program's own and has no constant in QMetaType to switch on, so it is
// compared by its meta type.
bool isCurrency(const QVariant& v) { return v.metaType() == QMetaType::fromType<Currency>(); }

bool isTextType(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
           || v.typeId() == QMetaType::QChar;
}

// Bytes are taken as UTF-8; other types go through QVariant's own text conversion.
QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// A number typed as text: C form first ("1234.5"), then the locale's ("1.234,5").
std::optional<double> numberFromText(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The C form wins where both could apply: "1.234" is read as 1.234 even in a locale whose dot
    // separates thousands. Only text that the C form refuses reaches the locale.
    double d = t.toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    // Qt also reads "inf" and "nan" as numbers; the finite test keeps them out of the columns.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Gives nothing for types without a numeric meaning here, dates among them, which coerce turns
// into a refusal.
std::optional<double> toNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (isWholeType(v) || isFloatType(v))
        return v.toDouble();
    if (isCurrency(v))
        return v.value<Currency>().toDouble();
    if (isTextType(v))
        return numberFromText(textOf(v));
    return std::nullopt;
}

// A whole number within [lo, hi]; fractions round half to even, as the integer types do.
std::optional<qint64> toWhole(const QVariant& v, qint64 lo, qint64 hi)
{
    qint64 n;
    // An unsigned 64-bit value may not fit in qint64, so it takes the path through double below,
    // where its size is tested before the cast.
    if (isWholeType(v) && v.typeId() != QMetaType::ULongLong) {
        n = v.toLongLong();
    } else if (isCurrency(v)) {
        const qint64 raw = v.value<Currency>().raw();
        // Under the default rounding mode an amount of 2.5 gives 2 and 3.5 gives 4.
        const double whole = std::nearbyint(double(raw) / Currency::Scale);
        n = qint64(whole);
    } else {
        const auto d = toNumber(v);
        // Converting a double outside qint64's range is undefined in C++. The limit of 9.0e18 lies
        // below the largest qint64, about 9.22e18, so the cast that follows is defined.
        if (!d || std::fabs(*d) > 9.0e18)
            return std::nullopt;
        n = qint64(std::nearbyint(*d));
    }
    // The range is tested after rounding: with the Int16 limits 32767.4 becomes 32767 and passes,
    // while 32767.5 becomes 32768 and is refused.
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::optional<Currency> toCurrency(const QVariant& v)
{
    if (isCurrency(v))
        return v.value<Currency>();
    if (v.typeId() == QMetaType::Bool)
        return Currency::fromInteger(v.toBool() ? -1 : 0);
    if (isWholeType(v) && v.typeId() != QMetaType::ULongLong)
        return Currency::fromInteger(v.toLongLong());
    if (isFloatType(v))
        return Currency::fromDouble(v.toDouble());
    if (isTextType(v)) {
        const QString t = textOf(v).trimmed();
        if (auto c = Currency::fromText(t))
            return c;
        const QLocale loc;
        QString plain = t;
        // Group separators must go before the decimal sign is replaced. With a dot for groups,
        // "1.234,5" becomes "1234,5" and then "1234.5"; the other way round, both dots would be
        // removed and 12345 would be left.
        plain.remove(loc.groupSeparator());
        plain.replace(loc.decimalPoint(), QStringLiteral("."));
        return Currency::fromText(plain);
    }
    return std::nullopt;
}

// A moment at exactly midnight can't be told from a day without a time, so both take the one form,
// QDate.
QVariant dateValue(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dt.date();
    return dt;
}

QString textFromValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    if (isCurrency(v))
        return v.value<Currency>().toString();
    // Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 gives "0.3" and
    // not "0.30000000000000004".
    if (isFloatType(v))
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        QString s = QLocale().toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() != QTime(0, 0))
            s += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    // A null string is turned into an empty one, so the caller always gets text that is not null.
    QString s = textOf(v);
    return s.isNull() ? QStringLiteral("") : s;
}

// ISO text written digit by digit: formatting through QDateTime or QString::arg would
// cost more than the insert that stores it.
void putDigits(QChar*& p, int value, int width)
{
    // Digits are filled from the right, so 7 with width 2 becomes "07". Digits beyond the width
    // would be lost without notice, so callers pass only values that fit. The pointer is left just
    // after the last digit written.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = QChar(u'0' + value % 10);
    p += width;
}

QString isoText(const QDate& d, const QTime* t)
{
    // Years outside 1 to 9999 don't fit the four fixed digits and go through Qt's formatting. An
    // invalid date has year 0 and so takes this way too.
    if (d.year() < 1 || d.year() > 9999)
        return t ? QDateTime(d, *t).toString(Qt::ISODate).replace(u'T', u' ') : d.toString(Qt::ISODate);
    // The lengths are those of "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd". The buffer starts
    // uninitialised, so the writes below must fill every position; a change of the format has to
    // change the length with it.
    QString s(t ? 19 : 10, Qt::Uninitialized);
    QChar* p = s.data();
    putDigits(p, d.year(), 4);
    *p++ = u'-';
    putDigits(p, d.month(), 2);
    *p++ = u'-';
    putDigits(p, d.day(), 2);
    if (t) {
        *p++ = u' ';
        putDigits(p, t->hour(), 2);
        *p++ = u':';
        putDigits(p, t->minute(), 2);
        *p++ = u':';
        putDigits(p, t->second(), 2);
    }
    return s;
}

QString isoDate(const QDate& d) { return isoText(d, nullptr); }
QString isoDateTime(const QDate& d, const QTime& t) { return isoText(d, &t); }

// A null carries the type that a real value of the column would be bound with: money is a whole
// number in a file and text on the other back end, as in storeMoney, and dates follow storeDate.
QVariant typedNull(FieldKind kind, Backend backend)
{
    switch (kind) {
    case FieldKind::YesNo: case FieldKind::Int16: case FieldKind::Int32:
        return QVariant(QMetaType::fromType<int>());
    case FieldKind::Double:
        return QVariant(QMetaType::fromType<double>());
    case FieldKind::Money:
        return backend == Backend::File ? QVariant(QMetaType::fromType<qlonglong>())
                                        : QVariant(QMetaType::fromType<QString>());
    case FieldKind::Date:
        return backend == Backend::File ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(QMetaType::fromType<QDateTime>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

QVariant storeDate(const QVariant& v, bool dateOnly, Backend backend)
{
    QDate date;
    QTime time;
    if (v.typeId() == QMetaType::QDate) {
        date = v.toDate();
    } else if (v.typeId() == QMetaType::QTime) {
        date = timeBaseDate;
        time = v.toTime();
    } else {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
    }
    // A QDate leaves `time` invalid, so it is stored without a time. A QDateTime at midnight has a
    // valid time and is stored with it, unless the column takes dates only; fromStorage makes a
    // plain date of it again.
    const bool hasTime = time.isValid() && !dateOnly;
    if (backend == Backend::File) {
        // Rows written together mostly carry the same date, and the same stamp beside it: the
        // text of each is made once, a day and a moment each kept apart so that a row binding
        // both finds them.
        struct Made {
            QDate date;
            QTime time;
            QVariant text;
        };
        thread_local Made lastDay;
        thread_local Made lastMoment;
        // With a single slot, a row that binds a day and a moment would overwrite it at each value
        // and never find either again.
        Made& last = hasTime ? lastMoment : lastDay;
        // `text` is invalid until the first value is made, which keeps an invalid date from
        // matching an empty slot. The time counts only for moments, since the day's slot holds
        // none.
        if (last.text.isValid() && date == last.date && (!hasTime || time == last.time))
            return last.text;
        last.text = hasTime ? isoDateTime(date, time) : isoDate(date);
        last.date = date;
        last.time = hasTime ? time : QTime();
        return last.text;
    }
    if (!hasTime)
        return date;
    // The time is rebuilt from hours, minutes and seconds to drop the milliseconds, which the text
    // form for files doesn't hold either.
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()));
}

// A file keeps the raw scaled whole number, so no digits are lost to a double; the other back end
// gets decimal text. fromStorage relies on this difference when it meets a whole number.
QVariant storeMoney(const Currency& c, Backend backend)
{
    if (backend == Backend::File)
        return QVariant::fromValue<qlonglong>(c.raw());
    return c.toFixedString();
}

} // namespace

namespace {
// Declared ahead because kindFromDeclaredType calls it before its definition below.
std::pair<FieldKind, int> readDeclaredType(const QString& declared);
}

std::pair<FieldKind, int> kindFromDeclaredType(const QString& declared)
{
    // Every statement's columns are described when it runs, with the same few type names.
    thread_local QHash<QString, std::pair<FieldKind, int>> known;
    if (const auto it = known.constFind(declared); it != known.constEnd())
        return *it;
    // Type names come from the statements' columns, so their number has no fixed bound; the table
    // is emptied at 1024 entries rather than left to grow.
    if (known.size() >= 1024)
        known.clear();
    return *known.insert(declared, readDeclaredType(declared));
}

namespace {

// The tests look for parts of the name and the first match wins, so their order is part of the
// rule: a narrower name must be tested before any shorter one it contains.
std::pair<FieldKind, int> readDeclaredType(const QString& declared)
{
    const QString t = declared.trimmed().toUpper();
    int width = 0;
    // Takes the first number after a parenthesis: 50 from "VARCHAR(50)", 10 from "DECIMAL(10,2)".
    // Only the text kinds use it.
    static const QRegularExpression widthRx(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = widthRx.match(t);
    if (m.hasMatch())
        width = m.captured(1).toInt();
    const auto has = [&](const char* word) { return t.contains(QLatin1String(word)); };
    if (t.isEmpty())
        return {FieldKind::Unknown, 0};
    // "TINYINT(1)" has to be caught here, before the test for TINYINT below would make it an
    // Int16.
    if (has("BOOL") || has("YESNO") || t == QLatin1String("BIT") || t.startsWith(QLatin1String("TINYINT(1)")))
        return {FieldKind::YesNo, 0};
    // Text without a declared width, such as "TEXT" or a bare "VARCHAR", becomes Memo, for which
    // coerce checks no length.
    if (has("CHAR") || has("TEXT") || has("CLOB"))
        return width > 0 ? std::pair{FieldKind::Text, width} : std::pair{FieldKind::Memo, 0};
    if (has("DATE") || has("TIME"))
        return {FieldKind::Date, 0};
    if (has("CURRENCY") || has("MONEY") || has("DECIMAL") || has("NUMERIC"))
        return {FieldKind::Money, 0};
    if (has("SMALLINT") || has("TINYINT"))
        return {FieldKind::Int16, 0};
    // Must stand before the test for "INT", which "BIGINT" contains. As Unknown, its values pass
    // through fromStorage and coerce unchanged instead of being fitted into an int.
    if (has("BIGINT"))
        return {FieldKind::Unknown, 0};
    if (has("INT"))
        return {FieldKind::Int32, 0};
    if (has("REAL") || has("DOUBLE") || has("FLOAT"))
        return {FieldKind::Double, 0};
    return {FieldKind::Unknown, 0};
}

} // namespace

int definedSizeOf(const ColumnInfo& c)
{
    // The switch has no default, so a compiler can warn when a new kind is added without a size;
    // the return after it serves a value outside the listed kinds.
    switch (c.kind) {
    case FieldKind::Text: return c.width;
    case FieldKind::Memo: return 536870910;
    case FieldKind::YesNo: case FieldKind::Int16: return 2;
    case FieldKind::Int32: return 4;
    case FieldKind::Date: case FieldKind::Double: case FieldKind::Money: return 8;
    case FieldKind::Unknown: return 0;
    }
    return 0;
}

namespace {

// The parts of a date text in the ISO form with ASCII digits.
struct IsoParts {
    // The parts hold the digits as read, without a check that they make a real date: month 13 can
    // stand here until isoValue tests it. `hasTime` tells a text without a time from one at
    // midnight.
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, ms = 0;
};

// The ISO form with ASCII digits, read by hand: "yyyy-M-d", then optionally " " or "T",
// "H:mm", ":ss" and ".z" (up to three digits). Every stored date is of this form, and the
// regular expression costs more than the rest of the row it is read with. False when the
// text is not of the form (the full parser then decides).
bool readIsoAscii(QStringView t, IsoParts& p)
{
    const qsizetype n = t.size();
    const char16_t* c = t.utf16();
    qsizetype i = 0;
    // Up to `most` digits (at least `least`), as a number; -1 when there are too few.
    const auto digits = [&](int least, int most) {
        // Reading stops at the first character that is not a digit or at `most`, so "2024-1-5" and
        // "2024-01-05" give the same parts. The result -1 can't be mistaken for a number, as no
        // sign is ever read.
        int value = 0;
        int count = 0;
        while (i < n && count < most && c[i] >= u'0' && c[i] <= u'9') {
            value = value * 10 + (c[i] - u'0');
            ++i;
            ++count;
        }
        return count >= least ? value : -1;
    };
    const auto take = [&](char16_t ch) {
        if (i < n && c[i] == ch) {
            ++i;
            return true;
        }
        return false;
    };
    p.year = digits(4, 4);
    if (p.year < 0 || !take(u'-'))
        return false;
    p.month = digits(1, 2);
    if (p.month < 0 || !take(u'-'))
        return false;
    p.day = digits(1, 2);
    if (p.day < 0)
        return false;
    p.hasTime = false;
    if (i == n)
        return true;
    if (!take(u' ') && !take(u'T'))
        return false;
    p.hasTime = true;
    p.hour = digits(1, 2);
    if (p.hour < 0 || !take(u':'))
        return false;
    p.minute = digits(2, 2);
    if (p.minute < 0)
        return false;
    p.second = 0;
    p.ms = 0;
    if (take(u':')) {
        p.second = digits(2, 2);
        if (p.second < 0)
            return false;
        if (take(u'.')) {
            const qsizetype from = i;
            p.ms = digits(1, 3);
            if (p.ms < 0)
                return false;
            // The fraction is scaled by the number of digits read: ".5" gives 5 and becomes 500
            // ms, ".25" becomes 250 ms and ".125" stays as it is.
            for (qsizetype k = i - from; k < 3; ++k)
                p.ms *= 10;
        }
    }
    // Anything left over, such as a fourth digit of the fraction or a zone, means the text is not
    // of this form. The parts may be partly filled by then, so they count only when the result is
    // true.
    return i == n;
}

// The date or date and time of a text of the ISO form; nothing when it is not a real one.
std::optional<QVariant> isoValue(const IsoParts& p)
{
    // QDate and QTime check the ranges: "2024-02-30" or an hour of 25 has the right form but gives
    // nothing.
    const QDate d(p.year, p.month, p.day);
    if (!d.isValid())
        return std::nullopt;
    if (!p.hasTime)
        return QVariant(d);
    const QTime tm(p.hour, p.minute, p.second, p.ms);
    if (!tm.isValid())
        return std::nullopt;
    return QVariant(localDateTime(d, tm));
}

} // namespace

std::optional<QVariant> parseDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Once the form matches, its answer is final: "2024-02-30" is refused here and not tried again
    // as a date of the locale.
    if (IsoParts p; readIsoAscii(t, p))
        return isoValue(p);
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    if (const auto m = iso.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid())
            return std::nullopt;
        if (m.captured(4).isEmpty())
            return QVariant(d);
        // Groups that took no part in the match are empty and count as zero. The fraction is
        // padded on the right, so "5" is read as 500 ms.
        const QTime tm(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                       m.captured(7).leftJustified(3, u'0').toInt());
        if (!tm.isValid())
            return std::nullopt;
        return QVariant(QDateTime(d, tm));
    }
    // The locale's short date, and a time after it.
    const QLocale loc;
    const auto parseDate = [&](const QString& s) -> QDate {
        const QString fmt = loc.dateFormat(QLocale::ShortFormat);
        // A locale whose short date has a two-digit year is first tried with four digits, so that
        // a year typed in full is understood. The length test asks for at least 8 characters, the
        // size of "1/2/2024"; shorter texts use the locale's own format.
        if (fmt.contains(QLatin1String("yy")) && !fmt.contains(QLatin1String("yyyy"))) {
            QString four = fmt;
            four.replace(QLatin1String("yy"), QLatin1String("yyyy"));
            const QDate d4 = loc.toDate(s, four);
            if (d4.isValid() && s.size() >= 8)
                return d4;
            // Qt places two-digit years in the 1900s, so "24" comes as 1924 and is moved to 2024,
            // while "30" stays 1930.
            QDate d2 = loc.toDate(s, fmt);
            // Two-digit years run from 1930 to 2029.
            if (d2.isValid() && d2.year() < 1930)
                d2 = d2.addYears(100);
            return d2;
        }
        return loc.toDate(s, fmt);
    };
    if (const QDate d = parseDate(t); d.isValid())
        return QVariant(d);
    const int space = t.indexOf(u' ');
    if (space > 0) {
        // The text is split at its first space, and the date part must be valid before any time is
        // tried. The fixed 24-hour forms come before the locale's own, and the first that fits is
        // taken.
        const QDate d = parseDate(t.left(space));
        const QString timeText = t.mid(space + 1).trimmed();
        if (d.isValid()) {
            for (const QString& f : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                                     loc.timeFormat(QLocale::LongFormat), loc.timeFormat(QLocale::ShortFormat)}) {
                const QTime tm = loc.toTime(timeText, f);
                if (tm.isValid())
                    return QVariant(QDateTime(d, tm));
            }
        }
    }
    return std::nullopt;
}

QVariant fromStorage(const QVariant& raw, FieldKind kind, Backend backend)
{
    // Every kind of null becomes an empty variant, so the type that typedNull gave it doesn't come
    // back to the reader.
    if (!raw.isValid() || raw.isNull())
        return {};
    // What the back ends hand over most: text, whole numbers of SQLite (qlonglong) and the
    // server's int, doubles, and dates as ISO text. Each is taken straight from the value.
    const int type = raw.typeId();
    // A value that can't be read as its column's kind is returned raw rather than dropped, so
    // callers may meet a type other than the one the kind suggests.
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        if (type == QMetaType::QString)
            return raw;
        return textOf(raw);
    case FieldKind::YesNo: {
        // Any number but zero counts as true and is brought to -1, so a stored 1 and a stored -1
        // read the same.
        if (type == QMetaType::LongLong)
            return QVariant(*static_cast<const qlonglong*>(raw.constData()) != 0 ? -1 : 0);
        if (type == QMetaType::Int)
            return QVariant(*static_cast<const int*>(raw.constData()) != 0 ? -1 : 0);
        const auto n = toNumber(raw);
        return n ? QVariant(*n != 0 ? -1 : 0) : raw;
    }
    case FieldKind::Int16:
    case FieldKind::Int32: {
        if (type == QMetaType::Int)
            return raw;
        if (type == QMetaType::LongLong)
            return QVariant(int(*static_cast<const qlonglong*>(raw.constData())));
        bool ok = false;
        const int n = raw.toInt(&ok);
        return ok ? QVariant(n) : raw;
    }
    case FieldKind::Double: {
        if (type == QMetaType::Double)
            return raw;
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : raw;
    }
    case FieldKind::Money: {
        // A whole number means different things by back end: from a file it is the raw scaled
        // amount that storeMoney wrote, from the server a count of whole units. Mixing the two
        // would be wrong by the factor Currency::Scale.
        std::optional<Currency> c;
        if (isCurrency(raw))
            c = raw.value<Currency>();
        else if (type == QMetaType::LongLong)
            c = backend == Backend::File ? Currency::fromRaw(*static_cast<const qlonglong*>(raw.constData()))
                                         : Currency::fromInteger(*static_cast<const qlonglong*>(raw.constData()));
        else if (isWholeType(raw))
            c = backend == Backend::File ? Currency::fromRaw(raw.toLongLong()) : Currency::fromInteger(raw.toLongLong());
        else
            c = toCurrency(raw);
        return c ? QVariant::fromValue(*c) : raw;
    }
    case FieldKind::Date: {
        if (type == QMetaType::QDate)
            return raw;
        if (type == QMetaType::QDateTime)
            return dateValue(*static_cast<const QDateTime*>(raw.constData()));
        if (type == QMetaType::QString) {
            // The stored form, read without trimming or copying; anything else the long way.
            if (IsoParts p; readIsoAscii(*static_cast<const QString*>(raw.constData()), p)) {
                const auto d = isoValue(p);
                // A text of the right form that is no real date is handed back as text, so the
                // user can still see what is stored.
                if (!d)
                    return raw;
                // Text stored as "2024-05-01 00:00:00" comes back as the plain date, through
                // dateValue.
                return d->typeId() == QMetaType::QDateTime ? dateValue(*static_cast<const QDateTime*>(d->constData()))
                                                           : *d;
            }
        }
        if (isTextType(raw)) {
            const auto d = parseDateText(textOf(raw));
            if (!d)
                return raw;
            return d->typeId() == QMetaType::QDateTime ? dateValue(d->toDateTime()) : *d;
        }
        return raw;
    }
    case FieldKind::Unknown:
        break;
    }
    return raw;
}

QVariant toStorage(const QVariant& value, const ColumnInfo& column, Backend backend)
{
    // Text for a text column, the most common, is bound as it is.
    if (value.typeId() == QMetaType::QString && (column.kind == FieldKind::Text || column.kind == FieldKind::Memo)
        && !static_cast<const QString*>(value.constData())->isNull())
        return value;
    // The null is bound with the column's storage type and not as a bare empty variant.
    if (!value.isValid() || value.isNull())
        return typedNull(column.kind, backend);
    switch (column.kind) {
    case FieldKind::Date:
        return storeDate(value, column.dateOnly, backend);
    case FieldKind::Money:
        // An amount that can't be converted is not refused here; it falls through to bindParameter
        // and is bound as given. Refusing is the part of coerce.
        if (const auto c = toCurrency(value))
            return storeMoney(*c, backend);
        break;
    case FieldKind::YesNo:
    case FieldKind::Int16:
    case FieldKind::Int32:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        break;
    default:
        break;
    }
    return bindParameter(value, backend);
}

QVariant bindParameter(const QVariant& v, Backend backend)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? -1 : 0;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        // No column is known here, so a time is kept wherever the value has one; toStorage passes
        // the column's dateOnly instead.
        return storeDate(v, false, backend);
    default:
        break;
    }
    if (isCurrency(v))
        return storeMoney(v.value<Currency>(), backend);
    return v;
}

// True exactly for the types that bindParameter returns unchanged, so a caller can skip that call.
// A type given a conversion there must be made false here too.
bool boundAsIs(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return false;
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return !isCurrency(v);
    }
}

// There are three outcomes: no value at all means the column refuses it, an empty variant means
// null, and anything else is the value in the column's own type.
std::optional<QVariant> coerce(const QVariant& v, const ColumnInfo& col)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (col.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        // Text given as text is kept as it is, without a copy.
        if (v.typeId() == QMetaType::QString && !static_cast<const QString*>(v.constData())->isNull()) {
            const auto* text = static_cast<const QString*>(v.constData());
            // Text that is too long is refused, not cut. The length is in UTF-16 units, so a
            // character outside the basic plane, such as most emoji, counts as two.
            if (col.kind == FieldKind::Text && col.width > 0 && text->size() > col.width)
                return std::nullopt;
            return v;
        }
        const QString s = textFromValue(v);
        if (col.kind == FieldKind::Text && col.width > 0 && s.size() > col.width)
            return std::nullopt;
        return QVariant(s);
    }
    case FieldKind::YesNo: {
        if (isTextType(v)) {
            // Only these English words are known, in any case and with blanks around them. Other
            // text must be a number: "1" gives -1, "0" gives 0 and "maybe" is refused.
            const QString s = textOf(v).trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on"))
                return QVariant(-1);
            if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("off"))
                return QVariant(0);
        }
        const auto n = toNumber(v);
        if (!n)
            return std::nullopt;
        return QVariant(*n != 0 ? -1 : 0);
    }
    case FieldKind::Int16:
        // toWhole has already held the number to the column's range, so the cast to int can't
        // change it.
        if (const auto n = toWhole(v, -32768, 32767))
            return QVariant(int(*n));
        return std::nullopt;
    case FieldKind::Int32:
        if (const auto n = toWhole(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            return QVariant(int(*n));
        return std::nullopt;
    case FieldKind::Double:
        if (const auto d = toNumber(v))
            return QVariant(*d);
        return std::nullopt;
    case FieldKind::Money:
        if (const auto c = toCurrency(v))
            return QVariant::fromValue(*c);
        return std::nullopt;
    case FieldKind::Date:
        // An invalid date or time given as such becomes null, while text that can't be read as a
        // date is refused further down, as are numbers.
        switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().isValid() ? v : QVariant();
        case QMetaType::QDateTime:
            return v.toDateTime().isValid() ? dateValue(v.toDateTime()) : QVariant();
        case QMetaType::QTime:
            // This doesn't go through dateValue, so the time 00:00 stays a date-time on the base
            // day instead of turning into a bare date.
            return v.toTime().isValid() ? QVariant(QDateTime(timeBaseDate, v.toTime())) : QVariant();
        default:
            break;
        }
        if (isTextType(v)) {
            if (const auto d = parseDateText(textOf(v)))
                return d->typeId() == QMetaType::QDateTime ? dateValue(d->toDateTime()) : *d;
        }
        return std::nullopt;
    case FieldKind::Unknown:
        break;
    }
    // A column of unknown kind takes any value unchanged.
    return v;
}

} // namespace adodb
