// The search mode: the Search command, the captions that follow it, leaving a search, and
// the three sort commands with the stored sort order.
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "mainwindow/searchmode.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/smalldisk.h"

#include <QCheckBox>
#include <QDialog>
#include <functional>
#include <QLineEdit>
#include <QPushButton>

using namespace qvtest;

namespace {

// Drives the main window through its tools and reads back what a user would see: tool captions,
// the company list, the page, the title and the message boxes. Most tests add companies, load the
// window, put it into a search with filter() or a scripted dialog, give one command, and then
// compare scopeCaptions() and companies() with the expected state. The window's recordset is
// shared by the helpers and the window, so the order of reads matters. Dialog and message box
// scripts must be in place before the command that opens them.
class Search : public MainWindowEnv {
protected:
    // The captions of the print and tool items that follow the search mode.
    static QStringList scopeCaptions(const frmCompanies& w)
    {
        // The order here is the order of AllCaptions and FilteredCaptions, which are compared with
        // this list by position, so a new item goes into all three at the same place.
        return {w.tool("miCompanyDetails", "miAllCompaniesCompany").caption(),
                w.tool("miCalls", "miAllCallsNotActioned").caption(),
                w.tool("miCalls", "miAllInboundCalls").caption(),
                w.tool("miTools", "miDeleteCurrentlyFilteredRecords").caption(),
                w.tool("miChartPrint", "miPrintChartAll").caption(),
                w.tool("miTools", "miClearLastMailed").caption()};
    }
    // Walks the window's own recordset, not a copy, and leaves it on the first row. A test that
    // wants to know which company a command left current must read that before it calls this.
    static QStringList companies(frmCompanies& w)
    {
        QStringList names;
        vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            names << rs.fields("Company").value().toString();
        rs.moveFirst();
        return names;
    }
    // Filters the company list as a search dialog does.
    static void filter(frmCompanies& w, const QString& where)
    {
        // The source is set before Refresh so that the requery uses it, and the search state is
        // set before ModifyMenus so that the menus are adjusted to a search already on.
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(where));
        w.datPrimaryRS->Refresh();
        w.SetSearchPressed(true);
        w.ModifyMenus();
    }
};

const QStringList AllCaptions = {"All Records", "All Calls Not Actioned", "All Inbound Calls",
                                 "Delete All Records", "All Record Sales", "Clear All Last Mailed Fields"};
// The last caption is the same as in AllCaptions: clearing the last mailed fields is expected to
// read "All" during a search too.
const QStringList FilteredCaptions = {"Filtered Records", "Filtered Calls Not Actioned", "Filtered Inbound Calls",
                                      "Delete Currently Filtered Records", "Filtered Record Sales",
                                      "Clear All Last Mailed Fields"};

// Opening the window is enough to change the captions, before any search is run, and Cancel must
// undo that without touching the company list.
TEST_F(Search, TheCaptionsReadFilteredWhileTheSearchWindowIsOpenAndAllAfterCancel)
{
    addCompany("Acme", "A1");
    addCompany("Beta", "B1");
    setUser("ShowStart", "2");
    frmCompanies& w = load();
    w.RestoreMenus();
    ASSERT_EQ(scopeCaptions(w), AllCaptions);

    ModalScript modals;
    // The captions are checked inside the handler because the search window is modal: by the time
    // trigger() returns, it has been closed and the captions are back.
    modals.expect("frmSearchCalls", [&](QDialog& d) {
        EXPECT_EQ(scopeCaptions(w), FilteredCaptions);
        d.findChild<QPushButton*>("cmdCancel")->click();
    });
    w.tool("AOthers", "miBSearch").action()->trigger();
    // Shows that the handler really ran; the checks inside it would otherwise be passed over in
    // silence.
    EXPECT_EQ(modals.shown(), QStringList{"frmSearchCalls"});
    EXPECT_EQ(scopeCaptions(w), AllCaptions);
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_EQ(companies(w), QStringList({"Acme", "Beta"}));
}

// The pressed state lasts just as long as the dialog, so it is read once from inside the handler
// and once after the command has returned.
TEST_F(Search, TheMainSearchHoldsTheToolDownWhileItsWindowIsOpen)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "0");
    frmCompanies& w = load();
    ModalScript modals;
    modals.expect("frmMainSearch", [&](QDialog& d) {
        EXPECT_TRUE(w.SearchPressed());
        d.findChild<QPushButton*>("cmdAction(1)")->click();
    });
    w.tool("AQuickFind", "miBSearch").action()->trigger();
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_EQ(w.tabPages->currentPage(), 1);
}

TEST_F(Search, TheSearchCommandWithTheToolDownShowsEveryCompanyAgainOnTheSameOne)
{
    addCompany("Acme", "A1");
    addCompany("Beta", "B1");
    addCompany("Bravo", "B2");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    filter(w, "Company LIKE 'B%'");
    // Bravo is row 2 of the filtered list and row 3 of the full one. Going back to the first row
    // would show Acme, and keeping the row number would show Beta, so only finding the same
    // company again passes.
    w.datPrimaryRS->Recordset().moveLast();
    ASSERT_EQ(currentCompany(w), "Bravo");
    EXPECT_EQ(w.txtCount->text(), "Filtered records: 2 of 2");
    // filter() does not set these two globals, so they are filled by hand; left empty, they could
    // not show that leaving the search clears them.
    qv::gstrReportFilter = "WHERE (Company LIKE 'B%')";
    qv::gstrSalesSearchUser = "Anna";

    w.tool("AStandard", "miBSearch").action()->trigger();
    EXPECT_EQ(currentCompany(w), "Bravo");
    EXPECT_EQ(w.txtCount->text(), "Record: 3 of 3");
    EXPECT_EQ(companies(w).size(), 3);
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(scopeCaptions(w), AllCaptions);
    EXPECT_EQ(qv::gstrReportFilter, "");
    EXPECT_EQ(qv::gstrSalesSearchUser, "");
    EXPECT_EQ(w.windowTitle(), "Quorvia - Bravo");
}

TEST_F(Search, WithNoCompaniesThereIsNothingToSearch)
{
    frmCompanies& w = load();
    // Compared with the captions as loaded, not with a fixed list, since the point is that the
    // refused command changes nothing.
    const QStringList before = scopeCaptions(w);
    MsgBoxScript boxes;
    qv::RunMenuChoice("miBSearch", 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Nothing to search");
    EXPECT_EQ(boxes.last().title, "No Records");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_EQ(scopeCaptions(w), before);
}

TEST_F(Search, ASaveRefusedForAWrongTypeOpensNoSearch)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    // Leaves an edit on the page that cannot be saved as a date. The Search command has to deal
    // with that edit first, and its refusal ends the command.
    static_cast<QLineEdit*>(w.txtFields[13])->setText("not a date");
    MsgBoxScript boxes;
    w.tool("AStandard", "miBSearch").action()->trigger();   // no search window is scripted
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Action Cancelled");
    EXPECT_FALSE(w.SearchPressed());
    // The cancelled path must leave this flag down as well, not just the path that opens a search.
    EXPECT_FALSE(w.gblnLoadStatusNotAllowed);
}

// Changing page does not end a search in itself: page 4 keeps the filter and the pressed tool,
// while page 0 drops both.
TEST_F(Search, TheSummaryPageDropsASearch)
{
    addCompany("Acme", "A1");
    addCompany("Beta", "B1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    filter(w, "Company = 'Beta'");
    ASSERT_TRUE(w.tabPages->setCurrentPage(4));
    EXPECT_TRUE(w.SearchPressed());
    EXPECT_EQ(companies(w), QStringList{"Beta"});
    ASSERT_TRUE(w.tabPages->setCurrentPage(0));
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_EQ(companies(w), QStringList({"Acme", "Beta"}));
}

TEST_F(Search, TheSortCommandsStoreTheOrderAndShowEveryCompanyInItFromTheFirst)
{
    // Entered as Mango, Apple, Zest, so the order of entry differs from both name orders and no
    // two sorts can be mistaken for each other.
    addCompany("Mango", "M1");
    addCompany("Apple", "A1");
    addCompany("Zest", "Z1");
    setUser("ShowStart", "2");
    frmCompanies& w = load();
    // Hides Apple, so the first sort has to bring it back as well as reorder the rows. The later
    // sorts start from the full list that the one before left.
    filter(w, "Company <> 'Apple'");
    qv::gstrReportFilter = "kept";
    const struct {
        const char* tool;
        const char* stored;
        QStringList order;
    } cases[] = {
        {"miCompanyName-ZtoA", "Company DESC", {"Zest", "Mango", "Apple"}},
        {"miCompanyName-AtoZ", "Company", {"Apple", "Mango", "Zest"}},
        {"miOrderofEntry-Default", "CompanyId", {"Mango", "Apple", "Zest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        w.tool("miSort", c.tool).action()->trigger();
        EXPECT_EQ(user("SortOrder"), c.stored);
        EXPECT_EQ(qv::gstrSortOrder, c.stored);
        EXPECT_EQ(companies(w), c.order);
        EXPECT_EQ(currentCompany(w), c.order.first());
        EXPECT_EQ(w.tabPages->currentPage(), 1);
        EXPECT_EQ(w.windowTitle(), "Quorvia - " + c.order.first());
        EXPECT_FALSE(w.SearchPressed());
        // The three sort tools act as one choice: the one just given is down and the other two are
        // up.
        for (const char* other : {"miCompanyName-ZtoA", "miCompanyName-AtoZ", "miOrderofEntry-Default"})
            EXPECT_EQ(w.tool("miSort", other).isPressed(), QString(other) == c.tool) << other;
    }
    // Unlike leaving a search, a sort keeps the report filter.
    EXPECT_EQ(qv::gstrReportFilter, "kept");
}

// With the settings folder's disk full, the commands that store a choice of the user's carry
// it out all the same and tell the file not written in one plain box: the sorts sort, the
// start page box keeps its tick. The settings file is left as it was.
TEST_F(Search, ACommandWhoseSettingCannotBeStoredGoesOnAndTellsItOnce)
{
    addCompany("Mango", "M1");
    addCompany("Apple", "A1");
    addCompany("Zest", "Z1");
    setUser("ShowStart", "2");
    frmCompanies& w = load();
    const QString file = qv::SettingsFilePath(qv::HKEY_CURRENT_USER);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Read before the small disk takes over the settings folder, then written back onto it below.
    // The same bytes serve at the end to show that the failed writes changed nothing.
    const QByteArray settings = before.readAll();
    before.close();
    SmallDisk disk(2048, userFolder());
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    QFile onDisk(file);
    ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly));
    ASSERT_EQ(onDisk.write(settings), settings.size());
    onDisk.close();
    // Filled only after the settings file is in place, as the copy itself needs room on the disk.
    disk.fill();
    const struct {
        const char* command;
        std::function<void()> give;
        std::function<void()> check;
    } cases[] = {
        {"Sort A-Z", [&] { w.tool("miSort", "miCompanyName-AtoZ").action()->trigger(); },
         [&] { EXPECT_EQ(companies(w), (QStringList{"Apple", "Mango", "Zest"})); }},
        {"Sort Z-A", [&] { w.tool("miSort", "miCompanyName-ZtoA").action()->trigger(); },
         [&] { EXPECT_EQ(companies(w), (QStringList{"Zest", "Mango", "Apple"})); }},
        {"Sort Order of Entry", [&] { w.tool("miSort", "miOrderofEntry-Default").action()->trigger(); },
         [&] { EXPECT_EQ(companies(w), (QStringList{"Mango", "Apple", "Zest"})); }},
        {"Show this page at start", [&] { w.chkShowStart->click(); }, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A new script for each command, so the count of one box is per command and a second
        // warning from the same command fails.
        MsgBoxScript boxes;
        c.give();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Settings Not Saved");
        EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + QDir::toNativeSeparators(file)
                                                   + " could not be written: the disk is full."))
            << boxes.last().prompt.toStdString();
        c.check();
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), settings);
    release();
}

// An order is taken whole or not at all. "Town DESC, Company" passes through unchanged and
// "company asc" keeps its case, but "Company; DROP TABLE Company" becomes "CompanyId" although it
// begins with a real column. An unknown column falls back the same way.
TEST(SortOrder, AStoredOrderReachesTheStatementOnlyAsColumnsOfTheCompanyTable)
{
    const struct {
        const char* stored;
        const char* used;
    } cases[] = {
        {"CompanyId", "CompanyId"},
        {"Company DESC", "Company DESC"},
        {"Town DESC, Company", "Town DESC, Company"},
        {"company asc", "company asc"},
        {"Company; DROP TABLE Company", "CompanyId"},
        {"(SELECT 1)", "CompanyId"},
        {"NoSuchColumn", "CompanyId"},
        {"", "CompanyId"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::SafeSortOrder(c.stored), c.used) << c.stored;
}

} // namespace
