/*
 * Converts between twips and pixels, and keeps a container's children in proportion to it. Each
 * child's rectangle is stored once in m_places as fractions of the container, and every later
 * resize multiplies those fractions by the new size. Since the children's current geometry is not
 * read again, rounding does not build up.
 */
#include "elastic.h"

#include <QLayout>
#include <QResizeEvent>
#include <cmath>

namespace qv {

int Pixels(double twips)
{
    // Rounds to the nearest pixel, so the way back is not exact: 100 twips give 7 pixels, which
    // give 105 twips.
    return int(std::lround(twips / TwipsPerPixel));
}

int Twips(int pixels)
{
    return pixels * TwipsPerPixel;
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

ElasticContainer::ElasticContainer(QWidget* parent) : QWidget(parent) {}

void ElasticContainer::setChildLayoutMode(int mode)
{
    m_mode = mode;
    m_places.clear();
    if (m_mode == 7)
        takePlaces();
}

void ElasticContainer::takePlaces()
{
    const double w = width();
    const double h = height();
    // Avoids dividing by zero; m_places stays empty, which tells resizeEvent to take the places
    // later.
    if (w <= 0 || h <= 0)
        return;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QRect g = child->geometry();
        m_places.insert(child, QRectF(g.x() / w, g.y() / h, g.width() / w, g.height() / h));
    }
}

void ElasticContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_mode != 7 || layout())
        return;
    // Places taken while the container had no size yet are taken at its first real size.
    if (m_places.isEmpty()) {
        // The children still stand as they did at the old size, so that is the divisor: x 50 in
        // width 200 is 0.25, hence 100 at width 400.
        const QSize old = event->oldSize();
        if (old.width() <= 0 || old.height() <= 0)
            return;
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                continue;
            const QRect g = child->geometry();
            m_places.insert(child, QRectF(double(g.x()) / old.width(), double(g.y()) / old.height(),
                                          double(g.width()) / old.width(), double(g.height()) / old.height()));
        }
    }
    const double w = width();
    const double h = height();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const auto it = m_places.constFind(child);
        // A child added after the places were taken has no entry and stays put.
        if (it == m_places.cend())
            continue;
        const QRectF& p = it.value();
        child->setGeometry(int(std::lround(p.x() * w)), int(std::lround(p.y() * h)),
                           int(std::lround(p.width() * w)), int(std::lround(p.height() * h)));
    }
}

} // namespace qv
