#pragma once
// What assistive tools are told of the controls that Qt's own descriptions leave unnamed
// or misnamed on this desktop:
// - a drop-down list is named by its label (its accessible name, else the label whose
//   buddy it is), its value read apart, as for a text box, rather than by its value: the
//   chosen item is its value, the selected item of its list and the text of its typing line;
// - a tool button with a drop-down holds the drop-down as its part, so its items are
//   reached while it is open;
// - a tab strip shows only its shown tabs and is never named by its current tab;
// - a label the program treats as a button (a clickable letter) is presented as a button,
//   named by its text, whose Press action clicks it; the keyboard reaches it with Tab and
//   clicks it with Space or Enter.
// The descriptions are in place once installAccessibleControls() has run (every window
// of the program runs it; running it again does nothing).

#include <QAccessibleInterface>

class QLabel;
class QWidget;

namespace vb {

// A part of a painted control that assistive tools meet as a child without children of its
// own (a day of a calendar, a tab of a strip): no object, the parent's window.
class LeafAccessible : public QAccessibleInterface {
public:
    explicit LeafAccessible(QAccessibleInterface* parent) : m_parent(parent) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

private:
    QAccessibleInterface* m_parent;
};

// Names a control by the label shown beside it: the label becomes its buddy and the
// control takes the label's text, as it is read, for its accessible name (lists, date and
// time boxes take no name from a buddy of their own). Run again after the label's text
// changes.
void nameByLabel(QLabel* label, QWidget* control);

void installAccessibleControls();

// Presents a clickable label as a button: Press, Space and Enter send it a click of the left
// button, and Tab stops on it.
void announceAsButton(QLabel* label);

} // namespace vb
