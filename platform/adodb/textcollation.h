#pragma once
// How the data file compares text: as people read names, without regard to case or accents
// ("BESANÇON" = "Besançon", "Ångström" files under A between "Adler" and "Baker"), as a
// server database made with utf8mb4_unicode_520_ci does. ICU's root collation at its first strength
// (base letters only) orders and compares; LIKE matches each character by the same
// collation weights. Both are registered on every SQLite connection of the process, and the
// data file's text columns declare the collation by its name.

#include <cstdint>
#include <string>

struct sqlite3;

namespace adodb {

// The collation's name in the data file's column definitions.
inline constexpr char TextCollationName[] = "QVTEXT";

// Registers the collation and the LIKE function on every SQLite connection the process
// opens from now on (Qt's driver and the SQLite API alike); once per process.
void registerTextCollation();

// Registers them on one open connection; an SQLite result code.
int registerTextCollationOn(sqlite3* db);

// Orders two UTF-8 texts as the collation does: below, equal or above zero.
int compareText(const std::string& a, const std::string& b);

// `text` LIKE `pattern` as the data file matches it ("%" any run of characters, "_" one).
bool matchesLike(const std::string& text, const std::string& pattern);

// The version of the collator that orders the data file's text, as ICU gives it (four bytes,
// the first the most significant): the order of every index over a text column depends on it.
std::uint32_t textCollationVersion();

// Whether the texts that start with `prefix`, as LIKE matches it, all lie in one range, from
// the prefix up to prefixUpperBound. Not where the collation weighs a character of the
// prefix together with the characters after it and so files the text elsewhere: "เ" (a Thai
// prevowel, filed after the consonant that follows it) matches the start of "เก", which
// files under "ก"; "и" followed by a combining breve files as "й". ICU's own list of its
// contractions decides, so a script whose letters it reorders is met without a list of ours.
bool prefixRangeHolds(const std::string& prefix);

// The end of the range of texts that start with `prefix` as LIKE matches it ("Harb" for
// "HARBOUR", "Hårbø") where prefixRangeHolds: every such text is at or above `prefix` and
// below the returned text. It is the prefix followed by U+FFFF, which the collation files
// after every character.
std::string prefixUpperBound(const std::string& prefix);

// The texts filed under a capital letter "A" to "Z": at or above the letter and below the
// returned text, the next letter; after "Z" the first letter of the next script (Greek
// alpha), so that the Latin letters filed after Z ("Þ") stay with it. "Æbleskiver" is
// "aebleskiver" and files under A.
std::string letterUpperBound(char letter);

} // namespace adodb
