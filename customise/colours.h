#pragma once
// Colours as the program keeps them, and the colour settings of its controls.
//
// A colour is a 32-bit value laid out &H00BBGGRR (red in the low byte); a value with the
// top bit set, &H80000000 plus n, names the desktop's system colour n and is looked up in
// the application's palette each time it is put onto a control.
//
// A control takes a colour through a named setting ("BackColor", "HeaderBackColor"...), as
// the program sets them by name. The value is kept on the control under that name (a Qt
// property, readable with property()) and drawn through the palette role, frame or tab
// style that plays that part in a Qt control.

#include <QColor>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace qv {

using VbColour = qint32;

// A fixed colour from its red, green and blue (0 to 255).
constexpr VbColour Rgb(int red, int green, int blue)
{
    return VbColour(red | (green << 8) | (blue << 16));
}

// The desktop's system colours that the colour schemes use, by their Windows indexes.
enum SystemColourIndex { COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_BTNFACE = 15, COLOR_GRAYTEXT = 17,
                         COLOR_BTNTEXT = 18 };
constexpr VbColour SystemColour(int index)
{
    return VbColour(0x80000000u + quint32(index));
}

// The colour to draw: a fixed colour as it stands, a system colour from the palette now.
QColor DrawnColour(VbColour colour);

// Sets a named colour setting of a control; false when the control has no such setting
// (it keeps its colours). Every control has "BackColor" and "ForeColor"; lists also
// "HeaderBackColor", "HeaderForeColor", "AltColorOdd", "AltColorEven", "SubTextColor",
// "TitleBackColor", "TitleForeColor", "SelectedForeColor", "SelectedBackColor" and
// "BorderColor"; tab controls "BackTabColor", "FrontTabColor", "FrontTabForeColor" and
// "TabStripColor"; the month calendar "SelectedBackColor", "SelectedForeColor",
// "DayHeaderBackColor" and "DayHeaderForeColor". A control that declares a property of
// the setting's name (a control of the program's own) takes the value there.
bool SetColour(QWidget* control, const char* setting, VbColour colour);

// A list's "BorderType": 0 the sunken border, 1 a single line in its "BorderColor".
bool SetBorderType(QWidget* control, int borderType);

// The colour a control was last given under that setting, or nothing.
std::optional<VbColour> ColourSetting(const QWidget* control, const char* setting);

} // namespace qv
