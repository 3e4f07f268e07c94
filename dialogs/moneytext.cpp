/*
 * Turns stored amounts into regional currency text and typed text back into amounts. Reading takes
 * off brackets, signs, symbol and group separators in turn, and what is left must be a plain
 * number.
 */
#include "moneytext.h"

#include <QLocale>

namespace qv {

QString CurrencyText(adodb::Currency amount)
{
    const QLocale loc;
    qint64 raw = amount.raw();
    // raw counts ten-thousandths: 12350 gives 124 hundredths, shown as 1.24. The lowest 64-bit
    // value has no positive counterpart, so 1 is added before the sign is turned and again
    // afterwards.
    const bool negative = raw < 0;
    // Hundredths, rounded half away from zero.
    quint64 magnitude = negative ? quint64(-(raw + 1)) + 1 : quint64(raw);
    const quint64 cents = (magnitude + 50) / 100;
    const QString units = loc.toString(qulonglong(cents / 100));
    const QString text = loc.currencySymbol() + units + loc.decimalPoint()
        + QStringLiteral("%1").arg(qulonglong(cents % 100), 2, 10, QLatin1Char('0'));
    return negative ? QStringLiteral("-") + text : text;
}

std::optional<adodb::Currency> ReadCurrencyText(const QString& text)
{
    const QLocale loc;
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    if (t.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        t = t.mid(1).trimmed();
    }
    for (const QString& symbol : {loc.currencySymbol(), QStringLiteral("$"), QStringLiteral("£"), QStringLiteral("€")})
        if (!symbol.isEmpty() && t.startsWith(symbol))
            t = t.mid(symbol.size()).trimmed();
    if (t.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        t = t.mid(1).trimmed();
    }
    // Group separators go first: where they are points, 1.234,56 becomes 1234,56 and then 1234.56.
    t.remove(loc.groupSeparator());
    if (loc.decimalPoint() != QLatin1String("."))
        t.replace(loc.decimalPoint(), QStringLiteral("."));
    if (t.isEmpty() || t.contains(QLatin1Char('-')) || t.contains(QLatin1Char('+')))
        return std::nullopt;
    const std::optional<adodb::Currency> c = adodb::Currency::fromText(t);
    if (!c)
        return std::nullopt;
    return negative ? -*c : *c;
}

} // namespace qv
