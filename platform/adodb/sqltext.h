#pragma once
// A light reading of the SQL texts the program writes: enough to tell a plain
// single-table SELECT (which a record set serves as a keyset) from anything else, to find
// the table a statement writes, and to name the columns an aggregate reads. Literals,
// quoted names, comments and parentheses are skipped correctly; nothing here rewrites
// caller text except by cutting it at its own clause boundaries.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace adodb::sqltext {

struct Token {
    enum Type { Word, QuotedName, String, Number, Symbol, Param };
    Type type;
    QString text;    // as written (quotes included)
    int pos;         // offset in the statement
    int depth;       // parenthesis depth
    bool open = false;   // a literal or quoted name that the text never closes
    bool is(const char* word) const;   // a keyword, without regard to case
    QString name() const;              // a name without its quotes
};

QVector<Token> tokenize(const QString& sql);

// SELECT [ALL] * | col, [t.]col, ... FROM table [[AS] alias] [WHERE ...] [ORDER BY ...]
struct SimpleSelect {
    QString table;           // the table's name, unquoted
    QString tableText;       // as written
    QString alias;           // as written, or empty
    QStringList columns;     // unquoted names; empty for *
    QString where;           // the condition text, or empty
    QString orderBy;         // the ORDER BY items, or empty
};
std::optional<SimpleSelect> parseSimpleSelect(const QString& sql);

enum class StatementKind { Select, Insert, Update, Delete, Ddl, Other };
StatementKind statementKind(const QString& sql);
// The table an INSERT, UPDATE, DELETE, ALTER/CREATE/DROP TABLE statement names.
QString statementTable(const QString& sql);

// A statement that changes rows, read into what a look for its effect needs:
// INSERT INTO t (c, ...) VALUES (e, ...); UPDATE [TOP (n)] t SET c = e, ... [WHERE ...] [LIMIT n];
// DELETE [TOP (n)] FROM t [WHERE ...] [LIMIT n]. Every value, assignment and condition keeps its
// text as written and the count of the "?" in it, so that the values bound to the statement can
// be dealt out to its parts in order. A WHERE is taken apart at its top-level ANDs only; one
// with a top-level OR or BETWEEN is not read (nothing comes back).
struct ChangePart {
    QString column;   // as written: the column a value goes to or an assignment sets, or the name a
                      // condition starts with (empty when it starts with anything else)
    QString text;     // the value, or the whole condition, as written
    int params = 0;   // the "?" in the text
    bool isParam() const { return text == QLatin1String("?"); }
};
struct ChangeStatement {
    StatementKind kind = StatementKind::Other;
    QString table;                // as written
    QVector<ChangePart> values;   // INSERT: each column with its value; UPDATE: each assignment
    QVector<ChangePart> conditions;
};
std::optional<ChangeStatement> parseChange(const QString& sql);

// The items of a SELECT list that read one column, directly or through an aggregate:
// "SUM(s.SaleAmount) AS Total" -> {function "SUM", qualifier "s", column "SaleAmount"}.
// Items that are anything else come back with an empty column.
struct SelectItem {
    QString function;   // upper case, or empty
    QString qualifier;
    QString column;
};
QVector<SelectItem> selectItems(const QString& sql);

// The tables of the FROM clause with their aliases (alias empty when none).
struct FromTable {
    QString table;
    QString alias;
};
QVector<FromTable> fromTables(const QString& sql);

} // namespace adodb::sqltext
