// The record page's field checks, the website, the lookup combos, the two layouts, the
// contacts' extra rows, the address block and the refresh timer.
#include "recordenv.h"

#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qvtest;

namespace {

using FieldChecks = RecordTest;

TEST_F(FieldChecks, TheWebsiteIsGivenWithoutSchemeSlashesOrPort)
{
    // Starts with a space because it follows another sentence. The answer for "://" has its own
    // wording and does not use it.
    const QString like = " The website should read something like www.example.com";
    const struct {
        const char* typed;
        QString answer;
    } cases[] = {
        {"https://www.acme.com", "Do not include http." + like},
        {"HTTP://www.acme.com", "Do not include http." + like},
        {"ftp://ftp.acme.com", "Do not include :// as the website should read something like www.example.com"},
        {"//www.acme.com", "Do not include the // symbol." + like},
        {"www.acme.com:8080", "Do not include the : symbol." + like},
        {"www.acme.com", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::WebsiteProblem(c.typed), c.answer) << c.typed;

    addCompany("Acme", "A1");
    frmCompanies& w = load();
    type(w.txtFields[0], "https://www.acme.com");
    MsgBoxScript boxes;
    bool cancel = false;
    // The check reports a refusal by setting cancel through the reference. The typed text stays in
    // the box to be corrected, unlike a wrong date, which is emptied.
    qv::txtFields_Validate(0, cancel);
    EXPECT_TRUE(cancel);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Quorvia");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly);
    EXPECT_EQ(text(w.txtFields[0]), "https://www.acme.com");
    w.UndoChanges();
}

TEST_F(FieldChecks, TheTwoDateBoxesTakeOnlyDatesAndEmptyAWrongOne)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    // Boxes 13 and 10 take dates, and box 6 is there to show that other boxes are not checked: it
    // accepts the same "31/02/2024" that box 13 refuses. 2024 is a leap year, so 29 February
    // passes and 30 February does not. An empty date is allowed.
    const struct {
        int box;
        const char* typed;
        bool refused;
    } cases[] = {
        {13, "31/02/2024", true}, {13, "soon", true}, {13, "", false}, {13, "2024-07-01", false},
        {10, "2024-02-30", true}, {10, "2024-02-29", false}, {6, "31/02/2024", false},
    };
    for (const auto& c : cases) {
        type(w.txtFields[c.box], c.typed);
        // A new script for each case starts the box count at 0 again.
        MsgBoxScript boxes;
        bool cancel = false;
        qv::txtFields_Validate(c.box, cancel);
        EXPECT_EQ(cancel, c.refused) << c.typed;
        EXPECT_EQ(boxes.count(), c.refused ? 1 : 0) << c.typed;
        if (c.refused) {
            EXPECT_EQ(boxes.last().title, "Error in Date Field");
            EXPECT_EQ(text(w.txtFields[c.box]), "");
        } else {
            EXPECT_EQ(text(w.txtFields[c.box]), c.typed);
        }
    }
    w.UndoChanges();
}

TEST_F(FieldChecks, LeavingAWrongWebsiteKeepsTheFocusInItsBox)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.show();
    // Widgets get the keyboard focus only in an active window, so the window must be active before
    // any key is sent.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.txtFields[0]->setFocus();
    QTest::keyClicks(w.txtFields[0], "//acme");
    MsgBoxScript boxes;
    // Moving the focus away sets off the check. The focus may return only once events have been
    // handled, hence the wait that follows.
    w.txtFields[6]->setFocus();
    (void)QTest::qWaitFor([&] { return boxes.count() > 0 && QApplication::focusWidget() == w.txtFields[0]; }, qvtest::FuseMs);
    // The result of the wait is dropped because these checks say more precisely what is missing.
    // Exactly one box may appear: giving the focus back must not run the check a second time.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Do not include the // symbol. The website should read something like www.example.com");
    EXPECT_EQ(QApplication::focusWidget(), w.txtFields[0]);
    w.UndoChanges();
}

TEST_F(FieldChecks, TheWebsiteOpensInTheBrowserAndAnEmptyOneIsSaid)
{
    addCompany("Acme", "A1", {{"Website", "www.acme.com"}});
    addCompany("Bare", "B1");
    load();
    {
        LaunchScript launches;
        qv::txtFields_DblClick(0);
        qv::picGo_Click();
        ASSERT_EQ(launches.count(), 2);
        EXPECT_EQ(launches.last().target, "http://www.acme.com");
    }
    // Moves on to the next company, Bare, which has no website.
    qv::cmdNavigate_Click(2);
    LaunchScript launches;
    MsgBoxScript boxes;
    qv::picGo_Click();
    qv::txtFields_DblClick(0);
    EXPECT_EQ(launches.count(), 0);
    // Two calls but one message: only one of the two ways tells the user that the address is
    // empty, while the other does nothing.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "There is no web site to browse to");
    EXPECT_EQ(boxes.last().title, "No Address");
}

TEST_F(FieldChecks, TheCombosTakeOnlyTheirListsEntries)
{
    exec("INSERT INTO CategoryType (CatId) VALUES ('Trade'), ('Retail')");
    exec("INSERT INTO ProspectType (ProspectId) VALUES ('Hot'), ('Cold')");
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    EXPECT_EQ(w.cboCategory->count(), 2);
    // Cold was stored after Hot, so its place at the top shows that the list is sorted.
    EXPECT_EQ(w.cboStatus->itemText(0), "Cold");
    const struct {
        QComboBox* combo;
        // The two checks have the same signature, so a function pointer lets one loop serve both
        // combos.
        void (*validate)(bool&);
        const char* typed;
        bool refused;
    } cases[] = {
        {w.cboCategory, &qv::cboCategory_Validate, "Wholesale", true},
        {w.cboCategory, &qv::cboCategory_Validate, "retail", false},
        {w.cboCategory, &qv::cboCategory_Validate, "", false},
        {w.cboStatus, &qv::cboStatus_Validate, "Warm", true},
        {w.cboStatus, &qv::cboStatus_Validate, "Hot", false},
    };
    for (const auto& c : cases) {
        // On an editable combo this sets the text without needing a matching entry, as typing
        // would. "retail" is accepted for the entry "Retail", so case is ignored, and an empty
        // text is allowed.
        c.combo->setCurrentText(c.typed);
        MsgBoxScript boxes;
        bool cancel = false;
        c.validate(cancel);
        EXPECT_EQ(cancel, c.refused) << c.typed;
        ASSERT_EQ(boxes.count(), c.refused ? 1 : 0) << c.typed;
        if (c.refused) {
            EXPECT_EQ(boxes.last().title, c.combo == w.cboCategory ? "Invalid Category" : "Invalid Status");
        }
    }
    MsgBoxScript boxes;
    bool cancel = false;
    w.cboCategory->setCurrentText("Wholesale");
    qv::cboCategory_Validate(cancel);
    EXPECT_EQ(boxes.last().prompt,
              "An error has occurred. You might not have selected a list item, or you might\rhave typed an entry. You "
              "can only select an entry from the drop-down list.\r\rDouble-click on the Category field to create a new "
              "entry if the existing\rentries do not apply.");
    w.UndoChanges();
}

TEST_F(FieldChecks, ADoubleClickOnAComboSavesAndOpensItsEditorExceptOnTheOfflineCopy)
{
    exec("INSERT INTO CategoryType (CatId) VALUES ('Trade')");
    const long id = addCompany("Acme", "A1");
    frmCompanies& w = load();
    type(w.txtFields[6], "York");
    {
        ModalScript dialogs;
        // Runs while the editor is open. The new category goes straight into the table, so the
        // combo can reach two entries only by reading its list again afterwards.
        dialogs.expect("frmCategory", [this](QDialog& d) {
            exec("INSERT INTO CategoryType (CatId) VALUES ('Retail')");
            d.findChild<QPushButton*>("cmdClose")->click();
        });
        qv::cboCategory_DblClick();
        EXPECT_EQ(dialogs.shown(), QStringList{"frmCategory"});
    }
    // Town was typed but not saved by the test. Finding it stored shows that the double click
    // saved the record.
    EXPECT_EQ(stored(id, "Town").toString(), "York");
    EXPECT_EQ(w.cboCategory->count(), 2);
    // The timer is left running when the editor closes and must stop by itself.
    EXPECT_TRUE(w.tmrRefresh->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.tmrRefresh->isActive(); }, qvtest::FuseMs));

    qv::gstrDataExt = ".ofl";
    ModalScript dialogs;
    MsgBoxScript boxes;
    qv::cboStatus_DblClick();
    // On the offline copy the editor must not open at all, and the message takes its place.
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Disconnected From Network - Not Allowed");
    EXPECT_EQ(boxes.last().prompt, "You cannot modify this when disconnected from the network");
}

TEST_F(FieldChecks, TheIndividualLayoutFollowsTheBoxAndTheCompanyShown)
{
    addCompany("Acme", "A1", {{"IndiNoComp", 0}});
    addCompany("Ann Ash", "B1", {{"IndiNoComp", -1}});
    frmCompanies& w = load();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // child as long as the window is not on screen.
    EXPECT_FALSE(w.txtFields[2]->isHidden());
    EXPECT_EQ(w.lblLabels[1]->text(), "Company");
    qv::cmdNavigate_Click(2);
    EXPECT_TRUE(w.txtFields[2]->isHidden());
    EXPECT_TRUE(w.lblLabels[2]->isHidden());
    EXPECT_EQ(w.lblLabels[1]->text(), "Mailing name");
    EXPECT_EQ(w.txtFields[1]->toolTip(), "Enter the name that you will use on any address label");
    // Clearing the box must switch the layout at once, before anything is saved.
    w.chkIndiComp->setChecked(false);
    EXPECT_FALSE(w.txtFields[2]->isHidden());
    EXPECT_EQ(w.txtFields[1]->toolTip(), "Enter the company name. This field is optional");
    w.UndoChanges();
}

TEST_F(FieldChecks, TheContactsExtrasBoxIsStoredTheOtherWayRound)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    // The setting is "1" when the box is clear and "0" when it is ticked, so any code that reads
    // it has to turn the value round.
    w.chkShowContactExtras->setChecked(false);
    EXPECT_EQ(user("ShowContactExtras"), "1");
    w.chkShowContactExtras->setChecked(true);
    EXPECT_EQ(user("ShowContactExtras"), "0");
}

TEST_F(FieldChecks, TheAddressBlockFollowsTheLayoutAndTheTickedContacts)
{
    const long company = addCompany("Acme Ltd", "A1",
                                    {{"Department", "Sales"}, {"Address1", "1 High St"}, {"Town", "Leeds"}, {"PostalCode", "LS1"}});
    addContact(company, "Ann", "Ash", true);
    addContact(company, "Bob", "Brown", false);
    const long thin = addCompany("Thin", "T1", {{"Town", "York"}, {"PostalCode", "YO1"}});
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    // Each line ends in a line break, the last one included. Address lines without a value leave
    // no blank line.
    const QString address = "1 High St\r\nLeeds\r\nLS1\r\n";
    // A name is used when the selected contact is ticked, or when nothing is selected and one is
    // ticked. Selecting Bob while only Ann is ticked gives no name. The company layout puts the
    // name above company and department. The individual layout shows the name in place of the
    // company, or the company name if nobody is ticked. Grey leaves out the company but keeps the
    // department.
    const struct {
        const char* what;
        int layout;            // 0 company, 1 individual, 2 grey
        QList<int> ticked;     // contacts rows ticked (Ann 0, Bob 1)
        int selected;
        QString block;
    } cases[] = {
        {"company, Ann ticked, nothing selected", 0, {0}, -1, "Ann Ash\r\nAcme Ltd\r\nSales\r\n" + address},
        {"company, Bob selected but not ticked", 0, {0}, 1, "Acme Ltd\r\nSales\r\n" + address},
        {"company, Ann ticked and selected", 0, {0}, 0, "Ann Ash\r\nAcme Ltd\r\nSales\r\n" + address},
        {"individual, Ann ticked and selected", 1, {0}, 0, "Ann Ash\r\n" + address},
        {"individual, nobody ticked", 1, {}, 0, "Acme Ltd\r\n" + address},
        {"individual, two ticked, Bob selected", 1, {0, 1}, 1, "Bob Brown\r\n" + address},
        {"grey, Ann ticked and selected", 2, {0}, 0, "Ann Ash\r\nSales\r\n" + address},
    };
    for (const auto& c : cases) {
        // Grey is the third state of the check box, neither ticked nor clear.
        w.chkIndiComp->setCheckState(c.layout == 0 ? Qt::Unchecked : c.layout == 1 ? Qt::Checked : Qt::PartiallyChecked);
        // Both rows are set each time, so no tick is left over from the case before. Ash sorts
        // before Brown, which makes Ann row 0.
        for (int row = 0; row < 2; ++row)
            w.ctContacts->setCheckState(row, 1, c.ticked.contains(row) ? 1 : 0);
        w.ctContacts->setSelectedRow(c.selected);
        EXPECT_EQ(qv::AddressBlock(), c.block) << c.what;
    }
    w.UndoChanges();

    goTo(w, thin);
    // Fills the contacts list for Thin, which has none, so no contact of Acme can put a name into
    // the copied address.
    qv::SelectContactsData();
    w.CopyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Thin\r\nYork\r\nYO1\r\n");
}

TEST_F(FieldChecks, TheRefreshTimerReadsTheListsAgainOnceAfterAnEditorCloses)
{
    exec("INSERT INTO ProspectType (ProspectId) VALUES ('Hot')");
    const long id = addCompany("Acme", "A1");
    addCompany("Beta", "B1");
    frmCompanies& w = load();
    goTo(w, id);
    // Both changes are made behind the form's back after it has loaded, so it can show them only
    // if the timer makes it read the lists and the record again.
    exec("INSERT INTO ProspectType (ProspectId) VALUES ('Cold')");
    exec("UPDATE Company SET Town = 'Hull' WHERE CompanyId = ?", {qlonglong(id)});
    // Started directly, without going through an editor. The wait ends when the timer has stopped
    // itself, so it must not repeat.
    w.tmrRefresh->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.tmrRefresh->isActive(); }, qvtest::FuseMs));
    EXPECT_EQ(w.cboStatus->count(), 2);
    EXPECT_EQ(text(w.txtFields[6]), "Hull");
    // Reading again must keep the company shown and not jump to another record.
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(id));
}

} // namespace
