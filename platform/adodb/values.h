#pragma once
// Column kinds and the conversion of values between the program, the back ends' storage
// and bound parameters.
//
// What the program reads: text and memo as QString; yes/no as int -1 or 0; whole numbers
// as int; doubles as double; money as Currency; dates as QDateTime, or QDate when the value
// carries no time of day (a date alone, or midnight); NULL as a null QVariant.
// What reaches the back end: always bound values. SQLite keeps dates as ISO text
// ('yyyy-MM-dd', 'yyyy-MM-dd HH:mm:ss') and money as whole ten-thousandths; MariaDB and
// SQL Server take dates natively and money as its decimal text. A bool is -1 or 0 everywhere.

#include "platform/dialect.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace adodb {

enum class FieldKind { Unknown, Text, Memo, YesNo, Date, Int16, Int32, Double, Money };

struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int width = 0;             // Text: the most characters it holds
    bool notNull = false;
    bool autoNumber = false;   // filled by the database on insert
    bool dateOnly = false;     // a server DATE column: holds no time of day
};

// The kind and text width of a declared column type, as the catalogue reports it:
// "VARCHAR(100)", "LONGTEXT", "BOOLINT", "DATETIME", "int(11)", "decimal(19,4)", "date"...
std::pair<FieldKind, int> kindFromDeclaredType(const QString& declared);

// The defined size of a column (Field::definedSize): text width, or the storage size of the kind.
int definedSizeOf(const ColumnInfo& column);

// A stored value as the program reads it.
QVariant fromStorage(const QVariant& raw, FieldKind kind, Backend backend);

// A value of the program's form (as coerce returns it) as it is bound for the back end.
QVariant toStorage(const QVariant& value, const ColumnInfo& column, Backend backend);

// A parameter of a statement as it is bound: bools as -1/0, dates as the back end keeps
// them, money exactly.
QVariant bindParameter(const QVariant& value, Backend backend);
// Whether bindParameter hands the value over as it is (text, whole numbers, NULL...).
bool boundAsIs(const QVariant& value);

// A value assigned to a field, converted to the column's kind and checked against its
// width and range; nothing when it does not fit (the caller raises "Multiple-step...").
// A date text is taken as ISO or in the locale's short date form.
std::optional<QVariant> coerce(const QVariant& value, const ColumnInfo& column);

// A date text: ISO ("2024-03-01", "2024-03-01 14:30[:05]", "2024-03-01T14:30:05") or the
// locale's short date, optionally followed by a time.
// A QDate when the text holds no time of day, else a QDateTime.
std::optional<QVariant> parseDateText(const QString& text);

} // namespace adodb
