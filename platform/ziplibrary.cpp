/*
 * Archives files through libzip, or deletes entries from an archive, as the option slots and
 * callbacks direct. ZpInit and ZpSetOptions fill two file-wide variables that the helpers read
 * during a run, so both belong before ZpArchive. ZpArchive has Collector turn each pattern into
 * items and hands each item to libzip as a source. The data moves at zip_close, which drives
 * ArchiveFile through its read, write and commit commands. A run that stops earlier ends in
 * zip_discard, which drops the pending changes and leaves the file on disk alone.
 */
#include "ziplibrary.h"

#include "filereplace.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::zip {

namespace {

Callbacks g_callbacks;
// The three text pointers in here still belong to the caller; only the record around them is
// copied.
OptionRecord g_options;

// A slot's enum value is its byte offset and each slot takes four bytes, so Encrypt = 20 reads
// slot[5]. Any value but zero counts as on.
bool on(Slot s)
{
    return g_options.slot[s / 4] != 0;
}

void message(const QString& text)
{
    if (on(Quiet) || !g_callbacks.print)
        return;
    // The encoded bytes live only until the callback returns, so a callback that wants the text
    // later has to copy it.
    const QByteArray bytes = QFile::encodeName(text);
    g_callbacks.print(bytes.constData(), static_cast<unsigned long>(bytes.size()));
}

// True when the caller asks the run to stop.
bool notice(const QString& path)
{
    // Without a callback the run goes on, and so it does for any answer other than 1.
    if (!g_callbacks.service)
        return false;
    const QByteArray bytes = QFile::encodeName(path);
    return g_callbacks.service(bytes.constData(), static_cast<unsigned long>(bytes.size())) == 1;
}

QString fromBytes(const char* text)
{
    // A null pointer gives an empty text, so an unset option text needs no test of its own.
    return text ? QFile::decodeName(text) : QString();
}

// A file is taken for text when its first block holds no NUL byte, as zip tools judge it;
// the line ends of a binary file (a database, a picture) are never touched.
bool looksLikeText(QFile& file)
{
    // peek leaves the read position at the start, so the readAll that follows in fileSource still
    // gets the first block. An empty file has no NUL, counts as text and converts to no bytes.
    const QByteArray head = file.peek(64 * 1024);
    return !head.contains('\0');
}

// The line ends of a text converted as the options ask: with LfToCrLf every line ends in
// CR LF (a CR LF already there stays one); with CrLfToLf alone each CR LF becomes LF.
QByteArray convertLineEnds(const QByteArray& text)
{
    QByteArray out;
    // The extra sixteenth is room for added CRs: 1600 bytes reserve 1700. A text with more line
    // ends than that only makes the array grow again.
    out.reserve(text.size() + text.size() / 16);
    const bool toCrLf = on(LfToCrLf);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (toCrLf) {
            // Looking back one character keeps an existing CR LF whole: "a\nb\r\n" becomes
            // "a\r\nb\r\n". A lone CR is copied as it is.
            if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
                out += '\r';
            // Only the CR directly before an LF is dropped: "a\r\r\nb" becomes "a\r\nb". A CR at
            // the very end of the text stays, and the length test keeps the look ahead inside the
            // array.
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
        // The copy comes from malloc because libzip releases it with free (the last argument of
        // zip_source_buffer is 1) and needs it until zip_close, long after data is gone. At least
        // one byte is asked for, since malloc(0) may return null and an empty file would then pass
        // for a failure.
        void* copy = std::malloc(size_t(qMax<qsizetype>(data.size(), 1)));
        if (!copy)
            return nullptr;
        std::memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* source = zip_source_buffer(za, copy, zip_uint64_t(data.size()), 1);
        // libzip owns the copy only once the source exists; until then it has to be freed here.
        if (!source)
            std::free(copy);
        return source;
    }
    // Offset 0 and length -1 take the whole file. libzip opens it by name and reads it when the
    // archive is closed, so the file must still be there then.
    return zip_source_file(za, QFile::encodeName(file.fileName()).constData(), 0, -1);
}

// The archive as libzip reads and writes it. It is read from its file, and written through a
// replacement of the program's own (qv::FileReplacement): libzip's own way would make a
// temporary "<archive>.XXXXXX" that no clean-up could tell from a user's file, nor a live
// one from one a killed run left.
class ArchiveFile {
public:
    // Opens nothing yet: the reading descriptor comes with ZIP_SOURCE_OPEN and the replacement
    // with ZIP_SOURCE_BEGIN_WRITE.
    explicit ArchiveFile(const QString& path) : m_target(path), m_path(QFile::encodeName(path)) { zip_error_init(&m_error); }
    ~ArchiveFile()
    {
        closeRead();
        zip_error_fini(&m_error);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // libzip calls a plain function, so this static one turns the pointer registered in
    // openArchive back into the object.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<ArchiveFile*>(self)->run(data, len, cmd);
    }

private:
    // libzip sees only the -1 and then asks for the reason with ZIP_SOURCE_ERROR, so the error has
    // to be stored before returning.
    zip_int64_t fail(int zipError, int systemError)
    {
        zip_error_set(&m_error, zipError, systemError);
        return -1;
    }
    void closeRead()
    {
        if (m_in >= 0)
            ::close(m_in);
        // The -1 makes a second call harmless; closing the same number twice could close a
        // descriptor opened elsewhere in between.
        m_in = -1;
    }

    // Answers libzip's commands. Reading uses m_in and m_at, writing uses m_out, and the two sides
    // are independent: while a new archive is being written, entries kept from the old one are
    // still read from the old file.
    zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
        case ZIP_SOURCE_ACCEPT_EMPTY:
            return 0;   // an empty file is no archive
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &m_error);
            if (!st)
                return -1;
            struct stat info{};
            // An open archive is measured through its descriptor, so the size belongs to the file
            // being read. ZIP_ER_READ together with ENOENT is how libzip recognises a missing
            // file, which ZIP_CREATE then lets it make; another pair would turn a first backup
            // into an error.
            if ((m_in >= 0 ? ::fstat(m_in, &info) : ::stat(m_path.constData(), &info)) != 0)
                return fail(ZIP_ER_READ, errno);   // ENOENT: there is no archive yet
            zip_stat_init(st);
            st->size = zip_uint64_t(info.st_size);
            st->mtime = info.st_mtime;
            // libzip ignores fields whose bit is not set here.
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            closeRead();
            m_in = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
            if (m_in < 0)
                return fail(ZIP_ER_OPEN, errno);
            m_at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            ssize_t n;
            // Reads at m_at without moving the descriptor's own position, and repeats a read that
            // a signal interrupted. A short count is a valid answer, and 0 means the end of the
            // file.
            do
                n = ::pread(m_in, data, size_t(len), off_t(m_at));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return fail(ZIP_ER_READ, errno);
            m_at += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            closeRead();
            return 0;
        case ZIP_SOURCE_SEEK: {
            struct stat info{};
            if (::fstat(m_in, &info) != 0)
                return fail(ZIP_ER_SEEK, errno);
            // Works out the new position from the start, the current position or the end, and
            // refuses one outside the file with the reason in m_error. In a file of 1000 bytes, 22
            // back from the end gives 978.
            const zip_int64_t at =
                zip_source_seek_compute_offset(zip_uint64_t(m_at), zip_uint64_t(info.st_size), data, len, &m_error);
            if (at < 0)
                return -1;
            m_at = at;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return m_at;
        case ZIP_SOURCE_BEGIN_WRITE:
            m_out = std::make_unique<qv::FileReplacement>(m_target);
            // A replacement that could not be started is dropped at once, so a later write finds
            // no m_out and fails with EBADF.
            if (const int error = m_out->error()) {
                m_out.reset();
                return fail(ZIP_ER_TMPOPEN, error);
            }
            return 0;
        case ZIP_SOURCE_WRITE:
            // fromRawData wraps libzip's buffer without copying it, so the array must not outlive
            // this call.
            if (!m_out || !m_out->write(QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(len))))
                return fail(ZIP_ER_WRITE, m_out ? m_out->error() : EBADF);
            return zip_int64_t(len);
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &m_error);
            if (!args)
                return -1;
            // libzip goes back to complete an entry's header after its data is written, so the
            // replacement has to allow seeking.
            if (!m_out || m_out->seek(args->offset, args->whence) < 0)
                return fail(ZIP_ER_SEEK, m_out ? m_out->error() : EBADF);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const qint64 at = m_out ? m_out->seek(0, SEEK_CUR) : -1;
            return at < 0 ? fail(ZIP_ER_TELL, m_out ? m_out->error() : EBADF) : at;
        }
        case ZIP_SOURCE_COMMIT_WRITE: {
            // The error is taken before the reset, because the replacement that holds it goes
            // whether the commit worked or not.
            const int error = m_out ? m_out->commit() : EBADF;
            m_out.reset();
            return error ? fail(ZIP_ER_WRITE, error) : 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
            m_out.reset();   // the temporary goes, the archive stays as it was
            return 0;
        case ZIP_SOURCE_REMOVE:
            // libzip asks for this when no entry is left in the archive, as after deleting them
            // all. A file already missing counts as removed.
            if (::unlink(m_path.constData()) != 0 && errno != ENOENT)
                return fail(ZIP_ER_REMOVE, errno);
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_FREE:
            // The object must therefore come from new, and nothing may touch a member after this
            // line.
            delete this;
            return 0;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    const QString m_target;
    const QByteArray m_path;
    zip_error_t m_error;
    int m_in = -1;
    zip_int64_t m_at = 0;
    std::unique_ptr<qv::FileReplacement> m_out;
};

// Opens the archive at `path` as zip_open does, written through ArchiveFile; the libzip
// error in `error` when it cannot be.
zip_t* openArchive(const QString& path, int flags, int& error)
{
    // Ownership moves in steps: the ArchiveFile is deleted by hand until a source holds it, the
    // source is freed by hand until an archive holds it, and after that zip_close or zip_discard
    // releases everything. `error` is set only when null is returned.
    zip_error_t failure;
    zip_error_init(&failure);
    auto* file = new ArchiveFile(path);
    zip_source_t* source = zip_source_function_create(ArchiveFile::callback, file, &failure);
    if (!source) {
        delete file;
        error = zip_error_code_zip(&failure);
        zip_error_fini(&failure);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(source, flags, &failure);
    if (!za) {
        zip_source_free(source);   // frees the file too
        error = zip_error_code_zip(&failure);
    }
    zip_error_fini(&failure);
    return za;
}

// The result of an archive that could not be written.
int writeFailure(zip_t* za)
{
    const zip_error_t* e = zip_get_error(za);
    // The system code means an errno only when the error is of the system type, hence the test
    // before it is compared. The error lives inside za, so this must run before zip_discard.
    return zip_error_system_type(e) == ZIP_ET_SYS && qv::isDiskFull(zip_error_code_system(e)) ? DiskFull : WriteFailed;
}

// One thing to archive. A folder's entry name ends in "/", which marks it as a folder in a zip.
struct Item {
    QString path;    // on disk
    QString entry;   // in the archive
    bool folder = false;
};

// Turns file patterns into items, reading relative ones from the base folder and naming the
// entries relative to it.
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
            // Without Recurse a named folder gives at most its own entry and none of its contents.
            if (g_options.slot[Recurse / 4] != 0)
                addMatching(items, info.absoluteFilePath(), {});
        } else if (info.exists()) {
            items.append({info.absoluteFilePath(), entryName(info.absoluteFilePath()), false});
        }
        return items;
    }

    // With base /home/data, /home/data/a/b.txt becomes a/b.txt. /srv/x.txt would be
    // ../../srv/x.txt, so it is stored as srv/x.txt: an entry neither climbs out of the folder it
    // is unpacked in nor starts at the root.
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
            // Sub-folders come before the files and are not held against the patterns, so each
            // gets an entry even when no file in it matches. The starting folder is not among
            // them; expand adds it when it was named itself.
            QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | (filters & QDir::Hidden), QDirIterator::Subdirectories);
            while (dirs.hasNext()) {
                const QString d = dirs.next();
                items.append({d, entryName(d) + QLatin1Char('/'), true});
            }
        }
        // An empty pattern list matches every file.
        QDirIterator files(folder, patterns, filters, recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (files.hasNext()) {
            const QString f = files.next();
            items.append({f, entryName(f), false});
        }
    }

    QDir m_base;
};

// The patterns are matched against entry names in the archive, not files on disk. Opening with no
// flags means a missing archive is an error and not created.
int deleteEntries(const QString& archive, const QStringList& specs)
{
    int error = 0;
    zip_t* za = openArchive(archive, 0, error);
    if (!za) {
        message(QStringLiteral("zip error: cannot open ") + archive);
        return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? BadArchive : CannotCreate;
    }
    int removed = 0;
    // zip_delete only marks an entry until zip_close, so indexes and count hold through the loops.
    // A marked entry has no name any more, so one that fits two patterns is deleted and counted
    // once.
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (const QString& spec : specs) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(spec, QRegularExpression::UnanchoredWildcardConversion));
        const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()));
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* raw = zip_get_name(za, zip_uint64_t(i), 0);
            if (!raw)
                continue;
            const QString name = QFile::decodeName(raw);
            // Either the full entry name or its last part may match, so "*.txt" also removes
            // "a/b.txt".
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
    // A failed zip_close leaves za alive, so its message and result are read first and only then
    // is it discarded.
    if (zip_close(za) != 0) {
        message(QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
        const int result = writeFailure(za);
        zip_discard(za);
        return result;
    }
    return Ok;
}

} // namespace

void ZpInit(const Callbacks* callbacks)
{
    // The struct is copied, so the caller's may go; null clears the callbacks.
    g_callbacks = callbacks ? *callbacks : Callbacks{};
}

void ZpSetOptions(OptionRecord* options)
{
    // The texts are not copied: they must stay valid until ZpArchive has returned. Null puts every
    // option back to off.
    g_options = options ? *options : OptionRecord{};
}

int ZpArchive(int count, const char* zipFile, char** list)
{
    // Made absolute so that it can be compared with the absolute item paths below.
    const QString archive = QFileInfo(fromBytes(zipFile)).absoluteFilePath();
    QStringList specs;
    // Stops at count or at a null entry, whichever comes first; a null list gives no patterns.
    for (int i = 0; i < count && list && list[i]; ++i)
        specs << fromBytes(list[i]);
    if (on(DeleteEntries))
        return deleteEntries(archive, specs);

    const bool keepOld = on(Append) || on(UpdateNewer) || on(Freshen);
    int error = 0;
    // ZIP_TRUNCATE ignores the old entries but does not touch the file, which stays until
    // zip_close commits the new one.
    zip_t* za = openArchive(archive, ZIP_CREATE | (keepOld ? 0 : ZIP_TRUNCATE), error);
    if (!za) {
        message(QStringLiteral("zip error: cannot open ") + archive);
        return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? BadArchive : CannotCreate;
    }
    const QString baseText = fromBytes(g_options.text[1]).trimmed();
    // Trimming serves only the test for blank; the folder is opened by the text as given.
    const Collector collector(baseText.isEmpty() ? QDir::current() : QDir(fromBytes(g_options.text[1])));
    QByteArray password;
    bool passwordAsked = false;
    int added = 0;
    // The arguments are worked out before the call, so a libzip error passed in is read while za
    // still exists.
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
            // An archive kept inside the folder being archived must not take itself in.
            if (item.path == archive)
                continue;
            const QByteArray entry = item.entry.toUtf8();
            // A file named by two patterns finds its own new entry the second time and overwrites
            // it, so the archive gets one entry.
            const zip_int64_t existing = zip_name_locate(za, entry.constData(), 0);
            const QFileInfo file(item.path);
            if (on(Freshen) || on(UpdateNewer)) {
                zip_stat_t st;
                zip_stat_init(&st);
                const bool has = existing >= 0 && zip_stat_index(za, zip_uint64_t(existing), 0, &st) == 0;
                if (on(Freshen) && !has)
                    continue;
                // Equal times count as up to date: with an entry at second 1000, a file at 1000 is
                // skipped and one at 1001 replaces it.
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
                // Opening the file here reports an unreadable one by name now, rather than as a
                // general failure at zip_close.
                QFile probe(item.path);
                if (!probe.open(QIODevice::ReadOnly))
                    return fail(FileUnreadable, QStringLiteral("zip error: cannot read ") + item.path);
                zip_source_t* source = fileSource(za, probe);
                if (!source)
                    return fail(FileUnreadable, QStringLiteral("zip error: cannot read ") + item.path);
                index = zip_file_add(za, entry.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                // After a successful add the archive owns the source; after a failed one it is
                // still ours to free.
                if (index < 0)
                    zip_source_free(source);
                else
                    // A converted text keeps its file's time, which the update options compare.
                    zip_file_set_mtime(za, zip_uint64_t(index), time_t(file.lastModified().toSecsSinceEpoch()), 0);
            }
            if (index < 0)
                return fail(WriteFailed, QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
            if (on(Encrypt) && !item.folder) {
                // The password is asked for once, with the first encrypted file's name, and serves
                // the whole run.
                if (!passwordAsked) {
                    passwordAsked = true;
                    char buffer[256] = {};
                    const QByteArray name = QFile::encodeName(item.path);
                    if (!g_callbacks.password || g_callbacks.password(buffer, 256, "Enter password: ", name.constData()) != 0)
                        return fail(NoPassword, QStringLiteral("zip error: no password given"));
                    // Ends the text even when the callback filled the whole buffer, so at most 255
                    // bytes count.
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
    // Discarding here also keeps an existing archive when the run was meant to replace it but
    // found nothing to put in.
    if (added == 0)
        return fail(NothingToDo, QStringLiteral("zip warning: nothing to do"));
    // The files are read, compressed and written only now, so a full disk or a file gone since its
    // check shows up here.
    if (zip_close(za) != 0)
        return fail(writeFailure(za), QStringLiteral("zip error: ") + QString::fromUtf8(zip_strerror(za)));
    return Ok;
}

} // namespace vb::zip
