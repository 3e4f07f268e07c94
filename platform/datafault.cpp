#include "datafault.h"

#include "adodb/lockwait.h"
#include "adodb/errors.h"
#include "datacontrol.h"
#include "msgbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace vb {

DataFault DataFaultOf(const VbError& e)
{
    using K = adodb::ErrorKind;
    switch (adodb::kindOf(e)) {
    case K::Locked: return DataFault::Busy;
    case K::DiskFull: return DataFault::DiskFull;
    case K::ReadFailed: return DataFault::ReadFailed;
    case K::NotDataFile: return DataFault::NotDataFile;
    case K::TextOrderChanged: return DataFault::Rebuilt;
    case K::NotRebuilt: return DataFault::NotRebuilt;
    case K::DiskOrNetwork: return DataFault::NetworkLost;
    default: return DataFault::None;
    }
}

bool IsDataFault(const VbError& e)
{
    return DataFaultOf(e) != DataFault::None;
}

namespace {

QString appTitle()
{
    return QCoreApplication::applicationName();
}

// Said after a passing read error, whether a save or a list met it: the file was not
// changed, and whatever was typed is still on screen.
QString nothingLost()
{
    return QStringLiteral("\r\n\r\nNothing has been written to it, and nothing is lost. Try again in a moment.");
}

} // namespace

DataFaultMessage DataFaultMessageOf(const VbError& e)
{
    switch (DataFaultOf(e)) {
    case DataFault::None:
        return {};
    case DataFault::Busy:
        return {QStringLiteral("Data File Busy"),
                QStringLiteral("The data file is busy: another desktop is still saving a large change to it.\r\n\r\n"
                               "Nothing has been saved yet, and nothing is lost. Wait a moment, then try again.")};
    case DataFault::DiskFull:
        return {QStringLiteral("Disk Full"),
                QStringLiteral("The disk holding the data file is full. Your change was not saved: free some space and "
                               "save again.")};
    case DataFault::ReadFailed:
        return {QStringLiteral("Data File Not Read"), e.description() + nothingLost()};
    case DataFault::NotDataFile:
        return {QStringLiteral("Not a Data File"), e.description() + QStringLiteral(" Nothing has been written to it.")};
    case DataFault::Rebuilt:
        return {QStringLiteral("Data File Rebuilt"), e.description()};
    case DataFault::NotRebuilt:
        return {QStringLiteral("Data File Not Ready"), e.description()};
    case DataFault::NetworkLost:
        return {QStringLiteral("Checking Diary Reminders"),
                QStringLiteral("The network or a disk has been disconnected. This program will now end.\r\n"
                               "Check the network connection and back-end folder is available before\r\n"
                               "starting up this copy of ")
                    + appTitle() + QStringLiteral(" again")};
    }
    return {};
}

DataFaultMessage SettingsNotWrittenMessage(const QString& path, bool diskFull)
{
    const QString why = diskFull ? QStringLiteral("the disk is full")
                                 : QStringLiteral("the file or its folder cannot be written to");
    const QString remedy = diskFull ? QStringLiteral("Free some space on that disk, then make the change again.")
                                    : QStringLiteral("Check that the file and its folder may be written, then make "
                                                     "the change again.");
    return {QStringLiteral("Settings Not Saved"),
            QStringLiteral("The settings file ") + QDir::toNativeSeparators(path)
                + QStringLiteral(" could not be written: ") + why
                + QStringLiteral(".\r\n\r\nThe new setting was not stored; the settings the file held are kept, and ")
                + appTitle() + QStringLiteral(" goes on. ") + remedy};
}

bool TellDataFault(const VbError& e)
{
    const DataFault fault = DataFaultOf(e);
    if (fault == DataFault::None)
        return false;
    // A list that could not be read has been told by its data control as it met it.
    if (DataControl::WasReported(e))
        return true;
    const DataFaultMessage m = DataFaultMessageOf(e);
    MsgBox(m.text, vbOKOnly | vbExclamation, m.title);
    if (fault == DataFault::NetworkLost)
        EndProgram(0);
    return true;
}

namespace {

// The window of a wait: shown at the first call of a wait, gone once the calls have stopped
// for a moment (the wait ended and the program went back to its events).
class LockWaitDisplay : public adodb::LockWaitObserver {
public:
    void waitingForLock(std::chrono::milliseconds) override
    {
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        m_lastCall.start();
        if (!m_window)
            build();
        if (!m_window->isVisible()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            place();
            m_window->show();
            m_ended.start();
        }
        // The window is painted, and no other window's input is taken while the lock is
        // waited for. A statement run by an event handled meanwhile that waits as well shows
        // the same window and paints nothing more.
        if (m_painting)
            return;
        m_painting = true;
        m_window->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_painting = false;
    }

private:
    void build()
    {
        m_window = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_window->setObjectName(QStringLiteral("frmLockWait"));
        m_window->setFrameStyle(QFrame::Box | QFrame::Raised);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(m_window);
        auto* line = new QLabel(QStringLiteral("Another desktop is saving to the data file. ")
                                    + QCoreApplication::applicationName()
                                    + QStringLiteral(" goes on as soon as it is done."),
                                m_window);
        line->setObjectName(QStringLiteral("lblLockWait"));
        layout->addWidget(line);
        m_ended.setInterval(200);
        QObject::connect(&m_ended, &QTimer::timeout, [this] {
            if (m_lastCall.isValid() && m_lastCall.elapsed() < 300)
                return;
            m_ended.stop();
            m_window->hide();
            QApplication::restoreOverrideCursor();
        });
    }

    // Over the middle of the active window, else of the screen.
    void place()
    {
        m_window->adjustSize();
        QRect over;
        if (QWidget* active = QApplication::activeWindow())
            over = active->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            over = screen->availableGeometry();
        m_window->move(over.center() - m_window->rect().center());
    }

    QFrame* m_window = nullptr;
    QTimer m_ended;
    QElapsedTimer m_lastCall;
    bool m_painting = false;
};

} // namespace

void ShowLockWaits()
{
    static LockWaitDisplay* display = new LockWaitDisplay;
    adodb::setLockWaitObserver(display);
}

} // namespace vb
