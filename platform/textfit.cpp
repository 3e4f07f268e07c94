#include "textfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace vb {

namespace {

// The text as shown: a mnemonic's ampersand takes no room, a doubled one shows as one.
QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

bool layoutHolds(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (const QLayout* inner = item->layout(); inner && layoutHolds(inner, w))
            return true;
    }
    return false;
}

// A control its design places (no layout of its parent arranges it).
bool placedByDesign(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return false;
    // What a compound control holds (the box of a combo, the viewport of a list) is its own.
    for (const QWidget* p = parent; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || p->inherits("QAbstractSpinBox") || p->inherits("QComboBox")
            || p->inherits("QTabBar") || p->inherits("QCalendarWidget"))
            return false;
    return !(parent->layout() && layoutHolds(parent->layout(), w));
}

// Whether a control placed by the design, at `size`, shows its text (or holds its layout).
bool fitsAt(const QWidget& w, const QSize& size)
{
    const QSize need = TextRoom(w);
    if (need.width() > size.width())
        return false;
    if (auto* l = qobject_cast<const QLabel*>(&w)) {
        if (!l->text().trimmed().isEmpty() && l->pixmap().isNull()) {
            const int high = l->wordWrap() ? l->heightForWidth(size.width()) : l->sizeHint().height();
            // A line a pixel or two taller than its box still shows whole.
            if (high > size.height() + 2)
                return false;
        }
    }
    if (const QLayout* layout = w.layout()) {
        const QSize least = layout->totalMinimumSize();
        if (least.width() > size.width() || least.height() > size.height())
            return false;
    }
    return true;
}

QSize scaled(const QSize& s, double f)
{
    return QSize(int(std::lround(s.width() * f)), int(std::lround(s.height() * f)));
}

} // namespace

QSize TextRoom(const QWidget& control)
{
    const QFontMetrics fm(control.font());
    if (auto* l = qobject_cast<const QLabel*>(&control)) {
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull())
            return {};
        if (l->wordWrap()) {
            // The longest word must fit the width.
            int word = 0;
            for (const QString& w : l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                word = qMax(word, fm.horizontalAdvance(w));
            return QSize(word + 2 * (l->margin() + l->frameWidth()), l->heightForWidth(l->width()));
        }
        return l->sizeHint();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(&control)) {
        const QString text = shownText(b->text());
        if (text.trimmed().isEmpty())
            return {};
        if (auto* t = qobject_cast<const QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            return b->sizeHint();
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return QSize(widestLine(fm, text) + 8 + icon, fm.height());
    }
    if (auto* g = qobject_cast<const QGroupBox*>(&control)) {
        const QString text = shownText(g->title());
        if (text.isEmpty())
            return {};
        return QSize(widestLine(fm, text) + 16 + (g->isCheckable() ? 20 : 0), fm.height());
    }
    return {};
}

double FitToText(QWidget& window)
{
    window.ensurePolished();
    QList<QWidget*> placed;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        w->ensurePolished();
        if (placedByDesign(w))
            placed << w;
    }
    const auto fits = [&](double f) {
        for (const QWidget* w : placed)
            if (!fitsAt(*w, scaled(w->size(), f)))
                return false;
        return true;
    };
    double f = 1.0;
    while (f < 2.0 && !fits(f))
        f += 0.05;
    if (f > 1.0) {
        // Parents before children would move each child twice as far: take every
        // geometry first, then set them.
        QList<QRect> was;
        for (const QWidget* w : placed)
            was << w->geometry();
        for (int i = 0; i < placed.size(); ++i) {
            const QRect& r = was[i];
            placed[i]->setGeometry(int(std::lround(r.x() * f)), int(std::lround(r.y() * f)),
                                   int(std::lround(r.width() * f)), int(std::lround(r.height() * f)));
        }
    }

    // The window: grown by the factor, and to what its layout needs.
    const bool fixed = window.minimumSize() == window.maximumSize() && window.minimumWidth() > 0;
    QSize size = scaled(window.size(), f);
    if (const QLayout* layout = window.layout())
        size = size.expandedTo(layout->totalMinimumSize());
    if (const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    // A window its layout sizes at its first showing is left to it.
    if (fixed)
        window.setFixedSize(size);
    else if (window.testAttribute(Qt::WA_Resized) && size != window.size())
        window.resize(size);
    return f;
}

void SetShownText(QLabel& label, const QString& text)
{
    if (!label.isVisible()) {
        label.setText(text);
        return;
    }
    label.setMinimumSize(label.minimumSize().expandedTo(label.size()));
    label.setText(text);
    // A busy line stands for work that holds this thread until it ends: it is laid out and
    // painted now, not once the work has ended.
    if (QLayout* layout = label.window()->layout())
        layout->activate();
    label.repaint();
}

} // namespace vb
