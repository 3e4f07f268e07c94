#pragma once
// The wait for a lock another session holds on the data: another desktop saving a large
// change holds the data file's lock, or rows and tables on a server. A statement waits for
// it as long as the layer's lock wait, then is refused as "currently locked" (isBusy), with
// nothing changed: the same statement can be run again once the lock is gone.

#include <chrono>

struct sqlite3;

namespace adodb {

// The lock wait. Set once by the program; tests shorten it.
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// What a wait for a lock tells the windows above the data layer: called on the waiting
// thread several times a second once a wait has gone on for half a second (on a server,
// between the server's own waits of a second), until it ends. There is no call at its end:
// the observer notices that the calls stop.
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    virtual void waitingForLock(std::chrono::milliseconds waited) = 0;
};
// The process's observer; none at first, nullptr removes it.
void setLockWaitObserver(LockWaitObserver* observer);

// Makes a connection opened through the SQLite API itself (the copy of a data file) wait
// for another desktop's lock on the file as the layer's own connections do: as long as the
// lock wait, told to the observer, then refused as busy.
void useLockWait(sqlite3* connection);

} // namespace adodb
