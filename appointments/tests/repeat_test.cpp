// The repeating dialog: the dates of series at every interval (the same under any date
// order of the region), the default stop dates, the all-day check that writes nothing,
// the reminders, the one series key and the refusals.
#include "apptenv.h"

#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLocale>

using namespace qvtest;

namespace {

// Drives the repeating dialog the way a user would and checks what reaches the Diary and Reminders
// tables. A test opens the diary, scripts the modal dialog before showing it, and reads the rows
// back once the dialog has returned. Most runs go through create(), which also reports whether the
// dialog accepted the entry. The fixture's Monday is 2 March 2026, and an untouched dialog makes a
// daily series for Anna from that day to the next, 09:00 to 10:00, so tests change only what they
// are about.
class RepeatAppt : public AppointmentEnv {
protected:
    void SetUp() override
    {
        AppointmentEnv::SetUp();
        // The refusal text compared below spells its date as "4 March 2026", so the format is
        // fixed here.
        qv::gstrDateFormat = "d MMMM yyyy";
    }
    // Makes a series through the dialog as a user does; false when the dialog stayed open.
    bool create(const std::function<void(frmRepeatAppt&)>& fill)
    {
        // The script must be in place before ShowRepeating, because the lambda runs while that
        // call is still showing the dialog. It hands its result back through closed.
        ModalScript dialogs;
        bool closed = false;
        expect<frmRepeatAppt>(dialogs, "frmRepeatAppt", [&](frmRepeatAppt& d) {
            fill(d);
            d.cmdCreate->click();
            // A dialog still visible after Create has refused the entry. Cancel then closes it, so
            // that ShowRepeating can return.
            closed = !d.isVisible();
            if (!closed)
                d.cmdCancel->click();
        });
        qv::ShowRepeating();
        return closed;
    }
    // There is no DISTINCT, so a day stored twice shows up as a repeated date and fails the
    // comparison.
    QStringList dates() const { return column("SELECT Date FROM Diary ORDER BY Date"); }
};
// What needs no second back end: the dates of the series.
class RepeatDates : public RepeatAppt {};

TEST_P(RepeatDates, EveryIntervalKeepsTheDayOfMonthWhereTheMonthHasItUnderAnyDateOrder)
{
    const struct {
        // Index into both optInterval and Intervals, which are not sorted by length: 8 is a day, 0
        // a week, 1 two weeks, 4 four weeks, 2 a month, 5 two months, 6 three, 7 six and 3 a year.
        int interval;
        QDate start;
        // The stop date is inclusive: the two-week series stores 30 March 2026, its own stop,
        // while the four-week one stopping on 29 March leaves out 30 March.
        QDate stop;
        // Month steps count from the start, not from the previous date: 31 January gives 29
        // February and then 31 March, where stepping on from February would give 29 March. A
        // yearly series from 29 February returns to the 29th in 2028, but not in 2100, which is no
        // leap year.
        QStringList dates;
    } cases[] = {
        {0, {2024, 7, 1}, {2024, 7, 26}, {"2024-07-01", "2024-07-08", "2024-07-15", "2024-07-22"}},
        {1, {2026, 3, 2}, {2026, 3, 30}, {"2026-03-02", "2026-03-16", "2026-03-30"}},
        {4, {2026, 2, 2}, {2026, 3, 29}, {"2026-02-02", "2026-03-02"}},
        {8, {2100, 2, 27}, {2100, 3, 1}, {"2100-02-27", "2100-02-28", "2100-03-01"}},
        {2, {2024, 1, 31}, {2024, 6, 30}, {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30"}},
        {2, {2025, 1, 31}, {2025, 2, 28}, {"2025-01-31", "2025-02-28"}},
        {2, {2025, 1, 29}, {2025, 4, 29}, {"2025-01-29", "2025-02-28", "2025-03-29", "2025-04-29"}},
        {5, {2024, 12, 31}, {2025, 12, 31},
         {"2024-12-31", "2025-02-28", "2025-04-30", "2025-06-30", "2025-08-31", "2025-10-31", "2025-12-31"}},
        {6, {2025, 11, 30}, {2026, 5, 30}, {"2025-11-30", "2026-02-28", "2026-05-30"}},
        {7, {2024, 8, 31}, {2025, 8, 31}, {"2024-08-31", "2025-02-28", "2025-08-31"}},
        {3, {2024, 2, 29}, {2028, 3, 1}, {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
        {3, {1996, 2, 29}, {2000, 2, 29}, {"1996-02-29", "1997-02-28", "1998-02-28", "1999-02-28", "2000-02-29"}},
        {3, {2096, 2, 29}, {2104, 2, 28},
         {"2096-02-29", "2097-02-28", "2098-02-28", "2099-02-28", "2100-02-28", "2101-02-28", "2102-02-28", "2103-02-28"}},
    };
    openDiary();
    for (const char* locale : {"en_US", "en_GB"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const auto& c : cases) {
            // dates() reads the whole table, so the rows of the previous case have to go first.
            exec("DELETE FROM Diary");
            EXPECT_TRUE(create([&](frmRepeatAppt& d) {
                d.dtpRepeatStart->setDate(c.start);
                // Clicking an interval recalculates the stop date from the start, so the start is
                // set before the click and the stop after it.
                d.optInterval[c.interval]->click();
                d.dtpRepeatEnd->setDate(c.stop);
            })) << locale;
            EXPECT_EQ(dates(), c.dates) << locale << " " << frmRepeatAppt::Intervals[c.interval].name << " from "
                                        << c.start.toString(Qt::ISODate).toStdString();
            const QStringList series = column("SELECT DISTINCT RepeatId FROM Diary");
            // An assertion rather than an expectation, since series[0] is read next.
            ASSERT_EQ(series.size(), 1);
            EXPECT_TRUE(series[0].startsWith("Anna"));
            EXPECT_TRUE(series[0].endsWith(frmRepeatAppt::Intervals[c.interval].code));
        }
    }
    // The default locale belongs to the whole process and would carry over into later tests.
    QLocale::setDefault(QLocale::system());
}

TEST_P(RepeatDates, TheStopDateFollowsTheIntervalAndThePickedStartButNotATypedOne)
{
    openDiary();
    ModalScript dialogs;
    expect<frmRepeatAppt>(dialogs, "frmRepeatAppt", [&](frmRepeatAppt& d) {
        EXPECT_EQ(d.windowTitle(), "Add Repeating Appointment");
        EXPECT_EQ(d.dtpRepeatStart->date(), Monday);
        EXPECT_TRUE(d.optInterval[8]->isChecked());
        EXPECT_EQ(d.dtpRepeatEnd->date(), Monday.addDays(1));
        EXPECT_EQ(d.cboStart->currentText(), "09:00");
        EXPECT_EQ(d.cboEnd->currentText(), "10:00");
        EXPECT_EQ(items(*d.cboStart).last(), "23:30");
        EXPECT_EQ(items(*d.cboEnd).last(), "24:00");
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Anna"});

        // setDate counts as typing, so the stop date moves only with the clicks below. Option 8 is
        // already checked, yet clicking it must still bring the stop to 1 February.
        d.dtpRepeatStart->setDate(QDate(2024, 1, 31));
        const struct {
            int option;
            QDate stop;
        } stops[] = {{8, {2024, 2, 1}},  {0, {2024, 2, 7}},  {1, {2024, 2, 14}}, {4, {2024, 2, 28}}, {2, {2024, 2, 29}},
                     {5, {2024, 3, 31}}, {6, {2024, 4, 30}}, {7, {2024, 7, 31}}, {3, {2025, 1, 31}}};
        // The yearly option has to stay last, because the checks after the loop start from its
        // stop date, 31 January 2025.
        for (const auto& s : stops) {
            d.optInterval[s.option]->click();
            EXPECT_EQ(d.dtpRepeatEnd->date(), s.stop) << s.option;
        }
        // Every Year chosen: a start typed leaves the stop date, one picked moves it.
        d.dtpRepeatStart->setDate(QDate(2024, 3, 15));
        EXPECT_EQ(d.dtpRepeatEnd->date(), QDate(2025, 1, 31));
        d.dtpRepeatStart->DropDown();
        // Emitting the calendar's signal stands for the user's pick, which setDate cannot imitate.
        emit d.dtpRepeatStart->calendarWidget()->clicked(QDate(2024, 5, 10));
        QApplication::processEvents();
        EXPECT_EQ(d.dtpRepeatStart->date(), QDate(2024, 5, 10));
        EXPECT_EQ(d.dtpRepeatEnd->date(), QDate(2025, 5, 10));
        d.cmdCancel->click();
    });
    qv::ShowRepeating();
    EXPECT_TRUE(keys().isEmpty());
}

TEST_P(RepeatAppt, AnAllDaySeriesMeetingAFullDayWritesNothingAndStaysOpen)
{
    // Bob's full day is the third of the five asked for. The count staying at 4, the seeded rows,
    // shows that the free days before it were not stored either.
    for (const char* key : {"B1", "B2"})
        addAppt(key, "Bob", Monday.addDays(2), 0, 1440, "Away", QString(), true);
    for (const char* key : {"C1", "C2"})
        addAppt(key, "Cy", Monday.addDays(1), 0, 1440, "Away", QString(), true);
    openDiary();
    MsgBoxScript boxes;
    EXPECT_FALSE(create([&](frmRepeatAppt& d) {
        chooseUsers(*d.lstUser, {"Bob"});
        d.chkAllDay->click();
        d.dtpRepeatEnd->setDate(Monday.addDays(4));
        d.txtDetails->setPlainText("Show");
    }));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Cannot Create Repeat Appointments");
    EXPECT_EQ(boxes.last().prompt, "You have already reached the limit of 2 all day appointments for\rBob on 4 March 2026.\r\r"
                                   "Either delete one of the all day appointments on that day or set\rthe stop date of the "
                                   "repeating appointments to occur before this date");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 4);
    EXPECT_EQ(qv::gstrRepeatIdBase, "");

    // Cy's full Tuesday does not stop Anna's series.
    EXPECT_TRUE(create([&](frmRepeatAppt& d) {
        d.chkAllDay->click();
        d.dtpRepeatEnd->setDate(Monday.addDays(4));
        d.txtDetails->setPlainText("Show");
    }));
    EXPECT_EQ(rows("Who = 'Anna'").size(), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Who = 'Anna' AND AllDay = 1 AND StartTime = 0 AND EndTime = 1440"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(RepeatAppt, RefusalsWriteNothingAndLeaveNoSeriesKeyBehind)
{
    openDiary();
    const struct {
        // Each case changes one thing from the defaults: a stop on the start day, a start after
        // 23:30, an end after 24:00, a time without its colon, and an end equal to the start.
        std::function<void(frmRepeatAppt&)> fill;
        const char* title;
    } cases[] = {
        {[](frmRepeatAppt& d) { d.dtpRepeatEnd->setDate(d.dtpRepeatStart->date()); }, "Repeat Appointment Cancelled"},
        {[](frmRepeatAppt& d) { setTimes(d.cboStart, d.cboEnd, "23:31", "24:00"); }, "Time Error"},
        {[](frmRepeatAppt& d) { setTimes(d.cboStart, d.cboEnd, "10:00", "24:30"); }, "Time Error"},
        {[](frmRepeatAppt& d) { setTimes(d.cboStart, d.cboEnd, "1000", "11:00"); }, "Incorrect Time Format"},
        {[](frmRepeatAppt& d) { setTimes(d.cboStart, d.cboEnd, "11:00", "11:00"); }, "Time Error"},
    };
    for (const auto& c : cases) {
        MsgBoxScript boxes;
        EXPECT_FALSE(create(c.fill)) << c.title;
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, c.title);
        EXPECT_EQ(qv::gstrRepeatIdBase, "");
    }
    EXPECT_TRUE(keys().isEmpty());
    // The next single appointment is in no series.
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [](frmSingleAppt& d) { d.cmdCreate->click(); });
    qv::ShowSingle();
    ASSERT_EQ(keys().size(), 1);
    EXPECT_EQ(diary(keys()[0], "RepeatId"), "");

    // A start at the last slot and an end at 24:00 are taken.
    exec("DELETE FROM Diary");
    EXPECT_TRUE(create([](frmRepeatAppt& d) { setTimes(d.cboStart, d.cboEnd, "23:30", "24:00"); }));
    // Times are stored as minutes from midnight: 23:30 is 23 * 60 + 30 = 1410 and 24:00 is 1440.
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-03-02 1410-1440 ", "Anna 2026-03-03 1410-1440 "}));
}

TEST_P(RepeatAppt, EveryRowOfATimedSeriesGetsItsReminderUnlessItFallsBeforeMidnight)
{
    openDiary();
    frmCompanies& w = frmCompanies::instance();
    const int row = w.ctContacts->AddRow("x;Ms Di Vine;");
    // The 42 leading the row data is the contact's number, which comes back at the front of each
    // stored key.
    w.ctContacts->setRowData(row, "42#@#@#");
    w.ctContacts->setSelectedRow(row);
    ModalScript dialogs;
    expect<frmRepeatAppt>(dialogs, "frmRepeatAppt", [&](frmRepeatAppt& d) {
        EXPECT_EQ(d.txtDetails->toPlainText(), "Ms Di Vine - ");
        chooseUsers(*d.lstUser, {"Cy"});
        d.optInterval[0]->click();
        // Weekly with both ends counted: 2, 9 and 16 March, hence three rows.
        d.dtpRepeatEnd->setDate(Monday.addDays(14));
        d.optWarn[3]->click();
        d.txtLocation->setText("Office");
        d.cmdCreate->click();
    });
    qv::RepeatingContactAppt();
    const QStringList stored = keys();
    ASSERT_EQ(stored.size(), 3);
    for (const QString& key : stored) {
        EXPECT_TRUE(key.startsWith("42ZZZCy")) << key.toStdString();
        // 09:00 is minute 540, and the chosen warning of 15 minutes puts the alarm at 525.
        EXPECT_EQ(alarm(key, "Time"), "525");
        EXPECT_EQ(alarm(key, "Who"), "Cy");
        EXPECT_EQ(alarm(key, "Date"), diary(key, "Date").left(10));
        EXPECT_EQ(diary(key, "Location"), "Office");
        EXPECT_EQ(stamp("Diary", key), nowText());
        EXPECT_EQ(stamp("Reminders", key), nowText());
    }
    EXPECT_EQ(qv::glngApptContactId, 0);

    exec("DELETE FROM Diary");
    exec("DELETE FROM Reminders");
    EXPECT_TRUE(create([](frmRepeatAppt& d) {
        // A start at minute 0 leaves no room for a warning on the same day, so both appointments
        // are stored without a reminder.
        setTimes(d.cboStart, d.cboEnd, "00:00", "00:30");
        d.optWarn[1]->click();
    }));
    EXPECT_EQ(keys().size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
}

TEST_P(RepeatAppt, AYearOfDaysIsOneSeriesOf365RowsUnderDistinctKeys)
{
    openDiary();
    // Both ends count, so adding 364 days gives 365 rows, the last on 1 March 2027.
    EXPECT_TRUE(create([](frmRepeatAppt& d) { d.dtpRepeatEnd->setDate(Monday.addDays(364)); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 365);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT KeyId) FROM Diary"), 365);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT RepeatId) FROM Diary"), 1);
    EXPECT_EQ(column("SELECT MAX(Date) FROM Diary").value(0).left(10), "2027-03-01");
    EXPECT_EQ(view().ItemCount(), 1);   // the diary date reloaded
}

// Tests written for RepeatAppt run once on each back end. RepeatDates derives from it but does not
// take over its tests, only the fixture.
INSTANTIATE_TEST_SUITE_P(Backends, RepeatAppt, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(DataFile, RepeatDates, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
