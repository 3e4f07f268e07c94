#pragma once
// The input box: a prompt, one line of text and OK / Cancel.
// Shown through vb::ShowModal, so tests drive it by its controls' names:
// the window "InputBox" with the label "lblPrompt", the box "txtInput" and the
// buttons "cmdOK" and "cmdCancel".

#include <QString>

namespace qvconv {

// The text typed when OK is pressed; the empty text after Cancel.
QString InputBox(const QString& prompt, const QString& title, const QString& defaultText = QString());

} // namespace qvconv
