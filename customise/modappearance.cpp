/*
 * Repaints the main window in one of six colour schemes and fits its list columns to the window's
 * width. SetScheme picks a procedure by number, which leads to applyScheme: this copies the
 * scheme's row into the global colour slots, has ApplySchemeToMainForm paint the pages from them,
 * sets the layout that goes with the scheme, calls ResizeCols and stores the number. The slots are
 * the shared state, so they must be written before the painting. Controls are found by name in the
 * main window.
 */
#include "modappearance.h"

#include "colourscheme.h"
#include "mainlink.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/registerdatabase.h"

#include <QLabel>
#include <QRadioButton>
#include <cmath>

namespace qv::modAppearance {

namespace {

using mainlink::Control;

// A colour written #RRGGBB, red first.
constexpr VbColour Hex(quint32 rrggbb)
{
    return Rgb(int((rrggbb >> 16) & 0xff), int((rrggbb >> 8) & 0xff), int(rrggbb & 0xff));
}

constexpr VbColour BtnFace = SystemColour(COLOR_BTNFACE);
constexpr VbColour BtnText = SystemColour(COLOR_BTNTEXT);
constexpr VbColour GrayText = SystemColour(COLOR_GRAYTEXT);
constexpr VbColour Desktop = SystemColour(COLOR_BACKGROUND);
constexpr VbColour ScrollBar = SystemColour(COLOR_SCROLLBAR);
constexpr VbColour White = Hex(0xFFFFFF);

// Rows of schemes fill these fields by position, so a field inserted or moved here shifts the
// colours after it in all six rows, and the compiler need not object.
struct SchemeColours {
    VbColour back, button, headerBack, headerFore, rowOdd, rowEven, selectBack, selectFore, diaryA, diaryB, tab1,
        tab2, tab3, tabFore, quickFind, quickFindHot;
};

// The layout settings that go with a scheme: one set for Traditional and Native Windows
// Theme, one for the four white schemes.
struct SchemeLayout {
    int borderStyle;
    int tabStyle1, tabStyle2, listBorderType;
    int weekStyle;
    bool tabsStyleFlag;
    int tabsFurtherStyle, tabsStyleAgain;
    // The buttons stand 1095 apart in both layouts; WhiteLayout shifts them and countLeft by 585
    // to the right, as 495 to 1080 and 4995 to 5580.
    int navLeft[4];    // twips at the design width
    int countLeft;
    int saleBorderStyle;
    bool saleLineVisible;
};

constexpr SchemeLayout Classic = {0, 5, 2, 0, 0, false, 6, 3, {495, 1590, 2685, 3780}, 4995, 1, false};
constexpr SchemeLayout WhiteLayout = {1, 4, 1, 1, 1, true, 3, 1, {1080, 2175, 3270, 4365}, 5580, 0, true};

struct Scheme {
    SchemeColours colours;
    const SchemeLayout& layout;
};

// The position is the scheme's number in SetScheme and the value stored under "Scheme", so
// reordering the rows would make a stored number mean another scheme.
const Scheme schemes[6] = {
    // Traditional
    {{BtnFace, BtnFace, BtnFace, BtnText, Hex(0xBFDFFF), White, Hex(0x0000A0), White, Hex(0x2929FF), Hex(0x8080FF),
      GrayText, Hex(0x0080FF), White, White, BtnText, BtnText},
     Classic},
    // White/Blue
    {{White, Hex(0xD7D7FF), Hex(0x8080FF), White, Hex(0xD7D7FF), White, Hex(0x0000A0), White, Hex(0x2929FF),
      Hex(0x8080FF), White, White, Hex(0x800080), Hex(0x0000FF), Hex(0x0000FF), Hex(0x800080)},
     WhiteLayout},
    // White/Green
    {{White, Hex(0xD7FFD7), Hex(0x64B464), White, Hex(0xD7FFD7), White, Hex(0x006400), White, Hex(0x29FF29),
      Hex(0x64B464), White, White, Hex(0x004000), Hex(0x64B464), Hex(0x64B464), Hex(0x004000)},
     WhiteLayout},
    // White/Red
    {{White, Hex(0xFFD7D7), Hex(0xFF8080), White, Hex(0xFFD7D7), White, Hex(0xA00000), White, Hex(0xFF2929),
      Hex(0xFF8080), White, White, Hex(0x800000), Hex(0xFF0000), Hex(0xFF0000), Hex(0x800000)},
     WhiteLayout},
    // White/Orange
    {{White, Hex(0xFFFF80), Hex(0xFF8000), White, Hex(0xFFFF80), White, Hex(0xA04100), White, Hex(0xFF4100),
      Hex(0xFF8000), White, White, Hex(0x804040), Hex(0xC04000), Hex(0xC04000), Hex(0x804040)},
     WhiteLayout},
    // Native Windows Theme
    {{BtnFace, BtnFace, BtnFace, BtnText, ScrollBar, White, Desktop, White, BtnText, GrayText, GrayText, Desktop,
      White, White, BtnText, BtnText},
     Classic},
};

void writeSlots(const SchemeColours& c)
{
    glngColourBack = c.back;
    glngColourButton = c.button;
    glngColourHeaderBack = c.headerBack;
    glngColourHeaderFore = c.headerFore;
    glngColourRowOdd = c.rowOdd;
    glngColourRowEven = c.rowEven;
    glngColourSelectBack = c.selectBack;
    glngColourSelectFore = c.selectFore;
    glngColourDiaryA = c.diaryA;
    glngColourDiaryB = c.diaryB;
    glngColourTab1 = c.tab1;
    glngColourTab2 = c.tab2;
    glngColourTab3 = c.tab3;
    glngColourTabFore = c.tabFore;
    glngColourQuickFind = c.quickFind;
    glngColourQuickFindHot = c.quickFindHot;
}

// A setting of one of the window's own controls (page tabs, week view, sales chart) that
// only such a control declares; a control without it passes it over.
void setSetting(QWidget* control, const char* name, const QVariant& value)
{
    // setProperty on an undeclared name would quietly attach a dynamic property instead, hence the
    // look at the meta-object first. A null control is passed over too.
    if (control && control->metaObject()->indexOfProperty(name) >= 0)
        control->setProperty(name, value);
}

void colour(const QString& control, const char* setting, VbColour c)
{
    SetColour(Control(control), setting, c);
}

void backColour(std::initializer_list<const char*> controls)
{
    for (const char* name : controls)
        colour(QString::fromLatin1(name), "BackColor", glngColourBack);
}

void buttonColour(std::initializer_list<const char*> controls)
{
    for (const char* name : controls)
        colour(QString::fromLatin1(name), "BackColor", glngColourButton);
}

QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Settings of the diary's views that have no names of their own: the view takes them as
// "SchemeColour1", "SchemeColour2"... in this order.
void viewColours(const char* control, std::initializer_list<VbColour> colours)
{
    QWidget* view = Control(QString::fromLatin1(control));
    int n = 0;
    // Numbering starts at 1 because n is raised before use. The temporary byte array lives until
    // the call ends, so the pointer stays valid during SetColour.
    for (VbColour c : colours)
        SetColour(view, QStringLiteral("SchemeColour%1").arg(++n).toLatin1().constData(), c);
}

void placeAt(QWidget* control, double leftTwips)
{
    if (control)
        control->move(mainlink::Pixels(leftTwips), control->y());
}

void applyScheme(int index)
{
    // Covers the look-ups of ApplySchemeToMainForm and ResizeCols as well, so one walk over the
    // window serves the whole change of scheme.
    const mainlink::ControlIndex controls;
    // No range check here: index must be 0 to 5, which SetScheme tests and the six procedures pass
    // as constants.
    const Scheme& s = schemes[index];
    const SchemeLayout& l = s.layout;
    writeSlots(s.colours);
    ApplySchemeToMainForm(l.tabStyle1, l.tabStyle2, l.listBorderType);
    gintBorderStyle = l.borderStyle;
    setSetting(Control(QStringLiteral("ctWeek")), "Style", l.weekStyle);
    QWidget* tabs = Control(QStringLiteral("tabPages"));
    setSetting(tabs, "StyleFlag", l.tabsStyleFlag);
    setSetting(tabs, "FurtherStyle", l.tabsFurtherStyle);
    // ApplySchemeToMainForm has already given FirstTabStyle the value of tabStyle1; this second
    // write comes later and replaces it, 5 by 3 in Classic and 4 by 1 in WhiteLayout.
    setSetting(tabs, "FirstTabStyle", l.tabsStyleAgain);

    // The navigation bar keeps its place in proportion to the window's width.
    mainlink::SetChildLayoutMode(QStringLiteral("elMain"), 0);
    // The whole frame counts here, borders included, against a design width of 11745; ResizeCols
    // uses the width without the frame against 11955, so the two ratios are not interchangeable.
    const double w = mainlink::Twips(mainlink::MainWindow().frameGeometry().width());
    QWidget* first = Control(indexed("cmdNavigate", 0));
    const double b = first ? mainlink::Twips(first->width()) : 0;
    // Each place is the design position scaled by the window, plus the first button's width over
    // 1.87. In a window 23490 twips wide with a button of 1122, Classic's first goes to 2 × 495 +
    // 600 = 1590.
    for (int i = 0; i < 4; ++i)
        placeAt(Control(indexed("cmdNavigate", i)), float(w / 11745 * l.navLeft[i] + b / 1.87));
    placeAt(Control(QStringLiteral("txtCount")), float(w / 11745 * l.countLeft + b / 1.87));
    // Mode 0 above let the buttons be placed freely; back in mode 7 the container keeps
    // proportions from the places just given, so this must follow the moves.
    mainlink::SetChildLayoutMode(QStringLiteral("elMain"), 7);

    if (auto* sale = Control<QLabel>(QStringLiteral("lblSale")))
        sale->setFrameShape(l.saleBorderStyle == 1 ? QFrame::Box : QFrame::NoFrame);
    if (QWidget* line = Control(QStringLiteral("linSale")))
        line->setVisible(l.saleLineVisible);

    ResizeCols();
    // Stored last, so an exception on the way leaves the former number in place. An overflow in
    // ResizeCols does not count, as it is reported there and not passed on.
    StoreSetting(HKEY_CURRENT_USER, QStringLiteral("Scheme"), index);
}

// f × base as the lists take a width: rounded to the nearest whole number, a half to the
// even neighbour, and a 16-bit Integer.
int integerWidth(float product)
{
    // Under the default rounding mode 22.5 becomes 22 and 67.5 becomes 68. The range is tested
    // after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and throws.
    const float r = std::nearbyint(product);
    if (r > 32767 || r < -32768)
        throw vb::VbError(6, QStringLiteral("Overflow"));
    return int(r);
}

// The widths of a list's columns from its constants; a column the list does not have
// takes none. Every heading shows whole: the list evens out the widths where one is too
// narrow for its heading.
void columnWidths(const char* list, float f, std::initializer_list<int> constants)
{
    auto* grid = Control<vb::GridList>(QString::fromLatin1(list));
    if (!grid)
        return;
    QList<int> widths;
    // All widths are worked out before the grid is touched, so an overflow in one column leaves
    // this list with its old widths rather than a mixture.
    for (int k : constants)
        widths << ScaleWidth(f, k);
    grid->setColumnWidths(widths);
}

} // namespace

void SetSchemeTraditional() { applyScheme(0); }
void SetSchemeWhiteBlue() { applyScheme(1); }
void SetSchemeWhiteGreen() { applyScheme(2); }
void SetSchemeWhiteRed() { applyScheme(3); }
void SetSchemeWhiteOrange() { applyScheme(4); }
void SetSchemeNativeTheme() { applyScheme(5); }

void SetScheme(int index)
{
    void (*const procedures[])() = {SetSchemeTraditional, SetSchemeWhiteBlue, SetSchemeWhiteGreen,
                                    SetSchemeWhiteRed,    SetSchemeWhiteOrange, SetSchemeNativeTheme};
    // The table above keeps the order of schemes. An index outside 0 to 5 changes nothing, neither
    // the colours nor the stored number.
    if (index >= 0 && index <= 5)
        procedures[index]();
}

// Colours come from the global slots; the parameters carry only styles. Called alone, it repaints
// with the slots as they stand, and neither moves controls nor stores a setting.
void ApplySchemeToMainForm(int intTabStyle1, int intTabStyle2, int intBorderType)
{
    const mainlink::ControlIndex controls;
    QWidget& window = mainlink::MainWindow();

    if (auto* bar = Control<vb::MenuBar>(QStringLiteral("barMenu"))) {
        SetColour(bar, "BackColor", glngColourButton);
        bar->refresh();
    }
    SetColour(&window, "BackColor", glngColourBack);
    QWidget* tabs = Control(QStringLiteral("tabPages"));
    setSetting(tabs, "FirstTabStyle", intTabStyle1);
    setSetting(tabs, "SecondTabStyle", intTabStyle2);
    backColour({"elMain"});
    SetColour(tabs, "BackTabColor", glngColourTab1);
    SetColour(tabs, "BackColor", glngColourTab1);
    // Tab1 lies behind the tabs, Tab2 fills the front one and Tab3 is its text: White/Blue has a
    // white front tab with 0x800080 lettering, while the others are lettered 0x0000FF from
    // TabFore.
    SetColour(tabs, "FrontTabColor", glngColourTab2);
    backColour({"txtCount"});
    SetColour(tabs, "ForeColor", glngColourTabFore);
    SetColour(tabs, "FrontTabForeColor", glngColourTab3);
    SetColour(tabs, "TabStripColor", glngColourBack);
    for (int i = 0; i < 4; ++i)
        colour(indexed("cmdNavigate", i), "BackColor", glngColourButton);

    // Diary page.
    backColour({"elDiary"});
    // Position decides which part gets the colour, so repeats matter: SelectBack fills places 4,
    // 6, 7 and 9, and dropping one would shift the rest.
    viewColours("ctAppt", {glngColourDiaryB, glngColourRowOdd, glngColourBack, glngColourSelectBack, glngColourDiaryA,
                           glngColourSelectBack, glngColourSelectBack, glngColourRowOdd, glngColourSelectBack,
                           glngColourBack, glngColourBack});
    viewColours("ctWeek", {glngColourHeaderBack, glngColourSelectFore, glngColourSelectBack, glngColourHeaderFore,
                           glngColourHeaderBack});
    QWidget* calendar = Control(QStringLiteral("mvwDiary"));
    SetColour(calendar, "BackColor", glngColourBack);
    SetColour(calendar, "SelectedBackColor", glngColourSelectBack);
    // The even-row slot serves as text colour here; it is White in all six schemes, as SelectFore
    // is, so changing a scheme's even rows also changes this text.
    SetColour(calendar, "SelectedForeColor", glngColourRowEven);
    SetColour(calendar, "DayHeaderBackColor", glngColourHeaderBack);
    SetColour(calendar, "DayHeaderForeColor", glngColourHeaderFore);
    for (const char* list : {"ctCalls", "ctTasks"})
        ApplyListColours(Control(QString::fromLatin1(list)), intBorderType, false);
    backColour({"chkShowExtra", "optShow(0)", "optShow(1)", "optUsers(0)", "optUsers(1)", "optUsers(2)", "Frame1",
                "Frame2"});

    // Summary page.
    backColour({"elSummary"});
    ApplyListColours(Control(QStringLiteral("ctQuickList")), intBorderType);
    // The three summary lists head their columns as every other list does; the further
    // pair of the appointment and overdue lists colours their selected row while another
    // control has the focus.
    for (const char* list : {"ctApptSum", "ctOverdueCallSum", "ctTodayCallSum"}) {
        QWidget* l = Control(QString::fromLatin1(list));
        SetColour(l, "SelectedBackColor", glngColourSelectBack);
        SetColour(l, "SelectedForeColor", glngColourSelectFore);
        SetColour(l, "HeaderBackColor", glngColourHeaderBack);
        SetColour(l, "HeaderForeColor", glngColourHeaderFore);
    }
    for (const char* list : {"ctApptSum", "ctOverdueCallSum"}) {
        QWidget* l = Control(QString::fromLatin1(list));
        SetColour(l, "InactiveSelectedBackColor", glngColourDiaryB);
        SetColour(l, "InactiveSelectedForeColor", glngColourSelectFore);
    }
    for (int i = 0; i < 28; ++i) {
        colour(indexed("lblAlpha", i), "ForeColor", glngColourQuickFind);
        colour(indexed("lblAlpha", i), "BackColor", glngColourBack);
    }
    backColour({"optCompanies(0)", "optCompanies(1)", "chkShowStart"});

    // Company page.
    backColour({"elCompanies", "picGo"});
    ApplyListColours(Control(QStringLiteral("ctContacts")), intBorderType);
    backColour({"chkShowContactExtras", "chkInclude", "chkNeverMail", "chkIndiComp"});

    // Calls, requests and mail-shot pages.
    backColour({"elCalls"});
    ApplyListColours(Control(QStringLiteral("ctCallDetails")), intBorderType);
    buttonColour({"cmdCallsDeleteActioned"});
    backColour({"chkShowCallDetailExtras", "elRequests"});
    ApplyListColours(Control(QStringLiteral("ctRequestDetails")), intBorderType);
    buttonColour({"cmdRQSDeleteActioned"});
    backColour({"chkShowRequestDetailExtras", "elMail"});
    ApplyListColours(Control(QStringLiteral("ctMailShots")), intBorderType);

    // Sales page: the heading label stands out in the list heading's colours.
    backColour({"elSales"});
    if (auto* sale = Control<QLabel>(QStringLiteral("lblSale"))) {
        // A QLabel does not fill its own background by default, so without this a background
        // colour in its palette would not show.
        sale->setAutoFillBackground(true);
        SetColour(sale, "BackColor", glngColourHeaderBack);
        SetColour(sale, "ForeColor", glngColourHeaderFore);
    }
    ApplyListColours(Control(QStringLiteral("ctSales")), intBorderType);
    colour(QStringLiteral("linSale"), "BorderColor", glngColourHeaderFore);
    backColour({"chkSale", "fraType", "optChart(0)", "optChart(1)", "fraRange", "optData(1)", "optData(2)"});
    buttonColour({"cmdAllChart", "cmdSort"});
    QWidget* chart = Control(QStringLiteral("Chart2d1"));
    SetColour(chart, "LineColor", glngColourSelectBack);
    SetColour(chart, "SymbolColor", glngColourDiaryB);

    // Extra-fields and planner pages.
    backColour({"elExtra"});
    buttonColour({"cmdAdjust(0)"});
    backColour({"elPlanner"});
    buttonColour({"cmdNav(0)", "cmdNav(1)"});
}

// Throws VbError 6 where the rounded product leaves the 16-bit range; ResizeCols catches it, and
// another caller must be ready to.
int ScaleWidth(float factor, int base)
{
    return integerWidth(factor * float(base));
}

void ResizeCols()
{
    // An overflow ends the whole pass: lists already done keep their new widths, later ones their
    // old. The widest constant, 600 in ctMailShots, is the first to overflow, at a factor of about
    // 54.6.
    try {
        // 1 at a width of 11955 twips; at 23910 it is 2, and ctTasks is handed 130, 250, 90, 90
        // and 90.
        const float f = float(mainlink::Twips(mainlink::MainWindow().width()) / 11955.0);
        columnWidths("ctTasks", f, {65, 125, 45, 45, 45});
        columnWidths("ctCalls", f, {65, 110, 90, 100});
        placeAt(Control(indexed("optShow", 1)), f * 2750);
        columnWidths("ctCallDetails", f, {120, 40, 105, 290, 65, 50});
        columnWidths("ctContacts", f, {45, 145, 120, 100, 90, 90, 90});
        columnWidths("ctRequestDetails", f, {125, 50, 375, 75});
        columnWidths("ctMailShots", f, {125, 600});
        columnWidths("ctSales", f, {115, 80, 70, 75});
        if (QWidget* sales = Control(QStringLiteral("ctSales")))
            sales->resize(mainlink::Pixels(f * 5240), sales->height());
        QWidget* chart = Control(QStringLiteral("Chart2d1"));
        setSetting(chart, "ChartSetting1", qint32(std::nearbyint(f * 300)));
        setSetting(chart, "ChartSetting2", qint32(std::nearbyint(f * 330)));
        columnWidths("ctApptSum", f, {90, 175});
        columnWidths("ctTodayCallSum", f, {130, 110});
        columnWidths("ctOverdueCallSum", f, {130, 110});
        auto* contacts = Control<QRadioButton>(indexed("optCompanies", 1));
        // Either pair adds up to 420, so the list's total stays the same. The second also serves
        // when the button is missing.
        if (contacts && contacts->isChecked())
            columnWidths("ctQuickList", f, {240, 180});
        else
            columnWidths("ctQuickList", f, {270, 150});
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly | vb::vbCritical,
                   QStringLiteral("Error in ResizeCols"));
    }
}

} // namespace qv::modAppearance
