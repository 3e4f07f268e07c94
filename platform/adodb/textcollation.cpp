#include "textcollation.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdint>
#include <mutex>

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

int compareUtf8(const char* a, int na, const char* b, int nb)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator(), a, na, b, nb, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int collate(void*, int na, const void* a, int nb, const void* b)
{
    return compareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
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

// Weights of the Basic Multilingual Plane, worked out when a character is first met (zero:
// not yet known; a weight is never zero). Two threads that meet a character at once store
// the same value.
std::atomic<std::uint64_t> bmpWeights[0x10000];

inline std::uint64_t weight(UChar32 c)
{
    if (c < 0 || c > 0xFFFF)
        return computeWeight(c);
    std::uint64_t w = bmpWeights[c].load(std::memory_order_relaxed);
    if (w == 0) {
        w = computeWeight(c);
        bmpWeights[c].store(w, std::memory_order_relaxed);
    }
    return w;
}

struct Utf8 {
    const uint8_t* s;
    int32_t n;
    // The character at `i` and the index after it; a malformed sequence reads as U+FFFD.
    UChar32 at(int32_t& i) const
    {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        return c < 0 ? 0xFFFD : c;
    }
};

// `text` LIKE `pattern`: "%" any run of characters, "_" one character, `escape` (or -1 for
// none) makes the next pattern character stand for itself; other characters match by
// weight. A "%" met later takes over from the one before, which is enough for LIKE's
// patterns: the text consumed before it can never be needed again.
bool likeMatch(const Utf8& pattern, const Utf8& text, UChar32 escape)
{
    int32_t p = 0, t = 0;
    int32_t starP = -1, starT = 0;
    while (t < text.n) {
        if (p < pattern.n) {
            int32_t next = p;
            UChar32 pc = pattern.at(next);
            bool literal = false;
            if (pc == escape) {
                if (next >= pattern.n)
                    return false;
                pc = pattern.at(next);
                literal = true;
            }
            if (!literal && pc == '%') {
                starP = p = next;
                starT = t;
                continue;
            }
            int32_t tNext = t;
            const UChar32 tc = text.at(tNext);
            if ((!literal && pc == '_') || pc == tc || weight(pc) == weight(tc)) {
                p = next;
                t = tNext;
                continue;
            }
        }
        if (starP < 0)
            return false;
        text.at(starT);
        t = starT;
        p = starP;
    }
    while (p < pattern.n) {
        if (pattern.at(p) != '%')
            return false;
    }
    return true;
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
        const Utf8 esc{e, eBytes};
        escape = eBytes > 0 ? esc.at(i) : -1;
        if (eBytes == 0 || i != eBytes) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    sqlite3_result_int(context, likeMatch({pattern, patternBytes}, {text, textBytes}, escape) ? 1 : 0);
}

int autoExtension(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    return registerTextCollationOn(db);
}

} // namespace

int registerTextCollationOn(sqlite3* db)
{
    if (!collator())
        return SQLITE_ERROR;
    int rc = sqlite3_create_collation_v2(db, TextCollationName, SQLITE_UTF8, nullptr, collate, nullptr);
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
    return compareUtf8(a.data(), int(a.size()), b.data(), int(b.size()));
}

bool matchesLike(const std::string& text, const std::string& pattern)
{
    return likeMatch({reinterpret_cast<const uint8_t*>(pattern.data()), int32_t(pattern.size())},
                     {reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())}, -1);
}

std::uint32_t textCollationVersion()
{
    UVersionInfo v{};
    if (collator())
        ucol_getVersion(collator(), v);
    return std::uint32_t(v[0]) << 24 | std::uint32_t(v[1]) << 16 | std::uint32_t(v[2]) << 8 | std::uint32_t(v[3]);
}

} // namespace adodb
