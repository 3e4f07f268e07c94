// The synchronisation window: its texts, Exit, a missing offline copy, the time of the last
// connection to the minute, the bar and the two roles of Continue; the replay of the
// deletions made offline; the copies, displays and answers of single conflicts.
#include "syncenv.h"

#include "platform/adodb/errors.h"
#include "platform/modal.h"
#include "sync/frmsynchro.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/longsave.h"
#include "testsupport/msgboxscript.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

using namespace qvtest;

namespace {

const QDateTime LO(QDate(2024, 3, 1), QTime(10, 15));
const QDateTime Before(QDate(2024, 2, 1), QTime(12, 0));
const QDateTime After(QDate(2024, 3, 2), QTime(9, 0));

// The journal and a whole run, for the fixtures below.
class SyncSteps : public SyncEnv {
protected:
    static void journal(adodb::Connection&& cn, const QString& table, const QString& field, const QString& id)
    {
        journal(cn, table, field, id);
    }
    static void journal(adodb::Connection& cn, const QString& table, const QString& field, const QString& id)
    {
        cn.execute("INSERT INTO OfflineDel ([Table], [Field], RecordId, DTG) VALUES (?, ?, ?, ?)",
                   {table, field, id, After});
    }

    // Runs the synchronisation to its end; each conflict is answered by `answer`.
    void run(const std::function<void(frmSynchro&)>& answer = {})
    {
        frmSynchro::setChoiceHook(answer ? answer : [](frmSynchro& w) {
            ADD_FAILURE() << "unexpected conflict: " << w.lblTable->text().toStdString();
            w.cmdAccept[1]->click();
        });
        frmSynchro w;
        w.cmdContinue->click();
        ASSERT_TRUE(w.cmdContinue->isVisibleTo(&w));
        w.cmdContinue->click();
    }
};

class Synchro : public ::testing::Test, public SyncSteps {
protected:
    void SetUp() override
    {
        setUpMachine();
        useDataFile();
    }
    void TearDown() override
    {
        frmSynchro::setChoiceHook({});
        tearDownMachine();
    }

    long addCompany(adodb::Connection& cn, const QString& name, const QDateTime& stamp, const QString& ref = {})
    {
        cn.execute("INSERT INTO Company (Company, Reference, DTG) VALUES (?, ?, ?)",
                   {name, ref.isEmpty() ? QVariant("R-" + name) : QVariant(ref), stamp});
        return value(cn, "SELECT MAX(CompanyId) FROM Company").toInt();
    }
    long addCall(adodb::Connection& cn, long company, const QString& subject, const QDateTime& stamp)
    {
        cn.execute("INSERT INTO Calls (CompanyId, Subject, Inbound, Actioned, DTG) VALUES (?, ?, '1', 0, ?)",
                   {qlonglong(company), subject, stamp});
        return value(cn, "SELECT MAX(CallId) FROM Calls").toInt();
    }
    long addCompany(adodb::Connection&& cn, const QString& name, const QDateTime& stamp, const QString& ref = {})
    {
        return addCompany(cn, name, stamp, ref);
    }
    long addCall(adodb::Connection&& cn, long company, const QString& subject, const QDateTime& stamp)
    {
        return addCall(cn, company, subject, stamp);
    }
};

TEST_F(Synchro, TheWindowExplainsAndExitLeavesEverythingForTheNextStart)
{
    goOffline(LO);
    journal(offline(), "Company", "CompanyId", "1");
    MsgBoxScript boxes;
    frmSynchro w;
    EXPECT_EQ(w.windowTitle(), "Connecting to the network");
    EXPECT_EQ(w.lblTable->text(),
              "You are now connecting to the main data file after a period away. You need to synchronise your "
              "disconnected records and the main records. Before you continue make sure no other users are using the "
              "program then click on the Continue button, or click on Exit to close Quorvia.");
    EXPECT_EQ(w.cmdContinue->text(), "&Continue");
    EXPECT_EQ(w.cmdExit->text(), "E&xit");
    EXPECT_EQ(w.lblOffline->text(), "Summary of your disconnected information");
    EXPECT_EQ(w.Label1->text(), "Summary of the main data information");
    EXPECT_EQ(w.cmdAccept[0]->text(), "Accept o&ffline entry only");
    EXPECT_EQ(w.cmdAccept[1]->text(), "Accept o&nline entry only");
    EXPECT_EQ(w.cmdAccept[2]->text(), "&Keep both entries");
    EXPECT_EQ(w.barProgress->value(), 0);
    EXPECT_TRUE(w.lblComp->isHidden());
    EXPECT_TRUE(w.txtOffline->isHidden());
    EXPECT_THROW(w.cmdExit->click(), vb::ProgramEnded);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    EXPECT_TRUE(QFileInfo::exists(baseFile()));
    EXPECT_EQ(count(*std::make_unique<adodb::Connection>(offline()), "SELECT * FROM OfflineDel"), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Synchro, AMissingOfflineCopyOffersToGoOnWithoutItOrToEnd)
{
    goOffline(LO);
    adodb::releaseIdleConnections();
    QFile::remove(offlineFile());
    {
        MsgBoxScript boxes({vb::vbOK});
        frmSynchro w;
        EXPECT_TRUE(vb::IsUnloaded(w));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Synchronisation Cannot Take Place");
        EXPECT_EQ(boxes.last().buttons, vb::vbExclamation | vb::vbOKCancel);
        EXPECT_EQ(boxes.last().prompt,
                  "The program cannot find the disconnected data file QVData.ofl\r\n\r\nClick on OK to continue and "
                  "lose any changes made when disconnected from the network\r\nor click on Cancel to close the program "
                  "so you can find the file\r\nand move it to the folder\r\n\r\n"
                      + commonFolder());
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    }
    MsgBoxScript boxes({vb::vbCancel});
    EXPECT_THROW(frmSynchro w, vb::ProgramEnded);
}

// "LO" is used to the minute: a back-end row stamped 10:15:30 after a connection at
// 10:15:42 counts as changed since, and the offline version does not overwrite it unasked.
TEST_F(Synchro, TheLastConnectionIsReadToTheMinute)
{
    const long acme = addCompany(backEnd(), "Acme", Before);
    goOffline(LO);
    qv::StoreLastOnline(LO.addSecs(42));
    backEnd().execute("UPDATE Company SET Town = 'Leeds', DTG = ? WHERE CompanyId = ?",
                      {LO.addSecs(30), qlonglong(acme)});
    offline().execute("UPDATE Company SET Town = 'York', DTG = ? WHERE CompanyId = ?", {After, qlonglong(acme)});
    int asked = 0;
    run([&](frmSynchro& w) {
        ++asked;
        w.cmdAccept[1]->click();
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(value(*std::make_unique<adodb::Connection>(backEnd()), "SELECT Town FROM Company").toString(), "Leeds");
}

TEST_F(Synchro, AScreenReaderReadsEveryBoxOfTheWindowByItsLabel)
{
    const long acme = addCompany(backEnd(), "Ångström & Søn's", Before);
    goOffline(LO);
    backEnd().execute("UPDATE Company SET Town = 'Łódź', DTG = ? WHERE CompanyId = ?", {LO.addSecs(30), qlonglong(acme)});
    offline().execute("UPDATE Company SET Town = 'Kraków', DTG = ? WHERE CompanyId = ?", {After, qlonglong(acme)});
    QStringList found;
    frmSynchro::setChoiceHook([&](frmSynchro& w) {
        // A conflict shown: both entries in their boxes.
        found << misnamedControls(w);
        w.cmdAccept[1]->click();
    });
    MsgBoxScript boxes;
    frmSynchro w;
    w.show();
    found << misnamedControls(w);
    w.cmdContinue->click();
    EXPECT_EQ(found, QStringList());
}

TEST_F(Synchro, TheBarRunsToTheEndAndTheSecondContinueRecordsTheConnection)
{
    goOffline(LO);
    vb::setFixedNow(QDateTime(QDate(2024, 3, 4), QTime(16, 20, 5)));
    MsgBoxScript boxes;
    frmSynchro w;
    QList<int> values;
    QObject::connect(w.barProgress, &QProgressBar::valueChanged, [&](int v) { values << v; });
    w.cmdContinue->click();
    EXPECT_EQ(values.first(), 1);
    EXPECT_EQ(values.last(), 100);
    EXPECT_EQ(w.lblTable->text(), "\r\n\r\nSynchronisation now complete");
    EXPECT_TRUE(w.cmdContinue->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdExit->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdAccept[2]->isVisibleTo(&w));
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    vb::setFixedNow(QDateTime(QDate(2024, 3, 4), QTime(16, 25, 0)));
    w.cmdContinue->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    EXPECT_EQ(qv::LastOnlineSetting(), QDateTime(QDate(2024, 3, 4), QTime(16, 25)));
    EXPECT_FALSE(QFileInfo::exists(baseFile()));
    EXPECT_EQ(boxes.count(), 0);
}

// A step that fails leaves the work to the next start: it says so, offers Exit only, and
// keeps "LW", the journal not yet replayed and the merge base.
TEST_F(Synchro, ARunWithAFailedStepOffersExitOnlyAndKeepsItsWork)
{
    goOffline(LO);
    journal(offline(), "Diary", "KeyId", "Anna1");
    offline().execute("DROP TABLE Reminders");
    MsgBoxScript boxes;
    frmSynchro w;
    w.cmdContinue->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.endsWith(" in procedure UpdateOnlineFile"));
    EXPECT_TRUE(w.lblTable->text().startsWith("Synchronisation could not be completed."));
    EXPECT_FALSE(w.cmdContinue->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdExit->isVisibleTo(&w));
    EXPECT_THROW(w.cmdExit->click(), vb::ProgramEnded);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    EXPECT_TRUE(QFileInfo::exists(baseFile()));
}

// A colleague's long save holds the data file past the wait: the run says "Data File Busy"
// once, stops, writes nothing and keeps its work for the next start.
TEST_F(Synchro, AColleaguesLongSaveIsToldOnceAndTheRunKeepsItsWork)
{
    goOffline(LO);
    const long kept = addCompany(backEnd(), "Łódź", Before);
    journal(offline(), "Company", "CompanyId", QString::number(kept));
    addCompany(offline(), "Ångström & Søn's", After);
    MsgBoxScript boxes;
    frmSynchro w;
    {
        LongSave colleague(dataFile);
        w.cmdContinue->click();
    }
    ASSERT_EQ(boxes.count(), 1) << boxes.last().prompt.toStdString();
    EXPECT_EQ(boxes.last().title, "Data File Busy");
    EXPECT_TRUE(w.lblTable->text().startsWith("Synchronisation could not be completed."));
    EXPECT_TRUE(w.cmdExit->isVisibleTo(&w));
    adodb::Connection on = backEnd();
    EXPECT_EQ(value(on, "SELECT COUNT(*) FROM Company").toInt(), 1);
    EXPECT_EQ(value(on, "SELECT Company FROM Company").toString(), "Łódź");
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
}

// ---- Replay of the journal ----------------------------------------------------------------

TEST_F(Synchro, TheJournalIsReplayedRowByRowByItsOwnChangeTime)
{
    adodb::Connection on = backEnd();
    const long keep = addCompany(on, "Kept By Contact", Before);
    const long edited = addCompany(on, "Edited There", Before);
    const long gone = addCompany(on, "Gone", Before);
    const long callKept = addCall(on, keep, "edited call", Before);
    const long callGone = addCall(on, keep, "plain call", Before);
    on.execute("INSERT INTO CompanyContacts (CompanyId, LastName, DTG) VALUES (?, 'Ames', ?)", {qlonglong(keep), Before});
    on.execute("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (1, ?, 'C1')", {qlonglong(gone)});
    for (const char* key : {"O'Brien12AB", "12345", "Empty9"})
        on.execute("INSERT INTO Diary (KeyId, Who, DTG) VALUES (?, 'Anna', ?)", {key, QString(key) == "Empty9" ? QVariant() : QVariant(Before)});
    goOffline(LO);
    // Changes in the back end after the last connection.
    on.execute("UPDATE CompanyContacts SET FirstName = 'Al', DTG = ? WHERE CompanyId = ?", {After, qlonglong(keep)});
    on.execute("UPDATE Company SET Town = 'Leeds', DTG = ? WHERE CompanyId = ?", {After, qlonglong(edited)});
    on.execute("UPDATE Calls SET Notes = 'more', DTG = ? WHERE CallId = ?", {After, qlonglong(callKept)});
    adodb::Connection off = offline();
    const struct {
        const char* table;
        const char* field;
        QString id;
    } rows[] = {
        {"Company", "CompanyId", QString::number(keep)},   // a contact changed there: withdrawn, first box
        {"Company", "CompanyId", QString::number(edited)}, // changed there itself: kept, second box
        {"Company", "CompanyId", QString::number(gone)},   // unchanged: deleted with its mail shots
        {"Calls", "CallId", QString::number(callKept)},    // changed there: kept without a word
        {"Calls", "CallId", QString::number(callGone)},    // unchanged: deleted
        {"Calls", "CallId", "99999"},                      // gone on both sides: dropped
        {"Diary", "KeyId", "O'Brien12AB"},                 // a key with an apostrophe
        {"Diary", "KeyId", "12345"},                       // digits only, a text key all the same
        {"Diary", "KeyId", "Empty9"},                      // no change time: unchanged
        {"Company; DROP TABLE Company", "CompanyId", "1"}, // not a deletion the journal may hold
    };
    for (const auto& r : rows)
        journal(off, r.table, r.field, r.id);
    MsgBoxScript boxes;
    run();
    const auto exists = [&](const QString& sql, const QVariant& key) { return count(on, sql, {key}) == 1; };
    EXPECT_TRUE(exists("SELECT * FROM Company WHERE CompanyId = ?", qlonglong(keep)));
    EXPECT_TRUE(exists("SELECT * FROM Company WHERE CompanyId = ?", qlonglong(edited)));
    EXPECT_FALSE(exists("SELECT * FROM Company WHERE CompanyId = ?", qlonglong(gone)));
    EXPECT_EQ(count(on, "SELECT * FROM MailingDetails"), 0);
    EXPECT_TRUE(exists("SELECT * FROM Calls WHERE CallId = ?", qlonglong(callKept)));
    EXPECT_FALSE(exists("SELECT * FROM Calls WHERE CallId = ?", qlonglong(callGone)));
    EXPECT_EQ(count(on, "SELECT * FROM Diary"), 0);
    EXPECT_EQ(count(off, "SELECT * FROM OfflineDel"), 0);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].title, "Company Deletion Cancelled");
    EXPECT_EQ(boxes.shown()[0].buttons, vb::vbInformation);
    EXPECT_EQ(boxes.shown()[0].prompt, "The company record for Kept By Contact\r\nthat you deleted while disconnected "
                                       "from the network \r\nwas modified by another person. This company record "
                                       "will\r\nnot now be deleted and will be reinstated.");
    EXPECT_EQ(boxes.shown()[1].prompt, "The company record for Edited There\r\nthat you deleted while disconnected "
                                       "from the network \r\nwas modified by another person. This company record "
                                       "will\r\nnot be deleted and will be reinstated");
}

// ---- Copies, displays and answers ---------------------------------------------------------

TEST_F(Synchro, ACompanyAddedOfflineUnderATakenReferenceIsRenamedAndTakesItsCalls)
{
    goOffline(LO);
    addCompany(backEnd(), "There", After, "57");
    const long mine = addCompany(offline(), "Mine", After, "57");
    addCall(offline(), mine, "my call", After);
    MsgBoxScript boxes;
    run();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Duplicate Reference Detected");
    adodb::Connection on = backEnd();
    const QString reference = value(on, "SELECT Reference FROM Company WHERE Company = 'Mine'").toString();
    ASSERT_TRUE(reference.startsWith("57DSCNCT"));
    const int n = reference.mid(8).toInt();
    EXPECT_TRUE(n >= 0 && n <= 30);
    EXPECT_TRUE(boxes.last().prompt.contains("\r\n\r\n" + reference + "\r\n\r\n"));
    EXPECT_EQ(value(on, "SELECT Company FROM Company c JOIN Calls k ON k.CompanyId = c.CompanyId WHERE k.Subject = 'my call'")
                  .toString(),
              "Mine");
}

TEST_F(Synchro, AnAppointmentWithoutKeyGetsAGeneratedOneAndADeletedUserFieldIsReported)
{
    adodb::Connection on = backEnd();
    on.execute("ALTER TABLE Company ADD Sector varchar(255)");
    const long acme = addCompany(on, "Acme", Before);
    const long both = addCompany(on, "Both Changed", Before);
    goOffline(LO);
    on.execute("ALTER TABLE Company DROP COLUMN Sector");
    on.execute("UPDATE Company SET County = 'Kent', DTG = ? WHERE CompanyId = ?", {After, qlonglong(both)});
    adodb::Connection off = offline();
    off.execute("UPDATE Company SET Sector = 'Retail', Town = 'Hull', DTG = ? WHERE CompanyId IN (?, ?)",
                {After, qlonglong(acme), qlonglong(both)});
    off.execute("CREATE TABLE DiaryCopy AS SELECT * FROM Diary");
    // A row without its key, as an older offline copy could hold one.
    off.execute("DROP TABLE Diary");
    off.execute("CREATE TABLE Diary (KeyId VARCHAR(100), StartTime INTEGER, EndTime INTEGER, Detail VARCHAR(255), "
                "[Date] DATETIME, Who VARCHAR(255), RepeatId VARCHAR(100), Location VARCHAR(255), AllDay INTEGER, "
                "PrivateAppt INTEGER, DTG DATETIME)");
    off.execute("INSERT INTO Diary (Who, Detail, DTG) VALUES ('Anna', 'no key', ?)", {After});
    MsgBoxScript boxes;
    run();
    // Once for the row copied over its unchanged back-end row, once for the row merged
    // column by column.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].title, "Extra Field Deleted");
    EXPECT_EQ(boxes.last().title, "Extra Field Deleted");
    EXPECT_EQ(boxes.last().prompt, "Since you last synchronised, the extra field entitled Sector has been deleted by "
                                   "another user in the network data file. As a result, any data you saved in that "
                                   "field while disconnected has been lost.");
    EXPECT_EQ(count(on, "SELECT * FROM Company WHERE Town = 'Hull'"), 2);
    EXPECT_EQ(value(on, "SELECT County FROM Company WHERE CompanyId = ?", {qlonglong(both)}).toString(), "Kent");
    EXPECT_TRUE(value(on, "SELECT KeyId FROM Diary WHERE Detail = 'no key'").toString().startsWith("Anna"));
}

TEST_F(Synchro, ACallOfACompanyDeletedThereBringsTheCompanyBackWithItsCalls)
{
    adodb::Connection on = backEnd();
    const long acme = addCompany(on, "Acme", Before);
    const long first = addCall(on, acme, "first", Before);
    addCall(on, acme, "second", Before);
    goOffline(LO);
    on.execute("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(acme)});
    offline().execute("UPDATE Calls SET Notes = 'changed', DTG = ? WHERE CallId = ?", {After, qlonglong(first)});
    MsgBoxScript boxes;
    run();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Company Deletion Cancelled");
    EXPECT_TRUE(boxes.last().prompt.startsWith("The company record for Acme\r\nthat you modified while disconnected"));
    EXPECT_EQ(count(on, "SELECT * FROM Company WHERE Company = 'Acme'"), 1);
    const QVariant newKey = value(on, "SELECT CompanyId FROM Company WHERE Company = 'Acme'");
    EXPECT_NE(newKey.toInt(), acme);
    EXPECT_EQ(count(on, "SELECT * FROM Calls WHERE CompanyId = ?", {newKey}), 2);
    EXPECT_EQ(value(on, "SELECT Notes FROM Calls WHERE Subject = 'first'").toString(), "changed");
}

// The captions of the answers, from the situation text; "Keep both" takes two clicks when
// the situation text is hidden.
TEST_F(Synchro, TheAnswersAreWordedByTheSituation)
{
    frmSynchro::setChoiceHook([](frmSynchro& w) { w.cmdAccept[1]->click(); });
    MsgBoxScript boxes;
    goOffline(LO);
    frmSynchro w;
    const struct {
        QString situation;
        bool keepBoth;
        QString zero;
    } cases[] = {
        {"New company details have been added", true, "&Keep my version only and delete the main information"},
        {"Both Ways Ltd", false, "&Keep my version instead and update the main information"},
        {"Acme", false, "&Keep my version and update the main information"},
    };
    for (const auto& c : cases) {
        w.lblComp->setText(c.situation);
        QString version;
        frmSynchro::setChoiceHook([&](frmSynchro& f) {
            EXPECT_EQ(f.cmdAccept[2]->isVisibleTo(&f), c.keepBoth) << c.situation.toStdString();
            EXPECT_EQ(f.cmdAccept[0]->text(), c.zero);
            EXPECT_EQ(f.cmdAccept[1]->text(), "Keep the main information as it is and &delete my version");
            EXPECT_FALSE(f.cmdContinue->isVisibleTo(&f));
            EXPECT_FALSE(f.cmdExit->isVisibleTo(&f));
            f.cmdAccept[1]->click();
        });
        w.ShowTheControls(version);
        EXPECT_EQ(version, "version");
        EXPECT_EQ(w.mintChoice, 1);
        EXPECT_TRUE(w.barProgress->isVisibleTo(&w));
        EXPECT_FALSE(w.cmdAccept[0]->isVisibleTo(&w));
    }
    w.lblComp->setText("New company details");
    w.lblComp->hide();
    frmSynchro::setChoiceHook([](frmSynchro& f) {
        f.cmdAccept[2]->click();
        EXPECT_FALSE(f.mblnChoiceMade);
        EXPECT_TRUE(f.lblComp->isVisibleTo(&f));
        f.cmdAccept[2]->click();
        EXPECT_TRUE(f.mblnChoiceMade);
    });
    QString version = "copy";
    w.ShowTheControls(version);
    EXPECT_EQ(w.mintChoice, 2);
    EXPECT_FALSE(w.mblnChoiceMade);
}

// A company added on both sides under one key: asked under the "New " caption when the
// names are alike apart from case; kept twice without asking when they differ.
TEST_F(Synchro, ACompanyAddedOnBothSidesUnderOneKey)
{
    for (const bool alike : {true, false}) {
        SCOPED_TRACE(alike);
        adodb::Connection on = backEnd();
        on.execute("DELETE FROM Company");
        goOffline(LO);
        addCompany(on, "Acme Ltd", After, "A");
        addCompany(offline(), alike ? "ACME LTD" : "Other Co", After, "B");
        QString caption;
        run([&](frmSynchro& w) {
            caption = w.lblComp->text();
            EXPECT_EQ(w.txtOffline->toPlainText(), "Company Name: ACME LTD\nReference: B\nCompany: ACME LTD\n\n   ");
            w.cmdAccept[0]->click();
        });
        if (alike) {
            EXPECT_EQ(caption, "New company details have been added to your disconnected data and to the main data. "
                               "Only accept both versions if the company name is different otherwise you may "
                               "inadvertantly create 2 separate entries for the same company.");
            EXPECT_EQ(value(on, "SELECT Company FROM Company").toString(), "ACME LTD");
            EXPECT_EQ(value(on, "SELECT Reference FROM Company").toString(), "A");
        } else {
            EXPECT_EQ(count(on, "SELECT * FROM Company"), 2);
        }
    }
}

TEST_F(Synchro, TheSummariesOfCallsRequestsAppointmentsAndTasks)
{
    adodb::Connection on = backEnd();
    const long acme = addCompany(on, "", Before);
    on.execute("INSERT INTO Calls (CompanyId, CallDate, Subject, Who, Inbound, Actioned, DTG) "
               "VALUES (?, ?, 'Quote', 'Anna', '1', -1, ?)", {qlonglong(acme), QDate(2024, 2, 5), Before});
    on.execute("INSERT INTO Requests (CompanyId, [Date], Subject, Actioned, DTG) VALUES (?, ?, 'Brochure', 0, ?)",
               {qlonglong(acme), QDate(2024, 2, 6), Before});
    on.execute("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, [Date], Who, Location, AllDay, DTG) "
               "VALUES ('Anna1', 540, 600, 'Visit', ?, 'Anna', 'Leeds', 0, ?)", {QDate(2024, 3, 8), Before});
    on.execute("INSERT INTO Tasks (KeyId, Item, Extra, Priority, Who, Completed, Agreed, DTG) "
               "VALUES ('Anna2', 'Ring', 'soon', 'High', 'Anna', '0', NULL, ?)", {Before});
    goOffline(LO);
    adodb::Connection off = offline();
    for (const char* sql : {"UPDATE Calls SET Notes = ?, DTG = ?", "UPDATE Requests SET Notes = ?, DTG = ?",
                            "UPDATE Diary SET Location = ?, DTG = ?", "UPDATE Tasks SET Extra = ?, DTG = ?"}) {
        off.execute(sql, {"mine", After});
        on.execute(sql, {"theirs", After});
    }
    off.execute("UPDATE Diary SET AllDay = 1");
    QStringList shown;
    run([&](frmSynchro& w) {
        shown << w.lblComp->text() + "|" + w.txtOffline->toPlainText() + "|" + w.txtOnline->toPlainText();
        w.cmdAccept[1]->click();
    });
    ASSERT_EQ(shown.size(), 4);
    const QString date = [](int d) { return QLocale::system().toString(QDate(2024, 2, d), qv::ShortDateFormat()); }(5);
    EXPECT_EQ(shown[0], "Not recorded|Date: " + date + ", Time: \nOutbound?: Yes\nTaken/Made by: Anna\nSubject: Quote\n"
                        "Notes: mine\nActioned: Yes|Date: " + date + ", Time: \nOutbound?: Yes\nTaken/Made by: Anna\n"
                        "Subject: Quote\nNotes: theirs\nActioned: Yes");
    const QString rdate = QLocale::system().toString(QDate(2024, 2, 6), qv::ShortDateFormat());
    EXPECT_TRUE(shown[1].endsWith("|Date: " + rdate + ", Time: \nSubject: Brochure\nNotes: theirs\nActioned: No"));
    const QString ddate = QLocale::system().toString(QDate(2024, 3, 8), qv::ShortDateFormat());
    EXPECT_TRUE(shown[2].endsWith("|Date: " + ddate + " - All Day\nLocation: theirs\nDetail: Visit\nfor Anna"))
        << shown[2].toStdString();
    EXPECT_TRUE(shown[3].endsWith("|Task: Ring\ntheirs\nAllocated to: Anna\nPriority: High\nNot Agreed\nNot completed"));
}

// ---- Rows the back end refuses --------------------------------------------------------------

class SynchroRefused : public ::testing::TestWithParam<adodb::Backend>, public SyncSteps {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(GetParam());
    }
    void TearDown() override
    {
        frmSynchro::setChoiceHook({});
        tearDownMachine();
    }

    // Rules of the back end's own that refuse a call, a new company, a town and the
    // deletion of a request.
    void refuseSomeRows(adodb::Connection& cn)
    {
        const struct {
            const char* name;
            const char* when;
            const char* table;
            const char* test;
            const char* message;
        } rules[] = {
            {"RefuseCall", "INSERT", "Calls", "NEW.Subject = 'refused'", "This call is not wanted"},
            {"RefuseCompany", "INSERT", "Company", "NEW.Company = 'Refused Co'", "No such company here"},
            {"RefuseTown", "UPDATE", "Company", "NEW.Town = 'Nowhere'", "Nowhere is no town"},
            {"RefuseDelete", "DELETE", "Requests", "OLD.Subject = 'keep'", "Requests are kept"},
        };
        for (const auto& r : rules) {
            if (onServer())
                cn.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW BEGIN IF %4 THEN "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%5'; END IF; END")
                               .arg(r.name, r.when, r.table, r.test, r.message));
            else
                cn.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                               .arg(r.name, r.when, r.table, r.test, r.message));
        }
    }
    static long addCompany(adodb::Connection& cn, const QString& name, const QDateTime& stamp)
    {
        cn.execute("INSERT INTO Company (Company, Reference, DTG) VALUES (?, ?, ?)", {name, "R-" + name, stamp});
        return value(cn, "SELECT MAX(CompanyId) FROM Company").toInt();
    }
    static void addCall(adodb::Connection& cn, long company, const QString& subject, const QDateTime& stamp)
    {
        cn.execute("INSERT INTO Calls (CompanyId, Subject, Inbound, Actioned, DTG) VALUES (?, ?, '1', 0, ?)",
                   {qlonglong(company), subject, stamp});
    }
};

// Each refused row is reported once, in the copier's box, and left unsaved; every other row
// is merged and the run completes. A call of a company refused as a new row is refused too,
// and never lands under the company that took the refused one's key. A run again (the first
// one ended before its finishing click) reports nothing again and doubles nothing.
TEST_P(SynchroRefused, ARefusedRowIsReportedOnceAndTheRunGoesOn)
{
    adodb::Connection on = backEnd();
    const long acme = addCompany(on, "Acme", Before);
    const long beta = addCompany(on, "Beta", Before);
    on.execute("INSERT INTO Requests (CompanyId, Subject, Actioned, DTG) VALUES (?, 'keep', 0, ?)",
               {qlonglong(acme), Before});
    const long request = value(on, "SELECT MAX(RequestId) FROM Requests").toInt();
    goOffline(LO);
    refuseSomeRows(on);
    {
        adodb::Connection off = offline();
        addCall(off, acme, "refused", After);
        addCall(off, acme, "fine", After);
        off.execute("UPDATE Company SET Town = 'Nowhere', DTG = ? WHERE CompanyId = ?", {After, qlonglong(beta)});
        addCall(off, addCompany(off, "Refused Co", After), "orphan", After);
        addCall(off, addCompany(off, "Fine Co", After), "fine co call", After);
        off.execute("DELETE FROM Requests");
        journal(off, "Requests", "RequestId", QString::number(request));
        off.execute("INSERT INTO Diary (KeyId, Who, Detail, DTG) VALUES ('Anna7', 'Anna', 'visit', ?)", {After});
    }
    const auto merged = [&] {
        EXPECT_EQ(count(on, "SELECT * FROM Calls WHERE Subject = 'fine' AND CompanyId = ?", {qlonglong(acme)}), 1);
        EXPECT_EQ(count(on, "SELECT * FROM Calls k JOIN Company c ON c.CompanyId = k.CompanyId "
                            "WHERE k.Subject = 'fine co call' AND c.Company = 'Fine Co'"), 1);
        EXPECT_EQ(count(on, "SELECT * FROM Calls"), 2);
        EXPECT_EQ(count(on, "SELECT * FROM Company"), 3);
        EXPECT_EQ(count(on, "SELECT * FROM Company WHERE Company = 'Refused Co'"), 0);
        EXPECT_TRUE(value(on, "SELECT Town FROM Company WHERE CompanyId = ?", {qlonglong(beta)}).isNull());
        EXPECT_EQ(count(on, "SELECT * FROM Requests"), 1);
        EXPECT_EQ(count(on, "SELECT * FROM Diary WHERE KeyId = 'Anna7'"), 1);
    };
    {
        MsgBoxScript boxes;
        frmSynchro w;
        w.cmdContinue->click();
        EXPECT_EQ(w.lblTable->text(), "\r\n\r\nSynchronisation now complete");
        EXPECT_TRUE(w.cmdContinue->isVisibleTo(&w));
        EXPECT_FALSE(w.cmdExit->isVisibleTo(&w));
        QStringList prompts;
        for (const auto& b : boxes.shown())
            prompts << b.prompt;
        ASSERT_EQ(prompts.size(), 5) << prompts.join("\n").toStdString();
        const QString copier = " in procedure ChangeOnlineRecord of Form frmSynchro";
        EXPECT_TRUE(prompts[0].endsWith("Requests are kept in procedure DeleteEntriesOnline of Form frmSynchro"));
        EXPECT_TRUE(prompts[1].endsWith("Nowhere is no town" + copier)) << prompts[1].toStdString();
        EXPECT_TRUE(prompts[2].endsWith("No such company here" + copier)) << prompts[2].toStdString();
        QStringList calls = prompts.mid(3);
        calls.sort();
        EXPECT_TRUE(calls[0].endsWith("This call is not wanted" + copier)) << calls[0].toStdString();
        EXPECT_EQ(calls[1], "-2147467259 You cannot add or change a record because a related record is required in "
                            "table 'Company'." + copier);
        for (const QString& p : prompts)
            EXPECT_TRUE(p.startsWith(QString::number(adodb::adoerr::ProviderError) + " ")) << p.toStdString();
        merged();
    }
    // Run again, as after a run that ended before its finishing click.
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    MsgBoxScript boxes;
    run();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    merged();
}

INSTANTIATE_TEST_SUITE_P(Backends, SynchroRefused, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         [](const auto& info) { return info.param == adodb::Backend::File ? "SQLite" : "MariaDB"; });

// ---- Rows for a user removed from the back end ------------------------------------------------

// An appointment or task given offline to `who` while another desktop removed `removed` from
// the diary users (with his rows, as Customise removes a user) and added `added` in the same
// breath: written only when who is still a diary user, or, when the user answers Yes (give),
// for Anna, the current user, instead. "Bjorn" is no "Bjørn" (the back ends compare names
// without accents), nor is "Room 1" "Room 12".
struct RemovedOnline {
    const char* name;
    QString who;
    QString removed;
    QString added;
    bool give = false;
};
const RemovedOnline Removals[] = {
    {"BjornRemoved", QStringLiteral("Bjørn"), QStringLiteral("Bjørn"), QString()},
    {"BjornRemovedBjornAdded", QStringLiteral("Bjørn"), QStringLiteral("Bjørn"), QStringLiteral("Bjorn")},
    {"Room12Removed", QStringLiteral("Room 1"), QStringLiteral("Room 12"), QString()},
    {"BjornRemovedGivenToAnna", QStringLiteral("Bjørn"), QStringLiteral("Bjørn"), QString(), true},
    {"Room12RemovedGivenToAnna", QStringLiteral("Room 12"), QStringLiteral("Room 12"), QString(), true},
};

class SynchroRemovedUser : public ::testing::TestWithParam<std::tuple<adodb::Backend, RemovedOnline>>,
                           public SyncSteps {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(std::get<0>(GetParam()));
        qv::gstrDateFormat = "d MMMM yyyy";
        qv::gstrCurrentUser = "Anna";
    }
    void TearDown() override
    {
        frmSynchro::setChoiceHook({});
        qv::gstrCurrentUser.clear();
        tearDownMachine();
    }
    static void appointment(adodb::Connection& cn, const QString& key, const QString& who, const QString& detail,
                            const QDateTime& stamp)
    {
        cn.execute("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, " + cn.dialect().quoteIdent("Date")
                       + ", Who, Location, AllDay, DTG) VALUES (?, 540, 600, ?, ?, ?, 'Leeds', 0, ?)",
                   {key, detail, QDate(2024, 3, 8), who, stamp});
    }
    static void task(adodb::Connection& cn, const QString& key, const QString& who, const QString& item,
                     const QDateTime& stamp)
    {
        cn.execute("INSERT INTO Tasks (KeyId, Item, Priority, Who, Completed, Agreed, DTG) VALUES (?, ?, 'High', ?, '0', '0', ?)",
                   {key, item, who, stamp});
    }
    // The rows of table held by exactly who (the back ends compare without accents), as
    // "key|what".
    static QStringList rowsOf(adodb::Connection& cn, const QString& table, const QString& what, const QString& who)
    {
        QStringList found;
        adodb::Recordset rs = cn.openRecordset("SELECT KeyId, " + cn.dialect().quoteIdent(what) + ", Who FROM " + table + " ORDER BY KeyId",
                                               adodb::LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            if (rs.fields(2).value().toString() == who)
                found << rs.fields(0).value().toString() + "|" + rs.fields(1).value().toString();
        return found;
    }
};

// Every way the merge writes an appointment or a task (added offline; deleted in the back
// end with the user and changed offline, so put back; unchanged in the back end; changed on
// both sides and the offline version kept; kept both) for a user removed meanwhile: nothing
// is written for the user, and each row is told once by name, day and user, with the
// question whether it goes to the current user instead. No: the run is not completed (Exit
// only), and the rows stay in the offline copy; once the user is a diary user again, the
// next start merges each of them once, with the alarm. Yes: each is merged once for the
// current user, with the alarm, and the run completes; the neighbour "Room 1" keeps its own.
TEST_P(SynchroRemovedUser, AnOfflineRowForAUserRemovedMeanwhileIsKeptBackOrGivenToTheCurrentUser)
{
    const RemovedOnline& u = std::get<1>(GetParam());
    const QString visit = QStringLiteral("Ó Súilleabháin & Søn's visit");
    adodb::Connection on = backEnd();
    addDiaryUser(u.removed);
    if (u.who != u.removed)
        addDiaryUser(u.who);
    if (u.give) {
        addDiaryUser("Room 1");
        appointment(on, "Room9", "Room 1", "Room 1's", Before);
    }
    appointment(on, "Anna1", "Anna", "Mine", Before);
    appointment(on, "Them2", u.who, "Theirs", Before);
    appointment(on, "Anna3", "Anna", "Both", Before);
    appointment(on, "Anna4", "Anna", "Twice", Before);
    task(on, "Anna5", "Anna", "Ring Łódź", Before);
    goOffline(LO);
    {
        adodb::Connection off = offline();
        off.execute("UPDATE Diary SET Who = ?, DTG = ? WHERE KeyId IN ('Anna1', 'Anna3', 'Anna4')", {u.who, After});
        off.execute("UPDATE Diary SET Location = 'mine', DTG = ? WHERE KeyId IN ('Them2', 'Anna3', 'Anna4')", {After});
        appointment(off, "Them6", u.who, visit, After);
        off.execute("INSERT INTO Reminders (KeyId, [Date], [Time], Who, DTG) VALUES ('Them6', ?, '0845', ?, ?)",
                    {QDate(2024, 3, 8), u.who, After});
        appointment(off, "Anna7", "Anna", "Ångström & Søn's", After);
        task(off, "Them8", u.who, "Send the quote", After);
        off.execute("UPDATE Tasks SET Who = ?, DTG = ? WHERE KeyId = 'Anna5'", {u.who, After});
    }
    // Another desktop removes the user as Customise does, and changes two appointments.
    {
        adodb::Transaction t(on);
        on.execute("DELETE FROM DiaryUsers WHERE Who = ?", {u.removed});
        on.execute("DELETE FROM Diary WHERE Who = ?", {u.removed});
        on.execute("DELETE FROM Tasks WHERE Who = ?", {u.removed});
        if (!u.added.isEmpty())
            on.execute("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)", {u.added, After});
        on.execute("UPDATE Diary SET Location = 'theirs', DTG = ? WHERE KeyId IN ('Anna3', 'Anna4')", {After});
        t.commit();
    }
    // Keep my version of "Both", keep both of "Twice".
    const auto answer = [](frmSynchro& w) {
        if (w.txtOffline->toPlainText().contains("Detail: Both")) {
            w.cmdAccept[0]->click();
        } else {
            w.cmdAccept[2]->click();
            w.cmdAccept[2]->click();
        }
    };
    const QStringList tasks{"Anna5|Ring Łódź", "Them8|Send the quote"};
    const auto mergedOnce = [&] {
        // "Twice" kept both: the offline version under a new key.
        QStringList details;
        for (const QString& r : rowsOf(on, "Diary", "Detail", u.who))
            details << r.section('|', 1);
        details.sort();
        EXPECT_EQ(details, (QStringList{"Both", "Mine", "Theirs", "Twice", visit}));
        EXPECT_EQ(rowsOf(on, "Tasks", "Item", u.who), tasks);
        EXPECT_EQ(rowsOf(on, "Reminders", "Time", u.who), QStringList{"Them6|0845"});
        EXPECT_EQ(rowsOf(on, "Diary", "Location", "Anna"), (QStringList{"Anna4|theirs", "Anna7|Leeds"}));
    };
    if (u.who != u.removed) {
        MsgBoxScript boxes;
        run(answer);
        EXPECT_EQ(boxes.count(), 0) << boxes.last().prompt.toStdString();
        mergedOnce();
        return;
    }
    {
        MsgBoxScript boxes(QList<int>(7, u.give ? vb::vbYes : vb::vbNo));
        frmSynchro::setChoiceHook(answer);
        frmSynchro w;
        w.cmdContinue->click();
        QStringList told;
        for (const auto& b : boxes.shown()) {
            EXPECT_EQ(b.title, "Diary User Removed");
            EXPECT_EQ(b.buttons & 0xF, vb::vbYesNo);
            told << b.prompt;
        }
        ASSERT_EQ(told.size(), 7) << told.join("\n").toStdString();
        const QString tail = ", who is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                             "It has not been saved in the main data.\r\n\r\nDo you want to give it to Anna instead?"
                             "\r\n\r\nYes saves it in the main data for Anna.\r\nNo keeps it in your disconnected data "
                             "as it is, and the synchronisation will be completed the next time you start Quorvia once "
                             "the name is a diary user again.";
        for (const QString& a : QStringList{"Mine", "Theirs", "Both", "Twice", visit})
            EXPECT_EQ(told.filter("The appointment \"" + a + "\" on 8 March 2024 at 09:00 was made for " + u.who + tail).size(), 1)
                << a.toStdString() << "\n" << told.join("\n").toStdString();
        for (const QString& t : QStringList{"Ring Łódź", "Send the quote"})
            EXPECT_EQ(told.filter("The task \"" + t + "\" was made for " + u.who + tail).size(), 1) << t.toStdString();
        if (u.give) {
            EXPECT_TRUE(w.lblTable->text().contains("Synchronisation now complete")) << w.lblTable->text().toStdString();
            ASSERT_TRUE(w.cmdContinue->isVisibleTo(&w));
            w.cmdContinue->click();
        } else {
            EXPECT_TRUE(w.lblTable->text().startsWith("Synchronisation could not be completed."));
            EXPECT_FALSE(w.cmdContinue->isVisibleTo(&w));
            EXPECT_TRUE(w.cmdExit->isVisibleTo(&w));
        }
    }
    if (u.give) {
        // Each once, for Anna, the alarm with it; nothing for the user; the other desktop's
        // "Twice" as it left it; the neighbour's user and row as they were.
        for (const char* table : {"Diary", "Tasks", "Reminders"})
            EXPECT_EQ(rowsOf(on, table, "KeyId", u.who), QStringList{}) << table;
        QStringList details;
        for (const QString& r : rowsOf(on, "Diary", "Detail", "Anna"))
            details << r.section('|', 1);
        details.sort();
        EXPECT_EQ(details, (QStringList{"Both", "Mine", "Theirs", "Twice", "Twice", "Ångström & Søn's", visit}));
        EXPECT_TRUE(rowsOf(on, "Diary", "Location", "Anna").contains("Anna4|theirs"));
        EXPECT_EQ(rowsOf(on, "Tasks", "Item", "Anna"), tasks);
        EXPECT_EQ(rowsOf(on, "Reminders", "Time", "Anna"), QStringList{"Them6|0845"});
        EXPECT_EQ(rowsOf(on, "Diary", "Detail", "Room 1"), QStringList{"Room9|Room 1's"});
        QStringList users;
        adodb::Recordset rs = on.openRecordset("SELECT Who FROM DiaryUsers", adodb::LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            users << rs.fields(0).value().toString();
        users.sort();
        EXPECT_EQ(users, (QStringList{"Anna", "Room 1"}));
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
        return;
    }
    // Nothing for the user in the back end, the other desktop's rows as it left them, the
    // other rows merged.
    for (const char* table : {"Diary", "Tasks", "Reminders"})
        EXPECT_EQ(rowsOf(on, table, "KeyId", u.who), QStringList{}) << table;
    EXPECT_EQ(rowsOf(on, "Diary", "Location", "Anna"),
              (QStringList{"Anna1|Leeds", "Anna3|theirs", "Anna4|theirs", "Anna7|Leeds"}));
    EXPECT_EQ(rowsOf(on, "Tasks", "Item", "Anna"), QStringList{"Anna5|Ring Łódź"});
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    // Kept in the offline copy.
    adodb::Connection off = offline();
    EXPECT_EQ(rowsOf(off, "Diary", "Detail", u.who).size(), 5);
    EXPECT_EQ(rowsOf(off, "Tasks", "Item", u.who), tasks);
    EXPECT_EQ(rowsOf(off, "Reminders", "Time", u.who), QStringList{"Them6|0845"});

    // The user is a diary user again: the next start merges each row once.
    if (!u.added.isEmpty())
        on.execute("DELETE FROM DiaryUsers WHERE Who = ?", {u.added});
    addDiaryUser(u.who);
    MsgBoxScript boxes;
    run(answer);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().prompt.toStdString();
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    mergedOnce();
}

INSTANTIATE_TEST_SUITE_P(
    Backends, SynchroRemovedUser,
    ::testing::Combine(::testing::Values(adodb::Backend::File, adodb::Backend::MySql), ::testing::ValuesIn(Removals)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == adodb::Backend::File ? "SQLite_" : "MariaDB_")
            + std::get<1>(info.param).name;
    });

// The current user is removed too while the question is shown, and the answer is Yes: the
// appointment is refused for that user in turn, told once more, and kept back as it was.
class SynchroGivenUserRemoved : public SynchroRemovedUser {};

TEST_P(SynchroGivenUserRemoved, AnOfflineRowGivenToACurrentUserRemovedMeanwhileIsKeptBack)
{
    adodb::Connection on = backEnd();
    addDiaryUser("Bjørn");
    goOffline(LO);
    adodb::Connection off = offline();
    appointment(off, "Them6", "Bjørn", "Łódź", After);
    on.execute("DELETE FROM DiaryUsers WHERE Who = 'Bjørn'");
    {
        MsgBoxScript boxes({vb::vbYes});
        boxes.whileShown([&](const vb::MsgBoxCall&) { on.execute("DELETE FROM DiaryUsers WHERE Who = 'Anna'"); });
        frmSynchro w;
        w.cmdContinue->click();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[1].title, "Diary User Removed");
        EXPECT_EQ(boxes.shown()[1].prompt,
                  "The appointment \"Łódź\" on 8 March 2024 at 09:00 was made for Anna, who is no longer a diary user:"
                  "\r\nthe name has been removed since.\r\n\r\nIt has not been saved in the main data.\r\n\r\nIt is "
                  "kept in your disconnected data, and the synchronisation will be completed the next time you start "
                  "Quorvia once the name is a diary user again.");
        EXPECT_TRUE(w.lblTable->text().startsWith("Synchronisation could not be completed."));
    }
    EXPECT_EQ(rowsOf(on, "Diary", "Detail", "Anna"), QStringList{});
    EXPECT_EQ(rowsOf(on, "Diary", "Detail", "Bjørn"), QStringList{});
    EXPECT_EQ(rowsOf(off, "Diary", "Detail", "Bjørn"), QStringList{"Them6|Łódź"});
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
}

INSTANTIATE_TEST_SUITE_P(
    Backends, SynchroGivenUserRemoved,
    ::testing::Combine(::testing::Values(adodb::Backend::File, adodb::Backend::MySql), ::testing::Values(Removals[0])),
    [](const auto& info) { return std::get<0>(info.param) == adodb::Backend::File ? "SQLite" : "MariaDB"; });

} // namespace
