#pragma once
// Most of the cost of showing a text in a box is its shaping: the font's rules that join,
// reorder and place the characters of a script. Latin, Greek and Cyrillic letters, digits and
// the common signs are shown right without them (what the rules add there is kerning and
// ligatures), so a box showing only such characters lays its text out without them, at a
// fraction of the cost, which counts where a box is filled again at every step through a list
// of records. A text with any other character (Arabic, Hebrew, an Indic script, a combining
// accent, an emoji) is laid out with the font's rules. A box made to follow its text keeps
// that choice right however the text changes: set by the program, typed or pasted.

#include <QStringView>

class QWidget;

namespace vb {

// True when the text holds a character that is shown right only with the font's shaping.
bool NeedsShaping(QStringView text);

// Has the box choose again whenever its text changes (typed, pasted or set), and chooses now;
// of a drop-down list, its typing line.
void FollowTextShaping(QWidget& box);

} // namespace vb
