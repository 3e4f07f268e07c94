#pragma once
// A small INI store with the reading rules the program's settings code relies on:
//  - section and key names compare without regard to case;
//  - names and values are read with their surrounding blanks trimmed;
//  - an empty value reads as a missing one (the caller's default is returned);
//  - a value is read back whole, however long the program wrote it.
// Writing replaces the key's line where it stands, or adds the key at the end of its
// section, or adds the section at the end of the file; every other line is kept byte
// for byte. A missing file is created when its folder exists. The file is rewritten
// through a temporary file beside it, written, flushed to the disk and then renamed into
// place, so a full disk, a failed write or a crash leaves the old file or the new one,
// never half of one nor an empty one, and a write that did not reach the disk is
// reported as failed. A folder where no temporary may be made (its permissions) is no
// exception: the write fails there and the file stays as it was. Text is UTF-8.
//
// The store keeps no state: every call reads or writes the file anew, so a change made
// by another program instance is seen at the next call. A write reads, changes and
// replaces the file under an advisory lock on "<file>.lock" beside it, which readers
// share: two programs writing at once both keep their keys, and a reader never finds
// the file missing or half replaced.

#include <QString>
#include <optional>

namespace qv {

// The value of `key` in `section` of `file`, trimmed and whole;
// `defaultValue` when the file, the section or the key is missing or the value is empty.
QString iniGetString(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue = QString());

// The value as stored (trimmed, not cut); nothing when the file, section or key is missing.
std::optional<QString> iniGetRaw(const QString& file, const QString& section, const QString& key);

// The value as its line holds it: everything after the first "=" to the end of the line
// (a "\r" of the line end aside), blanks at either end kept; nothing when the file, section
// or key is missing. For values whose blanks are their own (a name written with a space at
// its end is read with it).
std::optional<QString> iniGetWhole(const QString& file, const QString& section, const QString& key);

// True when `file` holds the section.
bool iniHasSection(const QString& file, const QString& section);

// Writes `key`=`value` into `section` of `file`. False when the folder is missing, the
// file is read-only, the file cannot be written (nor a temporary made beside it), or the section or key name could not
// stand on a line of its own (empty, a line break, "=" in a key, "]" in a section).
// Line breaks inside the value are written as blanks, so a value stays on its one line.
bool iniWriteString(const QString& file, const QString& section, const QString& key,
                    const QString& value);

// The same write, telling a full disk (or a user's quota used up) from other failures.
enum class IniWrite { Written, Failed, DiskFull };
IniWrite iniWrite(const QString& file, const QString& section, const QString& key, const QString& value);

// True when `file` exists and none of its permission bits allows writing. Decided from
// the bits themselves, so the answer is the same for every user, the superuser included.
bool iniFileIsReadOnly(const QString& file);

} // namespace qv
