// The colour schemes: the colours of each, what they do to a dialog and to the main
// window, and the column widths of the main window's lists.
#include "customiseenv.h"

#include "customise/colourscheme.h"
#include "customise/mainlink.h"
#include "customise/modappearance.h"
#include "mainwindow/elastic.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

using namespace qvtest;
using qv::DrawnColour;

namespace {

using Schemes = CustomiseEnv;

// A snapshot of the colour globals and the border style. The field order is a contract: current()
// fills the struct by position, and differences() lists the same 17 members in the same order.
struct Slots {
    qv::VbColour back, button, headerBack, headerFore, rowOdd, rowEven, selectBack, selectFore, diaryA, diaryB, tab1,
        tab2, tab3, tabFore, quickFind, quickFindHot;
    int border;
};

// Copies the globals by value, so a snapshot kept from one scheme stays as it was when the next
// scheme overwrites them.
Slots current()
{
    using namespace qv;
    // Filled by position: two colours swapped here would still compile, and differences() would
    // then report them under each other's names.
    return {glngColourBack,   glngColourButton,   glngColourHeaderBack, glngColourHeaderFore, glngColourRowOdd,
            glngColourRowEven, glngColourSelectBack, glngColourSelectFore, glngColourDiaryA,  glngColourDiaryB,
            glngColourTab1,   glngColourTab2,     glngColourTab3,       glngColourTabFore,    glngColourQuickFind,
            glngColourQuickFindHot, gintBorderStyle};
}

// The slots in which two schemes differ, by name.
QStringList differences(const Slots& a, const Slots& b)
{
    // Names, first values and second values are three parallel arrays, so one index means the same
    // slot in each. A slot added to Slots needs an entry in all three.
    const char* names[] = {"back",   "button", "headerBack", "headerFore", "rowOdd", "rowEven",  "selectBack",
                           "selectFore", "diaryA", "diaryB", "tab1", "tab2", "tab3", "tabFore", "quickFind",
                           "quickFindHot", "border"};
    const int va[] = {a.back, a.button, a.headerBack, a.headerFore, a.rowOdd, a.rowEven, a.selectBack, a.selectFore,
                      a.diaryA, a.diaryB, a.tab1, a.tab2, a.tab3, a.tabFore, a.quickFind, a.quickFindHot, a.border};
    const int vb_[] = {b.back, b.button, b.headerBack, b.headerFore, b.rowOdd, b.rowEven, b.selectBack, b.selectFore,
                       b.diaryA, b.diaryB, b.tab1, b.tab2, b.tab3, b.tabFore, b.quickFind, b.quickFindHot, b.border};
    QStringList out;
    // The bound is the sixteen colours and the border. Two schemes that differ only in tab2 part
    // at i = 11, which gives the list {"tab2"}; equal schemes give an empty list.
    for (int i = 0; i < 17; ++i)
        if (va[i] != vb_[i])
            out << names[i];
    return out;
}

// Applies the scheme for good, not just for the snapshot: the globals stay set, and the tests
// below read them directly after calling this.
Slots scheme(int index)
{
    qv::modAppearance::SetScheme(index);
    return current();
}

// Takes a snapshot of all six schemes first and compares them afterwards, so what is checked is
// each scheme's own colours and how the schemes relate.
TEST_P(Schemes, EachSchemeFillsTheSlotsAndStoresItsIndex)
{
    frmCompanies::instance();
    Slots s[6];
    for (int i = 0; i < 6; ++i) {
        // A value no scheme stores is put there first, so the check below passes only if SetScheme
        // itself wrote the index, even where it was already the stored one.
        setUser("Scheme", "x");
        s[i] = scheme(i);
        EXPECT_EQ(user("Scheme"), QString::number(i));
    }
    // Colours are kept red in the low byte: #BFDFFF is red BF, green DF, blue FF.
    EXPECT_EQ(DrawnColour(s[0].rowOdd), QColor(0xBF, 0xDF, 0xFF));
    // The three channels differ, so red and blue read the wrong way round would show here: the
    // stored number is 0x0041A0, with red A0 in its low byte.
    EXPECT_EQ(DrawnColour(s[4].selectBack), QColor(0xA0, 0x41, 0x00));
    // Red and blue are both 64 here, so this line tests the values but not the byte order.
    EXPECT_EQ(DrawnColour(s[2].headerBack), QColor(0x64, 0xB4, 0x64));
    // System colours follow the desktop's palette.
    EXPECT_EQ(s[0].back, qv::SystemColour(qv::COLOR_BTNFACE));
    EXPECT_EQ(DrawnColour(s[0].back), QApplication::palette().color(QPalette::Button));

    // The lists are compared with their order, which is that of the names in differences(). Scheme
    // 5 shares its other twelve slots with scheme 0, the border among them.
    EXPECT_EQ(differences(s[0], s[5]), (QStringList{"rowOdd", "selectBack", "diaryA", "diaryB", "tab2"}));
    // Five slots are left out, so they are equal in both: rowEven, the two selection colours and
    // the two diary colours. As rowEven is white in scheme 1, it is white in scheme 0 too.
    EXPECT_EQ(differences(s[0], s[1]), (QStringList{"back", "button", "headerBack", "headerFore", "rowOdd", "tab1",
                                                    "tab2", "tab3", "tabFore", "quickFind", "quickFindHot", "border"}));
    // Schemes 1 to 4 are the white ones. They share the rules checked here, while their accents,
    // such as headerBack, may differ.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].border, 1);
        EXPECT_EQ(s[i].quickFind, s[i].tabFore);
        EXPECT_EQ(s[i].quickFindHot, s[i].tab3);
        for (qv::VbColour white : {s[i].back, s[i].headerFore, s[i].rowEven, s[i].selectFore, s[i].tab1, s[i].tab2})
            EXPECT_EQ(white, qv::Rgb(255, 255, 255));
    }

    // An index that names no scheme applies nothing and stores nothing.
    setUser("Scheme", "7");
    qv::modAppearance::SetScheme(7);
    // The loop above ended with scheme 5, so its colours must still be in force.
    EXPECT_TRUE(differences(current(), s[5]).isEmpty());
    EXPECT_EQ(user("Scheme"), "7");
}

// A dialog of every kind of control the prefixes tell apart.
struct Dialog : QDialog {
    // Each control's name matters more than its text, since the recolouring chooses what to set by
    // the name's prefix.
    Dialog()
    {
        setObjectName("frmTest");
        // The dialog becomes the parent and so deletes the control. The result is a plain QWidget
        // pointer, which is why callers that need the real type cast it back.
        const auto add = [this](QWidget* w, const char* name) {
            w->setObjectName(name);
            w->setParent(this);
            return w;
        };
        add(new QPushButton("OK"), "cmdOK");
        add(new QPushButton("Odd"), "Cmdfoo");
        add(new QLineEdit, "txtName");
        add(new QListWidget, "lstItems");
        add(new QComboBox, "cboKind");
        auto* list = static_cast<vb::GridList*>(add(new vb::GridList, "ctList"));
        list->setColumnCount(2);
        auto* tabs = static_cast<QTabWidget*>(add(new QTabWidget, "tabOptions"));
        // The page gets its parent from addTab, so it does not go through add() and is named by
        // hand. findChild searches at every depth and still finds it inside the tab widget.
        auto* page = new QWidget;
        page->setObjectName("elPage");
        tabs->addTab(page, "Page");
        add(new QLabel("Label"), "lblA");
        add(new QGroupBox, "Frame1");
        add(new QCheckBox, "chkX");
        // A plain widget under a print preview's name: it has the prefix but no navigation bar to
        // colour.
        add(new QWidget, "VSPrinter1");
    }
    // Gives null for a name no control bears, and role() uses the result unchecked, so pass only
    // names set in the constructor.
    QWidget* at(const char* name) const { return findChild<QWidget*>(name); }
    QColor role(const char* name, QPalette::ColorRole r) const { return at(name)->palette().color(r); }
};

TEST_P(Schemes, ADialogIsRecolouredByThePrefixesOfItsControlsNames)
{
    // Never recoloured, so it shows the colours the text, list and combo boxes have by themselves.
    Dialog plain;
    for (int index : {1, 0, 2, 3, 4, 5}) {
        SCOPED_TRACE(index);
        scheme(index);
        Dialog d;
        qv::ApplySchemeToForm(d);
        qv::ApplySchemeToForm(d);   // twice gives the same colours
        // Read after scheme(index), so the same expectations serve all six schemes without a table
        // of colours.
        const QColor back = DrawnColour(qv::glngColourBack);
        const QColor button = DrawnColour(qv::glngColourButton);
        EXPECT_EQ(d.palette().color(QPalette::Window), back);
        EXPECT_EQ(d.role("cmdOK", QPalette::Button), button);
        // The prefix is compared with case: "Cmdfoo" takes the back colour like any other.
        EXPECT_EQ(qv::ColourSetting(d.at("Cmdfoo"), "BackColor"), qv::glngColourBack);
        EXPECT_EQ(d.role("Cmdfoo", QPalette::Button), back);
        // Entry fields keep their own background: the test compares them with the untouched
        // dialog, not with a scheme colour.
        for (const char* kept : {"txtName", "lstItems", "cboKind"})
            EXPECT_EQ(d.role(kept, QPalette::Base), plain.role(kept, QPalette::Base)) << kept;
        for (const char* other : {"lblA", "Frame1", "chkX", "elPage"})
            EXPECT_EQ(d.role(other, QPalette::Window), back) << other;
        // Qt paints a child's Window colour only if the child fills its own background. With the
        // palette alone the frame would go on showing what lies behind it.
        EXPECT_TRUE(d.at("Frame1")->autoFillBackground());

        auto* list = static_cast<vb::GridList*>(d.at("ctList"));
        // Qt draws the first, third and fifth rows with Base and those between with AlternateBase,
        // so RowEven belongs to row index 0, 2 and 4.
        EXPECT_EQ(list->palette().color(QPalette::Base), DrawnColour(qv::glngColourRowEven));
        EXPECT_EQ(list->palette().color(QPalette::AlternateBase), DrawnColour(qv::glngColourRowOdd));
        EXPECT_EQ(list->palette().color(QPalette::Highlight), DrawnColour(qv::glngColourSelectBack));
        EXPECT_EQ(list->palette().color(QPalette::HighlightedText), DrawnColour(qv::glngColourSelectFore));
        EXPECT_EQ(list->header()->palette().color(QPalette::Button), DrawnColour(qv::glngColourHeaderBack));
        EXPECT_EQ(list->header()->palette().color(QPalette::ButtonText), DrawnColour(qv::glngColourHeaderFore));
        EXPECT_EQ(list->property("BorderType").toInt(), qv::gintBorderStyle);
        // Border style 1 gives the plain box of the white schemes; the other value, shared by
        // schemes 0 and 5, gives the styled panel.
        EXPECT_EQ(list->frameShape(), qv::gintBorderStyle == 1 ? QFrame::Box : QFrame::StyledPanel);

        auto* tabs = static_cast<QTabWidget*>(d.at("tabOptions"));
        // A dialog's tabs take the back and button colours, unlike the main window's tabs, which
        // have tab1 and tab2 of their own.
        EXPECT_EQ(qv::ColourSetting(tabs, "BackTabColor"), qv::glngColourBack);
        EXPECT_EQ(qv::ColourSetting(tabs, "FrontTabColor"), qv::glngColourButton);
        // name() writes a colour as lower-case hex, for example #64b464 for red 64, green B4, blue
        // 64, and the style sheet must hold exactly that text.
        EXPECT_TRUE(tabs->tabBar()->styleSheet().contains(button.name()));
        // A print preview takes its navigation bar's colour; a control without one is passed over.
        EXPECT_FALSE(qv::ColourSetting(d.at("VSPrinter1"), "NavBarColor"));
    }
}

// One window goes through all the schemes in turn, so each pass also shows that nothing of the
// scheme before it is left over in the controls checked.
TEST_P(Schemes, TheMainWindowTakesTheSchemeControlByControl)
{
    frmCompanies& w = frmCompanies::instance();
    w.resize(1100, 700);
    // Looks the button up by name and reads its position anew at each call, as a scheme may move
    // it.
    const auto navLeft = [&](int i) { return w.findChild<QWidget*>(QStringLiteral("cmdNavigate(%1)").arg(i))->x(); };
    int traditionalLeft[4] = {};
    // Traditional first, a white scheme last.
    for (int index : {0, 5, 1, 2, 3, 4}) {
        SCOPED_TRACE(index);
        scheme(index);
        const bool white = index != 0 && index != 5;
        EXPECT_EQ(w.barMenu->backColor(), DrawnColour(qv::glngColourButton));
        EXPECT_EQ(w.palette().color(QPalette::Window), DrawnColour(qv::glngColourBack));
        EXPECT_EQ(w.cmdNavigate[0]->palette().color(QPalette::Button), DrawnColour(qv::glngColourButton));
        EXPECT_EQ(w.txtCount->palette().color(QPalette::Base), DrawnColour(qv::glngColourBack));
        EXPECT_EQ(qv::ColourSetting(w.tabPages, "BackTabColor"), qv::glngColourTab1);
        EXPECT_EQ(qv::ColourSetting(w.tabPages, "FrontTabColor"), qv::glngColourTab2);
        EXPECT_EQ(qv::ColourSetting(w.tabPages, "ForeColor"), qv::glngColourTabFore);
        EXPECT_EQ(qv::ColourSetting(w.tabPages, "FrontTabForeColor"), qv::glngColourTab3);
        for (vb::GridList* list : {w.ctContacts, w.ctCallDetails, w.ctRequestDetails, w.ctMailShots, w.ctSales,
                                   w.ctQuickList, w.ctTasks}) {
            EXPECT_EQ(list->palette().color(QPalette::AlternateBase), DrawnColour(qv::glngColourRowOdd))
                << list->objectName().toStdString();
            // The lists gain a box in the white schemes, while lblSale further down does the
            // opposite and loses its frame there.
            EXPECT_EQ(list->frameShape(), white ? QFrame::Box : QFrame::StyledPanel);
        }
        // The diary lists keep their title's text colour.
        EXPECT_FALSE(qv::ColourSetting(w.ctTasks, "TitleForeColor"));
        // The summary page heads all its lists alike.
        for (vb::GridList* list : {w.ctApptSum, w.ctTodayCallSum, w.ctOverdueCallSum, w.ctQuickList}) {
            EXPECT_EQ(list->header()->palette().color(QPalette::Button), DrawnColour(qv::glngColourHeaderBack))
                << list->objectName().toStdString();
            EXPECT_EQ(list->header()->palette().color(QPalette::ButtonText), DrawnColour(qv::glngColourHeaderFore))
                << list->objectName().toStdString();
        }
        // The Inactive group is what Qt uses while the window lacks the focus, so this is the
        // selection colour seen then, taken from diaryB.
        EXPECT_EQ(w.ctApptSum->palette().color(QPalette::Inactive, QPalette::Highlight), DrawnColour(qv::glngColourDiaryB));
        EXPECT_EQ(w.lblAlpha[5]->palette().color(QPalette::WindowText), DrawnColour(qv::glngColourQuickFind));
        EXPECT_EQ(w.lblSale->palette().color(QPalette::Window), DrawnColour(qv::glngColourHeaderBack));
        EXPECT_EQ(w.lblSale->frameShape(), white ? QFrame::NoFrame : QFrame::Box);
        EXPECT_EQ(w.cmdAdjust[0]->palette().color(QPalette::Button), DrawnColour(qv::glngColourButton));
        EXPECT_EQ(w.mvwDiary->palette().color(QPalette::Highlight), DrawnColour(qv::glngColourSelectBack));
        // Kept from the first pass, before any white scheme has moved the buttons. The loop ends
        // on scheme 4, so they are in the shifted place when measured below.
        if (index == 0)
            for (int i = 0; i < 4; ++i)
                traditionalLeft[i] = navLeft(i);
    }
    // The white schemes place the navigation buttons 585 twips (at the design width)
    // further right; Traditional puts them back.
    const double shift = qv::Twips(w.frameGeometry().width()) / 11745.0 * 585;
    // With 15 twips to a pixel, a frame 1100 pixels wide gives 16500 / 11745 * 585, about 822
    // twips or 55 pixels. Positions are whole pixels, so one pixel of rounding is allowed.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(navLeft(i) - traditionalLeft[i], qv::Pixels(shift), 1) << i;
    scheme(0);
    // No tolerance here: the same scheme at the same width must give the same place, and four
    // white schemes in a row must not have added up their shifts.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(navLeft(i), traditionalLeft[i]);
}

TEST_P(Schemes, ColumnWidthsFollowTheWindowsWidthHalvesGoingToTheEvenNeighbour)
{
    // The halves tell the rounding: 0.5 x 45 is 22.5 and goes to 22, 0.5 x 127 is 63.5 and goes to
    // 64, 1.25 x 90 is 112.5 and goes to 112. Rounding halves up would give 23 and 113.
    const struct {
        float factor;
        int base;
        int width;
    } cases[] = {{0.5f, 45, 22}, {0.5f, 127, 64}, {1.0f, 290, 290}, {0.0f, 600, 0}, {1.25f, 90, 112}};
    for (const auto& c : cases)
        EXPECT_EQ(qv::modAppearance::ScaleWidth(c.factor, c.base), c.width) << c.factor << " x " << c.base;
    // 1000 x 45 is 45000, above 32767, the largest Integer of Visual Basic, whose error 6 is
    // Overflow. The width must be refused, not wrapped round or cut down.
    try {
        qv::modAppearance::ScaleWidth(1000.0f, 45);
        ADD_FAILURE() << "no overflow";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 6);
    }

    frmCompanies& w = frmCompanies::instance();
    w.resize(1200, 700);
    // The factor comes from the inner width over 11955, not from the frame's width over 11745 as
    // for the navigation buttons. At 15 twips to a pixel, 1200 pixels give 18000 / 11955, about
    // 1.506.
    const float f = float(qv::Twips(w.width()) / 11955.0);
    // ColumnWidth counts columns from 1, hence the loop from 1 up to and including the count.
    const auto widthsOf = [](vb::GridList* list) {
        QList<int> out;
        for (int c = 1; c <= list->columnCount(); ++c)
            out << list->ColumnWidth(c);
        return out;
    };
    // Expected widths go through ScaleWidth, whose rounding the fixed numbers above have tested,
    // so what is tested below is the factor and each column's base width.
    const auto scaled = [f](std::initializer_list<int> bases) {
        QList<int> out;
        for (int b : bases)
            out << qv::modAppearance::ScaleWidth(f, b);
        return out;
    };
    w.optCompanies[0]->setChecked(true);
    qv::modAppearance::ResizeCols();
    EXPECT_EQ(widthsOf(w.ctContacts), scaled({45, 145, 120, 100, 90, 90, 90}));
    EXPECT_EQ(widthsOf(w.ctRequestDetails), scaled({125, 50, 375, 75}));
    EXPECT_EQ(widthsOf(w.ctQuickList), scaled({270, 150}));
    EXPECT_EQ(w.optShow[1]->x(), qv::Pixels(f * 2750));
    // The quick-find list's two columns change with what it finds; nothing else does.
    const QList<int> contacts = widthsOf(w.ctContacts);
    w.optCompanies[1]->setChecked(true);
    qv::modAppearance::ResizeCols();
    // Both pairs of base widths add up to 420, so the space is only shared out differently between
    // the two columns.
    EXPECT_EQ(widthsOf(w.ctQuickList), scaled({240, 180}));
    EXPECT_EQ(widthsOf(w.ctContacts), contacts);
}

// The labels are made around the index on purpose: two with one name and one to be deleted before
// it, and one after it.
TEST_P(Schemes, ControlsFoundThroughTheIndexAreTheOnesAWalkFinds)
{
    frmCompanies& w = frmCompanies::instance();
    auto* first = new QLabel(w.tabPages);
    first->setObjectName("lblTwice");
    auto* second = new QLabel(w.tabPages);
    second->setObjectName("lblTwice");
    auto* gone = new QLabel(w.tabPages);
    gone->setObjectName("lblGone");
    // Control() is not handed this object, which is why nothing below mentions it; it stays alive
    // to the end of the test.
    const qv::mainlink::ControlIndex index;
    EXPECT_EQ(qv::mainlink::Control(QStringLiteral("ctContacts")), w.ctContacts);
    EXPECT_EQ(qv::mainlink::Control(QStringLiteral("cmdNavigate(2)")), w.cmdNavigate[2]);
    // A name two controls bear gives the one a walk finds.
    EXPECT_EQ(qv::mainlink::Control(QStringLiteral("lblTwice")), w.findChild<QWidget*>(QStringLiteral("lblTwice")));
    // One made after the index, and one deleted since.
    auto* late = new QLabel(w.tabPages);
    late->setObjectName("lblLate");
    EXPECT_EQ(qv::mainlink::Control(QStringLiteral("lblLate")), late);
    delete gone;
    // The label was there when the index was made, so a pointer remembered from then would now
    // dangle. The answer must be null.
    EXPECT_EQ(qv::mainlink::Control(QStringLiteral("lblGone")), nullptr);
    EXPECT_EQ(qv::mainlink::Control<QLabel>(QStringLiteral("ctContacts")), nullptr);   // not of the kind asked for
    // The labels belong to the main window, which outlives this test, so they are removed by hand
    // and cannot be found by name later.
    delete first;
    delete second;
    delete late;
}

// A TEST_P runs only for the values given here: one value, so each test runs once, on the file
// backend.
INSTANTIATE_TEST_SUITE_P(DataFile, Schemes, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
