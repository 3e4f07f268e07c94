#include "reading.h"

#include "protocol.h"

#include "platform/vberror.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <memory>
#include <optional>

namespace vb::calendarreader {

namespace {

// A time zone may change the clock this often, all its rules together, up to the year
// libical lists its changes to when it converts a time (five years after that time's year,
// or after this year, and never after 2582). A real zone changes a few times a year; one of
// every second or minute would list millions of changes.
constexpr int ZoneChangeLimit = 10000;
constexpr int ZoneExtraYears = 5;
constexpr int ZoneLastYear = 2582;

// The parameter an event's RRULE keeps its INTERVAL in where that is wider than libical's
// own field holds (32,767; libical would take 86,400 seconds for 20,864): the rule is given
// to libical with an INTERVAL of 1, and the reading takes the interval from here.
constexpr char WideInterval[] = "X-QUORVIA-INTERVAL";
constexpr qint64 LibicalInterval = std::numeric_limits<short>::max();
// Any interval wider than this (in seconds, some 30,000 years) is taken as this.
constexpr qint64 WidestInterval = 1'000'000'000'000LL;

// An event that cannot be read: the file's fault (as damaged() words it) and the event's
// name for the list of what was left out; for an event whose walk passed its bound, the part
// it was walking, which a file of nothing else is refused naming.
struct Unreadable {
    QString fault;
    QString skipped;
    QString tooLong = {};
};

[[noreturn]] void damaged(const QString& fileName, const QString& fault)
{
    throw VbError(vb::err::InvalidFileFormat, QStringLiteral("Invalid file format: the calendar file \"%1\" %2").arg(fileName, fault));
}

using Iterator = std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)>;

Unreadable zoneTooBusy(const QString& zone)
{
    return {QStringLiteral("has a time zone (\"%1\") whose rules change the clock too often to be read.").arg(zone),
            QStringLiteral("its time zone \"%1\" changes the clock too often to be read").arg(zone)};
}

const QString TheFile = QStringLiteral("the file");

// The bounded work of one reading: the steps walked, the part being read, and how far each
// zone of the file has been counted. Each event may take the steps of the bound, the zones it
// converts included, and the file as a whole four times as many: an event that passes either
// raises TooMuchWork and is left out, and the file's other events are read; an event that
// takes no step (one that does not repeat) is read whatever the others took. A part is told
// to whoever waits for the reading when it takes its first step, so that a reading ended from
// outside names the rule it was walking; when such a part ends the reading is the file's
// again. A part that takes no step (an event that does not repeat) is not told: a reading
// ended there names the file, never an ordinary event.
class Work {
public:
    Work(qint64 limit, StepWatch& watch, const Tell& tell)
        : m_limit(limit), m_fileLimit(limit > std::numeric_limits<qint64>::max() / 4 ? limit : 4 * limit),
          m_watch(watch), m_tell(tell)
    {
    }

    // An event begins: its steps are counted from 0.
    void beginEvent() { m_eventSteps = 0; }

    // libical's walks of a rule, each one step.
    icalrecur_iterator* iterator(const icalrecurrencetype& rule, const icaltimetype& start)
    {
        return inLibical([&] { return icalrecur_iterator_new(rule, start); });
    }
    bool startAt(icalrecur_iterator* it, const icaltimetype& at)
    {
        return inLibical([&] { return icalrecur_iterator_set_start(it, at) != 0; });
    }
    icaltimetype next(icalrecur_iterator* it)
    {
        return inLibical([&] { return icalrecur_iterator_next(it); });
    }
    // A step that does not call libical: a date of a series (RDATE, EXDATE).
    void step()
    {
        if (!m_partTold) {
            m_partTold = true;
            if (m_tell)
                m_tell(m_part, m_event);
        }
        ++m_eventSteps;
        if (++m_steps > m_fileLimit || m_eventSteps > m_limit)
            throw TooMuchWork{m_part};
        m_watch.steps = quint64(m_steps);
    }
    // The part being read, and the number of the event it is read for (in the file's order,
    // from 0), or -1 for the file itself.
    void setPart(const QString& part, int event = -1)
    {
        if (part == m_part && event == m_event)
            return;
        if (m_partTold && m_part != TheFile && m_tell)
            m_tell(TheFile, -1);
        m_part = part;
        m_event = event;
        m_partTold = false;
    }
    int event() const { return m_event; }
    // Before libical converts a time of this year in a zone of the file: the zone's changes
    // are counted as libical will list them, and a zone that changes the clock too often
    // raises Unreadable instead.
    void cover(icaltimezone* zone, int year);

private:
    template <typename F>
    auto inLibical(F call) -> decltype(call())
    {
        step();
        m_watch.inLibical = true;
        auto result = call();
        m_watch.inLibical = false;
        return result;
    }

    struct Counted {
        int until = std::numeric_limits<int>::min();   // the year the changes are counted to
        int tooOftenFrom = std::numeric_limits<int>::max();
    };
    const qint64 m_limit;
    const qint64 m_fileLimit;
    StepWatch& m_watch;
    const Tell& m_tell;
    qint64 m_steps = 0;
    qint64 m_eventSteps = 0;
    QString m_part;
    int m_event = -1;
    bool m_partTold = false;
    QHash<icaltimezone*, Counted> m_zones;
};

// A text of the file in composed form: a letter and its accent as one character, however
// the program that wrote the file kept them, so the data file's LIKE finds it.
QString text(const char* s)
{
    return s ? QString::fromUtf8(s).normalized(QString::NormalizationForm_C) : QString();
}

// Where a time value's wall clock belongs. A zone the file defines also carries the
// system's zone of the same name, if the system knows it, and the first wall-clock time
// the file's definition covers: before it the system's rules hold, where the file's
// definition would only stretch its earliest offset back.
struct Zone {
    enum Kind { Floating, Utc, Ical, Named } kind = Floating;
    icaltimezone* ical = nullptr;
    QTimeZone named;
    QDateTime icalFrom;
};

// The system's zone for a TZID: an IANA name, a Windows name, or an IANA name at the end
// of a longer id ("/mozilla.org/20050126_1/America/New_York").
QTimeZone systemZone(const QByteArray& id)
{
    const QByteArray tzid = id.trimmed();
    if (tzid.isEmpty())
        return {};
    if (QTimeZone::isTimeZoneIdAvailable(tzid))
        return QTimeZone(tzid);
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(tzid);
    if (!windows.isEmpty() && QTimeZone::isTimeZoneIdAvailable(windows))
        return QTimeZone(windows);
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1)) {
        const QByteArray tail = tzid.mid(slash + 1);
        if (tail.contains('/') && QTimeZone::isTimeZoneIdAvailable(tail))
            return QTimeZone(tail);
    }
    return {};
}

// The earliest onset (DTSTART, a wall clock, held as if in UTC) of the observances of a file's zone.
QDateTime firstOnset(icaltimezone* tz)
{
    QDateTime first;
    icalcomponent* vtimezone = icaltimezone_get_component(tz);
    if (!vtimezone)
        return first;
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!p)
            continue;
        const icaltimetype t = icalproperty_get_dtstart(p);
        if (icaltime_is_null_time(t))
            continue;
        const QDateTime onset(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc());
        if (onset.isValid() && (!first.isValid() || onset < first))
            first = onset;
    }
    return first;
}

Zone fileZone(icaltimezone* tz, const char* id)
{
    Zone z;
    z.kind = Zone::Ical;
    z.ical = tz;
    z.named = systemZone(QByteArray(id));
    if (!z.named.isValid())
        z.named = systemZone(QByteArray(icaltimezone_get_location(tz)));
    if (z.named.isValid())
        z.icalFrom = firstOnset(tz);
    return z;
}

// The zone of a DATE-TIME property: UTC, the file's VTIMEZONE (as libical resolved it),
// a zone of the system's database or a Windows zone name, else the wall clock as it stands.
Zone zoneOf(icalproperty* prop, const icaltimetype& value)
{
    Zone z;
    if (icaltime_is_utc(value)) {
        z.kind = Zone::Utc;
        return z;
    }
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (!param)
        return z;
    const char* id = icalparameter_get_tzid(param);
    if (value.zone && value.zone != icaltimezone_get_utc_timezone())
        return fileZone(const_cast<icaltimezone*>(value.zone), id);
    if (value.zone) {
        z.kind = Zone::Utc;
        return z;
    }
    if (!id)
        return z;
    // A zone the file defines, looked up from the property's event outwards.
    for (icalcomponent* c = icalproperty_get_parent(prop); c; c = icalcomponent_get_parent(c)) {
        if (icaltimezone* tz = icalcomponent_get_timezone(c, id))
            return fileZone(tz, id);
    }
    const QTimeZone named = systemZone(QByteArray(id));
    if (named.isValid()) {
        z.kind = Zone::Named;
        z.named = named;
    }
    return z;
}

QDate dateOf(const icaltimetype& t)
{
    return QDate(t.year, t.month, t.day);
}

// A wall clock as a count of seconds, the clock as it is written (counted as if in UTC).
qint64 wallSeconds(const QDate& d, const QTime& clock)
{
    return QDateTime(d, clock, QTimeZone::utc()).toSecsSinceEpoch();
}

// The offset from UTC, in seconds, that a zone has at a moment (seconds since the epoch):
// the file's definition, the system's rules of its name before the first time the file's
// definition covers, and the machine's own clock for a time without a zone. `wall`, the wall
// clock to be read (held as if in UTC), picks the definition and the years to count.
class Offsets {
public:
    Offsets(Work& work, const Zone& zone, const QDateTime& wall) : m_zone(zone)
    {
        if (zone.kind == Zone::Ical && zone.icalFrom.isValid() && wall < zone.icalFrom)
            m_useNamed = true;
        else if (zone.kind == Zone::Ical)
            work.cover(zone.ical, wall.date().year());
    }
    qint64 at(qint64 moment) const
    {
        switch (m_zone.kind) {
        case Zone::Utc:
            return 0;
        case Zone::Ical:
            if (!m_useNamed) {
                icaltimetype t = icaltime_from_timet_with_zone(time_t(moment), 0, icaltimezone_get_utc_timezone());
                int daylight = 0;
                return icaltimezone_get_utc_offset_of_utc_time(m_zone.ical, &t, &daylight);
            }
            [[fallthrough]];
        case Zone::Named:
            return m_zone.named.offsetFromUtc(QDateTime::fromSecsSinceEpoch(moment, QTimeZone::utc()));
        case Zone::Floating:
            break;
        }
        return QDateTime::fromSecsSinceEpoch(moment).offsetFromUtc();
    }

private:
    const Zone& m_zone;
    bool m_useNamed = false;
};

// The moment a wall clock of a zone stands for, as RFC 5545 reads it (see WallClockMoment).
// The same on any machine: only a time without a zone depends on the machine's clock.
qint64 momentOf(qint64 wall, const Offsets& offsets)
{
    return WallClockMoment(wall, [&](qint64 moment) { return offsets.at(moment); });
}

// A value in local time: a date at 00:00 of the machine's clock, a time moved from its zone.
QDateTime localTime(Work& work, const icaltimetype& t, const Zone& z)
{
    const QDate d = dateOf(t);
    const QTime clock = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second);
    const Zone floating;
    const Zone& zone = t.is_date ? floating : z;
    const Offsets offsets(work, zone, QDateTime(d, clock, QTimeZone::utc()));
    return QDateTime::fromSecsSinceEpoch(momentOf(wallSeconds(d, clock), offsets));
}

// Whether two time values' zones are one: a clock written in the one is a clock of the other.
// A zone is known by its definition or by its name (libical attaches its own definition to
// some properties' values and not to others of the same TZID).
bool sameZone(const Zone& a, const Zone& b)
{
    if (a.kind == Zone::Floating || a.kind == Zone::Utc || b.kind == Zone::Floating || b.kind == Zone::Utc)
        return a.kind == b.kind;
    if (a.kind == Zone::Ical && b.kind == Zone::Ical && a.ical == b.ical)
        return true;
    return a.named.isValid() && a.named == b.named;
}

// The wall clock (seconds, held as if in UTC) of a time value on the clock of a series' zone:
// the clock as it is written where the value is written in that zone, a clock the zone skips
// as written (not as it is read, moved on by the gap), else the clock the series' zone shows
// at the moment the value stands for.
qint64 seriesWall(Work& work, const icaltimetype& value, const Zone& zone, const Zone& series)
{
    const qint64 written = wallSeconds(dateOf(value), value.is_date ? QTime(0, 0) : QTime(value.hour, value.minute, value.second));
    if (value.is_date || sameZone(zone, series))
        return written;
    const qint64 moment = localTime(work, value, zone).toSecsSinceEpoch();
    const Offsets offsets(work, series, QDateTime::fromSecsSinceEpoch(moment, QTimeZone::utc()));
    return moment + offsets.at(moment);
}

// The RECURRENCE-ID form that names an occurrence starting at this local time: a date, a
// time without a zone as it stands, any other time in UTC.
QString occurrenceId(const QDateTime& start, bool dateOnly, bool floating)
{
    if (dateOnly)
        return start.date().toString(QStringLiteral("yyyyMMdd"));
    if (floating)
        return start.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    return start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// A property's time value with its zone, or false when the event has none.
bool timeProperty(icalcomponent* event, icalproperty_kind kind, icaltimetype& value, Zone& zone)
{
    icalproperty* prop = icalcomponent_get_first_property(event, kind);
    if (!prop)
        return false;
    switch (kind) {
    case ICAL_DTSTART_PROPERTY:
        value = icalcomponent_get_dtstart(event);
        break;
    case ICAL_RECURRENCEID_PROPERTY:
        value = icalcomponent_get_recurrenceid(event);
        break;
    default:
        value = icalcomponent_get_dtend(event);
        break;
    }
    if (icaltime_is_null_time(value) || !icaltime_is_valid_time(value) || !dateOf(value).isValid())
        return false;
    zone = zoneOf(prop, value);
    return true;
}

// One event as read, before any repetition.
struct Event {
    icalcomponent* component = nullptr;
    int number = -1;        // its place among the file's events, from 0
    QString uid;
    QString id;             // the UID, or for an event without one what contentId() makes
    QDateTime start;
    bool dateOnly = false;
    icaltimetype startValue{};
    Zone zone;
    // The length: whole days for a date-only event, seconds otherwise.
    qint64 length = 0;
    CalendarItem item;
    QString recurrenceId;   // empty for a master or a single event
    bool endGiven = true;   // it has an end or a length of its own
    QDateTime ridStart;     // the start of the occurrence it replaces, in local time
    icaltimetype ridValue{};   // its RECURRENCE-ID as written, and the zone it is written in
    Zone ridZone;
    int sequence = 0;       // its SEQUENCE, the revision of the event it is
    bool laterToo = false;  // its RECURRENCE-ID has RANGE=THISANDFUTURE
};

const Unreadable EndsBeforeItStarts{QStringLiteral("has an event that ends before it starts."),
                                    QStringLiteral("it ends before it starts")};

// The properties that say when an event happens, besides its start, and how an event
// whose value of one of them cannot be read is told.
const struct {
    const char* property;
    const char* fault;
    const char* skipped;
} WhenProperties[] = {
    {"DTEND", "whose end", "its end"},
    {"DURATION", "whose length", "its length"},
    {"RRULE", "whose repetition", "its repetition"},
    {"RDATE", "one of whose dates", "one of its dates"},
    {"EXDATE", "one of whose exceptions", "one of its exceptions"},
    {"RECURRENCE-ID", "whose replaced occurrence", "the occurrence it replaces"},
};

Unreadable cannotBeRead(const char* property)
{
    for (const auto& w : WhenProperties)
        if (qstrcmp(w.property, property) == 0)
            return {QStringLiteral("has an event %1 cannot be read.").arg(QLatin1String(w.fault)),
                    QStringLiteral("%1 cannot be read").arg(QLatin1String(w.skipped))};
    return {};
}

qint64 lengthOf(Work& work, icalcomponent* event, const QDateTime& start, bool dateOnly)
{
    if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        icaltimetype endValue;
        Zone endZone;
        if (!timeProperty(event, ICAL_DTEND_PROPERTY, endValue, endZone))
            throw cannotBeRead("DTEND");
        const QDateTime end = localTime(work, endValue, endZone);
        if (dateOnly ? end.date() < start.date() : end < start)
            throw EndsBeforeItStarts;
        return dateOnly ? qMax<qint64>(1, start.date().daysTo(end.date())) : start.secsTo(end);
    }
    if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(d);
        if (icaldurationtype_is_bad_duration(duration))
            throw cannotBeRead("DURATION");
        const qint64 seconds = icaldurationtype_as_int(duration);
        if (seconds < 0)
            throw EndsBeforeItStarts;
        return dateOnly ? qMax<qint64>(1, seconds / 86400) : seconds;
    }
    // No end: a date-only event takes its day, a timed one is a moment.
    return dateOnly ? 1 : 0;
}

// libical takes a property whose value it cannot parse out of the event and leaves in its
// place an X-LIC-ERROR that names it. An event that lost one of the properties that say
// when it happens cannot be read as the file means it.
void checkParsed(icalcomponent* event)
{
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const QString message = text(icalproperty_get_xlicerror(p));
        for (const auto& w : WhenProperties)
            if (message.contains(QStringLiteral(" in %1 property").arg(QLatin1String(w.property))))
                throw cannotBeRead(w.property);
    }
}

// A wall-clock time as it is written, to compare two times of one property.
QDateTime asWritten(const icaltimetype& t)
{
    return QDateTime(dateOf(t), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
}

// Every RDATE period of the event ends after it starts.
void checkPeriods(icalcomponent* event)
{
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icalperiodtype& period = rdate.period;
        if (!icaltime_is_null_time(rdate.time) || icaltime_is_null_time(period.start))
            continue;
        const bool backwards = !icaltime_is_null_time(period.end)
                                   ? asWritten(period.end) < asWritten(period.start)
                                   : !icaldurationtype_is_bad_duration(period.duration) && icaldurationtype_as_int(period.duration) < 0;
        if (backwards)
            throw Unreadable{QStringLiteral("has an event one of whose dates ends before it starts."),
                             QStringLiteral("one of its dates ends before it starts")};
    }
}

// The first VALARM due before the start: its minutes before the start, or 0.
int reminderMinutes(Work& work, icalcomponent* event, const QDateTime& start, qint64 lengthSeconds)
{
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        qint64 before = 0;
        if (!icaltime_is_null_time(t.time)) {
            before = localTime(work, t.time, zoneOf(trigger, t.time)).secsTo(start);
        } else {
            before = -qint64(icaldurationtype_as_int(t.duration));
            icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
                before -= lengthSeconds;
        }
        if (before >= 60)
            return int(qMin<qint64>(before / 60, 1000000));
    }
    return 0;
}

// The name of an event without a UID: the SHA-1 (in hex) of what the event is, its times,
// rules and exceptions (with their zones), title, place and description. The same event read
// again, from this file or a later copy of it, gets the same name; two events that differ in
// any of these never share one. The values are as libical writes them back, so the order of
// a rule's parts or the folding of a line makes no difference.
QString contentId(icalcomponent* event)
{
    static const icalproperty_kind kinds[] = {
        ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY,   ICAL_DURATION_PROPERTY, ICAL_RECURRENCEID_PROPERTY,
        ICAL_RRULE_PROPERTY,   ICAL_RDATE_PROPERTY,   ICAL_EXDATE_PROPERTY,   ICAL_SUMMARY_PROPERTY,
        ICAL_LOCATION_PROPERTY, ICAL_DESCRIPTION_PROPERTY};
    QStringList lines;
    for (const icalproperty_kind kind : kinds) {
        QStringList values;
        for (icalproperty* p = icalcomponent_get_first_property(event, kind); p;
             p = icalcomponent_get_next_property(event, kind)) {
            QString value = QString::fromLatin1(icalproperty_kind_to_string(kind));
            if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
                value += QStringLiteral(";TZID=") + text(icalparameter_get_tzid(tz));
            // A rule's interval wider than libical holds, which its value leaves out.
            if (kind == ICAL_RRULE_PROPERTY)
                if (const char* wide = icalproperty_get_parameter_as_string(p, WideInterval))
                    value += QStringLiteral(";INTERVAL=") + text(wide);
            values << value + QLatin1Char(':') + text(icalproperty_get_value_as_string(p));
        }
        // RDATE and EXDATE lines in any order are the same dates.
        values.sort();
        lines += values;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Raises Unreadable for an event without a readable start, end, length or dates, or in a
// zone that changes the clock too often. `cancelledByFile`: the file cancels what it gives
// (METHOD:CANCEL).
Event readEvent(Work& work, icalcomponent* component, bool cancelledByFile)
{
    Event e;
    e.component = component;
    e.uid = text(icalcomponent_get_uid(component)).trimmed();
    e.id = e.uid.isEmpty() ? contentId(component) : e.uid;
    e.item.Cancelled = cancelledByFile || icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
    e.endGiven = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)
        || icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
    const QString summary = text(icalcomponent_get_summary(component));
    // The cancellation of one occurrence may leave out its start, as calendar programs send
    // it: the occurrence it cancels starts at its RECURRENCE-ID.
    const bool startFromOccurrence = e.item.Cancelled && !icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY)
        && timeProperty(component, ICAL_RECURRENCEID_PROPERTY, e.startValue, e.zone);
    if (!startFromOccurrence && !timeProperty(component, ICAL_DTSTART_PROPERTY, e.startValue, e.zone))
        throw Unreadable{summary.isEmpty() ? QStringLiteral("has an event without a readable start.")
                                           : QStringLiteral("has an event without a readable start (\"%1\").").arg(summary),
                         QStringLiteral("its start cannot be read")};
    checkParsed(component);
    checkPeriods(component);
    e.dateOnly = e.startValue.is_date;
    e.start = localTime(work, e.startValue, e.zone);
    e.length = lengthOf(work, component, e.start, e.dateOnly);
    e.item.Subject = summary;
    e.item.Body = text(icalcomponent_get_description(component));
    e.item.Location = text(icalcomponent_get_location(component));
    e.item.Start = e.start;
    e.item.End = e.dateOnly ? e.start.addDays(e.length) : e.start.addSecs(e.length);
    const int minutes = reminderMinutes(work, component, e.start, e.dateOnly ? e.length * 86400 : e.length);
    e.item.ReminderSet = minutes > 0;
    e.item.ReminderMinutesBeforeStart = minutes;
    e.item.EntryId = e.id;
    e.item.SeriesId = e.id;
    e.sequence = qMax(0, icalcomponent_get_sequence(component));
    e.item.Sequence = e.sequence;
    icaltimetype& rid = e.ridValue;
    Zone& ridZone = e.ridZone;
    if (timeProperty(component, ICAL_RECURRENCEID_PROPERTY, rid, ridZone)) {
        e.ridStart = localTime(work, rid, ridZone);
        e.recurrenceId = occurrenceId(e.ridStart, rid.is_date, ridZone.kind == Zone::Floating);
        icalproperty* p = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
        icalparameter* range = icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER);
        e.laterToo = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        // Without a UID it overrides no series: its name holds its RECURRENCE-ID already.
        if (!e.uid.isEmpty()) {
            e.item.EntryId += e.recurrenceId;
            e.item.Instance = true;
            e.item.ThisAndFuture = e.laterToo;
        }
    }
    return e;
}

// Some programs fold a property with an empty line between its name and the rest
// ("DTSTART", "", " ;VALUE=DATE", " :20031225"). An empty line followed by a folded
// line is dropped, so the property reads as meant; no other line changes. The file's
// bytes are changed where they stand, never copied.
void dropBlankLinesInFolds(QByteArray& bytes)
{
    char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype kept = 0;
    for (qsizetype start = 0; start < size;) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? size : end + 1;
        const qsizetype length = end - start;
        const bool empty = (length == 1 && (data[start] == '\n' || data[start] == '\r'))
            || (length == 2 && data[start] == '\r' && data[start + 1] == '\n');
        const char next = end < size ? data[end] : '\0';
        if (!(empty && (next == ' ' || next == '\t'))) {
            if (kept != start)
                std::memmove(data + kept, data + start, size_t(length));
            kept += length;
        }
        start = end;
    }
    bytes.truncate(kept);
}

// The case-insensitive position of `what` (upper case) in `line`, or -1.
qsizetype findUpper(QByteArrayView line, QByteArrayView what)
{
    for (qsizetype i = 0; i + what.size() <= line.size(); ++i) {
        qsizetype k = 0;
        while (k < what.size() && std::toupper(static_cast<unsigned char>(line[i + k])) == what[k])
            ++k;
        if (k == what.size())
            return i;
    }
    return -1;
}

// Each event's RRULE whose INTERVAL is wider than libical holds is written with its interval
// in WideInterval and an INTERVAL of 1. A zone's rules are left as they are. The bytes are
// copied only where such a rule is found.
void keepWideIntervals(QByteArray& bytes)
{
    struct Wide {
        qsizetype line;      // where the RRULE line begins
        qsizetype digits;    // where its INTERVAL's digits begin
        qsizetype length;    // how many digits
        qint64 value;
    };
    QList<Wide> wide;
    int events = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line(bytes.constData() + start, end - start);
        if (findUpper(line.first(qMin<qsizetype>(line.size(), 12)), "BEGIN:VEVENT") == 0)
            ++events;
        else if (findUpper(line.first(qMin<qsizetype>(line.size(), 10)), "END:VEVENT") == 0)
            events = qMax(0, events - 1);
        else if (events > 0 && findUpper(line.first(qMin<qsizetype>(line.size(), 5)), "RRULE") == 0 && line.size() > 5
                 && (line[5] == ':' || line[5] == ';')) {
            const qsizetype at = findUpper(line, "INTERVAL=");
            if (at >= 0) {
                qsizetype k = at + 9;
                qint64 value = 0;
                while (k < line.size() && line[k] >= '0' && line[k] <= '9') {
                    value = qMin(WidestInterval, value * 10 + (line[k] - '0'));
                    ++k;
                }
                if (value > LibicalInterval)
                    wide << Wide{start, start + at + 9, k - at - 9, value};
            }
        }
        start = end;
    }
    if (wide.isEmpty())
        return;
    QByteArray out;
    out.reserve(bytes.size() + wide.size() * 40);
    qsizetype from = 0;
    for (const Wide& w : std::as_const(wide)) {
        out.append(bytes.constData() + from, w.line + 5 - from);
        out.append(';').append(WideInterval).append('=').append(QByteArray::number(w.value));
        out.append(bytes.constData() + w.line + 5, w.digits - w.line - 5).append('1');
        from = w.digits + w.length;
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    bytes = std::move(out);
}

// A rule's INTERVAL, however wide.
qint64 intervalOf(icalproperty* rrule, const icalrecurrencetype& rule)
{
    for (icalparameter* x = icalproperty_get_first_parameter(rrule, ICAL_X_PARAMETER); x;
         x = icalproperty_get_next_parameter(rrule, ICAL_X_PARAMETER))
        if (qstricmp(icalparameter_get_xname(x), WideInterval) == 0)
            return qBound<qint64>(1, QByteArray(icalparameter_get_xvalue(x)).toLongLong(), WidestInterval);
    return qMax<qint64>(1, rule.interval);
}

bool repeats(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
        || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
}

// An occurrence of a series within the window: its start and end in local time, its name
// (as its RECURRENCE-ID would name it), and the occurrence given with RANGE=THISANDFUTURE
// whose change it takes, if any (an index into the series' list of them).
struct Occurrence {
    QDateTime start;
    QDateTime end;
    QString id;
    int laterOf = -1;
};

// An occurrence given with RANGE=THISANDFUTURE: it changes that occurrence and every later
// one of its series alike, until a later such occurrence changes them again. Each later one
// moves as far as it moved and takes its length, texts and reminder.
struct LaterOccurrences {
    QDateTime from;        // the start of the occurrence it names
    const Event* event;    // the occurrence given
    qint64 shift = 0;      // how far it moved, in seconds (whole days for a date-only series), as time passed
    qint64 moved = 0;      // how far it moved on the series' wall clock, in seconds (MovedBy)
};

// The days of a wall clock, as a number that orders them: a rule's times are compared with
// the window by these before any is converted to local time.
int dayKey(int year, int month, int day)
{
    return (year * 16 + month) * 32 + day;
}
int dayKey(const QDate& d)
{
    return dayKey(d.year(), d.month(), d.day());
}
int dayKey(const icaltimetype& t)
{
    return dayKey(t.year, t.month, t.day);
}

// A rule part's values, up to its end mark.
template <size_t N>
QList<int> partValues(const short (&part)[N])
{
    QList<int> values;
    for (size_t i = 0; i < N && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values << part[i];
    return values;
}

// The parts of a rule that pick days (months, days of the month or of the year, weekdays),
// read so that they let through every day the rule could give: a weekday's number in its
// month or year (the second Tuesday), the weeks of the year and the choice among a period's
// times (BYSETPOS) are not looked at; days of the month and of the year given together let
// a day through that either names, and days of the year let any month through. A day they
// do not let through is one the rule never gives.
class DayParts {
public:
    explicit DayParts(const icalrecurrencetype& rule)
    {
        // A rule of another calendar's months and days is not read here.
        if (rule.rscale && *rule.rscale)
            return;
        for (const int m : partValues(rule.by_month))
            m_months |= 1u << icalrecurrencetype_month_month(short(m));
        for (const int d : partValues(rule.by_day)) {
            const int weekday = int(icalrecurrencetype_day_day_of_week(short(d)));   // 1 Sunday … 7 Saturday
            if (weekday >= 1 && weekday <= 7)
                m_weekdays |= 1u << (weekday == 1 ? 7 : weekday - 1);
        }
        m_monthDays = partValues(rule.by_month_day);
        m_yearDays = partValues(rule.by_year_day);
    }

    bool any() const { return m_months || m_weekdays || !m_monthDays.isEmpty() || !m_yearDays.isEmpty(); }

    bool lets(const QDate& d) const
    {
        if (m_months && m_yearDays.isEmpty() && !(m_months & (1u << d.month())))
            return false;
        if (m_weekdays && !(m_weekdays & (1u << d.dayOfWeek())))
            return false;
        const auto named = [](const QList<int>& values, int day, int last) {
            return std::any_of(values.cbegin(), values.cend(), [&](int v) { return v > 0 ? day == v : day == last + 1 + v; });
        };
        const bool ofMonth = !m_monthDays.isEmpty() && named(m_monthDays, d.day(), d.daysInMonth());
        const bool ofYear = !m_yearDays.isEmpty() && named(m_yearDays, d.dayOfYear(), d.daysInYear());
        if (!m_monthDays.isEmpty() && !m_yearDays.isEmpty())
            return ofMonth || ofYear;
        return (m_monthDays.isEmpty() || ofMonth) && (m_yearDays.isEmpty() || ofYear);
    }

    // No day of a whole cycle of the calendar (400 years, after which its weekdays and leap
    // years repeat) is let through: the rule gives no time at all. Each part alone lets some
    // day through, so only parts given together are looked at.
    bool never() const
    {
        const int given = (m_months != 0) + (m_weekdays != 0) + !m_monthDays.isEmpty() + !m_yearDays.isEmpty();
        if (given < 2)
            return false;
        const QDate first(2000, 1, 1);
        for (QDate d = first, end = first.addYears(400); d < end; d = d.addDays(1))
            if (lets(d))
                return false;
        return true;
    }

private:
    quint32 m_months = 0;     // bit n: month n
    quint32 m_weekdays = 0;   // bit n: Qt's weekday n, Monday 1 … Sunday 7
    QList<int> m_monthDays;
    QList<int> m_yearDays;
};

// A rule of months or years none of whose periods gives a time: each period the rule visits
// in a whole cycle of the calendar (400 years, after which its weekdays, leap years and the
// rule's INTERVAL repeat) is counted day by day, its months, days of the month and of the year
// and its weekdays read as RFC 5545 reads them (a weekday's number within the month, or within
// the year where a yearly rule names no month), the day DTSTART gives where the rule names
// none, and its positions (BYSETPOS) among the period's times. Each is read so that it lets
// through every day the rule could give: the weeks of the year are not looked at, days of the
// month and of the year given together let a day through that either names, and a monthly
// rule that names its months walks every such month. libical would look for such a rule's
// first time month by month until the year 20000, some seconds of a processor's time inside
// one call: the rule gives DTSTART alone, found by counting and the same on any machine. Each
// period counted is a step of the reading's.
bool periodsNeverGive(Work& work, const icalrecurrencetype& rule, const icaltimetype& dtstart, qint64 every)
{
    if ((rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE) || (rule.rscale && *rule.rscale)
        || rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
    quint32 months = 0;
    for (const int m : partValues(rule.by_month))
        months |= 1u << icalrecurrencetype_month_month(short(m));
    QList<int> monthDays = partValues(rule.by_month_day);
    const QList<int> yearDays = partValues(rule.by_year_day);
    QList<std::pair<int, int>> weekdays;   // (number, Qt's weekday); number 0 for every one
    for (const int d : partValues(rule.by_day)) {
        const int weekday = int(icalrecurrencetype_day_day_of_week(short(d)));
        if (weekday < 1 || weekday > 7)
            return false;
        weekdays.append({icalrecurrencetype_day_position(short(d)), weekday == 1 ? 7 : weekday - 1});
    }
    // The day (and for a yearly rule the month) that DTSTART gives where the rule names none.
    if (monthDays.isEmpty() && yearDays.isEmpty() && weekdays.isEmpty()) {
        monthDays << dtstart.day;
        if (yearly && !months)
            months = 1u << dtstart.month;
    }
    const QList<int> positions = partValues(rule.by_set_pos);
    qint64 timesADay = 1;
    for (const auto* part : {rule.by_hour, rule.by_minute, rule.by_second}) {
        qint64 n = 0;
        for (int i = 0; part[i] != ICAL_RECURRENCE_ARRAY_MAX && i < 61; ++i)
            ++n;
        timesADay *= qMax<qint64>(1, n);
    }
    const auto named = [](const QList<int>& values, int day, int last) {
        return std::any_of(values.cbegin(), values.cend(), [&](int v) { return v > 0 ? day == v : day == last + 1 + v; });
    };
    // The days of one period (the month or year of `first`) that the parts let through.
    const auto daysIn = [&](const QDate& first) {
        const QDate end = yearly ? first.addYears(1) : first.addMonths(1);
        qint64 days = 0;
        for (QDate d = first; d < end; d = d.addDays(1)) {
            if (months && !(months & (1u << d.month())) && (yearly || yearDays.isEmpty()))
                continue;
            const bool ofMonth = !monthDays.isEmpty() && named(monthDays, d.day(), d.daysInMonth());
            const bool ofYear = !yearDays.isEmpty() && named(yearDays, d.dayOfYear(), d.daysInYear());
            if (!monthDays.isEmpty() && !yearDays.isEmpty() ? !(ofMonth || ofYear)
                                                              : (!monthDays.isEmpty() && !ofMonth) || (!yearDays.isEmpty() && !ofYear))
                continue;
            if (!weekdays.isEmpty()) {
                // A weekday's number within its month, or within the year for a yearly rule
                // that names no month.
                const bool inYear = yearly && !months;
                const int at = inYear ? d.dayOfYear() : d.day();
                const int last = inYear ? d.daysInYear() : d.daysInMonth();
                const bool met = std::any_of(weekdays.cbegin(), weekdays.cend(), [&](const std::pair<int, int>& w) {
                    if (w.second != d.dayOfWeek())
                        return false;
                    return w.first == 0 || (w.first > 0 ? (at - 1) / 7 + 1 == w.first : -((last - at) / 7 + 1) == w.first);
                });
                if (!met)
                    continue;
            }
            ++days;
        }
        return days;
    };
    const auto gives = [&](qint64 days) {
        if (days == 0)
            return false;
        if (positions.isEmpty())
            return true;
        const qint64 times = days * timesADay;
        return std::any_of(positions.cbegin(), positions.cend(), [&](int p) { return p != 0 && qAbs(p) <= times; });
    };
    const QDate start(dtstart.year, dtstart.month, 1);
    if (!start.isValid())
        return false;
    // The periods the rule visits in one cycle: every month or year of it, INTERVAL apart (a
    // monthly rule that names its months every month).
    const qint64 cycle = yearly ? 400 : 4800;
    const qint64 apart = yearly || !months ? every : 1;
    const qint64 periods = cycle / std::gcd(cycle, apart % cycle == 0 ? cycle : apart % cycle);
    for (qint64 k = 0; k < periods; ++k) {
        work.step();
        const qint64 moved = (k * apart) % cycle;
        const QDate first = yearly ? QDate(start.year(), 1, 1).addYears(int(moved)) : start.addMonths(int(moved));
        if (gives(daysIn(first)))
            return false;
    }
    return true;
}

void Work::cover(icaltimezone* zone, int year)
{
    Counted& counted = m_zones[zone];
    if (year <= counted.until)
        return;
    const int until = qMin(qMax(year, QDate::currentDate().year()) + ZoneExtraYears, ZoneLastYear);
    const QString id = text(icaltimezone_get_tzid(zone));
    if (until >= counted.tooOftenFrom)
        throw zoneTooBusy(id);
    const QString reading = m_part;
    const int event = m_event;
    setPart(QStringLiteral("the time zone \"%1\"").arg(id), event);
    int changes = 0;
    const auto change = [&] {
        if (++changes > ZoneChangeLimit) {
            counted.tooOftenFrom = until;
            setPart(reading, event);
            throw zoneTooBusy(id);
        }
    };
    icalcomponent* vtimezone = icaltimezone_get_component(zone);
    for (icalcomponent* c = vtimezone ? icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT) : nullptr; c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!start)
            continue;
        const icaltimetype onset = icalproperty_get_dtstart(start);
        if (icaltime_is_null_time(onset))
            continue;
        change();
        // A rule that can never match changes the clock at its onset alone, as libical
        // would find only after walking it for centuries: it is taken out of the zone.
        QList<icalproperty*> never;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            if (const icalrecurrencetype rule = icalproperty_get_rrule(p);
                DayParts(rule).never() || periodsNeverGive(*this, rule, onset, qMax<qint64>(1, rule.interval)))
                never << p;
        for (icalproperty* p : std::as_const(never)) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY))
            change();
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            const Iterator it(iterator(rule, onset), icalrecur_iterator_free);
            while (it) {
                const icaltimetype next = this->next(it.get());
                if (icaltime_is_null_time(next) || next.year > until)
                    break;
                change();
            }
        }
    }
    counted.until = until;
    setPart(reading, event);
}

// A wall clock as a count of seconds, to measure the time between two of them as written.
qint64 wallSeconds(const icaltimetype& t)
{
    return wallSeconds(dateOf(t), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
}
qint64 wallSeconds(const QDate& d)
{
    return wallSeconds(d, QTime(0, 0));
}

// A time of the series moved on its wall clock, its zone kept.
icaltimetype movedBy(icaltimetype t, qint64 seconds)
{
    icaltime_adjust(&t, int(seconds / 86400), 0, 0, int(seconds % 86400));
    return t;
}

// The length of a rule's period in seconds (INTERVAL times its frequency), or 0 for a rule
// of months or years, whose periods differ.
qint64 periodSeconds(const icalrecurrencetype& rule, qint64 every)
{
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return every;
    case ICAL_MINUTELY_RECURRENCE:
        return every * 60;
    case ICAL_HOURLY_RECURRENCE:
        return every * 3600;
    case ICAL_DAILY_RECURRENCE:
        return every * 86400;
    case ICAL_WEEKLY_RECURRENCE:
        return every * 7 * 86400;
    default:
        return 0;
    }
}

// The rule gives one time in each of its periods, the period's first: it has no BYxxx part
// (libical takes the time, the weekday, from DTSTART) and its periods are of equal length.
bool onePerPeriod(const icalrecurrencetype& rule)
{
    const auto none = [](const auto& part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    return periodSeconds(rule, 1) > 0 && !(rule.rscale && *rule.rscale) && none(rule.by_second) && none(rule.by_minute)
        && none(rule.by_hour) && none(rule.by_day) && none(rule.by_month_day) && none(rule.by_year_day)
        && none(rule.by_week_no) && none(rule.by_month) && none(rule.by_set_pos);
}

// The start of one of the rule's periods, counted from DTSTART on its wall clock, that lies
// at least a day before `day` and less than a period and a day before it, and how many
// periods it lies after DTSTART: the rule walked from there gives the times DTSTART's walk
// gives from `day` on. DTSTART itself where `day` is less than a day after it. (libical
// started at a time its parts do not give may pass over the first time of that day.)
std::pair<icaltimetype, qint64> periodBefore(const icaltimetype& dtstart, qint64 period, const QDate& day)
{
    const qint64 span = wallSeconds(day.addDays(-1)) - wallSeconds(dtstart);
    if (span <= 0 || (dtstart.is_date && period % 86400 != 0))
        return {dtstart, 0};
    const qint64 periods = span / period;
    return {movedBy(dtstart, periods * period), periods};
}

// Where libical's walk of a rule ends: the start of `day` on the series' wall clock, or the
// rule's own UNTIL (as a wall clock of the series) where that comes first. A rule that gives
// nothing more (one that matches rarely) is then walked no further than `day`.
icaltimetype walkEnd(const icaltimetype& start, const icaltimetype& ownUntil, const QDate& day)
{
    icaltimetype end = icaltime_null_time();
    end.year = day.year();
    end.month = day.month();
    end.day = day.day();
    end.is_date = start.is_date;
    if (icaltime_is_null_time(ownUntil))
        return end;
    return icaltime_compare(ownUntil, end) < 0 ? ownUntil : end;
}

// A time as libical walks a rule: the wall clock as it is written, without a zone, so that
// libical steps the clock of the series' zone as RFC 5545 steps it (a daily 1:30 is 1:30
// after the clocks change too, and an hourly rule keeps its minutes on the wall clock) and
// never moves a time the clock skips on to the times after it. Each time it gives is then
// read in the series' zone.
icaltimetype asWallClock(icaltimetype t)
{
    t.zone = nullptr;
    t.is_daylight = 0;
    return t;
}

// A rule's UNTIL as a wall clock of the series, and the moment it names where it is given in
// UTC (a series in a zone, as RFC 5545 wants it): the latest wall clock that can stand for a
// moment up to UNTIL (around a clock put back, the clock before the change), each time then
// compared with the moment itself. An UNTIL days after `walked`, where the walk ends in any
// case, is not converted (in a zone the reading has not counted so far).
std::pair<icaltimetype, std::optional<QDateTime>> untilOf(Work& work, const Event& e, const icaltimetype& until,
                                                          const QDate& walked)
{
    if (icaltime_is_null_time(until) || until.is_date || !icaltime_is_utc(until) || e.zone.kind == Zone::Utc)
        return {asWallClock(until), std::nullopt};
    if (dateOf(until) > walked.addDays(2))
        return {icaltime_null_time(), std::nullopt};
    const QDateTime moment(dateOf(until), QTime(until.hour, until.minute, until.second), QTimeZone::utc());
    const Offsets offsets(work, e.zone, moment);
    const qint64 secs = moment.toSecsSinceEpoch();
    const QDateTime wall = moment.addSecs(qMax(offsets.at(secs), offsets.at(secs - 86400)));
    icaltimetype t = icaltime_null_time();
    t.year = wall.date().year();
    t.month = wall.date().month();
    t.day = wall.date().day();
    t.hour = wall.time().hour();
    t.minute = wall.time().minute();
    t.second = wall.time().second();
    return {t, moment};
}

// How many of a rule's COUNT DTSTART takes beside the times the rule gives from it on, the
// first of which is `firstGiven`: DTSTART always counts as the first of COUNT (RFC 5545
// 3.8.5.3), so that where the rule does not give DTSTART itself, one time fewer follows it.
// (libical counts the times the rule gives alone, as the positions' walk picks them.)
int countTakenByStart(const icaltimetype& firstGiven, const icaltimetype& dtstart)
{
    return icaltime_compare(firstGiven, dtstart) == 0 ? 0 : 1;
}

// A rule with BYSETPOS, which libical applies to the days of a month or a year only: of a
// rule of weeks or shorter it would give every time of the period, and of months or years
// with several times a day it would pick among the days, not the times.
bool picksByPosition(const icalrecurrencetype& rule)
{
    if (rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX || (rule.rscale && *rule.rscale))
        return false;
    if (rule.freq < ICAL_MONTHLY_RECURRENCE)
        return true;
    // Of months or years, where a day has several times (and the weeks of the year, which
    // libical counts from DTSTART, are not named).
    const auto several = [](const auto& part) { return part[0] != ICAL_RECURRENCE_ARRAY_MAX && part[1] != ICAL_RECURRENCE_ARRAY_MAX; };
    return rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX
        && (several(rule.by_hour) || several(rule.by_minute) || several(rule.by_second));
}

// A rule with BYSETPOS as the reading walks it (see picksByPosition): libical walks the rule
// without its positions (and without COUNT, which counts the times picked) from the start of
// a period, and the reading picks the times of each period by their positions (RFC 5545
// 3.3.10: the n-th of the period's times, the n-th from its end where n is negative).
struct ByPosition {
    icalrecurrencetype rule;   // without BYSETPOS and COUNT, the parts DTSTART gave filled in
    icaltimetype origin;       // the start of DTSTART's period (a week from its WKST)
    qint64 unit;               // a period's length in seconds, INTERVAL aside; 0 for months and years
    QList<int> positions;

    // The number of the period a time of the rule lies in, counted from the origin's.
    qint64 periodOf(const icaltimetype& t) const;
    icaltimetype periodBefore(qint64 every, const QDate& day) const;
};

ByPosition byPosition(icalrecurrencetype rule, const icaltimetype& dtstart)
{
    ByPosition b;
    b.positions = partValues(rule.by_set_pos);
    rule.by_set_pos[0] = ICAL_RECURRENCE_ARRAY_MAX;
    rule.count = 0;
    const auto fill = [](auto& part, int value) {
        if (part[0] == ICAL_RECURRENCE_ARRAY_MAX) {
            part[0] = short(value);
            part[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
    };
    icaltimetype origin = dtstart;
    if (!dtstart.is_date) {
        // The parts of the time below the period, which libical takes from DTSTART where the
        // rule gives none, given so, and the walk started at the period's first second.
        if (rule.freq >= ICAL_MINUTELY_RECURRENCE) {
            fill(rule.by_second, dtstart.second);
            origin.second = 0;
        }
        if (rule.freq >= ICAL_HOURLY_RECURRENCE) {
            fill(rule.by_minute, dtstart.minute);
            origin.minute = 0;
        }
        if (rule.freq >= ICAL_DAILY_RECURRENCE) {
            fill(rule.by_hour, dtstart.hour);
            origin.hour = 0;
        }
    }
    const auto none = [](const auto& part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    if (rule.freq >= ICAL_MONTHLY_RECURRENCE) {
        // The day (and of a yearly rule the month) that libical takes from DTSTART where the
        // rule names none, and the walk started on the first of the month or the year.
        const bool days = !none(rule.by_day) || !none(rule.by_month_day) || !none(rule.by_year_day);
        if (rule.freq == ICAL_YEARLY_RECURRENCE && none(rule.by_year_day) && (!days || !none(rule.by_month_day)))
            fill(rule.by_month, dtstart.month);
        if (!days)
            fill(rule.by_month_day, dtstart.day);
        origin.day = 1;
        if (rule.freq == ICAL_YEARLY_RECURRENCE)
            origin.month = 1;
    }
    if (rule.freq == ICAL_WEEKLY_RECURRENCE) {
        fill(rule.by_day, int(icaltime_day_of_week(dtstart)));
        const int weekStart = rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY
                                  ? int(rule.week_start)
                                  : int(ICAL_MONDAY_WEEKDAY);
        QDate day = dateOf(dtstart);
        while (day.dayOfWeek() % 7 + 1 != weekStart)
            day = day.addDays(-1);
        origin.year = day.year();
        origin.month = day.month();
        origin.day = day.day();
    }
    b.rule = rule;
    b.origin = origin;
    b.unit = periodSeconds(rule, 1);
    return b;
}

qint64 ByPosition::periodOf(const icaltimetype& t) const
{
    if (rule.freq == ICAL_YEARLY_RECURRENCE)
        return t.year - origin.year;
    if (rule.freq == ICAL_MONTHLY_RECURRENCE)
        return qint64(t.year - origin.year) * 12 + t.month - origin.month;
    const qint64 d = wallSeconds(t) - wallSeconds(origin);
    return d >= 0 ? d / unit : -((-d + unit - 1) / unit);
}

// The start of the rule's period (`every` periods apart from its origin) that begins at least
// a day before `day` and less than a period and a day before it, or the origin itself.
icaltimetype ByPosition::periodBefore(qint64 every, const QDate& day) const
{
    if (unit > 0)
        return calendarreader::periodBefore(origin, unit * every, day).first;
    icaltimetype before = origin;
    const QDate d = day.addDays(-1);
    before.year = d.year();
    before.month = d.month();
    before.day = 1;
    const qint64 passed = periodOf(before);
    if (passed <= 0)
        return origin;
    const qint64 moved = passed / every * every;
    icaltimetype start = origin;
    if (rule.freq == ICAL_YEARLY_RECURRENCE) {
        start.year = int(origin.year + moved);
    } else {
        const qint64 month = qint64(origin.year) * 12 + origin.month - 1 + moved;
        start.year = int(month / 12);
        start.month = int(month % 12) + 1;
    }
    return start;
}

// The occurrences of a repeating event within [from, until) in local time, the first
// (DTSTART) included, less its exceptions and the occurrences the file overrides (where
// `exceptions` is false, with them). Each lasts as long as the event, but an RDATE period
// from its own start to its own end, and one that an occurrence given with
// RANGE=THISANDFUTURE changes as that occurrence says (`later`, in the order of their
// starts).
//
// Only what can reach the window is converted: a time of the series (a wall clock in the
// series' zone) can when its day lies from the event's length and two days before the
// window's first day (a zone's offset moves a wall clock by at most a day either way) to two
// days after its end, each widened by the farthest move of a later occurrence. Each rule is
// walked only from where it can reach the window, and ends there (libical's UNTIL set to two
// days after it), so that no walk of libical's runs on past the window looking for a time:
// - a rule of days or longer without COUNT from the window's start (libical's iterator
//   started there keeps the rule's weeks, months and years as DTSTART counts them);
// - a rule of hours, minutes or seconds without COUNT from the start of a period of it
//   (counted from DTSTART on its wall clock) just before each run of days its parts can
//   give, each walk ending after that run: days its parts never give are not walked;
// - a rule with COUNT, whose times are numbered from DTSTART (the first of them, whether
//   the rule gives it or not), from a period's start before the window with the periods
//   passed taken from COUNT, where each period gives one time (no BYxxx part, of days or
//   weeks or shorter), else from DTSTART;
// - a rule whose parts no day of the calendar ever meets (the 31st of February) gives nothing.
QList<Occurrence> occurrences(Work& work, const Event& e, const QDate& from, const QDate& until,
                              const QSet<QString>& overridden, const QList<LaterOccurrences>& later = {},
                              bool exceptions = true)
{
    const bool floating = e.zone.kind == Zone::Floating;
    const icaltimetype wallStart = asWallClock(e.startValue);
    qint64 moveDays = 0;
    for (const LaterOccurrences& l : later)
        moveDays = qMax(moveDays, (qAbs(l.shift) + (e.dateOnly ? 0 : 86399)) / (e.dateOnly ? 1 : 86400));
    moveDays = qMin<qint64>(moveDays, 1000000);
    const qint64 lengthDays = e.dateOnly ? e.length : (e.length + 86399) / 86400;
    const QDate reachFrom = from.addDays(-qMin<qint64>(lengthDays, 1000000) - 2 - moveDays);
    const QDate reachUntil = until.addDays(2 + moveDays);
    const int firstDay = dayKey(reachFrom);
    const int lastDay = dayKey(reachUntil);
    const auto reaches = [&](const icaltimetype& t) { return dayKey(t) >= firstDay && dayKey(t) <= lastDay; };

    QSet<QString> excluded = exceptions ? overridden : QSet<QString>();
    for (icalproperty* p = exceptions ? icalcomponent_get_first_property(e.component, ICAL_EXDATE_PROPERTY) : nullptr; p;
         p = icalcomponent_get_next_property(e.component, ICAL_EXDATE_PROPERTY)) {
        work.step();
        const icaltimetype x = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(x) || !reaches(x))
            continue;
        // A date-only exception removes the occurrence of that day. An exception is named as
        // the series names its occurrences: a series without a zone by its wall clock (an
        // exception in UTC by the clock it gives, as calendar programs write them for such
        // a series; one in a zone by the local time it is), any other series in UTC.
        const Zone z = zoneOf(p, x);
        if (x.is_date)
            excluded.insert(dateOf(x).toString(QStringLiteral("yyyyMMdd")));
        else if (floating && z.kind == Zone::Utc)
            excluded.insert(occurrenceId(localTime(work, x, Zone{}), e.dateOnly, true));
        else
            excluded.insert(occurrenceId(localTime(work, x, z), e.dateOnly, floating));
    }
    const QDateTime windowStart(from, QTime(0, 0));
    const QDateTime windowEnd(until, QTime(0, 0));
    QList<Occurrence> found;
    QSet<QString> seen;
    // Each occurrence with the wall clock the series gives it (`wall`, as libical walks the rule:
    // a clock the zone skips as written).
    auto add = [&](const QDateTime& start, qint64 wall, std::optional<QDateTime> ownEnd = std::nullopt) {
        const QString id = occurrenceId(start, e.dateOnly, floating);
        if (excluded.contains(id) || excluded.contains(start.date().toString(QStringLiteral("yyyyMMdd"))) || seen.contains(id))
            return;
        Occurrence o{start, ownEnd ? qMax(start, *ownEnd) : e.dateOnly ? start.addDays(e.length) : start.addSecs(e.length), id};
        // The last occurrence given with RANGE=THISANDFUTURE at or before this one changes it.
        for (qsizetype i = later.size() - 1; i >= 0; --i) {
            if (later[i].from > start)
                continue;
            const Event& by = *later[i].event;
            o.laterOf = int(i);
            if (e.dateOnly) {
                o.start = start.addDays(later[i].shift / 86400);
            } else {
                // By the days and time it moved on the series' wall clock.
                const Offsets offsets(work, e.zone, QDateTime(start.date(), start.time(), QTimeZone::utc()));
                o.start = MovedAsChanged(wall, later[i].moved, [&](qint64 moment) { return offsets.at(moment); });
            }
            const qint64 length = by.endGiven && by.dateOnly == e.dateOnly ? by.length : e.length;
            o.end = e.dateOnly ? o.start.addDays(length) : o.start.addSecs(length);
            break;
        }
        if (o.end < windowStart || o.start >= windowEnd)
            return;
        seen.insert(id);
        found << o;
    };
    add(e.start, wallSeconds(wallStart));
    // Walks one of libical's iterators on, handing on each time that can reach the window,
    // until the rule ends or has passed the window.
    // (`last`: the moment the rule's UNTIL names, where it names one.)
    const auto walk = [&](icalrecur_iterator* it, const std::optional<QDateTime>& last) {
        for (;;) {
            const icaltimetype next = work.next(it);
            if (icaltime_is_null_time(next) || dayKey(next) > lastDay)
                return;
            if (!reaches(next))
                continue;
            const QDateTime start = localTime(work, next, e.zone);
            if (start >= windowEnd.addDays(moveDays) || (last && start > *last))
                return;
            add(start, wallSeconds(next));
        }
    };
    const auto walkFrom = [&](const icalrecurrencetype& rule, const icaltimetype& start, const std::optional<QDateTime>& last) {
        const Iterator it(work.iterator(rule, start), icalrecur_iterator_free);
        if (it)
            walk(it.get(), last);
    };
    // Each run of days a rule's parts let through within the reach, handed on as its first and
    // last day.
    const auto eachRun = [&](const DayParts& days, const QDate& firstDay, const std::function<void(const QDate&, const QDate&)>& run) {
        QDate day = qMax(reachFrom, firstDay);
        while (day <= reachUntil) {
            work.step();
            if (days.any() && !days.lets(day)) {
                day = day.addDays(1);
                continue;
            }
            QDate runEnd = day;
            while (runEnd < reachUntil && (!days.any() || days.lets(runEnd.addDays(1)))) {
                work.step();
                runEnd = runEnd.addDays(1);
            }
            run(day, runEnd);
            day = runEnd.addDays(1);
        }
    };
    // Walks a rule with BYSETPOS from `start`, a period's start, to the end of the period in
    // which `endDay` begins, picking each period's times by their positions. `counted` counts
    // the times picked from DTSTART on, and DTSTART where it is none of them, for a rule with
    // COUNT (walked from DTSTART's period);
    // false once the rule has ended or passed the window.
    const auto walkPositions = [&](const ByPosition& b, qint64 count, const icaltimetype& ownUntil,
                                   const std::optional<QDateTime>& last, const icaltimetype& start, QDate endDay,
                                   qint64& counted) {
        if (!icaltime_is_null_time(ownUntil))
            endDay = qMin(endDay, dateOf(ownUntil).addDays(1));
        icalrecurrencetype rule = b.rule;
        // libical walks on until the period the walk ends in is whole.
        rule.until = walkEnd(b.origin, icaltime_null_time(),
                             rule.freq == ICAL_YEARLY_RECURRENCE    ? QDate(endDay.year() + 1, 1, 2)
                             : rule.freq == ICAL_MONTHLY_RECURRENCE ? QDate(endDay.year(), endDay.month(), 1).addMonths(1).addDays(1)
                                                                    : endDay.addDays(8));
        const Iterator it(work.iterator(rule, start), icalrecur_iterator_free);
        if (!it)
            return true;
        const auto periodOf = [&](const icaltimetype& t) { return b.periodOf(t); };
        const qint64 endPeriod = periodOf(walkEnd(b.origin, icaltime_null_time(), endDay));
        QList<icaltimetype> set;
        // The times of one period picked by their positions, handed on in order.
        const auto pick = [&]() {
            std::sort(set.begin(), set.end(), [](const icaltimetype& a, const icaltimetype& c) { return icaltime_compare(a, c) < 0; });
            QList<qsizetype> picked;
            for (const int position : std::as_const(b.positions)) {
                const qsizetype at = position > 0 ? position - 1 : set.size() + position;
                if (at >= 0 && at < set.size() && !picked.contains(at))
                    picked << at;
            }
            std::sort(picked.begin(), picked.end());
            for (const qsizetype n : std::as_const(picked)) {
                const icaltimetype& t = set.at(n);
                if (icaltime_compare(t, wallStart) < 0)
                    continue;
                if (count > 0) {
                    if (counted == 0)
                        counted = countTakenByStart(t, wallStart);
                    if (++counted > count)
                        return false;
                }
                if (!icaltime_is_null_time(ownUntil) && icaltime_compare(t, ownUntil) > 0)
                    return false;
                if (dayKey(t) > lastDay)
                    return false;
                if (!reaches(t))
                    continue;
                const QDateTime at = localTime(work, t, e.zone);
                if (at >= windowEnd.addDays(moveDays) || (last && at > *last))
                    return false;
                add(at, wallSeconds(t));
            }
            set.clear();
            return true;
        };
        qint64 current = 0;
        for (;;) {
            const icaltimetype next = work.next(it.get());
            const bool ended = icaltime_is_null_time(next);
            const qint64 period = ended ? 0 : periodOf(next);
            if (!set.isEmpty() && (ended || period != current)) {
                if (!pick())
                    return false;
                if (current >= endPeriod)
                    return true;
            }
            if (ended)
                return count <= 0;
            current = period;
            set << next;
        }
    };
    for (icalproperty* p = icalcomponent_get_first_property(e.component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.component, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_NO_RECURRENCE)
            continue;
        const DayParts days(rule);
        work.step();
        const qint64 every = intervalOf(p, rule);
        if (days.never() || periodsNeverGive(work, rule, wallStart, every))
            continue;
        const auto [ownUntil, last] = untilOf(work, e, rule.until, reachUntil.addDays(1));
        rule.until = walkEnd(wallStart, ownUntil, reachUntil.addDays(1));
        const qint64 period = periodSeconds(rule, every);
        if (every <= LibicalInterval && picksByPosition(rule)) {
            const ByPosition b = byPosition(rule, wallStart);
            qint64 counted = 0;
            if (rule.count > 0)
                walkPositions(b, rule.count, ownUntil, last, b.origin, reachUntil.addDays(1), counted);
            else if (rule.freq >= ICAL_DAILY_RECURRENCE)
                walkPositions(b, 0, ownUntil, last, b.periodBefore(every, reachFrom), reachUntil.addDays(1), counted);
            else
                eachRun(days, dateOf(wallStart), [&](const QDate& day, const QDate& runEnd) {
                    walkPositions(b, 0, ownUntil, last, b.periodBefore(every, day), runEnd.addDays(1), counted);
                });
        } else if (every > LibicalInterval) {
            // An interval wider than libical holds, of a rule of one time a period: DTSTART
            // and each period after it on the wall clock, from a period before the window.
            if (!onePerPeriod(rule))
                throw cannotBeRead("RRULE");
            const qint64 reach = wallSeconds(reachUntil) - wallSeconds(wallStart);
            for (qint64 n = periodBefore(wallStart, period, reachFrom).second; rule.count <= 0 || n < rule.count; ++n) {
                work.step();
                if (n * period > reach)
                    break;
                const icaltimetype next = movedBy(wallStart, n * period);
                if (!icaltime_is_null_time(ownUntil) && icaltime_compare(next, ownUntil) > 0)
                    break;
                if (!reaches(next))
                    continue;
                const QDateTime start = localTime(work, next, e.zone);
                if (start >= windowEnd.addDays(moveDays) || (last && start > *last))
                    break;
                add(start, wallSeconds(next));
            }
        } else if (rule.count > 0) {
            if (onePerPeriod(rule)) {
                const auto [start, passed] = periodBefore(wallStart, period, reachFrom);
                if (passed >= rule.count)
                    continue;
                rule.count -= int(passed);
                walkFrom(rule, start, last);
            } else {
                const Iterator first(work.iterator(rule, wallStart), icalrecur_iterator_free);
                if (!first)
                    continue;
                const icaltimetype given = work.next(first.get());
                if (icaltime_is_null_time(given))
                    continue;
                rule.count -= countTakenByStart(given, wallStart);
                if (rule.count > 0)
                    walkFrom(rule, wallStart, last);
            }
        } else if (rule.freq >= ICAL_DAILY_RECURRENCE) {
            Iterator it(work.iterator(rule, wallStart), icalrecur_iterator_free);
            if (it && firstDay > dayKey(wallStart)) {
                icaltimetype at = wallStart;
                at.year = reachFrom.year();
                at.month = reachFrom.month();
                at.day = reachFrom.day();
                at.hour = at.minute = at.second = 0;
                // Where libical cannot start there, the rule is walked from DTSTART.
                if (!work.startAt(it.get(), at))
                    it.reset(work.iterator(rule, wallStart));
            }
            if (it)
                walk(it.get(), last);
        } else {
            // Each run of days the rule's parts let through, walked from a period's start
            // before it to its end.
            eachRun(days, dateOf(wallStart), [&](const QDate& day, const QDate& runEnd) {
                rule.until = walkEnd(wallStart, ownUntil, runEnd.addDays(1));
                walkFrom(rule, periodBefore(wallStart, period, day).first, last);
            });
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(e.component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.component, ICAL_RDATE_PROPERTY)) {
        work.step();
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(rdate.time)) {
            if (reaches(rdate.time)) {
                const Zone zone = zoneOf(p, rdate.time);
                add(localTime(work, rdate.time, zone), seriesWall(work, rdate.time, zone, e.zone));
            }
            continue;
        }
        const icalperiodtype& period = rdate.period;
        if (icaltime_is_null_time(period.start))
            continue;
        // A period's start and end are in the zone of its TZID.
        const Zone zone = zoneOf(p, period.start);
        const QDateTime start = localTime(work, period.start, zone);
        const qint64 wall = seriesWall(work, period.start, zone, e.zone);
        if (!icaltime_is_null_time(period.end))
            add(start, wall, localTime(work, period.end, zone));
        else if (!icaldurationtype_is_bad_duration(period.duration))
            add(start, wall, start.addSecs(icaldurationtype_as_int(period.duration)));
        else
            add(start, wall);
    }
    std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return found;
}

// How the file's components nest, BEGIN by END: a file cut short (a component that never
// ends) or one with an END that ends no component is refused, naming the line. Gives how
// many events the file begins, each of which the reading lists or names as left out.
int eventsBegun(const QString& fileName, const QByteArray& bytes)
{
    QList<QPair<QByteArray, int>> open;
    int events = 0;
    const auto component = [&](const QByteArray& line, int number) {
        const QByteArray upper = line.trimmed().toUpper();
        if (upper.startsWith("BEGIN:")) {
            open.append({upper.mid(6).trimmed(), number});
            if (open.last().first == "VEVENT")
                ++events;
        } else if (upper.startsWith("END:")) {
            const QByteArray name = upper.mid(4).trimmed();
            if (open.isEmpty())
                damaged(fileName, QStringLiteral("is damaged: on its line %1, \"END:%2\" ends nothing.")
                                  .arg(number)
                                  .arg(QString::fromLatin1(name)));
            if (open.last().first != name)
                damaged(fileName, QStringLiteral("is damaged: on its line %1, \"END:%2\" comes where \"END:%3\" belongs.")
                                  .arg(number)
                                  .arg(QString::fromLatin1(name), QString::fromLatin1(open.last().first)));
            open.removeLast();
        }
    };
    // Lines as the file means them: a line that begins with a blank or a tab continues the one before.
    QByteArray logical;
    int logicalNumber = 0;
    int number = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(' ') || line.startsWith('\t')) {
            logical += line.mid(1);
            continue;
        }
        component(logical, logicalNumber);
        logical = line;
        logicalNumber = number;
    }
    component(logical, logicalNumber);
    if (!open.isEmpty())
        damaged(fileName, QStringLiteral("is cut short: its line %1 (\"BEGIN:%2\") has no \"END:%2\".")
                          .arg(open.last().second)
                          .arg(QString::fromLatin1(open.last().first)));
    return events;
}

// An event's name in the list of what was left out.
QString eventName(icalcomponent* c)
{
    const QString summary = text(icalcomponent_get_summary(c)).trimmed();
    const QString uid = text(icalcomponent_get_uid(c)).trimmed();
    return !summary.isEmpty() ? QLatin1Char('"') + summary + QLatin1Char('"')
           : !uid.isEmpty()   ? QStringLiteral("the event with the id ") + uid
                              : QStringLiteral("an event without a title");
}

// The event as a part of the file being read.
QString eventPart(icalcomponent* c)
{
    const QString name = eventName(c);
    return name.startsWith(QLatin1Char('"')) ? QStringLiteral("the event ") + name : name;
}

} // namespace

Read ReadCalendar(const QString& fileName, QByteArray bytes, const QDate& from, const QDate& until, qint64 stepLimit,
                  int eventLimit, const QSet<int>& neverEnded, StepWatch& watch, const Tell& tell)
{
    Work work(stepLimit, watch, tell);
    work.setPart(TheFile);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    dropBlankLinesInFolds(bytes);
    keepWideIntervals(bytes);
    if (findUpper(bytes, "BEGIN:VCALENDAR") < 0)
        damaged(fileName, QStringLiteral("is not an iCalendar (.ics) file."));
    const int begun = eventsBegun(fileName, bytes);
    if (begun > eventLimit)
        throw TooManyEvents{};

    icalerror_set_errors_are_fatal(0);
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(icalparser_parse_string(bytes.constData()),
                                                                  icalcomponent_free);
    // What was parsed holds all the reading needs of the file.
    bytes = QByteArray();
    if (!root)
        damaged(fileName, QStringLiteral("is not an iCalendar (.ics) file."));
    // A file of several calendars holds them under an XROOT.
    QList<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars << root.get();
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars << c;
    }
    if (calendars.isEmpty())
        damaged(fileName, QStringLiteral("holds no calendar."));

    Read read;
    // An event that cannot be read is left out and named; the rest of the file is read.
    std::optional<Unreadable> firstFault;
    const auto leaveOut = [&](icalcomponent* c, const Unreadable& u) {
        if (!firstFault)
            firstFault = u;
        read.skipped << eventName(c) + QStringLiteral(": ") + u.skipped;
    };
    // An event whose walk passed its bound, named by what it was walking: its own rules, or
    // a time zone it converts a time in.
    const auto tooLong = [](icalcomponent* c, const TooMuchWork& w) {
        return Unreadable{{},
                          w.part == eventPart(c) ? QStringLiteral("its repetition takes too long to be read")
                                                 : QStringLiteral("reading %1 takes too long").arg(w.part),
                          w.part};
    };
    QList<Event> all;
    all.reserve(begun);
    int number = 0;
    for (icalcomponent* calendar : std::as_const(calendars)) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++number) {
            // An event one of whose steps inside libical never ended in an earlier reading
            // of the file is left out as one that passed its bound.
            if (neverEnded.contains(number)) {
                leaveOut(c, tooLong(c, TooMuchWork{eventPart(c)}));
                continue;
            }
            work.setPart(eventPart(c), number);
            work.beginEvent();
            try {
                all << readEvent(work, c, icalcomponent_get_method(calendar) == ICAL_METHOD_CANCEL);
                all.last().number = number;
                // Its description, the longest of its texts, is held as read from here on.
                while (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY)) {
                    icalcomponent_remove_property(c, d);
                    icalproperty_free(d);
                }
            } catch (const Unreadable& u) {
                leaveOut(c, u);
            } catch (const TooMuchWork& w) {
                leaveOut(c, tooLong(c, w));
            }
        }
    }
    // A component the file gives more than once (the same UID and RECURRENCE-ID, as where
    // two revisions of an invitation were saved together) is read in its newest revision,
    // the highest SEQUENCE; those of equal SEQUENCE are all read, as the file gives them.
    const auto revisionOf = [](const Event& e) { return e.uid + QLatin1Char('\n') + e.recurrenceId; };
    QHash<QString, int> newest;
    for (const Event& e : std::as_const(all))
        if (!e.uid.isEmpty())
            newest[revisionOf(e)] = qMax(newest.value(revisionOf(e)), e.sequence);
    QList<Event> events;
    events.reserve(all.size());
    int superseded = 0;
    for (Event& e : all) {
        if (!e.uid.isEmpty() && e.sequence < newest.value(revisionOf(e)))
            ++superseded;
        else
            events << std::move(e);
    }
    all.clear();
    // An event the parser lost on the way is not left out without a word.
    const qsizetype accounted = events.size() + superseded + read.skipped.size();
    if (accounted < begun)
        damaged(fileName, QStringLiteral("is damaged: %1 of its %2 events cannot be read.").arg(begun - accounted).arg(begun));
    // The series the file gives, and the occurrences it gives on their own: those that
    // replace one occurrence, and those that change it and every later one.
    QHash<QString, const Event*> series;
    for (const Event& e : std::as_const(events))
        if (e.recurrenceId.isEmpty() && !e.uid.isEmpty())
            series.insert(e.uid, &e);
    QHash<QString, QSet<QString>> overridden;   // UID -> the RECURRENCE-IDs given their own event
    QHash<QString, QList<LaterOccurrences>> later;
    for (Event& e : events) {
        if (e.recurrenceId.isEmpty() || e.uid.isEmpty())
            continue;
        overridden[e.uid].insert(e.recurrenceId);
        const Event* master = series.value(e.uid);
        const bool dates = master ? master->dateOnly : e.ridValue.is_date;
        const qint64 shift = dates ? e.ridStart.date().daysTo(e.start.date()) * 86400 : e.ridStart.secsTo(e.start);
        if (e.laterToo) {
            // How far it moves its occurrence on the wall clock of the series' zone: of the
            // series the file gives, else the zone its RECURRENCE-ID is written in (for one in
            // UTC or without a zone, its start's).
            const bool ridNamesZone = e.ridZone.kind == Zone::Ical || e.ridZone.kind == Zone::Named;
            const Zone& zone = master ? master->zone : ridNamesZone ? e.ridZone : e.zone;
            e.item.MovedBy = shift;
            if (!dates) {
                try {
                    e.item.MovedBy = seriesWall(work, e.startValue, e.zone, zone) - seriesWall(work, e.ridValue, e.ridZone, zone);
                } catch (const Unreadable&) {
                } catch (const TooMuchWork&) {
                }
            }
        }
        if (!master)
            continue;
        // A cancelled occurrence without a length of its own lasts as long as its series.
        if (!e.endGiven && master->dateOnly == e.dateOnly)
            e.item.End = e.dateOnly ? e.item.Start.addDays(master->length) : e.item.Start.addSecs(master->length);
        if (e.laterToo)
            later[e.uid] << LaterOccurrences{e.ridStart, &e, shift, e.item.MovedBy};
    }
    for (QList<LaterOccurrences>& l : later)
        std::sort(l.begin(), l.end(), [](const LaterOccurrences& a, const LaterOccurrences& b) { return a.from < b.from; });
    // An occurrence given on its own whose RECURRENCE-ID names no time of the series the file
    // gives (its rules and dates, exceptions included) replaces nothing: it is marked so. One
    // that has ended before the window, or whose series cannot be walked within its bound,
    // is left as it is.
    const QDateTime windowStart(from, QTime(0, 0));
    for (Event& e : events) {
        const Event* master = e.item.Instance ? series.value(e.uid) : nullptr;
        if (!master || e.item.End < windowStart)
            continue;
        work.setPart(eventPart(master->component), master->number);
        work.beginEvent();
        try {
            const QDate day = e.ridStart.date();
            const QList<Occurrence> around =
                repeats(master->component) ? occurrences(work, *master, day.addDays(-1), day.addDays(2), {}, {}, false)
                                           : QList<Occurrence>{{master->start, master->start,
                                                                occurrenceId(master->start, master->dateOnly,
                                                                             master->zone.kind == Zone::Floating)}};
            e.item.NoSuchOccurrence = std::none_of(around.cbegin(), around.cend(),
                                                   [&](const Occurrence& o) { return o.id == e.recurrenceId; });
        } catch (const Unreadable&) {
        } catch (const TooMuchWork&) {
        }
    }
    int readable = 0;
    for (const Event& e : std::as_const(events)) {
        work.setPart(eventPart(e.component), e.number);
        work.beginEvent();
        if (!e.recurrenceId.isEmpty() || !repeats(e.component)) {
            read.items << e.item;
            ++readable;
            continue;
        }
        try {
            const QList<LaterOccurrences> laterOnes = later.value(e.uid);
            const QList<Occurrence> found = occurrences(work, e, from, until, overridden.value(e.uid), laterOnes);
            for (const Occurrence& o : found) {
                // The texts are shared, not copied: each occurrence holds the event's.
                CalendarItem item = o.laterOf < 0 ? e.item : laterOnes[o.laterOf].event->item;
                item.Start = o.start;
                item.End = o.end;
                item.EntryId = e.id + o.id;
                item.SeriesId = e.item.SeriesId;
                item.Instance = false;
                item.NoSuchOccurrence = false;
                item.ThisAndFuture = false;
                item.MovedBy = 0;
                read.items << item;
            }
            ++readable;
            // More than an import takes: nothing more is converted.
            if (read.items.size() > eventLimit)
                throw TooManyEvents{};
        } catch (const Unreadable& u) {
            leaveOut(e.component, u);
        } catch (const TooMuchWork& w) {
            leaveOut(e.component, tooLong(e.component, w));
        }
    }
    // Nothing readable at all: the file is refused with its first fault.
    if (readable == 0 && firstFault) {
        if (!firstFault->tooLong.isEmpty())
            throw TooMuchWork{firstFault->tooLong};
        damaged(fileName, firstFault->fault);
    }
    if (read.items.size() > eventLimit)
        throw TooManyEvents{};
    return read;
}

} // namespace vb::calendarreader
