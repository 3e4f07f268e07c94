#include "platform/accessible.h"

#include "platform/accesskeys.h"
#include "platform/pagecontrol.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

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
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        // The list's selected item follows the chosen one, as a screen reader reads it.
        const auto select = [box](int index) {
            if (QItemSelectionModel* selection = box->view()->selectionModel())
                selection->setCurrentIndex(box->model()->index(index, box->modelColumn(), box->rootModelIndex()),
                                           QItemSelectionModel::ClearAndSelect);
        };
        QObject::connect(box, &QComboBox::currentIndexChanged, box, select);
        select(box->currentIndex());
    }
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    // Its parts, as a screen reader reads the chosen item: the list, whose selected item is
    // the chosen one, and the typing line of a box that takes a typed value.
    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable() && box()->lineEdit()) {
            // The typing line is the box's own, read under the box's name.
            QLineEdit* line = box()->lineEdit();
            if (const QString name = text(QAccessible::Name); line->accessibleName() != name)
                line->setAccessibleName(name);
            return QAccessible::queryAccessibleInterface(line);
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* part) const override
    {
        if (!part)
            return -1;
        if (part->object() == box()->view())
            return 0;
        if (box()->isEditable() && part->object() == box()->lineEdit())
            return 1;
        return -1;
    }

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

// A click of the left button in the middle of a label the program treats as a button.
void clickLabel(QWidget* w)
{
    const QPointF at = QPointF(w->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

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
        if (action == pressAction())
            clickLabel(widget());
    }
};

// The keyboard of a label the program treats as a button, as of a push button: Space or
// Enter clicks it, and a line drawn round it shows that it has the focus. The line takes
// the place of a margin as wide, so the text does not move. A frame's width is part of
// the label's contents margins, and the frame is drawn round the contents: the margins are
// let go before the frame is set, so the line runs along the label's own edges on all four
// sides, a point wide (two pixels on a screen of 144 dots an inch).
class LabelButtonKeys : public QObject {
public:
    using QObject::QObject;

    static void markFocus(QLabel* label, bool focused)
    {
        const int width = std::max(1, int(std::lround(label->logicalDpiX() / 96.0)));
        label->setContentsMargins(QMargins());
        label->setLineWidth(width);
        label->setFrameStyle(focused ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        label->setFrameRect(QRect());
        if (!focused)
            label->setContentsMargins(width, width, width, width);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            clickLabel(label);
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            markFocus(label, event->type() == QEvent::FocusIn);
            return false;
        default:
            return false;
        }
    }
};

// The drop-down it opens, the tool button's own or its action's.
QMenu* dropDownOf(const QToolButton* button)
{
    if (QMenu* menu = button->menu())
        return menu;
    return button->defaultAction() ? button->defaultAction()->menu<QMenu*>() : nullptr;
}

// A tool button with a drop-down: the drop-down is its part, so a screen reader reaches
// its items while it is open.
class DropDownButtonAccessible : public QAccessibleWidget {
public:
    explicit DropDownButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::ButtonDropDown) {}
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return plainCaption(button()->text());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        s.expanded = dropDownOf(button()) && dropDownOf(button())->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    int childCount() const override { return dropDownOf(button()) ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        QMenu* menu = dropDownOf(button());
        return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* part) const override
    {
        return part && dropDownOf(button()) && part->object() == dropDownOf(button()) ? 0 : -1;
    }
    QStringList actionNames() const override { return QStringList{pressAction(), showMenuAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            button()->click();
        else if (action == showMenuAction())
            button()->showMenu();
    }
};

QAccessibleInterface* controlAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QComboBox"))
        return new NamedComboAccessible(static_cast<QComboBox*>(object));
    if (className == QLatin1String("QTabBar"))
        return TabStripAccessible(static_cast<QTabBar*>(object));
    if (className == QLatin1String("QToolButton") && dropDownOf(static_cast<QToolButton*>(object)))
        return new DropDownButtonAccessible(static_cast<QToolButton*>(object));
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
    // Reached with Tab and chosen with Space or Enter, as a button is.
    static LabelButtonKeys* const keys = new LabelButtonKeys(QCoreApplication::instance());
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(keys);
    LabelButtonKeys::markFocus(label, label->hasFocus());
    // A description made before (as the label was made) gives way to the button's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label); made && made->role() != QAccessible::Button)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace vb
