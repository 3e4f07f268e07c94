#pragma once
// The one way the program copies a live data file (the backup, the offline copy, the
// merge base): SQLite's backup API reads a consistent picture of the file, every committed
// row and nothing of a transaction still under way on another connection, into a
// temporary file beside the target, which takes the target's place only when it is whole.

#include <QString>

namespace vb {

// Copies the data file `source` to `target`. A missing source raises 53, a missing target
// folder 76, a target folder that may not be written 70, a source that is no database or cannot be read the data layer's description.
void SnapshotDataFile(const QString& source, const QString& target);

} // namespace vb
