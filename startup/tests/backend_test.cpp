/*
 * Tests how startup finds a lost data file again and how a backup path is judged by the kind of
 * drive it lies on. Scripted message boxes and file dialogs take the user's place: a test sets up
 * the answers, makes the call, then looks at what was shown. The expected prompts are compared
 * whole, so a change of wording in the program needs the same change here.
 */
#include "startup/backend.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"

#include "testsupport/dialogscript.h"
#include "testsupport/msgboxscript.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The match is exact, down to the "\r\n" breaks and the blank after "make sure you select".
const QString Explanation =
    "The connection to the back end data file has been lost.\r\n"
    "This message is displayed if the data file can no longer be found\r\n"
    "in the folder used when the Quorvia was last opened.\r\n"
    "This message is also displayed when you first start\r\n"
    "Quorvia.\r\n"
    "\r\n"
    "Using the next dialog you need to find the folder where\r\n"
    "the data file QVData.dat is located.\r\n"
    "\r\n"
    "When you have found the folder make sure you select \r\n"
    "the QVData.dat file.\r\n"
    "\r\n"
    "Click on OK to display the next dialog.";

const QString MustFind = "You must find and select the QVData.dat file in the dialog and then click on Open!";

class LostDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The titles, filter and extension expected below are spelled with these two values, so
        // they are set before each test and not left to what an earlier one stored.
        gstrAppTitle = "Quorvia";
        gstrDataExt = ".dat";
    }
};

TEST_F(LostDataFile, TheChosenFileIsReturnedAfterTheExplanation)
{
    qvtest::MsgBoxScript boxes;
    qvtest::DialogScript dialogs;
    dialogs.choose("/srv/Data/QVData.dat");
    EXPECT_EQ(TestBackEndPresent(), "/srv/Data/QVData.dat");

    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, Explanation);
    EXPECT_EQ(boxes.last().title, "Connection Lost");
    EXPECT_EQ(boxes.last().buttons, vb::vbCritical | vb::vbOKOnly);
    ASSERT_EQ(dialogs.count(), 1);
    const vb::CommonDialogRequest& r = dialogs.last();
    EXPECT_EQ(r.kind, vb::CommonDialogKind::Open);
    EXPECT_EQ(r.title, "Finding Quorvia Data File");
    EXPECT_EQ(r.filter, "Back-End Data Files (*.dat)|QVData.dat");
    EXPECT_EQ(r.fileName, "QVData.dat");
    // The extension goes to the dialog without its dot: ".dat" in gstrDataExt, "dat" here.
    EXPECT_EQ(r.defaultExt, "dat");
    EXPECT_EQ(r.initDir, GetCommonDataFolder());
}

TEST_F(LostDataFile, CancelAsksAgainWithTheNameResetAndAnyChosenFileIsAccepted)
{
    // The answers are used in order: OK to the explanation, then OK to the warning that follows
    // the cancelled dialog. The second dialog chooses a file, so the loop ends after two boxes and
    // two dialogs.
    qvtest::MsgBoxScript boxes({vb::vbOK, vb::vbOK});
    qvtest::DialogScript dialogs;
    dialogs.cancel();
    dialogs.choose("/srv/Data/Backup.dat");
    EXPECT_EQ(TestBackEndPresent(), "/srv/Data/Backup.dat");

    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().prompt, MustFind);
    EXPECT_EQ(boxes.last().title, "Connection Lost");
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation | vb::vbOKCancel);
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.requests()[1].fileName, "QVData.dat");
}

TEST_F(LostDataFile, CancelAtTheWarningEndsTheProgram)
{
    // Here the second answer is Cancel, which must leave by ProgramEnded. The dialog count of one
    // shows that the file was not asked for again.
    qvtest::MsgBoxScript boxes({vb::vbOK, vb::vbCancel});
    qvtest::DialogScript dialogs;
    dialogs.cancel();
    EXPECT_THROW(TestBackEndPresent(), vb::ProgramEnded);
    EXPECT_EQ(dialogs.count(), 1);
}

TEST_F(LostDataFile, TheFolderStoredIsTheChosenFilesOwnAndAnotherNameIsSaidPlainly)
{
    {
        // This script ends with its block, so the count of the next one starts from nothing.
        // Neither the expected file name nor an empty path brings up a box.
        qvtest::MsgBoxScript boxes;
        EXPECT_EQ(LocatedDataFolder("/srv/Data/QVData.dat"), "/srv/Data");
        EXPECT_EQ(LocatedDataFolder(""), "");
        EXPECT_EQ(boxes.count(), 0);
    }
    qvtest::MsgBoxScript boxes;
    // Not the path less 11 characters ("/srv/Da"), but the file's folder.
    EXPECT_EQ(LocatedDataFolder("/srv/Data/Old.dat"), "/srv/Data");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "The file you selected, Old.dat, is not the data file QVData.dat.\r\n"
                                   "Quorvia will look for QVData.dat in the folder /srv/Data.");
}

TEST(DriveType, FileSystemsAreClassified)
{
    struct Case { const char* fs; bool readOnly; DriveType type; };
    // "udf" stands here twice because the name alone does not settle it: read-only it is a CdRom,
    // writable it is Fixed. A name that is not recognised, or an empty one, must come out as
    // Unknown.
    const Case cases[] = {
        {"ext4", false, DriveType::Fixed},      {"overlay", false, DriveType::Fixed},
        {"vfat", false, DriveType::Fixed},      {"iso9660", true, DriveType::CdRom},
        {"udf", true, DriveType::CdRom},        {"udf", false, DriveType::Fixed},
        {"tmpfs", false, DriveType::RamDisk},   {"ramfs", false, DriveType::RamDisk},
        {"nfs4", false, DriveType::Remote},     {"cifs", false, DriveType::Remote},
        {"proc", false, DriveType::Unknown},    {"", false, DriveType::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveTypeOfFileSystem(c.fs, c.readOnly), c.type) << c.fs;
}

TEST(DriveType, CheckRefusesWithTheReasonAndAcceptsWritableStorage)
{
    struct Case { QString path; bool ok; QString message; };
    // An empty message means that no box may appear, whether the path is accepted or not: the
    // network path passes silently and the empty path is refused silently.
    QList<Case> cases = {
        {"\\\\server\\share\\backup.zip", true, ""},
        {"", false, ""},
        {"/no/such/folder/backup.zip", false,
         "You are trying to save to a drive that does not exist. Try selecting a different drive letter instead."},
        {"/proc/backup.zip", false,
         "You are trying to save to an unknown drive. Try selecting a different drive letter instead."},
    };
    // The RAM drive case needs a real tmpfs, so it joins the list only on a machine that has one
    // at this place.
    if (QStorageInfo("/dev/shm").fileSystemType() == "tmpfs")
        cases.append({"/dev/shm/backup.zip", false,
                      "You are trying to save to a RAM drive that will lose data\r\n"
                      "once power is turned off. Try selecting a different drive\r\n"
                      "letter instead."});
    // Accepted local storage is taken from the machine itself: the first mounted volume classed as
    // Fixed gives one case, and with none the case is left out. The zip named there need not
    // exist, since the path is judged before a backup is written.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (DriveTypeOfFileSystem(QString::fromLatin1(v.fileSystemType()), v.isReadOnly()) == DriveType::Fixed) {
            cases.append({v.rootPath() + "/not-written-yet.zip", true, ""});
            break;
        }
    for (const Case& c : cases) {
        // A new script for each path keeps the box counts apart.
        qvtest::MsgBoxScript boxes;
        EXPECT_EQ(CheckDriveType(c.path), c.ok) << c.path.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0) << c.path.toStdString();
        } else {
            ASSERT_EQ(boxes.count(), 1) << c.path.toStdString();
            EXPECT_EQ(boxes.last().prompt, c.message);
            EXPECT_EQ(boxes.last().title, "Backup Error");
            EXPECT_EQ(boxes.last().buttons, vb::vbCritical | vb::vbOKOnly);
        }
    }
}

} // namespace
