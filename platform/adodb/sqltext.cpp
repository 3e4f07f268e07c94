/*
 * Splits SQL text into tokens and reads statements from them by pattern, without building a full
 * syntax tree. The tokenizer gives each token its offset and parenthesis depth; the readers look
 * for keywords and commas at depth 0 to find clauses and lists, then use the offsets to cut pieces
 * out of the original text. parseSimpleSelect and parseChange return nothing for any shape they do
 * not recognise, so a caller can tell "not read" from "read". The other readers return empty names
 * or lists instead. statementKind skips the tokenizer and looks at the first word alone.
 */
#include "sqltext.h"

namespace adodb::sqltext {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$' || c == u'@'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@'; }

// Moves i past the blanks and comments that stand at it; true when there were any.
template <typename Index>
bool skipGap(const QString& sql, Index& i)
{
    // The index type is the caller's: tokenize passes an int and statementKind a qsizetype. The
    // start is kept so that the result tells whether anything was passed over.
    const Index start = i, n = Index(sql.size());
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql[i] == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Stops on the newline itself, which the next round of the loop takes as a blank.
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : Index(end + 2);
        } else {
            break;
        }
    }
    return i != start;
}

// Keywords that end a table's alias or open a clause a keyset cannot serve.
const char* const clauseWords[] = {"WHERE", "ORDER", "GROUP", "HAVING", "UNION", "LIMIT", "JOIN",
                                   "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON",
                                   "FOR", "INTO", "WINDOW", "OFFSET", "FETCH", "EXCEPT",
                                   "INTERSECT", "LOCK", "PROCEDURE", "OUTER", "STRAIGHT_JOIN"};

bool isClauseWord(const Token& t)
{
    for (const char* w : clauseWords)
        if (t.is(w))
            return true;
    return false;
}

// Tells whether a token can stand as a table, column or alias. An unquoted clause word cannot,
// which keeps the WHERE in "FROM t WHERE" from being taken as an alias of t. A bracketed or
// backquoted name qualifies whatever it spells, so [Order] is a name. Double-quoted text is a
// String token and does not qualify.
bool isName(const Token& t)
{
    return (t.type == Token::Word && !isClauseWord(t) && !t.is("FROM") && !t.is("AS")
            && !t.is("SELECT"))
           || t.type == Token::QuotedName;
}

bool isSymbol(const Token& t, char c) { return t.type == Token::Symbol && t.text == QLatin1Char(c); }

// Index of the first depth-0 FROM, or -1.
int topLevelFrom(const QVector<Token>& t)
{
    // The depth test passes over a FROM inside a subquery or a function call, such as the one in
    // "(SELECT x FROM u)".
    for (int i = 0; i < t.size(); ++i)
        if (t[i].depth == 0 && t[i].is("FROM"))
            return i;
    return -1;
}

// First token of the select list: after SELECT and its ALL/DISTINCT/TOP words.
int selectListStart(const QVector<Token>& t, bool* plain)
{
    // Starts at 1 because both callers have already checked that token 0 is SELECT.
    int i = 1;
    *plain = true;
    while (i < t.size() && t[i].type == Token::Word
           && (t[i].is("ALL") || t[i].is("DISTINCT") || t[i].is("DISTINCTROW") || t[i].is("TOP")
               || t[i].text.startsWith(QLatin1String("SQL_"), Qt::CaseInsensitive)
               || t[i].is("HIGH_PRIORITY"))) {
        // ALL is what a SELECT does anyway, so it leaves the list plain. The other words change
        // which rows come back or how the query runs, and parseSimpleSelect refuses them, while
        // selectItems ignores the flag.
        if (!t[i].is("ALL"))
            *plain = false;
        if (t[i].is("TOP") && i + 1 < t.size())
            ++i;   // its count
        ++i;
    }
    return i;
}

} // namespace

bool Token::is(const char* word) const
{
    // A quoted name fails the type test, so [FROM] is not mistaken for the keyword.
    return type == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString Token::name() const
{
    // The closing character is taken from the text itself, as it differs from the opening one for
    // brackets. A doubled closing character stands for one: "[a]]b]" gives "a]b".
    if (type == QuotedName || (type == String && text.startsWith(u'"'))) {
        const QChar close = text.back();
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    return text;
}

// The two parentheses of a pair carry the same depth and what lies between them carries one more:
// in "f(a)" the depths are f 0, "(" 0, a 1, ")" 0. The readers depend on this, since a group's
// closing parenthesis can be found at the depth of its opening one.
QVector<Token> tokenize(const QString& sql)
{
    QVector<Token> out;
    const int n = sql.size();
    int i = 0, depth = 0;
    // Reads a literal or quoted name from its opening character. A doubled closing character
    // belongs to the content, so 'it''s' is one token. When the text ends first, the token runs to
    // the end and is marked open, which parseChange refuses.
    const auto quoted = [&](QChar close, Token::Type type) {
        const int start = i++;
        bool closed = false;
        while (i < n) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            ++i;
        }
        out.push_back({type, sql.mid(start, i - start), start, depth, !closed});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (skipGap(sql, i)) {
            continue;
        } else if (c == u'\'') {
            quoted(u'\'', Token::String);
        } else if (c == u'"') {
            quoted(u'"', Token::String);
        } else if (c == u'[') {
            quoted(u']', Token::QuotedName);
        } else if (c == u'`') {
            // A dot starts a number when a digit follows, as in ".5"; otherwise it becomes the
            // symbol that joins a qualifier to a name. A sign in front is a separate symbol, while
            // the one in an exponent belongs to the number: "1.5e-3" is one token.
            quoted(u'`', Token::QuotedName);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            const int start = i;
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                ++i;
                if (i < n && (sql[i] == u'+' || sql[i] == u'-'))
                    ++i;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            out.push_back({Token::Number, sql.mid(start, i - start), start, depth});
        } else if (isWordStart(c)) {
            const int start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            out.push_back({Token::Word, sql.mid(start, i - start), start, depth});
        } else if (c == u'?') {
            out.push_back({Token::Param, QStringLiteral("?"), i++, depth});
        } else if (c == u'(') {
            // The depth is stored before it is raised here, and lowered before it is stored for
            // the closing parenthesis, which gives both the same value.
            out.push_back({Token::Symbol, QStringLiteral("("), i++, depth++});
        } else if (c == u')') {
            // A closing parenthesis too many leaves the depth at 0 rather than below it, so the
            // depth-0 tests still work on what follows.
            depth = qMax(0, depth - 1);
            out.push_back({Token::Symbol, QStringLiteral(")"), i++, depth});
        } else {
            static const QStringList pairs = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("!="), QStringLiteral("||"), QStringLiteral("<=>")};
            int len = 1;
            // The longest match wins whatever the order of the list: "<=>" also matches "<=", and
            // the length ends up as 3.
            for (const QString& p : pairs)
                if (sql.mid(i, p.size()) == p)
                    len = qMax(len, int(p.size()));
            out.push_back({Token::Symbol, sql.mid(i, len), i, depth});
            i += len;
        }
    }
    return out;
}

// Walks the tokens once from left to right: select list, FROM, one table, alias, then the
// top-level clauses. Each step refuses the statement as soon as it departs from the expected form.
std::optional<SimpleSelect> parseSimpleSelect(const QString& sql)
{
    QVector<Token> t = tokenize(sql);
    int end = t.size();
    while (end > 0 && isSymbol(t[end - 1], ';'))
        --end;
    t.resize(end);
    if (t.isEmpty() || !t[0].is("SELECT"))
        return std::nullopt;
    // Trailing semicolons are already gone, so one found here separates two statements.
    for (const Token& k : t)
        if (isSymbol(k, ';'))
            return std::nullopt;

    SimpleSelect s;
    bool plain = true;
    int i = selectListStart(t, &plain);
    if (!plain)
        return std::nullopt;

    // The select list: * or plain column names, each perhaps qualified.
    QStringList qualifiers;
    bool star = false;
    if (i < t.size() && isSymbol(t[i], '*')) {
        star = true;
        ++i;
    } else {
        while (true) {
            if (i >= t.size() || !isName(t[i]))
                return std::nullopt;
            QString name = t[i].name();
            ++i;
            // A dot after the name makes it a qualifier, and the column is the name that follows.
            // Qualifiers are collected now and checked later, since the table and its alias are
            // not known until FROM has been read.
            if (i + 1 < t.size() && isSymbol(t[i], '.')) {
                qualifiers << name;
                if (isSymbol(t[i + 1], '*')) {
                    star = true;
                    i += 2;
                } else if (isName(t[i + 1])) {
                    name = t[i + 1].name();
                    i += 2;
                    s.columns << name;
                } else {
                    return std::nullopt;
                }
            } else {
                s.columns << name;
            }
            if (i < t.size() && isSymbol(t[i], ',')) {
                ++i;
                continue;
            }
            break;
        }
        // An empty column list means "*", so a mixture such as "t.*, a" could not be told apart in
        // the result and is refused.
        if (star && !s.columns.isEmpty())
            return std::nullopt;
    }
    if (i >= t.size() || !t[i].is("FROM"))
        return std::nullopt;
    ++i;
    if (i >= t.size() || !isName(t[i]))
        return std::nullopt;
    s.table = t[i].name();
    s.tableText = t[i].text;
    ++i;
    if (i < t.size() && isSymbol(t[i], '.'))
        return std::nullopt;   // a table of another database
    if (i < t.size() && t[i].is("AS"))
        ++i;
    QString aliasName;
    if (i < t.size() && isName(t[i])) {
        s.alias = t[i].text;
        aliasName = t[i].name();
        ++i;
    }
    // A qualifier must be the table or its alias, compared without regard to case.
    for (const QString& q : qualifiers)
        if (q.compare(s.table, Qt::CaseInsensitive) != 0 && q.compare(aliasName, Qt::CaseInsensitive) != 0)
            return std::nullopt;

    // WHERE and ORDER BY, nothing else at the top level.
    int whereStart = -1, orderStart = -1;
    for (; i < t.size(); ++i) {
        const Token& k = t[i];
        // Tokens inside parentheses belong to a condition or an expression. The opening
        // parenthesis itself has depth 0, so a group straight after the table is still refused
        // below.
        if (k.depth != 0)
            continue;
        if (k.is("WHERE") && whereStart < 0 && orderStart < 0) {
            whereStart = i + 1;
        } else if (k.is("ORDER") && i + 1 < t.size() && t[i + 1].is("BY") && orderStart < 0) {
            // Both starts point past their keywords, so the ORDER token is at orderStart - 2. In
            // "SELECT a FROM t WHERE b = 1 ORDER BY a", whereStart is 5 and orderStart is 10, and
            // the condition is tokens 5 to 7.
            orderStart = i + 2;
            ++i;
        } else if (whereStart < 0 && orderStart < 0) {
            return std::nullopt;   // anything between the table and WHERE
        } else if (isClauseWord(k) && !(i + 1 < t.size() && isSymbol(t[i + 1], '('))) {
            return std::nullopt;   // another clause (LEFT(...) and RIGHT(...) are functions)
        }
    }
    // Cuts the original text rather than joining tokens, so spacing and literals stay as written.
    // A clause followed by another ends where that one starts; the last clause ends with its last
    // token, which drops trailing semicolons.
    const auto textBetween = [&](int from, int to) {
        if (from < 0 || from >= to)
            return QString();
        const int a = t[from].pos;
        const int b = to < t.size() ? t[to].pos : t[to - 1].pos + t[to - 1].text.size();
        return sql.mid(a, b - a).trimmed();
    };
    if (whereStart >= 0) {
        const int whereEnd = orderStart >= 0 ? orderStart - 2 : t.size();
        s.where = textBetween(whereStart, whereEnd);
        if (s.where.isEmpty())
            return std::nullopt;
    }
    if (orderStart >= 0) {
        s.orderBy = textBetween(orderStart, t.size());
        if (s.orderBy.isEmpty())
            return std::nullopt;
        // An ordinal names a column of the select list, which the key query does not have.
        bool itemStart = true;
        // Looks at the first token of each item: "ORDER BY a, 2" is refused, while "ORDER BY a +
        // 2" passes because its number does not start the item.
        for (int k = orderStart; k < t.size(); ++k) {
            if (t[k].depth == 0 && isSymbol(t[k], ',')) {
                itemStart = true;
                continue;
            }
            if (itemStart && t[k].type == Token::Number)
                return std::nullopt;
            itemStart = false;
        }
    }
    return s;
}

StatementKind statementKind(const QString& sql)
{
    // Only the first word counts: it is read without tokenizing the whole text, as every
    // statement the program runs asks this.
    const qsizetype n = sql.size();
    qsizetype i = 0;
    for (;;) {
        skipGap(sql, i);
        if (i >= n || sql[i] != u'(')
            break;
        ++i;
    }
    if (i >= n || !isWordStart(sql[i]))
        return StatementKind::Other;
    qsizetype end = i;
    while (end < n && isWordChar(sql[end]))
        ++end;
    const QStringView k = QStringView(sql).mid(i, end - i);
    const auto is = [&](const char* word) { return k.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("SELECT") || is("WITH") || is("PRAGMA") || is("SHOW"))
        return StatementKind::Select;
    if (is("INSERT") || is("REPLACE"))
        return StatementKind::Insert;
    if (is("UPDATE"))
        return StatementKind::Update;
    if (is("DELETE"))
        return StatementKind::Delete;
    if (is("CREATE") || is("ALTER") || is("DROP") || is("RENAME") || is("TRUNCATE"))
        return StatementKind::Ddl;
    return StatementKind::Other;
}

QString statementTable(const QString& sql)
{
    const QVector<Token> t = tokenize(sql);
    // The name after the given word (skipping IF [NOT] EXISTS); a schema prefix is dropped.
    const auto nameAfter = [&](int from) -> QString {
        int i = from;
        while (i < t.size() && (t[i].is("IF") || t[i].is("NOT") || t[i].is("EXISTS") || t[i].is("ONLY")))
            ++i;
        if (i >= t.size() || !(t[i].type == Token::Word || t[i].type == Token::QuotedName))
            return {};
        QString name = t[i].name();
        // Each step moves to the name after the dot, so "a.b.t" ends with t.
        while (i + 2 < t.size() && isSymbol(t[i + 1], '.')) {
            i += 2;
            name = t[i].name();
        }
        return name;
    };
    const auto find = [&](const char* word, int from) {
        for (int i = from; i < t.size(); ++i)
            if (t[i].depth == 0 && t[i].is(word))
                return i;
        return -1;
    };
    if (t.isEmpty())
        return {};
    const Token& k = t[0];
    if (k.is("INSERT") || k.is("REPLACE")) {
        const int into = find("INTO", 1);
        return into < 0 ? QString() : nameAfter(into + 1);
    }
    if (k.is("UPDATE")) {
        // "UPDATE OR IGNORE t" has two words more before the table, which moves the start from 1
        // to 3.
        int i = 1;
        if (i + 1 < t.size() && t[i].is("OR"))
            i += 2;
        return nameAfter(i);
    }
    if (k.is("DELETE")) {
        const int from = find("FROM", 1);
        return from < 0 ? nameAfter(1) : nameAfter(from + 1);
    }
    if (k.is("ALTER") || k.is("DROP") || k.is("CREATE") || k.is("TRUNCATE") || k.is("RENAME")) {
        // ON is looked for first, because an index statement names its table there. An ON inside
        // the column list of a CREATE TABLE has depth 1 and is not found.
        const int on = find("ON", 1);
        if (on >= 0)
            return nameAfter(on + 1);   // CREATE INDEX x ON t, DROP INDEX x ON t
        const int table = find("TABLE", 1);
        return table < 0 ? QString() : nameAfter(table + 1);
    }
    return {};
}

std::optional<ChangeStatement> parseChange(const QString& sql)
{
    QVector<Token> t = tokenize(sql);
    while (!t.isEmpty() && isSymbol(t.last(), ';'))
        t.removeLast();
    for (const Token& k : t)
        if (k.open || isSymbol(k, ';'))
            return std::nullopt;
    if (t.isEmpty())
        return std::nullopt;
    // Needs at least one token between from and to, as it reads the token before the end. The
    // callers refuse empty parts before they call it.
    const auto text = [&](int from, int to) {
        const int a = t[from].pos;
        const int b = t[to - 1].pos + int(t[to - 1].text.size());
        return sql.mid(a, b - a);
    };
    const auto params = [&](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i)
            n += t[i].type == Token::Param ? 1 : 0;
        return n;
    };
    // A table's name: one word or quoted name, no schema.
    const auto tableAt = [&](int i) {
        return i < t.size() && (t[i].type == Token::Word || t[i].type == Token::QuotedName)
               && !(i + 1 < t.size() && isSymbol(t[i + 1], '.'));
    };
    // The parts of a list at depth `depth` between from and to, cut at its commas.
    const auto cut = [&](int from, int to, int depth) {
        QVector<std::pair<int, int>> out;
        int start = from;
        // Runs one past the last token so that the final part is closed too; the end test comes
        // first because that index may lie outside the vector. An empty range gives one empty
        // part, and a doubled comma gives an empty part between its neighbours, which the callers
        // then refuse.
        for (int i = from; i <= to; ++i)
            if (i == to || (t[i].depth == depth && isSymbol(t[i], ','))) {
                out.push_back({start, i});
                start = i + 1;
            }
        return out;
    };
    // "TOP (n)" of SQL Server.
    const auto skipTop = [&](int i) {
        if (i + 3 < t.size() && t[i].is("TOP") && isSymbol(t[i + 1], '(') && isSymbol(t[i + 3], ')'))
            return i + 4;
        return i;
    };
    ChangeStatement c;
    int whereFrom = -1;
    int end = t.size();
    // A trailing LIMIT n belongs to no condition.
    if (end >= 2 && t[end - 2].is("LIMIT") && t[end - 2].depth == 0 && t[end - 1].type == Token::Number)
        end -= 2;
    if (t[0].is("INSERT")) {
        c.kind = StatementKind::Insert;
        if (t.size() < 3 || !t[1].is("INTO") || !tableAt(2))
            return std::nullopt;
        c.table = t[2].text;
        int i = 3;
        if (i + 1 < t.size() && t[i].is("DEFAULT") && t[i + 1].is("VALUES") && i + 2 == t.size())
            return c;
        if (i >= t.size() || !isSymbol(t[i], '('))
            return std::nullopt;
        // The list's own closing parenthesis is the first one back at depth 0; those of nested
        // groups lie deeper.
        int close = i + 1;
        while (close < t.size() && !(t[close].depth == 0 && isSymbol(t[close], ')')))
            ++close;
        if (close + 2 >= t.size() || !t[close + 1].is("VALUES") || !isSymbol(t[close + 2], '(')
            || !isSymbol(t.last(), ')') || t.last().depth != 0)
            return std::nullopt;
        // In "INSERT INTO t (a, b) VALUES (?, 1)", close is 7 and the values are tokens 10 to 12,
        // so valuesFrom is 10 and valuesTo 13. The lists are cut at depth 1 into a with "?" and b
        // with "1".
        const int valuesFrom = close + 3, valuesTo = t.size() - 1;
        for (int k = valuesFrom; k < valuesTo; ++k)
            if (t[k].depth == 0)
                return std::nullopt;   // a second row
        // "t () VALUES ()" is a row of defaults. It has to return here, since cutting an empty
        // list yields one empty part that the loop below would refuse.
        if (close == i + 1 && valuesFrom == valuesTo)
            return c;
        const auto columns = cut(i + 1, close, 1);
        const auto values = cut(valuesFrom, valuesTo, 1);
        if (columns.size() != values.size())
            return std::nullopt;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            const auto [a, b] = columns[k];
            const auto [v, w] = values[k];
            if (b != a + 1 || !isName(t[a]) || w <= v)
                return std::nullopt;
            c.values.push_back({t[a].text, text(v, w), params(v, w)});
        }
        return c;
    }
    if (t[0].is("UPDATE")) {
        c.kind = StatementKind::Update;
        const int i = skipTop(1);
        if (!tableAt(i) || i + 1 >= t.size() || !t[i + 1].is("SET"))
            return std::nullopt;
        c.table = t[i].text;
        int setEnd = i + 2;
        // A WHERE inside a subquery of an assigned value is deeper than 0 and does not end the
        // list of assignments.
        while (setEnd < end && !(t[setEnd].depth == 0 && t[setEnd].is("WHERE")))
            ++setEnd;
        for (const auto& [a, b] : cut(i + 2, setEnd, 0)) {
            // An assignment needs a name, "=" and at least one token of value, so three tokens or
            // more. Commas in a call such as "f(x, y)" lie at depth 1 and do not split it.
            if (b < a + 3 || !isName(t[a]) || !isSymbol(t[a + 1], '='))
                return std::nullopt;
            c.values.push_back({t[a].text, text(a + 2, b), params(a + 2, b)});
        }
        whereFrom = setEnd < end ? setEnd + 1 : -1;
    } else if (t[0].is("DELETE")) {
        c.kind = StatementKind::Delete;
        const int from = skipTop(1);
        if (from >= t.size() || !t[from].is("FROM") || !tableAt(from + 1))
            return std::nullopt;
        c.table = t[from + 1].text;
        if (from + 2 < end) {
            if (!t[from + 2].is("WHERE"))
                return std::nullopt;
            whereFrom = from + 3;
        }
    } else {
        return std::nullopt;
    }
    // Without a WHERE the conditions stay empty. A WHERE that was read gives at least one, so an
    // empty list means that the statement has none.
    if (whereFrom < 0)
        return c;
    if (whereFrom >= end)
        return std::nullopt;
    int start = whereFrom;
    for (int k = whereFrom; k <= end; ++k) {
        // Cutting at AND would misread both: "a OR b AND c" does not consist of two conditions
        // that must both hold, and the AND of a BETWEEN joins its two bounds. Inside parentheses
        // they are deeper and stay within one condition's text.
        if (k < end && t[k].depth == 0 && (t[k].is("OR") || t[k].is("BETWEEN")))
            return std::nullopt;
        // The round at the end closes the last condition. "a = ? AND (b = 1 OR c = 2)" gives "a =
        // ?" with column a and one parameter, then the group with an empty column and none.
        if (k == end || (t[k].depth == 0 && t[k].is("AND"))) {
            if (k == start)
                return std::nullopt;
            // A word followed by an opening parenthesis is a function, not a column, so its
            // condition gets no column name.
            const bool named = isName(t[start]) && !(start + 1 < k && isSymbol(t[start + 1], '('));
            c.conditions.push_back({named ? t[start].text : QString(), text(start, k), params(start, k)});
            start = k + 1;
        }
    }
    return c;
}

// Gives one entry for each item that the top-level commas separate, including those it cannot
// read, so the index of an entry is the item's position in the list.
QVector<SelectItem> selectItems(const QString& sql)
{
    const QVector<Token> t = tokenize(sql);
    QVector<SelectItem> out;
    if (t.isEmpty() || !t[0].is("SELECT"))
        return out;
    bool plain;
    int i = selectListStart(t, &plain);
    int end = topLevelFrom(t);
    if (end < 0)
        end = t.size();
    while (i < end) {
        int j = i;
        while (j < end && !(t[j].depth == 0 && isSymbol(t[j], ',')))
            ++j;
        // The item is tokens [i, j), less a trailing alias.
        int last = j;
        // An alias is either "AS name" or a name right after the expression. After a dot the last
        // name is the column itself, as in "s.SaleAmount", and must stay.
        if (last - i >= 2 && isName(t[last - 1]) && (t[last - 2].is("AS")))
            last -= 2;
        else if (last - i >= 2 && isName(t[last - 1]) && !isSymbol(t[last - 2], '.')
                 && !isSymbol(t[last - 2], '('))
            last -= 1;
        SelectItem item;
        const int len = last - i;
        const auto columnAt = [&](int a, int b) {   // [q .] col within [a, b)
            if (b - a == 1 && (isName(t[a]) || isSymbol(t[a], '*')))
                return std::pair<QString, QString>{QString(), t[a].name()};
            if (b - a == 3 && isName(t[a]) && isSymbol(t[a + 1], '.') && (isName(t[a + 2]) || isSymbol(t[a + 2], '*')))
                return std::pair<QString, QString>{t[a].name(), t[a + 2].name()};
            return std::pair<QString, QString>{};
        };
        if (len >= 1) {
            auto [q, c] = columnAt(i, last);
            if (!c.isEmpty()) {
                item.qualifier = q;
                // "SUM(s.SaleAmount) AS Total" as the first item is tokens 1 to 8; without the
                // alias six remain, and columnAt reads tokens 3 to 5. Four is the least a call
                // with an argument takes, as in "COUNT(*)", whose column is "*".
                item.column = c;
            } else if (len >= 4 && t[i].type == Token::Word && isSymbol(t[i + 1], '(') && isSymbol(t[last - 1], ')')) {
                int a = i + 2;
                if (t[a].is("DISTINCT") || t[a].is("ALL"))
                    ++a;
                auto [q2, c2] = columnAt(a, last - 1);
                if (!c2.isEmpty()) {
                    item.function = t[i].text.toUpper();
                    item.qualifier = q2;
                    item.column = c2;
                }
            }
        }
        out << item;
        i = j + 1;
    }
    return out;
}

QVector<FromTable> fromTables(const QString& sql)
{
    const QVector<Token> t = tokenize(sql);
    QVector<FromTable> out;
    int i = topLevelFrom(t);
    if (i < 0)
        return out;
    ++i;
    // True while a table name may come next. It is set again by a comma or JOIN and cleared once a
    // table is read, so the names in an ON condition are not taken for tables.
    bool expectTable = true;
    for (; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.depth == 0 && (k.is("WHERE") || k.is("GROUP") || k.is("ORDER") || k.is("HAVING")
                             || k.is("LIMIT") || k.is("UNION")))
            break;
        if (isSymbol(k, ',') || k.is("JOIN")) {
            expectTable = true;
            continue;
        }
        // An opening parenthesis leaves the expectation standing, so nested joins such as "FROM (a
        // INNER JOIN b ON a.x = b.x) LEFT JOIN c" give a, b and c.
        if (!expectTable || isSymbol(k, '('))
            continue;
        if (!isName(k)) {
            expectTable = false;
            continue;
        }
        FromTable ft{k.name(), QString()};
        int j = i + 1;
        if (j < t.size() && t[j].is("AS"))
            ++j;
        if (j < t.size() && isName(t[j])) {
            ft.alias = t[j].name();
            // Moves past the alias so that the loop does not look at it again. Words such as ON
            // and INNER are not names, so they are not taken as aliases.
            i = j;
        }
        out << ft;
        expectTable = false;
    }
    return out;
}

} // namespace adodb::sqltext
