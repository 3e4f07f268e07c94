#include "isformloaded.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {
// Marks a window that has been unloaded but not yet released.
constexpr const char* UnloadedProperty = "qvUnloaded";

// The windows that hold a FormInstance, and how many of each are alive.
const QStringList CountedForms = {QStringLiteral("frmSingleAppt"), QStringLiteral("frmAllDay"),
                                  QStringLiteral("frmRepeatAppt"), QStringLiteral("frmMeeting")};

QHash<QString, int>& liveForms()
{
    static QHash<QString, int> live;
    return live;
}

} // namespace

FormInstance::FormInstance(const char* name) : m_name(name)
{
    ++liveForms()[QLatin1String(name)];
}

FormInstance::~FormInstance()
{
    --liveForms()[QLatin1String(m_name)];
}

bool IsFormLoaded(const QString& name)
{
    return IsAnyFormLoaded({name});
}

bool IsAnyFormLoaded(const QStringList& names)
{
    // None alive of kinds that are counted: none loaded.
    const bool noneAlive = std::all_of(names.cbegin(), names.cend(), [](const QString& name) {
        return CountedForms.contains(name) && liveForms().value(name) == 0;
    });
    if (noneAlive)
        return false;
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
