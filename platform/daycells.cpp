/*
 * Presents a painted calendar to accessibility tools as a table whose children are its day cells.
 * The factory accepts widgets whose class name was registered and which also implement DayCells;
 * the table interface then makes leaf interfaces for the cells when asked, and both put their
 * questions to the widget through DayCells. Registration has to come before a tool asks for the
 * widget, or the factory declines it.
 */
#include "daycells.h"

#include "accessible.h"

#include <QAccessible>
#include <QWidget>

namespace vb {

namespace {

class DayCellAccessible : public LeafAccessible {
public:
    DayCellAccessible(QAccessibleInterface* parent, QWidget* widget, DayCells* cells, int cell)
        : LeafAccessible(parent), m_widget(widget), m_cells(cells), m_cell(cell) {}
    // Cells are not removed when the count falls, for instance from 42 to 35; those from 35 on
    // then report themselves invalid.
    bool isValid() const override { return m_widget && m_cell < m_cells->cellCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return m_cells->cellName(m_cell);
        if (t == QAccessible::Value || t == QAccessible::Description)
            return m_cells->cellText(m_cell);
        return QString();
    }
    QRect rect() const override
    {
        const QRect r = m_cells->cellRect(m_cell);
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = m_cells->cellSelected(m_cell);
        return s;
    }

private:
    QWidget* m_widget;
    DayCells* m_cells;
    int m_cell;
};

class DayCellsAccessible : public QAccessibleWidget {
public:
    DayCellsAccessible(QWidget* w, DayCells* cells) : QAccessibleWidget(w, QAccessible::Table), m_cells(cells) {}
    ~DayCellsAccessible() override
    {
        // The children were registered with QAccessible, so they are released through it rather
        // than by a plain delete.
        for (QAccessibleInterface* c : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(c));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return m_cells->cellsTitle();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return m_cells->cellCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= m_cells->cellCount())
            return nullptr;
        // Filling in order keeps list position equal to cell number: asking for cell 5 first makes
        // cells 0 to 5.
        while (m_children.size() <= index) {
            auto* c = new DayCellAccessible(const_cast<DayCellsAccessible*>(this), widget(), m_cells, int(m_children.size()));
            QAccessible::registerAccessibleInterface(c);
            m_children.append(c);
        }
        return m_children[index];
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return int(m_children.indexOf(child)); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < m_cells->cellCount(); ++i)
            if (m_cells->cellRect(i).contains(p))
                return child(i);
        return nullptr;
    }

private:
    DayCells* m_cells;
    mutable QList<QAccessibleInterface*> m_children;
};

QList<QByteArray>& classNames()
{
    static QList<QByteArray> names;
    return names;
}

QAccessibleInterface* factory(const QString& key, QObject* object)
{
    if (!object || !object->isWidgetType() || !classNames().contains(key.toLatin1()))
        return nullptr;
    // DayCells is not a QObject, so it takes a dynamic_cast to cross from the object to that base.
    auto* cells = dynamic_cast<DayCells*>(object);
    return cells ? new DayCellsAccessible(static_cast<QWidget*>(object), cells) : nullptr;
}

} // namespace

void InstallDayCellsAccessible(const char* className)
{
    // The one factory serves every registered name, so it is installed with the first.
    if (classNames().isEmpty())
        QAccessible::installFactory(factory);
    if (!classNames().contains(className))
        classNames().append(className);
}

} // namespace vb
