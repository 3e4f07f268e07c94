#pragma once
// The appointment dialogs' writes of whole series: the change of the rows of a series,
// each moved by the same number of days.

#include "diary/diarystore.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace adodb {
class Connection;
}

namespace qv::appt {

// A change of the rows of a series (RepeatId), from a day on or all of them.
struct SeriesChange {
    QString series;
    QDate from;              // rows dated on or after it; invalid for every row
    QString skipKey;         // a row already written, passed over
    int shift = 0;           // days each row moves
    QString detail;
    QString location;
    QString who;             // a meeting's rows ("-u") keep each their own user
    std::optional<int> start;   // with end: the new times (and AllDay of the row)
    int end = 0;
    bool allDay = false;
    bool reminders = false;  // each row's alarm: at start less lead, or removed for lead 0 (without,
                             // an alarm only follows its row to its new user)
    int lead = 0;
    // What the window read of the rows as it opened (ReadOpenedRows): each row is written
    // only as it was read there; a row it never read is a conflict.
    const diary::RowsRead* read = nullptr;
};

// What a window read as it opened of the stored rows its save may write, by key with their
// stamps: the opened row with the stamp it was read with (`stamp`: the day view's for an item
// of the view, none for an item not stored yet) and, for a row of a series, the series' rows
// from `from` on (every row where from is invalid) as they stand now.
diary::RowsRead ReadOpenedRows(const QString& key, const std::optional<diary::RowRead>& stamp, const QString& series,
                               const QDate& from);

// A new series key base, drawn with the current diary user's name, that no stored row
// carries with this code yet; in a save done again, the base its earlier save stored.
QString NewSeriesBase(adodb::Connection& cn, const QString& code);

// Writes every changed row in one batch (DTG stamped) and their alarms, inside the caller's
// transaction on cn. A refusal of the back end (another user changed a row meanwhile) and
// every other failure are raised; the caller's transaction then writes nothing.
void ChangeSeries(adodb::Connection& cn, const SeriesChange& c);

} // namespace qv::appt
