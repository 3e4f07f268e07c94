// Every road that writes a user's entry to a server goes through the save road (vb::SaveOnce):
// each is taken here as the user takes it, on a link that loses the answer to its commit after
// the server acted, the server then away a while and back without a restart. The user is told
// that it is not known yet whether it was done (never that it could not be done), and the road
// taken again once the server answers meets what the first one stored: it does what was asked
// once, takes nothing this desktop wrote for another's change, and brings back nothing another
// desktop deleted meanwhile without asking first.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "diary/diarypage.h"
#include "mainwindow/bulktools.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/saveroad.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "records/contacts.h"
#include "startup/registerdatabase.h"
#include "testsupport/longsave.h"
#include "testsupport/relay.h"

#include <QCoreApplication>
#include <QTest>

using namespace qvtest;

namespace {

// Fixture for the roads below: it keeps the helpers that stand in for the other desktop and for
// the user's hand on the main window and its lists. Dee is passed to the base because the meeting
// road chooses Bob, Cy and Dee.
class SaveRoadOnALink : public AppointmentEnv {
protected:
    SaveRoadOnALink() : AppointmentEnv({"Dee"}) {}
    void TearDown() override
    {
        // Queued events run first, while the environment still stands. The relay is a local of the
        // test body and is already gone here, so idle connections made through it are dropped
        // before the base tears down.
        QCoreApplication::processEvents();
        adodb::releaseIdleConnections();
        AppointmentEnv::TearDown();
    }

    // What another desktop writes meanwhile.
    void otherDesktop(const QString& sql, const QVariantList& params = {}) const
    {
        // The guard has to live until execute returns, hence a named local and not a temporary. It
        // marks this one write as deliberately made outside the save road.
        const adodb::WriteOffTheSaveRoad other("another desktop's write");
        connect().execute(sql, params);
    }

    // The main window on the record page, at the company.
    frmCompanies& onCompany(long id)
    {
        // The order matters: Refresh comes before the bookmark, which is set on the recordset that
        // Refresh leaves. The bookmark is the company's id, and the events processed at the end
        // let the page settle on that company before a road goes on.
        frmCompanies& w = frmCompanies::instance();
        w.resize(1200, 800);
        w.show();
        w.tabPages->setCurrentPage(1);
        w.datPrimaryRS->Refresh();
        w.datPrimaryRS->Recordset().setBookmark(qlonglong(id));
        QCoreApplication::processEvents();
        return w;
    }

    // The row of a list whose data is the key.
    static int rowOf(const vb::GridList& list, const QString& key)
    {
        // Gives a zero-based row, or -1 when no row holds the key; tick() checks for that -1. The
        // row's data is trimmed before it is compared, so the key must be passed without spaces
        // around it.
        for (int i = 0; i < list.RowCount(); ++i)
            if (list.RowData(i).trimmed() == key)
                return i;
        return -1;
    }

    // A tick cell clicked by the user.
    static void tick(vb::GridList& list, int row, int column, int state)
    {
        // A failed assert leaves tick() alone, not the road that called it, so the road runs on
        // and its check reports the state that was not stored.
        ASSERT_GE(row, 0);
        // The state is set before the signal goes out, so that a handler which reads the cell
        // finds the new value, as after a real click.
        list.setCheckState(row, column, state);
        emit list.CheckClick(row, column, state);
    }

    // The first value a query reads, as text.
    QString value(const QString& sql, const QVariantList& params = {}) const { return column(sql, params).value(0); }
};

// What the driver does around a road: the answer to the next commit lost, with the server gone
// at once (arm); the first try told, and the server answering again, not restarted (back).
struct Steps {
    // Call it directly before the step under test: the relay acts on the next COMMIT that passes,
    // so any other write in between would take the loss in its place.
    std::function<void()> arm;
    // Each road has to call this between its two tries. It notes how many boxes the first try
    // showed, and a road that never gets here fails after take().
    std::function<void()> back;
};

// One row of the table: take() and check() are kept apart because the boxes of the second try can
// be cut out only once take() has returned.
struct Road {
    const char* name;
    // Takes the road as the user does, arm() before the step whose commit's answer is lost,
    // back() once it was told, then again as the user does once the server answers.
    std::function<void(MsgBoxScript& boxes, const Steps& steps)> take;
    // What the server holds, and the boxes of the road taken again.
    std::function<void(const QList<vb::MsgBoxCall>& again)> check;
};

// The roads run in the order of the table against one database, with no reset between them. A road
// that needs an empty diary clears it itself, and some later roads build on what earlier ones
// left.
TEST_P(SaveRoadOnALink, EachRoadWhoseCommitsAnswerWasLostIsToldNotKnownAndDoneOnceWhenTakenAgain)
{
    // Has to come before the relay is built, as server is dereferenced there.
    if (!onServer())
        GTEST_SKIP() << "a server's link";
    // The relay sits between the program and the server, and the connection string is pointed at
    // it. Idle connections opened before that go straight to the server and could be reused past
    // the relay, so they are released.
    ThawedRelay relay(server->host, server->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), AdminRole);
    adodb::releaseIdleConnections();
    // The values differ between the two companies because later checks tell them apart: the moved
    // contact's note quotes OLD1 and 0100, its phone becomes 0200, and the bulk delete picks
    // companies by the town York.
    const long oldLtd = addCompany("Old Ltd", {{"Reference", "OLD1"}, {"TelephoneNumber", "0100"}, {"Town", "York"}});
    const long newPlc = addCompany("New plc", {{"Reference", "NEW1"}, {"TelephoneNumber", "0200"}, {"Town", "Leeds"}});
    {
        // The block ends the guard before any road starts, so that it covers this insert and none
        // of the roads' own writes.
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        connect().execute("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, BusinessPhone, MainContact) "
                          "VALUES (?, 'Ann', 'Ångström', '0100', 0)",
                          {qlonglong(oldLtd)});
    }
    const QString ann = value("SELECT ContactId FROM CompanyContacts WHERE FirstName = 'Ann'");
    const auto noBoxes = [](const QList<vb::MsgBoxCall>& again) { EXPECT_EQ(titles(again), QStringList()); };
    // Returns whether the window had closed by itself. One still open is rejected, so that its
    // modal loop ends and the test goes on to fail in check() instead of hanging. Make it the last
    // step in a dialog's handler.
    const auto closes = [](QDialog& d) {
        const bool closed = !d.isVisible();
        if (!closed)
            d.reject();
        return closed;
    };
    // Written by take() and read by check() through their captures by reference; the loop sets it
    // back to false before each road.
    bool closed = false;
    const QString moved = "Dentist Łódź & Søn, moved to 11:00";
    // A weekly series of Anna's (S1 today, S2 next week) or a meeting of Anna and Bob (M1, M2)
    // at 11:00; a text typed in place onto Anna's item while another desktop's long save holds
    // the rows waits on it ("Data File Busy"). The item is then dragged an hour and a half later
    // (from this day on), and the answer to that drag's commit is lost.
    const QString review = "Review at Łódź";
    const QString typed = review + " typed by Ångström & Søn's";
    // Leaves the drag stored on the server with its answer lost, and the server back. The asserts
    // in here return from this lambda alone; if one fails before back(), firstTry stays at -1 and
    // the loop stops the test.
    const auto dragWhileTypedWaits = [&](MsgBoxScript& boxes, const Steps& steps, bool meeting) {
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Diary");
        const QString first = meeting ? "M1" : "S1";
        addAppt(first, "Anna", Monday, 660, 720, review, meeting ? "Anna78-u" : "Anna77-1");
        addAppt(meeting ? "M2" : "S2", meeting ? "Bob" : "Anna", meeting ? Monday : Monday.addDays(7), 660, 720, review,
                meeting ? "Anna78-u" : "Anna77-1");
        // Opened after the rows are stored, so that the view has the items to find.
        vb::DayView& v = openDiary();
        ASSERT_GT(v.FindItem(first), 0);
        {
            // Setting DTG to itself leaves the row's values as they were, so it cannot be mistaken
            // for a change by another desktop. The block ends the hold before the drag, which must
            // reach its commit and not wait as the typed text did.
            LongSave colleague(connect(), "UPDATE Diary SET DTG = DTG");
            QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(first)).center());
            typeAndEnter(" typed by Ångström & Søn's");
        }
        // Without a text still waiting here, the roads built on this would test a plain drag.
        ASSERT_TRUE(qv::diary::PendingKeys().contains(first));
        steps.arm();
        // The series drag asks a question, answered Yes for this day on; the meeting drag asks
        // none. The answer is queued first because the box comes up during the drag.
        if (!meeting)
            boxes.answer(vb::vbYes);
        // Times are minutes from midnight: the item starts at 660 (11:00) and is dropped on the
        // slot at 750 (12:30), 90 minutes later.
        drag(v.FindItem(first), v.SlotRect(v.ItemColumn(v.FindItem(first)), 750));
        steps.back();
    };
    // What the server holds: the move stored once on both rows, the typed text on Anna's.
    const auto movedWithTheText = [&](bool meeting) {
        // A move applied twice would show as 840 instead of 750. No pending keys may be left
        // either: a text still waiting would be saved again later over the stored row.
        const QString first = meeting ? "M1" : "S1";
        const QString second = meeting ? "M2" : "S2";
        EXPECT_EQ(diary(first, "Detail"), typed);
        EXPECT_EQ(diary(first, "StartTime"), "750");
        EXPECT_EQ(diary(second, "StartTime"), "750");
        EXPECT_EQ(diary(first, "Who"), "Anna");
        EXPECT_EQ(diary(second, "Who"), meeting ? "Bob" : "Anna");
        EXPECT_EQ(qv::diary::PendingKeys(), QStringList());
    };
    // More typed at the end of an item's text in place (F2), then Return.
    const auto typeMoreAndReturn = [](const QString& key, const QString& more) {
        // The click selects the item, F2 opens the editor on its present text, and End puts the
        // caret behind it so that the new words are appended. The editor is checked before it is
        // used, as it is a null pointer when none is open.
        vb::DayView& v = *frmCompanies::instance().ctAppt;
        ASSERT_GT(v.FindItem(key), 0);
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem(key)).center());
        QTest::keyClick(&v, Qt::Key_F2);
        ASSERT_NE(v.Editor(), nullptr);
        QTest::keyClick(v.Editor(), Qt::Key_End);
        QTest::keyClicks(v.Editor(), more);
        QTest::keyClick(v.Editor(), Qt::Key_Return);
    };
    // No road types this text as the user, so finding it stored shows that the other desktop's
    // write survived.
    const QString theirs = "Wiśniewska-Nowak & Co changed this";
    // The lambdas capture the locals above by reference, so the table must not outlive them. Keep
    // the order when adding a road: marking the main contact needs the contact already moved to
    // New plc, and the bulk delete removes Old Ltd, so it comes last.
    const std::vector<Road> roads = {
        {"a new appointment with an alarm, deleted on another desktop before it is saved again",
         [&](MsgBoxScript&, const Steps& steps) {
             openDiary();
             // The handler is registered before the window is opened, since ShowSingle runs it
             // modally; the handler's steps happen while the window is up, and ShowSingle returns
             // after it has gone.
             ModalScript dialogs;
             expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
                 d.txtDetails->setPlainText("Dentist Łódź & Søn");
                 d.optWarn[3]->click();
                 steps.arm();
                 d.cmdCreate->click();
                 steps.back();
                 // Deleted on another desktop, with its alarm, before the user saves again.
                 EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Dentist Łódź & Søn'"), 1);
                 // Reminders go first, because the subquery finds them through the Diary row; with
                 // that row deleted it would match nothing and the alarm would stay behind.
                 otherDesktop("DELETE FROM Reminders WHERE KeyId IN (SELECT KeyId FROM Diary WHERE Detail = ?)",
                              {"Dentist Łódź & Søn"});
                 otherDesktop("DELETE FROM Diary WHERE Detail = ?", {"Dentist Łódź & Søn"});
                 // The text is changed before the second save, so that the row stored in the end
                 // can be told from the one the lost commit stored.
                 d.txtDetails->setPlainText(moved);
                 d.cmdCreate->click();
                 // Asked first: nothing stored, the window still holds what was typed.
                 EXPECT_TRUE(d.isVisible());
                 EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
                 EXPECT_EQ(d.txtDetails->toPlainText(), moved);
                 // Saved once more, it is stored as an entry of its own.
                 d.cmdCreate->click();
                 closed = closes(d);
             });
             qv::ShowSingle();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             // Two more clicks on Create but one box: the first click meets the deletion and
             // stores nothing, the second stores without asking again.
             ASSERT_EQ(titles(again), QStringList{"Saved Entry Changed"});
             EXPECT_TRUE(again[0].prompt.contains("has changed what this window's earlier save stored or deleted"))
                 << again[0].prompt.toStdString();
             EXPECT_TRUE(closed);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = ?", {moved}), 1);
             // The other desktop deleted the alarm too, so this one must have been stored anew
             // along with the new row.
             EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders r JOIN Diary d ON d.KeyId = r.KeyId WHERE d.Detail = ?", {moved}),
                       1);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 1);
         }},
        {"an appointment typed in place, deleted on another desktop before it is saved again",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             exec("DELETE FROM Reminders");
             exec("DELETE FROM Diary");
             openDiary();
             // Armed before the typing, because finishing the text in place is itself the step
             // that saves.
             steps.arm();
             typeInPlace(1, 660, "Ring Zoë");
             steps.back();
             otherDesktop("DELETE FROM Diary WHERE Detail = 'Ring Zoë'");
             // Refresh saves what waits: asked first, then stored as its own once the user says so.
             qv::RunMenuChoice("miBRefresh", 7);
             // The first Refresh stops at the "Saved Entry Changed" box and stores nothing; the
             // Yes queued next answers the question that the second Refresh puts.
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary"), 0);
             boxes.answer(vb::vbYes);
             qv::RunMenuChoice("miBRefresh", 7);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             EXPECT_EQ(titles(again), (QStringList{"Saved Entry Changed", "Save As A New Appointment"}));
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Ring Zoë'"), 1);
             EXPECT_TRUE(qv::diary::PendingKeys().isEmpty());
         }},
        {"a series dragged while a text typed into it waits, then Refresh",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, false);
             qv::RunMenuChoice("miBRefresh", 7);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             movedWithTheText(false);
             // The screen is checked as well as the table: after the lost answer the view must
             // show the new start and the typed text, not the item as it was before the drag.
             const vb::DayView& v = *frmCompanies::instance().ctAppt;
             ASSERT_GT(v.FindItem("S1"), 0);
             EXPECT_EQ(v.ItemStart(v.FindItem("S1")), 750);
             EXPECT_EQ(v.ItemText(v.FindItem("S1")), typed);
         }},
        {"a meeting dragged while a text typed into it waits, then more typed into it and Return",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, true);
             typeMoreAndReturn("M1", " and the agenda");
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             // Both pieces of typing are there once and in order, which shows that the second edit
             // started from the text that had waited and did not replace it.
             EXPECT_EQ(diary("M1", "Detail"), typed + " and the agenda");
             EXPECT_EQ(diary("M1", "StartTime"), "750");
             EXPECT_EQ(diary("M2", "StartTime"), "750");
             EXPECT_EQ(diary("M2", "Who"), "Bob");
             EXPECT_EQ(qv::diary::PendingKeys(), QStringList());
         }},
        {"a meeting dragged while a text typed into it waits, then Refresh",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, true);
             qv::RunMenuChoice("miBRefresh", 7);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             movedWithTheText(true);
         }},
        {"a series dragged while a text typed into it waits, then opened by a double-click and saved",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, false);
             vb::DayView& v = *frmCompanies::instance().ctAppt;
             ASSERT_GT(v.FindItem("S1"), 0);
             ModalScript dialogs;
             expect<frmSingleAppt>(dialogs, "frmSingleAppt", [&](frmSingleAppt& d) {
                 // The window must open on the text that had been waiting, or saving from it would
                 // put the older text back.
                 EXPECT_EQ(d.txtDetails->toPlainText(), typed);
                 d.txtDetails->setPlainText(typed + " and the minutes");
                 // This occurrence alone.
                 boxes.answer(vb::vbNo);
                 d.cmdCreate->click();
                 closed = closes(d);
             });
             // The double-click opens the modal window, so both the handler and the answer it
             // queues have to be in place by now.
             QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(v.FindItem("S1")).center());
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             EXPECT_EQ(titles(again), QStringList{"Confirm Change"});
             EXPECT_TRUE(closed);
             // Answering No keeps the minutes to S1: S2 still holds the text the drag stored for
             // the series, while both rows keep the start the drag gave them.
             EXPECT_EQ(diary("S1", "Detail"), typed + " and the minutes");
             EXPECT_EQ(diary("S2", "Detail"), typed);
             EXPECT_EQ(diary("S1", "StartTime"), "750");
             EXPECT_EQ(diary("S2", "StartTime"), "750");
             EXPECT_EQ(qv::diary::PendingKeys(), QStringList());
         }},
        {"a series dragged while a text typed into it waits, the row then changed on another desktop, then Refresh",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, false);
             // Two things make this a true change by another desktop: its stamp of 10:01 differs
             // from the test clock's 10:00, and it touches Location, a column the user did not
             // edit, so both sides' work can stand together.
             otherDesktop("UPDATE Diary SET Location = ?, DTG = ? WHERE KeyId = 'S1'", {theirs, QDateTime(Monday, QTime(10, 1))});
             qv::RunMenuChoice("miBRefresh", 7);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             // Another desktop's true change is kept. The text that waited is stored already
             // (the drag wrote it): nothing of the user's is discarded, so no conflict is told.
             noBoxes(again);
             EXPECT_EQ(diary("S1", "Location"), theirs);
             movedWithTheText(false);
             const vb::DayView& v = *frmCompanies::instance().ctAppt;
             ASSERT_GT(v.FindItem("S1"), 0);
             EXPECT_EQ(v.ItemStart(v.FindItem("S1")), 750);
             EXPECT_EQ(v.ItemText(v.FindItem("S1")), typed);
         }},
        {"a meeting dragged while a text typed into it waits, its text then changed on another desktop within the "
         "second the drag stamped, then more typed into it and Return",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             dragWhileTypedWaits(boxes, steps, true);
             // The stamp the lost drag wrote, as Bob's row holds it.
             QVariant stamp;
             {
                 // Read on a connection of its own in a block, so that the recordset and the
                 // connection are closed before the other desktop writes.
                 adodb::Connection cn = connect();
                 adodb::Recordset rs = cn.openRecordset("SELECT DTG FROM Diary WHERE KeyId = 'M2'", adodb::LockType::ReadOnly);
                 ASSERT_FALSE(rs.eof());
                 stamp = rs.fields(0).value();
             }
             // The stamp is worth copying only if the lost commit did act, so the move is
             // confirmed first.
             ASSERT_EQ(diary("M1", "StartTime"), "750");
             // With the drag's own stamp on the changed row, DTG cannot tell this write from the
             // user's. The save has to notice it some other way, which is what sets this road
             // apart from the one stamped 10:01.
             otherDesktop("UPDATE Diary SET Detail = ?, DTG = ? WHERE KeyId = 'M1'", {theirs, stamp});
             typeMoreAndReturn("M1", " and the agenda");
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             // Another desktop's change is met, and kept, however close to the drag it came.
             EXPECT_EQ(titles(again), QStringList{"Editing Conflict"});
             // The words about the agenda are not stored, since they were typed over a text that
             // had changed; the drag's new start stays on both rows.
             EXPECT_EQ(diary("M1", "Detail"), theirs);
             EXPECT_EQ(diary("M1", "StartTime"), "750");
             EXPECT_EQ(diary("M2", "StartTime"), "750");
         }},
        {"a new all-day appointment",
         [&](MsgBoxScript&, const Steps& steps) {
             exec("DELETE FROM Diary");
             openDiary();
             ModalScript dialogs;
             // Nobody touches the row between the two clicks on Create, so the second must
             // recognise the first one's row, add no other and ask nothing.
             expect<frmAllDay>(dialogs, "frmAllDay", [&](frmAllDay& d) {
                 d.txtDetails->setPlainText("Holiday in Kraków");
                 steps.arm();
                 d.cmdCreate->click();
                 steps.back();
                 d.cmdCreate->click();
                 closed = closes(d);
             });
             qv::ShowAllDay();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_TRUE(closed);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE Detail = 'Holiday in Kraków'"), 1);
         }},
        {"a new meeting of three with alarms",
         [&](MsgBoxScript&, const Steps& steps) {
             openDiary();
             ModalScript dialogs;
             expect<frmMeeting>(dialogs, "frmMeeting", [&](frmMeeting& d) {
                 chooseUsers(*d.lstUser, {"Bob", "Cy", "Dee"});
                 d.txtDetails->setPlainText("Plan with Ó Súilleabháin");
                 d.optWarn[3]->click();
                 steps.arm();
                 d.cmdCreate->click();
                 steps.back();
                 d.cmdCreate->click();
                 closed = closes(d);
             });
             qv::ShowMeeting();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_TRUE(closed);
             EXPECT_EQ(rows("Detail = 'Plan with Ó Súilleabháin'"),
                       (QStringList{"Bob 2026-03-02 540-600 Plan with Ó Súilleabháin", "Cy 2026-03-02 540-600 Plan with Ó Súilleabháin",
                                    "Dee 2026-03-02 540-600 Plan with Ó Súilleabháin"}));
             // One row for each person is not enough: they must also share one RepeatId. A second
             // save under a new id that replaced part of the rows would give 2 here.
             EXPECT_EQ(count("SELECT COUNT(DISTINCT RepeatId) FROM Diary WHERE Detail = 'Plan with Ó Súilleabháin'"), 1);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders r JOIN Diary d ON d.KeyId = r.KeyId "
                             "WHERE d.Detail = 'Plan with Ó Súilleabháin'"),
                       3);
         }},
        {"a calendar file imported",
         [&](MsgBoxScript&, const Steps& steps) {
             exec("DELETE FROM Reminders");
             exec("DELETE FROM Diary");
             openDiary();
             DialogScript files;
             // Queued before the import is triggered, because the file is asked for on the way to
             // the import window.
             files.choose(calendarFile(true));
             ModalScript dialogs;
             dialogs.expect("frmOutlookImport", [&](QDialog& d) {
                 steps.arm();
                 child<QPushButton>(d, "cmdImport")->click();
                 steps.back();
                 // The window stays, to import again.
                 ASSERT_TRUE(d.isVisible());
                 child<QPushButton>(d, "cmdImport")->click();
                 closed = closes(d);
             });
             frmCompanies::instance().tool("miAppointments", "miImportfromOutlook").action()->trigger();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             ASSERT_EQ(titles(again), QStringList{"Import Appointments From Outlook"});
             // What the first try stored is found and replaced, never stored a second time.
             EXPECT_TRUE(again[0].prompt.startsWith("Import complete: 0 appointments added and 1 replaced."))
                 << again[0].prompt.toStdString();
             EXPECT_TRUE(closed);
             // The one appointment of the file, from 840 to 900, that is 14:00 to 15:00, is there
             // once after two imports.
             EXPECT_EQ(rows(), QStringList{"Anna 2026-03-02 840-900 Board "});
             EXPECT_EQ(count("SELECT COUNT(*) FROM Reminders"), 1);
         }},
        {"a task ticked as done in the task list, then as agreed",
         [&](MsgBoxScript&, const Steps& steps) {
             exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, Agreed, Completed) VALUES ('AnnaT9', 'Anna', 'Ring Zoë', "
                  "'2-Med', '0', '0')");
             openDiary();
             // Loaded after the insert, so that the list has a row for AnnaT9.
             qv::LoadTasks();
             vb::GridList& tasks = *frmCompanies::instance().ctTasks;
             steps.arm();
             // Column 5 stores Completed and column 4 Agreed. The check wants both at 1, so the
             // second tick must neither be refused nor undo the first.
             tick(tasks, rowOf(tasks, "AnnaT9"), 5, 1);
             steps.back();
             // The same desktop's next tick of the task is no conflict with its first.
             tick(tasks, rowOf(tasks, "AnnaT9"), 4, 1);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(value("SELECT Completed FROM Tasks WHERE KeyId = 'AnnaT9'"), "1");
             EXPECT_EQ(value("SELECT Agreed FROM Tasks WHERE KeyId = 'AnnaT9'"), "1");
         }},
        {"a day whose stored times run past it, loaded",
         [&](MsgBoxScript&, const Steps& steps) {
             openDiary();
             // Stored after the diary is open, so that opening it cannot correct the row before
             // the relay is armed. The day runs from 0 to 1440 minutes; -15 and 1500 lie outside
             // it, and loading the day brings them to 0 and 1440.
             addAppt("KOVER", "Anna", Monday, -15, 1500, "Overnight");
             steps.arm();
             // Here the load itself writes, and it is the commit of that correction whose answer
             // is lost. The second load must end with the same two values and no box.
             qv::LoadAppointments(Monday);
             steps.back();
             qv::LoadAppointments(Monday);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(diary("KOVER", "StartTime"), "0");
             EXPECT_EQ(diary("KOVER", "EndTime"), "1440");
         }},
        {"a diary user's colour chosen on the planner",
         [&](MsgBoxScript&, const Steps& steps) {
             frmCompanies& w = frmCompanies::instance();
             qv::DetermineUserColor();
             w.resize(1200, 800);
             w.show();
             w.tabPages->setCurrentPage(8);
             w.lstUser->setCurrentRow(1);
             ASSERT_EQ(w.lstUser->currentItem()->text(), "Anna");
             // A colour is red + green * 256 + blue * 65536. The two calls pass different ones,
             // 1971210 and then 3945000, so the check can tell the second choice from the first.
             const auto choose = [&](long rgb) {
                 DialogScript colours;
                 colours.chooseColor(rgb);
                 QTest::mouseClick(w.lblDecode[0], Qt::LeftButton);
                 EXPECT_EQ(colours.count(), 1);
             };
             steps.arm();
             choose(10 + 20 * 256 + 30 * 65536);
             steps.back();
             choose(40 + 50 * 256 + 60 * 65536);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(value("SELECT ColourAllDay FROM DiaryUsers WHERE Who = 'Anna'"), QString::number(40 + 50 * 256 + 60 * 65536));
         }},
        {"old appointments archived",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             setUser("Archive", "12");
             setUser("LA", qv::Base64Enc(QLocale::system().toString(Monday.addYears(-2), qv::ShortDateFormat())));
             // A year and a day before the test's Monday, 2 March 2026.
             addAppt("OLD1", "Anna", QDate(2025, 3, 1), 540, 600, "Review in Łódź");
             steps.arm();
             // One answer for two runs: the second finds the archiving done and must not ask
             // again.
             boxes.answer(vb::vbYes);
             qv::ArchiveOldAppointments();
             steps.back();
             // As at the next start.
             qv::ArchiveOldAppointments();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Diary WHERE KeyId = 'OLD1'"), 0);
         }},
        {"a contact moved to another company (Move Contact)",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             frmCompanies& w = onCompany(oldLtd);
             // Position 0 is the company's first contact, and Ann is the one that Old Ltd has.
             w.mintContactsListPosition = 0;
             boxes.answer(vb::vbYes);
             boxes.answer(vb::vbOK);
             w.MoveContact();
             ASSERT_TRUE(w.gblnStarted);
             // MoveContact works in two steps: the call at the old company asks and starts the
             // move, the call at the new one writes it. The relay is therefore armed only after
             // the target company is shown.
             onCompany(newPlc);
             steps.arm();
             w.MoveContact();
             // The move is still under way: the user completes it again, as told.
             EXPECT_TRUE(w.gblnStarted);
             steps.back();
             w.MoveContact();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             EXPECT_EQ(titles(again), QStringList{"Contact Move Complete"});
             EXPECT_EQ(value("SELECT CompanyId FROM CompanyContacts WHERE ContactId = ?", {ann}), QString::number(newPlc));
             // The note is compared whole: a move applied twice would add the line about Old Ltd a
             // second time.
             EXPECT_EQ(value("SELECT Notes FROM CompanyContacts WHERE ContactId = ?", {ann}),
                       "Used to work at Old Ltd Reference: OLD1\r\nTel: 0100\r\n");
             EXPECT_EQ(value("SELECT BusinessPhone FROM CompanyContacts WHERE ContactId = ?", {ann}), "0200");
         }},
        {"a contact marked as the main contact",
         [&](MsgBoxScript&, const Steps& steps) {
             frmCompanies& w = onCompany(newPlc);
             qv::SelectContactsData();
             ASSERT_EQ(w.ctContacts->RowCount(), 1);
             steps.arm();
             tick(*w.ctContacts, 0, 1, 1);
             steps.back();
             // The list is read again before the second tick, which sets the same state once more;
             // the contact must end as the main one, stored as -1, and not be switched back.
             qv::SelectContactsData();
             ASSERT_EQ(w.ctContacts->RowCount(), 1);
             tick(*w.ctContacts, 0, 1, 1);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(value("SELECT MainContact FROM CompanyContacts WHERE ContactId = ?", {ann}), "-1");
         }},
        {"a call ticked as actioned, then as outbound",
         [&](MsgBoxScript&, const Steps& steps) {
             // 1899-12-30 is day zero of OLE dates, so CallTime carries a time of day alone. The
             // call starts as inbound and not actioned, so that both ticks have something to
             // change.
             exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Notes, Actioned, Inbound) VALUES (?, '2026-03-01', "
                  "'1899-12-30 09:00:00', 'Call Søn', 0, '1')",
                  {qlonglong(newPlc)});
             const QString call = value("SELECT CallId FROM Calls WHERE Notes = 'Call Søn'");
             frmCompanies& w = onCompany(newPlc);
             w.tabPages->setCurrentPage(2);
             qv::ShowCallsData();
             steps.arm();
             tick(*w.ctCallDetails, rowOf(*w.ctCallDetails, call), 6, 1);
             steps.back();
             // Column 5 set to 0 turns the call to outbound, while column 6 above marks it as
             // actioned. The row is looked up afresh for each tick.
             tick(*w.ctCallDetails, rowOf(*w.ctCallDetails, call), 5, 0);
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             noBoxes(again);
             EXPECT_EQ(value("SELECT Actioned FROM Calls WHERE Notes = 'Call Søn'"), "-1");
             EXPECT_EQ(value("SELECT Inbound FROM Calls WHERE Notes = 'Call Søn'"), "0");
         }},
        {"every last-mailed date cleared",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             // Every company is given a date, so the count of zero at the end proves that the
             // clearing reached them all.
             exec("UPDATE Company SET LastMailedDate = '2026-01-05'");
             frmCompanies& w = onCompany(newPlc);
             steps.arm();
             boxes.answer(vb::vbYes);
             w.ClearLastMailedField();
             steps.back();
             boxes.answer(vb::vbYes);
             w.ClearLastMailedField();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             // The boxes are counted from the second try on, so the single title is the question
             // asked again; the clearing itself ends without a message.
             EXPECT_EQ(titles(again), QStringList{"Confirm Clear"});
             EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate IS NOT NULL"), 0);
             // Each stamped as cleared now, the stamp never taken for the date.
             EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE DTG <> ? OR DTG IS NULL", {QDateTime(Monday, QTime(10, 0))}),
                       0);
         }},
        {"every mark for selection cleared",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             exec("UPDATE Company SET IncludeInNextMailing = -1");
             onCompany(newPlc);
             ModalScript dialogs;
             dialogs.expect("frmSelectionClear", [&](QDialog& d) {
                 steps.arm();
                 boxes.answer(vb::vbYes);
                 child<QPushButton>(d, "cmdContinue")->click();
                 // The window stays for another try.
                 EXPECT_TRUE(d.isVisible());
                 steps.back();
                 boxes.answer(vb::vbYes);
                 child<QPushButton>(d, "cmdContinue")->click();
                 closed = closes(d);
             });
             qv::mnuClearMarkedForSelection();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             EXPECT_EQ(titles(again), QStringList{"Confirm Clear"}) << again.last().prompt.toStdString();
             EXPECT_TRUE(closed);
             EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE IncludeInNextMailing <> 0"), 0);
         }},
        {"the companies of a search deleted in bulk",
         [&](MsgBoxScript& boxes, const Steps& steps) {
             addCompany("Gamma Sp. z o.o.", {{"Reference", "G1"}, {"Town", "York"}});
             // The two Yes answers belong to the two confirmations. Both tries go through the
             // whole search again, because the first one's delete has already emptied it on the
             // server.
             const auto bulkDelete = [&] {
                 frmCompanies& w = onCompany(newPlc);
                 w.SetSearchPressed(true);
                 w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource("Town = 'York'"));
                 w.datPrimaryRS->Refresh();
                 boxes.answer(vb::vbYes);
                 boxes.answer(vb::vbYes);
                 qv::mnuDeleteFilteredRecords();
             };
             steps.arm();
             bulkDelete();
             steps.back();
             bulkDelete();
         },
         [&](const QList<vb::MsgBoxCall>& again) {
             EXPECT_EQ(titles(again), (QStringList{"Confirm Bulk Delete", "2nd Confirmation of Bulk Delete", "Records Deleted"}));
             // Old Ltd and Gamma are both in York and are gone; New plc in Leeds is outside the
             // search and must stay, also when the second search finds nothing.
             EXPECT_EQ(column("SELECT Company FROM Company ORDER BY Company"), QStringList{"New plc"});
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        closed = false;
        MsgBoxScript boxes;
        // Stays at -1 until back() runs, which tells a road that stopped halfway from one whose
        // first try showed no box.
        qsizetype firstTry = -1;
        const Steps steps{[&] {
                              relay.loseAnswerTo("COMMIT");
                              relay.awayAfterLoss(true);
                          },
                          [&] {
                              EXPECT_TRUE(relay.answerLost());
                              // Everything shown so far belongs to the first try. With two boxes
                              // up to now, the check is given the list from index 2 on.
                              firstTry = boxes.shown().size();
                              // Told once that whether it was done is not known yet.
                              QStringList told;
                              for (const vb::MsgBoxCall& box : boxes.shown())
                                  if (box.title == "Server Not Answering")
                                      told << box.prompt;
                              // A failure here returns from back() with the relay still set to be
                              // away, which is why the loop switches it on again after take().
                              ASSERT_FALSE(told.isEmpty()) << titles(boxes.shown()).join(", ").toStdString();
                              EXPECT_TRUE(told[0].contains("so it is not known yet whether it was done")) << told[0].toStdString();
                              // The standing order to go away is lifted first, then the server is
                              // brought back; the events processed next let waiting work run
                              // before the user tries again.
                              relay.awayAfterLoss(false);
                              relay.away(false);
                              QCoreApplication::processEvents();
                          }};
        road.take(boxes, steps);
        relay.awayAfterLoss(false);
        relay.away(false);
        // Ends the whole test and not just this road, since later roads count on what this one
        // should have stored.
        ASSERT_GE(firstTry, 0) << "the road was not taken to its end";
        road.check(boxes.shown().mid(firstTry));
        QCoreApplication::processEvents();
    }
}

// MySql is the one backend listed, as the relay needs a server's host and port to stand in front
// of.
INSTANTIATE_TEST_SUITE_P(Servers, SaveRoadOnALink, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
