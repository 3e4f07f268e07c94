#pragma once
// Text files as the program writes and reads them, lines ended by CR LF: in the Western
// single-byte code page (Windows-1252), where a character the code page cannot hold is
// written as "?", or in the system's encoding (the locale's, UTF-8 on Linux), which holds
// every letter. A file being written goes to a temporary file beside its target and takes the
// target's place only when it is complete, written and flushed to the disk, so a failed write
// or a full disk leaves an earlier file whole and no temporary behind. Failures are raised as the run-time errors the program's handlers know (53, 75, 76, 57).

#include "platform/filereplace.h"
#include "platform/vberror.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

namespace vb {

// Run-time errors of file access.
namespace fileerr {
constexpr long FileNotFound = 53;
constexpr long DeviceIO = 57;
constexpr long DiskFull = 61;
constexpr long PermissionDenied = 70;
constexpr long PathFileAccess = 75;
constexpr long PathNotFound = 76;
}
VbError FileError(long number);

QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

enum class TextEncoding { Western, System };

// A text file written line by line, each line ended by CR LF, in the Western code page or in
// the system's encoding (UTF-8), as the caller chooses.
class AnsiTextFile {
public:
    // Opens a new file for `path` in `encoding`: a missing folder raises 76, a target or
    // folder that may not be written 75. Nothing at `path` changes before commit().
    explicit AnsiTextFile(const QString& path, TextEncoding encoding = TextEncoding::Western);
    // Discards the file unless it was committed.
    ~AnsiTextFile();

    // Writes the text and CR LF. A text the system's encoding cannot hold (a lone half of a
    // surrogate pair) raises 5 and is not written.
    void writeLine(const QString& text);
    // Puts the whole file in the target's place; raises 61 on a full disk, 57 on any other
    // failure, and the target stays as it was.
    void commit();

private:
    void flush();

    qv::FileReplacement m_file;
    TextEncoding m_encoding;
    QStringEncoder m_system;
    QByteArray m_buffer;
};

// The text of a file that another program may have written in UTF-8: bytes that begin with
// the UTF-8 byte-order mark (which is dropped), or that are valid UTF-8 holding characters
// past ASCII, are read as UTF-8; anything else in the Western code page.
QString FromTextFileBytes(const QByteArray& bytes);

// The lines of such a file; a line ends in CR LF or in LF alone, and a last line without
// either still counts. A missing file raises 53, a missing folder 76, an unreadable file 75.
QStringList ReadTextLines(const QString& path);

} // namespace vb
