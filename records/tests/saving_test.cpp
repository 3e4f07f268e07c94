// Saving the company record: what is written, the stamp, the refusals the back end gives
// and their messages, and editing conflicts between two users on both back ends.
#include "recordenv.h"

#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/sentsave.h"
#include "dialogs/modsales.h"
#include "records/contacts.h"
#include "testsupport/damagedfile.h"
#include "testsupport/failingreads.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/ownserver.h"
#include "testsupport/relay.h"
#include "testsupport/roadtrace.h"
#include "testsupport/saveagain.h"
#include "testsupport/smalldisk.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QDateTime>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

using namespace qvtest;

namespace {

const QDateTime OldStamp(QDate(2001, 2, 3), QTime(4, 5, 6));

// Another user of the same back end: the company list on a connection of its own, with a
// box bound to the town, as the record page of another copy of the program has it.
struct OtherUser {
    vb::DataControl dat;
    QLineEdit town;

    OtherUser(long companyId)
    {
        dat.setConnectionString(qv::gstrConnection);
        dat.setOpener([](adodb::Connection& cn, const QString&) { qv::OpenDataConnection(cn); });
        dat.setRecordSource(frmCompanies::CompanyRecordSource());
        dat.bind(&town, "Town");
        dat.Refresh();
        dat.Recordset().setBookmark(qlonglong(companyId));
    }
    void saveTown(const QString& value)
    {
        town.setText(value);
        dat.Recordset().update();
    }
    void deleteCompany()
    {
        const adodb::WriteOffTheSaveRoad other("another desktop's deletion");
        dat.Recordset().deleteCurrent();
    }
};

using Saving = RecordTest;

TEST_F(Saving, NoChangeWritesNothingAndStampsNothing)
{
    const long id = addCompany("Acme", "A1", {{"DTG", OldStamp}});
    frmCompanies& w = load();
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp);
}

TEST_F(Saving, NotesTypedOnSeveralLinesAreStoredWithCrLfAsTheRestOfTheData)
{
    const long id = addCompany("Acme", "A1", {{"Notes", "Brought over\r\nfrom before"}});
    const long other = addCompany("Beta", "B1", {{"Notes", "Old\rMac"}});
    frmCompanies& w = load();
    goTo(w, id);
    auto* notes = static_cast<QTextEdit*>(w.txtFields[17]);
    // A stored CR LF shows as a line break and, untouched, writes nothing.
    EXPECT_EQ(notes->toPlainText(), "Brought over\nfrom before");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Notes").toString(), "Brought over\r\nfrom before");
    // Enter typed in the box stores CR LF.
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "and now");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Notes").toString(), "Brought over\r\nfrom before\r\nand now");
    // A lone CR another program stored shows as a line break too.
    goTo(w, other);
    EXPECT_EQ(notes->toPlainText(), "Old\nMac");
}

TEST_F(Saving, AValueOfTheWrongTypeIsDroppedAndStopsOnlyTheCommandThatAskedForTheSave)
{
    const long id = addCompany("Acme", "A1", {{"FirstContactDate", QDate(2020, 5, 4)}});
    frmCompanies& w = load();
    const struct {
        const char* who;
        std::function<void(frmCompanies&)> asks;
        bool flag;
    } cases[] = {
        {"a command that saves first", [](frmCompanies& w) { w.Tag = "Saving"; }, true},
        {"the user-field button", [](frmCompanies& w) { w.cmdAdjust[0]->setFocus(); }, true},
        {"the status combo", [](frmCompanies& w) { w.cboStatus->setFocus(); }, true},
        {"a page switch", [](frmCompanies& w) { w.Tag = "1"; w.txtFields[6]->setFocus(); }, false},
    };
    for (const auto& c : cases) {
        c.asks(w);
        type(w.txtFields[13], "soon");
        MsgBoxScript boxes;
        EXPECT_FALSE(w.SaveRecordData()) << c.who;
        ASSERT_EQ(boxes.count(), 1) << c.who;
        EXPECT_EQ(boxes.last().title, "Action Cancelled");
        EXPECT_EQ(boxes.last().prompt, "An incorrect type of data has been entered on this record.\r"
                                       "If it is a date format field, then a valid date must be entered.\r"
                                       "The invalid field entry has been deleted, please enter the information again.");
        EXPECT_EQ(w.gblnLoadStatusNotAllowed, c.flag) << c.who;
        // The wrong entry is gone from the box; the stored date is as it was.
        EXPECT_EQ(text(w.txtFields[13]), vb::FormatFieldValue(QDate(2020, 5, 4)));
        EXPECT_EQ(stored(id, "FirstContactDate").toDate(), QDate(2020, 5, 4));
        w.gblnLoadStatusNotAllowed = false;
        w.Tag.clear();
    }
}

TEST_F(Saving, AReferenceInUseKeepsTheEditsUnfilteredAndDropsThemWhileFiltered)
{
    addCompany("Taken", "T1");
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    goTo(w, id);

    type(w.txtFields[6], "York");
    type(w.txtFields[11], "T1");
    {
        MsgBoxScript boxes;
        EXPECT_FALSE(w.SaveRecordData());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Duplicate Value");
        EXPECT_EQ(boxes.last().prompt, "The reference for this record is used already. Create a different reference and "
                                       "then save the record again.");
    }
    EXPECT_EQ(text(w.txtFields[6]), "York");
    type(w.txtFields[11], "A2");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Reference").toString(), "A2");
    EXPECT_EQ(stored(id, "Town").toString(), "York");

    filter(w, "Town = 'York'");
    type(w.txtFields[6], "Hull");
    type(w.txtFields[11], "T1");
    {
        MsgBoxScript boxes;
        EXPECT_FALSE(w.SaveRecordData());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().prompt.endsWith("Your changes for this record have been discarded and searching turned off. "
                                                 "Re-enter your changes, create a different reference and then save the "
                                                 "record again."));
    }
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 2");
    EXPECT_EQ(text(w.txtFields[6]), "York");
    EXPECT_EQ(text(w.txtFields[11]), "A2");
}

TEST_F(Saving, ACategoryTheBackEndRefusesNamesBothLookupTerms)
{
    exec("INSERT INTO CategoryType (CatId) VALUES ('Trade')");
    const long id = addCompany("Acme", "A1", {{"Category", "Trade"}});
    frmCompanies& w = load();
    w.cboCategory->setCurrentText("Nonsense");
    MsgBoxScript boxes;
    EXPECT_FALSE(w.SaveRecordData());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Delete Error");
    EXPECT_TRUE(boxes.last().prompt.startsWith("You cannot delete the Status or Category value.\rChoose one of the "));
    EXPECT_EQ(stored(id, "Category").toString(), "Trade");
}

// A save is whole or not at all. The Town typed on the record page, then Refresh or Next
// while the data file cannot be read or written for a moment, another desktop's long save
// holds it, or its disk is full: the fault is told in its own words, nothing at all reaches the file (no
// stamp either), the typed Town stays on screen with the company, and the same command
// stores it, stamped, once the fault has passed.
TEST_F(Saving, ASaveThatFailsWritesNothingAndTheNextSaveStoresWhatWasTyped)
{
    SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    // The data file on the small disk.
    const QString onDisk = disk.filePath("QVData.dat");
    ASSERT_TRUE(QFile::copy(dataFile, onDisk));
    dataFile = onDisk;
    qv::gstrConnection = qv::JetConnectionString(dataFile);
    qv::gstrDataSource = dataFile;
    const long id = addCompany("Ångström & Søn's", "A1", {{"Town", "Leeds"}});
    addCompany("Łódź", "B1");
    FailingReads reads;   // the data file's reads, made to fail on request
    // Every connection is opened through the failing reads, and none outlives them.
    adodb::releaseIdleConnections();
    const auto closeFirst = qScopeGuard([] {
        release();
        adodb::releaseIdleConnections();
    });
    frmCompanies& w = load();

    using Ended = std::function<void()>;
    const struct {
        const char* fault;
        std::function<Ended()> begin;   // the fault starts; what it returns ends it
        const char* title;
    } faults[] = {
        {"reads failing for 2 s",
         [&] {
             reads.failFor(std::chrono::seconds(2));
             return Ended([&] { reads.failFor(std::chrono::milliseconds(0)); });
         },
         "Data File Not Read"},
        {"writes failing at the commit, the folder still there",
         [&] {
             reads.failWritesFor(std::chrono::minutes(10));
             return Ended([&] { reads.failWritesFor(std::chrono::milliseconds(0)); });
         },
         "Data File Not Written"},
        {"a colleague's long save",
         [&] {
             auto colleague = std::make_shared<LongSave>(dataFile);
             return Ended([colleague] { colleague->release(); });
         },
         "Data File Busy"},
        {"a colleague's long read, at the commit",
         [&] {
             auto colleague = std::make_shared<LongRead>(dataFile);
             return Ended([colleague] { colleague->release(); });
         },
         "Data File Busy"},
        {"a full disk",
         [&] {
             disk.fill();
             return Ended([&] { disk.release(); });
         },
         "Disk Full"},
    };
    const struct {
        const char* name;
        std::function<void()> give;
    } commands[] = {
        {"Refresh", [&] { w.tool("AStandard", "miBRefresh").action()->trigger(); }},
        {"Next", [&] { w.cmdNavigate[2]->click(); }},
    };
    w.tabPages->setCurrentPage(1);   // the record page with its contacts
    auto* town = static_cast<QLineEdit*>(w.txtFields[6]);
    int n = 0;
    for (const auto& f : faults) {
        for (const auto& c : commands) {
            const std::string what = std::string(f.fault) + ", " + c.name;
            goTo(w, id);
            exec("UPDATE Company SET DTG = ? WHERE CompanyId = ?", {OldStamp, qlonglong(id)});
            const QByteArray before = fileChecksum(dataFile);
            const QString typed = QStringLiteral("Ó Súilleabháin %1").arg(++n);
            town->setFocus();
            town->selectAll();
            for (const QChar letter : typed) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                QApplication::sendEvent(town, &key);
            }
            ASSERT_EQ(town->text(), typed) << what;

            MsgBoxScript boxes;
            const Ended end = f.begin();
            c.give();
            end();
            std::string shown;
            for (const auto& box : boxes.shown())
                shown += "\n" + box.title.toStdString() + ": " + box.prompt.toStdString();
            ASSERT_EQ(boxes.count(), 1) << what << shown;
            EXPECT_EQ(boxes.last().title, f.title) << what << ": " << boxes.last().prompt.toStdString();
            EXPECT_EQ(town->text(), typed) << what;
            EXPECT_EQ(w.txtCompanyId->text(), QString::number(id)) << what;
            EXPECT_EQ(fileChecksum(dataFile), before) << what;
            EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp) << what;

            c.give();
            EXPECT_EQ(boxes.count(), 1) << what << ": " << boxes.last().title.toStdString();
            EXPECT_EQ(stored(id, "Town").toString(), typed) << what;
            EXPECT_GT(stored(id, "DTG").toDateTime(), OldStamp) << what;
        }
    }
}

using SavingOnBackEnds = RecordBackendTest;

TEST_P(SavingOnBackEnds, AChangedTownIsSavedAndStampedAndThePageStaysOnTheCompany)
{
    addCompany("Other", "O1");
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}, {"DTG", OldStamp}});
    frmCompanies& w = load();
    goTo(w, id);
    addContact(id, "Ann", "Smith");
    const QDateTime before = vb::Now();
    exec("UPDATE Company SET DTG = ? WHERE CompanyId = ?", {OldStamp, qlonglong(id)});

    type(w.txtFields[6], "York");
    EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp);
    EXPECT_TRUE(w.SaveRecordData());

    EXPECT_EQ(stored(id, "Town").toString(), "York");
    EXPECT_GE(stored(id, "DTG").toDateTime(), before);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 2");
    EXPECT_EQ(w.windowTitle(), "Quorvia - Acme");
    ASSERT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_EQ(w.ctContacts->CellText(0, 2), "Ann Smith");
    bool notes = false;
    EXPECT_FALSE(qv::CheckRecordChanged(notes));
}

TEST_P(SavingOnBackEnds, ASaveReadsTheListAgainWithOtherUsersChangesAndKeepsTheCompany)
{
    const long acme = addCompany("Acme", "A1");
    const long beta = addCompany("Beta", "B1");
    addCompany("Cole", "C1");
    qv::gstrSortOrder = "Company";
    frmCompanies& w = load();
    goTo(w, beta);
    ASSERT_EQ(w.txtCount->text(), "Record: 2 of 3");

    // Meanwhile another user adds two companies and deletes one.
    addCompany("Aaron", "A0");
    addCompany("Dale", "D1");
    exec("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(acme)});
    type(w.txtFields[6], "York");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 4");
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(beta));

    // A new name moves the company in the order: the list follows it.
    type(w.txtFields[1], "Zeta");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(w.txtCount->text(), "Record: 4 of 4");
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(beta));
    EXPECT_EQ(w.windowTitle(), "Quorvia - Zeta");
    EXPECT_EQ(stored(beta, "Town").toString(), "York");
}

TEST_P(SavingOnBackEnds, TheSecondOfTwoUsersSavingACompanyIsToldAndSeesTheFirstUsersVersion)
{
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    OtherUser other(id);

    type(w.txtFields[6], "Hull");
    other.saveTown("York");
    MsgBoxScript boxes;
    EXPECT_FALSE(w.SaveRecordData());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_TRUE(boxes.last().prompt.startsWith("It seems another user edited this record just before you did.\r\n"));
    EXPECT_EQ(stored(id, "Town").toString(), "York");
    EXPECT_EQ(text(w.txtFields[6]), "York");
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    bool notes = false;
    EXPECT_FALSE(qv::CheckRecordChanged(notes));
}

TEST_P(SavingOnBackEnds, ARefusedSaveLeavesTheOtherUsersStampAndANoChangeSaveAfterItWritesNothing)
{
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    OtherUser other(id);

    type(w.txtFields[6], "Hull");
    // The other user saves the town with his stamp.
    const QDateTime bobs(QDate(2026, 3, 15), QTime(10, 35));
    other.saveTown("York");
    exec("UPDATE Company SET DTG = ? WHERE CompanyId = ?", {bobs, qlonglong(id)});
    MsgBoxScript boxes;
    EXPECT_FALSE(w.SaveRecordData());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_EQ(stored(id, "DTG").toDateTime(), bobs);
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "DTG").toDateTime(), bobs);
    EXPECT_EQ(boxes.count(), 1);
}

TEST_P(SavingOnBackEnds, ACompanyDeletedByTheOtherUserIsReportedAndTheFirstCompanyShown)
{
    const long first = addCompany("Alpha", "A1");
    const long id = addCompany("Beta", "B1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    goTo(w, id);
    OtherUser other(id);

    type(w.txtFields[6], "Hull");
    other.deleteCompany();
    MsgBoxScript boxes;
    EXPECT_FALSE(w.SaveRecordData());
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].title, "Editing Conflict");
    EXPECT_EQ(boxes.shown()[1].prompt, "This record has been deleted by another user");
    EXPECT_EQ(boxes.shown()[1].title, "Refresh Complete");
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(first));
    EXPECT_FALSE(stored(id, "Town").isValid());
}

TEST_P(SavingOnBackEnds, AConflictAtCloseDownIsReadAgainAndToldAndTheCloseWaits)
{
    const long id = addCompany("Acme", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    OtherUser other(id);

    type(w.txtFields[6], "Hull");
    other.saveTown("York");
    MsgBoxScript boxes;
    EXPECT_FALSE(w.CloseDownProg());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_TRUE(boxes.last().prompt.startsWith("Your changes to this record could not be saved"));
    EXPECT_EQ(text(w.txtFields[6]), "York");
    EXPECT_EQ(stored(id, "Town").toString(), "York");
}

TEST_P(SavingOnBackEnds, NotesAreWrittenWithTheRowAndKeptWhenTheRowIsRefused)
{
    addCompany("Taken", "T1");
    const long id = addCompany("Acme", "A1", {{"Notes", "Old"}});
    frmCompanies& w = load();
    goTo(w, id);
    const QString notes = "O'Neil's notes: \"quoted\" \\ and 'more'";

    type(w.txtFields[17], notes);
    type(w.txtFields[11], "T1");
    {
        MsgBoxScript boxes;
        EXPECT_FALSE(w.SaveRecordData());
        EXPECT_EQ(boxes.last().title, "Duplicate Value");
    }
    // Nothing of the refused row was written, and the notes are still there to save.
    EXPECT_EQ(stored(id, "Notes").toString(), "Old");
    EXPECT_EQ(text(w.txtFields[17]), notes);

    type(w.txtFields[11], "A2");
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Notes").toString(), notes);
    EXPECT_EQ(text(w.txtFields[17]), notes);
}

// A colleague's long save holds the data past the wait: the user is told so in plain words,
// nobody is said to have edited the record, the edit stays on screen and in the record set,
// and the same Refresh saves it, and Next moves, once the save elsewhere has ended.
TEST_P(SavingOnBackEnds, AColleaguesLongSaveKeepsTheEditForTheNextSave)
{
    const long id = addCompany("Ångström & Søn's", "A1", {{"Town", "Leeds"}, {"DTG", OldStamp}});
    const long next = addCompany("Łódź", "B1");
    frmCompanies& w = load();
    type(w.txtFields[6], "Ó Súilleabháin");
    const auto refresh = [&] { w.tool("AStandard", "miBRefresh").action()->trigger(); };
    {
        const auto colleague = longSave();
        MsgBoxScript boxes;
        refresh();
        ASSERT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        // On a server no data file is busy: the server is named, and another desktop holds the rows.
        const QString cause = onServer() ? "The server '" + qvtest::mariaDbServer()->host + ":" + QString::number(qvtest::mariaDbServer()->port)
                                               + "' is busy: another desktop holds the entries this needs while it saves "
                                                 "a change to them."
                                         : QString("The data file is busy: another desktop is still saving a large change "
                                                   "to it.");
        EXPECT_EQ(boxes.last().prompt,
                  cause + "\r\n\r\nNothing has been saved yet, and nothing is lost. Wait a moment, then try again.");
        EXPECT_EQ(text(w.txtFields[6]), "Ó Súilleabháin");
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    }
    // Nothing was written, the stamp neither.
    EXPECT_EQ(stored(id, "DTG").toDateTime(), OldStamp);
    MsgBoxScript boxes;
    refresh();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(stored(id, "Town").toString(), "Ó Súilleabháin");
    EXPECT_GT(stored(id, "DTG").toDateTime(), OldStamp);
    w.cmdNavigate[2]->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(next));
    EXPECT_EQ(text(w.txtFields[1]), "Łódź");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SavingOnBackEnds, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

// A desktop on a server of the test's own, which the test stops and starts again on its port
// as a server restarted under the running program.
class ServerRestarted : public ::testing::Test, public RecordEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        QV_NEED_MARIADB(mariaDbServer())
        const std::optional<MariaDbServer> server = own.start();
        ASSERT_TRUE(server);
        useServer(*server);
    }
    void TearDown() override { tearDownMachine(); }

    // The main window's one-minute reminder check, as its timer gives it.
    static void reminderTick(frmCompanies& w) { QMetaObject::invokeMethod(w.tmrReminder, "timeout"); }
    static void refresh(frmCompanies& w) { w.tool("AStandard", "miBRefresh").action()->trigger(); }
    // The program pointed at the test's own server through `server`'s relay.
    void throughRelay(SaveAgainServer& server)
    {
        server.use(own, *mariaDb);
        server.useDatabase(database);
        qv::gstrConnection = qv::MySqlConnectionString(database, server.relayAddress(), mariaDb->user);
        adodb::releaseIdleConnections();
    }

    OwnServer own;
};

// The server stops with a town typed on the record page. The reminder check that meets it
// neither waits nor says a word; the save of a Refresh waits, and the server answers again
// meanwhile: no box, the town stays on screen and is saved.
TEST_F(ServerRestarted, ATownTypedOutlivesAServerBackWhileTheCheckOrTheSaveWaits)
{
    const long id = addCompany("Ångström & Søn's", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    const struct {
        const char* meets;
        std::function<void()> give;
        bool waits;
    } cases[] = {
        {"the reminder check", [&] { reminderTick(w); }, false},
        {"a Refresh", [&] { refresh(w); }, true},
    };
    // The program's wait line, as start-up installs it.
    vb::ShowLockWaits();
    const auto noLine = qScopeGuard([] {
        adodb::setLockWaitObserver(nullptr);
        adodb::setServerWaitObserver(nullptr);
    });
    const auto waitLine = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmLockWait")
                return top->findChild<QLabel*>("lblLockWait")->text();
        return QString();
    };
    int n = 0;
    for (const auto& c : cases) {
        QV_ROAD(c.meets);
        const QString typed = QStringLiteral("Ó Súilleabháin %1").arg(++n);
        type(w.txtFields[6], typed);
        own.stop();
        MsgBoxScript boxes;
        {
            ServerWaitHook hook(&own);
            c.give();
            if (c.waits)
                EXPECT_GE(hook.calls(), 1);
            else
                EXPECT_EQ(hook.calls(), 0) << "the reminder check waited for the server";
        }
        if (c.waits)
            EXPECT_EQ(waitLine(), "The server is not answering. " + QCoreApplication::applicationName()
                                      + " goes on as soon as it answers again.");
        EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(text(w.txtFields[6]), typed);
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
        {
            // A server the check left away answers again while this Refresh waits.
            ServerWaitHook hook(&own);
            refresh(w);
        }
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(stored(id, "Town").toString(), typed);
    }
}

// A server that stays away. Only a wait the user was told of counts, and only the user's own
// actions: the reminder check, which only reads, neither waits nor says anything, however
// long the server is away, and never ends the program. The user's Refresh waits and says the server
// is not answering, the town kept on screen; while the town waits to be saved, a server
// still away is told again at each action, with the choice to end the program (No keeps
// it), and the town is saved once the server answers. Only where nothing typed would be
// lost does a whole wait after a told one take the lost network's road, and a Yes to the
// choice ends the program. Each action ends as the program goes back to its events.
TEST_F(ServerRestarted, AServerAwayForGoodEndsTheProgramOnlyWhereNothingTypedIsLostOrAsTheUserChooses)
{
    const long id = addCompany("Ångström & Søn's", "A1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    type(w.txtFields[6], "Łódź");
    MsgBoxScript boxes;
    ServerWaitHook hook;
    const auto nextAction = [] { QCoreApplication::processEvents(); };
    const auto toldAway = [&](const QString& typed) {
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering");
        EXPECT_TRUE(boxes.last().prompt.contains("is not answering")) << boxes.last().prompt.toStdString();
        EXPECT_TRUE(boxes.last().prompt.contains("what you typed is still on screen"));
        EXPECT_EQ(text(w.txtFields[6]), typed);
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    };
    const auto toldStillAway = [&](const QString& typed) {
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering");
        EXPECT_TRUE(boxes.last().prompt.contains("is still not answering")) << boxes.last().prompt.toStdString();
        const QString app = QCoreApplication::applicationName();
        EXPECT_TRUE(boxes.last().prompt.contains("End " + app + " now? Yes ends it at once, and what you typed that is not "
                                                 "saved is lost. No keeps " + app + " open"))
            << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().buttons & (vb::vbYesNo | vb::vbDefaultButton2), vb::vbYesNo | vb::vbDefaultButton2);
        EXPECT_EQ(text(w.txtFields[6]), typed);
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
    };

    own.stop();
    reminderTick(w);
    EXPECT_EQ(hook.calls(), 0) << "the reminder check waited for the server";
    EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
    EXPECT_EQ(text(w.txtFields[6]), "Łódź");
    nextAction();
    refresh(w);
    ASSERT_EQ(boxes.count(), 1);
    toldAway("Łódź");

    // Told: the reminder checks that follow still neither wait nor say anything, and end nothing.
    for (int tick = 0; tick < 2; ++tick) {
        nextAction();
        const int calls = hook.calls();
        EXPECT_NO_THROW(reminderTick(w));
        EXPECT_EQ(hook.calls(), calls) << "the reminder check waited for the server";
        EXPECT_EQ(boxes.count(), 1);
    }
    // The user's own actions: the town waits, so each is told again and the window kept.
    for (int action = 0; action < 2; ++action) {
        nextAction();
        EXPECT_NO_THROW(refresh(w));
        ASSERT_EQ(boxes.count(), 2 + action);
        toldStillAway("Łódź");
    }

    // Back by the next Refresh: saved once, and the count starts again.
    own.restart();
    nextAction();
    refresh(w);
    EXPECT_EQ(boxes.count(), 3);
    EXPECT_EQ(stored(id, "Town").toString(), "Łódź");

    // Typed again and away again: told, then still away, and the user chooses to end.
    type(w.txtFields[6], "Ó Súilleabháin");
    own.stop();
    nextAction();
    refresh(w);
    ASSERT_EQ(boxes.count(), 4);
    toldAway("Ó Súilleabháin");
    nextAction();
    boxes.answer(vb::vbYes);
    EXPECT_THROW(refresh(w), vb::ProgramEnded);
    ASSERT_EQ(boxes.count(), 5);
    toldStillAway("Ó Súilleabháin");
    own.restart();
    nextAction();
    EXPECT_EQ(stored(id, "Town").toString(), "Łódź");

    // Nothing typed: the whole wait after a told one is the lost network, and the program ends.
    w.UndoChanges();
    own.stop();
    nextAction();
    refresh(w);
    ASSERT_EQ(boxes.count(), 6);
    EXPECT_EQ(boxes.last().title, "Server Not Answering");
    nextAction();
    EXPECT_THROW(refresh(w), vb::ProgramEnded);
    ASSERT_EQ(boxes.count(), 7);
    EXPECT_EQ(boxes.last().title, "Checking Diary Reminders");
    EXPECT_TRUE(boxes.last().prompt.startsWith("The network or a disk has been disconnected. This program will now end."));
    own.restart();
}

} // namespace

namespace {

// A new company on the record page, the answer to the commit of its new row (made at the
// first key typed) lost, and the server killed and started again before it could be looked
// up: the next Refresh stores what the page holds once, under the number the row was stored
// with, in place, so that a call and a contact another desktop added to it meanwhile stay,
// and is no editing conflict; another desktop's company at the number the lost row had, or
// the page's company another desktop changed meanwhile, is never taken for it nor written
// over: the user is told what is stored, and the Refresh after stores the page's company
// beside it. A commit that never reached the server leaves no row, which the page cannot tell
// from one another desktop deleted since: it asks first the same way.
TEST_F(ServerRestarted, ANewCompanyWhoseAnswerWasLostIsStoredOnceByTheNextRefresh)
{
    SaveAgainServer server;
    throughRelay(server);
    frmCompanies& w = load();
    int n = 0;
    for (const SaveAgainCase& c : SaveAgainCases) {
        QV_ROAD(c.name);
        const QString first = QStringLiteral("Łódź Fabryka %1").arg(++n);
        const QString last = c.how == SavedAgain::ChangedText ? first + QStringLiteral(" & Søn") : first;
        w.tabPages->setCurrentPage(1);
        w.ctlPreviousControl = w.txtFields[1];
        w.ProcessAddNew();
        server.arm(c.how, QString());
        MsgBoxScript boxes;
        // Typed a key at a time, as a keyboard types letters beyond ASCII.
        for (const QChar letter : first) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(w.txtFields[1], &press);
        }
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        type(w.txtFields[6], "Kraków");
        // The page begins the company again, to be stored by the next save.
        EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::Add);
        EXPECT_EQ(text(w.txtFields[1]), first);
        const QString sentKey = server.held("SELECT MAX(CompanyId) FROM Company").toString();
        server.killAndRestart();
        const QString other = QStringLiteral("Ó Súilleabháin's %1").arg(n);
        if (c.how == SavedAgain::OtherDesktopsRow)
            server.exec("INSERT INTO Company (CompanyId, Company, Town) VALUES (?, ?, 'Leeds')", {sentKey.toLongLong(), other});
        if (c.how == SavedAgain::OtherDesktopAdds) {
            server.exec("INSERT INTO Calls (CompanyId, Notes) VALUES (?, 'Bob: they want 40 units')", {sentKey.toLongLong()});
            server.exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) VALUES (?, 'Zoë', 'Ó Súilleabháin')",
                        {sentKey.toLongLong()});
        }
        if (c.how == SavedAgain::OtherDesktopChanges)
            server.exec("UPDATE Company SET Town = ?, DTG = '2026-03-15 09:00:00' WHERE CompanyId = ?", {other, sentKey.toLongLong()});
        if (c.how == SavedAgain::ChangedText)
            type(w.txtFields[1], last);
        QCoreApplication::processEvents();
        refresh(w);
        const bool asked = toldWhatIsStored(c.how) || c.how == SavedAgain::NeverReached;
        if (asked) {
            // Nothing written, what is stored named; the page still holds the company, and the
            // next Refresh stores it as one of its own.
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
            const QString named = c.how == SavedAgain::NeverReached ? QStringLiteral("Company %1 is not stored")
                                                                     : QStringLiteral("Company %1: ");
            EXPECT_TRUE(boxes.last().prompt.contains(named.arg(sentKey)))
                << boxes.last().prompt.toStdString();
            EXPECT_EQ(count("SELECT * FROM Company WHERE Company = ? AND Town = 'Kraków'", {last}), 0);
            EXPECT_EQ(text(w.txtFields[1]), last);
            refresh(w);
        }
        EXPECT_EQ(boxes.count(), asked ? 2 : 1)
            << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(count("SELECT * FROM Company WHERE Company = ? AND Town = 'Kraków'", {last}), 1);
        EXPECT_EQ(text(w.txtFields[1]), last);
        if (toldWhatIsStored(c.how)) {
            // The row at the number as the other desktop left it.
            EXPECT_EQ(stored(sentKey.toLong(), c.how == SavedAgain::OtherDesktopsRow ? "Company" : "Town").toString(), other);
            EXPECT_NE(w.txtCompanyId->text(), sentKey);
        } else if (c.how != SavedAgain::NeverReached) {
            EXPECT_EQ(w.txtCompanyId->text(), sentKey);
            EXPECT_EQ(stored(sentKey.toLong(), "Company").toString(), last);
        }
        if (c.how == SavedAgain::OtherDesktopAdds) {
            // What the other desktop hung on the company stays with it.
            EXPECT_EQ(count("SELECT * FROM Calls WHERE CompanyId = ? AND Notes = 'Bob: they want 40 units'", {sentKey.toLongLong()}),
                      1);
            EXPECT_EQ(count("SELECT * FROM CompanyContacts WHERE CompanyId = ? AND CAST(FirstName AS BINARY) = CAST('Zoë' AS BINARY) "
                            "AND CAST(LastName AS BINARY) = CAST('Ó Súilleabháin' AS BINARY)",
                            {sentKey.toLongLong()}),
                      1);
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count("SELECT * FROM Company"), 8);
}

// A call, request, sale, contact or company deleted from the record page, the answer to the
// deletion's commit lost and the server killed and started again: the next Delete of it finds
// it done where its row is gone (gone from the page, no box but the question), deletes it
// where the first deletion never reached the server, and where another desktop changed it
// meanwhile names that change and deletes nothing.
TEST_F(ServerRestarted, ADeletionWhoseAnswerWasLostIsMetByTheNextDelete)
{
    SaveAgainServer server;
    throughRelay(server);
    frmCompanies& w = load();
    // The row of a list whose data holds the key, selected; false where none does.
    const auto pick = [](vb::GridList& list, const QVariant& key, bool contact = false) {
        for (int i = 0; i < list.RowCount(); ++i)
            if ((contact ? qv::ContactKey(list.RowData(i)) : list.RowData(i)) == key.toString()) {
                list.setSelectedRow(i);
                return true;
            }
        return false;
    };
    struct Road {
        const char* name;
        const char* table;
        const char* keyColumn;
        // Adds the row to the company; its key.
        std::function<QVariant(long company)> add;
        // The company's row on its page selected, the page read afresh first where `read`;
        // false where it is not shown.
        std::function<bool(const QVariant& key, bool read)> select;
        // Another desktop's change of the row.
        const char* change;
    };
    // A row another desktop adds to the company (its key the server's number, or `key`), and
    // a list on a page that shows it, filled by `fill`.
    const auto added = [&](const char* insert, const char* lastKey, const char* key = nullptr) {
        return [=, &server](long company) {
            const QVariant given = key ? QVariant(QStringLiteral("%1%2").arg(key).arg(company)) : QVariant();
            server.exec(insert, key ? QVariantList{given, qlonglong(company)} : QVariantList{qlonglong(company)});
            return key ? given : QVariant(server.held(lastKey).toLongLong());
        };
    };
    const auto onList = [&](int page, void (*fill)(), vb::GridList* list, QWidget* remembered = nullptr,
                            bool contact = false) {
        return [=, &w](const QVariant& key, bool read) {
            w.tabPages->setCurrentPage(page);
            if (read)
                fill();
            if (remembered)
                w.ctlPreviousControl = remembered;
            return pick(*list, key, contact);
        };
    };
    const Road roads[] = {
        {"a call", "Calls", "CallId",
         added("INSERT INTO Calls (CompanyId, CallDate, Subject, Notes) VALUES (?, '2026-03-02', 'Łódź order', "
               "'Ó Súilleabháin rang')",
               "SELECT MAX(CallId) FROM Calls"),
         onList(2, qv::ShowCallsData, w.ctCallDetails), "UPDATE Calls SET Notes = 'Bob: they want 40 units' WHERE CallId = ?"},
        {"a request", "Requests", "RequestId",
         added("INSERT INTO Requests (CompanyId, Date, Subject) VALUES (?, '2026-03-02', 'Ångström brochure')",
               "SELECT MAX(RequestId) FROM Requests"),
         onList(4, qv::ShowRequestsData, w.ctRequestDetails),
         "UPDATE Requests SET Subject = 'Ångström brochure & price list' WHERE RequestId = ?"},
        {"a sale", "Sales", "SaleKeyId",
         added("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, SaleAmount, SaleReference) "
               "VALUES (?, ?, '2026-03-02', 12.5, 'Søn 1')",
               nullptr, "S"),
         onList(6, qv::ShowSalesData, w.ctSales, w.ctSales), "UPDATE Sales SET SaleAmount = 40 WHERE SaleKeyId = ?"},
        {"a contact", "CompanyContacts", "ContactId",
         added("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) VALUES (?, 'Zoë', 'Ó Súilleabháin')",
               "SELECT MAX(ContactId) FROM CompanyContacts"),
         onList(1, qv::SelectContactsData, w.ctContacts, w.ctContacts, true),
         "UPDATE CompanyContacts SET LastName = 'Ó Súilleabháin-Łódź' WHERE ContactId = ?"},
        {"a company", "Company", "CompanyId", [](long company) { return QVariant(qlonglong(company)); },
         [&](const QVariant& key, bool read) {
             // A page that let the company go at the failed removal is read again, as the
             // user does to see it.
             if (read || w.txtCompanyId->text() != key.toString()) {
                 w.datPrimaryRS->Refresh();
                 try {
                     goTo(w, key.toLongLong());
                 } catch (const vb::VbError&) {
                     return false;   // gone
                 }
             }
             w.tabPages->setCurrentPage(1);
             w.ctlPreviousControl = w.txtFields[1];
             return w.txtCompanyId->text() == key.toString();
         },
         "UPDATE Company SET Town = 'Kraków' WHERE CompanyId = ?"},
    };
    const SavedAgain cases[] = {SavedAgain::SameText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges};
    int n = 0;
    for (const Road& road : roads) {
        for (const SavedAgain how : cases) {
            QV_ROAD(std::string(road.name) + ", " + SaveAgainCases[int(how)].name);
            const long company = addCompany(QStringLiteral("Ångström & Søn's %1").arg(++n), QStringLiteral("D%1").arg(n));
            const QVariant key = road.add(company);
            const QString rows = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(road.table, road.keyColumn);
            w.datPrimaryRS->Refresh();
            goTo(w, company);
            ASSERT_TRUE(road.select(key, true));
            // Done by the server but its answer lost, or never reaching it.
            server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
            {
                MsgBoxScript boxes({vb::vbYes, vb::vbOK});
                w.ProcessDelete(false);
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
            }
            server.killAndRestart();
            if (how == SavedAgain::OtherDesktopChanges)
                server.exec(road.change, {key});
            QCoreApplication::processEvents();
            // The page still shows it, as it was read before the first Delete; only a company
            // done is gone from the page read again.
            if (!road.select(key, false)) {
                EXPECT_EQ(road.table, QLatin1String("Company"));
                EXPECT_EQ(how, SavedAgain::SameText);
                EXPECT_EQ(count(rows, {key}), 0);
                continue;
            }
            MsgBoxScript boxes({vb::vbYes, vb::vbOK});
            w.ProcessDelete(false);
            if (how == SavedAgain::OtherDesktopChanges) {
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
                EXPECT_TRUE(boxes.last().prompt.contains(QStringLiteral("%1 %2: ").arg(road.table, key.toString())))
                    << boxes.last().prompt.toStdString();
                EXPECT_TRUE(boxes.last().prompt.contains("when this window deleted it")) << boxes.last().prompt.toStdString();
                EXPECT_EQ(server.held("SELECT COUNT(*) FROM " + QString(road.table) + " WHERE " + road.keyColumn + " = ?", {key})
                              .toInt(),
                          1);
            } else {
                EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
                EXPECT_EQ(count(rows, {key}), 0);
                if (road.table != QLatin1String("Company")) {
                    EXPECT_FALSE(road.select(key, false));
                    goTo(w, company);
                    EXPECT_FALSE(road.select(key, true));
                } else {
                    EXPECT_NE(w.txtCompanyId->text(), key.toString());
                }
            }
            QCoreApplication::processEvents();
        }
    }
}

// A company deleted with the record page's Delete, the answer to the deletion's commit lost
// and the server away for a while, then answering again without a restart: the deletion
// stands. The page shows no company then; the next Delete, after its question, finds the
// removal done (no other box) and goes on to the next company, the window's title naming it;
// a Refresh instead shows a company that is there, and the title names that one.
TEST_F(ServerRestarted, ACompanyDeletionWhoseAnswerWasLostIsToldDoneByTheNextDeleteAndTheTitleIsTrue)
{
    Relay relay(mariaDb->host, mariaDb->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), mariaDb->user);
    adodb::releaseIdleConnections();
    const auto thaw = qScopeGuard([&] {
        relay.awayAfterLoss(false);
        relay.away(false);
    });
    for (const bool refreshFirst : {false, true}) {
        QV_ROAD(refreshFirst ? "Refresh" : "Delete again");
        const QString name = refreshFirst ? QStringLiteral("Łódź Ó Súilleabháin") : QStringLiteral("Ångström & Søn's");
        const long company = addCompany(name, refreshFirst ? "R2" : "R1");
        addCompany(name + " Zeta", refreshFirst ? "R3" : "R4");
        // The company's name box clicked into, then Delete.
        frmCompanies& w = showWithNameClickedInto(company);
        ASSERT_EQ(w.windowTitle(), qv::gstrCaptionPrefix + name);
        const auto deleteTool = [&] { w.tool("AStandard", "miBDelete").action()->trigger(); };
        relay.loseAnswerTo("COMMIT");
        relay.awayAfterLoss(true);
        {
            MsgBoxScript boxes({vb::vbYes, vb::vbOK});
            deleteTool();
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        }
        ASSERT_TRUE(relay.answerLost());
        relay.awayAfterLoss(false);
        relay.away(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(count("SELECT * FROM Company WHERE CompanyId = ?", {qlonglong(company)}), 0);
        MsgBoxScript boxes({vb::vbYes});
        if (refreshFirst)
            refresh(w);
        else
            deleteTool();
        if (refreshFirst) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        } else {
            ASSERT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_EQ(boxes.last().title, "Confirm Delete");
            EXPECT_TRUE(boxes.last().prompt.contains(name)) << boxes.last().prompt.toStdString();
        }
        // Gone from the page, which shows a company that is there, and the title names it.
        EXPECT_NE(w.txtCompanyId->text(), QString::number(company));
        EXPECT_FALSE(w.txtCompanyId->text().isEmpty());
        EXPECT_EQ(w.windowTitle(), qv::gstrCaptionPrefix + w.fieldText(1));
        EXPECT_FALSE(w.windowTitle().endsWith(name)) << w.windowTitle().toStdString();
        EXPECT_EQ(count("SELECT * FROM Company"), refreshFirst ? 2 : 1);
        QCoreApplication::processEvents();
    }
}

} // namespace

namespace {

// A save's commit whose answer is lost on its own link only, the server then refusing new
// sessions a while: the user is told the server is not answering. The record page goes on on
// the sessions the program kept open, so the server has answered since: a deletion whose
// answer is then lost the same way is told as the server not answering once more, and never
// taken for a lost network that ends the program.
TEST_F(ServerRestarted, AServerThatAnsweredOnAKeptSessionSinceItWasToldAwayIsToldAwayAgainNotALostNetwork)
{
    Relay relay(mariaDb->host, mariaDb->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), mariaDb->user);
    adodb::releaseIdleConnections();
    const auto thaw = qScopeGuard([&] {
        relay.refuseAfterLoss(false);
        relay.refuseNewLinks(false);
    });
    const long company = addCompany("Ångström & Søn's", "K1");
    addCompany("Łódź & Co", "K2");
    frmCompanies& w = showWithNameClickedInto(company);

    // Sessions left idle as the program's windows, lists and reminder checks leave them.
    {
        std::vector<adodb::Connection> idle(8);
        for (adodb::Connection& cn : idle)
            qv::OpenDataConnection(cn);
    }
    // Another window's save, on a session of its own, whose commit's answer is lost: told.
    relay.loseAnswerTo("COMMIT");
    relay.refuseAfterLoss(true);
    {
        MsgBoxScript boxes;
        try {
            adodb::SentSave sent;
            vb::SaveOnce(sent, [&] {
                adodb::Connection cn;
                qv::OpenDataConnection(cn);
                adodb::Transaction transaction(cn);
                cn.execute(QStringLiteral("UPDATE Company SET Town = ? WHERE CompanyId <> ?"), {"Zoë's town", qlonglong(company)});
                transaction.commit();
                return true;
            });
            ADD_FAILURE() << "the lost answer was not met";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(vb::TellDataFault(e));
        }
        EXPECT_TRUE(relay.answerLost());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
    }
    relay.refuseAfterLoss(false);
    relay.refuseNewLinks(false);
    QCoreApplication::processEvents();
    {
        MsgBoxScript boxes;
        refresh(w);
        EXPECT_EQ(boxes.count(), 0);
    }
    QCoreApplication::processEvents();

    relay.loseAnswerTo("COMMIT");
    relay.refuseAfterLoss(true);
    {
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        EXPECT_NO_THROW(w.tool("AStandard", "miBDelete").action()->trigger());
        EXPECT_TRUE(relay.answerLost());
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
    }
    relay.refuseAfterLoss(false);
    relay.refuseNewLinks(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("SELECT * FROM Company WHERE CompanyId = ?", {qlonglong(company)}), 0);
}

} // namespace
