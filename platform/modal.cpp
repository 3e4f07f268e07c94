#include "modal.h"

#include "accessible.h"
#include "textfit.h"
#include "vberror.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace vb {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}
} // namespace

void setModalHook(ModalHook h)
{
    hook() = std::move(h);
}

namespace {
const char* const UnloadedProperty = "qvUnloadedWhileLoading";
}

void UnloadWhileLoading(QDialog& dialog)
{
    dialog.setProperty(UnloadedProperty, true);
    dialog.hide();
}

bool IsUnloaded(const QDialog& dialog)
{
    return dialog.property(UnloadedProperty).toBool();
}

int ShowModal(QDialog& dialog)
{
    if (IsUnloaded(dialog))
        throw VbError(err::ObjectUnloaded, QStringLiteral("Object was unloaded"));
    // Every text of the window shows whole in the desktop's font.
    FitToText(dialog);
    installAccessibleControls();
    if (!hook())
        return dialog.exec();

    // As exec() would: a modal window, shown, its pending events (show, layout) handled.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QCoreApplication::processEvents();
    // Copy the hook: a driver may open a further modal window or replace the hook.
    const ModalHook h = hook();
    QPointer<QDialog> guard(&dialog);
    const int result = h(dialog);
    // A window that deletes itself on close may be gone by now.
    if (guard && guard->isVisible())
        guard->hide();
    return result;
}

} // namespace vb
