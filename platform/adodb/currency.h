#pragma once
// Money as the program keeps it: an exact whole number of ten-thousandths, the range of
// the 64-bit fixed-point currency type (-922337203685477.5808 to 922337203685477.5807).
// Sums and differences stay exact; toDouble is for display and charts only.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <limits>
#include <optional>

namespace adodb {

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    // Decimal text such as "-12.5" or "922337203685477.5807" (C locale, optional sign,
    // no separators). More than four decimals round half to even, as the currency type does.
    // Nothing when the text is not a number or lies outside the range.
    static std::optional<Currency> fromText(QStringView text);
    // A double rounded half to even to four decimals; nothing outside the range or for NaN.
    static std::optional<Currency> fromDouble(double value);
    static std::optional<Currency> fromInteger(qint64 units);

    constexpr qint64 raw() const { return m_raw; }
    // The shortest exact decimal text: "12.5", "-0.0001", "3".
    QString toString() const;
    // Always four decimals: "12.5000".
    QString toFixedString() const;
    double toDouble() const { return double(m_raw) / Scale; }

    // Overflow raises run-time error 6 "Overflow".
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

    static constexpr Currency max() { return Currency(std::numeric_limits<qint64>::max()); }
    static constexpr Currency min() { return Currency(std::numeric_limits<qint64>::min()); }

private:
    constexpr explicit Currency(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

} // namespace adodb

Q_DECLARE_METATYPE(adodb::Currency)
