#pragma once
// How option buttons and check boxes behave for the program's handlers.
//
// A control's Click handler runs on every click of the user, also on the option that is
// already chosen. A change made by code runs it only when the state really changes: an
// option that becomes chosen, a check box whose value changes; setting the state the
// control already has runs nothing. Windows connect their handlers with OnClick and set
// the controls from code with SetValue, so both roads reach the handler the same way.

#include <QObject>
#include <functional>

class QAbstractButton;

namespace vb {

// Runs `handler` after each click of the button (the user's, click() or SetValue's),
// when the state has already changed; the connection lives as long as `context`.
QMetaObject::Connection OnClick(QAbstractButton* button, QObject* context, std::function<void()> handler);

// Sets a check box ticked or clear, or chooses an option button (true), as code does:
// when the state really changes, the button's Click handler runs once. Clearing an
// option button by code runs nothing, and an option that is the chosen one of its group
// cannot be cleared this way. Returns whether the state changed.
bool SetValue(QAbstractButton& button, bool checked);

} // namespace vb
