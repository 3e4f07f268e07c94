// The navigation buttons and the re-reads of the company list.
#include "recordenv.h"

#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QGlyphRun>
#include <QApplication>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextLayout>

using namespace qvtest;

namespace {

// Moves through the company list with the navigation buttons and RefreshNetwork, then checks what
// the main window shows and what was stored. Button 0 goes to the first company, 2 to the next and
// 3 to the last. The list is sorted by CompanyId, so companies appear in the order a test adds
// them. Other users are played by exec(), which writes at once, and by longSave(), which holds a
// lock until its object goes. The key read here is the tag of a last-viewed menu entry, where 1 is
// the company left most recently.
QString historyKey(frmCompanies& w, int n)
{
    return w.tool("miLastViewed", QString("miLast%1").arg(n)).tagVariant().toString();
}

using Navigation = RecordTest;

TEST_F(Navigation, TheButtonsMoveWithoutWrappingRecordTheCompanyLeftAndRefillTheContacts)
{
    const long a = addCompany("Alpha", "A1");
    const long b = addCompany("Beta", "B1");
    const long c = addCompany("Gamma", "C1");
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    // Added after the window has loaded, so the row counted below shows that the click itself read
    // the contacts again.
    addContact(a, "Ann", "Ash");

    // Already on the first company, the button stays there but still records it in the history and
    // refills the contacts.
    qv::cmdNavigate_Click(1);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
    EXPECT_EQ(historyKey(w, 1), QString::number(a));
    ASSERT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_EQ(w.windowTitle(), "Quorvia - Alpha");

    qv::cmdNavigate_Click(2);
    qv::cmdNavigate_Click(2);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(c));
    EXPECT_EQ(w.ctContacts->RowCount(), 0);
    // A further Next on the last company stays on Gamma and records it too. With Alpha and Beta
    // left before it, the history reads Gamma, Beta, Alpha, newest first.
    qv::cmdNavigate_Click(2);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(c));
    EXPECT_EQ(historyKey(w, 1), QString::number(c));
    EXPECT_EQ(historyKey(w, 2), QString::number(b));
    EXPECT_EQ(historyKey(w, 3), QString::number(a));

    qv::cmdNavigate_Click(0);
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 3");
    qv::cmdNavigate_Click(3);
    EXPECT_EQ(w.txtCount->text(), "Record: 3 of 3");
}

TEST_F(Navigation, OnAnEmptyListTheButtonsDoNothingAndSayNothing)
{
    frmCompanies& w = load();
    for (int i = 0; i < 4; ++i)
        qv::cmdNavigate_Click(i);
    EXPECT_TRUE(historyKey(w, 1).isEmpty());
    EXPECT_EQ(w.txtCount->text(), "No Records");
}

TEST_F(Navigation, ACompanyWithoutANameOrReferenceIsListedByItsReferenceAndGetsItsKeyAsReference)
{
    // A null name is stored as NULL by addCompany. This company has the lower key and is shown
    // first, so the Next below leaves it and moves onto the one without a reference.
    const long nameless = addCompany(QString(), "R9");
    const long noReference = addCompany("Beta", QString());
    frmCompanies& w = load();
    qv::cmdNavigate_Click(2);
    EXPECT_EQ(w.tool("miLastViewed", "miLast1").caption(), "No record name - Reference R9");
    EXPECT_EQ(historyKey(w, 1), QString::number(nameless));

    // Moving onto the company without a reference gives it its key, saved at the next move.
    EXPECT_EQ(text(w.txtFields[11]), QString::number(noReference));
    EXPECT_TRUE(w.txtFields[11]->isEnabled());
    // Until this move the reference is only in the box; leaving the company writes it to the row.
    qv::cmdNavigate_Click(0);
    EXPECT_EQ(stored(noReference, "Reference").toString(), QString::number(noReference));
}

TEST_F(Navigation, AWrongValueStopsTheMoveAndAChangeByAnotherUserIsReadAgain)
{
    const long a = addCompany("Alpha", "A1", {{"Town", "Leeds"}});
    addCompany("Beta", "B1");
    frmCompanies& w = load();
    {
        // A word this box does not take, so the company cannot be saved and Next must not leave
        // it.
        type(w.txtFields[10], "someday");
        MsgBoxScript boxes;
        qv::cmdNavigate_Click(2);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Navigation Cancelled");
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
    }
    // The order makes the conflict: the town is edited here first, then the stored row changes
    // underneath, so the save started by Next meets a row that differs from the one read.
    type(w.txtFields[6], "Hull");
    exec("UPDATE Company SET Town = 'York' WHERE CompanyId = ?", {qlonglong(a)});
    MsgBoxScript boxes;
    qv::cmdNavigate_Click(2);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Editing Conflict");
    EXPECT_TRUE(boxes.last().prompt.startsWith("An error has occurred. Either you changed a field more than once before\r\n"));
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
    // The other user's town replaces the typed "Hull", and the window stays on Alpha so the edit
    // can be made again.
    EXPECT_EQ(text(w.txtFields[6]), "York");
}

TEST_F(Navigation, RefreshNetworkShowsOtherUsersChangesOnTheSameCompanyAndPage)
{
    addCompany("Alpha", "A1");
    const long b = addCompany("Beta", "B1", {{"Town", "Leeds"}});
    frmCompanies& w = load();
    goTo(w, b);
    w.tabPages->setCurrentPage(1);
    // Three changes the window has not seen yet: a town, a contact and a further company. Each has
    // its own check after the refresh, and Gamma turns the count into "2 of 3".
    exec("UPDATE Company SET Town = 'York' WHERE CompanyId = ?", {qlonglong(b)});
    addContact(b, "Bob", "Brown");
    addCompany("Gamma", "C1");

    w.RefreshNetwork();
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(b));
    EXPECT_EQ(text(w.txtFields[6]), "York");
    EXPECT_EQ(w.txtCount->text(), "Record: 2 of 3");
    EXPECT_EQ(w.ctContacts->RowCount(), 1);
    EXPECT_EQ(w.tabPages->currentPage(), 1);
}

TEST_F(Navigation, RefreshNetworkOnACompanyDeletedByAnotherUser)
{
    const long a = addCompany("Alpha", "A1", {{"Town", "Leeds"}});
    const long b = addCompany("Beta", "B1", {{"Town", "York"}});
    frmCompanies& w = load();
    goTo(w, b);
    exec("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(b)});
    {
        MsgBoxScript boxes;
        w.RefreshNetwork();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "This record has been deleted by another user");
        EXPECT_EQ(boxes.last().title, "Refresh Complete");
        // With Beta gone, the window falls back to the company that remains.
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
    }
    // A search left without a match shows every company instead.
    filter(w, "Town = 'Leeds'");
    // Removes the only match of the search. Gamma is added without a town, so it does not match
    // either, and it can only appear once the search has been given up.
    exec("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(a)});
    addCompany("Gamma", "C1");
    w.RefreshNetwork();
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(text(w.txtFields[1]), "Gamma");
}

TEST_F(Navigation, RefreshNetworkFillsOnlyTheListsOfPagesThatHaveOne)
{
    addCompany("Alpha", "A1");
    frmCompanies& w = load();
    for (int page : {5, 6}) {
        w.tabPages->setCurrentPage(page);
        // A row put in by hand as a marker. The company has no sales stored, so a refresh that
        // refilled this list would lose the row.
        w.ctSales->AddRow("01/01/2024;10.00;S1");
        w.RefreshNetwork();
        EXPECT_EQ(w.ctSales->RowCount(), 1) << page;
        EXPECT_EQ(w.tabPages->currentPage(), page);
        // Both pages are checked with the same list, so the marker must go before the next round
        // adds its own.
        w.ctSales->ClearRows();
    }
}

// Refresh while a colleague's long save holds the whole data file: the list cannot be read
// again, the user is told so once, and the list shown stays open for the next move.
TEST_F(Navigation, ARefreshDuringAColleaguesLongSaveKeepsTheListForTheNextMove)
{
    const long a = addCompany("Ångström & Søn's", "A1");
    const long b = addCompany("Łódź", "B1");
    frmCompanies& w = load();
    {
        // Holds the data file until the end of this block, so the Next further down runs with the
        // lock released.
        const auto colleague = longSave();
        MsgBoxScript boxes;
        // Triggered through the menu entry, the way a user starts it.
        w.tool("AStandard", "miBRefresh").action()->trigger();
        ASSERT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
    }
    MsgBoxScript boxes;
    w.cmdNavigate[2]->click();
    // last() is asked only if a box came up, since there is nothing to show in the message
    // otherwise.
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().title.toStdString() + ": " + boxes.last().prompt.toStdString() : "");
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(b));
}

// The glyphs a text is laid out in with a font, each with its place.
QList<std::pair<quint32, QPointF>> glyphsOf(const QString& text, const QFont& font)
{
    // One line without a width takes in the whole text, so no wrapping affects the places. A glyph
    // run belongs to a single font, so a text of several scripts can give several runs; they are
    // joined into one list.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<std::pair<quint32, QPointF>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
            glyphs.append({run.glyphIndexes().at(i), run.positions().at(i)});
    return glyphs;
}

// Leaves out the places, for texts where only the choice of glyphs has to agree.
QList<quint32> indexesOf(const QList<std::pair<quint32, QPointF>>& glyphs)
{
    QList<quint32> indexes;
    for (const auto& g : glyphs)
        indexes.append(g.first);
    return indexes;
}

// The font as the box has it, with the font's shaping.
QFont shaped(QFont font)
{
    // Clears this one flag and keeps the rest of the strategy. The font is a copy, so the box
    // keeps its own.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    return font;
}

// Every name and note is shown in the glyphs the font's shaping gives it, whether the record
// page was moved onto it or it was typed: a text that needs the shaping (joined Arabic
// letters, a combining accent) is laid out with it, and a Latin, Greek or Cyrillic text in
// the same glyphs, after a company of either kind.
TEST_F(Navigation, EveryNameAndNoteIsShownInTheGlyphsItsScriptNeeds)
{
    struct Name {
        QString text;
        // True when the places of the glyphs must agree as well as the glyphs themselves.
        bool needsShaping;
    };
    const Name names[] = {
        {"Ångström & Søn's", false},
        {"شركة المستقبل للتجارة", true},
        {"Łódź Sp. z o.o. – Ελληνικά, Москва", false},
        {"A\u030Angstro\u0308m & Co", true},
        {"שלום בע״מ", true},
        {"Acme Ltd", false},
    };
    int reference = 0;
    // The same text is stored as name and as notes, so one visit checks both the single-line and
    // the multi-line box.
    for (const Name& n : names)
        addCompany(n.text, QString("R%1").arg(++reference), {{"Notes", n.text}});
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    w.show();
    // Lays the text out twice, with the font the box has now and with that font's shaping switched
    // on, and compares the results. A text edit is asked for its document's default font, any
    // other box for its own. If a box still avoided shaping on joined Arabic letters, the glyphs
    // would differ.
    const auto shownAsShaped = [](QWidget* box, const QString& text, bool needsShaping) {
        const QFont font = qobject_cast<QTextEdit*>(box) ? static_cast<QTextEdit*>(box)->document()->defaultFont() : box->font();
        const auto shown = glyphsOf(text, font);
        const auto byShaping = glyphsOf(text, shaped(font));
        EXPECT_EQ(indexesOf(shown), indexesOf(byShaping));
        // Plain texts may differ in spacing, so their places are not compared.
        if (needsShaping)
            EXPECT_EQ(shown, byShaping);
    };
    qv::cmdNavigate_Click(0);
    for (const Name& n : names) {
        SCOPED_TRACE(n.text.toStdString());
        ASSERT_EQ(text(w.txtFields[1]), n.text);
        shownAsShaped(w.txtFields[1], n.text, n.needsShaping);
        ASSERT_EQ(text(w.txtFields[17]), n.text);
        shownAsShaped(w.txtFields[17], n.text, n.needsShaping);
        // After the sixth name there is no next company, so the window stays on "Acme Ltd" for the
        // typing below.
        qv::cmdNavigate_Click(2);
    }
    // Typed into a box that shows a Latin name.
    ASSERT_EQ(text(w.txtFields[1]), "Acme Ltd");
    auto* company = static_cast<QLineEdit*>(w.txtFields[1]);
    company->setFocus();
    // Puts the cursor at the end without selecting, so the typed letters are added to the name and
    // do not replace it.
    company->end(false);
    // Sent one character at a time, as typing does, so the box has to change from a Latin text to
    // one that needs shaping along the way. The key code is 0 because the line edit inserts the
    // text carried by the event.
    for (const QChar c : QString(" شركة")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(company, &press);
    }
    ASSERT_EQ(company->text(), "Acme Ltd شركة");
    shownAsShaped(company, company->text(), true);
}

using NavigationOnBackEnds = RecordBackendTest;

TEST_P(NavigationOnBackEnds, NotesAreCommittedWithTheRowByTheMove)
{
    const long a = addCompany("Alpha", "A1", {{"Notes", "Old"}});
    addCompany("Beta", "B1");
    frmCompanies& w = load();
    // Single quotes, double quotes and a backslash have a meaning in SQL text on one back end or
    // the other, so the notes must come back unchanged on both.
    const QString notes = "It's O'Neil's \"note\" \\ here";
    type(w.txtFields[17], notes);
    qv::cmdNavigate_Click(2);
    EXPECT_EQ(stored(a, "Notes").toString(), notes);
    // Going back shows the notes again after another company has been in the box.
    qv::cmdNavigate_Click(0);
    EXPECT_EQ(text(w.txtFields[17]), notes);
}

// Next under a colleague's long save: the company and its edit stay shown, and the same
// Next saves the edit and moves once the save elsewhere has ended.
TEST_P(NavigationOnBackEnds, NextDuringAColleaguesLongSaveStaysWithTheEdit)
{
    const long a = addCompany("Ångström & Søn's", "A1", {{"Town", "Leeds"}});
    const long b = addCompany("Łódź", "B1");
    frmCompanies& w = load();
    // Typed before the lock is taken, so Next has something to save when it finds the data busy.
    type(w.txtFields[6], "Ó Súilleabháin");
    {
        const auto colleague = longSave();
        MsgBoxScript boxes;
        w.cmdNavigate[2]->click();
        ASSERT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Data File Busy");
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(a));
        // The typed town is still in the box, although nothing has been stored.
        EXPECT_EQ(text(w.txtFields[6]), "Ó Súilleabháin");
    }
    MsgBoxScript boxes;
    // The edit is not typed again: this click saves what the first one could not, and then moves.
    w.cmdNavigate[2]->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.txtCompanyId->text(), QString::number(b));
    EXPECT_EQ(stored(a, "Town").toString(), "Ó Súilleabháin");
}

// Runs each test once per back end; without a test server the MariaDB run is skipped, or fails
// where a server is required.
INSTANTIATE_TEST_SUITE_P(BackEnds, NavigationOnBackEnds, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
