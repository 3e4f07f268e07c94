// The single appointment dialog: its time lists, the checks of typed times, new
// appointments (also for a contact), changes of a day-view item and of a stored row, the
// reminder leads and the change of the rest of a series.
#include "apptenv.h"

#include "appointments/apptcontrols.h"
#include "platform/gridlist.h"
#include "testsupport/accessiblenames.h"

using namespace qvtest;

namespace {

// Each test of this class runs twice, on the data file and on MySQL, as the instantiation at the
// end lists them. The expected rows, stamps and alarms therefore have to read the same from both.
class SingleAppt : public AppointmentEnv {};
// What needs no second back end: the time lists and the checks of typed times.
class SingleTimes : public AppointmentEnv {};

// Sets each slot length on the open day view and fills a bare combo box, with no dialog involved.
// The day view has to be open first because the slot length is set on it, not passed to FillTimes.
TEST_P(SingleTimes, TimeListsFollowTheSlotLengthAndListAnOffGridTimeOnceInItsPlace)
{
    openDiary();
    const struct {
        const char* interval;
        // Passed on to FillTimes: with 1 the list stops at the last slot of the day, with 0 it
        // also gets 24:00.
        int count;
        // Minutes since midnight, so 560 is 09:20 and 605 is 10:05.
        int select;
        // Slots in a day, plus one for 24:00 when it is listed, plus one for an off-grid time. For
        // 10 minutes that is 144 + 1 = 145; for 15 minutes with 605 it is 96 + 1 + 1 = 98; for 60
        // minutes with 1439 it is 24 + 1 + 1 = 26.
        int size;
        const char* last;
        const char* inserted;   // the off-grid time and the entry before it
        const char* before;
    } cases[] = {
        {"10", 0, 0, 145, "24:00", nullptr, nullptr},
        {"15", 1, 560, 97, "23:45", "09:20", "09:15"},
        {"15", 0, 605, 98, "24:00", "10:05", "10:00"},
        {"30", 1, 0, 48, "23:30", nullptr, nullptr},
        {"30", 0, 600, 49, "24:00", nullptr, nullptr},   // on the grid: listed once
        {"60", 0, 1439, 26, "24:00", "23:59", "23:00"},
    };
    for (const auto& c : cases) {
        int code = 0;
        int last = 0;
        // An assertion rather than an expectation, because the code it yields is used as the slot
        // length on the next line.
        ASSERT_TRUE(qv::SlotsForInterval(c.interval, code, last));
        view().setSlotLength(code);
        QComboBox list;
        // A copy, since the cases are const and FillTimes writes to this argument.
        int select = c.select;
        qv::appt::FillTimes(list, c.count, select);
        QStringList got = items(list);
        EXPECT_EQ(got.size(), c.size) << c.interval << " " << c.select;
        EXPECT_EQ(got.first(), "00:00");
        EXPECT_EQ(got.last(), c.last) << c.interval;
        if (c.inserted) {
            EXPECT_EQ(got.indexOf(c.inserted), got.indexOf(c.before) + 1) << c.inserted;
            // After inserting an off-grid time FillTimes hands back 0 in place of the minutes it
            // was given. For times on the grid the value left behind is not checked.
            EXPECT_EQ(select, 0);
        }
        // removeDuplicates changes the list and returns how many entries it dropped, so it has to
        // come after the checks of order and size.
        EXPECT_EQ(got.removeDuplicates(), 0);
    }
}

// Types each pair of times into a new appointment and presses Create. A refused pair must show
// exactly one box, leave the dialog open and store nothing; an accepted pair shows none, closes
// the dialog and stores one row.
TEST_P(SingleTimes, TypedTimesAreCheckedInOrderWithTheirTexts)
{
    openDiary();   // 30-minute slots: the last start is 23:30
    const struct {
        const char* start;
        const char* end;
        const char* box;     // the first box's title, or nullptr
        const char* prompt;  // its text, when it is a time error
        bool saved;
    } cases[] = {
        {"23:30", "24:00", nullptr, nullptr, true},
        {"23:31", "24:00", "Time Error", "You cannot have an appointment start time greater than 23:30!", false},
        {"09:00", "24:01", "Time Error", "You cannot have an appointment end time greater than 24:00!", false},
        {"0900", "10:00", "Incorrect Time Format", nullptr, false},
        {"10:00", "10:00", "Time Error", "The start time must occur before the end time!", false},
        {"11:00", "10:00", "Time Error", "The start time must occur before the end time!", false},
        {"xx:15", "10:00", "Incorrect Time Format", nullptr, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty diary, so the key count below is 0 or 1 for this case
        // alone.
        exec("DELETE FROM Diary");
        ModalScript dialogs;
        bool open = false;
        MsgBoxScript boxes;
        // The handler is only queued here. It runs while ShowSingle has the dialog open, so it
        // must be registered before that call, and what it captures must outlive it.
        expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
            setTimes(d.cboStart, d.cboEnd, c.start, c.end);
            d.txtDetails->setPlainText("Call");
            d.cmdCreate->click();
            // A dialog still visible after Create has refused the input. It must then be
            // cancelled, or the modal call would not return and the test would hang.
            open = d.isVisible();
            if (open)
                d.cmdCancel->click();
        });
        qv::ShowSingle();
        EXPECT_EQ(open, !c.saved) << c.start << "-" << c.end;
        EXPECT_EQ(keys().size(), c.saved ? 1 : 0) << c.start << "-" << c.end;
        if (!c.box) {
            EXPECT_EQ(boxes.count(), 0) << c.start;
            continue;
        }
        // Exactly one box: a refused pair reports its first fault and goes no further. For the two
        // format errors only the title is compared, as their prompt is left null in the table.
        ASSERT_EQ(boxes.count(), 1) << c.start << "-" << c.end;
        EXPECT_EQ(boxes.last().title, c.box);
        if (c.prompt)
            EXPECT_EQ(boxes.last().prompt, c.prompt);
    }
}

// Checks what the dialog proposes, then changes date, times, lead and user and follows them into
// the diary row and its alarm. A second appointment, shortly after midnight, shows when no alarm
// is written.
TEST_P(SingleAppt, ANewAppointmentStartsFromTheDiaryDateAndIsStoredForTheChosenUser)
{
    openDiary();
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(d.windowTitle(), "Create Single Appointment");
        EXPECT_EQ(d.dtpRepeatStart->date(), Monday);
        EXPECT_EQ(d.cboStart->currentText(), "09:00");
        EXPECT_EQ(d.cboEnd->currentText(), "10:00");
        EXPECT_EQ(d.lblStart->text(), "");
        EXPECT_EQ(d.txtDetails->toPlainText(), "");
        EXPECT_TRUE(d.optWarn[0]->isChecked());
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Anna"});
        d.dtpRepeatStart->setDate(Monday.addDays(1));
        // 09:10 is off the 30-minute grid, so this also shows that a typed start is stored as
        // typed: 9 × 60 + 10 = 550.
        setTimes(d.cboStart, d.cboEnd, "09:10", "10:00");
        // The apostrophe must reach the row unchanged on both back ends.
        d.txtDetails->setPlainText("Dentist with O'Hara");
        d.txtLocation->setText("High St");
        d.optWarn[3]->click();
        chooseUsers(*d.lstUser, {"Bob"});
        d.cmdCreate->click();
    });
    qv::ShowSingle();
    const QStringList stored = keys();
    ASSERT_EQ(stored.size(), 1);
    const QString key = stored[0];
    // The key begins with the name of the user chosen in the list, Bob, not with Anna, who was
    // selected when the dialog opened.
    EXPECT_TRUE(key.startsWith("Bob")) << key.toStdString();
    EXPECT_EQ(rows(), QStringList{"Bob 2026-03-03 550-600 Dentist with O'Hara"});
    EXPECT_EQ(diary(key, "Location"), "High St");
    EXPECT_EQ(diary(key, "RepeatId"), "");
    // Empty text on every back end, never Null.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE RepeatId = ''"), 1);
    EXPECT_EQ(stamp("Diary", key), nowText());
    // Option 3 is a lead of 15 minutes, and the alarm holds the moment it is due, not the lead:
    // 550 - 15 = 535.
    EXPECT_EQ(alarm(key, "Time"), "535");
    EXPECT_EQ(alarm(key, "Who"), "Bob");
    EXPECT_EQ(stamp("Reminders", key), nowText());

    // A lead longer than the time since midnight leaves no alarm.
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        setTimes(d.cboStart, d.cboEnd, "00:30", "01:00");
        // Option 5 is a lead of 60 minutes. From a start at 00:30 the alarm would fall at 30 - 60
        // = -30, before the day begins.
        d.optWarn[5]->click();
        d.cmdCreate->click();
    });
    qv::ShowSingle();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 2);
    // The one alarm left is Bob's from the first appointment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
}

// Goes from no selection through a cancelled and a saved contact appointment to an ordinary one.
// The contact is held in globals while the dialog is open, so both ways of closing it must clear
// them, or the next appointment would be tied to the wrong contact.
TEST_P(SingleAppt, AContactEntryPrefixesTheKeyAndStartsTheDetailsUntilItsDialogCloses)
{
    frmCompanies& w = frmCompanies::instance();
    openDiary();
    w.ctContacts->ClearRows();
    MsgBoxScript boxes;
    // No dialog is queued for this call: without a selected contact it ends with the message.
    qv::SingleContactAppt();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You have not selected a contact");
    EXPECT_EQ(boxes.last().title, "Nothing Selected");

    const int row = w.ctContacts->AddRow("x;Mr Lou O'Loose;Sales");
    // The part of the row data before the first separator, 17, is what comes back at the front of
    // the appointment's key below.
    w.ctContacts->setRowData(row, "17#@#@#lou@example.com");
    w.ctContacts->setSelectedRow(row);
    ModalScript dialogs;
    // Cancelled: nothing written, nothing kept for the next appointment.
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(d.txtDetails->toPlainText(), "Mr Lou O'Loose - ");
        d.cmdCancel->click();
    });
    qv::SingleContactAppt();
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_EQ(qv::glngApptContactId, 0);
    EXPECT_EQ(qv::gstrApptContactText, "");

    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        d.txtDetails->setPlainText(d.txtDetails->toPlainText() + "renewal");
        d.cmdCreate->click();
    });
    qv::SingleContactAppt();
    QStringList stored = keys();
    ASSERT_EQ(stored.size(), 1);
    // The contact's number, then ZZZ, then the usual key that begins with the user's name. An
    // appointment without a contact has no ZZZ in its key, which is checked at the end.
    EXPECT_TRUE(stored[0].startsWith("17ZZZAnna")) << stored[0].toStdString();
    EXPECT_EQ(diary(stored[0], "Detail"), "Mr Lou O'Loose - renewal");

    // The next appointment made another way has neither.
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(d.txtDetails->toPlainText(), "");
        d.txtDetails->setPlainText("Own");
        d.cmdCreate->click();
    });
    qv::ShowSingle();
    stored = keys("Detail = 'Own'");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0].contains("ZZZ"));
    // Still only the message from the first call; none of the later dialogs raised one.
    EXPECT_EQ(boxes.count(), 1);
}

// Opens an item by double click, moves it to another day and time without its alarm, and checks
// that the same key still holds the row.
TEST_P(SingleAppt, ADayViewItemOpensWithItsTimesAndLeadAndSavesInPlace)
{
    addAppt("K1", "Anna", Monday, 560, 605, "Review", QString(), false, "Room 1");
    // 545 is 15 minutes before the start at 560, so the dialog must open with option 3 checked.
    addAlarm("K1", 545, Monday, "Anna");
    // The diary is opened after the row is added, so that its first load already contains the
    // item.
    vb::DayView& v = openDiary();
    const int i = v.FindItem("K1");
    // FindItem gives 0 for a key that is not in the view, so an item found has an index above 0.
    // The check at the end of the test relies on the same rule.
    ASSERT_GT(i, 0);
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(d.windowTitle(), "View/Edit Appointment");
        EXPECT_EQ(d.cboStart->currentText(), "09:20");
        EXPECT_EQ(d.cboEnd->currentText(), "10:05");
        const QStringList starts = items(*d.cboStart);
        // With 30-minute slots 09:20 is not in the regular list and has to sit right after 09:00,
        // before 09:30.
        EXPECT_EQ(starts.indexOf("09:20"), starts.indexOf("09:00") + 1);
        EXPECT_EQ(d.txtLocation->text(), "Room 1");
        EXPECT_EQ(d.txtDetails->toPlainText(), "Review");
        EXPECT_TRUE(d.optWarn[3]->isChecked());
        d.dtpRepeatStart->setDate(Monday.addDays(2));
        setTimes(d.cboStart, d.cboEnd, "14:00", "15:00");
        // Option 0 means no reminder, so saving has to delete the stored alarm, not merely leave
        // it unchanged.
        d.optWarn[0]->click();
        d.cmdCreate->click();
    });
    MsgBoxScript boxes;
    emit v.AppDblClick(i);
    // The row belongs to no series, so saving must not ask about other occurrences.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(rows(), QStringList{"Anna 2026-03-04 840-900 Review"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 0);
    EXPECT_EQ(stamp("Diary", "K1"), nowText());
    EXPECT_EQ(v.FindItem("K1"), 0);   // reloaded for Monday
}

// Opens a row by its key, independent of what the day view has selected, and saves it untouched.
// The second half asks for a key that is not stored.
TEST_P(SingleAppt, AStoredRowOpensByKeyClampedAndKeepsItsOwnUser)
{
    // Both times lie outside the day. They open as 00:00 and 24:00, and since the dialog saves
    // what it shows, the row afterwards reads 0-1440 in place of -30 to 1500.
    addAppt("K2", "Bob", Monday, -30, 1500, "Night shift");
    addAppt("A1", "Anna", Monday, 600, 660, "Mine");
    vb::DayView& v = openDiary();
    // With Anna's item selected, a dialog that took its user from the selection would show Anna
    // and move the row to her on saving.
    v.setSelectedItem(v.FindItem("A1"));   // an item in Anna's column is selected
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        EXPECT_EQ(d.cboStart->currentText(), "00:00");
        EXPECT_EQ(d.cboEnd->currentText(), "24:00");
        EXPECT_EQ(selectedUsers(*d.lstUser), QStringList{"Bob"});
        EXPECT_EQ(d.lblStart->text(), "");
        d.cmdCreate->click();
    });
    MsgBoxScript boxes;
    qv::ShowAppointmentByKey("K2", false);
    EXPECT_EQ(boxes.count(), 0);   // no series: no question
    EXPECT_EQ(rows("KeyId = 'K2'"), QStringList{"Bob 2026-03-02 0-1440 Night shift"});
    EXPECT_EQ(stamp("Diary", "K2"), nowText());

    // Gone meanwhile: no dialog, a message and the lists refreshed.
    qv::ShowAppointmentByKey("Gone1", false);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "That appointment has been deleted by someone else");
    EXPECT_EQ(boxes.last().title, "No Appointment");
    EXPECT_EQ(boxes.last().buttons, vb::vbInformation);
}

// Stores the alarm for each lead, opens the appointment, notes the checked option and saves
// without touching anything.
TEST_P(SingleAppt, TheStoredLeadSelectsItsOptionAndAnyOtherLeadOpensAsNone)
{
    addAppt("K1", "Anna", Monday, 600, 660, "Review");
    openDiary();
    // The lead is the start minus the alarm time: with the start at 600, a lead of 5 is stored as
    // 595. Leads of 20 and 0 have an alarm but no option of their own, so they open like a row
    // without an alarm.
    const struct {
        int lead;   // -1: no alarm
        int option;
    } cases[] = {{5, 1}, {10, 2}, {15, 3}, {30, 4}, {60, 5}, {20, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // Saving leaves an alarm behind for the leads that have an option, so it is removed before
        // the next case.
        exec("DELETE FROM Reminders");
        if (c.lead >= 0)
            addAlarm("K1", 600 - c.lead, Monday, "Anna");
        ModalScript dialogs;
        // Stays -1 if the dialog never ran or no option was checked, which matches none of the
        // expected values.
        int checked = -1;
        expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
            for (int o = 0; o < 6; ++o)
                if (d.optWarn[o]->isChecked())
                    checked = o;
            d.cmdCreate->click();
        });
        qv::ShowAppointmentByKey("K1", false);
        EXPECT_EQ(checked, c.option) << "lead " << c.lead;
        // Saving keeps a lead it knows, and removes any other.
        EXPECT_EQ(alarm("K1", "Time"), c.option ? QString::number(600 - c.lead) : QString()) << "lead " << c.lead;
    }
}

// A daily series Monday to Sunday at 10:00; the Thursday occurrence moved two days either
// way, the question answered Yes or No.
TEST_P(SingleAppt, TheSeriesQuestionMovesTheOpenedOccurrenceAndThoseAfterIt)
{
    // The rest of the series must be chosen by the old date of the opened occurrence, 03-05. Moved
    // forward, a choice by the new date 03-07 would miss D4 on 03-06; moved back to 03-03, it
    // would drag D1 and D2 along. Each later row moves by the same number of days and does not
    // take over the new date.
    const struct {
        int shift;
        int answer;
        QStringList dates;   // of D0 to D6 afterwards
    } cases[] = {
        {2, vb::vbYes, {"03-02", "03-03", "03-04", "03-07", "03-08", "03-09", "03-10"}},
        {-2, vb::vbYes, {"03-02", "03-03", "03-04", "03-03", "03-04", "03-05", "03-06"}},
        {2, vb::vbNo, {"03-02", "03-03", "03-04", "03-07", "03-06", "03-07", "03-08"}},
    };
    openDiary();
    for (const auto& c : cases) {
        // The rows are written afresh because the case before has moved them.
        exec("DELETE FROM Diary");
        for (int d = 0; d < 7; ++d)
            addAppt(QString("D%1").arg(d), "Anna", Monday.addDays(d), 600, 660, "Stand-up", "Anna5-d");
        ModalScript dialogs;
        expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
            EXPECT_EQ(d.lblStart->text(), "and repeats every day");
            d.dtpRepeatStart->setDate(Monday.addDays(3 + c.shift));
            setTimes(d.cboStart, d.cboEnd, "10:30", "11:00");
            d.cmdCreate->click();
        });
        // The answer is scripted before the dialog opens, since the question comes up while Create
        // is being handled.
        MsgBoxScript boxes({c.answer});
        qv::ShowAppointmentByKey("D3", false);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Confirm Change");
        EXPECT_EQ(boxes.last().prompt, "This repeats every day. Click Yes to change all\rthese repeating appointments from "
                                       "this day onwards.\rAny earlier appintments will not be affected.\rClick No to "
                                       "change just this appointment.");
        QStringList dates;
        for (int d = 0; d < 7; ++d) {
            const QString key = QString("D%1").arg(d);
            // Takes month and day out of the stored date: 2026-03-07 gives 03-07.
            dates << diary(key, "Date").mid(5, 5);
            // D3 changes whatever the answer; D4 to D6 only with Yes. The new start is 10:30, or
            // 630. The stamp must be renewed on just the changed rows, so an untouched row keeps
            // its old one.
            const bool changed = d == 3 || (c.answer == vb::vbYes && d > 3);
            EXPECT_EQ(diary(key, "StartTime"), changed ? "630" : "600") << key.toStdString();
            EXPECT_EQ(stamp("Diary", key) == nowText(), changed) << key.toStdString();
        }
        EXPECT_EQ(dates, c.dates) << c.shift << " " << c.answer;
    }
}

// Three weekly occurrences, on 02-23, 03-02 and 03-09. Opening the middle one and answering Yes
// must carry text, times, user and lead to the last one too and leave the first as it was.
TEST_P(SingleAppt, YesOnADayViewOccurrenceRewritesItAndTheRestInOneBatchWithTheirAlarms)
{
    for (int d = 0; d < 3; ++d)
        addAppt(QString("W%1").arg(d), "Anna", Monday.addDays(7 * (d - 1)), 600, 660, "Team", "Anna7-1");
    vb::DayView& v = openDiary();   // W1 is Monday's
    ModalScript dialogs;
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        setTimes(d.cboStart, d.cboEnd, "09:00", "09:30");
        d.txtDetails->setPlainText("Team review");
        // Option 2 is a lead of 10 minutes, so with the new start at 540 both alarms must be
        // stored at 530.
        d.optWarn[2]->click();
        chooseUsers(*d.lstUser, {"Cy"});
        d.cmdCreate->click();
    });
    MsgBoxScript boxes({vb::vbYes});
    emit v.AppDblClick(v.FindItem("W1"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith("This repeats every week. Click Yes to change all\r"));
    EXPECT_EQ(rows(), (QStringList{"Anna 2026-02-23 600-660 Team", "Cy 2026-03-02 540-570 Team review",
                                   "Cy 2026-03-09 540-570 Team review"}));
    // None of the rows had an alarm before. The rewritten ones each get their own, under their own
    // key, and W0 gets none.
    EXPECT_EQ(column("SELECT KeyId FROM Reminders ORDER BY KeyId"), (QStringList{"W1", "W2"}));
    for (const char* key : {"W1", "W2"}) {
        EXPECT_EQ(alarm(key, "Time"), "530");
        EXPECT_EQ(alarm(key, "Who"), "Cy");
    }
}

// Each appointment dialog, walked as assistive tools walk it: the time lists are announced
// by their labels rather than by the time they show, the user list by its label.
TEST_P(SingleTimes, AssistiveToolsNameTheTimeListsAndTheUserListByTheirLabels)
{
    openDiary();
    ModalScript dialogs;
    // Two checks for each dialog: no control may be reported as misnamed, and the listed controls
    // must be spoken with the given label. The names are read from the live dialog, so this has to
    // run inside its handler, before Cancel.
    const auto check = [](QDialog& d, const QMap<QString, QString>& expected) {
        EXPECT_EQ(misnamedControls(d), QStringList()) << d.objectName().toStdString();
        const QMap<QString, QString> names = accessibleNames(d);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(spokenLabel(names.value(it.key())), it.value()) << d.objectName().toStdString() << " " << it.key().toStdString();
    };
    expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
        check(d, {{"cboStart", "Starting at"}, {"cboEnd", "Ending at"}, {"lstUser", "Allocate appointment to user"}});
        d.cmdCancel->click();
    });
    qv::ShowSingle();
    expect<frmRepeatAppt>(dialogs, "frmRepeatAppt", [&](frmRepeatAppt& d) {
        check(d, {{"cboStart", "Starting at"}, {"cboEnd", "Ending at"}});
        d.cmdCancel->click();
    });
    qv::ShowRepeating();
    expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
        check(d, {{"cboStart", "Starting at"}, {"lstUser", "Select who you want at the meeting"}});
        d.cmdCancel->click();
    });
    qv::ShowMeeting();
    expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
        check(d, {{"lstUser", "Allocate appointment to user"}});
        d.cmdCancel->click();
    });
    qv::ShowAllDay();
}

// The dialog tests run on both back ends; the time tests run on the data file alone. A new test of
// what is stored belongs in the first class if it is to be covered on the server as well.
INSTANTIATE_TEST_SUITE_P(Backends, SingleAppt, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(DataFile, SingleTimes, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
