#include "platform/accessible.h"

#include "platform/accesskeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace vb {

namespace {

const char* const ButtonProperty = "qvAnnouncedAsButton";

// The label that names a control: the one whose buddy it is, in the control's window.
QString labelOf(QWidget* control)
{
    for (const QLabel* l : control->window()->findChildren<QLabel*>())
        if (l->buddy() == control)
            return plainCaption(l->text()).trimmed();
    return QString();
}

class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The box is one control: its typing line and its list are read through its value.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        auto* box = static_cast<QComboBox*>(widget());
        if (t == QAccessible::Value)
            return box->isEditable() && box->lineEdit() ? box->lineEdit()->text() : box->currentText();
        if (t == QAccessible::Name) {
            const QString name = box->accessibleName();
            return name.isEmpty() ? labelOf(box) : name;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

class LabelButtonAccessible : public QAccessibleWidget {
public:
    explicit LabelButtonAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction())
            return;
        QWidget* w = widget();
        const QPointF at = QPointF(w->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
};

QAccessibleInterface* controlAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QComboBox"))
        return new NamedComboAccessible(static_cast<QComboBox*>(object));
    if (object->property(ButtonProperty).toBool())
        if (auto* label = qobject_cast<QLabel*>(object))
            return new LabelButtonAccessible(label);
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessible);
        return true;
    }();
    (void)installed;
}

void nameByLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    if (control)
        control->setAccessibleName(plainCaption(label->text()).trimmed());
}

void announceAsButton(QLabel* label)
{
    installAccessibleControls();
    label->setProperty(ButtonProperty, true);
    // A description made before (as the label was made) gives way to the button's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label); made && made->role() != QAccessible::Button)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace vb
