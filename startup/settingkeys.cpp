/*
 * Keeps the table of settings and reads them so that a missing value repairs itself. ReadSetting
 * finds the row by name, asks the store for the value, and if there is none writes a default there
 * and reads again. The row decides the root, the Base64 coding and the kind of default, which
 * settingDefault turns into text. The table is fixed once built; what changes lies in the store
 * behind VbRegQueryValue and StoreSetting.
 */
#include "settingkeys.h"

#include "inifiles.h"
#include "registerdatabase.h"
#include "platform/clock.h"
#include "platform/vberror.h"

#include <QDate>
#include <QLocale>

namespace qv {

namespace {
constexpr quint32 Machine = HKEY_LOCAL_MACHINE;
constexpr quint32 User = HKEY_CURRENT_USER;
using D = SettingDefault;

QString shortDate(const QDate& d)
{
    return QLocale::system().toString(d, ShortDateFormat());
}
} // namespace

const QList<SettingKey>& settingKeys()
{
    // Built at the first call and constant from then on, so the pointers that findSettingKey hands
    // out stay good while the program runs. The text column is read for D::Text alone, which is
    // why the other rows hold nullptr.
    static const QList<SettingKey> keys = {
        // "QVconfig.ini"
        {"Folder", Machine, false, D::CommonDataFolder, nullptr},
        {"Database", Machine, false, D::None, nullptr},
        {"LW", Machine, true, D::Text, "Online"},
        {"LO", Machine, true, D::YesterdayMidnight, nullptr},
        {"LB", Machine, true, D::Today, nullptr},
        {"UpdateChecked", Machine, false, D::TodayMinus31Days, nullptr},
        {"AutoUpdate", Machine, false, D::Text, "0"},
        {"VN", Machine, true, D::None, nullptr},
        {"PN", Machine, true, D::None, nullptr},
        {"LK", Machine, true, D::None, nullptr},
        // "QVUser.ini"
        {"SortOrder", User, false, D::Text, "CompanyId"},
        {"DiaryUser", User, false, D::None, nullptr, true},
        {"UserList", User, false, D::CurrentDiaryUser, nullptr, true},
        {"DisplayOptions", User, false, D::Text, "1"},
        {"DiaryView", User, false, D::Text, "1"},
        {"Intervals", User, false, D::Text, "30"},
        {"Sound", User, false, D::Text, "1"},
        {"Archive", User, false, D::Text, "12"},
        {"LA", User, true, D::Today, nullptr},
        {"DisableBackup", User, false, D::Text, "0"},
        {"ShowStart", User, false, D::Text, "0"},
        {"Scheme", User, false, D::Text, "0"},
        {"Buttons", User, false, D::Text, "0"},
        {"ToolbarOptions", User, false, D::Text, "3"},
        {"ShowContactExtras", User, false, D::Text, "0"},
        {"ShowCallExtras", User, false, D::Text, "0"},
        {"ShowRequestExtras", User, false, D::Text, "0"},
        {"SaleComment", User, false, D::Text, "0"},
        {"ShowTasks", User, false, D::Text, "0"},
        {"ShowExtras", User, false, D::Text, "0"},
        {"ShowReasons", User, false, D::Text, "0"},
    };
    return keys;
}

const SettingKey* findSettingKey(const QString& name)
{
    for (const SettingKey& k : settingKeys())
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

std::optional<QString> settingDefault(const SettingKey& key)
{
    // On 31 March of a common year, TodayMinus31Days gives 28 February and YesterdayMidnight gives
    // 30 March with " 00:00:00" behind it.
    const QDate today = vb::Date();
    switch (key.kind) {
    case D::None: return std::nullopt;
    case D::Text: return QString::fromLatin1(key.text);
    case D::CommonDataFolder: return GetCommonDataFolder();
    case D::Today: return shortDate(today);
    case D::YesterdayMidnight: return shortDate(today.addDays(-1)) + QStringLiteral(" 00:00:00");
    case D::TodayMinus31Days: return shortDate(today.addDays(-31));
    case D::CurrentDiaryUser: return std::nullopt;
    }
    return std::nullopt;
}

QString ReadSetting(const QString& name, const std::optional<QString>& defaultOverride)
{
    const SettingKey* key = findSettingKey(name);
    if (!key)
        throw vb::VbError(vb::err::InvalidProcedureCall,
                          QStringLiteral("Invalid procedure call or argument"));
    // The table's spelling is used from here on, so a caller asking for "folder" reads and writes
    // "Folder".
    const QString keyName = QLatin1String(key->name);

    // The stored value (decoded), or nothing when the key is missing or its value damaged.
    const auto read = [&]() -> std::optional<QString> {
        QString stored;
        try {
            stored = VbRegQueryValue(key->root, SettingsSubKey, keyName);
        } catch (const vb::VbError& e) {
            // Both number and description must match. Another error goes on to the caller, so that
            // no default is written over a value that merely could not be read.
            if (e.number() == vb::err::SettingMissing && e.description() == keyName)
                return std::nullopt;
            throw;
        }
        if (!key->base64)
            return stored;
        bool ok = false;
        const QString decoded = Base64Dec(stored, &ok);
        return ok ? std::optional<QString>(decoded) : std::nullopt;
    };

    if (const auto value = read())
        return *value;
    // An override counts even when it is an empty string, since only its presence is tested. A
    // damaged "VN" has no default in the table, so without an override it ends in SettingMissing.
    const auto def = defaultOverride ? defaultOverride : settingDefault(*key);
    if (!def)
        throw vb::VbError(vb::err::SettingMissing, keyName);
    // A settings file that cannot take the default is told (once for a command that reads
    // several), and the default is what the command goes on with.
    if (!StoreSetting(key->root, keyName, key->base64 ? Base64Enc(*def) : *def))
        return *def;
    // A missing "LW" is stored as the Base64 of "Online" and comes back here decoded.
    if (const auto value = read())
        return *value;
    throw vb::VbError(vb::err::SettingMissing, keyName);
}

} // namespace qv
