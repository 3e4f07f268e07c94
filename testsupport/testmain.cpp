#include "platform/accessible.h"
#include "platform/adodb/lockwait.h"
#include "platform/msgbox.h"
#include "testsupport/dialogscript.h"
#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/printscript.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is the size the program is used on, 1280 x 1024 at 96 dots an
    // inch (or as many as QV_TEST_SCREEN_DPI says, for a screen set to larger text), so
    // windows open as they do for a user.
    QTemporaryDir screenDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screenDir.isValid()) {
        const QString config = screenDir.filePath(QStringLiteral("screen.json"));
        const int dpi = qEnvironmentVariableIsSet("QV_TEST_SCREEN_DPI") ? qEnvironmentVariableIntValue("QV_TEST_SCREEN_DPI") : 96;
        QFile f(config);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
                        "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                        .arg(dpi > 0 ? dpi : 96)
                        .toUtf8());
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
    // The MariaDB servers the tests start of their own belong to this process: when it ends,
    // also killed half-way, scripts/mariadb-test-server stops them and removes their folders.
    qputenv("QV_TEST_SERVER_OWNER", QByteArray::number(qint64(::getpid())));
    QApplication app(argc, argv);
    // Assistive tools meet the windows' controls as the program describes them from its
    // first window, as in the program's own main.
    vb::installAccessibleControls();
    // Another session's lock is waited for as long as the tests' second desktops expect;
    // the tests of the wait itself shorten or lengthen it.
    adodb::setLockWait(std::chrono::seconds(3));
    // A server stopped for good is given up after a few seconds; a test that brings one back
    // does so from inside the wait (ServerWaitHook), however long the start takes.
    adodb::setServerWait(std::chrono::seconds(3));
    // No test may end the test program: the fatal paths throw instead.
    vb::setEndProgramHook([](int code) { throw vb::ProgramEnded{code}; });
    // No box may wait for a person: an unscripted box fails the test and answers its default.
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) {
        ADD_FAILURE() << "unexpected message box \"" << c.title.toStdString() << "\": "
                      << c.prompt.toStdString();
        return vb::defaultAnswer(c.buttons);
    });
    // Nor may a modal window or a common dialog wait, nor a desktop program be started,
    // nor a printer be reached.
    qvtest::ModalScript::failUnscripted();
    qvtest::DialogScript::failUnscripted();
    qvtest::LaunchScript::failUnscripted();
    qvtest::PrintScript::failUnscripted();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
