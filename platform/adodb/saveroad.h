#pragma once
// The save road, as the data layer keeps it.

#include <QStringList>

namespace adodb {

// Every write of a user's entry to a server runs in a save's noting (vb::SaveOnce), so that a
// commit whose answer was lost is met by the next save of the same entry. The layer knows the
// writes that do not: a transaction on a server that changes rows, begun while no save was
// noting, or a change of rows sent to a server outside a transaction while none is. Each is
// counted, with its first statement kept; while refusal is on (the tests' switch) it is
// refused before it is sent, and nothing of it is written. A write that is no user's entry
// is made inside a WriteOffTheSaveRoad that names it. The data file is not concerned: its
// commit's answer cannot be lost.
struct WritesOffTheSaveRoad {
    long long count = 0;
    QStringList statements;   // the first statement of each, the latest last (a few kept)
};
WritesOffTheSaveRoad writesOffTheSaveRoad();
// Refused (true: the tests' main sets it for the whole run) or counted only (false, as in the
// program); returns what it was.
bool refuseWritesOffTheSaveRoad(bool refuse);

// A write to a server that is no save of a user's entry, for as long as it lives on this
// thread: the design of the tables, the program's own record of its work, a test's write in the place
// for another desktop. `what` names it.
class WriteOffTheSaveRoad {
public:
    explicit WriteOffTheSaveRoad(const char* what);
    ~WriteOffTheSaveRoad();
    WriteOffTheSaveRoad(const WriteOffTheSaveRoad&) = delete;
    WriteOffTheSaveRoad& operator=(const WriteOffTheSaveRoad&) = delete;

private:
    const char* m_previous;
};

} // namespace adodb
