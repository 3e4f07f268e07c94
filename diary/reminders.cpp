// The alarms of appointments: the one-minute due check with its boxes and sound, and the
// moving, removing and setting of an appointment's alarm.
#include "diarystore.h"
#include "moddiary.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/sound.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "sync/recorddelete.h"
#include "mainwindow/frmcompanies.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <optional>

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

// The keys whose row's removal was sent and not answered: the alarm was raised, and the row,
// if the removal was not done after all, is taken at a later tick without a second alarm.
QSet<QString>& mayBeRemoved()
{
    static QSet<QString> keys;
    return keys;
}

// The alarm text of the appointment with this key, read on cn; nothing when it is gone.
std::optional<QString> alarmText(adodb::Connection& cn, const QString& key)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Detail, Date, StartTime FROM Diary WHERE KeyId = ?"),
                                           adodb::LockType::ReadOnly, {key});
    if (rs.eof())
        return std::nullopt;
    const QDate date = rs.fields(1).value().toDate();
    const QString at = TimeFromInteger(rs.fields(2).value().toInt());
    const QString when = date == vb::Date() ? QStringLiteral("Today at ") + at
                                            : QLocale::system().toString(date, gstrDateFormat) + QStringLiteral(" at ") + at;
    return gstrCurrentUser + QLatin1Char('\r') + when + QStringLiteral(" - ") + rs.fields(0).value().toString();
}

// Adds an alarm to the pending ones; a key already pending is refused, as a collection does.
void addAlarm(const QString& key, const std::optional<QString>& text)
{
    if (!text)
        return;
    try {
        for (const auto& alarm : std::as_const(pendingAlarms()))
            if (alarm.first == key)
                throw vb::VbError(457, QStringLiteral("This key is already associated with an element of this collection"));
        pendingAlarms().append({key, *text});
    } catch (const vb::VbError& e) {
        vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in AddAlarmToList"));
    }
}

// Takes the current reminder row from the table. The deletion names every value the check
// read (the row's key, time, day and user): a row another desktop changed since (moved, or
// given with its appointment to another user) is left as it is, and false is returned.
bool takeAsRead(adodb::Recordset& rs)
{
    // No user's entry: a removal whose answer was lost is met by the check itself (mayBeRemoved).
    const adodb::WriteOffTheSaveRoad check("the reminder check's removal of an alarm it raises");
    try {
        rs.deleteCurrent();
        return true;
    } catch (const vb::VbError& e) {
        if (!IsConflict(e))
            throw;
        return false;
    }
}

void takeDueRows()
{
    adodb::Connection cn = Open();
    const QDate today = vb::Date();
    adodb::Recordset rs = cn.openRecordset(
        QStringLiteral("SELECT KeyId, Time, Date, Who FROM Reminders WHERE (Date IS NULL OR Date <= ?) AND Who = ?"),
        adodb::LockType::Optimistic, {today, gstrCurrentUser});
    rs.setUpdateCriteria(adodb::UpdateCriteria::AllCols);
    // The current minute, rounded (a half to the even minute).
    const int minute = int(std::nearbyint((vb::Now().time().msecsSinceStartOfDay() / 1000) / 60.0));
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant date = rs.fields(QStringLiteral("Date")).value();
        const bool due = rs.fields(QStringLiteral("Time")).value().toString().trimmed().toInt() <= minute
            || (!date.isNull() && date.toDate() < today);
        if (!due)
            continue;
        const QString key = rs.fields(QStringLiteral("KeyId")).value().toString();
        // A row whose removal was sent before and may not have been done: its alarm was raised.
        if (mayBeRemoved().contains(key)) {
            // Kept in mind until the removal is answered: one that fails again is tried at a
            // later tick, still without a second alarm.
            takeAsRead(rs);
            mayBeRemoved().remove(key);
            continue;
        }
        // The alarm is read before the row is taken from the table, so that a row taken is
        // never left without its alarm; it is raised only once the row is taken: a row
        // another user's lock keeps is raised at a later tick, not now and again then. A
        // removal whose answer was lost is run again and, finding no row, counts as done (the
        // data layer's delete); one the server never answered through the wait may have been
        // done, and its alarm is raised all the same.
        const std::optional<QString> text = alarmText(cn, key);
        ReachedWriteOnRead(QStringLiteral("reminder check"));
        try {
            if (!takeAsRead(rs))
                continue;
        } catch (const vb::VbError& e) {
            if (!IsLockError(e) && vb::IsDataFault(e)) {
                mayBeRemoved().insert(key);
                addAlarm(key, text);
            }
            throw;
        }
        addAlarm(key, text);
    }
}

} // namespace

void CheckRemindersDue()
{
    if (checking)
        return;
    checking = true;
    try {
        // The check is no action of the user: it never waits for another desktop's lock or for
        // a server that does not answer, which would hold the user's windows, and a box open
        // meanwhile, until the lock went or the server answered again.
        adodb::NoLockWaitHere noWait;
        adodb::NoServerWaitHere noServerWait;
        takeDueRows();
    } catch (const vb::VbError& e) {
        // Another user's lock (not waited for), or a server that does not answer or a network
        // that is lost (the wait's line said so meanwhile): the due rows wait for a later tick,
        // without a word; the pending alarms are still shown. The check never ends the
        // program, and what is typed elsewhere stays. The user's own next action meets the
        // same fault and takes its road. Every other failure is told, and the alarms raised
        // (one whose row could not be taken among them) are shown after it all the same; a
        // tick that comes while its box is open waits, so that boxes never pile up.
        const vb::DataFault fault = vb::DataFaultOf(e);
        if (!IsLockError(e) && fault != vb::DataFault::ServerAway && fault != vb::DataFault::NetworkLost
            && fault != vb::DataFault::ConnectionLost) {
            if (!vb::TellDataFault(e))
                vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in CheckRemindersDue"));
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
        addAlarm(strKeyId, alarmText(cn, strKeyId));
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

namespace {

// The record of what the last change of an alarm on its own sent (vb::SaveOnce): one whose
// answer was lost is met by the next change of the same alarm.
adodb::SentSave& alarmSave(const QString& key)
{
    return vb::SentSaveOf(QStringLiteral("Reminders ") + key);
}

} // namespace

bool ChangeAlarm(const QString& strKeyId, int intNewStart, int intOldStart, const QDate& datDate, const QString& strWho)
{
    try {
        adodb::Connection cn = Open();
        bool kept = false;
        vb::SaveOnce(alarmSave(strKeyId), [&] {
            adodb::Transaction transaction(cn);
            kept = MoveAlarmRow(cn, strKeyId, intNewStart, intOldStart, datDate, strWho);
            transaction.commit();
            return true;
        });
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
        vb::SaveOnce(alarmSave(strKeyId), [&] {
            adodb::Transaction transaction(cn);
            DeleteAlarmRows(cn, strKeyId);
            transaction.commit();
            return true;
        });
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
        vb::SaveOnce(alarmSave(strKeyId), [&] {
            adodb::Transaction transaction(cn);
            WriteAlarm(cn, strKeyId, intTime, datDate, strWho, true);
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in CreateNewReminder\""));
    }
}

void ClearPendingAlarms()
{
    pendingAlarms().clear();
    mayBeRemoved().clear();
}

int PendingAlarmCount()
{
    return int(pendingAlarms().size());
}

} // namespace qv
