/*
 * Turns stored colour values into Qt colours and puts them onto widgets through palettes, frame
 * styles and tab style sheets. SetColour offers the value to a property the control declares;
 * failing that, it walks the rules table, keeps the value on the control as a dynamic property and
 * lets the first matching row draw it. The value must be stored before the drawing runs, because
 * restyleTabs ignores the colour it is called for and reads the tab settings back through
 * ColourSetting. The palette helpers change a copy of the widget's palette and set it again, which
 * keeps its other roles.
 */
#include "colours.h"

#include "platform/menubar.h"
#include "platform/pagecontrol.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTreeView>

#include <functional>

namespace qv {

namespace {

// The palette role that plays each system colour the schemes use.
QColor systemColour(int index)
{
    // Read afresh on each call, so a changed desktop palette shows the next time a colour is
    // drawn; widgets already coloured keep what they were given.
    const QPalette p = QApplication::palette();
    switch (index) {
    case COLOR_SCROLLBAR: return p.color(QPalette::Midlight);
    case COLOR_BACKGROUND: return p.color(QPalette::Highlight);
    case COLOR_BTNFACE: return p.color(QPalette::Button);
    case COLOR_GRAYTEXT: return p.color(QPalette::Disabled, QPalette::WindowText);
    case COLOR_BTNTEXT: return p.color(QPalette::ButtonText);
    // An index without a case of its own still gives a usable colour, the window background.
    default: return p.color(QPalette::Window);
    }
}

// Writes the role for the active, inactive and disabled groups alike, so it also overwrites a
// colour that setGroupRole put into one of them.
void setRole(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

// Changes one group only. The inactive selection colours therefore have to be set after
// SelectedBackColor and SelectedForeColor, whose setRole would replace them.
void setGroupRole(QWidget* w, QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(group, role, c);
    w->setPalette(p);
}

void setRoles(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, const QColor& c)
{
    QPalette p = w->palette();
    for (QPalette::ColorRole r : roles)
        p.setColor(r, c);
    w->setPalette(p);
}

// Check boxes and radio buttons are abstract buttons too, but are excluded here so that they fall
// through to the general rows of the table.
bool isPushButton(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QCheckBox*>(w)
           && !qobject_cast<const QRadioButton*>(w);
}

// Combo and spin boxes count as text boxes because their back colour goes into the Base role as
// well.
bool isTextBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w);
}

bool isLine(const QWidget* w)
{
    const auto* f = qobject_cast<const QFrame*>(w);
    return f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine);
}

QTabBar* tabBarOf(QWidget* w)
{
    if (auto* t = qobject_cast<QTabWidget*>(w))
        return t->tabBar();
    if (auto* p = qobject_cast<vb::PageControl*>(w))
        return p->tabBar();
    return nullptr;
}

// Only tree views have a header here; for another list the result is null, so the header settings
// are refused before setRoles could be handed a null widget.
QHeaderView* headerOf(QWidget* w)
{
    auto* tree = qobject_cast<QTreeView*>(w);
    return tree ? tree->header() : nullptr;
}

bool isList(QWidget* w)
{
    return qobject_cast<QAbstractItemView*>(w) != nullptr;
}

bool isTabs(QWidget* w)
{
    return tabBarOf(w) != nullptr;
}

bool isCalendar(QWidget* w)
{
    return qobject_cast<QCalendarWidget*>(w) != nullptr;
}

bool header(QWidget* w)
{
    return headerOf(w) != nullptr;
}

// The tabs drawn from the tab colours the control holds: the strip behind them, the
// tabs at the back and the front one, their captions.
void restyleTabs(QWidget* control)
{
    QTabBar* bar = tabBarOf(control);
    // Gives the colour as "#rrggbb", or an empty string for a setting never given, which leaves
    // that part out of the sheet.
    const auto css = [control](const char* setting) {
        const auto c = ColourSetting(control, setting);
        return c ? DrawnColour(*c).name() : QString();
    };
    QString sheet;
    if (const QString strip = css("TabStripColor"); !strip.isEmpty())
        sheet += QStringLiteral("QTabBar { background: %1; }\n").arg(strip);
    QString tab, front;
    if (const QString back = css("BackTabColor"); !back.isEmpty())
        tab += QStringLiteral(" background: %1;").arg(back);
    if (const QString fore = css("ForeColor"); !fore.isEmpty())
        tab += QStringLiteral(" color: %1;").arg(fore);
    if (const QString c = css("FrontTabColor"); !c.isEmpty())
        front += QStringLiteral(" background: %1;").arg(c);
    if (const QString c = css("FrontTabForeColor"); !c.isEmpty())
        front += QStringLiteral(" color: %1;").arg(c);
    // With only a strip colour set, no tab rule is written and the tabs keep their normal look.
    // The first rule matches the front tab too, so ForeColor also colours its caption unless
    // FrontTabForeColor overrides it in the ":selected" rule.
    if (!tab.isEmpty() || !front.isEmpty())
        sheet += QStringLiteral("QTabBar::tab { border: 1px solid palette(mid); border-bottom: none;"
                                " padding: 4px 10px; margin-right: 1px;%1 }\n"
                                "QTabBar::tab:selected {%2 }\n")
                     .arg(tab, front);
    bar->setStyleSheet(sheet);
}

void setCalendarDayHeader(QCalendarWidget* cal, const char* setting, const QColor& c)
{
    // Starts from the present format so that setting the background keeps the text colour, and the
    // other way round.
    QTextCharFormat f = cal->headerTextFormat();
    if (qstrcmp(setting, "DayHeaderBackColor") == 0)
        f.setBackground(c);
    else
        f.setForeground(c);
    cal->setHeaderTextFormat(f);
}

// One row per setting the program's controls take: which controls have it, and how it is
// drawn. The first row whose test the control passes applies.
struct Rule {
    const char* setting;
    // Must hold before draw is called: the draw functions cast or use the header and tab bar
    // without checking again.
    std::function<bool(QWidget*)> has;
    std::function<void(QWidget*, const QColor&)> draw;
};

// Row order is part of the logic: the "always" rows for BackColor and ForeColor must stay below
// the specific ones, or these would not be reached. A push button given BackColor fails the menu
// bar test, passes the second row and gets its Button role coloured; a label passes none of the
// specific rows and ends at "always".
const std::vector<Rule>& rules()
{
    const auto always = [](QWidget*) { return true; };
    const auto tabs = [](QWidget* w, const QColor&) { restyleTabs(w); };
    const auto headerBack = [](QWidget* w, const QColor& c) {
        setRoles(headerOf(w), {QPalette::Button, QPalette::Window}, c);
    };
    const auto headerFore = [](QWidget* w, const QColor& c) {
        setRoles(headerOf(w), {QPalette::ButtonText, QPalette::WindowText}, c);
    };
    const auto nothingDrawn = [](QWidget*, const QColor&) {};

    static const std::vector<Rule> table = {
        {"BackColor", [](QWidget* w) { return qobject_cast<vb::MenuBar*>(w) != nullptr; },
         [](QWidget* w, const QColor& c) { static_cast<vb::MenuBar*>(w)->setBackColor(c); }},
        {"BackColor", isPushButton, [](QWidget* w, const QColor& c) { setRole(w, QPalette::Button, c); }},
        {"BackColor", [](QWidget* w) { return isList(w) || isTextBox(w); },
         [](QWidget* w, const QColor& c) { setRole(w, QPalette::Base, c); }},
        {"BackColor", isCalendar,
         [](QWidget* w, const QColor& c) { setRoles(w, {QPalette::Window, QPalette::Base}, c); }},
        {"BackColor", always,
         [](QWidget* w, const QColor& c) {
             // A child widget does not fill its background by default, so the role alone would not
             // show on a container; a top-level window paints this role by itself.
             setRole(w, QPalette::Window, c);
             // Containers paint their colour; labels, check boxes and options show the
             // colour of what they stand on, as transparent controls do.
             if (!w->isWindow() && !qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))
                 w->setAutoFillBackground(true);
         }},
        {"ForeColor", isTabs, tabs},
        {"ForeColor", isPushButton,
         [](QWidget* w, const QColor& c) { setRoles(w, {QPalette::ButtonText, QPalette::WindowText}, c); }},
        {"ForeColor", [](QWidget* w) { return isList(w) || isTextBox(w); },
         [](QWidget* w, const QColor& c) { setRole(w, QPalette::Text, c); }},
        {"ForeColor", always, [](QWidget* w, const QColor& c) { setRole(w, QPalette::WindowText, c); }},
        {"HeaderBackColor", header, headerBack},
        {"TitleBackColor", header, headerBack},
        {"HeaderForeColor", header, headerFore},
        {"TitleForeColor", header, headerFore},
        {"AltColorOdd", isList,
         [](QWidget* w, const QColor& c) {
             // Qt paints the first, third and fifth rows with Base and those between with
             // AlternateBase, and uses the latter only while alternating rows are switched on.
             // AltColorEven and BackColor share Base on a list, so the one set last wins.
             setRole(w, QPalette::AlternateBase, c);
             static_cast<QAbstractItemView*>(w)->setAlternatingRowColors(true);
         }},
        {"AltColorEven", isList, [](QWidget* w, const QColor& c) { setRole(w, QPalette::Base, c); }},
        // The detail text beneath a row is drawn in the list's text colour.
        {"SubTextColor", isList, nothingDrawn},
        {"SelectedBackColor", [](QWidget* w) { return isList(w) || isCalendar(w); },
         [](QWidget* w, const QColor& c) { setRole(w, QPalette::Highlight, c); }},
        {"SelectedForeColor", [](QWidget* w) { return isList(w) || isCalendar(w); },
         [](QWidget* w, const QColor& c) { setRole(w, QPalette::HighlightedText, c); }},
        {"InactiveSelectedBackColor", isList,
         [](QWidget* w, const QColor& c) { setGroupRole(w, QPalette::Inactive, QPalette::Highlight, c); }},
        {"InactiveSelectedForeColor", isList,
         [](QWidget* w, const QColor& c) { setGroupRole(w, QPalette::Inactive, QPalette::HighlightedText, c); }},
        // A single-line border, and a line, are drawn in the foreground colour of the frame.
        {"BorderColor", [](QWidget* w) { return isList(w) || isLine(w); },
         [](QWidget* w, const QColor& c) { setRole(w, QPalette::WindowText, c); }},
        {"BackTabColor", isTabs, tabs},
        {"FrontTabColor", isTabs, tabs},
        {"FrontTabForeColor", isTabs, tabs},
        {"TabStripColor", isTabs, tabs},
        {"DayHeaderBackColor", isCalendar,
         [](QWidget* w, const QColor& c) { setCalendarDayHeader(static_cast<QCalendarWidget*>(w), "DayHeaderBackColor", c); }},
        {"DayHeaderForeColor", isCalendar,
         [](QWidget* w, const QColor& c) { setCalendarDayHeader(static_cast<QCalendarWidget*>(w), "DayHeaderForeColor", c); }},
    };
    return table;
}

// A setting of the program's own controls, declared as a property of theirs.
bool declares(const QWidget* w, const char* setting)
{
    // Looks only at properties compiled into the class. A value that SetColour stored earlier as a
    // dynamic property is not found here, so setting the colour again still reaches the drawing
    // rules.
    return w->metaObject()->indexOfProperty(setting) >= 0;
}

} // namespace

QColor DrawnColour(VbColour colour)
{
    // Unsigned, so that the top bit can be tested and the shifts bring in no sign bits. For
    // example &H80000012 has index 18 and gives the button text colour, while &H00FF8000 gives red
    // 0, green 128, blue 255.
    const quint32 v = quint32(colour);
    if (v & 0x80000000u)
        return systemColour(int(v & 0xffffu));
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

bool SetColour(QWidget* control, const char* setting, VbColour colour)
{
    if (!control)
        return false;
    if (declares(control, setting))
        return control->setProperty(setting, colour);
    for (const Rule& r : rules()) {
        if (qstrcmp(r.setting, setting) != 0 || !r.has(control))
            continue;
        // The return value is not used, as setProperty returns false for a dynamic property even
        // when the value is stored.
        control->setProperty(setting, colour);
        r.draw(control, DrawnColour(colour));
        return true;
    }
    return false;
}

// Returns false, storing nothing, for a null control or one that is neither a list nor declares
// the property. Any type other than 1 gets the sunken border.
bool SetBorderType(QWidget* control, int borderType)
{
    if (!control)
        return false;
    if (declares(control, "BorderType"))
        return control->setProperty("BorderType", borderType);
    auto* list = qobject_cast<QAbstractItemView*>(control);
    if (!list)
        return false;
    control->setProperty("BorderType", borderType);
    if (borderType == 1) {
        // A plain box is drawn in the frame's WindowText colour, the role that BorderColor sets on
        // a list.
        list->setFrameShape(QFrame::Box);
        list->setFrameShadow(QFrame::Plain);
    } else {
        list->setFrameShape(QFrame::StyledPanel);
        list->setFrameShadow(QFrame::Sunken);
    }
    return true;
}

std::optional<VbColour> ColourSetting(const QWidget* control, const char* setting)
{
    // Reads declared and dynamic properties alike.
    const QVariant v = control ? control->property(setting) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    // Going through 64 bits and keeping the low 32 gives the same colour whether the property
    // holds it signed or unsigned: 2147483666 and -2147483630 are both &H80000012.
    return VbColour(v.toLongLong());
}

} // namespace qv
