#include "textshaping.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QTextEdit>
#include <QVariant>

namespace vb {

bool NeedsShaping(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = u < 0x0300                    // Latin, its extensions, the spacing marks
                           || (u >= 0x0370 && u < 0x0483) // Greek, Cyrillic
                           || (u >= 0x048A && u < 0x0530) // Cyrillic after its combining marks
                           || (u >= 0x1E00 && u < 0x2000) // Latin and Greek precomposed
                           || (u >= 0x2010 && u < 0x2028) // dashes, quotes, bullets, ellipsis
                           || (u >= 0x2030 && u < 0x205F) // per mille, primes, signs
                           || (u >= 0x20A0 && u < 0x20C0) // currency signs
                           || (u >= 0x2100 && u < 0x2150); // letter-like signs (No., TM)
        if (!plain)
            return true;
    }
    return false;
}

namespace {

// Set on a box that had no font of its own when it began to follow its text.
const char* const followsWindowFont = "qvFollowsWindowFont";

// Lays the box out with or without the font's shaping, as its text needs.
void shapeFor(QWidget& box, QStringView text)
{
    QFont font = box.font();
    const auto strategy = font.styleStrategy();
    const bool plain = !NeedsShaping(text);
    if (bool(strategy & QFont::PreferNoShaping) == plain)
        return;
    font.setStyleStrategy(QFont::StyleStrategy(plain ? strategy | QFont::PreferNoShaping
                                                     : strategy & ~QFont::PreferNoShaping));
    // Only the strategy becomes the box's own: the rest still follows its window, unless the
    // box was given a font of its own. Once set here the box counts as having a font, so
    // what it had is kept aside.
    if (box.property(followsWindowFont).toBool())
        font.setResolveMask(QFont::StyleStrategyResolved);
    box.setFont(font);
}

} // namespace

void FollowTextShaping(QWidget& box)
{
    // Once for each box, however often it is bound again.
    static const char* const following = "qvFollowsTextShaping";
    if (box.property(following).toBool())
        return;
    if (auto* combo = qobject_cast<QComboBox*>(&box)) {
        // The typing line alone: the list's items keep the shaping each needs.
        if (combo->lineEdit())
            FollowTextShaping(*combo->lineEdit());
        return;
    }
    box.setProperty(followsWindowFont, !box.testAttribute(Qt::WA_SetFont));
    if (auto* line = qobject_cast<QLineEdit*>(&box)) {
        QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString& text) { shapeFor(*line, text); });
        shapeFor(*line, line->text());
    } else if (auto* memo = qobject_cast<QTextEdit*>(&box)) {
        QObject::connect(memo, &QTextEdit::textChanged, memo, [memo] { shapeFor(*memo, memo->toPlainText()); });
        shapeFor(*memo, memo->toPlainText());
    } else {
        return;
    }
    box.setProperty(following, true);
}

} // namespace vb
