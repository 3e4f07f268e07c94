#pragma once
// The progress of the offline copy's refresh at close. It shows only when the copy has
// taken longer than a second (a large data file): a line saying what is being done and a
// bar, painted as the copy goes. The program is closing: it takes no input.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

class frmCopyProgress : public QDialog {
    Q_OBJECT

public:
    explicit frmCopyProgress(int showAfterMs = 1000, QWidget* parent = nullptr);

    // The copy's report: pages copied of the file's pages, or the check of the copy under way.
    void report(qint64 pagesCopied, qint64 pages, bool checking);

    QLabel* lblStatus;
    QProgressBar* barProgress;

private:
    QElapsedTimer m_started;
    QElapsedTimer m_painted;
    int m_showAfterMs;
    bool m_checking = false;
};
