/*
 * Turns text into single-byte Windows-1252 and back, writes text files line by line through a
 * replacement file, and reads whole files as lines. Written lines gather in a buffer that flush()
 * hands to the replacement file; commit() must come last, since it flushes the rest and puts the
 * file in place. Reading loads all bytes, picks UTF-8 or the code page for the whole file, then
 * splits. Failures on both sides are thrown as numbered errors built by FileError.
 */
#include "ansitext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vb {

namespace {

// The code page's characters at 0x80 to 0x9F; 0 where it has none.
constexpr char16_t High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Below 0x80 and from 0xA0 to 0xFF the byte equals the character's number; the rest is looked up
// in High. For example U+201D stands at index 20 and becomes 0x94.
char toByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (High[i] != 0 && High[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

// A number without a case here still gives an error carrying that number, with a general text.
VbError FileError(long number)
{
    switch (number) {
    case fileerr::FileNotFound: return VbError(number, QStringLiteral("File not found"));
    case fileerr::DeviceIO: return VbError(number, QStringLiteral("Device I/O error"));
    case fileerr::DiskFull: return VbError(number, QStringLiteral("Disk full"));
    case fileerr::PermissionDenied: return VbError(number, QStringLiteral("Permission denied"));
    case fileerr::PathFileAccess: return VbError(number, QStringLiteral("Path/File access error"));
    case fileerr::PathNotFound: return VbError(number, QStringLiteral("Path not found"));
    default: return VbError(number, QStringLiteral("File error"));
    }
}

// Goes by whole code points, so a character stored as a surrogate pair becomes one "?" and not
// two.
QByteArray ToAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4())
        out.append(toByte(c));
    return out;
}

QString FromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the
        // comparison and the index.
        const auto u = static_cast<unsigned char>(b);
        // A byte whose entry is 0 keeps its own number, so 0x81 becomes U+0081 and each byte
        // yields one character.
        out.append(u >= 0x80 && u < 0xA0 && High[u - 0x80] != 0 ? QChar(High[u - 0x80]) : QChar(u));
    }
    return out;
}

AnsiTextFile::AnsiTextFile(const QString& path, TextEncoding encoding)
    : m_file(path), m_encoding(encoding), m_system(QStringConverter::System, QStringConverter::Flag::Stateless)
{
    // The path is checked before the replacement file's own error, so that a missing folder is
    // reported as 76 and not as a general access error.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw FileError(fileerr::PathNotFound);
    if (info.isDir() || (info.exists() && !info.isWritable()))
        throw FileError(fileerr::PathFileAccess);
    if (m_file.error())
        throw FileError(qv::isDiskFull(m_file.error()) ? fileerr::DiskFull : fileerr::PathFileAccess);
}

AnsiTextFile::~AnsiTextFile() = default;

void AnsiTextFile::writeLine(const QString& text)
{
    if (m_encoding == TextEncoding::Western) {
        m_buffer += ToAnsi(text);
    } else {
        // Encoded apart from the buffer, so a text that fails leaves no partial bytes there. The
        // encoder is stateless: half a surrogate pair at the end of a text is an error at once and
        // is not carried into the next line.
        const QByteArray bytes = m_system.encode(text);
        if (m_system.hasError()) {
            // Clears the error so that the next line can be written after the caller handles this
            // one.
            m_system.resetState();
            throw VbError(5, QStringLiteral("Invalid procedure call or argument"));
        }
        m_buffer += bytes;
    }
    m_buffer += "\r\n";
    // Past 65536 bytes the buffer is passed on, which bounds memory for long files; the target is
    // still untouched.
    if (m_buffer.size() > (1 << 16))
        flush();
}

namespace {

VbError writeError(int error)
{
    return FileError(qv::isDiskFull(error) ? fileerr::DiskFull : fileerr::DeviceIO);
}

} // namespace

void AnsiTextFile::flush()
{
    if (!m_file.write(m_buffer))
        throw writeError(m_file.error());
    // Reached only after a successful write; on a throw the buffer keeps its bytes.
    m_buffer.clear();
}

void AnsiTextFile::commit()
{
    flush();
    if (const int error = m_file.commit())
        throw writeError(error);
}

namespace {

QByteArray readWhole(const QString& path)
{
    // The folder is tested first, as a file in a missing folder does not exist either and would be
    // reported as 53 instead of 76.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw FileError(fileerr::PathNotFound);
    if (!info.exists())
        throw FileError(fileerr::FileNotFound);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw FileError(fileerr::PathFileAccess);
    return file.readAll();
}

// A line ends in CR LF or in LF alone; a last line without either still counts.
template <typename Text, typename Decode>
QStringList splitLines(const Text& all, Decode decode)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        qsizetype stop = end;
        // The CR is dropped only before a real LF; one at the very end of the text stays part of
        // the last line. In "a\r\nb" the first pass has end 2 and stop 1, giving "a", and the next
        // starts at 3.
        if (stop > start && all[stop - 1] == '\r' && end < all.size())
            --stop;
        lines.append(decode(all.mid(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

} // namespace

QString FromTextFileBytes(const QByteArray& bytes)
{
    static const QByteArray Mark("\xEF\xBB\xBF");
    if (bytes.startsWith(Mark))
        return QString::fromUtf8(bytes.mid(Mark.size()));
    // Pure ASCII reads the same either way, so decoding as UTF-8 is tried only when a high byte
    // occurs.
    bool ascii = true;
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        // One invalid sequence sends the whole file to the code page: a lone E9 is no valid UTF-8
        // and reads as "é", while C3 A9 passes as UTF-8 and gives the same letter.
        if (!utf8.hasError())
            return text;
    }
    return FromAnsi(bytes);
}

QStringList ReadTextLines(const QString& path)
{
    return splitLines(FromTextFileBytes(readWhole(path)), [](const QString& s) { return s; });
}

} // namespace vb
