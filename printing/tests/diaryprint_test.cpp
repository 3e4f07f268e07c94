// The diary, week and planner print commands, printed to PDF.
#include "diary/tests/diaryenv.h"

#include "diary/diarypage.h"
#include "diary/moddiary.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/dayview.h"
#include "platform/daynumber.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/pagecontrol.h"
#include "platform/weekcalendar.h"
#include "testsupport/failingreads.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/pdftext.h"
#include "testsupport/printscript.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace qvtest;

namespace {

// Drives the diary's print commands through the menu and reads the resulting PDFs back as text. A
// test sets the length of the view and the display option, fills the database or the control, then
// runs the menu choice; the script held by the fixture collects the jobs, and lastJob() gives the
// newest one in a form that can be compared. The view settings are globals read by the command, so
// they must be set before it runs. One test also goes by the position of words on the page.
class DiaryPrint : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be asked for here before the window is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The subtitles and headings expected below, such as "6 March 2006", are written in this
        // format.
        qv::gstrDateFormat = "d MMMM yyyy";
        frmCompanies& w = frmCompanies::instance();
        w.mvwDiary->setSelectedDate(Monday);
        w.tabPages->setCurrentPage(7);
    }
    // Blanks and tabs are squeezed first, line ends being left alone; then a run of empty lines
    // becomes one line end. So the expected texts need not know the PDF's spacing. With no job yet
    // the result is empty, and last() is not called on an empty list.
    QString lastJob() const
    {
        return printer.jobs().isEmpty() ? QString()
                                        : pdfText(printer.jobs().last())
                                              .replace(QRegularExpression("[ \t]+"), " ")
                                              .replace(QRegularExpression("\n\\s*\n"), "\n");
    }
    PrintScript printer;
};

// Display option 1 gives the subtitle "All Users", options 0 and 2 the user's name. The week runs
// from first to first + 6, 6 to 12 March, so the 13th must not appear.
TEST_P(DiaryPrint, TheWeekPrintsSevenDaysUnderItsSubtitle)
{
    frmCompanies& w = frmCompanies::instance();
    const long first = vb::DayNumber(QDate(2006, 3, 6));
    const struct {
        int display;
        const char* subtitle;
    } rows[] = {
        {1, "All Users Beginning 6 March 2006"},
        {0, "Anna Beginning 6 March 2006"},
        {2, "Anna Beginning 6 March 2006"},
    };
    for (const auto& r : rows) {
        qv::gintDiaryViewDays = 7;
        qv::gintDisplayOptions = r.display;
        w.ctWeek->setWeekStartDate(first);
        // The entry goes straight into the week control, not the database: the printout has to
        // come from what the control holds. first + 2 is Wednesday the 8th.
        w.ctWeek->setDayText(first + 2, "10:00 Board meeting");
        qv::RunMenuChoice("miAppointmentsPeriod", 1);
        EXPECT_EQ(w.ctWeek->PrintSubtitle, r.subtitle);
        EXPECT_EQ(w.ctWeek->PrintStartDate, first);
        EXPECT_EQ(w.ctWeek->PrintEndDate, first + 6);
        const QString text = lastJob();
        EXPECT_TRUE(text.startsWith(QString("Week Appointments Page 1\n") + r.subtitle)) << text.toStdString();
        EXPECT_TRUE(text.contains("Monday 6 March 2006"));
        EXPECT_TRUE(text.contains("Wednesday 8 March 2006\n10:00 Board meeting"));
        EXPECT_TRUE(text.contains("Sunday 12 March 2006"));
        EXPECT_FALSE(text.contains("13 March"));
    }
}

TEST_P(DiaryPrint, TheDayPrintsItsHoursWidenedByItsAppointments)
{
    frmCompanies& w = frmCompanies::instance();
    qv::gintDiaryViewDays = 0;
    qv::gintDisplayOptions = 0;
    addAppt("A1", "Anna", Monday, 600, 660, "Dentist");
    qv::ChangePrintCaption();
    qv::RunMenuChoice("miAppointmentsPeriod", 1);
    // The appointment, minutes 600 to 660, lies inside 540 to 1080, so the printed range stays
    // 09:00 to 18:00. 18:00 is the end of the last half-hour slot, which begins at 17:30, and has
    // no line of its own.
    EXPECT_EQ(w.ctAppt->PrintFirstMinute, 540);
    EXPECT_EQ(w.ctAppt->PrintLastMinute, 1080);
    EXPECT_EQ(w.ctAppt->PrintSlotCode, w.ctAppt->SlotLength());
    QString text = lastJob();
    EXPECT_TRUE(text.startsWith("Quorvia Page 1\nAppointments for 2 March 2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("10:00 10:00-11:00 Dentist"));
    EXPECT_TRUE(text.contains("09:00"));
    EXPECT_TRUE(text.contains("17:30"));
    EXPECT_FALSE(text.contains("18:00"));
    EXPECT_FALSE(text.contains("08:30"));

    // Added by another user since the view was filled: read again before printing.
    addAppt("A2", "Anna", Monday, 450, 1200, "Conference");
    qv::RunMenuChoice("miAppointmentsPeriod", 1);
    // 450 to 1200 is 07:30 to 20:00, so the range grows at both ends and its last line is 19:30.
    EXPECT_EQ(w.ctAppt->PrintFirstMinute, 450);
    EXPECT_EQ(w.ctAppt->PrintLastMinute, 1200);
    text = lastJob();
    EXPECT_TRUE(text.contains("07:30 07:30-20:00 Conference"));
    EXPECT_TRUE(text.contains("19:30"));
    EXPECT_FALSE(text.contains("07:00"));
    EXPECT_EQ(printer.jobs().size(), 2);
}

// The day cannot be read again for its printout: "Data File Not Read", once, and the view as
// it stood is not printed as the day.
TEST_P(DiaryPrint, ADayThatCannotBeReadAgainIsNotPrinted)
{
    qv::gintDiaryViewDays = 0;
    qv::gintDisplayOptions = 0;
    addAppt("A1", "Anna", Monday, 600, 660, "Dentist");
    qv::ChangePrintCaption();
    FailingReads reads;
    adodb::releaseIdleConnections();
    // Declared after reads, so it runs before reads is destroyed: connections opened during the
    // failure are let go while it is still in place.
    const auto closeFirst = qScopeGuard([] { adodb::releaseIdleConnections(); });
    MsgBoxScript boxes;
    // Armed just before the command, so the reads that prepared the view are not the ones to fail.
    reads.failNext(1);
    qv::RunMenuChoice("miAppointmentsPeriod", 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Data File Not Read");
    EXPECT_TRUE(printer.jobs().isEmpty());
}

TEST_P(DiaryPrint, FiveDaysPrintEachDayUnderItsHeadingInItsSlot)
{
    // The headings are looked for by their English names, "Mon" to "Fri"; the system's locale is
    // put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    frmCompanies& w = frmCompanies::instance();
    qv::gintDisplayOptions = 0;
    addAppt("D1", "Anna", Monday, 600, 660, "Dentist");
    addAppt("D2", "Anna", Monday.addDays(2), 840, 900, "Boardroom");
    addAppt("D3", "Anna", Monday.addDays(4), 0, 1440, "Holiday", QString(), true);
    addAppt("D4", "Anna", Monday.addDays(5), 600, 660, "Weekend");   // past the five days
    w.tool("ADiary", "miB5Day").action()->trigger();
    ASSERT_EQ(qv::gintDiaryViewDays, 5);
    qv::RunMenuChoice("miAppointmentsPeriod", 1);
    ASSERT_EQ(printer.jobs().size(), 1);
    const QString text = lastJob();
    EXPECT_TRUE(text.startsWith("Quorvia Page 1\nAppointments for 2 March 2026 to 6 March 2026"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Mon 2 Tue 3 Wed 4 Thu 5 Fri 6"))) << text.toStdString();
    EXPECT_FALSE(text.contains("Weekend"));

    // Where each word stands: an item lies under its day's heading, on its slot's line.
    const QList<PdfWord> words = pdfWords(printer.jobs()[0]);
    // Gives the first word that matches exactly, so "10:00" finds the slot's line and not the item
    // "10:00-11:00". A missing word is reported and an empty one returned, which lets the
    // remaining checks run.
    auto find = [&](const QString& word) {
        for (const PdfWord& x : words)
            if (x.text == word)
                return x;
        ADD_FAILURE() << "no " << word.toStdString() << " in:\n" << text.toStdString();
        return PdfWord{};
    };
    QList<double> columnLeft;
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri"})
        columnLeft << find(day).xMin;
    // A sixth edge far to the right closes Friday's column, so dayOf() can compare c with c + 1
    // for the five days.
    columnLeft << 1e9;
    // An item belongs to the column whose heading starts at or before it, with 4 units of slack to
    // the left; -1 means left of Monday.
    auto dayOf = [&](const PdfWord& x) {
        for (int c = 0; c < 5; ++c)
            if (x.xMin >= columnLeft[c] - 4 && x.xMin < columnLeft[c + 1] - 4)
                return c;
        return -1;
    };
    const struct {
        const char* item;
        int day;
        const char* row;
    } rows[] = {
        {"10:00-11:00", 0, "10:00"},
        {"14:00-15:00", 2, "14:00"},
        {"Holiday", 4, "All"},
    };
    for (const auto& r : rows) {
        const PdfWord item = find(r.item);
        EXPECT_EQ(dayOf(item), r.day) << r.item;
        EXPECT_NEAR(item.yMin, find(r.row).yMin, 2.0) << r.item;
    }
    QLocale::setDefault(QLocale::system());
}

TEST_P(DiaryPrint, ThePlannerPrintsUnderTheUserChosen)
{
    frmCompanies& w = frmCompanies::instance();
    w.lstUser->clear();
    w.lstUser->addItems({"All Users", "Anna"});
    w.lstUser->setCurrentRow(0);
    // The planner's heading is the entry selected in the user list, here row 0.
    qv::RunMenuChoice("miPlanner", 1);
    EXPECT_EQ(w.ctPlan->PrintHeading, "All Users");
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_TRUE(lastJob().startsWith("All Users Page 1"));
    EXPECT_EQ(pdfPageCount(printer.jobs()[0]), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryPrint, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
