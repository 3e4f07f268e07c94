#pragma once
// The zip archiver the backup writes its archives with, on libzip. It is driven the way a
// zip library with a C interface is: an option record, four callbacks (messages, password,
// archive comment, one notice per file) and one call that archives a list of
// file patterns. Texts cross the interface as NUL-terminated single-byte texts (the file
// system's encoding).
//
// An archive is written beside its target under a temporary of the program's own (named and
// locked as every file replacement's, qv::FileReplacement) and takes the target's place only
// when it is complete: a run that fails or is cancelled leaves an existing archive as it
// was, and no temporary.

#include <QtGlobal>

namespace vb::zip {

// The option slots, by their byte offset in the option record.
enum Slot : int {
    BaseFolderText = 4,        // text slot: relative file patterns are read from this folder
    Encrypt = 20,              // encrypt the entries (AES-256; the password callback gives the password)
    SystemAndHidden = 24,      // take hidden files too
    VolumeLabel = 28,          // not kept: a Linux drive has no DOS volume label to store
    NoDirectoryEntries = 36,   // add no entries for the folders themselves
    Verbose = 48,              // one more message per entry
    Quiet = 52,                // no messages
    CrLfToLf = 56,             // text files: each CR LF is stored as LF
    LfToCrLf = 60,             // text files: every line end is stored as CR LF (wins over CrLfToLf)
    NoFolderNames = 64,        // entries take the file's bare name
    Append = 68,               // add to the existing archive instead of replacing it
    DeleteEntries = 80,        // remove the listed entries from the archive
    UpdateNewer = 84,          // add only files newer than their entry, or without one
    Freshen = 88,              // replace only entries older than their file; add none
    Recurse = 116,             // 2: file patterns reach into sub-folders
};
constexpr int OptionSlots = 32;

// The option record: the three text slots (offsets 0, 4 and 8) as texts, null when never
// set, and every slot as a 32-bit value by offset / 4.
struct OptionRecord {
    const char* text[3] = {nullptr, nullptr, nullptr};
    qint32 slot[OptionSlots] = {};
};

struct Callbacks {
    // A message of the run; the result is not read.
    int (*print)(const char* text, unsigned long length) = nullptr;
    // The password for the encrypted entries: written into buffer (size bytes) with 0
    // returned, or 1 returned when there is none (the run then stops).
    int (*password)(char* buffer, int size, const char* prompt, const char* name) = nullptr;
    // The archive comment (a buffer of 4097 bytes); never asked by these options.
    void (*comment)(char* buffer) = nullptr;
    // The file about to be archived; 1 asks the run to stop.
    int (*service)(const char* name, unsigned long length) = nullptr;
};

// The result of a run.
enum Result : int {
    Ok = 0,
    BadArchive = 3,        // the existing archive cannot be read
    NothingToDo = 12,      // no file pattern named a file
    WriteFailed = 14,      // the archive could not be written
    CannotCreate = 15,     // the archive could not be made or opened
    Cancelled = 16,        // the per-file notice asked to stop
    NoPassword = 17,       // encryption without a password
    FileUnreadable = 18,   // a named file could not be read
    DiskFull = 50,         // the archive could not be written: its disk is full
};

void ZpInit(const Callbacks* callbacks);
void ZpSetOptions(OptionRecord* options);
// Archives (or with DeleteEntries removes) the count file patterns of list into zipFile.
int ZpArchive(int count, const char* zipFile, char** list);

} // namespace vb::zip
