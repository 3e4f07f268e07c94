// The month planner of the Planner page: a month of the diary as coloured days with their
// detail lines, the planner's user list with its colour legend and colour change, and the
// planner's events.
#include "diarypage.h"
#include "diarystore.h"
#include "moddiary.h"

#include "mainwindow/frmcompanies.h"
#include "mainwindow/hourglass.h"
#include "platform/accessible.h"
#include "platform/clock.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/commondialog.h"
#include "platform/datafault.h"
#include "platform/daynumber.h"
#include "platform/monthplanner.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStringBuilder>
#include <QTextEdit>

namespace qv {

using namespace diary;

namespace {

// The detail lines of each day of the shown month (1 to 31).
QString mstrDayDetails[32];
// The month and year that the date-change handling last dealt with.
int mintPlannerMonth = 0;
int mintPlannerYear = 0;

// A user who has no colours here even after the table is read again (such as a row whose
// user was removed): grey for both kinds.
const long UnknownUserColour = 0x808080;

const QString AllUsers = QStringLiteral("All Users");

frmCompanies& window() { return frmCompanies::instance(); }

void showError(const vb::VbError& e, const QString& title)
{
    if (!vb::TellDataFault(e))
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbCritical, title);
}

int findColour(const QString& who)
{
    for (int i = 0; i < gvarUserColours.size(); ++i)
        if (gvarUserColours[i].who == who)
            return i;
    return -1;
}

void setBackColour(QLabel* label, const QVariant& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ColourFromLong(colour));
    label->setPalette(p);
}

void lstUser_Click()
{
    frmCompanies& w = window();
    try {
        const int index = w.lstUser->currentRow();
        if (index > 0) {
            if (index - 1 < gvarUserColours.size()) {
                setBackColour(w.lblDecode[0], gvarUserColours[index - 1].allDay);
                setBackColour(w.lblDecode[1], gvarUserColours[index - 1].timed);
            }
            for (int i = 0; i <= 4; ++i)
                w.lblDecode[i]->show();
            w.lblDecode[5]->hide();
        } else {
            for (int i = 0; i <= 4; ++i)
                w.lblDecode[i]->hide();
            w.lblDecode[5]->show();
        }
        Hourglass busy;
        PopulatePlanner(false, w.ctPlan->date());
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure lstUser_Click of Form frmCompanies"));
    }
}

void ctPlan_Click()
{
    frmCompanies& w = window();
    w.gblnFixDetails = !w.gblnFixDetails;
    w.lblFrozen->setText(w.gblnFixDetails ? QStringLiteral("Details Frozen") : QStringLiteral(" "));
}

void ctPlan_DateChange(int day, int month, int year)
{
    frmCompanies& w = window();
    try {
        if (month != mintPlannerMonth || year != mintPlannerYear) {
            w.gblnFixDetails = true;
            Hourglass busy;
            PopulatePlanner(false, QDate(year, month, day));
        }
        mintPlannerMonth = month;
        mintPlannerYear = year;
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("Error in DateChange"));
    }
}

void ctPlan_DateOver(int day)
{
    frmCompanies& w = window();
    if (w.gblnFixDetails) {
        w.lblFrozen->setText(QStringLiteral("Details Frozen"));
        return;
    }
    if (day <= 0 || day > 31) {
        w.lblDetails->clear();
        w.txtDetail->clear();
        return;
    }
    const QDate date(w.ctPlan->PlannerYear(), w.ctPlan->PlannerMonth(), day);
    w.lblFrozen->setText(QStringLiteral(" "));
    w.lblDetails->setText(QStringLiteral("Details for ") + QLocale().toString(date, gstrDateFormat));
    vb::nameByLabel(w.lblDetails, w.txtDetail);
    w.txtDetail->setPlainText(QString(mstrDayDetails[day]).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void ctPlan_DateDblClick(int day)
{
    if (day == 0)
        return;
    frmCompanies& w = window();
    const QDate date(mintPlannerYear, mintPlannerMonth, day);
    if (!date.isValid()) {
        vb::MsgBox(QStringLiteral("13 Type mismatch"), vb::vbCritical, QStringLiteral("Error in DateDblClick"));
        return;
    }
    w.mvwDiary->setSelectedDate(date);
    w.gblnFixDetails = false;
    w.tabPages->setCurrentPage(7);
}

// A click on one of the colour labels.
class DecodeClicks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            UserColourChange(watched->property("qvIndex").toInt());
        return false;
    }
};

} // namespace

void PopulatePlanner(bool blnStart, const QDate& datdate)
{
    for (QString& text : mstrDayDetails)
        text.clear();
    frmCompanies& w = window();
    if (w.tabPages->enteredPage() < 7)
        return;
    vb::MonthPlanner& plan = *w.ctPlan;
    plan.setDate(datdate.isValid() ? datdate : w.mvwDiary->selectedDate());
    // A new month given to the planner has just been filled through its date change: this
    // fill starts from empty texts all the same, so that no row is listed twice.
    for (QString& text : mstrDayDetails)
        text.clear();
    if (blnStart) {
        if (gintDisplayOptions != 0) {
            w.lstUser->setCurrentRow(0);
        } else {
            for (int i = 1; i < w.lstUser->count(); ++i)
                if (w.lstUser->item(i)->text() == gstrCurrentUser) {
                    w.lstUser->setCurrentRow(i);
                    break;
                }
        }
    }
    plan.ClearDayColours();
    const QDate first(plan.PlannerYear(), plan.PlannerMonth(), 1);
    // The month's last day, whatever time of day a stored date carries: before the next month.
    const QDate next = first.addMonths(1);
    const QString user = w.lstUser->currentItem() ? w.lstUser->currentItem()->text() : QString();
    try {
        // The month is read in one pass and the cursor closed before the days are coloured:
        // the data file is never held while the planner is filled. The detail lines are
        // plain text and written as the rows come; each row keeps only its day, kind and
        // user for the colouring after.
        struct Mark {
            int day;
            bool allDay;
            int user;
        };
        QList<Mark> marks;
        QStringList users;
        QHash<QString, int> userIndex;
        try {
            adodb::Connection cn = Open();
            adodb::Recordset rs;
            const QString columns = QStringLiteral("SELECT Who, Date, AllDay, StartTime, EndTime, Detail FROM Diary ");
            if (user == AllUsers)
                rs.openForwardOnly(columns + QStringLiteral("WHERE Date < ? AND Date >= ? ORDER BY AllDay DESC, Date, StartTime, KeyId, Who"),
                                   cn, {next, first});
            else
                rs.openForwardOnly(columns + QStringLiteral("WHERE Who = ? AND Date < ? AND Date >= ? ORDER BY AllDay DESC, Date, StartTime"),
                                   cn, {user, next, first});
            for (; !rs.eof(); rs.moveNext()) {
                const QString who = rs.fields(0).value().toString();
                auto u = userIndex.constFind(who);
                if (u == userIndex.cend()) {
                    u = userIndex.insert(who, int(users.size()));
                    users << who;
                }
                const int day = rs.fields(1).value().toDate().day();
                const bool allDay = rs.fields(2).value().toInt() == 1;
                QString& details = mstrDayDetails[day];
                details += who;
                if (allDay) {
                    details += QLatin1String(" - All Day - ");
                } else {
                    details += QLatin1String(" - ");
                    AppendTime(details, qint16(rs.fields(3).value().toInt()));
                    details += QLatin1String(" to ");
                    AppendTime(details, qint16(rs.fields(4).value().toInt()));
                    details += QLatin1String(" - ");
                }
                details += rs.fields(5).value().toString();
                details += QLatin1String("\r\n");
                marks.append({day, allDay, *u});
            }
        } catch (const vb::VbError&) {
            // A month that could not be read whole shows no details.
            for (QString& text : mstrDayDetails)
                text.clear();
            throw;
        }
        // Each user's two colours, worked out once.
        struct Colours {
            QColor allDay;
            QColor timed;
        };
        // A user added elsewhere since the colours were read: read them again, once.
        for (const QString& who : std::as_const(users))
            if (findColour(who) < 0) {
                DetermineUserColor();
                break;
            }
        QList<Colours> colours;
        colours.reserve(users.size());
        const QVariant unknown = QVariant(qlonglong(UnknownUserColour));
        for (const QString& who : std::as_const(users)) {
            const int entry = findColour(who);
            colours.append({ColourFromLong(entry < 0 ? unknown : gvarUserColours[entry].allDay),
                            ColourFromLong(entry < 0 ? unknown : gvarUserColours[entry].timed)});
        }
        for (const Mark& mark : std::as_const(marks))
            plan.SetDayColour(mark.day, mark.allDay ? colours[mark.user].allDay : colours[mark.user].timed);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + e.description(), vb::vbCritical, QStringLiteral("Error in PopulatePlanner"));
    }
}

int FillUserList(bool blnCall)
{
    frmCompanies& w = window();
    int position = 0;
    try {
        w.lstUser->blockSignals(true);
        w.lstUser->clear();
        w.lstUser->blockSignals(false);
        adodb::Connection cn = Open();
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM DiaryUsers ORDER BY Who"), adodb::LockType::ReadOnly);
        w.lstUser->addItem(AllUsers);
        for (; !rs.eof(); rs.moveNext()) {
            const QString who = rs.fields(0).value().toString();
            w.lstUser->addItem(who);
            if (who == gstrCurrentUser)
                position = w.lstUser->count() - 1;
        }
        rs.close();
        cn.close();
        const int row = blnCall || gintDisplayOptions == 0 ? position : 0;
        if (w.lstUser->currentRow() == row)
            lstUser_Click();
        else
            w.lstUser->setCurrentRow(row);
        return position;
    } catch (const vb::VbError& e) {
        w.lstUser->blockSignals(false);
        showError(e, QStringLiteral("Error in FillUserList"));
        return 0;
    }
}

void UserColourChange(int index)
{
    frmCompanies& w = window();
    try {
        const QString user = w.lstUser->currentItem() ? w.lstUser->currentItem()->text() : QString();
        vb::CommonDialog& dialog = *w.dlgColour;
        dialog.Color = vb::toRgbLong(w.lblDecode[index]->palette().color(QPalette::Window));
        dialog.Flags = vb::cdlCCRGBInit;
        dialog.CancelError = true;
        dialog.ShowColor();
        const int entry = findColour(user);
        if (entry < 0)
            throw vb::VbError(9, QStringLiteral("Subscript out of range"));
        const qlonglong colour = dialog.Color;
        adodb::Connection cn = Open();
        const QString column = index == 0 ? QStringLiteral("ColourAllDay") : QStringLiteral("ColourTimed");
        // A save of the user's colour: one whose answer was lost is met by the next change of it.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("DiaryUsers colours ") + user), [&] {
            adodb::Transaction transaction(cn);
            if (cn.execute(QStringLiteral("UPDATE DiaryUsers SET ") + column + QStringLiteral(" = ?, DTG = ? WHERE Who = ?"),
                           {colour, vb::Now(), user})
                < 1)
                throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                       "Requested operation requires a current record."));
            transaction.commit();
            return true;
        });
        (index == 0 ? gvarUserColours[entry].allDay : gvarUserColours[entry].timed) = colour;
        cn.close();
        setBackColour(w.lblDecode[index], colour);
        PopulatePlanner(false, QDate());
    } catch (const vb::VbError& e) {
        if (e.number() == vb::cdlCancel || vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                   + QStringLiteral(" in procedure UserColourChange of Module modPlanner"));
    }
}

// The day details of the shown month (for tests and the planner's print).
QString PlannerDayDetails(int day)
{
    return day >= 1 && day <= 31 ? mstrDayDetails[day] : QString();
}

void ConnectPlannerEvents(frmCompanies& w)
{
    vb::MonthPlanner* plan = w.ctPlan;
    // The planner reports no change for the date it starts on: that month is the one dealt
    // with, so that a double-click made before any change finds its month and year.
    mintPlannerMonth = plan->PlannerMonth();
    mintPlannerYear = plan->PlannerYear();
    QObject::connect(plan, &vb::MonthPlanner::Click, &w, [] { ctPlan_Click(); });
    QObject::connect(plan, &vb::MonthPlanner::DateChange, &w, [](int d, int m, int y) { ctPlan_DateChange(d, m, y); });
    QObject::connect(plan, &vb::MonthPlanner::DateOver, &w, [](int d) { ctPlan_DateOver(d); });
    QObject::connect(plan, &vb::MonthPlanner::DateDblClick, &w, [](int d) { ctPlan_DateDblClick(d); });
    QObject::connect(plan, &vb::MonthPlanner::LostFocus, &w, [&w] { w.gblnFixDetails = false; });
    for (int i = 0; i < w.cmdNav.size(); ++i)
        QObject::connect(w.cmdNav[i], &QPushButton::clicked, &w, [&w, i] {
            if (i == 0)
                w.ctPlan->PreviousYear();
            else
                w.ctPlan->NextYear();
            w.gblnFixDetails = false;
        });
    QObject::connect(w.lstUser, &QListWidget::currentRowChanged, &w, [](int) { lstUser_Click(); });
    // The colour labels are one array with one click handler.
    auto* clicks = new DecodeClicks(&w);
    for (int i = 0; i < w.lblDecode.size(); ++i) {
        w.lblDecode[i]->setCursor(Qt::PointingHandCursor);
        w.lblDecode[i]->setProperty("qvIndex", i);
        w.lblDecode[i]->installEventFilter(clicks);
    }
}

} // namespace qv
