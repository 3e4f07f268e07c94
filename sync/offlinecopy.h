#pragma once
// The offline copy "QVData.ofl" and its merge base "Comparison.ofl", both in the common
// data folder: the merge base is taken when disconnected work begins, the offline copy is
// refreshed from the data file whenever the program closes while connected. Both are
// snapshots of a live data file (vb::SnapshotDataFile), never byte copies of an open one.

#include <QDateTime>
#include <QString>

namespace qv {

// Makes sure the merge base exists: when "Comparison.ofl" is missing, the offline copy is
// copied to it. An existing merge base is never replaced. A failed copy raises to the
// caller (the main window's load); a merge base that cannot even be looked for is reported.
void PrepareComparisonFile();

// The close-down work while connected. Asks "Do you wish to close ...?" unless
// blnWindowsClosing; Cancel returns 2 and changes nothing. On the data file the offline copy
// is replaced by a snapshot of it, checked before it takes the old copy's place (a window
// shows the progress when that takes more than a second), and only when that copy is
// complete are "LO" (now) and "LW" ("Online") stored: 1. A server back end stores both and
// copies nothing: 0. A failed copy, or one of a damaged data file, is reported, replaces
// nothing, stores nothing and returns 0, the close going on; a full disk is said to be
// full, with the last offline copy kept.
int SynchToOffline(bool blnWindowsClosing);

// The time of the last connection as "LO" holds it, to the minute; invalid when "LO" is
// missing or not a date and time.
QDateTime LastOnlineSetting();

// At start: removes the temporaries that copies to the offline copy and the merge base left
// when their program was ended part-way, except those of a copy still under way.
void RemoveAbandonedOfflineCopies();
// Stores "LO" as the given moment in the form the settings keep it; a settings file that
// cannot be written is told (StoreSetting) and the command goes on.
void StoreLastOnline(const QDateTime& moment);

} // namespace qv
