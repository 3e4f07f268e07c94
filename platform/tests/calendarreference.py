# The occurrences of a calendar file's events as another reader reads them: Python's
# icalendar parses the file, dateutil walks each rule on the wall clock of its zone, and
# the system's zone database (zoneinfo) gives the moment of each wall clock, a clock the
# zone skips read with the offset before the gap and one it shows twice as the first
# (fold 0). Events without a zone are not read: their times are the machine's.
#
#   calendarreference.py <file> <from> <until> [elapsed]
#
# prints one line an occurrence, "<UID> <start> <end>" in UTC (ISO, "2027-03-28T01:30:00Z"),
# sorted: a single event whatever its dates, a series' occurrences that start from <from> to
# before <until> (ISO dates, midnight UTC). An occurrence given on its own (RECURRENCE-ID) is
# a single event in place of the one it names; given with RANGE=THISANDFUTURE, every later
# occurrence moves as it moved on the series' wall clock (a clock written in the series' zone
# counted as written, one the zone skips too) and takes its length; with "elapsed", by the
# time that passed between the two (RFC 5545's other reading of the move).
import datetime as dt
import sys
from zoneinfo import ZoneInfo

import icalendar
from dateutil import rrule

UTC = dt.timezone.utc


def moment(prop):
    value = prop.dt
    tzid = prop.params.get("TZID")
    if tzid:
        return value.replace(tzinfo=None).replace(tzinfo=ZoneInfo(str(tzid))).astimezone(UTC)
    if value.tzinfo is None:
        return None
    return value.astimezone(UTC)


def wall_moment(wall, tzid):
    if tzid is None:
        return wall.replace(tzinfo=UTC)
    return wall.replace(tzinfo=ZoneInfo(tzid)).astimezone(UTC)


def on_series_clock(prop, tzid, zone):
    # The wall clock of a time on the series' clock: as written where it is written in the
    # series' zone, else the series' clock at the moment it stands for.
    own = prop.params.get("TZID")
    if own is not None and tzid is not None and str(own) == tzid:
        return prop.dt.replace(tzinfo=None)
    return moment(prop).astimezone(zone).replace(tzinfo=None)


def text(t):
    return t.strftime("%Y-%m-%dT%H:%M:%SZ")


def main():
    path, first, last = sys.argv[1], sys.argv[2], sys.argv[3]
    elapsed = len(sys.argv) > 4 and sys.argv[4] == "elapsed"
    window = (dt.datetime.fromisoformat(first).replace(tzinfo=UTC), dt.datetime.fromisoformat(last).replace(tzinfo=UTC))
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    lines = []
    # UID -> [(the moment it names, the event)] of the occurrences given on their own.
    given = {}
    for event in calendar.walk("VEVENT"):
        if "RECURRENCE-ID" in event:
            given.setdefault(str(event["UID"]), []).append((moment(event["RECURRENCE-ID"]), event))
    for event in calendar.walk("VEVENT"):
        uid = str(event["UID"])
        start_prop = event["DTSTART"]
        start = moment(start_prop)
        if start is None:
            continue
        tzid = str(start_prop.params["TZID"]) if "TZID" in start_prop.params else None
        if "DTEND" in event:
            length = moment(event["DTEND"]) - start
        elif "DURATION" in event:
            length = event["DURATION"].dt
        else:
            length = dt.timedelta(0)
        if "RRULE" not in event:
            lines.append("%s %s %s" % (uid, text(start), text(start + length)))
            continue
        rule = event["RRULE"]
        until = rule.get("UNTIL")
        until = until[0].astimezone(UTC) if until else None
        parts = {k: v for k, v in rule.items() if k != "UNTIL"}
        spec = icalendar.vRecur(parts).to_ical().decode()
        wall_start = start_prop.dt.replace(tzinfo=None) if tzid else start.replace(tzinfo=None)
        zone = ZoneInfo(tzid) if tzid else UTC
        own = given.get(uid, [])
        named = {at for at, _ in own}
        # Those that change every later one, by their wall-clock move and their length.
        later = []
        for at, e in own:
            param = e["RECURRENCE-ID"].params.get("RANGE")
            if param and str(param).upper() == "THISANDFUTURE":
                if elapsed:
                    moved = moment(e["DTSTART"]) - at
                else:
                    moved = on_series_clock(e["DTSTART"], tzid, zone) - on_series_clock(e["RECURRENCE-ID"], tzid, zone)
                own_length = (moment(e["DTEND"]) - moment(e["DTSTART"]) if "DTEND" in e
                              else e["DURATION"].dt if "DURATION" in e else length)
                later.append((at, moved, own_length))
        later.sort(key=lambda x: x[0])
        seen = set()
        for wall in rrule.rrulestr(spec, dtstart=wall_start):
            at = wall_moment(wall, tzid)
            if until is not None and at > until:
                break
            if at >= window[1]:
                break
            if at in named:
                continue
            span = length
            changes = [c for c in later if c[0] <= at]
            if changes:
                at = at + changes[-1][1] if elapsed else wall_moment(wall + changes[-1][1], tzid)
                span = changes[-1][2]
            if at < window[0] or at in seen:
                continue
            seen.add(at)
            lines.append("%s %s %s" % (uid, text(at), text(at + span)))
    print("\n".join(sorted(lines)))


main()
