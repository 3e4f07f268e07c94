#pragma once
// Names as people write them: marks above and below the letters, "&", apostrophes, letters
// outside Latin-1. One table for every test that shows, finds, sorts or writes names out.

#include <QStringList>

namespace qvtest {

inline const QStringList& worldNames()
{
    static const QStringList names{
        QStringLiteral(u"Café Ångström & Søn's Ltd"), QStringLiteral(u"L'Œuvre Française SARL"),
        QStringLiteral(u"Łódź Branch"),               QStringLiteral(u"Mr Pádraig Ó Súilleabháin"),
        QStringLiteral(u"Jürgen Weiß"),               QStringLiteral(u"D'Artagnan & Fils"),
    };
    return names;
}

} // namespace qvtest
