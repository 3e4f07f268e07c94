#pragma once
// What the calendar reader (the program quorvia-calendar-reader, beside quorvia) and the
// program that starts it say to each other.
//
// The reader is started as
//     quorvia-calendar-reader <the starting process's id> <the file's name> <from> <until>
//                             <step limit> <step processor milliseconds> <event limit>
//                             <memory limit> <events left out>
// with the calendar file open as its standard input and a pipe as its standard output; the
// dates are ISO dates ("2027-01-05"), the bounds those below unless a test lowers them, and
// the events left out those (by number, "3,17", or "-" for none) in one of whose steps an
// earlier reader was ended by its watch. It tells, in frames on its output, the part of the
// file it reads when that part takes steps of repetition rules (TellPart: the part and the
// number of the event it is read for), and at the end one outcome: what it read (the items
// in frames of their own, TellItems, then TellRead with the events left out), why the file is
// refused, that no event could be read within its bound of steps (naming the part it walked),
// that the file holds too many events, or that what it read would pass the memory limit. A
// reader whose one step inside libical never ends exits with StepNeverEnds; the program then
// reads the file again without the event it was walking, at most FusedEvents times.

#include "platform/calendarfile.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

namespace vb::calendarreader {

constexpr char ProgramName[] = "quorvia-calendar-reader";

enum Told : quint8 { TellPart = 1, TellRead, TellRefused, TellTooMuch, TellTooMany, TellTooBig, TellItems };

// The exit code of a reader ended by its own watch over a step that never ends.
constexpr int StepNeverEnds = 3;

// The events of one file that may each end a reader by its watch (ten seconds of processor
// time each) before the file is refused: each is then left out and named, and the others read.
constexpr int FusedEvents = 8;

// The steps of repetition rules (a zone's changes of the clock and an event's occurrences,
// each a call into libical, and a series' dates and exceptions) that the reading of one event
// may take, the zones it converts times in included; the file as a whole may take four times
// as many. A rule is walked only where it can reach the window, so that a daily series takes
// some 400 steps and a thousand weekly series some 60,000; an event that takes half a million
// repeats every minute or second all year, or has a COUNT that runs for decades before the
// window with parts that pick its times.
constexpr qint64 StepLimit = 500000;

// The processor time a single step inside libical may take, a last fuse that no rule the
// reading hands to libical comes near. A step of a real calendar's rule takes microseconds. A
// rule of months or years that no period meets is found by counting its periods and never
// handed to libical, which would look for its first time month by month until the year 20000
// (some seconds); of another calendar's months (RSCALE) libical gives such a rule up after
// about three seconds of a processor of today, so that a processor three times slower still
// gives the same answer. One that runs on walks a rule that can never match, second by
// second for centuries.
constexpr int StepProcessorMilliseconds = 10000;

// The most events a file may give for an import: its events and the occurrences of its
// series within the window together. A person's diary of ten appointments every working day
// for a hundred years holds 250,000; a file holding more is no diary but the export of a
// whole server or a generated file, whose reading (a few seconds for each 60,000 events) and
// import (a row and a day piece for each) would keep the program busy for many minutes.
constexpr int EventLimit = 250000;

// What the program may hold of a reading's outcome (heldText, heldItem): 128 MB. Each text is
// held once, however many occurrences share it: the most events a file may give take some
// 70 MB, and a diary of 60,000 appointments with half a page of notes each some 75 MB. A file
// whose outcome would take more is refused, and the program's memory stays its own: while it
// reads the outcome it holds the items and one frame of them (ItemFrameBytes).
constexpr qint64 MemoryLimit = 128LL * 1024 * 1024;

// Every frame is written and read in this form, whichever Qt each side was built with.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

// What the program holds of the items as read back: each text once (the items of a series
// share their event's title, description, place and id), and each item with its entry id.
inline qint64 heldText(const QString& text)
{
    return 32 + 2 * qint64(text.size());
}
inline qint64 heldItem(const CalendarItem& item)
{
    return qint64(sizeof(CalendarItem)) + heldText(item.EntryId);
}

// The items are told in frames of their own (TellItems), each of about this many bytes, so
// that neither side holds more than one frame besides the items themselves.
constexpr qsizetype ItemFrameBytes = 1 << 20;

// What the program would hold of the items read back (heldText, heldItem), each text once
// (a text the items share is one text, as writeItems writes it).
inline qint64 heldOf(const QList<CalendarItem>& items)
{
    QSet<const QChar*> counted;
    qint64 held = 0;
    const auto text = [&](const QString& t) {
        if (!counted.contains(t.constData())) {
            counted.insert(t.constData());
            held += heldText(t);
        }
    };
    for (const CalendarItem& i : items) {
        text(i.Subject);
        text(i.Body);
        text(i.Location);
        text(i.SeriesId);
        held += heldItem(i);
    }
    return held;
}

// Writes the items in frames (each handed to `frame`), each text once: a text met again (the
// same text that earlier items share, as the occurrences of a series share their event's) is
// written as the number of its first writing, in whichever frame that was. Each frame holds
// the number of all items and then its own. False, with nothing written, where what the
// program would hold of them (heldOf) passes `limit` bytes: the program is refused the
// outcome before it holds any of it.
inline bool writeItems(const QList<CalendarItem>& items, qint64 limit, const std::function<void(const QByteArray&)>& frame)
{
    if (heldOf(items) > limit)
        return false;
    QHash<const QChar*, qint32> written;
    QByteArray batch;
    QByteArray body;
    qint32 inBatch = 0;
    const auto flush = [&] {
        QDataStream head(&batch, QIODevice::WriteOnly);
        head.setVersion(StreamVersion);
        head << qint32(items.size()) << inBatch;
        batch += body;
        frame(batch);
        batch.clear();
        body.clear();
        inBatch = 0;
    };
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    const auto text = [&](const QString& t) {
        const auto at = written.constFind(t.constData());
        if (at != written.cend()) {
            out << *at;
            return;
        }
        out << qint32(-1) << t;
        written.insert(t.constData(), qint32(written.size()));
    };
    for (const CalendarItem& i : items) {
        // In UTC: a local time the clock shows twice (as it is put back) is one moment.
        out << i.Start.toUTC() << i.End.toUTC();
        text(i.Subject);
        text(i.Body);
        text(i.Location);
        text(i.SeriesId);
        out << i.EntryId << i.ReminderSet << qint32(i.ReminderMinutesBeforeStart) << i.Instance << i.Cancelled
            << i.NoSuchOccurrence << qint32(i.Sequence) << i.ThisAndFuture << qint64(i.MovedBy);
        ++inBatch;
        if (body.size() >= ItemFrameBytes) {
            flush();
            out.device()->seek(0);
        }
    }
    flush();
    return true;
}

// Reads back the items of the frames writeItems wrote, frame by frame, into one list.
class ItemReader {
public:
    // False when the frame cannot be read whole.
    bool read(const QByteArray& frame, QList<CalendarItem>& items)
    {
        QDataStream in(frame);
        in.setVersion(StreamVersion);
        qint32 total = 0;
        qint32 count = 0;
        in >> total >> count;
        if (in.status() != QDataStream::Ok || total < 0 || count < 0)
            return false;
        if (items.isEmpty())
            items.reserve(qMin(total, 1 << 20));
        const auto text = [&](QString& into) {
            qint32 number = 0;
            in >> number;
            if (number == -1) {
                in >> into;
                m_texts << into;
            } else if (number >= 0 && number < m_texts.size()) {
                into = m_texts.at(number);
            } else {
                in.setStatus(QDataStream::ReadCorruptData);
            }
        };
        for (qint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
            CalendarItem i;
            qint32 minutes = 0;
            qint32 sequence = 0;
            qint64 movedBy = 0;
            in >> i.Start >> i.End;
            i.Start = i.Start.toLocalTime();
            i.End = i.End.toLocalTime();
            text(i.Subject);
            text(i.Body);
            text(i.Location);
            text(i.SeriesId);
            in >> i.EntryId >> i.ReminderSet >> minutes >> i.Instance >> i.Cancelled >> i.NoSuchOccurrence >> sequence >> i.ThisAndFuture
               >> movedBy;
            i.ReminderMinutesBeforeStart = minutes;
            i.Sequence = sequence;
            i.MovedBy = movedBy;
            items << std::move(i);
        }
        return in.status() == QDataStream::Ok && in.atEnd();
    }

private:
    QList<QString> m_texts;
};

} // namespace vb::calendarreader
