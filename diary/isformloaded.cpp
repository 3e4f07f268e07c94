#include "isformloaded.h"

#include <QApplication>
#include <QWidget>

namespace qv {

namespace {
// Marks a window that has been unloaded but not yet released.
constexpr const char* UnloadedProperty = "qvUnloaded";
} // namespace

bool IsFormLoaded(const QString& name)
{
    return IsAnyFormLoaded({name});
}

bool IsAnyFormLoaded(const QStringList& names)
{
    // One look through the windows, however many names: finding them walks every widget.
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows)
        if (names.contains(w->objectName()) && !w->property(UnloadedProperty).toBool())
            return true;
    return false;
}

void UnloadForm(QWidget& window)
{
    window.setProperty(UnloadedProperty, true);
    window.hide();
    window.deleteLater();
}

} // namespace qv
