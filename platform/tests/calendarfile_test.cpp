// The calendar file reader: times from every kind of zone into local time, date-only and
// open-ended events, alarms, repeating events expanded within the window, RDATE periods,
// the names of events without a UID, events whose end or dates cannot be read, files cut
// short or damaged, occurrences given on their own and cancelled, and the bounds on the work
// of reading a file whatever its rules, kept whatever the program does meanwhile.
#include "platform/calendarfile.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <optional>
#include <tuple>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "testsupport/peakmemory.h"

namespace {

class CalendarFileTest : public ::testing::Test {
protected:
    // The machine's clock in Berlin: UTC+1 in winter, UTC+2 in summer.
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("TZ"))
            savedTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        ASSERT_EQ(QDateTime(QDate(2027, 1, 5), QTime(9, 0), QTimeZone::utc()).toLocalTime().time(), QTime(10, 0));
    }
    void TearDown() override
    {
        if (savedTz)
            qputenv("TZ", *savedTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // A calendar of the given events (and zones), lines ended by CR LF.
    QString write(const QString& body, const QString& extra = {})
    {
        const QString path = dir.filePath(QString("c%1.ics").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n" + extra + body + "END:VCALENDAR\n";
        text.replace("\n", "\r\n");
        f.write(text.toUtf8());
        return path;
    }
    vb::CalendarFile read(const QString& path, QDate from = QDate(2027, 1, 1), QDate until = QDate(2028, 1, 1))
    {
        vb::CalendarFile c;
        c.Open(path, from, until);
        return c;
    }
    static QString event(const QString& lines) { return "BEGIN:VEVENT\n" + lines + "END:VEVENT\n"; }
    static QDateTime at(int month, int day, int h, int m = 0) { return QDateTime(QDate(2027, month, day), QTime(h, m)); }

    QTemporaryDir dir;
    int files = 0;
    std::optional<QByteArray> savedTz;
};

TEST_F(CalendarFileTest, TimesOfEveryZoneBecomeLocalTime)
{
    const QString customZone = "BEGIN:VTIMEZONE\nTZID:Office Time\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                               "TZOFFSETFROM:+0500\nTZOFFSETTO:+0500\nTZNAME:OT\nEND:STANDARD\nEND:VTIMEZONE\n";
    const struct {
        const char* start;
        const char* end;
        QDateTime local;
        QDateTime localEnd;
    } cases[] = {
        {"DTSTART:20270105T090000Z", "DTEND:20270105T100000Z", at(1, 5, 10), at(1, 5, 11)},
        {"DTSTART;TZID=Office Time:20270105T090000", "DTEND;TZID=Office Time:20270105T100000", at(1, 5, 5), at(1, 5, 6)},
        {"DTSTART;TZID=America/New_York:20270105T090000", "DURATION:PT90M", at(1, 5, 15), at(1, 5, 16, 30)},
        {"DTSTART;TZID=GMT Standard Time:20270705T090000", "DTEND;TZID=GMT Standard Time:20270705T093000", at(7, 5, 10),
         at(7, 5, 10, 30)},
        {"DTSTART:20270105T090000", "DTEND:20270106T020000", at(1, 5, 9), at(1, 6, 2)},
        {"DTSTART:20270105T090000", "", at(1, 5, 9), at(1, 5, 9)},
    };
    QString body;
    int n = 0;
    for (const auto& c : cases)
        body += event(QString("UID:u%1\nSUMMARY:s\n").arg(n++) + c.start + "\n" + (*c.end ? QString(c.end) + "\n" : ""));
    const vb::CalendarFile cal = read(write(body, customZone));
    ASSERT_EQ(cal.Count(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].start);
        EXPECT_EQ(cal.Item(i + 1).Start, cases[i].local);
        EXPECT_EQ(cal.Item(i + 1).End, cases[i].localEnd);
    }
}

TEST_F(CalendarFileTest, DateOnlyEventsRunToMidnightAfterTheirLastDayAndTextsAreUnescaped)
{
    const vb::CalendarFile cal = read(write(
        event("UID:one\nDTSTART;VALUE=DATE:20270105\nDTEND;VALUE=DATE:20270106\nSUMMARY:Fair\\, day one\n"
              "DESCRIPTION:Hall 2\\nStand 7\nLOCATION:Messe\\; West\n")
        + event("UID:three\nDTSTART;VALUE=DATE:20270105\nDTEND;VALUE=DATE:20270108\nSUMMARY:Trip\n")
        + event("UID:open\nDTSTART;VALUE=DATE:20270105\nSUMMARY:Day\n")
        + event("UID:span\nDTSTART;VALUE=DATE:20270105\nDURATION:P2D\nSUMMARY:Two\n")));
    ASSERT_EQ(cal.Count(), 4);
    const vb::CalendarItem& fair = cal.Item(1);
    EXPECT_EQ(fair.Subject, "Fair, day one");
    EXPECT_EQ(fair.Body, "Hall 2\nStand 7");
    EXPECT_EQ(fair.Location, "Messe; West");
    EXPECT_EQ(fair.EntryId, "one");
    const QDateTime ends[] = {at(1, 6, 0), at(1, 8, 0), at(1, 6, 0), at(1, 7, 0)};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(cal.Item(i).Start, at(1, 5, 0)) << i;
        EXPECT_EQ(cal.Item(i).End, ends[i - 1]) << i;
    }
}

TEST_F(CalendarFileTest, OnlyAnAlarmDueBeforeTheStartIsAReminder)
{
    const struct {
        const char* trigger;
        int minutes;
    } cases[] = {
        {"TRIGGER:-PT15M", 15},
        {"TRIGGER;RELATED=START:-P1D", 1440},
        {"TRIGGER;VALUE=DATE-TIME:20270105T080000Z", 60},
        {"TRIGGER;RELATED=END:-PT90M", 30},    // the event lasts an hour
        {"TRIGGER;RELATED=END:-PT30M", 0},
        {"TRIGGER:PT0M", 0},
        {"TRIGGER:PT10M", 0},
    };
    QString body;
    for (const auto& c : cases)
        body += event(QString("UID:a\nDTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nBEGIN:VALARM\nACTION:DISPLAY\n")
                      + c.trigger + "\nEND:VALARM\n");
    body += event("UID:none\nDTSTART:20270105T090000Z\n");
    const vb::CalendarFile cal = read(write(body));
    ASSERT_EQ(cal.Count(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].trigger);
        EXPECT_EQ(cal.Item(i + 1).ReminderSet, cases[i].minutes > 0);
        EXPECT_EQ(cal.Item(i + 1).ReminderMinutesBeforeStart, cases[i].minutes);
    }
    EXPECT_FALSE(cal.Item(cal.Count()).ReminderSet);
}

TEST_F(CalendarFileTest, ASeriesIsExpandedWithinTheWindowLessExceptionsAndOverriddenOccurrences)
{
    // Weekly on Tuesdays at 09:00 Berlin time, five times; the second taken out, the third
    // moved to 11:00 by an event of its own; a daily series without end, an alarm on each.
    const QString zone = "TZID=Europe/Berlin";
    const vb::CalendarFile cal = read(
        write(event("UID:weekly\nDTSTART;" + zone + ":20270105T090000\nDTEND;" + zone + ":20270105T100000\n"
                    "RRULE:FREQ=WEEKLY;COUNT=5\nEXDATE;" + zone + ":20270112T090000\nSUMMARY:Team\n")
              + event("UID:weekly\nRECURRENCE-ID;" + zone + ":20270119T090000\nDTSTART;" + zone
                      + ":20270119T110000\nDTEND;" + zone + ":20270119T120000\nSUMMARY:Team (moved)\n")
              + event("UID:daily\nDTSTART;VALUE=DATE:20261201\nRRULE:FREQ=DAILY\nSUMMARY:Log\n"
                      "BEGIN:VALARM\nTRIGGER:-PT30M\nACTION:DISPLAY\nEND:VALARM\n")),
        QDate(2027, 1, 10), QDate(2027, 1, 13));
    QStringList got;
    for (int i = 1; i <= cal.Count(); ++i)
        got << cal.Item(i).EntryId + " " + cal.Item(i).Start.toString("MM-dd hh:mm") + "-"
                   + cal.Item(i).End.toString("MM-dd hh:mm") + " " + cal.Item(i).Subject
                   + (cal.Item(i).ReminderSet ? QString(" %1").arg(cal.Item(i).ReminderMinutesBeforeStart) : "");
    // The moved occurrence is listed whatever the window; the series keeps the 26th and
    // 2nd out of it (they start after it) and the 5th (it ended before it); a day that
    // ends as the window opens is in it.
    EXPECT_EQ(got, QStringList({"weekly20270119T080000Z 01-19 11:00-01-19 12:00 Team (moved)",
                                "daily20270109 01-09 00:00-01-10 00:00 Log 30",
                                "daily20270110 01-10 00:00-01-11 00:00 Log 30",
                                "daily20270111 01-11 00:00-01-12 00:00 Log 30",
                                "daily20270112 01-12 00:00-01-13 00:00 Log 30"}));

    const vb::CalendarFile whole = read(write(event("UID:w\nDTSTART:20270105T080000Z\nDURATION:PT1H\n"
                                                    "RRULE:FREQ=WEEKLY;UNTIL=20270126T080000Z\nEXDATE:20270112T080000Z\n")));
    QStringList ids;
    for (int i = 1; i <= whole.Count(); ++i)
        ids << whole.Item(i).EntryId;
    EXPECT_EQ(ids, QStringList({"w20270105T080000Z", "w20270119T080000Z", "w20270126T080000Z"}));
}

TEST_F(CalendarFileTest, ExceptionsInUtcApplyToASeriesWithoutAZone)
{
    // Daily at 01:00 wall clock, a hundred times; three exceptions written in UTC, one of
    // them on the first occurrence, and one in a zone at the same instant as a local 01:00.
    const vb::CalendarFile cal = read(
        write(event("UID:r\nDTSTART:19960401T010000\nDTEND:19960401T020000\nRRULE:FREQ=DAILY;COUNT=100\n"
                    "EXDATE:19960401T010000Z,19960402T010000Z,19960403T010000Z\n"
                    "EXDATE;TZID=Europe/London:19960410T000000\nSUMMARY:Night run\n")),
        QDate(1996, 1, 1), QDate(1997, 1, 1));
    ASSERT_EQ(cal.Count(), 96);
    QSet<QDate> days;
    for (int i = 1; i <= cal.Count(); ++i) {
        EXPECT_EQ(cal.Item(i).Start.time(), QTime(1, 0));
        days.insert(cal.Item(i).Start.date());
    }
    for (const QDate& gone : {QDate(1996, 4, 1), QDate(1996, 4, 2), QDate(1996, 4, 3), QDate(1996, 4, 10)})
        EXPECT_FALSE(days.contains(gone)) << gone.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(days.contains(QDate(1996, 4, 4)));
}

TEST_F(CalendarFileTest, AFoldWithABlankLineIsReadAndAnUnreadableEventIsLeftOutAndNamed)
{
    // Two calendars in one file: the first folds its properties with an empty line between
    // name and value, as one calendar program wrote them; one event has no start at all.
    const QString path = dir.filePath("two.ics");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nVERSION\r\n\r\n :2.0\r\nBEGIN:VEVENT\r\nUID\r\n\r\n :x1\r\nSUMMARY\r\n\r\n :Christmas Day\r\n"
            "DTSTART\r\n\r\n ;VALUE=DATE\r\n :20271225\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:x2\r\nSUMMARY:No start\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n"
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:y1\r\nSUMMARY:Boxing Day\r\nDTSTART;VALUE=DATE:20271226\r\n"
            "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:y2\r\nDTSTART:20271227T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    f.close();
    const vb::CalendarFile cal = read(path);
    QStringList got;
    for (int i = 1; i <= cal.Count(); ++i)
        got << cal.Item(i).Subject + " " + cal.Item(i).Start.toString("MM-dd hh:mm");
    EXPECT_EQ(got, QStringList({"Christmas Day 12-25 00:00", "Boxing Day 12-26 00:00", " 12-27 10:00"}));
    EXPECT_EQ(cal.Skipped(), QStringList{"\"No start\": its start cannot be read"});
}

TEST_F(CalendarFileTest, AnEventWhoseEndOrDatesCannotBeReadOrRunBackwardsIsNamedAsNotImported)
{
    const struct {
        const char* lines;
        const char* why;
    } cases[] = {
        {"DTEND:20270122T25000", "its end cannot be read"},
        {"DTEND:INVALID-DATE", "its end cannot be read"},
        {"DTEND:20271345T100000", "its end cannot be read"},
        {"DTEND:20270122T080000", "it ends before it starts"},
        {"DURATION:-PT1H", "it ends before it starts"},
        {"DURATION:soon", "its length cannot be read"},
        {"RDATE;VALUE=PERIOD:20270125T150000/20270125T140000", "one of its dates ends before it starts"},
        {"RDATE;VALUE=PERIOD:20270125T150000/-PT2H", "one of its dates ends before it starts"},
        {"RDATE;VALUE=PERIOD:20270125T150000/later", "one of its dates cannot be read"},
        {"RRULE:FREQ=WEEKLY;COUNT=2\nEXDATE:someday", "one of its exceptions cannot be read"},
    };
    // Each beside an event that can be read, and one whose end is its start (a moment).
    QString body = event("UID:ok\nSUMMARY:Lunch\nDTSTART:20270122T120000\nDTEND:20270122T130000\n")
        + event("UID:moment\nSUMMARY:Call\nDTSTART:20270122T090000\nDTEND:20270122T090000\n")
        + event("UID:days\nSUMMARY:Fair\nDTSTART;VALUE=DATE:20270122\nDTEND;VALUE=DATE:20270121\n");
    QStringList expected{"\"Fair\": it ends before it starts"};
    int n = 0;
    for (const auto& c : cases) {
        const QString title = QString("Ångström & Søn's %1").arg(++n);
        body += event("UID:bad" + QString::number(n) + "\nSUMMARY:" + title + "\nDTSTART:20270122T090000\n" + c.lines + "\n");
        expected << "\"" + title + "\": " + c.why;
    }
    const vb::CalendarFile cal = read(write(body));
    QStringList got;
    for (int i = 1; i <= cal.Count(); ++i)
        got << cal.Item(i).Subject + " " + cal.Item(i).Start.toString("hh:mm") + "-" + cal.Item(i).End.toString("hh:mm");
    EXPECT_EQ(got, QStringList({"Lunch 12:00-13:00", "Call 09:00-09:00"}));
    EXPECT_EQ(cal.Skipped(), expected);

    // A file of such events only is refused, naming the fault.
    const struct {
        const char* lines;
        const char* fault;
    } alone[] = {
        {"DTEND:INVALID-DATE", "has an event whose end cannot be read."},
        {"DURATION:-P1D", "has an event that ends before it starts."},
        {"RDATE;VALUE=PERIOD:20270125T150000/later", "has an event one of whose dates cannot be read."},
    };
    for (const auto& c : alone) {
        SCOPED_TRACE(c.lines);
        const QString path = write(event(QString("UID:x\nSUMMARY:Late\nDTSTART:20270122T090000\n") + c.lines + "\n"));
        try {
            read(path);
            ADD_FAILURE() << "read";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 321);
            EXPECT_EQ(e.description(), "Invalid file format: the calendar file \"" + QFileInfo(path).fileName() + "\" "
                                           + c.fault);
        }
    }
}

TEST_F(CalendarFileTest, AZoneTheFileDefinesOnlyLaterTakesTheSystemsRulesBeforeThat)
{
    // New York as the file defines it from 25 October 1998 on: an event in March 1998 is at
    // 08:30 EST (UTC-5), 14:30 in Berlin; one in July 1999 follows the file (EDT, 14:30).
    const QString zone = "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:STANDARD\nDTSTART:19981025T020000\n"
                         "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\n"
                         "END:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:19990404T020000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\n"
                         "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
                         // The same rules under a name the system does not know: the file's own offset stands.
                         "BEGIN:VTIMEZONE\nTZID:Head Office\nBEGIN:STANDARD\nDTSTART:19981025T020000\n"
                         "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:HO\nEND:STANDARD\nEND:VTIMEZONE\n";
    const vb::CalendarFile cal = read(
        write(event("UID:a\nDTSTART;TZID=America/New_York:19980312T083000\n")
                  + event("UID:b\nDTSTART;TZID=America/New_York:19990712T083000\n")
                  + event("UID:c\nDTSTART;TZID=Head Office:19980312T083000\n"),
              zone));
    ASSERT_EQ(cal.Count(), 3);
    EXPECT_EQ(cal.Item(1).Start, QDateTime(QDate(1998, 3, 12), QTime(14, 30)));
    EXPECT_EQ(cal.Item(2).Start, QDateTime(QDate(1999, 7, 12), QTime(14, 30)));
    EXPECT_EQ(cal.Item(3).Start, QDateTime(QDate(1998, 3, 12), QTime(13, 30)));
}

// The three zones of the table below as a mail program defines them: London, New York and
// Sydney, each changing its clock twice a year.
const char* const ThreeZones =
    "BEGIN:VTIMEZONE\nTZID:Europe/London\nBEGIN:DAYLIGHT\nTZOFFSETFROM:+0000\nTZOFFSETTO:+0100\nTZNAME:BST\n"
    "DTSTART:19700329T010000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\nBEGIN:STANDARD\n"
    "TZOFFSETFROM:+0100\nTZOFFSETTO:+0000\nTZNAME:GMT\nDTSTART:19701025T020000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
    "END:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\n"
    "DTSTART:20070311T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\nBEGIN:STANDARD\n"
    "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nDTSTART:20071104T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\n"
    "END:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VTIMEZONE\nTZID:Australia/Sydney\nBEGIN:STANDARD\nDTSTART:20080406T030000\nTZOFFSETFROM:+1100\n"
    "TZOFFSETTO:+1000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\nEND:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:20081005T020000\n"
    "TZOFFSETFROM:+1000\nTZOFFSETTO:+1100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\nEND:DAYLIGHT\nEND:VTIMEZONE\n";

// What a reading gives, one line an item: "<id> <start> <end>", in UTC, sorted; the items
// of a series only where they start from `from` to before `until` (UTC).
QStringList inUtc(const vb::CalendarFile& cal, const QDateTime& from, const QDateTime& until)
{
    QStringList lines;
    for (int i = 1; i <= cal.Count(); ++i) {
        const vb::CalendarItem& item = cal.Item(i);
        const bool single = item.EntryId == item.SeriesId;
        if (single || (item.Start >= from && item.Start < until))
            lines << item.SeriesId + " " + item.Start.toUTC().toString(Qt::ISODate) + " "
                         + item.End.toUTC().toString(Qt::ISODate);
    }
    lines.sort();
    return lines;
}

// Around each change of the clock in three zones (a gap as the clock is put forward, an
// overlap as it is put back), series of every frequency are read as another reader reads
// them (Python's icalendar and dateutil, platform/tests/calendarreference.py): each rule
// stepped on its zone's wall clock, a clock the zone skips read with the offset before the
// gap, one it shows twice as its first time. With the zones defined in the file and without
// (libical's own), on a machine in London, in UTC and in Sydney alike. Beside them, RFC
// 5545's own examples, events that end in another zone's gap, a rule's UNTIL on the night of
// a change, and intervals wider than 65,535.
TEST_F(CalendarFileTest, TimesAroundTheChangesOfTheClockAreReadAsAnotherReaderReadsThem)
{
    const struct {
        const char* zone;
        QDate gap;
        const char* gapClock;
        QDate overlap;
        const char* overlapClock;
    } zones[] = {
        {"Europe/London", QDate(2027, 3, 28), "013000", QDate(2027, 10, 31), "013000"},
        {"America/New_York", QDate(2027, 3, 14), "023000", QDate(2027, 11, 7), "013000"},
        {"Australia/Sydney", QDate(2027, 10, 3), "023000", QDate(2027, 4, 4), "023000"},
    };
    QString body;
    const auto series = [&](const QString& uid, const char* zone, const QString& start, const QString& rule) {
        body += event(QString("UID:%1\nSUMMARY:%1\nDTSTART;TZID=%2:%3\nDURATION:PT30M\nRRULE:%4\n")
                          .arg(uid, zone, start, rule));
    };
    const auto day = [](const QDate& d, int days) { return d.addDays(-days).toString("yyyyMMdd"); };
    for (const auto& z : zones) {
        const QString name = QString(z.zone).section('/', 1);
        for (const auto& [what, change, clock] : {std::tuple{"gap", z.gap, z.gapClock}, {"overlap", z.overlap, z.overlapClock}}) {
            const QString id = name + "-" + what + "-";
            series(id + "daily", z.zone, day(change, 7) + "T" + clock, "FREQ=DAILY;COUNT=14");
            series(id + "weekly", z.zone, day(change, 21) + "T" + clock, "FREQ=WEEKLY;COUNT=6");
            series(id + "hourly", z.zone, day(change, 1) + "T001500", "FREQ=HOURLY;COUNT=72");
            series(id + "5hours", z.zone, day(change, 3) + "T001500", "FREQ=HOURLY;INTERVAL=5;COUNT=40");
            series(id + "7minutes", z.zone, day(change, 1) + "T000300", "FREQ=MINUTELY;INTERVAL=7;COUNT=900");
            series(id + "5400seconds", z.zone, day(change, 2) + "T000000", "FREQ=SECONDLY;INTERVAL=5400;COUNT=100");
            series(id + "until", z.zone, day(change, 3) + "T" + clock,
                   "FREQ=DAILY;UNTIL=" + day(change, -2) + "T" + clock + "Z");
        }
        series(name + "-24hours", z.zone, "20270104T090000", "FREQ=HOURLY;INTERVAL=24");
        series(name + "-90minutes", z.zone, "20270104T091500", "FREQ=MINUTELY;INTERVAL=90");
        series(name + "-86400seconds", z.zone, "20270101T090000", "FREQ=SECONDLY;INTERVAL=86400");
        series(name + "-100000seconds", z.zone, "20270101T090000", "FREQ=SECONDLY;INTERVAL=100000");
    }
    const auto single = [&](const QString& uid, const QString& start, const QString& end) {
        body += event("UID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART;" + start + "\nDTEND;" + end + "\n");
    };
    single("rfc-gap", "TZID=America/New_York:20070311T023000", "TZID=America/New_York:20070311T040000");
    single("rfc-overlap", "TZID=America/New_York:20071104T013000", "TZID=America/New_York:20071104T020000");
    single("ends-in-new-york-gap", "TZID=Europe/London:20270314T063000", "TZID=America/New_York:20270314T023000");
    single("ends-in-sydney-gap", "TZID=Europe/London:20271002T153000", "TZID=Australia/Sydney:20271003T023000");

    const QDateTime from(QDate(2007, 1, 3), QTime(0, 0), QTimeZone::utc());
    const QDateTime until(QDate(2027, 12, 29), QTime(0, 0), QTimeZone::utc());
    const QString reference = QString(QV_SOURCE_DIR) + "/platform/tests/calendarreference.py";
    for (const bool defined : {true, false}) {
        const QString path = write(body, defined ? ThreeZones : "");
        QProcess python;
        python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                     {reference, path, from.date().toString(Qt::ISODate), until.date().toString(Qt::ISODate)});
        ASSERT_TRUE(python.waitForFinished(-1) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
        const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GT(expected.size(), 20000);
        // A few of them as RFC 5545 and the calendars' owners give them.
        for (const char* line : {"rfc-gap 2007-03-11T07:30:00Z 2007-03-11T08:00:00Z",
                                 "rfc-overlap 2007-11-04T05:30:00Z 2007-11-04T07:00:00Z",
                                 "ends-in-new-york-gap 2027-03-14T06:30:00Z 2027-03-14T07:30:00Z",
                                 "London-gap-weekly 2027-04-04T00:30:00Z 2027-04-04T01:00:00Z",
                                 "London-gap-daily 2027-03-29T00:30:00Z 2027-03-29T01:00:00Z",
                                 "New_York-gap-daily 2027-03-15T06:30:00Z 2027-03-15T07:00:00Z",
                                 "London-24hours 2027-07-01T08:00:00Z 2027-07-01T08:30:00Z"})
            EXPECT_TRUE(expected.contains(line)) << line;
        EXPECT_EQ(expected.filter(QRegularExpression("^London-86400seconds ")).size(), 362);
        for (const char* machine : {"Europe/London", "UTC", "Australia/Sydney"}) {
            SCOPED_TRACE(std::string(machine) + (defined ? ", zones defined in the file" : ", zones not defined"));
            qputenv("TZ", machine);
            tzset();
            vb::CalendarFile cal;
            cal.Open(path, QDate(2007, 1, 1), QDate(2028, 1, 1));
            EXPECT_EQ(cal.Skipped().join("; ").toStdString(), "");
            const QStringList got = inUtc(cal, from, until);
            // Told series by series, so that a difference names its rule.
            QMap<QString, QStringList> wrong;
            for (const QString& line : QSet<QString>(expected.cbegin(), expected.cend()) - QSet<QString>(got.cbegin(), got.cend()))
                wrong[line.section(' ', 0, 0)] << "missing " + line.section(' ', 1);
            for (const QString& line : QSet<QString>(got.cbegin(), got.cend()) - QSet<QString>(expected.cbegin(), expected.cend()))
                wrong[line.section(' ', 0, 0)] << "extra " + line.section(' ', 1);
            for (auto it = wrong.cbegin(); it != wrong.cend(); ++it) {
                QStringList lines = it.value();
                lines.sort();
                ADD_FAILURE() << it.key().toStdString() << ": " << lines.size() << " differ, "
                              << lines.mid(0, 4).join("; ").toStdString();
            }
            EXPECT_EQ(got.size(), expected.size());
        }
    }
}

// A rule that picks among the times of each of its periods (BYSETPOS) is read as another
// reader reads it (Python's dateutil, as RFC 5545 3.3.10
// gives it): the times of each month, week, day or hour (of a month several times a day, not
// its days, as libical would pick them, looking for the first until the year 20000 where it
// finds none), then those at the positions, counted from
// the end where negative; a position the period does not have picks nothing; UNTIL ends them
// after they were picked from the whole period. Most series begin in December, so that each is
// read from a period begun before the window. COUNT counts DTSTART as the first of its times,
// whether the rule gives it or not, as it does for a rule libical walks itself (the last rows);
// the other reader leaves out a DTSTART its rule does not give and gives COUNT times beside it,
// so that a row where the two differ says how many of its times lie in the window, DTSTART
// and the other reader's first ones. A rule that picks nothing at all gives its first date
// alone.
TEST_F(CalendarFileTest, ARuleThatPicksAmongEachPeriodsTimesIsReadAsAnotherReaderReadsIt)
{
    const struct {
        const char* rule;
        const char* start = "20261130T090000";
        int inWindow = -1;   // where DTSTART is none of the rule's times and COUNT ends it in the window
    } rows[] = {
        {"FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=2"},
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=-1"},
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=1,-1"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;BYHOUR=9,17;BYSETPOS=2,-2"},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=-1;COUNT=20", "20261130T090000", 14},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=-1;UNTIL=20270601T000000Z"},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=2,-1;UNTIL=20270608T120000Z"},
        {"FREQ=WEEKLY;WKST=SU;BYDAY=SU,MO;BYSETPOS=1"},
        {"FREQ=WEEKLY;BYDAY=SU,MO;BYSETPOS=1"},
        {"FREQ=WEEKLY;BYSETPOS=1"},
        {"FREQ=DAILY;BYHOUR=9,10,11;BYSETPOS=-2"},
        {"FREQ=DAILY;INTERVAL=3;BYHOUR=8,12,16;BYMINUTE=0,30;BYSETPOS=1,-1;COUNT=400"},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;BYHOUR=9,14;BYSETPOS=2"},
        {"FREQ=DAILY;BYHOUR=1,2;BYMINUTE=30;BYSETPOS=1"},
        {"FREQ=DAILY;BYHOUR=8,9;BYSETPOS=-1;UNTIL=20270401T083000Z"},
        {"FREQ=HOURLY;INTERVAL=6;BYMINUTE=0,20,40;BYSETPOS=-1;UNTIL=20270301T000000Z"},
        {"FREQ=HOURLY;BYDAY=MO;BYHOUR=9,10;BYMINUTE=0,15,30,45;BYSETPOS=2"},
        {"FREQ=MINUTELY;INTERVAL=90;BYSECOND=0,30;BYSETPOS=2;COUNT=5000", "20261130T090000", 4461},
        {"FREQ=MONTHLY;BYDAY=1MO;BYHOUR=9,10;BYSETPOS=2"},
        {"FREQ=MONTHLY;BYDAY=MO,FR;BYHOUR=9,17;BYSETPOS=-1"},
        {"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=1,15;BYHOUR=9,12;BYSETPOS=-2"},
        {"FREQ=MONTHLY;BYMONTHDAY=1;BYDAY=MO;BYHOUR=9,10;BYSETPOS=2;UNTIL=20271201T000000Z"},
        {"FREQ=YEARLY;BYMONTH=3,9;BYDAY=-1FR;BYHOUR=8,16;BYSETPOS=1,-1;COUNT=10"},
        {"FREQ=DAILY;BYHOUR=9,10;BYSETPOS=2;COUNT=3", "20270104T090000", 3},
        {"FREQ=DAILY;BYHOUR=9,10;BYSETPOS=1;COUNT=3", "20270104T090000"},
        {"FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=1;COUNT=1", "20270106T090000", 1},
        {"FREQ=MONTHLY;BYDAY=1MO;BYHOUR=9,10;BYSETPOS=2;COUNT=2", "20270110T090000", 2},
        {"FREQ=MONTHLY;BYMONTHDAY=15;COUNT=3", "20270104T090000", 3},
        {"FREQ=MONTHLY;BYMONTHDAY=4,15;COUNT=3", "20270104T090000"},
        {"FREQ=WEEKLY;BYDAY=TU,TH;COUNT=4", "20270104T090000", 4},
    };
    QStringList rules;
    QString body;
    for (const auto& row : rows) {
        body += event(QString("UID:r%1\nSUMMARY:r%1\nDTSTART;TZID=Europe/London:%2\nDURATION:PT10M\nRRULE:%3\n")
                          .arg(rules.size())
                          .arg(row.start, row.rule));
        rules << row.rule;
    }
    const QString path = write(body);
    const QDateTime from(QDate(2027, 1, 3), QTime(0, 0), QTimeZone::utc());
    const QDateTime until(QDate(2027, 12, 29), QTime(0, 0), QTimeZone::utc());
    QProcess python;
    python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {QString(QV_SOURCE_DIR) + "/platform/tests/calendarreference.py", path, from.date().toString(Qt::ISODate),
                  until.date().toString(Qt::ISODate)});
    ASSERT_TRUE(python.waitForFinished(-1) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // A few as RFC 5545 gives them: the Tuesdays of Mondays and Tuesdays, the Sunday that
    // begins a week from Sunday.
    for (const char* line : {"r0 2027-01-05T09:00:00Z 2027-01-05T09:10:00Z", "r7 2027-01-03T09:00:00Z 2027-01-03T09:10:00Z"})
        EXPECT_TRUE(expected.contains(line)) << line;
    EXPECT_EQ(expected.filter(QRegularExpression("^r0 ")).size(), 52);
    // Where DTSTART is none of the rule's times: DTSTART and the other reader's first times, as
    // many as the row says.
    for (int n = 0; n < rules.size(); ++n) {
        if (rows[n].inWindow < 0)
            continue;
        const QString uid = QString("r%1 ").arg(n);
        QStringList own = expected.filter(QRegularExpression("^" + uid));
        expected = QSet<QString>(expected.cbegin(), expected.cend()).subtract(QSet<QString>(own.cbegin(), own.cend())).values();
        const QString wall = rows[n].start;
        const QDateTime start = QDateTime(QDate::fromString(wall.left(8), "yyyyMMdd"), QTime::fromString(wall.mid(9), "HHmmss"),
                                          QTimeZone("Europe/London"))
                                    .toUTC();
        if (start >= from)
            own << uid + start.toString(Qt::ISODate) + " " + start.addSecs(600).toString(Qt::ISODate);
        own.sort();
        EXPECT_GT(own.size(), rows[n].inWindow) << rows[n].rule;
        expected += own.mid(0, rows[n].inWindow);
    }
    const vb::CalendarFile cal = read(path);
    EXPECT_EQ(cal.Skipped().join("; ").toStdString(), "");
    const QStringList got = inUtc(cal, from, until);
    QMap<QString, QStringList> wrong;
    for (const QString& line : QSet<QString>(expected.cbegin(), expected.cend()) - QSet<QString>(got.cbegin(), got.cend()))
        wrong[rules.value(line.section(' ', 0, 0).mid(1).toInt())] << "missing " + line.section(' ', 1, 1);
    for (const QString& line : QSet<QString>(got.cbegin(), got.cend()) - QSet<QString>(expected.cbegin(), expected.cend()))
        wrong[rules.value(line.section(' ', 0, 0).mid(1).toInt())] << "extra " + line.section(' ', 1, 1);
    for (auto it = wrong.cbegin(); it != wrong.cend(); ++it) {
        QStringList lines = it.value();
        lines.sort();
        ADD_FAILURE() << it.key().toStdString() << ": " << lines.size() << " differ, " << lines.mid(0, 4).join("; ").toStdString();
    }
    EXPECT_EQ(got.size(), expected.size());

    // A position no period has (the third or third from the end of two times) picks nothing
    // (the other reader would look for one until the year 9999): of a series begun in the
    // window, its first date alone.
    for (const char* rule : {"FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=3", "FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=-3",
                             "FREQ=DAILY;BYHOUR=9,10;BYSETPOS=3", "FREQ=HOURLY;BYMINUTE=0,30;BYSETPOS=-3;COUNT=100"}) {
        SCOPED_TRACE(rule);
        const vb::CalendarFile none = read(write(
            event(QString("UID:n\nSUMMARY:n\nDTSTART;TZID=Europe/London:20270104T090000\nRRULE:%1\n").arg(rule))));
        QStringList starts;
        for (int i = 1; i <= none.Count(); ++i)
            starts << none.Item(i).Start.toUTC().toString(Qt::ISODate);
        EXPECT_EQ(QString("%1: %2").arg(starts.size()).arg(starts.mid(0, 3).join(", ")).toStdString(), "1: 2027-01-04T09:00:00Z");
    }
}

// Calendar files that other programs wrote (Mozilla Calendar, Google Calendar, Plone and
// others), as Debian's python3-icalendar ships them for its own tests.
TEST_F(CalendarFileTest, CalendarsWrittenByOtherProgramsAreReadAsTheyMean)
{
    const QString folder = "/usr/lib/python3/dist-packages/icalendar/tests";
    ASSERT_TRUE(QFileInfo::exists(folder + "/recurrence.ics")) << "install python3-icalendar (scripts/deps test)";
    const auto starts = [](const vb::CalendarFile& cal, const QString& subject) {
        QList<QDateTime> out;
        for (int i = 1; i <= cal.Count(); ++i)
            if (cal.Item(i).Subject == subject)
                out << cal.Item(i).Start;
        return out;
    };
    {
        SCOPED_TRACE("recurrence.ics");
        const vb::CalendarFile cal = read(folder + "/recurrence.ics", QDate(1996, 1, 1), QDate(2013, 1, 1));
        EXPECT_EQ(starts(cal, "A recurring event with exdates").size(), 97);
        // Tuesdays at 10:00 Vienna from 27 March to 3 July 2012, fifteen, less five exceptions.
        const QList<QDateTime> weekly = starts(cal, "A Recurring event with multiple exdates, one per line.");
        EXPECT_EQ(weekly.size(), 10);
        EXPECT_FALSE(weekly.contains(QDateTime(QDate(2012, 5, 29), QTime(10, 0))));
        EXPECT_TRUE(weekly.contains(QDateTime(QDate(2012, 7, 3), QTime(10, 0))));
    }
    {
        SCOPED_TRACE("multiple.ics");
        const vb::CalendarFile cal = read(folder + "/multiple.ics", QDate(2003, 1, 1), QDate(2004, 1, 1));
        QStringList subjects;
        for (int i = 1; i <= cal.Count(); ++i)
            subjects << cal.Item(i).Subject;
        EXPECT_EQ(subjects, QStringList({"Christmas Day", "Boxing Day", "Christmas again!"}));
        EXPECT_EQ(starts(cal, "Christmas Day"), QList<QDateTime>{QDateTime(QDate(2003, 12, 25), QTime(0, 0))});
        EXPECT_TRUE(cal.Skipped().isEmpty());
    }
    {
        SCOPED_TRACE("issue_112_missing_tzinfo_on_exdate.ics (Google Calendar)");
        const vb::CalendarFile cal = read(folder + "/issue_112_missing_tzinfo_on_exdate.ics", QDate(2013, 1, 1),
                                          QDate(2014, 1, 1));
        // Fridays and Saturdays at 12:00 New York (18:00 Berlin) from 7 September to 25
        // October 2013, less 11 and 12 October.
        const QList<QDateTime> market = starts(cal, "Market East Live!");
        EXPECT_EQ(market.size(), 11);
        EXPECT_EQ(market.value(0), QDateTime(QDate(2013, 9, 7), QTime(18, 0)));
        EXPECT_FALSE(market.contains(QDateTime(QDate(2013, 10, 11), QTime(18, 0))));
    }
    {
        SCOPED_TRACE("x_location.ics (Google Calendar)");
        const vb::CalendarFile cal = read(folder + "/x_location.ics", QDate(2016, 10, 31), QDate(2016, 11, 5));
        EXPECT_EQ(starts(cal, "Daily Sync").size(), 5);
        EXPECT_EQ(starts(cal, "Daily Sync").value(0), QDateTime(QDate(2016, 10, 31), QTime(14, 0)));
    }
    {
        SCOPED_TRACE("encoding.ics");
        const vb::CalendarFile cal = read(folder + "/encoding.ics");
        ASSERT_EQ(cal.Count(), 1);
        EXPECT_EQ(cal.Item(1).Subject, QString::fromUtf8("Non-ASCII Test: ÄÖÜ äöü €"));
        EXPECT_EQ(cal.Item(1).Start, QDateTime(QDate(2010, 10, 10), QTime(12, 0)));
    }
    // Every other file of the set is read or refused with its name; none stops the reader.
    for (const QFileInfo& file : QDir(folder).entryInfoList({"*.ics"})) {
        SCOPED_TRACE(file.fileName().toStdString());
        try {
            read(file.filePath(), QDate(1990, 1, 1), QDate(2030, 1, 1));
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 321);
            EXPECT_TRUE(e.description().contains(file.fileName())) << e.description().toStdString();
        }
    }
}

TEST_F(CalendarFileTest, AFileThatIsNotACalendarIsCutShortOrDoesNotNestIsRefusedWithItsName)
{
    const QByteArray good = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Lunch\r\nDTSTART:20270105T120000Z\r\n"
                            "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray complete = "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Board\r\nDTSTART:20270106T120000Z\r\nEND:VEVENT\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        long number;
        const char* says;
    } cases[] = {
        {"text", "Name\tPhone\r\nAnn\t123\r\n", 321, "is not an iCalendar"},
        {"cut short", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:2027", 321, "cut short"},
        {"no start", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 321,
         "without a readable start"},
        {"a bad start", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:tomorrow\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 321,
         "without a readable start"},
        // A second calendar whose complete events come before the cut.
        {"second calendar cut short", good + "BEGIN:VCALENDAR\r\n" + complete + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:2027", 321,
         "is cut short: its line 14 (\"BEGIN:VEVENT\") has no \"END:VEVENT\""},
        {"second calendar without its end", good + "BEGIN:VCALENDAR\r\n" + complete, 321, "is cut short"},
        {"an event without its end", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270105T120000Z\r\n" + complete
                                         + "END:VCALENDAR\r\n",
         321, "on its line 10, \"END:VCALENDAR\" comes where \"END:VEVENT\" belongs"},
        {"an end of nothing", good + "END:VCALENDAR\r\n", 321, "on its line 8, \"END:VCALENDAR\" ends nothing"},
        {"an event outside any calendar", complete + good, 321, "1 of its 2 events cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("bad.ics");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            read(path);
            ADD_FAILURE() << "read";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains("\"bad.ics\"")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.says)) << e.description().toStdString();
        }
    }
    try {
        read(dir.filePath("missing.ics"));
        ADD_FAILURE() << "read";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

TEST_F(CalendarFileTest, EventsWithoutAUidAreNamedByWhatTheyAreTheSameEachTime)
{
    // One appointment without a UID, and beside it events that differ from it in one thing each.
    const QString base = "DTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nSUMMARY:Ångström & Søn's\n"
                         "LOCATION:Room 1\nDESCRIPTION:Plan\n";
    const QStringList variants = {
        "DTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nSUMMARY:Łódź\nLOCATION:Room 1\nDESCRIPTION:Plan\n",
        "DTSTART:20270105T091500Z\nDTEND:20270105T100000Z\nSUMMARY:Ångström & Søn's\nLOCATION:Room 1\nDESCRIPTION:Plan\n",
        "DTSTART:20270105T090000Z\nDTEND:20270105T110000Z\nSUMMARY:Ångström & Søn's\nLOCATION:Room 1\nDESCRIPTION:Plan\n",
        "DTSTART:20270105T090000Z\nDURATION:PT1H\nSUMMARY:Ångström & Søn's\nLOCATION:Room 1\nDESCRIPTION:Plan\n",
        "DTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nSUMMARY:Ångström & Søn's\nLOCATION:Room 2\nDESCRIPTION:Plan\n",
        "DTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nSUMMARY:Ångström & Søn's\nLOCATION:Room 1\nDESCRIPTION:Plans\n",
        "DTSTART:20270105T090000Z\nDTEND:20270105T100000Z\nSUMMARY:Ångström & Søn's\nLOCATION:Room 1\n",
    };
    QString body = event(base) + event(base);   // a copy of the same appointment
    for (const QString& v : variants)
        body += event(v);
    const vb::CalendarFile first = read(write(body));
    ASSERT_EQ(first.Count(), 2 + variants.size());
    const QString id = first.Item(1).EntryId;
    EXPECT_EQ(id.size(), 40);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(first.Item(2).EntryId, id);
    QSet<QString> ids{id};
    for (int i = 3; i <= first.Count(); ++i) {
        SCOPED_TRACE(variants[i - 3].toStdString());
        EXPECT_FALSE(ids.contains(first.Item(i).EntryId));
        ids.insert(first.Item(i).EntryId);
    }

    // The same appointment as another program writes it: its lines in another order, a
    // stamp of its own, a line folded, its accents apart from their letters, an alarm.
    const QString same = event(QString("DTSTAMP:20270104T120000Z\nDESCRIPTION:Plan\nLOCATION:Room 1\nSUMMARY:Ång\n str"
                                       "öm & Søn's\nDTEND:20270105T100000Z\nDTSTART:20270105T090000Z\n"
                                       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n")
                                   .normalized(QString::NormalizationForm_D));
    const vb::CalendarFile second = read(write(same));
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(second.Item(1).Subject, "Ångström & Søn's");
    EXPECT_EQ(second.Item(1).EntryId, id);
}

TEST_F(CalendarFileTest, ASeriesWithoutAUidIsNamedPerOccurrenceAndNoEventWithoutAUidOverridesIt)
{
    // Two weekly series without a UID at the same times, and an event without a UID that
    // gives a RECURRENCE-ID of the first one's second occurrence: it names no series.
    const vb::CalendarFile cal = read(
        write(event("DTSTART:20270105T090000Z\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Team\n")
              + event("DTSTART:20270105T090000Z\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Board\n")
              + event("RECURRENCE-ID:20270112T090000Z\nDTSTART:20270112T110000Z\nDURATION:PT1H\nSUMMARY:Team\n")));
    QMap<QString, QStringList> starts;
    QSet<QString> ids;
    for (int i = 1; i <= cal.Count(); ++i) {
        const vb::CalendarItem& item = cal.Item(i);
        starts[item.Subject] << item.Start.toString("MM-dd hh:mm");
        EXPECT_FALSE(ids.contains(item.EntryId)) << item.EntryId.toStdString();
        ids.insert(item.EntryId);
    }
    starts["Team"].sort();
    EXPECT_EQ(starts["Team"], QStringList({"01-05 10:00", "01-12 10:00", "01-12 12:00", "01-19 10:00"}));
    EXPECT_EQ(starts["Board"], QStringList({"01-05 10:00", "01-12 10:00", "01-19 10:00"}));
    EXPECT_EQ(cal.Count(), 7);
}

TEST_F(CalendarFileTest, AnRdatePeriodRunsFromItsOwnStartToItsOwnEnd)
{
    // New York and Pacific time as the file defines them; Berlin is six and nine hours on.
    const QString zones = "BEGIN:VTIMEZONE\nTZID:US/Eastern\nBEGIN:STANDARD\nDTSTART:19671029T020000\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\n"
                          "END:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:19870405T020000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\n"
                          "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
                          "BEGIN:VTIMEZONE\nTZID:PST\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                          "TZOFFSETFROM:-0800\nTZOFFSETTO:-0800\nTZNAME:PST\nEND:STANDARD\nEND:VTIMEZONE\n";
    const vb::CalendarFile cal = read(
        write(event("UID:duration\nSUMMARY:Review\nDTSTART;TZID=US/Eastern:20060102T090000\nDURATION:PT1H\n"
                    "RDATE;VALUE=PERIOD;TZID=US/Eastern:20060102T150000/PT2H\n"
                    "RDATE;TZID=US/Eastern:20060104T150000\n")
                  + event("UID:end\nSUMMARY:Visit\nDTSTART;TZID=PST:20060103T090000\nDTEND;TZID=PST:20060103T110000\n"
                          "RDATE;VALUE=PERIOD;TZID=PST:20060103T120000/20060103T150000\n"),
              zones),
        QDate(2006, 1, 1), QDate(2006, 2, 1));
    QStringList got;
    for (int i = 1; i <= cal.Count(); ++i)
        got << cal.Item(i).Subject + " " + cal.Item(i).Start.toString("dd hh:mm") + "-" + cal.Item(i).End.toString("dd hh:mm");
    // A plain RDATE lasts as long as its event.
    EXPECT_EQ(got, QStringList({"Review 02 15:00-02 16:00", "Review 02 21:00-02 23:00", "Review 04 21:00-04 22:00",
                                "Visit 03 18:00-03 20:00", "Visit 03 21:00-04 00:00"}));
}

// What a reading of the window 2027 gives, as text: the items' subjects and starts, the
// events left out, or the error.
QString outcome(const QString& path, const std::function<void()>& whileReading = {})
{
    try {
        vb::CalendarFile cal;
        cal.Open(path, QDate(2027, 1, 1), QDate(2028, 1, 1), whileReading);
        QString result;
        for (int i = 1; i <= cal.Count(); ++i)
            result += cal.Item(i).Subject + " " + cal.Item(i).Start.toString("MM-dd hh:mm") + "; ";
        return result + "left out: " + cal.Skipped().join(", ");
    } catch (const vb::VbError& e) {
        return QString("error %1: %2").arg(e.number()).arg(e.description());
    }
}

// The bounds of a reading lowered for a test, so that it reaches them in few steps; the
// program's own again after it.
class LowerBounds {
public:
    explicit LowerBounds(const std::function<void(vb::CalendarFile::Bounds&)>& lower)
    {
        vb::CalendarFile::Bounds bounds = vb::CalendarFile::DefaultBounds();
        lower(bounds);
        vb::CalendarFile::SetBounds(bounds);
    }
    ~LowerBounds() { vb::CalendarFile::SetBounds(vb::CalendarFile::DefaultBounds()); }
};

// Every kind of rule a file can make libical walk: a zone's rules when a time in the zone
// is converted (the zone's changes up to five years after that time), and an event's
// repetition. Each file is read in few steps: what is used, what is left out and named (an
// event whose walk passes its bound, naming what it walked), a rule that can never match
// answered by its parts, or the file refused naming the part being read. The bounds are
// lowered (a twentieth of the steps, a tenth of a step's processor time), so that each is
// reached in a moment.
TEST_F(CalendarFileTest, EveryRuleAFileCanHoldIsReadOrRefusedInSecondsNamingThePart)
{
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) {
        b.Steps = 25000;
        b.StepProcessorTime = std::chrono::milliseconds(200);
    });
    const auto zone = [](const QString& id, const QString& observances) {
        return "BEGIN:VTIMEZONE\nTZID:" + id + "\n" + observances + "END:VTIMEZONE\n";
    };
    const auto observance = [](const QString& onset, const QString& rule) {
        return "BEGIN:STANDARD\nDTSTART:" + onset + "\nRRULE:" + rule + "\nTZOFFSETFROM:+0500\nTZOFFSETTO:+0500\nEND:STANDARD\n";
    };
    // A zone as some programs write every zone: one yearly rule from 1601.
    const QString usual = zone("Office Time", observance("16010101T000000", "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1"));
    const QString lunch = event("UID:b\nSUMMARY:Lunch\nDTSTART;TZID=Office Time:20270105T130000\n");
    QString many;   // 400 rules, each changing the clock 9,999 times
    for (int i = 0; i < 400; ++i)
        many += observance(QString("2027%1T000000").arg(QDate(2027, 1, 1).addDays(i % 365).toString("MMdd")),
                           "FREQ=MINUTELY;COUNT=9999");
    const QString tooOften = "Lunch 01-05 09:00; left out: \"Stand-up\": its time zone \"Endless Office\" changes the "
                             "clock too often to be read";
    const QString tooLong = "error 321: The calendar file \"%1\" is not imported: reading %2 takes too long.";
    const struct {
        const char* what;
        QString zones;
        QString standUp;   // the lines of the event "Stand-up"
        QString result;
    } cases[] = {
        {"a zone of every second", zone("Endless Office", observance("19700101T000000", "FREQ=SECONDLY")),
         "DTSTART;TZID=Endless Office:20270105T090000\n", tooOften},
        {"a zone of every minute until 9999",
         zone("Endless Office", observance("19700101T000000", "FREQ=MINUTELY;INTERVAL=1;UNTIL=99991231T235959Z")),
         "DTSTART;TZID=Endless Office:20270105T090000\n", tooOften},
        {"a zone of every hour", zone("Endless Office", observance("19700101T000000", "FREQ=HOURLY")),
         "DTSTART;TZID=Endless Office:20270105T090000\n", tooOften},
        {"a zone of every second from 2101, an event in 2102",
         zone("Endless Office", observance("21010101T000000", "FREQ=SECONDLY")),
         "DTSTART;TZID=Endless Office:21020105T090000\n", tooOften},
        {"a zone of 400 rules each under the limit", zone("Endless Office", many),
         "DTSTART;TZID=Endless Office:20270105T090000\n", tooOften},
        // Its next time, in 2127, cannot reach the window: it is not converted, and the
        // zone's rules from 2101 are never walked.
        {"a series whose next time is in a year the zone cannot reach",
         zone("Endless Office", observance("21010101T000000", "FREQ=SECONDLY")),
         "DTSTART;TZID=Endless Office:20270105T090000\nRRULE:FREQ=YEARLY;INTERVAL=100\n",
         "Stand-up 01-05 05:00; Lunch 01-05 09:00; left out: "},
        // Nor where the series ends long after it: its walk ends with the window, a time of
        // the series' own zone that libical compares its next time with as it stands.
        {"the same, the series ending in 2200",
         zone("Endless Office", observance("21010101T000000", "FREQ=SECONDLY")),
         "DTSTART;TZID=Endless Office:20270105T090000\nRRULE:FREQ=YEARLY;INTERVAL=100;UNTIL=22000101T000000Z\n",
         "Stand-up 01-05 05:00; Lunch 01-05 09:00; left out: "},
        {"a zone rule that can never match",
         zone("Endless Office", observance("19700101T000000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30")),
         "DTSTART;TZID=Endless Office:20270105T090000\n", "Stand-up 01-05 05:00; Lunch 01-05 09:00; left out: "},
        {"an event rule that can never match", "", "DTSTART:20270105T090000\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\n",
         "Stand-up 01-05 09:00; Lunch 01-05 09:00; left out: "},
        {"an event of every second", "", "DTSTART:20270105T090000\nRRULE:FREQ=SECONDLY\n",
         "Lunch 01-05 09:00; left out: \"Stand-up\": its repetition takes too long to be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(event("UID:a\nSUMMARY:Stand-up\n" + c.standUp) + lunch, c.zones + usual);
        EXPECT_EQ(outcome(path), QString(c.result).replace("%1", QFileInfo(path).fileName()));
    }
    // A file of nothing else is refused, naming the zone.
    const QString only = write(event("UID:a\nSUMMARY:Stand-up\nDTSTART;TZID=Endless Office:20270105T090000\n"),
                               zone("Endless Office", observance("19700101T000000", "FREQ=SECONDLY")));
    EXPECT_EQ(outcome(only), "error 321: Invalid file format: the calendar file \"" + QFileInfo(only).fileName()
                                 + "\" has a time zone (\"Endless Office\") whose rules change the clock too "
                                   "often to be read.");
    // Zones of rules that each fit an event's bound take too long together: the events whose
    // zones pass the file's bound (four times an event's) are left out, naming them. The
    // steps are counted, so the same zones are named each time, on any machine.
    QString zones, events, read, leftOut;
    for (int i = 0; i < 12; ++i) {
        zones += zone(QString("Office %1").arg(i), observance("20270101T000000", "FREQ=MINUTELY;COUNT=9999"));
        events += event(QString("UID:z%1\nSUMMARY:Visit %1\nDTSTART;TZID=Office %1:20270105T090000\n").arg(i));
        if (i < 9)
            read += QString("Visit %1 01-05 05:00; ").arg(i);
        else
            leftOut += QString(", \"Visit %1\": reading the time zone \"Office %1\" takes too long").arg(i);
    }
    const QString crowded = write(events, zones);
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(outcome(crowded), read + "left out: " + leftOut.mid(2));
    // A file of nothing but an event whose walk passes its bound is refused, naming it.
    const QString endless = write(event("UID:a\nSUMMARY:Stand-up\nDTSTART:20270105T090000\nRRULE:FREQ=SECONDLY\n"));
    EXPECT_EQ(outcome(endless), tooLong.arg(QFileInfo(endless).fileName(), "the event \"Stand-up\""));
}

// A step inside libical that runs on past the reader's watch, lowered to a fifth of a second
// (a fourth Monday that is the 1st of a month of the Hebrew calendar, which libical looks for
// month by month until the year 20000, some seconds, where the reading cannot count the
// rule's months itself), ends the reader: the event it walked is left out and named, and the
// file read again without it, so that the others are read. A file of nothing else, or of more
// such events than a reading leaves out that way, is refused naming the event.
TEST_F(CalendarFileTest, AnEventWhoseStepNeverEndsIsLeftOutAndTheOthersRead)
{
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) { b.StepProcessorTime = std::chrono::milliseconds(200); });
    const auto fourth = [](int n) {
        return event(QString("UID:f%1\nSUMMARY:Fourth of one%2\nDTSTART:20100104T090000\n"
                             "RRULE:RSCALE=HEBREW;FREQ=MONTHLY;BYDAY=4MO;BYMONTHDAY=1\n")
                         .arg(n)
                         .arg(n ? QString(" %1").arg(n) : QString()));
    };
    const QString lunch = event("UID:l\nSUMMARY:Lunch Ångström\nDTSTART:20270105T090000\n");
    QString many, named;
    for (int n = 1; n <= 9; ++n)
        many += fourth(n);
    const struct {
        const char* what;
        QString body;
        QString result;
    } cases[] = {
        {"one such event and another", fourth(0) + lunch + fourth(2),
         "Lunch Ångström 01-05 09:00; left out: \"Fourth of one\": its repetition takes too long to be read, "
         "\"Fourth of one 2\": its repetition takes too long to be read"},
        {"nothing else", fourth(0), "error 321: The calendar file \"%1\" is not imported: reading the event \"Fourth of "
                                    "one\" takes too long."},
        {"more such events than are left out", many + lunch,
         "error 321: The calendar file \"%1\" is not imported: reading the event \"Fourth of one 9\" takes too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(c.body);
        EXPECT_EQ(outcome(path), QString(c.result).replace("%1", QFileInfo(path).fileName()));
    }
}

// A rule's cost is decided by counting, not by the processor's speed: rules of months and
// years that libical would look for month by month until the year 20000 (a fourth Monday that
// is the 1st, a second of the one Monday among the first seven days, the 30th of a month every
// twelfth month from February; and the Monday the 1st at 9:00 and 10:00 whose second time is
// sound, as libical picks among days) give the same answer with the watch over one step at
// a twentieth of a second, a processor forty times slower than the program's bound allows
// for, as with the program's own: none is left out, each gives what RFC 5545 gives (the
// first date alone of those that give no other time).
TEST_F(CalendarFileTest, ARulesCostIsCountedTheSameOnAnyProcessor)
{
    const QStringList rules = {
        "FREQ=MONTHLY;BYDAY=4MO;BYMONTHDAY=1",
        "FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=2",
        "FREQ=MONTHLY;INTERVAL=12;BYMONTHDAY=30",
        "FREQ=MONTHLY;BYMONTHDAY=1;BYDAY=MO;BYHOUR=9,10;BYSETPOS=2",
        "FREQ=YEARLY;BYMONTH=2;BYDAY=5MO;BYMONTHDAY=1",
    };
    QString body;
    for (int n = 0; n < rules.size(); ++n)
        body += event(QString("UID:m%1\nSUMMARY:m%1\nDTSTART:20100201T090000\nRRULE:%2\n").arg(n).arg(rules[n]));
    const QString path = write(body);
    const auto outcome = [&] {
        vb::CalendarFile cal;
        cal.Open(path, QDate(2010, 1, 1), QDate(2028, 1, 1));
        QStringList out;
        for (int i = 1; i <= cal.Count(); ++i)
            out << cal.Item(i).Subject + " " + cal.Item(i).Start.toString("yyyy-MM-dd hh:mm");
        out.sort();
        return (out.join(", ") + "; left out: " + cal.Skipped().join(", ")).toStdString();
    };
    const std::string own = outcome();
    // The Mondays the 1st from 2010 to 2027, at 10:00.
    QStringList expected{"m0 2010-02-01 09:00", "m1 2010-02-01 09:00", "m2 2010-02-01 09:00", "m3 2010-02-01 09:00",
                         "m4 2010-02-01 09:00"};
    for (QDate d(2010, 2, 1); d < QDate(2028, 1, 1); d = d.addMonths(1))
        if (d.dayOfWeek() == Qt::Monday)
            expected << "m3 " + d.toString("yyyy-MM-dd") + " 10:00";
    expected.sort();
    EXPECT_EQ(own, (expected.join(", ") + "; left out: ").toStdString());
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) { b.StepProcessorTime = std::chrono::milliseconds(50); });
    EXPECT_EQ(outcome(), own);
}

// Each way a series reaches the window, in one calendar: rules of days and longer without
// COUNT (walked from the window's start), with COUNT and of hours (walked from DTSTART), an
// occurrence begun before the window, one in UTC whose wall clock is the day before, dates
// and exceptions given one by one, most of them years before. Beside them, as a sound diary
// holds them, 300 weekly series since 1995 and 60 daily ones: read whole, under the bound.
TEST_F(CalendarFileTest, ASoundCalendarIsReadEachRuleWalkedOnlyWhereItCanReachTheWindow)
{
    const QDate first(2027, 1, 1), last(2027, 12, 31);
    const auto days = [&](QDate from, int every, const std::function<bool(const QDate&)>& keep = {}) {
        QList<QDate> out;
        for (QDate d = from; d <= last; d = d.addDays(every))
            if (d >= first.addDays(-7) && (!keep || keep(d)))
                out << d;
        return out;
    };
    const auto at = [](const QList<QDate>& dates, QTime time, std::optional<QDate> from = std::nullopt) {
        QList<QDateTime> out;
        for (const QDate& d : dates)
            if (!from || d >= *from)
                out << QDateTime(d, time);
        return out;
    };
    const auto lastFriday = [](int month) {
        QDate d(2027, month, QDate(2027, month, 1).daysInMonth());
        while (d.dayOfWeek() != Qt::Friday)
            d = d.addDays(-1);
        return d;
    };
    QList<QDateTime> hourly;
    for (QDateTime t(QDate(2026, 12, 1), QTime(1, 0)); t <= QDateTime(QDate(2027, 1, 10), QTime(0, 0)); t = t.addSecs(7 * 3600))
        if (t.addSecs(3600) >= QDateTime(first, QTime(0, 0)))
            hourly << t;
    QList<QDateTime> utcNight;
    for (QDate d(2026, 12, 31); d <= QDate(2027, 12, 30); d = d.addDays(1))
        utcNight << QDateTime(d, QTime(23, 30), QTimeZone::utc()).toLocalTime();
    QList<QDateTime> counted;   // the 1,700 Wednesdays from 4 January 1995, those in 2027
    for (int k = 0; k < 1700; ++k)
        if (const QDate d = QDate(1995, 1, 4).addDays(7 * k); d.year() == 2027)
            counted << QDateTime(d, QTime(9, 0));
    QList<QDateTime> secondMonths;
    for (int month = 1; month <= 11; month += 2)
        secondMonths << QDateTime(lastFriday(month), QTime(14, 0));
    const struct {
        const char* subject;
        const char* lines;
        QList<QDateTime> starts;
    } cases[] = {
        {"daily since 2000", "DTSTART:20000103T090000\nDURATION:PT1H\nRRULE:FREQ=DAILY\n", at(days(first, 1), QTime(9, 0))},
        {"weekly since 1995", "DTSTART:19950104T090000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY\n",
         at(days(QDate(2027, 1, 6), 7), QTime(9, 0))},
        {"Mondays and Thursdays of every second week since 1995",
         "DTSTART:19950102T100000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH\n",
         at(days(first, 1,
                 [](const QDate& d) {
                     return (d.dayOfWeek() == Qt::Monday && QDate(1995, 1, 2).daysTo(d) % 14 == 0)
                         || (d.dayOfWeek() == Qt::Thursday && QDate(1995, 1, 5).daysTo(d) % 14 == 0);
                 }),
            QTime(10, 0))},
        {"the last Friday of every second month since 1990",
         "DTSTART:19900126T140000\nDURATION:PT1H\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR\n", secondMonths},
        {"a day every year since 1980", "DTSTART;VALUE=DATE:19800415\nRRULE:FREQ=YEARLY\n",
         {QDateTime(QDate(2027, 4, 15), QTime(0, 0))}},
        {"1,700 Wednesdays from 1995", "DTSTART:19950104T090000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=1700\n", counted},
        {"every seven hours until 10 January", "DTSTART:20261201T010000\nDURATION:PT1H\nRRULE:FREQ=HOURLY;INTERVAL=7;UNTIL=20270110T000000\n",
         hourly},
        {"nightly in UTC since 2000", "DTSTART:20000101T233000Z\nDURATION:PT30M\nRRULE:FREQ=DAILY\n", utcNight},
        {"a trip of three days every week since 1995",
         "DTSTART;VALUE=DATE:19950103\nDTEND;VALUE=DATE:19950106\nRRULE:FREQ=WEEKLY\n",
         at(days(QDate(2026, 12, 29), 7), QTime(0, 0))},
        {"noon in Berlin since 2000 less its exceptions",
         "DTSTART;TZID=Europe/Berlin:20000101T120000\nDURATION:PT1H\nRRULE:FREQ=DAILY\n"
         "EXDATE;TZID=Europe/Berlin:20010101T120000,20100505T120000,20270303T120000\nEXDATE;VALUE=DATE:20270404\n",
         at(days(first, 1, [](const QDate& d) { return d != QDate(2027, 3, 3) && d != QDate(2027, 4, 4); }), QTime(12, 0))},
        {"dates one by one", "DTSTART:20000101T080000\nDURATION:PT1H\nRDATE:20050505T080000,20270606T080000,20300101T080000\n",
         {QDateTime(QDate(2027, 6, 6), QTime(8, 0))}},
    };
    QString body;
    int n = 0;
    for (const auto& c : cases)
        body += event(QString("UID:case%1\nSUMMARY:%2\n").arg(++n).arg(c.subject) + c.lines);
    for (int i = 0; i < 300; ++i)
        body += event(QString("UID:w%1\nSUMMARY:weekly\nDTSTART:1995%2T070000\nDURATION:PT30M\nRRULE:FREQ=WEEKLY\n")
                          .arg(i)
                          .arg(QDate(1995, 1, 1).addDays(i % 28).toString("MMdd")));
    for (int i = 0; i < 60; ++i)
        body += event(QString("UID:d%1\nSUMMARY:daily\nDTSTART:19950101T%2\nDURATION:PT30M\nRRULE:FREQ=DAILY\n")
                          .arg(i)
                          .arg(QTime(7 + i % 3, 0).toString("hhmmss")));
    const vb::CalendarFile cal = read(write(body));
    QMap<QString, QList<QDateTime>> got;
    for (int i = 1; i <= cal.Count(); ++i)
        got[cal.Item(i).Subject] << cal.Item(i).Start;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        QList<QDateTime> starts = got.value(c.subject);
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, c.starts);
    }
    // Each weekday but Friday is in 2027 52 times.
    int weekly = 0;
    for (int i = 0; i < 300; ++i)
        weekly += QDate(1995, 1, 1).addDays(i % 28).dayOfWeek() == Qt::Friday ? 53 : 52;
    EXPECT_EQ(got.value("weekly").size(), weekly);
    EXPECT_EQ(got.value("daily").size(), 60 * 365);
    EXPECT_TRUE(cal.Skipped().isEmpty());
}

// Every frequency, with and without COUNT or UNTIL, of a series begun years before the window:
// each is walked only where it can reach the window (a rule with COUNT as far as its count
// allows), its times in step with DTSTART, in few steps and with no step of libical's looking
// far for a time. A rule that no day of the calendar ever meets (the 31st of February) gives
// DTSTART alone. A time the local clock skips is moved on by the gap. The bounds are lowered
// to 5,000 steps an event and a tenth of a second of processor time a step, each far above
// what a walk from the window takes.
TEST_F(CalendarFileTest, EveryFrequencyIsReadFromTheWindowWhereverItsSeriesBegan)
{
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) {
        b.Steps = 5000;
        b.StepProcessorTime = std::chrono::milliseconds(100);
    });
    const QDateTime windowStart(QDate(2027, 1, 1), QTime(0, 0));
    const QDateTime windowEnd(QDate(2028, 1, 1), QTime(0, 0));
    // The wall clock as seconds, to step a series without a zone as libical steps it.
    const auto wall = [](const QDateTime& t) { return QDateTime(t.date(), t.time(), QTimeZone::utc()); };
    // A wall clock of the local clock; one the clock skips (2:00 to 3:00 on 28 March) is
    // moved on by the gap.
    const auto local = [](const QDateTime& w) {
        const QDateTime t(w.date(), w.time());
        return t.isValid() ? t : QDateTime(w.date().addDays(-1), w.time()).addSecs(86400);
    };
    // DTSTART and each `every` seconds after it on the wall clock (or in UTC), the first
    // `count`, none after `last`: those within 2027.
    const auto stepped = [&](const QDateTime& first, qint64 every, qint64 count = std::numeric_limits<qint64>::max(),
                             const QDateTime& last = {}, bool utc = false) {
        QList<QDateTime> out;
        const QDateTime from = wall(first);
        for (qint64 k = qMax<qint64>(0, from.secsTo(wall(windowStart)) / every - 1); k < count; ++k) {
            const QDateTime w = from.addSecs(k * every);
            const QDateTime t = utc ? QDateTime(w.date(), w.time(), QTimeZone::utc()).toLocalTime() : local(w);
            if (t >= windowEnd || (last.isValid() && w > wall(last)))
                break;
            if (t.addSecs(1800) >= windowStart)
                out << t;
        }
        return out;
    };
    // The same by calendar months (a day of every `months` months), at most `count`.
    const auto monthly = [&](const QDateTime& first, int months, int count = std::numeric_limits<int>::max()) {
        QList<QDateTime> out;
        for (int k = 0; k < count; ++k) {
            const QDateTime t(first.date().addMonths(k * months), first.time());
            if (t >= windowEnd)
                break;
            if (t >= windowStart)
                out << t;
        }
        return out;
    };
    // The days of 2027 that `keep` takes, at the given times.
    const auto days = [&](const std::function<bool(const QDate&)>& keep, const QList<QTime>& times) {
        QList<QDateTime> out;
        for (QDate d = windowStart.date(); d < windowEnd.date(); d = d.addDays(1))
            if (keep(d))
                for (const QTime& t : times)
                    out << QDateTime(d, t);
        return out;
    };
    const QDateTime seven(QDate(2010, 1, 4), QTime(7, 0));
    const QDateTime until(QDate(2027, 6, 1), QTime(0, 0));
    const qint64 halfDay = 12 * 3600;
    const struct {
        const char* subject;
        const char* lines;
        QList<QDateTime> starts;
    } cases[] = {
        {"every 12 hours", "DTSTART:20100104T070000\nRRULE:FREQ=HOURLY;INTERVAL=12\n", stepped(seven, halfDay)},
        {"every 720 minutes", "DTSTART:20100104T070000\nRRULE:FREQ=MINUTELY;INTERVAL=720\n", stepped(seven, halfDay)},
        {"every 21,600 seconds", "DTSTART:20100104T070000\nRRULE:FREQ=SECONDLY;INTERVAL=21600\n", stepped(seven, halfDay / 2)},
        {"every 7 hours", "DTSTART:20100104T070000\nRRULE:FREQ=HOURLY;INTERVAL=7\n", stepped(seven, 7 * 3600)},
        {"every 4 hours from 2:00", "DTSTART:20100104T020000\nRRULE:FREQ=HOURLY;INTERVAL=4\n",
         stepped(QDateTime(QDate(2010, 1, 4), QTime(2, 0)), 4 * 3600)},
        {"every 4 hours in UTC", "DTSTART:20100104T030000Z\nRRULE:FREQ=HOURLY;INTERVAL=4\n",
         stepped(QDateTime(QDate(2010, 1, 4), QTime(3, 0)), 4 * 3600, std::numeric_limits<qint64>::max(), {}, true)},
        {"12 hours, 13,000 times", "DTSTART:20100104T070000\nRRULE:FREQ=HOURLY;INTERVAL=12;COUNT=13000\n",
         stepped(seven, halfDay, 13000)},
        {"720 minutes, 13,000 times", "DTSTART:20100104T070000\nRRULE:FREQ=MINUTELY;INTERVAL=720;COUNT=13000\n",
         stepped(seven, halfDay, 13000)},
        {"21,600 seconds, 26,000 times", "DTSTART:20100104T070000\nRRULE:FREQ=SECONDLY;INTERVAL=21600;COUNT=26000\n",
         stepped(seven, halfDay / 2, 26000)},
        {"12 hours until June", "DTSTART:20100104T070000\nRRULE:FREQ=HOURLY;INTERVAL=12;UNTIL=20270601T000000\n",
         stepped(seven, halfDay, std::numeric_limits<qint64>::max(), until)},
        {"720 minutes until June", "DTSTART:20100104T070000\nRRULE:FREQ=MINUTELY;INTERVAL=720;UNTIL=20270601T000000\n",
         stepped(seven, halfDay, std::numeric_limits<qint64>::max(), until)},
        {"21,600 seconds until June", "DTSTART:20100104T070000\nRRULE:FREQ=SECONDLY;INTERVAL=21600;UNTIL=20270601T000000\n",
         stepped(seven, halfDay / 2, std::numeric_limits<qint64>::max(), until)},
        {"every third day", "DTSTART:20100104T070000\nRRULE:FREQ=DAILY;INTERVAL=3\n", stepped(seven, 3 * 86400)},
        {"every third day, 2,500 times", "DTSTART:20100104T070000\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=2500\n",
         stepped(seven, 3 * 86400, 2500)},
        {"every other week until June", "DTSTART:20100104T070000\nRRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20270601T000000\n",
         stepped(seven, 14 * 86400, std::numeric_limits<qint64>::max(), until)},
        {"every other week, 450 times", "DTSTART:20100104T070000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=450\n",
         stepped(seven, 14 * 86400, 450)},
        {"every fifth month", "DTSTART:20100115T070000\nRRULE:FREQ=MONTHLY;INTERVAL=5\n",
         monthly(QDateTime(QDate(2010, 1, 15), QTime(7, 0)), 5)},
        {"every fifth month, 43 times", "DTSTART:20100115T070000\nRRULE:FREQ=MONTHLY;INTERVAL=5;COUNT=43\n",
         monthly(QDateTime(QDate(2010, 1, 15), QTime(7, 0)), 5, 43)},
        {"every third year", "DTSTART:20090315T070000\nRRULE:FREQ=YEARLY;INTERVAL=3\n",
         monthly(QDateTime(QDate(2009, 3, 15), QTime(7, 0)), 36)},
        {"every third year, 7 times", "DTSTART:20090315T070000\nRRULE:FREQ=YEARLY;INTERVAL=3;COUNT=7\n",
         monthly(QDateTime(QDate(2009, 3, 15), QTime(7, 0)), 36, 7)},
        {"Mondays at 9 and 17, by the hour", "DTSTART:20100104T090000\nRRULE:FREQ=HOURLY;BYDAY=MO;BYHOUR=9,17\n",
         days([](const QDate& d) { return d.dayOfWeek() == Qt::Monday; }, {QTime(9, 0), QTime(17, 0)})},
        {"8:00 and 8:30, by the half hour", "DTSTART:20100104T000000\nRRULE:FREQ=MINUTELY;INTERVAL=30;BYHOUR=8\n",
         days([](const QDate&) { return true; }, {QTime(8, 0), QTime(8, 30)})},
        {"noon on the first, by the second",
         "DTSTART:20100101T120000\nRRULE:FREQ=SECONDLY;BYMONTHDAY=1;BYHOUR=12;BYMINUTE=0;BYSECOND=0\n",
         days([](const QDate& d) { return d.day() == 1; }, {QTime(12, 0)})},
        {"the 31st of February", "DTSTART:20100131T070000\nRRULE:FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31\n", {}},
        {"the 31st of April, by the second", "DTSTART:20100131T070000\nRRULE:FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31;COUNT=3\n",
         {}},
        {"the 30th of February, daily", "DTSTART:20100131T070000\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\n", {}},
        {"a Monday the 29th of February", "DTSTART:20100131T070000\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\n", {}},
    };
    QString body;
    int n = 0;
    for (const auto& c : cases)
        body += event(QString("UID:f%1\nSUMMARY:%2\nDURATION:PT30M\n").arg(++n).arg(c.subject) + c.lines);
    const QString path = write(body);
    vb::CalendarFile cal;
    try {
        cal.Open(path, windowStart.date(), windowEnd.date());
    } catch (const vb::VbError& e) {
        FAIL() << e.description().toStdString();
    }
    const auto text = [](QList<QDateTime> starts) {
        std::sort(starts.begin(), starts.end());
        QStringList out;
        for (const QDateTime& t : starts)
            out << t.toString("yyyy-MM-dd hh:mm");
        return QString("%1: %2").arg(out.size()).arg(out.join(", ")).toStdString();
    };
    QMap<QString, QList<QDateTime>> got;
    for (int i = 1; i <= cal.Count(); ++i)
        got[cal.Item(i).Subject] << cal.Item(i).Start;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(text(got.value(c.subject)), text(c.starts));
    }
    EXPECT_EQ(cal.Skipped().join("; ").toStdString(), "");
}

// The occurrences of a series hold their event's texts, not copies of them: what a reading
// gives grows with its events, not with its texts times their occurrences, and an hourly
// event of 40,000 characters is read in a few megabytes. A reading whose outcome would pass
// the bound of memory (lowered to 3 MB) is refused in words naming the file, and the next
// reading is read as ever.
TEST_F(CalendarFileTest, EachTextIsHeldOnceAndAReadingPastTheMemoryBoundIsRefused)
{
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) { b.Memory = 3 * 1024 * 1024; });
    const auto hourly = [](const QString& uid, const QString& notes) {
        return event("UID:" + uid + "\nSUMMARY:Plant log\nDTSTART:20261101T003000Z\nDURATION:PT10M\nRRULE:FREQ=HOURLY\n"
                     "DESCRIPTION:" + notes + "\n");
    };
    const QString notes = QString("Readings of the boiler house at Łódź & Søn's. ").repeated(900).left(40000);
    const QString one = write(hourly("log", notes));
    const QString two = write(hourly("log", notes) + hourly("log2", "Second " + notes));
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        const vb::CalendarFile cal = read(one);
        ASSERT_EQ(cal.Count(), 365 * 24);
        EXPECT_EQ(cal.Item(1).Body, notes);
        for (int i = 2; i <= cal.Count(); ++i) {
            ASSERT_EQ(cal.Item(i).Body.constData(), cal.Item(1).Body.constData()) << i;
            ASSERT_EQ(cal.Item(i).Subject.constData(), cal.Item(1).Subject.constData()) << i;
        }
        if (again == 0) {
            EXPECT_EQ(outcome(two), "error 321: The calendar file \"" + QFileInfo(two).fileName()
                                        + "\" is not imported: its appointments and their texts would take more than 3 "
                                          "MB of memory.");
        }
    }
}

// A reading whose outcome comes near the bound of memory (lowered to 32 MB): 7,000 events of
// two thousand characters of notes each, a file of 16 MB. The program holds what it read and
// not much more meanwhile (not the reader's frames besides it: a quarter of the bound at
// most), and the reader what it reads and the file parsed, never copies of the file's bytes
// or of its outcome (twice the bound at most, beside its own start). A file of 8,000 such
// events, just past the bound, is refused before the program holds any of its outcome.
TEST_F(CalendarFileTest, AReadingNearTheMemoryBoundHoldsLittleBesidesWhatItRead)
{
    const qint64 bound = 32LL * 1024 * 1024;
    const LowerBounds bounds([&](vb::CalendarFile::Bounds& b) { b.Memory = bound; });
    const QString notes = QString("Readings of the boiler house at Łódź & Søn's, ").repeated(50).left(2000);
    const auto file = [&](int events) {
        QString body;
        for (int i = 0; i < events; ++i)
            body += event(QString("UID:n%1\nSUMMARY:Visit %1\nDTSTART:20270105T090000Z\nDESCRIPTION:%2 %1\n").arg(i).arg(notes));
        return write(body);
    };
    const QString path = file(7000);
    const QString past = file(8000);
    // The reader's own start (Qt and libical), read on a file of one event.
    read(write(event("UID:one\nDTSTART:20270105T090000Z\n")));
    rusage started{};
    getrusage(RUSAGE_CHILDREN, &started);
    const qint64 base = qvtest::peakSinceMark(true);
    vb::CalendarFile cal;
    cal.Open(path, QDate(2027, 1, 1), QDate(2028, 1, 1));
    const qint64 program = qvtest::peakSinceMark() - base;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const qint64 reader = qint64(after.ru_maxrss - started.ru_maxrss) * 1024;
    ASSERT_EQ(cal.Count(), 7000);
    EXPECT_EQ(cal.Item(7000).Body, notes + " 6999");
    EXPECT_LT(program, bound + bound / 4);
    EXPECT_LT(reader, 2 * bound);

    const qint64 beforeRefusal = qvtest::peakSinceMark(true);
    EXPECT_EQ(outcome(past), "error 321: The calendar file \"" + QFileInfo(past).fileName()
                                 + "\" is not imported: its appointments and their texts would take more than 32 MB of memory.");
    EXPECT_LT(qvtest::peakSinceMark() - beforeRefusal, bound / 4);
}

// A file that gives more events than an import takes, its own or its series' occurrences
// within the window, says so; one at the bound is read. The bound is lowered to 1,000.
TEST_F(CalendarFileTest, AFileOfMoreEventsThanAnImportTakesSaysSo)
{
    const LowerBounds bounds([](vb::CalendarFile::Bounds& b) { b.Events = 1000; });
    const auto singles = [&](int count) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += event(QString("UID:s%1\nSUMMARY:Call\nDTSTART:2027%2T090000Z\n")
                              .arg(i)
                              .arg(QDate(2027, 1, 1).addDays(i % 365).toString("MMdd")));
        return body;
    };
    const auto daily = [&](int count) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += event(QString("UID:d%1\nSUMMARY:Log\nDTSTART:20200101T%2\nRRULE:FREQ=DAILY\n")
                              .arg(i)
                              .arg(QTime(7 + i, 0).toString("hhmmss")));
        return body;
    };
    const struct {
        const char* what;
        QString body;
        int read;   // the events read, or 0 where the file is refused
    } cases[] = {
        {"1,000 events", singles(1000), 1000},
        {"1,001 events", singles(1001), 0},
        {"two daily series and 270 events", daily(2) + singles(270), 1000},
        {"three daily series", daily(3), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(c.body);
        const QString got = outcome(path);
        if (c.read)
            EXPECT_EQ(got.count("; "), c.read) << got.left(200).toStdString();
        else
            EXPECT_EQ(got, "error 321: The calendar file \"" + QFileInfo(path).fileName()
                               + "\" is not imported: it holds more than 1,000 events.");
    }
}

// The processes this test program started that still run (one that has ended, waiting to
// be reaped, does not).
QSet<pid_t> runningChildren()
{
    QSet<pid_t> found;
    const QByteArray self = QByteArray::number(qint64(getpid()));
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t pid = pid_t(entry.toInt(&isProcess));
        QFile stat("/proc/" + entry + "/stat");
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self && fields.at(0) != "Z")
            found.insert(pid);
    }
    return found;
}

// While a file is read, the program's windows are kept answering: a reminder falls due and
// its box stands, for as long as nobody closes it. The reading goes on meanwhile (what it
// tells is drained, more than a pipe holds) and ends at its bound (a reader that takes no
// processor time: one reading a pipe nobody writes to, its bound lowered to a second; a sound
// file keeps the program's own bound, which a reading on a loaded machine never meets). The
// box stands until the reader has ended, or until the fuse, so that a reading that stands
// still with the box fails the test instead of holding it.
TEST_F(CalendarFileTest, TheReadingGoesOnAndEndsAtItsBoundWhateverBoxStandsMeanwhile)
{
    QString big;
    for (int i = 0; i < 3000; ++i)
        big += event(QString("UID:b%1\nSUMMARY:Visit Łódź & Søn's %1\nDESCRIPTION:%2\nDTSTART:20270105T090000Z\n")
                         .arg(i)
                         .arg(QString("Agenda and notes of the visit. ").repeated(4)));
    const QString stillPath = dir.filePath("still.ics");
    ASSERT_EQ(mkfifo(QFile::encodeName(stillPath).constData(), 0600), 0);
    // Held open for writing, so that the file opens, and never written to.
    const int writer = ::open(QFile::encodeName(stillPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const struct {
        const char* what;
        QString path;
        bool stalls;
        QString result;
    } cases[] = {
        {"a file of 3,000 events", write(big), false, QString()},
        {"a reader that takes no processor time", stillPath, true,
         "error 321: The calendar file \"still.ics\" is not imported: reading the file takes too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<LowerBounds> bounds;
        if (c.stalls)
            bounds.emplace([](vb::CalendarFile::Bounds& b) { b.Stall = std::chrono::seconds(1); });
        const QSet<pid_t> before = runningChildren();
        bool endedWhileShown = false;
        qvtest::MsgBoxScript boxes;
        boxes.whileShown([&](const vb::MsgBoxCall&) {
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if ((runningChildren() - before).isEmpty()) {
                    endedWhileShown = true;
                    loop.quit();
                }
            });
            look.start(20);
            QTimer::singleShot(qvtest::Fuse, &loop, &QEventLoop::quit);
            loop.exec();
        });
        bool due = true;
        const QString got = outcome(c.path, [&] {
            if (std::exchange(due, false))
                vb::MsgBox("Visit Łódź & Søn's is due in 15 minutes.", vb::vbOKOnly, "Appointment Reminder");
        });
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(endedWhileShown);
        if (c.result.isEmpty())
            EXPECT_EQ(got.count("; "), 3000) << got.left(200).toStdString();
        else
            EXPECT_EQ(got, c.result);
    }
    ::close(writer);
}

// A reader ended from outside (a user's kill, or the system's when memory runs out) is told
// as such, never as a reading that took too long.
TEST_F(CalendarFileTest, AReaderEndedFromOutsideIsToldAsSuch)
{
    const QString stillPath = dir.filePath("still.ics");
    ASSERT_EQ(mkfifo(QFile::encodeName(stillPath).constData(), 0600), 0);
    // Held open for writing, so that the file opens, and never written to: the reader waits.
    const int writer = ::open(QFile::encodeName(stillPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    for (const auto& [signal, name] : {std::pair{SIGKILL, "SIGKILL"}, std::pair{SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        const QSet<pid_t> before = runningChildren();
        const QString got = outcome(stillPath, [&, signal = signal] {
            for (const pid_t reader : runningChildren() - before)
                kill(reader, signal);
        });
        EXPECT_EQ(got, QString("error 321: The calendar file \"still.ics\" is not imported: reading the file was ended "
                               "from outside (signal %1, %2).")
                           .arg(signal)
                           .arg(name));
    }
    ::close(writer);
}

// Another thread of the program uses the environment all the while (as Qt's time-zone code
// and the program's own settings do): no reading waits on a lock it held.
TEST_F(CalendarFileTest, AReadingWaitsOnNoLockAnotherThreadHolds)
{
    const QString path = write(event("UID:a\nSUMMARY:Call\nDTSTART:20270105T090000Z\n")
                               + event("UID:b\nSUMMARY:Visit\nDTSTART;TZID=America/New_York:20270105T090000\n"));
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int n = 0; !done; ++n)
            qputenv("QV_TEST_OTHER_THREAD", QByteArray::number(n));
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(outcome(path), "Call 01-05 10:00; Visit 01-05 15:00; left out: ") << i;
    done = true;
    other.join();
    qunsetenv("QV_TEST_OTHER_THREAD");
}

// A component that stands for one occurrence of a series (its RECURRENCE-ID under the
// series' UID) reaches the program as such, moved or cancelled; a cancellation that leaves
// out its start (as a METHOD:CANCEL may) is read from its RECURRENCE-ID, as long as its
// series where the file gives it. An occurrence not cancelled still needs its start.
TEST_F(CalendarFileTest, AnOccurrenceGivenOnItsOwnAndACancelledOneReachTheProgramAsSuch)
{
    const auto items = [](const vb::CalendarFile& cal) {
        QStringList out;
        for (int i = 1; i <= cal.Count(); ++i) {
            const vb::CalendarItem& item = cal.Item(i);
            out << item.EntryId + " " + item.Start.toString("MM-dd hh:mm") + "-" + item.End.toString("hh:mm")
                    + (item.Instance ? " instance" : "") + (item.Cancelled ? " cancelled" : "");
        }
        out.sort();
        return out;
    };
    const QString series = event("UID:s\nSUMMARY:Team\nDTSTART:20270105T090000Z\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=5\n");
    const vb::CalendarFile published = read(write(
        series + event("UID:s\nSUMMARY:Team\nRECURRENCE-ID:20270112T090000Z\nDTSTART:20270112T110000Z\nDURATION:PT1H\n")
        + event("UID:s\nSUMMARY:Team\nRECURRENCE-ID:20270119T090000Z\nDTSTART:20270119T090000Z\nDURATION:PT1H\n"
                "STATUS:CANCELLED\n")
        + event("UID:s\nSUMMARY:Team\nRECURRENCE-ID:20270126T090000Z\nSTATUS:CANCELLED\n")
        + event("UID:s\nSUMMARY:Team\nRECURRENCE-ID:20270202T090000Z\n")));
    EXPECT_EQ(items(published), QStringList({"s20270105T090000Z 01-05 10:00-11:00",
                                             "s20270112T090000Z 01-12 12:00-13:00 instance",
                                             "s20270119T090000Z 01-19 10:00-11:00 instance cancelled",
                                             "s20270126T090000Z 01-26 10:00-11:00 instance cancelled",
                                             "s20270202T090000Z 02-02 10:00-11:00"}));
    EXPECT_EQ(published.Skipped(), QStringList{"\"Team\": its start cannot be read"});

    const vb::CalendarFile cancelled = read(write(
        event("UID:s\nSUMMARY:Team\nRECURRENCE-ID:20270119T090000Z\nSEQUENCE:2\n")
            + event("UID:t\nSUMMARY:Board\nDTSTART:20270301T090000Z\nDTEND:20270301T100000Z\n"),
        "METHOD:CANCEL\n"));
    EXPECT_EQ(items(cancelled), QStringList({"s20270119T090000Z 01-19 10:00-10:00 instance cancelled",
                                             "t 03-01 10:00-11:00 cancelled"}));
    EXPECT_TRUE(cancelled.Skipped().isEmpty());
}

// An occurrence given with RANGE=THISANDFUTURE changes it and every later occurrence of its
// series (moved as far, its length, title and reminder), until a later such occurrence; one
// given on its own changes that one alone; one whose RECURRENCE-ID names no occurrence of its
// series is marked so. Of a component given twice (its UID and RECURRENCE-ID) the newer
// revision is read, the higher SEQUENCE, in either order; those of equal SEQUENCE both.
TEST_F(CalendarFileTest, OccurrencesChangedFromOneOnAndNewerRevisionsAreReadAsTheFileMeans)
{
    const auto items = [](const vb::CalendarFile& cal) {
        QStringList out;
        for (int i = 1; i <= cal.Count(); ++i) {
            const vb::CalendarItem& item = cal.Item(i);
            out << item.EntryId + " " + item.Start.toString("MM-dd hh:mm") + "-" + item.End.toString("hh:mm") + " "
                    + item.Subject + (item.ReminderSet ? QString(" alarm %1").arg(item.ReminderMinutesBeforeStart) : "")
                    + (item.Instance ? " instance" : "") + (item.NoSuchOccurrence ? " names no occurrence" : "")
                    + QString(" #%1").arg(item.Sequence);
        }
        out.sort();
        return out;
    };
    const QString alarm = "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT30M\nEND:VALARM\n";
    // Mondays from 1 February at 9:00 UTC (10:00 in Berlin), eight times.
    const vb::CalendarFile cal = read(write(
        event("UID:s\nSUMMARY:Team\nDTSTART:20270201T090000Z\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=8\n")
        + event("UID:s\nSUMMARY:Team, later\nRECURRENCE-ID;RANGE=THISANDFUTURE:20270208T090000Z\nSEQUENCE:1\n"
                "DTSTART:20270208T110000Z\nDURATION:PT2H\n" + alarm)
        + event("UID:s\nSUMMARY:Team, earlier\nRECURRENCE-ID;RANGE=THISANDFUTURE:20270301T090000Z\nSEQUENCE:2\n"
                "DTSTART:20270301T080000Z\n")
        + event("UID:s\nSUMMARY:Team, Tuesday\nRECURRENCE-ID:20270315T090000Z\nDTSTART:20270316T090000Z\nDURATION:PT1H\n")
        + event("UID:s\nSUMMARY:Team, nowhere\nRECURRENCE-ID:20270315T100000Z\nDTSTART:20270317T090000Z\nDURATION:PT1H\n")
        + event("UID:r\nSUMMARY:Board, new\nSEQUENCE:2\nDTSTART:20270401T090000Z\n")
        + event("UID:r\nSUMMARY:Board, old\nSEQUENCE:1\nDTSTART:20270402T090000Z\n")
        + event("UID:q\nSUMMARY:Visit, old\nSEQUENCE:1\nDTSTART:20270403T090000Z\n")
        + event("UID:q\nSUMMARY:Visit, new\nSEQUENCE:4\nDTSTART:20270404T090000Z\n")
        + event("UID:p\nSUMMARY:Call, first\nDTSTART:20270405T090000Z\n")
        + event("UID:p\nSUMMARY:Call, second\nDTSTART:20270406T090000Z\n")));
    EXPECT_EQ(items(cal).join("\n").toStdString(), QStringList({"p 04-05 11:00-11:00 Call, first #0", "p 04-06 11:00-11:00 Call, second #0",
                                       "q 04-04 11:00-11:00 Visit, new #4",
                                       "r 04-01 11:00-11:00 Board, new #2",
                                       "s20270201T090000Z 02-01 10:00-11:00 Team #0",
                                       "s20270208T090000Z 02-08 12:00-14:00 Team, later alarm 30 instance #1",
                                       "s20270215T090000Z 02-15 12:00-14:00 Team, later alarm 30 #1",
                                       "s20270222T090000Z 02-22 12:00-14:00 Team, later alarm 30 #1",
                                       "s20270301T090000Z 03-01 09:00-10:00 Team, earlier instance #2",
                                       "s20270308T090000Z 03-08 09:00-10:00 Team, earlier #2",
                                       "s20270315T090000Z 03-16 10:00-11:00 Team, Tuesday instance #0",
                                       "s20270315T100000Z 03-17 10:00-11:00 Team, nowhere instance names no occurrence #0",
                                       "s20270322T090000Z 03-22 09:00-10:00 Team, earlier #2"})
                                         .join("\n")
                                         .toStdString());
    EXPECT_TRUE(cal.Skipped().isEmpty()) << cal.Skipped().join("; ").toStdString();
}

// The occurrences of 2027 as another reader reads them (platform/tests/calendarreference.py),
// each "<UID> <start> <end>" in UTC; `elapsed`: a move given with RANGE=THISANDFUTURE read by
// the time that passed, RFC 5545's other reading of it. Empty where that reader fails.
QStringList referenceReading(const QString& path, bool elapsed = false)
{
    QProcess python;
    QStringList arguments{QString(QV_SOURCE_DIR) + "/platform/tests/calendarreference.py", path, "2027-01-01", "2028-01-01"};
    if (elapsed)
        arguments << "elapsed";
    python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", arguments);
    const bool read = python.waitForFinished(-1) && python.exitCode() == 0;
    EXPECT_TRUE(read) << python.readAllStandardError().toStdString();
    return read ? QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

// An occurrence moved with every later one to the day the clocks change (a Monday 10:00 moved
// to the Sunday 10:00 of the change): each later occurrence moves by the same days and the
// same time on the series' wall clock, as RFC 5545 applies the change and as another reader
// reads it (platform/tests/calendarreference.py), not by the time that passed (six days less
// an hour). In a zone that changes with the machine's clock (London) and in one that changes
// two weeks before it (New York).
TEST_F(CalendarFileTest, OccurrencesChangedFromOneOnAcrossAChangeOfTheClocksKeepTheirTimeOfDay)
{
    const struct {
        const char* zone;
        const char* first;
        const char* moved;
        const char* to;
        QStringList starts;
    } cases[] = {
        {"Europe/London", "20270315T100000", "20270322T100000", "20270328T100000",
         {"2027-03-15T10:00:00Z", "2027-03-28T09:00:00Z", "2027-04-04T09:00:00Z", "2027-04-11T09:00:00Z",
          "2027-04-18T09:00:00Z", "2027-04-25T09:00:00Z"}},
        {"America/New_York", "20270301T100000", "20270308T100000", "20270314T100000",
         {"2027-03-01T15:00:00Z", "2027-03-14T14:00:00Z", "2027-03-21T14:00:00Z", "2027-03-28T14:00:00Z",
          "2027-04-04T14:00:00Z", "2027-04-11T14:00:00Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const QString path = write(
            event(QString("UID:s\nSUMMARY:Review\nDTSTART;TZID=%1:%2\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=6\n")
                      .arg(c.zone, c.first))
            + event(QString("UID:s\nSUMMARY:Review, Sundays\nRECURRENCE-ID;TZID=%1;RANGE=THISANDFUTURE:%2\n"
                            "DTSTART;TZID=%1:%3\nDURATION:PT90M\n")
                        .arg(c.zone, c.moved, c.to)));
        const QStringList expected = referenceReading(path);
        ASSERT_FALSE(expected.isEmpty());
        QStringList starts;
        for (const QString& line : expected)
            starts << line.section(' ', 1, 1);
        EXPECT_EQ(starts.join(", ").toStdString(), c.starts.join(", ").toStdString());
        const vb::CalendarFile cal = read(path);
        const QStringList got = inUtc(cal, QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                      QDateTime(QDate(2028, 1, 1), QTime(0, 0), QTimeZone::utc()));
        EXPECT_EQ(got.join("\n").toStdString(), expected.join("\n").toStdString());
        EXPECT_TRUE(cal.Skipped().isEmpty()) << cal.Skipped().join("; ").toStdString();
    }
}

// An occurrence moved with every later one to a time the clocks skip (the Sunday 01:30 of the
// night London's clocks go from 1:00 to 2:00) starts that day an hour later, at 02:30, as
// RFC 5545 reads a skipped time; every later occurrence moves by the days and time as written,
// to 01:30 of its Sunday, as both readings of the move give (on the wall clock, and by the
// time that passed): the gap moves only the day it falls on. The same in New York and on Lord
// Howe (whose clock goes on by half an hour), and where the occurrence named or a later one
// falls in the gap (there the wall clock alone is the series' reading).
TEST_F(CalendarFileTest, AMoveIntoTheGapOfAChangeOfTheClocksMovesOnlyTheDayItFallsOn)
{
    const struct {
        const char* zone;
        const char* series;   // DTSTART and RRULE
        const char* named;    // the RECURRENCE-ID
        const char* start;
        const char* end;
        bool elapsedAgrees;   // RFC 5545's two readings of the move give the same
        QStringList starts;   // in UTC
    } cases[] = {
        {"Europe/London", "20270315T100000\nRRULE:FREQ=WEEKLY;COUNT=4", "20270322T100000", "20270328T013000",
         "20270328T030000", true,
         {"2027-03-15T10:00:00Z", "2027-03-28T01:30:00Z", "2027-04-04T00:30:00Z", "2027-04-11T00:30:00Z"}},
        {"America/New_York", "20270301T100000\nRRULE:FREQ=WEEKLY;COUNT=4", "20270308T100000", "20270314T023000",
         "20270314T040000", true,
         {"2027-03-01T15:00:00Z", "2027-03-14T07:30:00Z", "2027-03-21T06:30:00Z", "2027-03-28T06:30:00Z"}},
        {"Australia/Lord_Howe", "20270920T100000\nRRULE:FREQ=WEEKLY;COUNT=4", "20270927T100000", "20271003T021500",
         "20271003T040000", true,
         {"2027-09-19T23:30:00Z", "2027-10-02T15:45:00Z", "2027-10-09T15:15:00Z", "2027-10-16T15:15:00Z"}},
        // The occurrence named is the one in the gap: the later ones move from its 01:30.
        {"Europe/London", "20270326T013000\nRRULE:FREQ=DAILY;COUNT=4", "20270328T013000", "20270328T100000",
         "20270328T110000", false,
         {"2027-03-26T01:30:00Z", "2027-03-27T01:30:00Z", "2027-03-28T09:00:00Z", "2027-03-29T09:00:00Z"}},
        // A later occurrence is the one in the gap: moved from its 01:30, to 02:30, which is.
        {"Europe/London", "20270326T013000\nRRULE:FREQ=DAILY;COUNT=4", "20270327T013000", "20270327T023000",
         "20270327T033000", false,
         {"2027-03-26T01:30:00Z", "2027-03-27T02:30:00Z", "2027-03-28T01:30:00Z", "2027-03-29T01:30:00Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.named);
        const QString path = write(
            event(QString("UID:s\nSUMMARY:Review\nDTSTART;TZID=%1:%2\nDURATION:PT1H\n").arg(c.zone, c.series))
            + event(QString("UID:s\nSUMMARY:Review, moved\nRECURRENCE-ID;TZID=%1;RANGE=THISANDFUTURE:%2\n"
                            "DTSTART;TZID=%1:%3\nDTEND;TZID=%1:%4\n")
                        .arg(c.zone, c.named, c.start, c.end)));
        const QStringList expected = referenceReading(path);
        QStringList starts;
        for (const QString& line : expected)
            starts << line.section(' ', 1, 1);
        EXPECT_EQ(starts.join(", ").toStdString(), c.starts.join(", ").toStdString());
        if (c.elapsedAgrees)
            EXPECT_EQ(referenceReading(path, true).join("\n").toStdString(), expected.join("\n").toStdString());
        const vb::CalendarFile cal = read(path);
        const QStringList got = inUtc(cal, QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                      QDateTime(QDate(2028, 1, 1), QTime(0, 0), QTimeZone::utc()));
        EXPECT_EQ(got.join("\n").toStdString(), expected.join("\n").toStdString());
        EXPECT_TRUE(cal.Skipped().isEmpty()) << cal.Skipped().join("; ").toStdString();
    }
}

} // namespace
