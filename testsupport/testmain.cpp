#include "platform/msgbox.h"
#include "testsupport/dialogscript.h"
#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/printscript.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
