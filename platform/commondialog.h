#pragma once
// The common dialog of the program's windows: file open, file save and colour choice,
// set up and read back through the properties the program's code uses. Every dialog
// goes through one hook, so tests answer them from a script (testsupport/dialogscript.h).

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vb {

// Flags of the file dialogs.
enum FileDialogFlags : long {
    cdlOFNReadOnly = 0x1,            // no effect here: there is no read-only box
    cdlOFNOverwritePrompt = 0x2,     // save: ask before replacing an existing file
    cdlOFNHideReadOnly = 0x4,        // no effect here: there is no read-only box
    cdlOFNNoChangeDir = 0x8,         // no effect here: the dialog never changes the working folder
    cdlOFNPathMustExist = 0x800,     // always so here
    cdlOFNFileMustExist = 0x1000,    // open: only an existing file may be chosen
};

// Flags of the colour dialog.
enum ColorDialogFlags : long {
    cdlCCRGBInit = 0x1,              // start on the colour in Color (else on black)
    cdlCCFullOpen = 0x2,             // no effect here: the dialog is always fully open
};

// The error raised by Cancel when CancelError is set.
constexpr long cdlCancel = 32755;

// Colours as the program keeps them: red + green * 256 + blue * 65536.
long toRgbLong(const QColor& c);
QColor fromRgbLong(long rgb);

// "Text (*.txt)|*.txt|All|*.*" as the name filters of a Qt file dialog, one per pair,
// each "description (patterns)"; "*.*" becomes "*" so that it takes every file.
QStringList qtNameFilters(const QString& vbFilter);

enum class CommonDialogKind { Open, Save, Color };

// What a dialog was asked to show.
struct CommonDialogRequest {
    CommonDialogKind kind = CommonDialogKind::Open;
    QString title;
    QString filter;          // in the "description|pattern|..." form
    int filterIndex = 1;
    QString fileName;
    QString initDir;
    QString defaultExt;
    long flags = 0;
    long color = 0;
};

// What the person answered.
struct CommonDialogAnswer {
    bool cancelled = true;
    QString path;            // file dialogs: the chosen full path
    int filterIndex = 0;     // file dialogs: the filter in use (1 = first); 0 leaves it
    long color = 0;          // colour dialog: the chosen colour
};

class CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr) : m_owner(owner) {}

    QString DialogTitle;
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    QString InitDir;
    QString DefaultExt;
    long Flags = 0;
    bool CancelError = false;
    long Color = 0;

    // Each shows its dialog and waits. On OK the chosen file (with DefaultExt added when
    // it has no extension) goes to FileName and the filter in use to FilterIndex, or
    // the colour to Color. On Cancel every property stays as it was, and with
    // CancelError set a VbError cdlCancel "Cancel was selected." is raised. A file chosen to
    // save in that is one of the program's own (qv::RefuseOwnFile) is refused with its box,
    // and with cdlOFNOverwritePrompt an existing file is replaced only on Yes to "replace
    // it?" (asked after that check); after either the dialog shows again.
    void ShowOpen();
    void ShowSave();
    void ShowColor();

private:
    CommonDialogRequest request(CommonDialogKind kind) const;
    void showFile(CommonDialogKind kind);
    // False after Cancel; raises the cancel error when CancelError is set.
    bool chosen(const CommonDialogAnswer& a) const;

    QWidget* m_owner;
};

// Test seam: while set, every common dialog calls this instead of showing itself.
using CommonDialogHook = std::function<CommonDialogAnswer(const CommonDialogRequest&)>;
void setCommonDialogHook(CommonDialogHook hook);

} // namespace vb
