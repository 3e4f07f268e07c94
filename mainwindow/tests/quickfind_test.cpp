// The summary page's quick-find: letters, modes, the result list and its keys.
#include "mainwindowenv.h"

#include "mainwindow/quickfind.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/worldnames.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qvtest;

namespace {

// The rows are chosen for the lists they produce. Two companies share the name and town Acme,
// "apple" tests that case is ignored in sorting, "1st Choice" belongs to the number list, and
// Beta, with IndiNoComp set, is left out of the record list while its contact still appears.
class QuickFind : public MainWindowEnv {
protected:
    // Keys filled in by SetUp. acme is the second Acme, reference A2, which has the contacts; the
    // first one has none.
    long acme = 0, beta = 0;

    // Runs one statement on a connection that lasts for the call; the values in params fill the ?
    // marks in order.
    void exec(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute(sql, params);
    }
    void company(const QString& name, const QString& ref, const QString& town, int indiNoComp = 0)
    {
        // An indiNoComp of 0 is stored as NULL, since an empty QVariant binds as NULL; only
        // another value, such as Beta's -1, is written as a number.
        exec("INSERT INTO Company (Company, Reference, Town, IndiNoComp) VALUES (?, ?, ?, ?)",
             {name, ref, town, indiNoComp ? QVariant(indiNoComp) : QVariant()});
    }
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        company("Acme", "A1", "Leeds");
        // addCompany is used here because it returns the key. It takes no town, so the town is
        // added by the update, and the key is cast because QVariant has no constructor for long.
        acme = addCompany("Acme", "A2");
        exec("UPDATE Company SET Town = 'Leeds' WHERE CompanyId = ?", {qlonglong(acme)});
        company("apple", "P1", "Bath");
        company("1st Choice", "C1", "Hull");
        company("Beta", "B1", "York", -1);
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        // company() returns no key, so Beta's is looked up by its reference, which no other row
        // here has.
        beta = cn.openRecordset("SELECT CompanyId FROM Company WHERE Reference = 'B1'", adodb::LockType::ReadOnly)
                   .fields("CompanyId")
                   .value()
                   .toLongLong();
        // Each name needs exactly one space: the part before it becomes the first name and the
        // part after it the last name. Contacts are filed by last name, so Tom Atkins belongs to A
        // and Nine 9Lives to the numbers.
        for (const char* name : {"Ann Smith", "Sam Smith", "Tom Atkins", "Nine 9Lives"}) {
            const QStringList parts = QString(name).split(' ');
            addContact(acme, parts[0], parts[1]);
        }
        addContact(beta, "Solo", "Sole");
        // Lou Loose gets no CompanyId, so the column is NULL: the one contact without a company.
        exec("INSERT INTO CompanyContacts (FirstName, LastName) VALUES ('Lou', 'Loose')");
    }

    // The window shown on the summary page, the focus on the box the letters follow.
    static void focusBeforeTheLetters(frmCompanies& w)
    {
        w.show();
        w.activateWindow();
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.tabPages->setCurrentPage(0);
        w.chkShowStart->setFocus();
        ASSERT_TRUE(w.chkShowStart->hasFocus());
    }
    static QStringList rows(const vb::GridList& list)
    {
        // One string for each row, columns 1 and 2 joined by ";". A contact without a company
        // keeps the separator, as in "Lou Loose;".
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r)
            out << list.CellText(r, 1) + ";" + list.CellText(r, 2);
        return out;
    }
    static void mode(frmCompanies& w, int index)
    {
        // click() and not setChecked(), so that the button reports a click as it does for a user.
        // Index 0 lists records and 1 lists contacts.
        w.optCompanies[index]->click();
    }
    // mode is the index for mode(). index is the place in lblAlpha: 0 to 25 for A to Z, 26 for
    // names that are blank or start with a number, 27 for all, so S is 18.
    struct ListCase {
        int mode;
        int index;
        QStringList rows;
    };
    // Each case's letter in its mode: the rows listed and the list's title.
    static void expectLists(frmCompanies& w, const std::vector<ListCase>& cases)
    {
        for (const ListCase& c : cases) {
            SCOPED_TRACE(QString("mode %1 index %2").arg(c.mode).arg(c.index).toStdString());
            mode(w, c.mode);
            // CreateAlphabetList takes its index by reference and can change it, so it gets a
            // copy; the title is checked against the case's own index.
            int index = c.index;
            qv::CreateAlphabetList(index);
            EXPECT_EQ(rows(*w.ctQuickList), c.rows);
            EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - " + w.lblAlpha[c.index]->text() + " selected");
        }
    }
};

TEST_F(QuickFind, TheModeAndLetterChooseTheRowsAndTheTitle)
{
    frmCompanies& w = load();
    // Letter B is empty in mode 0 although Beta exists, yet Beta is named beside Solo Sole in mode
    // 1. The full contact list runs by last name: 9Lives, Atkins, Loose, Smith, Sole, with Ann
    // before Sam.
    expectLists(w, {
        {0, 0, {"Acme;Leeds", "Acme;Leeds", "apple;Bath"}},
        {0, 26, {"1st Choice;Hull"}},
        {0, 27, {"1st Choice;Hull", "Acme;Leeds", "Acme;Leeds", "apple;Bath"}},
        {0, 1, {}},
        {1, 18, {"Ann Smith;Acme", "Sam Smith;Acme", "Solo Sole;Beta"}},
        {1, 26, {"Nine 9Lives;Acme"}},
        {1, 27, {"Nine 9Lives;Acme", "Tom Atkins;Acme", "Lou Loose;", "Ann Smith;Acme", "Sam Smith;Acme", "Solo Sole;Beta"}},
    });
    // The data text is the company's key; a contact without a company has none.
    int all = 27;
    // The mode is still 1 from the last case, so row 0 is Nine 9Lives, a contact of acme, and row
    // 2 is Lou Loose.
    qv::CreateAlphabetList(all);
    EXPECT_EQ(w.ctQuickList->RowData(0), QString::number(acme));
    EXPECT_EQ(w.ctQuickList->RowData(2), "");
    // -1 stands for no letter. The call writes the index it used back into the variable: 27, which
    // is also the list shown just before.
    int last = -1;
    qv::CreateAlphabetList(last);
    EXPECT_EQ(last, 27);
}

TEST_F(QuickFind, NamesWithAccentsFileUnderTheirBaseLetter)
{
    int ref = 0;
    for (const WorldName& n : worldNames()) {
        company(n.company, QString("W%1").arg(++ref), n.town);
        // The contact is tied to the company inserted just above by taking the highest key, so no
        // other company may be added between the two statements.
        exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) SELECT MAX(CompanyId), ?, ? FROM Company",
             {n.firstName, n.lastName});
    }
    frmCompanies& w = load();
    // Å files as A, Ł as L, Ó and Ø as O, Ż as Z. Sorting follows the base letters too: Ångström
    // stands between Adler and apple, and Żółkiewski before Zürcher.
    expectLists(w, {
        {0, 0, {"Acme;Leeds", "Acme;Leeds", "Adler GmbH;Aachen", "Ångström Instruments AB;Uppsala", "apple;Bath"}},
        {0, 11, {"L'Œuvre Française SARL;Besançon", "Łódź Branch;Łódź"}},
        {0, 25, {"Zürcher Kantonalbank;Zürich"}},
        {1, 0, {"Anna Adler;Adler GmbH", "Åsa Ångström;Ångström Instruments AB", "Tom Atkins;Acme"}},
        {1, 14, {"Pádraig Ó Súilleabháin;Mr Pádraig Ó Súilleabháin", "Søren Østergaard;Café Ångström & Søn's Ltd"}},
        {1, 25, {"Łukasz Żółkiewski;Łódź Branch", "Zoë Zürcher;Zürcher Kantonalbank"}},
    });
    // "All": the names in the order a person files them, among the others.
    mode(w, 0);
    int all = 27;
    qv::CreateAlphabetList(all);
    // The expected order is that of worldNames() itself, so that table has to be kept in filing
    // order. Names from SetUp are dropped from the list before the two are compared.
    QStringList expected, world;
    for (const WorldName& n : worldNames())
        expected << n.company;
    for (const QString& row : rows(*w.ctQuickList))
        if (expected.contains(row.section(';', 0, 0)))
            world << row.section(';', 0, 0);
    EXPECT_EQ(world, expected);
}

TEST_F(QuickFind, TheLettersClickTheirListAndTheModesKeepTheLetterWithTheirHeadingsAndTips)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(0);
    // Before anything is clicked the page shows letter A in contact mode, which is why these tips
    // speak of contacts.
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - A selected");
    EXPECT_EQ(w.lblAlpha[0]->toolTip(), "Find all contacts with a name starting with A");
    EXPECT_EQ(w.lblAlpha[26]->toolTip(), "Find all contacts with a name that is blank or starting with a number");
    EXPECT_EQ(w.lblAlpha[27]->toolTip(), "Find all contacts");

    QTest::mouseClick(w.lblAlpha[12], Qt::LeftButton);
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - M selected");
    EXPECT_TRUE(w.lblAlpha[12]->font().bold());
    EXPECT_FALSE(w.lblAlpha[0]->font().bold());
    // Three rows under S: Ann Smith, Sam Smith and Solo Sole. No letter is clicked after this, so
    // the S in the later titles is kept through both mode changes.
    QTest::mouseClick(w.lblAlpha[18], Qt::LeftButton);
    EXPECT_EQ(rows(*w.ctQuickList).size(), 3);

    mode(w, 0);
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - S selected");
    EXPECT_EQ(w.ctQuickList->ColumnHeading(1), "Record Name (Double-click to view record)");
    EXPECT_EQ(w.ctQuickList->ColumnHeading(2), "Town/City");
    EXPECT_EQ(w.lblAlpha[18]->toolTip(), "Find all records with a name starting with S");
    EXPECT_TRUE(w.lblAlpha[18]->font().bold());
    mode(w, 1);
    EXPECT_EQ(w.ctQuickList->ColumnHeading(1), "Contact Name (Double-click to view record)");
    EXPECT_EQ(w.ctQuickList->ColumnHeading(2), "Record Name (if any)");
    EXPECT_EQ(rows(*w.ctQuickList), (QStringList{"Ann Smith;Acme", "Sam Smith;Acme", "Solo Sole;Beta"}));
}

// To assistive tools each letter is a button named by its letter, and pressing it chooses it.
TEST_F(QuickFind, TheLettersAreButtonsToAssistiveTools)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(0);
    // The names are looked up by objectName, so each letter needs an object name of its own.
    const QMap<QString, QString> names = accessibleNames(w);
    for (int i = 0; i < w.lblAlpha.size(); ++i) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.lblAlpha[i]);
        EXPECT_EQ(a->role(), QAccessible::Button) << i;
        EXPECT_EQ(names.value(w.lblAlpha[i]->objectName()), w.lblAlpha[i]->text());
    }
    QAccessibleInterface* m = QAccessible::queryAccessibleInterface(w.lblAlpha[12]);
    ASSERT_NE(m->actionInterface(), nullptr);
    // The press goes through the accessibility interface, the way an assistive tool does it, with
    // no mouse or key event.
    m->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - M selected");
}

// A keyboard user reaches the letters with Tab, from the box before them on, and chooses one
// with Space or Enter.
TEST_F(QuickFind, TheLettersAreReachedWithTabAndChosenWithSpaceOrEnter)
{
    frmCompanies& w = load();
    ASSERT_NO_FATAL_FAILURE(focusBeforeTheLetters(w));
    QTest::keyClick(w.chkShowStart, Qt::Key_Tab);
    EXPECT_TRUE(w.lblAlpha[0]->hasFocus());
    // Twelve Tabs lead from letter 0 to letter 12. Each key goes to the widget that has the focus
    // at that moment, and the loop ends if none has it, so keyClick never gets a null widget.
    for (int i = 0; i < 12 && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(w.lblAlpha[12]->hasFocus());
    QTest::keyClick(w.lblAlpha[12], Qt::Key_Space);
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - M selected");
    EXPECT_TRUE(w.lblAlpha[12]->font().bold());
    // 27 - 12 = 15 Tabs to the last letter.
    for (int i = 0; i < 15 && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(w.lblAlpha[27]->hasFocus());
    QTest::keyClick(w.lblAlpha[27], Qt::Key_Return);
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - All selected");
    // Six contacts in all: four of Acme, one of Beta and Lou Loose.
    EXPECT_EQ(w.ctQuickList->RowCount(), 6);
    // The focus is seen: a line round the letter that has it, none round the others.
    EXPECT_NE(w.lblAlpha[27]->frameStyle(), int(QFrame::NoFrame));
    EXPECT_EQ(w.lblAlpha[12]->frameStyle(), int(QFrame::NoFrame));
}

// The letter that has the focus shows a line along all four of its edges, at 96 dots an inch
// as at 144 (QV_TEST_SCREEN_DPI); a letter without the focus shows none.
TEST_F(QuickFind, TheFocusedLetterShowsAWholeFrameAtAnyResolution)
{
    frmCompanies& w = load();
    ASSERT_NO_FATAL_FAILURE(focusBeforeTheLetters(w));
    QTest::keyClick(w.chkShowStart, Qt::Key_Tab);
    // A second Tab moves on to letter 1, so letter 0 has had the focus and must have lost its line
    // again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(w.lblAlpha[1]->hasFocus());
    // The middle of each edge, drawn in the letter's own colour when framed.
    const auto edges = [](QLabel* l) {
        // The image is in device pixels, so the edges are taken from its own size and not the
        // label's. With a pixel ratio of 1.5 a label 20 wide gives an image 30 wide, whose right
        // edge is at 29.
        const QImage image = l->grab().toImage();
        const QColor line = l->palette().color(QPalette::WindowText);
        const int x = image.width() / 2, y = image.height() / 2;
        const struct {
            const char* side;
            QPoint at;
        } sides[] = {{"left", {0, y}}, {"top", {x, 0}}, {"right", {image.width() - 1, y}}, {"bottom", {x, image.height() - 1}}};
        QStringList drawn;
        // The colour has to match exactly, so an edge that is missing, cut off or blended with the
        // background is not counted.
        for (const auto& s : sides)
            if (image.pixelColor(s.at) == line)
                drawn << s.side;
        return drawn;
    };
    const QStringList all{"left", "top", "right", "bottom"};
    EXPECT_EQ(edges(w.lblAlpha[1]), all);
    EXPECT_EQ(edges(w.lblAlpha[0]), QStringList());
    // The line goes with the focus, and the letters do not move.
    const QRect textRect = w.lblAlpha[1]->contentsRect();
    // textRect was taken while the letter was framed. If the frame took up room only with the
    // focus, the contents would change size here and the letter would shift.
    QTest::keyClick(w.lblAlpha[1], Qt::Key_Tab);
    ASSERT_TRUE(w.lblAlpha[2]->hasFocus());
    EXPECT_EQ(edges(w.lblAlpha[2]), all);
    EXPECT_EQ(edges(w.lblAlpha[1]), QStringList());
    EXPECT_EQ(w.lblAlpha[1]->contentsRect(), textRect);
}

// A screen reader reads a name with "&" as it is written ("Ångström & Søn's Ltd"), in the
// main window's name and in the quick-find list's cells: no "&" is taken for an access key.
TEST_F(QuickFind, ANameWithAnAmpersandIsReadAsWritten)
{
    const QString name = QString::fromUtf8("Ångström & Søn's Ltd");
    const long id = addCompany(name, "AS1");
    frmCompanies& w = load();
    w.show();
    w.NavigateToRecord("1", QString::number(id));
    ASSERT_EQ(w.windowTitle(), "Quorvia - " + name);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&w)->text(QAccessible::Name), "Quorvia - " + name);

    w.tabPages->setCurrentPage(0);
    mode(w, 0);
    // Index 0 is the letter A, under which a name starting with Å is filed.
    qv::lblAlpha_Click(0);
    QApplication::processEvents();   // the list lays its rows out
    QStringList cells;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.ctQuickList);
    ASSERT_NE(list, nullptr);
    // Only cells that contain "Ångström" are kept, and a null child is passed over. Exactly one
    // cell must remain, with the "&" and the spaces round it unchanged.
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* cell = list->child(i); cell && cell->text(QAccessible::Name).contains(QString::fromUtf8("Ångström")))
            cells << cell->text(QAccessible::Name);
    EXPECT_EQ(cells, QStringList{name});
}

TEST_F(QuickFind, ADoubleClickOrAKeyGoesToTheCompanyAndAContactWithoutOneGoesNowhere)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(0);
    int all = 27;
    qv::CreateAlphabetList(all);
    // In the full contact list row 5 is Solo Sole, whose company is Beta. The jump works although
    // Beta itself is left out of the record list.
    w.ctQuickList->setSelectedRow(5);
    emit w.ctQuickList->DblClick();
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    EXPECT_EQ(currentCompany(w), "Beta");

    w.tabPages->setCurrentPage(0);
    w.ctQuickList->setSelectedRow(2);   // Lou Loose
    emit w.ctQuickList->DblClick();
    EXPECT_EQ(w.tabPages->currentPage(), 0);

    w.ctQuickList->setSelectedRow(0);
    w.ctQuickList->setFocus();
    QTest::keyClick(w.ctQuickList, Qt::Key_Return);
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    // Two companies are named Acme, so the key and not the name shows that the right one was
    // reached.
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(acme));
}

TEST_F(QuickFind, CtrlDeleteTidiesContactsWithoutACompanyAfterTheQuestion)
{
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(0);
    // Counts in the database through a new connection, so the result does not depend on what the
    // list shows. SetUp leaves one such contact.
    const auto loose = [this] {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        return cn.openRecordset("SELECT * FROM CompanyContacts WHERE CompanyId IS NULL", adodb::LockType::ReadOnly)
            .recordCount();
    };
    {
        // With no answers scripted, neither key may raise a message: Delete needs Ctrl, and Ctrl
        // with Shift does not count.
        MsgBoxScript boxes;
        QTest::keyClick(w.ctQuickList, Qt::Key_Delete);
        QTest::keyClick(w.ctQuickList, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(boxes.count(), 0);
    }
    {
        // The block ends this script before the next one is made. The answer No must leave Lou
        // Loose in place.
        MsgBoxScript boxes({vb::vbNo});
        QTest::keyClick(w.ctQuickList, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "This will delete all contacts that are not attached to any records. Are you sure?");
        EXPECT_EQ(boxes.last().buttons, vb::vbQuestion | vb::vbYesNo);
        EXPECT_EQ(loose(), 1);
    }
    MsgBoxScript boxes({vb::vbYes});
    QTest::keyClick(w.ctQuickList, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(loose(), 0);
    // The page opened on letter A, so the title shows that the tidy-up lists all contacts
    // afterwards: 6 - 1 = 5 rows.
    EXPECT_EQ(w.ctQuickList->title(), "QuickFind Results - All selected");
    EXPECT_EQ(w.ctQuickList->RowCount(), 5);
}

TEST_F(QuickFind, TheSummaryAppointmentListOpensTheDialogOfItsKind)
{
    frmCompanies& w = load();
    // Times are minutes from midnight: 540 to 600 is the 09:00 to 10:00 of the list row below, and
    // 0 to 1440 is the whole day.
    exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, AllDay) VALUES "
         "('K1', 'Anna', '2026-03-02', 0, 1440, 'Away', 1), ('K2', 'Anna', '2026-03-02', 540, 600, 'Visit', 0)");
    // The rows are added by hand, and their data text is the Diary KeyId that ties them to the
    // records above. K1 has AllDay 1 and should open frmAllDay, K2 has 0 and should open
    // frmSingleAppt.
    w.ctApptSum->setRowData(w.ctApptSum->AddRow("    All Day;Away"), "K1");
    w.ctApptSum->setRowData(w.ctApptSum->AddRow("09:00 to 10:00;Visit"), "K2");
    QStringList shown;
    ModalScript dialogs;
    // The handlers are set before the double-clicks, because a modal dialog holds up the emit
    // until it is closed. Each handler notes what it sees and then cancels, which lets the loop go
    // on.
    for (const char* name : {"frmAllDay", "frmSingleAppt"})
        dialogs.expect(name, [&](QDialog& d) {
            shown << d.windowTitle() + ": " + d.findChild<QPlainTextEdit*>("txtDetails")->toPlainText();
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
    for (int row : {0, 1}) {
        w.ctApptSum->setSelectedRow(row);
        emit w.ctApptSum->DblClick();
    }
    EXPECT_EQ(shown, (QStringList{"Edit All Day Appointment: Away", "View/Edit Appointment: Visit"}));
}

} // namespace
