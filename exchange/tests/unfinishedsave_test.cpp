// A save another desktop left unfinished (killed part-way: its hot journal beside the data
// file), met by a desktop that may only read the file: every road that meets it tells it in
// the one box "Unfinished Save", in the same words, naming the data file, and changes nothing.
#include "exchangeenv.h"

#include "diary/moddiary.h"
#include "startup/dataconnection.h"
#include "testsupport/unfinishedsave.h"

#include <QDir>

using namespace qvtest;

namespace {

class UnfinishedSave : public ExchangeEnv {};

TEST_P(UnfinishedSave, EveryRoadThatMeetsItNamesTheDataFileInTheSameWords)
{
    const QString words = "Another desktop's save to the data file '" + dataFile
        + "' was cut short (that desktop was ended part-way), and only a desktop that may write to the file can undo "
          "it. Nothing has been read or changed. Start Quorvia where the data file may be written, so that the "
          "unfinished save is undone, then try again.";
    const QString archive = tmp.filePath("backup.zip");
    const struct {
        const char* road;
        std::function<void(MsgBoxScript&)> run;
        QString after;   // what the box says after the words
    } roads[] = {
        {"the minute's reminder check", [](MsgBoxScript&) { qv::CheckRemindersDue(); }, QString()},
        {"File > Backup Data",
         [&](MsgBoxScript& boxes) {
             boxes.answer(vb::vbYes);
             DialogScript dialogs;
             dialogs.choose(archive);
             qv::mnuFileBackup();
         },
         QString()},
        {"the start",
         [&](MsgBoxScript&) {
             releaseWindows();
             setMachine("Folder", commonFolder());
             setMachine("LW", qv::Base64Enc("Online"));
             setUser("SortOrder", "CompanyId");
             EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
         },
         "\r\n\r\nThe program will now close."},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        frmCompanies::instance();
        adodb::releaseIdleConnections();
        LeaveUnfinishedSave(dataFile);
        const QByteArray journal = bytes(dataFile + "-journal");
        QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        {
            MsgBoxScript boxes;
            r.run(boxes);
            ASSERT_FALSE(boxes.shown().isEmpty());
            EXPECT_EQ(boxes.last().title, "Unfinished Save");
            EXPECT_EQ(boxes.last().prompt, words + r.after);
            EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
        }
        EXPECT_EQ(bytes(dataFile + "-journal"), journal);
        EXPECT_FALSE(QFileInfo::exists(archive));
        // A desktop that may write undoes it.
        QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        adodb::releaseIdleConnections();
        adodb::Connection cn = connect();
        cn.close();
        ASSERT_FALSE(QFileInfo::exists(dataFile + "-journal"));
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, UnfinishedSave, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
