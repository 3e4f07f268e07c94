/*
 * Runs one archiving job: ArchiveFiles makes the archiver current, changes folder, registers the
 * callbacks, exchanges the options and then starts the library with the file list. The callbacks
 * are handed no object, so they find theirs through g_archiver, which SetCurrentArchiver sets as
 * it clears the password stop. Progress, notices and password requests go out through the
 * archiver's Fire methods, and an answer goes back as a return value or in the library's buffer.
 */
#include "mzip.h"

#include "czip.h"

#include "platform/ansitext.h"
#include "platform/vberror.h"
#include "platform/ziplibrary.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <cstring>
#include <vector>

namespace qv {

namespace {

constexpr int ListEntries = 1024;
constexpr unsigned long LongestText = 32000;

// Turns null when the archiver is destroyed, so a late callback finds nothing to call instead of a
// dead object.
QPointer<cZip> g_archiver;
// Once a password request is cancelled or answered blank, later requests of the run are refused
// without asking again.
bool g_passwordStop = false;

// The text of a callback: that many bytes, cut at the first NUL.
QString callbackText(const char* text, unsigned long length)
{
    QByteArray bytes(text, qsizetype(length));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QFile::decodeName(bytes);
}

} // namespace

void SetCurrentArchiver(cZip* archiver)
{
    g_archiver = archiver;
    g_passwordStop = false;
}

void ReplaceSlashes(QString& text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

int PrintCallback(const char* text, unsigned long length)
{
    if (length > 1 && length < LongestText && text && g_archiver) {
        QString message = callbackText(text, length);
        ReplaceSlashes(message);
        g_archiver->FireProgress(message);
    }
    return 0;
}

int ServiceCallback(const char* text, unsigned long length)
{
    if (length <= 1 || length >= LongestText || !text || !g_archiver)
        return 0;
    bool cancel = false;
    g_archiver->FireFileNotice(callbackText(text, length), cancel);
    return cancel ? 1 : 0;
}

int PasswordCallback(char* buffer, int size, const char*, const char*)
{
    if (g_passwordStop || !g_archiver)
        return 1;
    QString password;
    bool cancel = false;
    g_archiver->FirePasswordRequest(password, cancel);
    password = password.trimmed();
    if (password.isEmpty() || cancel) {
        g_passwordStop = true;
        return 1;
    }
    // Counted in encoded bytes, at most 254, and short enough to leave room for the closing NUL: a
    // size of 100 allows 98.
    const QByteArray bytes = QFile::encodeName(password).left(qMin(254, size - 2));
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    return 0;
}

void CommentCallback(char* buffer)
{
    buffer[0] = '\0';
}

int ArchiveFiles(cZip& archiver)
{
    SetCurrentArchiver(&archiver);
    if (!archiver.BasePath().trimmed().isEmpty() && !QDir::setCurrent(archiver.BasePath()))
        throw vb::FileError(vb::fileerr::PathNotFound);

    vb::zip::Callbacks callbacks;
    callbacks.print = &PrintCallback;
    callbacks.password = &PasswordCallback;
    callbacks.comment = &CommentCallback;
    callbacks.service = &ServiceCallback;
    vb::zip::ZpInit(&callbacks);

    vb::zip::OptionRecord options;
    std::memcpy(options.slot, archiver.optionSlots(), sizeof options.slot);
    const QByteArray basePath = QFile::encodeName(archiver.BasePath());
    if (archiver.BasePathSet())
        options.text[1] = basePath.constData();
    vb::zip::ZpSetOptions(&options);
    // Copied back, so the archiver holds the slots as the library left them.
    std::memcpy(archiver.optionSlots(), options.slot, sizeof options.slot);

    const QStringList& specs = archiver.fileSpecs();
    const int n = int(specs.size());
    // Entry n stays null and the empty text goes into entry n + 1; with 1022 patterns that is
    // 1023, the last one.
    if (n > ListEntries - 2)
        throw vb::VbError(9, QStringLiteral("Subscript out of range"));
    // Owns the bytes that list points to, so it must live until ZpArchive returns.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(n) + 1);
    std::vector<char*> list(ListEntries, nullptr);
    for (int i = 0; i < n; ++i) {
        texts.push_back(QFile::encodeName(specs[i]));
        list[size_t(i)] = texts.back().data();
    }
    static char empty[1] = {'\0'};
    list[size_t(n) + 1] = empty;
    const QByteArray zipFile = QFile::encodeName(archiver.ZipFile());
    return vb::zip::ZpArchive(n, zipFile.constData(), list.data());
}

} // namespace qv
