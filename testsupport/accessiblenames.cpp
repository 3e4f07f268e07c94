#include "accessiblenames.h"

#include <QAccessible>
#include <QWidget>

#include <functional>

namespace qvtest {

QMap<QString, QString> accessibleNames(QWidget& window)
{
    QMap<QString, QString> names;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        if (!a || !a->isValid() || depth > 64)
            return;
        if (QObject* o = a->object(); o && o->isWidgetType() && !o->objectName().isEmpty()
                                      && !names.contains(o->objectName()))
            names.insert(o->objectName(), a->text(QAccessible::Name));
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&window), 0);
    return names;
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
