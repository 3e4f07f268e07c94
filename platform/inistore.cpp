#include "inistore.h"

#include "filereplace.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace qv {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// An advisory lock on "<file>.lock" beside the file, held while it lives: shared while
// the file is read, exclusive while it is read, changed and replaced. Programs that share
// the file (every user of the machine shares the common one) so never lose each other's
// changes nor read it while it is being replaced. The first writer makes the lock file,
// which stays, open to every user; a reader makes none (before any write there is nothing
// to wait for). Where it can be neither made nor opened, the file is used unlocked.
class FileLock {
public:
    FileLock(const QString& file, bool exclusive)
    {
        const QByteArray path = QFile::encodeName(file + QStringLiteral(".lock"));
        if (exclusive) {
            m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                ::fchmod(m_fd, 0666);   // beside a shared file, for every user (the umask aside)
        }
        if (m_fd < 0)
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

// The file's lines as stored, without their "\n" (a "\r" stays with its line).
struct IniLines {
    QByteArrayList lines;
    bool endsWithNewline = true;
    QByteArray eol = "\n";   // the file's own line ending, used for lines we add
};

// The file's lines; an empty list for a missing file; nothing when the file exists
// but cannot be read (so a write never replaces what it could not see).
std::optional<IniLines> readLinesIfReadable(const QString& file)
{
    IniLines out;
    QFile f(file);
    if (!f.exists())
        return out;
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.readAll();
    if (data.isEmpty())
        return out;
    out.endsWithNewline = data.endsWith('\n');
    out.lines = data.split('\n');
    if (out.endsWithNewline)
        out.lines.removeLast();   // split leaves an empty item after the last "\n"
    if (out.lines.size() > 1 || out.endsWithNewline)
        if (out.lines.first().endsWith('\r'))
            out.eol = "\r\n";
    return out;
}

// What identifies one state of a file: a write replaces it or changes its times.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileState& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileState> stateOf(const QString& file)
{
    struct stat st{};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return std::nullopt;
    return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// Whether the file was last changed long enough ago that a change within the same tick of
// the file system's clock, which would leave its times as they were, is out of the question.
bool settled(const FileState& s)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto msecs = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    return msecs(now) - qMax(msecs(s.modified), msecs(s.changed)) > 100;
}

// The lines last read of each file, kept while the file stays as it was: settings are read
// on every load of a view, far more often than any program changes them.
struct ReadCache {
    QMutex mutex;
    QHash<QString, std::pair<FileState, IniLines>> files;
};

ReadCache& readCache()
{
    static ReadCache cache;
    return cache;
}

IniLines readLines(const QString& file)
{
    ReadCache& cache = readCache();
    if (const auto now = stateOf(file)) {
        const QMutexLocker locked(&cache.mutex);
        const auto it = cache.files.constFind(file);
        if (it != cache.files.cend() && it->first == *now)
            return it->second;
    }
    const FileLock lock(file, false);
    const auto read = readLinesIfReadable(file);
    const auto state = stateOf(file);
    const QMutexLocker locked(&cache.mutex);
    if (read && state && settled(*state))
        cache.files.insert(file, {*state, *read});
    else
        cache.files.remove(file);
    return read.value_or(IniLines());
}

void forget(const QString& file)
{
    ReadCache& cache = readCache();
    const QMutexLocker locked(&cache.mutex);
    cache.files.remove(file);
}

// A line decoded for parsing: the byte-order mark of the first line dropped, trimmed.
QString lineText(const IniLines& f, int i)
{
    QByteArray raw = f.lines.at(i);
    if (i == 0 && raw.startsWith(Utf8Bom))
        raw.remove(0, Utf8Bom.size());
    return QString::fromUtf8(raw).trimmed();
}

// The section name when the line is a section header.
std::optional<QString> sectionOf(const QString& line)
{
    if (!line.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    return line.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

struct KeyLine {
    QString name;
    QString value;
};

std::optional<KeyLine> keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return KeyLine{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section stands: its header line and the line after its last line.
struct SectionSpan {
    int header = -1;
    int end = -1;
};

std::optional<SectionSpan> findSection(const IniLines& f, const QString& section)
{
    for (int i = 0; i < f.lines.size(); ++i) {
        const auto name = sectionOf(lineText(f, i));
        if (!name || !sameName(*name, section))
            continue;
        SectionSpan s{i, i + 1};
        while (s.end < f.lines.size() && !sectionOf(lineText(f, s.end)))
            ++s.end;
        return s;
    }
    return std::nullopt;
}

int findKey(const IniLines& f, const SectionSpan& s, const QString& key)
{
    for (int i = s.header + 1; i < s.end; ++i) {
        const auto k = keyOf(lineText(f, i));
        if (k && sameName(k->name, key))
            return i;
    }
    return -1;
}

bool nameFits(const QString& name, const QString& forbidden)
{
    if (name.trimmed().isEmpty() || name.trimmed() != name)
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || forbidden.contains(c))
            return false;
    return true;
}

QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

IniWrite writeLines(const QString& file, const IniLines& f)
{
    QByteArray data;
    for (int i = 0; i < f.lines.size(); ++i) {
        data += f.lines.at(i);
        if (i + 1 < f.lines.size() || f.endsWithNewline)
            data += '\n';
    }
    // Always through a temporary: in a folder where no file may be made the write fails and
    // is told, since a file rewritten in place is half old and half new if the program is
    // ended part-way.
    const int error = replaceFileWhole(file, data);
    if (!error)
        return IniWrite::Written;
    return isDiskFull(error) ? IniWrite::DiskFull : IniWrite::Failed;
}

} // namespace

namespace {

// The line of key in section, if the file has one.
std::optional<int> lineOfKey(const IniLines& f, const QString& section, const QString& key)
{
    const auto s = findSection(f, section);
    if (!s)
        return std::nullopt;
    const int i = findKey(f, *s, key);
    if (i < 0)
        return std::nullopt;
    return i;
}

} // namespace

std::optional<QString> iniGetRaw(const QString& file, const QString& section, const QString& key)
{
    const IniLines f = readLines(file);
    const auto i = lineOfKey(f, section, key);
    if (!i)
        return std::nullopt;
    return keyOf(lineText(f, *i))->value;
}

std::optional<QString> iniGetWhole(const QString& file, const QString& section, const QString& key)
{
    const IniLines f = readLines(file);
    const auto i = lineOfKey(f, section, key);
    if (!i)
        return std::nullopt;
    QByteArray raw = f.lines.at(*i);
    if (raw.endsWith('\r'))
        raw.chop(1);
    // The key's line is never the first with a byte-order mark: a section header comes first.
    const QString line = QString::fromUtf8(raw);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString iniGetString(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue)
{
    QString value = iniGetRaw(file, section, key).value_or(QString());
    if (value.isEmpty())
        value = defaultValue;
    return value;
}

bool iniHasSection(const QString& file, const QString& section)
{
    return findSection(readLines(file), section).has_value();
}

bool iniFileIsReadOnly(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return false;
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (info.permissions() & writeBits) == 0;
}

IniWrite iniWrite(const QString& file, const QString& section, const QString& key, const QString& value)
{
    if (!nameFits(section, QStringLiteral("[]")) || !nameFits(key, QStringLiteral("=")) ||
        key.startsWith(QLatin1Char('[')))
        return IniWrite::Failed;
    const QFileInfo info(file);
    if (!info.absoluteDir().exists() || info.isDir() || iniFileIsReadOnly(file))
        return IniWrite::Failed;

    const FileLock lock(file, true);
    forget(file);
    const auto read = readLinesIfReadable(file);
    if (!read)
        return IniWrite::Failed;
    IniLines f = *read;
    const QByteArray keyLine = (key + QLatin1Char('=') + oneLine(value)).toUtf8();
    const QByteArray cr = f.eol.endsWith("\r\n") ? QByteArray("\r") : QByteArray();

    if (const auto s = findSection(f, section)) {
        const int i = findKey(f, *s, key);
        if (i >= 0) {
            // A key that holds the value already is left as it is: the file is not
            // rewritten (the window's loading sets its check boxes as they were saved).
            if (f.lines[i] == keyLine + cr)
                return IniWrite::Written;
            f.lines[i] = keyLine + cr;
        } else {
            // After the section's last non-blank line, so blank lines before the next
            // section stay where they are.
            int at = s->end;
            while (at > s->header + 1 && lineText(f, at - 1).isEmpty())
                --at;
            f.lines.insert(at, keyLine + cr);
            if (at == f.lines.size() - 1)
                f.endsWithNewline = true;
        }
    } else {
        f.lines << ('[' + section.toUtf8() + ']' + cr) << (keyLine + cr);
        f.endsWithNewline = true;
    }
    return writeLines(file, f);
}

bool iniWriteString(const QString& file, const QString& section, const QString& key,
                    const QString& value)
{
    return iniWrite(file, section, key, value) == IniWrite::Written;
}

} // namespace qv
