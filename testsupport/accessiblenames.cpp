/*
 * Compares what assistive tools are told about a window with what its widgets show, and gives the
 * differences as lines of text. One recursive walk of the accessible tree maps widgets to the
 * names read; a second checks each control's name, chosen item and tab list name. The second
 * walk's result is joined with texts hidden by overlapping siblings, which are found through the
 * widget tree instead. Findings are returned and not kept, so a result describes the window at the
 * moment of the call.
 */
#include "accessiblenames.h"

#include "platform/accesskeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace qvtest {

namespace {

// One letter or digit is enough: "2" passes, while "" and "|<" fail.
bool readsAWord(const QString& name)
{
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// Whether a drop-down's chosen item reaches assistive tools as a screen reader reads it:
// its value, and the selected item of its list or the text of its typing line.
bool exposesChosenItem(QAccessibleInterface* a, const QComboBox& box)
{
    // An editable box is judged by its typed text, which need not match an item of its list.
    const QString chosen = box.isEditable() && box.lineEdit() ? box.lineEdit()->text() : box.currentText();
    // With nothing chosen there is nothing to read out, so the box passes.
    if (chosen.isEmpty())
        return true;
    // The value alone does not suffice: a child must repeat the text too, either as an editable
    // part's value or as a selected list item's name.
    if (a->text(QAccessible::Value) != chosen)
        return false;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* part = a->child(i);
        if (!part)
            continue;
        if (part->role() == QAccessible::EditableText && part->text(QAccessible::Value) == chosen)
            return true;
        if (part->role() == QAccessible::List)
            for (int r = 0; r < part->childCount(); ++r)
                if (QAccessibleInterface* item = part->child(r);
                    item && item->state().selected && item->text(QAccessible::Name) == chosen)
                    return true;
    }
    return false;
}

// The text a control shows of its own: a label's, a group's caption, a button's or an
// option's caption.
QString shownText(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    // Other widgets give a null string, which makes coveredTexts pass over them.
    return QString();
}

// The labels, groups and buttons of the window that a shown sibling drawn above them
// covers whole: a screen reader reads them as showing.
QStringList coveredTexts(QWidget& window)
{
    QStringList covered;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString text = shownText(w);
        if (!w->isVisible() || text.trimmed().isEmpty() || !w->parentWidget())
            continue;
        const QObjectList& siblings = w->parentWidget()->children();
        // Qt keeps sibling widgets in stacking order, so those after w are drawn above it.
        // Siblings share their parent's coordinates, so geometries compare directly: one at (0,0)
        // sized 200x100 covers a label at (10,10) sized 50x20. A partial overlap is not reported,
        // and two covering siblings give two lines.
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings[i]);
            if (above && !above->isWindow() && above->isVisible() && above->geometry().contains(w->geometry()))
                covered << w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className())
                               + QStringLiteral(": \"") + text + QStringLiteral("\" read as showing under ")
                               + above->objectName();
        }
    }
    return covered;
}

} // namespace

QMap<QString, QString> accessibleNames(QWidget& window)
{
    QMap<QString, QString> names;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        // The depth limit ends the recursion even if the tree should loop back on itself.
        if (!a || !a->isValid() || depth > 64)
            return;
        if (QObject* o = a->object(); o && o->isWidgetType()) {
            // A part without a name of its own goes by its owner's name and its class.
            const QString key = !o->objectName().isEmpty() ? o->objectName()
                : o->parent() && !o->parent()->objectName().isEmpty()
                    ? o->parent()->objectName() + QLatin1Char('/') + QLatin1String(o->metaObject()->className())
                    : QString();
            // Parents are visited before their children, so when two widgets share a key the outer
            // or earlier one keeps it.
            if (!key.isEmpty() && !names.contains(key))
                names.insert(key, a->text(QAccessible::Name));
        }
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&window), 0);
    return names;
}

QStringList misnamedControls(QWidget& window)
{
    static const QList<QAccessible::Role> controls{
        QAccessible::EditableText, QAccessible::ComboBox,    QAccessible::List,       QAccessible::Table,
        QAccessible::Tree,         QAccessible::SpinBox,     QAccessible::CheckBox,   QAccessible::RadioButton,
        QAccessible::Button,       QAccessible::PushButton,  QAccessible::ButtonMenu, QAccessible::ButtonDropDown,
        QAccessible::PageTab};
    // These roles are a subset of controls; the rest, such as text boxes and tables, are also
    // compared with their buddy label.
    static const QList<QAccessible::Role> captioned{
        QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::Button,
        QAccessible::PushButton, QAccessible::ButtonMenu,  QAccessible::ButtonDropDown, QAccessible::PageTab};
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    QStringList wrong;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        // Returning here drops the whole subtree, so nothing below an invisible element is
        // checked.
        if (!a || !a->isValid() || depth > 64 || a->state().invisible)
            return;
        // Parts that are not widgets leave w null; no label can then be their buddy, and only the
        // test for a readable name applies.
        auto* w = qobject_cast<QWidget*>(a->object());
        const QString id = w ? w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className())
                             : QStringLiteral("(part)");
        const QString name = a->text(QAccessible::Name);
        if (controls.contains(a->role())) {
            QString shown;
            // If several visible labels have the same buddy, the last one found counts.
            for (const QLabel* l : labels)
                if (w && l->buddy() == w && l->isVisible())
                    shown = l->text();
            // A box or list takes its label's name; a button or check box has a caption of its own.
            const bool namedByLabel = !captioned.contains(a->role());
            // Both sides go through spokenLabel, so the label "Date:" agrees with the name "Date".
            // Without a visible buddy label the comparison is skipped.
            if (!readsAWord(name) || (namedByLabel && !shown.isEmpty() && spokenLabel(name) != spokenLabel(shown)))
                wrong << id + QStringLiteral(": ") + name + QStringLiteral(" / ") + shown;
        }
        if (a->role() == QAccessible::ComboBox)
            if (auto* box = qobject_cast<QComboBox*>(w); box && !exposesChosenItem(a, *box))
                wrong << id + QStringLiteral(": chosen item \"") + box->currentText() + QStringLiteral("\" not read");
        if (a->role() == QAccessible::PageTabList)
            for (int i = 0; i < a->childCount(); ++i)
                if (QAccessibleInterface* tab = a->child(i); tab && !name.isEmpty() && tab->text(QAccessible::Name) == name)
                    wrong << id + QStringLiteral(": tab list named by its tab \"") + name + QLatin1Char('"');
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&window), 0);
    // coveredTexts searches all descendants itself, so it runs once per window and not at each
    // step of the walk.
    return wrong + coveredTexts(window);
}

QStringList misnamedControlsOfShownWindows()
{
    QStringList wrong;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // topLevelWidgets lists hidden windows as well, hence the visibility test.
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        for (const QString& line : misnamedControls(*w))
            wrong << w->objectName() + QStringLiteral(" > ") + line;
    }
    return wrong;
}

QString spokenLabel(const QString& label)
{
    // Blanks are trimmed before the colon test, so that a colon followed by blanks is still last.
    // The final trim serves "Name :", which is left as "Name " once the colon goes.
    QString s = vb::plainCaption(label).simplified();
    if (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    return s.trimmed();
}

} // namespace qvtest
