// quorvia: the main program. It starts with the splash window, whose load and one-shot
// timer open the back end and show the main window; from there the main window's events
// drive the program, and closing it ends the program.
#include "exchange/filetools.h"
#include "platform/accessible.h"
#include "platform/adodb/textupgrade.h"
#include "startup/dataconnection.h"
#include "startup/dataupgrade.h"
#include "startup/frmsplash.h"
#include "sync/offlinecopy.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvia"));
    // The program ends when the main window is unloaded, not when the last window closes:
    // during start-up the splash and its dialogs come and go before the main window shows.
    QApplication::setQuitOnLastWindowClosed(false);
    // What copies, backups and file writes of an earlier run left when it was ended part-way (killed, a
    // power cut) would fill the disk over the months: it goes now. A copy or backup another
    // program is still making holds its lock and is left alone.
    qv::RemoveAbandonedOfflineCopies();
    qv::RemoveAbandonedBackups();
    qv::RemoveAbandonedReplacements();
    // A file the user names for a command to write is never one of the program's own.
    qv::KeepProgramFiles();
    // An upgrade of the data file met while it is opened is shown in a window of its own.
    adodb::setTextUpgradeObserver(&qv::DataUpgradeWindows());
    // Assistive tools meet every window's controls as the program describes them, from the
    // first window made.
    vb::installAccessibleControls();
    auto* splash = new frmSplash;
    if (frmSplash::current() == splash)
        splash->show();
    return app.exec();
}
