// The data file's text comparison and LIKE, against ICU itself and against SQLite's own rules:
// the quick ASCII comparison agrees with ICU, LIKE patterns match as SQLite's do (escape,
// wildcards) by letters without case or accents, and the ranges beside a LIKE and under a
// quick-find letter hold every text they must.

#include "platform/adodb/textcollation.h"
#include "platform/dialect.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <QString>
#include <random>
#include <string>
#include <vector>

namespace {

// ICU's root collation at its first strength, opened here: what the comparison must agree with.
int icuOrder(const std::string& a, const std::string& b)
{
    static UCollator* c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* made = ucol_open("", &status);
        ucol_setStrength(made, UCOL_PRIMARY);
        return made;
    }();
    UErrorCode status = U_ZERO_ERROR;
    return int(ucol_strcollUTF8(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status));
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

std::string utf8(UChar32 c)
{
    char buf[4];
    int32_t n = 0;
    UBool failed = false;
    U8_APPEND(buf, n, 4, c, failed);
    return std::string(buf, size_t(n));
}

// Random texts: mostly ASCII (letters of both cases, digits, signs, blanks, control
// characters), with accented and other letters, combining marks, letters of other scripts
// and beyond the BMP mixed in.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : m_rng(seed) {}

    UChar32 character()
    {
        static const UChar32 others[] = {
            0xE9, 0xC5, 0xE5, 0xDF, 0xC6, 0xE6, 0x141, 0x142, 0x152, 0xD8, 0xF8, 0xDC, 0xE7, 0xFE, 0xD1, 0x131,
            0x301, 0x308, 0x327, 0x30A, 0x338, 0x3B1, 0x416, 0x5D0, 0x4E2D, 0xFF21, 0x1F600, 0x20000, 0xAD, 0x200B,
            0xFFFD, 0x2019, 0xA0, 0xFFFF,
        };
        const unsigned roll = m_rng() % 100;
        if (roll < 55)
            return "abcdeostzABCDEOSTZ"[m_rng() % 18];
        if (roll < 80)
            return UChar32(m_rng() % 128);
        return others[m_rng() % (sizeof others / sizeof others[0])];
    }

    std::string text(int maxLength)
    {
        std::string s;
        const int n = int(m_rng() % unsigned(maxLength + 1));
        for (int i = 0; i < n; ++i)
            s += utf8(character());
        return s;
    }

    // A text like `a`: a character changed, one added or taken away, its case changed, or
    // cut short, so that the two share a start.
    std::string variant(const std::string& a)
    {
        std::string b = a;
        switch (m_rng() % 6) {
        case 0:
            if (!b.empty())
                b[m_rng() % b.size()] = char(m_rng() % 128);
            break;
        case 1:
            b.insert(m_rng() % (b.size() + 1), utf8(character()));
            break;
        case 2:
            if (!b.empty())
                b.erase(m_rng() % b.size(), 1);
            break;
        case 3:
            for (char& c : b)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 32);
            break;
        case 4:
            b = b.substr(0, m_rng() % (b.size() + 1));
            break;
        default:
            b += utf8(character());
        }
        return b;
    }

    std::mt19937& rng() { return m_rng; }

private:
    std::mt19937 m_rng;
};

TEST(TextCollation, AgreesWithIcuOnMillionsOfPairs)
{
    TextMaker make(20261215);
    int checked = 0;
    for (int i = 0; i < 6000000; ++i) {
        const std::string a = make.text(12);
        const std::string b = i % 4 == 0 ? make.text(12) : make.variant(a);
        const int expected = sign(icuOrder(a, b));
        const int got = sign(adodb::compareText(a, b));
        if (got != expected) {
            ADD_FAILURE() << "\"" << a << "\" / \"" << b << "\": " << got << " where ICU gives " << expected;
            if (++checked > 10)
                return;
        }
    }
}

TEST(TextCollation, EveryPairOfAsciiCharactersAgreesWithIcu)
{
    // Each pair alone and between shared letters, and with a combining mark after it.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y)
            for (const char* after : {"", "b", "\xCC\x81", "\x01"}) {
                const std::string a = "Ab" + std::string(1, char(x)) + after;
                const std::string b = "aB" + std::string(1, char(y));
                ASSERT_EQ(sign(adodb::compareText(a, b)), sign(icuOrder(a, b))) << x << " " << y << " " << after;
                ASSERT_EQ(sign(adodb::compareText(std::string(1, char(x)), std::string(1, char(y)))),
                          sign(icuOrder(std::string(1, char(x)), std::string(1, char(y)))));
            }
}

class SqlLike : public ::testing::Test {
protected:
    sqlite3* db = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(adodb::registerTextCollationOn(db), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db); }

    // The first column of the first row as text ("NULL" for a null).
    std::string value(const std::string& sql, const std::vector<std::string>& params = {})
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
        std::string out = "no row";
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* v = sqlite3_column_text(st, 0);
            out = v ? reinterpret_cast<const char*>(v) : "NULL";
        }
        sqlite3_finalize(st);
        return out;
    }
    // What EXPLAIN QUERY PLAN says of a statement's reads.
    std::string planOf(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr), SQLITE_OK);
        std::string out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        sqlite3_finalize(st);
        return out;
    }
    std::vector<std::string> column(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
};

TEST_F(SqlLike, PatternsMatchAsSqliteDoesByLettersWithoutCaseOrAccent)
{
    const struct {
        const char* text;
        const char* pattern;
        const char* escape;   // nullptr: no ESCAPE clause
        const char* result;
    } cases[] = {
        // A pattern that ends in its escape character matches nothing, as SQLite's own LIKE.
        {"abc", "abc%", "%", "0"},
        {"abc", "abc/", "/", "0"},
        {"abc%", "abc%%", "%", "1"},
        {"a_c", "a/_c", "/", "1"},
        {"abc", "a/_c", "/", "0"},
        {"a%", "a/%", "/", "1"},
        {"ab", "a/%", "/", "0"},
        {"Harbour Lights", "%HARBOUR%", nullptr, "1"},
        {"Hårbour", "harb%", nullptr, "1"},
        {"Besançon", "%BESANCON%", nullptr, "1"},
        {"Łódź", "l%", nullptr, "1"},
        {"Ørsted", "o%", nullptr, "1"},
        {"Weiß", "weis%", nullptr, "0"},   // "ß" is one letter, not "s"
        {"", "%", nullptr, "1"},
        {"", "_", nullptr, "0"},
        {"aXbXc", "%b%c", nullptr, "1"},
        {"abcab", "%ab", nullptr, "1"},
        {"abcabd", "%ab_", nullptr, "1"},
        {"abc", "%%%", nullptr, "1"},
        {"Zoë", "zo_", nullptr, "1"},
        {"Zoë", "zo__", nullptr, "0"},
    };
    for (const auto& k : cases) {
        const std::string sql = k.escape ? "SELECT ? LIKE ? ESCAPE ?" : "SELECT ? LIKE ?";
        std::vector<std::string> params{k.text, k.pattern};
        if (k.escape)
            params.emplace_back(k.escape);
        EXPECT_EQ(value(sql, params), k.result) << k.text << " LIKE " << k.pattern;
    }
    EXPECT_EQ(value("SELECT NULL LIKE 'a'"), "NULL");
    EXPECT_EQ(value("SELECT like('ab', 'abc', 'ab')"), "no row");   // an escape of two characters is refused
}

TEST_F(SqlLike, OneStatementMatchesEveryRowAndEveryNewPattern)
{
    sqlite3_exec(db, "CREATE TABLE t (x TEXT COLLATE QVTEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "INSERT INTO t VALUES ('Harbour'), ('HARBOUR LIGHTS'), ('The Harbour'), ('Abel'), ('Ångström'), "
                 "('Cafe'), (NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE x LIKE ?", -1, &st, nullptr), SQLITE_OK);
    const struct {
        const char* pattern;
        int count;
    } cases[] = {{"harb%", 2}, {"%harbour%", 3}, {"a%", 2}, {"%", 6}, {"_afe", 1}, {"%harbour%", 3}};
    for (const auto& k : cases) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, k.pattern, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), k.count) << k.pattern;
    }
    sqlite3_finalize(st);
    // A pattern that changes from row to row.
    EXPECT_EQ(value("SELECT count(*) FROM t WHERE 'Harbour Lights' LIKE x || '%'"), "2");
}

// The letters and marks of every script, by script: the characters names are made of.
const std::vector<std::vector<UChar32>>& scriptCharacters()
{
    static const std::vector<std::vector<UChar32>> scripts = [] {
        std::vector<std::vector<UChar32>> byScript(USCRIPT_CODE_LIMIT);
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            if (!(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)))
                continue;
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript(c, &status);
            if (U_SUCCESS(status) && script >= 0 && script < USCRIPT_CODE_LIMIT)
                byScript[size_t(script)].push_back(c);
        }
        std::vector<std::vector<UChar32>> out;
        for (auto& chars : byScript)
            if (!chars.empty())
                out.push_back(std::move(chars));
        return out;
    }();
    return scripts;
}

// A text's literal start as a LIKE pattern's range: [from, below), or nothing where LIKE
// must stand alone.
std::pair<std::string, std::string> rangeOf(const std::string& prefix)
{
    const adodb::Dialect::TextRange r = adodb::Dialect::likePrefixRange(QString::fromStdString(prefix) + "%");
    return {r.from.toStdString(), r.below.toStdString()};
}

// Every text that starts with the prefix, as LIKE matches it, lies in the prefix's range
// where it has one; the failures, at most a few, as text.
std::string outsideRange(const std::string& text, const std::string& prefix)
{
    // (U+FFFF, a noncharacter, is the range's own end: no name holds it. A pattern is text.)
    if (QString::fromStdString(prefix).toStdString() != prefix || text.find("\xEF\xBF\xBF") != std::string::npos || !adodb::matchesLike(text, prefix + "%"))
        return {};
    const auto [from, below] = rangeOf(prefix);
    if (from.empty() || (adodb::compareText(text, from) >= 0 && adodb::compareText(text, below) < 0))
        return {};
    return "\"" + text + "\" / \"" + prefix + "\"";
}

TEST(TextCollation, APrefixRangeHoldsEveryTextOfEveryScriptThatStartsWithIt)
{
    // Each letter or mark of each script, followed by each of its script (at most a few
    // hundred of each, spread over the script) or by a combining accent.
    std::vector<UChar32> accents;
    for (UChar32 c = 0x300; c < 0x370; ++c)
        accents.push_back(c);
    std::vector<std::string> failures;
    for (const std::vector<UChar32>& script : scriptCharacters()) {
        std::vector<UChar32> sample;
        const size_t step = script.size() / 200 + 1;
        for (size_t i = 0; i < script.size(); i += step)
            sample.push_back(script[i]);
        std::vector<UChar32> after = sample;
        after.insert(after.end(), accents.begin(), accents.end());
        for (const UChar32 x : sample) {
            const std::string p = utf8(x);
            if (rangeOf(p).first.empty())
                continue;
            for (const UChar32 y : after)
                if (std::string f = outsideRange(p + utf8(y) + "a", p); !f.empty() && failures.size() < 20)
                    failures.push_back(f);
        }
    }
    // Texts of one script with marks and ASCII mixed in, cut at random places.
    TextMaker make(42);
    const auto& scripts = scriptCharacters();
    for (int i = 0; i < 100000 && failures.size() < 20; ++i) {
        const std::vector<UChar32>& script = scripts[make.rng()() % scripts.size()];
        std::vector<UChar32> chars;
        for (int n = int(make.rng()() % 7) + 1; n > 0; --n) {
            const unsigned roll = make.rng()() % 100;
            chars.push_back(roll < 70   ? script[make.rng()() % script.size()]
                            : roll < 85 ? accents[make.rng()() % accents.size()]
                                        : make.character());
        }
        std::string t, p;
        const size_t cut = make.rng()() % (chars.size() + 1);
        for (size_t k = 0; k < chars.size(); ++k) {
            t += utf8(chars[k]);
            if (k < cut && chars[k] != '%' && chars[k] != '_')
                p += utf8(chars[k]);
        }
        if (!p.empty())
            if (std::string f = outsideRange(t, p); !f.empty())
                failures.push_back(f);
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);

    // Where the collation files a text by what follows its start, LIKE stands alone: a Thai
    // or Lao prevowel, "и" that a combining breve makes "й".
    for (const char* start : {"เ", "เก", "ເ", "и", "ا"})
        EXPECT_TRUE(rangeOf(start).first.empty()) << start;
    // Ordinary names keep their range, and so does a letter that only a sign after it
    // would join ("l·"), and a Thai consonant or a Cyrillic name where no breve can follow.
    for (const char* start : {"Harb", "Ångström & Søn's", "Łódź", "Ó Súilleabháin", "Carl", "กร", "Иванов", "احمد",
                              "Αθήνα", "東京", "서울"})
        EXPECT_FALSE(rangeOf(start).first.empty()) << start;
}

TEST_F(SqlLike, APrefixRangeHoldsEveryTextTheLikeMatchesAndTheIndexServesIt)
{
    // Every text that starts with the prefix, as LIKE matches it, lies in the range.
    TextMaker make(42);
    for (int i = 0; i < 300000; ++i) {
        const std::string t = make.text(8);
        std::string p = make.variant(t.substr(0, make.rng()() % (t.size() + 1)));
        p.erase(std::remove_if(p.begin(), p.end(), [](char c) { return c == '%' || c == '_'; }), p.end());
        if (!p.empty())
            ASSERT_EQ(outsideRange(t, p), "");
    }

    sqlite3_exec(db, "CREATE TABLE Company (Company TEXT COLLATE QVTEXT); CREATE INDEX Name ON Company (Company)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "INSERT INTO Company VALUES ('Harbour'), ('HARBOUR LIGHTS'), ('Hårbø'), ('Harb'), ('Harc'), "
                 "('Hara'), ('Harb\xEF\xBF\xBD'), ('Harb\xF0\x9F\x98\x80'), ('The Harbour'), ('Zed'), "
                 "('เก'), ('เกษม'), ('กร')",
                 nullptr, nullptr, nullptr);
    const adodb::Dialect file = adodb::Dialect::forBackend(adodb::Backend::File);
    for (const QString& pattern : {QString("harb%"), QString::fromUtf8("HÅRB%"), QString("Har_"), QString("%arb%"),
                                   QString::fromUtf8("เ%"), QString::fromUtf8("เก%")}) {
        const std::string where = file.likeCondition("Company", pattern).toStdString();
        EXPECT_EQ(column("SELECT Company FROM Company WHERE " + where + " ORDER BY rowid"),
                  column("SELECT Company FROM Company WHERE Company LIKE '" + pattern.toStdString() + "' ORDER BY rowid"))
            << where;
        EXPECT_FALSE(column("SELECT Company FROM Company WHERE " + where).empty()) << where;
        const std::string plan = planOf("SELECT Company FROM Company WHERE " + where);
        if (pattern.at(0).isLetter() && pattern.at(0).script() == QChar::Script_Latin)
            EXPECT_NE(plan.find("SEARCH"), std::string::npos) << plan;
    }
    // The servers' optimisers use their own LIKE as it stands.
    EXPECT_EQ(adodb::Dialect::forBackend(adodb::Backend::MySql).likeCondition("Company", "Harb%"),
              "Company LIKE 'Harb%'");
}

TEST(TextCollation, EveryLatinLetterFilesUnderOneQuickFindLetter)
{
    const auto letterOf = [](const std::string& text) {
        for (char l = 'A'; l <= 'Z'; ++l)
            if (adodb::compareText(text, std::string(1, l)) >= 0
                && adodb::compareText(text, adodb::letterUpperBound(l)) < 0)
                return l;
        return '?';
    };
    EXPECT_EQ(letterOf("Æbleskiver ApS"), 'A');
    EXPECT_EQ(letterOf("Œuvre Française"), 'O');
    EXPECT_EQ(letterOf("Łódź"), 'L');
    EXPECT_EQ(letterOf("Zürcher AG"), 'Z');
    EXPECT_EQ(letterOf("Þórshöfn"), 'Z');   // filed after Z
    EXPECT_EQ(letterOf("Αθήνα"), '?');
    EXPECT_EQ(letterOf("10 Downing"), '?');
    // Every letter of the Latin script that files at or after A files under a letter, and
    // no letter of another script does.
    for (UChar32 c = 0x41; c <= 0xFFFF; ++c) {
        if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || !U_GET_GC_MASK(c) || !(U_GET_GC_MASK(c) & U_GC_L_MASK))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        const std::string text = utf8(c) + "x";
        if (adodb::compareText(utf8(c), "") == 0)   // a letter the collation ignores
            continue;
        if (script == USCRIPT_LATIN && adodb::compareText(text, "A") >= 0)
            EXPECT_NE(letterOf(text), '?') << std::hex << c;
        else if (script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED)
            EXPECT_EQ(letterOf(text), '?') << std::hex << c;
    }
}

} // namespace
