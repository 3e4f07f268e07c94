/*
 * Reads and writes the record page's boxes through plain QWidget pointers, choosing the handling
 * by the widget's actual class, and words the error boxes and history labels. The functions keep
 * no state of their own.
 */
#include "recordwindow.h"

#include "platform/datafault.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

namespace qv::rec {

QString boxText(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* memo = qobject_cast<const QTextEdit*>(box))
        return memo->toPlainText();
    // Null and other widget kinds land here too, indistinguishable from an empty box.
    return QString();
}

void setBoxText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText(text);
    else if (auto* memo = qobject_cast<QTextEdit*>(box))
        memo->setPlainText(text);
}

int checkValue(const QWidget* box)
{
    const auto* check = qobject_cast<const QCheckBox*>(box);
    if (!check)
        return 0;
    switch (check->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

QString controlName(const QWidget* control)
{
    // Focus can rest on an unnamed inner child, so the climb finds the control it belongs to.
    while (control && control->objectName().isEmpty())
        control = control->parentWidget();
    if (!control)
        return QString();
    QString name = control->objectName();
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    // "cboStatus(2)" becomes "cboStatus"; a name starting with the bracket stays whole, never
    // empty.
    if (paren > 0)
        name.truncate(paren);
    return name;
}

void errorBox(const vb::VbError& e, const QString& suffix, const QString& title, int buttons)
{
    if (vb::TellDataFault(e))
        return;
    // The suffix needs its own leading space: 13, "Type mismatch" and " in X" give "13 Type
    // mismatch in X".
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + suffix, buttons, title);
}

QString historyCaption(const QVariant& name, const QVariant& reference)
{
    const QString text = name.isNull() ? QString() : name.toString();
    if (!text.isEmpty())
        return text;
    return QStringLiteral("No ") + gstrTermRecord.toLower() + QStringLiteral(" name - Reference ") + reference.toString();
}

} // namespace qv::rec
