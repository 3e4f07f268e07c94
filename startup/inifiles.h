#pragma once
// Access to the settings files and the two data folders that hold them.
//
// Common data folder: "$XDG_DATA_HOME/Quorvia Desk" (default "~/.local/share/Quorvia Desk").
// It holds "QVconfig.ini", the offline copy and the blank data file, and is the default
// data folder. The program never creates it.
// Per-user folder: "$XDG_CONFIG_HOME/Quorvia Desk" (default "~/.config/Quorvia Desk").
// It holds "QVUser.ini" only, and is created when a write to that file has failed.

#include <QString>

namespace qv {

// The value of `key` in `section` of `file` with the settings reading rules (trimmed,
// whole, `defaultValue` when missing or empty).
QString INIGetSettingString(const QString& section, const QString& key, const QString& file,
                            const QString& defaultValue);

// Writes `key`=`value` into `section` of `file`; true on success.
bool INIWriteSetting(const QString& section, const QString& key, const QString& value,
                     const QString& file);

// The folders, without a trailing "/".
QString GetCommonDataFolder();
QString GetUserDataFolder();

// Creates the per-user folder (one level). Raises vb::VbError 75 when it exists already
// and 76 when its parent folder is missing or the folder cannot be made.
void CreateUserDataFolder();

} // namespace qv
