// Start-up on the data file: the first start of a fresh machine, the recovery from a
// lost or damaged data file, the offline copy and its warning, the synchronisation.
#include "startupenv.h"

#include "startup/frmsplash.h"
#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "platform/registrystore.h"
#include "testsupport/damagedfile.h"
#include "testsupport/earlierdatafile.h"
#include "testsupport/dialogscript.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QRadioButton>
#include <QScopeGuard>

using namespace qvtest;

namespace {

class DataConnection : public StartupEnv {
protected:
    QString offlineCopy() const { return commonFolder() + "/QVData.ofl"; }

    // Starts the program as the runtime does: the splash loads, its timer fires once.
    void start()
    {
        auto* splash = new frmSplash;
        splash->tmrSplash_Timer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A data file of 3,000 companies, each with a contact and a category, and the diary
    // user Anna.
    static void makeDataFileOf3000Companies(const QString& file)
    {
        makeDataFile(file, {"Anna"});
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(file));
        cn.beginTrans();
        const QStringList categories{QStringLiteral("Customer"), QStringLiteral("Supplier"),
                                     QStringLiteral("Ångström & Søn's")};
        for (const QString& c : categories)
            cn.execute("INSERT INTO CategoryType (CatId) VALUES (?)", {c});
        for (int i = 1; i <= 3000; ++i) {
            cn.execute("INSERT INTO Company (CompanyId, Company, Category, Address1, Town, County, PostalCode, Country, "
                       "TelephoneNumber, Website, DTG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {i, QStringLiteral("Company number %1").arg(i), categories.at(i % 3), QStringLiteral("%1 High Street").arg(i),
                        QStringLiteral("Leeds"), QStringLiteral("West Yorkshire"), QStringLiteral("LS1 %1AB").arg(i % 10),
                        QStringLiteral("United Kingdom"), QStringLiteral("0113 496 %1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("www.company%1.example").arg(i), vb::Now()});
            cn.execute("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, JobTitle, EMailName, DTG) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {i, QStringLiteral("Contact"), QStringLiteral("Number %1").arg(i), QStringLiteral("Buyer"),
                        QStringLiteral("contact%1@company%1.example").arg(i), vb::Now()});
        }
        cn.commitTrans();
    }

    // The blocks of 4,096 bytes (counted from 0) that hold a table and its indexes, which
    // lie side by side in the data file: the first and the number of them.
    static std::pair<int, int> blocksOf(const QString& file, const QString& table)
    {
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(file));
        adodb::Recordset rs = cn.openRecordset(
            "SELECT MIN(rootpage) AS First, MAX(rootpage) AS Last, COUNT(*) AS Pages FROM sqlite_master WHERE tbl_name = ?",
            adodb::LockType::ReadOnly, {table});
        const int first = rs.fields("First").value().toInt(), last = rs.fields("Last").value().toInt();
        EXPECT_EQ(last - first + 1, rs.fields("Pages").value().toInt());
        return {first - 1, last - first + 1};
    }

    // Zeroes `count` blocks of 4,096 bytes from block `first`, as a disk fault or a copy cut
    // short leaves a file (dd if=/dev/zero bs=4096 seek=first count=count conv=notrunc).
    static void zeroBlocks(const QString& file, int first, int count)
    {
        adodb::releaseIdleConnections();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GE(f.size(), qint64(first + count) * 4096);
        f.seek(qint64(first) * 4096);
        f.write(QByteArray(count * 4096, '\0'));
    }
};

TEST_F(DataConnection, FirstStartOfAFreshMachineAsksForTheDiaryUserThenTheSecondGoesStraightThrough)
{
    // The installer's copy of the blank data file in the common data folder; no settings yet.
    makeDataFile(commonFolder() + "/QVData.dat");
    {
        MsgBoxScript boxes;
        ModalScript modals;
        modals.expect("frmDiaryOptions", [](QDialog& d) {
            EXPECT_EQ(child<QTabWidget>(d, "tabOptions")->currentIndex(), 1);
            chooseNewDiaryUser(d, "Anna");
        });
        start();

        ASSERT_EQ(titles(boxes.shown()), QStringList{"Set Diary Options"});
        EXPECT_TRUE(boxes.last().prompt.startsWith("This is the first time you have used the diary.\r"));
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbInformation);
    }
    EXPECT_EQ(machine("Folder"), commonFolder());
    EXPECT_EQ(user("SortOrder"), "CompanyId");
    EXPECT_EQ(user("DiaryUser"), "Anna");
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    EXPECT_EQ(user("Intervals"), "30");
    EXPECT_EQ(user("ShowTasks"), "0");
    EXPECT_EQ(diaryUsers(commonFolder() + "/QVData.dat"), QStringList{"Anna"});
    EXPECT_EQ(qv::gstrCurrentUser, "Anna");
    EXPECT_EQ(qv::gstrConnection, qv::JetConnectionString(commonFolder() + "/QVData.dat"));
    ASSERT_TRUE(frmCompanies::isLoaded());
    EXPECT_TRUE(frmCompanies::instance().isVisible());
    // No companies yet: the caption is the product's name alone.
    EXPECT_EQ(frmCompanies::instance().windowTitle(), "Quorvia");
    EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Anna");
    EXPECT_FALSE(qv::IsFormLoaded("frmSplash"));

    // The second start asks nothing.
    releaseMainWindow();
    qv::gstrCurrentUser.clear();
    MsgBoxScript boxes;
    start();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(qv::gstrCurrentUser, "Anna");
    EXPECT_TRUE(frmCompanies::isLoaded() && frmCompanies::instance().isVisible());
}

TEST_F(DataConnection, AFolderWithoutTheDataFileOpensTheOfflineCopyAndWarnsByDaysSinceLastConnected)
{
    const QString excessive = "Excessive changes to records while disconnected are\r\n"
                              "not recommended, particularly if others are working \r\n"
                              "on the main data.";
    const struct {
        int days;
        QString text;
    } cases[] = {
        {0, excessive},
        {1, "You were last connected to the main data 1 day ago.\r\n\r\n" + excessive},
        {3, "You were last connected to the main data 3 days ago.\r\n\r\n" + excessive},
        {10, "You were last connected to the main data 10 days ago.\r\n\r\n"
             "You should synchronise every few days and also note\r\n" + excessive},
    };
    const QString folder = tmp.filePath("empty");
    QDir().mkpath(folder);
    usedMachine(folder);
    makeDataFile(offlineCopy(), {"Anna"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        setMachine("LO", lastOnline(c.days));
        MsgBoxScript boxes;
        qv::InitialiseDataConnection();
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Working Disconnected From The Network"});
        EXPECT_EQ(boxes.last().prompt, c.text);
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
        EXPECT_EQ(qv::gstrDataExt, ".ofl");
        EXPECT_EQ(qv::gstrDataSource, offlineCopy());
        EXPECT_EQ(qv::gstrConnection, qv::JetConnectionString(offlineCopy()));
    }
    // The main window loaded on the offline copy says so in its caption.
    EXPECT_EQ(qv::gstrCaptionPrefix, "Disconnected Quorvia - ");
    EXPECT_EQ(machine("Folder"), folder);
}

TEST_F(DataConnection, ADamagedLastConnectionIsRepairedAloneLikeAMissingOne)
{
    const QString folder = tmp.filePath("empty");
    QDir().mkpath(folder);
    usedMachine(folder);
    makeDataFile(offlineCopy(), {"Anna"});
    // The last run ended on the offline copy: that must survive the repair, or the
    // offline work would never be merged.
    for (const QString& damaged : {qv::Base64Enc("not a date"), QStringLiteral("QUJ$"), QStringLiteral("MTIvMDEvMjAyNA=x")}) {
        SCOPED_TRACE(damaged.toStdString());
        setMachine("LW", qv::Base64Enc("Offline"));
        setMachine("LO", damaged);
        MsgBoxScript boxes;
        qv::InitialiseDataConnection();
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Working Disconnected From The Network"});
        EXPECT_TRUE(boxes.last().prompt.startsWith("You were last connected to the main data 1 day ago."));
        EXPECT_EQ(machine("LO"), lastOnline(1));
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
        releaseMainWindow();
    }
}

// The way of working or the last connection missing while the machine's settings file may not
// be written: the start tells the file not saved once, in a plain box with no number, and goes
// on with the defaults (working online; no days counted since a connection not known), the
// file left as it was.
TEST_F(DataConnection, MissingSettingsThatCannotBeStoredAreToldOnceAndTheStartGoesOn)
{
    const QString folder = tmp.filePath("shared");
    const struct {
        const char* road;
        const char* lw;      // stored "LW", "" for missing
        bool dataFile;       // the data file there, else the offline copy is used
        QString ext;
    } roads[] = {
        {"no way of working, on the data file", "", true, ".dat"},
        {"no last connection, on the offline copy", "Offline", false, ".ofl"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        usedMachine(folder);
        if (r.dataFile)
            makeDataFile(folder + "/QVData.dat", {"Anna"});
        else
            makeDataFile(offlineCopy(), {"Anna"});
        setMachine("LW", *r.lw ? qv::Base64Enc(r.lw) : QString());
        setMachine("LO", "");
        setMachine("LB", qv::Base64Enc(QLocale::system().toString(vb::Date(), qv::ShortDateFormat())));
        setMachine("UpdateChecked", QLocale::system().toString(vb::Date(), qv::ShortDateFormat()));
        const QByteArray settings = contents(machineFile());
        makeReadOnly(machineFile());
        const auto writable = qScopeGuard(
            [&] { QFile::setPermissions(machineFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        MsgBoxScript boxes;
        qv::InitialiseDataConnection();
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Settings Not Saved"});
        EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + QDir::toNativeSeparators(machineFile())))
            << boxes.last().prompt.toStdString();
        EXPECT_FALSE(boxes.last().prompt.contains("5000"));
        EXPECT_EQ(qv::gstrDataExt, r.ext);
        EXPECT_TRUE(frmCompanies::isLoaded());
        EXPECT_EQ(contents(machineFile()), settings);
        releaseMainWindow();
    }
}

// A setting of the diary's panel missing while the user's settings file may not be written:
// the whole start (the connection, the main window's loading and its first showing) tells
// the file once, and the main window opens.
TEST_F(DataConnection, AStartTellsASettingsFileNotWrittenOnce)
{
    const QString folder = tmp.filePath("shared");
    QDir().mkpath(folder);
    usedMachine(folder);
    makeDataFile(folder + "/QVData.dat", {"Łódź & Søn"});
    setUser("DiaryUser", "Łódź & Søn");
    setMachine("UpdateChecked", QLocale::system().toString(vb::Date(), qv::ShortDateFormat()));
    {
        MsgBoxScript boxes;
        start();   // a first run stores every setting it reads
    }
    releaseMainWindow();
    setUser("ShowExtras", "");
    const QByteArray settings = contents(userFile());
    makeReadOnly(userFile());
    const auto writable =
        qScopeGuard([&] { QFile::setPermissions(userFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    MsgBoxScript boxes;
    start();
    EXPECT_EQ(titles(boxes.shown()).count("Settings Not Saved"), 1) << titles(boxes.shown()).join(", ").toStdString();
    ASSERT_TRUE(frmCompanies::isLoaded());
    EXPECT_TRUE(frmCompanies::instance().isVisible());
    EXPECT_EQ(contents(userFile()), settings);
}

TEST_F(DataConnection, ADamagedLastWayOfWorkingIsRepairedLikeAMissingOne)
{
    const QString folder = tmp.filePath("data");
    usedMachine(folder);
    makeDataFile(folder + "/QVData.dat", {"Anna"});
    setMachine("LW", "T2ZmbGluZQ=!");   // "Offline", damaged
    MsgBoxScript boxes;
    qv::InitialiseDataConnection();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    EXPECT_EQ(machine("LO"), lastOnline(1));
}

TEST_F(DataConnection, AMissingDataFolderAsksDataFileLost)
{
    const QString lost = tmp.filePath("gone");
    const QString elsewhere = tmp.filePath("elsewhere");
    makeDataFile(elsewhere + "/QVData.dat", {"Anna"});
    makeDataFile(offlineCopy(), {"Anna"});
    const QString question = "The main backend data file cannot be found.  Do you wish to work in disconnected mode?";

    {
        SCOPED_TRACE("Yes: the offline copy");
        usedMachine(lost);
        MsgBoxScript boxes({vb::vbYes});
        qv::InitialiseDataConnection();
        ASSERT_EQ(titles(boxes.shown()), (QStringList{"Data File Lost", "Working Disconnected From The Network"}));
        EXPECT_EQ(boxes.shown()[0].prompt, question);
        EXPECT_EQ(boxes.shown()[0].buttons, vb::vbYesNo | vb::vbQuestion);
        EXPECT_EQ(qv::gstrDataSource, offlineCopy());
        EXPECT_EQ(machine("Folder"), lost);
    }
    {
        SCOPED_TRACE("No: the user finds the data file; its folder is stored");
        usedMachine(lost);
        MsgBoxScript boxes({vb::vbNo});
        DialogScript dialogs;
        dialogs.choose(elsewhere + "/QVData.dat");
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Data File Lost", "Connection Lost"}));
        EXPECT_EQ(machine("Folder"), elsewhere);
        EXPECT_EQ(qv::gstrDataExt, ".dat");
        EXPECT_EQ(qv::gstrConnection, qv::JetConnectionString(elsewhere + "/QVData.dat"));
    }
    {
        SCOPED_TRACE("No, and a file of another name: its own folder is stored, and the user is told");
        const QString other = tmp.filePath("other");
        makeDataFile(other + "/Shared data.dat", {"Anna"});
        usedMachine(lost);
        MsgBoxScript boxes({vb::vbNo});
        DialogScript dialogs;
        dialogs.choose(other + "/Shared data.dat");
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Data File Lost", "Connection Lost", "Data File Location"}));
        EXPECT_EQ(machine("Folder"), other);
    }
    {
        SCOPED_TRACE("No \"Folder\" at all: \"--\" is stored and the data file counts as lost");
        usedMachine(lost);
        QFile::remove(machineFile());
        setMachine("LW", qv::Base64Enc("Online"));
        setMachine("LO", lastOnline(1));
        MsgBoxScript boxes({vb::vbYes});
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Data File Lost", "Working Disconnected From The Network"}));
        EXPECT_EQ(machine("Folder"), "--");
    }
}

TEST_F(DataConnection, NeitherTheDataFileNorTheOfflineCopyAsksTheUserToFindTheDataFile)
{
    const QString folder = tmp.filePath("empty");
    QDir().mkpath(folder);
    usedMachine(folder);
    const QString found = tmp.filePath("found");
    makeDataFile(found + "/QVData.dat", {"Anna"});
    MsgBoxScript boxes;
    DialogScript dialogs;
    dialogs.choose(found + "/QVData.dat");
    qv::InitialiseDataConnection();
    EXPECT_EQ(titles(boxes.shown()), QStringList{"Connection Lost"});
    EXPECT_EQ(machine("Folder"), found);
    EXPECT_EQ(qv::gstrDataExt, ".dat");
}

// A file in the data file's place that is no data file at all (a text, an empty file, the
// database of another program) is named as such, never called corrupted, and left as it was.
TEST_F(DataConnection, AFileThatIsNoDataFileIsNamedSoAndLeftAsItWas)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } files[] = {
        {"a text", [](const QString& f) { put(f, QByteArray("This is not a database at all. ").repeated(200)); }},
        {"an empty file", [](const QString& f) { put(f, QByteArray()); }},
        {"another program's database",
         [](const QString& f) { qvtest::execOnFile(f, "CREATE TABLE Recipe (Name TEXT, Steps TEXT)"); }},
    };
    int n = 0;
    for (const auto& kind : files) {
        SCOPED_TRACE(kind.what);
        const QString folder = tmp.filePath(QStringLiteral("data %1").arg(++n));
        usedMachine(folder);
        QDir().mkpath(folder);
        const QString file = folder + "/QVData.dat";
        kind.make(file);
        const QByteArray before = checksum(file);

        MsgBoxScript boxes;
        EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Error Connecting to Data File"});
        EXPECT_EQ(boxes.last().prompt, "The file " + file + " is not a Quorvia data file, so Quorvia cannot work on "
                                       "it. Nothing has been written to it.\r\n\r\nPut the Quorvia data file "
                                       "QVData.dat in its place and start again. The program will now close.");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbCritical);
        adodb::releaseIdleConnections();
        EXPECT_EQ(checksum(file), before);
        EXPECT_FALSE(adodb::isFoundDamaged(file));
    }
}

// A colleague's long save holds the data file as the program starts: the user is told in
// plain words that the file is busy and may try again. Retry once the save has ended
// starts the program; Cancel ends it. The file is never taken for lost or damaged.
TEST_F(DataConnection, ALongSaveElsewhereAtStartUpOffersRetryAndEndsOnlyOnCancel)
{
    const QString folder = tmp.filePath("data");
    usedMachine(folder);
    const QString file = folder + "/QVData.dat";
    makeDataFile(file, {"Anna"});
    const QString busy = "The data file is busy: another desktop is still saving a large change to it, and Quorvia "
                         "can start only when it is done.\r\n\r\nClick Retry to try again, or Cancel to close Quorvia.";
    {
        SCOPED_TRACE("Cancel");
        qvtest::LongSave colleague(file);
        MsgBoxScript boxes({vb::vbCancel});
        EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
        EXPECT_EQ(boxes.last().prompt, busy);
        EXPECT_EQ(boxes.last().buttons, vb::vbRetryCancel | vb::vbExclamation);
    }
    {
        SCOPED_TRACE("Retry, twice: the second time the save elsewhere has ended");
        qvtest::LongSave colleague(file);
        MsgBoxScript boxes({vb::vbRetry, vb::vbRetry});
        boxes.whileShown([&](const vb::MsgBoxCall&) {
            if (boxes.count() == 2)
                colleague.release();
        });
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Data File Busy", "Data File Busy"}));
        EXPECT_EQ(qv::gstrDataSource, file);
        EXPECT_EQ(qv::gstrDataExt, ".dat");
        // The diary log-on ran: the main window knows its user.
        EXPECT_EQ(qv::gstrCurrentUser, "Anna");
        EXPECT_EQ(frmCompanies::instance().currentUserOption()->toolTip(), "Current user is Anna");
    }
}

// The same long save begun after the connection was proved, while the log-on stands in a box
// before the main window loads: the start-up's one box, never a box of the window's own, and
// never a main window that opens without its rows. Retry loads the window whole; Cancel ends.
TEST_F(DataConnection, ALongSaveBegunBeforeTheMainWindowLoadsTakesTheStartUpsOneBox)
{
    const QString folder = tmp.filePath("data");
    usedMachine(folder);
    const QString file = folder + "/QVData.dat";
    makeDataFile(file, {"Anna"});
    {
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(file));
        for (const char* name : {"Ångström & Søn's", "Łódź Trading", "Zebra Ltd"})
            cn.execute("INSERT INTO Company (Company, DTG) VALUES (?, ?)", {QString::fromUtf8(name), vb::Now()});
    }
    for (const int answer : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(answer == vb::vbRetry ? "Retry" : "Cancel");
        releaseMainWindow();
        // The settings name a user the file does not hold: the log-on tells it in a box, and
        // the colleague's save begins while that box stands; it ends only on Retry.
        setUser("DiaryUser", "Bob");
        std::optional<qvtest::LongSave> colleague;
        MsgBoxScript boxes({vb::vbOK, answer});
        boxes.whileShown([&](const vb::MsgBoxCall& box) {
            if (box.title == "User Changed")
                colleague.emplace(file);
            else if (box.title == "Data File Busy" && answer == vb::vbRetry)
                colleague.reset();
        });
        if (answer == vb::vbCancel) {
            EXPECT_THROW(start(), vb::ProgramEnded);
            EXPECT_FALSE(frmCompanies::isLoaded());
        } else {
            start();
        }
        ASSERT_EQ(titles(boxes.shown()), (QStringList{"User Changed", "Data File Busy"}));
        EXPECT_EQ(boxes.last().buttons, vb::vbRetryCancel | vb::vbExclamation);
        EXPECT_TRUE(boxes.last().prompt.endsWith("Click Retry to try again, or Cancel to close Quorvia."));
        if (answer == vb::vbRetry) {
            ASSERT_TRUE(frmCompanies::isLoaded());
            frmCompanies& w = frmCompanies::instance();
            EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 3);
            EXPECT_EQ(w.companyName()->text(), "Ångström & Søn's");
            EXPECT_EQ(w.currentUserOption()->toolTip(), "Current user is Anna");
            EXPECT_TRUE(w.isVisible());
        }
    }
}

TEST_F(DataConnection, AfterARunThatEndedOfflineTheReachableDataFileIsSynchronisedFirst)
{
    // The start page, filled before the merge, shows what the merge brought: the summary for
    // today, and the diary's day.
    const struct {
        int page;
        std::function<QStringList(frmCompanies&)> today;
    } starts[] = {
        {0, [](frmCompanies& w) {
             QStringList shown;
             for (int i = 0; i < w.ctApptSum->RowCount(); ++i)
                 shown << w.ctApptSum->CellText(i, 1) + " " + w.ctApptSum->CellText(i, 2);
             return shown;
         }},
        {7, [](frmCompanies& w) {
             QStringList shown;
             for (int i = 1; i <= w.ctAppt->ItemCount(); ++i)
                 shown << w.ctAppt->ItemText(i);
             return shown;
         }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.page);
        if (frmCompanies::isLoaded()) {
            frmCompanies::instance().mblnChangeFile = true;
            frmCompanies::unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const QString folder = tmp.filePath(QStringLiteral("data%1").arg(start.page));
        makeDataFile(folder + "/QVData.dat", {"Anna"});
        {
            // A company, or the start shows the company record whatever the start page.
            adodb::Connection on;
            on.open(qv::JetConnectionString(folder + "/QVData.dat"));
            on.execute("INSERT INTO Company (Company, DTG) VALUES (?, ?)", {"Ångström & Søn's", vb::Now()});
        }
        usedMachine(folder);
        setUser("ShowStart", QString::number(start.page));
        setMachine("LW", qv::Base64Enc("Offline"));
        // The offline copy and its merge base, as the offline run left them.
        QDir().mkpath(qv::GetCommonDataFolder());
        for (const char* name : {"/QVData.ofl", "/Comparison.ofl"}) {
            QFile::remove(qv::GetCommonDataFolder() + name);
            ASSERT_TRUE(QFile::copy(folder + "/QVData.dat", qv::GetCommonDataFolder() + name));
        }
        // Made while working disconnected: today's appointment for Anna.
        {
            adodb::Connection off;
            off.open(qv::JetConnectionString(qv::GetCommonDataFolder() + "/QVData.ofl"));
            off.execute("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, [Date], Who, AllDay, DTG) "
                        "VALUES ('Anna9', 960, 990, 'Quote review & call', ?, 'Anna', 0, ?)",
                        {vb::Date(), vb::Now()});
        }
        MsgBoxScript boxes;
        ModalScript modals;
        modals.expect("frmSynchro", [](QDialog& d) {
            child<QPushButton>(d, "cmdContinue")->click();   // the run
            child<QPushButton>(d, "cmdContinue")->click();   // done
        });
        qv::InitialiseDataConnection();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(modals.shown(), QStringList{"frmSynchro"});
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
        frmCompanies& w = frmCompanies::instance();
        EXPECT_EQ(w.windowTitle(), "Quorvia - Ångström & Søn's");
        ASSERT_EQ(w.tabPages->currentPage(), start.page);
        const QStringList today = start.today(w);
        ASSERT_EQ(today.size(), 1) << today.join(" | ").toStdString();
        EXPECT_TRUE(today.first().contains("Quote review & call")) << today.first().toStdString();
    }
}

} // namespace

namespace {

// Each setting of the settings table (and the registry file's value, and the key that makes a
// settings file) missing from its file while that file may not be written: the start goes on
// to the main window on the data file. A default the start writes is told once, in the plain
// box of a settings file not saved that names the file, and is the value in force; a setting
// the start does not write is not told; the file is left as it was. (A stored default
// otherwise goes through the one road of a setting not stored: none stops the program.)
TEST_F(DataConnection, ASettingMissingFromAFileThatMayNotBeWrittenIsToldOnceAndTheStartGoesOn)
{
    const QString today = QLocale::system().toString(vb::Date(), qv::ShortDateFormat());
    const QString yesterday = QLocale::system().toString(vb::Date().addDays(-1), qv::ShortDateFormat());
    const QString monthAgo = QLocale::system().toString(vb::Date().addDays(-31), qv::ShortDateFormat());
    const QString registry = "HKEY_LOCAL_MACHINE\\Software\\Marrowfield\\Quorvia";
    enum File { Machine, User, Registry };
    const struct Row {
        const char* key;
        File file;
        const char* section;
        bool told;              // the start writes a default, and tells that it could not
        std::optional<QString> inForce;   // the default then in force (decoded), where it shows
        QStringList before, after;        // the start's other boxes, before and after the one told
    } rows[] = {
        {"Folder", Machine, "Config", true, QString("(the common data folder)"), {}, {}},
        {"Database", Machine, "Config", false, {}, {}, {}},
        {"LW", Machine, "Config", true, QString("Online"), {}, {}},
        {"LO", Machine, "Config", false, {}, {}, {}},
        {"LB", Machine, "Config", true, today, {}, {}},
        {"UpdateChecked", Machine, "Config", true, monthAgo, {}, {"Check for Product Updates", "Update Check Failed"}},
        {"AutoUpdate", Machine, "Config", true, QString("0"), {}, {}},
        {"VN", Machine, "Config", false, {}, {}, {}},
        {"PN", Machine, "Config", false, {}, {}, {}},
        {"LK", Machine, "Config", false, {}, {}, {}},
        {"SortOrder", User, "Config", true, QString("CompanyId"), {}, {}},
        {"DiaryUser", User, "Config", true, QString("Ann"), {"Set Diary Options"}, {}},
        {"UserList", User, "Config", false, {}, {}, {}},
        {"DisplayOptions", User, "Config", true, QString("1"), {}, {}},
        {"DiaryView", User, "Config", false, {}, {}, {}},
        {"Intervals", User, "Config", true, QString("30"), {}, {}},
        {"Sound", User, "Config", true, QString("1"), {}, {}},
        {"Archive", User, "Config", true, QString("12"), {}, {}},
        {"LA", User, "Config", true, today, {}, {}},
        {"DisableBackup", User, "Config", true, QString("0"), {}, {}},
        {"ShowStart", User, "Config", true, QString("0"), {}, {}},
        {"Scheme", User, "Config", true, QString("0"), {}, {}},
        {"Buttons", User, "Config", true, QString("0"), {}, {}},
        {"ToolbarOptions", User, "Config", true, QString("3"), {}, {}},
        {"ShowContactExtras", User, "Config", true, QString("0"), {}, {}},
        {"ShowCallExtras", User, "Config", true, QString("0"), {}, {}},
        {"ShowRequestExtras", User, "Config", true, QString("0"), {}, {}},
        {"SaleComment", User, "Config", false, {}, {}, {}},
        {"ShowTasks", User, "Config", true, QString("0"), {}, {}},
        {"ShowExtras", User, "Config", true, QString("0"), {}, {}},
        {"ShowReasons", User, "Config", false, {}, {}, {}},
        {"Default", User, "Quorvia", false, {}, {}, {}},
        {"RunConverter", Registry, nullptr, false, {}, {}, {}},
        // Nothing missing: what the start stores again as it was read asks nothing of the file.
        {"(nothing)", Machine, "Config", false, {}, {}, {}},
        {"(nothing)", User, "Config", false, {}, {}, {}},
    };
    const auto decoded = [](const char* key, const QString& stored) {
        return std::string(key) == "LW" || std::string(key) == "LB" || std::string(key) == "LA" ? qv::Base64Dec(stored)
                                                                                                  : stored;
    };
    // The file without the key's line in its section.
    const auto withoutKey = [](const QByteArray& text, const QByteArray& section, const QByteArray& key) {
        QList<QByteArray> lines = text.split('\n');
        QByteArray in;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.startsWith('['))
                in = line.mid(1, line.size() - 2);
            else if (in.compare(section, Qt::CaseInsensitive) == 0
                     && line.split('=').value(0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                lines.removeAt(i--);
        }
        return lines.join('\n');
    };
    // No server answers the update check a missing date makes due.
    qputenv("QV_UPDATE_URL", "http://127.0.0.1:9/");
    const auto noServer = qScopeGuard([] { qunsetenv("QV_UPDATE_URL"); });

    // A machine used before: every setting stored (the first start stores what it reads), the
    // reseller's and the server's too; the earlier version's key without a conversion to run.
    makeDataFile(commonFolder() + "/QVData.dat", {"Anna"});
    {
        adodb::Connection cn;
        cn.open(qv::JetConnectionString(commonFolder() + "/QVData.dat"));
        cn.execute("INSERT INTO Company (Company, Reference, Town, DTG) VALUES (?, ?, ?, ?)",
                   {QString("Ångström & Søn's"), QString("A1"), QString("Łódź"), vb::Now()});
    }
    usedMachine(commonFolder());
    setMachine("Database", "quorvia");
    for (const char* key : {"VN", "PN", "LK"})
        setMachine(key, qv::Base64Enc("Marrowfield"));
    put(qv::registryFilePath(), "[" + registry.toUtf8() + "]\nRunConverter=dword:00000000\n");
    {
        MsgBoxScript boxes;
        start();
    }
    releaseMainWindow();
    // And those the start does not store: a branded machine's whole file.
    setUser("SaleComment", "0");
    setUser("UserList", "Anna");
    setUser("DiaryView", "1");
    setUser("ShowStart", "0");
    setUser("ShowReasons", "0");
    ASSERT_TRUE(qv::INIWriteSetting("Quorvia", "Default", QString(), userFile()));
    const QByteArray data = contents(commonFolder() + "/QVData.dat");
    const QByteArray files[] = {contents(machineFile()), contents(userFile()), contents(qv::registryFilePath())};
    for (const Row& row : rows) {
        if (row.file != Registry && row.key[0] != '(')
            EXPECT_TRUE(files[row.file].contains(QByteArray("\n") + row.key + "=")) << row.key;
    }
    ASSERT_FALSE(HasFailure());

    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // A machine of its own for each row: nothing of the one before is in force.
        const QString home = tmp.filePath(QString("row%1").arg(++n));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
        const QString common = qv::GetCommonDataFolder();
        const QString paths[] = {qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), qv::SettingsFilePath(qv::HKEY_CURRENT_USER),
                                 qv::registryFilePath()};
        QDir().mkpath(common);
        QDir().mkpath(qv::GetUserDataFolder());
        put(common + "/QVData.dat", data);
        for (int f : {Machine, User, Registry})
            put(paths[f], files[f]);
        qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, "Folder", qv::REG_SZ, common);
        const QString file = paths[row.file];
        if (row.file == Registry)
            put(file, "[" + registry.toUtf8() + "]\n");
        else
            put(file, withoutKey(contents(file), row.section, row.key));
        const QByteArray before = contents(file);
        makeReadOnly(file);
        const auto writable = qScopeGuard([&] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        qv::gstrCurrentUser.clear();
        qv::gstrSortOrder.clear();

        MsgBoxScript boxes;
        ModalScript modals;
        const bool firstUse = std::string(row.key) == "DiaryUser";
        if (firstUse)
            modals.expect("frmDiaryOptions", [](QDialog& d) { chooseNewDiaryUser(d, "Ann"); });
        EXPECT_NO_THROW(start()) << "the program ended: " << titles(boxes.shown()).join(", ").toStdString();

        QStringList expected = row.before;
        if (row.told)
            expected << "Settings Not Saved";
        expected << row.after;
        EXPECT_EQ(titles(boxes.shown()), expected);
        for (const vb::MsgBoxCall& box : boxes.shown()) {
            EXPECT_FALSE(box.prompt.contains("5000") || box.prompt.contains("VbRegCreateKey")) << box.prompt.toStdString();
            if (box.title == "Settings Not Saved")
                EXPECT_TRUE(box.prompt.startsWith("The settings file " + QDir::toNativeSeparators(file) + " could not be written"))
                    << box.prompt.toStdString();
        }
        if (!frmCompanies::isLoaded()) {
            ADD_FAILURE() << "no main window";
            continue;
        }
        EXPECT_TRUE(frmCompanies::instance().isVisible());
        EXPECT_EQ(qv::gstrConnection, qv::JetConnectionString(common + "/QVData.dat"));
        EXPECT_EQ(qv::gstrDataExt, ".dat");
        EXPECT_EQ(qv::gstrSortOrder, "CompanyId");
        EXPECT_EQ(qv::gstrCurrentUser, firstUse ? "Ann" : "Anna");
        if (row.inForce) {
            const quint32 root = row.file == User ? qv::HKEY_CURRENT_USER : qv::HKEY_LOCAL_MACHINE;
            QString value = "(none in force)";
            try {
                value = decoded(row.key, qv::VbRegQueryValue(root, qv::SettingsSubKey, row.key));
            } catch (const vb::VbError&) {
            }
            EXPECT_EQ(value, std::string(row.key) == "Folder" ? common : *row.inForce);
        }
        EXPECT_EQ(contents(file), before);
        releaseMainWindow();
    }
}

} // namespace

TEST_F(DataConnection, ADamagedFileEndsTheProgramOnEveryDesktopAndIsNeverWrittenTo)
{
    // Whichever step meets the damage first (the diary users, the options dialog on a first
    // start, the main window's loading), only the start-up's own message follows, and the
    // program ends before anything is written into the file. Each start is a program of its
    // own, on a damaged file of its own: this process remembers a file it found damaged.
    const QString whole = tmp.filePath("whole.dat");
    ASSERT_NO_FATAL_FAILURE(makeDataFileOf3000Companies(whole));
    const auto zeroTable = [](const char* table) {
        return [table](const QString& f) { ASSERT_GT(qvtest::zeroPagesOfTable(f, table), 0); };
    };
    // Pages in the middle of the companies are met by the lists; a table zeroed whole is
    // found by the first open, even one whose lists are read through its index alone (the
    // category list), which no statement before a save would meet.
    const struct {
        const char* damage;
        std::function<void(const QString&)> make;
        bool foundByTheOpen;
    } damages[] = {
        {"twenty pages in the middle", [](const QString& f) { zeroBlocks(f, 242, 20); }, false},
        {"the diary users' pages and their index",
         [&](const QString& f) { zeroBlocks(f, blocksOf(whole, "DiaryUsers").first, blocksOf(whole, "DiaryUsers").second); },
         true},
        {"every page of the diary users' table", zeroTable("DiaryUsers"), true},
        {"every page of the category list", zeroTable("CategoryType"), true},
    };
    const struct {
        const char* desktop;
        bool hasUser;
    } desktops[] = {
        {"a desktop whose diary user is Anna", true},
        {"a desktop's first start", false},
    };
    int starts = 0;
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.damage);
        for (const auto& d : desktops) {
            SCOPED_TRACE(d.desktop);
            const QString folder = tmp.filePath(QStringLiteral("data %1").arg(++starts));
            const QString file = folder + "/QVData.dat";
            QDir().mkpath(folder);
            ASSERT_TRUE(QFile::copy(whole, file));
            ASSERT_NO_FATAL_FAILURE(damage.make(file));
            const QByteArray before = checksum(file);
            QFile::remove(userFile());
            usedMachine(folder);
            if (!d.hasUser)
                QFile::remove(userFile());
            {
                MsgBoxScript boxes;
                ModalScript modals;   // no window of its own is shown: the options dialog never opens
                EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
                QStringList expected{"Error Connecting to Data File"};
                if (!d.hasUser && !damage.foundByTheOpen)
                    expected.prepend("Set Diary Options");
                ASSERT_EQ(titles(boxes.shown()), expected) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
                EXPECT_EQ(boxes.last().prompt, "Unable to open the file QVData.dat.  It appears to be corrupted.\r\n"
                                               "You need to restore from a backup and try again. The program will now close.");
                EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbCritical);
            }
            releaseMainWindow();
            adodb::releaseIdleConnections();
            EXPECT_EQ(checksum(file), before);
        }
    }
}

// Damage met while the program runs (a disk fault after the start): the first list that
// meets it (the diary's users, read through their index when the Diary page opens) shows
// one box saying the data file is damaged, and the program ends; nothing more is written
// into the file.
TEST_F(DataConnection, DamageMetWhileRunningShowsOneBoxAndEndsWithoutWriting)
{
    const QString folder = tmp.filePath("data");
    const QString file = folder + "/QVData.dat";
    QDir().mkpath(folder);
    ASSERT_NO_FATAL_FAILURE(makeDataFileOf3000Companies(file));
    usedMachine(folder);
    {
        MsgBoxScript boxes;
        qv::InitialiseDataConnection();
        ASSERT_EQ(boxes.count(), 0);
    }
    ASSERT_TRUE(frmCompanies::isLoaded());
    ASSERT_GT(qvtest::zeroPagesOfTable(file, "DiaryUsers_DiaryUsersWho"), 0);
    const QByteArray before = checksum(file);
    {
        MsgBoxScript boxes;
        EXPECT_THROW(frmCompanies::instance().tabPages->setCurrentPage(7), vb::ProgramEnded);
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Damaged"});
        EXPECT_EQ(boxes.last().prompt, "The data file " + file + " is damaged: part of it can no longer be read.\r\n\r\n"
                                       "Nothing more will be written to it. You need to restore it from a backup and "
                                       "start again. The program will now close.");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbCritical);
    }
    // Whatever would still try: the file is refused.
    adodb::Connection cn;
    EXPECT_THROW(cn.open(qv::gstrConnection), adodb::AdoError);
    releaseMainWindow();
    adodb::releaseIdleConnections();
    EXPECT_EQ(checksum(file), before);
}
