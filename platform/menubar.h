#pragma once
// The menu and toolbar bar of a window (`barMenu`, `barEditMenu`).
//
// The bar holds named bands: the menu bar itself, menus and sub-menus (which also serve
// as pop-up menus and as a toolbar button's drop-down), and toolbars. A band holds
// named tools; code reaches a tool by its band's name and its own name and changes its
// caption, tool tip, stored value, visible, enabled and pressed states.
//
// Tool identity: a tool name that stands on several toolbars is one tool, so a change
// made through any of them shows on all. On menus every band's tool is a tool of its
// own, even where two menus use the same name (both then run the same command).
//
// Bands and tools are built once from two tables. Every click of a tool that runs a
// command arrives as ToolClick(name); tools that only open a band, and separators,
// report no click. A click never changes a tool's pressed state: the program sets it.
// Toolbar buttons take no focus, so the control that had the focus keeps it.

#include <QColor>
#include <QCursor>
#include <QList>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace vb {

enum class BandKind { MenuBar, Menu, Toolbar };

struct BandSpec {
    QString name{};
    QString caption{};
    BandKind kind = BandKind::Menu;
    bool visible = true;   // toolbars: shown at start
};

struct ToolSpec {
    QString band{};        // the band that shows the tool
    QString name{};        // the command's name; separators may be unnamed or share a name
    QString caption{};     // "&" marks the access key
    QString opens{};       // a menu band: the sub-menu (on a menu) or drop-down (on a toolbar)
    QString tipText{};
    bool visible = true;
    bool enabled = true;
    bool pressed = false;
    bool separator = false;
};

class MenuBar;

class MenuTool {
public:
    QString name() const { return m_name; }
    QString caption() const;
    void setCaption(const QString& caption);
    QString tipText() const { return m_tip; }
    void setTipText(const QString& tip);
    QVariant tagVariant() const { return m_tag; }
    void setTagVariant(const QVariant& value) { m_tag = value; }
    bool isVisible() const;
    void setVisible(bool visible);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);
    bool isSeparator() const;
    QAction* action() const { return m_action; }

private:
    friend class MenuBar;
    MenuTool(QString name, QAction* action) : m_name(std::move(name)), m_action(action) {}
    QString m_name;
    QAction* m_action;
    QString m_tip;
    QVariant m_tag;
    bool m_pressed = false;
};

class MenuBand {
public:
    QString name() const { return m_name; }
    QString caption() const { return m_caption; }
    BandKind kind() const { return m_kind; }
    bool isVisible() const { return m_visible; }
    // Shows or hides a toolbar or the menu bar; a menu band only keeps the flag, since
    // a menu shows when it is opened or popped up.
    void setVisible(bool visible);
    QStringList toolNames() const;
    // Pops a menu band up as a context menu at a point of the screen (the pointer by
    // default) and returns at once; a click on one of its tools arrives as ToolClick.
    void popUp(const QPoint& globalPos = QCursor::pos());
    // QMenuBar, QMenu or QToolBar. A toolbar is made when it is first shown or asked for:
    // most of a window's toolbars stay hidden, and each costs a button per tool.
    QWidget* widget() const;

private:
    friend class MenuBar;
    MenuBand(MenuBar* bar, QString name, QString caption, BandKind kind, QWidget* widget)
        : m_bar(bar), m_name(std::move(name)), m_caption(std::move(caption)), m_kind(kind), m_widget(widget) {}
    MenuBar* m_bar;
    QString m_name;
    QString m_caption;
    BandKind m_kind;
    mutable QWidget* m_widget;
    bool m_visible = true;
    QList<MenuTool*> m_tools;
    QHash<QString, MenuTool*> m_toolByName;   // the first tool of each name
};

class MenuBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString value READ value USER true)   // the bar's default property
public:
    // The display styles the options dialog offers ("ToolbarOptions").
    enum DisplayStyle { Flat = 0, Shaded = 1, GradientXP = 2, Gradient = 3 };

    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    // Builds the bands, in the order given, and their tools; once per bar. The rows of
    // one toolbar tool on several toolbars must agree. A table that names an unknown
    // band, repeats a name, lacks one or disagrees raises error 5 and builds nothing.
    void build(const QList<BandSpec>& bands, const QList<ToolSpec>& tools);

    // Raise error 35601 "Element not found" for a band or tool that is not there.
    MenuBand& band(const QString& name) const;
    MenuTool& tool(const QString& band, const QString& name) const;
    bool hasTool(const QString& band, const QString& name) const;
    QStringList bandNames() const;

    // The bar's own value: the caption, without access-key marks, of the tool last
    // clicked; empty until a tool has been clicked.
    QString value() const { return m_value; }

    int displayStyle() const { return m_style; }
    void setDisplayStyle(int style);   // a value outside 0-3 is ignored
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);
    // Recalculates the layout and redraws the bar (after a change of style or colour,
    // or of band visibility).
    void refresh();

signals:
    void ToolClick(const QString& toolName);
    // The user asked the bar for customisation (its context menu).
    void Customize();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class MenuBand;
    void toolTriggered(MenuTool* tool);
    void applyStyle();
    // Makes the band's toolbar with its tools' buttons, in its place among the bands.
    void makeToolbar(MenuBand& band);

    QMenuBar* m_menuBar = nullptr;
    std::vector<std::unique_ptr<MenuBand>> m_bands;
    std::vector<std::unique_ptr<MenuTool>> m_tools;
    QHash<QString, MenuBand*> m_bandByName;   // the first band of each name
    QString m_value;
    int m_style = Gradient;
    QColor m_backColor;
    bool m_built = false;
};

} // namespace vb
