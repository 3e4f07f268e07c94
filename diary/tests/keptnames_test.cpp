// Diary users' names an earlier version stored, which the Customise window now refuses for new
// users: a name holding a ";" ("Smith; Jones") and one ending in a blank ("Lee "). The settings
// that keep them (the selected users, joined by ";", and the current user) give them back
// whole, and the diary shows, stores and finds their appointments again.
#include "diaryenv.h"

#include "customise/frmdiaryoptions.h"
#include "diary/diarypage.h"
#include "diary/logon.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/inistore.h"
#include "startup/registerdatabase.h"

#include <QAccessible>
#include <QTest>

using namespace qvtest;

namespace {

const QString SmithJones = QStringLiteral("Smith; Jones");
const QString Lee = QStringLiteral("Lee ");

class KeptNames : public DiaryEnv {
protected:
    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (!::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure())
            addUsers({"Bob", "Smith", SmithJones, Lee});
    }
    // The selected users, in the list's order.
    QStringList selected() const
    {
        const QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->isSelected())
                out << list.item(i)->text();
        return out;
    }
    QStringList captions()
    {
        QStringList out;
        for (int c = 1; c <= view().ColumnCount(); ++c)
            out << view().ColumnCaption(c);
        return out;
    }
    // The caption of the column the item holding text stands in ("" when it is not shown).
    QString shownUnder(const QString& text)
    {
        for (int i = 1; i <= view().ItemCount(); ++i)
            if (view().ItemText(i) == text)
                return view().ColumnCaption(view().ItemColumn(i));
        return QString();
    }
    // The user's setting exactly as its line holds it.
    static QString stored(const QString& key)
    {
        return qv::iniGetWhole(qv::SettingsFilePath(qv::HKEY_CURRENT_USER), "Config", key).value_or("<missing>");
    }
};

TEST_P(KeptNames, SelectedUsersOnlyShowsAndStoresTheAppointmentsOfNamesStoredWhole)
{
    // As the list stores them: in its order, "Lee " last but one.
    setUser("UserList", "Anna;" + Lee + ";" + SmithJones);
    ASSERT_EQ(stored("UserList"), "Anna;Lee ;Smith; Jones");
    addAppt("S1", SmithJones, Monday, 540, 600, "Theirs");
    addAppt("L1", Lee, Monday, 600, 660, "Lee's");
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    EXPECT_EQ(selected(), (QStringList{"Anna", Lee, SmithJones}));
    ASSERT_EQ(captions(), (QStringList{"Anna", Lee, SmithJones}));
    EXPECT_EQ(shownUnder("Theirs"), SmithJones);
    EXPECT_EQ(shownUnder("Lee's"), Lee);

    // Typed in their columns, stored for them, and still shown after Refresh.
    MsgBoxScript boxes;
    typeInPlace(captions().indexOf(SmithJones) + 1, 720, "Typed for Smith & Jones");
    typeInPlace(captions().indexOf(Lee) + 1, 780, "Typed for Lee");
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
    EXPECT_EQ(column("SELECT Who FROM Diary WHERE Detail = ?", {"Typed for Smith & Jones"}), QStringList{SmithJones});
    EXPECT_EQ(column("SELECT Who FROM Diary WHERE Detail = ?", {"Typed for Lee"}), QStringList{Lee});
    EXPECT_EQ(shownUnder("Typed for Smith & Jones"), SmithJones);
    EXPECT_EQ(shownUnder("Typed for Lee"), Lee);

    // Another user chosen: the names are stored and read again whole.
    QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
    list.findItems("Bob", Qt::MatchExactly).first()->setSelected(true);
    EXPECT_EQ(stored("UserList"), "Anna;Bob;Lee ;Smith; Jones");
    ASSERT_TRUE(qv::FillSelectedList());
    EXPECT_EQ(selected(), (QStringList{"Anna", "Bob", Lee, SmithJones}));
    EXPECT_EQ(shownUnder("Typed for Lee"), Lee);
    // "Lee " last in the list keeps its blank too.
    list.findItems(SmithJones, Qt::MatchExactly).first()->setSelected(false);
    EXPECT_EQ(stored("UserList"), "Anna;Bob;Lee ");
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(captions(), (QStringList{"Anna", "Bob", Lee}));
    EXPECT_EQ(shownUnder("Typed for Lee"), Lee);
    EXPECT_EQ(shownUnder("Lee's"), Lee);
}

// Selected users whose names, joined as the list stores them, pass 255 characters: every one of
// them has a column, the current user's last of all, what is typed there stays at Refresh, and
// at the next start the setting is read back whole, the current user's column among the rest.
TEST_P(KeptNames, SelectedUsersWhoseNamesPass255CharactersAllKeepTheirColumns)
{
    QStringList longNames;
    for (int i = 1; i <= 10; ++i)
        longNames << QStringLiteral("Aaron Abercrombie-Fitzwilliam %1").arg(i, 2, 10, QLatin1Char('0'));
    addUsers(longNames);
    const QStringList all = longNames + QStringList{"Anna"};
    addAppt("A1", "Anna", Monday, 540, 600, "Anna's own");
    setUser("UserList", "Anna");
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
    for (const QString& name : longNames)
        list.findItems(name, Qt::MatchExactly).first()->setSelected(true);
    ASSERT_EQ(stored("UserList"), all.join(";"));
    ASSERT_GT(stored("UserList").size(), 255);
    EXPECT_EQ(captions(), all);
    EXPECT_EQ(shownUnder("Anna's own"), "Anna");

    MsgBoxScript boxes;
    typeInPlace(captions().indexOf("Anna") + 1, 720, "Typed for Anna");
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
    EXPECT_EQ(column("SELECT Who FROM Diary WHERE Detail = ?", {"Typed for Anna"}), QStringList{"Anna"});
    EXPECT_EQ(shownUnder("Typed for Anna"), "Anna");

    // The next start: the current user and the selected users as the settings hold them.
    qv::gstrCurrentUser.clear();
    qv::CheckLogon();
    EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
    ASSERT_EQ(qv::gstrCurrentUser, "Anna");
    ASSERT_TRUE(qv::FillSelectedList());
    EXPECT_EQ(selected(), all);
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    EXPECT_EQ(captions(), all);
    EXPECT_EQ(shownUnder("Anna's own"), "Anna");
    EXPECT_EQ(shownUnder("Typed for Anna"), "Anna");
}

// A selected user another desktop removed: the setting still names them, the columns set up
// again (the 1 Day button) are of the users as they stand, and each appointment stays under
// its own user's column, then and at Refresh, none shown under a neighbour's name nor dropped
// past the last column.
TEST_P(KeptNames, SelectedUsersOnlyKeepsEachAppointmentUnderItsUserWhenASelectedUserIsRemoved)
{
    addUsers({"Ángel & Søn", "Zoë"});
    setUser("UserList", "Ángel & Søn;Bob;Zoë");
    addAppt("B1", "Bob", Monday, 540, 600, "Bob's own");
    addAppt("Z1", "Zoë", Monday, 600, 660, "Zoë's own");
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    ASSERT_EQ(captions(), (QStringList{"Ángel & Søn", "Bob", "Zoë"}));
    exec("DELETE FROM DiaryUsers WHERE Who = ?", {"Ángel & Søn"});
    qv::RunMenuChoice("miB1Day", 7);
    ASSERT_EQ(captions(), (QStringList{"Bob", "Zoë"}));
    EXPECT_EQ(shownUnder("Bob's own"), "Bob");
    EXPECT_EQ(shownUnder("Zoë's own"), "Zoë");
    // Another desktop adds a user too: Refresh offers the users as they are now, and the one
    // removed is no longer there to be chosen again.
    addUsers({"Ó Súilleabháin"});
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(shownUnder("Bob's own"), "Bob");
    EXPECT_EQ(shownUnder("Zoë's own"), "Zoë");
    QStringList offered;
    const QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
    for (int i = 0; i < list.count(); ++i)
        offered << list.item(i)->text();
    EXPECT_TRUE(offered.contains("Ó Súilleabháin")) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains("Ángel & Søn")) << offered.join(", ").toStdString();
    EXPECT_EQ(selected(), (QStringList{"Bob", "Zoë"}));
}

// Selected Users Only, a user another desktop removed still in the list: a click in the list
// before Refresh never writes that user back into the stored choice, and the list then offers
// the users as they are, the user's choice among them.
TEST_P(KeptNames, AClickInTheSelectedListNeverStoresAUserRemovedMeanwhile)
{
    const QString nowak = QStringLiteral("Wiśniewska-Nowak & Co");
    addUsers({nowak, "Zoë"});
    setUser("UserList", nowak + ";Bob");
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    ASSERT_EQ(selected(), (QStringList{"Bob", nowak}));
    exec("DELETE FROM DiaryUsers WHERE Who = ?", {nowak});
    QListWidget& list = *frmCompanies::instance().lstSelectedUsers;
    const auto zoe = list.findItems("Zoë", Qt::MatchExactly);
    ASSERT_EQ(zoe.size(), 1);
    MsgBoxScript boxes;
    list.scrollToItem(zoe.first());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(zoe.first()).center());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(stored("UserList"), "Bob;Zoë");
    EXPECT_EQ(selected(), (QStringList{"Bob", "Zoë"}));
    QStringList offered;
    for (int i = 0; i < list.count(); ++i)
        offered << list.item(i)->text();
    EXPECT_FALSE(offered.contains(nowak)) << offered.join(", ").toStdString();
    EXPECT_EQ(captions(), (QStringList{"Bob", "Zoë"}));
}

// A user's name holding "&" is data, read whole by assistive tools: in the selected-users
// list and as the heading of the user's column.
TEST_P(KeptNames, ANameWithAnAmpersandIsReadWholeInTheUserListAndItsColumnHeading)
{
    const QString nowak = QStringLiteral("Wiśniewska-Nowak & Co");
    addUsers({nowak});
    setUser("UserList", nowak + ";Bob");
    vb::DayView& v = openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    QStringList items;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(frmCompanies::instance().lstSelectedUsers);
    ASSERT_NE(list, nullptr);
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        for (int i = 0; a && i < a->childCount(); ++i) {
            QAccessibleInterface* child = a->child(i);
            if (child && child->role() == QAccessible::ListItem)
                items << child->text(QAccessible::Name);
            else
                walk(child);
        }
    };
    walk(list);
    EXPECT_TRUE(items.contains(nowak)) << items.join(" | ").toStdString();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&v);
    ASSERT_NE(view, nullptr);
    QStringList headings;
    for (int c = 0; c < v.ColumnCount(); ++c)
        headings << view->child(c)->text(QAccessible::Name);
    EXPECT_EQ(headings, (QStringList{"Bob", nowak}));
}

// What the selected list ticks for what the setting holds (listed in name order): each name
// whole as a user has it, also last in the list;
// a name beside a longer one that holds it ("Smith" and "Smith; Jones") is not taken for it;
// a blank typed by hand after a listed name still names that user.
TEST_P(KeptNames, TheStoredListIsReadAsTheUsersNamesWhole)
{
    const struct {
        QString stored;
        QStringList selected;
    } cases[] = {
        {"Anna;Smith; Jones;Lee ", {"Anna", Lee, SmithJones}},
        {"Bob;Lee ", {"Bob", Lee}},
        {"Smith; Jones", {SmithJones}},
        {"Smith;Anna", {"Anna", "Smith"}},
        {"Smith;Smith; Jones", {"Smith", SmithJones}},
        {"Lee ;Bob", {"Bob", Lee}},
        {"Anna ;Bob ", {"Anna", "Bob"}},
        {"Ghost;Bob", {"Bob"}},
    };
    openDiaryPage(2, Monday, FirstColumn | EmptyItems);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setUser("UserList", c.stored);
        ASSERT_TRUE(qv::FillSelectedList());
        EXPECT_EQ(selected(), c.selected);
    }
}

// "Lee " stays the current user at the next start; a blank typed after a listed name by hand
// still names that user; Change User from "Lee " to Bob and back stores each name whole.
TEST_P(KeptNames, ACurrentUserWhoseNameEndsInABlankStaysTheCurrentUser)
{
    const struct {
        QString stored;
        QString current;
    } cases[] = {{Lee, Lee}, {"Bob ", "Bob"}, {SmithJones, SmithJones}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setUser("DiaryUser", c.stored);
        qv::gstrCurrentUser.clear();
        MsgBoxScript boxes;
        qv::CheckLogon();
        EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        EXPECT_EQ(qv::gstrCurrentUser, c.current);
    }

    qv::gstrCurrentUser = Lee;
    setUser("DiaryUser", Lee);
    for (const QString& name : {QStringLiteral("Bob"), Lee}) {
        frmDiaryOptions d;
        d.selectPage(1);
        auto* list = d.findChild<QListWidget*>("ctUser");
        focusOn(list);
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).first());
        MsgBoxScript boxes({vb::vbYes});
        d.findChild<QPushButton*>("cmdEdit")->click();
        EXPECT_EQ(qv::gstrCurrentUser, name);
        EXPECT_EQ(stored("DiaryUser"), name);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, KeptNames, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
