// The alarms of appointments: the one-minute due check with its boxes and sound, and the
// moving, removing and setting of an appointment's alarm.
#include "diarystore.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/sound.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"
#include "mainwindow/frmcompanies.h"

#include <QLocale>
#include <cmath>

namespace qv {

using namespace diary;

namespace {

// The alarms raised and not yet answered with Yes, in the order raised: key and text.
QList<QPair<QString, QString>>& pendingAlarms()
{
    static QList<QPair<QString, QString>> alarms;
    return alarms;
}

// A check is under way (its boxes are open): a tick that comes meanwhile is held back,
// so that no alarm is shown twice.
bool checking = false;

void takeDueRows()
{
    adodb::Connection cn = Open();
    const QDate today = vb::Date();
    adodb::Recordset rs = cn.openRecordset(
        QStringLiteral("SELECT KeyId, Time, Date, Who FROM Reminders WHERE (Date IS NULL OR Date <= ?) AND Who = ?"),
        adodb::LockType::Optimistic, {today, gstrCurrentUser});
    // The current minute, rounded (a half to the even minute).
    const int minute = int(std::nearbyint((vb::Now().time().msecsSinceStartOfDay() / 1000) / 60.0));
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant date = rs.fields(QStringLiteral("Date")).value();
        const bool due = rs.fields(QStringLiteral("Time")).value().toString().trimmed().toInt() <= minute
            || (!date.isNull() && date.toDate() < today);
        if (!due)
            continue;
        const QString key = rs.fields(QStringLiteral("KeyId")).value().toString();
        // Taken from the table first: a row another user's lock keeps is raised at a later
        // tick, not now and again then.
        rs.deleteCurrent();
        AddAlarmToList(key);
    }
}

} // namespace

void CheckRemindersDue()
{
    if (checking)
        return;
    checking = true;
    try {
        takeDueRows();
    } catch (const vb::VbError& e) {
        // Another user's lock, or a server that has not answered through a first whole wait
        // (the wait's line said so meanwhile): the due rows wait for a later tick, without a
        // word; the check reads only, and what is typed elsewhere stays. Every other failure
        // takes the road of its kind, as on every window (a lost network, the server still
        // away at a later tick, ends the program there).
        if (!IsLockError(e) && vb::DataFaultOf(e) != vb::DataFault::ServerAway) {
            checking = false;
            if (!vb::TellDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in CheckRemindersDue"));
            return;
        }
    }
    // Every pending alarm, the last raised first, until it is answered with Yes.
    const QList<QPair<QString, QString>> shown = pendingAlarms();
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (gintSound == 1)
            vb::PlaySoundFile(AppPath() + QStringLiteral("/Reminder.wav"));
        if (vb::MsgBox(it->second + QStringLiteral(".\r\rDo you want to cancel the reminder?"),
                       vb::vbYesNo | vb::vbQuestion | vb::vbSystemModal, QStringLiteral("Appointment Reminder"))
            == vb::vbYes)
            pendingAlarms().removeOne(*it);
    }
    checking = false;
}

void AddAlarmToList(const QString& strKeyId)
{
    try {
        adodb::Connection cn = Open();
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Detail, Date, StartTime FROM Diary WHERE KeyId = ?"),
                                               adodb::LockType::ReadOnly, {strKeyId});
        if (rs.eof())
            return;
        for (const auto& alarm : std::as_const(pendingAlarms()))
            if (alarm.first == strKeyId)
                throw vb::VbError(457, QStringLiteral("This key is already associated with an element of this collection"));
        const QDate date = rs.fields(1).value().toDate();
        const QString at = TimeFromInteger(rs.fields(2).value().toInt());
        const QString when = date == vb::Date()
            ? QStringLiteral("Today at ") + at
            : QLocale::system().toString(date, gstrDateFormat) + QStringLiteral(" at ") + at;
        pendingAlarms().append({strKeyId, gstrCurrentUser + QLatin1Char('\r') + when + QStringLiteral(" - ")
                                              + rs.fields(0).value().toString()});
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in AddAlarmToList"));
    }
}

bool diary::MoveAlarmRow(adodb::Connection& cn, const QString& key, int newStart, int oldStart, const QDate& date,
                         const QString& who)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT KeyId, Time, Date, DTG, Who FROM Reminders WHERE KeyId = ?"),
                                           adodb::LockType::Optimistic, {key});
    if (rs.eof())
        return false;
    // The alarm keeps its distance before the start, and never goes before midnight.
    const int minute = qMax(0, newStart + rs.fields(QStringLiteral("Time")).value().toString().trimmed().toInt() - oldStart);
    if (newStart == 0 && minute == 0) {
        rs.close();
        DeleteAlarmRows(cn, key);
        return false;
    }
    rs.fields(QStringLiteral("Time")).setValue(QString::number(minute));
    rs.fields(QStringLiteral("Date")).setValue(date);
    rs.fields(QStringLiteral("Who")).setValue(who);
    rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
    rs.update();
    return true;
}

bool ChangeAlarm(const QString& strKeyId, int intNewStart, int intOldStart, const QDate& datDate, const QString& strWho)
{
    try {
        adodb::Connection cn = Open();
        adodb::Transaction transaction(cn);
        const bool kept = MoveAlarmRow(cn, strKeyId, intNewStart, intOldStart, datDate, strWho);
        transaction.commit();
        return kept;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error in ChangeAlarm"));
        return false;
    }
}

void DeleteAlarm(const QString& strKeyId)
{
    try {
        adodb::Connection cn = Open();
        adodb::Transaction transaction(cn);
        DeleteAlarmRows(cn, strKeyId);
        transaction.commit();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in DeleteAlarm"));
    }
}

bool DeleteAlarm(adodb::Connection& cn, const QString& strKeyId)
{
    return DeleteAlarmRows(cn, strKeyId);
}

void CreateNewReminder(const QString& strKeyId, int intTime, const QDate& datDate, const QString& strWho)
{
    try {
        adodb::Connection cn = Open();
        // An alarm follows its appointment to the day and user the dialog is saving.
        WriteAlarm(cn, strKeyId, intTime, datDate, strWho, true);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in CreateNewReminder\""));
    }
}

void ClearPendingAlarms()
{
    pendingAlarms().clear();
}

int PendingAlarmCount()
{
    return int(pendingAlarms().size());
}

} // namespace qv
