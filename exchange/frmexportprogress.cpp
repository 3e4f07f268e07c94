/*
 * Keeps one progress window for the export and puts it on show. DisplayExportProgress reuses the
 * window while it is loaded, makes a new one otherwise, and sets its text and bar back to the
 * start. ExportProgress hands out that same window, whose label, bar and button are public for the
 * caller to change. Close starts hidden, and until it is shown Esc does nothing.
 */
#include "frmexportprogress.h"

#include "mainlink.h"

#include "customise/colourscheme.h"
#include "diary/isformloaded.h"
#include "mainwindow/elastic.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qv;

namespace {
QPointer<frmExportProgress>& theWindow()
{
    // The guarded pointer turns null by itself when the window is destroyed, so no caller gets a
    // dangling one.
    static QPointer<frmExportProgress> w;
    return w;
}
} // namespace

frmExportProgress::frmExportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportProgress"));
    setWindowTitle(QStringLiteral("Exporting Data"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Pixels(8070), Pixels(1305));
    lblExport = new QLabel(QStringLiteral("Exporting to Text File ..."), this);
    lblExport->setObjectName(QStringLiteral("lblExport"));
    progExport = new QProgressBar(this);
    progExport->setObjectName(QStringLiteral("progExport"));
    progExport->setFixedWidth(Pixels(7710));
    progExport->setRange(0, 100);
    progExport->setValue(0);
    progExport->setTextVisible(false);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    cmdClose->setAutoDefault(true);
    cmdClose->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblExport);
    layout->addWidget(progExport);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, &frmExportProgress::cmdClose_Click);
    ApplySchemeToForm(*this);
}

void frmExportProgress::reject()
{
    // isHidden asks about the button's own state, not about whether the window around it is on the
    // screen.
    if (!cmdClose->isHidden())
        cmdClose_Click();
}

void frmExportProgress::cmdClose_Click()
{
    done(QDialog::Accepted);
    UnloadForm(*this);
}

namespace qv {

frmExportProgress* ExportProgress()
{
    frmExportProgress* w = theWindow();
    // A window that still exists but is no longer loaded counts as none, so the next export makes
    // a new one.
    return w && IsFormLoaded(QStringLiteral("frmExportProgress")) ? w : nullptr;
}

void DisplayExportProgress(const QString& strType, long lngCount)
{
    try {
        frmExportProgress* w = ExportProgress();
        if (!w) {
            w = new frmExportProgress(&exchangelink::MainWindow());
            theWindow() = w;
        }
        w->setModal(false);
        w->show();
        w->lblExport->setText(QStringLiteral("Exporting to ") + strType + QStringLiteral("..."));
        // A QProgressBar with minimum and maximum both 0 shows a busy indicator, so an export of 0
        // lines gets the maximum 1 and an empty bar.
        w->progExport->setMaximum(lngCount > 0 ? int(lngCount) : 1);
        w->progExport->setValue(0);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                   + QStringLiteral(" in procedure DisplayExportProgress of Form frmCompanies"));
    }
}

} // namespace qv
