#pragma once
// The design of a data file's tables through its connection, as the upgrade needs it:
// the catalogue, renames, and the changes SQLite cannot make in place (a column's type,
// an added key or relationship), which it makes by rebuilding the table with its rows
// inside one transaction.

#include "tabletext.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace adodb {
class Connection;
}

namespace qvconv {

// The first column of every row of a query.
QVariantList readColumn(adodb::Connection& cn, const QString& sql, const QVariantList& params = {});

// The catalogue.
QStringList tableNames(adodb::Connection& cn);                          // as stored
QStringList columnNames(adodb::Connection& cn, const QString& table);    // empty when no such table
// The statement that created a table; empty when there is no such table.
QString createText(adodb::Connection& cn, const QString& table);

// Renames. A name that is empty or only blanks is refused with error 3125 ("'<name>' is not
// a valid name..."); a column renamed to its own name is left alone.
void renameTable(adodb::Connection& cn, const QString& from, const QString& to);
void renameColumn(adodb::Connection& cn, const QString& table, const QString& from, const QString& to);

// Replaces a table's design by createSql (the same columns in the same order), keeping its
// rows, indexes, triggers and autonumber counter, all in one transaction. A change that the
// rows do not satisfy (a relationship they break) is refused and undone.
void rebuildTable(adodb::Connection& cn, const QString& table, const QString& createSql);

} // namespace qvconv
