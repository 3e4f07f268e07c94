// The call, request, sales and mail-shot searches, opened from the Search tool on their
// pages and driven by their controls.
#include "searchenv.h"

#include "search/searchwindows.h"
#include "startup/regioninfo.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qvtest;

namespace {

// Runs one search window through its script. The expectation is queued before the Search tool is
// pressed, because the press opens a modal window and comes back after that window has closed;
// drive runs on it in between. W is the class the window must have: with another class the cast
// gives null and the script ends before drive is called. The main window must be unfiltered on
// entry, since a press of Search under a filter clears the filter instead of opening a window. The
// scripts here leave the window closed, by a search that succeeds, Cancel or Esc.
template <typename W>
void search(frmCompanies& w, int page, const char* name, const std::function<void(W&)>& drive)
{
    // The Search tool goes by the page in front: page 2 opens the call search, 3 the mail shots, 4
    // the requests and 6 the sales.
    w.tabPages->setCurrentPage(page);
    ModalScript modals;
    modals.expect(name, [&](QDialog& d) {
        auto* s = qobject_cast<W*>(&d);
        ASSERT_NE(s, nullptr);
        drive(*s);
    });
    SearchEnv::pressSearch(w);
}

class Activity : public SearchWindowTest {};

// One window class serves calls and requests, so both kinds are opened to show that the captions
// follow the kind. They differ on Esc as well: the call window ignores it, the request window
// closes.
TEST_F(Activity, CaptionsComeFromTheTerms)
{
    frmCompanies& w = open(1);
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [](qv::frmSearchCalls& s) {
        EXPECT_EQ(s.windowTitle(), "Search Call Records");
        EXPECT_EQ(s.lblPrompt->text(), "Enter the call you wish to search for:");
        EXPECT_EQ(s.optCalls[0]->text(), "Calls in the last 7 days");
        EXPECT_EQ(s.optCalls[1]->text(), "Calls in the last 14 days");
        EXPECT_EQ(s.optCalls[2]->text(), "Calls in the last month");
        EXPECT_EQ(s.optCalls[3]->text(), "Calls today");
        EXPECT_EQ(s.fraFixeddays->title(), "Recent Calls");
        QTest::keyClick(&s, Qt::Key_Escape);   // no Esc here
        EXPECT_TRUE(s.isVisible());
        s.cmdCancel->click();
    });
    // Cancel leaves the main window as it was: no filter is active and the menu keeps its
    // unfiltered caption.
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(caption(w, "miCompanyDetails", "miAllCompaniesCompany"), "All Records");
    search<qv::frmSearchCalls>(w, 4, "frmSearchRequests", [](qv::frmSearchCalls& s) {
        EXPECT_EQ(s.windowTitle(), "Search Requests");
        EXPECT_EQ(s.lblPrompt->text(), "Enter the request you wish to search for:");
        EXPECT_EQ(s.fraFixeddays->title(), "Recent Requests");
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_FALSE(s.isVisible());
    });
    search<qv::frmSearchSales>(w, 6, "frmSearchSales", [](qv::frmSearchSales& s) {
        EXPECT_EQ(s.windowTitle(), "Search Sale Records");
        EXPECT_EQ(s.lblPrompt->text(), "Enter the sale you wish to search for:");
        EXPECT_EQ(s.optCalls[0]->text(), "Sales in the last 7 days");
        EXPECT_EQ(s.fraFixeddays->title(), "Recent Sales");
        EXPECT_EQ(s.lblWho->text(), "Select a user to only show sales by that person");
        EXPECT_EQ(s.cboWho->count(), 3);
        // Users are offered but none is chosen on opening, so a sales search is not narrowed to
        // one person until somebody picks a name.
        EXPECT_EQ(s.cboWho->currentIndex(), -1);
        s.cmdCancel->click();
    });
    // A file chosen for a single mail shot is a link; a campaign's subject with a "/" is not.
    for (const auto& [key, subject] : {std::pair{"Ann9-f", "/home/ann/letter.txt"}, std::pair{"C9", "Spring/Summer"}})
        exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate) VALUES (?, ?, ?)", {key, subject, QDate(2026, 3, 2)});
    // The two campaigns must be stored before this, because the window reads its subjects when it
    // opens.
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [](qv::frmSearchMail& s) {
        EXPECT_EQ(s.windowTitle(), "Search Mail Shots");
        EXPECT_EQ(s.cmdNever->text(), "Find records that have never had a ");
        // The stored subjects, less the document paths.
        ASSERT_EQ(s.cboSubject->count(), 2);
        // The count is asserted first, so a short list ends the script here rather than comparing
        // items that do not exist.
        EXPECT_EQ(s.cboSubject->itemText(0), "Spring offer");
        EXPECT_EQ(s.cboSubject->itemText(1), "Spring/Summer");
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_FALSE(w.SearchActive());
}

TEST_F(Activity, RecentPeriodsAreWrittenFromTodayInTheUsersDateForm)
{
    frmCompanies& w = open(1);
    // The last day of a long month tests the month option: a month before 31 March would be 31
    // February, which is cut back to 28 February. Seven days back gives 24 March and fourteen give
    // 17 March. The time of day, 15:00, must not show in the text.
    vb::setFixedNow(QDateTime(QDate(2026, 3, 31), QTime(15, 0)));
    const struct {
        const char* locale;
        QStringList texts;   // options 0, 1, 2, 3
    } cases[] = {
        {"en_GB", {">=24/03/2026", ">=17/03/2026", ">=28/02/2026", "=31/03/2026"}},
        {"en_US", {">=3/24/2026", ">=3/17/2026", ">=2/28/2026", "=3/31/2026"}},
    };
    for (const auto& c : cases) {
        // The locale is set before the window opens, and the same day must come out in its short
        // form: 24/03/2026 for en_GB, 3/24/2026 without leading zeros for en_US.
        QLocale::setDefault(QLocale(c.locale));
        search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [&](qv::frmSearchCalls& s) {
            // Text already in the date box must give way to the option's date; clicking the
            // options in turn also shows that each click replaces the text instead of adding to
            // it.
            s.txtDate->setText("typed");
            for (int i : {0, 1, 2, 3}) {
                s.optCalls[i]->click();
                EXPECT_EQ(s.txtDate->text(), c.texts[i]) << c.locale << " " << i;
            }
            // Going into the date box clears the periods but today.
            s.optCalls[1]->click();
            // The focus event is sent straight to the box, so the check does not depend on the
            // test's window really holding the keyboard focus.
            QFocusEvent focusIn(QEvent::FocusIn);
            QCoreApplication::sendEvent(s.txtDate, &focusIn);
            EXPECT_FALSE(s.optCalls[1]->isChecked());
            s.optCalls[3]->click();
            QCoreApplication::sendEvent(s.txtDate, &focusIn);
            EXPECT_TRUE(s.optCalls[3]->isChecked());
            s.cmdCancel->click();
        });
    }
}

// The search works by company, not by call: a company with several calls appears once in the list,
// and its calls page then shows its calls.
TEST_F(Activity, ACallSearchListsEachMatchingCompanyOnceOnTheCallsPage)
{
    frmCompanies& w = open(1);
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [](qv::frmSearchCalls& s) {
        s.txtSubject->setText("price");
        s.txtDate->setText(">=2026-02-01");
        // Return in the window must start the search just as a click on Search does, and the
        // window closes because a company was found.
        QTest::keyClick(&s, Qt::Key_Return);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"Acme Ltd"});
    // The main window's statement holds the key that was found, not the text that was typed. One
    // key gives a plain comparison with CompanyId, and the order by CompanyId is kept.
    EXPECT_EQ(w.datPrimaryRS->RecordSource(), "SELECT * FROM Company WHERE Company.CompanyId = " + QString::number(id["Acme"])
                                                  + " ORDER BY CompanyId");
    EXPECT_TRUE(w.SearchActive());
    EXPECT_EQ(w.tabPages->currentPage(), 2);
    EXPECT_EQ(w.windowTitle(), "Quorvia - Acme Ltd");
    // Acme shows two calls on this page although the company itself was listed once.
    EXPECT_EQ(w.ctCallDetails->ListCount(), 2);
    EXPECT_EQ(caption(w, "miCalls", "miAllCalls"), "Filtered Calls");
    // With a filter active the Search tool takes the filter off, and the four seeded companies are
    // back. Without this press the next call of search() would clear the filter and no window
    // would open.
    pressSearch(w);
    EXPECT_EQ(listed(w).size(), 4);

    // Both boxes empty: every company with a call that has a subject.
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [](qv::frmSearchCalls& s) { s.cmdSearch->click(); });
    // Beta Traders is left out because its call has no subject; the EMPTY search that follows is
    // the one that finds it.
    EXPECT_EQ(listed(w), QStringList({"Acme Ltd", "O'Brien & Sons"}));
    pressSearch(w);

    // EMPTY in any case, with a date: both alternatives meet the date.
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [](qv::frmSearchCalls& s) {
        s.txtSubject->setText("empty");
        // In SQL, AND binds tighter than OR. Were the date simply added after the two tests for a
        // missing subject, it would limit the second one alone, and a call with a null subject
        // would be found whatever its date.
        s.txtDate->setText(">=2026-03-21");
        s.cmdSearch->click();
    });
    EXPECT_EQ(listed(w), QStringList{"Beta Traders"});
    pressSearch(w);

    search<qv::frmSearchCalls>(w, 4, "frmSearchRequests", [](qv::frmSearchCalls& s) {
        // Part of a word is enough: the request search looks for the typed text anywhere in the
        // subject.
        s.txtSubject->setText("broch");
        s.cmdSearch->click();
    });
    EXPECT_EQ(listed(w), QStringList{"Beta Traders"});
    EXPECT_EQ(w.tabPages->currentPage(), 4);
}

// One window goes through three searches in a row: nothing found, an unreadable date, then
// success. This shows that neither failure closes the window or spoils the next try.
TEST_F(Activity, ACallSearchThatFindsNothingOrFailsStaysOpen)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [&](qv::frmSearchCalls& s) {
        // The quotes belong to the text that is looked for. No subject contains it, so the answer
        // is the box for an empty result and not a list of the companies.
        s.txtSubject->setText("' OR '1'='1");
        s.cmdSearch->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "No records match the search criteria.");
        EXPECT_EQ(boxes.last().title, "Search Complete");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
        s.txtSubject->setText("Visit O'Brien");
        // The subject would match, but the date cannot be read, so the search is refused as a
        // whole instead of running without its date.
        s.txtDate->setText("' OR 1=1 --");
        s.cmdSearch->click();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().prompt, "There is an error in your search criteria");
        EXPECT_EQ(boxes.last().title, "Error");
        EXPECT_TRUE(s.isVisible());
        // With the date gone the same subject finds its company, so the date alone had stopped the
        // search.
        s.txtDate->clear();
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"O'Brien & Sons"});
}

// Another desktop's long save holds the data file: the search says "Data File Busy" (not the
// back end's number and words) and stays open with what was typed.
TEST_F(Activity, ABusyDataFileGetsItsOneBoxAndTheSearchStaysOpen)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [&](qv::frmSearchCalls& s) {
        s.txtSubject->setText("price");
        {
            // The inner block sets how long the file is held: the first click falls inside it, and
            // the save is over at the closing brace, so the second click can succeed.
            LongSave save(qv::gstrDataSource);
            s.cmdSearch->click();
        }
        // Exactly one box: the failure must not be reported a second time under the search's own
        // title.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.txtSubject->text(), "price");
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"Acme Ltd"});
}

TEST_F(Activity, TheSalesUserIsSetOnlyBySuccessAndClearedWithTheFilter)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    search<qv::frmSearchSales>(w, 6, "frmSearchSales", [&](qv::frmSearchSales& s) {
        // Unlike the call search, which takes empty boxes as a wide search, the sales search
        // refuses to run with nothing entered.
        s.cmdSearch->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "You have not entered any search criteria");
        EXPECT_EQ(boxes.last().title, "Search Error");

        // The amount must read as a number or a comparison with numbers. A thousands separator is
        // refused with error 13, and so is the text with OR in it below; the box takes the
        // window's name as its title.
        s.txtAmount->setText("1,000");
        s.cmdSearch->click();
        EXPECT_EQ(boxes.last().prompt, "13 Type mismatch");
        EXPECT_EQ(boxes.last().title, "frmSearchSales");
        s.txtAmount->setText("1 OR 1=1");
        s.cmdSearch->click();
        EXPECT_EQ(boxes.last().prompt, "13 Type mismatch");

        // A user with no sale in the range: the box first, then nothing found.
        s.txtAmount->setText(">1000");
        s.cboWho->setCurrentIndex(s.cboWho->findText("Anna"));
        s.cmdSearch->click();
        // The boxes so far: no criteria, two type mismatches, the notice about the user and the
        // empty result. The notice is therefore at index 3 and the empty result is last.
        ASSERT_EQ(boxes.count(), 5);
        EXPECT_EQ(boxes.shown()[3].title, "Searching for Sales by User");
        EXPECT_EQ(boxes.shown()[3].prompt,
                  "Because you are searching for a specific user\nthe search results will only show sales\n"
                  "attributed to Anna.\n\nNo other sales will be shown.");
        EXPECT_EQ(boxes.last().prompt, "No records match the search criteria.");
        // The notice was shown, but the search found nothing, so the user must not be left set for
        // a filter that does not exist.
        EXPECT_EQ(qv::gstrSalesSearchUser, "");

        // "Anna" is also part of "Annabel".
        s.txtAmount->setText("BETWEEN 99.99 AND 100");
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList({"Acme Ltd", "O'Brien & Sons"}));
    EXPECT_EQ(qv::gstrSalesSearchUser, "Anna");
    EXPECT_EQ(w.tabPages->currentPage(), 6);
    // Taking off the filter must clear the user too, or the sales page would stay limited to Anna
    // with the full company list showing.
    pressSearch(w);
    EXPECT_EQ(qv::gstrSalesSearchUser, "");
    EXPECT_EQ(listed(w).size(), 4);
}

// The never-mailed search and the subject search share a window but end on different pages, 1 and
// 3. Running them in turn checks the page as well as the companies.
TEST_F(Activity, TheNeverMailedSearchAndAMailShotListedOnce)
{
    frmCompanies& w = open(1);
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [](qv::frmSearchMail& s) { s.cmdNever->click(); });
    EXPECT_EQ(listed(w), QStringList{"Gamma"});
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    EXPECT_TRUE(w.SearchActive());
    pressSearch(w);
    EXPECT_EQ(listed(w).size(), 4);

    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [](qv::frmSearchMail& s) {
        s.cboSubject->setCurrentIndex(0);   // "Spring offer", mailed to Acme twice
        s.cmdSearch->click();
    });
    EXPECT_EQ(listed(w), QStringList{"Acme Ltd"});
    EXPECT_EQ(w.tabPages->currentPage(), 3);
    pressSearch(w);

    MsgBoxScript boxes;
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [&](qv::frmSearchMail& s) {
        // Empty boxes find nothing here, where the call search would list the companies that have
        // a subject.
        s.cmdSearch->click();   // both boxes empty
        EXPECT_EQ(boxes.last().prompt, "No records match the search criteria.");
        // EMPTY is not among the offered subjects, so it is typed into the editable list; the date
        // then narrows the mailings without a subject.
        s.cboSubject->setEditText("EMPTY");
        s.txtDate->setText(">=2026-03-06");
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"O'Brien & Sons"});
    pressSearch(w);

    // Gamma was the one company without a mailing. Once it has this row the never-mailed search
    // has nobody left to list, so its box appears and the window stays open.
    exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (9, ?, 'C1')", {qlonglong(id["Gamma"])});
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [&](qv::frmSearchMail& s) {
        s.cmdNever->click();
        EXPECT_EQ(boxes.last().prompt, "No records match the search criteria.");
        EXPECT_TRUE(s.isVisible());
        s.cmdCancel->click();
    });
}

// On both back ends: typed text in the activity searches never changes the statement.
class ActivityBackends : public SearchBackendTest {};

TEST_P(ActivityBackends, HostileTextIsFoundOrRefusedNeverRun)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    // A document path is found by typing it.
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [](qv::frmSearchMail& s) {
        // The text is \docs\letter. MySQL and MariaDB read a backslash in a string or a LIKE
        // pattern as an escape, so the typed path must be made to match itself on both back ends.
        s.cboSubject->setEditText("\\docs\\letter");
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"Beta Traders"});
    pressSearch(w);

    // A null box means the search must find O'Brien & Sons. In the fourth row % and _ act as
    // wildcards, so the subject fits whatever has at least one character and the date does the
    // choosing. The last row has the form of a date but names a day that does not exist.
    const struct {
        const char* subject;
        const char* date;
        const char* box;   // nullptr: found
    } calls[] = {
        {"Visit O'Brien", "", nullptr},
        {"' OR '1'='1", "", "No records match the search criteria."},
        {"x'; DELETE FROM Calls; --", "", "No records match the search criteria."},
        {"%_%", "2026-01-05", nullptr},
        {"", "2026-01-05' OR '1'='1", "There is an error in your search criteria"},
        {"", "31/02/2026", "There is an error in your search criteria"},
    };
    for (const auto& c : calls) {
        // The boxes add up over the whole loop, so each refusal is counted from where its own
        // round began.
        const int before = boxes.count();
        search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [&](qv::frmSearchCalls& s) {
            s.txtSubject->setText(c.subject);
            s.txtDate->setText(c.date);
            s.cmdSearch->click();
            if (c.box) {
                ASSERT_EQ(boxes.count(), before + 1) << c.subject << c.date;
                EXPECT_EQ(boxes.last().prompt, c.box);
                s.cmdCancel->click();
            }
        });
        if (!c.box) {
            EXPECT_EQ(listed(w), QStringList{"O'Brien & Sons"}) << c.subject;
            // A search that found its company leaves a filter behind; it must go before the next
            // round, or the Search tool would clear it instead of opening the window.
            pressSearch(w);
        }
    }
    search<qv::frmSearchSales>(w, 6, "frmSearchSales", [&](qv::frmSearchSales& s) {
        s.txtAmount->setText("=250");
        s.cboWho->setCurrentIndex(s.cboWho->findText("O'Brien"));
        s.cmdSearch->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList{"Beta Traders"});
    // The user's name is kept as chosen, with a single apostrophe, and not in a form quoted for
    // SQL.
    EXPECT_EQ(qv::gstrSalesSearchUser, "O'Brien");
    // The subject with a DELETE in it was looked for as text: the four calls are still stored.
    EXPECT_EQ(count("SELECT * FROM Calls"), 4);
}

// Runs the suite's tests once on the data file and once on the server, with the back end in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ActivityBackends, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace

namespace {

// Every box of each search, walked as assistive tools walk the window, is announced by the
// label shown above it; the sales search's user list by its label, not the user shown.
TEST_F(Activity, AssistiveToolsNameEachBoxByItsLabel)
{
    // The reference box is compared with its label further down, so the term must have words
    // before the window is opened.
    if (qv::gstrTermSaleReference.isEmpty())
        qv::gstrTermSaleReference = "Sale Reference";
    frmCompanies& w = open(1);
    // Two checks: no control in the window may be misnamed, and the listed boxes must have exactly
    // these names. A box that is not found gives an empty name and fails the comparison.
    const auto check = [](QDialog& d, const QMap<QString, QString>& expected) {
        EXPECT_EQ(misnamedControls(d), QStringList()) << d.objectName().toStdString();
        const QMap<QString, QString> names = accessibleNames(d);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(spokenLabel(names.value(it.key())), it.value()) << it.key().toStdString();
    };
    search<qv::frmSearchCalls>(w, 2, "frmSearchCalls", [&](qv::frmSearchCalls& s) {
        check(s, {{"txtDate", "Date"}, {"txtSubject", "Subject"}});
        s.cmdCancel->click();
    });
    search<qv::frmSearchSales>(w, 6, "frmSearchSales", [&](qv::frmSearchSales& s) {
        // A user is chosen on purpose: a list that announced its current value instead of its
        // label would go unnoticed while nothing was shown in it.
        s.cboWho->setCurrentIndex(0);
        check(s, {{"txtDate", "Date"}, {"txtRef", spokenLabel(s.lblRef->text())}, {"cboWho", spokenLabel(s.lblWho->text())}});
        s.cmdCancel->click();
    });
    search<qv::frmSearchMail>(w, 3, "frmSearchMail", [&](qv::frmSearchMail& s) {
        // Text is put in the box for the same reason as the user above: the name must stay
        // Subject, not turn into Spring.
        s.cboSubject->setEditText("Spring");
        check(s, {{"txtDate", "Date"}, {"cboSubject", "Subject"}});
        s.cmdCancel->click();
    });
}

} // namespace
