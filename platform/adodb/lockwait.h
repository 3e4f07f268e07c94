#pragma once
// The waits of the data layer. First the wait for a lock another session holds on the data:
// another desktop saving a large change holds the data file's lock, or rows and tables on a
// server. A statement waits for it as long as the layer's lock wait, then is refused as
// "currently locked" (isBusy), with nothing changed: the same statement can be run again
// once the lock is gone.

#include <chrono>

struct sqlite3;

namespace adodb {

// The lock wait. Set once by the program; tests shorten it.
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// While one lives on this thread, a lock another session holds is not waited for: the
// statement is refused as busy at once, with nothing told to the observer (on a server,
// after the server's own wait of a second). For work that is no action of the user (a
// check run by a timer), which must never hold the user's windows waiting.
class NoLockWaitHere {
public:
    NoLockWaitHere();
    ~NoLockWaitHere();
    NoLockWaitHere(const NoLockWaitHere&) = delete;
    NoLockWaitHere& operator=(const NoLockWaitHere&) = delete;
};

// What a wait for a lock tells the windows above the data layer: called on the waiting
// thread several times a second once a wait has gone on for half a second (on a server,
// between the server's own waits of a second), until it ends. There is no call at its end:
// the observer notices that the calls stop.
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    virtual void waitingForLock(std::chrono::milliseconds waited) = 0;
    // The same wait on a server, where another desktop's session holds the rows rather than
    // a file's lock; told as any other wait unless the observer says it in its own words.
    virtual void waitingForServerLock(std::chrono::milliseconds waited) { waitingForLock(waited); }
};
// The process's observer; none at first, nullptr removes it.
void setLockWaitObserver(LockWaitObserver* observer);
LockWaitObserver* lockWaitObserver();

// Makes a connection opened through the SQLite API itself (the copy of a data file) wait
// for another desktop's lock on the file as the layer's own connections do: as long as the
// lock wait, told to the observer, then refused as busy.
void useLockWait(sqlite3* connection);

// The wait for a server that does not answer: a server this run has reached (restarted, or a
// network away a moment) is tried again and again for as long as the server wait before the
// statement that met it is given up. A server that answers meanwhile is gone on with as if
// nothing had happened. Set once by the program; tests shorten it.
void setServerWait(std::chrono::milliseconds wait);
std::chrono::milliseconds serverWait();

// How long a server's answer to a statement is waited for before the server is taken for
// not answering (a server frozen, a link that went silent): a read or a write that gets no
// answer meanwhile ends the session, and the statement goes on as after any lost session,
// its time counted in the server wait. A new session to a server this run has reached is
// given as long to answer. Set once by the program (5 s); tests shorten it.
void setServerAnswerTime(std::chrono::milliseconds time);
std::chrono::milliseconds serverAnswerTime();

// Only a wait the user was told of counts. A whole wait with no answer is a passing failure
// ("Server Not Answering"); the program says so through this call, and only after that is
// the next whole wait with no answer, in a later action, raised as ServerStillAway. Within
// one action (the handling of one event, up to the program's return to its events), a wait
// that ended with no answer is not begun again: the rest of the action is refused at once.
// A server that answers again is reconnected to, and the count starts again.
void noteServerAwayTold();

// What a wait for a server tells the windows: called on the waiting thread several times a
// second from the first try that found the server away until the wait ends (a further try
// always follows a call). As for a lock, the observer notices that the calls stop.
class ServerWaitObserver {
public:
    virtual ~ServerWaitObserver() = default;
    virtual void waitingForServer(std::chrono::milliseconds waited) = 0;
};
// The process's observer; none at first, nullptr removes it.
void setServerWaitObserver(ServerWaitObserver* observer);
ServerWaitObserver* serverWaitObserver();

} // namespace adodb
