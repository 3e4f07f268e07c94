#include "frmoutlookimport.h"

#include "mainlink.h"

#include "customise/colourscheme.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/elastic.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/boundcontrols.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/daynumber.h"
#include "platform/dayview.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/textfit.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <tuple>

namespace qv {

namespace {

const QString Title = QStringLiteral("Import Appointments From Outlook");

// One appointment on one calendar date; the first piece of an item carries its reminder.
struct Piece {
    int startMinute;
    int endMinute;
    QDate date;
    bool first;
};

// The day pieces of an item: one per calendar date it covers, the first from its start, the
// last up to its end, the dates between from 00:00 to 24:00.
QList<Piece> PiecesOf(const vb::CalendarItem& item)
{
    const int startMinute = TimeToInteger(item.Start.toString(QStringLiteral("hh:mm")));
    const int endMinute = TimeToInteger(item.End.toString(QStringLiteral("hh:mm")));
    const QDate startDate = item.Start.date();
    const QDate endDate = item.End.date();
    if (startDate == endDate)
        return {{startMinute, endMinute, startDate, true}};
    QList<Piece> pieces{{startMinute, 1440, startDate, true}};
    for (QDate d = startDate.addDays(1); d < endDate; d = d.addDays(1))
        pieces.append({0, 1440, d, false});
    // An item that ends at midnight has nothing on its end's date.
    if (endMinute > 0)
        pieces.append({0, endMinute, endDate, false});
    return pieces;
}

// Takes out of the view the items added after its first `kept` (the pieces of an import that
// was not saved): each is given a key no appointment has and removed by it.
void dropPiecesAfter(vb::DayView& view, int kept)
{
    const QString gone = QStringLiteral("\x1fnot saved");
    while (view.ItemCount() > kept) {
        view.setItemKey(view.ItemCount(), gone);
        view.RemoveItem(gone);
    }
}

QString Sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// One event of the file: its items (a series' occurrences, copies of the event) in the
// file's order.
struct FileEvent {
    QString id;
    QList<const vb::CalendarItem*> items;
};

QList<FileEvent> EventsOf(const vb::CalendarFile& calendar)
{
    QList<FileEvent> events;
    QHash<QString, qsizetype> at;
    for (int i = 1; i <= calendar.Count(); ++i) {
        const vb::CalendarItem& item = calendar.Item(i);
        auto found = at.constFind(item.SeriesId);
        if (found == at.cend()) {
            found = at.insert(item.SeriesId, events.size());
            events.append({item.SeriesId, {}});
        }
        events[*found].items.append(&item);
    }
    return events;
}

// What follows the event's own id in the entry id of an item: an occurrence's
// RECURRENCE-ID, or nothing.
QString OccurrenceOf(const FileEvent& event, const vb::CalendarItem& item)
{
    return item.EntryId.startsWith(event.id) ? item.EntryId.mid(event.id.size()) : QString();
}

// What a row keeps of an appointment's text (the diary store's Detail): its first 250
// characters.
constexpr qsizetype StoredDetail = 250;

// The text of an item's day pieces, as much of it as their rows keep: the title and the
// notes, never a copy of more of them than that.
QString PieceText(const vb::CalendarItem& item)
{
    return (item.Subject.left(StoredDetail) + QLatin1Char(' ') + item.Body.left(StoredDetail)).left(StoredDetail);
}

// The text of an item as its rows store it.
QString StoredText(const vb::CalendarItem& item)
{
    return PieceText(item).trimmed();
}

// The name earlier versions stored an event under in their keys: its own id, or where the
// user kept the file's event beside another calendar's of the same id, the id and the
// number of that copy.
QString StoredName(const QString& id, int copy)
{
    return copy == 0 ? id : id + QLatin1Char('#') + QString::number(copy);
}
// How many copies of one id are looked for.
constexpr int CopiesOfOneId = 20;

// The part of a piece key that names the user and the stored copy of the event: each text
// after its length, so that no two users, ids and copies give the same text.
QString EventPart(const QString& user, const QString& id, int copy)
{
    return Sha1(QString::number(user.size()) + QLatin1Char(':') + user + QString::number(id.size()) + QLatin1Char(':')
                + id + QLatin1Char('#') + QString::number(copy));
}

// The key of a piece of this version from its event part.
QString PieceKey(const QString& eventPart, const QString& occurrence, int number)
{
    return eventPart + occurrence + QLatin1Char('-') + QString::number(number);
}

// The occurrence, the piece's number and the event part that a key of this version gives.
struct PieceKeyParts {
    QString event;
    QString occurrence;
    int number = 0;
};

std::optional<PieceKeyParts> ReadPieceKey(const QString& key)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9a-f]{40})([0-9]{8}(?:T[0-9]{6}Z?)?)?-(0|[1-9][0-9]{0,8})(?:\\.[1-9][0-9]?)?$"));
    const QRegularExpressionMatch m = form.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    return PieceKeyParts{m.captured(1), m.captured(2), m.captured(3).toInt()};
}

// The readings of a key of the form earlier versions wrote: a name, "X", the user and the
// running number in digits. For the user's own name only, and every way the key splits so
// (the text before "X" and the number).
struct EarlierKey {
    QString base;
    int number = 0;
};

QList<EarlierKey> ReadEarlierPieceKey(const QString& key, const QString& user)
{
    const QString mark = QLatin1Char('X') + user;
    QList<EarlierKey> readings;
    for (qsizetype digits = 1; digits <= key.size() && digits <= 9; ++digits) {
        const QChar c = key.at(key.size() - digits);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (digits > 1 && c == QLatin1Char('0'))
            continue;
        const QStringView rest = QStringView(key).left(key.size() - digits);
        if (rest.size() > mark.size() && rest.endsWith(mark))
            readings.append({rest.left(rest.size() - mark.size()).toString(), QStringView(key).right(digits).toInt()});
    }
    return readings;
}

// How a row notes what an import stored it from, as calendar programs number their changes
// (SEQUENCE) for each component apart: the series (a single event, or a series' master, and
// the occurrences it gives) and each occurrence given on its own. A row of the series notes
// the series' revision as it stands, a row of an occurrence's own component -1 less its
// revision; rows stored before revisions were noted read as the series' revision 0.
// Revisions are noted up to diary::WrittenSinceImport - 1 (a higher one as that): every other
// write of the row moves the note by diary::WrittenSinceImport away from 0.
qint64 RevisionMark(int revision, bool ownOccurrence)
{
    const qint64 noted = qBound(qint64(0), qint64(revision), diary::WrittenSinceImport - 1);
    return ownOccurrence ? -1 - noted : noted;
}

struct RevisionNote {
    int revision = 0;
    bool ownOccurrence = false;
    // The row was written since an import stored it (diary::NoteWrittenSinceImport).
    bool written = false;
};

RevisionNote ReadRevisionMark(const QVariant& value)
{
    qint64 mark = value.isNull() ? 0 : value.toLongLong();
    RevisionNote note;
    note.written = mark >= diary::WrittenSinceImport || mark < -diary::WrittenSinceImport;
    if (note.written)
        mark += mark > 0 ? -diary::WrittenSinceImport : diary::WrittenSinceImport;
    note.ownOccurrence = mark < 0;
    note.revision = int(qMin<qint64>(note.ownOccurrence ? -1 - mark : mark, std::numeric_limits<int>::max()));
    return note;
}

// A row that an import stored for the user, as it was read: every column, so that it is
// written or removed only as it was read (HeldAsRead).
struct StoredPiece {
    QString key;
    // Whose row it is: the user's, or another user's to whom it was given since.
    QString who;
    bool givenAway = false;
    QDate date;
    int start = 0;
    int end = 0;
    // The text as stored, and without the blanks at its ends.
    QString detail;
    QString text;
    QString location;
    int allDay = 0;
    QString repeatId;
    QVariant mark;
    QVariant stamp;
    // The SEQUENCE of what an import stored it from (StampRevision): the series, or a
    // component of its occurrence alone.
    int revision = 0;
    bool ownOccurrence = false;
    // Written since an import stored it: by the user, in a window of this desktop or
    // another's, or by the merge of the offline copy; a row given to another user was.
    bool written = false;
    // The reminders stored under its key, read with it (every road that writes a reminder
    // writes its row in the same transaction, so the row's check covers them too).
    struct Alarm {
        int minute = 0;
        QDate date;
        QString who;
    };
    QList<Alarm> alarms;
};

// The columns a stored piece is read with, in ReadStoredPiece's order.
const QString PieceColumns =
    QStringLiteral("KeyId, Who, Date, StartTime, EndTime, Detail, Location, AllDay, RepeatId, PrivateAppt, DTG");
// The same columns named with their table, for a read that joins Diary with Reminders.
const QString DiaryPieceColumns = QStringLiteral("Diary.") + QString(PieceColumns).replace(QStringLiteral(", "), QStringLiteral(", Diary."));
// A reminder's columns, after its key, in ReadAlarm's order.
const QString AlarmColumns = QStringLiteral("Reminders.Time, Reminders.Date, Reminders.Who");

StoredPiece::Alarm ReadAlarm(adodb::Recordset& rs, int first)
{
    return {rs.fields(first).value().toInt(), rs.fields(first + 1).value().toDate(), rs.fields(first + 2).value().toString()};
}

StoredPiece ReadStoredPiece(adodb::Recordset& rs)
{
    StoredPiece row;
    row.key = rs.fields(0).value().toString();
    row.who = rs.fields(1).value().toString();
    row.date = rs.fields(2).value().toDate();
    row.start = rs.fields(3).value().toInt();
    row.end = rs.fields(4).value().toInt();
    row.detail = rs.fields(5).value().toString();
    row.text = row.detail.trimmed();
    row.location = rs.fields(6).value().toString();
    row.allDay = rs.fields(7).value().toInt();
    row.repeatId = rs.fields(8).value().toString();
    row.mark = rs.fields(9).value();
    row.stamp = rs.fields(10).value();
    const RevisionNote note = ReadRevisionMark(row.mark);
    row.revision = note.revision;
    row.ownOccurrence = note.ownOccurrence;
    row.written = note.written;
    return row;
}

// Whether a row holds what was read of it: every column, names and texts exactly.
bool SameAsRead(const StoredPiece& now, const StoredPiece& read)
{
    const auto sameMark = [](const QVariant& a, const QVariant& b) {
        return a.isNull() == b.isNull() && (a.isNull() || a.toLongLong() == b.toLongLong());
    };
    return now.key == read.key && now.who == read.who && now.date == read.date && now.start == read.start
        && now.end == read.end && now.detail == read.detail && now.location == read.location && now.allDay == read.allDay
        && now.repeatId == read.repeatId && sameMark(now.mark, read.mark) && diary::SameStamp(now.stamp, read.stamp);
}

// What a row the import read is as the import writes or removes it: held until the
// transaction ends (a locking read on a server; on the data file the transaction holds the
// write lock) and compared with what was read. A row changed or removed since is another
// desktop's doing, and stays as it is.
enum class AsRead { Same, Changed, Gone };

AsRead HeldAsRead(adodb::Connection& cn, const StoredPiece& row)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT ") + PieceColumns + QStringLiteral(" FROM Diary WHERE KeyId = ?")
                                               + diary::HoldRows(cn),
                                           adodb::LockType::ReadOnly, {row.key});
    if (rs.eof())
        return AsRead::Gone;
    return SameAsRead(ReadStoredPiece(rs), row) ? AsRead::Same : AsRead::Changed;
}

// A stored row as a piece of one event: the occurrence and the number its key gives.
struct StoredAs {
    const StoredPiece* row = nullptr;
    QString occurrence;
    int number = 0;
};

// The pattern (LIKE) of a key brought in from outside: diary::OutsideKeyLength characters or
// more.
const QString LongKeys = QString(diary::OutsideKeyLength, QLatin1Char('_')) + QLatin1Char('%');

// The rows earlier imports stored for the user: those whose Who is the user's name (the
// back end's comparison passes over case and accents, so the name is compared again here,
// exactly), by what their keys say of the event. A key of this version names the event by
// its event part; one of the form earlier versions wrote by the text before "X" and the
// user: the name, its SHA-1, either followed by an occurrence's RECURRENCE-ID, or the SHA-1
// of the name and the occurrence together. And the rows of the user's import of an event of
// the file that were given to another user since (whose keys still say so): they are the
// user's pieces too, held by that user.
class StoredImports {
public:
    StoredImports(adodb::Connection& cn, const QString& user, const QList<FileEvent>& events) : m_user(user)
    {
        // Another user's rows whose keys may be this user's pieces, with the row where it was
        // read already.
        struct Candidate {
            QString key;
            QString who;
            std::optional<StoredPiece> row;
        };
        QList<Candidate> candidates;
        // The reminders of the rows read next, in one read, by their keys.
        QHash<QString, QList<StoredPiece::Alarm>> alarms;
        {
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Reminders.KeyId, ") + AlarmColumns
                                                       + QStringLiteral(" FROM Reminders INNER JOIN Diary ON Diary.KeyId = "
                                                                        "Reminders.KeyId WHERE Diary.Who = ?"),
                                                   adodb::LockType::ReadOnly, {user});
            for (; !rs.eof(); rs.moveNext())
                alarms[rs.fields(0).value().toString()].append(ReadAlarm(rs, 1));
        }
        {
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT ") + PieceColumns
                                                       + QStringLiteral(" FROM Diary WHERE Who = ?"),
                                                   adodb::LockType::ReadOnly, {user});
            for (; !rs.eof(); rs.moveNext()) {
                StoredPiece row = ReadStoredPiece(rs);
                if (const auto found = alarms.constFind(row.key); found != alarms.cend())
                    row.alarms = *found;
                if (row.who == user) {
                    take(std::move(row));
                } else if (row.key.size() >= diary::OutsideKeyLength) {
                    const QString key = row.key;
                    const QString who = row.who;
                    candidates.append({key, who, std::move(row)});
                }
            }
        }
        {
            // Only keys and users: the rows of every other user's imports are not held.
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId, Who FROM Diary WHERE Who <> ? AND KeyId LIKE ?"),
                                                   adodb::LockType::ReadOnly, {user, LongKeys});
            for (; !rs.eof(); rs.moveNext())
                candidates.append({rs.fields(0).value().toString(), rs.fields(1).value().toString(), std::nullopt});
        }
        // A key of this version is the user's where its event part is that of an event of
        // the file (in any copy); one of the earlier form where it reads as the user's and not
        // as its holder's own.
        QHash<QString, QList<qsizetype>> byPart;
        QList<qsizetype> taken;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            if (const std::optional<PieceKeyParts> parts = ReadPieceKey(c.key))
                byPart[parts->event].append(i);
            else if (!ReadEarlierPieceKey(c.key, user).isEmpty() && ReadEarlierPieceKey(c.key, c.who).isEmpty())
                taken.append(i);
        }
        // The event parts of the file's events are made here, each once (a hash, the costly
        // step), and the copies stored of each event noted for `of`: copy by copy over every
        // event, until every stored part is found (no two events and copies give one part), so
        // that where each event is stored in its first copy alone, each is hashed once.
        qsizetype unfound = m_byEvent.size();
        for (auto it = byPart.cbegin(); it != byPart.cend(); ++it)
            if (!m_byEvent.contains(it.key()))
                ++unfound;
        for (int copy = 0; copy <= CopiesOfOneId && unfound > 0; ++copy)
            for (const FileEvent& event : events) {
                QList<CopyPart>& copies = m_copies[event.id];
                QString part = EventPart(user, event.id, copy);
                bool stored = m_byEvent.contains(part);
                if (const auto found = byPart.constFind(part); found != byPart.cend()) {
                    taken.append(*found);
                    stored = true;
                }
                if (stored) {
                    copies.append({copy, std::move(part)});
                    --unfound;
                }
            }
        std::sort(taken.begin(), taken.end());
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        for (const qsizetype i : std::as_const(taken)) {
            Candidate& c = candidates[i];
            if (!c.row) {
                // The row and its reminders, a line for each.
                adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT ") + DiaryPieceColumns
                                                           + QStringLiteral(", Reminders.KeyId, ") + AlarmColumns
                                                           + QStringLiteral(" FROM Diary LEFT JOIN Reminders ON "
                                                                            "Reminders.KeyId = Diary.KeyId WHERE Diary.KeyId = ?"),
                                                       adodb::LockType::ReadOnly, {c.key});
                if (rs.eof())
                    continue;
                c.row = ReadStoredPiece(rs);
                for (; !rs.eof(); rs.moveNext())
                    if (!rs.fields(11).value().isNull())
                        c.row->alarms.append(ReadAlarm(rs, 12));
            }
            c.row->givenAway = true;
            c.row->written = true;
            take(std::move(*c.row));
        }
    }

    // The rows of the event's copy, each with its occurrence and number; the user's own
    // first.
    QList<StoredAs> of(const FileEvent& event, int copy) const
    {
        QList<StoredAs> found;
        QSet<qsizetype> seen;
        const auto take = [&](const QList<Entry>& entries, const QString* occurrence) {
            for (const Entry& e : entries) {
                if ((occurrence && !e.occurrence.isEmpty()) || seen.contains(e.row))
                    continue;
                seen.insert(e.row);
                found.append({&m_rows.at(e.row), occurrence ? *occurrence : e.occurrence, e.number});
            }
        };
        if (const QString part = partOf(event, copy); !part.isEmpty())
            take(m_byEvent.value(part), nullptr);
        if (!m_earlier.isEmpty()) {
            const QString name = StoredName(event.id, copy);
            take(m_earlier.value(name), nullptr);
            take(m_earlier.value(Sha1(name)), nullptr);
            for (const vb::CalendarItem* item : event.items)
                if (const QString occ = OccurrenceOf(event, *item); !occ.isEmpty())
                    take(m_earlier.value(Sha1(name + occ)), &occ);
        }
        std::stable_partition(found.begin(), found.end(), [](const StoredAs& s) { return !s.row->givenAway; });
        return found;
    }

private:
    // The event part of the event's copy where rows of it are stored; else nothing.
    QString partOf(const FileEvent& event, int copy) const
    {
        if (m_byEvent.isEmpty())
            return {};
        const auto copies = m_copies.constFind(event.id);
        if (copies == m_copies.cend())
            return EventPart(m_user, event.id, copy);
        for (const CopyPart& c : *copies)
            if (c.copy == copy)
                return c.part;
        return {};
    }

    // Notes a row under what its key says of the event; a key of neither form is no piece.
    void take(StoredPiece&& row)
    {
        static const QRegularExpression occurrence(QStringLiteral("[0-9]{8}(T[0-9]{6}Z?)?$"));
        const qsizetype at = m_rows.size();
        if (const std::optional<PieceKeyParts> parts = ReadPieceKey(row.key)) {
            m_byEvent[parts->event].append({at, parts->occurrence, parts->number});
        } else {
            const QList<EarlierKey> readings = ReadEarlierPieceKey(row.key, m_user);
            if (readings.isEmpty())
                return;
            for (const EarlierKey& k : readings) {
                m_earlier[k.base].append({at, QString(), k.number});
                const QRegularExpressionMatch occ = occurrence.match(k.base);
                if (occ.hasMatch() && occ.capturedStart() > 0)
                    m_earlier[k.base.left(occ.capturedStart())].append({at, occ.captured(), k.number});
            }
        }
        m_rows.append(std::move(row));
    }

    struct Entry {
        qsizetype row;
        QString occurrence;
        int number;
    };
    struct CopyPart {
        int copy;
        QString part;
    };
    QString m_user;
    QList<StoredPiece> m_rows;
    QHash<QString, QList<Entry>> m_byEvent;
    // The copies of each event of the file that rows are stored of, with their event parts.
    QHash<QString, QList<CopyPart>> m_copies;
    QHash<QString, QList<Entry>> m_earlier;
};

// Whether the file gives the event itself (a single event, or a series' master), and not
// only occurrences of a series, each given on its own.
bool GivesWhole(const FileEvent& event)
{
    return std::any_of(event.items.cbegin(), event.items.cend(), [](const vb::CalendarItem* i) { return !i->Instance; });
}

// What an event of the file replaces of what the user's earlier imports stored in that copy:
// all of the event where the file gives the event itself (and it is applied); where it gives
// only occurrences on their own, what was stored of those occurrences alone.
QList<StoredAs> Replaced(const StoredImports& stored, const FileEvent& event, int copy, bool whole)
{
    QList<StoredAs> rows = stored.of(event, copy);
    if (!whole) {
        QSet<QString> given;
        for (const vb::CalendarItem* item : event.items)
            given.insert(OccurrenceOf(event, *item));
        rows.removeIf([&](const StoredAs& r) { return !given.contains(r.occurrence); });
    }
    return rows;
}

// Which copy of its id an event of the file is stored as: the stored copy whose title or
// times the file's event shares (title and times together first); where every stored copy
// differs in both, the event waits for the user's answer.
struct Placement {
    int copy = 0;
    bool ask = false;
    int firstStored = -1;
    int firstFree = 0;
    // The earliest piece of the first stored copy, for the question.
    StoredPiece stored;
};

qint64 TimesOf(const QDate& date, int start, int end)
{
    return (date.toJulianDay() * 1441 + start) * 1441 + end;
}

Placement PlaceAmong(const FileEvent& event, const std::function<QList<StoredAs>(int)>& rowsOf)
{
    QSet<QString> texts;
    QSet<qint64> times;
    for (const vb::CalendarItem* item : event.items) {
        texts.insert(StoredText(*item));
        for (const Piece& p : PiecesOf(*item))
            times.insert(TimesOf(p.date, p.startMinute, p.endMinute));
    }
    Placement place;
    int best = 0;
    place.firstFree = -1;
    for (int copy = 0; copy <= CopiesOfOneId; ++copy) {
        const QList<StoredAs> rows = rowsOf(copy);
        if (rows.isEmpty()) {
            if (place.firstFree < 0)
                place.firstFree = copy;
            continue;
        }
        if (place.firstStored < 0) {
            place.firstStored = copy;
            place.stored = *std::min_element(rows.cbegin(), rows.cend(), [](const StoredAs& a, const StoredAs& b) {
                                return std::tie(a.row->date, a.row->start) < std::tie(b.row->date, b.row->start);
                            })->row;
        }
        int score = 0;
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const StoredAs& r) { return texts.contains(r.row->text); }))
            ++score;
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const StoredAs& r) {
                return times.contains(TimesOf(r.row->date, r.row->start, r.row->end));
            }))
            ++score;
        if (score > best) {
            best = score;
            place.copy = copy;
        }
    }
    if (place.firstFree < 0)
        place.firstFree = CopiesOfOneId + 1;
    if (best == 0) {
        place.ask = place.firstStored >= 0;
        place.copy = place.ask ? place.firstStored : 0;
    }
    return place;
}

Placement PlaceEvent(const FileEvent& event, const StoredImports& stored)
{
    if (GivesWhole(event))
        return PlaceAmong(event, [&](int copy) { return stored.of(event, copy); });
    // Occurrences given on their own go to the copy that stored them; else to the copy
    // of the series they share title or times with. They replace nothing else, so
    // nothing is asked.
    Placement place = PlaceAmong(event, [&](int copy) { return Replaced(stored, event, copy, false); });
    if (place.firstStored < 0)
        place = PlaceAmong(event, [&](int copy) { return stored.of(event, copy); });
    place.ask = false;
    return place;
}

QString DateAndTime(const QDate& date, int minute)
{
    return QLocale().toString(date, vb::ShortDatePattern()) + QLatin1Char(' ') + TimeFromInteger(minute);
}

QString TitleAndStart(const vb::CalendarItem& item)
{
    return QStringLiteral("\"%1\" %2").arg(item.Subject.trimmed(),
                                           DateAndTime(item.Start.date(), item.Start.time().hour() * 60 + item.Start.time().minute()));
}

// A stored row as a box names it: its text, date and start.
QString NamedRow(const StoredPiece& row)
{
    return QStringLiteral("\"%1\" %2").arg(row.text, DateAndTime(row.date, row.start));
}

// At most ten lines of a list in a box, and how many more there are.
QStringList Listed(const QStringList& lines)
{
    constexpr int Shown = 10;
    QStringList out = lines.mid(0, Shown);
    if (lines.size() > Shown)
        out << QStringLiteral("and %1 more").arg(lines.size() - Shown);
    return out;
}

// One question for the events whose id an earlier import stored with another title at
// other times: true replaces what was stored, false keeps both.
bool AskReplace(const QList<FileEvent>& events, const QList<Placement>& places)
{
    QStringList lines;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (!places[i].ask)
            continue;
        const StoredPiece& was = places[i].stored;
        lines << TitleAndStart(*events[i].items.first())
                     + QStringLiteral(", where \"%1\" %2 is stored").arg(was.text, DateAndTime(was.date, was.start));
    }
    const QString crLf = QStringLiteral("\r\n");
    return vb::MsgBox(QStringLiteral("These appointments of the calendar file have the ids of appointments that an earlier "
                                     "import stored, with another title at other times:")
                          + crLf + crLf + Listed(lines).join(crLf) + crLf + crLf
                          + QStringLiteral("Replace the stored appointments with those of the file?") + crLf + crLf
                          + QStringLiteral("Yes replaces them. No keeps both: the file's are added as new appointments."),
                      vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2, Title)
        == vb::vbYes;
}

// The revision the file gives an event's series: the highest SEQUENCE of the items it reads
// of the series (its occurrences changed with every later one by an occurrence of the file
// carry that occurrence's); -1 where the file gives the series no item.
int SeriesRevision(const FileEvent& event)
{
    int revision = -1;
    for (const vb::CalendarItem* item : event.items)
        if (!item->Instance)
            revision = qMax(revision, item->Sequence);
    return revision;
}

// The revisions earlier imports stored of one event, component by component: the series'
// (the newest its rows note; -1 where none of its rows is stored), and each occurrence's
// given on its own (the newest its own rows note). And what the stored series is: the
// occurrences it has, and where it begins and ends, so that an occurrence given on its own
// can be checked against it.
struct StoredRevisions {
    int series = -1;
    QHash<QString, int> own;
    QSet<QString> occurrences;
    QSet<QString> seriesOccurrences;

    explicit StoredRevisions(const QList<StoredAs>& rows)
    {
        for (const StoredAs& r : rows) {
            if (r.row->ownOccurrence)
                own[r.occurrence] = qMax(own.value(r.occurrence, -1), r.row->revision);
            else
                series = qMax(series, r.row->revision);
            if (r.occurrence.isEmpty())
                continue;
            occurrences.insert(r.occurrence);
            if (!r.row->ownOccurrence)
                seriesOccurrences.insert(r.occurrence);
        }
    }
    // The revision an item of the file must reach to change what is stored of its
    // occurrence: an occurrence given on its own that of the series and its own occurrence's;
    // an occurrence of the series (whose revision is checked against the series' first) that
    // of the occurrence's own component, where one was stored.
    int bar(const vb::CalendarItem& item, const QString& occurrence) const
    {
        const int ownRevision = own.value(occurrence, -1);
        return item.Instance ? qMax(series, ownRevision) : ownRevision;
    }
};

// The start of an occurrence as its RECURRENCE-ID names it ("yyyymmdd" for a date,
// "yyyymmddThhmmss" for a time without a zone, "yyyymmddThhmmssZ" in UTC), in local time;
// invalid where it names none.
QDateTime OccurrenceStart(const QString& occurrence)
{
    if (occurrence.size() == 8)
        return QDateTime(QDate::fromString(occurrence, QStringLiteral("yyyyMMdd")), QTime(0, 0));
    if (occurrence.size() == 15)
        return QDateTime::fromString(occurrence, QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (occurrence.size() == 16 && occurrence.endsWith(QLatin1Char('Z'))) {
        QDateTime utc = QDateTime::fromString(occurrence.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
        utc.setTimeZone(QTimeZone::utc());
        return utc.toLocalTime();
    }
    return {};
}

// Whether an occurrence given on its own names an occurrence that the series an earlier
// import stored does not have: one the stored rows of the series' occurrences do not hold,
// between the first and the last of them, those changed since on their own included (beyond
// those the stored series cannot tell). Where no row of the series itself is stored (only
// occurrences sent on their own, or nothing), it cannot tell.
bool StoredSeriesLacks(const StoredRevisions& stored, const QString& occurrence)
{
    if (stored.seriesOccurrences.isEmpty() || stored.occurrences.contains(occurrence))
        return false;
    const QDateTime start = OccurrenceStart(occurrence);
    if (!start.isValid())
        return false;
    QDateTime first;
    QDateTime last;
    for (const QString& o : stored.occurrences) {
        const QDateTime at = OccurrenceStart(o);
        if (!at.isValid())
            continue;
        if (!first.isValid() || at < first)
            first = at;
        if (!last.isValid() || at > last)
            last = at;
    }
    return first.isValid() && start >= first && start <= last;
}

// The later occurrences that an occurrence given on its own with RANGE=THISANDFUTURE
// changes where the file does not give its series: those an earlier import stored of the
// series, from today on, that the file gives no item of its own. Each becomes an item of
// the file's occurrence moved as far as it moved (whole days for a series of dates; for one
// of times the days and time it moved on the series' wall clock, `MovedBy`, on the machine's
// clock), with its length, texts and reminder; one whose own component a newer revision
// stored stays.
void AddLaterOccurrences(FileEvent& event, const vb::CalendarItem& changed, const QList<StoredAs>& rows,
                         const StoredRevisions& revisions, const QDate& today, std::deque<vb::CalendarItem>& made)
{
    const QString from = OccurrenceOf(event, changed);
    const QDateTime fromStart = OccurrenceStart(from);
    if (!fromStart.isValid())
        return;
    const bool dates = from.size() == 8;
    const qint64 shift = fromStart.date().daysTo(changed.Start.date());
    const qint64 length = dates ? changed.Start.date().daysTo(changed.End.date()) : changed.Start.secsTo(changed.End);
    QSet<QString> given;
    for (const vb::CalendarItem* item : event.items)
        given.insert(OccurrenceOf(event, *item));
    QMap<QDateTime, QString> later;
    for (const StoredAs& r : rows) {
        if (r.row->date < today || given.contains(r.occurrence) || revisions.own.value(r.occurrence, -1) > changed.Sequence)
            continue;
        const QDateTime start = OccurrenceStart(r.occurrence);
        if (start.isValid() && start > fromStart)
            later.insert(start, r.occurrence);
    }
    for (auto it = later.cbegin(); it != later.cend(); ++it) {
        vb::CalendarItem item = changed;
        item.Start = dates ? it.key().addDays(shift) : vb::MovedAsChanged(it.key(), changed.MovedBy);
        item.End = dates ? item.Start.addDays(length) : item.Start.addSecs(length);
        item.EntryId = event.id + it.value();
        item.ThisAndFuture = false;
        made.push_back(std::move(item));
        event.items.append(&made.back());
    }
}

// Notes with a row of the user's series that this import left as it is (`key`) the revision
// of the series it applied (RevisionMark), so that a later import of an older revision of the
// series changes nothing of it; a row written since an import stored it keeps that mark.
// (A row the import writes notes what it was stored from as it is written.) A row that notes
// a newer revision already (another desktop's import since this one read it) is left as it
// is.
void StampRevision(adodb::Connection& cn, const QString& key, int revision, bool ownOccurrence)
{
    const qint64 mark = RevisionMark(revision, ownOccurrence);
    const QString moved = QString::number(diary::WrittenSinceImport);
    // The revision the row notes, written since or not.
    const QString noted = QStringLiteral("(CASE WHEN PrivateAppt IS NULL THEN 0 WHEN PrivateAppt >= %1 THEN PrivateAppt - %1 "
                                         "WHEN PrivateAppt >= 0 THEN PrivateAppt WHEN PrivateAppt >= -%1 THEN -1 - PrivateAppt "
                                         "ELSE -1 - %1 - PrivateAppt END) <= ?")
                              .arg(moved);
    cn.execute(QStringLiteral("UPDATE Diary SET PrivateAppt = CASE WHEN PrivateAppt >= %1 OR PrivateAppt < -%1 THEN ? ELSE ? END, "
                              "DTG = ? WHERE KeyId = ? AND Who = ? AND ")
                       .arg(moved)
                   + noted,
               {diary::NoteWrittenSinceImport(mark, key), mark, vb::Now(), key, gstrCurrentUser, ownOccurrence ? -1 - mark : mark});
}

// Whether key is met for the first time; it is noted in seen.
bool FirstSeen(QSet<QString>& seen, const QString& key)
{
    const qsizetype before = seen.size();
    seen.insert(key);
    return seen.size() > before;
}

// What an import did: the pieces added and replaced; those removed because the file no
// longer gives them, and because the file cancels them; the rows it would have replaced or
// removed that another desktop changed while it ran, left as they are; the cancelled
// appointments of the file of which nothing was stored; the occurrences given on their own
// that name no occurrence of their series; the events of an older revision than an earlier
// import stored.
struct Outcome {
    int added = 0;
    int replaced = 0;
    int removedGone = 0;
    int removedCancelled = 0;
    int changedMeanwhile = 0;
    // The pieces written since an import stored them that stay as they are, and those a newer
    // revision replaced or removed, each as it was.
    int keptWritten = 0;
    QStringList overWritten;
    QStringList notImported;
    QStringList noSuchOccurrence;
    QStringList older;
};

// The words of the closing box: "No appointment was imported." where nothing was added and
// nothing stored before replaced, removed or left; "Import successful!" where nothing stored
// before was replaced, removed or left as another desktop or the user changed it; else the
// numbers and what those that are not 0 mean; then what a newer revision replaced over the
// user's change, and the appointments of the file not imported.
QString ImportOutcome(const Outcome& o)
{
    const QString crLf = QStringLiteral("\r\n");
    const int removed = o.removedGone + o.removedCancelled;
    QString text;
    if (o.added == 0 && o.replaced == 0 && removed == 0 && o.changedMeanwhile == 0 && o.keptWritten == 0) {
        text = QStringLiteral("No appointment was imported.");
    } else if (o.replaced == 0 && removed == 0 && o.changedMeanwhile == 0 && o.keptWritten == 0) {
        text = QStringLiteral("Import successful!");
    } else {
        const QString appointments =
            o.added == 1 ? QStringLiteral("1 appointment") : QStringLiteral("%1 appointments").arg(o.added);
        text = removed == 0
            ? QStringLiteral("Import complete: %1 added and %2 replaced.").arg(appointments).arg(o.replaced)
            : QStringLiteral("Import complete: %1 added, %2 replaced and %3 removed.").arg(appointments).arg(o.replaced).arg(removed);
        if (o.replaced > 0)
            text += crLf + crLf
                + QStringLiteral("An appointment is replaced where an earlier import stored the same calendar "
                                 "appointment: it now holds what the calendar file says.");
        if (o.removedGone > 0)
            text += crLf + crLf
                + QStringLiteral("An appointment is removed where an earlier import stored a day or a time of a calendar "
                                 "appointment that the calendar file no longer gives it.");
        if (o.removedCancelled > 0)
            text += crLf + crLf
                + QStringLiteral("An appointment is removed where an earlier import stored a calendar appointment that "
                                 "the calendar file cancels.");
        if (o.changedMeanwhile > 0)
            text += crLf + crLf
                + (o.changedMeanwhile == 1
                       ? QStringLiteral("1 appointment that an earlier import stored was changed on another desktop "
                                        "meanwhile and was left as it is.")
                       : QStringLiteral("%1 appointments that an earlier import stored were changed on another desktop "
                                        "meanwhile and were left as they are.")
                             .arg(o.changedMeanwhile));
        if (o.keptWritten > 0)
            text += crLf + crLf
                + (o.keptWritten == 1
                       ? QStringLiteral("1 appointment that an earlier import stored was changed since in %1 and was "
                                        "left as it is: the calendar file brings no newer version of it.")
                             .arg(gstrAppTitle)
                       : QStringLiteral("%1 appointments that an earlier import stored were changed since in %2 and "
                                        "were left as they are: the calendar file brings no newer version of them.")
                             .arg(o.keptWritten)
                             .arg(gstrAppTitle));
    }
    if (!o.overWritten.isEmpty())
        text += crLf + crLf
            + QStringLiteral("These appointments were changed in %1 after an earlier import stored them, and the "
                             "calendar file's newer version replaced or removed them; they were:")
                  .arg(gstrAppTitle)
            + crLf + crLf + Listed(o.overWritten).join(crLf);
    if (!o.notImported.isEmpty())
        text += crLf + crLf + QStringLiteral("These appointments of the calendar file are cancelled and were not imported:")
            + crLf + crLf + Listed(o.notImported).join(crLf);
    if (!o.noSuchOccurrence.isEmpty())
        text += crLf + crLf
            + QStringLiteral("These appointments of the calendar file replace an occurrence that their repeating "
                             "appointment does not have, and were not imported:")
            + crLf + crLf + Listed(o.noSuchOccurrence).join(crLf);
    if (!o.older.isEmpty())
        text += crLf + crLf
            + QStringLiteral("These appointments of the calendar file are older versions of appointments that an earlier "
                             "import stored, and were not imported:")
            + crLf + crLf + Listed(o.older).join(crLf);
    return text;
}


// What an import does with one day piece of an item of the file: stores it, as a new row or
// over the row an earlier import stored of it, or leaves that row as the user changed it.
struct PlannedPiece {
    const vb::CalendarItem* item = nullptr;
    Piece piece{};
    QString occurrence;
    int number = 0;
    // The row an earlier import stored of the piece, or none.
    const StoredPiece* was = nullptr;
    // That row was written since an import stored it and the file brings no newer revision
    // of it: it stays as it is, and nothing is stored of the piece.
    bool keepWritten = false;
    // The revision its row notes (RevisionMark), and its reminder: the mark in the view and
    // the alarm's minute (0 for none).
    int revision = 0;
    bool reminder = false;
    int alarmMinute = 0;
};

// What an import does with one event of the file: the copy it is stored as, the rows of that
// copy, those it replaces and what of them the file cancels; its pieces; the revision its
// series' rows are to note (that of the series the file applied, or of an occurrence it
// cancelled; -1 for none) and the rows of the series that are to note it.
struct EventPlan {
    FileEvent event;
    int copy = 0;
    QList<StoredAs> all;
    QList<StoredAs> earlier;
    bool wholeCancelled = false;
    QSet<QString> cancelledOccurrences;
    bool cancels(const StoredAs& r) const { return wholeCancelled || cancelledOccurrences.contains(r.occurrence); }
    int seriesRevision = -1;
    // The newest revision the file gives of any component of the event.
    int newest = -1;
    // Rows of occurrences given on their own of a newer revision than this stay.
    int keepsOwnAbove = std::numeric_limits<int>::max();
    QList<PlannedPiece> pieces;
    QList<const StoredPiece*> noteRevision;
};

// A row an earlier import stored, today or later, that the file no longer gives or cancels:
// it goes, with its reminder, or where it was written since an import stored it and the file
// brings no newer revision of its event, it stays.
struct PlannedRemoval {
    const StoredPiece* row = nullptr;
    bool cancelled = false;
    bool keepWritten = false;
};

// What an import of the file does, decided before anything is written: each event's plan,
// the rows to remove, and what the closing box names of what is not imported or kept. The
// plan holds the file's items by reference, never a copy of their texts; the later
// occurrences that an occurrence changes with every later one are made here and kept with it.
struct ImportPlan {
    std::deque<vb::CalendarItem> laterOccurrences;
    QList<EventPlan> events;
    QList<PlannedRemoval> removals;
    Outcome told;
    QDate today;
};

// Decides what the import does with each event of the file, as placed, against what earlier
// imports stored; reads nothing further and writes nothing.
ImportPlan PlanImport(const QList<FileEvent>& events, const QList<Placement>& places, const StoredImports& stored,
                      const QDateTime& todayStart)
{
    ImportPlan plan;
    Outcome& result = plan.told;
    const QDate today = todayStart.date();
    plan.today = today;
    // The keys of the rows that stay, or that a piece of the file replaces: what is stored
    // under them is not removed.
    QSet<QString> keys;
    plan.events.reserve(events.size());
    for (qsizetype e = 0; e < events.size(); ++e) {
        EventPlan& r = plan.events.emplace_back();
        r.event = events[e];
        r.copy = places[e].copy;
        FileEvent& event = r.event;
        const int copy = r.copy;
        r.all = stored.of(event, copy);
        // Revisions are compared component by component: the series the file gives with
        // the series stored (where none of its rows was stored, it is older than none),
        // each occurrence given on its own with that and with what was stored of that
        // occurrence on its own. An older one changes nothing and is named.
        const StoredRevisions revisions(r.all);
        const int seriesRevision = SeriesRevision(event);
        const bool seriesOlder = seriesRevision >= 0 && seriesRevision < revisions.series;
        if (seriesOlder) {
            const auto current = std::find_if(event.items.cbegin(), event.items.cend(), [&](const vb::CalendarItem* i) {
                return !i->Instance && i->End >= todayStart;
            });
            if (current != event.items.cend())
                result.older << TitleAndStart(**current);
        } else if (seriesRevision >= 0) {
            r.seriesRevision = seriesRevision;
            r.keepsOwnAbove = seriesRevision;
        }
        // An occurrence its series does not have: one the reader marked against the series
        // the file gives, or where the file gives only occurrences, one the series an
        // earlier import stored does not have.
        const auto noSuchOccurrence = [&](const vb::CalendarItem& item, const QString& occurrence) {
            return item.NoSuchOccurrence || (item.Instance && seriesRevision < 0 && StoredSeriesLacks(revisions, occurrence));
        };
        // Where the file gives only occurrences, one given with every later one changes the
        // later occurrences of the series an earlier import stored; the latest such one
        // first, so that each earlier one changes only those up to it.
        if (seriesRevision < 0) {
            QList<const vb::CalendarItem*> changing;
            for (const vb::CalendarItem* item : std::as_const(event.items)) {
                const QString occurrence = OccurrenceOf(event, *item);
                if (item->ThisAndFuture && !noSuchOccurrence(*item, occurrence)
                    && item->Sequence >= revisions.bar(*item, occurrence))
                    changing << item;
            }
            std::sort(changing.begin(), changing.end(), [&](const vb::CalendarItem* a, const vb::CalendarItem* b) {
                return OccurrenceStart(OccurrenceOf(event, *a)) > OccurrenceStart(OccurrenceOf(event, *b));
            });
            for (const vb::CalendarItem* item : std::as_const(changing))
                AddLaterOccurrences(event, *item, r.all, revisions, today, plan.laterOccurrences);
        }
        r.earlier = Replaced(stored, event, copy, GivesWhole(event) && !seriesOlder);
        const QList<StoredAs>& earlier = r.earlier;
        // What stays of an occurrence whose item changes nothing: its stored rows.
        const auto keepStored = [&](const QString& occurrence) {
            for (const StoredAs& s : std::as_const(r.all))
                if (s.occurrence == occurrence)
                    keys.insert(s.row->key);
        };
        // The row each piece stored before has, by its occurrence and number: the user's own
        // where there is one (an earlier version kept the piece as a row of the user's beside
        // the one given to another user), whose copy with another user then stays as it is.
        QHash<QString, const StoredAs*> storedPieces;
        for (const StoredAs& s : earlier) {
            const QString piece = s.occurrence + QLatin1Char('-') + QString::number(s.number);
            const StoredAs* first = storedPieces.value(piece, nullptr);
            if (!first)
                storedPieces.insert(piece, &s);
            else if (s.row->givenAway)
                keys.insert(s.row->key);
        }
        const auto storedPiece = [&](const QString& occurrence, int number) {
            return storedPieces.value(occurrence + QLatin1Char('-') + QString::number(number), nullptr);
        };
        const auto storedFromToday = [&](const QString* occurrence) {
            return std::any_of(earlier.cbegin(), earlier.cend(), [&](const StoredAs& s) {
                return s.row->date >= today && (!occurrence || s.occurrence == *occurrence);
            });
        };
        // A cancelled event itself (a single event or a series' master) takes all that was
        // stored of it; a cancelled occurrence what was stored of that occurrence.
        bool wholeGiven = false;
        bool wholeCancelled = true;
        bool wholeNamed = false;
        // The running number counts the pieces of each occurrence over every item of the
        // calendar, ended or cancelled or not: an import of the same file on a later day,
        // when some of its items have ended, builds the same keys again and updates those
        // rows.
        QHash<QString, int> numbers;
        for (const vb::CalendarItem* itemAt : std::as_const(event.items)) {
            const vb::CalendarItem& item = *itemAt;
            r.newest = qMax(r.newest, item.Sequence);
            const QString occurrence = OccurrenceOf(event, item);
            const QList<Piece> pieces = PiecesOf(item);
            int& number = numbers[occurrence];
            // An occurrence its series does not have replaces nothing and is named.
            if (noSuchOccurrence(item, occurrence)) {
                number += int(pieces.size());
                if (item.End >= todayStart)
                    result.noSuchOccurrence << TitleAndStart(item);
                continue;
            }
            // Of an older revision than what was stored of it: the series' occurrences
            // where the series is older (named once, above); an occurrence of the series
            // whose own component a newer revision stored keeps it; an occurrence given on
            // its own is named.
            if ((!item.Instance && seriesOlder) || item.Sequence < revisions.bar(item, occurrence)) {
                number += int(pieces.size());
                keepStored(occurrence);
                if (item.Instance && item.End >= todayStart)
                    result.older << TitleAndStart(item);
                continue;
            }
            if (!item.Instance) {
                wholeGiven = true;
                wholeCancelled = wholeCancelled && item.Cancelled;
            }
            if (item.Cancelled) {
                number += int(pieces.size());
                // The series no longer has a cancelled occurrence: its rows note that
                // revision, so that an older revision of the series does not bring it back.
                if (item.Instance) {
                    r.cancelledOccurrences.insert(occurrence);
                    r.seriesRevision = qMax(r.seriesRevision, item.Sequence);
                }
                // A cancelled appointment of which nothing is stored from today on is named;
                // a series once, by its first occurrence.
                if (item.End >= todayStart && !storedFromToday(item.Instance ? &occurrence : nullptr)
                    && (item.Instance || !std::exchange(wholeNamed, true)))
                    result.notImported << TitleAndStart(item);
                continue;
            }
            // Ended: its pieces keep their numbers, and what is stored of it from today on
            // (an appointment moved back before today) goes.
            if (item.End < todayStart) {
                number += int(pieces.size());
                continue;
            }
            const int reminder = item.ReminderSet && item.ReminderMinutesBeforeStart > 0 ? item.ReminderMinutesBeforeStart : 0;
            const int revision = item.Instance ? item.Sequence : seriesRevision;
            for (const Piece& piece : pieces) {
                PlannedPiece planned;
                planned.item = &item;
                planned.piece = piece;
                planned.occurrence = occurrence;
                planned.number = number++;
                planned.revision = revision;
                if (piece.first && reminder > 0) {
                    planned.reminder = true;
                    planned.alarmMinute = piece.startMinute - reminder;
                }
                if (const StoredAs* was = storedPiece(occurrence, planned.number)) {
                    planned.was = was->row;
                    keys.insert(was->row->key);
                    // What an import stored and was written since (changed by the user) is
                    // what the user made: it stays as it is, unless the file brings a newer
                    // revision of what it was stored from.
                    if (was->row->written && revision <= was->row->revision) {
                        planned.keepWritten = true;
                        ++result.keptWritten;
                    }
                }
                r.pieces.append(planned);
            }
        }
        r.wholeCancelled = wholeGiven && wholeCancelled;
        // The series' rows, those the file does not touch too, note the revision of the
        // series it applies, or of an occurrence it cancels: a later file of an older revision
        // of the series then finds it. The rows of occurrences given on their own are left as
        // they are, as is a row that notes it already.
        if (r.seriesRevision >= 0) {
            QSet<QString> seen;
            for (const StoredAs& s : std::as_const(r.all))
                if (!s.row->ownOccurrence && !s.row->givenAway && FirstSeen(seen, s.row->key)
                    && s.row->revision < r.seriesRevision)
                    r.noteRevision << s.row;
        }
    }
    // What an earlier import stored for an event of the file, today or later, and the file
    // no longer gives it or cancels goes. The days before today are left: the file's series
    // are read from today on.
    for (const EventPlan& r : std::as_const(plan.events))
        for (const StoredAs& s : r.earlier) {
            if (s.row->date < today || keys.contains(s.row->key) || (s.row->ownOccurrence && s.row->revision > r.keepsOwnAbove))
                continue;
            keys.insert(s.row->key);
            // Written since an import stored it: it goes only for a newer revision of its
            // event.
            plan.removals.append({s.row, r.cancels(s), s.row->written && r.newest <= s.row->revision});
        }
    return plan;
}

// What became of a piece of the file: the key of its row, and whether the row was added, and
// written at all (a row that held the piece already is not).
struct PieceStored {
    QString key;
    bool inserted = false;
    bool written = false;
};

// Whether a row the import holds as it read it holds already what the file gives of the piece,
// as the save would write it (its times, text, place and note), with the piece's alarm as the
// save would write it, or no alarm where the file gives none: all of it as read with the row,
// which is held as read (every road that writes an alarm writes its row in the same
// transaction, so an alarm changed since the read has its row changed too).
bool HoldsThePiece(const StoredPiece& row, const PlannedPiece& p, const QString& text)
{
    if (row.date != p.piece.date || row.start != p.piece.startMinute || row.end != p.piece.endMinute
        || row.detail != text.left(StoredDetail) || row.location != p.item->Location || row.allDay != 0
        || row.mark.isNull() || row.mark.toLongLong() != RevisionMark(p.revision, p.item->Instance))
        return false;
    if (p.alarmMinute <= 0)
        return row.alarms.isEmpty();
    return row.alarms.size() == 1 && row.alarms.first().minute == p.alarmMinute && row.alarms.first().date == p.piece.date
        && row.alarms.first().who == row.who;
}

// Stores the piece in the transaction of cn through the day view, which holds one piece of the
// import at a time (the day is read again after the commit): over the row an earlier import
// stored of it, for the user who holds that row now, where the row is still as the import
// read it and holds anything other than the piece (one that holds it already is not written);
// else as a new row under the piece's own key. A row changed or removed since the
// import read it, and a row stored under the piece's key since, are another desktop's: they
// stay as they are, nothing is stored of the piece, and they are counted as changed meanwhile.
std::optional<PieceStored> SavePiece(adodb::Connection& cn, vb::DayView& view, int shown, const EventPlan& r,
                                     const PlannedPiece& p, const QString& text, QString& eventPart, Outcome& result)
{
    if (p.was) {
        if (HeldAsRead(cn, *p.was) != AsRead::Same) {
            ++result.changedMeanwhile;
            return std::nullopt;
        }
        diary::ReachedWriteOnRead(QStringLiteral("import row held"));
        // Holding what the file gives already, it is left as it is: no write and no new stamp,
        // so that another desktop's save of what it read of the row meanwhile is stored. The
        // row and its alarm are kept by the import all the same, as its own.
        if (HoldsThePiece(*p.was, p, text)) {
            cn.keepUnwritten(QStringLiteral("Diary"), QStringLiteral("KeyId = ?"), {p.was->key});
            cn.keepUnwritten(QStringLiteral("Reminders"), QStringLiteral("KeyId = ?"), {p.was->key});
            return PieceStored{p.was->key, false, false};
        }
    }
    const int index = view.AddItem(p.piece.startMinute, p.piece.endMinute, vb::DayNumber(p.piece.date), text);
    view.setItemLocation(index, p.item->Location);
    view.setItemColumn(index, 0);
    if (p.reminder)
        view.setItemReminderMark(index, true);
    // A new piece's key: the event's part is made once for all its pieces.
    if (!p.was && eventPart.isNull())
        eventPart = EventPart(gstrCurrentUser, r.event.id, r.copy);
    const QString key = p.was ? p.was->key : PieceKey(eventPart, p.occurrence, p.number);
    view.setItemKey(index, key);
    // The rows were read and are held by the import itself: a stored row is written as the
    // import read it, no other window's read of it counts.
    diary::RowsRead read;
    if (p.was)
        read.insert(key, diary::ReadOf(QStringLiteral("Diary"), {p.was->stamp, p.was->start, p.was->end, p.was->detail,
                                                                  p.was->date, p.was->who, p.was->repeatId, p.was->location,
                                                                  p.was->allDay, p.was->mark}));
    try {
        // The view is read again after the commit: what the save wrote needs no hand-over
        // to it.
        const SavedAppointment saved =
            SaveAppointment(cn, key, index, !p.was, p.was ? p.was->who : gstrCurrentUser, p.alarmMinute, read,
                            RevisionMark(p.revision, p.item->Instance));
        dropPiecesAfter(view, shown);
        return PieceStored{saved.key, saved.inserted, true};
    } catch (const vb::VbError& failure) {
        dropPiecesAfter(view, shown);
        if (p.was || !diary::IsDuplicate(failure))
            throw;
        ++result.changedMeanwhile;
        return std::nullopt;
    }
}

// A stored row as the closing box names it where it says what became of it: NamedRow, and
// the user who holds it where it was given to another.
QString NamedAsHeld(const StoredPiece& row)
{
    return row.givenAway ? NamedRow(row) + QStringLiteral(" (") + row.who + QStringLiteral("'s)") : NamedRow(row);
}

// Writes what the plan decided, in the transaction of cn: the pieces, the removals, and the
// revisions the series' rows that stay note, each row only as the import read it; what was
// done, with what the plan named.
Outcome ApplyPlan(const ImportPlan& plan, adodb::Connection& cn, vb::DayView& view, int shown)
{
    Outcome result = plan.told;
    // The keys the pieces were saved under, each with the events that saved it.
    QMultiHash<QString, qsizetype> saved;
    for (qsizetype e = 0; e < plan.events.size(); ++e) {
        const EventPlan& r = plan.events[e];
        // The occurrences of a series share their texts: their pieces hold one text.
        QString text;
        std::pair<const QChar*, const QChar*> textOf{nullptr, nullptr};
        QString eventPart;
        for (const PlannedPiece& p : r.pieces) {
            if (p.keepWritten)
                continue;
            const vb::CalendarItem& item = *p.item;
            if (item.Subject.constData() != textOf.first || item.Body.constData() != textOf.second || text.isNull()) {
                text = PieceText(item);
                textOf = {item.Subject.constData(), item.Body.constData()};
            }
            const std::optional<PieceStored> piece = SavePiece(cn, view, shown, r, p, text, eventPart, result);
            if (!piece)
                continue;
            saved.insert(piece->key, e);
            // A newer revision replaced what was written since the import: named, as it was,
            // where the row held anything other than the file's piece now.
            if (p.was && p.was->written && piece->written) {
                const StoredPiece& row = *p.was;
                if (row.text != text.trimmed() || row.location != item.Location || row.date != p.piece.date
                    || row.start != p.piece.startMinute || row.end != p.piece.endMinute)
                    result.overWritten << NamedAsHeld(row);
            }
            // A row that held the piece already counts as replaced too: it holds what the file
            // gives, as one written over does.
            if (piece->inserted) {
                ++result.added;
            } else {
                ++result.replaced;
                // The piece stored by an earlier import keeps no alarm the file no longer
                // gives it.
                if (piece->written && p.alarmMinute <= 0)
                    DeleteAlarm(cn, piece->key);
            }
        }
    }
    // A row another desktop has changed (given to another user, moved, written) or removed
    // since it was read stays as it is.
    QSet<QString> removed;
    for (const PlannedRemoval& d : plan.removals) {
        if (saved.contains(d.row->key))
            continue;
        if (d.keepWritten) {
            ++result.keptWritten;
            continue;
        }
        const AsRead now = HeldAsRead(cn, *d.row);
        if (now == AsRead::Changed)
            ++result.changedMeanwhile;
        if (now != AsRead::Same)
            continue;
        diary::ReachedWriteOnRead(QStringLiteral("import row held"));
        switch (diary::DeleteAppointmentRowAsRead(cn, d.row->key, d.row->who, plan.today)) {
        case diary::Removal::Deleted:
            removed.insert(d.row->key);
            ++(d.cancelled ? result.removedCancelled : result.removedGone);
            // Written since an import stored it, a newer revision removed it: named.
            if (d.row->written)
                result.overWritten << NamedAsHeld(*d.row);
            break;
        case diary::Removal::Changed:
            ++result.changedMeanwhile;
            break;
        case diary::Removal::Gone:
            break;
        }
    }
    // Each piece saved noted what it was stored from as it was written; a row of the series
    // the import left notes it where it is still as read.
    for (qsizetype e = 0; e < plan.events.size(); ++e)
        for (const StoredPiece* row : plan.events[e].noteRevision)
            if (!removed.contains(row->key) && !saved.contains(row->key, e) && HeldAsRead(cn, *row) == AsRead::Same)
                StampRevision(cn, row->key, plan.events[e].seriesRevision, false);
    return result;
}

} // namespace

void ShowOutlookImport()
{
    frmOutlookImport window(&exchangelink::MainWindow());
    if (window.UnloadedWhileLoading())
        throw vb::VbError(vb::err::ObjectUnloaded, QStringLiteral("Object was unloaded"));
    vb::ShowModal(window);
}

QString OutlookPieceKey(const QString& user, const QString& id, int copy, const QString& occurrence, int number)
{
    return PieceKey(EventPart(user, id, copy), occurrence, number);
}

} // namespace qv

using namespace qv;

frmOutlookImport::frmOutlookImport(QWidget* parent) : QDialog(parent), dlgCalendar(this)
{
    setObjectName(QStringLiteral("frmOutlookImport"));
    setWindowTitle(Title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblImport = new QLabel(QStringLiteral("Import halted."), this);
    lblImport->setObjectName(QStringLiteral("lblImport"));
    // Its lines are broken where the texts break them.
    lblImport->setWordWrap(false);
    lblImport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblImport->setMinimumSize(Pixels(5325), Pixels(1590));
    cmdImport = new QPushButton(QStringLiteral("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblImport, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Its design size, or what its texts need where the font is larger.
    resize(Pixels(6120), Pixels(2325));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdImport, &QPushButton::clicked, this, &frmOutlookImport::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &frmOutlookImport::cmdHelp_Click);
    Form_Load();
}

frmOutlookImport::~frmOutlookImport() = default;

void frmOutlookImport::unloadSelf()
{
    m_unloadedWhileLoading = !isVisible();
    done(QDialog::Rejected);
}

void frmOutlookImport::Form_Load()
{
    ApplySchemeToForm(*this);
    try {
        dlgCalendar.DialogTitle = Title;
        dlgCalendar.Filter = QStringLiteral("Calendar Files (*.ics)|*.ics");
        dlgCalendar.DefaultExt = QStringLiteral("ics");
        dlgCalendar.FileName.clear();
        dlgCalendar.Flags = vb::cdlOFNFileMustExist;
        dlgCalendar.ShowOpen();
        const QString path = dlgCalendar.FileName;
        if (path.isEmpty()) {
            unloadSelf();
            return;
        }
        auto items = std::make_unique<vb::CalendarFile>();
        try {
            const QDate today = vb::Date();
            // The file is read under the hourglass while the windows are kept painted and
            // answering; what the user types waits for the reading's end.
            Hourglass busy;
            items->Open(path, today, today.addDays(RepeatDaysAhead),
                        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        } catch (const vb::VbError& e) {
            // A file that cannot be read as a calendar: said plainly, and nothing to import.
            if (e.number() != vb::err::InvalidFileFormat && e.number() != vb::fileerr::FileNotFound
                && e.number() != vb::fileerr::PathFileAccess)
                throw;
            vb::MsgBox(e.number() == vb::err::InvalidFileFormat
                           ? e.description()
                           : QStringLiteral("The calendar file \"%1\" could not be read: %2")
                                 .arg(QFileInfo(path).fileName(), e.description()),
                       vb::vbInformation, QStringLiteral("Import From Outlook"));
            unloadSelf();
            return;
        }
        if (const QStringList& skipped = items->Skipped(); !skipped.isEmpty()) {
            vb::MsgBox(QStringLiteral("Some appointments of the calendar file \"%1\" cannot be read and will not be imported:")
                               .arg(QFileInfo(path).fileName())
                           + QStringLiteral("\r\n\r\n") + Listed(skipped).join(QStringLiteral("\r\n"))
                           + QStringLiteral("\r\n\r\nThe other appointments of the file can be imported."),
                       vb::vbInformation, QStringLiteral("Import From Outlook"));
        }
        mCalendarItems = std::move(items);
        const QString crLf = QStringLiteral("\r\n");
        lblImport->setText(QStringLiteral("This will import appointments from Outlook that occur today or later.") + crLf
                           + QStringLiteral("Appointments before today will not be imported.") + crLf + crLf
                           + QStringLiteral("As ") + gstrAppTitle
                           + QStringLiteral(" limits you to no more than two All Day appointments") + crLf
                           + QStringLiteral("and Outlook does not have the same limitation, any imported All Day ") + crLf
                           + QStringLiteral("appointments will be shown as timed appointments starting at 00:00 ") + crLf
                           + QStringLiteral("and ending at 24:00."));
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure Form_Load of Form frmOutlookImport")
                       .arg(e.number())
                       .arg(e.description()),
                   vb::vbOKOnly);
    }
}

void frmOutlookImport::cmdImport_Click()
{
    // The day is read again after the import: the changes that wait are saved first, and one
    // that cannot be saved stops the import (the window stays, to import again).
    if (!CheckSaveAppt())
        return;
    const QString explanation = lblImport->text();
    // The window keeps the size it was shown at while the busy line stands in the explanation's place.
    vb::SetShownText(*lblImport, QStringLiteral("Importing from Outlook. Please wait..."));
    std::optional<Hourglass> busy(std::in_place);
    vb::DayView& view = DayView();
    const int shown = view.ItemCount();
    QString outcome;
    try {
        if (!mCalendarItems)
            throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
        const QDateTime todayStart(vb::Date(), QTime(0, 0));
        adodb::Connection cn;
        OpenDataConnection(cn);
        const QList<FileEvent> events = EventsOf(*mCalendarItems);
        // Where an earlier import stored each event of the file, decided on the first read.
        std::optional<QList<Placement>> places;
        Outcome result;
        // The import reads what is stored in its own transaction before it writes, so that an
        // earlier Import's rows are found by their keys: its commit need not be held whole.
        adodb::SentSave& sent = vb::SentSaveOf(*this);
        sent.notesFirstChangesOnly();
        for (;;) {
            bool ask = false;
            // Every piece of the import in one transaction, a save of this window: a failed save
            // leaves nothing behind, and an earlier Import whose outcome was not known is met
            // first.
            vb::SaveOnce(sent, [&] {
                adodb::Transaction trans(cn);
                const StoredImports stored(cn, gstrCurrentUser, events);
                if (!places) {
                    places.emplace();
                    for (const FileEvent& event : events)
                        *places << PlaceEvent(event, stored);
                    // One question, before anything is written, for the events stored with
                    // another title at other times; no lock is held while the user answers,
                    // and what is stored is read again afterwards.
                    ask = std::any_of(places->cbegin(), places->cend(), [](const Placement& p) { return p.ask; });
                    if (ask)
                        return false;
                }
                diary::ReachedWriteOnRead(QStringLiteral("import"));
                const ImportPlan plan = PlanImport(events, *places, stored, todayStart);
                result = ApplyPlan(plan, cn, view, shown);
                trans.commit();
                return true;
            });
            if (!ask)
                break;
            busy.reset();
            const bool replace = AskReplace(events, *places);
            busy.emplace();
            for (Placement& p : *places) {
                if (p.ask && !replace)
                    p.copy = p.firstFree;
                p.ask = false;
            }
        }
        outcome = ImportOutcome(result);
    } catch (const vb::VbError& e) {
        busy.reset();
        // Nothing was kept: the view loses the pieces again (without a read, which a lock
        // still held would refuse too), and the window stays, to import the file again.
        dropPiecesAfter(view, shown);
        if (!vb::TellDataFault(e) && !diary::TellUserRemoved(e, QStringLiteral(".")))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure cmdImport_Click of Form frmOutlookImport"),
                       vb::vbOKOnly);
        vb::SetShownText(*lblImport, explanation);
        return;
    }
    busy.reset();
    ReloadAfterSave();
    vb::MsgBox(outcome, vb::vbExclamation | vb::vbOKOnly, Title);
    done(QDialog::Accepted);
}

void frmOutlookImport::cmdHelp_Click()
{
    vb::ShowHelp(gstrHelpFile, 0);
}
