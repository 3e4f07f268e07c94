/*
 * Converts between captions and plain text; plainCaption undoes literalCaption, but dropped marks
 * cannot be restored.
 */
#include "platform/accesskeys.h"

namespace vb {

QString plainCaption(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // Consuming both of a pair keeps the second from counting as a mark: "&&&File" gives
            // "&File"; a lone final "&" is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                plain += caption[++i];
            continue;
        }
        plain += caption[i];
    }
    return plain;
}

QString literalCaption(const QString& text)
{
    QString caption = text;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption;
}

} // namespace vb
