#pragma once
// Message boxes with the buttons, icons and answers the program's code speaks in.
// Every box of the program goes through MsgBox, so tests can script the answers
// and read what was shown (see testsupport/msgboxscript.h).

#include <QString>
#include <functional>

namespace vb {

enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbApplicationModal = 0, vbSystemModal = 4096,
    vbMsgBoxHelpButton = 16384,   // adds a Help button that shows the help topic; the box stays open
};

enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The title a box shows when its caller gives none: the program's own title.
QString defaultMsgBoxTitle();

int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString(),
           const QString& helpFile = QString(), int context = 0);

// The answer a box gives when its default button is pressed (Enter).
int defaultAnswer(int buttons);

struct MsgBoxCall {
    QString prompt;
    int buttons = 0;
    QString title;   // as shown, the default title filled in
    QString helpFile;
    int context = 0;
};

// Shows the program's help book in the desktop's browser: `helpFile` (its first page) for
// context 0, the page of a numbered topic otherwise. A help file that is not there, or
// that the desktop cannot open, is reported in a box naming it; the result is then false.
bool ShowHelp(const QString& helpFile, int context);

// Test seam: while set, MsgBox calls this instead of showing a box.
using MsgBoxHook = std::function<int(const MsgBoxCall&)>;
void setMsgBoxHook(MsgBoxHook hook);

// Ends the program at once, as the program's fatal paths do. Tests install a hook
// that throws ProgramEnded instead, so the test can see that the program would end.
struct ProgramEnded {
    int code = 0;
};
[[noreturn]] void EndProgram(int code = 0);
using EndProgramHook = std::function<void(int)>;
void setEndProgramHook(EndProgramHook hook);

} // namespace vb
