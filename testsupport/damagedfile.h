#pragma once
// Data files damaged as a disk fault leaves them, for the tests of the roads that must
// refuse them.

#include <QByteArray>
#include <QString>

namespace qvtest {

// Zeroes every page of one table of a data file (the pages SQLite's dbstat names for it,
// as `dd if=/dev/zero ... conv=notrunc` would), its indexes left whole. Idle connections of
// the data layer are closed first. Returns the number of pages zeroed.
int zeroPagesOfTable(const QString& file, const QString& table);

// The SHA-256 of a file's bytes, to show that nothing was written into it.
QByteArray fileChecksum(const QString& file);

} // namespace qvtest
