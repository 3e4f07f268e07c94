#pragma once
// A window's save and what it sent to a server while the outcome of its commit is not known:
// the server acted on the save but its answer was lost, and the server did not answer again
// in time for the data layer to look for the rows at once. The window keeps what the user
// typed; its next save meets what the earlier one stored in the save's own transaction: the
// rows it stored, still as it wrote them, are brought in place to what the window holds now,
// under the keys the earlier save gave, and a row another desktop changed since is named to
// the user and nothing is written (adodb::SentSave).
//
// SaveOnce is the one road: every save of a window, a page, the diary in place, a deletion
// and an import runs through it, and nothing else can note a save.

#include "platform/adodb/connection.h"

#include <functional>

class QObject;

namespace vb {

// The window's kept record of what its last save sent; made at its first use and gone with
// the window.
adodb::SentSave& SentSaveOf(QObject& window);
// The record of what the last save or deletion of one stored item sent (`item` names it: its
// table and key), for roads that act on an item rather than from a window of their own; kept
// for the run.
adodb::SentSave& SentSaveOf(const QString& item);
// The item's record let go, once nothing it sent is unknown.
void DropSentSave(const QString& item);
// Every item's record let go, whatever it holds: the tests' main does so as each test ends,
// so that no test meets what an earlier one's saves left unknown.
void DropEveryItemsSentSave();

// Runs a window's save, `write`, noting it in the window's record (or in `sent`): a commit
// of it whose outcome stays unknown is kept there, and its next run meets what that commit
// stored first. Returns what `write` returns; its errors are raised.
bool SaveOnce(QObject& window, const std::function<bool()>& write);
bool SaveOnce(adodb::SentSave& sent, const std::function<bool()>& write);

} // namespace vb
