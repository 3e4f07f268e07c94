/*
 * Tells the user how a long copy is getting on, without taking clicks or keys. The constructor
 * starts a clock, and report alone shows, updates and paints the window, so nothing appears or
 * moves between two reports.
 */
#include "frmcopyprogress.h"

#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmCopyProgress::frmCopyProgress(int showAfterMs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_showAfterMs(showAfterMs)
{
    setObjectName(QStringLiteral("frmCopyProgress"));
    setWindowTitle(qv::gstrAppTitle);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(barProgress);
    setMinimumWidth(420);
    m_started.start();
}

void frmCopyProgress::report(qint64 pagesCopied, qint64 pages, bool checking)
{
    if (!isVisible()) {
        if (m_started.elapsed() < m_showAfterMs)
            return;
        show();
    } else if (checking == m_checking && m_painted.isValid() && m_painted.elapsed() < 50) {
        // Within a step only every 50 ms; the step's change is always shown.
        return;
    }
    m_checking = checking;
    if (checking) {
        lblStatus->setText(QStringLiteral("Checking the copy of the data file..."));
        // A range from 0 to 0 turns the bar into a busy indicator; the page counts are not used
        // during the check.
        barProgress->setRange(0, 0);
    } else {
        lblStatus->setText(QStringLiteral("Copying the data file for working disconnected..."));
        barProgress->setRange(0, 1000);
        // Thousandths of the file, multiplied in 64 bits before dividing: 300 of 1200 pages gives
        // 250. No pages gives 0 instead of a division by zero.
        barProgress->setValue(pages > 0 ? int(pagesCopied * 1000 / pages) : 0);
    }
    // Painted, nothing else: a click waits until the close has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after painting, so the 50 ms do not include the time the painting took.
    m_painted.start();
}
