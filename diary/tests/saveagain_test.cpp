// The diary page's own saves on a server link that loses the answer to a commit after the
// server acted, the server away longer than the look-up: a paste done again, and an item typed
// in place whose first save's row another desktop changed meanwhile. The server answers again
// as it was (what it committed stands), or killed and started again.
#include "diaryenv.h"

#include "customise/tests/ownserverenv.h"
#include "mainwindow/modmenusandtools.h"
#include "testsupport/roadtrace.h"

#include <QCoreApplication>

#include <string>

using namespace qvtest;

namespace {

const QString Visit = QStringLiteral("Łódź & Søn's visit");
const QString Typed = QStringLiteral("Ó Súilleabháin's order");
const QString Theirs = QStringLiteral("Bob's own change");

class DiarySavedAgain : public OnOwnServer<DiaryEnv> {
protected:
    enum class Back { AsItWas, Restarted };
    struct BackCase {
        Back back;
        const char* name;
    };
    static constexpr BackCase Backs[] = {{Back::AsItWas, "the server answers again as it was"},
                                         {Back::Restarted, "the server killed and started again"}};

    void back(Back how)
    {
        if (how == Back::AsItWas)
            server.answerAgain();
        else
            server.killAndRestart();
        // The action that met the server gone is over.
        QCoreApplication::processEvents();
    }
    // The items of the day view showing text.
    QStringList itemsShowing(const QString& text)
    {
        QStringList out;
        for (int i = 1; i <= view().ItemCount(); ++i)
            if (view().ItemText(i) == text)
                out << view().ItemKey(i);
        return out;
    }
    QStringList keysOf(const QString& text, const QDate& day) const
    {
        return keys("CAST(Detail AS BINARY) = CAST(? AS BINARY) AND Date = ?", {text, day});
    }
    long alarmsOf(const QString& text) const
    {
        return count("SELECT COUNT(*) FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary WHERE "
                     "CAST(Detail AS BINARY) = CAST(? AS BINARY))",
                     {text});
    }
    static void refresh() { qv::RunMenuChoice("miBRefresh", 7); }
};

// Anna's appointment with an alarm, copied and pasted on Wednesday through the Diary menu: the
// answer to the paste's commit is lost ("Server Not Answering", which asks for it to be done
// again), and the pasted item stays in the day. Pasted again once the server answers, it is
// the one appointment with its one alarm, under the key the server holds it with, shown in
// the day; a paste more is another appointment, as ever.
TEST_P(DiarySavedAgain, APasteWhoseAnswerWasLostIsStoredOnceByThePasteDoneAgain)
{
    const QDate Wednesday = Monday.addDays(2);
    for (const BackCase& b : Backs) {
        QV_ROAD(b.name);
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Diary");
        addAppt("K1", "Anna", Monday, 540, 600, Visit);
        addAlarm("K1", 525, Monday, "Anna");
        vb::DayView& v = openDiaryPage(0, Monday, EmptyItems | FirstColumn);
        ASSERT_GT(v.FindItem("K1"), 0);
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("K1")).center());
        {
            MsgBoxScript boxes;
            qv::RunMenuChoice("miCopyAppt", 7);
            EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        }
        frmCompanies::instance().mvwDiary->setSelectedDate(Wednesday);
        QCoreApplication::processEvents();
        ASSERT_EQ(qv::DiaryDate(), Wednesday);
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(1, 720).center());

        server.arm(SavedAgain::SameText, QString());
        {
            MsgBoxScript boxes;
            qv::RunMenuChoice("miPasteAppt", 7);
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Server Not Answering"});
            EXPECT_TRUE(boxes.last().prompt.contains("do it again, and Quorvia first looks for what was sent"))
                << boxes.last().prompt.toStdString();
        }
        // Whether it was stored is not known: the pasted item stays, as the box says.
        EXPECT_EQ(itemsShowing(Visit).size(), 1);
        back(b.back);
        const QStringList held = keysOf(Visit, Wednesday);
        ASSERT_EQ(held.size(), 1);

        {
            MsgBoxScript boxes;
            qv::RunMenuChoice("miPasteAppt", 7);
            EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        }
        EXPECT_EQ(keysOf(Visit, Wednesday), held);
        EXPECT_EQ(keysOf(Visit, Monday), QStringList{"K1"});
        EXPECT_EQ(alarmsOf(Visit), 2);
        EXPECT_EQ(alarm(held.value(0), "Time"), "525");
        EXPECT_EQ(itemsShowing(Visit), held);

        {
            MsgBoxScript boxes;
            qv::RunMenuChoice("miPasteAppt", 7);
            EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
        }
        EXPECT_EQ(keysOf(Visit, Wednesday).size(), 2);
        EXPECT_EQ(alarmsOf(Visit), 3);
        EXPECT_EQ(itemsShowing(Visit).size(), 2);
        QCoreApplication::processEvents();
    }
}

// An item typed in place, the answer to its commit lost; once the server answers, another
// desktop changes the row the first save stored. Refresh names that change ("Saved Entry
// Changed"), writes nothing, and shows the day as stored with the item still waiting beside
// it. The next Refresh, the item's text changed in place or not, stores it as an entry of its
// own only when the user says so: Cancel keeps it waiting, No takes it off the screen, Yes
// stores it beside the other desktop's row.
TEST_P(DiarySavedAgain, AnItemTypedInPlaceIsStoredAsAnEntryOfItsOwnOnlyWhenTheUserChooses)
{
    const struct Answer {
        int answer;
        bool retyped;
        const char* name;
    } answers[] = {{vb::vbYes, false, "Yes"}, {vb::vbNo, false, "No"}, {vb::vbYes, true, "Yes, the text changed in place"}};
    for (const BackCase& b : Backs) {
        for (const Answer& a : answers) {
            QV_ROAD(std::string(b.name) + ", " + a.name);
            const QString last = a.retyped ? Typed + QStringLiteral(" and the invoice") : Typed;
            exec("DELETE FROM Reminders");
            exec("DELETE FROM Diary");
            vb::DayView& v = openDiaryPage(0, Monday, EmptyItems | FirstColumn);
            server.arm(SavedAgain::SameText, QString());
            {
                MsgBoxScript boxes;
                typeInPlace(1, 720, Typed);
                ASSERT_EQ(titles(boxes.shown()), QStringList{"Server Not Answering"});
            }
            back(b.back);
            const QStringList first = keysOf(Typed, Monday);
            ASSERT_EQ(first.size(), 1);
            server.exec("UPDATE Diary SET Detail = ?, DTG = ? WHERE KeyId = ?", {Theirs, QDateTime(Monday, QTime(10, 5)), first[0]});
            if (a.retyped) {
                const QStringList typed = itemsShowing(Typed);
                ASSERT_EQ(typed.size(), 1);
                QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(typed[0])).center());
                QTest::keyClick(&v, Qt::Key_F2);
                ASSERT_NE(v.Editor(), nullptr);
                QTest::keyClick(v.Editor(), Qt::Key_End);
                MsgBoxScript boxes;
                QTest::keyClicks(v.Editor(), " and the invoice");
                QTest::keyClick(v.Editor(), Qt::Key_Return);
                ASSERT_EQ(titles(boxes.shown()), QStringList{"Saved Entry Changed"});
            } else {
                MsgBoxScript boxes;
                refresh();
                ASSERT_EQ(titles(boxes.shown()), QStringList{"Saved Entry Changed"});
                EXPECT_TRUE(boxes.last().prompt.contains(Theirs)) << boxes.last().prompt.toStdString();
            }
            // Nothing written; the day shows what is stored, and the item waits beside it.
            EXPECT_EQ(keys(), first);
            EXPECT_EQ(itemsShowing(Theirs), first);
            EXPECT_EQ(itemsShowing(last).size(), 1);
            EXPECT_EQ(qv::diary::PendingKeys().size(), 1);

            {
                MsgBoxScript boxes({vb::vbCancel});
                refresh();
                ASSERT_EQ(titles(boxes.shown()), QStringList{"Save As A New Appointment"});
                EXPECT_TRUE(boxes.last().prompt.contains("\"" + last + "\" on ")) << boxes.last().prompt.toStdString();
                EXPECT_EQ(keys(), first);
                EXPECT_EQ(itemsShowing(last).size(), 1);
                EXPECT_EQ(qv::diary::PendingKeys().size(), 1);
            }
            {
                MsgBoxScript boxes({a.answer});
                refresh();
                EXPECT_EQ(titles(boxes.shown()), QStringList{"Save As A New Appointment"});
            }
            EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
            EXPECT_EQ(keysOf(Theirs, Monday), first);
            const QStringList stored = keysOf(last, Monday);
            EXPECT_EQ(stored.size(), a.answer == vb::vbYes ? 1 : 0);
            EXPECT_FALSE(stored.contains(first[0]));
            EXPECT_EQ(itemsShowing(last), stored);
            // Nothing waits: Refresh asks and stores nothing more.
            MsgBoxScript boxes;
            refresh();
            EXPECT_EQ(boxes.count(), 0) << titles(boxes.shown()).join(", ").toStdString();
            EXPECT_EQ(keys().size(), 1 + stored.size());
            QCoreApplication::processEvents();
        }
    }
}

// A weekly series of three with an alarm each, dragged in the day view an hour later, or in the
// five-day view to the next day, and answered Yes for every occurrence from this day on, on the
// machine's own clock: the answer to the drag's commit is lost ("Server Not Answering") and the
// item shows where it was. Once the server answers, as it was or restarted, the same drag done
// again is no editing conflict with itself: every occurrence and its alarm moved once. Where
// another desktop changed an occurrence meanwhile, that change is named ("Editing Conflict")
// and stays, and the drag done again writes nothing.
TEST_P(DiarySavedAgain, ASeriesDraggedAgainAfterALostAnswerMovesOnce)
{
    vb::setFixedNow(QDateTime());
    const QDate today = vb::Date();
    const struct Drag {
        bool fiveDays;
        const char* name;
    } drags[] = {{false, "an hour later in the day view"}, {true, "to the next day in the five-day view"}};
    for (const Drag& d : drags) {
        for (const BackCase& b : Backs) {
            for (const bool theirs : {false, true}) {
                QV_ROAD(std::string(d.name) + ", " + b.name + (theirs ? ", another desktop changes W1" : ""));
                exec("DELETE FROM Reminders");
                exec("DELETE FROM Diary");
                for (int week = 0; week < 3; ++week) {
                    const QString key = QStringLiteral("W%1").arg(week);
                    addAppt(key, "Anna", today.addDays(7 * week), 600, 660, Visit, "Anna4-1");
                    addAlarm(key, 585, today.addDays(7 * week), "Anna");
                }
                setUser("DiaryView", d.fiveDays ? "5" : "1");
                vb::DayView& v = openDiaryPage(0, today, EmptyItems | FirstColumn);
                qv::RunMenuChoice(d.fiveDays ? "miB5Day" : "miB1Day", 7);
                ASSERT_EQ(v.MultiDay(), d.fiveDays);
                const int i = v.FindItem("W0");
                ASSERT_GT(i, 0);
                const int column = v.ItemColumn(i);
                // The next day, or the day before where this one is the last shown.
                const int days = !d.fiveDays ? 0 : column < v.ColumnCount() ? 1 : -1;
                const int minutes = d.fiveDays ? 0 : 60;
                const QRect to = v.SlotRect(d.fiveDays ? column + days : column, 600 + minutes);
                // Another day's change is confirmed first in the five-day view.
                const QStringList asked =
                    d.fiveDays ? QStringList{"Confirm Change", "Confirm Change"} : QStringList{"Confirm Change"};

                server.arm(SavedAgain::SameText, QString());
                {
                    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
                    drag(v.FindItem("W0"), to);
                    EXPECT_EQ(titles(boxes.shown()), asked + QStringList{"Server Not Answering"});
                }
                // Whether it was stored is not known: the item shows where it was read.
                ASSERT_GT(v.FindItem("W0"), 0);
                EXPECT_EQ(v.ItemStart(v.FindItem("W0")), 600);
                EXPECT_EQ(v.ItemDate(v.FindItem("W0")), vb::DayNumber(today));
                back(b.back);
                if (theirs)
                    server.exec("UPDATE Diary SET Detail = ?, DTG = ? WHERE KeyId = 'W1'",
                                {Theirs, QDateTime(today, QTime(9, 0))});

                {
                    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
                    drag(v.FindItem("W0"), to);
                    EXPECT_EQ(titles(boxes.shown()), theirs ? asked + QStringList{"Editing Conflict"} : asked);
                }
                // Moved once, by the first drag or by the drag done again.
                for (int week = 0; week < 3; ++week) {
                    const QString key = QStringLiteral("W%1").arg(week);
                    const QString day = today.addDays(7 * week + days).toString(Qt::ISODate);
                    EXPECT_EQ(diary(key, "StartTime"), QString::number(600 + minutes)) << key.toStdString();
                    EXPECT_EQ(diary(key, "Date").left(10), day) << key.toStdString();
                    EXPECT_EQ(alarm(key, "Time"), QString::number(585 + minutes)) << key.toStdString();
                    EXPECT_EQ(alarm(key, "Date").left(10), day) << key.toStdString();
                }
                EXPECT_EQ(keys(), (QStringList{"W0", "W1", "W2"}));
                EXPECT_EQ(diary("W1", "Detail"), theirs ? Theirs : Visit);
                EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 3);
                ASSERT_GT(v.FindItem("W0"), 0);
                EXPECT_EQ(v.ItemStart(v.FindItem("W0")), 600 + minutes);
                qv::RunMenuChoice("miB1Day", 7);
                QCoreApplication::processEvents();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DiarySavedAgain, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
