/*
 * Doubles apostrophes, strips list separators, counts carriage returns and checks field names; the
 * helpers work on their arguments alone and do not call each other. CheckForIllegalText and
 * TestMyNewName catch standard exceptions, show them through reportError and return an empty text
 * or false, while CountLineBreaks throws its overflow to the caller.
 */
#include "textutil.h"

#include "platform/msgbox.h"
#include "platform/vberror.h"

#include <QList>
#include <limits>
#include <new>

namespace qv {

namespace {
constexpr long OutOfMemory = 7;
constexpr long Overflow = 6;

// The error box of a helper that traps its failures: "<number> <description> in procedure ...".
void reportError(const std::exception& e, const QString& where)
{
    // An exception that is neither a VbError nor a bad_alloc keeps this number, together with its
    // own what() text.
    long number = vb::err::InvalidProcedureCall;
    QString description = QString::fromLocal8Bit(e.what());
    if (const auto* vbe = dynamic_cast<const vb::VbError*>(&e)) {
        number = vbe->number();
        description = vbe->description();
    } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
        number = OutOfMemory;
        description = QStringLiteral("Out of memory");
    }
    vb::MsgBox(QString::number(number) + QLatin1Char(' ') + description + where, vb::vbOKOnly);
}

bool allowedInFieldName(char32_t c)
{
    // Plain ranges and no Unicode letter test, so that é is refused.
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')
        || c == U'_' || c == U' ';
}
} // namespace

QString DoubleApostrophe(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString CheckForIllegalText(QString& text)
{
    try {
        // Works on a copy, so that text keeps its old value if a step throws.
        QString cleaned = text;
        cleaned.replace(QLatin1Char(';'), QLatin1Char(',')).remove(QLatin1Char('|'));
        text = cleaned;
        return cleaned;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral(" in procedure CheckForIllegalText of Module modDataCode"));
        return QString();
    }
}

void CountLineBreaks(const QString& text, short& count)
{
    // Summed as long, because 32766 + 2 would not fit back into a short; the check comes before
    // count is written.
    const long total = long(count) + long(text.count(QLatin1Char('\r')));
    if (total > std::numeric_limits<short>::max())
        throw vb::VbError(Overflow, QStringLiteral("Overflow"));
    count = short(total);
}

bool TestMyNewName(const QString& name)
{
    try {
        // By whole characters, so that one outside the 16-bit range is named whole.
        const QList<uint> chars = name.toUcs4();
        for (const uint code : chars) {
            const char32_t c = code;
            if (allowedInFieldName(c))
                continue;
            vb::MsgBox(QStringLiteral("Sorry but the ( ") + QString::fromUcs4(&c, 1)
                           + QStringLiteral(" ) is not a permitted character in a field name. "
                                            "Only use alphabetic characters, numbers and spaces"),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Not Allowed"));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral(" in procedure TestMyNewName of Module dbCode"));
        // Reached also when the warning box itself throws, so a name is not accepted after a
        // failure.
        return false;
    }
}

} // namespace qv
