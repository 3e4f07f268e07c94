#pragma once
// Telling whether a window is loaded, and unloading one.

#include <QString>

class QWidget;

namespace qv {

// True when a loaded window has exactly that name (its object name).
bool IsFormLoaded(const QString& name);

// Unloads a window: hides it, stops it counting as loaded, and releases it once the
// events under way have finished with it.
void UnloadForm(QWidget& window);

} // namespace qv
