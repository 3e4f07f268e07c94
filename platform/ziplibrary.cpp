#include "ziplibrary.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace vb::zip {

namespace {

Callbacks g_callbacks;
OptionRecord g_options;

bool on(Slot s)
{
    return g_options.slot[s / 4] != 0;
}

void message(const QString& text)
{
    if (on(Quiet) || !g_callbacks.print)
        return;
    const QByteArray bytes = QFile::encodeName(text);
    g_callbacks.print(bytes.constData(), static_cast<unsigned long>(bytes.size()));
}

// True when the caller asks the run to stop.
bool notice(const QString& path)
{
    if (!g_callbacks.service)
        return false;
    const QByteArray bytes = QFile::encodeName(path);
    return g_callbacks.service(bytes.constData(), static_cast<unsigned long>(bytes.size())) == 1;
}

QString fromBytes(const char* text)
{
    return text ? QFile::decodeName(text) : QString();
}

// A file is taken for text when its first block holds no NUL byte, as zip tools judge it;
// the line ends of a binary file (a database, a picture) are never touched.
bool looksLikeText(QFile& file)
{
    const QByteArray head = file.peek(64 * 1024);
    return !head.contains('\0');
}

// The line ends of a text converted as the options ask: with LfToCrLf every line ends in
// CR LF (a CR LF already there stays one); with CrLfToLf alone each CR LF becomes LF.
QByteArray convertLineEnds(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    const bool toCrLf = on(LfToCrLf);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (toCrLf) {
            if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
                out += '\r';
            out += c;
        } else if (!(c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += c;
        }
    }
    return out;
}

// The source of a file's entry: the file as it is, or its text with converted line ends.
zip_source_t* fileSource(zip_t* za, QFile& file)
{
    if ((on(LfToCrLf) || on(CrLfToLf)) && looksLikeText(file)) {
        const QByteArray data = convertLineEnds(file.readAll());
        void* copy = std::malloc(size_t(qMax<qsizetype>(data.size(), 1)));
        if (!copy)
            return nullptr;
        std::memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* source = zip_source_buffer(za, copy, zip_uint64_t(data.size()), 1);
        if (!source)
            std::free(copy);
        return source;
    }
    return zip_source_file(za, QFile::encodeName(file.fileName()).constData(), 0, -1);
}

struct Item {
    QString path;    // on disk
    QString entry;   // in the archive
    bool folder = false;
};

class Collector {
public:
    explicit Collector(QDir base) : m_base(std::move(base)) {}

    // The files (and folders) a file pattern names; none when it names nothing.
    QList<Item> expand(const QString& spec) const
    {
        QList<Item> items;
        const QFileInfo info(m_base, spec);
        const bool wild = info.fileName().contains(QLatin1Char('*')) || info.fileName().contains(QLatin1Char('?'));
        if (wild) {
            addMatching(items, info.absolutePath(), {info.fileName()});
        } else if (info.isDir()) {
            if (!on(NoDirectoryEntries) && !on(NoFolderNames))
                items.append({info.absoluteFilePath(), entryName(info.absoluteFilePath()) + QLatin1Char('/'), true});
            if (g_options.slot[Recurse / 4] != 0)
                addMatching(items, info.absoluteFilePath(), {});
        } else if (info.exists()) {
            items.append({info.absoluteFilePath(), entryName(info.absoluteFilePath()), false});
        }
        return items;
    }

    QString entryName(const QString& absolute) const
    {
        if (on(NoFolderNames))
            return QFileInfo(absolute).fileName();
        const QString relative = m_base.relativeFilePath(absolute);
        if (!relative.startsWith(QStringLiteral("..")))
            return relative;
        QString name = absolute;
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        return name;
    }

private:
    void addMatching(QList<Item>& items, const QString& folder, const QStringList& patterns) const
    {
        QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
        if (on(SystemAndHidden))
            filters |= QDir::Hidden | QDir::System;
        const bool recurse = g_options.slot[Recurse / 4] != 0;
        if (recurse && !on(NoDirectoryEntries) && !on(NoFolderNames)) {
            QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | (filters & QDir::Hidden), QDirIterator::Subdirectories);
            while (dirs.hasNext()) {
                const QString d = dirs.next();
                items.append({d, entryName(d) + QLatin1Char('/'), true});
            }
        }
        QDirIterator files(folder, patterns, filters, recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (files.hasNext()) {
            const QString f = files.next();
            items.append({f, entryName(f), false});
        }
    }

    QDir m_base;
};

int deleteEntries(const QString& archive, const QStringList& specs)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    if (!za) {
        message(QStringLiteral("zip error: cannot open ") + archive);
        return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? BadArchive : CannotCreate;
    }
    int removed = 0;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (const QString& spec : specs) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(spec, QRegularExpression::UnanchoredWildcardConversion));
        const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()));
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* raw = zip_get_name(za, zip_uint64_t(i), 0);
            if (!raw)
                continue;
            const QString name = QFile::decodeName(raw);
            if (anchored.match(name).hasMatch() || anchored.match(QFileInfo(name).fileName()).hasMatch()) {
                if (notice(name)) {
                    zip_discard(za);
                    return Cancelled;
                }
                message(QStringLiteral("deleting: ") + name);
                zip_delete(za, zip_uint64_t(i));
                ++removed;
            }
        }
    }
    if (removed == 0) {
        zip_discard(za);
        message(QStringLiteral("zip warning: nothing to delete"));
        return NothingToDo;
    }
    if (zip_close(za) != 0) {
        message(QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
        zip_discard(za);
        return WriteFailed;
    }
    return Ok;
}

} // namespace

void ZpInit(const Callbacks* callbacks)
{
    g_callbacks = callbacks ? *callbacks : Callbacks{};
}

void ZpSetOptions(OptionRecord* options)
{
    g_options = options ? *options : OptionRecord{};
}

int ZpArchive(int count, const char* zipFile, char** list)
{
    const QString archive = QFileInfo(fromBytes(zipFile)).absoluteFilePath();
    QStringList specs;
    for (int i = 0; i < count && list && list[i]; ++i)
        specs << fromBytes(list[i]);
    if (on(DeleteEntries))
        return deleteEntries(archive, specs);

    const bool keepOld = on(Append) || on(UpdateNewer) || on(Freshen);
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | (keepOld ? 0 : ZIP_TRUNCATE), &error);
    if (!za) {
        message(QStringLiteral("zip error: cannot open ") + archive);
        return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? BadArchive : CannotCreate;
    }
    const QString baseText = fromBytes(g_options.text[1]).trimmed();
    const Collector collector(baseText.isEmpty() ? QDir::current() : QDir(fromBytes(g_options.text[1])));
    QByteArray password;
    bool passwordAsked = false;
    int added = 0;
    auto fail = [&](int result, const QString& text) {
        message(text);
        zip_discard(za);
        return result;
    };
    for (const QString& spec : specs) {
        const QList<Item> items = collector.expand(spec);
        if (items.isEmpty())
            message(QStringLiteral("zip warning: name not matched: ") + spec);
        for (const Item& item : items) {
            if (item.path == archive)
                continue;
            const QByteArray entry = item.entry.toUtf8();
            const zip_int64_t existing = zip_name_locate(za, entry.constData(), 0);
            const QFileInfo file(item.path);
            if (on(Freshen) || on(UpdateNewer)) {
                zip_stat_t st;
                zip_stat_init(&st);
                const bool has = existing >= 0 && zip_stat_index(za, zip_uint64_t(existing), 0, &st) == 0;
                if (on(Freshen) && !has)
                    continue;
                if (has && (st.valid & ZIP_STAT_MTIME) && file.lastModified().toSecsSinceEpoch() <= st.mtime)
                    continue;
            }
            if (notice(item.path))
                return fail(Cancelled, QStringLiteral("zip: stopped"));
            message((existing >= 0 ? QStringLiteral("updating: ") : QStringLiteral("  adding: ")) + item.entry);
            zip_int64_t index;
            if (item.folder) {
                index = existing >= 0 ? existing : zip_dir_add(za, entry.constData(), ZIP_FL_ENC_UTF_8);
            } else {
                QFile probe(item.path);
                if (!probe.open(QIODevice::ReadOnly))
                    return fail(FileUnreadable, QStringLiteral("zip error: cannot read ") + item.path);
                zip_source_t* source = fileSource(za, probe);
                if (!source)
                    return fail(FileUnreadable, QStringLiteral("zip error: cannot read ") + item.path);
                index = zip_file_add(za, entry.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(source);
                else
                    // A converted text keeps its file's time, which the update options compare.
                    zip_file_set_mtime(za, zip_uint64_t(index), time_t(file.lastModified().toSecsSinceEpoch()), 0);
            }
            if (index < 0)
                return fail(WriteFailed, QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
            if (on(Encrypt) && !item.folder) {
                if (!passwordAsked) {
                    passwordAsked = true;
                    char buffer[256] = {};
                    const QByteArray name = QFile::encodeName(item.path);
                    if (!g_callbacks.password || g_callbacks.password(buffer, 256, "Enter password: ", name.constData()) != 0)
                        return fail(NoPassword, QStringLiteral("zip error: no password given"));
                    buffer[255] = 0;
                    password = QByteArray(buffer);
                }
                if (password.isEmpty() || zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) != 0)
                    return fail(NoPassword, QStringLiteral("zip error: entries cannot be encrypted"));
            }
            if (on(Verbose))
                message(QStringLiteral("    from: ") + item.path);
            ++added;
        }
    }
    if (added == 0)
        return fail(NothingToDo, QStringLiteral("zip warning: nothing to do"));
    if (zip_close(za) != 0)
        return fail(WriteFailed, QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
    return Ok;
}

} // namespace vb::zip
