#pragma once
// The colour scheme of the program's windows.

class QWidget;

namespace qv {

// Recolours a window and its controls from the current colour scheme.
// STANDS IN until the colour schemes are built: it leaves the window's own colours.
void ApplySchemeToForm(QWidget& form);

} // namespace qv
