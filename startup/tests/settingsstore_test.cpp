#include "settingsenv.h"

#include "startup/inifiles.h"
#include "startup/registerdatabase.h"
#include "testsupport/msgboxscript.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

using namespace qv;
using qvtest::raised;

namespace {
class SettingsStore : public qvtest::SettingsEnv {};
} // namespace

TEST_F(SettingsStore, FoldersFollowTheXdgVariablesAndFallBackToHome)
{
    EXPECT_EQ(GetCommonDataFolder(), commonFolder());
    EXPECT_EQ(GetUserDataFolder(), userFolder());

    qputenv("HOME", tmp.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetCommonDataFolder(), tmp.path() + "/.local/share/Quorvia Desk");
    EXPECT_EQ(GetUserDataFolder(), tmp.path() + "/.config/Quorvia Desk");
    EXPECT_EQ(SettingsFilePath(HKEY_CURRENT_USER), tmp.path() + "/.config/Quorvia Desk/QVUser.ini");
    // Reading the folders creates nothing.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/.local"));
}

TEST_F(SettingsStore, EachRootReadsAndWritesItsOwnFile)
{
    makeFolders();
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder", REG_SZ, "Company DESC");
    VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "Archive", REG_DWORD, 12);
    VbRegSetValue(0x80000000u, SettingsSubKey, "Sound", REG_DWORD, 1);   // any other root: per-machine

    EXPECT_EQ(contents(userFile()), "[Config]\nSortOrder=Company DESC\n");
    EXPECT_EQ(contents(machineFile()), "[Config]\nArchive=12\nSound=1\n");
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "sortorder"), "Company DESC");
    EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, "ignored", "ARCHIVE"), "12");
    EXPECT_TRUE(raised([] { VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "SortOrder"); }))
        << "per-user key must not be found in the per-machine file";
}

TEST_F(SettingsStore, ValuesAreWrittenAsTheirText)
{
    makeFolders();
    const QDate d(2024, 3, 7);
    struct Case { QVariant value; QString text; };
    const Case cases[] = {
        {QVariant(0), "0"},
        {QVariant(qint64(-12)), "-12"},
        {QVariant(true), "True"},
        {QVariant(d), QLocale::system().toString(d, ShortDateFormat())},
        {QVariant(QDateTime(d, QTime(9, 5, 0))), QLocale::system().toString(d, ShortDateFormat()) + " 09:05:00"},
    };
    for (const auto& c : cases) {
        VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "V", REG_SZ, c.value);
        EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "V"), c.text);
    }
}

TEST_F(SettingsStore, MissingOrEmptySettingRaises5100WithItsName)
{
    // No file at all, a missing key, an empty value, a value of blanks.
    const auto check = [](const char* key) {
        const auto e = raised([&] { VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, key); });
        ASSERT_TRUE(e) << key;
        EXPECT_EQ(e->number(), 5100);
        EXPECT_EQ(e->description(), key);
    };
    check("Folder");
    makeFolders();
    put(machineFile(), "[Config]\nLW=\nLO=   \nVN=x\n");
    check("LW");
    check("LO");
    check("Folder");
    EXPECT_EQ(contents(machineFile()), "[Config]\nLW=\nLO=   \nVN=x\n") << "a read writes nothing";
}

TEST_F(SettingsStore, LongValueReadsBackCutAt255)
{
    makeFolders();
    const QString value = QString(250, 'x') + QString(50, 'y');
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "UserList", REG_SZ, value);
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "UserList"), value.left(255));
}

TEST_F(SettingsStore, FirstPerUserWriteFailsThenCreateKeyRepairs)
{
    const auto e = raised([] { VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder", REG_SZ, "Company"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 5000);
    EXPECT_EQ(e->description(), userFile() + " not found");
    EXPECT_TRUE(e->description().toLower().contains("qvuser.ini not found"));

    VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
    EXPECT_TRUE(QFileInfo(userFolder()).isDir());
    EXPECT_EQ(contents(userFile()), "[Quorvia]\nDefault=\n");

    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder", REG_SZ, "Company");
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder"), "Company");
    EXPECT_FALSE(QFileInfo::exists(commonFolder())) << "the common data folder is never created";
}

TEST_F(SettingsStore, PerMachineCreateKeyWithoutCommonFolderReturnsQuietly)
{
    qvtest::MsgBoxScript boxes;
    VbRegCreateKey(HKEY_LOCAL_MACHINE, SettingsSubKey);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(commonFolder()));
    const auto e = raised([] { VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "LW", REG_SZ, "x"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 5000);
    EXPECT_EQ(e->description(), machineFile() + " not found");
}

TEST_F(SettingsStore, ReadOnlyFileRaises5000AndKeepsItsContents)
{
    makeFolders();
    put(machineFile(), "[Config]\nFolder=/srv/data\n");
    makeReadOnly(machineFile());
    const auto e = raised([] { VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "Folder", REG_SZ, "/elsewhere"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 5000);
    EXPECT_EQ(e->description(), machineFile() + " not found");
    EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "Folder"), "/srv/data");
}

TEST_F(SettingsStore, CreateKeyReportsWhatStopsIt)
{
    const QString tail = " in procedure VbRegCreateKey of Module RegisterDatabase";
    // The per-user file is read-only: the folder exists, so its creation fails and ends the loop.
    makeFolders();
    put(userFile(), "[Config]\nSortOrder=Company\n");
    makeReadOnly(userFile());
    {
        qvtest::MsgBoxScript boxes;
        VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "75 Path/File access error" + tail);
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly);
        EXPECT_EQ(boxes.last().title, "Quorvia");
    }
    EXPECT_EQ(contents(userFile()), "[Config]\nSortOrder=Company\n");

    // A new account without a configuration folder: it is made with the per-user folder.
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/new/account/.config").toUtf8());
    VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/new/account/.config/Quorvia Desk/QVUser.ini"));

    // A file where the configuration folder should be: nothing can be made.
    put(tmp.path() + "/blocked", "");
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/blocked/.config").toUtf8());
    {
        qvtest::MsgBoxScript boxes;
        VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "76 Path not found" + tail);
    }
}

TEST_F(SettingsStore, RecordLocationStoresFolderOrReportsTheFailure)
{
    {
        qvtest::MsgBoxScript boxes;
        RecordLocation("/srv/quorvia");
        ASSERT_EQ(boxes.count(), 1);
        // The one box of a settings file not written, with no number.
        EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + QDir::toNativeSeparators(machineFile())
                                                   + " could not be written"))
            << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Settings Not Saved");
    }
    makeFolders();
    RecordLocation("MySQLDatabase\\db.example.org");
    EXPECT_EQ(contents(machineFile()), "[Config]\nFolder=MySQLDatabase\\db.example.org\n");
}
