#pragma once
// The Converter's writer of the earlier version's registry key. (The main program's
// settings writer of the same name writes the settings files instead.)

#include <QString>
#include <QVariant>

namespace qvconv {

// The title of the Converter's own boxes: the program's name.
inline const QString ProgramTitle = QStringLiteral("Converter");

// Writes one value under `subKey` of `root`: valueType 1 (REG_SZ) as text, 4 (REG_DWORD)
// as a 32-bit number; other types write nothing. A key that cannot be opened with full
// access, or a value that cannot be written, is reported in a box; the caller learns
// nothing more of it.
void VbRegSetValue(quint32 root, const QString& subKey, const QString& valueName, int valueType,
                   const QVariant& value);

} // namespace qvconv
