/*
 * Empties Qt's stack of override cursors before pushing one, so repeated hourglass calls need a
 * single reset.
 */
#include "mousepointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace qv {

void SetMousePointer(MousePointer pointer)
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (pointer == MousePointer::Hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

} // namespace qv
