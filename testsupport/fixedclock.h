#pragma once
// The program's clock (vb::Now, vb::Date) fixed at a moment the test chooses while the guard
// lives, and the machine's clock again after it. What a test expects of "today" it takes from
// the program's clock, never from the machine's: a run across midnight or a month's end then
// sees one day throughout.

#include "platform/clock.h"

#include <QDateTime>

namespace qvtest {

class FixedClock {
public:
    // Fixed at `moment`; without one, at the program's now as it is read once here.
    explicit FixedClock(const QDateTime& moment = vb::Now()) { vb::setFixedNow(moment); }
    ~FixedClock() { vb::setFixedNow(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace qvtest
