#pragma once
// Today and now, from one place, so that rules on dates (recent periods, reminders,
// repeats, archives) can be tested on fixed dates.

#include <QDate>
#include <QDateTime>

#include <functional>

namespace vb {

// The date and time of the machine to the second, or the fixed moment a test set.
QDateTime Now();
// Today's date, without a time.
QDate Date();

// Test seam: while set (a valid moment), Now and Date answer it; an invalid moment
// returns them to the machine's clock.
void setFixedNow(const QDateTime& moment);
// Test seam: run after every setFixedNow, so that what a test set up for today (the
// settings a load reads) can follow the moment it fixes.
void setFixedNowObserver(std::function<void()> observer);

} // namespace vb
