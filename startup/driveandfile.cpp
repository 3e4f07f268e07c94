/*
 * Cuts a text at its first NUL character, if any.
 */
#include "driveandfile.h"

namespace qv {

QString StripNulls(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace qv
