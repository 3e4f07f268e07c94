/*
 * Builds a window's menu bar, menus and toolbars from two tables, wrapping one QAction per tool so
 * that its text, visibility and state show wherever the action stands. build checks both tables,
 * makes the bands, then attaches the tools; a toolbar's widget waits until MenuBand::widget has
 * makeToolbar create it. A click goes from the action to toolTriggered, which restores the pressed
 * state, records the value and emits ToolClick. applyStyle turns the display style and back colour
 * into one style sheet for the whole bar. Lookups by name find nothing until build has run.
 */
#include "platform/menubar.h"

#include "platform/accesskeys.h"

#include "platform/vberror.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb {

namespace {

constexpr long InvalidProcedureCall = 5;
constexpr long ElementNotFound = 35601;

[[noreturn]] void badTable(const QString& what)
{
    throw VbError(InvalidProcedureCall, "Menu bar layout: " + what);
}

// The tables are checked whole before anything is built.
void checkTables(const QList<BandSpec>& bands, const QList<ToolSpec>& tools)
{
    // Filled from the whole band table before the tools are read, so a tool may stand on or open a
    // band listed anywhere.
    QHash<QString, BandKind> kinds;
    int menuBars = 0;
    for (const BandSpec& b : bands) {
        if (b.name.isEmpty())
            badTable("a band has no name");
        if (kinds.contains(b.name))
            badTable("band \"" + b.name + "\" is named twice");
        kinds.insert(b.name, b.kind);
        menuBars += b.kind == BandKind::MenuBar;
    }
    if (menuBars > 1)
        badTable("more than one menu bar band");
    QSet<QString> placed;   // band + tool
    QHash<QString, const ToolSpec*> onToolbars;
    for (const ToolSpec& t : tools) {
        if (!kinds.contains(t.band))
            badTable("tool \"" + t.name + "\" stands on unknown band \"" + t.band + "\"");
        if (t.name.isEmpty() && !t.separator)
            badTable("a tool of band \"" + t.band + "\" has no name");
        if (!t.name.isEmpty() && !t.separator) {   // separators may share a name
            // The null character keeps the two names apart in the key: without it, tool "c" on
            // band "ab" and tool "bc" on band "a" would both give "abc" and count as a repeat.
            const QString key = t.band + QChar(0) + t.name;
            if (placed.contains(key))
                badTable("tool \"" + t.name + "\" stands twice on band \"" + t.band + "\"");
            placed.insert(key);
        }
        // A toolbar tool is one tool on every toolbar, so each of its rows must agree.
        if (kinds.value(t.band) == BandKind::Toolbar && !t.separator) {
            // Each later row is compared with the first row of that name. The stored pointers lead
            // into the caller's list, which stays unchanged for the length of this check.
            const ToolSpec* first = onToolbars.value(t.name);
            if (!first)
                onToolbars.insert(t.name, &t);
            else if (first->caption != t.caption || first->opens != t.opens || first->tipText != t.tipText
                     || first->visible != t.visible || first->enabled != t.enabled
                     || first->pressed != t.pressed)
                badTable("toolbar tool \"" + t.name + "\" differs between \"" + first->band + "\" and \""
                         + t.band + "\"");
        }
        if (!t.opens.isEmpty()) {
            if (t.separator)
                badTable("separator \"" + t.name + "\" cannot open a band");
            // The fallback kind is Toolbar, so an unknown band fails the same test as a band that
            // exists but is no menu.
            if (kinds.value(t.opens, BandKind::Toolbar) != BandKind::Menu)
                badTable("tool \"" + t.name + "\" opens \"" + t.opens + "\", which is no menu band");
        }
    }
}

} // namespace

// ---- tools and bands -----------------------------------------------------------

QString MenuTool::caption() const { return m_action->text(); }
void MenuTool::setCaption(const QString& caption) { m_action->setText(caption); }

void MenuTool::setTipText(const QString& tip)
{
    // The tip is kept here as well because a QAction without a tip of its own answers with its
    // text; tipText() can so return empty when none was set.
    m_tip = tip;
    m_action->setToolTip(tip);
}

bool MenuTool::isVisible() const { return m_action->isVisible(); }
void MenuTool::setVisible(bool visible) { m_action->setVisible(visible); }
bool MenuTool::isEnabled() const { return m_action->isEnabled(); }
void MenuTool::setEnabled(bool enabled) { m_action->setEnabled(enabled); }
bool MenuTool::isSeparator() const { return m_action->isSeparator(); }

// A pressed tool shows checked (a toolbar button held down, a menu item ticked); a tool
// that is not pressed is not checkable at all, so a click cannot press it.
void MenuTool::setPressed(bool pressed)
{
    // Checkable is switched on before the check, since an action that is not checkable cannot show
    // one, and the check is cleared before checkable goes. setChecked does not emit triggered, so
    // pressing a tool from code raises no ToolClick.
    m_pressed = pressed;
    if (pressed) {
        m_action->setCheckable(true);
        m_action->setChecked(true);
    } else {
        m_action->setChecked(false);
        m_action->setCheckable(false);
    }
}

QWidget* MenuBand::widget() const
{
    // Only a toolbar band can have no widget here, as build gives the other kinds theirs at once.
    // The cast lets this const getter hand the band to makeToolbar, which fills in m_widget.
    if (!m_widget)
        m_bar->makeToolbar(const_cast<MenuBand&>(*this));
    return m_widget;
}

void MenuBand::setVisible(bool visible)
{
    // The flag is stored before the early return, so isVisible() answers correctly for menus and
    // for toolbars without a widget.
    m_visible = visible;
    if (m_kind == BandKind::Menu || (!m_widget && !visible))
        return;   // a toolbar not made yet is hidden already
    // For a toolbar shown for the first time, widget() makes it with all its buttons before it
    // becomes visible.
    widget()->setVisible(visible);
}

QStringList MenuBand::toolNames() const
{
    // Names come in table order and unnamed separators are left out. A named separator is listed,
    // so a name that separators share can appear more than once.
    QStringList names;
    for (const MenuTool* t : m_tools)
        if (!t->name().isEmpty())
            names.append(t->name());
    return names;
}

void MenuBand::popUp(const QPoint& globalPos)
{
    if (m_kind != BandKind::Menu)
        throw VbError(InvalidProcedureCall, "Band \"" + m_name + "\" is no menu and cannot pop up");
    // The cast holds because build gives a band of kind Menu a QMenu; the check above keeps the
    // other kinds away from it.
    static_cast<QMenu*>(m_widget)->popup(globalPos);
}

// ---- the bar -------------------------------------------------------------------

MenuBar::MenuBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The fixed vertical policy keeps the bar at the height its visible rows need, so spare window
    // height goes to other widgets.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyStyle();
}

// The band and tool wrappers are destroyed here and delete nothing they point to. The widgets and
// actions belong to the bar as Qt children and go afterwards, in the base class destructor.
MenuBar::~MenuBar() = default;

void MenuBar::build(const QList<BandSpec>& bands, const QList<ToolSpec>& tools)
{
    if (m_built)
        throw VbError(InvalidProcedureCall, "Menu bar layout: the bar is built already");
    checkTables(bands, tools);
    // Set only after the tables pass, so a rejected layout leaves the bar unbuilt and build can be
    // called again with another one.
    m_built = true;

    QHash<QString, MenuBand*> byName;
    // All bands are made before the first tool, because a tool may open a menu that stands later
    // in the table.
    for (const BandSpec& spec : bands) {
        QWidget* w = nullptr;
        switch (spec.kind) {
        case BandKind::MenuBar:
            m_menuBar = new QMenuBar(this);
            // Keeps the menu bar inside this widget's layout on desktops that would otherwise move
            // it to a shared menu bar at the screen's edge.
            m_menuBar->setNativeMenuBar(false);
            layout()->addWidget(m_menuBar);
            w = m_menuBar;
            break;
        case BandKind::Menu:
            w = new QMenu(spec.caption, this);
            break;
        case BandKind::Toolbar:
            break;   // made with its tools when first shown
        }
        if (w)
            w->setObjectName(spec.name);
        // Plain new is needed because the constructor is private to MenuBar's friendship, which
        // make_unique does not have. Holding each band by pointer keeps its address fixed while
        // the vector grows, so the raw pointers in the hashes stay valid.
        m_bands.push_back(std::unique_ptr<MenuBand>(new MenuBand(this, spec.name, spec.caption, spec.kind, w)));
        MenuBand* band = m_bands.back().get();
        byName.insert(spec.name, band);
        if (!m_bandByName.contains(spec.name))
            m_bandByName.insert(spec.name, band);
    }

    QHash<QString, MenuTool*> toolbarTools;   // one tool per name across the toolbars
    for (const ToolSpec& spec : tools) {
        MenuBand* band = byName.value(spec.band);
        const bool onToolbar = band->kind() == BandKind::Toolbar;
        // A second row for the same toolbar tool finds the one made earlier: "Save" on two
        // toolbars gives one MenuTool, appended to both bands. Separators and menu tools get a new
        // one per row.
        MenuTool* tool = onToolbar && !spec.separator ? toolbarTools.value(spec.name) : nullptr;
        if (!tool) {
            auto* action = new QAction(spec.caption, this);
            action->setObjectName(spec.name);
            action->setSeparator(spec.separator);
            m_tools.push_back(std::unique_ptr<MenuTool>(new MenuTool(spec.name, action)));
            tool = m_tools.back().get();
            // checkTables has proved that the opened band is a menu, so its widget exists already
            // and the cast is right.
            if (!spec.opens.isEmpty())
                action->setMenu(static_cast<QMenu*>(byName.value(spec.opens)->widget()));
            // An empty tip is not set, which leaves the action showing Qt's default tip, made from
            // its text.
            if (!spec.tipText.isEmpty())
                tool->setTipText(spec.tipText);
            tool->setVisible(spec.visible);
            tool->setEnabled(spec.enabled);
            tool->setPressed(spec.pressed);
            // The lambda may keep the raw pointer, since the tool is held in m_tools as long as
            // the bar lives.
            connect(action, &QAction::triggered, this, [this, tool] { toolTriggered(tool); });
            if (onToolbar && !spec.separator)
                toolbarTools.insert(spec.name, tool);
        }
        band->m_tools.append(tool);
        // Separators may repeat a name, so the first tool of a name keeps the entry and later ones
        // are reachable only through m_tools.
        if (!spec.name.isEmpty() && !band->m_toolByName.contains(spec.name))
            band->m_toolByName.insert(spec.name, tool);
        // Toolbars are left out because widget() would create them here; makeToolbar adds their
        // actions from m_tools later.
        if (!onToolbar)
            band->widget()->addAction(tool->action());
    }
    // Runs after the tools are attached, because showing a toolbar makes it with the tools its
    // band holds at that moment. Both lists have the same order, so one index serves both.
    for (std::size_t i = 0; i < m_bands.size(); ++i)
        m_bands[i]->setVisible(bands[qsizetype(i)].visible);
    refresh();
}

void MenuBar::makeToolbar(MenuBand& band)
{
    // Below the menu bar and the toolbars made already of the bands before it.
    int at = 0;
    // Menus have widgets but no row in the layout, so they are not counted. With a menu bar, then
    // toolbars A and B, making B first puts it at 1; making A later also gives 1 and pushes B down
    // to 2.
    for (const auto& b : m_bands) {
        if (b.get() == &band)
            break;
        if (b->kind() != BandKind::Menu && b->m_widget)
            ++at;
    }
    auto* bar = new QToolBar(band.caption(), this);
    bar->setObjectName(band.name());
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Starts hidden, so asking for the widget does not show the toolbar; MenuBand::setVisible
    // decides that.
    bar->setVisible(false);
    static_cast<QVBoxLayout*>(layout())->insertWidget(at, bar);
    band.m_widget = bar;
    for (MenuTool* tool : std::as_const(band.m_tools)) {
        bar->addAction(tool->action());
        // A separator's widget is no QToolButton, so the cast gives null and the button settings
        // are skipped.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(tool->action()))) {
            button->setFocusPolicy(Qt::NoFocus);
            // Splits the button: its face triggers the tool and a separate arrow opens the menu.
            if (tool->action()->menu())
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

MenuBand& MenuBar::band(const QString& name) const
{
    if (MenuBand* b = m_bandByName.value(name))
        return *b;
    throw VbError(ElementNotFound, "Element not found: band \"" + name + "\"");
}

MenuTool& MenuBar::tool(const QString& bandName, const QString& name) const
{
    // An unknown band raises its own error inside band(), before the tool is looked up.
    if (MenuTool* t = band(bandName).m_toolByName.value(name))
        return *t;
    throw VbError(ElementNotFound, "Element not found: tool \"" + name + "\" of band \"" + bandName + "\"");
}

bool MenuBar::hasTool(const QString& bandName, const QString& name) const
{
    // Looks through the bands itself instead of calling band(), so an unknown band gives false
    // rather than an error.
    for (const auto& b : m_bands)
        if (b->name() == bandName)
            return !name.isEmpty() && b->toolNames().contains(name);
    return false;
}

QStringList MenuBar::bandNames() const
{
    QStringList names;
    for (const auto& b : m_bands)
        names.append(b->name());
    return names;
}

void MenuBar::toolTriggered(MenuTool* tool)
{
    if (tool->isSeparator())
        return;
    // Qt toggles a checkable tool on a click; the pressed state stays the program's.
    if (tool->action()->isCheckable() && tool->action()->isChecked() != tool->isPressed())
        tool->action()->setChecked(tool->isPressed());
    // Stored before the signal goes out, so a slot connected to ToolClick already reads the
    // clicked tool from value().
    m_value = plainCaption(tool->caption());
    emit ToolClick(tool->name());
}

void MenuBar::setDisplayStyle(int style)
{
    if (style < Flat || style > Gradient)
        return;
    m_style = style;
    applyStyle();
}

void MenuBar::setBackColor(const QColor& colour)
{
    // An invalid colour is accepted and returns the bar to the palette's button colour, as
    // applyStyle tests it with isValid().
    m_backColor = colour;
    applyStyle();
}

void MenuBar::refresh()
{
    applyStyle();
    // activate() lays the rows out at once instead of at the next event, and updateGeometry() then
    // tells the parent's layout that the bar's height may have changed.
    if (layout())
        layout()->activate();
    updateGeometry();
    update();
}

// The four looks of the bar and its buttons, drawn in the bar's back colour (the
// button colour of the palette until a colour scheme sets one); "Gradient (XP)" keeps
// its own blue whatever the colour.
void MenuBar::applyStyle()
{
    const QColor back = m_backColor.isValid() ? m_backColor : palette().color(QPalette::Button);
    // The line from y 0 to y 1 runs straight down, so the first colour is the top edge and the
    // second the bottom.
    auto gradient = [](const QColor& top, const QColor& bottom) {
        return QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(top.name(), bottom.name());
    };
    QString bar, hover, down;
    switch (m_style) {
    case Flat:
        bar = back.name();
        hover = back.name();
        // darker(112) divides the colour's brightness by 1.12: a grey of #e0e0e0 (224) becomes
        // #c8c8c8 (200). Larger factors give darker results.
        down = back.darker(112).name();
        break;
    case Shaded:
        bar = back.darker(108).name();
        hover = back.darker(120).name();
        down = back.darker(135).name();
        break;
    case GradientXP:
        // These colours ignore the back colour, but the button frame below is still taken from it.
        bar = gradient(QColor(0xfb, 0xfc, 0xfe), QColor(0xc3, 0xd3, 0xf5));
        hover = gradient(QColor(0xff, 0xf4, 0xcc), QColor(0xff, 0xd6, 0x6b));
        down = gradient(QColor(0xfe, 0xc3, 0x6a), QColor(0xfe, 0x9e, 0x3c));
        break;
    default:
        // lighter() stops at full brightness, so on a back of #e0e0e0 the top becomes white (224 x
        // 1.25 is over 255). The pressed gradient runs from dark to light, the reverse of the
        // bar's, which makes the button look pushed in.
        bar = gradient(back.lighter(125), back.darker(115));
        hover = gradient(back.lighter(140), back.darker(105));
        down = gradient(back.darker(115), back.lighter(110));
        break;
    }
    const QString frame = back.darker(150).name();
    // The placeholders are bar, hover, pressed, frame and disabled text, in that order. popupMode
    // "1" is MenuButtonPopup, the mode makeToolbar sets for tools with a menu; the extra right
    // padding leaves room for their arrow.
    const QString sheet = QString("QMenuBar, QToolBar { background: %1; border: none; spacing: 2px; }"
                          "QMenuBar::item { background: transparent; padding: 3px 8px; }"
                          "QMenuBar::item:selected { background: %2; }"
                          "QToolButton { background: transparent; border: 1px solid transparent;"
                          " padding: 3px 6px; }"
                          "QToolButton:hover { background: %2; border-color: %4; }"
                          "QToolButton:checked, QToolButton:pressed { background: %3; border-color: %4; }"
                          "QToolButton:disabled { color: %5; }"
                          "QToolButton[popupMode=\"1\"] { padding-right: 16px; }"
                          "QToolButton::menu-button { background: transparent; border: none; width: 14px; }")
                      .arg(bar, hover, down, frame, palette().color(QPalette::Disabled, QPalette::ButtonText).name());
    // Setting a style sheet styles every tool of the bar again, even the same sheet; tools
    // added since take the bar's sheet by themselves.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void MenuBar::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is made at the first request and found again by its object name, so its entry is
    // connected once and one click emits Customize once.
    auto* menu = findChild<QMenu*>("mnuBarCustomize", Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName("mnuBarCustomize");
        connect(menu->addAction(tr("&Customize...")), &QAction::triggered, this, &MenuBar::Customize);
    }
    menu->popup(event->globalPos());
    // Accepting the event keeps it from passing on to the parent widget, which might open a menu
    // of its own.
    event->accept();
}

} // namespace vb
