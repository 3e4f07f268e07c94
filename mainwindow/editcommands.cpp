// The Edit menu's Cut, Copy and Paste, and the copy of the sales chart. They act on the
// control that had the focus when the tool was clicked (`ctlPreviousControl`): the menu
// bar takes no focus, so that is the control the user was working in.
#include "modmenusandtools.h"

#include "frmcompanies.h"

#include "platform/chart.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qv {

namespace {

// A text box: a one-line or several-line box of its own, not the edit part of a combo
// box or of a date or number box.
bool isTextBox(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<const QComboBox*>(w->parentWidget()) && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget());
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

QString selectedText(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->selectedText();
    QTextCursor cursor = qobject_cast<QTextEdit*>(box) ? static_cast<QTextEdit*>(box)->textCursor()
                                                      : static_cast<QPlainTextEdit*>(box)->textCursor();
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Replaces the selection, or inserts at the caret, as typing does.
void setSelectedText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->insert(text);
        return;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(box))
        edit->insertPlainText(text);
    else
        static_cast<QPlainTextEdit*>(box)->insertPlainText(text);
}

void showError(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

} // namespace

void mnuChartCopy()
{
    frmCompanies& w = frmCompanies::instance();
    // A chart not yet laid out is drawn at its least size.
    const QSize size = w.Chart2d1->size().isEmpty() ? w.Chart2d1->minimumSize() : w.Chart2d1->size();
    QApplication::clipboard()->setImage(w.Chart2d1->grab(QRect(QPoint(0, 0), size)).toImage());
}

void mnuEditCopyField()
{
    try {
        frmCompanies& w = frmCompanies::instance();
        QApplication::clipboard()->clear();
        QWidget* control = w.ctlPreviousControl;
        if (w.tabPages->currentPage() == 6) {
            mnuChartCopy();
            return;
        }
        if (isTextBox(control)) {
            QApplication::clipboard()->setText(selectedText(control));
            return;
        }
        if (control && control == w.Chart2d1)
            mnuChartCopy();
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("mnuEditCopyField"));
    }
}

void mnuEditCut()
{
    try {
        frmCompanies& w = frmCompanies::instance();
        QApplication::clipboard()->clear();
        QWidget* control = w.ctlPreviousControl;
        if (!isTextBox(control))
            return;
        QApplication::clipboard()->setText(selectedText(control));
        setSelectedText(control, QString());
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("mnuEditCut"));
    }
}

void mnuEditPaste()
{
    try {
        frmCompanies& w = frmCompanies::instance();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasText())
            return;
        QWidget* control = w.ctlPreviousControl;
        if (!isTextBox(control))
            return;
        setSelectedText(control, data->text());
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("mnuEditPaste"));
    }
}

} // namespace qv
