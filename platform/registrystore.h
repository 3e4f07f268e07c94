#pragma once
// Named values under registry-style key paths, as the earlier version of the program
// and its installer left them, kept in one INI file on the INI store:
//
//   "$XDG_DATA_HOME/Quorvia Registry.ini" (default "~/.local/share/Quorvia Registry.ini"),
//
// beside the common data folder "Quorvia Desk", since the keys it holds belong to the
// machine rather than to one user's settings. One section per key, named by the root
// and the sub-key ("[HKEY_LOCAL_MACHINE\Software\Marrowfield\Quorvia]"); one line per
// value, keeping the value's type:
//
//   Folder=sz:"/home/anna/Quorvia data"
//   RunConverter=dword:00000001
//
// Key and value names compare without regard to case, as in the registry.

#include <QString>
#include <QVariant>

namespace qv {

// Root keys.
constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr quint32 HKEY_USERS = 0x80000003u;

// Value types.
constexpr int REG_SZ = 1;
constexpr int REG_DWORD = 4;

// The file that holds the keys.
QString registryFilePath();

// True when the key exists and may be opened with full access (its file may be written).
bool CanOpenRegistryKey(quint32 root, const QString& subKey);

// The value `valueName` under `subKey` of `root`: a text value as text ending in its
// terminating NUL character, a double-word value as a 32-bit number (int), a value of
// any other type as a null QVariant.
// Raises vb::VbError 5000 "<subKey> not found" when the key cannot be opened, and
// 5100 with the value name as the description when the value is missing.
QVariant ReadRegistryValue(quint32 root, const QString& subKey, const QString& valueName);

// Write a value, creating the key when it is missing. False when the file cannot be
// written.
bool WriteRegistryDword(quint32 root, const QString& subKey, const QString& valueName, qint32 value);
bool WriteRegistryString(quint32 root, const QString& subKey, const QString& valueName,
                         const QString& value);

} // namespace qv
