/*
 * Converts text, doubles and whole units to and from a signed 64-bit count of ten-thousandths,
 * with checked arithmetic on that count. Conversions into it answer bad or out-of-range input with
 * an empty optional, while the operators throw. Both text forms are built from the integer alone,
 * so fromText reads back exactly what they write.
 */
#include "currency.h"

#include "platform/vberror.h"

#include <cmath>
#include <limits>

namespace adodb {

namespace {

// A QVariant holding a Currency converts to text and to double like the other numbers.
void registerConversions()
{
    QMetaType::registerConverter<Currency, QString>(&Currency::toString);
    QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
}
// Runs during static initialisation, so the converters exist before main starts.
Q_CONSTRUCTOR_FUNCTION(registerConversions)

[[noreturn]] void overflow()
{
    throw vb::VbError(6, QStringLiteral("Overflow"));
}

} // namespace

std::optional<Currency> Currency::fromText(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // Whole part and up to four decimals exactly; further decimals only decide the rounding.
    unsigned __int128 units = 0;
    int decimals = 0;
    bool seenPoint = false, anyDigit = false;
    int roundDigit = -1;       // the fifth decimal
    bool stickyBeyond = false; // any non-zero decimal after the fifth
    for (QChar c : text) {
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        anyDigit = true;
        const int digit = c.unicode() - '0';
        if (!seenPoint || decimals < 4) {
            units = units * 10 + digit;
            if (seenPoint)
                ++decimals;
            // Stops long input before the 128 bits can wrap; the headroom also covers the padding
            // by up to 10000 below.
            if (units > (unsigned __int128)1 << 70)
                return std::nullopt;
        } else if (roundDigit < 0) {
            roundDigit = digit;
        } else if (digit != 0) {
            stickyBeyond = true;
        }
    }
    // Refuses "", "-" and "."; "5." and ".5" both pass.
    if (!anyDigit)
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        units *= 10;
    // A tie goes to the even neighbour: "0.00005" gives 0, "0.00015" gives 2, but "0.000051" is
    // past the tie and gives 1.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyBeyond || (units & 1))))
        ++units;
    const unsigned __int128 limit = negative ? (unsigned __int128)std::numeric_limits<qint64>::max() + 1
                                             : (unsigned __int128)std::numeric_limits<qint64>::max();
    if (units > limit)
        return std::nullopt;
    // The magnitude 2^63 does not fit a qint64, so the minimum is returned directly instead of
    // being negated.
    if (negative)
        return Currency(units == limit ? std::numeric_limits<qint64>::min() : -qint64(units));
    return Currency(qint64(units));
}

std::optional<Currency> Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double scaled = std::nearbyint(value * Scale);   // rounds half to even
    // 2^63 is the first double beyond the range.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        return std::nullopt;
    return Currency(qint64(scaled));
}

std::optional<Currency> Currency::fromInteger(qint64 units)
{
    qint64 raw;
    // The largest whole amount that fits is 922337203685477.
    if (__builtin_mul_overflow(units, Scale, &raw))
        return std::nullopt;
    return Currency(raw);
}

QString Currency::toFixedString() const
{
    const bool negative = m_raw < 0;
    // Negating as unsigned gives the minimum its magnitude, 2^63, without signed overflow.
    const unsigned long long magnitude = negative ? 0ULL - (unsigned long long)m_raw : (unsigned long long)m_raw;
    QString s = QString::number(magnitude / Scale) + u'.'
                + QStringLiteral("%1").arg(magnitude % Scale, 4, 10, QLatin1Char('0'));
    // The sign is added last because the whole part may be 0: raw -5 becomes "-0.0005".
    return negative ? u'-' + s : s;
}

QString Currency::toString() const
{
    QString s = toFixedString();
    // The point stops the loop, so "100.0000" becomes "100." and keeps its whole zeros.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

Currency Currency::operator+(Currency o) const
{
    qint64 r;
    if (__builtin_add_overflow(m_raw, o.m_raw, &r))
        overflow();
    return Currency(r);
}

Currency Currency::operator-(Currency o) const
{
    qint64 r;
    if (__builtin_sub_overflow(m_raw, o.m_raw, &r))
        overflow();
    return Currency(r);
}

Currency Currency::operator-() const
{
    // The minimum has no positive counterpart in 64 bits.
    if (m_raw == std::numeric_limits<qint64>::min())
        overflow();
    return Currency(-m_raw);
}

} // namespace adodb
