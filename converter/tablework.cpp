#include "tablework.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"

namespace qvconv {

namespace {

QStringList texts(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values)
        out << v.toString();
    return out;
}

void refuseBlank(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw vb::VbError(3125, QStringLiteral("'") + name
                                    + QStringLiteral("' is not a valid name. Make sure that it does not include "
                                                     "invalid characters or punctuation and that it is not too long."));
}

} // namespace

QVariantList readColumn(adodb::Connection& cn, const QString& sql, const QVariantList& params)
{
    QVariantList out;
    adodb::Recordset rs;
    rs.open(sql, cn, adodb::LockType::ReadOnly, params);
    while (!rs.eof()) {
        out << rs.fields(0).value();
        rs.moveNext();
    }
    rs.close();
    return out;
}

QStringList tableNames(adodb::Connection& cn)
{
    // The escaped underscore matches only itself; bare, LIKE would take it for any character and
    // also hide a table named sqliteX.
    return texts(readColumn(cn, QStringLiteral("SELECT name FROM pragma_table_list WHERE schema = 'main' "
                                                "AND type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")));
}

QStringList columnNames(adodb::Connection& cn, const QString& table)
{
    return texts(readColumn(cn, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}));
}

QString createText(adodb::Connection& cn, const QString& table)
{
    const QVariantList v = readColumn(
        cn, QStringLiteral("SELECT sql FROM pragma_table_list p, sqlite_master m WHERE p.schema = 'main' "
                           "AND p.type = 'table' AND p.name = ? AND m.type = 'table' AND m.name = p.name"),
        {table});
    return v.isEmpty() ? QString() : v.first().toString();
}

void renameTable(adodb::Connection& cn, const QString& from, const QString& to)
{
    refuseBlank(to);
    cn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(from), quoteName(to)));
}

void renameColumn(adodb::Connection& cn, const QString& table, const QString& from, const QString& to)
{
    refuseBlank(to);
    if (from == to)
        return;
    cn.execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                   .arg(quoteName(table), quoteName(from), quoteName(to)));
}

void rebuildTable(adodb::Connection& cn, const QString& table, const QString& createSql)
{
    const QString current = createText(cn, table);
    if (current.isEmpty())
        throw adodb::makeError(adodb::ErrorKind::ItemNotFound);
    const QString work = QStringLiteral("qv_rebuild_") + table;
    // Indexes that SQLite makes itself for keys have no sql; they come back with createSql.
    const QStringList extras = texts(readColumn(
        cn, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                           "AND sql IS NOT NULL ORDER BY type, name"),
        {table}));
    // sqlite_sequence exists only once a table with AUTOINCREMENT has been created, and selecting
    // from it before then is an error.
    const bool counted = !readColumn(cn, QStringLiteral("SELECT name FROM pragma_table_list WHERE schema = 'main' "
                                                          "AND name = 'sqlite_sequence'"))
                               .isEmpty();
    const QVariantList seq = counted ? readColumn(cn, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                                                   {table})
                                     : QVariantList();

    // Dropping the old table must not touch the rows that refer to it.
    cn.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        adodb::Transaction rebuild(cn);
        cn.execute(withTableName(createSql, work));
        cn.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quoteName(work), quoteName(table)));
        // Renaming the old table away first could make other tables' references follow it; this
        // way they find the new table under the same name.
        cn.execute(QStringLiteral("DROP TABLE %1").arg(quoteName(table)));
        cn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(work), quoteName(table)));
        for (const QString& sql : extras)
            cn.execute(sql);
        // The autonumber goes on from where it was, even past rows deleted at the end.
        if (!seq.isEmpty()) {
            // The drop removed the old counter, and the copy starts a new one from the highest
            // key: with keys up to 3 and a saved 4, max gives 4 and the next row gets 5. Where no
            // counter row is there to update, one is inserted.
            if (cn.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                           {seq.first(), table}) == 0)
                cn.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                           {table, seq.first()});
        }
        // Foreign keys were off during the copy, so the references this table's rows make are
        // checked here, while the change is still uncommitted.
        const QVariantList broken = readColumn(
            cn, QStringLiteral("SELECT parent FROM pragma_foreign_key_check(?)"), {table});
        if (!broken.isEmpty())
            throw adodb::makeError(adodb::ErrorKind::RelatedRequired, {broken.first().toString()});
        rebuild.commit();
    } catch (...) {
        cn.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    cn.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace qvconv
