#pragma once
// Showing a window modally. Every window the program shows with `.Show vbModal`
// goes through ShowModal, so tests can drive the window by its controls' names
// instead of waiting for a person (see testsupport/modalscript.h).

#include <functional>

class QDialog;

namespace vb {

// Shows the dialog modally and returns its result once it has closed
// (QDialog::Accepted, QDialog::Rejected or the code given to done()). A window that
// unloaded itself while it loaded is not shown: error 364 "Object was unloaded" is raised.
int ShowModal(QDialog& dialog);

// A window that has nothing to show unloads itself while it loads (before its caller shows
// it); it calls this, so that the caller's ShowModal raises error 364.
void UnloadWhileLoading(QDialog& dialog);
bool IsUnloaded(const QDialog& dialog);

// Test seam: while set, ShowModal shows the dialog (without a modal loop) and calls
// the hook with it; the hook drives its controls and closes it. What the hook
// returns is the result. A window still open after the hook is hidden.
using ModalHook = std::function<int(QDialog&)>;
void setModalHook(ModalHook hook);

} // namespace vb
