#pragma once
// Names as people write them, in several languages, for the tests that find, sort and write
// out names whole: each company with its town, listed in the order a person files them
// (letters without regard to case or accents: "Å" with the A's, "Ł" with the L's, "Ü" with
// the U's).

#include <QString>
#include <QStringList>
#include <vector>

namespace qvtest {

struct WorldName {
    QString company;
    QString town;
    QString department;
    QString firstName;
    QString lastName;
};

inline const std::vector<WorldName>& worldNames()
{
    static const std::vector<WorldName> names{
        {"Adler GmbH", "Aachen", "Einkauf", "Anna", "Adler"},
        {"Ångström Instruments AB", "Uppsala", "Försäljning", "Åsa", "Ångström"},
        {"Baker & Daughters", "Bath", "Sales", "Ben", "Baker"},
        {"Café Ångström & Søn's Ltd", "Århus", "Kontor", "Søren", "Østergaard"},
        {"Jürgen Weiß", "München", "Geschäftsführung", "Jürgen", "Weiß"},
        {"L'Œuvre Française SARL", "Besançon", "Comptabilité", "Hélène", "Lefèvre"},
        {"Łódź Branch", "Łódź", "Łódź Branch", "Łukasz", "Żółkiewski"},
        {"Mr Pádraig Ó Súilleabháin", "Dún Laoghaire", "Oifig", "Pádraig", "Ó Súilleabháin"},
        {"Zürcher Kantonalbank", "Zürich", "Kredite", "Zoë", "Zürcher"},
    };
    return names;
}

// Company names in the order both back ends file them: letters that are two letters to a reader
// ("Æ" as "AE", "Œ" as "OE", "ß" as "ss") among those two, letters with a stroke ("Ł", "Ø")
// and with marks among their base letters.
inline const QStringList& filedNames()
{
    static const QStringList names{
        QStringLiteral(u"Abel"),       QStringLiteral(u"Adler"),    QStringLiteral(u"Æble ApS"),
        QStringLiteral(u"Ångström AB"), QStringLiteral(u"Århus"),   QStringLiteral(u"Ärzte eG"),
        QStringLiteral(u"Bauer"),      QStringLiteral(u"Besançon"), QStringLiteral(u"Łódź"),
        QStringLiteral(u"Lyon"),       QStringLiteral(u"Mainz"),    QStringLiteral(u"Odense"),
        QStringLiteral(u"Œuvre"),      QStringLiteral(u"Ohio"),     QStringLiteral(u"Ørsted"),
        QStringLiteral(u"Oslo"),       QStringLiteral(u"Pécs"),     QStringLiteral(u"Weiß"),
        QStringLiteral(u"Weissach"),   QStringLiteral(u"Weisz"),    QStringLiteral(u"Zürcher AG"),
    };
    return names;
}

// The names as a list shows them: marks above and below the letters, "&", apostrophes, letters
// outside Latin-1.
inline const QStringList& worldNameTexts()
{
    static const QStringList names{
        QStringLiteral(u"Café Ångström & Søn's Ltd"), QStringLiteral(u"L'Œuvre Française SARL"),
        QStringLiteral(u"Łódź Branch"),               QStringLiteral(u"Mr Pádraig Ó Súilleabháin"),
        QStringLiteral(u"Jürgen Weiß"),               QStringLiteral(u"D'Artagnan & Fils"),
    };
    return names;
}

} // namespace qvtest
