#pragma once
// Accessibility for the painted calendars: each day is a child cell with its date as name,
// its text as value and its place on the screen; the widget answers through DayCells.

#include <QAccessibleWidget>
#include <QRect>
#include <QString>

namespace vb {

class DayCells {
public:
    virtual ~DayCells() = default;
    virtual int cellCount() const = 0;
    virtual QRect cellRect(int cell) const = 0;     // widget coordinates
    virtual QString cellName(int cell) const = 0;   // the date
    virtual QString cellText(int cell) const = 0;
    virtual bool cellSelected(int cell) const = 0;
    // The title shown above the days, which names the calendar when it has no name of its own.
    virtual QString cellsTitle() const { return QString(); }
};

// Installs the accessible factory for a widget class that is also DayCells.
void InstallDayCellsAccessible(const char* className);

} // namespace vb
