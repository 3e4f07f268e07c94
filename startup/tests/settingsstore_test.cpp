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

// A value reads back whole however long it was written: a name kept whole (the selected users)
// and a trimmed one (a folder).
TEST_F(SettingsStore, ALongValueReadsBackWhole)
{
    makeFolders();
    const QString value = QString(250, 'x') + QString(50, 'y') + QStringLiteral(" ");
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "UserList", REG_SZ, value);
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "UserList"), value);
    const QString folder = QStringLiteral("/srv/") + QString(300, QChar(0x00E9));
    VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "Folder", REG_SZ, folder);
    EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "Folder"), folder);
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

// What stops the per-user file being made is told as every settings file not written is,
// naming the file, with no number: a file that may not be written, a folder that cannot be
// made. The file is left as it was.
TEST_F(SettingsStore, CreateKeyTellsWhatStopsItAsASettingsFileNotSaved)
{
    const auto toldNotSaved = [](const qvtest::MsgBoxScript& boxes) {
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Settings Not Saved");
        EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file "
                                                   + QDir::toNativeSeparators(SettingsFilePath(HKEY_CURRENT_USER))
                                                   + " could not be written: the file or its folder cannot be written to."))
            << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    };
    // The per-user file is read-only.
    makeFolders();
    put(userFile(), "[Config]\nSortOrder=Company\n");
    makeReadOnly(userFile());
    {
        qvtest::MsgBoxScript boxes;
        VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
        toldNotSaved(boxes);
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
        toldNotSaved(boxes);
    }
}

// A setting stored through the one road of a user's setting: a first start's per-user folder
// is made, with no word; a file that may not be written is told once, and the value stays in
// force (read where the file holds none) until a write of it succeeds; the file keeps what it
// held, another value in the file is not hidden by it.
TEST_F(SettingsStore, AValueThatCannotBeStoredIsToldAndInForceUntilItIsStored)
{
    {
        qvtest::MsgBoxScript boxes;
        EXPECT_TRUE(StoreSetting(HKEY_CURRENT_USER, "SortOrder", "Company"));
        EXPECT_EQ(boxes.count(), 0);
    }
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder"), "Company");

    put(userFile(), "[Config]\nDiaryUser=Anna\n");
    makeReadOnly(userFile());
    {
        qvtest::MsgBoxScript boxes;
        EXPECT_FALSE(StoreSetting(HKEY_CURRENT_USER, "SortOrder", "CompanyId"));
        EXPECT_FALSE(StoreSetting(HKEY_CURRENT_USER, "DiaryUser", "Bjørn"));
        ASSERT_EQ(boxes.count(), 2);   // told at each command (a start tells once: SettingsToldOnce)
        EXPECT_EQ(boxes.last().title, "Settings Not Saved");
    }
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "sortorder"), "CompanyId");
    EXPECT_EQ(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "DiaryUser"), "Anna");   // the file's own
    EXPECT_EQ(contents(userFile()), "[Config]\nDiaryUser=Anna\n");
    EXPECT_TRUE(raised([] { VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "SortOrder"); }));   // another file's

    QFile::setPermissions(userFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder", REG_SZ, "Company DESC");
    put(userFile(), "[Config]\n");
    EXPECT_TRUE(raised([] { VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, "SortOrder"); }))
        << "a value stored is no longer held for the file";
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
