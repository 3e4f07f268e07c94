#pragma once
// The settings store: settings reached through a registry-shaped interface (a root, a
// sub-key, a value name) and kept in two INI files, section "Config":
//   HKEY_CURRENT_USER -> "QVUser.ini" in the per-user folder;
//   any other root    -> "QVconfig.ini" in the common data folder.
// The store knows no defaults: a missing or empty setting raises error 5100 with the
// setting's name, and the caller writes its default and reads again (see settingkeys.h,
// which does that for every key). A file that cannot be written raises error 5000; a value
// StoreSetting could not store is in force until the program closes, read where the file
// holds none.
// Also here: the reader of the earlier version's registry key and the Base64 coding of
// the settings that are stored in Base64.

#include "platform/registrystore.h"
#include "platform/vberror.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {

// The sub-key every settings call passes (the store ignores it).
inline const QString SettingsSubKey = QStringLiteral("Marrowfield\\Quorvia3");
// The earlier version's key under HKEY_LOCAL_MACHINE.
inline const QString EarlierVersionKey = QStringLiteral("Software\\Marrowfield\\Quorvia");

// The short date format of the machine's regional settings (or of `locale`), with a
// two-digit year widened to four digits so that a date written reads back as the same date.
QString ShortDateFormat(const QLocale& locale = QLocale::system());

// The full path of the settings file that `root` selects.
QString SettingsFilePath(quint32 root);

// The description of error 5000 for a settings file whose disk is full.
QString SettingsDiskFull(const QString& path);

// True for the error 5000 of a per-user settings file that could not be written for
// want of its folder or file (not of room: a full disk is its own error).
bool IsUserSettingsNotWritten(const vb::VbError& error);

// Tells a settings write that failed (the error 5000 that VbRegSetValue raises for either
// settings file) in one box with a plain title and words that name the file and why, and
// returns true; shows nothing and returns false for any other error.
bool TellSettingsNotWritten(const vb::VbError& error);

// While one lives (a window's load that stores several settings), TellSettingsNotWritten
// tells each settings file once: a later failure of the same file shows no box. Nested, they
// tell once for the outermost.
class SettingsToldOnce {
public:
    // `told`: the files already told by an earlier part of the same command (the start's
    // splash load, whose timer goes on with the start).
    explicit SettingsToldOnce(const QStringList& told = {});
    ~SettingsToldOnce();
    SettingsToldOnce(const SettingsToldOnce&) = delete;
    SettingsToldOnce& operator=(const SettingsToldOnce&) = delete;
    bool firstTime(const QString& path);
    const QStringList& told() const { return m_told; }

private:
    SettingsToldOnce* m_outer;
    QStringList m_told;
};

// A setting a user's command stores (a sort order, a scheme, an option ticked): written
// through VbRegSetValue; a settings file that cannot be written is told by
// TellSettingsNotWritten and the command goes on with the value in force but not stored:
// VbRegQueryValue reads it, where the file holds no value of its own, until the program
// closes. A value the file holds already is not written again. A first start's per-user
// folder is made (with its file) before the value is
// stored. False when it was not written. Any other error is raised. Every default the
// program writes for a missing setting, at a start, a log-on or later, is written here.
bool StoreSetting(quint32 root, const QString& valueName, const QVariant& value);

// The setting's text (or the value this run could not store, see StoreSetting). Raises
// vb::VbError 5100 with `valueName` as the description when the setting is missing or empty.
QString VbRegQueryValue(quint32 root, const QString& subKey, const QString& valueName);

// Writes the value's text (numbers in decimal, dates in the short date form). The
// sub-key and the value type (REG_SZ, REG_DWORD) are ignored. Raises vb::VbError 5000
// "<settings file path> not found" when the file cannot be written, and 5000 with
// SettingsDiskFull(path) when its disk is full; the file is then left as it was.
void VbRegSetValue(quint32 root, const QString& subKey, const QString& valueName, int valueType,
                   const QVariant& value);

// True when the settings file of `root` exists but none of its settings can be read: it
// is empty, holds no settings section, or may not be read. Such a file is not a first
// start's missing one, and its defaults are not to be taken for what it held.
bool SettingsFileLost(quint32 root);
// What the user is told of such a file, naming it.
QString SettingsLostText(quint32 root);

// Creates the settings file of `root` (for the per-user file also its folder). A per-user
// file that cannot be made is told as a settings file not written (TellSettingsNotWritten);
// the common data folder is never created here, and its file's failure is left to the write
// that follows.
void VbRegCreateKey(quint32 root, const QString& subKey);

// A first start's per-user folder: when it is not there, creates it with its settings file
// (VbRegCreateKey) and returns true; false when it was there already.
bool CreateUserSettingsFolder();

// Stores the data location as the per-machine "Folder" (StoreSetting); reports its own errors.
void RecordLocation(const QString& folder);

// Base64 (standard alphabet, "=" padding, no line breaks) of the text's single-byte
// (Latin-1) characters.
QString Base64Enc(const QString& text);

// The text that Base64Dec returns for a damaged value: neither a date, "Online",
// "Offline" nor a number.
QString Base64DecFailure();

// Decodes Base64 back into single-byte text. A damaged value (a length that is not a
// multiple of four, a character outside the alphabet, padding anywhere but in its place
// at the end, or stray bits before it) gives Base64DecFailure() and sets *ok to false;
// callers treat the setting as missing.
QString Base64Dec(const QString& text, bool* ok = nullptr);

} // namespace qv
