#pragma once
// Amounts of money as the regional "Currency" format shows them, and typed amounts read
// back exactly, never through a floating-point number.

#include "platform/adodb/currency.h"

#include <QString>
#include <optional>

namespace qv {

// The currency symbol, grouped units and two decimals (rounded half away from zero).
QString CurrencyText(adodb::Currency amount);
// A typed amount with or without the symbol, group separators or a sign; nothing when it
// is not an amount.
std::optional<adodb::Currency> ReadCurrencyText(const QString& text);

} // namespace qv
