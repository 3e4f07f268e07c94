/*
 * Parses the text of a record set's filter into a tree and applies that tree in two ways: as a SQL
 * condition with bound values, or directly to a row whose values a callback supplies. Parser works
 * over the tokens by recursive descent, resolving field names to indexes and turning literals into
 * the field's type, so neither use has to parse or convert the criterion again. sqlOf() and
 * evaluate() walk the same nodes and have to agree on what a criterion means; a new node type or
 * operator needs a branch in both. Text that does not parse raises BadArguments.
 */
#include "criteria.h"

#include "currency.h"
#include "errors.h"
#include "sqltext.h"
#include "textcollation.h"

#include <QDateTime>
#include <QLocale>

namespace adodb {

using sqltext::Token;

// And and Or use only left and right, and both are set. The other types are leaves and use field,
// an index into the columns given to the parser; op is read only for Compare, and value only for
// Compare and the two LIKE types.
struct Criteria::Node {
    enum Type { And, Or, Compare, IsNull, IsNotNull, Like, NotLike } type = Compare;
    std::unique_ptr<Node> left, right;
    int field = -1;
    QString op;          // =, <>, <, >, <=, >=
    QVariant value;      // the literal in the field's form
};

namespace {

// Being noreturn, it lets fieldIndex(), literal() and dateLiteral() end in a call to it without
// returning a value.
[[noreturn]] void bad()
{
    throw makeError(ErrorKind::BadArguments);
}

// One method per level of precedence, sharing the cursor m_i: each consumes the tokens it
// recognises and leaves the cursor on the first one it does not. The text and the columns are held
// by reference and must outlive the parser.
class Parser {
public:
    Parser(const QString& text, const QVector<ColumnInfo>& fields)
        : m_text(text), m_tokens(sqltext::tokenize(text)), m_fields(fields) {}

    std::unique_ptr<Criteria::Node> parse()
    {
        // Open tokens are refused before anything else because literal() strips the first and last
        // character of a string without looking at the last one.
        for (const Token& t : m_tokens)
            if (t.open)
                bad();
        auto n = orExpr();
        // Without this check "A = 1 B = 2" would be accepted as "A = 1" and the rest silently
        // ignored. Text with no tokens at all has already failed in fieldIndex().
        if (m_i != m_tokens.size())
            bad();
        return n;
    }

private:
    const Token* peek() const { return m_i < m_tokens.size() ? &m_tokens[m_i] : nullptr; }
    bool symbol(const char* s) const
    {
        const Token* t = peek();
        return t && t->type == Token::Symbol && t->text == QLatin1String(s);
    }
    bool word(const char* w) const { return peek() && peek()->is(w); }

    std::unique_ptr<Criteria::Node> join(Criteria::Node::Type type, std::unique_ptr<Criteria::Node> l,
                                         std::unique_ptr<Criteria::Node> r)
    {
        auto n = std::make_unique<Criteria::Node>();
        n->type = type;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // AND binds tighter than OR because the operands here are whole AND chains: "a=1 OR b=2 AND
    // c=3" becomes Or(a, And(b, c)). Chains of the same word group from the left.
    std::unique_ptr<Criteria::Node> orExpr()
    {
        auto n = andExpr();
        while (word("OR")) {
            ++m_i;
            n = join(Criteria::Node::Or, std::move(n), andExpr());
        }
        return n;
    }

    std::unique_ptr<Criteria::Node> andExpr()
    {
        auto n = factor();
        while (word("AND")) {
            ++m_i;
            n = join(Criteria::Node::And, std::move(n), factor());
        }
        return n;
    }

    // NOT is not handled here; it is understood only in IS NOT NULL and NOT LIKE. A NOT in front
    // of a comparison would be looked up as a field name.
    std::unique_ptr<Criteria::Node> factor()
    {
        if (symbol("(")) {
            ++m_i;
            auto n = orExpr();
            if (!symbol(")"))
                bad();
            ++m_i;
            return n;
        }
        return comparison();
    }

    int fieldIndex()
    {
        const Token* t = peek();
        if (!t || (t->type != Token::Word && t->type != Token::QuotedName))
            bad();
        const QString name = t->name();
        ++m_i;
        // Names are matched without regard to case and the first match wins, so of two columns
        // with the same name only the earlier can be filtered on.
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        bad();
    }

    std::unique_ptr<Criteria::Node> comparison()
    {
        auto n = std::make_unique<Criteria::Node>();
        n->field = fieldIndex();
        if (word("IS")) {
            ++m_i;
            bool negated = false;
            if (word("NOT")) {
                negated = true;
                ++m_i;
            }
            if (!word("NULL"))
                bad();
            ++m_i;
            n->type = negated ? Criteria::Node::IsNotNull : Criteria::Node::IsNull;
            return n;
        }
        bool notLike = false;
        if (word("NOT")) {
            ++m_i;
            notLike = true;
            if (!word("LIKE"))
                bad();
        }
        if (word("LIKE")) {
            ++m_i;
            // The pattern must be quoted text; LIKE 5 and LIKE Null are both refused.
            const QVariant v = literal();
            if (v.typeId() != QMetaType::QString)
                bad();
            n->type = notLike ? Criteria::Node::NotLike : Criteria::Node::Like;
            n->value = v;
            return n;
        }
        const Token* t = peek();
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">=", "!="};
        if (!t || t->type != Token::Symbol || !ops.contains(t->text))
            bad();
        // Both spellings are stored as "<>", so evaluate() and the Null handling below need to
        // know only one.
        n->op = t->text == QLatin1String("!=") ? QStringLiteral("<>") : t->text;
        ++m_i;
        const QVariant v = literal();
        // "= Null" and "<> Null" are turned into the IS NULL tests, since in SQL a comparison with
        // NULL is never true and would find no rows. An ordering against Null has no such meaning
        // and is refused.
        if (!v.isValid()) {
            if (n->op == QLatin1String("="))
                n->type = Criteria::Node::IsNull;
            else if (n->op == QLatin1String("<>"))
                n->type = Criteria::Node::IsNotNull;
            else
                bad();
            return n;
        }
        // The literal takes the column's type here, once, so the SQL and the row comparison start
        // from the same value. A literal that does not fit the column is an error, not a criterion
        // that matches nothing.
        const auto typed = coerce(v, m_fields[n->field]);
        if (!typed || !typed->isValid())
            bad();
        n->value = *typed;
        return n;
    }

    // A literal: 'text', a number, #date#, Null, True or False. Null gives an invalid QVariant.
    QVariant literal()
    {
        const Token* t = peek();
        if (!t)
            bad();
        if (t->type == Token::String && t->text.startsWith(u'\'')) {
            ++m_i;
            // The outer quotes go and doubled ones are halved: 'O''Brien' becomes O'Brien.
            QString s = t->text.mid(1, t->text.size() - 2);
            s.replace(QStringLiteral("''"), QStringLiteral("'"));
            return s;
        }
        bool negative = false;
        if (t->type == Token::Symbol && t->text == QLatin1String("-")) {
            negative = true;
            ++m_i;
            t = peek();
            if (!t || t->type != Token::Number)
                bad();
        }
        if (t->type == Token::Number) {
            ++m_i;
            // The sign joins the digits before conversion, so -9223372036854775808 still fits a
            // 64-bit integer, which its digits alone would not. Fractions, and whole numbers
            // beyond 64 bits, fall through to double.
            const QString s = (negative ? QStringLiteral("-") : QString()) + t->text;
            bool ok = false;
            const qlonglong whole = s.toLongLong(&ok);
            if (ok)
                return whole;
            const double d = s.toDouble(&ok);
            if (!ok)
                bad();
            return d;
        }
        if (t->type == Token::Symbol && t->text == QLatin1String("#")) {
            // The tokenizer has split the date at its punctuation, so the tokens serve only to
            // find the closing "#"; the date itself is cut from the original text by position,
            // with its blanks and separators intact.
            const int start = t->pos + 1;
            ++m_i;
            while (m_i < m_tokens.size() && !(m_tokens[m_i].type == Token::Symbol && m_tokens[m_i].text == QLatin1String("#")))
                ++m_i;
            if (m_i >= m_tokens.size())
                bad();
            const QString inner = m_text.mid(start, m_tokens[m_i].pos - start).trimmed();
            ++m_i;
            return dateLiteral(inner);
        }
        if (t->is("NULL")) {
            ++m_i;
            return {};
        }
        if (t->is("TRUE") || t->is("FALSE")) {
            ++m_i;
            // True is -1, as in Access, and comparison() then fits it to the column. t still
            // points at the word just consumed, whatever m_i now is.
            return t->is("TRUE") ? -1 : 0;
        }
        bad();
    }

    // #...# holds an ISO date or a month/day/year date; a time may follow.
    static QVariant dateLiteral(const QString& s)
    {
        if (auto d = parseDateText(s))
            return *d;
        // The C locale and fixed formats keep the desktop's regional settings out of it: here
        // 3/4/2024 is 4 March. A time of midnight gives a plain date, the same as no time at all.
        const QLocale c = QLocale::c();
        for (const char* f : {"M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy"}) {
            const QDateTime dt = c.toDateTime(s, QLatin1String(f));
            if (dt.isValid())
                return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        bad();
    }

    const QString& m_text;
    QVector<Token> m_tokens;
    const QVector<ColumnInfo>& m_fields;
    int m_i = 0;
};

// "_" and "%" pass through and keep their wildcard meaning. For SQL Server "a[1]*" becomes
// "a[[]1]%", where "[[]" is a set holding just the bracket.
QString likePattern(const QString& adoPattern, Backend backend)
{
    QString p = adoPattern;
    // SQL Server's LIKE reads "[" as the start of a set of characters; elsewhere, as here,
    // it is the character itself.
    if (backend == Backend::SqlServer)
        p.replace(u'[', QStringLiteral("[[]"));
    p.replace(u'*', u'%');
    return p;
}

// A value meets a criterion's LIKE pattern ("*" or "%" any run of characters, "_" one) as the data file's
// LIKE matches it.
bool likeMatches(const QString& text, const QString& adoPattern)
{
    return matchesLike(text.toStdString(), likePattern(adoPattern, Backend::File).toStdString());
}

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        // Currency is a type of its own with no QMetaType constant, so it has to be compared by
        // metatype.
        return v.metaType() == QMetaType::fromType<Currency>();
    }
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A plain date counts as midnight, so a field holding 4 March 10:00 is greater than #3/4/2024#,
// not equal to it.
QDateTime asDateTime(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

// -1, 0, 1; nullopt when the two cannot be compared.
std::optional<int> compareValues(const QVariant& a, const QVariant& b)
{
    const QMetaType money = QMetaType::fromType<Currency>();
    // Two money values are compared as Currency, without a detour through double. This must stay
    // ahead of the numeric test, which would accept them too.
    if (a.metaType() == money && b.metaType() == money) {
        const auto x = a.value<Currency>(), y = b.value<Currency>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDate(a) && isDate(b)) {
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Pairs not caught above, such as a number against a text, are compared as text with
    // compareText().
    const int c = compareText(a.toString().toStdString(), b.toString().toStdString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A Null field fails Compare, LIKE and NOT LIKE alike, "<>" included. SQL calls such a result
// unknown rather than false, but in a WHERE clause the two select the same rows as long as nothing
// negates them. The tree has no node that negates another; adding one would need three-valued
// logic here.
bool evaluate(const Criteria::Node& n, const std::function<QVariant(int)>& value)
{
    switch (n.type) {
    case Criteria::Node::And:
        return evaluate(*n.left, value) && evaluate(*n.right, value);
    case Criteria::Node::Or:
        return evaluate(*n.left, value) || evaluate(*n.right, value);
    case Criteria::Node::IsNull:
        return value(n.field).isNull();
    case Criteria::Node::IsNotNull:
        return !value(n.field).isNull();
    case Criteria::Node::Like:
    case Criteria::Node::NotLike: {
        const QVariant v = value(n.field);
        if (v.isNull())
            return false;
        const bool m = likeMatches(v.toString(), n.value.toString());
        return n.type == Criteria::Node::Like ? m : !m;
    }
    case Criteria::Node::Compare: {
        const QVariant v = value(n.field);
        if (v.isNull())
            return false;
        const auto c = compareValues(v, n.value);
        if (!c)
            return false;
        if (n.op == QLatin1String("=")) return *c == 0;
        if (n.op == QLatin1String("<>")) return *c != 0;
        if (n.op == QLatin1String("<")) return *c < 0;
        if (n.op == QLatin1String(">")) return *c > 0;
        if (n.op == QLatin1String("<=")) return *c <= 0;
        if (n.op == QLatin1String(">=")) return *c >= 0;
        return false;
    }
    }
    return false;
}

// Values are appended to params in the order their "?" appear in the returned text. Whatever a
// branch writes must keep that pairing, as the values are bound by position.
QString sqlOf(const Criteria::Node& n, const QVector<ColumnInfo>& fields, Backend backend,
              const std::function<QString(int)>& columnSql, QVariantList& params)
{
    switch (n.type) {
    case Criteria::Node::And:
    case Criteria::Node::Or: {
        // Left before right: the values must follow the placeholders' order.
        const QString left = sqlOf(*n.left, fields, backend, columnSql, params);
        const QString right = sqlOf(*n.right, fields, backend, columnSql, params);
        // The parentheses carry the tree's grouping into the SQL, so it does not depend on
        // operator precedence there or on what the caller joins to it.
        return u'(' + left + (n.type == Criteria::Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + right + u')';
    }
    case Criteria::Node::IsNull:
        return columnSql(n.field) + QStringLiteral(" IS NULL");
    case Criteria::Node::IsNotNull:
        return columnSql(n.field) + QStringLiteral(" IS NOT NULL");
    case Criteria::Node::Like:
    case Criteria::Node::NotLike: {
        const QString pattern = likePattern(n.value.toString(), backend);
        const QString column = columnSql(n.field);
        if (n.type == Criteria::Node::NotLike)
            return params << pattern, column + QStringLiteral(" NOT LIKE ?");
        // A literal start on a text column of the data file: the range of the texts that
        // start with it, beside the LIKE, so that the column's index serves it.
        const Dialect::TextRange range = backend == Backend::File && fields[n.field].kind == FieldKind::Text
                                             ? Dialect::likePrefixRange(pattern)
                                             : Dialect::TextRange{};
        // The range is empty for a server, for a column that is not text and for a pattern without
        // a usable start; a plain LIKE then does the work.
        if (range.from.isEmpty())
            return params << pattern, column + QStringLiteral(" LIKE ?");
        // Three values for three placeholders: lower bound, upper bound, then the pattern, in the
        // order in which they are handed to likeInRange().
        params << range.from << range.below << pattern;
        const QString p = QStringLiteral("?");
        return Dialect::likeInRange(column, p, p, p);
    }
    case Criteria::Node::Compare: {
        const ColumnInfo& col = fields[n.field];
        // The value goes out in the back end's stored form. For money on MySQL the cast makes the
        // server compare it as a decimal with four places instead of in the type it was bound as.
        params << toStorage(n.value, col, backend);
        const QString placeholder = col.kind == FieldKind::Money && backend == Backend::MySql
                                        ? QStringLiteral("CAST(? AS DECIMAL(65,4))")
                                        : QStringLiteral("?");
        return columnSql(n.field) + u' ' + n.op + u' ' + placeholder;
    }
    }
    return {};
}

} // namespace

// These are defaulted here and not in the header because Node is complete only in this file, and
// destroying the tree needs the complete type.
Criteria::Criteria() = default;
Criteria::~Criteria() = default;
Criteria::Criteria(Criteria&&) noexcept = default;
Criteria& Criteria::operator=(Criteria&&) noexcept = default;

Criteria Criteria::parse(const QString& text, const QVector<ColumnInfo>& fields)
{
    Criteria c;
    c.m_fields = fields;
    // The parser is given the object's own copy of the columns, the one sqlOf() later indexes with
    // the nodes' field numbers, so the caller's list may change or go away afterwards.
    c.m_root = Parser(text, c.m_fields).parse();
    return c;
}

QString Criteria::toSql(Backend backend, const std::function<QString(int)>& columnSql, QVariantList& params) const
{
    // A Criteria that was never parsed gives an empty string and leaves params alone, so a caller
    // must not put WHERE or AND in front of it unchecked; matches() accepts any row in that state.
    return m_root ? sqlOf(*m_root, m_fields, backend, columnSql, params) : QString();
}

bool Criteria::matches(const std::function<QVariant(int)>& value) const
{
    return !m_root || evaluate(*m_root, value);
}

} // namespace adodb
