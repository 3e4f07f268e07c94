#pragma once
// The data that cannot be read or written just now, in plain words, and the one road each
// such failure takes on every window. Every window that reads or saves asks TellDataFault
// first, and while the data layer waits for a lock the user sees a busy pointer and a line
// saying why.

#include <QString>

#include <functional>

namespace vb {

class VbError;

// The failures of the data itself, as against a window's own business (a conflict, a
// duplicate, a value refused). Each has one road, the same on every window, chosen here and
// nowhere else:
//   Busy         another desktop's long save kept the lock past the wait  "Data File Busy"
//   DiskFull     the disk holding the data is full                        "Disk Full"
//   ReadFailed   the system failed a read of a sound data file a moment   "Data File Not Read"
//   WriteFailed  the system failed a write of the data file a moment, its
//                folder still there; the save was undone                  "Data File Not Written"
//   NotDataFile  the file at the data file's path is no Quorvia data file "Not a Data File"
//   UnfinishedSave a save another desktop left unfinished is in the way, and
//                this desktop may not write to undo it                    "Unfinished Save"
//   Rebuilt      another version of the program rebuilt the file's order  "Data File Rebuilt"
//   NotRebuilt   the rebuild for this version could not be made           "Data File Not Ready"
//   ServerAway   the server did not answer through a whole wait           "Server Not Answering"
//                (told once, and away through a later action's wait too: the program
//                ends only where nothing typed would be lost, else tells it again and
//                lets the user choose to end it)
//   ConnectionLost the server dropped the session during a save and answers
//                again: nothing of the save was written, or (a change sent
//                alone, a commit) it is not known whether it was          "Connection Lost"
//   SavedChanged a save done again found what its earlier save (never confirmed by
//                the server) may have stored changed or taken by another desktop
//                since: what is stored is named, nothing is written             "Saved Entry Changed"
//   NetworkLost  the data file's disk or folder is gone, or (see ServerAway) a
//                server stays away where nothing typed would be lost      "Checking Diary Reminders"
// The others write nothing more and end nothing: the window keeps what the user typed and its
// record set, and the same command can be given again. A lost network ends the program once
// the box is answered. A damaged data file is not among them: the data layer's handler has
// already said so once, and ended the program.
enum class DataFault {
    None,
    Busy,
    DiskFull,
    ReadFailed,
    WriteFailed,
    NotDataFile,
    UnfinishedSave,
    Rebuilt,
    NotRebuilt,
    ServerAway,
    ConnectionLost,
    SavedChanged,
    NetworkLost
};
DataFault DataFaultOf(const VbError& e);

// True for any of the faults above.
bool IsDataFault(const VbError& e);

struct DataFaultMessage {
    QString title;
    QString text;
};
// The box's title and text for a fault; empty for anything else.
DataFaultMessage DataFaultMessageOf(const VbError& e);

// Why a lock kept something from being done, in the words of the back end that refused it:
// "The data file is busy: another desktop is still saving a large change to it", or on a
// server "The server '...' is busy: another desktop holds the entries this needs while it
// saves a change to them", followed by `end` (a full stop, or the rest of the sentence:
// ", and Quorvia can start only when it is done."). The one choice of these words: every
// box that tells a busy refusal (the fault's box, "Saved, Not Shown", the start-up's Retry,
// a mail shot's recording) builds its text on it.
QString BusyWords(const VbError& e, const QString& end = QStringLiteral("."));

// A settings file that could not be written: the box's title and words, naming the file and
// why (its disk is full, or the file or its folder cannot be written). The file keeps the
// settings it held, and the program goes on without the new value stored.
DataFaultMessage SettingsNotWrittenMessage(const QString& path, bool diskFull);

// Shows the box of a fault and returns true (after a lost network the program ends and this
// does not return); shows nothing and returns false for any other error, which the window
// reports in its own words. One failure, one box: a fault the data control's Refresh raised
// after telling it (DataControl::WasReported) returns true with no second box.
bool TellDataFault(const VbError& e);

// While the start-up runs (a StartUpFaults guard lives), a busy data file, a full disk and a
// save another desktop left unfinished, met by the start-up's own work (the log-on, the main
// window's loading, the first lists), are the start-up's to tell, in its own box (Retry or
// Cancel for a busy file): TellDataFault shows no box of a window's own for them but keeps
// the first, and RaiseStartUpFault raises it where the start-up goes on, after each of its
// steps and each step of the main window's loading, so that the start-up meets it once
// however many lists met it. A dialog the start-up shows meanwhile (its own event loop) tells
// its faults as every window does.
class StartUpFaults {
public:
    StartUpFaults();
    ~StartUpFaults();
    StartUpFaults(const StartUpFaults&) = delete;
    StartUpFaults& operator=(const StartUpFaults&) = delete;

private:
    int m_previousLevel;
};
// True for such a fault while the start-up's own work runs.
bool IsStartUpFault(const VbError& e);
// Raises the fault kept (and forgets it); nothing when none was met.
void RaiseStartUpFault();
// Forgets the fault kept: the start-up has met a fault and tells it.
void ForgetStartUpFault();

// Whether something typed is on screen and not yet stored: asked before a server that stays
// away ends the program. Every open dialog counts, and the check the program sets (the main
// window's record page and the diary's waiting changes); a check that fails counts as held.
void SetTypedWorkCheck(std::function<bool()> check);
bool TypedWorkHeld();

// A fault met after a save was written, while the window showed the data again (the day
// read anew after an appointment's save): the change is stored, only the view could not be
// refreshed. The box says so, in words that keep the user from entering the change again;
// a lost network still takes its own road. Empty, and false, for any other error.
DataFaultMessage ViewNotRefreshedMessageOf(const VbError& e);
bool TellViewNotRefreshed(const VbError& e);

// Installs the display of the data layer's waits: from half a second into a wait for a lock
// until it ends, a busy pointer and a small window with the line "Another desktop is saving
// to the data file. Quorvia goes on as soon as it is done." over the active window (for rows
// another desktop holds on a server, "Another desktop holds the entries this needs on the
// server. Quorvia goes on as soon as it lets them go."); while a server that does not answer
// is tried again, the same with the line "The server is not answering. Quorvia goes on as
// soon as it answers again."
void ShowLockWaits();

// The wait's line and busy pointer go at once: every box calls this as it shows (vb::MsgBox).
// The wait the line told of has ended (a refusal or an answer is being told), or, for a box
// shown by an event handled while the wait went on, cannot go on until the box is answered;
// either way the line is never drawn over a box. A wait that goes on after the box shows the
// line again.
void EndWaitLine();

} // namespace vb
