/*
 * Stores typed values in an INI file, with root and sub-key joined into a section name and a
 * prefix on each value telling its type. The two writers produce the forms that decodeValue reads
 * back. Reading raises errors for a missing key or value, while writing reports failure by its
 * result.
 */
#include "registrystore.h"

#include "inistore.h"
#include "vberror.h"

#include <QStandardPaths>

namespace qv {

namespace {

const QString TextPrefix = QStringLiteral("sz:");
const QString DwordPrefix = QStringLiteral("dword:");

QString rootName(quint32 root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    // Other roots get a name from their eight hex digits: 0x1a gives "HKEY_0000001A".
    default: return QStringLiteral("HKEY_%1").arg(root, 8, 16, QLatin1Char('0')).toUpper();
    }
}

QString sectionFor(quint32 root, const QString& subKey)
{
    return rootName(root) + QLatin1Char('\\') + subKey;
}

QVariant decodeValue(const QString& stored)
{
    if (stored.startsWith(TextPrefix, Qt::CaseInsensitive)) {
        const QString quoted = stored.mid(TextPrefix.size());
        // The length is checked because a single quote mark would pass as both the opening and the
        // closing one.
        if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1Char('"')))
            return {};
        // The NUL counts in the size: sz:"abc" gives four characters, and an empty text gives one.
        return QVariant(quoted.mid(1, quoted.size() - 2) + QChar(0));
    }
    if (stored.startsWith(DwordPrefix, Qt::CaseInsensitive)) {
        const QString digits = stored.mid(DwordPrefix.size());
        bool ok = false;
        const quint32 bits = digits.toUInt(&ok, 16);
        // More than eight digits are refused even where leading zeros keep the number small.
        if (!ok || digits.size() > 8)
            return {};
        // The bits are kept as they are, so ffffffff comes back as -1, the number
        // WriteRegistryDword writes that way.
        return QVariant(static_cast<qint32>(bits));
    }
    return {};
}

} // namespace

QString registryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quorvia Registry.ini");
}

bool CanOpenRegistryKey(quint32 root, const QString& subKey)
{
    const QString file = registryFilePath();
    // A read-only file makes every key in it count as closed, so ReadRegistryValue raises "not
    // found" even for a value that is there.
    return iniHasSection(file, sectionFor(root, subKey)) && !iniFileIsReadOnly(file);
}

QVariant ReadRegistryValue(quint32 root, const QString& subKey, const QString& valueName)
{
    if (!CanOpenRegistryKey(root, subKey))
        throw vb::VbError(vb::err::SettingsFileNotWritten, subKey + QStringLiteral(" not found"));
    const auto stored = iniGetRaw(registryFilePath(), sectionFor(root, subKey), valueName);
    // A missing value raises; one that is present but of an unknown form gives a null QVariant
    // instead.
    if (!stored)
        throw vb::VbError(vb::err::SettingMissing, valueName);
    return decodeValue(*stored);
}

bool WriteRegistryDword(quint32 root, const QString& subKey, const QString& valueName, qint32 value)
{
    const QString hex = QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0'));
    return iniWriteString(registryFilePath(), sectionFor(root, subKey), valueName, DwordPrefix + hex);
}

bool WriteRegistryString(quint32 root, const QString& subKey, const QString& valueName,
                         const QString& value)
{
    // decodeValue takes off just this outer pair, so quotes inside the value are not doubled here.
    return iniWriteString(registryFilePath(), sectionFor(root, subKey), valueName,
                          TextPrefix + QLatin1Char('"') + value + QLatin1Char('"'));
}

} // namespace qv
