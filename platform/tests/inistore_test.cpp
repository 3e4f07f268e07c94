#include "platform/inistore.h"
#include "testsupport/anotheruser.h"
#include "testsupport/smalldisk.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qv;

namespace {

class IniStore : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const { return dir.filePath(name); }

    void put(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray contents(const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(IniStore, ReadingRules)
{
    const QByteArray long300(300, 'a');
    put("Orphan=before any section\n"
        "[Config]\n"
        "  Folder =  /data/quorvia  \n"
        "Empty=\n"
        "Blank=    \n"
        "Long=" + long300 + "\n"
        "Equals=a=b\n"
        "[ Other ]\n"
        "OnlyHere=x\n");

    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"Config", "Folder", "/data/quorvia"},
        {"CONFIG", "fOLDER", "/data/quorvia"},   // names compare without regard to case
        {"Config", "Empty", "dflt"},             // an empty value is a missing one
        {"Config", "Blank", "dflt"},
        {"Config", "Missing", "dflt"},
        {"Config", "OnlyHere", "dflt"},          // keys belong to their own section
        {"other", "onlyhere", "x"},
        {"Config", "Orphan", "dflt"},            // lines before the first section belong to none
        {"NoSuch", "Folder", "dflt"},
        {"Config", "Equals", "a=b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iniGetString(path(), c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(iniGetString(path(), "Config", "Long"), QString(300, 'a'));
    EXPECT_EQ(iniGetRaw(path(), "Config", "Long")->size(), 300);
    EXPECT_EQ(iniGetRaw(path(), "Config", "Empty"), QString());
    EXPECT_FALSE(iniGetRaw(path(), "Config", "Missing").has_value());
    EXPECT_EQ(iniGetString(path("absent.ini"), "Config", "Folder", "dflt"), "dflt");
    EXPECT_TRUE(iniHasSection(path(), "OTHER"));
    EXPECT_FALSE(iniHasSection(path(), "Quorvia"));
}

TEST_F(IniStore, WritingKeepsEveryOtherLine)
{
    struct Case {
        const char* what;
        QByteArray before;
        const char* section;
        const char* key;
        QString value;
        QByteArray after;
    };
    const Case cases[] = {
        {"key replaced where it stands",
         "; note\n[Config]\nLW=old\nLO=x\n\n[Quorvia]\nDefault=\n", "config", "lw", "new",
         "; note\n[Config]\nlw=new\nLO=x\n\n[Quorvia]\nDefault=\n"},
        {"key added at the end of its section, before the blank line",
         "; note\n[Config]\nLW=old\nLO=x\n\n[Quorvia]\nDefault=\n", "Config", "LB", "d",
         "; note\n[Config]\nLW=old\nLO=x\nLB=d\n\n[Quorvia]\nDefault=\n"},
        {"section added to a file without a final line break",
         "[Config]\nA=1", "Other", "B", "2", "[Config]\nA=1\n[Other]\nB=2\n"},
        {"key added to the last section of a file without a final line break",
         "[Config]\nA=1", "Config", "B", "2", "[Config]\nA=1\nB=2\n"},
        {"line endings of the file kept",
         "[Config]\r\nA=1\r\n", "Config", "B", "2", "[Config]\r\nA=1\r\nB=2\r\n"},
        {"byte-order mark and bytes that are not UTF-8 kept",
         "\xEF\xBB\xBF[Config]\nA=1\nLatin=\xE9t\xE9\n", "Config", "A", QString::fromUtf8("\xC3\xBC"),
         "\xEF\xBB\xBF[Config]\nA=\xC3\xBC\nLatin=\xE9t\xE9\n"},
        {"a new file", "", "Quorvia", "Default", "", "[Quorvia]\nDefault=\n"},
        {"a line break in the value cannot start a line",
         "[Config]\n", "Config", "Database", "x\n[Config]\r\nFolder=elsewhere",
         "[Config]\nDatabase=x [Config] Folder=elsewhere\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(path());
        if (!c.before.isEmpty())
            put(c.before);
        EXPECT_TRUE(iniWriteString(path(), c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(contents(), c.after) << c.what;
    }
    EXPECT_EQ(iniGetString(path(), "Config", "Folder", "none"), "none");
    // Only the settings file and its lock are left in the folder: no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini", "test.ini.lock"}));
}

TEST_F(IniStore, RewriteKeepsTheFilePermissions)
{
    put("[Config]\nA=1\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(iniWriteString(path(), "Config", "A", "2"));
    EXPECT_EQ(QFile::permissions(path()) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(IniStore, AValueWrittenAgainLeavesTheFileAsItWas)
{
    put("[Config]\r\nA=1\r\nB=x\r\n");
    const auto inode = [&] {
        struct stat st{};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    ASSERT_TRUE(iniWriteString(path(), "Config", "A", "1"));
    // Not replaced by a new file: the same contents, the same file.
    EXPECT_EQ(contents(), "[Config]\r\nA=1\r\nB=x\r\n");
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(iniWriteString(path(), "Config", "A", "2"));
    EXPECT_EQ(contents(), "[Config]\r\nA=2\r\nB=x\r\n");
}

TEST_F(IniStore, WriteFailsWithoutTouchingAnything)
{
    // Missing folder: no folder and no file are made.
    EXPECT_FALSE(iniWriteString(path("missing/test.ini"), "Config", "A", "1"));
    EXPECT_FALSE(QFileInfo::exists(path("missing")));

    // Read-only file: refused by its permission bits, even for the superuser.
    put("[Config]\nA=1\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(iniFileIsReadOnly(path()));
    EXPECT_FALSE(iniWriteString(path(), "Config", "A", "2"));
    EXPECT_EQ(contents(), "[Config]\nA=1\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(iniFileIsReadOnly(path()));

    // Names that could not stand on a line of their own.
    struct Case { const char* section; const char* key; };
    const Case bad[] = {{"Config", ""}, {"Config", "A=B"}, {"Config", "[X]"}, {"Config", "A\nB"},
                        {"", "A"}, {"Con]fig", "A"}, {"Config\n[X", "A"}};
    for (const auto& c : bad)
        EXPECT_FALSE(iniWriteString(path(), c.section, c.key, "v")) << c.section << "/" << c.key;
    EXPECT_EQ(contents(), "[Config]\nA=1\n");
}

TEST(IniStoreFullDisk, AWriteOnAFullDiskLeavesTheFileAsItWasAndFails)
{
    qvtest::SmallDisk disk;
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString file = disk.filePath("QVconfig.ini");
    const QByteArray before = "[Config]\nFolder=/srv/Ångström & Søn's\nLO=MTUvMTIvMjAyNg==\nLW=T25saW5l\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    ASSERT_TRUE(iniWriteString(file, "Config", "LB", "first"));   // the lock file is made while there is room
    const QByteArray written = before + "LB=first\n";
    disk.fill();

    // A changed value, a new key, a new section: each fails and changes nothing.
    EXPECT_EQ(iniWrite(file, "Config", "LB", "MTUvMTIvMjAyNg=="), IniWrite::DiskFull);
    EXPECT_FALSE(iniWriteString(file, "Config", "UpdateChecked", "14/11/2026"));
    EXPECT_FALSE(iniWriteString(file, "Quorvia", "Default", ""));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), written);
    EXPECT_EQ(iniGetString(file, "Config", "Folder"), QString::fromUtf8("/srv/Ångström & Søn's"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList({"QVconfig.ini", "QVconfig.ini.lock"}));

    disk.release();
    EXPECT_EQ(iniWrite(file, "Config", "LB", "second"), IniWrite::Written);
    EXPECT_EQ(iniGetString(file, "Config", "LB"), "second");
}

// One of the two programs of the test below: writes its keys one by one, each time also
// reading a key that the other program never writes.
TEST(IniStoreWriter, DISABLED_WritesItsKeys)
{
    const QString file = qEnvironmentVariable("QV_INI_FILE");
    const QString prefix = qEnvironmentVariable("QV_INI_PREFIX");
    ASSERT_FALSE(file.isEmpty());
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(iniWriteString(file, "Config", prefix + QString::number(i), QString::number(i))) << i;
        ASSERT_EQ(iniGetString(file, "Config", "Folder"), "/srv/data") << i;
    }
}

TEST_F(IniStore, TwoProgramsWritingTheFileAtOnceLoseNothing)
{
    put("[Config]\nFolder=/srv/data\n");
    QList<QProcess*> writers;
    for (const char* prefix : {"A", "B"}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_INI_FILE", path());
        env.insert("QV_INI_PREFIX", prefix);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=IniStoreWriter.DISABLED_WritesItsKeys"});
        writers << p;
    }
    for (QProcess* p : writers) {
        ASSERT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    EXPECT_EQ(iniGetString(path(), "Config", "Folder"), "/srv/data");
    int lost = 0;
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < 300; ++i)
            lost += iniGetString(path(), "Config", prefix + QString::number(i)) != QString::number(i);
    EXPECT_EQ(lost, 0);
}

// A write by a user who may change the file but may make no file in its folder (run by the
// test below as another user).
TEST(IniStoreWriter, DISABLED_WritesWhereNoFileMayBeMade)
{
    const QString file = qEnvironmentVariable("QV_INI_FILE");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(iniWrite(file, "Config", "LB", "MTUvMTIvMjAyNg=="), IniWrite::Failed);
}

TEST_F(IniStore, AFolderWhereNoFileMayBeMadeFailsTheWriteAndKeepsTheFileAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the writer is run as another user, which only the superuser may do";
    // The writer is a copy of this program, run by nobody in a folder of its own; the file
    // lies in a folder of the superuser's within it, which nobody may enter but where it may
    // make no file. The file may be written by everyone.
    const qvtest::AnotherUsersFolder theirs;
    ASSERT_TRUE(theirs.isValid());
    const QString program = theirs.copyOf(QCoreApplication::applicationFilePath());
    ASSERT_FALSE(program.isEmpty());
    const QString folder = theirs.filePath(QStringLiteral("root's"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString file = folder + QStringLiteral("/test.ini");
    const QByteArray before = "[Config]\nFolder=/srv/Ångström & Søn's\nLB=MDEvMDEvMjAwMA==\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOther | QFileDevice::ReadOther);
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_INI_FILE", file);
    env.insert("HOME", theirs.path());
    env.insert("TMPDIR", theirs.path());
    env.remove("XDG_RUNTIME_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");   // the screen set up for this program is in a folder of its own
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start("setpriv", {QString("--reuid=%1").arg(qvtest::anotherUser()), QString("--regid=%1").arg(qvtest::anotherUser()),
                             "--clear-groups", program, "--gtest_also_run_disabled_tests",
                             "--gtest_filter=IniStoreWriter.DISABLED_WritesWhereNoFileMayBeMade"});
    ASSERT_TRUE(writer.waitForFinished(-1));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
    // Rewritten in place, a kill half-way would leave half a file: it is not rewritten at all.
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"test.ini"});
}
