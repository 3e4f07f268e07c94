#pragma once
// Every setting key of the two settings files, with its file, whether it is stored in
// Base64, and the default that its reader writes when it finds the key missing.

#include <QList>
#include <QString>
#include <optional>

namespace qv {

enum class SettingDefault {
    None,               // no default: a missing key stays missing
    Text,               // the fixed text of the entry
    CommonDataFolder,   // GetCommonDataFolder()
    Today,              // today's date in the short date form
    YesterdayMidnight,  // yesterday's date followed by " 00:00:00"
    TodayMinus31Days,   // today's date minus 31 days
    CurrentDiaryUser,   // the current diary user: the caller passes it to ReadSetting
};

struct SettingKey {
    const char* name;
    quint32 root;           // HKEY_LOCAL_MACHINE ("QVconfig.ini") or HKEY_CURRENT_USER ("QVUser.ini")
    bool base64;
    SettingDefault kind;
    const char* text;       // the default for SettingDefault::Text
    bool whole = false;     // read with the blanks at its ends (names: a diary user's may end in one)
};

// The table, per-machine keys first.
const QList<SettingKey>& settingKeys();

// The entry of `name` (compared without regard to case); nullptr for a name not in the table.
const SettingKey* findSettingKey(const QString& name);

// The default of the key as its reader writes it (before any Base64 coding), or nothing
// when the key has none or its default is one that only the caller knows (the diary user).
std::optional<QString> settingDefault(const SettingKey& key);

// Reads a setting the way every reader does: read; when the key is missing or empty
// (error 5100 for this key), or a Base64 value is damaged, write the default and read
// again. Base64 values come back decoded. `defaultOverride`, when given, is written in
// place of the table's default (the connection writes "--" into a missing "Folder"; the
// diary writes the current user into a missing "UserList").
// A default that cannot be written is told through StoreSetting (once for the command, when
// it holds a SettingsToldOnce) and returned as the setting's value.
// Raises vb::VbError 5100 for a missing key without a default, and 5 for a name that is not
// in the table.
QString ReadSetting(const QString& name, const std::optional<QString>& defaultOverride = std::nullopt);

} // namespace qv
