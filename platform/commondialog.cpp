/*
 * Shows the open, save and colour dialogs for an object whose fields carry the settings in and the
 * choice out. Each Show method copies the fields into a request, takes an answer from the
 * installed hook or else from a Qt dialog, and writes it back only when something was chosen. A
 * cancel leaves the fields as they were, and raises an error if CancelError is set. A save may go
 * round the dialog several times before its name is accepted.
 */
#include "commondialog.h"

#include "accessible.h"
#include "modal.h"
#include "msgbox.h"
#include "ownfiles.h"
#include "vberror.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace vb {

namespace {
CommonDialogHook& hook()
{
    // Made on first use, so a hook can be set even while other static objects are still being
    // constructed.
    static CommonDialogHook h;
    return h;
}

CommonDialogAnswer cancelled()
{
    return CommonDialogAnswer{};
}

// The 1-based index of the filter in use; the dialog names it with or without its patterns.
int filterIndexOf(const QStringList& filters, const QString& selected)
{
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& f = filters[i];
        // The last " (" starts the patterns, so "Text (old) (*.txt)" is also known as "Text
        // (old)". Of two filters with the same description, the first is taken.
        if (f == selected || f.left(f.lastIndexOf(QStringLiteral(" ("))) == selected)
            return int(i) + 1;
    }
    // No match gives 0, which showFile takes as leave the index alone.
    return 0;
}

CommonDialogAnswer showFileDialog(const CommonDialogRequest& r, QWidget* owner)
{
    const bool save = r.kind == CommonDialogKind::Save;
    QFileDialog dlg(owner, r.title, r.initDir);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(!save && (r.flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    // Replacing a file is confirmed by CommonDialog itself, once the name is known not to be
    // one of the program's own files.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The descriptions are shown as the caller wrote them.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // An index out of range goes to the nearest filter: of three, 0 selects the first and 9
        // the third.
        dlg.selectNameFilter(filters.value(qBound(1, r.filterIndex, int(filters.size())) - 1));
    }
    dlg.setDefaultSuffix(r.defaultExt);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    // The folder and file-type lists are named by the labels beside them.
    for (const auto& [label, list] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}})
        if (auto* l = dlg.findChild<QLabel*>(QLatin1String(label)))
            if (auto* box = dlg.findChild<QComboBox*>(QLatin1String(list)))
                nameByLabel(l, box);

    if (ShowModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return cancelled();
    CommonDialogAnswer a;
    a.cancelled = false;
    a.path = dlg.selectedFiles().constFirst();
    a.filterIndex = filterIndexOf(filters, dlg.selectedNameFilter());
    return a;
}

CommonDialogAnswer showColorDialog(const CommonDialogRequest& r, QWidget* owner)
{
    QColorDialog dlg((r.flags & cdlCCRGBInit) ? fromRgbLong(r.color) : QColor(Qt::black), owner);
    if (!r.title.isEmpty())
        dlg.setWindowTitle(r.title);
    if (ShowModal(dlg) != QDialog::Accepted)
        return cancelled();
    CommonDialogAnswer a;
    a.cancelled = false;
    a.color = toRgbLong(dlg.selectedColor());
    return a;
}

CommonDialogAnswer show(const CommonDialogRequest& r, QWidget* owner)
{
    // A hook takes the place of both dialogs, and its answer goes through the same checks as
    // theirs.
    if (hook())
        return hook()(r);
    return r.kind == CommonDialogKind::Color ? showColorDialog(r, owner) : showFileDialog(r, owner);
}

QString withDefaultExt(const QString& path, const QString& ext)
{
    // Covers answers from a hook too, which never pass through the dialog's own default suffix.
    // With "txt", "report" becomes "report.txt" and "report.doc" stays.
    if (ext.isEmpty() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + ext;
}
} // namespace

long toRgbLong(const QColor& c)
{
    // Red is the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 255 + 128 *
    // 256 = 33023.
    return long(c.red()) + long(c.green()) * 256 + long(c.blue()) * 65536;
}

QColor fromRgbLong(long rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QStringList qtNameFilters(const QString& vbFilter)
{
    QStringList result;
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    // Parts go in pairs of description and patterns; a last part without a partner is dropped, so
    // an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // Qt matches "*.*" only against names with a dot. "Text|*.txt;*.log|All|*.*" becomes
            // "Text (*.txt *.log)" and "All (*)".
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

void setCommonDialogHook(CommonDialogHook h)
{
    hook() = std::move(h);
}

CommonDialogRequest CommonDialog::request(CommonDialogKind kind) const
{
    CommonDialogRequest r;
    r.kind = kind;
    r.title = DialogTitle;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.fileName = FileName;
    r.initDir = InitDir;
    r.defaultExt = DefaultExt;
    r.flags = Flags;
    r.color = Color;
    return r;
}

bool CommonDialog::chosen(const CommonDialogAnswer& a) const
{
    if (a.cancelled && CancelError)
        throw VbError(cdlCancel, QStringLiteral("Cancel was selected."), QStringLiteral("CommonDialog"));
    return !a.cancelled;
}

void CommonDialog::showFile(CommonDialogKind kind)
{
    CommonDialogRequest r = request(kind);
    for (;;) {
        const CommonDialogAnswer a = show(r, m_owner);
        if (!chosen(a))
            return;
        // The extension is added first, so the checks below test the very name that will be
        // stored.
        const QString path = withDefaultExt(a.path, DefaultExt);
        if (kind == CommonDialogKind::Save) {
            // A file to be written: one of the program's own is refused before anything is
            // asked of it, and a file there is replaced only when the person says so. Either
            // way the dialog comes again, on the name given, for another.
            const QFileInfo chosenFile(path);
            // Only the request changes between rounds, so a cancel after a refused name still
            // leaves the object's fields untouched.
            r.initDir = chosenFile.absolutePath();
            r.fileName = chosenFile.fileName();
            if (a.filterIndex > 0)
                r.filterIndex = a.filterIndex;
            if (qv::RefuseOwnFile(path, DialogTitle))
                continue;
            // Without the prompt flag an existing file is accepted unasked.
            if ((Flags & cdlOFNOverwritePrompt) && chosenFile.exists()
                && MsgBox(QDir::toNativeSeparators(path) + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                          vbYesNo | vbExclamation | vbDefaultButton2, DialogTitle)
                       != vbYes)
                continue;
        }
        FileName = path;
        if (a.filterIndex > 0)
            FilterIndex = a.filterIndex;
        return;
    }
}

void CommonDialog::ShowOpen()
{
    showFile(CommonDialogKind::Open);
}

void CommonDialog::ShowSave()
{
    showFile(CommonDialogKind::Save);
}

void CommonDialog::ShowColor()
{
    const CommonDialogAnswer a = show(request(CommonDialogKind::Color), m_owner);
    if (!chosen(a))
        return;
    Color = a.color;
}

} // namespace vb
