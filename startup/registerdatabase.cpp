#include "registerdatabase.h"

#include "inifiles.h"
#include "platform/datafault.h"
#include "platform/inistore.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "settingkeys.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <array>

namespace qv {

namespace {

const QString ConfigSection = QStringLiteral("Config");

// The value as the settings file stores it.
QString settingText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLocale::system().toString(value.toDate(), ShortDateFormat());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return QLocale::system().toString(dt.date(), ShortDateFormat()) + QLatin1Char(' ')
            + dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet's reverse: the value of each byte, 64 for a byte outside the alphabet.
const std::array<quint8, 256>& base64Values()
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t;
        t.fill(64);
        for (int i = 0; i < 64; ++i)
            t[static_cast<quint8>(Base64Alphabet[i])] = static_cast<quint8>(i);
        return t;
    }();
    return table;
}

// The description of error 5000 for a settings file that could not be written otherwise.
QString settingsNotWritten(const QString& path)
{
    return path + QStringLiteral(" not found");
}

// The values this run could not store (StoreSetting told it), by settings file and key in
// lower case: in force until the program closes, read where the file holds no value of its
// own, so that a default is written (and told) once and every later reader finds it.
QHash<QString, QHash<QString, QString>>& unstoredValues()
{
    static QHash<QString, QHash<QString, QString>> values;
    return values;
}

// Makes the settings file of `root` (the per-user one with its folder) without a word:
// true when the file may now be written.
bool createSettingsFile(quint32 root)
{
    const QString path = SettingsFilePath(root);
    for (;;) {
        if (INIWriteSetting(QStringLiteral("Quorvia"), QStringLiteral("Default"), QString(), path))
            return true;
        // The common data folder is never made by the program, and a per-user folder that is
        // there already holds a file that may not be written.
        if (root != HKEY_CURRENT_USER || QFileInfo::exists(GetUserDataFolder()))
            return false;
        try {
            CreateUserDataFolder();
        } catch (const vb::VbError&) {
            return false;
        }
    }
}

} // namespace

QString ShortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A lone "yy" (not part of "yyyy") becomes "yyyy".
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

QString SettingsFilePath(quint32 root)
{
    if (root == HKEY_CURRENT_USER)
        return GetUserDataFolder() + QStringLiteral("/QVUser.ini");
    return GetCommonDataFolder() + QStringLiteral("/QVconfig.ini");
}

QString SettingsDiskFull(const QString& path)
{
    return path + QStringLiteral(" could not be written: the disk is full");
}

bool IsUserSettingsNotWritten(const vb::VbError& error)
{
    return error.number() == vb::err::SettingsFileNotWritten
        && error.description() == settingsNotWritten(SettingsFilePath(HKEY_CURRENT_USER));
}

namespace {
SettingsToldOnce* toldOnce = nullptr;
}

SettingsToldOnce::SettingsToldOnce(const QStringList& told)
    : m_outer(toldOnce)
    , m_told(told)
{
    toldOnce = this;
}

SettingsToldOnce::~SettingsToldOnce()
{
    toldOnce = m_outer;
}

bool SettingsToldOnce::firstTime(const QString& path)
{
    // A load within a load (a window that opens another) tells once for both.
    if (m_outer)
        return m_outer->firstTime(path);
    if (m_told.contains(path))
        return false;
    m_told << path;
    return true;
}

bool TellSettingsNotWritten(const vb::VbError& error)
{
    if (error.number() != vb::err::SettingsFileNotWritten)
        return false;
    for (const quint32 root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const QString path = SettingsFilePath(root);
        const bool diskFull = error.description() == SettingsDiskFull(path);
        if (!diskFull && error.description() != settingsNotWritten(path))
            continue;
        if (toldOnce && !toldOnce->firstTime(path))
            return true;
        const vb::DataFaultMessage m = vb::SettingsNotWrittenMessage(path, diskFull);
        vb::MsgBox(m.text, vb::vbOKOnly | vb::vbExclamation, m.title);
        return true;
    }
    return false;
}

namespace {

// The value of a setting as its file holds it: trimmed, or for a key read whole (the diary
// users' names) with the blanks at its ends.
std::optional<QString> storedValue(const QString& path, const QString& valueName)
{
    const SettingKey* key = findSettingKey(valueName);
    return key && key->whole ? iniGetWhole(path, ConfigSection, valueName) : iniGetRaw(path, ConfigSection, valueName);
}

} // namespace

bool StoreSetting(quint32 root, const QString& valueName, const QVariant& value)
{
    // A value the file holds already is not written again: a window that stores what it has
    // just read (a box ticked as the setting says) asks nothing of a file that may not be
    // written.
    const QString path = SettingsFilePath(root);
    if (storedValue(path, valueName) == settingText(value)) {
        if (const auto file = unstoredValues().find(path); file != unstoredValues().end())
            file->remove(valueName.toLower());
        return true;
    }
    try {
        try {
            VbRegSetValue(root, SettingsSubKey, valueName, REG_SZ, value);
        } catch (const vb::VbError& e) {
            // A first start's per-user folder is made with its file, and the value stored
            // again.
            if (!IsUserSettingsNotWritten(e) || QFileInfo::exists(GetUserDataFolder())
                || !createSettingsFile(HKEY_CURRENT_USER))
                throw;
            VbRegSetValue(root, SettingsSubKey, valueName, REG_SZ, value);
        }
        return true;
    } catch (const vb::VbError& e) {
        if (!TellSettingsNotWritten(e))
            throw;
        unstoredValues()[path].insert(valueName.toLower(), settingText(value));
        return false;
    }
}

QString VbRegQueryValue(quint32 root, const QString& subKey, const QString& valueName)
{
    const QString path = SettingsFilePath(root);
    QString value = INIGetSettingString(ConfigSection, valueName, path, QString());
    // A name keeps the blanks at its ends.
    if (const SettingKey* key = findSettingKey(valueName); key && key->whole && !value.isEmpty())
        if (const auto whole = iniGetWhole(path, ConfigSection, valueName))
            value = *whole;
    if (value.isEmpty()) {
        const auto file = unstoredValues().constFind(path);
        if (file != unstoredValues().constEnd())
            value = file->value(valueName.toLower());
    }
    if (value.isEmpty())
        throw vb::VbError(vb::err::SettingMissing, valueName);
    return value;
}

void VbRegSetValue(quint32 root, const QString& subKey, const QString& valueName, int valueType,
                   const QVariant& value)
{
    const QString path = SettingsFilePath(root);
    switch (iniWrite(path, ConfigSection, valueName, settingText(value))) {
    case IniWrite::Written:
        if (const auto file = unstoredValues().find(path); file != unstoredValues().end())
            file->remove(valueName.toLower());
        return;
    case IniWrite::DiskFull:
        throw vb::VbError(vb::err::SettingsFileNotWritten, SettingsDiskFull(path));
    case IniWrite::Failed:
        break;
    }
    throw vb::VbError(vb::err::SettingsFileNotWritten, settingsNotWritten(path));
}

bool SettingsFileLost(quint32 root)
{
    const QString path = SettingsFilePath(root);
    return QFileInfo::exists(path) && !iniHasSection(path, ConfigSection);
}

QString SettingsLostText(quint32 root)
{
    return QStringLiteral("The settings file ") + QDir::toNativeSeparators(SettingsFilePath(root))
        + QStringLiteral(" is empty or cannot be read, so the settings it held, among them the location of the "
                         "data file, are lost.\r\n\r\nWhen asked, find the data file again rather than work "
                         "disconnected.");
}

void VbRegCreateKey(quint32 root, const QString& subKey)
{
    // A per-machine file whose folder is missing is left to the write that follows, which
    // tells it; a per-user file that cannot be made is told as every settings file not
    // written is, naming it.
    if (!createSettingsFile(root) && root == HKEY_CURRENT_USER)
        TellSettingsNotWritten(vb::VbError(vb::err::SettingsFileNotWritten,
                                           settingsNotWritten(SettingsFilePath(root))));
}

bool CreateUserSettingsFolder()
{
    if (QFileInfo(GetUserDataFolder()).isDir())
        return false;
    VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
    return true;
}

void RecordLocation(const QString& folder)
{
    try {
        StoreSetting(HKEY_LOCAL_MACHINE, QStringLiteral("Folder"), folder);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ")
                       + e.description(),
                   vb::vbCritical, QStringLiteral("RegisterDatabase.RecordLocation"));
    }
}

QString Base64Enc(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype left = bytes.size() - i;
        const quint8 b1 = static_cast<quint8>(bytes[i]);
        const quint8 b2 = left > 1 ? static_cast<quint8>(bytes[i + 1]) : 0;
        const quint8 b3 = left > 2 ? static_cast<quint8>(bytes[i + 2]) : 0;
        out += QLatin1Char(Base64Alphabet[b1 >> 2]);
        out += QLatin1Char(Base64Alphabet[((b1 & 3) << 4) | (b2 >> 4)]);
        out += left > 1 ? QLatin1Char(Base64Alphabet[((b2 & 15) << 2) | (b3 >> 6)]) : QLatin1Char('=');
        out += left > 2 ? QLatin1Char(Base64Alphabet[b3 & 63]) : QLatin1Char('=');
    }
    return out;
}

QString Base64DecFailure()
{
    return QStringLiteral("<damaged Base64 value>");
}

QString Base64Dec(const QString& text, bool* ok)
{
    const auto fail = [ok] {
        if (ok)
            *ok = false;
        return Base64DecFailure();
    };
    const QByteArray in = text.toLatin1();
    if (in.size() % 4 != 0)
        return fail();
    // Padding: one or two "=" that end the text, and nothing after them.
    const qsizetype pad = in.endsWith("==") ? 2 : (in.endsWith('=') ? 1 : 0);
    const auto& value = base64Values();
    QByteArray out;
    out.reserve(in.size() / 4 * 3);
    for (qsizetype i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        int k[4];
        for (int j = 0; j < 4; ++j) {
            k[j] = value[static_cast<quint8>(in[i + j])];
            const bool padding = last && j >= 4 - pad;
            if (padding ? in[i + j] != '=' : k[j] > 63)
                return fail();
            if (padding)
                k[j] = 0;
        }
        out += static_cast<char>((k[0] << 2) | (k[1] >> 4));
        out += static_cast<char>(((k[1] & 15) << 4) | (k[2] >> 2));
        out += static_cast<char>(((k[2] << 6) & 255) | k[3]);
    }
    if (pad > 0) {
        // The bits of the last character that no byte takes must be clear.
        const int lastValue = value[static_cast<quint8>(in[in.size() - pad - 1])];
        if ((pad == 2 && (lastValue & 15) != 0) || (pad == 1 && (lastValue & 3) != 0))
            return fail();
        out.chop(pad);
    }
    if (ok)
        *ok = true;
    return QString::fromLatin1(out);
}

} // namespace qv
