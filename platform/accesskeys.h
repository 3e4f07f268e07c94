#pragma once
// Access keys in captions. In the caption of a menu item, a button, a tab, a frame or a
// label that names a box, "&" marks the letter after it as the access key and "&&" stands
// for one "&".

#include <QString>

namespace vb {

// A caption as the user reads it: access-key marks dropped, "&&" read as "&".
QString plainCaption(const QString& caption);

// The caption that shows a text as it was typed ("Smith & Son"): every "&" doubled, so
// that none marks an access key. Every caption built from stored data goes through it.
QString literalCaption(const QString& text);

} // namespace vb
