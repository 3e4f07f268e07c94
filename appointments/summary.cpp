// The Summary page's lists: the current user's appointments of the day, and the calls due
// today and overdue of the current user and of nobody.
#include "sidelistrows.h"
#include "tasksorcalls.h"

#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

namespace qv {

using namespace sidelists;

namespace {
// The cells of the summary lists are indented from the left edge.
const QString Indent = QStringLiteral("    ");
} // namespace

void LoadCallsInSummary()
{
    frmCompanies& w = frmCompanies::instance();
    try {
        const QDate today = vb::Date();
        adodb::Connection cn = diary::Open();
        w.ctTodayCallSum->ClearRows();
        w.ctOverdueCallSum->ClearRows();
        // Read at once and the cursor closed before the lists are filled.
        QVariantList values;
        {
            adodb::Recordset rs;
            rs.openForwardOnly(QStringLiteral("SELECT ") + QLatin1String(CallColumns)
                                   + QStringLiteral(" FROM CompanyContacts WHERE ") + OwnOrNobodysCalls(QStringLiteral("?"))
                                   + QStringLiteral(" AND NextCallDate <= ? ORDER BY NextCallDate DESC"),
                               cn, {gstrCurrentUser, today});
            rs.appendRest(values);
        }
        cn.close();
        // Today's calls and the overdue ones, each list's cells and row data.
        QList<QStringList> cells[2];
        QStringList data[2];
        for (qsizetype at = 0; at + CallColumnCount <= values.size(); at += CallColumnCount) {
            const QVariant* row = values.constData() + at;
            const int overdue = CallDate(row) < today ? 1 : 0;
            cells[overdue].append({Indent + ContactText(row), PhoneText(row)});
            data[overdue].append(CallRowData(row));
        }
        AddCellRows(*w.ctTodayCallSum, cells[0], data[0]);
        AddCellRows(*w.ctOverdueCallSum, cells[1], data[1]);
    } catch (const vb::VbError& e) {
        if (e.number() != 3021 && !vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("Error Loading Calls in Summary"));
    }
}

void FillAppointmentSummary(const QDate& datDate)
{
    vb::GridList& list = *frmCompanies::instance().ctApptSum;
    try {
        // Read whole and the cursor closed before the list is filled.
        QList<QStringList> rows;
        QStringList keys;
        {
            adodb::Connection cn = diary::Open();
            adodb::Recordset rs;
            rs.openForwardOnly(QStringLiteral("SELECT KeyId, AllDay, StartTime, EndTime, Location, Detail FROM Diary "
                                              "WHERE Who = ? AND Date = ? ORDER BY AllDay DESC, StartTime, Date"),
                               cn, {gstrCurrentUser, datDate});
            for (; !rs.eof(); rs.moveNext()) {
                QString time = Indent;
                if (rs.fields(1).value().toInt() == 1) {
                    time += QLatin1String("All Day");
                } else {
                    AppendTime(time, rs.fields(2).value().toInt());
                    time += QLatin1String(" to ");
                    AppendTime(time, rs.fields(3).value().toInt());
                }
                rows.append({time, Text(rs, 4) + u' ' + Text(rs, 5)});
                keys.append(Text(rs, 0));
            }
        }
        list.ClearRows();
        AddCellRows(list, rows, keys);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Filling Appointment Summary"));
    }
}

} // namespace qv
