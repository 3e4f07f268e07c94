#include "inifiles.h"

#include "platform/inistore.h"
#include "platform/vberror.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

namespace {
const QString DataFolderName = QStringLiteral("/Quorvia Desk");
}

QString INIGetSettingString(const QString& section, const QString& key, const QString& file,
                            const QString& defaultValue)
{
    return iniGetString(file, section, key, defaultValue);
}

bool INIWriteSetting(const QString& section, const QString& key, const QString& value,
                     const QString& file)
{
    return iniWriteString(file, section, key, value);
}

QString GetCommonDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + DataFolderName;
}

QString GetUserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + DataFolderName;
}

void CreateUserDataFolder()
{
    const QString folder = GetUserDataFolder();
    if (QFileInfo::exists(folder))
        throw vb::VbError(75, QStringLiteral("Path/File access error"));
    // The per-user folder is one level below the desktop's configuration folder, which a
    // new account may not have yet: that one is made too, as the desktop would make it.
    const QString base = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(base) || !QDir().mkdir(folder))
        throw vb::VbError(76, QStringLiteral("Path not found"));
}

} // namespace qv
