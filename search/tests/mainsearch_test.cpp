// The main search window, opened from the Search tool on the company page and driven by
// its controls.
#include "searchenv.h"

#include "mainwindow/elastic.h"
#include "search/frmmainsearch.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qvtest;

namespace {

// Each test passes its steps as a lambda that runs while the search window is up. An ASSERT inside
// such a lambda leaves the lambda alone, so the checks after search() still run.
class MainSearch : public SearchWindowTest {
protected:
    // Opens the main search from the company page and hands it to `drive`.
    void search(frmCompanies& w, const std::function<void(qv::frmMainSearch&)>& drive)
    {
        // The script has to expect the window before the tool is pressed, since the press is what
        // opens it. The lambda holds `drive` by reference, which is valid because both last until
        // this method returns.
        ModalScript modals;
        modals.expect("frmMainSearch", [&](QDialog& d) {
            auto* s = qobject_cast<qv::frmMainSearch*>(&d);
            ASSERT_NE(s, nullptr);
            drive(*s);
        });
        pressSearch(w);
    }
    static void choose(qv::frmMainSearch& s, int row, const QString& caption, const QString& text = {})
    {
        // findText gives -1 for a caption that is not in the list, and setting that index would
        // quietly clear the choice. The assertion stops this helper before that happens.
        const int index = s.cboFields[row]->findText(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        s.cboFields[row]->setCurrentIndex(index);
        s.txtSearch[row]->setText(text);
    }
    // Counts with isHidden(), which reports a row's own state; isVisible() would also be false
    // whenever the window itself is not on show.
    static int shownRows(const qv::frmMainSearch& s)
    {
        int n = 0;
        for (int i = 0; i < qv::frmMainSearch::Rows; ++i)
            n += s.cboFields[i]->isHidden() ? 0 : 1;
        return n;
    }
};

TEST_F(MainSearch, EachChosenFieldShowsTheNextRowAndClearHidesThemAgain)
{
    frmCompanies& w = open(1);
    search(w, [&](qv::frmMainSearch& s) {
        EXPECT_EQ(s.windowTitle(), "Search Record, Contact, Extra Details");
        EXPECT_EQ(s.cmdNoContactsCompanies->text(), "Find Records without Contacts");
        EXPECT_EQ(s.cboFields[0]->count(), 28);
        EXPECT_EQ(s.cboFields[0]->currentIndex(), -1);
        EXPECT_EQ(shownRows(s), 1);
        // The height with one row showing is the base that the later heights are measured from.
        const int opening = s.height();
        // The window was fitted to its texts: the designed step of 710 twips a row grows by
        // the factor that set the rows 720 twips apart.
        const double scale = double(s.cboFields[1]->y() - s.cboFields[0]->y()) / qv::Pixels(720);
        // If Pixels(720) were 48 and the fitted rows stood 60 pixels apart, the scale would be
        // 1.25 and a step would be Pixels(710) times 1.25, rounded to a whole pixel.
        const int step = int(std::lround(qv::Pixels(710) * scale));
        choose(s, 0, "Town/City", "Leeds");
        EXPECT_EQ(shownRows(s), 2);
        EXPECT_EQ(s.height(), opening + step);
        EXPECT_FALSE(s.lblField[1]->isHidden());
        EXPECT_EQ(s.lblField[1]->text(), "and also the field below");
        choose(s, 0, "Reference");   // chosen again: no new row
        EXPECT_EQ(shownRows(s), 2);
        // Goes from the top down because each choice brings up the row below it. The last row has
        // none to bring up, so eight rows on show add seven steps to the opening height. The same
        // field may be chosen in several rows.
        for (int row = 1; row < qv::frmMainSearch::Rows; ++row)
            choose(s, row, "Department");
        EXPECT_EQ(shownRows(s), 8);
        EXPECT_EQ(s.height(), opening + 7 * step);
        // The last row shows whole inside the window.
        EXPECT_LE(s.txtSearch[7]->geometry().bottom(), s.height());
        // Set before Clear is pressed, to show that Clear empties the rows but leaves the mailing
        // options as they were.
        s.optNeverMail[1]->setChecked(true);

        s.cmdAction[2]->click();
        EXPECT_EQ(shownRows(s), 1);
        EXPECT_EQ(s.height(), opening);
        EXPECT_EQ(s.cboFields[0]->currentIndex(), -1);
        EXPECT_EQ(s.txtSearch[0]->text(), "");
        EXPECT_TRUE(s.optNeverMail[1]->isChecked());
        // Escape closes the window without a search, so the checks after it expect no filter and
        // all four seeded companies.
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(caption(w, "miCompanyDetails", "miAllCompaniesCompany"), "All Records");
    EXPECT_EQ(listed(w).size(), 4);
}

TEST_F(MainSearch, AFoundSearchFiltersTheListAndClosesOnEnter)
{
    frmCompanies& w = open(1);
    // Beta is in York and so not among the results. The search therefore has to move the window to
    // another record, and Beta becomes the one viewed last.
    goTo(w, id["Beta"]);
    search(w, [&](qv::frmMainSearch& s) {
        EXPECT_TRUE(w.SearchPressed());
        // Typed in small letters, yet it must find both "Leeds" and "leeds", the two spellings in
        // the seeded towns.
        choose(s, 0, "Town/City", "leeds");
        // Return in the window acts as the search button.
        QTest::keyClick(&s, Qt::Key_Return);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(listed(w), QStringList({"Acme Ltd", "O'Brien & Sons"}));
    EXPECT_TRUE(w.SearchActive());
    EXPECT_EQ(w.windowTitle(), "Quorvia - Acme Ltd");
    EXPECT_EQ(caption(w, "miCompanyDetails", "miAllCompaniesCompany"), "Filtered Records");
    // The company shown before the search heads the last-viewed list.
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").tagVariant().toString(), QString::number(id["Beta"]));
    EXPECT_EQ(w.tabPages->currentPage(), 1);

    // The Search tool brings every company back.
    pressSearch(w);
    // While a filter is in force the tool removes it and opens no search window, which is why no
    // modal script is set up for this press.
    EXPECT_EQ(listed(w).size(), 4);
    EXPECT_FALSE(w.SearchActive());
}

// The box script is declared outside the lambda, so one count runs on through both searches made
// in the same window.
TEST_F(MainSearch, ASearchThatFindsNothingShowsEveryCompanyAndStaysOpen)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    search(w, [&](qv::frmMainSearch& s) {
        choose(s, 0, "Contact Last Name", "Nobody");
        s.optmailing[0]->setChecked(true);
        s.cmdAction[0]->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "No records found");
        EXPECT_EQ(boxes.last().title, "Search Results");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
        EXPECT_TRUE(s.isVisible());
        // The window is still open, so the search tool still counts as pressed although no filter
        // was set.
        EXPECT_TRUE(w.SearchPressed());
        EXPECT_EQ(listed(w).size(), 4);
        EXPECT_EQ(s.txtSearch[0]->text(), "Nobody");
        EXPECT_TRUE(s.optmailing[0]->isChecked());
        // Nothing chosen and no filter in force: nothing is found either.
        s.cmdAction[2]->click();
        // This option adds no condition of its own, so with the rows cleared the search has
        // nothing to filter by and ends in the same message as a failed one.
        s.optmailing[2]->setChecked(true);
        s.cmdAction[0]->click();
        EXPECT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().prompt, "No records found");
        // Closes the window without searching; the list must then still be whole.
        s.cmdAction[1]->click();
    });
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(caption(w, "miCompanyDetails", "miAllCompaniesCompany"), "All Records");
}

TEST_F(MainSearch, AnUnreadableDateIsReportedAndNothingIsFiltered)
{
    frmCompanies& w = open(1);
    MsgBoxScript boxes;
    search(w, [&](qv::frmMainSearch& s) {
        // The text can't be read as a date, so an error is raised while the condition is being
        // built and the text does not reach the statement.
        choose(s, 0, "First Contacted", "' OR 1=1 --");
        s.cmdAction[0]->click();
        // Two boxes in a fixed order: the error itself, then the ordinary message for a search
        // with no result. Both must come from a single click.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].title, "ProcessFilter");
        EXPECT_TRUE(boxes.shown()[0].prompt.contains("Syntax error in date in query expression"));
        EXPECT_EQ(boxes.shown()[1].prompt, "No records found");
        EXPECT_TRUE(s.isVisible());
        s.cmdAction[1]->click();
    });
    EXPECT_EQ(listed(w).size(), 4);
}

TEST_F(MainSearch, ARefusedStatementPutsTheListBackOnce)
{
    frmCompanies& w = open(1);
    // A user field offered whose column the back end does not have.
    w.lblUserdefined[5]->setText("Ghost Field");
    // The label has to be set and visible before the search opens, because the window offers the
    // user fields shown on the company form. The seeded table has no column for this one, so the
    // back end refuses the statement.
    w.lblUserdefined[5]->setVisible(true);
    MsgBoxScript boxes;
    search(w, [&](qv::frmMainSearch& s) {
        choose(s, 0, "Ghost Field", "Sam");
        s.cmdAction[0]->click();
        // Guards the call to last() below, which needs at least one box. The number of boxes is
        // left open here; what matters is that the last one reports no result.
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().prompt, "No records found");
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(listed(w).size(), 4);

        // The list's own statement is refused too: its box, and the click ends.
        w.datPrimaryRS->setRecordSource("SELECT * FROM Company WHERE Ghost_Field = 'x' ORDER BY CompanyId");
        // The count is taken just before the click, so the check is about new boxes and not those
        // of the first search.
        const int before = boxes.count();
        s.cmdAction[0]->click();
        ASSERT_GT(boxes.count(), before);
        EXPECT_EQ(boxes.last().title, "cmdAction");
        EXPECT_TRUE(boxes.last().prompt.contains("Method 'Refresh' of object 'IAdodc' failed"));
        EXPECT_TRUE(s.isVisible());
        // The list gets its proper statement back and is read again before the window closes, so
        // the main window is not left on a statement that fails.
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource());
        w.datPrimaryRS->Refresh();
        s.cmdAction[1]->click();
    });
}

// Another desktop's long save holds the data file: the list says "Data File Busy" once, keeps
// its rows and its statement, and the search stays open with what was typed.
TEST_F(MainSearch, ABusyDataFileIsToldOnceAndTheSearchKeepsWhatWasTyped)
{
    frmCompanies& w = open(1);
    // Kept from before the search, to prove below that the busy file did not leave a changed
    // statement behind in the list.
    const QString source = w.datPrimaryRS->RecordSource();
    MsgBoxScript boxes;
    search(w, [&](qv::frmMainSearch& s) {
        choose(s, 0, "Town/City", "Leeds");
        {
            // The save holds the file for just this block. It must be over before the checks below
            // and before the second click, which is expected to succeed.
            LongSave save(qv::gstrDataSource);
            s.cmdAction[0]->click();
        }
        // Exactly one box: a busy file must not also be reported as a search without results.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.txtSearch[0]->text(), "Leeds");
        EXPECT_EQ(w.datPrimaryRS->RecordSource(), source);
        EXPECT_EQ(listed(w).size(), 4);
        // Once the save is done, the same search finds.
        s.cmdAction[0]->click();
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_TRUE(w.SearchActive());
    EXPECT_LT(listed(w).size(), 4);
}

// The three outcomes are one company, several and none. The seed gives contacts to Acme, Beta and
// O'Brien but not to Gamma, which makes the first case. Each block has its own box script, so each
// count starts from zero.
TEST_F(MainSearch, CompaniesWithoutContactsInItsThreeOutcomes)
{
    frmCompanies& w = open(1);
    {
        MsgBoxScript boxes;
        search(w, [&](qv::frmMainSearch& s) {
            s.cmdNoContactsCompanies->click();
            EXPECT_FALSE(s.isVisible());
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is only one record without a contact");
        EXPECT_EQ(boxes.last().title, "Search Complete");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
        EXPECT_EQ(listed(w), QStringList{"Gamma"});
        EXPECT_TRUE(w.SearchActive());
        EXPECT_EQ(caption(w, "miCompanyDetails", "miAllCompaniesCompany"), "Filtered Records");
        // Takes the filter off again; otherwise the next press of the tool would do that instead
        // of opening the search window.
        pressSearch(w);
    }
    // Delta is written straight to the table and gets no contact, so the list has to be refreshed
    // before the window knows of it.
    addCompany("Delta", "DE400");
    w.RefreshCompanyList();
    {
        MsgBoxScript boxes;
        search(w, [&](qv::frmMainSearch& s) { s.cmdNoContactsCompanies->click(); });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There are several records with no contacts");
        // The companies come in key order: Gamma was seeded, Delta was added after it.
        EXPECT_EQ(listed(w), QStringList({"Gamma", "Delta"}));
        pressSearch(w);
    }
    // With both gone, the three companies left each have a contact, which gives the third outcome.
    exec("DELETE FROM Company WHERE Company IN ('Gamma', 'Delta')");
    w.RefreshCompanyList();
    {
        MsgBoxScript boxes;
        search(w, [&](qv::frmMainSearch& s) {
            s.cmdNoContactsCompanies->click();
            // Nothing was found, so the window stays open and has to be closed by hand.
            EXPECT_TRUE(s.isVisible());
            s.cmdAction[1]->click();
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "All records have at least one contact each");
        EXPECT_EQ(boxes.last().title, "Search Complete");
        EXPECT_EQ(listed(w).size(), 3);
    }
}

} // namespace

namespace {

// Each criterion row's field list and text box are announced by the labels above them,
// whatever field is chosen.
TEST_F(MainSearch, AssistiveToolsNameEachCriterionRowByItsLabels)
{
    frmCompanies& w = open(1);
    search(w, [&](qv::frmMainSearch& s) {
        // The fields are picked by position, as any choice will do, and the texts hold letters
        // outside Latin-1. Row 0 comes first because its choice brings up row 1.
        choose(s, 0, s.cboFields[0]->itemText(1), "Ångström");
        choose(s, 1, s.cboFields[1]->itemText(2), "Łódź");
        // Lets pending events run, so the names are read after the window has settled.
        QApplication::processEvents();
        // An empty list means that no control's name disagrees with its label; the lines below
        // then check three names word for word.
        EXPECT_EQ(misnamedControls(s), QStringList());
        const QMap<QString, QString> names = accessibleNames(s);
        EXPECT_EQ(names.value("cboFields(0)"), "Look for records where the field below");
        EXPECT_EQ(names.value("txtSearch(0)"), "contains the text");
        EXPECT_EQ(names.value("cboFields(1)"), "and also the field below");
        s.cmdAction[1]->click();
    });
}

} // namespace
