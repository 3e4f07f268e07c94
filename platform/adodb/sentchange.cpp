// What a transaction on a server sent, so that a commit whose answer was lost is looked up
// rather than guessed, and what a window's save done again does with its earlier save's rows:
// it writes them again in place, never deleting one to write it anew.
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
#include "saveroad.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace adodb {

namespace {

// The save that notes what an unknown commit sent, on this thread.
thread_local SentSave* notingSave = nullptr;

// What the write being made off the save road is, on this thread; nothing outside such a scope.
thread_local const char* offTheSaveRoad = nullptr;

// The writes made off the save road, for the whole process.
struct OffTheSaveRoad {
    QMutex guard;
    WritesOffTheSaveRoad seen;
    bool refuse = false;
};

OffTheSaveRoad& offRoad()
{
    static OffTheSaveRoad off;
    return off;
}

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

// True where two bound values are the same value (a null only as another).
bool sameValue(const QVariant& a, const QVariant& b)
{
    return boundAsNull(a) ? boundAsNull(b) : !boundAsNull(b) && a.toString() == b.toString();
}

bool sameValues(const QVariantList& a, const QVariantList& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameValue);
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
    bool firstChangesOnly = false;
};

namespace {
// How many changes of a transaction are noted where only whether its commit stood is looked
// for (no window's save, or a save that reads again what it stored).
constexpr size_t NotedFirstChanges = 1000;
} // namespace

// What a statement changes depends on its text alone, so it is read once for the whole
// program, whichever connection sends it (a window's connection is new at each save).
std::shared_ptr<const sqltext::ChangeStatement> ConnectionImpl::changeOf(const QString& sql)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<const sqltext::ChangeStatement>> read;
    const QMutexLocker lock(&guard);
    auto it = read.constFind(sql);
    if (it == read.constEnd()) {
        if (read.size() >= 256)
            read.clear();
        std::optional<sqltext::ChangeStatement> change = sqltext::parseChange(sql);
        it = read.insert(sql, change ? std::make_shared<const sqltext::ChangeStatement>(std::move(*change)) : nullptr);
    }
    return *it;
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

void ConnectionImpl::checkSaveRoad(const QString& sql)
{
    if (info.backend == Backend::File || offTheSaveRoad)
        return;
    if (txLevel > 0 ? txSave != nullptr || txOffTheSaveRoad : notingSave != nullptr)
        return;
    OffTheSaveRoad& off = offRoad();
    bool refuse = false;
    {
        const QMutexLocker lock(&off.guard);
        ++off.seen.count;
        off.seen.statements << sql.simplified().left(200);
        if (off.seen.statements.size() > 20)
            off.seen.statements.removeFirst();
        refuse = off.refuse;
    }
    if (refuse)
        throw AdoError(adoerr::ProviderError,
                       QStringLiteral("A write to the server outside a save was refused: ") + sql.simplified());
    if (txLevel > 0)
        txOffTheSaveRoad = true;
}

WritesOffTheSaveRoad writesOffTheSaveRoad()
{
    const QMutexLocker lock(&offRoad().guard);
    return offRoad().seen;
}

bool refuseWritesOffTheSaveRoad(bool refuse)
{
    const QMutexLocker lock(&offRoad().guard);
    return std::exchange(offRoad().refuse, refuse);
}

WriteOffTheSaveRoad::WriteOffTheSaveRoad(const char* what) : m_previous(offTheSaveRoad)
{
    offTheSaveRoad = what;
}

WriteOffTheSaveRoad::~WriteOffTheSaveRoad()
{
    offTheSaveRoad = m_previous;
}

QVariant ConnectionImpl::takeKeyToKeep(const QString& table, const QList<QPair<QString, QVariant>>& holding)
{
    const auto free = [&](const SentPlace& place) {
        return !place.used && !place.keyHandedOut && place.key.isValid() && sameName(place.table, table);
    };
    const auto holds = [&](const SentPlace& place) {
        for (const auto& [column, value] : holding) {
            const auto at = std::find_if(place.columns.begin(), place.columns.end(),
                                         [&](const QString& c) { return sameName(c, column); });
            if (at == place.columns.end() || !sameValue(place.values.value(at - place.columns.begin()), value))
                return false;
        }
        return true;
    };
    SentPlace* chosen = nullptr;
    for (SentPlace& place : places)
        if (free(place) && (!chosen || (!holding.isEmpty() && holds(place) && !holds(*chosen))))
            chosen = &place;
    if (!chosen)
        return {};
    chosen->keyHandedOut = true;
    return chosen->key;
}

SentPlace* ConnectionImpl::placeFor(const sqltext::ChangeStatement& change, const ColumnInfo* key, const QVariantList& values)
{
    if (places.empty())
        return nullptr;
    // The key the insert gives, where it gives one.
    QVariant given;
    bool keyed = false;
    qsizetype next = 0;
    for (const sqltext::ChangePart& p : change.values) {
        if (key && sameName(p.column, key->name)) {
            keyed = true;
            if (p.isParam())
                given = values.value(next);
        }
        next += p.params;
    }
    if (keyed) {
        for (SentPlace& place : places)
            if (!place.used && sameName(place.table, change.table) && given.isValid() && place.key.isValid()
                && given.toString() == place.key.toString())
                return &place;
        return nullptr;
    }
    // A row of a table the server numbers takes the next such row; a row without a key the
    // one holding the same values (but for the stamp), else the one holding the same first
    // value (the row it belongs to: a reminder's appointment, a mailing's mail shot), else the
    // next such row.
    const auto candidate = [&](const SentPlace& place) {
        return !place.used && !place.keyHandedOut && sameName(place.table, change.table);
    };
    for (SentPlace& place : places)
        if (candidate(place) && place.key.isValid())
            return &place;
    const auto valueOf = [&](const SentPlace& place, const QString& column, QVariant& out) {
        for (int i = 0; i < place.columns.size(); ++i)
            if (sameName(place.columns[i], column)) {
                out = place.values.value(i);
                return true;
            }
        return false;
    };
    for (const int part : {2, 1, 0}) {
        const bool whole = part == 2;
        for (SentPlace& place : places) {
            if (!candidate(place) || place.key.isValid())
                continue;
            if (part == 0)
                return &place;
            bool match = true;
            next = 0;
            for (const sqltext::ChangePart& p : change.values) {
                if (p.isParam() && unquoted(p.column).compare(QLatin1String("DTG"), Qt::CaseInsensitive) != 0) {
                    QVariant was;
                    match = valueOf(place, p.column, was) && sameValue(was, values.value(next));
                    if (!match || !whole)
                        break;
                }
                next += p.params;
            }
            if (match)
                return &place;
        }
    }
    return nullptr;
}

// An insert of a row the earlier commit of a save done again stored: the statement that brings
// that row to what the insert writes, in place, under its key (the earlier insert's columns
// this one leaves out get their defaults, as a new row would); the row's condition's values
// are added to `bound`.
QString ConnectionImpl::insertInPlace(const sqltext::ChangeStatement& change, const ColumnInfo* key, SentPlace& place,
                                      QVariantList& bound)
{
    QStringList sets, written;
    for (const sqltext::ChangePart& p : change.values) {
        sets << p.column + QStringLiteral(" = ") + p.text;
        written << unquoted(p.column);
    }
    for (const QString& column : std::as_const(place.columns))
        if (!(key && sameName(column, key->name))
            && std::none_of(written.begin(), written.end(), [&](const QString& w) { return sameName(w, column); }))
            sets << column + QStringLiteral(" = DEFAULT");
    QString text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(change.table, sets.join(QStringLiteral(", ")), place.where);
    if (!place.key.isValid())
        text += info.backend == Backend::SqlServer ? QString() : QStringLiteral(" LIMIT 1");
    bound << place.whereValues;
    place.used = true;
    return text;
}

// What an update of a save is about to change (each row's key and the columns it sets), or
// each row a delete of a save removes, whole (`whole` names every column), read with a lock,
// for a save done again to put back, or to tell gone from still there or changed since.
std::vector<QVariantList> ConnectionImpl::readBefore(const sqltext::ChangeStatement& change, const TableInfo* t,
                                                     const ColumnInfo* key, const QVariantList& conditionValues,
                                                     QStringList& whole)
{
    std::vector<QVariantList> before;
    if (!notingSave || (notingSave->d->firstChangesOnly && sent.size() >= NotedFirstChanges) || change.conditions.isEmpty()
        || !(change.kind == StatementKind::Update || (change.kind == StatementKind::Delete && t)))
        return before;
    QStringList columns, where;
    if (change.kind == StatementKind::Delete) {
        for (const ColumnInfo& c : t->columns)
            columns << dialect.quoteIdent(c.name);
        whole = columns;
    } else {
        if (key)
            columns << dialect.quoteIdent(key->name);
        for (const sqltext::ChangePart& p : change.values)
            columns << p.column;
    }
    for (const sqltext::ChangePart& c : change.conditions)
        where << c.text;
    QString read = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(columns.join(QStringLiteral(", ")), change.table, where.join(QStringLiteral(" AND ")));
    if (info.backend == Backend::MySql)
        read += QStringLiteral(" FOR UPDATE");
    QueryPtr q = run(read, conditionValues);
    while (q->next()) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << q->value(i);
        before.push_back(row);
    }
    q->finish();
    return before;
}

// A delete that found nothing, of rows the earlier commit of a save done again deleted and
// that were found gone: done then, it answers as it did (true, `out` set), for the save's own
// check that its row went.
bool ConnectionImpl::answeredAsGone(const sqltext::ChangeStatement& change, const QVariantList& conditionValues,
                                    WriteResult& out)
{
    QStringList where;
    for (const sqltext::ChangePart& c : change.conditions)
        where << c.text;
    const QString condition = where.join(QStringLiteral(" AND "));
    for (SentGone& g : sentGone)
        if (!g.used && sameName(g.table, change.table) && g.where == condition && sameValues(g.values, conditionValues)) {
            g.used = true;
            out.rowsAffected = g.rows;
            out.replayed = true;
            return true;
        }
    return false;
}

// A change sent, noted with the condition that finds its row as it left it (sent); one that
// cannot be looked for marks the transaction so (sentUnlooked).
void ConnectionImpl::noteSent(const sqltext::ChangeStatement& change, const TableInfo* t, const ColumnInfo* key,
                              const QVariantList& values, const WriteResult& out, std::vector<QVariantList> before,
                              const QStringList& whole)
{
    SentChange noted;
    noted.kind = change.kind;
    noted.table = change.table;
    QStringList look;
    qsizetype next = 0;   // the next bound value
    bool wrote = false;   // a value written that the look holds
    for (const sqltext::ChangePart& p : change.values) {
        // Every column an update sets, by a value bound or written in the statement: what
        // readBefore read of each goes back at a save done again.
        if (change.kind == StatementKind::Update)
            noted.setColumns << p.column;
        if (p.isParam()) {
            const QVariant& v = values.value(next);
            if (change.kind == StatementKind::Insert && key && sameName(p.column, key->name))
                noted.key = v;
            if (change.kind == StatementKind::Insert) {
                noted.columns << p.column;
                noted.values << v;
            }
            holdsValue(t, p.column, v, look, noted.lookValues);
            wrote = true;
        }
        next += p.params;
    }
    if (change.kind == StatementKind::Insert && key && noted.key.isNull()) {
        const QVariant given = out.lastInsertId;
        if (given.isValid() && given.toLongLong() > 0) {
            noted.key = given;
            noted.columns << dialect.quoteIdent(key->name);
            noted.values << given;
            holdsValue(t, dialect.quoteIdent(key->name), given, look, noted.lookValues);
            wrote = true;
        }
    }
    // The conditions that still find the row: an update's own on the columns it did not set
    // (every one of a delete's).
    QStringList kept;
    QVariantList keptValues;
    for (const sqltext::ChangePart& c : change.conditions) {
        const bool set = std::any_of(change.values.begin(), change.values.end(),
                                     [&](const sqltext::ChangePart& p) { return sameName(p.column, c.column); });
        if (!set || change.kind == StatementKind::Delete) {
            kept << c.text;
            keptValues << values.mid(next, c.params);
        }
        next += c.params;
    }
    noted.look = (kept + look).join(QStringLiteral(" AND "));
    noted.lookValues = keptValues + noted.lookValues;
    if ((change.kind == StatementKind::Delete && kept.isEmpty()) || (change.kind != StatementKind::Delete && !wrote)) {
        sentUnlooked = true;
        return;
    }
    noted.before = std::move(before);
    if (change.kind == StatementKind::Delete)
        noted.columns = whole;
    sent.push_back(std::move(noted));
}

QVariant ConnectionImpl::valueToKeep(const QString& table, const QString& column) const
{
    for (const SentPlace& place : places)
        if (!place.used && sameName(place.table, table))
            for (int i = 0; i < place.columns.size(); ++i)
                if (sameName(place.columns[i], column))
                    return place.values.value(i);
    return {};
}

void ConnectionImpl::claimPlaces(const QString& table, const QString& condition, const QVariantList& values)
{
    for (SentPlace& place : places) {
        if (place.used || !sameName(place.table, table))
            continue;
        // A statement whose rows cannot be told apart is taken to reach every such row.
        if (condition.isEmpty()) {
            place.used = true;
            continue;
        }
        QueryPtr q = run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2) AND %3").arg(table, condition, place.where),
                         values + place.whereValues);
        place.used = q->next() && q->value(0).toLongLong() > 0;
        q->finish();
    }
}

void ConnectionImpl::removeLeftOver()
{
    if (!tookBack)
        return;
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].used)
            continue;
        const SentPlace place = places[i];
        QString text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(place.table, place.where);
        if (!place.key.isValid())
            text = info.backend == Backend::SqlServer
                ? QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(place.table, place.where)
                : text + QStringLiteral(" LIMIT 1");
        // Noted as any delete of the save, so that a commit whose answer is lost again is
        // looked up with it.
        writeNoted(text, place.whereValues);
        places[i].used = true;
    }
}

// A change in a transaction on a server. An update of a window's save first reads what it is
// about to change, for a save done again to put back; a delete reads each row it removes,
// whole, for a save done again to tell it gone from still there or changed since. An insert
// into a table the server numbers, in a save done again that took back a row of that table,
// takes that row's number (and gives it to LAST_INSERT_ID(), as a number the server chose
// would be).
WriteResult ConnectionImpl::writeNoted(const QString& sql, const QVariantList& values)
{
    const StatementKind kind = sqltext::statementKind(sql);
    const bool changesRows = kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete;
    if (changesRows)
        checkSaveRoad(sql);
    const std::shared_ptr<const sqltext::ChangeStatement> changeRead = changesRows ? changeOf(sql) : nullptr;
    const sqltext::ChangeStatement* change = changeRead.get();
    const TableInfo* t = change ? table(unquoted(change->table)) : nullptr;
    const ColumnInfo* key = keyOf(t);
    // The values an update's condition takes, after the ones its assignments take.
    int setParams = 0;
    if (change)
        for (const sqltext::ChangePart& p : change->values)
            setParams += p.params;
    if (!places.empty() && (kind == StatementKind::Update || kind == StatementKind::Delete)) {
        if (change) {
            QStringList where;
            for (const sqltext::ChangePart& c : change->conditions)
                where << c.text;
            claimPlaces(change->table, where.join(QStringLiteral(") AND (")), values.mid(setParams));
        } else {
            claimPlaces(sqltext::statementTable(sql), QString(), {});
        }
    }
    SentPlace* place = change && change->kind == StatementKind::Insert ? placeFor(*change, key, values) : nullptr;
    QVariantList bound = values;
    const QString text = place ? insertInPlace(*change, key, *place, bound) : sql;
    QStringList whole;
    std::vector<QVariantList> before = change ? readBefore(*change, t, key, values.mid(setParams), whole)
                                              : std::vector<QVariantList>();

    QueryPtr q = run(text, bound);
    WriteResult out;
    out.rowsAffected = q->numRowsAffected();
    out.lastInsertId = q->lastInsertId();
    out.replayed = replayed;
    q->finish();
    if (place) {
        // The row is there, held since the transaction began: written, as an insert would be,
        // under its number, which LAST_INSERT_ID() gives as after an insert.
        out.rowsAffected = 1;
        out.lastInsertId = place->key;
        if (key && key->autoNumber && place->key.isValid() && info.backend == Backend::MySql)
            run(QStringLiteral("DO LAST_INSERT_ID(?)"), {place->key})->finish();
    }
    if (change && change->kind == StatementKind::Delete && out.rowsAffected <= 0
        && answeredAsGone(*change, values.mid(setParams), out))
        return out;
    if (!changesRows || (kind != StatementKind::Insert && out.rowsAffected <= 0))
        return out;   // nothing changed: nothing to look for
    if (!change) {
        sentUnlooked = true;
        return out;
    }
    // A transaction of no window's save, or of a save that reads again what it stored before it
    // writes (SentSave::notesFirstChangesOnly), is looked for only to know whether its commit
    // stood, and one row found as it wrote it proves that: its first changes are noted, and one
    // of many thousands is not held a second time in memory; those beyond count as changes that
    // cannot be looked for.
    const SentSave* save = txSave ? txSave : notingSave;
    if ((!save || save->d->firstChangesOnly) && sent.size() >= NotedFirstChanges) {
        sentUnlooked = true;
        return out;
    }
    noteSent(*change, t, key, values, out, std::move(before), whole);
    return out;
}

bool ConnectionImpl::isThere(const SentChange& c, const QString& lock)
{
    QString text = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(c.table, c.look);
    if (info.backend == Backend::MySql)
        text += lock;
    QueryPtr q = run(text, c.lookValues);
    const bool there = q->next() && q->value(0).toLongLong() > 0;
    q->finish();
    return there;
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
        const bool there = isThere(c, QStringLiteral(" LOCK IN SHARE MODE"));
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

namespace {

// A stored value as the box names it.
QString shown(const QVariant& v)
{
    if (boundAsNull(v) || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QStringLiteral("nothing");
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

// The columns of a row that differ from what was written or read, a line each. The stamp says
// when, not what: it is named only where nothing else differs.
struct Differences {
    QStringList lines;
    QString stamp;
    void add(const QString& column, const QString& line)
    {
        if (column.compare(QLatin1String("DTG"), Qt::CaseInsensitive) == 0)
            stamp = line;
        else
            lines << line;
    }
    QString text() const { return (lines.isEmpty() && !stamp.isEmpty() ? QStringList{stamp} : lines).join(QStringLiteral("; ")); }
    bool isEmpty() const { return lines.isEmpty() && stamp.isEmpty(); }
};

} // namespace

QString ConnectionImpl::describeChanged(const SentChange& c, const QString& was)
{
    const TableInfo* t = table(unquoted(c.table));
    const ColumnInfo* key = keyOf(t);
    if (!key || !c.key.isValid())
        return {};
    // Each column as stored, and whether it holds what was written.
    QStringList reads;
    QVariantList values;
    for (int i = 0; i < c.columns.size(); ++i) {
        QStringList same;
        holdsValue(t, c.columns[i], c.values[i], same, values);
        reads << c.columns[i] << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(same.join(QString()));
    }
    QString read = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(reads.join(QStringLiteral(", ")), c.table, dialect.quoteIdent(key->name));
    if (info.backend == Backend::MySql)
        read += QStringLiteral(" FOR UPDATE");
    values << c.key;
    QueryPtr q = run(read, values);
    if (!q->next()) {
        q->finish();
        return {};
    }
    Differences differs;
    // A column that differs only as the box cannot show it (no value against an empty text) is
    // named only where nothing else is.
    Differences unseen;
    for (int i = 0; i < c.columns.size(); ++i) {
        if (q->value(2 * i + 1).toInt() == 1)
            continue;
        const QString column = unquoted(c.columns[i]);
        const QString now = shown(q->value(2 * i));
        const QString saved = shown(c.values[i]);
        (now == saved ? unseen : differs).add(column, QStringLiteral("%1 holds %2 where %3").arg(column, now, was.arg(saved)));
    }
    if (differs.isEmpty())
        differs = unseen;
    q->finish();
    return QStringLiteral("%1 %2: %3").arg(unquoted(c.table), c.key.toString(), differs.text());
}

QStringList ConnectionImpl::describeUnlike(const SentChange& c)
{
    // A table without a key: the rows the deletion's own condition finds now that are none of
    // the rows it read were changed by another desktop since, or stored by it.
    if (c.look.isEmpty())
        return {};
    const TableInfo* t = table(unquoted(c.table));
    QStringList read;
    QVariantList values = c.lookValues;
    for (const QVariantList& row : c.before) {
        QStringList same;
        for (qsizetype i = 0; i < c.columns.size(); ++i)
            holdsValue(t, c.columns[i], row.value(i), same, values);
        read << QStringLiteral("(%1)").arg(same.join(QStringLiteral(" AND ")));
    }
    QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(c.columns.join(QStringLiteral(", ")), c.table, c.look);
    // Unknown (a column now empty) counts as unlike.
    if (!read.isEmpty())
        text += QStringLiteral(" AND COALESCE(NOT (%1), 1) = 1").arg(read.join(QStringLiteral(" OR ")));
    if (info.backend == Backend::MySql)
        text += QStringLiteral(" FOR UPDATE");
    QStringList out;
    QueryPtr q = run(text, values);
    while (q->next()) {
        QStringList whole;
        Differences differs;
        const QVariantList was = c.before.size() == 1 ? c.before.front() : QVariantList();
        for (qsizetype i = 0; i < c.columns.size(); ++i) {
            const QString column = unquoted(c.columns[i]);
            whole << QStringLiteral("%1 %2").arg(column, shown(q->value(int(i))));
            if (!was.isEmpty() && shown(q->value(int(i))) != shown(was.value(i)))
                differs.add(column, QStringLiteral("%1 holds %2 where it held %3 when this window deleted it")
                                        .arg(column, shown(q->value(int(i))), shown(was.value(i))));
        }
        out << (differs.isEmpty() ? QStringLiteral("%1: a row holds %2, which this window did not read when it deleted")
                                        .arg(unquoted(c.table), whole.join(QStringLiteral(", ")))
                                  : QStringLiteral("%1 %2: %3").arg(unquoted(c.table), shown(q->value(0)), differs.text()));
    }
    q->finish();
    return out;
}

QStringList ConnectionImpl::describeUnlikeInserted(const SentChange& c, const std::vector<SentChange>& commit)
{
    const TableInfo* t = table(unquoted(c.table));
    if (c.columns.isEmpty() || keyOf(t))
        return {};
    QStringList where;
    QVariantList values;
    holdsValue(t, c.columns.front(), c.values.value(0), where, values);
    // None of the rows the commit inserted as it wrote them (unknown counts as unlike).
    for (const SentChange& other : commit)
        if (other.kind == StatementKind::Insert && sameName(other.table, c.table) && !other.look.isEmpty()) {
            where << QStringLiteral("COALESCE(NOT (%1), 1) = 1").arg(other.look);
            values << other.lookValues;
        }
    QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(c.columns.join(QStringLiteral(", ")), c.table, where.join(QStringLiteral(" AND ")));
    if (info.backend == Backend::MySql)
        text += QStringLiteral(" FOR UPDATE");
    QStringList out;
    QueryPtr q = run(text, values);
    while (q->next()) {
        Differences differs;
        for (qsizetype i = 0; i < c.columns.size(); ++i)
            if (shown(q->value(int(i))) != shown(c.values.value(i)))
                differs.add(unquoted(c.columns[i]), QStringLiteral("%1 holds %2 where this window saved %3")
                                                        .arg(unquoted(c.columns[i]), shown(q->value(int(i))), shown(c.values.value(i))));
        out << QStringLiteral("%1 of %2: %3").arg(unquoted(c.table), shown(c.values.value(0)), differs.text());
    }
    q->finish();
    return out;
}

void ConnectionImpl::beginSave()
{
    txSave = notingSave;
    tookBack = false;
    places.clear();
    sentGone.clear();
    if (!txSave || txSave->d->commits.empty())
        return;
    tookBack = true;
    const auto limitOne = [&](const QString& verb, const QString& rest) {
        return info.backend == Backend::SqlServer ? verb + QStringLiteral(" TOP (1) ") + rest
                                                  : verb + QLatin1Char(' ') + rest + QStringLiteral(" LIMIT 1");
    };
    // True where a row holds what `c` looks for, held from here to the end of the save.
    const auto holds = [&](const SentChange& c) { return isThere(c, QStringLiteral(" FOR UPDATE")); };
    try {
        // The rows the latest commit that inserted any stored, where none of the commits is
        // found: each is gone, deleted by another desktop since, or never stored.
        QStringList notStored;
        bool foundOne = false;
        // The latest commit first: one made by a save done again, when it is stored, is the
        // only one stored. Its changes last to first, so that a row it inserted and then
        // updated is looked for as the insert left it.
        for (auto commit = txSave->d->commits.rbegin(); commit != txSave->d->commits.rend(); ++commit) {
            bool found = false;
            QStringList inserts;
            std::vector<SentPlace> inserted;
            std::vector<SentGone> deleted;
            QStringList changed, gone;
            for (auto c = commit->changes.rbegin(); c != commit->changes.rend(); ++c) {
                if (c->kind == StatementKind::Insert) {
                    // The row is this commit's where it holds every value written, its key and
                    // this desktop's stamp among them: held, it is written again in place.
                    const bool there = holds(*c);
                    const TableInfo* t = table(unquoted(c->table));
                    const ColumnInfo* key = keyOf(t);
                    const bool keyed = key && c->key.isValid();
                    inserts.prepend(keyed ? QStringLiteral("%1 %2").arg(unquoted(c->table), c->key.toString())
                                          : QStringLiteral("%1 of %2").arg(unquoted(c->table), shown(c->values.value(0))));
                    if (there) {
                        found = true;
                        SentPlace place{c->table, QVariant(), c->look, c->lookValues, c->columns, c->values};
                        if (keyed) {
                            QStringList where;
                            QVariantList values;
                            holdsValue(t, dialect.quoteIdent(key->name), c->key, where, values);
                            place.key = c->key;
                            place.where = where.join(QString());
                            place.whereValues = values;
                        }
                        inserted.insert(inserted.begin(), std::move(place));
                    } else if (const QString what = describeChanged(*c, QStringLiteral("this window saved %1"));
                               !what.isEmpty()) {
                        changed << what;
                    } else if (keyed) {
                        gone << QStringLiteral("%1 %2 has been deleted").arg(unquoted(c->table), c->key.toString());
                    } else {
                        // Named only where the commit is found stored: a row of its own then.
                        gone << describeUnlikeInserted(*c, commit->changes);
                    }
                } else if (c->kind == StatementKind::Update) {
                    // The values the update replaced go back, where the row still holds what
                    // it wrote, so that the save's own checks find the row as they read it.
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
                } else if (c->kind == StatementKind::Delete) {
                    // Each row the delete removed, as it read it: gone, the deletion was done;
                    // still as it was, it was not; changed since, another desktop's change is
                    // named, never deleted without a word.
                    const TableInfo* t = table(unquoted(c->table));
                    const ColumnInfo* key = keyOf(t);
                    const qsizetype keyAt = key ? c->columns.indexOf(dialect.quoteIdent(key->name)) : -1;
                    long long rows = 0;
                    for (const QVariantList& row : c->before) {
                        SentChange read;
                        read.table = c->table;
                        read.columns = c->columns;
                        read.values = row;
                        read.key = keyAt >= 0 ? row.value(keyAt) : QVariant();
                        QStringList look;
                        for (qsizetype i = 0; i < c->columns.size(); ++i)
                            holdsValue(t, c->columns[i], row.value(i), look, read.lookValues);
                        read.look = look.join(QStringLiteral(" AND "));
                        if (holds(read))
                            continue;
                        if (const QString what = describeChanged(read, QStringLiteral("it held %1 when this window deleted it"));
                            !what.isEmpty())
                            changed << what;
                        else
                            ++rows;
                    }
                    if (keyAt < 0)
                        changed << describeUnlike(*c);
                    if (rows > 0) {
                        found = true;
                        deleted.push_back({c->table, c->look, c->lookValues, rows});
                    }
                }
            }
            // A row at one of its keys that is not as the commit wrote it: this save's row changed
            // since, or another desktop's under a number given again, which nothing tells apart;
            // and where the commit is found stored, a row of it that another desktop deleted, or
            // one without a key that another desktop changed. The user is told what is stored,
            // and nothing is written: what another desktop saved is never undone without a word,
            // nor a second copy stored. The next save writes what the window holds as an entry
            // of its own.
            if (found)
                changed << gone;
            if (!changed.isEmpty()) {
                txSave->forget();
                throw makeError(ErrorKind::SavedRowChanged, {changed.join(QStringLiteral("\r\n"))});
            }
            if (found) {
                places = std::move(inserted);
                sentGone = std::move(deleted);
                foundOne = true;
                break;
            }
            if (notStored.isEmpty())
                notStored = inserts;
        }
        // Nothing of what the earlier save stored is there: another desktop may have deleted
        // it since the server took it, which nothing here tells from a save the server never
        // took. Stored again unasked, it would bring back what was deleted: the user is told
        // first, and nothing is written; the next save stores the window's entry as its own.
        if (!foundOne && !notStored.isEmpty()) {
            for (QString& row : notStored)
                row += QStringLiteral(" is not stored: another desktop has deleted it since, or the server never stored "
                                      "that save");
            txSave->forget();
            throw makeError(ErrorKind::SavedRowChanged, {notStored.join(QStringLiteral("\r\n"))});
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
    places.clear();
    sentGone.clear();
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

void SentSave::notesFirstChangesOnly()
{
    d->firstChangesOnly = true;
}

QVariant Connection::keyToKeep(const QString& table, const QList<QPair<QString, QVariant>>& holding)
{
    return d->takeKeyToKeep(table, holding);
}

QVariant Connection::valueToKeep(const QString& table, const QString& column) const
{
    return d->valueToKeep(table, column);
}

void Connection::keepUnwritten(const QString& table, const QString& condition, const QVariantList& values)
{
    if (!d->places.empty())
        d->claimPlaces(table, condition, values);
}

} // namespace adodb
