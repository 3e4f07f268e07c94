// The pages of the main window: the two tab modes, the tool tips of the tabs, and the page
// switch, the one place where a page is prepared for use. Every change of the current
// page, a click on a tab or code that sets the page, runs it, and it may refuse.
#include "frmcompanies.h"
#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"
#include "platform/chart.h"
#include "platform/clock.h"
#include "platform/datafault.h"

#include "hourglass.h"
#include "modmenusandtools.h"
#include "quickfind.h"
#include "searchmode.h"
#include "diary/moddiary.h"

#include "appointments/tasksorcalls.h"
#include "platform/datacontrol.h"
#include "platform/dayview.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"
#include "startup/settingkeys.h"
#include "diary/diarypage.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool offline()
{
    return qv::gstrDataExt == QLatin1String(".ofl");
}

void storeStartPage(int page)
{
    qv::StoreSetting(qv::HKEY_CURRENT_USER, QStringLiteral("ShowStart"), QString::number(page));
}

// The tabs whose visibility the two modes set, in the order they set them.
void setModeTabs(vb::PageControl& tabs, bool diaryMode)
{
    for (int tab : {2, 3, 4, 5})
        tabs.setTabVisible(tab, !diaryMode);
    tabs.setTabVisible(8, diaryMode);
    tabs.setTabVisible(6, !diaryMode);
}

} // namespace

void frmCompanies::CompanyTabs()
{
    setModeTabs(*tabPages, false);
}

void frmCompanies::ChangeToDiaryTabs()
{
    setModeTabs(*tabPages, true);
}

void frmCompanies::ShowCompanyCaption()
{
    setWindowTitle(qv::gstrCaptionPrefix + fieldText(1));
}

void frmCompanies::tabPages_MouseMove()
{
    using namespace qv;
    const int tab = tabPages->tabUnderPointer();
    QString tip;
    switch (tab) {
    case 0: tip = QStringLiteral("Quickly find a ") + gstrTermRecord.toLower(); break;
    case 1: tip = QStringLiteral("Record ") + gstrTermContact.toLower() + QStringLiteral(" information here"); break;
    case 2: tip = QStringLiteral("Record ") + gstrTermCall.toLower() + QStringLiteral(" or conversation details here"); break;
    case 3:
        tip = QStringLiteral("View ") + gstrTermMailShot.toLower()
            + QStringLiteral(" campaign details or link to individual files here");
        break;
    case 4: tip = QStringLiteral("Record details of ") + gstrTermRequests.toLower() + QStringLiteral(" here"); break;
    case 5:
        tip = QStringLiteral("Record ") + gstrTermExtra.toLower() + QStringLiteral(" information about a ")
            + gstrTermRecord.toLower() + QStringLiteral(" here");
        break;
    case 6: tip = QStringLiteral("Record ") + gstrTermSales.toLower() + QStringLiteral(" details here"); break;
    case 7: tip = QStringLiteral("Record appointments and tasks to do here"); break;
    case 8: tip = QStringLiteral("View a month-at-a-time of appointments here"); break;
    default: return;
    }
    tabPages->setStripToolTip(tip);
}

void frmCompanies::tabPages_Switch(int oldTab, int newTab, bool* cancel)
{
    using namespace qv;
    try {
        // Pages that show the current company's records need companies.
        const vb::DataRecordset& rs = datPrimaryRS->Recordset();
        const bool empty = !rs.isOpen() || rs.recordCount() == 0;
        if (empty && newTab >= 2 && newTab <= 6) {
            vb::MsgBox(QStringLiteral("You need to add records or import data before you can do this."),
                       vb::vbOKOnly | vb::vbInformation, QStringLiteral("Empty data"));
            *cancel = true;
            return;
        }

        switch (oldTab) {
        case 1:
        case 5:
            if (txtCompanyId->text().isEmpty() && (newTab == 2 || newTab == 3 || newTab == 4 || newTab == 6)) {
                vb::MsgBox(QStringLiteral("Enter some ") + gstrTermRecord.toLower() + QStringLiteral(" or ")
                               + gstrTermAddress.toLower() + QStringLiteral(" details first"),
                           vb::vbOKOnly | vb::vbExclamation, QStringLiteral("No Details Entered"));
                *cancel = true;
                return;
            }
            // A failed save does not stop the switch: the save has said why.
            SaveRecordData();
            tool(QStringLiteral("AStandard"), QStringLiteral("miBSearch")).setEnabled(true);
            break;
        case 6:
            tool(QStringLiteral("miEdit"), QStringLiteral("miCopyChart")).setVisible(false);
            tool(QStringLiteral("miPrint"), QStringLiteral("miChartPrint")).setVisible(false);
            break;
        case 7:
            // A change of the day that could not be saved keeps the diary page, with it.
            if (!CheckSaveAppt()) {
                *cancel = true;
                return;
            }
            HideApptMenuItems();
            break;
        case 8:
            tool(QStringLiteral("miPrint"), QStringLiteral("miPlanner")).setVisible(false);
            break;
        default:
            break;
        }

        Hourglass busy;
        // The page a user switches to is the next start page, unless the summary is.
        const auto startPage = [this](int page) {
            if (!chkShowStart->isChecked())
                storeStartPage(page);
        };
        switch (newTab) {
        case 0: {
            storeStartPage(0);
            SetToolbarForTab(QStringLiteral("QuickFind"));
            setWindowTitle(gstrCaptionPrefix.left(gstrCaptionPrefix.size() - 2));
            if (SearchPressed()) {
                SetSearchPressed(false);
                RestoreAllRecords();
                gstrSalesSearchUser.clear();
            }
            int last = -1;
            CreateAlphabetList(last);
            lblSummary->setText(QStringLiteral("Summary for today for ") + gstrCurrentUser);
            HideNavButtons();
            CompanyTabs();
            FillAppointmentSummary(vb::Date());
            LoadCallsInSummary();
            break;
        }
        case 1:
            startPage(1);
            SetToolbarForTab(QStringLiteral("Companies"));
            SelectContactsData();
            ShowNavButtons();
            CompanyTabs();
            ShowCompanyCaption();
            break;
        case 2:
            startPage(2);
            SetToolbarForTab(QStringLiteral("Calls"));
            ShowCallsData();
            ShowNavButtons();
            ShowCompanyCaption();
            break;
        case 3:
            startPage(3);
            SetToolbarForTab(offline() ? QStringLiteral("MailingsOff") : QStringLiteral("Mailings"));
            ShowMailingData();
            ShowNavButtons();
            ShowCompanyCaption();
            break;
        case 4:
            startPage(4);
            SetToolbarForTab(QStringLiteral("Requests"));
            ShowRequestsData();
            ShowNavButtons();
            ShowCompanyCaption();
            break;
        case 5:
            startPage(5);
            SetToolbarForTab(QStringLiteral("Extra"));
            ShowNavButtons();
            // Nothing to search on the page without a user-defined field.
            tool(QStringLiteral("AStandard"), QStringLiteral("miBSearch")).setEnabled(!txtUserDefined[0]->isHidden());
            ShowCompanyCaption();
            break;
        case 6: {
            startPage(6);
            SetToolbarForTab(offline() ? QStringLiteral("SalesOff") : QStringLiteral("Sales"));
            tool(QStringLiteral("miEdit"), QStringLiteral("miCopyChart")).setVisible(true);
            tool(QStringLiteral("miPrint"), QStringLiteral("miChartPrint")).setVisible(true);
            Chart2d1->hide();
            ShowSalesData();
            ShowNavButtons();
            ShowCompanyCaption();
            const QString allChart = QStringLiteral("View chart for all ") + gstrTermRecords.toLower();
            cmdAllChart->setText(allChart);
            tool(QStringLiteral("miChart"), QStringLiteral("miShowAllChart")).setCaption(allChart);
            CompanyTabs();
            break;
        }
        case 7: {
            startPage(7);
            SetToolbarForTab(QStringLiteral("Diary"));
            HideNavButtons();
            ShowApptMenuItems();
            ChangeToDiaryTabs();
            FillSelectedList();
            ShowTasksOrCalls();
            setWindowTitle(gstrCaptionPrefix + QStringLiteral("Diary"));
            const QString view = ReadSetting(QStringLiteral("DiaryView")).trimmed();
            if (view == QLatin1String("1") || view == QLatin1String("5") || view == QLatin1String("7"))
                ChangeDayView(view.toInt());
            else if (view == QLatin1String("0"))
                // Stored by earlier versions for the one-day view.
                ChangeDayView(1);
            else if (ctAppt->FirstColumn() == 0)
                // No view length chosen yet and nothing loaded since start-up: show the
                // diary date, which also builds the user columns and ticks the users' option.
                LoadAppointments(mvwDiary->selectedDate());
            // The views show the diary date from the first showing, before any date is chosen.
            ShowDayCaption(mvwDiary->selectedDate());
            break;
        }
        case 8:
            startPage(8);
            SetToolbarForTab(QStringLiteral("Planner"));
            gblnFixDetails = false;
            HideNavButtons();
            FillUserList(false);
            lblFrozen->setText(QStringLiteral(" "));
            tool(QStringLiteral("miPrint"), QStringLiteral("miPlanner")).setVisible(true);
            setWindowTitle(gstrCaptionPrefix + QStringLiteral("Planner"));
            break;
        default:
            break;
        }
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("TabSwitch"));
    }
}
