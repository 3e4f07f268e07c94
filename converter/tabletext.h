#pragma once
// The text of a table's design: editing a CREATE TABLE statement as the upgrade changes a
// table (a column's type, an added key or relationship, a new name), and the definitions
// of the current version, taken from the statements that create its schema on the data file.

#include <QString>
#include <QStringList>

namespace qvconv {

// A table or column name as it is written in the statements built here.
QString quoteName(const QString& name);

// Editing a CREATE TABLE statement. Each raises error 3265 (item not found) when the text
// is not such a statement or the column is not in it.
// The column's type replaced by typeText (which brings its own collation); the rest of the
// column's definition is kept.
QString withColumnType(const QString& createSql, const QString& column, const QString& typeText);
// A table constraint appended after the last definition.
QString withConstraint(const QString& createSql, const QString& constraintText);
QString withTableName(const QString& createSql, const QString& name);
// The names of the named constraints of a CREATE TABLE statement.
QStringList constraintNames(const QString& createSql);

// The current version's definitions on the data file.
// The statements that create the table with its keys and indexes.
QStringList targetTableStatements(const QString& table);
// The column's type with its collation ("VARCHAR(50) COLLATE QVTEXT").
QString targetColumnType(const QString& table, const QString& column);
// The column's type, collation and default, as a column added to a table with rows takes it.
QString targetColumnDeclaration(const QString& table, const QString& column);
// The named constraint's text ("CONSTRAINT [OrderForeignKey] FOREIGN KEY ...").
QString targetConstraint(const QString& table, const QString& constraintName);

} // namespace qvconv
