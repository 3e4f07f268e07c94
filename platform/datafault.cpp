#include "datafault.h"

#include "adodb/lockwait.h"
#include "adodb/errors.h"
#include "datacontrol.h"
#include "msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace vb {

DataFault DataFaultOf(const VbError& e)
{
    using K = adodb::ErrorKind;
    switch (adodb::kindOf(e)) {
    case K::Locked: return DataFault::Busy;
    case K::DiskFull: return DataFault::DiskFull;
    case K::ReadFailed: return DataFault::ReadFailed;
    case K::WriteFailed: return DataFault::WriteFailed;
    case K::NotDataFile: return DataFault::NotDataFile;
    case K::UnfinishedSave: return DataFault::UnfinishedSave;
    case K::TextOrderChanged: return DataFault::Rebuilt;
    case K::NotRebuilt: return DataFault::NotRebuilt;
    case K::ServerAway:
    case K::ServerAwayAtCommit:
    case K::ServerStillAway: return DataFault::ServerAway;
    case K::SaveCut:
    case K::SaveOutcomeUnknown: return DataFault::ConnectionLost;
    case K::SavedRowChanged: return DataFault::SavedChanged;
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

// Said after a passing read or write error, whether a save or a list met it: the file was
// not changed, and whatever was typed is still on screen.
QString nothingLost()
{
    return QStringLiteral("\r\n\r\nNothing has been written to it, and nothing is lost. Try again in a moment.");
}

} // namespace

QString BusyWords(const VbError& e, const QString& end)
{
    // The server's words are its error's own (the server named), a sentence of their own.
    QString cause = adodb::isBusyOnServer(e)
                        ? e.description().trimmed()
                        : QStringLiteral("The data file is busy: another desktop is still saving a large change to it");
    if (cause.endsWith(QLatin1Char('.')))
        cause.chop(1);
    return cause + end;
}

DataFaultMessage DataFaultMessageOf(const VbError& e)
{
    switch (DataFaultOf(e)) {
    case DataFault::None:
        return {};
    case DataFault::Busy:
        return {QStringLiteral("Data File Busy"),
                BusyWords(e)
                    + QStringLiteral("\r\n\r\nNothing has been saved yet, and nothing is lost. Wait a moment, then "
                                     "try again.")};
    case DataFault::DiskFull:
        return {QStringLiteral("Disk Full"),
                QStringLiteral("The disk holding the data file is full. Your change was not saved: free some space and "
                               "save again.")};
    case DataFault::ReadFailed:
        return {QStringLiteral("Data File Not Read"), e.description() + nothingLost()};
    case DataFault::WriteFailed:
        return {QStringLiteral("Data File Not Written"), e.description() + nothingLost()};
    case DataFault::NotDataFile:
        return {QStringLiteral("Not a Data File"), e.description() + QStringLiteral(" Nothing has been written to it.")};
    case DataFault::UnfinishedSave:
        return {QStringLiteral("Unfinished Save"), e.description()};
    case DataFault::Rebuilt:
        return {QStringLiteral("Data File Rebuilt"), e.description()};
    case DataFault::NotRebuilt:
        return {QStringLiteral("Data File Not Ready"), e.description()};
    case DataFault::ServerAway:
        return {QStringLiteral("Server Not Answering"), e.description()};
    case DataFault::ConnectionLost:
        return {QStringLiteral("Connection Lost"), e.description()};
    case DataFault::SavedChanged:
        return {QStringLiteral("Saved Entry Changed"), e.description()};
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

namespace {

// The box of a fault, and the end of the program after a lost network.
bool tell(DataFault fault, const DataFaultMessage& m)
{
    if (fault == DataFault::None)
        return false;
    MsgBox(m.text, vbOKOnly | vbExclamation, m.title);
    // The user now knows the server is away: the next whole wait with no answer ends it.
    if (fault == DataFault::ServerAway)
        adodb::noteServerAwayTold();
    if (fault == DataFault::NetworkLost)
        EndProgram(0);
    return true;
}

} // namespace

namespace {

std::function<bool()>& typedWorkCheck()
{
    static std::function<bool()> check;
    return check;
}

// A server told away once that stays away through a later action's wait. Where nothing typed
// would be lost the network is taken for lost and the program ends; while something typed
// waits to be saved the user is told again and chooses: the program goes on, keeping it, or
// ends now.
void tellStillAway(const VbError& e)
{
    if (!TypedWorkHeld()) {
        tell(DataFault::NetworkLost, DataFaultMessageOf(adodb::makeError(adodb::ErrorKind::DiskOrNetwork)));
        return;
    }
    const QString app = appTitle();
    if (MsgBox(e.description() + QStringLiteral("\r\n\r\nEnd ") + app
                   + QStringLiteral(" now? Yes ends it at once, and what you typed that is not saved is lost. No keeps ")
                   + app + QStringLiteral(" open with what you typed, so that you can save it once the server answers."),
               vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Server Not Answering"))
        == vbYes)
        EndProgram(0);
}

} // namespace

void SetTypedWorkCheck(std::function<bool()> check)
{
    typedWorkCheck() = std::move(check);
}

bool TypedWorkHeld()
{
    // An open dialog may hold what was typed into it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top) && !qobject_cast<QMessageBox*>(top))
            return true;
    const auto& check = typedWorkCheck();
    if (!check)
        return false;
    try {
        return check();
    } catch (const VbError&) {
        // What cannot be read now may hold a change.
        return true;
    }
}

namespace {

// The event loop level of the start-up's own work while a StartUpFaults guard lives, else -1.
int startUpLevel = -1;
std::optional<adodb::AdoError> startUpFault;

} // namespace

StartUpFaults::StartUpFaults() : m_previousLevel(std::exchange(startUpLevel, QThread::currentThread()->loopLevel()))
{
}

StartUpFaults::~StartUpFaults()
{
    startUpLevel = m_previousLevel;
    startUpFault.reset();
}

bool IsStartUpFault(const VbError& e)
{
    if (startUpLevel < 0 || QThread::currentThread()->loopLevel() != startUpLevel)
        return false;
    const DataFault fault = DataFaultOf(e);
    return fault == DataFault::Busy || fault == DataFault::DiskFull || fault == DataFault::UnfinishedSave;
}

void RaiseStartUpFault()
{
    if (!startUpFault)
        return;
    const adodb::AdoError fault = *std::exchange(startUpFault, std::nullopt);
    throw fault;
}

void ForgetStartUpFault()
{
    startUpFault.reset();
}

bool TellDataFault(const VbError& e)
{
    // The start-up tells it in its own box once its step is done.
    if (IsStartUpFault(e)) {
        if (!startUpFault) {
            const auto* ado = dynamic_cast<const adodb::AdoError*>(&e);
            startUpFault.emplace(e.number(), e.description(), ado ? ado->kind() : adodb::kindOf(e));
        }
        return true;
    }
    // A list that could not be read has been told by its data control as it met it.
    if (DataFaultOf(e) != DataFault::None && DataControl::WasReported(e))
        return true;
    if (adodb::kindOf(e) == adodb::ErrorKind::ServerStillAway) {
        tellStillAway(e);
        return true;
    }
    return tell(DataFaultOf(e), DataFaultMessageOf(e));
}

DataFaultMessage ViewNotRefreshedMessageOf(const VbError& e)
{
    QString cause;
    switch (DataFaultOf(e)) {
    case DataFault::None:
        return {};
    case DataFault::NetworkLost:
        return DataFaultMessageOf(e);
    case DataFault::Busy:
        cause = BusyWords(e);
        break;
    case DataFault::DiskFull:
        cause = QStringLiteral("The disk holding the data file is full.");
        break;
    case DataFault::ReadFailed:
    case DataFault::WriteFailed:
    case DataFault::ServerAway:
    case DataFault::ConnectionLost:
    case DataFault::NotDataFile:
    case DataFault::UnfinishedSave:
    case DataFault::Rebuilt:
    case DataFault::NotRebuilt:
        cause = e.description();
        break;
    }
    return {QStringLiteral("Saved, Not Shown"),
            QStringLiteral("Your change has been saved. Only the view could not be shown again just now:\r\n\r\n") + cause
                + QStringLiteral("\r\n\r\nDo not enter the change again: it is shown once the data file can be read "
                                 "(Refresh, or open the day again).")};
}

bool TellViewNotRefreshed(const VbError& e)
{
    return tell(DataFaultOf(e), ViewNotRefreshedMessageOf(e));
}

namespace {

// The window of a wait: shown at the first call of a wait, gone once the calls have stopped
// for a moment (the wait ended and the program went back to its events). Its line says what
// is waited for.
class LockWaitDisplay : public adodb::LockWaitObserver, public adodb::ServerWaitObserver {
public:
    void waitingForLock(std::chrono::milliseconds) override
    {
        waiting(QStringLiteral("Another desktop is saving to the data file. ") + QCoreApplication::applicationName()
                + QStringLiteral(" goes on as soon as it is done."));
    }

    void waitingForServerLock(std::chrono::milliseconds) override
    {
        waiting(QStringLiteral("Another desktop holds the entries this needs on the server. ")
                + QCoreApplication::applicationName() + QStringLiteral(" goes on as soon as it lets them go."));
    }

    void waitingForServer(std::chrono::milliseconds) override
    {
        waiting(QStringLiteral("The server is not answering. ") + QCoreApplication::applicationName()
                + QStringLiteral(" goes on as soon as it answers again."));
    }

private:
    void waiting(const QString& why)
    {
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        m_lastCall.start();
        if (!m_window)
            build();
        if (m_line->text() != why) {
            m_line->setText(why);
            if (m_window->isVisible())
                place();
        }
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

    void build()
    {
        m_window = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_window->setObjectName(QStringLiteral("frmLockWait"));
        m_window->setFrameStyle(QFrame::Box | QFrame::Raised);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(m_window);
        m_line = new QLabel(m_window);
        m_line->setObjectName(QStringLiteral("lblLockWait"));
        layout->addWidget(m_line);
        m_ended.setInterval(200);
        QObject::connect(&m_ended, &QTimer::timeout, [this] {
            if (m_lastCall.isValid() && m_lastCall.elapsed() < 300)
                return;
            end();
        });
    }

public:
    // The line and the busy pointer go.
    void end()
    {
        if (!m_window || !m_window->isVisible())
            return;
        m_ended.stop();
        m_window->hide();
        QApplication::restoreOverrideCursor();
    }

private:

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
    QLabel* m_line = nullptr;
    QTimer m_ended;
    QElapsedTimer m_lastCall;
    bool m_painting = false;
};

} // namespace

namespace {

// Made by the first ShowLockWaits, and kept for the run.
LockWaitDisplay* lockWaitDisplay = nullptr;

} // namespace

void ShowLockWaits()
{
    if (!lockWaitDisplay)
        lockWaitDisplay = new LockWaitDisplay;
    adodb::setLockWaitObserver(lockWaitDisplay);
    adodb::setServerWaitObserver(lockWaitDisplay);
}

void EndWaitLine()
{
    if (lockWaitDisplay && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        lockWaitDisplay->end();
}

} // namespace vb
