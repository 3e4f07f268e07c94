#include "clock.h"

#include <limits>

namespace vb {

namespace {
QDateTime fixedNow;
std::function<void()> observer;
}

QDateTime Now()
{
    if (fixedNow.isValid())
        return fixedNow;
    // Whole seconds, the precision of every stamp the program stores. The local time of a
    // second is worked out once: working it out looks the time zone up afresh, which costs
    // more than a series of rows written within that second.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QDateTime local;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        local = QDateTime::fromSecsSinceEpoch(now);
        second = now;
    }
    return local;
}

QDate Date()
{
    return Now().date();
}

void setFixedNow(const QDateTime& moment)
{
    fixedNow = moment;
    if (observer)
        observer();
}

void setFixedNowObserver(std::function<void()> o)
{
    observer = std::move(o);
}

} // namespace vb
