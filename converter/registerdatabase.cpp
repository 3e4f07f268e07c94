/*
 * Writes one registry value in two steps, testing first that the key opens and then picking the
 * writer by value type; a failed step ends in a message box.
 */
#include "registerdatabase.h"

#include "platform/msgbox.h"
#include "platform/registrystore.h"

namespace qvconv {

void VbRegSetValue(quint32 root, const QString& subKey, const QString& valueName, int valueType,
                   const QVariant& value)
{
    // Leaving early keeps a closed key to one box, as the write could fail and report again.
    if (!qv::CanOpenRegistryKey(root, subKey)) {
        vb::MsgBox(QStringLiteral("Error: Opening Registry Key!"), vb::vbOKOnly,
                   QStringLiteral("VbRegSetValue"));
        return;
    }
    switch (valueType) {
    case qv::REG_SZ:
        if (!qv::WriteRegistryString(root, subKey, valueName, value.toString()))
            vb::MsgBox(QStringLiteral("Error Setting String Value - ") + value.toString(), vb::vbOKOnly,
                       QStringLiteral("VbRegSetValue"));
        break;
    case qv::REG_DWORD:
        // QVariant's toInt turns text "12" into 12, but text that is no number into 0.
        if (!qv::WriteRegistryDword(root, subKey, valueName, value.toInt()))
            vb::MsgBox(QStringLiteral("Error Setting Long (DWORD) Value!"), vb::vbOKOnly, ProgramTitle);
        break;
    default:
        break;
    }
}

} // namespace qvconv
