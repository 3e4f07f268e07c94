#pragma once
// The appointments of a calendar file (iCalendar, .ics), read with libical, as the items
// of a calendar folder: start and end in local time, subject, body, location, an entry id
// and the reminder before the start.
//
// Each VEVENT is one item. A date-only event starts at 00:00 of its first day and ends at
// 00:00 after its last day. Times in UTC or in a named zone (the file's VTIMEZONE, the
// system's zone database, or a Windows zone name) become local time; a time without a zone
// is local already. A repeating event (RRULE, RDATE, less EXDATE) is expanded into one
// item per occurrence, within the window the reader is given; an occurrence that the file
// overrides (a VEVENT with the same UID and a RECURRENCE-ID) is the overriding event's item,
// and one overridden with RANGE=THISANDFUTURE changes every later occurrence as it changes
// itself. Of a component the file gives twice (UID and RECURRENCE-ID) the higher SEQUENCE
// is read. A rule is stepped on the wall clock of its zone (a daily 1:30 stays 1:30 after the
// clocks change, an hourly rule keeps its minutes); a wall clock the zone skips is read with
// the offset before the gap (moved on by the gap), one it shows twice as the first of the two,
// whatever the machine's own zone.
// An occurrence lasts as long as its event, but one given as an RDATE period runs from the
// period's start to its end (or for its duration).
// The entry id is the UID, followed for an occurrence of a series by its RECURRENCE-ID
// ("yyyymmdd" for a date, "yyyymmddThhmmss" for a time without a zone, "yyyymmddThhmmssZ"
// in UTC for any other time). An event without a UID takes in its place the SHA-1 (40 hex
// digits) of what the event is: its times, rules and exceptions, title, place and
// description. The same event read again is named the same; two events that differ are not;
// an event of a file that differs in none of these from another (a copy) shares its name.
// Such an event overrides no occurrence of another.
//
// An event whose end or length cannot be read, that ends before it starts, or whose
// dates, exceptions or repetition libical could not parse, is left out and named.
// A zone whose rules would change the clock thousands of times (a rule of every second,
// minute or hour) up to the years its events need is not used: its events cannot be read,
// and are left out and named.
//
// A repeating event's times outside the window are not converted; a cancelled occurrence
// (STATUS:CANCELLED or the file's METHOD:CANCEL) given without a start starts at its
// RECURRENCE-ID.
//
// A file is read by a program of its own (quorvia-calendar-reader, beside the program; see
// platform/calendarreader/), which shares no lock or thread with the program. Its work is
// bounded by counts, so that a file gets the same answer on a busy machine as on an idle one:
// a rule of any frequency is walked only where it can reach the window, a rule that no day
// ever meets not at all, and the steps of each event's rules (the zones it uses included) are
// counted: an event that passes their bound is left out and named ("its repetition takes too
// long to be read"), and a file of nothing else is refused naming it ("takes too long"). A
// file is refused when it gives more events than an import can take ("holds more than N
// events"), or when what the program would hold of it passes the memory bound; each text is
// held once, the occurrences of a series sharing their event's, and the program holds the
// items as they come, not all the reader told besides them. A step that libical never ends
// ends the reader after a few seconds of its processor time, a last resort no sound rule
// comes near: the event it walked is left out and named, and the file read again without it
// (for a few such events; a file of more is refused naming the last); the reader's
// processor time has a last fuse far above what the counts allow, a reader that gets no
// processor time for a minute is ended, and one ended from outside (a signal neither it nor
// the program sent) is told as such. The reader holds the file as parsed and what it read,
// never copies of the file's bytes or of its outcome.

#include <QDate>
#include <QDateTime>
#include <QtGlobal>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace vb {

struct CalendarItem {
    QDateTime Start;
    QDateTime End;
    QString Subject;
    QString Body;
    QString Location;
    QString EntryId;
    // The event's own id, the same for every occurrence of a series: the UID, or the
    // fingerprint of an event without one. The entry id starts with it.
    QString SeriesId;
    // A VALARM due before the start, and how many whole minutes before it.
    bool ReminderSet = false;
    int ReminderMinutesBeforeStart = 0;
    // Read from a component that stands for one occurrence of a series (a RECURRENCE-ID
    // under the series' UID, as a calendar program sends a moved or cancelled occurrence):
    // it replaces that occurrence alone, whether or not the file also gives the series.
    bool Instance = false;
    // Cancelled (its STATUS:CANCELLED, or the file's METHOD:CANCEL): no appointment is
    // made of it, and what an earlier import stored of it goes.
    bool Cancelled = false;
    // An occurrence given on its own whose RECURRENCE-ID names no occurrence of the series
    // the file gives: it replaces nothing, and no appointment is made of it.
    bool NoSuchOccurrence = false;
    // An occurrence given on its own with RANGE=THISANDFUTURE: it changes its occurrence and
    // every later one of the series alike, each moved as far as it moved, with its length,
    // texts and reminder. Where the file gives the series too, the later occurrences are read
    // so changed already.
    bool ThisAndFuture = false;
    // Of such an occurrence, how far it moves its occurrence and every later one: on the wall
    // clock of the series' zone, in seconds (whole days for a series of dates), from the clock
    // its RECURRENCE-ID names to the clock its start is written with. A start the clocks skip
    // counts as written (a Sunday 01:30 of the night the clocks go from 1:00 to 2:00 is read as
    // 02:30, but the occurrences after it move to 01:30 of their days).
    qint64 MovedBy = 0;
    // The SEQUENCE of the component it was read from (its revision; 0 where none is given).
    // An occurrence of a series carries the series'.
    int Sequence = 0;
};

class CalendarFile {
public:
    // Reads the file. The occurrences of a repeating event are listed when they end on or
    // after `from` and start before `until`; a single event is listed whatever its dates.
    // A missing or unreadable file raises the file errors 53 and 75; a file that is not a
    // calendar, one cut short or whose components do not nest, one none of whose events
    // can be read, or one whose reading passes its bound, raises 321 with a description
    // naming the file and the fault or the part. Events that cannot be read beside others
    // that can are left out and named in Skipped.
    // While the file is read, `whileReading` is called every few hundredths of a second
    // (to keep the program's windows answering). The reading goes on, and its bounds hold,
    // however long `whileReading` takes (a box it shows, an event loop of its own).
    void Open(const QString& path, const QDate& from, const QDate& until,
              const std::function<void()>& whileReading = {});

    // The bounds of a reading: the steps of repetition rules each event may take (500,000;
    // the file four times as many), the processor time one step inside libical may take (ten
    // seconds), how long it may go without any processor time (a minute), the events it may
    // give (250,000), and the bytes the program may hold of what it read (128 MB, each text
    // once). Tests lower them, to reach each in few steps.
    struct Bounds {
        qint64 Steps;
        std::chrono::milliseconds StepProcessorTime;
        std::chrono::milliseconds Stall;
        int Events;
        qint64 Memory;
    };
    static Bounds DefaultBounds();
    static void SetBounds(const Bounds& bounds);

    int Count() const { return int(m_items.size()); }
    // 1-based, as the calendar folder's items are.
    const CalendarItem& Item(int index) const { return m_items.at(index - 1); }
    // The events left out, each as its title (or id) and why: "\"Lunch\": its start cannot be read".
    const QStringList& Skipped() const { return m_skipped; }

private:
    QList<CalendarItem> m_items;
    QStringList m_skipped;
};

// A zone's offset from UTC, in seconds, at a moment (seconds since the epoch).
using OffsetAt = std::function<qint64(qint64 moment)>;

// The moment a wall clock of a zone stands for (the clock as it is written, as seconds counted
// as if in UTC), as RFC 5545 reads it: a clock the zone shows twice, as its clock is put back,
// is the first of the two; a clock it skips, as its clock is put forward, is read with the
// offset before the gap, so moved on by the gap (02:30 of the night the clock goes from 2:00 to
// 3:00 is 3:30).
inline qint64 WallClockMoment(qint64 wall, const OffsetAt& offsetAt)
{
    const qint64 before = offsetAt(wall - 86400);
    const qint64 after = offsetAt(wall + 86400);
    qint64 first = 0;
    bool found = false;
    for (const qint64 offset : {before, after, offsetAt(wall - before), offsetAt(wall - after)}) {
        const qint64 moment = wall - offset;
        if (offsetAt(moment) == offset && (!found || moment < first)) {
            first = moment;
            found = true;
        }
    }
    return found ? first : wall - before;
}

// A later occurrence of a series that an occurrence given with RANGE=THISANDFUTURE changes,
// moved as that occurrence was moved: `moved` seconds (CalendarItem::MovedBy) on the wall clock
// of the series' zone (`offsetAt`; the machine's own clock where none is given) from the clock
// the series gives it (`wall`, held as if in UTC; one the zone skips as written), as RFC 5545
// applies the change, not by the time that passed between the two. A Monday 10:00 moved to the
// Sunday 10:00 on which the clocks change moves every later Monday 10:00 to the Sunday 10:00
// after it; one moved to a Sunday 01:30 that the clocks skip (read as 02:30) moves every later
// one to the Sunday 01:30 after it: the gap moves only the day it falls on.
inline QDateTime MovedAsChanged(qint64 wall, qint64 moved, OffsetAt offsetAt = {})
{
    if (!offsetAt)
        offsetAt = [](qint64 moment) { return qint64(QDateTime::fromSecsSinceEpoch(moment).offsetFromUtc()); };
    return QDateTime::fromSecsSinceEpoch(WallClockMoment(wall + moved, offsetAt));
}

// An occurrence stored at a moment, moved so on the machine's clock.
inline QDateTime MovedAsChanged(const QDateTime& occurrence, qint64 moved)
{
    const qint64 moment = occurrence.toSecsSinceEpoch();
    return MovedAsChanged(moment + QDateTime::fromSecsSinceEpoch(moment).offsetFromUtc(), moved);
}

} // namespace vb
