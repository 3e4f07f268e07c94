// The connection window: another data file, a new blank data file, reconnecting after
// disconnected working, and Cancel.
#include "startupenv.h"

#include "platform/filereplace.h"
#include "platform/registrystore.h"
#include "startup/frmconnect.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/dialogscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/smalldisk.h"
#include "testsupport/testenv.h"

#include <QPointer>
#include <QRadioButton>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace qvtest;

namespace {

// Each test starts in the middle of disconnected working: a data file in use in "current", "LW"
// set to Offline, and the two .ofl files in the common folder. The tests then differ in whether
// Continue or Cancel drops that state or keeps it, and in which folder "Folder" names afterwards.
class Connect : public StartupEnv {
protected:
    void SetUp() override
    {
        StartupEnv::SetUp();
        current = tmp.filePath("current");
        makeDataFile(current + "/QVData.dat", {"Anna"});
        usedMachine(current);
        // "LW" is a Base64 setting, so the raw value written here must be coded, and comparisons
        // with machine("LW") use the coded form too.
        setMachine("LW", qv::Base64Enc("Offline"));
        // Plain text is enough for these two, as most tests only ask whether they exist. A test
        // that opens the offline copy must first put a real data file in its place.
        put(commonFolder() + "/QVData.ofl", "offline copy");
        put(commonFolder() + "/Comparison.ofl", "merge base");
        window = new frmConnect;
    }

    // Continue, which always ends the program.
    void clickContinue()
    {
        // The click itself throws, so the box and dialog scripts must be set up before this is
        // called.
        EXPECT_THROW(child<QPushButton>(*window, "cmdConnect")->click(), vb::ProgramEnded);
    }

    // All three signs must hold together: files without the Offline mark, or the mark without its
    // files, would not be disconnected work that can be taken up again.
    bool disconnectedFilesKept() const
    {
        return QFileInfo::exists(commonFolder() + "/QVData.ofl") && QFileInfo::exists(commonFolder() + "/Comparison.ofl")
            && machine("LW") == qv::Base64Enc("Offline");
    }

    QString current;
    // Becomes null if the window is destroyed elsewhere, so a later delete of it does nothing
    // instead of freeing it twice.
    QPointer<frmConnect> window;
};

TEST_F(Connect, ChoosingTheDataFileOfAnotherFolderRecordsItAndDropsTheDisconnectedFiles)
{
    // The offline copy was read during this run, and its connection waits for reuse.
    const QString offline = commonFolder() + "/QVData.ofl";
    // The fixture's text is no database, and the query below needs one.
    QFile::remove(offline);
    makeDataFile(offline, {"Anna"});
    {
        adodb::Connection c;
        c.open(qv::JetConnectionString(offline));
        c.openRecordset("SELECT * FROM Company", adodb::LockType::ReadOnly);
    }
    // Without this the later check that the file is no longer held would pass even if nothing had
    // ever held it.
    ASSERT_TRUE(holdsFileOpen(offline));
    const QString other = tmp.filePath("other");
    makeDataFile(other + "/QVData.dat");
    MsgBoxScript boxes;
    DialogScript dialogs;
    dialogs.choose(other + "/QVData.dat");
    clickContinue();
    EXPECT_EQ(dialogs.last().title, "Choose alternate data file");
    EXPECT_EQ(dialogs.last().initDir, current);
    EXPECT_EQ(dialogs.last().filter, "Back-End Data Files (*.dat)|*.dat");
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Changed"});
    EXPECT_EQ(boxes.last().prompt, "You now need to start up Quorvia again");
    // The setting holds the folder alone, without the file name.
    EXPECT_EQ(machine("Folder"), other);
    EXPECT_FALSE(QFileInfo::exists(offline));
    EXPECT_FALSE(holdsFileOpen(offline));
    EXPECT_FALSE(QFileInfo::exists(commonFolder() + "/Comparison.ofl"));
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
}

TEST_F(Connect, WhenNoNewDataFileIsRecordedTheDisconnectedWorkIsKept)
{
    const QString cancelled = "Change to alternate file cancelled";
    {
        SCOPED_TRACE("the file dialog cancelled");
        MsgBoxScript boxes;
        DialogScript dialogs;
        dialogs.cancel();
        clickContinue();
        // Giving up the dialog still ends the program by way of the "Data File Changed" box, so
        // that title does not show that a new folder was recorded. The settings checked at the end
        // do.
        EXPECT_EQ(titles(boxes.shown()), (QStringList{"Quorvia", "Data File Changed"}));
        EXPECT_EQ(boxes.shown()[0].prompt, cancelled);
    }
    {
        SCOPED_TRACE("a new file asked for, but the blank data file is missing");
        // With the blank gone there is nothing to copy, so the Yes to the first question must lead
        // to a refusal and not to an empty QVData.dat.
        QFile::remove(commonFolder() + "/NewDataFile.dat");
        MsgBoxScript boxes({vb::vbYes});
        DialogScript dialogs;
        dialogs.choose(tmp.filePath("new") + "/QVData.dat");
        QDir().mkpath(tmp.filePath("new"));
        clickContinue();
        EXPECT_EQ(titles(boxes.shown()),
                  (QStringList{"Confirm New Data File", "Missing File", "Quorvia", "Data File Changed"}));
        EXPECT_EQ(boxes.shown()[1].prompt, "This operation cannot continue due to missing installation files. "
                                           "Please re-install Quorvia and try this operation again.");
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("new") + "/QVData.dat"));
    }
    // Checked once for both blocks, since neither may change the folder or the disconnected files.
    EXPECT_EQ(machine("Folder"), current);
    EXPECT_TRUE(disconnectedFilesKept());
}

TEST_F(Connect, NewDataFileMakesTheNextFreeAltDataFolderWithABlankDataFile)
{
    const QString place = tmp.filePath("place");
    // Numbers 1 and 2 are taken, so the new folder must be AltData3. The message writes it with a
    // blank, "AltData 3", but the folder has none.
    QDir().mkpath(place + "/AltData1");
    QDir().mkpath(place + "/AltData2");
    MsgBoxScript boxes({vb::vbYes});
    DialogScript dialogs;
    // The name NewDataFile.dat is what asks for a new folder; another name that is no file leads
    // to a new file under that name instead.
    dialogs.choose(place + "/NewDataFile.dat");
    clickContinue();
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Quorvia", "New Data File", "Data File Changed"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "Do you want to create a new folder here with a blank database in it?");
    EXPECT_EQ(boxes.shown()[1].prompt,
              "A new folder called AltData 3 has been created and will now be selected for your data file");
    EXPECT_EQ(machine("Folder"), place + "/AltData3");
    EXPECT_EQ(checksum(place + "/AltData3/QVData.dat"), checksum(commonFolder() + "/NewDataFile.dat"));
}

TEST_F(Connect, ANameThatIsNoFileBecomesANewBlankFileAndItsFolderIsRecorded)
{
    const QString place = tmp.filePath("place");
    QDir().mkpath(place);
    MsgBoxScript boxes({vb::vbYes});
    DialogScript dialogs;
    dialogs.choose(place + "/Shop.dat");
    clickContinue();
    // The folder is the file's own, and the user hears that "QVData.dat" is looked for there.
    ASSERT_EQ(titles(boxes.shown()), (QStringList{"Confirm New Data File", "Data File Location", "Data File Changed"}));
    EXPECT_EQ(boxes.shown()[0].prompt, "No back-end data file was found. Do you want to  create a new blank file?");
    EXPECT_TRUE(QFileInfo::exists(place + "/Shop.dat"));
    EXPECT_EQ(machine("Folder"), place);
}

// A blank data file that is no sound Quorvia data file makes no new data file, by either road
// that makes one (a name that is no file, and "NewDataFile.dat" chosen for a new AltData
// folder): one box says so in plain words, nothing is made (no file, no folder, no part) or
// recorded, and the blank stays as it was. The installer's blank makes one.
TEST_F(Connect, ANewDataFileIsMadeOnlyOfASoundBlank)
{
    const QString blank = commonFolder() + "/NewDataFile.dat";
    // Kept in memory as the source of the damaged variants and to put the blank back at the end.
    const QByteArray installed = contents(blank);
    // The installer's blank with its pages from the `first` (counted from 0) wiped, as a disk
    // fault leaves it.
    const auto wiped = [&](int first) {
        QByteArray b = installed;
        // With `first` 2 this clears bytes 8192 to 16383, the third and fourth pages. The length
        // stays the same and so does the SQLite header in the first page, so the damage does not
        // show at the start of the file.
        b.replace(first * 4096, 2 * 4096, QByteArray(2 * 4096, '\0'));
        return b;
    };
    // The installer's blank after a statement on it.
    const auto changed = [&](const char* sql) {
        const QString other = tmp.filePath("changed.dat");
        QFile::remove(other);
        put(other, installed);
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(other).constData(), &h);
        sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        // Closed before the file is read back, so that the bytes returned hold the finished
        // change.
        sqlite3_close(h);
        return contents(other);
    };
    const auto anotherProgramsDatabase = [&] {
        const QString other = tmp.filePath("notes.db");
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(other).constData(), &h);
        // A perfectly good SQLite file, but without the program's tables: being a readable
        // database must not be enough.
        sqlite3_exec(h, "CREATE TABLE Notes (Line TEXT); INSERT INTO Notes VALUES ('Łódź')", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return contents(other);
    };
    // The last row is the control: the same steps with the installer's bytes must succeed, which
    // shows that the refusals come from the blank's content and not from the road taken.
    const struct {
        const char* blank;
        QByteArray bytes;
        bool sound;
    } blanks[] = {
        {"a backup archive written over it", "PK\x03\x04" + QByteArray("QVData.dat").repeated(300), false},
        {"two pages wiped", wiped(2), false},
        {"another program's database", anotherProgramsDatabase(), false},
        {"a table of the program's missing", changed("DROP TABLE DiaryUsers"), false},
        {"a text", "Ångström & Søn's\r\n", false},
        {"the installer's", installed, true},
    };
    const struct {
        const char* road;
        QString chosen;   // the name given in the dialog
        QString made;     // the new data file
    } roads[] = {
        {"a name that is no file", tmp.filePath("place/Shop.dat"), tmp.filePath("place/Shop.dat")},
        {"NewDataFile.dat: a new AltData folder", tmp.filePath("place/NewDataFile.dat"),
         tmp.filePath("place/AltData1/QVData.dat")},
    };
    for (const auto& road : roads) {
        for (const auto& b : blanks) {
            SCOPED_TRACE(std::string(road.road) + ", " + b.blank);
            // Each round starts from an empty place. A folder left by an earlier round would move
            // the next free number from AltData1 to AltData2 and spoil the check that nothing was
            // made.
            QDir(tmp.filePath("place")).removeRecursively();
            QDir().mkpath(tmp.filePath("place"));
            setMachine("Folder", current);
            put(blank, b.bytes);
            delete window;
            window = new frmConnect;
            // One Yes is scripted because either road asks one question before it turns to the
            // blank.
            MsgBoxScript boxes({vb::vbYes});
            DialogScript dialogs;
            dialogs.choose(road.chosen);
            clickContinue();
            if (b.sound) {
                EXPECT_EQ(checksum(road.made), checksum(blank));
                // This is "place" itself for Shop.dat, and "place/AltData1" for the new folder.
                EXPECT_EQ(machine("Folder"), QFileInfo(road.made).absolutePath());
                continue;
            }
            // Box 0 is the question and box 1 the refusal, so there must be two before the second
            // is looked at.
            ASSERT_GE(boxes.count(), 2);
            const vb::MsgBoxCall& refusal = boxes.shown()[1];
            EXPECT_EQ(refusal.title, "Blank Data File Damaged");
            EXPECT_EQ(refusal.prompt,
                      "The blank data file " + QDir::toNativeSeparators(blank)
                          + ", which every new data file is made from, is not a sound Quorvia data file: it is "
                            "damaged, or another file has been put in its place. No new data file has been made, and "
                            "nothing has been written.\r\n\r\nPlease re-install Quorvia so that the blank data file is "
                            "put back, and try this operation again.");
            EXPECT_EQ(refusal.buttons, vb::vbOKOnly | vb::vbCritical);
            // Hidden entries are listed too, so that a half-written part under a dotted name would
            // be found.
            EXPECT_EQ(QDir(tmp.filePath("place")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{});
            EXPECT_EQ(contents(blank), b.bytes);
            EXPECT_EQ(machine("Folder"), current);
        }
    }
    put(blank, installed);
}

TEST_F(Connect, ReconnectingKeepsTheDisconnectedWorkForTheNextStart)
{
    auto* reconnect = child<QRadioButton>(*window, "optChange(1)");
    EXPECT_TRUE(reconnect->text().startsWith("Choose this option if Quorvia has been working\r\n"));
    {
        MsgBoxScript boxes({vb::vbNo});
        // Answering No must undo the click, and the first option is then checked again.
        reconnect->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Quorvia");
        EXPECT_EQ(boxes.last().buttons, vb::vbYesNo | vb::vbExclamation);
        EXPECT_TRUE(child<QRadioButton>(*window, "optChange(0)")->isChecked());
    }
    MsgBoxScript boxes({vb::vbYes});
    reconnect->click();
    EXPECT_TRUE(reconnect->isChecked());
    DialogScript dialogs;
    // The same file as before is chosen. Unlike a move to another folder, this must leave "LW" at
    // Offline and both .ofl files in place.
    dialogs.choose(current + "/QVData.dat");
    clickContinue();
    EXPECT_EQ(machine("Folder"), current);
    EXPECT_TRUE(disconnectedFilesKept());
}

TEST_F(Connect, AScreenReaderReadsEveryBoxAndButtonOfTheWindowByItsLabel)
{
    window->show();
    // Lets the window finish showing before its controls are examined.
    QApplication::processEvents();
    // The helper returns the controls at fault, so an empty list is a pass and a failure prints
    // them.
    EXPECT_EQ(misnamedControls(*window), QStringList());
}

TEST_F(Connect, CancelReopensTheDataFileInUseAndShowsTheMainWindowAgain)
{
    // The fixture says Offline; this test is about connected working, where the connection made at
    // the end must name the file in "current".
    setMachine("LW", qv::Base64Enc("Online"));
    MsgBoxScript boxes;
    child<QPushButton>(*window, "cmdCancel(0)")->click();
    EXPECT_EQ(titles(boxes.shown()), QStringList{"Quorvia"});
    EXPECT_FALSE(qv::IsFormLoaded("frmConnect"));
    ASSERT_TRUE(frmCompanies::isLoaded());
    EXPECT_TRUE(frmCompanies::instance().isVisible());
    EXPECT_FALSE(frmCompanies::instance().mblnChangeFile);
    EXPECT_EQ(qv::gstrConnection, qv::JetConnectionString(current + "/QVData.dat"));
}

TEST_F(Connect, ANewBlankFileOnAFullDiskLeavesTheFileThereAsItWasAndNoPartBeside)
{
    SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString file = disk.filePath("QVData.dat");
    // 28 bytes repeated 1000 times, so a target cut short or partly overwritten would differ from
    // `before`.
    put(file, QByteArray("the data file already there ").repeated(1000));
    const QByteArray before = contents(file);
    // Filled only after the old file is stored, which itself needs room on the disk.
    disk.fill();
    MsgBoxScript boxes;
    // Called without a window, and the failure comes back as false after one box, not as an
    // exception.
    EXPECT_FALSE(frmConnect::CreateNewBlankFile(file));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "61 Disk full in procedure CreateNewBlankFile of Form frmConnect");
    EXPECT_EQ(contents(file), before);
    // ".filler" is what takes up the space on the small disk; a further name would be a part left
    // by the failed copy.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "QVData.dat"}));
    EXPECT_EQ(machine("Folder"), current);

    // With room again, the blank file takes its place whole.
    disk.release();
    EXPECT_TRUE(frmConnect::CreateNewBlankFile(file));
    EXPECT_EQ(checksum(file), checksum(commonFolder() + "/NewDataFile.dat"));
    // CreateNewBlankFile records the folder itself, and only on success: the same setting still
    // named "current" after the failure above.
    EXPECT_EQ(machine("Folder"), disk.path());
}

// What writes of the program's own files left when the program was killed before their
// rename goes at the next start; a write under way, and a user's own copies, stay as they are.
TEST_F(Connect, AtStartTheTemporariesOfKilledWritesGoALiveOneAndAUsersCopiesStay)
{
    // These carry ".~qv-" and six characters behind the name of a file that the program replaces:
    // the two settings files, the registry file and the data file.
    const QStringList left = {machineFile() + ".~qv-BajALQ", userFile() + ".~qv-x9Kq2Z",
                              qv::registryFilePath() + ".~qv-Ab12Cd", current + "/QVData.dat.~qv-Qw3Er5"};
    // Near misses that must survive: six characters without the ".~qv-" mark, or the mark behind
    // Notes.txt, which is not one of the program's files.
    QStringList kept = {machineFile() + ".orig01", userFile() + ".mine01", current + "/Notes.txt.~qv-Rt6Yu7"};
    for (const char* suffix : {"week52", "copy01", "bak001", "2026v1", "Backup", "old", "before"})
        kept << current + "/QVData.dat." + suffix;
    // Each file holds its own path, so one overwritten by another would be noticed.
    for (const QString& path : left + kept)
        put(path, "[Config]\nFolder=" + path.toUtf8());
    QString live;
    // The descriptor stays open until the checks are done, because the lock held through it is
    // what marks this temporary as a write under way.
    const int held = qv::openLockedTemporary(machineFile(), O_WRONLY, 0600, live);
    ASSERT_GE(held, 0);

    // Run twice, so that a second start is also shown to spare what the first one kept.
    for (int start = 0; start < 2; ++start)
        qv::RemoveAbandonedReplacements();
    for (const QString& path : left)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_EQ(contents(path), "[Config]\nFolder=" + path.toUtf8()) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live));
    ::close(held);
    // The temporaries held other "Folder" values, so this also shows that none of them was moved
    // over the real settings file.
    EXPECT_EQ(machine("Folder"), current);
}

} // namespace
