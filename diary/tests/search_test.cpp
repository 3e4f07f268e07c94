// The diary search: text with an apostrophe, nothing found, and the move to the found day
// with the change of the users shown.
#include "diaryenv.h"

#include "diary/frmsearchdiary.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "testsupport/modalscript.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qvtest;

namespace {

class DiarySearch : public DiaryEnv {};

TEST_P(DiarySearch, FindsTextOrPlaceOfEveryUserOldestFirst)
{
    addUsers({"Bob"});
    addAppt("K2", "Bob", Monday.addDays(5), 720, 780, "Lunch at O'Neill's");
    addAppt("K1", "Anna", Monday, 540, 600, "Review", "", false, "O'Neill's");
    addAppt("K3", "Anna", Monday, 600, 660, "Other");
    frmSearchDiary d;
    MsgBoxScript boxes;
    d.txtSubject->setText("O'Neill");
    d.cmdSearch->click();
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_EQ(d.ctSearchResults->RowCount(), 2);
    EXPECT_EQ(d.ctSearchResults->CellText(0, 1), QLocale::system().toString(Monday, qv::gstrDateFormat));
    EXPECT_EQ(d.ctSearchResults->CellText(0, 2), "09:00 to 10:00");
    EXPECT_EQ(d.ctSearchResults->CellText(0, 3), "Anna");
    EXPECT_EQ(d.ctSearchResults->CellText(1, 5), "Lunch at O'Neill's");

    d.txtSubject->setText("nowhere");
    d.cmdSearch->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Nothing Found");
    EXPECT_EQ(boxes.last().prompt, "There are no appointments that match that criteria. Try again.");
    EXPECT_EQ(d.ctSearchResults->RowCount(), 2);

    // A backslash typed is only text, on every back end.
    addAppt("K4", "Anna", Monday.addDays(1), 600, 660, "Files in C:\\Docs");
    d.txtSubject->setText("C:\\Docs");
    d.cmdSearch->click();
    EXPECT_EQ(boxes.count(), 1);
    ASSERT_EQ(d.ctSearchResults->RowCount(), 1);
    EXPECT_EQ(d.ctSearchResults->CellText(0, 5), "Files in C:\\Docs");
    d.txtSubject->setText("O'Neill");
    d.cmdSearch->click();
    ASSERT_EQ(d.ctSearchResults->RowCount(), 2);

    // Another user's appointment, while only the current user's are shown: all users.
    qv::gintDisplayOptions = 0;
    d.ctSearchResults->setSelectedRow(1);
    emit d.ctSearchResults->doubleClicked(d.ctSearchResults->model()->index(1, 0));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Options Change");
    EXPECT_EQ(user("DisplayOptions"), "1");
    EXPECT_EQ(qv::gintDisplayOptions, 1);
    EXPECT_EQ(frmCompanies::instance().mvwDiary->selectedDate(), Monday.addDays(5));
}

// The switch to all users, made from the search window on the diary page: the view is
// emptied, its columns built again for every user and the day reloaded, so that every item
// stands under its own user's heading, and an edit saved from there keeps each row's user.
TEST_P(DiarySearch, FindingAnotherUsersAppointmentShowsEveryUserInTheirOwnColumns)
{
    addUsers({"Bob", "Cy"});
    addCompany("Acme");   // the search command wants a record to be shown
    const struct {
        const char* name;
        int options;
        const char* current;
        const char* userList;
        int days;   // from the day shown to the found appointment's day
    } cases[] = {
        {"current user, same day", 0, "Anna", "Anna", 0},
        {"selected users, same day", 2, "Cy", "Bob;Cy", 0},
        {"selected users, another day", 2, "Cy", "Bob;Cy", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Diary");
        const QDate found = Monday.addDays(c.days);
        addAppt("KA", "Anna", found, 540, 600, "Anna's visit");
        addAppt("KB", "Bob", found, 600, 660, "Bob's visit");
        addAppt("KC", "Cy", found, 660, 720, "Cy's visit");
        qv::gstrCurrentUser = c.current;
        setUser("DiaryUser", c.current);
        setUser("UserList", c.userList);
        setUser("DisplayOptions", QString::number(c.options));
        setUser("DiaryView", "1");
        qv::gintDisplayOptions = c.options;
        releaseWindows();
        qv::gintUserColumn = 0;
        frmCompanies& w = showDiaryPage(Monday);
        ASSERT_TRUE(w.optUsers[c.options]->isChecked());

        // Search for a found row of a user not shown and double-click it.
        const QString hidden = c.options == 0 ? "Bob" : "Anna";
        MsgBoxScript boxes;
        ModalScript modal;
        modal.expect("frmSearchDiary", [&](QDialog& d) {
            auto* s = static_cast<frmSearchDiary*>(&d);
            s->txtSubject->setText("visit");
            s->cmdSearch->click();
            vb::GridList& list = *s->ctSearchResults;
            int row = -1;
            for (int r = 0; r < list.RowCount(); ++r)
                if (list.CellText(r, 3) == hidden)
                    row = r;
            ASSERT_GE(row, 0);
            const QRect cell = list.visualRect(list.model()->index(row, 0));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        });
        w.tool("AStandard", "miBSearch").action()->trigger();
        EXPECT_EQ(modal.shown(), QStringList{"frmSearchDiary"});
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Options Change"});
        EXPECT_EQ(user("DisplayOptions"), "1");
        EXPECT_EQ(qv::gintDisplayOptions, 1);
        EXPECT_TRUE(w.optUsers[1]->isChecked());
        EXPECT_EQ(w.mvwDiary->selectedDate(), found);

        // Every user has a column and every item of the day is under its own user's heading.
        vb::DayView& v = view();
        EXPECT_EQ(v.ColumnCaption(1), "Anna");
        EXPECT_EQ(v.ColumnCaption(2), "Bob");
        EXPECT_EQ(v.ColumnCaption(3), "Cy");
        ASSERT_EQ(v.ItemCount(), 3);
        for (int i = 1; i <= v.ItemCount(); ++i) {
            EXPECT_EQ(v.ColumnCaption(v.ItemColumn(i)), diary(v.ItemKey(i), "Who")) << v.ItemKey(i).toStdString();
            EXPECT_FALSE(v.ItemRect(i).isEmpty());
        }

        // Each item edited in place, then the day left: no row changes its user.
        for (const QString key : {"KA", "KB", "KC"}) {
            const int i = v.FindItem(key);
            ASSERT_GT(i, 0);
            QTest::mouseClick(&v, Qt::LeftButton, {}, v.ItemRect(i).center());
            QTest::keyClick(&v, Qt::Key_F2);
            ASSERT_NE(v.Editor(), nullptr);
            QTest::keyClicks(v.Editor(), " today");
            QTest::keyClick(v.Editor(), Qt::Key_Return);
        }
        w.mvwDiary->setSelectedDate(found.addDays(1));
        EXPECT_EQ(diary("KA", "Who"), "Anna");
        EXPECT_EQ(diary("KB", "Who"), "Bob");
        EXPECT_EQ(diary("KC", "Who"), "Cy");
        EXPECT_EQ(diary("KA", "Detail"), "Anna's visit today");
        EXPECT_EQ(boxes.count(), 1);
    }
    qv::gstrCurrentUser = "Anna";
}

// A diary kept without any company yet: its search still opens from the diary and planner
// pages, where it searches appointments, not companies.
TEST_P(DiarySearch, OpensOnTheDiaryAndPlannerPagesWithNoCompanies)
{
    addAppt("K1", "Anna", Monday, 540, 600, "Dentist");
    releaseWindows();
    frmCompanies& w = frmCompanies::instance();
    w.resize(1200, 800);
    w.show();
    ASSERT_EQ(w.txtCount->text(), "No Records");
    for (int page : {7, 8}) {
        SCOPED_TRACE(page);
        w.tabPages->setCurrentPage(page);
        QApplication::processEvents();
        MsgBoxScript boxes;
        ModalScript modal;
        int found = -1;
        modal.expect("frmSearchDiary", [&](QDialog& d) {
            auto* s = static_cast<frmSearchDiary*>(&d);
            s->txtSubject->setText("dentist");
            s->cmdSearch->click();
            found = s->ctSearchResults->RowCount();
            s->cmdCancel->click();
        });
        w.tool("AStandard", "miBSearch").action()->trigger();
        EXPECT_EQ(modal.shown(), QStringList{"frmSearchDiary"});
        EXPECT_EQ(titles(boxes.shown()), QStringList{});
        EXPECT_EQ(found, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DiarySearch, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
