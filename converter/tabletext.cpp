#include "tabletext.h"

#include "datamodel/schema.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/sqltext.h"

#include <optional>

namespace qvconv {

namespace {

using adodb::sqltext::Token;
using adodb::sqltext::tokenize;

bool isSymbol(const Token& t, const char* s)
{
    return t.type == Token::Symbol && t.text == QLatin1String(s);
}

bool isName(const Token& t)
{
    return t.type == Token::Word || t.type == Token::QuotedName
           || (t.type == Token::String && t.text.startsWith(QLatin1Char('"')));
}

int endOf(const Token& t)
{
    return t.pos + int(t.text.size());
}

// Words that open a table constraint, or end a column's type and open a column constraint.
bool opensTableConstraint(const Token& t)
{
    return t.is("CONSTRAINT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("CHECK") || t.is("FOREIGN");
}

bool opensColumnConstraint(const Token& t)
{
    for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT", "COLLATE",
                          "REFERENCES", "GENERATED", "AS"})
        if (t.is(w))
            return true;
    return false;
}

// One definition between the parentheses of a CREATE TABLE statement: a column or a
// table constraint, as tokens of the statement.
struct Item {
    QVector<Token> tokens;
    int start() const { return tokens.first().pos; }
    int end() const { return endOf(tokens.last()); }
    bool isColumn() const { return isName(tokens.first()) && !opensTableConstraint(tokens.first()); }
    QString columnName() const { return tokens.first().name(); }
    // The index of the first token after the column's type.
    int typeEnd() const
    {
        int i = 1;
        while (i < tokens.size() && tokens[i].type == Token::Word && !opensColumnConstraint(tokens[i]))
            ++i;
        if (i < tokens.size() && isSymbol(tokens[i], "(")) {
            const int depth = tokens[i].depth;
            ++i;
            while (i < tokens.size() && !(isSymbol(tokens[i], ")") && tokens[i].depth == depth))
                ++i;
            if (i < tokens.size())
                ++i;
        }
        return i;
    }
    // The index of the token that opens the column constraint `word`, or -1.
    int clause(const char* word) const
    {
        const int depth = tokens.first().depth;
        for (int i = typeEnd(); i < tokens.size(); ++i)
            if (tokens[i].depth == depth && tokens[i].is(word))
                return i;
        return -1;
    }
    // The index of the first token after the clause that starts at i (a keyword and one
    // value, which may be a parenthesised expression or a signed number).
    int clauseEnd(int i) const
    {
        ++i;
        if (i < tokens.size() && tokens[i].type == Token::Symbol && (tokens[i].text == "-" || tokens[i].text == "+"))
            ++i;
        if (i < tokens.size() && isSymbol(tokens[i], "(")) {
            const int depth = tokens[i].depth;
            ++i;
            while (i < tokens.size() && !(isSymbol(tokens[i], ")") && tokens[i].depth == depth))
                ++i;
        }
        return qMin(i + 1, int(tokens.size()));
    }
};

struct CreateTable {
    QString sql;
    QVector<Token> tokens;
    int nameToken = -1;
    int close = -1;           // token index of the closing parenthesis
    QVector<Item> items;

    const Item* column(const QString& name) const
    {
        for (const Item& it : items)
            if (it.isColumn() && it.columnName().compare(name, Qt::CaseInsensitive) == 0)
                return &it;
        return nullptr;
    }
    const Item* constraint(const QString& name) const
    {
        for (const Item& it : items)
            if (it.tokens.first().is("CONSTRAINT") && it.tokens.size() > 1
                && it.tokens[1].name().compare(name, Qt::CaseInsensitive) == 0)
                return &it;
        return nullptr;
    }
};

[[noreturn]] void itemNotFound()
{
    throw adodb::makeError(adodb::ErrorKind::ItemNotFound);
}

// A CREATE TABLE statement taken apart; nothing when the text is not one.
std::optional<CreateTable> parseCreate(const QString& sql)
{
    CreateTable c;
    c.sql = sql;
    c.tokens = tokenize(sql);
    const auto& t = c.tokens;
    if (t.size() < 4 || !t[0].is("CREATE"))
        return std::nullopt;
    int i = 1;
    while (i < t.size() && !t[i].is("TABLE"))
        ++i;
    ++i;
    while (i < t.size() && (t[i].is("IF") || t[i].is("NOT") || t[i].is("EXISTS")))
        ++i;
    if (i >= t.size() || !isName(t[i]))
        return std::nullopt;
    c.nameToken = i;
    int open = i + 1;
    if (open >= t.size() || !isSymbol(t[open], "(") || t[open].depth != 0)
        return std::nullopt;
    Item current;
    for (int k = open + 1; k < t.size(); ++k) {
        if (isSymbol(t[k], ")") && t[k].depth == 0) {
            c.close = k;
            break;
        }
        if (isSymbol(t[k], ",") && t[k].depth == 1) {
            if (!current.tokens.isEmpty())
                c.items << current;
            current = Item();
            continue;
        }
        current.tokens << t[k];
    }
    if (c.close < 0)
        return std::nullopt;
    if (!current.tokens.isEmpty())
        c.items << current;
    return c;
}

CreateTable parseOrFail(const QString& sql)
{
    auto c = parseCreate(sql);
    if (!c)
        itemNotFound();
    return *c;
}

// The target statement that creates the table, taken apart.
CreateTable targetCreate(const QString& table)
{
    for (const QString& s : targetTableStatements(table))
        if (auto c = parseCreate(s))
            return *c;
    itemNotFound();
}

} // namespace

QString quoteName(const QString& name)
{
    // Brackets where they can hold the name: SQLite takes them only as a name, never as
    // a text. A name with "]" goes between double quotes, doubled inside.
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString withColumnType(const QString& createSql, const QString& column, const QString& typeText)
{
    const CreateTable c = parseOrFail(createSql);
    const Item* it = c.column(column);
    if (!it)
        itemNotFound();
    // The rest of the definition stays, less any collation: the new type brings its own.
    const int typeEnd = it->typeEnd();
    QString rest;
    int from = typeEnd < it->tokens.size() ? it->tokens[typeEnd].pos : it->end();
    for (int i = typeEnd; i < it->tokens.size(); ++i) {
        if (it->tokens[i].is("COLLATE") && it->tokens[i].depth == it->tokens.first().depth) {
            rest += createSql.mid(from, it->tokens[i].pos - from);
            const int after = qMin(i + 1, int(it->tokens.size()) - 1);
            from = endOf(it->tokens[after]);
            i = after;
        }
    }
    rest += createSql.mid(from, it->end() - from);
    rest = rest.trimmed();
    const QString def = createSql.mid(it->start(), endOf(it->tokens.first()) - it->start()) + QLatin1Char(' ')
                        + typeText + (rest.isEmpty() ? QString() : QLatin1Char(' ') + rest);
    return createSql.left(it->start()) + def + createSql.mid(it->end());
}

QString withConstraint(const QString& createSql, const QString& constraintText)
{
    const CreateTable c = parseOrFail(createSql);
    const int at = c.items.isEmpty() ? c.tokens[c.close].pos : c.items.last().end();
    return createSql.left(at) + QStringLiteral(",\n  ") + constraintText + createSql.mid(at);
}

QString withTableName(const QString& createSql, const QString& name)
{
    const CreateTable c = parseOrFail(createSql);
    const Token& t = c.tokens[c.nameToken];
    return createSql.left(t.pos) + quoteName(name) + createSql.mid(endOf(t));
}

QStringList constraintNames(const QString& createSql)
{
    QStringList out;
    const auto c = parseCreate(createSql);
    if (!c)
        return out;
    for (const Item& it : c->items)
        for (int i = 0; i + 1 < it.tokens.size(); ++i)
            if (it.tokens[i].is("CONSTRAINT"))
                out << it.tokens[i + 1].name();
    return out;
}

QStringList targetTableStatements(const QString& table)
{
    QStringList out;
    for (const QString& s : qvdm::createStatements(adodb::Backend::File)) {
        const QVector<Token> t = tokenize(s);
        if (t.size() < 3 || !t[0].is("CREATE"))
            continue;
        QString target;
        if (t[1].is("TABLE")) {
            target = t[2].name();
        } else {
            for (int i = 1; i + 1 < t.size(); ++i)
                if (t[i].is("ON") && t[i].depth == 0) {
                    target = t[i + 1].name();
                    break;
                }
        }
        if (target.compare(table, Qt::CaseInsensitive) == 0)
            out << s;
    }
    return out;
}

namespace {

// The text of tokens [from, to) of a statement's item.
QString span(const CreateTable& c, const Item& it, int from, int to)
{
    if (from >= to)
        return QString();
    return c.sql.mid(it.tokens[from].pos, endOf(it.tokens[to - 1]) - it.tokens[from].pos);
}

// The column's type and, when wanted, its collation and default, from the target definition.
QString targetColumnText(const QString& table, const QString& column, bool withDefault)
{
    const CreateTable c = targetCreate(table);
    const Item* it = c.column(column);
    if (!it)
        itemNotFound();
    QStringList parts;
    parts << span(c, *it, 1, it->typeEnd());
    if (const int i = it->clause("COLLATE"); i >= 0)
        parts << span(c, *it, i, it->clauseEnd(i));
    if (const int i = it->clause("DEFAULT"); withDefault && i >= 0)
        parts << span(c, *it, i, it->clauseEnd(i));
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString targetColumnType(const QString& table, const QString& column)
{
    return targetColumnText(table, column, false);
}

QString targetColumnDeclaration(const QString& table, const QString& column)
{
    return targetColumnText(table, column, true);
}

QString targetConstraint(const QString& table, const QString& constraintName)
{
    const CreateTable c = targetCreate(table);
    const Item* it = c.constraint(constraintName);
    if (!it)
        itemNotFound();
    return span(c, *it, 0, int(it->tokens.size()));
}

} // namespace qvconv
