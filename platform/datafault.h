#pragma once
// The data that cannot be written just now, in plain words: another desktop's long save
// holds the data's lock past the wait (the data file is busy), or the disk holding it is
// full. Neither is damage, a conflict or a lost network: nothing the user typed is lost,
// it stays on screen, and the same save succeeds once the lock is gone or space is freed.
// Every window that reads or saves tells the user through these, and while the data layer
// waits for a lock the user sees a busy pointer and a line saying why.

#include <QString>

namespace vb {

class VbError;

// A busy data file or a full disk (adodb::isBusy, adodb::isDiskFull).
bool IsDataFault(const VbError& e);

struct DataFaultMessage {
    QString title;
    QString text;
};
// The box's title and text for a busy data file or a full disk; empty for anything else.
DataFaultMessage DataFaultMessageOf(const VbError& e);

// Shows the box of a busy data file or a full disk and returns true; shows nothing and
// returns false for any other error.
bool TellDataFault(const VbError& e);

// Installs the display of the data layer's lock waits: from half a second into a wait until
// it ends, a busy pointer and a small window with the line "Another desktop is saving to
// the data file. Quorvia goes on as soon as it is done." over the active window.
void ShowLockWaits();

} // namespace vb
