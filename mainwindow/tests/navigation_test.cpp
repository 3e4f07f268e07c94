// Going to a company from the calls-due lists, the quick-find list and the last-viewed
// history, with and without a search that hides the company.
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "testsupport/msgboxscript.h"

using namespace qvtest;

namespace {

class Navigation : public MainWindowEnv {
protected:
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        acme = addCompany("Acme", "A1");
        beta = addCompany("Beta", "B1");
        addContact(beta, "Bea", "Baker");
        setUser("ShowStart", "1");
    }
    static void filter(frmCompanies& w, const QString& where)
    {
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(where));
        w.datPrimaryRS->Refresh();
        w.SetSearchPressed(true);
        w.ModifyMenus();
    }
    static QString lastViewed(frmCompanies& w, int i)
    {
        return w.tool("miLastViewed", "miLast" + QString::number(i)).tagVariant().toString();
    }
    long acme = 0;
    long beta = 0;
};

TEST_F(Navigation, AnOverdueCallOfACompanyHiddenBySearchDropsTheSearchWithoutAWord)
{
    frmCompanies& w = load();
    ASSERT_TRUE(w.tabPages->setCurrentPage(0));
    filter(w, "Company = 'Acme'");
    w.ctOverdueCallSum->setRowData(w.ctOverdueCallSum->AddRow("Bea Baker;555"), QString::number(beta) + "#@#@#1");
    w.ctOverdueCallSum->setSelectedRow(0);

    MsgBoxScript boxes;
    w.NavigateToRecord("QuickFind", "Overdue");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(currentCompany(w), "Beta");
    EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 2);
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(w.tool("miCompanyDetails", "miAllCompaniesCompany").caption(), "All Records");
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    EXPECT_EQ(w.windowTitle(), "Quorvia - Beta");
    ASSERT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_EQ(w.ctContacts->CellText(0, 2), "Bea Baker");
    EXPECT_EQ(lastViewed(w, 1), QString::number(acme));
}

TEST_F(Navigation, TheHistoryLeadsBackWhileASearchIsOnAndKeepsThePage)
{
    frmCompanies& w = load();
    w.NavigateToRecord("QuickList", QString::number(beta));
    EXPECT_EQ(currentCompany(w), "Beta");
    EXPECT_EQ(lastViewed(w, 1), QString::number(acme));
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").caption(), "Acme");
    EXPECT_TRUE(w.tool("AStandard", "miBBack").isEnabled());
    // Leaving the company already at the top of the history leaves the history as it is.
    w.datPrimaryRS->Recordset().moveFirst();
    w.NavigateToRecord("QuickList", QString::number(beta));
    EXPECT_EQ(lastViewed(w, 1), QString::number(acme));
    EXPECT_EQ(lastViewed(w, 2), "");

    ASSERT_TRUE(w.tabPages->setCurrentPage(4));
    filter(w, "Company = 'Beta'");
    w.tool("AOthers", "miBBack").action()->trigger();
    EXPECT_EQ(currentCompany(w), "Acme");
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(w.tabPages->currentPage(), 4);
    EXPECT_EQ(lastViewed(w, 1), QString::number(beta));
    EXPECT_EQ(lastViewed(w, 2), QString::number(acme));
}

TEST_F(Navigation, AFilteredListIsASearchWhateverTheSearchToolShows)
{
    frmCompanies& w = load();
    w.NavigateToRecord("QuickList", QString::number(beta));
    ASSERT_TRUE(w.tabPages->setCurrentPage(2));
    // A search that filters the companies without pressing the Search tool (the mail-shot
    // search for companies never mailed does so).
    w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource("Company = 'Beta'"));
    w.datPrimaryRS->Refresh();
    qv::gstrReportFilter = "Company = 'Beta'";
    EXPECT_TRUE(w.SearchActive());
    EXPECT_FALSE(w.SearchPressed());

    MsgBoxScript boxes;
    w.tool("AOthers", "miBBack").action()->trigger();
    EXPECT_EQ(boxes.count(), 0);
    // The search is left as the history leaves it: every company, the page kept.
    EXPECT_EQ(currentCompany(w), "Acme");
    EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 2);
    EXPECT_FALSE(w.SearchActive());
    EXPECT_FALSE(w.SearchPressed());
    EXPECT_EQ(qv::gstrReportFilter, "");
    EXPECT_EQ(w.tabPages->currentPage(), 2);

    // A list of every company is no search, even with the tool down (a main search that
    // found nothing leaves it so): the history then only moves.
    w.SetSearchPressed(true);
    EXPECT_FALSE(w.SearchActive());
    qv::gstrReportFilter = "kept";
    w.tool("AOthers", "miBBack").action()->trigger();
    EXPECT_EQ(currentCompany(w), "Beta");
    EXPECT_EQ(qv::gstrReportFilter, "kept");
    EXPECT_TRUE(w.SearchPressed());
    qv::gstrReportFilter.clear();
}

TEST_F(Navigation, ACompanyThatHasGoneIsToldOnceAndTheListStaysWhole)
{
    frmCompanies& w = load();
    w.NavigateToRecord("QuickList", QString::number(beta));
    filter(w, "Company = 'Beta'");
    MsgBoxScript boxes;
    w.NavigateToRecord("QuickList", "99999");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error Moving to Record Record");
    EXPECT_EQ(boxes.last().prompt, "This record no longer exists. It may have been deleted by another user.");
    EXPECT_EQ(w.datPrimaryRS->Recordset().recordCount(), 2);
    EXPECT_EQ(w.datPrimaryRS->Recordset().filter(), "");
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(currentCompany(w), "Beta");

    // The same without a search: the company shown stays.
    boxes.answer(vb::vbOK);
    w.NavigateToRecord("2", "99999");
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(currentCompany(w), "Beta");
    EXPECT_EQ(w.tabPages->currentPage(), 1);
}

TEST_F(Navigation, WhatGivesNoCompanyIsToldOrPassedOver)
{
    frmCompanies& w = load();
    {
        MsgBoxScript boxes;
        w.NavigateToRecord("", "");
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is no Record to move to yet");
        EXPECT_EQ(boxes.last().title, "Last Viewed Error");
    }
    {
        // A history item that holds no company.
        MsgBoxScript boxes;
        qv::RunMenuChoice("miLast3", 1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "You need to select an entry from the list below before you double-click");
        EXPECT_EQ(boxes.last().title, "Error Moving to Record Record");
        EXPECT_EQ(lastViewed(w, 1), "");
    }
    {
        // A summary row without data, and a key that is no number, move nothing.
        MsgBoxScript boxes;
        w.ctTodayCallSum->AddRow("Nobody;");
        w.ctTodayCallSum->setSelectedRow(0);
        w.NavigateToRecord("QuickFind", "Today");
        EXPECT_EQ(boxes.count(), 0);
        w.NavigateToRecord("QuickList", QString::number(beta) + " OR CompanyId > 0");
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(currentCompany(w), "Acme");
    }
}

} // namespace
