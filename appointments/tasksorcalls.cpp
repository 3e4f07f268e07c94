// The calls-due list and the side panel of the diary page: which list it shows, the extra
// lines under the rows, and the panel's controls.
#include "tasksorcalls.h"

#include "sidelistrows.h"

#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QCheckBox>
#include <QHash>
#include <QLocale>
#include <QRadioButton>

#include <algorithm>

namespace qv {

using namespace sidelists;

// Keeps the diary page's side panel on either the task list or the calls-due list, following the
// stored user settings "ShowTasks", "ShowExtras" and "ShowReasons". A user's choice goes through
// optShow_Click, which fills the list, shows it and stores the choice, while ShowTasksOrCalls
// builds the same state from the stored value. gblnSettingShowOption keeps the two apart, so that
// a button set by the panel itself is not taken for a click. Filling the calls also refills the
// Summary page's call lists. The controls reach their handlers only once ConnectSideLists has run.
bool gblnSettingShowOption = false;

namespace {

const QString TasksCaption = QStringLiteral("Show extra details of tasks - Double-click entry above to edit task");
const QString CallsCaption = QStringLiteral("Show call reasons - Double-click entry above to view record");

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// Shows one of the two lists in the panel, with the box's caption for it.
void showList(bool tasks)
{
    frmCompanies& w = mainWindow();
    w.chkShowExtra->setText(tasks ? TasksCaption : CallsCaption);
    // These calls also set the hidden flags by which chkShowExtra_Click tells whose extra lines
    // the box governs, so the lists are switched before the box is ticked.
    w.ctTasks->setVisible(tasks);
    w.ctCalls->setVisible(!tasks);
    (tasks ? w.ctTasks : w.ctCalls)->raise();
}

void optShow_Click(int index)
{
    // Without this, a button set by ShowTasksOrCalls would fill the list a second time and store
    // "ShowTasks", turning a stored "x" into "1".
    if (gblnSettingShowOption)
        return;
    frmCompanies& w = mainWindow();
    // The load and the read further down ask for the same setting; while this object lives, a
    // default that cannot be stored is told in one box, not once for each read.
    const SettingsToldOnce oneBox;
    try {
        const bool tasks = index == 0;
        if (tasks)
            LoadTasks();
        else
            LoadCallsInDiary();
        showList(tasks);
        StoreUserSetting(QStringLiteral("ShowTasks"), tasks ? QStringLiteral("0") : QStringLiteral("1"));
        const bool open = UserSetting(tasks ? QStringLiteral("ShowExtras") : QStringLiteral("ShowReasons"))
            == QLatin1String("1");
        if (open) {
            if (tasks)
                SetShowExtras(true);
            else
                SetShowReasons(true);
        }
        // Ticked last, when the list is filled and switched, because a click handler run by this
        // change picks its list from what the panel shows.
        vb::SetValue(*w.chkShowExtra, open);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Clicking on Show Option"));
    }
}

void chkShowExtra_Click()
{
    frmCompanies& w = mainWindow();
    const bool ticked = w.chkShowExtra->isChecked();
    // isHidden asks only about the list's own flag; isVisible would also be false while the diary
    // page is not the one on screen, and the tick would then be lost.
    if (!w.ctTasks->isHidden())
        SetShowExtras(ticked);
    else if (!w.ctCalls->isHidden())
        SetShowReasons(ticked);
}

void ctCalls_DblClick()
{
    try {
        mainWindow().NavigateToRecord(QStringLiteral("Diary"), QString());
    } catch (const vb::VbError& e) {
        // Error 5 is Visual Basic's invalid procedure call and gets a plain hint to choose an
        // entry; for other errors a box appears here only if TellDataFault has not told them
        // already.
        if (e.number() == 5)
            vb::MsgBox(QStringLiteral("That doesn't work. Try double-clicking on a specific call entry."), vb::vbInformation,
                       QStringLiteral("Error on Calls Double-Click"));
        else if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbExclamation, QStringLiteral("Error on Calls Double-Click"));
    }
}

} // namespace

void LoadCallsInDiary()
{
    vb::GridList& list = *mainWindow().ctCalls;
    try {
        const bool open = UserSetting(QStringLiteral("ShowReasons")) == QLatin1String("1");
        const QDate today = vb::Date();
        adodb::Connection cn = diary::Open();
        // Cleared only after the store has opened: if opening throws, the old rows stay, while a
        // query that fails later leaves the list empty.
        list.ClearRows();
        QString sql = QStringLiteral("SELECT ") + QLatin1String(CallColumns)
            + QStringLiteral(", NextCallComment, Who FROM CompanyContacts WHERE ");
        // Values are bound by position, so they are added in the order of the question marks: for
        // option 0 the user first, then today.
        QVariantList params;
        if (gintDisplayOptions == 0) {
            // Contacts that belong to nobody are the current user's too.
            sql += OwnOrNobodysCalls(QStringLiteral("?")) + QStringLiteral(" AND ");
            params << gstrCurrentUser;
        } else if (gintDisplayOptions != 1) {
            // The brackets hold the returned text together as one condition; an OR inside it would
            // otherwise let rows slip past the date test that follows AND.
            sql += QStringLiteral("(") + CreateWhoList() + QStringLiteral(") AND ");
        }
        // A contact without a NextCallDate drops out here, since comparing NULL with a date is not
        // true in SQL.
        sql += QStringLiteral("NextCallDate <= ? ORDER BY NextCallDate DESC");
        params << today;
        // The rows are read at once and the cursor closed before the list is filled: the
        // data file is never held while the rows are laid out.
        QVariantList values;
        {
            adodb::Recordset rs;
            rs.openForwardOnly(sql, cn, params);
            rs.appendRest(values);
        }
        cn.close();
        // The values lie in one flat list, Width to a row: the CallColumns, then NextCallComment
        // at index CallColumnCount and Who at CallColumnCount + 1. The SELECT and these indexes
        // have to change together.
        constexpr int Width = CallColumnCount + 2;
        const qsizetype count = values.size() / Width;
        QList<QStringList> cells;
        QStringList data;
        QStringList reasons;
        cells.reserve(count);
        data.reserve(count);
        reasons.reserve(count);
        // Calls fall due on few days: each day's text is made once.
        const QLocale locale = QLocale::system();
        const QString shortFormat = ShortDateFormat();
        const QString todayText = QStringLiteral("Today");
        QHash<QDate, QString> dayTexts;
        for (qsizetype i = 0; i < count; ++i) {
            const QVariant* row = values.constData() + i * Width;
            const QDate due = CallDate(row);
            QString dueText = todayText;
            // The query lets through nothing later than today, so a date that is not earlier can
            // only be today.
            if (due < today) {
                auto day = dayTexts.find(due);
                if (day == dayTexts.end())
                    day = dayTexts.insert(due, locale.toString(due, shortFormat));
                dueText = *day;
            }
            QString who = Text(row[CallColumnCount + 1]);
            if (who.isEmpty())
                who = QStringLiteral("Unknown");
            cells.append({who, ContactText(row), PhoneText(row), dueText});
            data.append(CallRowData(row));
            reasons.append(Text(row[CallColumnCount]));
        }
        values.clear();
        // Reasons are attached by row number, so the rows must be in the list first; reason i
        // belongs to row first + i because cells, data and reasons were appended in step.
        const int first = list.RowCount();
        AddCellRows(list, cells, data);
        for (qsizetype i = 0; i < count; ++i)
            if (!reasons[i].isEmpty())
                SetDetail(list, first + int(i), reasons[i], open);
    } catch (const vb::VbError& e) {
        // 3021 is ADO's error for no current record and passes without a box. After any error the
        // return below leaves the Summary page's lists as they were.
        if (e.number() != 3021 && !vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Calls in Diary"));
        return;
    }
    LoadCallsInSummary();
}

void SetShowReasons(bool blnShow)
{
    try {
        // Stored before the rows are touched, so that if storing throws, the rows stay as they
        // are.
        StoreUserSetting(QStringLiteral("ShowReasons"), blnShow ? QStringLiteral("1") : QStringLiteral("0"));
        vb::GridList& list = *mainWindow().ctCalls;
        for (int row = 0; row < list.RowCount(); ++row)
            list.setDetailExpanded(row, blnShow);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in SetShowReasons"));
    }
}

void ShowTasksOrCalls()
{
    const SettingsToldOnce oneBox;
    try {
        frmCompanies& w = mainWindow();
        const bool tasks = UserSetting(QStringLiteral("ShowTasks")) == QLatin1String("0");
        if (tasks)
            LoadTasks();
        else
            LoadCallsInDiary();
        showList(tasks);
        // The catch lowers this flag too: left true after a throw, it would make optShow_Click
        // ignore later clicks.
        gblnSettingShowOption = true;
        vb::SetValue(*w.optShow[tasks ? 0 : 1], true);
        gblnSettingShowOption = false;
        if (UserSetting(tasks ? QStringLiteral("ShowExtras") : QStringLiteral("ShowReasons")) == QLatin1String("1")) {
            vb::SetValue(*w.chkShowExtra, true);
            if (w.chkShowExtra->isChecked()) {
                if (tasks)
                    SetShowExtras(true);
                else
                    SetShowReasons(true);
            }
        }
    } catch (const vb::VbError&) {
        // The panel stays as far as it got.
        gblnSettingShowOption = false;
    }
}

void ConnectSideLists(frmCompanies& w)
{
    // The box is as wide as its longer caption, so the panel keeps its width in both states.
    int width = 0;
    // The tasks caption is measured last and stays on the box until showList sets the one that
    // fits.
    for (const QString& caption : {CallsCaption, TasksCaption}) {
        w.chkShowExtra->setText(caption);
        width = std::max(width, w.chkShowExtra->sizeHint().width());
    }
    w.chkShowExtra->setMinimumWidth(width);
    // The index is captured by value, as the loop variable is gone by the time of a click; 0
    // stands for the tasks and 1 for the calls.
    for (int i = 0; i < w.optShow.size(); ++i)
        vb::OnClick(w.optShow[i], &w, [i] { optShow_Click(i); });
    vb::OnClick(w.chkShowExtra, &w, &chkShowExtra_Click);
    QObject::connect(w.ctCalls, &vb::GridList::DblClick, &w, &ctCalls_DblClick);
    vb::GridList* calls = w.ctCalls;
    // With the window as context object, Qt drops the connection when the window is destroyed.
    QObject::connect(calls, &vb::GridList::RestoreFont, &w, [calls] { NinePointPlain(*calls); });
    ConnectTaskList(w);
}

} // namespace qv
