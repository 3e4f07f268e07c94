/*
 * Builds a bar of menus, pop-ups and toolbars from a table of bands and a table of tools, then
 * checks lookups, shared buttons, click reports, focus, visibility, painting and the refusal of
 * faulty tables. A tool row names the band that holds it and may name another band that it opens.
 * Most tests use a fixture that builds the same tables into a shown, active window; the others
 * build their own bar to vary the tables. After a change of band visibility or display style,
 * refresh() is called before the visibility or the pixels of the widgets are checked.
 */
#include "platform/menubar.h"
#include "platform/vberror.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using vb::BandKind;

// A cut-down main window layout: menus with a sub-menu, two menus that share tool names,
// a pop-up band, and two toolbars that share their buttons and the Back drop-down.
const QList<vb::BandSpec> kBands = {
    {"Menu Bar", "Menu Bar", BandKind::MenuBar},
    {"miFile", "&File"},
    {"miPrint", "&Print"},
    {"miEdit", "&Edit"},
    {"miSort", "&Sort"},
    {"miAppointments", "&Appointments"},
    {"miWithselectedcontact", "With selected contact"},
    {"miEMail", "EMail"},
    {"miMakeAppointmentWithThisContact", "Make appointment with this contact"},
    {"AStandard", "Standard", BandKind::Toolbar},
    {"AQuickFind", "QuickFind", BandKind::Toolbar},
    {"miLastViewed", "Back"},
};

// Links between bands go through opens: miFile on the Menu Bar opens the band miFile, whose
// miPrint row opens the band miPrint in turn. Fields left out keep their ToolSpec defaults. The
// name miSeparator stands twice on miFile, which build() accepts for separators, while an ordinary
// tool given twice on one band is refused. The name miNewSingleThis stands on two different menus
// and yields two tools.
const QList<vb::ToolSpec> kTools = {
    {.band = "Menu Bar", .name = "miFile", .caption = "&File", .opens = "miFile"},
    {.band = "Menu Bar", .name = "miEdit", .caption = "&Edit", .opens = "miEdit"},
    {.band = "Menu Bar", .name = "miEMail", .caption = "EMail", .opens = "miEMail", .visible = false},
    {.band = "miFile", .name = "miBackupData", .caption = "&Backup Data"},
    {.band = "miFile", .name = "miSeparator", .separator = true},
    {.band = "miFile", .name = "miPrint", .caption = "&Print", .opens = "miPrint"},
    {.band = "miFile", .name = "miSeparator", .separator = true},
    {.band = "miFile", .name = "miExit", .caption = "E&xit"},
    {.band = "miPrint", .name = "miCallsDue", .caption = "&Calls Due..."},
    {.band = "miPrint", .name = "miPlanner", .caption = "Planner", .visible = false},
    {.band = "miEdit", .name = "miCut", .caption = "Cu&t"},
    {.band = "miEdit", .name = "miPasteAppt", .caption = "Paste Appointment", .enabled = false},
    {.band = "miEdit", .name = "miSep5", .separator = true},
    {.band = "miEdit", .name = "miCopyChart", .caption = "Copy Chart", .visible = false},
    {.band = "miSort", .name = "miOrderofEntry-Default", .caption = "Order of Entry - &Default"},
    {.band = "miSort", .name = "miCompanyName-AtoZ", .caption = "Company Name - A to Z", .pressed = true},
    {.band = "miAppointments", .name = "miWithselectedcontact", .caption = "With selected contact",
     .opens = "miWithselectedcontact"},
    {.band = "miWithselectedcontact", .name = "miNewSingleThis", .caption = "New Single"},
    {.band = "miEMail", .name = "miSendContactEMail", .caption = "Send email to this contact"},
    {.band = "miEMail", .name = "miMakeApptContact", .caption = "Make appointment with this contact",
     .opens = "miMakeAppointmentWithThisContact"},
    {.band = "miEMail", .name = "miCancelContactMove", .caption = "Cancel Contact Move", .visible = false},
    {.band = "miMakeAppointmentWithThisContact", .name = "miNewSingleThis", .caption = "New &Single"},
    {.band = "miLastViewed", .name = "miLast1", .caption = "Last 1", .visible = false},
    {.band = "miLastViewed", .name = "miLast2", .caption = "Last 2", .visible = false},
};

// Appends the toolbar rows to a copy of kTools. Both toolbars get the same three tools with equal
// fields apart from band, since build() refuses toolbar rows that share a name but disagree.
// AStandard gets miBAddNew straight after miBBack, so it reads Back, Add New, Search, Refresh,
// while AQuickFind reads Back, Search, Refresh.
QList<vb::ToolSpec> withToolbars()
{
    QList<vb::ToolSpec> tools = kTools;
    const vb::ToolSpec back{.name = "miBBack", .caption = "Back", .opens = "miLastViewed",
                            .tipText = "Go back to last viewed record", .enabled = false};
    const vb::ToolSpec search{.name = "miBSearch", .caption = "Search"};
    const vb::ToolSpec refresh{.name = "miBRefresh", .caption = "Refresh"};
    for (const char* band : {"AStandard", "AQuickFind"}) {
        // t is a copy, so setting its band leaves back, search and refresh unchanged for the next
        // toolbar.
        for (vb::ToolSpec t : {back, search, refresh}) {
            t.band = band;
            tools.append(t);
            if (t.name == "miBBack" && t.band == "AStandard")
                tools.append({.band = "AStandard", .name = "miBAddNew", .caption = "Add New"});
        }
    }
    return tools;
}

// The bar in a window beside a text box that holds the focus.
struct Bar : ::testing::Test {
    // Must stay the first member: bar and txt are created with it as parent, and it deletes them
    // when the fixture goes.
    QWidget window;
    vb::MenuBar* bar = new vb::MenuBar(&window);
    QLineEdit* txt = new QLineEdit(&window);

    void SetUp() override
    {
        bar->setObjectName("barMenu");
        bar->build(kBands, withToolbars());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(txt);
        txt->setObjectName("txtFields");
        window.resize(640, 200);
        window.show();
        window.activateWindow();
        // The focus checks need an active window. A failed ASSERT in SetUp() keeps the test body
        // from running at all.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Returns the button that one toolbar shows for a tool. Toolbars share the tool but each makes
    // its own widget for the action, so the band decides which button comes back. The band must
    // name a toolbar that already exists, because the result of findChild is used directly.
    QToolButton* button(const char* band, const char* tool) const
    {
        auto* toolbar = bar->findChild<QToolBar*>(band);
        return qobject_cast<QToolButton*>(toolbar->widgetForAction(bar->tool(band, tool).action()));
    }
    QMenu* menu(const char* band) const { return bar->findChild<QMenu*>(band); }
    // Clicks the middle of the item's rectangle in m. The menu must be open and must be the one
    // that holds the tool, since the position comes from its own layout of that action.
    void clickItem(QMenu* m, const char* band, const char* tool)
    {
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(bar->tool(band, tool).action()).center());
    }
};

TEST_F(Bar, FindsBandsAndToolsByNameWithTheirCaptionsAndStates)
{
    EXPECT_EQ(bar->bandNames().first(), "Menu Bar");
    EXPECT_EQ(bar->bandNames().size(), kBands.size());
    EXPECT_EQ(bar->band("AQuickFind").toolNames(), (QStringList{"miBBack", "miBSearch", "miBRefresh"}));
    EXPECT_EQ(bar->band("AQuickFind").caption(), "QuickFind");
    EXPECT_EQ(bar->tool("miFile", "miExit").caption(), "E&xit");
    EXPECT_EQ(bar->tool("AStandard", "miBBack").tipText(), "Go back to last viewed record");
    EXPECT_FALSE(bar->tool("AStandard", "miBBack").isEnabled());
    EXPECT_FALSE(bar->tool("miPrint", "miPlanner").isVisible());
    EXPECT_FALSE(bar->tool("miEdit", "miPasteAppt").isEnabled());
    EXPECT_TRUE(bar->tool("miSort", "miCompanyName-AtoZ").isPressed());
    // The tool and the Qt action behind it are read separately, because the menu draws its mark
    // from the action.
    EXPECT_TRUE(bar->tool("miSort", "miCompanyName-AtoZ").action()->isChecked());
    EXPECT_FALSE(bar->tool("miSort", "miOrderofEntry-Default").isPressed());
    EXPECT_TRUE(bar->tool("miEdit", "miSep5").isSeparator());
    bar->tool("miEdit", "miSep5").setVisible(false);
    EXPECT_FALSE(bar->tool("miEdit", "miSep5").action()->isVisible());

    bar->tool("miLastViewed", "miLast1").setTagVariant(QString("1234"));
    EXPECT_EQ(bar->tool("miLastViewed", "miLast1").tagVariant().toString(), "1234");
    EXPECT_TRUE(bar->hasTool("miEdit", "miCut"));
    // For a name that differs only in case hasTool() answers false, where tool() raises.
    EXPECT_FALSE(bar->hasTool("miEdit", "micut"));

    // Lookups that find nothing raise: names compare exactly, and a tool is found only on
    // a band that holds it.
    const std::vector<std::pair<QString, QString>> missing = {
        {"miedit", "miCut"}, {"miEdit", "miCUT"}, {"AQuickFind", "miBAddNew"}, {"miEdit", ""}, {"", "miCut"}};
    for (const auto& [band, name] : missing) {
        try {
            // The pairs cover a band in the wrong case, a tool in the wrong case, a tool that only
            // the other toolbar holds, an empty tool name and an empty band name. The line after
            // this call is reached only if nothing was raised.
            bar->tool(band, name);
            ADD_FAILURE() << band.toStdString() << "/" << name.toStdString() << " was found";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 35601);
        }
    }
}

TEST_F(Bar, AToolbarButtonIsOneToolOnEveryToolbarThatShowsIt)
{
    vb::MenuTool& search = bar->tool("AStandard", "miBSearch");
    // Comparing addresses shows that both bands return one object, not two with equal fields.
    EXPECT_EQ(&search, &bar->tool("AQuickFind", "miBSearch"));

    // These changes are made through AStandard and read from the buttons of AQuickFind. The later
    // setPressed(false) goes the opposite way, so the sharing is shown in both directions.
    search.setPressed(true);
    search.setCaption("Find");
    bar->tool("AStandard", "miBRefresh").setEnabled(false);
    QToolButton* other = button("AQuickFind", "miBSearch");
    EXPECT_TRUE(other->isChecked());
    EXPECT_EQ(other->text(), "Find");
    EXPECT_FALSE(button("AQuickFind", "miBRefresh")->isEnabled());
    bar->tool("AQuickFind", "miBSearch").setPressed(false);
    EXPECT_FALSE(button("AStandard", "miBSearch")->isChecked());
    EXPECT_FALSE(bar->tool("AStandard", "miBSearch").isPressed());

    // The Back button drops down the one history band on every toolbar.
    for (const char* band : {"AStandard", "AQuickFind"}) {
        // In this mode the arrow opens the menu and the rest of the button remains an ordinary
        // click target.
        EXPECT_EQ(button(band, "miBBack")->popupMode(), QToolButton::MenuButtonPopup);
        // Both buttons hold the same QMenu, so a change to an item of miLastViewed shows on either
        // toolbar.
        EXPECT_EQ(button(band, "miBBack")->defaultAction()->menu(), menu("miLastViewed"));
    }

    // Two menus that use one name hold two tools.
    vb::MenuTool& inDiary = bar->tool("miWithselectedcontact", "miNewSingleThis");
    vb::MenuTool& inPopUp = bar->tool("miMakeAppointmentWithThisContact", "miNewSingleThis");
    EXPECT_NE(&inDiary, &inPopUp);
    // Hiding one tool must not touch the other. Their captions differ as well: "New Single" in the
    // first menu, "New &Single" in the second.
    inDiary.setVisible(false);
    EXPECT_TRUE(inPopUp.isVisible());
    EXPECT_EQ(inPopUp.caption(), "New &Single");
}

TEST_F(Bar, ToolClickCarriesTheExactNameAndLeavesThePressedStateAlone)
{
    // The spy records only what is emitted after it is made. clicks[i][0] is the first argument of
    // emission i, the tool name.
    QSignalSpy clicks(bar, &vb::MenuBar::ToolClick);
    EXPECT_EQ(bar->value(), "");

    QTest::mouseClick(button("AQuickFind", "miBRefresh"), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "miBRefresh");
    // value() gives the caption of the last tool clicked, not its name, and without the mnemonic
    // mark: further down, E&xit comes back as Exit.
    EXPECT_EQ(bar->value(), "Refresh");

    // Qt flips a checkable action when its button is clicked, so a pressed tool would come out
    // unpressed if the bar let that stand. Starting from pressed makes this visible; miBAddNew
    // below shows the same from the unpressed side.
    bar->tool("AStandard", "miBSearch").setPressed(true);
    QTest::mouseClick(button("AStandard", "miBSearch"), Qt::LeftButton);
    EXPECT_EQ(clicks.last()[0].toString(), "miBSearch");
    EXPECT_TRUE(bar->tool("AStandard", "miBSearch").isPressed());
    EXPECT_TRUE(button("AStandard", "miBSearch")->isChecked());
    QTest::mouseClick(button("AStandard", "miBAddNew"), Qt::LeftButton);
    EXPECT_FALSE(button("AStandard", "miBAddNew")->isChecked());

    // A disabled tool reports nothing.
    const auto before = clicks.size();
    // miBBack starts disabled through its row in withToolbars(), and nothing before this has
    // enabled it.
    QTest::mouseClick(button("AStandard", "miBBack"), Qt::LeftButton);
    EXPECT_EQ(clicks.size(), before);

    // A menu item reports its name; the item that opens a sub-menu reports nothing.
    auto* menuBar = bar->findChild<QMenuBar*>("Menu Bar");
    // The menu has to be opened by a click first, because its items can only be clicked while it
    // is on the screen.
    QTest::mouseClick(menuBar, Qt::LeftButton, {},
                      menuBar->actionGeometry(bar->tool("Menu Bar", "miFile").action()).center());
    QMenu* file = menu("miFile");
    ASSERT_TRUE(file->isVisible());
    // miPrint opens a sub-menu, so the count stays the same. The File menu has to stay open
    // through this, as the next click goes to it.
    clickItem(file, "miFile", "miPrint");
    EXPECT_EQ(clicks.size(), before);
    clickItem(file, "miFile", "miExit");
    ASSERT_EQ(clicks.size(), before + 1);
    EXPECT_EQ(clicks.last()[0].toString(), "miExit");
    EXPECT_EQ(bar->value(), "Exit");
}

TEST_F(Bar, ClickingAToolbarButtonLeavesTheFocusWhereItWas)
{
    txt->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), txt);
    QWidget* focusedDuringClick = nullptr;
    // The focus is sampled while the signal is being delivered. A button that took the focus and
    // handed it back afterwards would pass the check after the click, but not this one.
    QObject::connect(bar, &vb::MenuBar::ToolClick, [&] { focusedDuringClick = QApplication::focusWidget(); });
    QTest::mouseClick(button("AStandard", "miBAddNew"), Qt::LeftButton);
    EXPECT_EQ(focusedDuringClick, txt);
    EXPECT_EQ(QApplication::focusWidget(), txt);
    // Qt gives the focus on a click only to widgets whose policy accepts it, so this setting is
    // what keeps txt focused.
    EXPECT_EQ(button("AStandard", "miBAddNew")->focusPolicy(), Qt::NoFocus);
}

TEST_F(Bar, AMenuBandPopsUpAtThePointerAndReportsItsTools)
{
    QSignalSpy clicks(bar, &vb::MenuBar::ToolClick);
    // popUp() works in screen coordinates, as does the geometry of an open menu, so the point
    // (120, 60) in the window is mapped before use.
    const QPoint at = window.mapToGlobal(QPoint(120, 60));
    bar->band("miEMail").popUp(at);
    QMenu* popUp = menu("miEMail");
    ASSERT_TRUE(popUp->isVisible());
    EXPECT_EQ(popUp->geometry().topLeft(), at);
    // miCancelContactMove is hidden by its row, and a menu gives a hidden action an empty
    // rectangle.
    EXPECT_TRUE(popUp->actionGeometry(bar->tool("miEMail", "miCancelContactMove").action()).isEmpty());
    clickItem(popUp, "miEMail", "miSendContactEMail");
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "miSendContactEMail");
    EXPECT_FALSE(popUp->isVisible());

    // A toolbar band has no menu to pop up, so the request raises and is not quietly ignored.
    EXPECT_THROW(bar->band("AStandard").popUp(at), vb::VbError);
}

TEST_F(Bar, OneToolbarShownAtATime)
{
    bar->band("AStandard").setVisible(false);
    bar->band("miEdit").setVisible(false);   // a menu only keeps the flag
    bar->refresh();
    EXPECT_FALSE(bar->findChild<QToolBar*>("AStandard")->isVisible());
    EXPECT_TRUE(bar->findChild<QToolBar*>("AQuickFind")->isVisible());
    EXPECT_FALSE(bar->band("miEdit").isVisible());
    EXPECT_TRUE(bar->findChild<QMenuBar*>("Menu Bar")->isVisible());
}

TEST(BarBands, AToolbarHiddenAtFirstShowsLaterInItsPlaceWithItsButtons)
{
    QList<vb::BandSpec> bands = kBands;
    // The flag is changed in a copy of the table before build(), so the toolbar is hidden from the
    // start, unlike in the test above, which hides one already on show.
    for (vb::BandSpec& b : bands)
        if (b.name == "AStandard")
            b.visible = false;
    QWidget window;
    auto* bar = new vb::MenuBar(&window);
    bar->build(bands, withToolbars());
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(bar);
    window.resize(640, 200);
    window.show();
    // Being exposed is enough here, since no check depends on which widget has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(bar->band("AStandard").isVisible());

    bar->band("AStandard").setVisible(true);
    bar->refresh();
    // Lets pending layout work run, so that the y() comparisons below see the toolbar at its final
    // position.
    QApplication::processEvents();
    // qobject_cast gives null if the band has no toolbar widget; the ASSERT catches that before
    // either pointer is used.
    auto* standard = qobject_cast<QToolBar*>(bar->band("AStandard").widget());
    auto* quickFind = qobject_cast<QToolBar*>(bar->band("AQuickFind").widget());
    ASSERT_TRUE(standard && quickFind);
    EXPECT_TRUE(standard->isVisible());
    // Below the menu bar and above the toolbar that follows it in the table.
    EXPECT_GT(standard->y(), bar->findChild<QMenuBar*>("Menu Bar")->y());
    // y grows downwards. A toolbar simply appended when it is first shown would land below
    // AQuickFind and fail here.
    EXPECT_LT(standard->y(), quickFind->y());
    QStringList captions;
    for (QAction* a : standard->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Back", "Add New", "Search", "Refresh"}));
    auto* back = qobject_cast<QToolButton*>(standard->widgetForAction(bar->tool("AStandard", "miBBack").action()));
    ASSERT_TRUE(back);
    // Popup mode and focus policy belong to the button and not to the shared action, so a toolbar
    // made late needs them set on its own buttons.
    EXPECT_EQ(back->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(back->focusPolicy(), Qt::NoFocus);

    // A click on a button of the toolbar made late reaches the bar.
    QSignalSpy clicks(bar, &vb::MenuBar::ToolClick);
    auto* search = qobject_cast<QToolButton*>(standard->widgetForAction(bar->tool("AStandard", "miBSearch").action()));
    ASSERT_TRUE(search);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toString(), "miBSearch");
}

TEST_F(Bar, TheFourDisplayStylesLookDifferentAndOtherValuesChangeNothing)
{
    bar->band("AStandard").setVisible(false);
    bar->setBackColor(QColor(200, 180, 160));
    auto* toolbar = bar->findChild<QToolBar*>("AQuickFind");
    const int x = toolbar->width() - 3;   // beyond the buttons
    QList<QImage> looks;
    for (int style : {0, 1, 2, 3}) {
        bar->setDisplayStyle(style);
        bar->refresh();
        EXPECT_EQ(bar->displayStyle(), style);
        looks.append(toolbar->grab().toImage());
    }
    // b starts at a + 1, so each of the six pairs is compared once and no image with itself.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(looks[a], looks[b]) << "styles " << a << " and " << b;
    // Together with row 1 this samples one pixel inside the lower and upper edge: in an image 30
    // pixels high, rows 28 and 1.
    const int bottom = looks[0].height() - 2;
    EXPECT_EQ(QColor(looks[0].pixel(x, 1)), QColor(200, 180, 160));          // flat: the colour itself
    EXPECT_EQ(looks[0].pixel(x, 1), looks[0].pixel(x, bottom));
    // Styles 2 and 3 must change colour from top to bottom. Style 1 is held only to looking
    // different from the other three.
    EXPECT_NE(looks[3].pixel(x, 1), looks[3].pixel(x, bottom));             // gradients shade
    EXPECT_NE(looks[2].pixel(x, 1), looks[2].pixel(x, bottom));

    // The loop left style 3 in force, so when 7 is ignored the style still reads 3, and the back
    // colour must be untouched too.
    bar->setDisplayStyle(7);
    EXPECT_EQ(bar->displayStyle(), 3);
    EXPECT_EQ(bar->backColor(), QColor(200, 180, 160));
}

TEST_F(Bar, TheBarsContextMenuAsksForCustomisation)
{
    QSignalSpy customise(bar, &vb::MenuBar::Customize);
    auto* toolbar = bar->findChild<QToolBar*>("AStandard");
    // The event carries the same point in toolbar and in screen coordinates. sendEvent() returns
    // only after the event has been handled, so the menu can be looked up on the next line.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), toolbar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(toolbar, &event);
    auto* menu = bar->findChild<QMenu*>("mnuBarCustomize");
    ASSERT_TRUE(menu && menu->isVisible());
    // trigger() fires the action without a mouse click and does not close the menu, which is why
    // it is hidden at the end.
    menu->actions().first()->trigger();
    EXPECT_EQ(customise.size(), 1);
    menu->hide();
}

TEST(MenuBarLayout, FaultyTablesAreRefusedWholeAndTheBarIsBuiltOnce)
{
    // This list is valid by itself, as the build with no tools at the end shows. Each case below
    // therefore fails through what it adds.
    const QList<vb::BandSpec> bands = {{"Menu Bar", "Menu Bar", BandKind::MenuBar},
                                       {"miFile", "&File"},
                                       {"AStandard", "Standard", BandKind::Toolbar},
                                       {"AOthers", "Others", BandKind::Toolbar}};
    const struct {
        const char* why;
        QList<vb::BandSpec> bands;
        QList<vb::ToolSpec> tools;
    } cases[] = {
        {"unknown band", bands, {{.band = "miFlie", .name = "miExit"}}},
        {"tool without a name", bands, {{.band = "miFile", .caption = "Exit"}}},
        {"tool twice on a band", bands, {{.band = "miFile", .name = "miExit"}, {.band = "miFile", .name = "miExit"}}},
        {"opens a toolbar", bands, {{.band = "Menu Bar", .name = "miFile", .opens = "AStandard"}}},
        {"opens nothing known", bands, {{.band = "Menu Bar", .name = "miFile", .opens = "miFiles"}}},
        {"toolbar rows disagree", bands,
         {{.band = "AStandard", .name = "miBAddNew", .caption = "Add New"},
          {.band = "AOthers", .name = "miBAddNew", .caption = "Add"}}},
        {"band named twice", bands + QList<vb::BandSpec>{{"miFile", "File"}}, {}},
        {"band without a name", bands + QList<vb::BandSpec>{{"", "File"}}, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh bar, so nothing left by one refusal can affect the next.
        vb::MenuBar bar;
        try {
            bar.build(c.bands, c.tools);
            ADD_FAILURE() << c.why << ": built";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 5) << c.why;
        }
        // A refusal must leave nothing half built: no band names and no actions, not even for good
        // rows ahead of the faulty one, such as the first miExit of the tool given twice.
        EXPECT_TRUE(bar.bandNames().isEmpty()) << c.why;
        EXPECT_TRUE(bar.findChildren<QAction*>().isEmpty()) << c.why;
    }

    vb::MenuBar bar;
    // An empty tool list is accepted. The second call raises although its tables are the same good
    // ones, because the bar has already been built.
    bar.build(bands, {});
    EXPECT_THROW(bar.build(bands, {}), vb::VbError);
}

} // namespace
