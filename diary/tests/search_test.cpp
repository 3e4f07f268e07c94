// The diary search: text with an apostrophe, nothing found, and the move to the found day
// with the change of the users shown.
#include "diaryenv.h"

#include "diary/frmsearchdiary.h"
#include "platform/gridlist.h"

#include <QLineEdit>
#include <QPushButton>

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

INSTANTIATE_TEST_SUITE_P(Backends, DiarySearch, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
