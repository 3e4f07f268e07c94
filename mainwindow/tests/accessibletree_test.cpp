// The program's windows as a screen reader walks them: every page of the main window and the
// windows its commands open (print dialogs and previews, the options, the task dialog, the
// user fields, the file dialog, the import preview, the chart window). No list, table,
// drop-down, spin box, text box or button goes without its label's name, a drop-down reads its
// chosen item, a text hidden under a drawn chart is not read as showing, and an open drop-down
// of a tool is met in the tree. The export, backup and colour windows too.
#include "mainwindowenv.h"

#include "platform/chart.h"
#include "platform/commondialog.h"
#include "platform/menubar.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/dialogscript.h"
#include "testsupport/fixedclock.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace qvtest;

namespace {

using AccessibleTree = MainWindowEnv;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// What a screen reader finds wrong in a window, each line headed by the window's name.
QStringList wrongIn(QWidget& window)
{
    settle();
    QStringList found;
    for (const QString& line : misnamedControls(window))
        found << window.objectName() + QStringLiteral(" > ") + line;
    return found;
}

// A driver that notes what is wrong in the window and closes it.
ModalScript::Driver noteAndClose(QStringList& found)
{
    return [&found](QDialog& d) {
        found << wrongIn(d);
        d.reject();
    };
}

bool reaches(QAccessibleInterface* a, const QObject* target, int depth = 0)
{
    if (!a || depth > 64)
        return false;
    if (a->object() == target)
        return true;
    for (int i = 0; i < a->childCount(); ++i)
        if (reaches(a->child(i), target, depth + 1))
            return true;
    return false;
}

class Windows : public AccessibleTree {
protected:
    // A company with a row in every list and a sale charted this month; a category chosen,
    // a task and three diary users, names in several languages.
    void addRecords()
    {
        clock.emplace();   // the program's today, fixed: the rows of today stay today's
        const long id = addCompany("Ångström & Søn's", "ÅS-1");
        addContact(id, "Hélène", "Łódź-Żółkiewska");
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        // Her next call is due today, for the calls-due lists and report.
        cn.execute("UPDATE CompanyContacts SET NextCallDate = ?, Who = 'Anna'", {vb::Date()});
        cn.execute("INSERT INTO CategoryType (CatId) VALUES ('Trade')");
        cn.execute("UPDATE Company SET Category = 'Trade' WHERE CompanyId = ?", {qlonglong(id)});
        const QDate today = vb::Date();
        cn.execute("INSERT INTO Calls (CompanyId, CallDate, Subject, Who) VALUES (?, ?, 'Prices', 'Anna')",
                   {qlonglong(id), today});
        cn.execute("INSERT INTO Requests (CompanyId, Date, Subject) VALUES (?, ?, 'Brochure')", {qlonglong(id), today});
        cn.execute("INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleReference, SaleCompanyId) "
                   "VALUES ('S1', ?, 1250, 'Anna', 'Geschäftsführer-Référence-0001', ?)",
                   {today, qlonglong(id)});
        for (const char* who : {"Bob", "Cy"})
            cn.execute("INSERT INTO DiaryUsers (Who) VALUES (?)", {QString::fromLatin1(who)});
    }

    // The main window shown on its records, opening on the record page.
    frmCompanies& openWithRecords()
    {
        addRecords();
        setUser("ShowStart", "1");
        frmCompanies& w = load();
        w.show();
        return w;
    }

    std::optional<FixedClock> clock;
};

TEST_F(Windows, EveryPageOfTheMainWindowNamesItsListsAndBoxes)
{
    frmCompanies& w = openWithRecords();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList found;
    for (int page = 0; page < w.tabPages->count(); ++page) {
        MsgBoxScript boxes;
        ASSERT_TRUE(w.tabPages->setCurrentPage(page)) << page;
        if (page == 7) {
            // The users chosen one by one show their list.
            w.optUsers[2]->click();
            found << wrongIn(w);
            w.optUsers[0]->click();
            continue;
        }
        found << wrongIn(w);
    }
    EXPECT_EQ(found, QStringList());

    // The category list reads "Trade", the value it shows, apart from its name.
    ASSERT_TRUE(w.tabPages->setCurrentPage(1));
    QAccessibleInterface* category = QAccessible::queryAccessibleInterface(w.cboCategory);
    EXPECT_EQ(spokenLabel(category->text(QAccessible::Name)), "Category");
    EXPECT_EQ(category->text(QAccessible::Value), "Trade");
}

TEST_F(Windows, TheSalesChartDrawnHidesItsNoDataTextFromAssistiveTools)
{
    frmCompanies& w = openWithRecords();
    ASSERT_TRUE(w.tabPages->setCurrentPage(6));
    settle();
    ASSERT_TRUE(w.Chart2d1->isVisible());
    EXPECT_FALSE(w.lblNoData->isVisible());

    // The window charting every company.
    QStringList found;
    ModalScript modal;
    modal.expect("frmChart", [&](QDialog& d) {
        settle();
        auto* chart = d.findChild<vb::Chart2D*>("Chart2d1");
        EXPECT_TRUE(chart && chart->isVisible());
        found << wrongIn(d);
        d.reject();
    });
    w.cmdAllChart->click();
    EXPECT_EQ(modal.pending(), 0);
    EXPECT_EQ(found, QStringList());
}

TEST_F(Windows, TheBackToolsDropDownIsInTheTreeWhileOpen)
{
    frmCompanies& w = openWithRecords();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const vb::MenuTool& back = w.tool("AStandard", "miBBack");
    auto* bar = qobject_cast<QToolBar*>(w.barMenu->band("AStandard").widget());
    ASSERT_NE(bar, nullptr);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(back.action()));
    ASSERT_NE(button, nullptr);
    QMenu* dropDown = back.action()->menu<QMenu*>();
    ASSERT_NE(dropDown, nullptr);
    dropDown->popup(button->mapToGlobal(button->rect().bottomLeft()));
    settle();
    ASSERT_TRUE(dropDown->isVisible());
    EXPECT_TRUE(reaches(QAccessible::queryAccessibleInterface(&w), dropDown));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(a->text(QAccessible::Name), "Back");
    EXPECT_TRUE(a->state().expanded);
    dropDown->hide();
}

TEST_F(Windows, ThePrintDialogsAndTheirPreviewsNameTheirDateBoxesAndPageControls)
{
    frmCompanies& w = openWithRecords();
    QStringList found;
    {
        // Print > Sales...: a window of its own, its preview modal.
        MsgBoxScript boxes;
        ModalScript modal;
        modal.expect("", noteAndClose(found));
        w.tool("miPrint", "miSalesPrint").action()->trigger();
        QDialog* dates = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmSalesPrintDateSelect" && top->isVisible())
                dates = qobject_cast<QDialog*>(top);
        ASSERT_NE(dates, nullptr);
        found << wrongIn(*dates);
        dates->findChild<QPushButton*>("cmdContinue")->click();
        EXPECT_EQ(modal.shown().size(), 1);
        if (dates->isVisible())
            dates->reject();
    }
    {
        // Print > Calls Due...: the dates, then the preview.
        MsgBoxScript boxes;
        ModalScript modal;
        modal.expect("frmCallsMake", [&](QDialog& d) {
            found << wrongIn(d);
            d.findChild<QPushButton*>("cmdContinue")->click();
            if (d.isVisible())
                d.reject();
        });
        modal.expect("", noteAndClose(found));
        w.tool("miPrint", "miCallsDue").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    EXPECT_EQ(found, QStringList());
}

// Print > Company Details, Contacts, Calls and Requests: the output options read only the
// choices they show. For one company the order choice is left out: hidden, so that neither
// a screen reader nor the Tab key meets it under the details.
TEST_F(Windows, TheReportOptionsReadAndReachOnlyTheChoicesTheyShow)
{
    frmCompanies& w = openWithRecords();
    const struct {
        const char* band;
        const char* tool;
        bool oneCompany;
    } rows[] = {
        {"miCompanyDetails", "miAllCompaniesCompany", false}, {"miContacts", "miAllContacts", false},
        {"miContacts", "miCurrentCompanyContactsOnly", true}, {"miCalls", "miAllCalls", false},
        {"miCalls", "miAllInboundCalls", false},              {"miCalls", "miCurrentCompanyCallsonly", true},
        {"miRequests", "miAllRequests", false},               {"miRequests", "miCurrentCompanyRequestsonly", true},
    };
    QStringList found;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        MsgBoxScript boxes({vb::vbYes});   // the large-report question, where it is asked
        ModalScript modal;
        modal.expect("frmReportOptions", [&](QDialog& d) {
            for (const QString& line : wrongIn(d))
                found << QString::fromLatin1(r.tool) + QStringLiteral(": ") + line;
            auto* order = d.findChild<QWidget*>("fraOrder");
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(order)->state().invisible, r.oneCompany);
            // Tab goes round the choices shown and the buttons.
            QSet<QString> reached;
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Tab);
                if (QWidget* f = QApplication::focusWidget())
                    reached << f->objectName();
            }
            EXPECT_EQ(reached.contains("optAlphabetical(0)"), !r.oneCompany);
            EXPECT_TRUE(reached.contains("optDetails(0)"));
            d.reject();
        });
        w.tool(r.band, r.tool).action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    EXPECT_EQ(found, QStringList());
}

TEST_F(Windows, TheOptionsTaskAndUserFieldWindowsNameTheirLists)
{
    frmCompanies& w = openWithRecords();
    QStringList found;
    MsgBoxScript boxes;
    {
        ModalScript modal;
        modal.expect("frmDiaryOptions", [&](QDialog& d) {
            auto* tabs = d.findChild<QTabWidget*>("tabOptions");
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                found << wrongIn(d);
            }
            d.findChild<QPushButton*>("cmdClose")->click();
        });
        w.tool("miTools", "miOptions").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    {
        ModalScript modal;
        modal.expect("frmNewTask", noteAndClose(found));
        w.tool("miTasks", "miAddTask").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    {
        ModalScript modal;
        modal.expect("frmUserFieldNew", noteAndClose(found));
        ASSERT_TRUE(w.tabPages->setCurrentPage(5));
        w.cmdAdjust[0]->click();
        EXPECT_EQ(modal.pending(), 0);
    }
    EXPECT_EQ(found, QStringList());
}

TEST_F(Windows, TheFileDialogAndTheImportPreviewNameTheirListsAndTable)
{
    frmCompanies& w = openWithRecords();
    const QString list = tmp.filePath("Kunden.csv");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Company,Town\r\n\"Ångström & Søn's\",Łódź\r\n");
    }
    // The program's own file dialog, as a user meets it.
    vb::setCommonDialogHook({});
    QStringList found;
    {
        MsgBoxScript boxes;
        ModalScript modal;
        modal.expect("", [&](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            found << wrongIn(d);
            for (const char* name : {"lookInCombo", "fileTypeCombo"}) {
                auto* box = d.findChild<QComboBox*>(name);
                ASSERT_NE(box, nullptr) << name;
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name).isEmpty()) << name;
            }
            files->selectFile(list);
            d.done(QDialog::Accepted);
        });
        modal.expect("frmImportList", noteAndClose(found));
        w.tool("miFile", "miImportData").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    DialogScript::failUnscripted();
    EXPECT_EQ(found, QStringList());
}

TEST_F(Windows, TheExportBackupAndColourWindowsNameTheirListsAndBoxes)
{
    frmCompanies& w = openWithRecords();
    vb::setCommonDialogHook({});
    QStringList found;
    {
        // File > Export Data: the contact choice, then where to write.
        MsgBoxScript boxes({vb::vbYes});
        ModalScript modal;
        modal.expect("frmIncludeMainContact", [&](QDialog& d) {
            found << wrongIn(d);
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
        modal.expect("", noteAndClose(found));
        w.tool("miFile", "miExportData").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    {
        // File > Backup Data: where to write the archive.
        MsgBoxScript boxes({vb::vbYes});
        ModalScript modal;
        modal.expect("", [&](QDialog& d) {
            EXPECT_NE(qobject_cast<QFileDialog*>(&d), nullptr);
            found << wrongIn(d);
            d.reject();
        });
        w.tool("miFile", "miBackupData").action()->trigger();
        EXPECT_EQ(modal.pending(), 0);
    }
    {
        // The Sales chart double-clicked chooses its colour.
        MsgBoxScript boxes;
        ModalScript modal;
        modal.expect("", [&](QDialog& d) {
            EXPECT_NE(qobject_cast<QColorDialog*>(&d), nullptr);
            found << wrongIn(d);
            d.reject();
        });
        ASSERT_TRUE(w.tabPages->setCurrentPage(6));
        settle();
        emit w.Chart2d1->DblClick();
        EXPECT_EQ(modal.pending(), 0);
    }
    DialogScript::failUnscripted();
    EXPECT_EQ(found, QStringList());
}

} // namespace
