#pragma once
// The program's whole day numbers: days since 30 December 1899 (37000 is 19 April 2001).

#include <QDate>

namespace vb {

inline const QDate DayNumberZero(1899, 12, 30);

inline long DayNumber(const QDate& date)
{
    return long(DayNumberZero.daysTo(date));
}

inline QDate DateOfDayNumber(long day)
{
    return DayNumberZero.addDays(day);
}

} // namespace vb
