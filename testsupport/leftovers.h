#pragma once
// The folders a test program makes outside a test's own temporary folder (in the shared
// temporary folder, where another user may reach them, or before its temporary folder is
// known) carry the program's process number in their names: "qv-<kind>-<pid>-XXXXXX"; so do
// those a test makes with QTemporaryDir's default name, "<program>-<pid>-XXXXXX" in the
// temporary folder (numberTheProgramName). A program killed half-way cannot remove them; the
// next test program's start does (sweepLeftovers), once that process is gone, whichever user
// runs it, as far as its rights go.

#include <QString>

namespace qvtest {

// The template of a QTemporaryDir of `kind` in `folder` ("/tmp" for one another user must
// reach): "<folder>/qv-<kind>-<this program's pid>-XXXXXX".
QString leftoverTemplate(const QString& kind, const QString& folder = QStringLiteral("/tmp"));

// Gives the program's name its process number, "<program>-<pid>": QTemporaryDir names a folder
// made without a template after it. Called once the application object exists.
void numberTheProgramName();

// Removes the folders of leftoverTemplate and numberTheProgramName whose program has ended, in "/tmp" and in this
// program's temporary folder; a folder that was made unwritable (a test's) is made writable
// again first. What cannot be removed (another user's) stays.
void sweepLeftovers();

} // namespace qvtest
