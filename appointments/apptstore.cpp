#include "apptstore.h"

#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "startup/modglobals.h"

#include <QList>

namespace qv::appt {

namespace {
// How often a series key is drawn anew when a stored row carries it already.
constexpr int SeriesKeyTries = 20;
} // namespace

QString NewSeriesBase(adodb::Connection& cn, const QString& code)
{
    // A save done again keeps the series number its earlier save stored the rows under, so
    // that what hangs on it (another desktop's participant added since) stays in the series.
    if (const QString kept = cn.valueToKeep(QStringLiteral("Diary"), QStringLiteral("RepeatId")).toString();
        kept.size() > code.size() && kept.endsWith(code))
        return kept.left(kept.size() - code.size());
    for (int attempt = 1;; ++attempt) {
        const QString base = GenerateTaskId(gstrCurrentUser);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Diary WHERE RepeatId = ?"),
                                               adodb::LockType::ReadOnly, {base + code});
        if (rs.fields(0).value().toInt() == 0 || attempt >= SeriesKeyTries)
            return base;
    }
}

diary::RowsRead ReadOpenedRows(const QString& key, const std::optional<diary::RowRead>& stamp, const QString& series,
                               const QDate& from)
{
    diary::RowsRead read;
    if (!series.isEmpty()) {
        adodb::Connection cn = diary::Open();
        read = from.isValid() ? diary::ReadRows(cn, QStringLiteral("RepeatId = ? AND Date >= ?"), {series, from})
                              : diary::ReadRows(cn, QStringLiteral("RepeatId = ?"), {series});
    }
    if (stamp)
        read.insert(key, *stamp);
    else
        read.remove(key);
    return read;
}

void ChangeSeries(adodb::Connection& cn, const SeriesChange& c)
{
    struct Written {
        QString key;
        QDate date;
        QString who;
        bool newUser;
    };
    QList<Written> written;
    const bool meeting = c.series.endsWith(QLatin1Char('u'));
    adodb::Recordset rs;
    if (c.from.isValid())
        rs.open(QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ? AND Date >= ? ORDER BY Date, KeyId"), cn,
                adodb::LockType::BatchOptimistic, {c.series, c.from});
    else
        rs.open(QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ? ORDER BY Date, KeyId"), cn,
                adodb::LockType::BatchOptimistic, {c.series});
    const QDateTime now = vb::Now();
    for (; !rs.eof(); rs.moveNext()) {
        const QString key = rs.fields(QStringLiteral("KeyId")).value().toString();
        if (key == c.skipKey)
            continue;
        // A row another desktop changed (or added) since the window read the rows is not
        // overwritten; it is held until the transaction ends.
        if (!diary::CheckUnchanged(cn, QStringLiteral("Diary"), key, c.read ? *c.read : diary::RowsRead()))
            throw adodb::makeError(adodb::ErrorKind::Conflict);
        const QDate date = rs.fields(QStringLiteral("Date")).value().toDate().addDays(c.shift);
        const QString before = rs.fields(QStringLiteral("Who")).value().toString();
        const QString who = meeting ? before : c.who;
        // The series' rows go to its user only while that user is listed: the first row
        // checks, and the check holds the user until the transaction ends.
        if (!meeting && written.isEmpty()) {
            const int start = c.start ? *c.start : rs.fields(QStringLiteral("StartTime")).value().toInt();
            const bool allDay = c.start ? c.allDay : rs.fields(QStringLiteral("AllDay")).value().toInt() != 0;
            diary::RequireDiaryUser(cn, {key, who, c.series, start, c.end, c.detail, c.location, date, allDay});
        }
        if (c.start) {
            rs.fields(QStringLiteral("StartTime")).setValue(*c.start);
            rs.fields(QStringLiteral("EndTime")).setValue(c.end);
            rs.fields(QStringLiteral("AllDay")).setValue(c.allDay ? 1 : 0);
        }
        rs.fields(QStringLiteral("Date")).setValue(date);
        rs.fields(QStringLiteral("Detail")).setValue(c.detail);
        rs.fields(QStringLiteral("Location")).setValue(c.location);
        rs.fields(QStringLiteral("Who")).setValue(who);
        rs.fields(QStringLiteral("DTG")).setValue(now);
        rs.update();
        written.append({key, date, who, who != before});
    }
    if (diary::BeforeBatchSend())
        diary::BeforeBatchSend()();
    rs.updateBatch();
    rs.close();
    // The alarms follow their rows, in the same transaction: to the row's user, and where the
    // change sets them, to its time.
    for (const Written& w : std::as_const(written)) {
        if (c.reminders && c.lead > 0)
            diary::WriteAlarm(cn, w.key, *c.start - c.lead, w.date, w.who, true);
        else if (c.reminders)
            diary::DeleteAlarmRows(cn, w.key);
        else if (w.newUser)
            diary::AlarmFollowsOwner(cn, w.key, w.who);
    }
}

} // namespace qv::appt
