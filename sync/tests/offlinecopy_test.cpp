// The offline copy and its merge base: taken as snapshots of a live data file, the merge
// base once per disconnected period, the offline copy at every close while connected with
// "LO" stored only after a complete copy.
#include "syncenv.h"

#include "sync/frmcopyprogress.h"
#include "testsupport/damagedfile.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/smalldisk.h"
#include "testsupport/testenv.h"
#include "testsupport/unfinishedsave.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QProgressBar>
#include <QThread>
#include <algorithm>

using namespace qvtest;

namespace {

class OfflineCopy : public ::testing::Test, public SyncEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useDataFile();
        adodb::Connection cn = backEnd();
        cn.execute("INSERT INTO Company (Company, Reference) VALUES ('Acme', 'A1')");
        setMachine("LW", qv::Base64Enc("Online"));
        qv::StoreLastOnline(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    }
    void TearDown() override { tearDownMachine(); }
    QString storedLO() const { return machine("LO"); }
    static QStringList companies(adodb::Connection cn)
    {
        QStringList names;
        adodb::Recordset rs = cn.openRecordset("SELECT Company FROM Company ORDER BY CompanyId", adodb::LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            names << rs.fields(0).value().toString();
        return names;
    }
};

TEST_F(OfflineCopy, OKCopiesTheDataFileThenStoresTheConnection)
{
    vb::setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(17, 30, 12)));
    MsgBoxScript boxes({vb::vbOK});
    EXPECT_EQ(qv::SynchToOffline(false), 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Do you wish to close Quorvia?");
    EXPECT_EQ(boxes.last().title, "Closing Down");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKCancel | vb::vbQuestion);
    EXPECT_EQ(companies(offline()), QStringList{"Acme"});
    EXPECT_EQ(qv::LastOnlineSetting(), QDateTime(QDate(2024, 3, 5), QTime(17, 30)));
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
}

TEST_F(OfflineCopy, CancelChangesNothingAndClosingWindowsAsksNothing)
{
    const QString before = storedLO();
    {
        MsgBoxScript boxes({vb::vbCancel});
        EXPECT_EQ(qv::SynchToOffline(false), 2);
        EXPECT_FALSE(QFileInfo::exists(offlineFile()));
        EXPECT_EQ(storedLO(), before);
    }
    MsgBoxScript none;
    EXPECT_EQ(qv::SynchToOffline(true), 1);
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(offlineFile()));
}

TEST_F(OfflineCopy, AServerBackEndStoresTheConnectionSilentlyAndCopiesNothing)
{
    setMachine("Folder", "MySQLDatabase\\db.example:3306");
    vb::setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(8, 1, 0)));
    MsgBoxScript boxes;
    EXPECT_EQ(qv::SynchToOffline(true), 0);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(offlineFile()));
    EXPECT_EQ(qv::LastOnlineSetting(), QDateTime(QDate(2024, 3, 5), QTime(8, 1)));
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
}

// A copy that fails must not leave a newer "LO": the next merge would take the old offline
// copy for the state of that moment and overwrite what changed in the back end before it.
// The folder refuses the copy (a folder stands where the copy would go, which refuses
// root too).
TEST_F(OfflineCopy, ARefusedCopyIsReportedAndKeepsTheOldConnectionTime)
{
    const QString before = storedLO();
    setMachine("LW", qv::Base64Enc("Offline"));
    ASSERT_TRUE(QDir().mkpath(offlineFile() + "/in the way"));
    MsgBoxScript boxes;
    EXPECT_EQ(qv::SynchToOffline(true), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Unable to create backup file for when working disconnected");
    EXPECT_EQ(boxes.last().prompt, "Confirm file access permissions for the folder:\r\n" + commonFolder()
                                       + "\r\nThere needs to be read/write permissions granted.");
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);
    EXPECT_EQ(storedLO(), before);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    EXPECT_TRUE(QDir(commonFolder()).entryList({"QVData.ofl.*"}, QDir::Files).isEmpty()) << "no part copy left";
}

// Another connection in the middle of a write transaction: the copy holds every committed
// row and nothing of the open transaction, and opens as a sound data file.
TEST_F(OfflineCopy, ACopyTakenDuringAnotherWritersTransactionHoldsEveryCommittedRow)
{
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &writer), SQLITE_OK);
    sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO Company (Company, Reference) VALUES ('Pending', 'P1');",
                 nullptr, nullptr, nullptr);
    EXPECT_EQ(qv::SynchToOffline(true), 1);
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(companies(offline()), QStringList{"Acme"});
    EXPECT_EQ(value(*std::make_unique<adodb::Connection>(offline()), "PRAGMA integrity_check").toString(), "ok");
}

// A data file whose table is damaged: the close's copy of it fails its check, so the good
// offline copy the program falls back on stays as it was, the user is told, and the last
// connection is not recorded as now.
TEST_F(OfflineCopy, ACopyOfADamagedDataFileNeverReplacesTheGoodOfflineCopy)
{
    EXPECT_EQ(qv::SynchToOffline(true), 1);   // the good copy of the last close
    adodb::releaseIdleConnections();
    const QByteArray good = fileChecksum(offlineFile());
    const QString before = storedLO();
    {
        adodb::Connection cn = backEnd();
        cn.beginTrans();
        cn.execute("INSERT INTO CategoryType (CatId) VALUES ('Customer'), ('Supplier'), ('Ångström & Søn''s')");
        for (int i = 0; i < 3000; ++i)
            cn.execute("INSERT INTO Company (Company, Reference, Category) VALUES (?, ?, 'Customer')",
                       {QStringLiteral("Łódź %1").arg(i), QStringLiteral("L%1").arg(i)});
        cn.commitTrans();
    }
    ASSERT_GT(zeroPagesOfTable(dataFile, "CategoryType"), 0);
    MsgBoxScript boxes;
    EXPECT_EQ(qv::SynchToOffline(true), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Preparing Disconnected File");
    EXPECT_EQ(boxes.last().prompt, "The offline copy was not refreshed: the data file " + dataFile
                                       + " is damaged, and its copy failed the check.\r\n\r\nThe offline copy "
                                       + offlineFile()
                                       + " has been kept as it was. Restore the data file from a backup before it is "
                                         "used again.");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbCritical);
    EXPECT_EQ(fileChecksum(offlineFile()), good);
    EXPECT_EQ(companies(offline()), QStringList{"Acme"});
    EXPECT_EQ(storedLO(), before);
    EXPECT_TRUE(QDir(commonFolder()).entryList({"QVData.ofl.*"}, QDir::Files).isEmpty()) << "no part copy left";
}

// The same damaged data file at the first close, before any offline copy was made: the words
// say that there is none yet (not that one was kept), and none is made of the damaged file.
TEST_F(OfflineCopy, ADamagedDataFileAtTheFirstCloseSaysThereIsNoOfflineCopyYet)
{
    ASSERT_FALSE(QFileInfo::exists(offlineFile()));
    {
        adodb::Connection cn = backEnd();
        cn.beginTrans();
        cn.execute("INSERT INTO CategoryType (CatId) VALUES ('Customer'), ('Ångström & Søn''s')");
        for (int i = 0; i < 3000; ++i)
            cn.execute("INSERT INTO Company (Company, Reference, Category) VALUES (?, ?, 'Customer')",
                       {QStringLiteral("Łódź %1").arg(i), QStringLiteral("L%1").arg(i)});
        cn.commitTrans();
    }
    adodb::releaseIdleConnections();
    ASSERT_GT(zeroPagesOfTable(dataFile, "CategoryType"), 0);
    const QString before = storedLO();
    MsgBoxScript boxes;
    EXPECT_EQ(qv::SynchToOffline(true), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Preparing Disconnected File");
    EXPECT_EQ(boxes.last().prompt, "The offline copy was not refreshed: the data file " + dataFile
                                       + " is damaged, and its copy failed the check.\r\n\r\nThere is no offline "
                                         "copy yet. Restore the data file from a backup before it is used again.");
    EXPECT_FALSE(QFileInfo::exists(offlineFile()));
    EXPECT_EQ(storedLO(), before);
}

// A data file left by a desktop killed in the middle of a save: where this desktop may write
// to it, the close's copy undoes the unfinished save first and copies the file as it was
// before it; where the file may only be read, one box says plainly that the unfinished save
// is in the way, with no number, the last offline copy is kept and "LO" is not moved on.
TEST_F(OfflineCopy, ASaveAKilledDesktopLeftUnfinishedIsUndoneOrToldPlainlyAtTheClose)
{
    EXPECT_EQ(qv::SynchToOffline(true), 1);   // the good copy of the last close
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite ? "the file may be written" : "the file may only be read");
        adodb::releaseIdleConnections();
        LeaveUnfinishedSave(dataFile);
        if (!mayWrite)
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const QByteArray before = fileChecksum(offlineFile());
        const QString lastOnline = storedLO();
        MsgBoxScript boxes;
        const int copied = qv::SynchToOffline(true);
        adodb::releaseIdleConnections();
        if (mayWrite) {
            EXPECT_EQ(copied, 1);
            EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_FALSE(QFileInfo::exists(dataFile + "-journal"));
            EXPECT_EQ(companies(offline()), QStringList{"Acme"});
            adodb::Connection copy = offline();
            EXPECT_EQ(value(copy, "SELECT count(*) FROM sqlite_master WHERE name = 'UnfinishedSave'").toInt(), 0);
            EXPECT_EQ(value(copy, "PRAGMA integrity_check").toString(), "ok");
        } else {
            EXPECT_EQ(copied, 0);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Unfinished Save");
            EXPECT_TRUE(boxes.last().prompt.startsWith("Another desktop's save to the data file '" + dataFile
                                                       + "' was cut short"))
                << boxes.last().prompt.toStdString();
            EXPECT_EQ(fileChecksum(offlineFile()), before);
            EXPECT_EQ(storedLO(), lastOnline);
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

// A large file's copy shows its progress: the copy's pages, then its check.
TEST_F(OfflineCopy, TheCopysProgressIsShownPageByPageThenWhileItIsChecked)
{
    {
        adodb::Connection cn = backEnd();
        cn.beginTrans();
        for (int i = 0; i < 20000; ++i)
            cn.execute("INSERT INTO Company (Company, Reference, Notes) VALUES (?, ?, ?)",
                       {QStringLiteral("Ó Súilleabháin %1").arg(i), QStringLiteral("S%1").arg(i),
                        QString(200, QLatin1Char('n'))});
        cn.commitTrans();
    }
    adodb::releaseIdleConnections();
    frmCopyProgress window(0);
    QList<int> values;
    QStringList texts;
    bool shown = false;
    vb::SnapshotDataFile(dataFile, offlineFile(), [&](qint64 copied, qint64 pages, bool checking) {
        window.report(copied, pages, checking);
        shown = shown || window.isVisible();
        if (texts.isEmpty() || texts.last() != window.lblStatus->text())
            texts << window.lblStatus->text();
        if (!checking)
            values << window.barProgress->value();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(texts, (QStringList{"Copying the data file for working disconnected...",
                                  "Checking the copy of the data file..."}));
    ASSERT_GE(values.size(), 2);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(window.windowTitle(), "Quorvia");

    // The check is shown as soon as it begins, however soon after the copy's last page.
    frmCopyProgress quick(0);
    quick.report(10, 10, false);
    quick.report(0, 0, true);
    EXPECT_EQ(quick.lblStatus->text(), "Checking the copy of the data file...");
    EXPECT_EQ(quick.barProgress->maximum(), 0) << "a busy bar while the copy is checked";

    // Quick work shows nothing.
    frmCopyProgress later(60000);
    later.report(1, 2, false);
    EXPECT_FALSE(later.isVisible());
}

TEST_F(OfflineCopy, TheMergeBaseIsTakenOnceAndNeverReplaced)
{
    qv::SynchToOffline(true);
    qv::PrepareComparisonFile();
    ASSERT_EQ(companies(base()), QStringList{"Acme"});
    offline().execute("INSERT INTO Company (Company, Reference) VALUES ('Offline', 'O1')");
    qv::PrepareComparisonFile();
    EXPECT_EQ(companies(base()), QStringList{"Acme"});
}

TEST_F(OfflineCopy, WithoutAnOfflineCopyTheMergeBaseFailsToItsCaller)
{
    try {
        qv::PrepareComparisonFile();
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 53);
    }
    EXPECT_FALSE(QFileInfo::exists(baseFile()));
}

} // namespace

// The common data folder's disk is full at the close: the user is told so, in those words,
// and that the last offline copy was kept; nothing of the failed copy is left on the disk.
TEST_F(OfflineCopy, AFullDiskAtTheCloseIsSaidToBeFullAndTheLastCopyIsKept)
{
    // The common data folder, with its settings, on a small disk of its own; the data file
    // stays where "Folder" names it.
    SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString common = disk.filePath("Quorvia Desk");
    QDir().mkpath(common);
    ASSERT_TRUE(QFile::copy(qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), common + "/QVconfig.ini"));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    ASSERT_EQ(qv::GetCommonDataFolder(), common);
    const QString offline = common + "/QVData.ofl";
    vb::SnapshotDataFile(dataFile, offline);   // the last close's copy
    const QByteArray kept = fileChecksum(offline);
    const QString before = storedLO();
    adodb::Connection cn = backEnd();
    for (int i = 0; i < 500; ++i)
        cn.execute("INSERT INTO Company (Company, Reference) VALUES (?, ?)", {QStringLiteral("Łódź & Søn's %1").arg(i), i});
    cn.close();
    disk.fill();

    MsgBoxScript boxes;
    EXPECT_EQ(qv::SynchToOffline(true), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Preparing Disconnected File");
    EXPECT_EQ(boxes.last().prompt, "The offline copy was not refreshed: the disk that holds " + common
                                       + " is full.\r\n\r\nThe last offline copy " + offline
                                       + " has been kept as it was. Make room on that disk so that the next copy can be made.");
    EXPECT_EQ(fileChecksum(offline), kept);
    EXPECT_EQ(storedLO(), before);
    EXPECT_EQ(QDir(common).entryList({"QVData.ofl*"}, QDir::Files | QDir::Hidden), QStringList{"QVData.ofl"});
}

// A program copying the data file to the offline copy, stopped part-way until it is killed
// (run by the test below, which names the files).
TEST(OfflineCopyChild, CopiesUntilKilled)
{
    const QString mark = qEnvironmentVariable("QV_COPY_MARK");
    if (mark.isEmpty())
        GTEST_SKIP() << "run by AKilledCopysTemporariesGoAtTheNextStartALiveOnesStay";
    vb::SnapshotDataFile(qEnvironmentVariable("QV_COPY_SOURCE"), qEnvironmentVariable("QV_COPY_TARGET"),
                         [&](qint64, qint64, bool) {
                             QFile(mark).open(QIODevice::WriteOnly);
                             for (;;)
                                 QThread::sleep(3600);
                         });
}

TEST_F(OfflineCopy, AKilledCopysTemporariesGoAtTheNextStartALiveOnesStay)
{
    {
        adodb::Connection cn = backEnd();
        cn.beginTrans();
        for (int i = 0; i < 3000; ++i)
            cn.execute("INSERT INTO Company (Company, Reference, Notes) VALUES (?, ?, ?)",
                       {QStringLiteral("Ó Súilleabháin & Søn's %1").arg(i), i, QString(500, QChar(0x0141))});
        cn.commitTrans();
    }
    adodb::releaseIdleConnections();
    const auto startCopy = [&](const QString& mark) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_COPY_MARK", mark);
        env.insert("QV_COPY_SOURCE", dataFile);
        env.insert("QV_COPY_TARGET", offlineFile());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        qvtest::endsWithTest(*p);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OfflineCopyChild.CopiesUntilKilled"});
        EXPECT_TRUE(qvtest::eventually([&] { return QFileInfo::exists(mark); })) << "the copy never began";
        return std::unique_ptr<QProcess>(p);
    };
    const auto parts = [&] {
        QStringList names = QDir(commonFolder()).entryList({"QVData.ofl.*"}, QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    // Names like ours that are not ours: kept.
    for (const char* name : {"QVData.ofl.notes1", "QVData.ofl.1", "QVData.ofl.older-copy"}) {
        QFile f(commonFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own words");
    }
    const QStringList others{"QVData.ofl.1", "QVData.ofl.notes1", "QVData.ofl.older-copy"};

    std::unique_ptr<QProcess> killed = startCopy(tmp.filePath("killed"));
    killed->kill();
    killed->waitForFinished(-1);
    const QStringList left = parts();
    ASSERT_GT(left.size(), others.size()) << "the killed copy's temporary";
    std::unique_ptr<QProcess> alive = startCopy(tmp.filePath("alive"));
    QStringList aliveOnes = parts();
    for (const QString& n : left)
        aliveOnes.removeAll(n);
    ASSERT_FALSE(aliveOnes.isEmpty()) << "the live copy's temporary";

    qv::RemoveAbandonedOfflineCopies();
    QStringList expected = others + aliveOnes;
    expected.sort();
    EXPECT_EQ(parts(), expected) << "the live copy stays, the killed one goes";

    alive->kill();
    alive->waitForFinished(-1);
    qv::RemoveAbandonedOfflineCopies();
    EXPECT_EQ(parts(), others);
    EXPECT_FALSE(QFileInfo::exists(offlineFile()));
}
