// Keys and times, the all-day limit, the meeting participant's row and the deletion of
// appointments.
#include "diarystore.h"
#include "moddiary.h"

#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datepicker.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"

#include <QCalendarWidget>
#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cfenv>
#include <limits>
#include <cmath>

namespace qv {

int gintDayStart = 540;
int gintDayEnd = 1080;
int gintSelectedAppt = 0;
bool gblnApptChanged = false;
QString gstrRepeatIdBase;
QString gstrRepeatIdSuffix;
long glngApptContactId = 0;
QString gstrApptContactText;

vb::DayView& DayView()
{
    return *frmCompanies::instance().ctAppt;
}

QDate DiaryDate()
{
    return frmCompanies::instance().mvwDiary->selectedDate();
}

namespace diary {

namespace {
// How often a new row's key is drawn anew when it meets a stored key.
constexpr int KeyTries = 20;
} // namespace

adodb::Connection Open()
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    return cn;
}

namespace {

// The users found listed in the transaction that reads under a lock held to its end (the
// server's shared hold of the user's row; the data file's write lock), so that a save of many
// rows for one user (a series of a year) reads the user's row once.
struct UsersHeld {
    quint64 transaction = 0;
    QSet<QString> users;
};

UsersHeld& usersHeld()
{
    static UsersHeld held;
    return held;
}

bool holdsWhatItReads(const adodb::Connection& cn)
{
    return cn.backend() == adodb::Backend::File || cn.backend() == adodb::Backend::MySql;
}

} // namespace

bool IsDiaryUser(adodb::Connection& cn, const QString& who)
{
    const quint64 transaction = holdsWhatItReads(cn) ? cn.transactionSerial() : 0;
    UsersHeld& held = usersHeld();
    if (transaction != 0 && held.transaction == transaction && held.users.contains(who))
        return true;
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM DiaryUsers WHERE Who = ?")
                                               + (cn.backend() == adodb::Backend::MySql ? QStringLiteral(" LOCK IN SHARE MODE")
                                                                                         : QString()),
                                           adodb::LockType::ReadOnly, {who});
    // Compared exactly: the back ends compare names without regard to case or accents, so
    // that "Bjorn" or "bjørn" answer for "Bjørn".
    for (; !rs.eof(); rs.moveNext())
        if (rs.fields(0).value().toString() == who) {
            if (transaction != 0) {
                if (held.transaction != transaction)
                    held = {transaction, {}};
                held.users.insert(who);
            }
            return true;
        }
    return false;
}

namespace {

[[noreturn]] void refuseRemovedUser(const QString& who, const QString& what)
{
    throw vb::VbError(UserRemovedError,
                      what + QStringLiteral(" was made for ") + who
                          + QStringLiteral(", who is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                                           "It has not been saved"));
}

// An appointment as the boxes name it: its text, day and time.
QString appointmentWords(const DiaryRow& row)
{
    const QString when = row.allDay ? QStringLiteral("all day") : QStringLiteral("at ") + TimeFromInteger(qMax(0, row.start));
    return QStringLiteral("The appointment \"") + row.detail + QStringLiteral("\" on ")
        + QLocale::system().toString(row.date, gstrDateFormat) + QLatin1Char(' ') + when;
}

} // namespace

void RequireDiaryUser(adodb::Connection& cn, const QString& who, const QString& what)
{
    if (!IsDiaryUser(cn, who))
        refuseRemovedUser(who, what);
}

void RequireDiaryUser(adodb::Connection& cn, const DiaryRow& row)
{
    // The words are made only for a refusal: a series checks every row it writes.
    if (!IsDiaryUser(cn, row.who))
        refuseRemovedUser(row.who, appointmentWords(row));
}

QString TaskWords(const QString& item)
{
    return QStringLiteral("The task \"") + item + QLatin1Char('"');
}

bool StillDiaryUser(const QString& name)
{
    adodb::Connection cn = Open();
    if (IsDiaryUser(cn, name))
        return true;
    cn.close();
    vb::MsgBox(name + QStringLiteral(" is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                                     "The current user is still ")
                   + gstrCurrentUser + QLatin1Char('.'),
               vb::vbExclamation, QStringLiteral("Diary User Removed"));
    return false;
}

bool TellUserRemoved(const vb::VbError& e, const QString& then)
{
    if (e.number() != UserRemovedError)
        return false;
    vb::MsgBox(e.description() + then, vb::vbExclamation, QStringLiteral("Diary User Removed"));
    return true;
}

bool TellMoveRefused(const vb::VbError& e, int index, const QString& to)
{
    const vb::DayView& view = DayView();
    if (e.number() != UserRemovedError || index < 1 || index > view.ItemCount())
        return false;
    const QString key = view.ItemKey(index);
    const auto read = ReadTimes().constFind(key);
    if (read == ReadTimes().cend() || read->who.isEmpty() || read->who == to)
        return false;
    const ReadTime was = *read;
    index = TakeBackMove(key);
    DiaryRow stored;
    stored.who = was.who;
    stored.detail = view.ItemText(index);
    stored.date = was.date;
    stored.start = was.start;
    stored.allDay = was.allDay;
    // Where the item now shows, and what of it still waits.
    const bool atStored = view.ItemStart(index) == was.start && view.ItemEnd(index) == was.end
        && view.ItemDate(index) == vb::DayNumber(was.date) && view.ItemAllDay(index) == was.allDay;
    QString after = atStored ? QStringLiteral("shown where it is stored") : QStringLiteral("shown where it was before this move");
    if (PendingKeys().contains(key))
        after += view.ItemText(index) != was.text ? QStringLiteral(", and the text typed into it still waits to be saved")
                                                  : QStringLiteral(", and its earlier change still waits to be saved");
    vb::MsgBox(appointmentWords(stored) + QStringLiteral(" is ") + stored.who + QStringLiteral("'s. It was moved into the column of ")
                   + to + QStringLiteral(", who is no longer a diary user:\r\nthe name has been removed since.\r\n\r\n"
                                         "It has not been moved, and nothing of it has been saved: it is still ")
                   + stored.who + QStringLiteral("'s, ") + after + QLatin1Char('.'),
               vb::vbExclamation, QStringLiteral("Diary User Removed"));
    return true;
}

void InsertRow(adodb::Connection& cn, const DiaryRow& row)
{
    RequireDiaryUser(cn, row);
    // A single appointment's series key is empty text on every back end, never Null (a
    // server takes a null string for Null).
    const QString series = row.repeatId.isNull() ? QStringLiteral("") : row.repeatId;
    if (row.importMark.isValid()) {
        cn.execute(QStringLiteral("INSERT INTO Diary (KeyId, Who, RepeatId, StartTime, EndTime, Detail, Date, Location, "
                                  "AllDay, PrivateAppt, DTG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {row.key, row.who, series, row.start, row.end, row.detail.left(250), row.date, row.location,
                    row.allDay ? 1 : 0, row.importMark, vb::Now()});
        return;
    }
    cn.execute(QStringLiteral("INSERT INTO Diary (KeyId, Who, RepeatId, StartTime, EndTime, Detail, Date, Location, "
                              "AllDay, DTG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {row.key, row.who, series, row.start, row.end, row.detail.left(250), row.date, row.location,
                row.allDay ? 1 : 0, vb::Now()});
}

bool UpdateRow(adodb::Connection& cn, const DiaryRow& row)
{
    RequireDiaryUser(cn, row);
    // The import's note, moved where this is no write of the import's: read as it stands, held
    // to the update, and written as a value, so that the save's change holds every value it set
    // and a save done again after a lost answer finds it.
    QVariant mark = row.importMark;
    if (!mark.isValid()) {
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT PrivateAppt FROM Diary WHERE KeyId = ?")
                                                   + HoldRows(cn),
                                               adodb::LockType::ReadOnly, {row.key});
        if (rs.eof())
            return false;
        mark = NoteWrittenSinceImport(rs.fields(0).value(), row.key);
    }
    if (cn.execute(QStringLiteral("UPDATE Diary SET Who = ?, StartTime = ?, EndTime = ?, Detail = ?, Date = ?, "
                                  "Location = ?, AllDay = ?, PrivateAppt = ?, DTG = ? WHERE KeyId = ?"),
                   {row.who, row.start, row.end, row.detail.left(250), row.date, row.location, row.allDay ? 1 : 0,
                    mark, vb::Now(), row.key})
        == 0)
        return false;
    AlarmFollowsOwner(cn, row.key, row.who);
    return true;
}

QVariant NoteWrittenSinceImport(const QVariant& mark, const QString& key)
{
    if (mark.isNull() || !mark.isValid())
        return key.size() >= OutsideKeyLength ? QVariant(WrittenSinceImport) : mark;
    const qint64 m = mark.toLongLong();
    if (m >= 0 && m < WrittenSinceImport)
        return m + WrittenSinceImport;
    if (m < 0 && m >= -WrittenSinceImport)
        return m - WrittenSinceImport;
    return mark;
}

void AlarmFollowsOwner(adodb::Connection& cn, const QString& key, const QString& who)
{
    // Names are compared here, exactly: the back ends compare them without regard to case
    // or accents.
    bool other = false;
    {
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM Reminders WHERE KeyId = ?"),
                                               adodb::LockType::ReadOnly, {key});
        for (; !rs.eof() && !other; rs.moveNext())
            other = rs.fields(0).value().toString() != who;
    }
    if (other)
        cn.execute(QStringLiteral("UPDATE Reminders SET Who = ?, DTG = ? WHERE KeyId = ?"), {who, vb::Now(), key});
}

QString InsertWithNewKey(adodb::Connection& cn, DiaryRow row, const std::function<QString()>& makeKey)
{
    // A save done again writes its row under the key its earlier save stored it with.
    const QVariant kept = cn.keyToKeep(QStringLiteral("Diary"), {{QStringLiteral("Who"), row.who}, {QStringLiteral("Date"), row.date}});
    for (int attempt = 1;; ++attempt) {
        row.key = attempt == 1 && kept.isValid() ? kept.toString() : makeKey();
        try {
            InsertRow(cn, row);
            return row.key;
        } catch (const vb::VbError& e) {
            if (!IsDuplicate(e) || attempt >= KeyTries)
                throw;
        }
    }
}

void WriteAlarm(adodb::Connection& cn, const QString& key, int minute, const QDate& date, const QString& who,
                bool replace)
{
    const QString time = QString::number(minute);
    if (replace) {
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId, Time, Date, Who, DTG FROM Reminders WHERE KeyId = ?"),
                                               adodb::LockType::Optimistic, {key});
        if (!rs.eof()) {
            rs.fields(QStringLiteral("Time")).setValue(time);
            rs.fields(QStringLiteral("Date")).setValue(date);
            rs.fields(QStringLiteral("Who")).setValue(who);
            rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
            rs.update();
            return;
        }
    }
    cn.execute(QStringLiteral("INSERT INTO Reminders (KeyId, Time, Date, Who, DTG) VALUES (?, ?, ?, ?, ?)"),
               {key, time, date, who, vb::Now()});
}

bool DeleteAlarmRows(adodb::Connection& cn, const QString& key)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId FROM Reminders WHERE KeyId = ?"),
                                           adodb::LockType::ReadOnly, {key});
    if (rs.eof())
        return false;
    rs.close();
    RecordDeleteTransaction(cn, QStringLiteral("Reminders"), QStringLiteral("KeyId"), key);
    cn.execute(QStringLiteral("DELETE FROM Reminders WHERE KeyId = ?"), {key});
    return true;
}

bool DeleteAppointmentRow(adodb::Connection& cn, const QString& key)
{
    DeleteAlarmRows(cn, key);
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId FROM Diary WHERE KeyId = ?"),
                                           adodb::LockType::ReadOnly, {key});
    if (rs.eof())
        return false;
    rs.close();
    RecordDeleteTransaction(cn, QStringLiteral("Diary"), QStringLiteral("KeyId"), key);
    cn.execute(QStringLiteral("DELETE FROM Diary WHERE KeyId = ?"), {key});
    return true;
}

Removal DeleteAppointmentRowAsRead(adodb::Connection& cn, const QString& key, const QString& who, const QDate& from)
{
    if (cn.execute(QStringLiteral("DELETE FROM Diary WHERE KeyId = ? AND Who = ? AND Date >= ?"), {key, who, from}) == 0) {
        // Read as it stands now, not as the transaction first saw it.
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId FROM Diary WHERE KeyId = ?") + HoldRows(cn),
                                               adodb::LockType::ReadOnly, {key});
        return rs.eof() ? Removal::Gone : Removal::Changed;
    }
    RecordDeleteTransaction(cn, QStringLiteral("Diary"), QStringLiteral("KeyId"), key);
    DeleteAlarmRows(cn, key);
    return Removal::Deleted;
}

QString HoldRows(const adodb::Connection& cn)
{
    return cn.isServer() ? QStringLiteral(" FOR UPDATE") : QString();
}

std::function<void(const QString&)>& BetweenReadAndWrite()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ReachedWriteOnRead(const QString& place)
{
    if (BetweenReadAndWrite())
        BetweenReadAndWrite()(place);
}

RowsRead& ReadStamps()
{
    static RowsRead stamps;
    return stamps;
}

QHash<QString, ReadTime>& ReadTimes()
{
    static QHash<QString, ReadTime> times;
    return times;
}

RowsRead& TaskStamps()
{
    static RowsRead stamps;
    return stamps;
}

SaveOutcome& LastSave()
{
    static SaveOutcome outcome = SaveOutcome::Saved;
    return outcome;
}

QStringList& PendingKeys()
{
    static QStringList keys;
    return keys;
}

namespace {

// The user each waiting item is stored for, by its key.
QHash<QString, QString>& pendingOwners()
{
    static QHash<QString, QString> owners;
    return owners;
}

} // namespace

void MarkPending(const QString& key)
{
    if (!PendingKeys().contains(key)) {
        const int i = DayView().FindItem(key);
        pendingOwners().insert(key, i >= 1 ? OwnerOf(SavedItem::InPlace, i).who : QString());
        PendingKeys().append(key);
    }
    gblnApptChanged = true;
}

void ReallocatePending(int index)
{
    const QString key = DayView().ItemKey(index);
    MarkPending(key);
    // With no user noted, OwnerOf gives the user of the column it now stands in.
    pendingOwners().remove(key);
    pendingOwners().insert(key, OwnerOf(SavedItem::InPlace, index).who);
}

QString PendingOwner(const QString& key)
{
    return PendingKeys().contains(key) ? pendingOwners().value(key) : QString();
}

QSet<QString>& ToldWhatIsStored()
{
    static QSet<QString> keys;
    return keys;
}

void NoLongerPending(const QString& key)
{
    PendingKeys().removeAll(key);
    pendingOwners().remove(key);
    ToldWhatIsStored().remove(key);
    gblnApptChanged = !PendingKeys().isEmpty();
}

namespace {

// Where the item of the last drag, resize or move by keys stood when it began, and for whom.
struct GestureStart {
    QString key;
    int start = 0;
    int end = 0;
    long date = 0;
    int column = 0;
    bool allDay = false;
    QString owner;
};

GestureStart& gestureStart()
{
    static GestureStart start;
    return start;
}

} // namespace

void GestureBegins(int index)
{
    const vb::DayView& view = DayView();
    gestureStart() = {view.ItemKey(index),   view.ItemStart(index),  view.ItemEnd(index),
                      view.ItemDate(index),  view.ItemColumn(index), view.ItemAllDay(index),
                      OwnerOf(SavedItem::InPlace, index).who};
}

namespace {

// The item of key shown where its gesture began (toGesture, where one of it is known and it
// began in its own user's column) or else where its row is stored as this desktop read or
// wrote it, as it is otherwise; what else of it waits still waits, and one with nothing else
// changed no longer waits. Returns its index (0 when it is not in the view).
int placeItem(const QString& key, bool toGesture)
{
    vb::DayView& view = DayView();
    const int i = view.FindItem(key);
    if (i < 1)
        return 0;
    const auto read = ReadTimes().constFind(key);
    const bool stored = read != ReadTimes().cend();
    const GestureStart& began = gestureStart();
    GestureStart back;
    if (toGesture && began.key == key && (!stored || began.owner == read->who)) {
        back = began;
    } else if (stored) {
        // Where it is stored, in its own user's column as the columns now stand (the day's,
        // in the view of several days).
        int column = view.ItemColumn(i);
        if (!view.MultiDay())
            for (int c = 1; c <= view.ColumnCount(); ++c)
                if (view.ColumnCaption(c) == read->who)
                    column = c;
        back = {key, read->start, read->end, vb::DayNumber(read->date), column, read->allDay, read->who};
    } else {
        return i;
    }
    // The item as it is, at that place: its text, place and marks stay.
    const QString text = view.ItemText(i);
    const QString location = view.ItemLocation(i);
    const bool locationMark = view.ItemLocationMark(i);
    const QString series = view.ItemSeriesKey(i);
    const int picture = view.ItemPicture(i);
    const bool reminder = view.ItemReminderMark(i);
    view.RemoveItem(key);
    const int n = view.AddItemWithKey(back.start, back.end, back.date, text, key);
    view.setItemLocation(n, location);
    view.setItemLocationMark(n, locationMark);
    view.setItemSeriesKey(n, series);
    view.setItemPicture(n, picture);
    view.setItemReminderMark(n, reminder);
    view.setItemAllDay(n, back.allDay);
    view.setItemColumn(n, back.column);
    // What else waits of it: all of an item not stored yet; of a stored one, a text or a place
    // other than the stored ones.
    const bool waits = !stored || UnsavedKeys().contains(key) || text != read->text || back.start != read->start
        || back.end != read->end || back.date != vb::DayNumber(read->date) || back.allDay != read->allDay
        || back.owner != read->who;
    if (!waits) {
        NoLongerPending(key);
        return n;
    }
    if (!PendingKeys().contains(key))
        PendingKeys().append(key);
    pendingOwners().insert(key, back.owner);
    gblnApptChanged = true;
    return n;
}

} // namespace

int TakeBackMove(const QString& key)
{
    return placeItem(key, true);
}

void TakeOwnWrite(const QString& key, const RowRead& read, const ReadTime& row)
{
    ReadStamps().insert(key, read);
    ReadTimes().insert(key, row);
    vb::DayView& view = DayView();
    const int i = view.FindItem(key);
    if (i < 1)
        return;
    // An item with nothing waiting shows the row as stored, its text too (a meeting's drag
    // writes the dragged item's text to every participant's row).
    if (!PendingKeys().contains(key))
        view.setItemText(i, row.text);
    const bool shownAsStored = view.ItemStart(i) == row.start && view.ItemEnd(i) == row.end
        && view.ItemDate(i) == vb::DayNumber(row.date) && view.ItemAllDay(i) == row.allDay
        && (view.MultiDay() || view.ColumnCaption(view.ItemColumn(i)) == row.who);
    if (shownAsStored && !PendingKeys().contains(key))
        return;
    placeItem(key, false);
}

bool SameStamp(const QVariant& a, const QVariant& b)
{
    const auto second = [](const QVariant& v) {
        if (v.isNull() || !v.isValid())
            return QDateTime();
        const QDateTime t = v.toDateTime();
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    };
    return second(a) == second(b);
}

namespace {

// How a column's value is read into the digest: as the data layer returns it, the way the
// code compares it, so that one stored value reads alike whichever road read it and on
// either back end (a date as a day, a number as a number, a text whole).
enum class Kind { Number, Text, Day, Mark };
struct Column {
    const char* name;
    Kind kind;
};
// After DTG, in ReadColumns' order.
constexpr Column DiaryColumns[] = {{"StartTime", Kind::Number}, {"EndTime", Kind::Number}, {"Detail", Kind::Text},
                                   {"Date", Kind::Day},         {"Who", Kind::Text},       {"RepeatId", Kind::Text},
                                   {"Location", Kind::Text},    {"AllDay", Kind::Number},  {"PrivateAppt", Kind::Mark}};
constexpr Column TaskColumns[] = {{"Item", Kind::Text}, {"Extra", Kind::Text},     {"Priority", Kind::Text},
                                  {"Who", Kind::Text},  {"Completed", Kind::Number}, {"Agreed", Kind::Number}};

template <typename F>
void eachColumn(const QString& table, F f)
{
    if (table == QLatin1String("Tasks")) {
        for (const Column& c : TaskColumns)
            f(c);
    } else {
        for (const Column& c : DiaryColumns)
            f(c);
    }
}

void addValue(QCryptographicHash& hash, Kind kind, const QVariant& v)
{
    const auto number = [&hash](qint64 n) { hash.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n)); };
    switch (kind) {
    case Kind::Number:
        number(v.isNull() ? 0 : v.toLongLong());
        break;
    case Kind::Mark:
        // An import mark: none is not 0.
        number(v.isNull() || !v.isValid() ? 0 : 1);
        number(v.isNull() || !v.isValid() ? 0 : v.toLongLong());
        break;
    case Kind::Day: {
        const QDate d = v.isNull() ? QDate() : v.toDate();
        number(d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min());
        break;
    }
    case Kind::Text: {
        const QString text = v.isNull() ? QString() : v.toString();
        number(text.size());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar))));
        break;
    }
    }
}

RowRead storedRead(adodb::Connection& cn, const QString& table, const QString& key, bool& found)
{
    // On a server the row is held until the caller's transaction ends, so that no other
    // desktop writes it between this look and the caller's write.
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT ") + ReadColumns(table) + QStringLiteral(" FROM ") + table
                                               + QStringLiteral(" WHERE KeyId = ?") + HoldRows(cn),
                                           adodb::LockType::ReadOnly, {key});
    found = !rs.eof();
    if (!found)
        return {};
    QVariantList values;
    rs.appendValues(values);
    return ReadOf(table, values);
}

} // namespace

QString ReadColumns(const QString& table)
{
    QString columns = QStringLiteral("DTG");
    eachColumn(table, [&](const Column& c) { columns += QStringLiteral(", ") + QLatin1String(c.name); });
    return columns;
}

RowRead ReadOf(const QString& table, const QVariantList& values, qsizetype first)
{
    // One hasher, made once: a day's load reads every row it shows.
    thread_local QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.reset();
    qsizetype i = first + 1;
    eachColumn(table, [&](const Column& c) {
        addValue(hash, c.kind, i < values.size() ? values.at(i) : QVariant());
        ++i;
    });
    return {first < values.size() ? values.at(first) : QVariant(), hash.result()};
}

RowRead ReadOf(const QString& table, adodb::Recordset& rs)
{
    QVariantList values{rs.fields(QStringLiteral("DTG")).value()};
    eachColumn(table, [&](const Column& c) { values.append(rs.fields(QLatin1String(c.name)).value()); });
    return ReadOf(table, values);
}

bool SameRead(const RowRead& a, const RowRead& b)
{
    return SameStamp(a.stamp, b.stamp) && a.digest == b.digest;
}

bool CheckUnchanged(adodb::Connection& cn, const QString& table, const QString& key, const RowsRead& read,
                    QVariant* held)
{
    bool found = false;
    const RowRead now = storedRead(cn, table, key, found);
    if (!found)
        return false;
    const auto was = read.constFind(key);
    if (was == read.cend() || !SameRead(*was, now))
        throw adodb::makeError(adodb::ErrorKind::Conflict);
    if (held)
        *held = now.stamp;
    return true;
}

bool StillStored(adodb::Connection& cn, const QString& table, const QString& key)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId FROM ") + table + QStringLiteral(" WHERE KeyId = ?"),
                                           adodb::LockType::ReadOnly, {key});
    return !rs.eof();
}

RowsRead ReadRows(adodb::Connection& cn, const QString& where, const QVariantList& params)
{
    RowsRead read;
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId, ") + ReadColumns(QStringLiteral("Diary"))
                                               + QStringLiteral(" FROM Diary WHERE ") + where,
                                           adodb::LockType::ReadOnly, params);
    QVariantList values;
    for (; !rs.eof(); rs.moveNext()) {
        values.clear();
        rs.appendValues(values);
        read.insert(values.at(0).toString(), ReadOf(QStringLiteral("Diary"), values, 1));
    }
    return read;
}

void RememberStamp(adodb::Connection& cn, const QString& table, const QString& key, RowsRead& stamps)
{
    bool found = false;
    const RowRead now = storedRead(cn, table, key, found);
    if (found)
        stamps.insert(key, now);
    else
        stamps.remove(key);
}

bool IsConflict(const vb::VbError& e)
{
    return e.number() == adodb::adoerr::RowNotLocated;
}

bool IsLockError(const vb::VbError& e)
{
    const adodb::ErrorKind kind = adodb::kindOf(e);
    return kind == adodb::ErrorKind::Locked || kind == adodb::ErrorKind::TableLocked;
}

bool IsDuplicate(const vb::VbError& e)
{
    return adodb::kindOf(e) == adodb::ErrorKind::Duplicate;
}

QString NumberAndDescription(const vb::VbError& e)
{
    return QString::number(e.number()) + QLatin1Char(' ') + e.description();
}

void ReportSaveError(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e) || TellUserRemoved(e, QStringLiteral(".\r\n\r\nChoose whose appointment it is, and save it again.")))
        return;
    if (adodb::kindOf(e) == adodb::ErrorKind::ReadOnly)
        ShowReadOnlyBox();
    else
        vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, title);
}

void ShowAppointmentGone()
{
    vb::MsgBox(QStringLiteral("That appointment has been deleted by someone else"), vb::vbInformation,
               QStringLiteral("No Appointment"));
}

void ShowEditingConflict()
{
    vb::MsgBox(QStringLiteral("It seems another user edited appointments just before you did.\r\n"
                              "Unfortunately your changes will have to be discarded. The record\r\n"
                              "will now show the other user's changes.  Please examine the details\r\n"
                              "then input your changes again, if necessary."),
               vb::vbExclamation, QStringLiteral("Editing Conflict"));
}

void ShowReadOnlyBox()
{
    vb::MsgBox(QStringLiteral("You do not appear to have read and write permissions to access the folder where the ")
                   + gstrAppTitle + QStringLiteral(" data is kept.\r\n\r\n")
                   + QStringLiteral("Check you logged on correctly and check you have read/write permissions granted.\r\n\r\n")
                   + QStringLiteral("Any changes made will not be saved."),
               vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
}

} // namespace diary

using namespace diary;

int TimeToInteger(const QString& strTime)
{
    const auto wrongFormat = [] {
        vb::MsgBox(QStringLiteral("The wrong time format has been used.  The time should be in 24 hour format\r\n"
                                  "and use the : symbol to separate hours and minutes, such as 09:45 or 13:00"),
                   vb::vbExclamation, QStringLiteral("Incorrect Time Format"));
        return -1;
    };
    if (!strTime.contains(QLatin1Char(':')))
        return wrongFormat();
    // A time of day as every time box reads it ("9:30pm" is 21:30); one with seconds only on
    // the whole minute, as the diary keeps whole minutes.
    if (const std::optional<QTime> t = vb::ReadTypedTime(strTime))
        return t->second() == 0 ? t->hour() * 60 + t->minute() : wrongFormat();
    // Hours and minutes as the diary counts them beyond a clock's: a minute of one digit
    // ("7:5"), the end of the day ("24:00") and times past it ("25:00", which the windows
    // refuse in words of their own). Any other text is no time: never read as one.
    static const QRegularExpression hoursAndMinutes(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
    const QRegularExpressionMatch m = hoursAndMinutes.match(vb::TidyTypedTime(strTime));
    if (m.hasMatch() && m.captured(2).toInt() < 60)
        return m.captured(1).toInt() * 60 + m.captured(2).toInt();
    return wrongFormat();
}

QString TimeFromInteger(int intMinutes)
{
    // The times of a day, as every list and view shows them many times over: written digit
    // by digit.
    if (intMinutes >= 0 && intMinutes < 6000) {
        const int hours = intMinutes / 60;
        const int minutes = intMinutes % 60;
        const QChar text[5] = {QChar(u'0' + hours / 10), QChar(u'0' + hours % 10), QLatin1Char(':'),
                               QChar(u'0' + minutes / 10), QChar(u'0' + minutes % 10)};
        return QString(text, 5);
    }
    const auto two = [](int n) {
        const QString digits = QString::number(std::abs(n)).rightJustified(2, QLatin1Char('0'));
        return n < 0 ? QLatin1Char('-') + digits : digits;
    };
    return two(intMinutes / 60) + QLatin1Char(':') + two(intMinutes % 60);
}

void AppendTime(QString& text, int intMinutes)
{
    if (intMinutes >= 0 && intMinutes < 6000) {
        const int hours = intMinutes / 60;
        const int minutes = intMinutes % 60;
        const QChar digits[5] = {QChar(u'0' + hours / 10), QChar(u'0' + hours % 10), QLatin1Char(':'),
                                 QChar(u'0' + minutes / 10), QChar(u'0' + minutes % 10)};
        text.append(digits, 5);
    } else {
        text += TimeFromInteger(intMinutes);
    }
}

QString GenerateTaskId(const QString& strUser)
{
    // Seeded once per run: keys drawn within one tick of the clock differ all the same.
    // A number drawn before in this run is drawn again, so keys made one after another
    // differ even for one user.
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    static QSet<qint64> drawn;
    qint64 n = 0;
    do {
        float r = float(generator.generateDouble());
        if (r >= 1.0f)
            r = std::nextafter(1.0f, 0.0f);
        const int oldMode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        n = qint64(std::nearbyint(double(r) * 10000000.0 + 1.0));
        std::fesetround(oldMode);
    } while (drawn.contains(n) && drawn.size() < 5000000);
    drawn.insert(n);
    // The number in upper-case hexadecimal, written straight after the name.
    char16_t digits[16];
    int count = 0;
    for (quint64 rest = quint64(n); count == 0 || rest != 0; rest >>= 4)
        digits[count++] = u"0123456789ABCDEF"[rest & 15];
    const QStringView name = QStringView(strUser).left(30);
    QString key;
    key.reserve(name.size() + count);
    key.append(name);
    while (count > 0)
        key.append(QChar(digits[--count]));
    return key;
}

QString DescribeRepeat(const QString& strRepeatId)
{
    static const struct {
        QChar code;
        const char* text;
    } table[] = {{u'd', "repeats every day"},          {u'1', "repeats every week"},
                 {u'2', "repeats every two weeks"},    {u'4', "repeats every four weeks"},
                 {u'm', "repeats every month"},        {u'b', "repeats every two months"},
                 {u'3', "repeats every three months"}, {u'6', "repeats every six months"},
                 {u'y', "repeats every year"},         {u'u', "is a meeting with other users"}};
    if (strRepeatId.isEmpty())
        return QString();
    for (const auto& t : table)
        if (strRepeatId.back() == t.code)
            return QString::fromLatin1(t.text);
    return QString();
}

bool AllDaySlotFree(const QDate& datDate, const QString& strWho)
{
    adodb::Connection cn = Open();
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Diary WHERE Date = ? AND AllDay = 1 AND Who = ?"),
                                           adodb::LockType::ReadOnly, {datDate, strWho});
    return rs.fields(0).value().toInt() < 2;
}

void SaveAppointmentRecord(adodb::Connection& cn, const QString& vntKey, const QString& strWho,
                           const QString& strRepeatId, int intStart, int intEnd, const QString& strDetail,
                           const QString& strLocation, const QDate& datDate, int intReminder)
{
    DiaryRow row{vntKey, strWho, strRepeatId, intStart, intEnd, strDetail, strLocation, datDate, false};
    gintDayStart = qMin(gintDayStart, intStart);
    gintDayEnd = qMax(gintDayEnd, intEnd);
    // A key of 38 characters or more comes from outside and is kept; a shorter one was
    // generated and is drawn anew when it meets a stored key.
    bool first = true;
    const QString key = vntKey.size() >= 38
        ? (InsertRow(cn, row), vntKey)
        : InsertWithNewKey(cn, row, [&] {
              if (std::exchange(first, false))
                  return vntKey;
              return GenerateTaskId(strWho);
          });
    if (intReminder > 0)
        WriteAlarm(cn, key, intReminder, datDate, strWho, false);
}

bool DeleteAppointment(const QString& strKeyId, bool blnSeries)
{
    try {
        // Through the item's own save: a deletion whose answer was lost is met by the next
        // save or deletion of the item, which finds it done where its rows are gone.
        return vb::SaveOnce(SentSaveOf(strKeyId), [&] {
            adodb::Connection cn = Open();
            adodb::Transaction transaction(cn);
            // The appointment as the day view read it: one another desktop has changed since
            // (given to another user, moved) is not deleted. It and the series' rows are held
            // until the deletion is done.
            const bool found = CheckUnchanged(cn, QStringLiteral("Diary"), strKeyId, ReadStamps());
            if (blnSeries && found) {
                adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT RepeatId, Date FROM Diary WHERE KeyId = ?"),
                                                       adodb::LockType::ReadOnly, {strKeyId});
                const QString series = rs.fields(QStringLiteral("RepeatId")).value().toString();
                const QVariant date = rs.fields(QStringLiteral("Date")).value();
                rs.close();
                adodb::Recordset rows =
                    cn.openRecordset(QStringLiteral("SELECT KeyId FROM Diary WHERE RepeatId = ? AND Date >= ?") + HoldRows(cn),
                                     adodb::LockType::ReadOnly, {series, date});
                QStringList keys;
                for (; !rows.eof(); rows.moveNext())
                    keys << rows.fields(0).value().toString();
                rows.close();
                ReachedWriteOnRead(QStringLiteral("series delete"));
                for (const QString& key : std::as_const(keys))
                    DeleteAppointmentRow(cn, key);
                transaction.commit();
                // The day view is left to the caller, which rebuilds it.
                return true;
            }
            DeleteAppointmentRow(cn, strKeyId);
            transaction.commit();
            cn.close();
            DayView().RemoveItem(strKeyId);
            UnsavedKeys().remove(strKeyId);
            NoLongerPending(strKeyId);
            return true;
        });
    } catch (const vb::VbError& e) {
        if (IsConflict(e)) {
            // Nothing is deleted, and the day shows the other desktop's change.
            ShowEditingConflict();
            LoadAppointments(DiaryDate());
            return false;
        }
        ReportSaveError(e, QStringLiteral("Error Deleting Appointments"));
        return false;
    }
}

} // namespace qv
