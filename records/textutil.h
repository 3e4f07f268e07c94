#pragma once
// Text helpers of the record module, used wherever typed text is about to enter
// an SQL text, a list cell or a column name.

#include <QString>

namespace qv {

// The text with every apostrophe doubled, for use between the apostrophes of an SQL
// text literal. Pattern characters (% _ [) keep their meaning in a LIKE pattern.
QString DoubleApostrophe(const QString& text);

// Replaces every ";" by "," and removes every "|", the separators of list and table
// cells; the cleaned text goes back into text and is also returned. On a failure a
// box reports it and an empty text is returned.
QString CheckForIllegalText(QString& text);

// Adds the number of carriage returns in text to count (line feeds are not counted).
// A total beyond the range of count raises VbError 6 "Overflow" and leaves count as it was.
void CountLineBreaks(const QString& text, short& count);

// True when every character of name is a letter A-Z or a-z, a digit, "_" or a space.
// At the first other character a "Not Allowed" box names it and false is returned.
bool TestMyNewName(const QString& name);

} // namespace qv
