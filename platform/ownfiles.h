#pragma once
// The files the program keeps for itself (the data file, its offline copy, the comparison
// file, the blank data file, the settings files and their lock files, the program folder's
// files) are never written over by a command that writes a file the user names (an export,
// a workbook, a PDF file, a backup, a new data file): a name that points at one of them, or
// at its SQLite journal ("-journal", "-wal", "-shm") or its upgrade's marker ("-upgrade"), is
// refused with a box that says why, before the file is written or any "replace it?"
// question is asked.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

// One of the program's own files and what it is, in words for the user ("the data file of
// Quorvia, which every desktop works on"), and why it is never replaced when that is not
// that what it holds would be lost ("Quorvia needs it as it was installed, ...").
struct OwnFile {
    QString path;
    QString what;
    QString why = {};
};

// The program's own files at this moment; set once at the start of the program (the
// start-up knows them). While none is set, no name is refused.
using OwnFilesList = std::function<QList<OwnFile>()>;
void setOwnFiles(OwnFilesList list);

// The files the build put in the program folder `folder`, as the list it writes beside them
// names them (the list itself among them); in a folder without that list, every file in it.
QStringList InstalledFiles(const QString& folder);

// What `path` names of the program's own files: "the ..." for the file itself, "part of
// the ..." for its journal; empty when it is none of them. `why`, when given, is set to the
// reason it is never replaced (one sentence). Files are compared as the system
// finds them, so a link, a "./" or ".." spelling, or another case on a disk that ignores
// case names the same file.
QString OwnFileNamed(const QString& path, QString* why = nullptr);

// When `path` names one of the program's own files: shows one box, titled `title`, that
// names the file and says why it may not be written over, and returns true.
bool RefuseOwnFile(const QString& path, const QString& title);

} // namespace qv
