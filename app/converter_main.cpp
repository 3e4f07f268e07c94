// Converter: upgrades a data file of the earlier version.
#include "converter/frmconvert.h"
#include "platform/datafault.h"
#include "platform/modal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Converter"));
    // A copy or removal of a data file waits for another desktop's save as the program does,
    // and says so.
    vb::ShowLockWaits();
    // The program is its one window: it ends when the window is unloaded.
    qvconv::frmConvert form;
    vb::ShowModal(form);
    return 0;
}
