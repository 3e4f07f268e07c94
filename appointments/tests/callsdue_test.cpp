// The calls-due list of the diary page, the panel that shows it or the task list, and the
// Summary page's lists, on the data file and on the server.
#include "sidelistenv.h"

#include "platform/pagecontrol.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <functional>

using namespace qvtest;

#include "testsupport/unwritablesettings.h"
namespace {

const QDate Yesterday = Monday.addDays(-1);
const QDate Tomorrow = Monday.addDays(1);
const QDate Earlier(2026, 2, 20);

class CallsDue : public SideListEnv {
protected:
    void SetUp() override
    {
        SideListEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addUsers({"Bob"});
        // 130 characters with two carriage returns; 59 characters.
        ann = addCallContact("Anna", "", "Ann", "Lee", Monday, {"0100", "0200", "0300"},
                             QString(64, 'a') + "\r" + QString(64, 'b') + "\r");
        addCallContact(QString(), "Dr", "", "Lee", Yesterday, {"", "", "0333"}, QString(59, 'r'));
        addCallContact("Bob", "Mr", "Bo", "Hart", Earlier, {}, QString(), "Beta");
        addCallContact("Anna", "Ms", "Tia", "Moss", Tomorrow, {"0999"});
        addCallContact("Bob", "", "No", "Date", QDate());
    }
    QStringList load(int option)
    {
        qv::gintDisplayOptions = option;
        qv::LoadCallsInDiary();
        return rows(calls());
    }
    void showDiary()
    {
        frmCompanies& w = window();
        w.resize(1200, 800);
        w.show();
        w.tabPages->setCurrentPage(7);
        QApplication::processEvents();
    }
    long ann = 0;
};

TEST_P(CallsDue, TheListShowsTheDueContactsOfTheUsersShownLatestFirst)
{
    const QString annRow = "Anna|Ann Lee|B 0100|Today";
    const QString nobodyRow = "Unknown|Dr  Lee|H 0333|" + shortDate(Yesterday);
    const QString bobRow = "Bob|Mr Bo Hart||" + shortDate(Earlier);
    const struct {
        int option;
        const char* userList;
        QStringList rows;
    } cases[] = {
        // The current user's view lists the contacts of nobody too.
        {0, "", {annRow, nobodyRow}},
        {1, "", {annRow, nobodyRow, bobRow}},
        // The selected users' view lists theirs only.
        {2, "Bob", {bobRow}},
        {2, "Anna;Bob", {annRow, bobRow}},
    };
    MsgBoxScript boxes;
    for (const auto& c : cases) {
        setUser("UserList", c.userList);
        EXPECT_EQ(load(c.option), c.rows) << c.option << " " << c.userList;
    }
    EXPECT_EQ(boxes.count(), 0);

    // "ShowReasons" missing: written as "0", every reason closed. (64 + 1 + 64 + 1) \ 60 = 2,
    // and two carriage returns: 4 × 13 + 15. 59 characters: 15. No reason: no line.
    setUser("ShowReasons", "");
    load(0);
    EXPECT_EQ(user("ShowReasons"), "0");
    vb::GridList& list = calls();
    EXPECT_EQ(list.RowData(0), QString::number(companies["Acme"]) + "#@#@#" + QString::number(ann));
    EXPECT_EQ(list.DetailHeight(0), 67);
    EXPECT_EQ(list.DetailHeight(1), 15);
    EXPECT_EQ(list.DetailText(1), QString(59, 'r'));
    EXPECT_FALSE(list.DetailExpanded(0));
    EXPECT_EQ(list.ListFont().pointSize(), 9);
    EXPECT_FALSE(list.ListFont().bold());
    setUser("ShowReasons", "1");
    load(1);
    EXPECT_TRUE(list.DetailExpanded(0));
    EXPECT_EQ(list.DetailText(2), "");

    // Each fill refills the Summary page's call lists; with no call due all three are empty.
    EXPECT_EQ(rows(*window().ctTodayCallSum), QStringList{"    Ann Lee|B 0100|"});
    exec("UPDATE CompanyContacts SET NextCallDate = NULL");
    EXPECT_EQ(load(1), QStringList{});
    EXPECT_EQ(window().ctTodayCallSum->RowCount(), 0);
    EXPECT_EQ(window().ctOverdueCallSum->RowCount(), 0);
}

// A deleted user's contacts hold the empty text: no one's, so the current user's too.
TEST_P(CallsDue, AContactLeftToNoOneWithTheEmptyTextIsInTheCurrentUsersView)
{
    addCallContact("", "Mx", "Kim", "Freed", Monday, {"0444"});
    const QString freedRow = "Unknown|Mx Kim Freed|B 0444|Today";
    EXPECT_TRUE(load(0).contains(freedRow));
    setUser("UserList", "Bob");
    EXPECT_FALSE(load(2).contains(freedRow));
}

TEST_P(CallsDue, ThePanelFollowsTheOptionsAndTheBoxAndRemembersThem)
{
    frmCompanies& w = window();
    // Nothing stored: the task list, with its details closed.
    setUser("ShowTasks", "");
    setUser("ShowExtras", "");
    showDiary();
    EXPECT_EQ(user("ShowTasks"), "0");
    EXPECT_EQ(user("ShowExtras"), "0");
    EXPECT_FALSE(w.ctTasks->isHidden());
    EXPECT_TRUE(w.ctCalls->isHidden());
    EXPECT_TRUE(w.optShow[0]->isChecked());
    EXPECT_EQ(w.chkShowExtra->text(), "Show extra details of tasks - Double-click entry above to edit task");

    // "Calls Due Today": stored, filled, the reasons closed as "ShowReasons" says. The list
    // takes the task list's place, the panel keeping its width.
    const QRect panel = w.ctTasks->geometry();
    w.optShow[1]->click();
    QApplication::processEvents();
    EXPECT_EQ(w.ctCalls->geometry(), panel);
    EXPECT_FALSE(w.optShow[0]->isChecked());
    EXPECT_EQ(user("ShowTasks"), "1");
    EXPECT_TRUE(w.ctTasks->isHidden());
    EXPECT_FALSE(w.ctCalls->isHidden());
    EXPECT_EQ(calls().RowCount(), 2);
    EXPECT_EQ(w.chkShowExtra->text(), "Show call reasons - Double-click entry above to view record");
    EXPECT_FALSE(w.chkShowExtra->isChecked());
    EXPECT_EQ(user("ShowReasons"), "0");

    // The box opens the reasons and stores the choice.
    w.chkShowExtra->click();
    EXPECT_EQ(user("ShowReasons"), "1");
    EXPECT_TRUE(calls().DetailExpanded(0));
    EXPECT_TRUE(calls().DetailExpanded(1));

    // Back to the tasks: the box follows "ShowExtras", the reasons keep their choice.
    w.optShow[0]->click();
    EXPECT_EQ(user("ShowTasks"), "0");
    EXPECT_FALSE(w.chkShowExtra->isChecked());
    EXPECT_EQ(user("ShowReasons"), "1");
    w.chkShowExtra->click();
    EXPECT_EQ(user("ShowExtras"), "1");

    // Any stored value but "0" opens the panel on the calls, ticked as "ShowReasons" says,
    // and the panel itself never stores "ShowTasks".
    setUser("ShowTasks", "x");
    qv::ShowTasksOrCalls();
    EXPECT_EQ(user("ShowTasks"), "x");
    EXPECT_FALSE(w.ctCalls->isHidden());
    EXPECT_TRUE(w.ctTasks->isHidden());
    EXPECT_TRUE(w.optShow[1]->isChecked());
    EXPECT_FALSE(w.optShow[0]->isChecked());
    EXPECT_TRUE(w.chkShowExtra->isChecked());
    EXPECT_TRUE(calls().DetailExpanded(0));

    // A resize in the calls state refills the calls-due list and the Summary page's lists.
    addCallContact("Anna", "", "New", "Call", Monday);
    w.resize(1100, 760);
    QApplication::processEvents();
    EXPECT_EQ(calls().RowCount(), 3);
    EXPECT_EQ(w.ctTodayCallSum->RowCount(), 2);
}

TEST_P(CallsDue, ADoubleClickGoesToTheCompanyOfTheCall)
{
    frmCompanies& w = window();
    showDiary();
    load(1);
    calls().setSelectedRow(2);
    MsgBoxScript boxes;
    emit calls().DblClick();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    EXPECT_EQ(w.companyName()->text(), "Beta");
}

// ---- The Summary page -----------------------------------------------------------------------

TEST_P(CallsDue, TheSummaryCallListsSplitTodayFromOverdueForTheCurrentUserAndNobody)
{
    addCallContact("Anna", "", "Mo", "Bile", Earlier.addDays(-3), {"", "0777", "0888"});
    // The diary page's choice of users does not matter here.
    qv::gintDisplayOptions = 1;
    MsgBoxScript boxes;
    qv::LoadCallsInSummary();
    frmCompanies& w = window();
    EXPECT_EQ(rows(*w.ctTodayCallSum), QStringList{"    Ann Lee|B 0100|"});
    EXPECT_EQ(rows(*w.ctOverdueCallSum), (QStringList{"    Dr  Lee|H 0333", "    Mo Bile|M 0777"}));
    EXPECT_EQ(w.ctTodayCallSum->RowData(0), QString::number(companies["Acme"]) + "#@#@#" + QString::number(ann));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(CallsDue, TheAppointmentSummaryListsTheCurrentUsersDayAllDayFirst)
{
    addAppt("A1", "Anna", Monday, 540, 630, "Review", "", false, "Room 1");
    addAppt("A2", "Anna", Monday, 0, 0, "Holiday", "", true);
    addAppt("A3", "Anna", Monday, 480, 500, "Early");
    addAppt("A4", "Anna", Monday, 1380, 1440, "Late");
    // A meeting with Bob: only Anna's own row; another day's row is not listed.
    addAppt("M1", "Bob", Monday, 600, 660, "Meet", "Anna5-u");
    addAppt("M2", "Anna", Monday, 600, 660, "Meet", "Anna5-u");
    addAppt("X1", "Anna", Tomorrow, 540, 600, "Later");
    frmCompanies& w = window();
    w.resize(1200, 800);
    w.show();
    // Entering the Summary page fills it for today.
    w.tabPages->setCurrentPage(0);
    QApplication::processEvents();
    EXPECT_EQ(rows(*w.ctApptSum), (QStringList{"    All Day| Holiday", "    08:00 to 08:20| Early",
                                               "    09:00 to 10:30|Room 1 Review", "    10:00 to 11:00| Meet",
                                               "    23:00 to 24:00| Late"}));
    EXPECT_EQ(w.ctApptSum->RowData(0), "A2");
    EXPECT_EQ(w.ctApptSum->RowData(3), "M2");
    EXPECT_EQ(rows(*w.ctOverdueCallSum).size(), 1);

    qv::FillAppointmentSummary(Monday.addDays(7));
    EXPECT_EQ(w.ctApptSum->RowCount(), 0);
}

// A setting the panel reads that is missing, while the user's settings file may not be
// written: each command that reads it (either list chosen, a choice of the users shown) tells
// the file not saved in one plain box, with no number, and shows its list with the setting's
// default. The file is left as it was.
TEST_P(CallsDue, AMissingSettingWhoseDefaultCannotBeStoredIsToldOnceAndTheListShows)
{
    frmCompanies& w = window();
    setUser("ShowTasks", "0");
    showDiary();
    const QString file = qv::SettingsFilePath(qv::HKEY_CURRENT_USER);
    const struct {
        const char* road;
        int before;          // the list shown before: 0 tasks, 1 calls
        const char* missing;
        std::function<void()> give;
        bool calls;          // the calls-due list shown after
    } roads[] = {
        {"the calls chosen", 0, "ShowReasons", [&] { w.optShow[1]->click(); }, true},
        {"the tasks chosen", 1, "ShowExtras", [&] { w.optShow[0]->click(); }, false},
        {"a choice of the users shown", 1, "ShowReasons", [&] { w.optUsers[1]->click(); }, true},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        w.optUsers[0]->click();
        w.optShow[r.before]->click();
        ASSERT_TRUE(w.optShow[r.before]->isChecked());
        setUser(r.missing, "");
        qvtest::ExpectSettingsNotSavedOnce(file, r.give);
        EXPECT_EQ(w.ctCalls->isHidden(), !r.calls);
        EXPECT_EQ(w.ctTasks->isHidden(), r.calls);
        EXPECT_FALSE(w.chkShowExtra->isChecked()) << "the default keeps the details closed";
        if (r.calls)
            EXPECT_GT(calls().RowCount(), 0);
        setUser(r.missing, "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CallsDue, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
