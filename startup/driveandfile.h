#pragma once
// Small text helpers of the start-up code.

#include <QString>

namespace qv {

// The text up to its first NUL character; the whole text when it holds none.
QString StripNulls(const QString& text);

} // namespace qv
