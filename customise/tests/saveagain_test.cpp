// Deletions of the options windows done again after the answer to the first one's commit was
// lost, with the server killed and started again between the two: a diary user with their
// rows, and an entry of the status list. The next Delete finds the deletion done where its
// rows are gone, does it where the first never reached the server, and where another desktop
// changed a row meanwhile names that change and deletes nothing; another desktop's like item
// stays. Adds of a diary user and of list entries done again the same way, the server also
// answering again as it was, store the item once.
#include "customiseenv.h"
#include "ownserverenv.h"

#include "customise/frmdiaryoptions.h"
#include "customise/frmlookuplists.h"
#include "platform/gridlist.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/roadtrace.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace qvtest;

namespace {

class ServerRestarted : public OnOwnServer<CustomiseEnv> {};

const QDateTime Stamp(QDate(2026, 3, 2), QTime(9, 0));

TEST_P(ServerRestarted, ADeletionWhoseAnswerWasLostIsMetByTheNextDelete)
{
    struct Road {
        const char* name;
        // Adds the item numbered n and another desktop's item like it; their names.
        std::function<std::pair<QString, QString>(int n)> add;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<QStringList(QDialog&)> listed;
        std::function<void(QDialog&, const QString&)> select;
        // What is stored of an item, as one line: added, deleted, and kept with another
        // desktop's change.
        std::function<QString(const QString& item)> stored;
        const char* whole;
        const char* gone;
        const char* kept;
        // Another desktop's change of a row of the item, and how the box names it.
        std::function<void(const QString& item)> change;
        std::function<QString(const QString& item)> named;
        // The road's own questions, with everything of the item there, and with its rows gone.
        QStringList questions;
        QStringList questionsWhenGone;
    };
    const long company = addCompany("Ångström & Søn's");
    const auto users = [](QDialog& d) { return d.findChild<QListWidget*>("ctUser"); };
    const auto entries = [](QDialog& d) { return static_cast<qv::LookupListWindow&>(d).list(); };
    const Road roads[] = {
        {"a diary user with their appointment, task and contact",
         [&](int n) {
             const QString item = QStringLiteral("Bjørn Ó Súilleabháin %1").arg(n);
             const QString other = QStringLiteral("Bjørn & Søn's %1").arg(n);
             for (const auto& [who, key] : {std::pair{item, QStringLiteral("D%1a").arg(n)}, std::pair{other, QStringLiteral("D%1b").arg(n)}}) {
                 addUsers({who});
                 exec("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, Date, Who, DTG) VALUES (?, 540, 600, 'Łódź visit', ?, ?, ?)",
                      {key, Stamp.date(), who, Stamp});
                 exec("INSERT INTO Tasks (KeyId, Item, Who, DTG) VALUES (?, 'Ring Zoë', ?, ?)", {key, who, Stamp});
                 exec("INSERT INTO CompanyContacts (CompanyId, LastName, Who) VALUES (?, ?, ?)", {qlonglong(company), who, who});
             }
             return std::pair{item, other};
         },
         [] { return std::unique_ptr<QDialog>(new frmDiaryOptions); },
         [&](QDialog& d) {
             QStringList out;
             for (int i = 0; i < users(d)->count(); ++i)
                 out << users(d)->item(i)->text();
             return out;
         },
         [&](QDialog& d, const QString& who) {
             users(d)->setCurrentItem(users(d)->findItems(who, Qt::MatchExactly).value(0));
             focusOn(users(d));
         },
         [&](const QString& who) {
             const auto of = [&](const char* table) {
                 return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CAST(Who AS BINARY) = CAST(? AS BINARY)").arg(table), {who});
             };
             return QStringLiteral("%1 user, %2 appointments, %3 tasks, %4 contacts")
                 .arg(of("DiaryUsers"))
                 .arg(of("Diary"))
                 .arg(of("Tasks"))
                 .arg(of("CompanyContacts"));
         },
         "1 user, 1 appointments, 1 tasks, 1 contacts", "0 user, 0 appointments, 0 tasks, 0 contacts",
         "1 user, 1 appointments, 1 tasks, 1 contacts",
         [&](const QString& who) {
             server.exec("UPDATE Diary SET Detail = 'Bob: they want 40 units', DTG = '2026-03-15 09:00:00' WHERE Who = ?", {who});
         },
         [&](const QString& who) {
             return QStringLiteral("Diary %1: Detail holds \"Bob: they want 40 units\" where it held \"Łódź visit\" when this window "
                                   "deleted it")
                 .arg(server.held("SELECT KeyId FROM Diary WHERE Who = ?", {who}).toString());
         },
         {"Confirm Delete", "Confirmation Required", "Confirm Action", "Confirm Action"},
         {"Confirm Delete", "Confirmation Required"}},
        {"an entry of the status list",
         [&](int n) {
             const QString item = QStringLiteral("Łódź & Søn's %1").arg(n);
             const QString other = QStringLiteral("Ó Súilleabháin's %1").arg(n);
             for (const QString& entry : {item, other})
                 exec("INSERT INTO ProspectType (ProspectId, DTG) VALUES (?, ?)", {entry, Stamp});
             return std::pair{item, other};
         },
         [] { return std::unique_ptr<QDialog>(new frmStatus); },
         [&](QDialog& d) {
             QStringList out;
             for (int r = 0; r < entries(d)->RowCount(); ++r)
                 out << entries(d)->RowData(r);
             return out;
         },
         [&](QDialog& d, const QString& entry) {
             for (int r = 0; r < entries(d)->RowCount(); ++r)
                 if (entries(d)->RowData(r) == entry)
                     entries(d)->setSelectedRow(r);
         },
         [&](const QString& entry) {
             return QStringLiteral("%1 entry, %2 as it was")
                 .arg(count("SELECT COUNT(*) FROM ProspectType WHERE ProspectId = ?", {entry}))
                 .arg(count("SELECT COUNT(*) FROM ProspectType WHERE CAST(ProspectId AS BINARY) = CAST(? AS BINARY)", {entry}));
         },
         "1 entry, 1 as it was", "0 entry, 0 as it was", "1 entry, 0 as it was",
         // Another desktop's edit of the entry changes its letters' case in place.
         [&](const QString& entry) {
             server.exec("UPDATE ProspectType SET ProspectId = ?, DTG = '2026-03-15 09:00:00' WHERE ProspectId = ?",
                         {entry.toLower(), entry});
         },
         [](const QString& entry) {
             return QStringLiteral("ProspectType %1: ProspectId holds \"%2\" where it held \"%1\" when this window deleted it")
                 .arg(entry, entry.toLower());
         },
         {"Confirm Status Delete", "Confirmation Required"},
         {"Confirm Status Delete", "Confirmation Required"}},
    };
    int n = 0;
    for (const Road& road : roads) {
        for (const SavedAgain how : {SavedAgain::SameText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges}) {
            QV_ROAD(std::string(road.name) + ", " + SaveAgainCases[int(how)].name);
            const auto [item, other] = road.add(++n);
            ASSERT_EQ(road.stored(item), road.whole);
            const QString neighbour = road.stored(other);
            const std::unique_ptr<QDialog> d = road.open();
            road.select(*d, item);
            // Done by the server but its answer lost, or never reaching it.
            server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
            {
                MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK, vb::vbOK});
                d->findChild<QPushButton*>("cmdDelete")->click();
                EXPECT_EQ(titles(boxes.shown()), road.questions + QStringList{"Server Not Answering"});
            }
            server.killAndRestart();
            QString named;
            if (how == SavedAgain::OtherDesktopChanges) {
                named = road.named(item);
                road.change(item);
            }
            QCoreApplication::processEvents();
            // The window still offers it, as it was read before the first Delete.
            ASSERT_TRUE(road.listed(*d).contains(item));
            road.select(*d, item);
            MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK, vb::vbOK, vb::vbOK});
            d->findChild<QPushButton*>("cmdDelete")->click();
            if (how == SavedAgain::OtherDesktopChanges) {
                EXPECT_EQ(titles(boxes.shown()), road.questions + QStringList{"Saved Entry Changed"});
                EXPECT_TRUE(boxes.last().prompt.contains(named)) << boxes.last().prompt.toStdString();
                EXPECT_EQ(road.stored(item), road.kept);
                EXPECT_TRUE(road.listed(*d).contains(item));
            } else {
                EXPECT_EQ(titles(boxes.shown()), how == SavedAgain::SameText ? road.questionsWhenGone : road.questions);
                EXPECT_EQ(road.stored(item), road.gone);
                EXPECT_FALSE(road.listed(*d).contains(item));
            }
            EXPECT_EQ(road.stored(other), neighbour);
            EXPECT_TRUE(road.listed(*d).contains(other));
            QCoreApplication::processEvents();
        }
    }
}

// An add of the options windows whose commit's answer was lost, the server away longer than
// the look-up ("Server Not Answering"): the typed text stays in its box, and Add again, once
// the server answers as it was or after a restart, finds what the first Add stored: the user or
// entry is stored once, listed once, with no box. Another desktop's like item added meanwhile
// stays as it is.
TEST_P(ServerRestarted, AnAddWhoseAnswerWasLostIsStoredOnceByTheNextAdd)
{
    struct Road {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* box;
        std::function<QStringList(QDialog&)> listed;
        // The stored rows holding exactly the text.
        const char* stored;
        const char* othersAdd;
    };
    const auto users = [](QDialog& d) {
        QStringList out;
        auto* list = d.findChild<QListWidget*>("ctUser");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    const auto entries = [](QDialog& d) {
        QStringList out;
        vb::GridList& list = *static_cast<qv::LookupListWindow&>(d).list();
        for (int r = 0; r < list.RowCount(); ++r)
            out << list.RowData(r);
        return out;
    };
    const Road roads[] = {
        {"a diary user", [] { return std::unique_ptr<QDialog>(new frmDiaryOptions); }, "txtNewFieldName", users,
         "SELECT COUNT(*) FROM DiaryUsers WHERE CAST(Who AS BINARY) = CAST(? AS BINARY)",
         "INSERT INTO DiaryUsers (Who, DTG) VALUES (?, '2026-03-15 09:00:00')"},
        {"an entry of the status list", [] { return std::unique_ptr<QDialog>(new frmStatus); }, "txtNewName", entries,
         "SELECT COUNT(*) FROM ProspectType WHERE CAST(ProspectId AS BINARY) = CAST(? AS BINARY)",
         "INSERT INTO ProspectType (ProspectId, DTG) VALUES (?, '2026-03-15 09:00:00')"},
        {"an entry of the category list", [] { return std::unique_ptr<QDialog>(new frmCategory); }, "txtNewName",
         entries, "SELECT COUNT(*) FROM CategoryType WHERE CAST(CatId AS BINARY) = CAST(? AS BINARY)",
         "INSERT INTO CategoryType (CatId) VALUES (?)"},
    };
    int n = 0;
    for (const Road& road : roads) {
        for (const bool restarted : {false, true}) {
            QV_ROAD(std::string(road.name) + (restarted ? ", the server killed and started again"
                                                             : ", the server answering again as it was"));
            const QString item = QStringLiteral("Bjørn Ó Súilleabháin %1").arg(++n);
            const QString other = QStringLiteral("Łódź & Søn's %1").arg(n);
            const std::unique_ptr<QDialog> d = road.open();
            auto* box = d->findChild<QLineEdit*>(road.box);
            focusOn(box);
            box->setText(item);
            server.arm(SavedAgain::SameText, QString());
            {
                MsgBoxScript boxes({vb::vbOK, vb::vbOK, vb::vbOK});
                d->findChild<QPushButton*>("cmdAdd")->click();
                EXPECT_EQ(titles(boxes.shown()), QStringList{"Server Not Answering"});
            }
            if (restarted)
                server.killAndRestart();
            else
                server.answerAgain();
            QCoreApplication::processEvents();
            server.exec(road.othersAdd, {other});
            EXPECT_EQ(box->text(), item);
            MsgBoxScript boxes({vb::vbOK, vb::vbOK, vb::vbOK});
            focusOn(box);
            d->findChild<QPushButton*>("cmdAdd")->click();
            EXPECT_EQ(titles(boxes.shown()), QStringList());
            EXPECT_EQ(count(road.stored, {item}), 1);
            EXPECT_EQ(road.listed(*d).count(item), 1);
            EXPECT_EQ(count(road.stored, {other}), 1);
            EXPECT_TRUE(box->text().isEmpty());
            QCoreApplication::processEvents();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ServerRestarted, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
