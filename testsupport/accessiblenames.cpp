#include "accessiblenames.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace qvtest {

QMap<QString, QString> accessibleNames(QWidget& window)
{
    QMap<QString, QString> names;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        if (!a || !a->isValid() || depth > 64)
            return;
        if (QObject* o = a->object(); o && o->isWidgetType()) {
            // A part without a name of its own goes by its owner's name and its class.
            const QString key = !o->objectName().isEmpty() ? o->objectName()
                : o->parent() && !o->parent()->objectName().isEmpty()
                    ? o->parent()->objectName() + QLatin1Char('/') + QLatin1String(o->metaObject()->className())
                    : QString();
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
        QAccessible::EditableText, QAccessible::ComboBox, QAccessible::List,     QAccessible::SpinBox,
        QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::Button, QAccessible::PushButton,
        QAccessible::PageTab};
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    QStringList wrong;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        if (!a || !a->isValid() || depth > 64 || a->state().invisible)
            return;
        if (controls.contains(a->role())) {
            const QString name = a->text(QAccessible::Name);
            QString shown;
            auto* w = qobject_cast<QWidget*>(a->object());
            for (const QLabel* l : labels)
                if (w && l->buddy() == w && l->isVisible())
                    shown = l->text();
            const QString id = w ? w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className())
                                 : QStringLiteral("(part)");
            if (name.trimmed().isEmpty() || (!shown.isEmpty() && spokenLabel(name) != spokenLabel(shown)))
                wrong << id + QStringLiteral(": ") + name + QStringLiteral(" / ") + shown;
        }
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&window), 0);
    return wrong;
}

QString spokenLabel(const QString& label)
{
    QString s = label;
    s.remove(QLatin1Char('&'));
    s = s.trimmed();
    if (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    return s.trimmed();
}

} // namespace qvtest
