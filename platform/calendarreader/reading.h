#pragma once
// The reading of one calendar file, as the calendar reader runs it (see platform/calendarfile.h
// for what is read and how). Its work is bounded by steps, never by the clock: the same file
// gets the same answer on an idle machine and on a busy one.

#include "platform/calendarfile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vb::calendarreader {

// The reading of an event passed its bound of steps (or the file's): `part` names what it
// was walking ("the event "Stand-up"", "the time zone "Office"").
struct TooMuchWork {
    QString part;
};
// The file gives more events than its reading may.
struct TooManyEvents {};

// Where the reading is, for the process's watch over a step that never ends (a rule that
// can never match walks inside libical for centuries in one call): the steps taken, and
// whether a step inside libical is under way. Read from a signal handler.
struct StepWatch {
    std::atomic<quint64> steps{0};
    std::atomic<bool> inLibical{false};
};
static_assert(std::atomic<quint64>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Told each part of the file (the file, an event, a time zone) as that part begins to take
// steps, with the number of the event it is read for (in the file's order, from 0; -1 for
// the file itself).
using Tell = std::function<void(const QString& part, int event)>;

struct Read {
    QList<CalendarItem> items;
    QStringList skipped;
};

// Reads the calendar file `fileName` (its bytes) for the window [from, until), each event in
// at most `stepLimit` steps of repetition rules and the file in four times as many, giving at
// most `eventLimit` events. An event that passes its bound is left out and named, as one that
// cannot be read, and so is each of `neverEnded`, the events (by number) in one of whose steps
// an earlier reading of the file was ended by its watch. `tell` learns each part of the file
// as that part begins to take steps. Raises VbError 321 for a file that is refused, TooMuchWork where
// no event of the file could be read within its bound, and TooManyEvents.
Read ReadCalendar(const QString& fileName, QByteArray bytes, const QDate& from, const QDate& until, qint64 stepLimit,
                  int eventLimit, const QSet<int>& neverEnded, StepWatch& watch, const Tell& tell);

} // namespace vb::calendarreader
