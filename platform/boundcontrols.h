#pragma once
// How bound boxes show field values and read back what the user typed.
//
// A box's display format is kept in its "displayFormat" property, so that the regional
// terms can set it on the box by name. Formats: empty or "General Date" (a date as the
// short date, with the time after it when it has one), "Short Date", or a date pattern
// such as "MMMM d, yyyy" (month and day names in the user's locale).

#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace vb {

// The property of a box that holds its display format.
inline constexpr char DisplayFormatProperty[] = "displayFormat";

QString DisplayFormat(const QWidget* box);
void setDisplayFormat(QWidget* box, const QString& format);

// The user's short date pattern with a four-digit year ("dd/MM/yyyy", "M/d/yyyy").
QString ShortDatePattern();

// The text a box shows for a field value: dates in the display format, money and numbers
// in full, Null as an empty text.
QString FormatFieldValue(const QVariant& value, const QString& displayFormat = QString());

// A date as users type it: ISO ("2024-07-01"), the locale's short date with a two- or
// four-digit year ("1/7/24", "01/07/2024"; two-digit years run from 1930 to 2029), or the
// display format's own pattern ("July 1, 2024"); a time of day may follow ("14:30",
// "2:30 PM", "14:30:05"). A QDate, or a QDateTime when a time was given; nothing when the
// text is no date (an empty text, 31/02/2024, "soon").
std::optional<QVariant> ParseUserDate(const QString& text, const QString& displayFormat = QString());

} // namespace vb
