// The task store, the task list's filler and events, and the main window's task commands.
#include "frmnewtask.h"
#include "sidelistrows.h"
#include "tasksorcalls.h"

#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/tickback.h"
#include "startup/modglobals.h"
#include "sync/recorddelete.h"

namespace qv {

using namespace sidelists;

namespace {

constexpr int AgreedColumn = 4;
constexpr int DoneColumn = 5;
// How often a new task's key is drawn anew when the one drawn is stored already.
constexpr int KeyTries = 20;

vb::GridList& taskList()
{
    return *frmCompanies::instance().ctTasks;
}

// The task list's columns, in the order LoadTasks reads them.
enum TaskColumn { KeyId, Item, Extra, Priority, Who, Completed, Agreed, Stamp };

// A tick of a stored "1"/"0" text: Null and empty are clear.
int tick(const adodb::Recordset& rs, int field)
{
    const QString v = Text(rs, field);
    return v.isEmpty() ? 0 : v.toInt();
}

// The record of what the list's last save or deletion of a task sent.
adodb::SentSave& listedTask(const QString& key)
{
    return vb::SentSaveOf(QStringLiteral("Tasks ") + key);
}

void showTaskDialog(const QString& tag)
{
    frmCompanies& w = frmCompanies::instance();
    w.Tag = tag;
    frmNewTask dialog(&w);
    vb::ShowModal(dialog);
}

// ---- The task list's events ----------------------------------------------------------------

// A tick is saved at once, with the row's other values: a save of the task's row from the
// list, which one whose answer was lost is met by (as the list's deletion of it is).
void ctTasks_CheckClick(int row, int column, int state)
{
    vb::GridList& list = taskList();
    const int agreed = column == AgreedColumn ? state : list.CheckState(row, AgreedColumn);
    const int done = column == AgreedColumn ? list.CheckState(row, DoneColumn) : state;
    try {
        const QString key = list.RowData(row);
        vb::SaveOnce(listedTask(key), [&] {
            SaveTask(list.CellText(row, 2), list.DetailText(row), list.CellText(row, 1), list.CellText(row, 3), agreed,
                     done, key, QString());
            return true;
        });
    } catch (const vb::VbError& e) {
        // A task deleted meanwhile leaves the list; a refused save leaves the tick as stored.
        const bool deleted = e.number() == adodb::adoerr::NoCurrentRecord;
        if (!deleted)
            vb::TakeBackTick(list, row, column, state, e);
        ReportTaskSaveError(e);
        if (deleted)
            LoadTasks();
    }
}

void ctTasks_DblClick()
{
    try {
        showTaskDialog(taskList().SelectedRow() == -1 ? QStringLiteral("Add New Task") : QStringLiteral("Edit Task"));
    } catch (const vb::VbError& e) {
        if (e.number() == 5)
            vb::MsgBox(QStringLiteral("That doesn't work. Try again."), vb::vbInformation,
                       QStringLiteral("Error on Tasks Double-Click"));
        else if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbExclamation, QStringLiteral("Error on Tasks Double-Click"));
    }
}

} // namespace

void LoadTasks()
{
    vb::GridList& list = taskList();
    try {
        const bool open = UserSetting(QStringLiteral("ShowExtras")) == QLatin1String("1");
        adodb::Connection cn = diary::Open();
        list.ClearRows();
        QString sql = QStringLiteral("SELECT KeyId, Item, Extra, Priority, Who, Completed, Agreed, DTG FROM Tasks");
        QVariantList params;
        if (gintDisplayOptions == 0) {
            sql += QStringLiteral(" WHERE Who = ?");
            params << gstrCurrentUser;
        } else if (gintDisplayOptions != 1) {
            sql += QStringLiteral(" WHERE (") + CreateWhoList() + QLatin1Char(')');
        }
        sql += QStringLiteral(" ORDER BY Priority");
        // The rows are read once, front to back.
        adodb::Recordset rs;
        rs.openForwardOnly(sql, cn, params);
        // The stamps of the tasks listed: a save compares them with the stored ones.
        diary::TaskStamps().clear();
        for (; !rs.eof(); rs.moveNext()) {
            diary::TaskStamps().insert(Text(rs, KeyId), diary::ReadOf(QStringLiteral("Tasks"), rs));
            const int row = AddCells(list, {Text(rs, Who), Text(rs, Item), Text(rs, Priority)});
            list.setRowData(row, Text(rs, KeyId));
            list.setCheckState(row, DoneColumn, tick(rs, Completed));
            list.setCheckState(row, AgreedColumn, tick(rs, Agreed));
            const QString extra = Text(rs, Extra);
            if (!extra.isEmpty())
                SetDetail(list, row, extra, open);
        }
    } catch (const vb::VbError& e) {
        if (e.number() != 3021 && !vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Tasks"));
    }
}

QString SaveTask(const QString& strItem, const QString& strExtra, const QString& strWho, const QString& strPriority,
                 int intAgreed, int intCompleted, const QString& strKey, const QString& strMode)
{
    try {
        adodb::Connection cn = diary::Open();
        const QString agreed = QString::number(intAgreed);
        const QString completed = QString::number(intCompleted);
        // The row and the read of its new stamp are one transaction: once it has committed
        // nothing is read, so a save that was written is never told as failed.
        diary::RowsRead stamp;
        const auto remember = [&](const QString& key) {
            diary::RememberStamp(cn, QStringLiteral("Tasks"), key, stamp);
        };
        const auto committed = [&](adodb::Transaction& transaction, const QString& key) {
            transaction.commit();
            // The row written here is checked at its next save as a listed one is.
            if (stamp.contains(key))
                diary::TaskStamps().insert(key, stamp.value(key));
            return key;
        };
        if (strMode == QLatin1String("new")) {
            QString key = strKey;
            for (int attempt = 1;; ++attempt) {
                adodb::Transaction transaction(cn);
                // A save done again writes the task under the key its earlier save stored it with.
                if (const QVariant kept = cn.keyToKeep(QStringLiteral("Tasks")); kept.isValid())
                    key = kept.toString();
                diary::RequireDiaryUser(cn, strWho, diary::TaskWords(strItem));
                try {
                    cn.execute(QStringLiteral("INSERT INTO Tasks (Item, Extra, Priority, KeyId, Who, Completed, Agreed, DTG) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               {strItem, strExtra, strPriority, key, strWho, completed, agreed, vb::Now()});
                } catch (const vb::VbError& e) {
                    if (!diary::IsDuplicate(e) || attempt >= KeyTries)
                        throw;
                    key = GenerateTaskId(gstrCurrentUser);
                    continue;
                }
                remember(key);
                return committed(transaction, key);
            }
        }
        adodb::Transaction transaction(cn);
        // The task as the list read it, held to the end of the save: another desktop's change
        // since is not overwritten.
        if (!diary::CheckUnchanged(cn, QStringLiteral("Tasks"), strKey, diary::TaskStamps()))
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM Tasks WHERE KeyId = ?"),
                                               adodb::LockType::Optimistic, {strKey});
        if (rs.eof())
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
        diary::RequireDiaryUser(cn, strWho, diary::TaskWords(strItem));
        rs.fields(QStringLiteral("Item")).setValue(strItem);
        rs.fields(QStringLiteral("Extra")).setValue(strExtra);
        rs.fields(QStringLiteral("Priority")).setValue(strPriority);
        rs.fields(QStringLiteral("Who")).setValue(strWho);
        rs.fields(QStringLiteral("Completed")).setValue(completed);
        rs.fields(QStringLiteral("Agreed")).setValue(agreed);
        rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
        rs.update();
        rs.close();
        remember(strKey);
        return committed(transaction, strKey);
    } catch (const vb::VbError& e) {
        if (!diary::IsConflict(e))
            throw;
        // Nothing is written: the list shows the other desktop's change.
        diary::ShowEditingConflict();
        LoadTasks();
        return QString();
    }
}

void ReportTaskSaveError(const vb::VbError& e)
{
    if (e.number() == adodb::adoerr::NoCurrentRecord) {
        // Another desktop deleted the task meanwhile: nothing is written.
        vb::MsgBox(QStringLiteral("That task has been deleted by someone else, so the change could not be saved."),
                   vb::vbExclamation, QStringLiteral("No Task"));
        return;
    }
    if (!diary::TellUserRemoved(e, QStringLiteral(".\r\n\r\nChoose whose task it is, and save it again.")))
        diary::ReportSaveError(e, QStringLiteral("Error Saving Task"));
}

void DeleteTask(const QString& strKey)
{
    try {
        // A deletion whose answer was lost is met by the next one of the same task.
        vb::SaveOnce(listedTask(strKey), [&] {
            adodb::Connection cn = diary::Open();
            adodb::Transaction transaction(cn);
            // The task as the list read it: one another desktop has changed since (given to
            // another user, done) is not deleted. One someone else deleted already leaves
            // nothing to delete: its row still goes.
            if (diary::CheckUnchanged(cn, QStringLiteral("Tasks"), strKey, diary::TaskStamps())) {
                RecordDeleteTransaction(cn, QStringLiteral("Tasks"), QStringLiteral("KeyId"), strKey);
                cn.execute(QStringLiteral("DELETE FROM Tasks WHERE KeyId = ?"), {strKey});
            }
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        if (diary::IsConflict(e)) {
            // Nothing is deleted: the list shows the other desktop's change.
            diary::ShowEditingConflict();
            LoadTasks();
            return;
        }
        diary::ReportSaveError(e, QStringLiteral("Error Deleting Task"));
        return;
    }
    taskList().RemoveSelectedRow();
}

void SetShowExtras(bool blnShow)
{
    try {
        StoreUserSetting(QStringLiteral("ShowExtras"), blnShow ? QStringLiteral("1") : QStringLiteral("0"));
        vb::GridList& list = taskList();
        for (int row = 0; row < list.RowCount(); ++row)
            list.setDetailExpanded(row, blnShow);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in SetShowExtras"));
    }
}

void CreateTask()
{
    showTaskDialog(QStringLiteral("Add New Task"));
}

void RemoveTask()
{
    const vb::GridList& list = taskList();
    const int row = list.SelectedRow();
    if (row == -1) {
        vb::MsgBox(QStringLiteral("You have not selected a task to delete"), vb::vbExclamation, QStringLiteral("Select a Task"));
        return;
    }
    if (vb::MsgBox(QStringLiteral("Are you sure you want to delete the task for ") + list.CellText(row, 1)
                       + QStringLiteral(" to ") + list.CellText(row, 2) + QLatin1Char('?'),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm Delete"))
        == vb::vbYes)
        DeleteTask(list.RowData(row));
}

void sidelists::ConnectTaskList(frmCompanies& w)
{
    vb::GridList* list = w.ctTasks;
    QObject::connect(list, &vb::GridList::CheckClick, &w, &ctTasks_CheckClick);
    QObject::connect(list, &vb::GridList::DblClick, &w, &ctTasks_DblClick);
    QObject::connect(list, &vb::GridList::RestoreFont, &w, [list] { NinePointPlain(*list); });
}

} // namespace qv
