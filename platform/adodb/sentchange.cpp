// What a transaction on a server sent, so that a commit whose answer was lost is looked up
// rather than guessed, and what a window's save done again does with its earlier save's rows.
//
// Each insert, update and delete of a transaction is noted with the condition that finds its
// row as the change left it: an inserted row holding every value bound to it (its key, as the
// program chose it or as the server gave it, among them), an updated row holding what was set
// where the statement's other conditions still find it, a deleted row still there. Texts are
// compared byte for byte, so that a row another desktop wrote with other letters is not taken
// for this one. Nothing is ever found by a key alone: a number the server gave can be given
// again to another desktop's row once the server has lost the first (a restart undoes an
// insert whose commit never reached it, and InnoDB takes the highest number stored).
#include "connection.h"

#include "connection_p.h"

#include <QSqlQuery>

#include <algorithm>

namespace adodb {

namespace {

// The save that notes what an unknown commit sent, on this thread.
thread_local SentSave* notingSave = nullptr;

using sqltext::StatementKind;

// A name as a statement spells it, without its quotes.
QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2
        && ((name.front() == u'`' && name.back() == u'`') || (name.front() == u'"' && name.back() == u'"')
            || (name.front() == u'[' && name.back() == u']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool sameName(const QString& a, const QString& b)
{
    return unquoted(a).compare(unquoted(b), Qt::CaseInsensitive) == 0;
}

// The key column of a table the catalogue knows, or nothing.
const ColumnInfo* keyOf(const TableInfo* t)
{
    return t && t->keyColumn >= 0 ? &t->columns[t->keyColumn] : nullptr;
}

// True for a value the driver binds as NULL: a null text, date or byte string as much as an
// empty value.
bool boundAsNull(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return v.isNull();
    }
}

} // namespace

// What an earlier commit of a window's save sent, while its outcome is not known: each
// commit's changes, the latest last. A commit made by a save done again took back the ones
// before it, so at most one of them is stored.
struct SentSave::Rows {
    struct Commit {
        std::vector<SentChange> changes;
        bool unlooked = false;
    };
    std::vector<Commit> commits;
};

const sqltext::ChangeStatement* ConnectionImpl::changeOf(const QString& sql)
{
    auto it = changeStatements.constFind(sql);
    if (it == changeStatements.constEnd()) {
        if (changeStatements.size() >= 256)
            changeStatements.clear();
        it = changeStatements.insert(sql, sqltext::parseChange(sql));
    }
    return it->has_value() ? &**it : nullptr;
}

void ConnectionImpl::holdsValue(const TableInfo* t, const QString& column, const QVariant& value,
                                QStringList& conditions, QVariantList& values) const
{
    if (boundAsNull(value)) {
        conditions << column + QStringLiteral(" IS NULL");
        return;
    }
    const int i = t ? t->columnIndex(unquoted(column)) : -1;
    const FieldKind kind = i >= 0 ? t->columns[i].kind : FieldKind::Unknown;
    if (info.backend == Backend::MySql && (kind == FieldKind::Text || kind == FieldKind::Memo))
        conditions << QStringLiteral("CAST(%1 AS BINARY) = CAST(? AS BINARY)").arg(column);
    else if (info.backend == Backend::MySql && kind == FieldKind::Money)
        conditions << column + QStringLiteral(" = CAST(? AS DECIMAL(65,4))");
    else
        conditions << column + QStringLiteral(" = ?");
    values << value;
}

QVariant ConnectionImpl::takeKeyToKeep(const QString& table)
{
    const auto it = std::find_if(keysToKeep.begin(), keysToKeep.end(),
                                 [&](const auto& kept) { return sameName(kept.first, table); });
    if (it == keysToKeep.end())
        return {};
    const QVariant key = it->second;
    keysToKeep.erase(it);
    return key;
}

// A change in a transaction on a server. An update of a window's save first reads what it is
// about to change, for a save done again to put back. An insert into a table the server
// numbers, in a save done again that took back a row of that table, takes that row's number
// (and gives it to LAST_INSERT_ID(), as a number the server chose would be).
WriteResult ConnectionImpl::writeNoted(const QString& sql, const QVariantList& values)
{
    const StatementKind kind = sqltext::statementKind(sql);
    const bool changesRows = kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete;
    const sqltext::ChangeStatement* change = changesRows ? changeOf(sql) : nullptr;
    const TableInfo* t = change ? table(unquoted(change->table)) : nullptr;
    const ColumnInfo* key = keyOf(t);
    QString text = sql;
    QVariantList bound = values;
    QVariant keptKey;
    if (change && change->kind == StatementKind::Insert && key && key->autoNumber && info.backend == Backend::MySql
        && std::none_of(change->values.begin(), change->values.end(),
                        [&](const sqltext::ChangePart& p) { return sameName(p.column, key->name); })) {
        keptKey = takeKeyToKeep(change->table);
        if (keptKey.isValid()) {
            QStringList columns, marks;
            for (const sqltext::ChangePart& p : change->values) {
                columns << p.column;
                marks << p.text;
            }
            columns << dialect.quoteIdent(key->name);
            marks << QStringLiteral("LAST_INSERT_ID(?)");
            text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(change->table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            bound << keptKey;
        }
    }
    // The values an update's condition takes, after the ones its assignments take.
    int setParams = 0;
    if (change)
        for (const sqltext::ChangePart& p : change->values)
            setParams += p.params;
    std::vector<QVariantList> before;
    if (change && change->kind == StatementKind::Update && notingSave && !change->conditions.isEmpty()) {
        QStringList columns, where;
        if (key)
            columns << dialect.quoteIdent(key->name);
        for (const sqltext::ChangePart& p : change->values)
            columns << p.column;
        for (const sqltext::ChangePart& c : change->conditions)
            where << c.text;
        QString read = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                           .arg(columns.join(QStringLiteral(", ")), change->table, where.join(QStringLiteral(" AND ")));
        if (info.backend == Backend::MySql)
            read += QStringLiteral(" FOR UPDATE");
        QueryPtr q = run(read, values.mid(setParams));
        while (q->next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << q->value(i);
            before.push_back(row);
        }
        q->finish();
    }

    QueryPtr q = run(text, bound);
    WriteResult out;
    out.rowsAffected = q->numRowsAffected();
    out.lastInsertId = keptKey.isValid() ? keptKey : q->lastInsertId();
    out.replayed = replayed;
    q->finish();

    if (!changesRows || (kind != StatementKind::Insert && out.rowsAffected <= 0))
        return out;   // nothing changed: nothing to look for
    if (!change) {
        sentUnlooked = true;
        return out;
    }
    SentChange noted;
    noted.kind = change->kind;
    noted.table = change->table;
    QStringList look;
    qsizetype next = 0;   // the next bound value
    bool wrote = false;   // a value written that the look holds
    for (const sqltext::ChangePart& p : change->values) {
        if (p.isParam()) {
            const QVariant& v = values.value(next);
            if (change->kind == StatementKind::Insert && key && sameName(p.column, key->name))
                noted.key = v;
            if (change->kind == StatementKind::Update)
                noted.setColumns << p.column;
            holdsValue(t, p.column, v, look, noted.lookValues);
            wrote = true;
        }
        next += p.params;
    }
    if (change->kind == StatementKind::Insert && key && noted.key.isNull()) {
        const QVariant given = out.lastInsertId;
        if (given.isValid() && given.toLongLong() > 0) {
            noted.key = given;
            holdsValue(t, dialect.quoteIdent(key->name), given, look, noted.lookValues);
            wrote = true;
        }
    }
    // The conditions that still find the row: an update's own on the columns it did not set
    // (every one of a delete's).
    QStringList kept;
    QVariantList keptValues;
    for (const sqltext::ChangePart& c : change->conditions) {
        const bool set = std::any_of(change->values.begin(), change->values.end(),
                                     [&](const sqltext::ChangePart& p) { return sameName(p.column, c.column); });
        if (!set || change->kind == StatementKind::Delete) {
            kept << c.text;
            keptValues << values.mid(next, c.params);
        }
        next += c.params;
    }
    noted.look = (kept + look).join(QStringLiteral(" AND "));
    noted.lookValues = keptValues + noted.lookValues;
    if ((change->kind == StatementKind::Delete && kept.isEmpty()) || (change->kind != StatementKind::Delete && !wrote)) {
        sentUnlooked = true;
        return out;
    }
    noted.before = std::move(before);
    sent.push_back(std::move(noted));
    return out;
}

// Each change is looked for, with a locking read on MariaDB, so that a commit the server is
// still finishing is waited for, not missed. A transaction is whole or nothing: one row found
// holding what it wrote proves it done (another desktop may have changed or removed another
// of its rows since); none found, it was not done, unless something it sent cannot be looked
// for. A transaction that only deleted was done when none of its rows is there.
SentFound ConnectionImpl::lookFor(const std::vector<SentChange>& changes, bool someUnlooked)
{
    bool written = false, notWritten = false, deleted = false, notDeleted = false;
    for (const SentChange& c : changes) {
        QString text = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(c.table, c.look);
        if (info.backend == Backend::MySql)
            text += QStringLiteral(" LOCK IN SHARE MODE");
        QueryPtr q = run(text, c.lookValues);
        const bool there = q->next() && q->value(0).toLongLong() > 0;
        q->finish();
        if (c.kind == StatementKind::Delete)
            (there ? notDeleted : deleted) = true;
        else
            (there ? written : notWritten) = true;
        if (written)
            return SentFound::All;
    }
    if (someUnlooked || changes.empty())
        return SentFound::Part;
    if (notWritten || notDeleted)
        return SentFound::None;
    return deleted ? SentFound::All : SentFound::Part;
}

void ConnectionImpl::beginSave()
{
    txSave = notingSave;
    tookBack = false;
    keysToKeep.clear();
    if (!txSave || txSave->d->commits.empty())
        return;
    tookBack = true;
    const auto limitOne = [&](const QString& verb, const QString& rest) {
        return info.backend == Backend::SqlServer ? verb + QStringLiteral(" TOP (1) ") + rest
                                                  : verb + QLatin1Char(' ') + rest + QStringLiteral(" LIMIT 1");
    };
    try {
        // The latest commit first: one that took back an earlier one, when it is stored, is
        // the only one stored.
        for (auto commit = txSave->d->commits.rbegin(); commit != txSave->d->commits.rend(); ++commit) {
            bool found = false;
            std::vector<std::pair<QString, QVariant>> keys;
            for (auto c = commit->changes.rbegin(); c != commit->changes.rend(); ++c) {
                if (c->kind == StatementKind::Insert) {
                    // The row goes, where it still holds every value written; it is written
                    // again by the save under the same key.
                    QueryPtr q = run(limitOne(QStringLiteral("DELETE"), QStringLiteral("FROM %1 WHERE %2").arg(c->table, c->look)),
                                     c->lookValues);
                    const bool gone = q->numRowsAffected() > 0;
                    q->finish();
                    found = found || gone;
                    if (gone && c->key.isValid())
                        keys.emplace(keys.begin(), c->table, c->key);
                } else if (c->kind == StatementKind::Update) {
                    // The values the update replaced go back, where the row still holds what
                    // it wrote.
                    const TableInfo* t = table(unquoted(c->table));
                    const ColumnInfo* key = keyOf(t);
                    const int first = key ? 1 : 0;
                    for (const QVariantList& row : c->before) {
                        QStringList sets, where{c->look};
                        QVariantList values;
                        for (int i = 0; i < c->setColumns.size(); ++i) {
                            sets << c->setColumns[i] + QStringLiteral(" = ?");
                            values << row.value(first + i);
                        }
                        values << c->lookValues;
                        if (key)
                            holdsValue(t, dialect.quoteIdent(key->name), row.value(0), where, values);
                        QueryPtr q = run(limitOne(QStringLiteral("UPDATE"),
                                                  QStringLiteral("%1 SET %2 WHERE %3")
                                                      .arg(c->table, sets.join(QStringLiteral(", ")),
                                                           where.join(QStringLiteral(" AND ")))),
                                         values);
                        found = found || q->numRowsAffected() > 0;
                        q->finish();
                    }
                }
            }
            if (found) {
                keysToKeep = std::move(keys);
                break;
            }
        }
    } catch (...) {
        txLevel = 1;
        rollback();
        throw;
    }
}

void ConnectionImpl::endSave(bool committed) noexcept
{
    if (committed && txSave && tookBack)
        txSave->forget();
    txSave = nullptr;
    tookBack = false;
    keysToKeep.clear();
}

void ConnectionImpl::keepUnresolved()
{
    SentSave* save = txSave ? txSave : notingSave;
    if (save && (!sent.empty() || sentUnlooked))
        save->d->commits.push_back({sent, sentUnlooked});
}

SentSave::SentSave() : d(std::make_unique<Rows>()) {}

SentSave::~SentSave()
{
    if (notingSave == this)
        notingSave = nullptr;
}

SentSave::Noting::Noting(SentSave& save) : m_previous(notingSave)
{
    notingSave = &save;
}

SentSave::Noting::~Noting()
{
    notingSave = m_previous;
}

bool SentSave::pending() const
{
    return !d->commits.empty();
}

void SentSave::forget()
{
    d->commits.clear();
}

QVariant Connection::keyToKeep(const QString& table)
{
    return d->takeKeyToKeep(table);
}

} // namespace adodb
