/*
 * Keeps a row of tabs and a stack of pages in step, with m_current as the one record of which page
 * is shown. A change from a click, the keys or code ends up in setCurrentPage, which raises
 * Switch, then either moves the stack or leaves it, and finally sets the strip to match. Since the
 * strip emits its own signal whenever its tab changes, m_syncing marks changes made from here so
 * that stripChanged ignores them. The accessible classes describe a strip to assistive tools and
 * read its state afresh on every call.
 */
#include "platform/pagecontrol.h"

#include "platform/accessible.h"
#include "platform/accesskeys.h"
#include "platform/vberror.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace vb {

namespace {
constexpr long InvalidPropertyArrayIndex = 381;
}

// The tab strip. A click on a tab asks the page control before anything changes, so a
// refused switch never shows the new tab even for a moment; other ways the strip may
// change its tab (keys, wheel) are caught afterwards by PageControl::stripChanged.
class PageStrip : public QTabBar {
public:
    explicit PageStrip(PageControl* owner) : QTabBar(owner), m_owner(owner)
    {
        // Without tracking, Qt sends move events only while a button is held, and the tab under
        // the pointer would go stale.
        setMouseTracking(true);
    }
    int pointerTab() const { return m_pointerTab; }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const int tab = tabAt(e->position().toPoint());
        // Compared with the control's page, not the strip's own tab: while the current page's tab
        // is hidden the strip rests on another one, and a click on that would bring no
        // currentChanged.
        if (e->button() == Qt::LeftButton && tab >= 0 && tab != m_owner->currentPage()) {
            m_owner->setCurrentPage(tab);
            e->accept();
            return;
        }
        QTabBar::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Set before MouseMove is emitted, so a handler that calls tabUnderPointer() gets the tab
        // of this very move.
        m_pointerTab = tabAt(e->position().toPoint());
        QTabBar::mouseMoveEvent(e);
        emit m_owner->MouseMove();
    }
    void leaveEvent(QEvent* e) override
    {
        m_pointerTab = -1;
        QTabBar::leaveEvent(e);
    }

private:
    PageControl* m_owner;
    int m_pointerTab = -1;
};

namespace {

// Assistive tools meet the tabs a strip shows, and only those: a hidden tab has no place
// among them, and a tab shown again takes its place back. The strip is named by its own
// name, never by its current tab. Every tab strip of the program is described so.
class PageTabAccessible : public LeafAccessible {
public:
    PageTabAccessible(QAccessibleInterface* parent, QTabBar* strip, int tab) : LeafAccessible(parent), m_strip(strip), m_tab(tab) {}
    // The strip pointer turns null when the strip is destroyed, and the tab number may outlast its
    // tab; the other methods test this before they touch the strip.
    bool isValid() const override { return m_strip && m_tab < m_strip->count(); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? plainCaption(m_strip->tabText(m_tab)) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_strip->tabRect(m_tab);
        return QRect(m_strip->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        s.selected = isValid() && m_strip->currentIndex() == m_tab;
        s.invisible = !isValid() || !m_strip->isVisible() || !m_strip->isTabVisible(m_tab);
        s.disabled = isValid() && !m_strip->isTabEnabled(m_tab);
        return s;
    }
    int tab() const { return m_tab; }

private:
    QPointer<QTabBar> m_strip;
    int m_tab;
};

class PageStripAccessible : public QAccessibleWidget {
public:
    explicit PageStripAccessible(QTabBar* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    ~PageStripAccessible() override
    {
        // The tab interfaces were registered with Qt in tabInterface(), so they are deleted
        // through its registry, which drops their ids as well.
        for (QAccessibleInterface* c : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(c));
    }
    int childCount() const override { return int(shownTabs().size()); }
    // Child numbers count shown tabs only: with tabs 0, 1, 2 and tab 1 hidden, child(1) is tab 2,
    // and indexOfChild() gives 1 for it. A hidden tab's interface yields -1 there.
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> shown = shownTabs();
        return index >= 0 && index < shown.size() ? tabInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it)
            if (it.value() == child)
                return int(shownTabs().indexOf(it.key()));
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int tab = strip()->tabAt(strip()->mapFromGlobal(QPoint(x, y)));
        return tab >= 0 && strip()->isTabVisible(tab) ? tabInterface(tab) : nullptr;
    }

private:
    QTabBar* strip() const { return static_cast<QTabBar*>(widget()); }
    QList<int> shownTabs() const
    {
        QList<int> shown;
        for (int i = 0; i < strip()->count(); ++i)
            if (strip()->isTabVisible(i))
                shown.append(i);
        return shown;
    }
    // Made at the first request and kept until the strip's interface goes, so a tool asking twice
    // meets the same object.
    QAccessibleInterface* tabInterface(int tab) const
    {
        QAccessibleInterface*& c = m_tabs[tab];
        if (!c) {
            c = new PageTabAccessible(const_cast<PageStripAccessible*>(this), strip(), tab);
            QAccessible::registerAccessibleInterface(c);
        }
        return c;
    }
    // Keyed by tab number, not by place among the shown tabs, so hiding a tab does not shift the
    // entries of the others.
    mutable QHash<int, QAccessibleInterface*> m_tabs;
};

} // namespace

QAccessibleInterface* TabStripAccessible(QTabBar* strip)
{
    return new PageStripAccessible(strip);
}

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), m_strip(new PageStrip(this)), m_stack(new QStackedWidget(this))
{
    installAccessibleControls();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_strip->setObjectName("tabStrip");
    m_strip->setExpanding(false);
    layout->addWidget(m_strip);
    // The stretch of 1 gives spare height to the pages, not to the strip.
    layout->addWidget(m_stack, 1);
    connect(m_strip, &QTabBar::currentChanged, this, &PageControl::stripChanged);
}

int PageControl::addPage(QWidget* page, const QString& caption)
{
    // The first tab added becomes the strip's current one at once and emits currentChanged(0);
    // unguarded, that would raise Switch(-1, 0).
    m_syncing = true;
    // Stack and strip are both appended to here, so one number serves for the page and its tab.
    const int index = m_stack->addWidget(page);
    m_strip->addTab(caption);
    m_syncing = false;
    if (m_current < 0) {
        m_current = index;
        m_stack->setCurrentIndex(index);
    }
    showCurrentOnStrip();
    return index;
}

int PageControl::count() const { return m_stack->count(); }

QWidget* PageControl::page(int index) const
{
    checkIndex(index);
    return m_stack->widget(index);
}

QString PageControl::caption(int index) const
{
    checkIndex(index);
    return m_strip->tabText(index);
}

void PageControl::setCaption(int index, const QString& caption)
{
    checkIndex(index);
    m_strip->setTabText(index, caption);
}

bool PageControl::isTabVisible(int index) const
{
    checkIndex(index);
    return m_strip->isTabVisible(index);
}

void PageControl::setTabVisible(int index, bool visible)
{
    checkIndex(index);
    // Hiding the current tab makes Qt select another and announce it. With tab 1 current and tab 2
    // chosen instead, stripChanged(2) would raise a Switch nobody asked for.
    m_syncing = true;
    m_strip->setTabVisible(index, visible);
    m_syncing = false;
    // When the current page's tab has just been shown again, this brings the strip back to it.
    showCurrentOnStrip();
}

int PageControl::currentPage() const { return m_current; }

bool PageControl::setCurrentPage(int index)
{
    checkIndex(index);
    // Tested before m_switching, so a handler may ask for the page still current and get true.
    if (index == m_current)
        return true;
    if (m_switching) {
        // A handler of Switch asked for yet another page: the switch under way decides.
        qWarning("PageControl %s: page %d asked for while a switch runs; ignored",
                 qPrintable(objectName()), index);
        return false;
    }
    // Lives only for this call: a handler must set it before it returns, not keep the pointer.
    bool cancel = false;
    m_switching = true;
    m_entering = index;
    try {
        emit Switch(m_current, index, &cancel);
    } catch (...) {
        // A handler that throws leaves the old page current; were the flag to stay set, every
        // later switch would be refused.
        m_switching = false;
        showCurrentOnStrip();
        throw;
    }
    m_switching = false;
    if (!cancel) {
        m_current = index;
        m_stack->setCurrentIndex(index);
    }
    showCurrentOnStrip();
    return !cancel;
}

int PageControl::tabUnderPointer() const { return m_strip->pointerTab(); }

QString PageControl::stripToolTip() const { return m_strip->toolTip(); }

void PageControl::setStripToolTip(const QString& text) { m_strip->setToolTip(text); }

// A tab chosen through this pointer still passes stripChanged, but tabs added or removed through
// it would break the shared numbering with the stack.
QTabBar* PageControl::tabBar() const { return m_strip; }

void PageControl::checkIndex(int index) const
{
    // Before the first page is added every index fails here.
    if (index < 0 || index >= count())
        throw VbError(InvalidPropertyArrayIndex, "Invalid property array index");
}

// The strip shows the current page's tab; a hidden current tab leaves the strip where
// Qt put it until the page changes.
void PageControl::showCurrentOnStrip()
{
    if (m_current < 0 || m_strip->currentIndex() == m_current || !m_strip->isTabVisible(m_current))
        return;
    m_syncing = true;
    m_strip->setCurrentIndex(m_current);
    m_syncing = false;
}

void PageControl::stripChanged(int index)
{
    if (m_syncing || index < 0 || index == m_current)
        return;
    // A refusal by a handler has already reset the strip, but one due to a switch under way has
    // not: if the strip moves to tab 2 while Switch(0, 1) runs, this puts it back on 0.
    if (!setCurrentPage(index))
        showCurrentOnStrip();
}

} // namespace vb
