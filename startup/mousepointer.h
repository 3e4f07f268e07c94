#pragma once
// The screen's mouse pointer: the default arrow or the hourglass over every window.

namespace qv {

enum class MousePointer { Default, Hourglass };

void SetMousePointer(MousePointer pointer);

} // namespace qv
