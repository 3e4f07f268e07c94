#pragma once
// Windows designed for a narrower font than the desktop's. The designs place their
// controls in twips measured for the old 8-point dialog font; the desktop's font is
// wider, so a caption that fitted its design room would be cut. FitToText keeps the
// design's proportions and gives every text the room it needs: one factor, the least
// that lets every text show whole, scales the window and every control placed by its
// design (a control arranged by a layout gets its room from the layout).

#include <QSize>

class QLabel;
class QString;
class QWidget;

namespace vb {

// The room a control's text needs in its own font: its width (and, for a label that
// wraps, the height at its present width). An empty size for a control without a text.
QSize TextRoom(const QWidget& control);

// Scales the window's design by the least factor (in steps of 5 %, at most double) with
// which every label, button, option, check box and frame caption placed by the design
// shows whole and every container placed by it holds what its layout needs; a fixed-size
// window keeps a fixed size, grown by the same factor. A window arranged by a layout is
// grown to what the layout needs. Returns the factor (1 when everything fits as designed).
// Running it again on a fitted window changes nothing.
double FitToText(QWidget& window);

// A label's text replaced while its window is shown (a busy line in place of what the window
// explains): the label keeps the room it has, so a window sized by its layout keeps the size
// it was shown at instead of shrinking around the shorter text; a longer text still gets the
// room it needs. The text is painted at once: it stands for work that holds the program's
// thread, which paints nothing until that work ends.
void SetShownText(QLabel& label, const QString& text);

} // namespace vb
