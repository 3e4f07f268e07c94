// The archiver: its properties and option slots, the library binding's callbacks, and the
// backup command on a live data file, with its refusals and failures.
#include "exchangeenv.h"

#include "exchange/czip.h"
#include "exchange/mzip.h"
#include "platform/filereplace.h"
#include "platform/ziplibrary.h"
#include "testsupport/failingreads.h"
#include "testsupport/fixedclock.h"
#include "testsupport/longsave.h"
#include "startup/frmconnect.h"
#include "testsupport/smalldisk.h"
#include "testsupport/unfinishedsave.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <QLineEdit>
#include <QPointer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

using namespace qvtest;
using vb::zip::Slot;

namespace {

// ---- cZip ---------------------------------------------------------------------------------

TEST(ZipClass, ANewObjectStoresNoDirectoriesNoFolderNamesAndNoRecursion)
{
    qv::cZip z;
    EXPECT_FALSE(z.StoreDirectories());
    EXPECT_FALSE(z.StoreFolderNames());
    EXPECT_FALSE(z.RecurseSubDirs());
    EXPECT_EQ(z.slot(Slot::NoDirectoryEntries), 1);
    EXPECT_EQ(z.slot(Slot::NoFolderNames), 1);
    EXPECT_EQ(z.slot(Slot::Recurse), 0);
    EXPECT_EQ(z.FileSpecCount(), 0);
    for (int offset = 0; offset < 128; offset += 4)
        if (offset != Slot::NoDirectoryEntries && offset != Slot::NoFolderNames)
            EXPECT_EQ(z.slot(offset), 0) << offset;
}

TEST(ZipClass, EachPropertyWritesItsSlotAndReadsBackWhatWasWritten)
{
    struct Row {
        const char* name;
        void (qv::cZip::*set)(bool);
        bool (qv::cZip::*get)() const;
        int offset;
        qint32 whenTrue, whenFalse;
    } const rows[] = {
        {"Encrypt", &qv::cZip::setEncrypt, &qv::cZip::Encrypt, Slot::Encrypt, 1, 0},
        {"IncludeSystemAndHiddenFiles", &qv::cZip::setIncludeSystemAndHiddenFiles, &qv::cZip::IncludeSystemAndHiddenFiles,
         Slot::SystemAndHidden, 1, 0},
        {"StoreVolumeLabel", &qv::cZip::setStoreVolumeLabel, &qv::cZip::StoreVolumeLabel, Slot::VolumeLabel, 1, 0},
        {"StoreDirectories", &qv::cZip::setStoreDirectories, &qv::cZip::StoreDirectories, Slot::NoDirectoryEntries, 0, 1},
        {"StoreFolderNames", &qv::cZip::setStoreFolderNames, &qv::cZip::StoreFolderNames, Slot::NoFolderNames, 0, 1},
        {"RecurseSubDirs", &qv::cZip::setRecurseSubDirs, &qv::cZip::RecurseSubDirs, Slot::Recurse, 2, 0},
        {"UpdateOnlyIfNewer", &qv::cZip::setUpdateOnlyIfNewer, &qv::cZip::UpdateOnlyIfNewer, Slot::UpdateNewer, 1, 0},
        {"FreshenFiles", &qv::cZip::setFreshenFiles, &qv::cZip::FreshenFiles, Slot::Freshen, 1, 0},
        {"ConvertCRLFToLF", &qv::cZip::setConvertCRLFToLF, &qv::cZip::ConvertCRLFToLF, Slot::CrLfToLf, 1, 0},
        {"ConvertLFToCRLF", &qv::cZip::setConvertLFToCRLF, &qv::cZip::ConvertLFToCRLF, Slot::LfToCrLf, 1, 0},
        {"AllowAppend", &qv::cZip::setAllowAppend, &qv::cZip::AllowAppend, Slot::Append, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        qv::cZip z;
        (z.*r.set)(true);
        EXPECT_TRUE((z.*r.get)());
        EXPECT_EQ(z.slot(r.offset), r.whenTrue);
        (z.*r.set)(false);
        EXPECT_FALSE((z.*r.get)());
        EXPECT_EQ(z.slot(r.offset), r.whenFalse);
    }
    // Freshen sets its own slot only.
    qv::cZip z;
    z.setFreshenFiles(true);
    EXPECT_FALSE(z.UpdateOnlyIfNewer());
}

TEST(ZipClass, MessageLevelKeepsItsLastValidValueAndTheListIsNumberedFromOne)
{
    qv::cZip z;
    EXPECT_EQ(z.MessageLevel(), 2);
    z.setMessageLevel(1);
    EXPECT_EQ(z.MessageLevel(), 1);
    z.setMessageLevel(3);
    EXPECT_EQ(z.MessageLevel(), 1);
    z.setMessageLevel(0);
    EXPECT_EQ(z.MessageLevel(), 0);
    EXPECT_EQ(z.slot(Slot::Verbose), 1);
    EXPECT_EQ(z.slot(Slot::Quiet), 0);

    z.AddFileSpec("a");
    z.AddFileSpec("b");
    EXPECT_EQ(z.FileSpecCount(), 2);
    EXPECT_EQ(z.FileSpec(2), "b");
    for (int bad : {0, 3}) {
        try {
            z.FileSpec(bad);
            ADD_FAILURE() << bad;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    z.ClearFileSpecs();
    EXPECT_EQ(z.FileSpecCount(), 0);
}

// Entry names of an archive.
QStringList entries(const QString& path)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    QStringList out;
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        out << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    zip_close(za);
    out.sort();
    return out;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(ZipClass, LineEndsOfTextFilesAreConvertedAsAskedAndBinaryFilesAreStoredAsTheyAre)
{
    const QByteArray mixed("one\r\ntwo\nthree\rfour\n");
    const QByteArray binary("SQLite\0\n\r\n\x01", 11);
    const struct {
        const char* what;
        bool toLf, toCrLf;
        QByteArray text;
    } cases[] = {
        {"neither", false, false, mixed},
        {"CR LF to LF", true, false, "one\ntwo\nthree\rfour\n"},
        {"LF to CR LF", false, true, "one\r\ntwo\r\nthree\rfour\r\n"},
        {"both", true, true, "one\r\ntwo\r\nthree\rfour\r\n"},
    };
    QTemporaryDir dir;
    writeFile(dir.filePath("notes.txt"), mixed);
    writeFile(dir.filePath("data.dat"), binary);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(QString(c.what).replace(' ', '_') + ".zip");
        qv::cZip z;
        z.setZipFile(archive);
        z.setConvertCRLFToLF(c.toLf);
        z.setConvertLFToCRLF(c.toCrLf);
        z.AddFileSpec(dir.filePath("notes.txt"));
        z.AddFileSpec(dir.filePath("data.dat"));
        z.Zip();
        ASSERT_EQ(z.LastResult(), 0);
        EXPECT_EQ(zipEntry(archive, "notes.txt"), c.text);
        EXPECT_EQ(zipEntry(archive, "data.dat"), binary);
    }
}

TEST(ZipClass, ZipAddsByBareNameOrFolderNameRecursesAppendsAndDelete)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("src");
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/sub/b.txt", "b");
    const QString archive = dir.filePath("out.zip");
    const QString cwd = QDir::currentPath();
    {
        qv::cZip z;
        z.setZipFile(archive);
        z.AddFileSpec(root + "/a.txt");
        z.Zip();
        EXPECT_EQ(z.LastResult(), 0);
        EXPECT_EQ(entries(archive), QStringList{"a.txt"});
        // A new run replaces the archive; with folder names and recursion from the base folder.
        z.ClearFileSpecs();
        z.setBasePath(root);
        z.setStoreFolderNames(true);
        z.setRecurseSubDirs(true);
        z.AddFileSpec("*.txt");
        z.Zip();
        EXPECT_EQ(entries(archive), (QStringList{"a.txt", "sub/b.txt"}));
        // Delete removes the listed entry and leaves its slot at 0 afterwards.
        z.ClearFileSpecs();
        z.AddFileSpec("sub/b.txt");
        z.Delete();
        EXPECT_EQ(z.slot(Slot::DeleteEntries), 0);
        EXPECT_EQ(entries(archive), QStringList{"a.txt"});
        // Append keeps what is there.
        z.ClearFileSpecs();
        z.setRecurseSubDirs(false);
        z.setAllowAppend(true);
        z.AddFileSpec("sub/b.txt");
        z.Zip();
        EXPECT_EQ(entries(archive), (QStringList{"a.txt", "sub/b.txt"}));
        // Nothing named: the result says so and the archive stays.
        z.ClearFileSpecs();
        z.setAllowAppend(false);
        z.AddFileSpec("missing.txt");
        z.Zip();
        EXPECT_EQ(z.LastResult(), vb::zip::NothingToDo);
        EXPECT_EQ(entries(archive), (QStringList{"a.txt", "sub/b.txt"}));
        // A base folder that does not exist is error 76.
        z.setBasePath(dir.filePath("nowhere"));
        try {
            z.Zip();
            ADD_FAILURE();
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 76);
        }
    }
    QDir::setCurrent(cwd);
}

TEST(ZipClass, TheFileNoticeCancelsTheRunAndThePasswordEncrypts)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "secret");
    const QString archive = dir.filePath("out.zip");
    qv::cZip z;
    z.setZipFile(archive);
    z.AddFileSpec(dir.filePath("a.txt"));
    QStringList notices, progress;
    QObject::connect(&z, &qv::cZip::Progress, [&](long n, const QString& m) {
        EXPECT_EQ(n, 1);
        progress << m;
    });
    auto stop = QObject::connect(&z, &qv::cZip::FileNotice, [&](const QString& m, bool& cancel) {
        notices << m;
        cancel = true;
    });
    z.Zip();
    EXPECT_EQ(z.LastResult(), vb::zip::Cancelled);
    EXPECT_EQ(notices, QStringList{dir.filePath("a.txt")});
    EXPECT_FALSE(QFileInfo::exists(archive));
    QObject::disconnect(stop);

    int asked = 0;
    QObject::connect(&z, &qv::cZip::PasswordRequest, [&](QString& password, bool&) {
        ++asked;
        password = "  pass word  ";
    });
    z.setEncrypt(true);
    z.Zip();
    EXPECT_EQ(z.LastResult(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(progress.contains("  adding: a.txt"));
    // The entry opens only with the password, trimmed.
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_fopen_encrypted(za, "a.txt", 0, "wrong"), nullptr);
    zip_file_t* f = zip_fopen_encrypted(za, "a.txt", 0, "pass word");
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(zip_fread(f, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "secret");
    zip_fclose(f);
    zip_close(za);
}

// ---- mZip's callbacks, driven through the seam -------------------------------------------

class ZipCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&z, &qv::cZip::Progress, [this](long, const QString& m) { progress << m; });
        QObject::connect(&z, &qv::cZip::FileNotice, [this](const QString& m, bool& cancel) {
            notices << m;
            cancel = cancelNext;
        });
        QObject::connect(&z, &qv::cZip::PasswordRequest, [this](QString& p, bool& cancel) {
            ++asked;
            p = answer;
            cancel = cancelPassword;
        });
        qv::SetCurrentArchiver(&z);
    }
    qv::cZip z;
    QStringList progress, notices;
    bool cancelNext = false;
    int asked = 0;
    QString answer;
    bool cancelPassword = false;
};

TEST_F(ZipCallbacks, MessagesBetweenTwoAnd31999BytesArriveWithBackslashesCutAtANul)
{
    const QByteArray big(32000, 'x');
    struct {
        QByteArray text;
        unsigned long length;
        QStringList expected;
    } const rows[] = {
        {"", 0, {}},
        {"a", 1, {}},
        {"ab", 2, {"ab"}},
        {big, 32000, {}},
        {big, 31999, {QString(31999, 'x')}},
        {"a/b/c", 5, {"a\\b\\c"}},
        {"/root", 5, {"\\root"}},
        {QByteArray("ab\0cd", 5), 5, {"ab"}},
    };
    for (const auto& r : rows) {
        progress.clear();
        EXPECT_EQ(qv::PrintCallback(r.text.constData(), r.length), 0);
        EXPECT_EQ(progress, r.expected) << r.length;
    }
}

TEST_F(ZipCallbacks, TheFileNoticeAsksToStopOnlyWhenItsHandlerCancels)
{
    EXPECT_EQ(qv::ServiceCallback("a/b.txt", 7), 0);
    EXPECT_EQ(notices, QStringList{"a/b.txt"});
    cancelNext = true;
    EXPECT_EQ(qv::ServiceCallback("c.txt", 5), 1);
    const QByteArray big(32000, 'x');
    EXPECT_EQ(qv::ServiceCallback(big.constData(), 32000), 0);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(ZipCallbacks, ADeclinedPasswordStopsTheAskingUntilTheNextRun)
{
    char buffer[256];
    std::memset(buffer, 'z', sizeof buffer);
    answer = QString(300, 'p');
    EXPECT_EQ(qv::PasswordCallback(buffer, 256, "", ""), 0);
    EXPECT_EQ(QByteArray(buffer, 254), QByteArray(254, 'p'));
    answer = "   ";
    EXPECT_EQ(qv::PasswordCallback(buffer, 256, "", ""), 1);
    answer = "good";
    EXPECT_EQ(qv::PasswordCallback(buffer, 256, "", ""), 1);
    EXPECT_EQ(asked, 2);
    qv::SetCurrentArchiver(&z);   // a new run
    EXPECT_EQ(qv::PasswordCallback(buffer, 256, "", ""), 0);
    EXPECT_STREQ(buffer, "good");
    char comment[4097];
    comment[0] = 'x';
    qv::CommentCallback(comment);
    EXPECT_EQ(comment[0], '\0');
}

// ---- The backup command -----------------------------------------------------------------

class Backup : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCompany("Acme", {{"Reference", "A1"}});
        frmCompanies::instance();
        // An old last backup (set after the load, whose weekly reminder would ask about it).
        setMachine("LB", qv::Base64Enc("01/01/2000"));
    }
    // The backup with its question answered, the file chosen (Cancel for none); `whileShown`
    // runs while each box is up (what another desktop does meanwhile).
    void runBackup(int answer, const QString& path, std::function<void(const vb::MsgBoxCall&)> whileShown = {})
    {
        boxes.reset();
        dialogs.reset();
        boxes = std::make_unique<MsgBoxScript>(QList<int>{answer});
        if (whileShown)
            boxes->whileShown(std::move(whileShown));
        dialogs = std::make_unique<DialogScript>();
        if (answer == vb::vbYes) {
            if (path.isEmpty())
                dialogs->cancel();
            else
                dialogs->choose(path);
        }
        qv::mnuFileBackup();
    }
    QString lastBackup() const { return machine("LB"); }
};

TEST_P(Backup, TheArchiveHoldsEveryCommittedRowWhileAnotherConnectionWrites)
{
    const FixedClock clock(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    // Another user's write transaction is under way: its row is not in the backup.
    adodb::Connection other = connect();
    other.beginTrans();
    other.execute("INSERT INTO Company (Company, Reference) VALUES ('Pending', 'P1')");
    const QString path = tmp.filePath("backup.zip");
    runBackup(vb::vbYes, path);
    other.rollbackTrans();
    EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Backup Complete"}));
    EXPECT_EQ(boxes->shown()[0].prompt.count('\r'), 9);
    EXPECT_FALSE(boxes->shown()[0].prompt.contains('\n'));
    EXPECT_EQ(boxes->last().prompt, "Backup file created successfully");
    EXPECT_EQ(dialogs->last().title, "Save Backup File");
    EXPECT_EQ(dialogs->last().filter, "Backup Files (*.zip)|*.zip");
    EXPECT_EQ(dialogs->last().defaultExt, "zip");
    EXPECT_EQ(lastBackup(), qv::Base64Enc(shortDate(QDate(2026, 2, 28))));
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
    EXPECT_EQ(entries(path), QStringList{"QVData.dat"});

    // Unpacked and opened: the committed company, not the pending one.
    QTemporaryDir out;
    writeFile(out.filePath("QVData.dat"), zipEntry(path, "QVData.dat"));
    adodb::Connection copy;
    copy.open(qv::JetConnectionString(out.filePath("QVData.dat")));
    adodb::Recordset rs = copy.openRecordset("SELECT Company FROM Company ORDER BY Company", adodb::LockType::ReadOnly);
    QStringList names;
    for (; !rs.eof(); rs.moveNext())
        names << rs.fields(0).value().toString();
    EXPECT_EQ(names, QStringList{"Acme"});
}

TEST_P(Backup, AFailedRunKeepsTheOldArchiveAndTheDateOfTheLastBackup)
{
    const QString path = tmp.filePath("backup.zip");
    writeFile(path, "the old archive");
    // The data file is damaged: the copy of it fails.
    qv::gstrDataSource = tmp.filePath("damaged/QVData.dat");
    writeFile(qv::gstrDataSource, "not a database at all, not a database at all, not a database at all");
    runBackup(vb::vbYes, path);
    EXPECT_EQ(boxes->last().title, "File Backup Error");
    // In the words the exit's copy uses for a damaged file, with no number.
    EXPECT_EQ(boxes->last().prompt, "The backup was not made: the data file " + qv::gstrDataSource
                                        + " is damaged, and its copy failed the check.\r\n\r\nAn earlier backup at the "
                                          "same place is kept as it was. Restore the data file from a backup before it "
                                          "is used again.");
    EXPECT_EQ(bytes(path), "the old archive");
    EXPECT_EQ(lastBackup(), qv::Base64Enc("01/01/2000"));
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

// The data file's own faults met by the backup's copy of it: another desktop's long save
// (begun while the question is up) is waited for with the line every save shows, then told
// in the one box of a busy data file; a read that fails a moment is told as on every window.
// Neither leaves an archive, a part of one or a work folder, nor changes the last backup's date.
TEST_P(Backup, TheDataFilesFaultsAreWaitedForAndToldInTheOneBoxOfEveryWindow)
{
    const QString media = tmp.filePath("media");
    const QString temp = tmp.filePath("temp");
    QDir().mkpath(media);
    QDir().mkpath(temp);
    const QString path = media + "/QV.zip";
    writeFile(path, "the old archive");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto atTheQuestion = [](const std::function<void()>& begin) {
        return [begin](const vb::MsgBoxCall& box) {
            if (box.title == "Backup Data")
                begin();
        };
    };
    {
        SCOPED_TRACE("a long save");
        WaitEndedOnceTold told;
        std::optional<LongSave> save;
        runBackup(vb::vbYes, path, atTheQuestion([&] { save.emplace(dataFile, Fuse); }));
        save.reset();
        EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Data File Busy"}));
        EXPECT_FALSE(boxes->last().prompt.contains("2147467259")) << boxes->last().prompt.toStdString();
        EXPECT_GT(told.calls, 0) << "the wait for the lock was told";
    }
    {
        SCOPED_TRACE("reads failing");
        FailingReads reads;
        runBackup(vb::vbYes, path, atTheQuestion([&] { reads.failFor(std::chrono::minutes(10)); }));
        reads.failFor(std::chrono::milliseconds(0));
        EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Data File Not Read"}));
        EXPECT_GT(reads.failed(), 0);
        EXPECT_TRUE(boxes->last().prompt.contains(dataFile)) << boxes->last().prompt.toStdString();
    }
    qunsetenv("TMPDIR");

    EXPECT_EQ(bytes(path), "the old archive");
    EXPECT_EQ(QDir(media).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"QV.zip"});
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(lastBackup(), qv::Base64Enc("01/01/2000"));
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());

    // With the other desktop gone, the same command makes the backup.
    runBackup(vb::vbYes, path);
    EXPECT_EQ(boxes->last().title, "Backup Complete");
    EXPECT_EQ(entries(path), QStringList{"QVData.dat"});
}

// A data file left by a desktop killed in the middle of a save: where this desktop may write
// to it, the backup undoes the unfinished save first, as the program's own connections do,
// and archives the file as it was before that save; where the file may only be read, the
// box says plainly that the unfinished save is in the way, and nothing is archived. Neither
// shows a number.
TEST_P(Backup, ASaveAKilledDesktopLeftUnfinishedIsUndoneOrToldPlainly)
{
    const QString path = tmp.filePath("backup.zip");
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite ? "the file may be written" : "the file may only be read");
        adodb::releaseIdleConnections();
        QFile::remove(path);
        LeaveUnfinishedSave(dataFile);
        if (!mayWrite)
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        runBackup(vb::vbYes, path);
        for (const auto& box : boxes->shown())
            EXPECT_FALSE(box.prompt.contains("2147467259")) << box.prompt.toStdString();
        if (mayWrite) {
            EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Backup Complete"}));
            EXPECT_FALSE(QFileInfo::exists(dataFile + "-journal"));
            QTemporaryDir out;
            writeFile(out.filePath("QVData.dat"), zipEntry(path, "QVData.dat"));
            adodb::Connection copy;
            copy.open(qv::JetConnectionString(out.filePath("QVData.dat")));
            adodb::Recordset rs = copy.openRecordset(
                "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'UnfinishedSave'), "
                "(SELECT Company FROM Company), (SELECT quick_check FROM pragma_quick_check)",
                adodb::LockType::ReadOnly);
            EXPECT_EQ(rs.fields(0).value().toInt(), 0);
            EXPECT_EQ(rs.fields(1).value().toString(), "Acme");
            EXPECT_EQ(rs.fields(2).value().toString(), "ok");
        } else {
            ASSERT_GE(boxes->count(), 2);
            EXPECT_EQ(boxes->last().title, "Unfinished Save");
            EXPECT_TRUE(boxes->last().prompt.startsWith("Another desktop's save to the data file '" + dataFile
                                                        + "' was cut short"))
                << boxes->last().prompt.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(QFileInfo::exists(dataFile + "-journal"));
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

// A full disk, where the backup's archive goes or where its copy of the data file is made,
// is told in plain words naming the place; the earlier archive stays and nothing is left.
TEST_P(Backup, AFullDiskIsToldInItsOwnWordsAndLeavesTheOldArchiveAndNoPart)
{
    for (const bool archiveDiskFull : {true, false}) {
        SCOPED_TRACE(archiveDiskFull ? "the archive's disk" : "the temporary folder's disk");
        // The archive's disk is a fixed one: the backup refuses a RAM drive.
        SmallDisk disk(2048, QString(), archiveDiskFull ? SmallDisk::Kind::Fixed : SmallDisk::Kind::Tmpfs);
        QV_SKIP_WITHOUT_SMALL_DISK(disk);
        const QString media = archiveDiskFull ? disk.path() : tmp.filePath("media");
        const QString temp = archiveDiskFull ? tmp.filePath("temp") : disk.path();
        QDir().mkpath(media);
        QDir().mkpath(temp);
        const QString path = media + "/QV.zip";
        writeFile(path, "the old archive");
        const auto onDisk = [&] {
            QStringList names = QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            names.removeAll(".filler");
            return names;
        };
        const QStringList before = onDisk();
        disk.fill();
        qputenv("TMPDIR", QFile::encodeName(temp));
        runBackup(vb::vbYes, path);
        qunsetenv("TMPDIR");
        EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Disk Full"}));
        EXPECT_EQ(boxes->last().prompt,
                  "The backup was not made: the disk of " + (archiveDiskFull ? media : temp)
                      + " is full.\r\n\r\nThe data file has not been changed, and an earlier backup at the same place is "
                        "kept as it was. Free some space on that disk, then back up again.");
        EXPECT_EQ(boxes->last().buttons, vb::vbExclamation | vb::vbOKOnly);
        EXPECT_EQ(bytes(path), "the old archive");
        EXPECT_EQ(onDisk(), before);
        EXPECT_EQ(lastBackup(), qv::Base64Enc("01/01/2000"));
    }
}

TEST_P(Backup, ASettingsFileOnAFullDiskIsNamedAndKeptAndTheBackupIsSaidToBeMade)
{
    SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    // The common data folder, with its settings, on a disk that is then filled.
    QDir(disk.path()).mkpath("Quorvia Desk");
    const QString settings = disk.filePath("Quorvia Desk/QVconfig.ini");
    ASSERT_TRUE(QFile::copy(qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), settings));
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    ASSERT_EQ(qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), settings);
    const QByteArray before = bytes(settings);
    ASSERT_TRUE(before.contains("LB="));
    disk.fill();

    const QString path = tmp.filePath("backup.zip");
    runBackup(vb::vbYes, path);
    // The archive is whole: only its date was not stored, and the box says so.
    EXPECT_EQ(titles(boxes->shown()), (QStringList{"Backup Data", "Backup Date Not Stored"}));
    EXPECT_EQ(boxes->last().prompt, "Backup file created successfully, but its date was not stored: " + settings
                                        + " could not be written: the disk is full.");
    EXPECT_EQ(boxes->last().buttons, vb::vbExclamation | vb::vbOKOnly);
    EXPECT_EQ(bytes(settings), before);
    EXPECT_EQ(entries(path), QStringList{"QVData.dat"});   // the archive itself was written elsewhere
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

// A backup that runs until it is killed while its archive is written (run by the test below,
// which names the archive; the temporary folder is the test's own).
TEST_P(Backup, ChildBacksUpUntilKilled)
{
    const QString archive = qEnvironmentVariable("QV_BACKUP_ARCHIVE");
    if (archive.isEmpty())
        GTEST_SKIP() << "run by AKilledBackupsLeftoversGoAtTheNextStartALiveOnesStay";
    adodb::Connection cn = connect();
    cn.beginTrans();
    for (int i = 0; i < 4000; ++i)
        cn.execute("INSERT INTO Company (Company, Reference, Notes) VALUES (?, ?, ?)",
                   {QStringLiteral("Ångström & Søn's %1").arg(i), i, QString::number(i).repeated(2000)});
    cn.commitTrans();
    cn.close();
    for (;;)
        runBackup(vb::vbYes, archive);
}

// A backup killed while it writes its archive to a backup folder it shares with another
// desktop: its work folder and its archive's temporary go at the next start; the other
// desktop's temporary of the same archive, written meanwhile, and the user's own copies there
// (made after the killed backup began) stay.
TEST_P(Backup, AKilledBackupsLeftoversGoAtTheNextStartALiveOnesStay)
{
    const QString temp = tmp.filePath("temp");
    QDir().mkpath(temp);
    const QString media = tmp.filePath("media");
    QDir().mkpath(media);
    const QString target = media + "/QV.zip";
    const auto isPartOf = [](const QString& archive, const QString& name) {
        return qv::isTemporaryOf(QFileInfo(archive).fileName(), name);
    };
    const auto leftovers = [&] {
        // (The children's test folders in the temporary folder are theirs.)
        QStringList names = QDir(temp).entryList({"Quorvia*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& n : QDir(media).entryList(QDir::Files | QDir::Hidden))
            names << "media/" + n;
        names.sort();
        return names;
    };
    const auto startBackup = [&](const QString& archive) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_BACKUP_ARCHIVE", archive);
        env.insert("TMPDIR", temp);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endsWithTest(*p);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DataFile/Backup.ChildBacksUpUntilKilled/*"});
        // Until the archive's temporary stands beside the archive.
        EXPECT_TRUE(eventually(
            [&] {
                const QStringList names = QDir(media).entryList(QDir::Files | QDir::Hidden);
                return std::any_of(names.begin(), names.end(), [&](const QString& n) { return isPartOf(archive, n); });
            },
            std::chrono::milliseconds(5)))
            << "no temporary of " << archive.toStdString();
        return p;
    };
    std::unique_ptr<QProcess> killed = startBackup(target);
    killed->kill();
    killed->waitForFinished(-1);
    QStringList left = leftovers();
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();   // the work folder, the archive's part
    ASSERT_TRUE(isPartOf(target, QFileInfo(left[1]).fileName())) << left.join(' ').toStdString();

    // The user's own copies, made since; another desktop writing the same archive.
    const QStringList users{"media/QV.zip.backup", "media/QV.zip.week52", "media/QV.zip.Zz99Yy", "QuorviaBackup.mine01"};
    const auto userPath = [&](const QString& n) { return n.startsWith("media/") ? tmp.filePath(n) : temp + "/" + n; };
    for (const QString& n : users)
        writeFile(userPath(n), "the user's own file " + n.toUtf8());
    QDir().mkpath(temp + "/Quorvia-backup");
    writeFile(temp + "/Quorvia-backup/QVData.dat", "the user's own folder");
    QString otherDesktops;
    const int held = qv::openLockedTemporary(target, O_WRONLY, 0600, otherDesktops);
    ASSERT_GE(held, 0);

    qputenv("TMPDIR", QFile::encodeName(temp));
    std::unique_ptr<QProcess> alive = startBackup(media + "/Other.zip");
    // Held still while it is looked at, as the other desktop's temporary is: alive, its
    // folder and its archive's temporary held, but not going on to its next archive
    // between the two looks.
    const pid_t alivePid = pid_t(alive->processId());
    ASSERT_EQ(::kill(alivePid, SIGSTOP), 0);
    const auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(alivePid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    };
    while (!stopped())
        QThread::msleep(5);
    const QStringList withAlive = leftovers();
    qv::RemoveAbandonedBackups();
    QStringList expected = withAlive;
    for (const QString& n : left)
        expected.removeAll(n);
    EXPECT_EQ(leftovers(), expected) << "the killed backup's leftovers go, the running one's stay";
    for (const QString& n : users)
        EXPECT_EQ(bytes(userPath(n)), "the user's own file " + n.toUtf8()) << n.toStdString();
    EXPECT_EQ(bytes(temp + "/Quorvia-backup/QVData.dat"), "the user's own folder");
    EXPECT_TRUE(QFileInfo::exists(otherDesktops));
    alive->kill();
    alive->waitForFinished(-1);
    ::close(held);
    qv::RemoveAbandonedBackups();
    qunsetenv("TMPDIR");
    QStringList after = leftovers();
    after.removeAll("media/Other.zip");   // it may have finished one archive before it was killed
    QStringList kept = users + QStringList{"Quorvia-backup", "media/" + QFileInfo(otherDesktops).fileName()};
    kept.sort();
    EXPECT_EQ(after, kept);
}

// (The data file's own names are refused as by every command that writes a named file:
// ownfiles_test.cpp.)
TEST_P(Backup, NoAndCancelWriteNothing)
{
    runBackup(vb::vbNo, QString());
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(dialogs->count(), 0);
    runBackup(vb::vbYes, QString());
    EXPECT_EQ(boxes->last().prompt, "Backup was cancelled");
    EXPECT_EQ(boxes->last().buttons, vb::vbExclamation);
    EXPECT_EQ(lastBackup(), qv::Base64Enc("01/01/2000"));
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(DataFile, Backup, ::testing::Values(adodb::Backend::File), backendName);

// ---- The change of data file --------------------------------------------------------------

class ChangeDataFile : public ExchangeEnv {};

TEST_P(ChangeDataFile, OnTheDataFileTheMainWindowGoesAndTheConnectionWindowOpens)
{
    frmCompanies::instance().Show();
    qv::mnuFileChange();
    EXPECT_FALSE(frmCompanies::isLoaded());
    frmConnect* connectWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<frmConnect*>(w); c && c->isVisible())
            connectWindow = c;
    ASSERT_NE(connectWindow, nullptr);
    EXPECT_FALSE(connectWindow->isModal());
    delete connectWindow;
}

INSTANTIATE_TEST_SUITE_P(DataFile, ChangeDataFile, ::testing::Values(adodb::Backend::File), backendName);

class ChangeServer : public ExchangeEnv {};

TEST_P(ChangeServer, OnAServerTheLogOnComesAgainAndANewMainWindowShowsItsData)
{
    addCompany("Acme", {});
    const QString address = server->host + ":" + QString::number(server->port);
    setMachine("Folder", "MySQLDatabase\\" + address);
    setMachine("Database", database);
    setMachine("LW", qv::Base64Enc("Online"));
    frmCompanies::instance().Show();
    QPointer<QWidget> before(&frmCompanies::instance());
    MsgBoxScript boxes;
    ModalScript modals;
    QString serverShown, databaseShown;
    modals.expect("frmLogonMySQL", [&](QDialog& d) {
        serverShown = d.findChild<QLineEdit*>("txtServer")->text();
        databaseShown = d.findChild<QLineEdit*>("txtDatabase")->text();
        d.findChild<QLineEdit*>("txtUser")->setText("Anna");
        d.findChild<QLineEdit*>("txtPassword")->setText(UserPassword);
        d.findChild<QPushButton*>("cmdContinue")->click();
    });
    qv::mnuFileChange();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(modals.shown(), QStringList{"frmLogonMySQL"});
    EXPECT_EQ(serverShown, address);
    EXPECT_EQ(databaseShown, database);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(frmCompanies::isLoaded());
    frmCompanies& w = frmCompanies::instance();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.mblnChangeFile);
    EXPECT_EQ(w.companyName()->text(), "Acme");
    EXPECT_EQ(qv::gstrDbRole, "qvuser");
    EXPECT_EQ(qv::gstrDataSource, "MySQLDatabase\\" + address);
}

INSTANTIATE_TEST_SUITE_P(Server, ChangeServer, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
