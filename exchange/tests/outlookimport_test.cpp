// The calendar import: an .ics file's appointments cut into day pieces and written for the
// current diary user with their reminders, in one transaction; keys that an import of the
// same file builds again, on the same day or a later one, also from another program's
// file, and for events without a UID; the question before another calendar's appointment
// of the same id is replaced; a changed event's earlier pieces going; the box of an import
// that replaced rows; a re-imported appointment's reminder; a damaged file and Cancel; the
// file read while the windows answer.
#include "exchangeenv.h"

#include "exchange/frmoutlookimport.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "testsupport/longsave.h"

#include <QCryptographicHash>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <optional>

using namespace qvtest;

namespace {

// Today is Tuesday 5 January 2027, 15:00.
const QDate Today(2027, 1, 5);

class OutlookImport : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        vb::setFixedNow(QDateTime(Today, QTime(15, 0)));
    }
    void TearDown() override
    {
        vb::setFixedNow(QDateTime());
        ExchangeEnv::TearDown();
    }

    // A calendar file of events, each given by its lines without BEGIN and END.
    QString calendar(const QStringList& events)
    {
        QString text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
        for (const QString& e : events)
            text += "BEGIN:VEVENT\r\n" + QString(e).replace("\n", "\r\n") + "END:VEVENT\r\n";
        text += "END:VCALENDAR\r\n";
        const QString path = tmp.filePath(QString("cal%1.ics").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // An event of local times ("yyyyMMddThhmmss", or "yyyyMMdd" for a date).
    static QString event(const QString& uid, const QString& start, const QString& end, const QString& summary,
                         const QString& extra = {})
    {
        const QString kind = start.size() == 8 ? ";VALUE=DATE:" : ":";
        return "UID:" + uid + "\nDTSTART" + kind + start + "\n" + (end.isEmpty() ? "" : "DTEND" + kind + end + "\n")
            + "SUMMARY:" + summary + "\n" + extra;
    }
    static QString alarm(int minutes)
    {
        return QString("BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT%1M\nEND:VALARM\n").arg(minutes);
    }
    // The closing box of an import that replaced rows an earlier import stored.
    static QString replacedBox(const QString& added, int replaced)
    {
        return QString("Import complete: %1 added and %2 replaced.\r\n\r\nAn appointment is replaced where an earlier "
                       "import stored the same calendar appointment: it now holds what the calendar file says.")
            .arg(added)
            .arg(replaced);
    }
    // An entry id long enough to make keys of its own.
    static QString uid(const char* name) { return QString(name) + "-0123456789abcdef0123456789abcdef@test"; }

    // Runs the diary command on the file and presses Import; the boxes get the answers,
    // then their default buttons.
    void import(const QString& path, QList<int> answers = {}, std::function<void(const vb::MsgBoxCall&)> whileShown = {})
    {
        frmCompanies::instance();
        boxes.reset();
        modals.reset();
        dialogs.reset();
        boxes = std::make_unique<MsgBoxScript>(answers);
        if (whileShown)
            boxes->whileShown(std::move(whileShown));
        modals = std::make_unique<ModalScript>();
        dialogs = std::make_unique<DialogScript>();
        dialogs->choose(path);
        modals->expect("frmOutlookImport", [this](QDialog& d) {
            explanation = d.findChild<QLabel*>("lblImport")->text();
            d.findChild<QPushButton*>("cmdImport")->click();
            if (d.isVisible())
                d.reject();
        });
        frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger();
    }

    // "key date start-end detail|location|who|allday" of every row, by date and start.
    QStringList diaryRows() const
    {
        return rows("SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, AllDay FROM Diary "
                    "ORDER BY Date, StartTime, KeyId",
                    "%1 %2 %3-%4 %5|%6|%7|%8");
    }
    // "date start-end title" of every row, by date and start.
    QStringList appointments() const
    {
        QStringList out = rows("SELECT Date, StartTime, EndTime, Detail FROM Diary ORDER BY Date, StartTime, Detail",
                               "%1 %2-%3 %4");
        for (QString& row : out)
            row = row.trimmed();
        return out;
    }
    QStringList reminderRows() const
    {
        return rows("SELECT KeyId, Date, Time, Who FROM Reminders ORDER BY Date", "%1 %2 %3 %4");
    }
    QStringList rows(const QString& sql, QString form) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QString row = form;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const QVariant v = rs.fields(i).value();
                row = row.arg(v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
                                  ? v.toDate().toString(Qt::ISODate)
                                  : v.toString());
            }
            out << row;
        }
        return out;
    }

    int files = 0;
    QString explanation;
};

TEST_P(OutlookImport, EachItemBecomesOnePiecePerDateWithItsReminderOnTheFirst)
{
    import(calendar({
        event(uid("a"), "20270104T090000", "20270104T100000", "Ended yesterday"),
        event(uid("b"), "20270105T080000", "20270105T100000", "Ended this morning", "LOCATION:Room 1\n" + alarm(15)),
        event(uid("c"), "20270105T220000", "20270106T020000", "Night shift", "LOCATION:Depot\n"),
        event(uid("d"), "20270107", "20270108", "Fair"),
        event(uid("e"), "20270110", "20270113", "Trip", alarm(600)),
        event(uid("f"), "20270103T090000", "20270106T090000", "Course", alarm(30)),
        event(uid("g"), "20270108T090000", "20270108T093000", QString(300, 'x'), alarm(600)),
        // A second event of the same id (a calendar program's copy) is kept beside the first.
        event(uid("d"), "20270109T090000", "20270109T100000", "Fair again"),
    }));
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    EXPECT_EQ(boxes->last().title, "Import Appointments From Outlook");
    EXPECT_EQ(boxes->last().buttons, vb::vbExclamation);
    EXPECT_EQ(explanation, "This will import appointments from Outlook that occur today or later.\r\n"
                           "Appointments before today will not be imported.\r\n\r\n"
                           "As Quorvia limits you to no more than two All Day appointments\r\n"
                           "and Outlook does not have the same limitation, any imported All Day \r\n"
                           "appointments will be shown as timed appointments starting at 00:00 \r\n"
                           "and ending at 24:00.");
    // The running number counts the pieces of each entry id; the text is the subject and the body.
    const QString x250 = QString(250, 'x');
    EXPECT_EQ(diaryRows(), QStringList({
                               uid("f") + "XAnna0 2027-01-03 540-1440 Course ||Anna|0",
                               uid("f") + "XAnna1 2027-01-04 0-1440 Course ||Anna|0",
                               uid("f") + "XAnna2 2027-01-05 0-1440 Course ||Anna|0",
                               uid("b") + "XAnna0 2027-01-05 480-600 Ended this morning |Room 1|Anna|0",
                               uid("c") + "XAnna0 2027-01-05 1320-1440 Night shift |Depot|Anna|0",
                               uid("c") + "XAnna1 2027-01-06 0-120 Night shift |Depot|Anna|0",
                               uid("f") + "XAnna3 2027-01-06 0-540 Course ||Anna|0",
                               uid("d") + "XAnna0 2027-01-07 0-1440 Fair ||Anna|0",
                               uid("g") + "XAnna0 2027-01-08 540-570 " + x250 + "||Anna|0",
                               uid("d") + "XAnna1 2027-01-09 540-600 Fair again ||Anna|0",
                               uid("e") + "XAnna0 2027-01-10 0-1440 Trip ||Anna|0",
                               uid("e") + "XAnna1 2027-01-11 0-1440 Trip ||Anna|0",
                               uid("e") + "XAnna2 2027-01-12 0-1440 Trip ||Anna|0",
                           }));
    // An alarm at or before midnight (600 minutes before 00:00 or 09:00) is not stored.
    EXPECT_EQ(reminderRows(), QStringList({uid("f") + "XAnna0 2027-01-03 510 Anna",
                                           uid("b") + "XAnna0 2027-01-05 465 Anna"}));
}

TEST_P(OutlookImport, AccentsWrittenApartFromTheirLettersAreStoredWithThem)
{
    // Some systems write each accent as a character of its own after its letter.
    const QString summary = QString::fromUtf8("Café Müller").normalized(QString::NormalizationForm_D);
    const QString location = QString::fromUtf8("Besançon").normalized(QString::NormalizationForm_D);
    ASSERT_NE(summary, QString::fromUtf8("Café Müller"));
    import(calendar({event(uid("a"), "20270105T090000", "20270105T100000", summary, "LOCATION:" + location + "\n")}));
    EXPECT_EQ(diaryRows(), QStringList{uid("a") + QString::fromUtf8("XAnna0 2027-01-05 540-600 Café Müller |Besançon|Anna|0")});
    EXPECT_EQ(rows("SELECT Location FROM Diary WHERE Detail LIKE '%CAFÉ%' AND Location LIKE 'besanç%'", "%1"),
              QStringList{QString::fromUtf8("Besançon")});
}

TEST_P(OutlookImport, ShortAndLongEntryIdsGiveHashedKeysAndASecondImportAddsNoRows)
{
    const QString longUid = QString(200, 'L');
    const QString path = calendar({
        event("s1", "20270106T090000", "20270106T100000", "Short", alarm(15)),
        event(longUid, "20270107T090000", "20270107T100000", "Long"),
        event(uid("w"), "20270105T090000", "20270105T100000", "Weekly", "RRULE:FREQ=WEEKLY;COUNT=3\n"),
    });
    import(path);
    auto sha1 = [](const QString& s) {
        return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex());
    };
    const QStringList keys = column("SELECT KeyId FROM Diary ORDER BY Date");
    EXPECT_EQ(keys, QStringList({uid("w") + "20270105T090000XAnna0", sha1("s1") + "XAnna0", sha1(longUid) + "XAnna0",
                                 uid("w") + "20270112T090000XAnna0", uid("w") + "20270119T090000XAnna0"}));
    const QStringList rows = diaryRows();
    const QStringList alarms = reminderRows();

    // The same calendar again: the same keys, the rows updated in place, and the box says so.
    exec("UPDATE Diary SET Detail = 'changed'");
    import(path);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 5));
    EXPECT_EQ(diaryRows(), rows);
    EXPECT_EQ(reminderRows(), alarms);
}

// The calendar of another program (python3-icalendar): "Tonight" today, "Friday" with a
// reminder and "Weekly" from today, three times.
const char* const AnotherProgramsCalendar = R"(
import sys, datetime as dt
from icalendar import Calendar, Event, Alarm
cal = Calendar()
cal.add('prodid', '-//Another Calendar//EN')
cal.add('version', '2.0')
def event(uid, summary, start, minutes, rrule=None, alarm=None, location=None):
    e = Event()
    e.add('uid', uid)
    e.add('dtstamp', dt.datetime(2027, 1, 4, 12, 0, tzinfo=dt.timezone.utc))
    e.add('summary', summary)
    e.add('dtstart', start)
    e.add('dtend', start + dt.timedelta(minutes=minutes))
    if location:
        e.add('location', location)
    if rrule:
        e.add('rrule', rrule)
    if alarm:
        a = Alarm()
        a.add('action', 'DISPLAY')
        a.add('description', summary)
        a.add('trigger', dt.timedelta(minutes=-alarm))
        e.add_component(a)
    cal.add_component(e)
event('tonight-2027@another.example', 'Tonight', dt.datetime(2027, 1, 5, 19, 0), 120, location="Ångström & Søn's")
event('friday-2027@another.example', 'Friday', dt.datetime(2027, 1, 8, 9, 0), 60, alarm=15)
event('weekly-2027@another.example', 'Weekly', dt.datetime(2027, 1, 5, 8, 0), 30, rrule={'freq': 'weekly', 'count': 3})
open(sys.argv[1], 'wb').write(cal.to_ical())
)";

TEST_P(OutlookImport, TheSameCalendarImportedOnALaterDayAddsNoSecondCopy)
{
    const QString path = tmp.filePath("another.ics");
    runPython(AnotherProgramsCalendar, {path});
    import(path);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    auto sha1 = [](const QString& s) {
        return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex());
    };
    const QStringList rows = diaryRows();
    EXPECT_EQ(rows, QStringList({
                        "weekly-2027@another.example20270105T080000XAnna0 2027-01-05 480-510 Weekly ||Anna|0",
                        sha1("tonight-2027@another.example") + QString::fromUtf8("XAnna0 2027-01-05 1140-1260 Tonight |Ångström & Søn's|Anna|0"),
                        sha1("friday-2027@another.example") + "XAnna0 2027-01-08 540-600 Friday ||Anna|0",
                        "weekly-2027@another.example20270112T080000XAnna0 2027-01-12 480-510 Weekly ||Anna|0",
                        "weekly-2027@another.example20270119T080000XAnna0 2027-01-19 480-510 Weekly ||Anna|0",
                    }));
    const QStringList alarms{sha1("friday-2027@another.example") + "XAnna0 2027-01-08 525 Anna"};
    EXPECT_EQ(reminderRows(), alarms);

    // The next day "Tonight" and the first "Weekly" have ended: they are not imported again,
    // and what is imported again updates the rows of the first import.
    vb::setFixedNow(QDateTime(Today.addDays(1), QTime(9, 0)));
    import(path);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 3));
    EXPECT_EQ(diaryRows(), rows);
    EXPECT_EQ(reminderRows(), alarms);
}

// Calendars of another program (python3-icalendar) whose events have no UID: argv[2] is
// "first", "second" or "first, and one more".
const char* const CalendarsWithoutIds = R"(
import sys, datetime as dt
from icalendar import Calendar, Event, Alarm
cal = Calendar()
cal.add('prodid', '-//Another Calendar//EN')
cal.add('version', '2.0')
def event(summary, start, minutes, location=None, alarm=None):
    e = Event()
    e.add('dtstamp', dt.datetime.now(dt.timezone.utc))
    e.add('summary', summary)
    e.add('dtstart', start)
    e.add('dtend', start + dt.timedelta(minutes=minutes))
    if location:
        e.add('location', location)
    if alarm:
        a = Alarm()
        a.add('action', 'DISPLAY')
        a.add('trigger', dt.timedelta(minutes=-alarm))
        e.add_component(a)
    cal.add_component(e)
which = sys.argv[2]
if which.startswith('first'):
    event("Ångström & Søn's", dt.datetime(2027, 1, 6, 9, 0), 60, location='Łódź', alarm=15)
    event('Stand-up', dt.datetime(2027, 1, 7, 9, 0), 15)
    # The same appointment twice, as a calendar program's copy.
    event('Stand-up', dt.datetime(2027, 1, 7, 9, 0), 15)
if which == 'second':
    # At the same times as the first calendar's, with other titles.
    event('Ó Súilleabháin', dt.datetime(2027, 1, 6, 9, 0), 60, location='Łódź')
    event('Stand-up', dt.datetime(2027, 1, 7, 9, 0), 30)
if which.endswith('one more'):
    event('Review', dt.datetime(2027, 1, 8, 14, 0), 60)
open(sys.argv[1], 'wb').write(cal.to_ical())
)";

TEST_P(OutlookImport, TwoCalendarsWithoutIdsKeepBothAndAnImportThatReplacesSaysSo)
{
    const auto file = [this](const QString& name, const QString& which) {
        const QString path = tmp.filePath(name);
        runPython(CalendarsWithoutIds, {path, which});
        return path;
    };
    const QString first = file("first.ics", "first");
    import(first);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    import(file("second.ics", "second"));
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    QStringList both = rows("SELECT Date, StartTime, EndTime, Detail, Location FROM Diary", "%1 %2-%3 %4|%5");
    both.sort();
    EXPECT_EQ(both, QStringList({
                        "2027-01-06 540-600 Ångström & Søn's |Łódź",
                        "2027-01-06 540-600 Ó Súilleabháin |Łódź",
                        "2027-01-07 540-555 Stand-up |",
                        "2027-01-07 540-555 Stand-up |",
                        "2027-01-07 540-570 Stand-up |",
                    }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);

    // The first calendar again, written anew: the same keys; then with one more appointment.
    import(file("first-again.ics", "first"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 3));
    import(file("first-and-more.ics", "first, and one more"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("1 appointment", 3));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
}

TEST_P(OutlookImport, AReimportedAppointmentsReminderFollowsTheFile)
{
    import(calendar({event(uid("m"), "20270106T090000", "20270106T100000", "Moved, alarm gone", alarm(15)),
                     event(uid("k"), "20270107T090000", "20270107T100000", "Moved, alarm kept", alarm(30))}));
    EXPECT_EQ(reminderRows(), QStringList({uid("m") + "XAnna0 2027-01-06 525 Anna", uid("k") + "XAnna0 2027-01-07 510 Anna"}));

    // The same appointments an hour later; the first without its alarm now.
    const QDateTime later(Today, QTime(16, 0));
    vb::setFixedNow(later);
    import(calendar({event(uid("m"), "20270106T100000", "20270106T110000", "Moved, alarm gone"),
                     event(uid("k"), "20270107T100000", "20270107T110000", "Moved, alarm kept", alarm(30))}));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
    EXPECT_EQ(diaryRows(), QStringList({uid("m") + "XAnna0 2027-01-06 600-660 Moved, alarm gone ||Anna|0",
                                        uid("k") + "XAnna0 2027-01-07 600-660 Moved, alarm kept ||Anna|0"}));
    EXPECT_EQ(reminderRows(), QStringList{uid("k") + "XAnna0 2027-01-07 570 Anna"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE DTG >= ?", {later}), 1);
}

// Two programs' calendars whose events have short ids ("1", "2"): the second calendar's
// "1" is another appointment (title and times differ), its "2" the first's moved.
TEST_P(OutlookImport, AnotherCalendarsAppointmentOfTheSameIdReplacesOnlyWhenTheUserSaysSo)
{
    const QString first = calendar({event("1", "20270106T090000", "20270106T100000", "Dentist", alarm(15)),
                                    event("2", "20270107T140000", "20270107T150000", "Gym")});
    const QString second = calendar({event("1", "20270108T110000", "20270108T120000", "Ångström & Søn's", "LOCATION:Łódź\n"),
                                     event("2", "20270107T150000", "20270107T160000", "Gym")});
    import(first);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");

    // One question before anything is written; its default keeps both. While it waits, the
    // data file is free for another desktop's save.
    // (LongSave takes the file's exclusive lock, or fails.)
    import(second, {}, [&](const vb::MsgBoxCall& box) {
        if (!onServer() && (box.buttons & vb::vbQuestion))
            LongSave colleague(dataFile);
    });
    ASSERT_EQ(boxes->count(), 2);
    const vb::MsgBoxCall question = boxes->shown().first();
    EXPECT_EQ(question.title, "Import Appointments From Outlook");
    EXPECT_EQ(question.buttons, vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2);
    EXPECT_TRUE(question.prompt.contains("\"Ångström & Søn's\"") && question.prompt.contains("\"Dentist\""))
        << question.prompt.toStdString();
    EXPECT_FALSE(question.prompt.contains("Gym")) << question.prompt.toStdString();
    EXPECT_EQ(boxes->last().prompt, replacedBox("1 appointment", 1));
    EXPECT_EQ(appointments(), QStringList({"2027-01-06 540-600 Dentist", "2027-01-07 900-960 Gym",
                                           "2027-01-08 660-720 Ångström & Søn's"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);

    // Either calendar again, unchanged: its own appointments are replaced, nothing is asked.
    import(second);
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
    import(first);
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
    EXPECT_EQ(appointments(), QStringList({"2027-01-06 540-600 Dentist", "2027-01-07 840-900 Gym",
                                           "2027-01-08 660-720 Ångström & Søn's"}));

    // A third calendar's "1", unlike both stored: asked again, and Yes replaces the first's.
    import(calendar({event("1", "20270109T080000", "20270109T083000", "Łódź")}), {vb::vbYes});
    ASSERT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->shown().first().buttons & vb::vbQuestion, vb::vbQuestion);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 1));
    EXPECT_EQ(appointments(), QStringList({"2027-01-07 840-900 Gym", "2027-01-08 660-720 Ångström & Søn's",
                                           "2027-01-09 480-510 Łódź"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

// A changed event imported again replaces all that its earlier import stored: what the file
// no longer gives, from today on, goes with its reminder, journalled for the offline copy;
// other appointments stay.
TEST_P(OutlookImport, AChangedEventImportedAgainLeavesNothingOfItsEarlierShape)
{
    struct Case {
        const char* what;
        QString before;
        QString after;
        QDateTime again;
        QStringList rows;
        QString box;
        int journalled;   // the rows and the reminders that went
    };
    const QString weekly = "RRULE:FREQ=WEEKLY;COUNT=4\n" + alarm(15);
    const QString removedBox = "Import complete: %1 added, %2 replaced and %3 removed.\r\n\r\nAn appointment is "
                               "replaced where an earlier import stored the same calendar appointment: it now holds "
                               "what the calendar file says.\r\n\r\nAn appointment is removed where an earlier import "
                               "stored a day or a time of a calendar appointment that the calendar file no longer "
                               "gives it.";
    const QList<Case> cases{
        {"a weekly series moved an hour", event(uid("w"), "20270106T100000", "20270106T110000", "Weekly", weekly),
         event(uid("w"), "20270106T110000", "20270106T120000", "Weekly", weekly), QDateTime(Today, QTime(16, 0)),
         {"2027-01-06 660-720 Weekly", "2027-01-13 660-720 Weekly", "2027-01-20 660-720 Weekly", "2027-01-27 660-720 Weekly"},
         removedBox.arg("4 appointments").arg(0).arg(4), 8},
        {"a series of a short id moved an hour", event("7", "20270106T100000", "20270106T110000", "Weekly", weekly),
         event("7", "20270106T110000", "20270106T120000", "Weekly", weekly), QDateTime(Today, QTime(16, 0)),
         {"2027-01-06 660-720 Weekly", "2027-01-13 660-720 Weekly", "2027-01-20 660-720 Weekly", "2027-01-27 660-720 Weekly"},
         removedBox.arg("4 appointments").arg(0).arg(4), 8},
        {"a three-day event shortened to one", event(uid("t"), "20270110", "20270113", "Trip", alarm(15)),
         event(uid("t"), "20270110", "20270111", "Trip", alarm(15)), QDateTime(Today, QTime(16, 0)),
         {"2027-01-10 0-1440 Trip"}, removedBox.arg("0 appointments").arg(1).arg(2), 2},
        // A week later the occurrences before that day are not read: they stay as they were.
        {"a series moved, imported again a week later", event(uid("w"), "20270105T100000", "20270105T110000", "Weekly", weekly),
         event(uid("w"), "20270105T110000", "20270105T120000", "Weekly", weekly), QDateTime(Today.addDays(8), QTime(9, 0)),
         {"2027-01-05 600-660 Weekly", "2027-01-12 600-660 Weekly", "2027-01-19 660-720 Weekly", "2027-01-26 660-720 Weekly"},
         removedBox.arg("2 appointments").arg(0).arg(2), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        exec("DELETE FROM OfflineDel");
        vb::setFixedNow(QDateTime(Today, QTime(15, 0)));
        import(calendar({c.before, event(uid("o"), "20270106T100000", "20270106T110000", "Other", alarm(15))}));
        ASSERT_EQ(boxes->last().prompt, "Import successful!");
        const QStringList before = column("SELECT KeyId FROM Diary WHERE Detail LIKE 'Other%'");

        qv::gstrDataExt = ".ofl";
        vb::setFixedNow(c.again);
        import(calendar({c.after}));
        qv::gstrDataExt = ".dat";
        EXPECT_EQ(boxes->count(), 1);
        EXPECT_EQ(boxes->last().prompt, c.box);
        QStringList expected = c.rows;
        expected << "2027-01-06 600-660 Other";
        expected.sort();
        QStringList stored = appointments();
        stored.sort();
        EXPECT_EQ(stored, expected);
        // Each appointment left has its reminder, and only those have one.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId NOT IN (SELECT KeyId FROM Diary)"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), count("SELECT COUNT(*) FROM Diary WHERE StartTime > 0"));
        EXPECT_EQ(column("SELECT KeyId FROM Diary WHERE Detail LIKE 'Other%'"), before);
        EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel"), c.journalled);
        EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel WHERE RecordId IN (SELECT KeyId FROM Diary)"), 0);
    }
}

TEST_P(OutlookImport, AFailedSaveKeepsNoPieceAndShowsNoSuccess)
{
    exec("INSERT INTO Diary (KeyId, Who, StartTime, EndTime, Detail, Date, AllDay, DTG) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {"kept", "Anna", 540, 600, "Before", QDate(2027, 1, 6), 0, QDateTime(Today, QTime(9, 0))});
    // The back end refuses the fourth piece.
    if (onServer())
        exec("CREATE TRIGGER refuse BEFORE INSERT ON Diary FOR EACH ROW BEGIN IF NEW.Detail LIKE 'Three%' THEN "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
    else
        exec("CREATE TRIGGER refuse BEFORE INSERT ON Diary WHEN NEW.Detail LIKE 'Three%' BEGIN "
             "SELECT RAISE(ABORT, 'refused'); END");
    import(calendar({event(uid("a"), "20270106T090000", "20270106T100000", "One", alarm(15)),
                     event(uid("b"), "20270106T220000", "20270107T010000", "Two"),
                     event(uid("c"), "20270108T090000", "20270108T100000", "Three")}));
    ASSERT_EQ(boxes->count(), 1);
    EXPECT_TRUE(boxes->last().prompt.endsWith(" in procedure cmdImport_Click of Form frmOutlookImport"))
        << boxes->last().prompt.toStdString();
    EXPECT_EQ(column("SELECT KeyId FROM Diary"), QStringList{"kept"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

// A colleague's long save holds the data past the wait: "Data File Busy", nothing stored, and
// the window stays with its explanation for the same Import once the save elsewhere has ended.
TEST_P(OutlookImport, AColleaguesLongSaveIsToldAsBusyAndTheWindowStaysForTheNextImport)
{
    exec("INSERT INTO Diary (KeyId, Who, StartTime, EndTime, Detail, Date, AllDay, DTG) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {"kept", "Anna", 540, 600, "Before", QDate(2027, 1, 6), 0, QDateTime(Today, QTime(9, 0))});
    const QString path = calendar({event(uid("a"), "20270106T090000", "20270106T100000", "Ångström & Søn's", alarm(15))});
    frmCompanies::instance();
    MsgBoxScript boxes;
    ModalScript modals;
    DialogScript dialogs;
    dialogs.choose(path);
    modals.expect("frmOutlookImport", [&](QDialog& d) {
        auto* label = d.findChild<QLabel*>("lblImport");
        const QString shown = label->text();
        {
            std::optional<LongSave> colleague;
            if (onServer())
                colleague.emplace(connect(), "UPDATE Diary SET Detail = Detail");
            else
                colleague.emplace(dataFile);
            d.findChild<QPushButton*>("cmdImport")->click();
        }
        EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(label->text(), shown);
        EXPECT_EQ(column("SELECT KeyId FROM Diary"), QStringList{"kept"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
        d.findChild<QPushButton*>("cmdImport")->click();
        EXPECT_FALSE(d.isVisible());
    });
    frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger();
    EXPECT_EQ(boxes.last().prompt, "Import successful!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail LIKE 'Ångström & Søn''s%'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
}

TEST_P(OutlookImport, TheFileIsReadUnderTheHourglassWhileTheWindowsAnswer)
{
    // Before the import window is shown, while the file is read, the program's events run
    // with the hourglass over its windows.
    bool answeredWhileReading = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (modals && modals->shown().isEmpty() && boxes && boxes->count() == 0 && cursor
            && cursor->shape() == Qt::WaitCursor)
            answeredWhileReading = true;
    });
    watch.start();
    import(calendar({event(uid("a"), "20270106T090000", "20270106T100000", "Łódź", "RRULE:FREQ=DAILY;COUNT=3\n")}));
    watch.stop();
    EXPECT_TRUE(answeredWhileReading);
    ASSERT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 3);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(OutlookImport, ADamagedFileIsNamedCancelEndsQuietlyAndAnEmptyCalendarImportsNothing)
{
    const QString broken = tmp.filePath("broken.ics");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:2027010");
    f.close();
    frmCompanies& w = frmCompanies::instance();
    {
        MsgBoxScript boxes;
        ModalScript modals;
        DialogScript dialogs;
        dialogs.choose(broken);
        w.tool("miAppointments", "miImportfromOutlook").action()->trigger();
        EXPECT_EQ(dialogs.last().title, "Import Appointments From Outlook");
        EXPECT_EQ(dialogs.last().filter, "Calendar Files (*.ics)|*.ics");
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().prompt.contains("\"broken.ics\"")) << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Import From Outlook");
        EXPECT_TRUE(modals.shown().isEmpty());
    }
    {
        MsgBoxScript none;
        ModalScript modals;
        DialogScript dialogs;
        dialogs.cancel();
        w.tool("miAppointments", "miImportfromOutlook").action()->trigger();
        EXPECT_EQ(none.count(), 0);
        EXPECT_TRUE(modals.shown().isEmpty());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);

    import(calendar({}));
    EXPECT_EQ(modals->shown(), QStringList{"frmOutlookImport"});
    ASSERT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutlookImport, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
