// The day view's user columns and its loading from the Diary table.
#include "diarystore.h"
#include "moddiary.h"
#include "appointments/tasksorcalls.h"
#include "diary/diarypage.h"

#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"
#include "startup/settingkeys.h"

#include <QHash>
#include <optional>
#include <QListWidget>
#include <QRadioButton>


namespace qv {

using namespace diary;

QStringList diary::diaryUsers(adodb::Connection& cn)
{
    adodb::Recordset rs;
    rs.openForwardOnly(QStringLiteral("SELECT Who FROM DiaryUsers ORDER BY Who"), cn);
    QStringList users;
    for (; !rs.eof(); rs.moveNext())
        users << rs.fields(0).value().toString();
    return users;
}

namespace {

// The users of a day's columns as they were last set up, each row going under the column
// captioned with its user; none for a view of several days, whose columns are days.
QStringList shownColumnUsers(const vb::DayView& view)
{
    QStringList users;
    if (gintDiaryViewDays == 0 && !view.MultiDay() && !view.ColumnCaption(1).isEmpty())
        for (int c = 1; c <= view.ColumnCount(); ++c)
            users << view.ColumnCaption(c);
    return users;
}

// The columns of the one-day view; failures are raised.
void buildColumns()
{
    if (gintDiaryViewDays == 5)
        return;
    {
        frmCompanies& w = frmCompanies::instance();
        vb::DayView& view = *w.ctAppt;
        QStringList users;
        {
            adodb::Connection cn = Open();
            users = diaryUsers(cn);
        }
        view.ClearColumns();
        QStringList captions;
        if (gintDisplayOptions == 1) {
            captions = users;
        } else if (gintDisplayOptions == 2) {
            for (const QString& user : std::as_const(users))
                for (int i = 0; i < w.lstSelectedUsers->count(); ++i)
                    if (w.lstSelectedUsers->item(i)->isSelected() && w.lstSelectedUsers->item(i)->text() == user)
                        captions << user;
        } else {
            captions << gstrCurrentUser;
        }
        bool longName = false;
        for (int c = 0; c < captions.size(); ++c) {
            view.SetColumn(c + 1, captions[c]);
            longName = longName || captions[c].size() > 17;
        }
        view.setHeaderHeight(gintDisplayOptions != 0 && longName ? 30 : 18);
        if (gintDisplayOptions >= 0 && gintDisplayOptions < w.optUsers.size())
            w.optUsers[gintDisplayOptions]->setChecked(true);
        do
            ++gintUserColumn;
        while (view.ColumnCaption(gintUserColumn) != gstrCurrentUser && !view.ColumnCaption(gintUserColumn).isEmpty());
        view.setFirstColumn(gintUserColumn - 1);
    }
}

} // namespace

void SetColumnNumbers()
{
    try {
        buildColumns();
    } catch (const vb::VbError& e) {
        // A lock that outlasts the wait keeps the columns as they were; the load that
        // follows reports it once.
        if (!IsLockError(e) && !vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in SetColumnNumbers"));
    }
}

int FindColumnNumber(const QString& strWho)
{
    const vb::DayView& view = DayView();
    int column = 1;
    while (view.ColumnCaption(column) != strWho && !view.ColumnCaption(column).isEmpty())
        ++column;
    return column;
}

namespace {

// An item of the view whose change waits to be saved, as it was changed, with the stamp and
// times of its row as they were read before the change, and the user it waits for.
struct WaitingItem {
    QString key;
    int start = 0;
    int end = 0;
    long date = 0;
    QString text;
    QString location;
    QString series;
    int column = 0;
    QString owner;
    bool reminder = false;
    bool allDay = false;
    std::optional<RowRead> stamp;
    std::optional<ReadTime> time;
};

QList<WaitingItem> waitingItems()
{
    const vb::DayView& view = DayView();
    QList<WaitingItem> items;
    for (const QString& key : std::as_const(PendingKeys())) {
        const int i = view.FindItem(key);
        if (i < 1)
            continue;
        WaitingItem w{key,
                      view.ItemStart(i),
                      view.ItemEnd(i),
                      view.ItemDate(i),
                      view.ItemText(i),
                      view.ItemLocation(i),
                      view.ItemSeriesKey(i),
                      view.ItemColumn(i),
                      PendingOwner(key),
                      view.ItemReminderMark(i),
                      view.ItemAllDay(i),
                      {},
                      {}};
        if (const auto s = ReadStamps().constFind(key); s != ReadStamps().cend())
            w.stamp = *s;
        if (const auto t = ReadTimes().constFind(key); t != ReadTimes().cend())
            w.time = *t;
        items.append(w);
    }
    return items;
}

// The column of the view a waiting item of owner's goes in, as the columns now stand (other
// desktops may have added or removed users since it was changed): its owner's; none (not
// shown, still stored for them) when the owner is a diary user without a column here; the
// current user's, or the first, when the owner is no longer a diary user, whose save then
// says so. The days of the view of several days are kept as they were.
int waitingColumn(const WaitingItem& w, adodb::Connection& cn, std::optional<QStringList>& users)
{
    const vb::DayView& view = DayView();
    if (view.MultiDay() || w.owner.isEmpty())
        return w.column;
    int own = 0;
    for (int c = 1; c <= view.ColumnCount(); ++c) {
        if (view.ColumnCaption(c) == w.owner)
            return c;
        if (own == 0 && view.ColumnCaption(c) == gstrCurrentUser)
            own = c;
    }
    if (!users)
        users = diaryUsers(cn);
    if (users->contains(w.owner))
        return 0;
    return own == 0 ? 1 : own;
}

// Puts the waiting items back over the rows just read: each stays as it was changed, in its
// user's column, and its save still compares with the row as it was read before the change.
void restoreWaitingItems(const QList<WaitingItem>& items, adodb::Connection& cn)
{
    vb::DayView& view = DayView();
    std::optional<QStringList> users;
    for (const WaitingItem& w : items) {
        const int column = waitingColumn(w, cn, users);
        view.RemoveItem(w.key);
        const int n = view.AddItemWithKey(w.start, w.end, w.date, w.text, w.key);
        view.setItemLocation(n, w.location);
        view.setItemLocationMark(n, !w.location.isEmpty());
        view.setItemSeriesKey(n, w.series);
        if (!w.series.isEmpty())
            view.setItemPicture(n, w.series.endsWith(QLatin1Char('u')) ? 9 : 1);
        view.setItemColumn(n, column);
        view.setItemReminderMark(n, w.reminder);
        view.setItemAllDay(n, w.allDay);
        if (w.stamp)
            ReadStamps().insert(w.key, *w.stamp);
        else
            ReadStamps().remove(w.key);
        if (w.time)
            ReadTimes().insert(w.key, *w.time);
        else
            ReadTimes().remove(w.key);
    }
}

// Reads the day's rows and fills the view with them; failures are raised, and leave the
// view as it was. The items whose change waits to be saved stay in the view as changed.
void readDay(const QDate& datDate)
{
    gintDayStart = 540;
    gintDayEnd = 1080;
    vb::DayView& view = DayView();
    {
        adodb::Connection cn = Open();
        ReadDisplayOptions();
        gintUserColumn = view.FirstColumn();
        // A failure here is the load's, told once by its caller.
        if (gintUserColumn == 0)
            buildColumns();

        // Which rows: the day (or the days from it on), for the users shown. The day range is
        // the selective condition: "+Who" keeps the user's condition off its index, so the
        // back end reads the days, not every row of the user. SQL Server takes a unary plus
        // on numbers only, and chooses its index by itself.
        const QString who = cn.backend() == adodb::Backend::SqlServer ? QStringLiteral("Who") : QStringLiteral("+Who");
        QString where;
        QVariantList params;
        if (gintDiaryViewDays == 0) {
            where = QStringLiteral("Date = ?");
            params << datDate;
        } else {
            where = QStringLiteral("Date >= ? AND Date <= ?");
            params << datDate << datDate.addDays(gintDiaryViewDays);
        }
        QStringList columnUsers;
        if (gintDisplayOptions == 0) {
            where += QStringLiteral(" AND ") + who + QStringLiteral(" = ?");
            params << gstrCurrentUser;
        } else if (gintDisplayOptions == 2) {
            const QStringList selected = SelectedUserNames(cn);
            QStringList terms;
            for (const QString& name : selected) {
                terms << who + QStringLiteral(" = ?");
                params << name;
            }
            where += QStringLiteral(" AND (") + (terms.isEmpty() ? QStringLiteral("1 = 0") : terms.join(QStringLiteral(" OR "))) + QLatin1Char(')');
            // The setting may still name a user another desktop removed, or list the users in
            // another order than the columns: a row goes under its user's column.
            columnUsers = shownColumnUsers(view);
            if (columnUsers.isEmpty())
                columnUsers = selected;
        } else if (gintDisplayOptions == 1) {
            columnUsers = shownColumnUsers(view);
            if (columnUsers.isEmpty())
                columnUsers = diaryUsers(cn);
        } else {
            throw vb::VbError(3709, QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
        }

        view.setShownDate(DiaryDate());
        // The rows are read once, front to back, and the cursor closed before the view is
        // filled: the data file is never held while items are laid out. Each row says
        // whether it has an alarm: one statement reads both under one look at the file,
        // the alarms found through their key's index.
        struct Row {
            QString key;
            QDate date;
            int start;
            int end;
            QString detail;
            QString location;
            QString who;
            QString series;
            bool allDay;
            RowRead read;
            bool alarm;
            // The read of the row with its times brought within the day, where they were not.
            RowRead clamped;
        };
        QList<Row> rows;
        rows.reserve(64);
        {
            adodb::Recordset rs;
            rs.openForwardOnly(QStringLiteral("SELECT KeyId, Date, StartTime, EndTime, Detail, Location, Who, RepeatId, AllDay, DTG, "
                                              "CASE WHEN EXISTS (SELECT 1 FROM Reminders WHERE Reminders.KeyId = Diary.KeyId) "
                                              "THEN 1 ELSE 0 END, PrivateAppt FROM Diary WHERE ")
                                   + where,
                               cn, params);
            QVariantList v;
            v.reserve(12);
            // The row's read (ReadOf), its columns in ReadColumns' order taken from those read.
            QVariantList read;
            read.reserve(10);
            for (; !rs.eof(); rs.moveNext()) {
                v.clear();
                rs.appendValues(v);
                read = {v[9], v[2], v[3], v[4], v[1], v[6], v[7], v[5], v[8], v[11]};
                RowRead clamped;
                if (v[2].toInt() < 0 || v[3].toInt() > 1440) {
                    QVariantList within = read;
                    within[1] = qMax(0, v[2].toInt());
                    within[2] = qMin(1440, v[3].toInt());
                    clamped = ReadOf(QStringLiteral("Diary"), within);
                }
                rows.append({v[0].toString(), v[1].toDate(), v[2].toInt(), v[3].toInt(), v[4].toString(), v[5].toString(),
                             v[6].toString(), v[7].toString(), v[8].toInt() == 1, ReadOf(QStringLiteral("Diary"), read),
                             v[10].toInt() != 0, clamped});
            }
        }
        const QList<WaitingItem> waiting = waitingItems();
        view.ClearItems();
        // The stamps of the rows shown: a save compares them with the stored ones.
        ReadStamps().clear();
        ReadTimes().clear();
        QHash<QString, int> columnOf;
        for (int i = 0; i < columnUsers.size(); ++i)
            if (!columnOf.contains(columnUsers[i]))
                columnOf.insert(columnUsers[i], i + 1);

        for (const Row& row : std::as_const(rows)) {
            int start = row.start;
            int end = row.end;
            // A row whose user has no column here (a user removed meanwhile, or none) is
            // not shown: the rest of the day still is.
            int column = 1;
            if (gintDisplayOptions != 0) {
                column = columnOf.value(row.who, 0);
                if (column == 0)
                    continue;
            }
            if (start < 0 || end > 1440) {
                // The stored times are brought within the day; the stamp stays, as nobody
                // changed the appointment. A row whose times changed since they were read
                // is left to its writer.
                start = qMax(0, start);
                end = qMin(1440, end);
                // A save of the row's times, of its own: one whose answer was lost is met by
                // the next load of the day.
                vb::SaveOnce(vb::SentSaveOf(QStringLiteral("Diary times ") + row.key), [&] {
                    adodb::Transaction transaction(cn);
                    cn.execute(QStringLiteral("UPDATE Diary SET StartTime = ?, EndTime = ? WHERE KeyId = ? AND StartTime = ? "
                                              "AND EndTime = ?"),
                               {start, end, row.key, row.start, row.end});
                    transaction.commit();
                    return true;
                });
            }
            if (!row.allDay) {
                gintDayStart = qMin(gintDayStart, start);
                gintDayEnd = qMax(gintDayEnd, end);
            }
            // A row whose times were brought within the day is read as that save left it.
            ReadStamps().insert(row.key, start != row.start || end != row.end ? row.clamped : row.read);
            ReadTimes().insert(row.key, {start, row.date, row.who, end, row.allDay, row.detail});
            const int n = view.AddItemWithKey(start, end, vb::DayNumber(row.date), row.detail, row.key);
            view.setItemSeriesKey(n, row.series);
            view.setItemLocation(n, row.location);
            view.setItemLocationMark(n, !row.location.isEmpty());
            view.setItemReminderMark(n, row.alarm);
            view.setItemColumn(n, column);
            if (!row.series.isEmpty())
                view.setItemPicture(n, row.series.endsWith(QLatin1Char('u')) ? 9 : 1);
            view.setItemAllDay(n, row.allDay);
        }
        restoreWaitingItems(waiting, cn);
    }
}

// The views that follow the day's rows.
void fillAfterDay()
{
    FillWeekView(DiaryDate());
    // The Summary page is filled again whenever it is entered: only a load while it is
    // shown (a save from an appointment opened there) refills it here.
    if (frmCompanies::instance().tabPages->enteredPage() == 0)
        FillAppointmentSummary(vb::Date());
}

} // namespace

bool LoadAppointments(const QDate& datDate)
{
    try {
        readDay(datDate);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Appointments"));
        return false;
    }
    fillAfterDay();
    return true;
}

void ReloadAfterSave()
{
    // The changes that wait in the view are saved too; one that cannot be saved stays in
    // the view as it was changed, and its save has said why.
    CheckSaveAppt();
    try {
        readDay(DiaryDate());
    } catch (const vb::VbError& e) {
        // The save is stored: only the day could not be shown again.
        if (!vb::TellViewNotRefreshed(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Appointments"));
        return;
    }
    fillAfterDay();
}

QString ExtractUser(int intColumn)
{
    const vb::DayView& view = DayView();
    // The columns of the five-day view are days: a paste there is the current user's.
    if (mblnPasting && gintDiaryViewDays == 5)
        return gstrCurrentUser;
    const QString caption = view.ColumnCaption(mblnPasting ? view.SelectedColumn() : intColumn);
    return caption.isEmpty() ? gstrCurrentUser : caption;
}

} // namespace qv
