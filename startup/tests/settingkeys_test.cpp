#include "settingsenv.h"

#include "startup/inifiles.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"
#include "testsupport/fixedclock.h"
#include "testsupport/msgboxscript.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <set>

using namespace qv;
using qvtest::raised;

namespace {

class SettingKeys : public qvtest::SettingsEnv {
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        makeFolders();
    }
};

QString shortDate(const QDate& d)
{
    return QLocale::system().toString(d, ShortDateFormat());
}

// Every key of the two files with its documented default; nullptr where it has none.
struct Expected {
    const char* name;
    quint32 root;
    bool base64;
    QString value;   // null: no default
};

QList<Expected> documentedKeys(const QString& commonFolder)
{
    const QDate today = vb::Date();
    const quint32 M = HKEY_LOCAL_MACHINE, U = HKEY_CURRENT_USER;
    return {
        {"Folder", M, false, commonFolder},
        {"Database", M, false, QString()},
        {"LW", M, true, "Online"},
        {"LO", M, true, shortDate(today.addDays(-1)) + " 00:00:00"},
        {"LB", M, true, shortDate(today)},
        {"UpdateChecked", M, false, shortDate(today.addDays(-31))},
        {"AutoUpdate", M, false, "0"},
        {"VN", M, true, QString()},
        {"PN", M, true, QString()},
        {"LK", M, true, QString()},
        {"SortOrder", U, false, "CompanyId"},
        {"DiaryUser", U, false, QString()},
        {"UserList", U, false, QString()},   // the current diary user: given by the caller
        {"DisplayOptions", U, false, "1"},
        {"DiaryView", U, false, "1"},
        {"Intervals", U, false, "30"},
        {"Sound", U, false, "1"},
        {"Archive", U, false, "12"},
        {"LA", U, true, shortDate(today)},
        {"DisableBackup", U, false, "0"},
        {"ShowStart", U, false, "0"},
        {"Scheme", U, false, "0"},
        {"Buttons", U, false, "0"},
        {"ToolbarOptions", U, false, "3"},
        {"ShowContactExtras", U, false, "0"},
        {"ShowCallExtras", U, false, "0"},
        {"ShowRequestExtras", U, false, "0"},
        {"SaleComment", U, false, "0"},
        {"ShowTasks", U, false, "0"},
        {"ShowExtras", U, false, "0"},
        {"ShowReasons", U, false, "0"},
    };
}

} // namespace

TEST_F(SettingKeys, MissingKeysGetTheirDefaultsWritten)
{
    const qvtest::FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    const auto expected = documentedKeys(commonFolder());
    ASSERT_EQ(settingKeys().size(), expected.size());
    for (const auto& x : expected) {
        SCOPED_TRACE(x.name);
        const SettingKey* key = findSettingKey(x.name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->root, x.root);
        EXPECT_EQ(key->base64, x.base64);

        if (x.value.isNull()) {
            const auto e = raised([&] { ReadSetting(x.name); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->number(), 5100);
            EXPECT_EQ(e->description(), x.name);
            EXPECT_THROW(VbRegQueryValue(x.root, SettingsSubKey, x.name), vb::VbError) << "nothing written";
            continue;
        }
        EXPECT_EQ(ReadSetting(x.name), x.value);
        // Stored in its own file, in Base64 where the key is kept so.
        const QString stored = VbRegQueryValue(x.root, SettingsSubKey, x.name);
        EXPECT_EQ(stored, x.base64 ? Base64Enc(x.value) : x.value);
        EXPECT_THROW(VbRegQueryValue(x.root == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                                     SettingsSubKey, x.name),
                     vb::VbError);
    }
    // Date defaults read back as the dates they stand for.
    EXPECT_EQ(QLocale::system().toDate(ReadSetting("UpdateChecked"), ShortDateFormat()),
              QDate(2026, 1, 29));
}

TEST_F(SettingKeys, StoredValuesAreReadNotReplaced)
{
    put(userFile(), "[Config]\nSortOrder=Company DESC\nIntervals=\n");
    put(machineFile(), "[Config]\nLW=" + Base64Enc("Offline").toLatin1() + "\nPN=" + Base64Enc("Acme CRM").toLatin1() + "\n");

    EXPECT_EQ(ReadSetting("sortorder"), "Company DESC");
    EXPECT_EQ(ReadSetting("LW"), "Offline");
    EXPECT_EQ(ReadSetting("PN"), "Acme CRM");
    EXPECT_EQ(ReadSetting("Intervals"), "30") << "an empty value is a missing one";
    EXPECT_EQ(contents(userFile()), "[Config]\nSortOrder=Company DESC\nIntervals=30\n");
}

TEST_F(SettingKeys, DamagedBase64IsTreatedAsMissing)
{
    put(machineFile(), "[Config]\nLW=T2ZmbGluZQ\nVN=T25sa\n");
    EXPECT_EQ(ReadSetting("LW"), "Online");
    EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "LW"), "T25saW5l");
    // Without a default the key stays as it is and reads as missing.
    const auto e = raised([] { ReadSetting("VN"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 5100);
    EXPECT_EQ(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "VN"), "T25sa");
}

TEST_F(SettingKeys, CallerDefaultsAndFailures)
{
    EXPECT_EQ(ReadSetting("UserList", QString("anna")), "anna");
    EXPECT_EQ(ReadSetting("Folder", QString("--")), "--");
    EXPECT_EQ(ReadSetting("Folder", QString("/elsewhere")), "--") << "a stored value wins";

    // A name outside the table is a mistake of the caller.
    const auto unknown = raised([] { ReadSetting("NoSuchKey"); });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->number(), 5);

    // The default cannot be written (a per-user file that may not be written; a missing
    // per-user folder is made, as at a first start): it is told once as a settings file not
    // saved, with no number, and read as the default; the file is left as it was.
    QDir().mkpath(userFolder());
    put(userFile(), "[Config]\nSortOrder=Company\n");
    makeReadOnly(userFile());
    qvtest::MsgBoxScript boxes;
    {
        const SettingsToldOnce oneBox;
        EXPECT_EQ(ReadSetting("Scheme"), "0");
        EXPECT_EQ(ReadSetting("LA"), shortDate(vb::Date())) << "a Base64 default comes back decoded";
    }
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Settings Not Saved");
    EXPECT_FALSE(boxes.last().prompt.contains("5000"));
    EXPECT_EQ(contents(userFile()), "[Config]\nSortOrder=Company\n");
    QFile::setPermissions(userFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
