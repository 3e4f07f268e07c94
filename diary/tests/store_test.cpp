// The diary store: times, keys, series words, the all-day limit, a meeting participant's
// row, deleting appointments and series, the loader and the save of day-view items.
#include "diaryenv.h"

#include "diary/diarystore.h"
#include "diary/isformloaded.h"
#include "platform/vberror.h"

#include <QFile>
#include <QThread>

using namespace qvtest;

namespace {

// Both directions run over tables of text and minutes since midnight. The tests need no diary page
// or data file, so this is a plain TEST without the diary fixture.
TEST(DiaryTimes, TextToMinutesAndBack)
{
    // A time of day as every time box reads it, and the diary's own hours and minutes past it.
    const struct {
        // Hours times 60 plus minutes: "25:00" gives 25 * 60 = 1500, so hours past the day's end
        // are taken. "7:5" is five minutes past seven (425), not ten to eight. Seconds pass when
        // they are zero.
        const char* text;
        int minutes;
    } toInt[] = {{"09:45", 585},    {"13:00", 780},      {"0:00", 0},      {"24:00", 1440},   {"25:00", 1500},
                 {"7:5", 425},      {"9:30pm", 1290},    {"12:00 am", 0},  {" 9:30 PM ", 1290}, {"14:30:00", 870},
                 {"9 : 30", 570},   {"7 :5", 425},       {"9 :30 pm", 1290}};
    // One script serves both loops, so its count runs on: it must still be 0 after the accepted
    // texts and then grow by one for each refused one.
    MsgBoxScript boxes;
    for (const auto& t : toInt)
        EXPECT_EQ(qv::TimeToInteger(t.text), t.minutes) << t.text;
    EXPECT_EQ(boxes.count(), 0);

    // A text that is no time is refused, never read as a time the user did not type.
    const char* const refused[] = {"0945", ":30", "ab:10", "600:00", "25:99", "9::5", "1:3:", "14::3", "9:60", "14:30:15"};
    // The answer -1 marks a refusal and cannot be mistaken for midnight, which is 0. "600:00"
    // shows that hours have an upper limit although "25:00" passes, and "14:30:15" that seconds
    // other than zero are refused rather than dropped.
    for (const char* bad : refused) {
        EXPECT_EQ(qv::TimeToInteger(bad), -1) << bad;
        EXPECT_EQ(boxes.last().title, "Incorrect Time Format") << bad;
        EXPECT_EQ(boxes.last().prompt, "The wrong time format has been used.  The time should be in 24 hour format\r\n"
                                       "and use the : symbol to separate hours and minutes, such as 09:45 or 13:00");
    }
    // Ten refused texts, ten boxes: each refusal speaks once. The cast keeps the comparison
    // between two signed numbers.
    EXPECT_EQ(boxes.count(), int(std::size(refused)));

    // The way back neither wraps nor bounds its input: 6000 / 60 = 100 gives three digits of
    // hours, and -30 gives hour 0 with -30 minutes left over.
    const struct {
        int minutes;
        const char* text;
    } fromInt[] = {{0, "00:00"}, {545, "09:05"}, {1439, "23:59"}, {1440, "24:00"}, {6000, "100:00"}, {-30, "00:-30"}};
    for (const auto& t : fromInt)
        EXPECT_EQ(qv::TimeFromInteger(t.minutes), t.text) << t.minutes;
}

TEST(DiaryKeys, FormAndSeriesWords)
{
    // A name longer than the key has room for: 30 of its 40 letters are kept, and the generated
    // hexadecimal number follows. As N is no hexadecimal digit, the key cannot match 31 letters by
    // chance.
    const QString longName = QString(40, QLatin1Char('N'));
    const QString key = qv::GenerateTaskId(longName);
    EXPECT_TRUE(key.startsWith(longName.left(30)));
    EXPECT_FALSE(key.startsWith(longName.left(31)));
    // The highest number, 10000000, is 989680 in hexadecimal, six digits, so 30 + 6 = 36 is the
    // longest key.
    EXPECT_LE(key.size(), 36);
    // With no name the key is the number alone, so its form and range can be read directly.
    const QString bare = qv::GenerateTaskId(QString());
    bool ok = false;
    const qint64 n = bare.toLongLong(&ok, 16);
    EXPECT_TRUE(ok && n >= 1 && n <= 10000000) << bare.toStdString();
    // Checked apart from the parsing, because toLongLong reads small hexadecimal letters as well.
    EXPECT_EQ(bare, bare.toUpper());

    // Keys made one after another within one tick of the clock all differ.
    QSet<QString> made;
    // A set drops repeats, so it reaches 2000 only if no key was drawn twice.
    for (int i = 0; i < 2000; ++i)
        made.insert(qv::GenerateTaskId("Anna"));
    EXPECT_EQ(made.size(), 2000);

    // The letter or digit after the dash chooses the words, and its case counts: "-d" is every day
    // while "-D" has no words. An unknown mark or an empty key gives empty text, not an error.
    const struct {
        const char* key;
        const char* words;
    } words[] = {{"Ann1-d", "repeats every day"},          {"Ann1-1", "repeats every week"},
                 {"Ann1-2", "repeats every two weeks"},    {"Ann1-4", "repeats every four weeks"},
                 {"Ann1-m", "repeats every month"},        {"Ann1-b", "repeats every two months"},
                 {"Ann1-3", "repeats every three months"}, {"Ann1-6", "repeats every six months"},
                 {"Ann1-y", "repeats every year"},         {"Ann1-u", "is a meeting with other users"},
                 {"Ann1-D", ""},                           {"", ""},
                 {"Ann1-x", ""}};
    for (const auto& w : words)
        EXPECT_EQ(qv::DescribeRepeat(w.key), w.words) << w.key;
}

// Adds nothing to the environment; a fixture name of its own lets these tests be given their own
// list of back ends below.
class DiaryStore : public DiaryEnv {};

// The limit is two for one user on one day: the first row leaves a place free, the second takes
// it. Another user, or the next day, is not affected.
TEST_P(DiaryStore, AllDayLimitCountsTheUsersStoredAllDayRows)
{
    addUsers({"Bob"});
    // An all-day row covers minutes 0 to 1440, but it is the last argument that marks it as
    // all-day.
    addAppt("A1", "Anna", Monday, 0, 1440, "Leave", "", true);
    EXPECT_TRUE(qv::AllDaySlotFree(Monday, "Anna"));
    addAppt("A2", "Anna", Monday, 0, 1440, "Course", "", true);
    EXPECT_FALSE(qv::AllDaySlotFree(Monday, "Anna"));
    EXPECT_TRUE(qv::AllDaySlotFree(Monday, "Bob"));
    EXPECT_TRUE(qv::AllDaySlotFree(Monday.addDays(1), "Anna"));
}

// The last argument of SaveAppointmentRecord is the alarm's minute. Anna's row passes 0 and must
// get no alarm; Bob's passes 465 (07:45), a quarter of an hour before the start at 480.
TEST_P(DiaryStore, AParticipantsRowIsCutStampedAndGetsItsAlarmOnlyForAMinute)
{
    addUsers({"Bob"});
    MsgBoxScript boxes;
    adodb::Connection cn = connect();
    inASave([&] {
        qv::SaveAppointmentRecord(cn, "AnnaM1", "Anna", "Anna9-u", 480, 1200, QString(300, 'x'), "Room 1", Monday, 0);
        qv::SaveAppointmentRecord(cn, "BobM1", "Bob", "Anna9-u", 480, 1200, "Plan", "", Monday, 465);
    });
    EXPECT_EQ(boxes.count(), 0);
    // 300 letters went in and 250 are stored: a long text is cut without a box and does not make
    // the save fail.
    EXPECT_EQ(diary("AnnaM1", "Detail"), QString(250, 'x'));
    EXPECT_EQ(diary("AnnaM1", "RepeatId"), "Anna9-u");
    EXPECT_EQ(stamp("Diary", "AnnaM1"), nowText());
    // The day range is shared state that the view uses, so it has to take in the rows' 480 to
    // 1200.
    EXPECT_EQ(qv::gintDayStart, 480);
    EXPECT_EQ(qv::gintDayEnd, 1200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders WHERE KeyId = 'AnnaM1'"), 0);
    EXPECT_EQ(alarm("BobM1", "Time"), "465");
    EXPECT_EQ(alarm("BobM1", "Who"), "Bob");
    EXPECT_EQ(stamp("Reminders", "BobM1"), nowText());

    // A key already stored is drawn anew: both appointments stay whole.
    inASave([&] { qv::SaveAppointmentRecord(cn, "AnnaM1", "Anna", "", 600, 660, "Second", "", Monday, 0); });
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(diary("AnnaM1", "Detail"), QString(250, 'x'));
    // The new key is not known to the test, so the second row is looked up by its text and by the
    // user's name at the start of its key.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Second' AND KeyId LIKE 'Anna%'"), 1);
}

// Deletes from the middle of a weekly series of five, W0 to W4, then single rows, and compares the
// diary, the alarms and the journal after each step.
TEST_P(DiaryStore, ASeriesDeletionTakesThisAndLaterRowsWithTheirAlarmsInOneJournalledStep)
{
    // With this extension, deletions are also recorded in OfflineDel. The second half of the test
    // changes it to show that the journal then stays as it was.
    qv::gstrDataExt = ".ofl";
    for (int week = 0; week < 5; ++week) {
        const QString key = QString("W%1").arg(week);
        addAppt(key, "Anna", Monday.addDays(7 * week), 540, 600, "Team", "Anna77-1");
        addAlarm(key, 525, Monday.addDays(7 * week), "Anna");
    }
    // Stands on the same day and at the same time as W3 but in another series, so it survives only
    // if rows are chosen by their series key and not by their date.
    addAppt("Other", "Anna", Monday.addDays(21), 540, 600, "Other", "Anna78-1");
    MsgBoxScript boxes;
    // Deleted as the day view shows it.
    showDay(Monday.addDays(14));
    // True asks for the series from this row on. W2 is two weeks in, so W2, W3 and W4 go while the
    // earlier W0 and W1 stay.
    qv::DeleteAppointment("W2", true);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(keys(), (QStringList{"Other", "W0", "W1"}));
    EXPECT_EQ(column("SELECT KeyId FROM Reminders ORDER BY KeyId"), (QStringList{"W0", "W1"}));
    // TABLE is a reserved word in SQL, so the column of that name has to be quoted in the way of
    // the back end in use.
    EXPECT_EQ(column("SELECT RecordId FROM OfflineDel WHERE " + qv::CurrentDialect().quoteIdent("Table") + " = 'Diary' ORDER BY RecordId"),
              (QStringList{"W2", "W3", "W4"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel WHERE " + qv::CurrentDialect().quoteIdent("Table") + " = 'Reminders'"), 3);

    // One row, on the back end: nothing journalled; a key that is gone is no error.
    qv::gstrDataExt = ".dat";
    showDay(Monday);
    // False takes this row alone: W1 has the same series key and a later date, and must remain.
    qv::DeleteAppointment("W0", false);
    qv::DeleteAppointment("Gone", false);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(keys(), (QStringList{"Other", "W1"}));
    EXPECT_EQ(column("SELECT KeyId FROM Reminders"), (QStringList{"W1"}));
    // Still the six entries of the series deletion, three rows and three alarms; the two single
    // deletions added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel"), 6);
}

// Each row stands for one case of the loader: a wide timed row, an all-day one with a place, times
// out of range, a series with an alarm, a meeting, a user who no longer exists, and another day.
TEST_P(DiaryStore, TheLoaderFillsColumnsItemsMarksAndTheTimeRange)
{
    addUsers({"Bob", "Carla"});
    setUser("DisplayOptions", "1");
    addAppt("A1", "Bob", Monday, 450, 1140, "Early and late");
    addAppt("A2", "Anna", Monday, 0, 1440, "Leave", "", true, "Home");
    addAppt("A3", "Carla", Monday, -15, 1500, "Out of range");
    addAppt("A4", "Anna", Monday, 600, 660, "Weekly", "Anna5-1");
    addAppt("A5", "Bob", Monday, 700, 760, "Meeting", "Anna6-u");
    addAppt("A6", "Gone", Monday, 800, 860, "Removed user");
    addAppt("A7", "Anna", Monday.addDays(1), 600, 660, "Tomorrow");
    addAlarm("A4", 585, Monday, "Anna");
    MsgBoxScript boxes;
    showDay(Monday);
    EXPECT_EQ(boxes.count(), 0);
    vb::DayView& v = view();
    EXPECT_EQ(v.ColumnCaption(1), "Anna");
    EXPECT_EQ(v.ColumnCaption(2), "Bob");
    EXPECT_EQ(v.ColumnCaption(3), "Carla");
    EXPECT_EQ(v.HeaderHeight(), 18);
    // Every row of the day but the removed user's, which has no column to be shown in.
    ASSERT_EQ(v.ItemCount(), 5);
    // Items are numbered from 1, so 0 from FindItem means that the key is not in the view.
    EXPECT_EQ(v.FindItem("A6"), 0);
    EXPECT_EQ(v.FindItem("A7"), 0);
    const int bob = v.FindItem("A1"), leave = v.FindItem("A2"), carla = v.FindItem("A3"), weekly = v.FindItem("A4"),
              meeting = v.FindItem("A5");
    EXPECT_EQ(v.ItemColumn(bob), 2);
    EXPECT_EQ(v.ItemColumn(carla), 3);
    EXPECT_EQ(v.ItemDate(bob), vb::DayNumber(Monday));
    EXPECT_TRUE(v.ItemAllDay(leave));
    EXPECT_TRUE(v.ItemLocationMark(leave));
    EXPECT_EQ(v.ItemLocation(leave), "Home");
    // The picture follows the end of the series key: "-1" gives 1, "-u" gives 9, and a row without
    // a series gives 0.
    EXPECT_EQ(v.ItemPicture(weekly), 1);
    EXPECT_EQ(v.ItemPicture(meeting), 9);
    EXPECT_EQ(v.ItemPicture(bob), 0);
    EXPECT_TRUE(v.ItemReminderMark(weekly));
    EXPECT_FALSE(v.ItemReminderMark(bob));
    EXPECT_EQ(v.ItemSeriesKey(weekly), "Anna5-1");
    // Out-of-range times are shown and stored corrected.
    EXPECT_EQ(v.ItemStart(carla), 0);
    EXPECT_EQ(v.ItemEnd(carla), 1440);
    // The stored row is read back too, since a correction made in the view alone would come up
    // again at the next load.
    EXPECT_EQ(diary("A3", "StartTime"), "0");
    EXPECT_EQ(diary("A3", "EndTime"), "1440");
    // A correction made while loading is no edit: the row keeps the stamp it was written with.
    EXPECT_EQ(stamp("Diary", "A3"), QDateTime(Monday, QTime(8, 0)).toString("yyyy-MM-dd HH:mm:ss"));
    // The all-day row leaves the range; the timed rows widen it.
    EXPECT_EQ(qv::gintDayStart, 0);
    // Both ends come from A3 once it is corrected to 0 and 1440; A1 alone would have given 450 to
    // 1140.
    EXPECT_EQ(qv::gintDayEnd, 1440);
    EXPECT_EQ(qv::FindColumnNumber("Bob"), 2);
    // An unknown user gets the number after the last column, 3 + 1 = 4, while a column number past
    // the end gives Anna.
    EXPECT_EQ(qv::FindColumnNumber("Zed"), 4);
    EXPECT_EQ(qv::ExtractUser(3), "Carla");
    EXPECT_EQ(qv::ExtractUser(9), "Anna");
}

// The view choice is changed in the settings file itself, past the program's own functions, so the
// next load has to notice it from the file.
TEST_P(DiaryStore, AViewChoiceWrittenByAnotherProgramTakesEffectAtTheNextLoad)
{
    addUsers({"Bob"});
    addAppt("A1", "Anna", Monday, 540, 600);
    addAppt("B1", "Bob", Monday, 540, 600);
    showDay(Monday);
    EXPECT_EQ(view().ItemCount(), 1);
    // Loaded again once the settings file is no longer new.
    QThread::msleep(150);
    showDay(Monday);
    EXPECT_EQ(view().ItemCount(), 1);

    // Another copy of the program changes the choice in the file as it stands: same file, same size.
    QFile file(qv::SettingsFilePath(qv::HKEY_CURRENT_USER));
    // ReadWrite opens the file without emptying it, so the text can be read and then written over
    // in place.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    // Without this check a changed spelling in the file would make the replacement do nothing, and
    // the failure would show up only later, as a wrong item count.
    ASSERT_TRUE(text.contains("DisplayOptions=0"));
    text.replace("DisplayOptions=0", "DisplayOptions=1");
    // Reading left the position at the end; without going back, the new text would be added after
    // the old one.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(text), text.size());
    // Closing writes out what is still buffered, which has to happen before the day is loaded
    // again.
    file.close();
    showDay(Monday);
    EXPECT_EQ(qv::gintDisplayOptions, 1);
    EXPECT_EQ(view().ItemCount(), 2);
}

// One set of rows is loaded under the three display choices in turn: current user, all users,
// selected users. The choices share the view and the globals, so each part first resets what the
// one before it left behind.
TEST_P(DiaryStore, TheUserChoicesPickTheRowsAndTheColumns)
{
    addUsers({"Bob", "Carla", "Dan", "Eve", "Alexandra Montgomery"});
    addAppt("A1", "Anna", Monday, 540, 600);
    addAppt("B1", "Bob", Monday, 540, 600);
    addAppt("D1", "Dan", Monday, 540, 600);
    // The current user only: one column, named after the user, whose name length does not count.
    qv::gstrCurrentUser = "Alexandra Montgomery";
    addAppt("X1", "Alexandra Montgomery", Monday, 450, 1140);
    showDay(Monday);
    EXPECT_EQ(view().ItemCount(), 1);
    EXPECT_EQ(view().ColumnCaption(1), "Alexandra Montgomery");
    EXPECT_EQ(view().ColumnCaption(2), "");
    EXPECT_EQ(view().HeaderHeight(), 18);
    EXPECT_EQ(qv::gintDayStart, 450);
    EXPECT_EQ(qv::gintDayEnd, 1140);

    // All users: the current user's column is the first shown.
    qv::gstrCurrentUser = "Carla";
    setUser("DisplayOptions", "1");
    // The remembered user column and the scroll position are cleared, so that the values checked
    // below must come from this load.
    qv::gintUserColumn = 0;
    view().setFirstColumn(0);
    showDay(Monday);
    // With every user shown the long name counts, and the header grows from 18 to 30.
    EXPECT_EQ(view().HeaderHeight(), 30);
    EXPECT_EQ(view().ColumnCaption(4), "Carla");
    // FirstColumn counts from 0 and the column numbers from 1: Carla's column 4 is first shown at
    // 3.
    EXPECT_EQ(view().FirstColumn(), 3);
    EXPECT_EQ(qv::gintUserColumn, 4);
    EXPECT_EQ(view().ItemCount(), 4);

    // Selected users: the rows of the names in "UserList", in its columns.
    qv::gstrCurrentUser = "Anna";
    setUser("DisplayOptions", "2");
    setUser("UserList", "Anna;Dan");
    // The selection is made in the window's list as well as in the stored "UserList", so the two
    // agree when the day is loaded.
    QListWidget* list = frmCompanies::instance().lstSelectedUsers;
    list->clear();
    for (const char* name : {"Anna", "Bob", "Dan"})
        list->addItem(name);
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    view().setFirstColumn(0);
    showDay(Monday);
    EXPECT_EQ(view().ColumnCaption(1), "Anna");
    EXPECT_EQ(view().ColumnCaption(2), "Dan");
    EXPECT_EQ(view().ColumnCaption(3), "");
    ASSERT_EQ(view().ItemCount(), 2);
    // Dan is third in the list but second among the selected, and columns are numbered by the
    // selected names only.
    EXPECT_EQ(view().ItemColumn(view().FindItem("D1")), 2);
    EXPECT_TRUE(frmCompanies::instance().optUsers[2]->isChecked());
}

// Eight days in a row get an appointment, D0 to D7, and the view must hold D0 to D5: one day more
// than the five it is set to.
TEST_P(DiaryStore, TheFiveDayViewReadsSixDays)
{
    // Only D5 ends at 1200, the others at 660. The end of the day range checked below therefore
    // shows that the sixth day's row was counted as well.
    for (int d = 0; d < 8; ++d)
        addAppt(QString("D%1").arg(d), "Anna", Monday.addDays(d), 600, d == 5 ? 1200 : 660);
    // The global and the view's own two settings describe the same layout, so they are changed
    // together before the load.
    qv::gintDiaryViewDays = 5;
    view().setMultiDay(true);
    view().setDayCount(5);
    showDay(Monday);
    EXPECT_EQ(view().ItemCount(), 6);
    EXPECT_NE(view().FindItem("D5"), 0);
    EXPECT_EQ(view().FindItem("D6"), 0);
    EXPECT_EQ(qv::gintDayEnd, 1200);
    EXPECT_EQ(view().ColumnDate(3), vb::DayNumber(Monday.addDays(2)));
}

// ---- Saving the day view's items ------------------------------------------------------------

class DiarySave : public DiaryEnv {
protected:
    // Puts an item into the view only; nothing is stored until one of the save functions is called
    // with its number.
    int item(int start, int end, const QString& text, int column = 1)
    {
        const int i = view().AddItem(start, end, vb::DayNumber(Monday), text);
        view().setItemColumn(i, column);
        return i;
    }
    // Saves an item as a dialog would, with the user named by the caller. The key is read from the
    // view again afterwards, because a new item may get its key during the save. If the save
    // throws, the error reaches the test and lastNew keeps its former value.
    QString save(int i, bool isNew, const QString& who = "Anna", int reminder = 0)
    {
        bool blnNew = isNew;
        inASave([&] { qv::SaveAppointment(view().ItemKey(i), i, blnNew, who, reminder); });
        lastNew = blnNew;
        return view().ItemKey(i);
    }
    bool lastNew = false;
};

TEST_P(DiarySave, NewItemsGetAGeneratedKeyTheContactPrefixAndTheSeriesKey)
{
    addUsers({"Bob"});
    showDay(Monday);
    MsgBoxScript boxes;
    const QString key = save(item(540, 600, "Dentist"), true);
    ASSERT_TRUE(key.startsWith("Anna"));
    // The four letters of "Anna" and at most six hexadecimal digits.
    EXPECT_LE(key.size(), 4 + 6);
    EXPECT_EQ(diary(key, "Detail"), "Dentist");
    EXPECT_EQ(diary(key, "Who"), "Anna");
    EXPECT_EQ(diary(key, "RepeatId"), "");
    EXPECT_EQ(stamp("Diary", key), nowText());

    // While a contact is set, its number and "ZZZ" come before the user's name in a new key. It is
    // global state, so it is set back to 0 before the next item is saved.
    qv::glngApptContactId = 1234;
    const QString contact = save(item(600, 630, "Call round"), true);
    EXPECT_TRUE(contact.startsWith("1234ZZZAnna")) << contact.toStdString();
    EXPECT_EQ(diary(contact, "Detail"), "Call round");
    qv::glngApptContactId = 0;

    qv::gstrRepeatIdBase = "Anna1F";
    qv::gstrRepeatIdSuffix = "-1";
    const int weekly = item(700, 760, "Weekly");
    const QString series = save(weekly, true);
    EXPECT_EQ(diary(series, "RepeatId"), "Anna1F-1");
    // With the global base emptied, the second save can keep "Anna1F-1" only if the series key is
    // taken from the item or its row.
    qv::gstrRepeatIdBase.clear();
    view().setItemText(weekly, "Weekly, moved");
    save(weekly, false);
    EXPECT_EQ(diary(series, "RepeatId"), "Anna1F-1");
    EXPECT_EQ(diary(series, "Detail"), "Weekly, moved");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(DiarySave, TimesAndTextAreBoundedAndTheColumnsUserOwnsTheRow)
{
    addUsers({"Bob"});
    setUser("DisplayOptions", "1");
    showDay(Monday);
    // An item changed in place in Bob's column is Bob's.
    const int i = item(-10, 1500, QString(251, 'y'), 2);
    // Unlike the save helper, this passes no user: SaveItemInPlace has to find the owner from the
    // item's column.
    const auto inPlace = [&](int index) {
        bool blnNew = true;
        inASave([&] { qv::diary::SaveItemInPlace(view().ItemKey(index), index, blnNew); });
        return view().ItemKey(index);
    };
    const QString key = inPlace(i);
    EXPECT_EQ(diary(key, "StartTime"), "0");
    EXPECT_EQ(diary(key, "EndTime"), "1440");
    EXPECT_EQ(diary(key, "Detail"), QString(250, 'y'));
    EXPECT_EQ(diary(key, "Who"), "Bob");
    EXPECT_EQ(qv::gintDayStart, -10);

    // While an appointment dialog is open too; the dialog's own item is the dialog's user's,
    // wherever it stands.
    QWidget dialog;
    dialog.setObjectName("frmSingleAppt");
    // Lives until the end of the test, so both saves below run while the dialog counts as open.
    const qv::FormInstance instance("frmSingleAppt");   // as the dialog itself holds
    dialog.show();
    EXPECT_EQ(diary(inPlace(item(600, 660, "Typed in place", 2)), "Who"), "Bob");
    // Placed in Bob's column 2 but saved for Anna: the user passed by the caller wins over the
    // column.
    const QString fromDialog = save(item(540, 600, "From the dialog", 2), true, "Anna");
    EXPECT_EQ(diary(fromDialog, "Who"), "Anna");
}

// An outside key is kept; a row stored under it already refuses a second new row as a
// duplicate, and is updated by its writer as the stored row it is.
TEST_P(DiarySave, OutsideKeysAreKeptAndAStoredOneIsUpdatedAsStored)
{
    showDay(Monday);
    // 38 letters and two braces make 40 characters, longer than any key the diary generates, so a
    // key cut to that length would show.
    const QString outside = QString("{%1}").arg(QString(38, 'E'));
    const int i = view().AddItemWithKey(540, 600, vb::DayNumber(Monday), "Imported", outside);
    EXPECT_EQ(save(i, true), outside);
    EXPECT_TRUE(lastNew);
    EXPECT_EQ(diary(outside, "Detail"), "Imported");
    view().setItemText(i, "Imported again");
    // The failure is the expected result. Should the save return normally, ADD_FAILURE records it,
    // as the catch block would then never run.
    try {
        save(i, true);
        ADD_FAILURE() << "a second row was taken under the key";
    } catch (const vb::VbError& e) {
        EXPECT_TRUE(qv::diary::IsDuplicate(e)) << e.description().toStdString();
    }
    EXPECT_EQ(diary(outside, "Detail"), "Imported");
    // The same item and key, now saved as stored: the row is updated, and there is still just one.
    save(i, false);
    EXPECT_EQ(keys(), QStringList{outside});
    EXPECT_EQ(diary(outside, "Detail"), "Imported again");
}

TEST_P(DiarySave, AlarmsAreAddedForNewAndUpdatedForStoredAppointments)
{
    addUsers({"Bob"});
    showDay(Monday);
    const int i = item(600, 660, "With alarm");
    // The alarm is at 540, an hour before the start at 600, and is added together with the new
    // row.
    const QString key = save(i, true, "Anna", 540);
    EXPECT_EQ(alarm(key, "Time"), "540");
    EXPECT_EQ(alarm(key, "Who"), "Anna");
    EXPECT_EQ(QDate::fromString(alarm(key, "Date").left(10), Qt::ISODate), Monday);

    // Only the item's date is changed here; the save has to carry it over to the alarm, along with
    // the new user and minute.
    view().setItemDate(i, vb::DayNumber(Monday.addDays(2)));
    save(i, false, "Bob", 585);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
    EXPECT_EQ(alarm(key, "Time"), "585");
    EXPECT_EQ(alarm(key, "Who"), "Bob");
    EXPECT_EQ(QDate::fromString(alarm(key, "Date").left(10), Qt::ISODate), Monday.addDays(2));

    // No minute: the alarm stays as it is.
    save(i, false, "Anna", 0);
    EXPECT_EQ(alarm(key, "Time"), "585");
}

// The same changed item is offered twice, first with the flag off and then with it on. Only the
// flag decides whether it is written, and a save that succeeds clears it.
TEST_P(DiarySave, CheckSaveApptSavesOnlyAPendingChange)
{
    addAppt("K1", "Anna", Monday, 540, 600, "Stored");
    showDay(Monday);
    const int i = view().FindItem("K1");
    view().setSelectedItem(i);
    view().setItemText(i, "Changed");
    qv::gblnApptChanged = false;
    qv::CheckSaveAppt();
    EXPECT_EQ(diary("K1", "Detail"), "Stored");
    qv::gblnApptChanged = true;
    qv::CheckSaveAppt();
    EXPECT_EQ(diary("K1", "Detail"), "Changed");
    EXPECT_FALSE(qv::gblnApptChanged);
}

TEST_P(DiarySave, ARowAnotherUserDeletedIsReportedAndTheChangeStaysPending)
{
    addAppt("K1", "Anna", Monday, 540, 600, "Stored");
    showDay(Monday);
    // The row goes behind the view's back: K1 is still shown, so the save below tries to update a
    // row that is no longer there.
    exec("DELETE FROM Diary WHERE KeyId = 'K1'");
    qv::gblnApptChanged = true;
    MsgBoxScript boxes;
    // The save raises its failure; the window that saved reports it.
    try {
        save(view().FindItem("K1"), false);
        ADD_FAILURE() << "the save did not fail";
    } catch (const vb::VbError& e) {
        qv::diary::ReportSaveError(e);
    }
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Saving Appointments");
    // The flag must survive the failure, or the user's change would count as saved. The empty
    // table then shows that the update did not put the deleted row back.
    EXPECT_TRUE(qv::gblnApptChanged);
    EXPECT_TRUE(keys().isEmpty());
}

// Both fixtures run every test once on the data file and once on the MySQL server, so an
// expectation here has to hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, DiaryStore, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, DiarySave, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

// A data file that may only be read: the save says so and keeps the change pending, for
// the superuser too (the file's permission bits are what count, not what the system lets
// the superuser do).
class DiaryReadOnly : public DiaryEnv {};

TEST_P(DiaryReadOnly, ASaveToAReadOnlyFileShowsThePermissionsBox)
{
    // The day is loaded while the file can still be written, so the save is the first step to meet
    // the read-only file.
    showDay(Monday);
    QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const int i = view().AddItem(540, 600, vb::DayNumber(Monday), "Nowhere");
    qv::gblnApptChanged = true;
    MsgBoxScript boxes;
    bool blnNew = true;
    try {
        qv::SaveAppointment(view().ItemKey(i), i, blnNew, "Anna", 0);
        ADD_FAILURE() << "the save did not fail";
    } catch (const vb::VbError& e) {
        qv::diary::ReportSaveError(e);
    }
    // Write permission is given back before the checks, because a failed ASSERT leaves the test at
    // once and the file would stay read-only.
    QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Saving to Data File");
    EXPECT_TRUE(qv::gblnApptChanged);
    EXPECT_TRUE(keys().isEmpty());   // nothing reached the file
}

// Permission bits belong to a data file on disk, so the server back end has no part in this test.
INSTANTIATE_TEST_SUITE_P(DataFile, DiaryReadOnly, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
