// The calendar import: an .ics file's appointments cut into day pieces and written for the
// current diary user with their reminders, in one transaction; keys that an import of the
// same file builds again, on the same day or a later one, also from another program's
// file, and for events without a UID; the question before another calendar's appointment
// of the same id is replaced; a changed event's earlier pieces going; the box of an import
// that replaced rows; a re-imported appointment's reminder; each user's import finding its
// own rows alone, in this version's keys and the earlier form's, and leaving an appointment
// allocated to another user theirs; an occurrence given on its own and a cancellation
// replacing what they name alone; an occurrence changed with every later one, an older
// revision that changes nothing and an occurrence its series does not have; a damaged file
// and Cancel; the file read while the windows answer.
#include "exchangeenv.h"

#include "appointments/frmsingleappt.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "exchange/frmoutlookimport.h"
#include "platform/adodb/lockwait.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "platform/boundcontrols.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "testsupport/longsave.h"

#include <QCryptographicHash>
#include <QCursor>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QRegularExpression>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

#include <ctime>
#include "testsupport/peakmemory.h"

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

    // A calendar file of events, each given by its lines without BEGIN and END, and of the
    // calendar's own lines ("METHOD:CANCEL\n").
    QString calendar(const QStringList& events, const QString& head = {})
    {
        QString text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + QString(head).replace("\n", "\r\n");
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
    // The key of a piece: the SHA-1 of the user's name and the event's id, each after its
    // length, and the copy; the occurrence, "-" and the number of the piece.
    static QString key(const QString& id, const QString& occurrence, int number, const QString& user = "Anna",
                       int copy = 0)
    {
        const QString event = QString("%1:").arg(user.size()) + user + QString("%1:").arg(id.size()) + id
            + QString("#%1").arg(copy);
        return QString::fromLatin1(QCryptographicHash::hash(event.toUtf8(), QCryptographicHash::Sha1).toHex())
            + occurrence + "-" + QString::number(number);
    }
    // The closing box of an import that removed rows an earlier import stored: those the
    // file no longer gives, and those it cancels.
    static QString removedBox(const QString& added, int replaced, int gone, int cancelled)
    {
        QString box = QString("Import complete: %1 added, %2 replaced and %3 removed.").arg(added).arg(replaced).arg(gone + cancelled);
        if (replaced > 0)
            box += "\r\n\r\nAn appointment is replaced where an earlier import stored the same calendar appointment: it "
                   "now holds what the calendar file says.";
        if (gone > 0)
            box += "\r\n\r\nAn appointment is removed where an earlier import stored a day or a time of a calendar "
                   "appointment that the calendar file no longer gives it.";
        if (cancelled > 0)
            box += "\r\n\r\nAn appointment is removed where an earlier import stored a calendar appointment that the "
                   "calendar file cancels.";
        return box;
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
                    "ORDER BY Date, StartTime, EndTime, KeyId",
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
    // Lines in order, one a line, as a failing comparison prints them.
    static std::string sorted(QStringList lines)
    {
        for (QString& line : lines)
            line = line.trimmed();
        lines.sort();
        return lines.join("\n").toStdString();
    }
    // A closing box: the text expected, or the pattern (beginning "^") of one that names
    // what was not imported.
    // The same pattern for an import that stored nothing.
    static QString nothingStored(const QString& pattern)
    {
        return QString(pattern).replace("^Import successful!", "^No appointment was imported\\.");
    }
    static void expectBox(const QString& box, const QString& expected)
    {
        if (expected.startsWith('^'))
            EXPECT_TRUE(QRegularExpression(expected).match(box).hasMatch()) << box.toStdString();
        else
            EXPECT_EQ(box, expected);
    }
    QStringList reminderRows() const
    {
        return rows("SELECT KeyId, Date, Time, Who FROM Reminders ORDER BY Date", "%1 %2 %3 %4");
    }
    QStringList rows(const QString& sql, QString form, const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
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
                               key(uid("f"), "", 0) + " 2027-01-03 540-1440 Course ||Anna|0",
                               key(uid("f"), "", 1) + " 2027-01-04 0-1440 Course ||Anna|0",
                               key(uid("f"), "", 2) + " 2027-01-05 0-1440 Course ||Anna|0",
                               key(uid("b"), "", 0) + " 2027-01-05 480-600 Ended this morning |Room 1|Anna|0",
                               key(uid("c"), "", 0) + " 2027-01-05 1320-1440 Night shift |Depot|Anna|0",
                               key(uid("c"), "", 1) + " 2027-01-06 0-120 Night shift |Depot|Anna|0",
                               key(uid("f"), "", 3) + " 2027-01-06 0-540 Course ||Anna|0",
                               key(uid("d"), "", 0) + " 2027-01-07 0-1440 Fair ||Anna|0",
                               key(uid("g"), "", 0) + " 2027-01-08 540-570 " + x250 + "||Anna|0",
                               key(uid("d"), "", 1) + " 2027-01-09 540-600 Fair again ||Anna|0",
                               key(uid("e"), "", 0) + " 2027-01-10 0-1440 Trip ||Anna|0",
                               key(uid("e"), "", 1) + " 2027-01-11 0-1440 Trip ||Anna|0",
                               key(uid("e"), "", 2) + " 2027-01-12 0-1440 Trip ||Anna|0",
                           }));
    // An alarm at or before midnight (600 minutes before 00:00 or 09:00) is not stored.
    EXPECT_EQ(reminderRows(), QStringList({key(uid("f"), "", 0) + " 2027-01-03 510 Anna",
                                           key(uid("b"), "", 0) + " 2027-01-05 465 Anna"}));
}

TEST_P(OutlookImport, AccentsWrittenApartFromTheirLettersAreStoredWithThem)
{
    // Some systems write each accent as a character of its own after its letter.
    const QString summary = QString::fromUtf8("Café Müller").normalized(QString::NormalizationForm_D);
    const QString location = QString::fromUtf8("Besançon").normalized(QString::NormalizationForm_D);
    ASSERT_NE(summary, QString::fromUtf8("Café Müller"));
    import(calendar({event(uid("a"), "20270105T090000", "20270105T100000", summary, "LOCATION:" + location + "\n")}));
    EXPECT_EQ(diaryRows(), QStringList{key(uid("a"), "", 0) + QString::fromUtf8(" 2027-01-05 540-600 Café Müller |Besançon|Anna|0")});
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
    const QStringList keys = column("SELECT KeyId FROM Diary ORDER BY Date");
    EXPECT_EQ(keys, QStringList({key(uid("w"), "20270105T090000", 0), key("s1", "", 0), key(longUid, "", 0),
                                 key(uid("w"), "20270112T090000", 0), key(uid("w"), "20270119T090000", 0)}));
    const QStringList rows = diaryRows();
    const QStringList alarms = reminderRows();

    // The same calendar again, an hour later: each row holds what the file gives already, so
    // none is written and each keeps its stamp, its note and its reminder's stamp; the box
    // counts them as replaced.
    const auto stamps = [&] {
        return column("SELECT DTG FROM Diary ORDER BY KeyId") + column("SELECT PrivateAppt FROM Diary ORDER BY KeyId")
            + column("SELECT DTG FROM Reminders ORDER BY KeyId");
    };
    const QStringList asStored = stamps();
    vb::setFixedNow(QDateTime(Today, QTime(16, 0)));
    import(path);
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 5));
    EXPECT_EQ(stamps(), asStored);
    EXPECT_EQ(diaryRows(), rows);
    EXPECT_EQ(reminderRows(), alarms);

    // The same calendar again over rows changed behind its back: the same keys, the rows
    // updated in place, and the box says so.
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
    const QStringList rows = diaryRows();
    EXPECT_EQ(rows, QStringList({
                        key("weekly-2027@another.example", "20270105T080000", 0) + " 2027-01-05 480-510 Weekly ||Anna|0",
                        key("tonight-2027@another.example", "", 0) + QString::fromUtf8(" 2027-01-05 1140-1260 Tonight |Ångström & Søn's|Anna|0"),
                        key("friday-2027@another.example", "", 0) + " 2027-01-08 540-600 Friday ||Anna|0",
                        key("weekly-2027@another.example", "20270112T080000", 0) + " 2027-01-12 480-510 Weekly ||Anna|0",
                        key("weekly-2027@another.example", "20270119T080000", 0) + " 2027-01-19 480-510 Weekly ||Anna|0",
                    }));
    const QStringList alarms{key("friday-2027@another.example", "", 0) + " 2027-01-08 525 Anna"};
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
    EXPECT_EQ(reminderRows(), QStringList({key(uid("m"), "", 0) + " 2027-01-06 525 Anna", key(uid("k"), "", 0) + " 2027-01-07 510 Anna"}));

    // The same appointments an hour later; the first without its alarm now.
    const QDateTime later(Today, QTime(16, 0));
    vb::setFixedNow(later);
    import(calendar({event(uid("m"), "20270106T100000", "20270106T110000", "Moved, alarm gone"),
                     event(uid("k"), "20270107T100000", "20270107T110000", "Moved, alarm kept", alarm(30))}));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
    EXPECT_EQ(diaryRows(), QStringList({key(uid("m"), "", 0) + " 2027-01-06 600-660 Moved, alarm gone ||Anna|0",
                                        key(uid("k"), "", 0) + " 2027-01-07 600-660 Moved, alarm kept ||Anna|0"}));
    EXPECT_EQ(reminderRows(), QStringList{key(uid("k"), "", 0) + " 2027-01-07 570 Anna"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE DTG >= ?", {later}), 1);
    const QStringList rows = diaryRows();

    // Where only the reminders differ, between the file and what is stored, each row is
    // written with the file's; where nothing differs, nothing is written.
    const QString alarmsOnly = calendar({event(uid("m"), "20270106T100000", "20270106T110000", "Moved, alarm gone", alarm(15)),
                                         event(uid("k"), "20270107T100000", "20270107T110000", "Moved, alarm kept", alarm(45))});
    const QStringList fileAlarms{key(uid("m"), "", 0) + " 2027-01-06 585 Anna", key(uid("k"), "", 0) + " 2027-01-07 555 Anna"};
    const struct {
        const char* what;
        bool behindItsBack;
        int written;
    } steps[] = {
        {"the file's reminders changed", false, 2},
        {"nothing changed", false, 0},
        {"a stored reminder changed and one removed", true, 2},
    };
    int hour = 17;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.behindItsBack) {
            exec("UPDATE Reminders SET Time = '500' WHERE KeyId = ?", {key(uid("k"), "", 0)});
            exec("DELETE FROM Reminders WHERE KeyId = ?", {key(uid("m"), "", 0)});
        }
        const QDateTime at(Today, QTime(hour++, 0));
        vb::setFixedNow(at);
        import(alarmsOnly);
        EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
        EXPECT_EQ(diaryRows(), rows);
        EXPECT_EQ(reminderRows(), fileAlarms);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE DTG >= ?", {at}), step.written);
    }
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
    const QList<Case> cases{
        {"a weekly series moved an hour", event(uid("w"), "20270106T100000", "20270106T110000", "Weekly", weekly),
         event(uid("w"), "20270106T110000", "20270106T120000", "Weekly", weekly), QDateTime(Today, QTime(16, 0)),
         {"2027-01-06 660-720 Weekly", "2027-01-13 660-720 Weekly", "2027-01-20 660-720 Weekly", "2027-01-27 660-720 Weekly"},
         removedBox("4 appointments", 0, 4, 0), 8},
        {"a series of a short id moved an hour", event("7", "20270106T100000", "20270106T110000", "Weekly", weekly),
         event("7", "20270106T110000", "20270106T120000", "Weekly", weekly), QDateTime(Today, QTime(16, 0)),
         {"2027-01-06 660-720 Weekly", "2027-01-13 660-720 Weekly", "2027-01-20 660-720 Weekly", "2027-01-27 660-720 Weekly"},
         removedBox("4 appointments", 0, 4, 0), 8},
        {"a three-day event shortened to one", event(uid("t"), "20270110", "20270113", "Trip", alarm(15)),
         event(uid("t"), "20270110", "20270111", "Trip", alarm(15)), QDateTime(Today, QTime(16, 0)),
         {"2027-01-10 0-1440 Trip"}, removedBox("0 appointments", 1, 2, 0), 2},
        // A week later the occurrences before that day are not read: they stay as they were.
        {"a series moved, imported again a week later", event(uid("w"), "20270105T100000", "20270105T110000", "Weekly", weekly),
         event(uid("w"), "20270105T110000", "20270105T120000", "Weekly", weekly), QDateTime(Today.addDays(8), QTime(9, 0)),
         {"2027-01-05 600-660 Weekly", "2027-01-12 600-660 Weekly", "2027-01-19 660-720 Weekly", "2027-01-26 660-720 Weekly"},
         removedBox("2 appointments", 0, 2, 0), 4},
        // Moved back to a day that has passed: nothing of it is stored from today on.
        {"an appointment moved back before today", event(uid("p"), "20270110T100000", "20270110T110000", "Visit"),
         event(uid("p"), "20270106T100000", "20270106T110000", "Visit"), QDateTime(Today.addDays(2), QTime(9, 0)), {},
         removedBox("0 appointments", 0, 1, 0), 1},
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

// Two diary users, one of whose names is the other's and more, import the same calendar one
// after the other, the first having imported it with this version or stored it in the keys
// of the earlier form (the entry id, "X", the user and the running number): each import
// finds its own user's rows alone, and each user keeps all that the file gives.
TEST_P(OutlookImport, EachUsersImportFindsItsOwnRowsAloneWhateverTheNames)
{
    // A fair of 25 days, a weekly series of three and a short id: the earlier form's keys of
    // two users ran into each other ("XRoom 1" + "23" = "XRoom 12" + "3").
    const QString fair = uid("fair");
    const QString weekly = uid("weekly");
    const QString path = calendar({
        event(fair, "20270106T090000", "20270130T170000", "Fair", alarm(15)),
        event(weekly, "20270107T100000", "20270107T110000", "Weekly", "RRULE:FREQ=WEEKLY;COUNT=3\n" + alarm(30)),
        event("1", "20270108T140000", "20270108T150000", "Ångström & Søn's", alarm(10)),
    });
    // What the file gives a user: "date start-end title", and its reminders "date time".
    QStringList given{"2027-01-06 540-1440 Fair"};
    for (QDate d(2027, 1, 7); d < QDate(2027, 1, 30); d = d.addDays(1))
        given << d.toString(Qt::ISODate) + " 0-1440 Fair";
    given << "2027-01-30 0-1020 Fair" << "2027-01-07 600-660 Weekly" << "2027-01-14 600-660 Weekly"
          << "2027-01-21 600-660 Weekly" << "2027-01-08 840-900 Ångström & Søn's";
    ASSERT_EQ(given.size(), 29);
    const QStringList alarms{"2027-01-06 525", "2027-01-07 570", "2027-01-14 570", "2027-01-21 570", "2027-01-08 830"};
    const auto of = [](const QStringList& users, const QStringList& lines) {
        QStringList out;
        for (const QString& u : users)
            for (const QString& l : lines)
                out << u + " " + l;
        out.sort();
        return out;
    };
    const auto stored = [this] {
        QStringList out = rows("SELECT Who, Date, StartTime, EndTime, Detail FROM Diary", "%1 %2 %3-%4 %5");
        for (QString& r : out)
            r = r.trimmed();
        out.sort();
        return out;
    };
    const auto storedAlarms = [this] {
        QStringList out = rows("SELECT Who, Date, Time FROM Reminders", "%1 %2 %3");
        out.sort();
        return out;
    };
    // The user's rows as the earlier version stored them.
    const auto storeEarlier = [&](const QString& user) {
        const auto put = [&](const QString& key, const QString& line, int alarm) {
            const QStringList f = line.split(' ');
            const QDate date = QDate::fromString(f[0], Qt::ISODate);
            const QStringList times = f[1].split('-');
            exec("INSERT INTO Diary (KeyId, Who, RepeatId, StartTime, EndTime, Detail, Date, Location, AllDay, DTG) "
                 "VALUES (?, ?, '', ?, ?, ?, ?, '', 0, ?)",
                 {key, user, times[0].toInt(), times[1].toInt(), f.mid(2).join(' ') + " ", date, QDateTime(Today, QTime(9, 0))});
            if (alarm > 0)
                exec("INSERT INTO Reminders (KeyId, Time, Date, Who, DTG) VALUES (?, ?, ?, ?, ?)",
                     {key, QString::number(alarm), date, user, QDateTime(Today, QTime(9, 0))});
        };
        for (int i = 0; i < 25; ++i)
            put(fair + "X" + user + QString::number(i), given[i], i == 0 ? 525 : 0);
        put(weekly + "20270107T100000X" + user + "0", given[25], 570);
        put(weekly + "20270114T100000X" + user + "0", given[26], 570);
        put(weekly + "20270121T100000X" + user + "0", given[27], 570);
        // A key under 38 characters was made of the SHA-1 of the id.
        put(QCryptographicHash::hash("1", QCryptographicHash::Sha1).toHex() + "X" + user + "0", given[28], 830);
    };
    const QList<QPair<QString, QString>> pairs{
        {"Ann2", "Ann"},
        {"Ann", "Ann2"},
        {"Room 12", "Room 1"},
        {"Room 1", "Room 12"},
        {"Bjørn & Co2", "Bjørn & Co"},
        {"Bjørn & Co", "Bjørn & Co 2"},
        {"Bjørn & Co", "Bjørn & Co 22"},
        // A control: names apart.
        {"Ann", "Bob"},
    };
    addUsers({"Ann", "Ann2", "Room 1", "Room 12", "Bjørn & Co", "Bjørn & Co2", "Bjørn & Co 2", "Bjørn & Co 22", "Bob"});
    const auto importAs = [&](const QString& user) {
        qv::gstrCurrentUser = user;
        import(path);
        return boxes->last().prompt;
    };
    const QString replaced = replacedBox("0 appointments", 29);
    for (const bool earlier : {false, true})
        for (const auto& [first, second] : pairs) {
            SCOPED_TRACE((first + " then " + second + (earlier ? ", the first's rows of the earlier form" : "")).toStdString());
            exec("DELETE FROM Diary");
            exec("DELETE FROM Reminders");
            if (earlier)
                storeEarlier(first);
            else
                ASSERT_EQ(importAs(first), "Import successful!");
            const QStringList firstRows = rows("SELECT KeyId, Who, Date, StartTime, EndTime, Detail FROM Diary "
                                               "ORDER BY Date, StartTime",
                                               "%1 %2 %3 %4-%5 %6");
            const QStringList firstAlarms = rows("SELECT KeyId, Who, Date, Time FROM Reminders ORDER BY Date, Time",
                                                 "%1 %2 %3 %4");
            // The second user's import adds its own and touches nothing of the first's.
            EXPECT_EQ(importAs(second), "Import successful!");
            EXPECT_EQ(rows("SELECT KeyId, Who, Date, StartTime, EndTime, Detail FROM Diary WHERE Who = ? "
                           "ORDER BY Date, StartTime",
                           "%1 %2 %3 %4-%5 %6", {first}),
                      firstRows);
            EXPECT_EQ(rows("SELECT KeyId, Who, Date, Time FROM Reminders WHERE Who = ? ORDER BY Date, Time",
                           "%1 %2 %3 %4", {first}),
                      firstAlarms);
            EXPECT_EQ(stored(), of({first, second}, given));
            EXPECT_EQ(storedAlarms(), of({first, second}, alarms));
            // Each again: its own rows replaced under their keys, the other's kept.
            const QStringList keys = column("SELECT KeyId FROM Diary ORDER BY KeyId");
            EXPECT_EQ(importAs(first), replaced);
            EXPECT_EQ(importAs(second), replaced);
            EXPECT_EQ(column("SELECT KeyId FROM Diary ORDER BY KeyId"), keys);
            EXPECT_EQ(stored(), of({first, second}, given));
            EXPECT_EQ(storedAlarms(), of({first, second}, alarms));
        }
}

// An imported appointment the user gave to another user in View/Edit is still the import's
// piece: the same file imported again finds it with that user, leaves it theirs and says so,
// and the importing user gets no second copy; a newer revision of it moves it where it is, for
// the user who has it, with its reminder, and names what it was.
TEST_P(OutlookImport, AnImportedAppointmentGivenToAnotherUserIsFoundWithThatUser)
{
    addUsers({"Bjørn"});
    const QDate day(2027, 1, 6);
    const auto file = [&](int sequence, const QString& start, const QString& end) {
        return calendar({event(uid("a"), start, end, "Review", QString("SEQUENCE:%1\n").arg(sequence) + alarm(15)),
                         event(uid("b"), "20270106T150000", "20270106T160000", "Walk", "SEQUENCE:1\n")});
    };
    import(file(1, "20270106T090000", "20270106T100000"));
    ASSERT_EQ(boxes->last().prompt, "Import successful!");
    vb::DayView& v = *showDiaryPage(day).ctAppt;
    qv::LoadAppointments(day);
    {
        ModalScript script;
        MsgBoxScript none;
        script.expect("frmSingleAppt", [](QDialog& d) {
            auto* appt = qobject_cast<frmSingleAppt*>(&d);
            ASSERT_NE(appt, nullptr);
            for (int r = 0; r < appt->lstUser->count(); ++r)
                if (appt->lstUser->item(r)->text() == "Bjørn") {
                    appt->lstUser->setCurrentRow(r);
                    appt->lstUser->item(r)->setSelected(true);
                }
            appt->cmdCreate->click();
        });
        emit v.AppDblClick(v.FindItem(key(uid("a"), "", 0)));
        EXPECT_EQ(script.shown(), QStringList{"frmSingleAppt"});
        EXPECT_EQ(none.count(), 0);
    }
    const auto stored = [&] {
        return rows("SELECT Who, Date, StartTime, EndTime, Detail FROM Diary ORDER BY StartTime", "%1 %2 %3-%4 %5");
    };
    ASSERT_EQ(stored(), QStringList({"Bjørn 2027-01-06 540-600 Review ", "Anna 2027-01-06 900-960 Walk "}));

    import(file(1, "20270106T090000", "20270106T100000"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 1) + "\r\n\r\n1 appointment that an earlier import stored "
                                                                       "was changed since in " + qv::gstrAppTitle
                                        + " and was left as it is: the calendar file brings no newer version of it.");
    EXPECT_EQ(stored(), QStringList({"Bjørn 2027-01-06 540-600 Review ", "Anna 2027-01-06 900-960 Walk "}));
    EXPECT_EQ(rows("SELECT Who, Date, Time FROM Reminders", "%1 %2 %3"), QStringList{"Bjørn 2027-01-06 525"});

    // A newer revision, an hour later.
    import(file(2, "20270106T100000", "20270106T110000"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2) + "\r\n\r\nThese appointments were changed in "
                                        + qv::gstrAppTitle
                                        + " after an earlier import stored them, and the calendar file's newer version "
                                          "replaced or removed them; they were:\r\n\r\n\"Review\" "
                                        + QLocale().toString(day, vb::ShortDatePattern()) + " 09:00 (Bjørn's)");
    EXPECT_EQ(stored(), QStringList({"Bjørn 2027-01-06 600-660 Review ", "Anna 2027-01-06 900-960 Walk "}));
    EXPECT_EQ(rows("SELECT Who, Date, Time FROM Reminders", "%1 %2 %3"), QStringList{"Bjørn 2027-01-06 585"});
}

// A calendar program's update of a series the user imported, row by row: a component with a
// RECURRENCE-ID replaces that one occurrence; a cancelled one goes, or where nothing of it
// was stored is named as not imported, and never becomes an appointment; a file that gives
// the series itself replaces the series, and a cancelled series goes from today on.
TEST_P(OutlookImport, AnOccurrenceOrACancellationReplacesWhatItNamesAlone)
{
    addUsers({"Bjørn"});
    const QString s = uid("s");
    // A weekly series of five from Wednesday 30 December, 10:00 to 11:00, with its reminders.
    const auto weekly = [](const QString& id, const QString& title, const QString& extra = {}) {
        return event(id, "20261230T100000", "20261230T110000", title, "RRULE:FREQ=WEEKLY;COUNT=5\n" + alarm(15) + extra);
    };
    // One occurrence on its own lines: that of 13 January 10:00 unless another is given.
    const auto occurrence = [](const QString& id, const QString& title, const QString& start, const QString& end,
                               const QString& extra = {}, const QString& replaces = "20270113T100000") {
        return event(id, start, end, title, "RECURRENCE-ID:" + replaces + "\n" + extra);
    };
    const QString cancel = "METHOD:CANCEL\n";
    const QString cancelled = "STATUS:CANCELLED\n";
    // The rows and reminders of a series imported on 30 December, but those of the dates left out.
    const auto series = [](const QString& who, const QString& title, const QList<int> leftOut = {}) {
        QStringList out;
        for (const QDate& d : {QDate(2026, 12, 30), QDate(2027, 1, 6), QDate(2027, 1, 13), QDate(2027, 1, 20), QDate(2027, 1, 27)})
            if (!leftOut.contains(d.day()))
                out << who + " " + d.toString(Qt::ISODate) + " 600-660 " + title;
        return out;
    };
    const auto reminders = [](const QString& who, const QList<int> leftOut = {}) {
        QStringList out;
        for (const QDate& d : {QDate(2026, 12, 30), QDate(2027, 1, 6), QDate(2027, 1, 13), QDate(2027, 1, 20), QDate(2027, 1, 27)})
            if (!leftOut.contains(d.day()))
                out << who + " " + d.toString(Qt::ISODate) + " 585";
        return out;
    };
    const QString notImported = "^Import successful!\r\n\r\nThese appointments of the calendar file are cancelled and "
                                "were not imported:\r\n\r\n\"%1\" [^\r\n]*\\b%2\\b[^\r\n]* 10:00$";
    struct Stored {
        QString who;
        QString id;
        QString title;
    };
    struct Case {
        const char* what;
        QList<Stored> before;   // series imported on 30 December
        QString who;            // who imports the file today
        QString head;
        QStringList events;
        QStringList rows;       // "who date start-end title"
        QStringList reminders;  // "who date time"
        QString box;            // the closing box, or the pattern of one that names what was not imported
    };
    const QString moved = "Anna 2027-01-14 720-780 Weekly";
    const QString movedAlarm = "Anna 2027-01-14 705";
    const QList<Case> cases{
        {"the series, never imported", {}, "Anna", {}, {weekly(s, "Weekly")}, series("Anna", "Weekly", {30}),
         reminders("Anna", {30}), "Import successful!"},
        {"the series, retitled", {{"Anna", s, "Weekly"}}, "Anna", {}, {weekly(s, "Weekly, new")},
         series("Anna", "Weekly", {6, 13, 20, 27}) + series("Anna", "Weekly, new", {30}), reminders("Anna"),
         replacedBox("0 appointments", 4)},
        {"the series and one occurrence moved", {{"Anna", s, "Weekly"}}, "Anna", {},
         {weekly(s, "Weekly"), occurrence(s, "Weekly", "20270114T120000", "20270114T130000", alarm(15))},
         series("Anna", "Weekly", {13}) << moved, reminders("Anna", {13}) << movedAlarm, replacedBox("0 appointments", 4)},
        {"one occurrence moved, on its own", {{"Anna", s, "Weekly"}}, "Anna", "METHOD:REQUEST\n",
         {occurrence(s, "Weekly", "20270114T120000", "20270114T130000", alarm(15))}, series("Anna", "Weekly", {13}) << moved,
         reminders("Anna", {13}) << movedAlarm, replacedBox("0 appointments", 1)},
        {"one occurrence cancelled by the file", {{"Anna", s, "Weekly"}}, "Anna", cancel,
         {occurrence(s, "Weekly", "20270113T100000", "20270113T110000")}, series("Anna", "Weekly", {13}),
         reminders("Anna", {13}), removedBox("0 appointments", 0, 0, 1)},
        {"one occurrence cancelled by its status", {{"Anna", s, "Weekly"}}, "Anna", {},
         {occurrence(s, "Weekly", "20270113T100000", "20270113T110000", cancelled)}, series("Anna", "Weekly", {13}),
         reminders("Anna", {13}), removedBox("0 appointments", 0, 0, 1)},
        {"the series with one occurrence cancelled", {{"Anna", s, "Weekly"}}, "Anna", {},
         {weekly(s, "Weekly"), occurrence(s, "Weekly", "20270120T100000", "20270120T110000", cancelled, "20270120T100000")},
         series("Anna", "Weekly", {20}), reminders("Anna", {20}), removedBox("0 appointments", 3, 0, 1)},
        {"the series cancelled", {{"Anna", s, "Weekly"}}, "Anna", cancel, {weekly(s, "Weekly")},
         series("Anna", "Weekly", {6, 13, 20, 27}), reminders("Anna", {6, 13, 20, 27}),
         removedBox("0 appointments", 0, 0, 4)},
        {"the series cancelled, never imported", {}, "Anna", cancel, {weekly(s, "Weekly")}, {}, {},
         nothingStored(notImported.arg("Weekly").arg(6))},
        {"an occurrence of a series never imported", {{"Anna", s, "Weekly"}}, "Anna", "METHOD:REQUEST\n",
         {occurrence(uid("other"), "Other", "20270114T120000", "20270114T130000", alarm(15))},
         series("Anna", "Weekly") << "Anna 2027-01-14 720-780 Other", reminders("Anna") << movedAlarm, "Import successful!"},
        {"a cancelled occurrence of a series never imported", {{"Anna", s, "Weekly"}}, "Anna", cancel,
         {occurrence(uid("other"), "Other", "20270113T100000", "20270113T110000")}, series("Anna", "Weekly"),
         reminders("Anna"), nothingStored(notImported.arg("Other").arg(13))},
        {"ids that begin alike: one occurrence moved", {{"Anna", "abc", "Weekly"}, {"Anna", "abc1", "Abc1"}}, "Anna", {},
         {occurrence("abc", "Weekly", "20270114T120000", "20270114T130000", alarm(15))},
         series("Anna", "Weekly", {13}) + series("Anna", "Abc1") << moved, reminders("Anna", {13}) + reminders("Anna") << movedAlarm,
         replacedBox("0 appointments", 1)},
        {"ids that begin alike: one cancelled", {{"Anna", "abc", "Weekly"}, {"Anna", "abc1", "Abc1"}}, "Anna", cancel,
         {weekly("abc", "Weekly")}, series("Anna", "Weekly", {6, 13, 20, 27}) + series("Anna", "Abc1"),
         reminders("Anna", {6, 13, 20, 27}) + reminders("Anna"), removedBox("0 appointments", 0, 0, 4)},
        {"two users: one occurrence moved", {{"Anna", s, "Weekly"}, {"Bjørn", s, "Weekly"}}, "Anna", {},
         {occurrence(s, "Weekly", "20270114T120000", "20270114T130000", alarm(15))},
         series("Anna", "Weekly", {13}) + series("Bjørn", "Weekly") << moved,
         reminders("Anna", {13}) + reminders("Bjørn") << movedAlarm, replacedBox("0 appointments", 1)},
        {"two users: the series cancelled", {{"Anna", s, "Weekly"}, {"Bjørn", s, "Weekly"}}, "Bjørn", cancel,
         {weekly(s, "Weekly")}, series("Bjørn", "Weekly", {6, 13, 20, 27}) + series("Anna", "Weekly"),
         reminders("Bjørn", {6, 13, 20, 27}) + reminders("Anna"), removedBox("0 appointments", 0, 0, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        vb::setFixedNow(QDateTime(QDate(2026, 12, 30), QTime(9, 0)));
        for (const Stored& b : c.before) {
            qv::gstrCurrentUser = b.who;
            import(calendar({weekly(b.id, b.title)}));
            ASSERT_EQ(boxes->last().prompt, "Import successful!");
        }
        vb::setFixedNow(QDateTime(Today, QTime(15, 0)));
        qv::gstrCurrentUser = c.who;
        import(calendar(c.events, c.head));
        ASSERT_EQ(boxes->count(), 1);
        expectBox(boxes->last().prompt, c.box);
        EXPECT_EQ(sorted(rows("SELECT Who, Date, StartTime, EndTime, Detail FROM Diary", "%1 %2 %3-%4 %5")), sorted(c.rows));
        EXPECT_EQ(sorted(rows("SELECT Who, Date, Time FROM Reminders", "%1 %2 %3")), sorted(c.reminders));
        // Each appointment left keeps its own reminder.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId NOT IN (SELECT KeyId FROM Diary)"), 0);
    }
}

// The RFC's own rules, through the import: an occurrence given with RANGE=THISANDFUTURE
// changes what was stored of it and of every later occurrence; a file of an older revision
// of a series than an earlier import applied (a lower SEQUENCE: the series as it was sent
// before one of its occurrences was cancelled) changes nothing of it and is named, the
// series sent before one of its occurrences was moved leaves that occurrence as it was
// moved, while a newer revision replaces what was stored; an occurrence its series does not
// have stores nothing and is named.
TEST_P(OutlookImport, ANewerRevisionIsNeverUndoneAndEachChangeReachesTheOccurrencesItNames)
{
    const QString s = uid("s");
    // A weekly series of five from Wednesday 30 December, 10:00 to 11:00.
    const auto weekly = [&](int sequence) {
        return event(s, "20261230T100000", "20261230T110000", "Weekly",
                     QString("RRULE:FREQ=WEEKLY;COUNT=5\nSEQUENCE:%1\n").arg(sequence));
    };
    // One occurrence on its own lines, moved to another day and time.
    const auto occurrence = [&](const QString& replaces, const QString& start, const QString& end, const QString& title,
                                int sequence, const QString& extra = {}) {
        return event(s, start, end, title, "RECURRENCE-ID" + replaces + QString("\nSEQUENCE:%1\n").arg(sequence) + extra);
    };
    const auto series = [](const QList<int> leftOut = {}) {
        QStringList out;
        for (const QDate& d : {QDate(2026, 12, 30), QDate(2027, 1, 6), QDate(2027, 1, 13), QDate(2027, 1, 20), QDate(2027, 1, 27)})
            if (!leftOut.contains(d.day()))
                out << d.toString(Qt::ISODate) + " 600-660 Weekly";
        return out;
    };
    const QString movedOn = "2027-01-14 720-780 Weekly";
    const QString older = "^Import successful!\r\n\r\nThese appointments of the calendar file are older versions of "
                          "appointments that an earlier import stored, and were not imported:\r\n\r\n\"Weekly\" "
                          "[^\r\n]*\\b6\\b[^\r\n]* 10:00$";
    struct File {
        QString head;
        QStringList events;
    };
    struct Case {
        const char* what;
        QList<File> files;   // imported today, in this order, after the series on 30 December
        QStringList rows;    // "date start-end title"
        QString box;         // the last import's closing box, or the pattern of one
    };
    const QList<Case> cases{
        {"the 13th and every later occurrence moved",
         {{{}, {weekly(0), occurrence(";RANGE=THISANDFUTURE:20270113T100000", "20270113T120000", "20270113T133000",
                                      "Weekly, later", 1)}}},
         series({13, 20, 27}) << "2027-01-13 720-810 Weekly, later" << "2027-01-20 720-810 Weekly, later"
                              << "2027-01-27 720-810 Weekly, later",
         replacedBox("0 appointments", 4)},
        {"the series sent before one of its occurrences was moved: the moved one stays",
         {{"METHOD:REQUEST\n", {occurrence(":20270113T100000", "20270114T120000", "20270114T130000", "Weekly", 2)}},
          {{}, {weekly(0)}}},
         series({13}) << movedOn, replacedBox("0 appointments", 3)},
        {"the series of an older revision after a cancelled occurrence",
         {{"METHOD:CANCEL\n", {occurrence(":20270113T100000", "20270113T100000", "20270113T110000", "Weekly", 1)}},
          {{}, {weekly(0)}}},
         series({13}), nothingStored(older)},
        {"the series of a newer revision after a moved occurrence",
         {{"METHOD:REQUEST\n", {occurrence(":20270113T100000", "20270114T120000", "20270114T130000", "Weekly", 2)}},
          {{}, {weekly(3)}}},
         series(), replacedBox("0 appointments", 4)},
        {"an occurrence the series does not have",
         {{{}, {weekly(0), occurrence(":20270113T110000", "20270114T120000", "20270114T130000", "Weekly", 0)}}},
         series(),
         "^Import complete: 0 appointments added and 4 replaced\\.\r\n\r\n[^\r\n]+\r\n\r\nThese appointments of the calendar "
         "file replace an occurrence that their repeating appointment does not have, and were not imported:\r\n\r\n"
         "\"Weekly\" [^\r\n]*\\b14\\b[^\r\n]* 12:00$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        vb::setFixedNow(QDateTime(QDate(2026, 12, 30), QTime(9, 0)));
        import(calendar({weekly(0)}));
        ASSERT_EQ(boxes->last().prompt, "Import successful!");
        vb::setFixedNow(QDateTime(Today, QTime(15, 0)));
        const auto shown = [&] {
            QStringList prompts;
            for (const vb::MsgBoxCall& b : boxes->shown())
                prompts << b.prompt;
            return prompts.join("\n---\n").toStdString();
        };
        for (const File& f : c.files) {
            import(calendar(f.events, f.head));
            ASSERT_EQ(boxes->count(), 1) << shown();
        }
        expectBox(boxes->last().prompt, c.box);
        EXPECT_EQ(sorted(rows("SELECT Date, StartTime, EndTime, Detail FROM Diary", "%1 %2-%3 %4")), sorted(c.rows));
    }
}

// An update a mail program sends on its own, the series imported earlier (or not yet):
// an occurrence given with RANGE=THISANDFUTURE changes every later occurrence of the series
// stored, one whose RECURRENCE-ID names no occurrence of the series stored is named and
// stores nothing, and revisions are compared component by component, so that the series
// sent after one of its occurrences was moved is no older than that occurrence, which stays.
TEST_P(OutlookImport, AnUpdateSentOnItsOwnAppliesToTheSeriesAnEarlierImportStored)
{
    addUsers({"Bjørn"});
    const QString s = uid("s");
    // A weekly series of five from Wednesday 30 December, 10:00 to 11:00, reminded 15
    // minutes before; SEQUENCE only where given.
    const auto weekly = [&](const QString& extra = {}) {
        return event(s, "20261230T100000", "20261230T110000", "Planning", "RRULE:FREQ=WEEKLY;COUNT=5\n" + alarm(15) + extra);
    };
    const auto occurrence = [&](const QString& replaces, const QString& start, const QString& end, const QString& title,
                                const QString& extra) {
        return event(s, start, end, title, "RECURRENCE-ID" + replaces + "\n" + extra);
    };
    // The 13th and every later one moved two hours on, half an hour longer, retitled and
    // reminded half an hour before.
    const QString laterToo = occurrence(";RANGE=THISANDFUTURE:20270113T100000", "20270113T120000", "20270113T133000",
                                        "Planning, later", "SEQUENCE:1\n" + alarm(30));
    const QString request = "METHOD:REQUEST\n";
    // The series' days: 30 December, and those of January.
    static const auto Day = [](int d) { return d == 30 ? QDate(2026, 12, 30) : QDate(2027, 1, d); };
    // "who date start-end title" of days of the series.
    const auto series = [](const QString& who, const QList<int>& days, const QString& times = "600-660",
                           const QString& title = "Planning") {
        QStringList out;
        for (const int d : days)
            out << QString("%1 %2 %3 %4").arg(who, Day(d).toString(Qt::ISODate), times, title);
        return out;
    };
    // "who date time" of the reminders of days of the series.
    const auto reminders = [](const QString& who, const QList<int>& days, int time = 585) {
        QStringList out;
        for (const int d : days)
            out << QString("%1 %2 %3").arg(who, Day(d).toString(Qt::ISODate)).arg(time);
        return out;
    };
    const QList<int> all{30, 6, 13, 20, 27};
    const QString later = "720-810";
    const QString noSuchOccurrence = "^Import successful!\r\n\r\nThese appointments of the calendar file replace an "
                                     "occurrence that their repeating appointment does not have, and were not imported:"
                                     "\r\n\r\n\"Planning\" [^\r\n]*\\b14\\b[^\r\n]* 12:00$";
    struct File {
        QString head;
        QStringList events;
    };
    struct Case {
        const char* what;
        QStringList before;     // who imported the series on 30 December
        QList<File> files;      // Anna imports today, in this order
        QStringList rows;       // "who date start-end title"
        QStringList reminders;  // "who date time"
        QString box;            // the last import's closing box, or the pattern of one
    };
    const QList<Case> cases{
        {"the 13th and every later one, sent on its own",
         {"Anna"}, {{request, {laterToo}}},
         series("Anna", {30, 6}) + series("Anna", {13, 20, 27}, later, "Planning, later"),
         reminders("Anna", {30, 6}) + reminders("Anna", {13, 20, 27}, 690), replacedBox("0 appointments", 3)},
        {"then the series of the earlier revision: the days before the 13th are no older",
         {"Anna"}, {{request, {laterToo}}, {{}, {weekly("SEQUENCE:0\n")}}},
         series("Anna", {30, 6}) + series("Anna", {13, 20, 27}, later, "Planning, later"),
         reminders("Anna", {30, 6}) + reminders("Anna", {13, 20, 27}, 690), replacedBox("0 appointments", 1)},
        {"the 13th and every later one cancelled",
         {"Anna"},
         {{"METHOD:CANCEL\n",
           {occurrence(";RANGE=THISANDFUTURE:20270113T100000", "20270113T100000", "20270113T110000", "Planning",
                       "SEQUENCE:1\n")}}},
         series("Anna", {30, 6}), reminders("Anna", {30, 6}), removedBox("0 appointments", 0, 0, 3)},
        {"a later occurrence moved by a newer revision stays where it was moved",
         {"Anna"},
         {{request, {occurrence(":20270120T100000", "20270121T090000", "20270121T100000", "Planning", "SEQUENCE:2\n")}},
          {request, {laterToo}}},
         series("Anna", {30, 6}) + series("Anna", {13, 27}, later, "Planning, later") + series("Anna", {21}, "540-600"),
         reminders("Anna", {30, 6}) + reminders("Anna", {13, 27}, 690), replacedBox("0 appointments", 2)},
        {"another user's series stays as it is",
         {"Bjørn", "Anna"}, {{request, {laterToo}}},
         series("Bjørn", all) + series("Anna", {30, 6}) + series("Anna", {13, 20, 27}, later, "Planning, later"),
         reminders("Bjørn", all) + reminders("Anna", {30, 6}) + reminders("Anna", {13, 20, 27}, 690),
         replacedBox("0 appointments", 3)},
        {"an occurrence the series stored does not have",
         {"Anna"}, {{request, {occurrence(":20270113T110000", "20270114T120000", "20270114T130000", "Planning", "")}}},
         series("Anna", all), reminders("Anna", all), nothingStored(noSuchOccurrence)},
        {"after the 13th and every later one, an occurrence the series stored does not have among them",
         {"Anna"},
         {{request, {laterToo}},
          {request, {occurrence(":20270120T110000", "20270114T120000", "20270114T130000", "Planning", "SEQUENCE:1\n")}}},
         series("Anna", {30, 6}) + series("Anna", {13, 20, 27}, later, "Planning, later"),
         reminders("Anna", {30, 6}) + reminders("Anna", {13, 20, 27}, 690), nothingStored(noSuchOccurrence)},
        {"the 13th and every later one, where the series stored has no 13th at 11:00",
         {"Anna"},
         {{request, {occurrence(";RANGE=THISANDFUTURE:20270113T110000", "20270114T120000", "20270114T130000", "Planning",
                                "SEQUENCE:1\n")}}},
         series("Anna", all), reminders("Anna", all), nothingStored(noSuchOccurrence)},
        {"the moved occurrence, then its series never stored",
         {}, {{request, {occurrence(":20270113T100000", "20270114T120000", "20270114T130000", "Planning", "SEQUENCE:1\n")}},
              {{}, {weekly()}}},
         series("Anna", {6, 20, 27}) + series("Anna", {14}, "720-780"), reminders("Anna", {6, 20, 27}),
         "Import successful!"},
        {"two moved occurrences, then their series never stored",
         {},
         {{request, {occurrence(":20270120T100000", "20270121T120000", "20270121T130000", "Planning", "SEQUENCE:1\n")}},
          {request, {occurrence(":20270113T100000", "20270114T120000", "20270114T130000", "Planning", "SEQUENCE:1\n")}},
          {{}, {weekly()}}},
         series("Anna", {6, 27}) + series("Anna", {14, 21}, "720-780"), reminders("Anna", {6, 27}), "Import successful!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        vb::setFixedNow(QDateTime(QDate(2026, 12, 30), QTime(9, 0)));
        for (const QString& who : c.before) {
            qv::gstrCurrentUser = who;
            import(calendar({weekly()}));
            ASSERT_EQ(boxes->last().prompt, "Import successful!");
        }
        vb::setFixedNow(QDateTime(Today, QTime(15, 0)));
        qv::gstrCurrentUser = "Anna";
        for (const File& f : c.files) {
            import(calendar(f.events, f.head));
            ASSERT_EQ(boxes->count(), 1) << boxes->last().prompt.toStdString();
        }
        expectBox(boxes->last().prompt, c.box);
        EXPECT_EQ(sorted(rows("SELECT Who, Date, StartTime, EndTime, Detail FROM Diary", "%1 %2 %3-%4 %5")), sorted(c.rows));
        EXPECT_EQ(sorted(rows("SELECT Who, Date, Time FROM Reminders", "%1 %2 %3")), sorted(c.reminders));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId NOT IN (SELECT KeyId FROM Diary)"), 0);
    }
}

// An update sent on its own that moves an occurrence and every later one to the day the
// clocks change (Monday 10:00 to the Sunday 10:00 of the change, the machine's clock in
// London) moves each later occurrence an earlier import stored to the Sunday after it at
// 10:00, as RFC 5545 applies the change, not by the time that passed (six days less an hour).
TEST_P(OutlookImport, AnUpdateSentOnItsOwnMovesTheStoredSeriesByDaysAndTimeAcrossAChangeOfTheClocks)
{
    const std::optional<QByteArray> savedTz = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    qputenv("TZ", "Europe/London");
    tzset();
    const QString s = uid("s");
    qv::gstrCurrentUser = "Anna";
    import(calendar({event(s, "20270315T100000", "20270315T110000", "Review", "RRULE:FREQ=WEEKLY;COUNT=6\n")}));
    EXPECT_EQ(boxes->last().prompt, "Import successful!");
    import(calendar({event(s, "20270328T100000", "20270328T110000", "Review, Sundays",
                           "RECURRENCE-ID;RANGE=THISANDFUTURE:20270322T100000\nSEQUENCE:1\n")},
                    "METHOD:REQUEST\n"));
    QStringList expected{"2027-03-15 600-660 Review"};
    for (const char* day : {"2027-03-28", "2027-04-04", "2027-04-11", "2027-04-18", "2027-04-25"})
        expected << QString(day) + " 600-660 Review, Sundays";
    EXPECT_EQ(sorted(rows("SELECT Date, StartTime, EndTime, Detail FROM Diary", "%1 %2-%3 %4")), sorted(expected));
    if (savedTz)
        qputenv("TZ", *savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

// An update sent on its own that moves an occurrence and every later one to a time the clocks
// skip (the Sunday 01:30 of the night London's clocks go from 1:00 to 2:00; the machine's clock
// in the series' zone) stores that day's appointment at 02:30, as RFC 5545 reads a skipped
// time, and each later occurrence an earlier import stored at 01:30 of its Sunday: the gap moves
// only the day it falls on. As another reader (platform/tests/calendarreference.py) reads the
// series and the update together; in London, New York and on Lord Howe.
TEST_P(OutlookImport, AnUpdateSentOnItsOwnIntoTheGapOfAChangeOfTheClocksMovesOnlyTheDayItFallsOn)
{
    const std::optional<QByteArray> savedTz = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    const auto restoreTz = qScopeGuard([&] {
        if (savedTz)
            qputenv("TZ", *savedTz);
        else
            qunsetenv("TZ");
        tzset();
    });
    const struct {
        const char* zone;
        const char* first;   // the series' first Monday, 10:00 to 11:00
        const char* named;   // the occurrence moved with every later one
        const char* start;
        const char* end;
        QStringList rows;
    } cases[] = {
        {"Europe/London", "20270315", "20270322T100000", "20270328T013000", "20270328T030000",
         {"2027-03-15 600-660 Review", "2027-03-28 150-180 Review, Sundays", "2027-04-04 90-120 Review, Sundays",
          "2027-04-11 90-120 Review, Sundays"}},
        {"America/New_York", "20270301", "20270308T100000", "20270314T023000", "20270314T040000",
         {"2027-03-01 600-660 Review", "2027-03-14 210-240 Review, Sundays", "2027-03-21 150-180 Review, Sundays",
          "2027-03-28 150-180 Review, Sundays"}},
        {"Australia/Lord_Howe", "20270920", "20270927T100000", "20271003T021500", "20271003T040000",
         {"2027-09-20 600-660 Review", "2027-10-03 165-240 Review, Sundays", "2027-10-10 135-210 Review, Sundays",
          "2027-10-17 135-210 Review, Sundays"}},
    };
    qv::gstrCurrentUser = "Anna";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        tzset();
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Diary");
        const QString s = uid("s") + c.zone;
        const QString zone = QString(";TZID=") + c.zone + ":";
        const QString series = "UID:" + s + "\nDTSTART" + zone + c.first + "T100000\nDTEND" + zone + c.first
            + "T110000\nSUMMARY:Review\nRRULE:FREQ=WEEKLY;COUNT=4\n";
        const QString update = "UID:" + s + "\nRECURRENCE-ID;TZID=" + c.zone + ";RANGE=THISANDFUTURE:" + c.named
            + "\nSEQUENCE:1\nDTSTART" + zone + c.start + "\nDTEND" + zone + c.end + "\nSUMMARY:Review, Sundays\n";
        import(calendar({series}));
        EXPECT_EQ(boxes->last().prompt, "Import successful!");
        import(calendar({update}, "METHOD:REQUEST\n"));
        EXPECT_EQ(sorted(rows("SELECT Date, StartTime, EndTime, Detail FROM Diary", "%1 %2-%3 %4")), sorted(c.rows));

        // The other reader's occurrences, on the machine's clock.
        QProcess python;
        python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                     {QString(QV_SOURCE_DIR) + "/platform/tests/calendarreference.py", calendar({series, update}),
                      "2027-01-01", "2028-01-01"});
        ASSERT_TRUE(python.waitForFinished(-1) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
        QStringList expected;
        for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QDateTime from = QDateTime::fromString(line.section(' ', 1, 1), Qt::ISODate).toLocalTime();
            const QDateTime to = QDateTime::fromString(line.section(' ', 2, 2), Qt::ISODate).toLocalTime();
            expected << QString("%1 %2-%3").arg(from.date().toString(Qt::ISODate))
                            .arg(from.time().msecsSinceStartOfDay() / 60000)
                            .arg(to.time().msecsSinceStartOfDay() / 60000);
        }
        EXPECT_EQ(sorted(rows("SELECT Date, StartTime, EndTime FROM Diary", "%1 %2-%3")), sorted(expected));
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

// What the user changed of an imported appointment, on each road that changes one (its details
// in View/Edit, its text typed in place), is what the user made: the same file imported again,
// or one whose title of another appointment changed without a newer revision, leaves it as
// the user made it and says so; a newer revision of it replaces it and names what the user
// had made. An appointment nobody changed is replaced as the file gives it.
TEST_P(OutlookImport, AUsersChangeToAnImportedAppointmentStaysUntilTheFileBringsANewerRevision)
{
    const QDate day(2027, 1, 6);
    const auto file = [&](int sequence, const QString& review) {
        return calendar({event(uid("a"), "20270106T090000", "20270106T100000", "Dentist", QString("SEQUENCE:%1\n").arg(sequence)),
                         event(uid("b"), "20270106T110000", "20270106T120000", review, "SEQUENCE:1\n"),
                         event(uid("c"), "20270106T140000", "20270106T150000", "Walk", QString("SEQUENCE:%1\n").arg(sequence))});
    };
    import(file(1, "Review"));
    ASSERT_EQ(boxes->last().prompt, "Import successful!");

    // The diary page of the day, as the user opens it.
    vb::DayView& v = *showDiaryPage(day).ctAppt;
    qv::LoadAppointments(day);
    {
        ModalScript script;
        script.expect("frmSingleAppt", [](QDialog& d) {
            auto* appt = qobject_cast<frmSingleAppt*>(&d);
            ASSERT_NE(appt, nullptr);
            appt->txtDetails->setPlainText("Dentist: bring the X-rays");
            appt->cmdCreate->click();
        });
        emit v.AppDblClick(v.FindItem(key(uid("a"), "", 0)));
        EXPECT_EQ(script.shown(), QStringList{"frmSingleAppt"});
    }
    // "Walk" typed on to in place; saved as the import begins.
    const int walk = v.FindItem(key(uid("c"), "", 0));
    ASSERT_GE(walk, 1);
    v.ScrollToMinute(13 * 60);
    QApplication::processEvents();
    QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(walk).center());
    for (const QChar letter : QString("in the park")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(v.Editor() ? static_cast<QWidget*>(v.Editor()) : &v, &press);
    }
    ASSERT_NE(v.Editor(), nullptr);
    QTest::keyClick(v.Editor(), Qt::Key_Return);

    const QString kept = "\r\n\r\n2 appointments that an earlier import stored were changed since in " + qv::gstrAppTitle
        + " and were left as they are: the calendar file brings no newer version of them.";
    // The same revisions again, "Review" renamed without a newer one.
    import(file(1, "Review moved"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 1) + kept);
    EXPECT_EQ(appointments(), QStringList({"2027-01-06 540-600 Dentist: bring the X-rays", "2027-01-06 660-720 Review moved",
                                           "2027-01-06 840-900 Walk in the park"}));

    // A newer revision of each.
    import(file(2, "Review moved"));
    const QString date = QLocale().toString(day, vb::ShortDatePattern());
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 3)
                                        + "\r\n\r\nThese appointments were changed in " + qv::gstrAppTitle
                                        + " after an earlier import stored them, and the calendar file's newer version "
                                          "replaced or removed them; they were:\r\n\r\n\"Dentist: bring the X-rays\" "
                                        + date + " 09:00\r\n\"Walk in the park\" " + date + " 14:00");
    EXPECT_EQ(appointments(), QStringList({"2027-01-06 540-600 Dentist", "2027-01-06 660-720 Review moved",
                                           "2027-01-06 840-900 Walk"}));
    // Replaced, they are the import's own again.
    import(file(2, "Review moved"));
    EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 3));
}

// Another desktop, logged on as the same user, saves an imported appointment in View/Edit
// while the import of the same file runs, after the import read what was stored and before it
// wrote: on a server that save is stored, and the import leaves the row as the other desktop
// saved it and says so, whether the file gives the appointment again or no longer gives it; on
// the data file the import holds the file, and the other desktop waits and is told, its
// window kept. Never does the import put back what the file gives over the other desktop's
// save.
TEST_P(OutlookImport, AnEditSavedOnAnotherDesktopWhileTheImportRunsIsNeverOverwritten)
{
    const QDate day(2027, 1, 6);
    const QString dentist = event(uid("a"), "20270106T090000", "20270106T100000", "Dentist", alarm(15));
    const QString review = event(uid("b"), "20270106T110000", "20270106T120000", "Review");
    // Weekly, twice; then once: the second goes.
    const QString walk = event(uid("c"), "20270106T140000", "20270106T150000", "Walk", "RRULE:FREQ=WEEKLY;COUNT=2\n");
    const QString walkOnce = event(uid("c"), "20270106T140000", "20270106T150000", "Walk", "RRULE:FREQ=WEEKLY;COUNT=1\n");
    const QString meanwhile = "\r\n\r\n1 appointment that an earlier import stored was changed on another desktop "
                              "meanwhile and was left as it is.";
    const struct {
        const char* what;
        QString edited;   // the key of the appointment the other desktop edits
        QDate day;
        QString file;     // imported again meanwhile
        QString onServer;   // the import's closing box
        QString onFile;
        QString asImported;   // the appointment's text where the import replaced it
    } cases[] = {
        {"the file gives it again", key(uid("a"), "", 0), day, calendar({dentist, review, walk}),
         replacedBox("0 appointments", 3) + meanwhile, replacedBox("0 appointments", 4), "Dentist "},
        {"the file no longer gives it", key(uid("c"), "20270113T140000", 0), day.addDays(7), calendar({dentist, review, walkOnce}),
         replacedBox("0 appointments", 3) + meanwhile, removedBox("0 appointments", 3, 1, 0), QString()},
    };
    const auto forget = qScopeGuard([] { qv::diary::BetweenReadAndWrite() = nullptr; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        import(calendar({dentist, review, walk}));
        ASSERT_EQ(boxes->last().prompt, "Import successful!");
        vb::DayView& v = *showDiaryPage(c.day).ctAppt;
        qv::LoadAppointments(c.day);
        const QString edited = c.edited;
        const QString text = "Edited on desktop B: Łódź & Søn's";
        QStringList otherDesktopTold;
        bool otherDesktopSaved = false;
        qv::diary::BetweenReadAndWrite() = [&](const QString& place) {
            if (place != "import" || otherDesktopSaved)
                return;
            otherDesktopSaved = true;
            // The import holds the data file's lock until this returns: the other desktop's
            // wait for it could only end in its refusal, which it meets at once.
            const adodb::NoLockWaitHere refusedAtOnce;
            const qsizetype before = boxes->shown().size();
            modals->expect("frmSingleAppt", [&](QDialog& d) {
                auto* appt = qobject_cast<frmSingleAppt*>(&d);
                ASSERT_NE(appt, nullptr);
                appt->txtDetails->setPlainText(text);
                appt->cmdCreate->click();
                if (d.isVisible()) {
                    EXPECT_EQ(appt->txtDetails->toPlainText(), text);
                    d.reject();
                }
            });
            emit v.AppDblClick(v.FindItem(edited));
            for (qsizetype i = before; i < boxes->shown().size(); ++i)
                otherDesktopTold << boxes->shown()[i].title;
        };
        import(c.file);
        qv::diary::BetweenReadAndWrite() = nullptr;
        ASSERT_TRUE(otherDesktopSaved);
        EXPECT_EQ(boxes->last().prompt, onServer() ? c.onServer : c.onFile);
        const QStringList detail = column("SELECT Detail FROM Diary WHERE KeyId = ?", {edited});
        if (onServer()) {
            EXPECT_EQ(otherDesktopTold, QStringList());
            EXPECT_EQ(detail, QStringList{text});
            EXPECT_EQ(column("SELECT PrivateAppt FROM Diary WHERE KeyId = ?", {edited}),
                      QStringList{QString::number(qv::diary::WrittenSinceImport)});
        } else {
            EXPECT_EQ(otherDesktopTold, QStringList{"Data File Busy"});
            EXPECT_EQ(detail, c.asImported.isNull() ? QStringList() : QStringList{c.asImported});
        }
        // Nothing else of either desktop's is lost: every other appointment as the file gives it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Review '"), 1);
    }
}

// Desktop B, logged on as the same user, has an imported appointment open in View/Edit (opened
// by a double-click) and saves it while desktop A, a program of its own on the same data,
// imports the same file again and holds that row: B waits for A's lock, and its save is then
// stored with no conflict, because A leaves as they are the rows the file gives unchanged; A's
// closing box counts them as replaced. Desktop A is this test program, running this test with
// the file, the data and a folder for the two desktops' signs named in its environment.
TEST_P(OutlookImport, AnEditSavedWhileAnotherDesktopImportsTheSameFileAgainIsStored)
{
    const QString dentist = event(uid("a"), "20270106T090000", "20270106T100000", "Dentist", alarm(15));
    const QString review = event(uid("b"), "20270106T110000", "20270106T120000", "Review");
    if (qEnvironmentVariableIsSet("QV_DESKTOP_A_IMPORTS")) {
        // Desktop A, on B's data file or database, ten minutes later.
        const QString data = qEnvironmentVariable("QV_DESKTOP_A_DATA");
        if (onServer()) {
            qv::gstrDbName = data;
            qv::gstrConnection =
                qv::MySqlConnectionString(data, server->host + ":" + QString::number(server->port), AdminRole);
        } else {
            qv::gstrDataSource = data;
            qv::gstrConnection = qv::JetConnectionString(data);
        }
        vb::setFixedNow(QDateTime(Today, QTime(15, 10)));
        const QDir signs(qEnvironmentVariable("QV_DESKTOP_A_SIGNS"));
        // At the first row it holds (B's appointment), A tells B and goes on once B waits.
        bool held = false;
        qv::diary::BetweenReadAndWrite() = [&](const QString& place) {
            if (place != "import row held" || std::exchange(held, true))
                return;
            QFile(signs.filePath("holding")).open(QIODevice::WriteOnly);
            EXPECT_TRUE(eventually([&] { return QFile::exists(signs.filePath("waited")); })) << "B never waited";
        };
        const auto forget = qScopeGuard([] { qv::diary::BetweenReadAndWrite() = nullptr; });
        import(qEnvironmentVariable("QV_DESKTOP_A_IMPORTS"));
        EXPECT_TRUE(held);
        ASSERT_EQ(boxes->count(), 1);
        EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2));
        return;
    }
    const QString path = calendar({dentist, review});
    import(path);
    ASSERT_EQ(boxes->last().prompt, "Import successful!");
    const QDate day(2027, 1, 6);
    vb::DayView& v = *showDiaryPage(day).ctAppt;
    qv::LoadAppointments(day);
    const QString edited = key(uid("a"), "", 0);
    const QString text = "Edited on desktop B: Łódź & Søn's";

    const QString signs = tmp.filePath("signs");
    ASSERT_TRUE(QDir().mkpath(signs));
    QProcess desktopA;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QV_DESKTOP_A_IMPORTS", path);
    environment.insert("QV_DESKTOP_A_DATA", onServer() ? database : dataFile);
    environment.insert("QV_DESKTOP_A_SIGNS", signs);
    desktopA.setProcessEnvironment(environment);
    desktopA.setProcessChannelMode(QProcess::MergedChannels);
    endsWithTest(desktopA);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // B's wait for the lock lasts as long as A holds it; B's wait, once told, lets A go on.
    struct ToldWaiting : LockWaitWatch {
        QString sign;
        int calls = 0;
        void waitingForLock(std::chrono::milliseconds) override
        {
            ++calls;
            QFile(sign).open(QIODevice::WriteOnly);
        }
    };
    {
        const LockWaitFor asLongAsHeld(Fuse);
        ToldWaiting told;
        told.sign = QDir(signs).filePath("waited");
        MsgBoxScript toldB;
        ModalScript script;
        bool closed = false;
        script.expect("frmSingleAppt", [&](QDialog& d) {
            auto* appt = qobject_cast<frmSingleAppt*>(&d);
            ASSERT_NE(appt, nullptr);
            appt->txtDetails->setPlainText(text);
            desktopA.start(QCoreApplication::applicationFilePath(),
                           {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
            ASSERT_TRUE(eventually([&] {
                return QFile::exists(QDir(signs).filePath("holding")) || desktopA.state() == QProcess::NotRunning;
            }));
            appt->cmdCreate->click();
            // A save that never waited lets A go on too.
            QFile(told.sign).open(QIODevice::WriteOnly);
            closed = !d.isVisible();
            if (d.isVisible()) {
                EXPECT_EQ(appt->txtDetails->toPlainText(), text);
                d.reject();
            }
        });
        emit v.AppDblClick(v.FindItem(edited));
        EXPECT_EQ(script.shown(), QStringList{"frmSingleAppt"});
        EXPECT_GT(told.calls, 0) << "B's save never waited for A";
        EXPECT_EQ(titles(toldB.shown()), QStringList());
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(desktopA.waitForFinished(FuseMs));
    EXPECT_EQ(desktopA.exitCode(), 0) << desktopA.readAll().toStdString();
    EXPECT_EQ(column("SELECT Detail FROM Diary WHERE KeyId = ?", {edited}), QStringList{text});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Review '"), 1);
}

// An appointment an earlier version imported (which noted nothing in the row) and that the
// user then changed, on each road that writes one, is what the user made: the row notes it
// written since the import, and the same file imported again leaves it as the user made it and
// says so, as does a file that no longer gives it. Given to another user, it is found with that
// user, and the importing user gets no second copy.
TEST_P(OutlookImport, AnEarlierVersionsImportChangedOnAnyRoadStaysAsTheUserMadeIt)
{
    addUsers({"Bjørn"});
    // Daily at 17:00 from today (so that the Summary page lists it too), twice; the second file
    // no longer gives today's.
    const QString dentist = event(uid("a"), "20270105T170000", "20270105T180000", "Dentist", "RRULE:FREQ=DAILY;COUNT=2\n");
    const QString review = event(uid("b"), "20270105T200000", "20270105T210000", "Review");
    const QString both = calendar({dentist, review});
    const QString notToday = calendar({event(uid("a"), "20270105T170000", "20270105T180000", "Dentist",
                                             "RRULE:FREQ=DAILY;COUNT=2\nEXDATE:20270105T170000\n"),
                                       review});
    const QString dentistKey = key(uid("a"), "20270105T170000", 0);
    frmCompanies& w = frmCompanies::instance();
    vb::DayView& v = *w.ctAppt;
    // The day shown.
    const auto showDay = [&] {
        showDiaryPage(Today);
        v.ClearItems();
        qv::LoadAppointments(Today);
        v.ScrollToMinute(16 * 60);
        QApplication::processEvents();
    };
    // View/Edit of the appointment, opened by `open`: `change` fills it, then Save.
    const auto viewEdit = [&](std::function<void()> open, std::function<void(frmSingleAppt&)> change) {
        return [=] {
            ModalScript script;
            script.expect("frmSingleAppt", [&](QDialog& d) {
                auto* appt = qobject_cast<frmSingleAppt*>(&d);
                ASSERT_NE(appt, nullptr);
                change(*appt);
                appt->cmdCreate->click();
            });
            open();
            EXPECT_EQ(script.shown(), QStringList{"frmSingleAppt"});
        };
    };
    const auto byDoubleClick = [&] {
        showDay();
        emit v.AppDblClick(v.FindItem(dentistKey));
    };
    const auto fromSummary = [&] {
        w.tabPages->setCurrentPage(0);
        QApplication::processEvents();
        for (int r = 0; r < w.ctApptSum->RowCount(); ++r)
            if (w.ctApptSum->RowData(r) == dentistKey)
                w.ctApptSum->setSelectedRow(r);
        emit w.ctApptSum->DblClick();
    };
    const auto newDetails = [](frmSingleAppt& d) { d.txtDetails->setPlainText("Dentist: bring the X-rays"); };
    const auto toBjorn = [](frmSingleAppt& d) {
        for (int r = 0; r < d.lstUser->count(); ++r)
            if (d.lstUser->item(r)->text() == "Bjørn") {
                d.lstUser->setCurrentRow(r);
                d.lstUser->item(r)->setSelected(true);
            }
    };
    // The appointment dragged to the slot of `minute` in the column of `who`, from near its top.
    const auto dragTo = [&](const QString& who, int minute) {
        return [&, who, minute] {
            showDay();
            const int i = v.FindItem(dentistKey);
            ASSERT_GT(i, 0);
            int column = -1;
            for (int c = 0; c < v.ColumnCount(); ++c)
                if (v.ColumnCaption(c) == who)
                    column = c;
            ASSERT_GE(column, 0);
            const QPoint from(v.ItemRect(i).center().x(), v.ItemRect(i).top() + 6);
            const QPoint to = v.SlotRect(column, minute).center();
            QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(&v, from + QPoint(0, 12));
            QTest::mouseMove(&v, to);
            QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, to);
        };
    };
    const struct {
        const char* road;
        std::function<void()> take;   // its questions answered Yes
        QString row;                  // the appointment as the road leaves it: "who start-end detail"
    } roads[] = {
        {"View/Edit opened by a double-click in the day view", viewEdit(byDoubleClick, newDetails),
         "Anna 1020-1080 Dentist: bring the X-rays"},
        {"View/Edit opened from the Summary page's list", viewEdit(fromSummary, newDetails),
         "Anna 1020-1080 Dentist: bring the X-rays"},
        {"its text typed on in place",
         [&] {
             showDay();
             QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(dentistKey)).center());
             for (const QChar letter : QString("at 5")) {
                 QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                 QApplication::sendEvent(v.Editor() ? static_cast<QWidget*>(v.Editor()) : &v, &press);
             }
             ASSERT_NE(v.Editor(), nullptr);
             QTest::keyClick(v.Editor(), Qt::Key_Return);
             // Saved as the day is left (as the import begins).
             EXPECT_TRUE(qv::CheckSaveAppt());
         },
         "Anna 1020-1080 Dentist at 5"},
        {"dragged an hour later in the day view", dragTo("Anna", 18 * 60), "Anna 1080-1140 Dentist "},
        {"given to Bjørn in View/Edit", viewEdit(byDoubleClick, toBjorn), "Bjørn 1020-1080 Dentist "},
    };
    const QString kept = "\r\n\r\n1 appointment that an earlier import stored was changed since in " + qv::gstrAppTitle
        + " and was left as it is: the calendar file brings no newer version of it.";
    const auto dentistRow = [&] {
        return rows("SELECT Who, StartTime, EndTime, Detail FROM Diary WHERE KeyId = ?", "%1 %2-%3 %4", {dentistKey});
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        exec("DELETE FROM Diary");
        import(both);
        ASSERT_EQ(boxes->last().prompt, "Import successful!");
        // As an earlier version stored it.
        exec("UPDATE Diary SET PrivateAppt = NULL");
        {
            MsgBoxScript yes({vb::vbYes, vb::vbYes});
            r.take();
            for (const auto& box : yes.shown())
                EXPECT_NE(box.title, "Editing Conflict") << box.prompt.toStdString();
        }
        ASSERT_EQ(dentistRow(), QStringList{r.row});
        EXPECT_EQ(column("SELECT PrivateAppt FROM Diary WHERE KeyId = ?", {dentistKey}),
                  QStringList{QString::number(qv::diary::WrittenSinceImport)});
        for (const QString& file : {both, notToday}) {
            import(file);
            EXPECT_EQ(boxes->last().prompt, replacedBox("0 appointments", 2) + kept);
            EXPECT_EQ(dentistRow(), QStringList{r.row});
            EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 3);
        }
    }
}

// The closing words say what the import did: a file whose only appointment is cancelled
// imports nothing, and says so.
TEST_P(OutlookImport, AnImportThatStoresNothingSaysSo)
{
    import(calendar({event(uid("a"), "20270106T090000", "20270106T100000", "Off", "STATUS:CANCELLED\n")}));
    ASSERT_EQ(boxes->count(), 1);
    EXPECT_TRUE(boxes->last().prompt.startsWith("No appointment was imported.\r\n\r\nThese appointments of the calendar "
                                                "file are cancelled and were not imported:"))
        << boxes->last().prompt.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
}

// A file whose appointments come near the bound of what the program holds of a reading
// (lowered to 16 MB): 3,000 appointments with two thousand characters of notes each. The
// import holds what was read and little more (no second copy of each text, no day piece
// longer than its save): what it holds beyond an import of one of them stays within the
// bound and a quarter. Each import runs in a program of its own (this test program, running
// this test with the file named in its environment, which imports it and tells what it held),
// so that nothing an earlier test left in this one's heap is reused or counted.
TEST_P(OutlookImport, AFileNearTheMemoryBoundIsImportedHoldingLittleBesidesWhatWasRead)
{
    const qint64 bound = 16LL * 1024 * 1024;
    if (qEnvironmentVariableIsSet("QV_IMPORT_HELD_OF")) {
        vb::CalendarFile::Bounds lowered = vb::CalendarFile::DefaultBounds();
        lowered.Memory = bound;
        vb::CalendarFile::SetBounds(lowered);
        const auto restore = qScopeGuard([] { vb::CalendarFile::SetBounds(vb::CalendarFile::DefaultBounds()); });
        const qint64 mark = peakSinceMark(true);
        import(qEnvironmentVariable("QV_IMPORT_HELD_OF"));
        ASSERT_EQ(boxes->count(), 1);
        EXPECT_EQ(boxes->last().prompt, "Import successful!");
        std::printf("\nheld %lld\n", peakSinceMark() - mark);
        return;
    }
    const auto held = [&](const QStringList& events) {
        const QString path = calendar(events);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QV_IMPORT_HELD_OF", path);
        child.setProcessEnvironment(environment);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        EXPECT_TRUE(child.waitForFinished(-1));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        const QRegularExpressionMatch m = QRegularExpression("\nheld ([0-9]+)\n").match(out);
        EXPECT_TRUE(m.hasMatch()) << out.toStdString();
        return m.captured(1).toLongLong();
    };
    QStringList events;
    const QString notes = QString("Readings of the boiler house at Łódź & Søn's, ").repeated(50).left(2000);
    for (int i = 0; i < 3000; ++i) {
        const QString day = QDate(2027, 1, 6).addDays(i % 300).toString("yyyyMMdd");
        events << event(uid("n") + QString::number(i), day + QTime(7 + i / 300 % 12, 0).toString("'T'hhmmss"),
                        day + QTime(7 + i / 300 % 12, 30).toString("'T'hhmmss"), QString("Visit %1").arg(i),
                        QString("DESCRIPTION:%1 %2\n").arg(notes).arg(i));
    }
    const qint64 one = held(events.mid(0, 1));
    const qint64 near = held(events);
    std::printf("held %lld MB for 3,000, %lld MB for one\n", near >> 20, one >> 20);
    EXPECT_LT(near - one, bound + bound / 4);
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

// The import holds the program's thread while it writes (40,000 events take a minute): the
// busy line is on the window by then, not only once the import has ended.
TEST_P(OutlookImport, TheBusyLineIsOnTheWindowWhileTheImportWrites)
{
    // The texts the label was painted with, in order.
    struct PaintedTexts : QObject {
        QStringList texts;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                texts << static_cast<QLabel*>(watched)->text();
            return false;
        }
    } painted;
    QStringList paintedByTheWrite;
    bool written = false;
    const auto forget = qScopeGuard([] { qv::diary::BetweenReadAndWrite() = nullptr; });
    qv::diary::BetweenReadAndWrite() = [&](const QString& place) {
        if (place != "import" || written)
            return;
        written = true;
        paintedByTheWrite = painted.texts;
    };
    const QString path = calendar({event(uid("a"), "20270106T090000", "20270106T100000", "Zoë & Ångström", alarm(15))});
    frmCompanies::instance();
    MsgBoxScript boxes;
    ModalScript modals;
    DialogScript dialogs;
    dialogs.choose(path);
    modals.expect("frmOutlookImport", [&](QDialog& d) {
        auto* label = d.findChild<QLabel*>("lblImport");
        label->installEventFilter(&painted);
        d.findChild<QPushButton*>("cmdImport")->click();
    });
    frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger();
    ASSERT_TRUE(written);
    EXPECT_TRUE(paintedByTheWrite.contains("Importing from Outlook. Please wait...")) << paintedByTheWrite.join(" | ").toStdString();
    EXPECT_EQ(boxes.last().prompt, "Import successful!");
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
    EXPECT_EQ(boxes->last().prompt, "No appointment was imported.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutlookImport, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
