#include "textcollation.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace adodb {

namespace {

// ICU's root collation at its first strength: letters compare by their base letter, so case
// and accents make no difference; punctuation and digits are not ignored. A collator is
// safe to use from several threads at once for comparing.
const UCollator* collator()
{
    static const UCollator* c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* made = ucol_open("", &status);
        if (U_FAILURE(status))
            return static_cast<UCollator*>(nullptr);
        ucol_setStrength(made, UCOL_PRIMARY);
        return made;
    }();
    return c;
}

int compareIcu(const char* a, int na, const char* b, int nb)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator(), a, na, b, nb, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

inline bool isMaxCharacter(const uint8_t* s, int n)
{
    return n >= 3 && s[0] == 0xEF && s[1] == 0xBF && s[2] == 0xBF;
}

// The weight of one character as LIKE compares it: its collation key at the first strength,
// packed with its length. Two characters match when their weights are equal ("a", "A",
// "Å"; "l" and "Ł"). A character whose key is empty (a combining mark) or too long to pack
// matches only itself.
constexpr std::uint64_t OwnWeight = std::uint64_t(1) << 63;

std::uint64_t computeWeight(UChar32 c)
{
    UChar unit[2];
    int32_t length = 0;
    UBool failed = false;
    U16_APPEND(unit, length, 2, c, failed);
    uint8_t key[16];
    const int32_t n = failed ? 0 : ucol_getSortKey(collator(), unit, length, key, int32_t(sizeof key));
    // The key ends in a zero byte; up to seven bytes before it fit beside their count.
    if (n < 2 || n > 8)
        return OwnWeight | std::uint64_t(uint32_t(c));
    std::uint64_t w = std::uint64_t(n - 1) << 56;
    for (int32_t i = 0; i < n - 1; ++i)
        w |= std::uint64_t(key[i]) << (8 * i);
    return w;
}

// The ASCII characters as the collation sees them, worked out once from their keys: the
// weight LIKE matches by, and a rank for ordering. Equal ranks are one letter ("a", "A"), a
// higher rank files later, 0 marks a character the collation ignores (most control characters).
struct AsciiTable {
    std::uint64_t weight[128];
    uint8_t rank[128];
};

// The bytes of the key a weight was packed from.
std::string keyOf(std::uint64_t w)
{
    std::string key;
    for (int i = 0, n = int(w >> 56); i < n; ++i)
        key.push_back(char(w >> (8 * i)));
    return key;
}

const AsciiTable& asciiTable()
{
    static const AsciiTable table = [] {
        AsciiTable t{};
        std::vector<std::string> order;
        for (int c = 0; c < 128; ++c) {
            t.weight[c] = computeWeight(c);
            if (!(t.weight[c] & OwnWeight))
                order.push_back(keyOf(t.weight[c]));
        }
        std::sort(order.begin(), order.end());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (int c = 0; c < 128; ++c)
            if (!(t.weight[c] & OwnWeight))
                t.rank[c] = uint8_t(1 + (std::lower_bound(order.begin(), order.end(), keyOf(t.weight[c])) - order.begin()));
        return t;
    }();
    return table;
}

// Texts of ASCII letters, digits and signs are ordered by the ranks alone: the shared start is
// passed over and the first two characters of different rank decide. Anything else (a
// character past ASCII, one the collation ignores) is left to ICU, with the whole texts.
int compareUtf8(const uint8_t* rank, const char* a, int na, const char* b, int nb)
{
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const uint8_t cx = x[i], cy = y[i];
        if ((cx | cy) & 0x80) {
            // U+FFFF, the end of a prefix's range, files after every character the
            // collation does not ignore.
            if (cy < 0x80 && rank[cy] != 0 && isMaxCharacter(x + i, na - i))
                return 1;
            if (cx < 0x80 && rank[cx] != 0 && isMaxCharacter(y + i, nb - i))
                return -1;
            return compareIcu(a, na, b, nb);
        }
        if (cx == cy)
            continue;
        const uint8_t rx = rank[cx], ry = rank[cy];
        if (rx == 0 || ry == 0)
            return compareIcu(a, na, b, nb);
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    if (na == nb)
        return 0;
    // The longer text is later unless all it has beyond the shorter is ignored.
    const uint8_t* rest = na > nb ? x : y;
    for (int i = n, end = na > nb ? na : nb; i < end; ++i) {
        if (rest[i] & 0x80)
            return compareIcu(a, na, b, nb);
        if (rank[rest[i]] != 0)
            return na > nb ? 1 : -1;
    }
    return 0;
}

// The collation's argument is the ASCII table's ranks.
int collate(void* rank, int na, const void* a, int nb, const void* b)
{
    return compareUtf8(static_cast<const uint8_t*>(rank), static_cast<const char*>(a), na,
                       static_cast<const char*>(b), nb);
}

// Weights of the rest of the Basic Multilingual Plane, worked out when a character is first
// met (zero: not yet known; a weight is never zero). Two threads that meet a character at
// once store the same value.
std::atomic<std::uint64_t> bmpWeights[0x10000];

std::uint64_t weight(UChar32 c)
{
    if (c >= 0 && c < 0x80)
        return asciiTable().weight[c];
    if (c < 0 || c > 0xFFFF)
        return computeWeight(c);
    std::uint64_t w = bmpWeights[c].load(std::memory_order_relaxed);
    if (w == 0) {
        w = computeWeight(c);
        bmpWeights[c].store(w, std::memory_order_relaxed);
    }
    return w;
}

// A LIKE pattern taken apart once: each element a character with its weight, "_" or "%".
struct LikePattern {
    enum Kind : uint8_t { Char, One, Any };
    struct Element {
        Kind kind;
        UChar32 c;
        std::uint64_t weight;
    };
    UChar32 escape = -1;
    std::vector<Element> elements;
    bool matchesNothing = false;   // ends in its escape character
    const std::uint64_t* ascii = asciiTable().weight;
};

// The character at `i` of a UTF-8 text and the index after it; a malformed sequence reads
// as U+FFFD.
inline UChar32 nextChar(const uint8_t* s, int32_t& i, int32_t n)
{
    if (s[i] < 0x80)
        return s[i++];
    UChar32 c;
    U8_NEXT(s, i, n, c);
    return c < 0 ? 0xFFFD : c;
}

void compilePattern(LikePattern& p, const uint8_t* s, int32_t n, UChar32 escape)
{
    p.escape = escape;
    p.elements.clear();
    p.matchesNothing = false;
    for (int32_t i = 0; i < n;) {
        UChar32 c = nextChar(s, i, n);
        if (c == escape) {
            if (i >= n) {
                p.matchesNothing = true;
                return;
            }
            c = nextChar(s, i, n);
            p.elements.push_back({LikePattern::Char, c, weight(c)});
        } else if (c == '%') {
            if (p.elements.empty() || p.elements.back().kind != LikePattern::Any)
                p.elements.push_back({LikePattern::Any, c, 0});
        } else if (c == '_') {
            p.elements.push_back({LikePattern::One, c, 0});
        } else {
            p.elements.push_back({LikePattern::Char, c, weight(c)});
        }
    }
}

// `text` LIKE the pattern. A "%" met later takes over from the one before, which is enough
// for LIKE's patterns: the text consumed before it can never be needed again.
bool likeMatch(const LikePattern& pattern, const uint8_t* text, int32_t n)
{
    if (pattern.matchesNothing)
        return false;
    const LikePattern::Element* e = pattern.elements.data();
    const size_t count = pattern.elements.size();
    const std::uint64_t* ascii = pattern.ascii;
    size_t p = 0;
    size_t starP = SIZE_MAX;
    int32_t t = 0, starT = 0;
    // After a "%": passes over the ASCII characters that cannot match the character after it.
    const auto skip = [&](int32_t from) {
        const LikePattern::Element& next = e[starP];
        if (next.kind == LikePattern::Char && next.c < 0x80)
            while (from < n && text[from] < 0x80 && ascii[text[from]] != next.weight)
                ++from;
        return from;
    };
    while (t < n) {
        if (p < count) {
            const LikePattern::Element& pe = e[p];
            if (pe.kind == LikePattern::Any) {
                if (++p == count)
                    return true;   // a "%" at the end takes the rest
                starP = p;
                starT = t = skip(t);
                continue;
            }
            int32_t tNext = t;
            const UChar32 tc = nextChar(text, tNext, n);
            if (pe.kind == LikePattern::One || pe.c == tc
                || pe.weight == (tc < 0x80 ? ascii[tc] : weight(tc))) {
                ++p;
                t = tNext;
                continue;
            }
        }
        if (starP == SIZE_MAX)
            return false;
        nextChar(text, starT, n);
        starT = t = skip(starT);
        p = starP;
    }
    while (p < count && e[p].kind == LikePattern::Any)
        ++p;
    return p == count;
}

void deletePattern(void* p)
{
    delete static_cast<LikePattern*>(p);
}

void like(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const auto* pattern = sqlite3_value_text(argv[0]);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const auto* text = sqlite3_value_text(argv[1]);
    const int textBytes = sqlite3_value_bytes(argv[1]);
    if (!pattern || !text)
        return;   // NULL
    UChar32 escape = -1;
    if (argc == 3) {
        const auto* e = sqlite3_value_text(argv[2]);
        const int eBytes = sqlite3_value_bytes(argv[2]);
        if (!e)
            return;
        int32_t i = 0;
        escape = eBytes > 0 ? nextChar(e, i, eBytes) : -1;
        if (eBytes == 0 || i != eBytes) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // The pattern is taken apart once per statement. SQLite keeps what is attached to an
    // argument only while that argument stays the same (a literal or a bound value), and
    // drops it after each call otherwise, so what it gives back was made from this pattern.
    auto* compiled = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    if (!compiled || compiled->escape != escape) {
        // Kept with the statement, or deleted at once when SQLite cannot keep it.
        auto* made = new LikePattern;
        compilePattern(*made, pattern, patternBytes, escape);
        const bool match = likeMatch(*made, text, textBytes);
        sqlite3_set_auxdata(context, 0, made, deletePattern);
        sqlite3_result_int(context, match ? 1 : 0);
        return;
    }
    sqlite3_result_int(context, likeMatch(*compiled, text, textBytes) ? 1 : 0);
}

int autoExtension(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    return registerTextCollationOn(db);
}

// The primary weights of a text, as the collation's elements give them in order.
std::vector<std::uint32_t> primaries(const UChar* s, int32_t n)
{
    std::vector<std::uint32_t> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollationElements, void (*)(UCollationElements*)> it(
        ucol_openElements(const_cast<UCollator*>(collator()), s, n, &status), ucol_closeElements);
    if (U_FAILURE(status))
        return out;
    for (int32_t ce = ucol_next(it.get(), &status); ce != UCOL_NULLORDER && U_SUCCESS(status);
         ce = ucol_next(it.get(), &status))
        if (const std::uint32_t p = ucol_primaryOrder(ce))
            out.push_back(p);
    return out;
}

// A run of characters that the collation weighs as one (a contraction, or a character with
// the one before it as its context), as ICU lists them, with what follows its first
// character as LIKE weighs it. It "moves" when its primary weights do not begin with those of
// its first character alone: the Thai prevowel in "เก" files after the consonant, "и" and a
// combining breve file as "й". Runs whose weights are those of their characters one after
// another are left out: they change nothing at the first strength.
struct Contraction {
    std::vector<std::uint64_t> rest;
    bool moves;
};

// The collation's contractions, by the weight of their first character.
const std::unordered_multimap<std::uint64_t, Contraction>& contractions()
{
    static const std::unordered_multimap<std::uint64_t, Contraction> table = [] {
        std::unordered_multimap<std::uint64_t, Contraction> t;
        if (!collator())
            return t;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USet, void (*)(USet*)> set(uset_openEmpty(), uset_close);
        ucol_getContractionsAndExpansions(collator(), set.get(), nullptr, true, &status);
        if (U_FAILURE(status))
            return t;
        std::vector<UChar> s(64);
        for (int32_t item = 0, items = uset_getItemCount(set.get()); item < items; ++item) {
            UChar32 from, to;
            status = U_ZERO_ERROR;
            int32_t n = uset_getItem(set.get(), item, &from, &to, s.data(), int32_t(s.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                s.resize(size_t(n));
                status = U_ZERO_ERROR;
                n = uset_getItem(set.get(), item, &from, &to, s.data(), n, &status);
            }
            if (U_FAILURE(status) || n < 2)
                continue;   // a single character is no contraction
            std::vector<UChar32> chars;
            std::vector<std::uint32_t> apart;
            std::vector<std::uint32_t> first;
            for (int32_t i = 0; i < n;) {
                const int32_t start = i;
                UChar32 c;
                U16_NEXT(s.data(), i, n, c);
                chars.push_back(c);
                const std::vector<std::uint32_t> own = primaries(s.data() + start, i - start);
                if (start == 0)
                    first = own;
                apart.insert(apart.end(), own.begin(), own.end());
            }
            const std::vector<std::uint32_t> whole = primaries(s.data(), n);
            if (whole == apart)
                continue;
            Contraction k;
            k.moves = whole.size() < first.size() || !std::equal(first.begin(), first.end(), whole.begin());
            for (size_t i = 1; i < chars.size(); ++i)
                k.rest.push_back(weight(chars[i]));
            t.emplace(weight(chars[0]), std::move(k));
        }
        return t;
    }();
    return table;
}

} // namespace

int registerTextCollationOn(sqlite3* db)
{
    if (!collator())
        return SQLITE_ERROR;
    void* rank = const_cast<uint8_t*>(asciiTable().rank);
    int rc = sqlite3_create_collation_v2(db, TextCollationName, SQLITE_UTF8, rank, collate, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int args : {2, 3})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "like", args, flags, nullptr, like, nullptr, nullptr, nullptr);
    return rc;
}

void registerTextCollation()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(autoExtension)); });
}

int compareText(const std::string& a, const std::string& b)
{
    return compareUtf8(asciiTable().rank, a.data(), int(a.size()), b.data(), int(b.size()));
}

bool matchesLike(const std::string& text, const std::string& pattern)
{
    LikePattern p;
    compilePattern(p, reinterpret_cast<const uint8_t*>(pattern.data()), int32_t(pattern.size()), -1);
    return likeMatch(p, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

bool prefixRangeHolds(const std::string& prefix)
{
    if (!collator())
        return false;
    std::vector<UChar32> chars;
    std::vector<std::uint64_t> weights;
    const auto* s = reinterpret_cast<const uint8_t*>(prefix.data());
    for (int32_t i = 0, n = int32_t(prefix.size()); i < n;) {
        const UChar32 c = nextChar(s, i, n);
        chars.push_back(c);
        weights.push_back(weight(c));
    }
    const auto& table = contractions();
    const size_t n = weights.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [first, last] = table.equal_range(weights[i]);
        for (auto it = first; it != last; ++it) {
            // Where a text LIKE matches to the prefix could hold the contraction: its
            // characters after the first follow as the prefix's next ones (combining marks
            // between them passed over, as the collation passes over them), or the prefix
            // ends before the contraction does.
            const Contraction& k = it->second;
            size_t at = i + 1, matched = 0;
            while (matched < k.rest.size() && at < n) {
                if (weights[at] == k.rest[matched]) {
                    ++matched;
                    ++at;
                } else if (u_getCombiningClass(chars[at]) != 0) {
                    ++at;
                } else {
                    break;
                }
            }
            if (matched < k.rest.size() && at < n)
                continue;
            // A contraction that moves its letters files the text away from the prefix. One
            // that keeps its first character's weights in front ("l·") is harmless only when
            // it reaches past the prefix's end from its last character: within the prefix a
            // character LIKE takes for one of its others need not contract alike.
            if (k.moves || matched > 0)
                return false;
        }
    }
    return true;
}

std::string prefixUpperBound(const std::string& prefix)
{
    return prefix + "\xEF\xBF\xBF";
}

std::string letterUpperBound(char letter)
{
    if (letter >= 'A' && letter < 'Z')
        return std::string(1, char(letter + 1));
    return "\xCE\xB1";   // U+03B1
}

std::uint32_t textCollationVersion()
{
    UVersionInfo v{};
    if (collator())
        ucol_getVersion(collator(), v);
    return std::uint32_t(v[0]) << 24 | std::uint32_t(v[1]) << 16 | std::uint32_t(v[2]) << 8 | std::uint32_t(v[3]);
}

} // namespace adodb
