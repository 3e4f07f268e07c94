#pragma once
// What the calendar reader (the program quorvia-calendar-reader, beside quorvia) and the
// program that starts it say to each other.
//
// The reader is started as
//     quorvia-calendar-reader <the starting process's id> <the file's name> <from> <until>
//                             <step limit> <step processor milliseconds> <event limit>
// with the calendar file open as its standard input and a pipe as its standard output; the
// dates are ISO dates ("2027-01-05"), the bounds those below unless a test lowers them. It tells, in frames on its output, the part of the file
// it reads when that part takes steps of repetition rules, and at the end one outcome: what it
// read, why the file is refused, that its steps passed their bound, or that the file holds too
// many events. A reader whose one step inside libical never ends exits with StepNeverEnds.

#include "platform/calendarfile.h"

#include <QDataStream>
#include <QList>
#include <QStringList>

namespace vb::calendarreader {

constexpr char ProgramName[] = "quorvia-calendar-reader";

enum Told : quint8 { TellPart = 1, TellRead, TellRefused, TellTooMuch, TellTooMany };

// The exit code of a reader ended by its own watch over a step that never ends.
constexpr int StepNeverEnds = 3;

// The steps of repetition rules (a zone's changes of the clock and an event's occurrences,
// each a call into libical, and a series' dates and exceptions) that the reading of one file
// may take, zones and events together. A rule is walked only as far as the window needs (one
// without COUNT from the window's start), so that a thousand weekly series or a hundred daily
// ones take some 50,000 steps; a file that takes half a million holds a rule of every second
// or minute, or rules whose COUNT runs for decades before the window.
constexpr qint64 StepLimit = 500000;

// The processor time a single step inside libical may take. A step of a real calendar's rule
// takes microseconds (libical itself gives up a rule of whole days that never matches after
// well under a second); one that runs on walks a rule that can never match, second by second
// for centuries.
constexpr int StepProcessorMilliseconds = 2000;

// The most events a file may give for an import: its events and the occurrences of its
// series within the window together. A person's diary of ten appointments every working day
// for a hundred years holds 250,000; a file holding more is no diary but the export of a
// whole server or a generated file, whose reading (a few seconds for each 60,000 events) and
// import (a row and a day piece for each) would keep the program busy for many minutes.
constexpr int EventLimit = 250000;

// Every frame is written and read in this form, whichever Qt each side was built with.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

inline void writeItems(QDataStream& out, const QList<CalendarItem>& items)
{
    out << qint32(items.size());
    for (const CalendarItem& i : items)
        out << i.Start << i.End << i.Subject << i.Body << i.Location << i.EntryId << i.SeriesId << i.ReminderSet
            << qint32(i.ReminderMinutesBeforeStart) << i.Instance << i.Cancelled;
}

// False when the items cannot be read back whole.
inline bool readItems(QDataStream& in, QList<CalendarItem>& items)
{
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return false;
    items.reserve(count);
    for (qint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        CalendarItem i;
        qint32 minutes = 0;
        in >> i.Start >> i.End >> i.Subject >> i.Body >> i.Location >> i.EntryId >> i.SeriesId >> i.ReminderSet
            >> minutes >> i.Instance >> i.Cancelled;
        i.ReminderMinutesBeforeStart = minutes;
        items << std::move(i);
    }
    return in.status() == QDataStream::Ok;
}

} // namespace vb::calendarreader
