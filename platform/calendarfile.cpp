#include "calendarfile.h"

#include "ansitext.h"
#include "vberror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>
#include <optional>

namespace vb {

namespace {

constexpr long InvalidFileFormat = 321;
// Steps of a repetition rule walked at most: a rule that makes occurrences every second
// for years ends there rather than never.
constexpr int RuleStepLimit = 200000;
// A time zone's changes of the clock walked at most per rule of the zone, up to the year
// below: a real zone changes a few times a year, while libical lists every change of a
// zone's rule when it converts a time, which for a rule of every second or minute never
// ends.
constexpr int ZoneChangeLimit = 10000;
constexpr int ZoneChangesUntilYear = 2100;

// An event that cannot be read: the file's fault (as damaged() words it) and the event's
// name for the list of what was left out.
struct Unreadable {
    QString fault;
    QString skipped;
};

[[noreturn]] void damaged(const QString& path, const QString& fault)
{
    throw VbError(InvalidFileFormat, QStringLiteral("Invalid file format: the calendar file \"%1\" %2")
                                         .arg(QFileInfo(path).fileName(), fault));
}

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

// The earliest onset (DTSTART, a wall-clock time) of the observances of a file's zone.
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
        const QDateTime onset(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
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

// A value in local time: a date at 00:00, a time moved from its zone.
QDateTime localTime(const icaltimetype& t, const Zone& z)
{
    const QDate d = dateOf(t);
    if (t.is_date)
        return QDateTime(d, QTime(0, 0));
    const QTime clock(t.hour, t.minute, t.second);
    switch (z.kind) {
    case Zone::Utc:
        return QDateTime(d, clock, QTimeZone::utc()).toLocalTime();
    case Zone::Ical: {
        if (z.icalFrom.isValid() && QDateTime(d, clock) < z.icalFrom)
            return QDateTime(d, clock, z.named).toLocalTime();
        icaltimetype at = t;
        at.zone = z.ical;
        return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(at, z.ical)));
    }
    case Zone::Named:
        return QDateTime(d, clock, z.named).toLocalTime();
    case Zone::Floating:
        break;
    }
    return QDateTime(d, clock);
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
};

qint64 lengthOf(icalcomponent* event, const QDateTime& start, bool dateOnly)
{
    icaltimetype endValue;
    Zone endZone;
    if (timeProperty(event, ICAL_DTEND_PROPERTY, endValue, endZone)) {
        const QDateTime end = localTime(endValue, endZone);
        return dateOnly ? qMax<qint64>(1, start.date().daysTo(end.date())) : qMax<qint64>(0, start.secsTo(end));
    }
    if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(d);
        if (icaldurationtype_is_bad_duration(duration))
            throw Unreadable{QStringLiteral("has an event whose length cannot be read."), QStringLiteral("its length cannot be read")};
        const qint64 seconds = qMax(0, icaldurationtype_as_int(duration));
        return dateOnly ? qMax<qint64>(1, seconds / 86400) : seconds;
    }
    // No end: a date-only event takes its day, a timed one is a moment.
    return dateOnly ? 1 : 0;
}

// The first VALARM due before the start: its minutes before the start, or 0.
int reminderMinutes(icalcomponent* event, const QDateTime& start, qint64 lengthSeconds)
{
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        qint64 before = 0;
        if (!icaltime_is_null_time(t.time)) {
            before = localTime(t.time, zoneOf(trigger, t.time)).secsTo(start);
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
            values << value + QLatin1Char(':') + text(icalproperty_get_value_as_string(p));
        }
        // RDATE and EXDATE lines in any order are the same dates.
        values.sort();
        lines += values;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The first TZID of the event (or of its alarms) that names one of the zones taken out of
// use, or an empty text.
QString zoneOutOfUse(icalcomponent* component, const QSet<QString>& outOfUse)
{
    if (outOfUse.isEmpty())
        return {};
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
            const QString id = QString::fromUtf8(icalparameter_get_tzid(tz));
            if (outOfUse.contains(id))
                return id;
        }
    }
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const QString id = zoneOutOfUse(c, outOfUse);
        if (!id.isEmpty())
            return id;
    }
    return {};
}

// Raises Unreadable for an event without a readable start or length, or in a zone taken
// out of use.
Event readEvent(icalcomponent* component, const QSet<QString>& zonesOutOfUse)
{
    Event e;
    e.component = component;
    e.uid = text(icalcomponent_get_uid(component)).trimmed();
    e.id = e.uid.isEmpty() ? contentId(component) : e.uid;
    const QString summary = text(icalcomponent_get_summary(component));
    if (const QString zone = zoneOutOfUse(component, zonesOutOfUse); !zone.isEmpty())
        throw Unreadable{QStringLiteral("has a time zone (\"%1\") whose rules change the clock too often to be read.").arg(zone),
                         QStringLiteral("its time zone \"%1\" changes the clock too often to be read").arg(zone)};
    if (!timeProperty(component, ICAL_DTSTART_PROPERTY, e.startValue, e.zone))
        throw Unreadable{summary.isEmpty() ? QStringLiteral("has an event without a readable start.")
                                           : QStringLiteral("has an event without a readable start (\"%1\").").arg(summary),
                         QStringLiteral("its start cannot be read")};
    e.dateOnly = e.startValue.is_date;
    e.start = localTime(e.startValue, e.zone);
    e.length = lengthOf(component, e.start, e.dateOnly);
    e.item.Subject = summary;
    e.item.Body = text(icalcomponent_get_description(component));
    e.item.Location = text(icalcomponent_get_location(component));
    e.item.Start = e.start;
    e.item.End = e.dateOnly ? e.start.addDays(e.length) : e.start.addSecs(e.length);
    const int minutes = reminderMinutes(component, e.start, e.dateOnly ? e.length * 86400 : e.length);
    e.item.ReminderSet = minutes > 0;
    e.item.ReminderMinutesBeforeStart = minutes;
    e.item.EntryId = e.id;
    e.item.SeriesId = e.id;
    icaltimetype rid;
    Zone ridZone;
    if (timeProperty(component, ICAL_RECURRENCEID_PROPERTY, rid, ridZone)) {
        e.recurrenceId = occurrenceId(localTime(rid, ridZone), rid.is_date, ridZone.kind == Zone::Floating);
        // Without a UID it overrides no series: its name holds its RECURRENCE-ID already.
        if (!e.uid.isEmpty())
            e.item.EntryId += e.recurrenceId;
    }
    return e;
}

// True when a rule of the zone's observances changes the clock more than ZoneChangeLimit
// times before ZoneChangesUntilYear.
bool changesTooOften(icalcomponent* vtimezone)
{
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!start)
            continue;
        const icaltimetype onset = icalproperty_get_dtstart(start);
        if (icaltime_is_null_time(onset))
            continue;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> it(icalrecur_iterator_new(rule, onset),
                                                                                icalrecur_iterator_free);
            if (!it)
                continue;
            int step = 0;
            for (; step < ZoneChangeLimit; ++step) {
                const icaltimetype next = icalrecur_iterator_next(it.get());
                if (icaltime_is_null_time(next) || next.year > ZoneChangesUntilYear)
                    break;
            }
            if (step == ZoneChangeLimit)
                return true;
        }
    }
    return false;
}

// Takes the zones out of the calendar whose rules change the clock too often to be
// converted, before anything converts a time: their TZIDs.
QSet<QString> takeOutEndlessZones(icalcomponent* calendar)
{
    QList<icalcomponent*> endless;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
        if (changesTooOften(c))
            endless << c;
    QSet<QString> ids;
    for (icalcomponent* c : std::as_const(endless)) {
        if (icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY))
            ids.insert(QString::fromUtf8(icalproperty_get_tzid(id)));
        icalcomponent_remove_component(calendar, c);
        icalcomponent_free(c);
    }
    return ids;
}

// Some programs fold a property with an empty line between its name and the rest
// ("DTSTART", "", " ;VALUE=DATE", " :20031225"). An empty line followed by a folded
// line is dropped, so the property reads as meant; no other line changes.
QByteArray withoutBlankLinesInFolds(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        const bool empty = line == "\n" || line == "\r\n" || line == "\r";
        const char next = end < bytes.size() ? bytes.at(end) : '\0';
        if (!(empty && (next == ' ' || next == '\t')))
            out += line;
        start = end;
    }
    return out;
}

bool repeats(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
        || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
}

struct Occurrence {
    QDateTime start;
    QDateTime end;
};

// The occurrences of a repeating event within [from, until) in local time, the first
// (DTSTART) included, less its exceptions and the occurrences the file overrides. Each
// lasts as long as the event, but an RDATE period from its own start to its own end.
QList<Occurrence> occurrences(const Event& e, const QDate& from, const QDate& until, const QSet<QString>& overridden)
{
    const bool floating = e.zone.kind == Zone::Floating;
    QSet<QString> excluded = overridden;
    for (icalproperty* p = icalcomponent_get_first_property(e.component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.component, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype x = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(x))
            continue;
        // A date-only exception removes the occurrence of that day. An exception is named as
        // the series names its occurrences: a series without a zone by its wall clock (an
        // exception in UTC by the clock it gives, as calendar programs write them for such
        // a series; one in a zone by the local time it is), any other series in UTC.
        const Zone z = zoneOf(p, x);
        if (x.is_date)
            excluded.insert(dateOf(x).toString(QStringLiteral("yyyyMMdd")));
        else if (floating && z.kind == Zone::Utc)
            excluded.insert(occurrenceId(localTime(x, Zone{}), e.dateOnly, true));
        else
            excluded.insert(occurrenceId(localTime(x, z), e.dateOnly, floating));
    }
    const QDateTime windowStart(from, QTime(0, 0));
    const QDateTime windowEnd(until, QTime(0, 0));
    QList<Occurrence> found;
    QSet<QString> seen;
    auto add = [&](const QDateTime& start, std::optional<QDateTime> ownEnd = std::nullopt) {
        const QString id = occurrenceId(start, e.dateOnly, floating);
        const QDateTime end = ownEnd ? qMax(start, *ownEnd) : e.dateOnly ? start.addDays(e.length) : start.addSecs(e.length);
        if (excluded.contains(id) || excluded.contains(start.date().toString(QStringLiteral("yyyyMMdd")))
            || seen.contains(id) || end < windowStart || start >= windowEnd)
            return;
        seen.insert(id);
        found << Occurrence{start, end};
    };
    add(e.start);
    for (icalproperty* p = icalcomponent_get_first_property(e.component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_NO_RECURRENCE)
            continue;
        std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> it(
            icalrecur_iterator_new(rule, e.startValue), icalrecur_iterator_free);
        if (!it)
            continue;
        for (int step = 0; step < RuleStepLimit; ++step) {
            const icaltimetype next = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(next))
                break;
            const QDateTime start = localTime(next, e.zone);
            if (start >= windowEnd)
                break;
            add(start);
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(e.component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(rdate.time)) {
            add(localTime(rdate.time, zoneOf(p, rdate.time)));
            continue;
        }
        const icalperiodtype& period = rdate.period;
        if (icaltime_is_null_time(period.start))
            continue;
        // A period's start and end are in the zone of its TZID.
        const Zone zone = zoneOf(p, period.start);
        const QDateTime start = localTime(period.start, zone);
        if (!icaltime_is_null_time(period.end))
            add(start, localTime(period.end, zone));
        else if (!icaldurationtype_is_bad_duration(period.duration))
            add(start, start.addSecs(qMax(0, icaldurationtype_as_int(period.duration))));
        else
            add(start);
    }
    std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return found;
}

} // namespace

void CalendarFile::Open(const QString& path, const QDate& from, const QDate& until)
{
    m_items.clear();
    m_skipped.clear();
    QFile file(path);
    if (!file.exists())
        throw FileError(fileerr::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileerr::PathFileAccess);
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    bytes = withoutBlankLinesInFolds(bytes);
    const QByteArray upper = bytes.toUpper();
    if (!upper.contains("BEGIN:VCALENDAR") || !upper.contains("END:VCALENDAR"))
        damaged(path, QStringLiteral("is not an iCalendar (.ics) file, or it is cut short."));

    icalerror_set_errors_are_fatal(0);
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(icalparser_parse_string(bytes.constData()),
                                                                  icalcomponent_free);
    if (!root)
        damaged(path, QStringLiteral("is not an iCalendar (.ics) file."));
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
        damaged(path, QStringLiteral("holds no calendar."));

    // A zone whose rules change the clock too often is taken out before any time is read.
    QSet<QString> zonesOutOfUse;
    for (icalcomponent* calendar : std::as_const(calendars))
        zonesOutOfUse.unite(takeOutEndlessZones(calendar));
    QList<Event> events;
    QHash<QString, QSet<QString>> overridden;   // UID -> the RECURRENCE-IDs given their own event
    // An event that cannot be read is left out and named; the rest of the file is read.
    QString firstFault;
    for (icalcomponent* calendar : std::as_const(calendars)) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            try {
                Event e = readEvent(c, zonesOutOfUse);
                if (!e.recurrenceId.isEmpty() && !e.uid.isEmpty())
                    overridden[e.uid].insert(e.recurrenceId);
                events << std::move(e);
            } catch (const Unreadable& u) {
                if (firstFault.isEmpty())
                    firstFault = u.fault;
                const QString summary = text(icalcomponent_get_summary(c)).trimmed();
                const QString uid = text(icalcomponent_get_uid(c)).trimmed();
                const QString name = !summary.isEmpty() ? QLatin1Char('"') + summary + QLatin1Char('"')
                                     : !uid.isEmpty()   ? QStringLiteral("the event with the id ") + uid
                                                        : QStringLiteral("an event without a title");
                m_skipped << name + QStringLiteral(": ") + u.skipped;
            }
        }
    }
    // Nothing readable at all: the file is refused with its first fault.
    if (events.isEmpty() && !firstFault.isEmpty())
        damaged(path, firstFault);
    for (const Event& e : std::as_const(events)) {
        if (!e.recurrenceId.isEmpty() || !repeats(e.component)) {
            m_items << e.item;
            continue;
        }
        for (const Occurrence& o : occurrences(e, from, until, overridden.value(e.uid))) {
            CalendarItem item = e.item;
            item.Start = o.start;
            item.End = o.end;
            item.EntryId = e.id + occurrenceId(o.start, e.dateOnly, e.zone.kind == Zone::Floating);
            m_items << item;
        }
    }
}

} // namespace vb
