/*
 * Builds the child controls of the print dialogs from design positions in twips, and holds two
 * behaviours those dialogs share for their date ranges. The control makers create a widget owned
 * by the given parent, hand it to one template that names and places it, then set what is
 * particular to its kind. The date helpers work on what the caller passes in, so nothing is kept
 * here between calls.
 */
#include "controls.h"

#include "mainwindow/elastic.h"
#include "platform/msgbox.h"
#include "platform/textfit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace qv::printcontrols {

namespace {
template <class W>
W* placed(W* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(TwipsRect(left, top, width, height));
    return w;
}
} // namespace

void FixedDialog(QDialog& dialog, const char* name, int width, int height)
{
    dialog.setObjectName(QString::fromLatin1(name));
    // CustomizeWindowHint drops the default title bar buttons; with the title hint alone no close
    // box is left.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setFixedSize(Pixels(width), Pixels(height));
}

void FitToText(QDialog& dialog)
{
    vb::FitToText(dialog);
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
              bool wrap)
{
    auto* l = placed(new QLabel(text, parent), name, left, top, width, height);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    return placed(new QGroupBox(caption, parent), name, left, top, width, height);
}

QRadioButton* Option(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    return placed(new QRadioButton(text, parent), name, left, top, width, height);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* b = placed(new QPushButton(text, parent), name, left, top, width, height);
    // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
    // then take Enter from the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* c = placed(new QComboBox(parent), name, left, top, width, height);
    c->setEditable(true);
    // Typed text stays in the edit field and is not added to the list; read it through
    // currentText().
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QDateEdit* DatePicker(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* d = placed(new QDateEdit(parent), name, left, top, width, height);
    d->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    d->setCalendarPopup(true);
    return d;
}

void PickersFollow(QRadioButton* enabling, QRadioButton* disabling, QDateEdit* start, QDateEdit* end)
{
    // The clicked signal comes from the user and not from setChecked(), so the caller sets the
    // pickers' first state itself.
    for (QRadioButton* option : {enabling, disabling})
        QObject::connect(option, &QRadioButton::clicked, start, [=] {
            start->setEnabled(option == enabling);
            end->setEnabled(option == enabling);
        });
}

bool DatesInOrder(const QDate& start, const QDate& end)
{
    if (start <= end)
        return true;
    vb::MsgBox(QStringLiteral("The Start Date should be the same as, or earlier than, the End Date"),
               vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Wrong Dates"));
    return false;
}

} // namespace qv::printcontrols
