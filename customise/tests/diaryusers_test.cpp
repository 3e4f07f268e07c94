// The diary users of the options window: adding (names as typed, never able to change the
// statement), the refusals, deleting a user with the user's appointments and tasks, and
// who may add and delete.
#include "customiseenv.h"

#include "customise/frmdiaryoptions.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "testsupport/fixedclock.h"
#include "testsupport/longsave.h"
#include "testsupport/msgboxscript.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <optional>

using namespace qvtest;

namespace {

class DiaryUsers : public CustomiseEnv {
protected:
    QPushButton* button(QDialog& d, const char* name) { return child<QPushButton>(d, name); }
    QListWidget* list(QDialog& d) { return child<QListWidget>(d, "ctUser"); }
    QStringList listed(QDialog& d)
    {
        QStringList out;
        for (int i = 0; i < list(d)->count(); ++i)
            out << list(d)->item(i)->text();
        return out;
    }
    void add(QDialog& d, const QString& name)
    {
        auto* box = child<QLineEdit>(d, "txtNewFieldName");
        focusOn(box);
        box->setText(name);
        button(d, "cmdAdd")->click();
    }
    void select(QDialog& d, const QString& name)
    {
        list(d)->setCurrentItem(list(d)->findItems(name, Qt::MatchExactly).value(0));
        focusOn(list(d));
    }

    // Anna and Bob, each with appointments, a task and a contact whose next call is theirs.
    void usersWithDiaries()
    {
        addUsers({"Bob"});
        const long company = addCompany("Acme");
        int key = 0;
        for (const auto& [who, appointments] : {std::pair{QString("Anna"), 1}, std::pair{QString("Bob"), 2}}) {
            for (int i = 0; i < appointments; ++i)
                exec("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, Date, Who) VALUES (?, 540, 600, 'Visit', ?, ?)",
                     {QString("K%1").arg(++key), QDate(2026, 3, 2), who});
            exec("INSERT INTO Tasks (KeyId, Item, Who) VALUES (?, 'Call back', ?)", {QString("T%1").arg(++key), who});
            exec("INSERT INTO CompanyContacts (CompanyId, LastName, Who) VALUES (?, ?, ?)", {qlonglong(company), who, who});
        }
    }
    QString rowsOf(const QString& who) const
    {
        return QStringLiteral("%1 appointments, %2 tasks, %3 contacts")
            .arg(count("SELECT COUNT(*) FROM Diary WHERE Who = ?", {who}))
            .arg(count("SELECT COUNT(*) FROM Tasks WHERE Who = ?", {who}))
            .arg(count("SELECT COUNT(*) FROM CompanyContacts WHERE Who = ?", {who}));
    }
};

TEST_P(DiaryUsers, NamesAreAddedExactlyAsTypedAndNeverChangeTheStatement)
{
    frmDiaryOptions d;
    const QStringList names = {"O'Brien", "x', NULL) OR '1'='1", "Zoë"};
    MsgBoxScript boxes;
    for (const QString& name : names)
        add(d, name);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers ORDER BY Who"), (QStringList{"Anna", names[0], names[1], names[2]}));
    EXPECT_TRUE(listed(d).contains(names[1]));
    // After an add the name box keeps the focus: Add and Delete are ready, Change User not.
    EXPECT_TRUE(child<QLineEdit>(d, "txtNewFieldName")->text().isEmpty());
    EXPECT_TRUE(button(d, "cmdAdd")->isEnabled());
    EXPECT_TRUE(button(d, "cmdDelete")->isEnabled());
    EXPECT_FALSE(button(d, "cmdEdit")->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM DiaryUsers WHERE DTG IS NOT NULL"), 4);
    // The box takes 34 characters at most.
    EXPECT_EQ(child<QLineEdit>(d, "txtNewFieldName")->maxLength(), 34);
}

TEST_P(DiaryUsers, AnEmptyOrATakenNameIsRefused)
{
    frmDiaryOptions d;
    MsgBoxScript boxes;
    add(d, "");
    add(d, "anna");
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Nothing Added", "Duplicate Initials"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "You need to type a name in the new user box");
    EXPECT_EQ(boxes.shown()[0].buttons, vb::vbOKOnly | vb::vbInformation);
    EXPECT_EQ(boxes.last().prompt, "This user cannot be used as the name is in use already.  Try another name.");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    EXPECT_TRUE(child<QLineEdit>(d, "txtNewFieldName")->text().isEmpty());
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers"), QStringList{"Anna"});
}

// A name is refused, alike on every back end, where the program could not keep it whole: a
// space at either end, which the settings drop ("Anna " would be Anna after a restart), or a
// ";", which parts the names of the selected users in the settings.
// Spaces alone are no name.
TEST_P(DiaryUsers, ANameThatCouldNotBeKeptWholeIsRefusedAndStaysInItsBox)
{
    const struct {
        QString name;
        QString title;
        QString words;
    } cases[] = {
        {"Anna ", "Name Not Added", "A user's name cannot begin or end with a space: the settings keep the current user's "
                                    "name\r\nwithout it, so \"Anna \" would be known as \"Anna\" after a restart.\r\n\r\n"
                                    "Type the name without the space."},
        {" Bob", "Name Not Added", "without it, so \" Bob\" would be known as \"Bob\" after a restart."},
        {"Cy\t", "Name Not Added", "without it, so \"Cy\t\" would be known as \"Cy\" after a restart."},
        {"Smith; Jones", "Name Not Added", "A user's name cannot hold a \";\": the settings keep the users you select for "
                                           "the diary\r\nas names joined by \";\", so \"Smith; Jones\" would be read as 2 names."},
        {"   ", "Nothing Added", "You need to type a name in the new user box"},
    };
    frmDiaryOptions d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MsgBoxScript boxes;
        add(d, c.name);
        ASSERT_EQ(titles(boxes.shown()), QStringList{c.title});
        EXPECT_TRUE(boxes.last().prompt.contains(c.words)) << boxes.last().prompt.toStdString();
        EXPECT_EQ(child<QLineEdit>(d, "txtNewFieldName")->text(), c.name);
        EXPECT_EQ(column("SELECT Who FROM DiaryUsers"), QStringList{"Anna"});
        EXPECT_EQ(listed(d), QStringList{"Anna"});
    }
    MsgBoxScript boxes;
    add(d, QStringLiteral("Ó Súilleabháin & Søn"));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers ORDER BY Who"), (QStringList{"Anna", QStringLiteral("Ó Súilleabháin & Søn")}));
}

TEST_P(DiaryUsers, DeletingAUserDeletesTheirAppointmentsAndTasksAndFreesTheirContacts)
{
    usersWithDiaries();
    frmDiaryOptions d;
    select(d, "Bob");
    MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK});
    const QDateTime deleted(QDate(2026, 3, 15), QTime(10, 30));
    vb::setFixedNow(deleted);
    button(d, "cmdDelete")->click();
    vb::setFixedNow({});
    EXPECT_EQ(titles(boxes.shown()),
              (QStringList{"Confirm Delete", "Confirmation Required", "Confirm Action", "Confirm Action"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "This will delete the name Bob. Are you sure?");
    EXPECT_TRUE(boxes.shown()[2].prompt.startsWith("There are appointments allocated to this person.\r"));
    EXPECT_TRUE(boxes.shown()[3].prompt.startsWith("There are tasks allocated to this person.\r"));

    EXPECT_EQ(rowsOf("Bob"), "0 appointments, 0 tasks, 0 contacts");
    EXPECT_EQ(rowsOf("Anna"), "1 appointments, 1 tasks, 1 contacts");
    // The freed contact holds the empty text, not nothing.
    EXPECT_EQ(column("SELECT Who FROM CompanyContacts WHERE LastName = 'Bob'"), QStringList{""});
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE Who IS NULL"), 0);
    // The freed contact is stamped by the program's clock, so that the merge of an offline
    // copy sees it changed; Anna's is not.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE LastName = 'Bob' AND DTG = ?", {deleted}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE LastName = 'Anna' AND DTG IS NULL"), 1);
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers"), QStringList{"Anna"});
    EXPECT_EQ(listed(d), QStringList{"Anna"});
    EXPECT_TRUE(button(d, "cmdEdit")->isEnabled());
}

// A colleague's long save holds the data past the wait: the delete says "Data File Busy" and
// deletes nothing of the user (all or nothing), and the next Delete does it.
TEST_P(DiaryUsers, AColleaguesLongSaveIsToldAsBusyAndTheDeleteWritesNothing)
{
    usersWithDiaries();
    frmDiaryOptions d;
    {
        std::optional<LongSave> colleague;
        if (onServer())
            colleague.emplace(connect(), "UPDATE DiaryUsers SET Who = Who");
        else
            colleague.emplace(dataFile);
        select(d, "Bob");
        MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK, vb::vbOK});
        button(d, "cmdDelete")->click();
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_FALSE(titles(boxes.shown()).contains("frmDiaryOptions.cmdDelete"));
    }
    EXPECT_EQ(rowsOf("Bob"), "2 appointments, 1 tasks, 1 contacts");
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers ORDER BY Who"), (QStringList{"Anna", "Bob"}));
    EXPECT_EQ(listed(d), (QStringList{"Anna", "Bob"}));
    select(d, "Bob");
    MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK});
    button(d, "cmdDelete")->click();
    EXPECT_EQ(rowsOf("Bob"), "0 appointments, 0 tasks, 0 contacts");
    EXPECT_EQ(listed(d), QStringList{"Anna"});
}

// A deleted user's calls fall to no one, and no one's calls are everyone's own: the next
// call Bob had today is on the Summary page of the user left when the window closes.
TEST_P(DiaryUsers, ADeletedUsersCallsDueStayOnTheSummaryPage)
{
    // Today is the program's today throughout, also in a run that crosses midnight.
    const FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)));
    usersWithDiaries();
    exec("UPDATE CompanyContacts SET NextCallDate = ?", {vb::Date()});
    frmDiaryOptions d;
    select(d, "Bob");
    MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK});
    button(d, "cmdDelete")->click();
    ASSERT_EQ(boxes.count(), 4);
    button(d, "cmdClose")->click();

    const vb::GridList& today = *frmCompanies::instance().ctTodayCallSum;
    QStringList contacts;
    for (int row = 0; row < today.RowCount(); ++row)
        contacts << today.CellText(row, 1).trimmed();
    contacts.sort();
    EXPECT_EQ(contacts, (QStringList{"Anna", "Bob"}));
    EXPECT_EQ(boxes.count(), 4);
}

TEST_P(DiaryUsers, ACancelledQuestionLeavesEverythingAsItWas)
{
    usersWithDiaries();
    frmDiaryOptions d;
    // No, Cancel, Cancel at the appointments, Cancel at the tasks after OK to the appointments.
    const QList<QList<int>> answers = {{vb::vbNo},
                                       {vb::vbYes, vb::vbCancel},
                                       {vb::vbYes, vb::vbOK, vb::vbCancel},
                                       {vb::vbYes, vb::vbOK, vb::vbOK, vb::vbCancel}};
    for (const QList<int>& a : answers) {
        select(d, "Bob");
        MsgBoxScript boxes(a);
        button(d, "cmdDelete")->click();
        EXPECT_EQ(boxes.count(), a.size());
        EXPECT_EQ(rowsOf("Bob"), "2 appointments, 1 tasks, 1 contacts");
        EXPECT_EQ(column("SELECT Who FROM DiaryUsers ORDER BY Who"), (QStringList{"Anna", "Bob"}));
    }
}

TEST_P(DiaryUsers, NoSelectionOrTheCurrentUserIsRefusedBeforeAnyQuestion)
{
    frmDiaryOptions d;
    MsgBoxScript boxes;
    focusOn(list(d));
    button(d, "cmdDelete")->click();
    select(d, "Anna");
    button(d, "cmdDelete")->click();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Nothing Selected", "Not Allowed"}));
    EXPECT_EQ(boxes.last().prompt, "You cannot delete the current user!");
    EXPECT_EQ(column("SELECT Who FROM DiaryUsers"), QStringList{"Anna"});
}

// Users are added and deleted on the back end itself only, and on a server only by its
// administrator; Change User works wherever the list can be reached.
TEST_P(DiaryUsers, AddAndDeleteAreOfferedOnTheBackEndToItsAdministratorOnly)
{
    if (onServer())
        logOnAs(UserRole, UserPassword);
    else
        qv::gstrDataExt = ".ofl";
    addUsers({"Bob"});
    frmDiaryOptions d;
    for (const char* name : {"cmdAdd", "cmdDelete", "txtNewFieldName", "lblNewUser"})
        EXPECT_TRUE(d.findChild<QWidget*>(name)->isHidden()) << name;
    select(d, "Bob");
    EXPECT_EQ(button(d, "cmdEdit")->isEnabled(), onServer());
    if (onServer()) {
        MsgBoxScript boxes;
        button(d, "cmdEdit")->click();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Confirm Change User", "User Changed"}));
        EXPECT_EQ(qv::gstrCurrentUser, "Bob");
        EXPECT_EQ(child<QLabel>(d, "lblCurrentUser")->text(), "Bob");
        EXPECT_EQ(user("DiaryUser"), "Bob");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DiaryUsers, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
