#pragma once
// The page control of a window: a strip of tabs over a stack of pages (`tabPages`).
//
// Every change of the current page, whether the user clicks a tab or code sets the
// page, is raised first as Switch(oldTab, newTab, cancel); a handler that sets *cancel
// keeps the old page current and nothing changes. While the handler runs,
// currentPage() still gives the old page. Hiding a tab never changes the page by itself.

#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;
class QAccessibleInterface;

namespace vb {

class PageStrip;

// How assistive tools meet a tab strip: its shown tabs, and the strip named by its own name,
// never by its current tab (installAccessibleControls() describes every strip so).
QAccessibleInterface* TabStripAccessible(QTabBar* strip);

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // Appends a page with its tab caption and returns its number (from 0). The first
    // page added becomes current without a Switch.
    int addPage(QWidget* page, const QString& caption);
    int count() const;
    QWidget* page(int index) const;

    QString caption(int index) const;
    void setCaption(int index, const QString& caption);

    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);

    int currentPage() const;
    // The page being switched to while a Switch handler runs, else the current page.
    int enteredPage() const { return m_switching ? m_entering : currentPage(); }
    // Runs the switch to `index`; false when a Switch handler refused it. Setting the
    // page that is already current does nothing and raises nothing.
    bool setCurrentPage(int index);

    // The tab under the mouse pointer as the strip last saw it, -1 when none.
    int tabUnderPointer() const;
    QString stripToolTip() const;
    void setStripToolTip(const QString& text);

    QTabBar* tabBar() const;

signals:
    void Switch(int oldTab, int newTab, bool* cancel);
    // The mouse moved over the tab strip.
    void MouseMove();

private:
    friend class PageStrip;
    void checkIndex(int index) const;
    void showCurrentOnStrip();
    void stripChanged(int index);

    PageStrip* m_strip;
    QStackedWidget* m_stack;
    int m_current = -1;
    bool m_switching = false;   // a Switch handler is running
    int m_entering = 0;         // the page it switches to
    bool m_syncing = false;     // the strip is being changed by this control
};

} // namespace vb
