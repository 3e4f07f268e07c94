#pragma once
// mZip, the binding of the zip library: carries one archiving run of a cZip, handing the
// library its options and list and turning the library's callbacks into the object's
// events. One run at a time in the whole program: the callbacks raise their events on the
// archiver whose run started last, which is kept until the next run replaces it.

#include <QString>

namespace qv {

class cZip;

// Runs the library on the archiver's options and list and returns its result. A BasePath
// that is not blank becomes the current folder (a missing folder raises 76); more than
// 1022 file patterns raise the subscript error 9.
int ArchiveFiles(cZip& archiver);

// The library's callbacks.
int PrintCallback(const char* text, unsigned long length);
int ServiceCallback(const char* text, unsigned long length);
int PasswordCallback(char* buffer, int size, const char* prompt, const char* name);
void CommentCallback(char* buffer);
void ReplaceSlashes(QString& text);

// The archiver the callbacks raise their events on (the last one run); tests set it to
// drive the callbacks directly, and clear the password-stop flag as a new run does.
void SetCurrentArchiver(cZip* archiver);

} // namespace qv
