// The last-viewed history: adding on top, the same company on top twice, removing every
// entry of a company, and going back.
#include "recordenv.h"
#include "testsupport/worldnames.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

using namespace qvtest;

namespace {

// Reads the menu's five slots, miLast1 being the newest, and checks on the way that a slot is
// visible exactly when it has a key and that Back is enabled exactly when some slot is filled.
class History : public RecordTest {
protected:
    // The stored keys of the filled entries from the top, each checked against its shown state.
    static QStringList entries(frmCompanies& w)
    {
        QStringList keys;
        for (int i = 1; i <= 5; ++i) {
            const vb::MenuTool& item = w.tool("miLastViewed", QString("miLast%1").arg(i));
            const QString key = item.tagVariant().toString();
            // EXPECT is needed here, since ASSERT returns without a value and cannot be used in a
            // function that returns a list.
            EXPECT_EQ(item.isVisible(), !key.isEmpty()) << "miLast" << i;
            if (!key.isEmpty())
                keys << key;
        }
        EXPECT_EQ(w.tool("AStandard", "miBBack").isEnabled(), !keys.isEmpty());
        return keys;
    }
};

TEST_F(History, EachCompanyLeftGoesOnTopAndBackReturnsToIt)
{
    const long a = addCompany("Alpha", "A1");
    const long b = addCompany("Beta", "B1");
    const long c = addCompany("Gamma", "C1");
    frmCompanies& w = load();
    EXPECT_TRUE(entries(w).isEmpty());
    // Going from Alpha to Beta to Gamma leaves first Alpha and then Beta. Gamma is still shown, so
    // it has no entry.
    qv::cmdNavigate_Click(2);
    qv::cmdNavigate_Click(2);
    EXPECT_EQ(entries(w), (QStringList{QString::number(b), QString::number(a)}));
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").caption(), "Beta");

    // Entry 1 is Beta. Going there leaves Gamma, which comes on top, while Beta keeps its old
    // entry. Entry 1 is then Gamma, so going back twice returns to the start.
    qv::GoToLastViewedRecord(1);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(b));
    EXPECT_EQ(entries(w), (QStringList{QString::number(c), QString::number(b), QString::number(a)}));
    qv::GoToLastViewedRecord(1);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(c));
}

TEST_F(History, TheTopEntryAgainChangesNothingAndAnOlderOneComesOnTopAgain)
{
    frmCompanies& w = load();
    for (long key : {1, 2, 3})
        qv::AddToTopLastViewedRecord(key, QString("Company %1").arg(key));
    // The key alone decides whether the top entry is the same, so the new name is ignored too.
    qv::AddToTopLastViewedRecord(3, "Renamed");
    EXPECT_EQ(entries(w), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").caption(), "Company 3");

    // Only the top entry is compared. Key 1 further down is kept and added once more, giving 1, 3,
    // 2, 1.
    qv::AddToTopLastViewedRecord(1, "Company 1");
    EXPECT_EQ(entries(w), (QStringList{"1", "3", "2", "1"}));
    qv::AddToTopLastViewedRecord(4, "Company 4");
    // The fourth key fills all five slots with 4, 1, 3, 2, 1. The fifth pushes out the oldest
    // entry, the 1 at the bottom.
    qv::AddToTopLastViewedRecord(5, "Company 5");
    EXPECT_EQ(entries(w), (QStringList{"5", "4", "1", "3", "2"}));
    EXPECT_EQ(w.tool("miLastViewed", "miLast5").caption(), "Company 2");
}

TEST_F(History, ADeletedCompanyLeavesEveryEntryAndTheOthersCloseUp)
{
    frmCompanies& w = load();
    // Key 7 is added twice with another between, so it gets two entries, and the deletion has to
    // find both.
    for (long key : {7, 1, 7, 2})
        qv::AddToTopLastViewedRecord(key, QString("Company %1").arg(key));
    EXPECT_EQ(entries(w), (QStringList{"2", "7", "1", "7"}));
    qv::DeleteLastViewedRecord(7);
    EXPECT_EQ(entries(w), (QStringList{"2", "1"}));
    // The name must move up together with its key.
    EXPECT_EQ(w.tool("miLastViewed", "miLast2").caption(), "Company 1");
    qv::DeleteLastViewedRecord(2);
    qv::DeleteLastViewedRecord(1);
    EXPECT_TRUE(entries(w).isEmpty());
}

TEST_F(History, TheDropDownShowsEachNameAsTyped)
{
    const QStringList names = worldNameTexts();
    QMap<QString, QString> nameOf;
    // The names are kept by company key because the form may go through the companies in another
    // order than they were added.
    for (const QString& name : names)
        nameOf.insert(QString::number(addCompany(name, "R" + QString::number(nameOf.size()))), name);
    frmCompanies& w = load();
    QStringList left;
    // Starts at 1 because the last company is reached but never left. The name is noted before
    // each move, while its company is still shown.
    for (qsizetype i = 1; i < names.size(); ++i) {
        left.prepend(nameOf.value(w.txtCompanyId->text()));
        qv::cmdNavigate_Click(2);
    }
    // The five companies left last, newest first, as the Back tool's drop-down reads them.
    auto* menu = qobject_cast<QMenu*>(w.barMenu->band("miLastViewed").widget());
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    // The names are read through the accessibility interface, which gives the text as presented to
    // the user. Hidden slots are skipped.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; i < a->childCount(); ++i)
        if (auto* item = qobject_cast<QAction*>(a->child(i)->object()); item && item->isVisible())
            shown << a->child(i)->text(QAccessible::Name);
    EXPECT_EQ(shown, left.mid(0, 5));
}

} // namespace
