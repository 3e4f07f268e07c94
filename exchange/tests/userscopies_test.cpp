// A user's own copies of the files the program writes and clears up after, named as people
// name them and put beside each of those files: no start and no write of those files takes
// or changes one. Of the program's own temporaries, one a killed writer left goes and one a
// writer at work (here or on another desktop) holds locked stays.
#include "exchangeenv.h"

#include "exchange/filetools.h"
#include "platform/filereplace.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/registrystore.h"
#include "platform/snapshot.h"
#include "platform/workbook.h"
#include "startup/frmconnect.h"
#include "sync/offlinecopy.h"

#include <QDir>
#include <QMap>

#include <fcntl.h>
#include <unistd.h>

using namespace qvtest;

namespace {

// What people put after a file's name for a copy of their own.
const char* const CopyNames[] = {"week52", "copy01", "bak001", "2026v1", "orig01", "mine01",
                                 "Zz99Yy", "backup", "Backup", "BACKUP", "old",    "before"};

class UsersCopies : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCompany(QString::fromUtf8("Ångström & Søn's"), {{"Reference", "A1"}, {"Town", QString::fromUtf8("Łódź")}});
        frmCompanies::instance();
        setMachine("LB", qv::Base64Enc("01/01/2000"));
        temp = tmp.filePath("temp");
        media = tmp.filePath("media");
        QDir().mkpath(temp);
        QDir().mkpath(media);
        qputenv("TMPDIR", QFile::encodeName(temp));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), commonFolder() + "/NewDataFile.dat"));
    }
    void TearDown() override
    {
        for (const int fd : held)
            ::close(fd);
        qunsetenv("TMPDIR");
        ExchangeEnv::TearDown();
    }

    // The program's start: the clean-ups its main() runs before anything is opened.
    static void start()
    {
        qv::RemoveAbandonedOfflineCopies();
        qv::RemoveAbandonedBackups();
        qv::RemoveAbandonedReplacements();
    }

    void put(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(f.write(data), data.size());
        copies.insert(path, data);
    }

    // The user's copies that are no longer there as they were made.
    QStringList changedCopies() const
    {
        QStringList changed;
        for (auto it = copies.begin(); it != copies.end(); ++it)
            if (bytes(it.key()) != it.value())
                changed << it.key();
        return changed;
    }

    QString temp, media;
    QMap<QString, QByteArray> copies;
    QList<int> held;
};

TEST_P(UsersCopies, SurviveEveryStartAndEveryWriteOfTheFilesBesideThem)
{
    const QString offline = commonFolder() + "/QVData.ofl";
    const QString base = commonFolder() + "/Comparison.ofl";
    const struct {
        QString path;
        bool atStart;   // the start clears up after it
    } targets[] = {
        {qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), true},
        {qv::SettingsFilePath(qv::HKEY_CURRENT_USER), true},
        {qv::registryFilePath(), true},
        {dataFile, true},
        {offline, true},
        {base, true},
        {media + "/QV.zip", false},
        {media + "/Export.txt", false},
        {media + "/Export.xlsx", false},
        {media + "/Report.pdf", false},
    };
    // A user's copy of a data file is a data file: it looks like a copy the program began.
    const QByteArray dataBytes = bytes(dataFile);
    ASSERT_TRUE(dataBytes.startsWith("SQLite format 3"));
    QStringList abandoned, live;
    for (const auto& t : targets) {
        for (const char* name : CopyNames)
            put(t.path + "." + name, dataBytes + t.path.toUtf8() + name);
        // The program's own: one a killed writer left, one a writer at work holds.
        QString part;
        int fd = qv::openLockedTemporary(t.path, O_WRONLY, 0600, part);
        ASSERT_GE(fd, 0);
        ::close(fd);
        abandoned << part;
        fd = qv::openLockedTemporary(t.path, O_WRONLY, 0600, part);
        ASSERT_GE(fd, 0);
        held << fd;
        live << part;
    }
    // The user's own files and folders in the temporary folder, where the backup works.
    QDir().mkpath(temp + "/Quorvia-backup");
    QDir().mkpath(temp + "/Quorvia-2026v1");
    put(temp + "/Quorvia-backup/QVData.dat", dataBytes);
    put(temp + "/Quorvia-2026v1/notes.txt", "the user's notes");
    put(temp + "/QuorviaBackup.week52", "the user's own file");

    for (int run = 0; run < 2; ++run)
        start();
    EXPECT_EQ(changedCopies(), QStringList{}) << "after a start";
    for (size_t i = 0; i < std::size(targets); ++i)
        EXPECT_EQ(QFileInfo::exists(abandoned[qsizetype(i)]), !targets[i].atStart) << abandoned[qsizetype(i)].toStdString();
    for (const QString& part : live)
        EXPECT_TRUE(QFileInfo::exists(part)) << part.toStdString();

    // A write of each file.
    ASSERT_TRUE(qv::WriteRegistryDword(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 0));
    qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, "ShowContactExtras", qv::REG_SZ, "0");
    {
        boxes = std::make_unique<MsgBoxScript>(QList<int>{vb::vbYes});
        dialogs = std::make_unique<DialogScript>();
        dialogs->choose(media + "/QV.zip");
        qv::mnuFileBackup();   // writes the archive and the machine's settings
        EXPECT_EQ(boxes->last().title, "Backup Complete");
    }
    runExport(media + "/Export.txt", true);
    {
        vb::Workbook book(media + "/Export.xlsx");
        book.write(1, 1, QString::fromUtf8("Ó Súilleabháin"));
        book.close();
    }
    {
        vb::PageDocument doc;
        doc.StartDoc();
        doc.AddTable("3000;", {}, {});
        doc.AppendRow({QString::fromUtf8("Ångström & Søn's")});
        doc.EndDoc();
        EXPECT_TRUE(vb::WritePdf(doc, media + "/Report.pdf"));
    }
    vb::SnapshotDataFile(dataFile, offline);
    vb::SnapshotDataFile(offline, base);
    releaseWindows();
    EXPECT_TRUE(frmConnect::CreateNewBlankFile(dataFile));
    for (const auto& t : targets)
        EXPECT_TRUE(QFileInfo::exists(t.path)) << t.path.toStdString();

    EXPECT_EQ(changedCopies(), QStringList{}) << "after a write of each file";
    for (const QString& part : abandoned)
        EXPECT_FALSE(QFileInfo::exists(part)) << part.toStdString();
    for (const QString& part : live)
        EXPECT_TRUE(QFileInfo::exists(part)) << part.toStdString();
    start();
    EXPECT_EQ(changedCopies(), QStringList{}) << "after the next start";
}

INSTANTIATE_TEST_SUITE_P(DataFile, UsersCopies, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
