/*
 * Checks reading, writing and opening registry values that are kept in an ini file under the data
 * home. The fixture writes one string and one number under the earlier version's key before each
 * test, and the tests read them back, overwrite them, or take the file away. Reads report a
 * missing key or value by raising an error, while writes and the open check answer true or false.
 */
#include "settingsenv.h"

#include "platform/inistore.h"
#include "startup/driveandfile.h"
#include "startup/registerdatabase.h"

#include <QFileInfo>

using namespace qv;
using qvtest::raised;

namespace {

// The earlier version's key as its installer left it.
class EarlierVersionKey : public qvtest::SettingsEnv {
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        // The qv:: prefix is needed: the fixture class has the same name as the key constant and
        // would hide it here. The trailing space in the folder is deliberate, so that a read that
        // trims shows up.
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Folder", "/srv/old data "));
        ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 1));
    }
};

} // namespace

TEST_F(EarlierVersionKey, ValuesKeepTheirType)
{
    EXPECT_EQ(registryFilePath(), dataHome() + "/Quorvia Registry.ini");

    const QVariant folder = ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Folder");
    EXPECT_EQ(folder.typeId(), QMetaType::QString);
    EXPECT_EQ(folder.toString(), QString("/srv/old data ") + QChar(0));   // with its terminating NUL
    // Only the NUL goes: the 15 characters read become 14, with the last space kept.
    EXPECT_EQ(StripNulls(folder.toString()), "/srv/old data ");

    // Key and value names are matched without regard to case.
    const QVariant run = ReadRegistryValue(HKEY_LOCAL_MACHINE, "software\\marrowfield\\QUORVIA", "runconverter");
    EXPECT_EQ(run.typeId(), QMetaType::Int);
    EXPECT_EQ(run.toInt(), 1);

    // The Converter's write; the other values stay.
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 0));
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter"), QVariant(0));
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Big", -2));
    // The number comes back signed, as -2 and not 4294967294.
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Big"), QVariant(-2));
    EXPECT_EQ(StripNulls(ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Folder").toString()),
              "/srv/old data ");

    // A value of a type the store does not know gives nothing.
    ASSERT_TRUE(iniWriteString(registryFilePath(), "HKEY_LOCAL_MACHINE\\Software\\Marrowfield\\Quorvia",
                               "AppFolder", "binary:00ff"));
    // The value exists, so the read gives a null variant instead of the error 5100 that an absent
    // one raises.
    EXPECT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "AppFolder").isNull());
}

TEST_F(EarlierVersionKey, MissingKeyOrValueRaises)
{
    // A missing value raises 5100 with just the value's name; a missing key raises 5000 with the
    // subkey, leaving out the root.
    struct Case { quint32 root; QString subKey; QString value; long number; QString description; };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "AppFolder", 5100, "AppFolder"},
        {HKEY_LOCAL_MACHINE, "Software\\Marrowfield\\Other", "Folder", 5000, "Software\\Marrowfield\\Other not found"},
        {HKEY_CURRENT_USER, qv::EarlierVersionKey, "Folder", 5000, "Software\\Marrowfield\\Quorvia not found"},
    };
    for (const auto& c : cases) {
        const auto e = raised([&] { ReadRegistryValue(c.root, c.subKey, c.value); });
        // Stops here when nothing was raised, since e is dereferenced next.
        ASSERT_TRUE(e) << c.description.toStdString();
        EXPECT_EQ(e->number(), c.number);
        EXPECT_EQ(e->description(), c.description);
    }

    // A key that may not be opened with full access is as good as missing.
    makeReadOnly(registryFilePath());
    EXPECT_FALSE(CanOpenRegistryKey(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey));
    const auto e = raised([] { ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->description(), "Software\\Marrowfield\\Quorvia not found");
    // A refused write returns false and does not raise.
    EXPECT_FALSE(WriteRegistryDword(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 0));
}

TEST_F(EarlierVersionKey, NoRegistryFileMeansNoKey)
{
    QFile::remove(registryFilePath());
    EXPECT_FALSE(CanOpenRegistryKey(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey));
    const auto e = raised([] { ReadRegistryValue(HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), 5000);
}
