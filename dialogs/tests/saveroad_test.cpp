// Every road that writes a user's entry to a server goes through the save road, so that a
// commit whose answer was lost is met by the next save of the same entry: driven as the user
// drives it, each road makes no write the data layer finds outside a save's noting. A road
// taken out of the save road fails here the day it is written.
#include "dialogsenv.h"

#include "appointments/tasksorcalls.h"
#include "diary/moddiary.h"
#include "dialogs/modmailing.h"
#include "dialogs/recorddialogs.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/saveroad.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "testsupport/dialogscript.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>

using namespace qvtest;

namespace {

// Drives user actions against a MySQL server and fails when one of them writes outside the save
// road. Each test seeds rows, opens the main window, builds a list of Road entries and hands it to
// takeEach, which compares the data layer's count of such writes before and after each action,
// then runs the entry's query to prove that the action really took place. The roads of a test run
// in list order on one window and one set of tables, so a road may depend on what an earlier one
// left behind.
class SaveRoad : public ::testing::Test, public DialogsEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        // The backend is fixed here instead of being a test parameter, because the rule under test
        // concerns writes to a server.
        useBackend(adodb::Backend::MySql);
    }
    void TearDown() override
    {
        // The clock override is process-wide, so it is handed back as a null QDateTime and no
        // fixed moment is carried into the next test.
        vb::setFixedNow(QDateTime());
        tearDownMachine();
    }

    // The stored query must give at least one row once the road has been taken. A deletion is
    // therefore proved with HAVING COUNT(*) = 0, which yields one row when nothing matches and
    // none while the record is still there.
    struct Road {
        const char* name;
        // Takes the road as the user does, through the window and its controls.
        std::function<void()> take;
        // What the road stored, read back: the road was really taken.
        const char* stored;
    };

    // Each road taken; none of them writes to the server outside the save road.
    void takeEach(const std::vector<Road>& roads)
    {
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            // The count runs on from road to road, so only the difference across this road
            // matters; the trace names the road in any failure.
            const adodb::WritesOffTheSaveRoad before = adodb::writesOffTheSaveRoad();
            road.take();
            // Events still queued by the road are worked off before the second reading; otherwise
            // a late write would be charged to the next road.
            QCoreApplication::processEvents();
            const adodb::WritesOffTheSaveRoad after = adodb::writesOffTheSaveRoad();
            // The message is built only on failure and shows the newest statements, 20 at most.
            // With 20 statements kept and the count up by 3, mid(17) gives the last three.
            EXPECT_EQ(after.count, before.count)
                << after.statements.mid(after.statements.size() - int(std::min<long long>(after.count - before.count, 20)))
                       .join("\n")
                       .toStdString();
            // A road that did nothing would pass the check above, so its stored result is asked
            // for as well.
            EXPECT_GE(count(road.stored), 1) << road.stored;
        }
    }

    // A dialog opened by `show`, its text box filled with `text`, saved.
    static std::function<void()> dialog(const char* window, std::function<void()> show, const char* box, QString text,
                                        const char* save = "cmdSave")
    {
        // The function runs long after dialog() has returned, so it copies its arguments. The
        // const char* ones are copied as pointers only and must point to string literals. The
        // inner handler may use references, since it runs during show(), while this frame still
        // exists.
        return [=] {
            ModalScript dialogs;
            MsgBoxScript boxes;
            dialogs.expect(window, [&](QDialog& d) {
                // A form with a last name box gets one filled in besides the road's own box; the
                // other forms skip this.
                if (auto* lastName = d.findChild<QLineEdit*>("txtLastName"))
                    lastName->setText("Ångström & Søn");
                // The box may be multi-line or single-line. The multi-line kind is looked for
                // first, and child() then fetches the line edit.
                if (auto* plain = d.findChild<QPlainTextEdit*>(box))
                    plain->setPlainText(text);
                else
                    child<QLineEdit>(d, box)->setText(text);
                child<QPushButton>(d, save)->click();
                EXPECT_FALSE(d.isVisible());
                // A refused save leaves the modal dialog open. Rejecting it lets show() return, so
                // the test reports a failure instead of hanging.
                if (d.isVisible())
                    d.reject();
            });
            show();
            // Any message box here means that the save was questioned or refused.
            EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        };
    }
};

// Covers new records, changed ones, deletions, a mailing and a calendar import. The mailing must
// stay ahead of the company deletion, as it records the company that the later road deletes.
TEST_F(SaveRoad, EveryRoadThatWritesAUsersEntryToAServerGoesThroughTheSaveRoad)
{
    // Without a server the test ends here and counts as passed, having checked nothing.
    if (!onServer())
        return;
    for (const char* who : {"Anna", "Bob"})
        exec("INSERT INTO DiaryUsers (Who) VALUES (?)", {who});
    frmCompanies& w = start();
    // This company exists to be deleted by a later road, so that the company the other roads work
    // on is left in place.
    const long doomed = addCompany("Łódź Ó Súilleabháin", "D1");
    // Two calls are stored, one to be changed and one to be deleted, so neither road takes the
    // other's row. The time of day is stored as a time on 1899-12-30, the zero day of Automation
    // dates.
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Notes) VALUES (?, '2026-03-01', '1899-12-30 09:00:00', 'Kept')",
         {qlonglong(company)});
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Notes) VALUES (?, '2026-03-01', '1899-12-30 10:00:00', 'Gone')",
         {qlonglong(company)});
    // The database assigns the call keys, so they are looked up by note text, at the moment the
    // road is taken.
    const auto keyOf = [&](const QString& sql) {
        return connect().openRecordset(sql, adodb::LockType::ReadOnly).fields(0).value().toString();
    };
    // Rereads the company records before going to the company, because earlier roads have written
    // in the meantime.
    const auto onAcme = [&] {
        w.datPrimaryRS->Refresh();
        goTo(w, company);
    };
    // The lambdas refer to locals of this test, which is why the list has to be used up by
    // takeEach before the test returns.
    const std::vector<Road> roads = {
        {"a new call", dialog("frmNewCall", [] { qv::ShowCallDialog(); }, "txtNote", "Call Łódź"),
         "SELECT * FROM Calls WHERE Notes = 'Call Łódź'"},
        {"a stored call changed",
         dialog("frmNewCall", [&] { qv::ShowCallDialog(keyOf("SELECT CallId FROM Calls WHERE Notes = 'Kept'")); }, "txtNote",
                "Kept, and changed"),
         "SELECT * FROM Calls WHERE Notes = 'Kept, and changed'"},
        {"a new request", dialog("frmNewRequest", [] { qv::ShowRequestDialog(); }, "txtNote", "Brochure for Zoë"),
         "SELECT * FROM Requests WHERE Notes = 'Brochure for Zoë'"},
        {"a new sale", dialog("frmNewSales", [] { qv::ShowSaleDialog(); }, "txtNote", "Søn 1"),
         "SELECT * FROM Sales WHERE SaleComment = 'Søn 1'"},
        {"a new contact", dialog("frmNewContact", [] { qv::ShowContactDialog(); }, "txtContactNote", "Bjørn's line"),
         "SELECT * FROM CompanyContacts WHERE Notes = 'Bjørn''s line'"},
        {"a new mail shot", dialog("frmNewMail", [] { qv::ShowSingleMailShotDialog(); }, "txtSubject", "Letter to Łódź"),
         "SELECT * FROM MailCampaign WHERE Subject = 'Letter to Łódź'"},
        {"a mailing's companies recorded",
         [&] {
             QList<qv::MailedCompany> both;
             qv::AddMailedCompany(both, qlonglong(company), "A1", "Acme");
             qv::AddMailedCompany(both, qlonglong(doomed), "D1", "Łódź Ó Súilleabháin");
             ModalScript dialogs;
             // The handler is queued before RecordCompaniesAsMailing is called, since the campaign
             // dialog opens inside that call.
             dialogs.expect("frmMailingCampaign", [&](QDialog& d) {
                 child<QLineEdit>(d, "txtSubject")->setText("Spring for Ångström");
                 child<QPushButton>(d, "cmdSave")->click();
             });
             MsgBoxScript yes({vb::vbYes});
             adodb::Connection cn = connect();
             EXPECT_EQ(qv::RecordCompaniesAsMailing(cn, both, "Record?", "Conflict"), qv::MailingRecorded::Done);
         },
         "SELECT * FROM MailingDetails d JOIN MailCampaign c ON c.CampaignId = d.CampaignId "
         "WHERE c.Subject = 'Spring for Ångström' AND d.CompanyId IS NOT NULL"},
        {"the record page's town typed and saved by Refresh",
         [&] {
             onAcme();
             w.tabPages->setCurrentPage(1);
             type(w.txtFields[6], "Kraków");
             // The town has only been typed so far and no save button is pressed; Refresh itself
             // has to store it.
             w.tool("AStandard", "miBRefresh").action()->trigger();
         },
         "SELECT * FROM Company WHERE Town = 'Kraków'"},
        {"a call deleted on the record page",
         [&] {
             onAcme();
             w.tabPages->setCurrentPage(2);
             qv::ShowCallsData();
             // The key is read while the call still exists, and the row is then found by that key,
             // so the test does not depend on the order of the list.
             const QString gone = keyOf("SELECT CallId FROM Calls WHERE Notes = 'Gone'");
             for (int i = 0; i < w.ctCallDetails->RowCount(); ++i)
                 if (w.ctCallDetails->RowData(i) == gone)
                     w.ctCallDetails->setSelectedRow(i);
             MsgBoxScript yes({vb::vbYes});
             w.tool("AStandard", "miBDelete").action()->trigger();
         },
         "SELECT COUNT(*) FROM Calls WHERE Notes = 'Gone' HAVING COUNT(*) = 0"},
        {"a company deleted on the record page",
         [&] {
             w.datPrimaryRS->Refresh();
             goTo(w, doomed);
             w.tabPages->setCurrentPage(1);
             // The company's name box clicked into, then Delete.
             w.show();
             // A widget holds keyboard focus only in a shown window, hence the show() just before.
             w.txtFields[1]->setFocus();
             MsgBoxScript yes({vb::vbYes});
             w.tool("AStandard", "miBDelete").action()->trigger();
         },
         "SELECT COUNT(*) FROM Company WHERE Reference = 'D1' HAVING COUNT(*) = 0"},
        {"a new task", dialog("frmNewTask", [] { qv::CreateTask(); }, "txtItem", "Ring Ångström"),
         "SELECT * FROM Tasks WHERE Item = 'Ring Ångström'"},
        {"a calendar file imported, then imported again",
         [&] {
             QTemporaryDir folder;
             const QString path = folder.filePath("calendar.ics");
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // A daily event with COUNT=2, starting tomorrow from 09:00 to 10:00, stands for two
             // appointments. The single arg() call fills both %1 places with the same date.
             f.write(QString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                             "UID:visit-0123456789abcdef0123456789abcdef@test\r\nDTSTART:%1T090000\r\n"
                             "DTEND:%1T100000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:Visit Łódź & Søn's\r\n"
                             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n")
                         .arg(vb::Date().addDays(1).toString("yyyyMMdd"))
                         .toUtf8());
             // Closing flushes the text to disk before the import opens the same path.
             f.close();
             // The second pass meets the appointments stored by the first. The road's query wants
             // exactly 2 rows, so a second import that added its two again would make 4 and fail.
             for (int time = 0; time < 2; ++time) {
                 DialogScript files;
                 files.choose(path);
                 ModalScript dialogs;
                 dialogs.expect("frmOutlookImport", [](QDialog& d) {
                     child<QPushButton>(d, "cmdImport")->click();
                     EXPECT_FALSE(d.isVisible());
                     if (d.isVisible())
                         d.reject();
                 });
                 MsgBoxScript boxes;
                 w.tool("miAppointments", "miImportfromOutlook").action()->trigger();
                 EXPECT_EQ(boxes.count(), 1);
             }
         },
         "SELECT COUNT(*) FROM Diary WHERE Detail LIKE 'Visit Łódź & Søn''s%' HAVING COUNT(*) = 2"},
    };
    takeEach(roads);
}

// The diary's Paste, the day view's drags and the task list's Edit Task, driven as the user
// drives them.
TEST_F(SaveRoad, TheDiarysPasteDragsAndEditTaskGoThroughTheSaveRoad)
{
    if (!onServer())
        return;
    for (const char* who : {"Anna", "Bob"})
        exec("INSERT INTO DiaryUsers (Who) VALUES (?)", {who});
    frmCompanies& w = start();
    exec("INSERT INTO Tasks (KeyId, Who, Item, Priority) VALUES ('AnnaT1', 'Anna', 'Ring Zoë', '2-Med')");
    // Start and end are minutes after midnight: 540 to 570 is 09:00 to 09:30.
    exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, DTG) VALUES ('AnnaK1', 'Anna', ?, 540, 570, "
         "'Visit Łódź', ?)",
         {FixedNow.date(), FixedNow});
    const QDate today = FixedNow.date();
    // Two rows a week apart share one RepeatId and so form a series, with keys AnnaW0 and AnnaW1.
    // Only AnnaW0 is dragged, yet both must move from 720 to 780.
    for (int week = 0; week < 2; ++week)
        exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, DTG) VALUES (?, 'Anna', ?, 720, "
             "780, 'Team Zoë', 'Anna4-1', ?)",
             {QStringLiteral("AnnaW%1").arg(week), today.addDays(7 * week), FixedNow});
    // The meeting is one row in each person's diary under a shared RepeatId. Dragging Anna's row
    // must move Bob's too.
    for (const char* who : {"Anna", "Bob"})
        exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, DTG) VALUES (?, ?, ?, 900, 960, "
             "'Plan Søn', 'Anna7-u', ?)",
             {QStringLiteral("%1M1").arg(who), who, today, FixedNow});
    // This row has no RepeatId, so it moves alone. The times are spaced so the drags do not
    // overlap: the meeting, moved to 960 to 1020, ends just where this one starts.
    exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, DTG) VALUES ('AnnaK2', 'Anna', ?, 1020, 1080, "
         "'Ring Ångström', ?)",
         {today, FixedNow});
    // The day view's item of key dragged an hour later in its own column, every question
    // answered Yes, the day shown first; the drag ends the item's edit.
    const auto dragLater = [&](const char* key) {
        w.mvwDiary->setSelectedDate(today);
        w.ctAppt->ClearItems();
        qv::LoadAppointments(today);
        vb::DayView& v = *w.ctAppt;
        const int i = v.FindItem(key);
        // Item numbers count from 1, so a result of 0 or less means the key was not found. The
        // assertion leaves only this lambda, and the road's query then fails as well.
        ASSERT_GT(i, 0);
        // The item is gripped 6 pixels below its top edge and dropped on the slot 60 minutes after
        // its start, in the same column; AnnaW0 goes from 720 to 780.
        const QPoint from(v.ItemRect(i).center().x(), v.ItemRect(i).top() + 6);
        const QPoint to = v.SlotRect(v.ItemColumn(i), v.ItemStart(i) + 60).center();
        MsgBoxScript yes({vb::vbYes, vb::vbYes});
        QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, from);
        // A short first move of 12 pixels starts the drag before the pointer travels to the target
        // slot.
        QTest::mouseMove(&v, from + QPoint(0, 12));
        QTest::mouseMove(&v, to);
        QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, to);
        // A drag may put up questions, so the number of boxes is left open; only a conflict box
        // would be wrong, since nobody else is editing.
        for (const auto& box : yes.shown())
            EXPECT_NE(box.title, "Editing Conflict");
    };
    const std::vector<Road> roads = {
        {"a stored task edited with a double-click",
         [&] {
             qv::gintDisplayOptions = 1;
             qv::LoadTasks();
             for (int i = 0; i < w.ctTasks->RowCount(); ++i)
                 if (w.ctTasks->RowData(i) == "AnnaT1")
                     w.ctTasks->setSelectedRow(i);
             // The trailing parentheses run the returned function at once; the emitted
             // double-click is what opens the dialog.
             dialog("frmNewTask", [&] { emit w.ctTasks->DblClick(); }, "txtItem", "Ring Zoë again")();
         },
         "SELECT * FROM Tasks WHERE Item = 'Ring Zoë again'"},
        {"an appointment copied and pasted on the next day",
         [&] {
             const QDate day = FixedNow.date();
             // The drag roads further down work with pixel positions and do not show the window
             // themselves. They rely on this road having left it sized, visible and on the diary
             // page.
             w.resize(1200, 800);
             w.show();
             qv::gintDisplayOptions = 1;
             w.mvwDiary->setSelectedDate(day);
             w.tabPages->setCurrentPage(7);
             QCoreApplication::processEvents();
             qv::LoadAppointments(day);
             const int item = w.ctAppt->FindItem("AnnaK1");
             w.ctAppt->setSelectedItem(item);
             // The view's own selection and the global selected item are both set, as the menu
             // choice is run directly without a click on the item.
             qv::gintSelectedAppt = item;
             MsgBoxScript yes({vb::vbYes, vb::vbYes, vb::vbYes});
             qv::RunMenuChoice("miCopyAppt", 7);
             w.mvwDiary->setSelectedDate(day.addDays(1));
             // The copy was taken while the first day was loaded. The view is then emptied and
             // filled with the next day, so that Paste works on the new date; the query expects
             // the original and one copy.
             w.ctAppt->ClearItems();
             qv::LoadAppointments(day.addDays(1));
             w.ctAppt->setSelectedColumn(1);
             qv::RunMenuChoice("miPasteAppt", 7);
         },
         "SELECT COUNT(*) FROM Diary WHERE Detail = 'Visit Łódź' HAVING COUNT(*) = 2"},
        {"a weekly series dragged an hour later, from this day on", [&] { dragLater("AnnaW0"); },
         "SELECT COUNT(*) FROM Diary WHERE RepeatId = 'Anna4-1' AND StartTime = 780 HAVING COUNT(*) = 2"},
        {"a meeting dragged an hour later", [&] { dragLater("AnnaM1"); },
         "SELECT COUNT(*) FROM Diary WHERE RepeatId = 'Anna7-u' AND StartTime = 960 HAVING COUNT(*) = 2"},
        {"a single appointment dragged an hour later", [&] { dragLater("AnnaK2"); },
         "SELECT * FROM Diary WHERE KeyId = 'AnnaK2' AND StartTime = 1080"},
    };
    takeEach(roads);
}

} // namespace
