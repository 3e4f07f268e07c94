#pragma once
// Telling whether a window is loaded, and unloading one.

#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

// True when a loaded window has exactly that name (its object name).
bool IsFormLoaded(const QString& name);
// True when a loaded window has one of those names.
bool IsAnyFormLoaded(const QStringList& names);

// Held by each window of the kinds that are asked for often (the appointment dialogs): while
// none of a kind is alive, asking whether one is loaded need not walk every widget.
class FormInstance {
public:
    explicit FormInstance(const char* name);
    ~FormInstance();
    FormInstance(const FormInstance&) = delete;
    FormInstance& operator=(const FormInstance&) = delete;

private:
    const char* m_name;
};

// Unloads a window: hides it, stops it counting as loaded, and releases it once the
// events under way have finished with it.
void UnloadForm(QWidget& window);

} // namespace qv
