#pragma once
// The fifteen tables of the back end, defined once for both programs. From this one
// definition come the blank data file "NewDataFile.dat" (SQLite, made at build time),
// the MariaDB/MySQL schema script and the SQL Server schema script; other code takes
// table and column names from here.

#include "platform/dialect.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qvdm {

enum class ColType {
    AutoNumber,  // 32-bit, assigned by the database on insert, never reused
    Text,        // text of at most `width` characters
    Memo,        // long text
    YesNo,       // -1 true, 0 false
    Date,        // date with time of day
    Long,        // 32-bit integer
    Short,       // 16-bit integer
    Currency,    // exact money, four decimal places
};

struct Column {
    QString name;
    ColType type;
    int width = 0;          // Text only
    bool notNull = false;
};

struct ForeignKey {
    QString name;           // constraint name
    QString column;
    QString refTable;
    QString refColumn;
    bool cascadeDelete = false;
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    QString primaryKey;        // column, or empty for a table without a key
    QString primaryKeyName;    // constraint name where the program names it
    std::vector<Index> indexes;
    std::vector<ForeignKey> foreignKeys;

    const Column* column(const QString& name) const;   // without regard to case
};

// The tables in an order in which each one's parents come first.
const std::vector<Table>& tables();
const Table* table(const QString& name);                // without regard to case

// The statements that create every table, index and relationship on a back end.
QStringList createStatements(adodb::Backend backend);
// The same as one script, each statement ended by ";".
QString schemaScript(adodb::Backend backend);

// The type text that the user-field editor appends after a new column's name:
// " varchar(255)" for text (in the data file with the collation of its other text columns),
// " date" (" datetime" on SQL Server) for a date.
QString userFieldType(adodb::Backend backend, bool dateField);

// The character set and collation of a new server database and of every table in it: the
// Unicode order, without regard to case or accents, as the data file compares text.
inline constexpr char ServerCharset[] = "utf8mb4";
inline constexpr char ServerCollation[] = "utf8mb4_unicode_520_ci";

// The most user-defined columns `Company` may carry.
constexpr int MaxUserFields = 30;

} // namespace qvdm
