#pragma once
// A window's save and what it sent to a server while the outcome of its commit is not known:
// the server acted on the save but its answer was lost, and the server did not answer again
// in time for the data layer to look for the rows at once. The window keeps what the user
// typed; its next save first looks for what was sent, so that a save the server did is never
// written a second time (under the same key or another).

#include "platform/adodb/connection.h"

#include <functional>

class QObject;

namespace vb {

// The window's kept record of what its last save sent; made at its first use and gone with
// the window.
adodb::SentSave& SentSaveOf(QObject& window);

// Runs a window's save. When an earlier save of the window ended with its outcome unknown,
// what it sent is looked for first on the connection `open` gives: all of it found, the save
// was done, `write` is not run and the result is true (the caller goes on as after a save
// that wrote); none of it found, `write` runs. A commit of `write` whose outcome stays unknown
// hands what it sent to the window's record. The errors of the look and of `write` are raised.
bool SaveOnce(QObject& window, const std::function<adodb::Connection()>& open, const std::function<bool()>& write);

} // namespace vb
