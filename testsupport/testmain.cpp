#include "platform/accessible.h"
#include "platform/adodb/lockwait.h"
#include "platform/adodb/saveroad.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "testsupport/dialogscript.h"
#include "testsupport/launchscript.h"
#include "testsupport/leftovers.h"
#include "testsupport/modalscript.h"
#include "testsupport/printscript.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// The small disks of the full-disk tests are mounted by the test program itself, in a mount
// namespace of the program's own: seen by this program and what it starts and by nobody else,
// and gone with the last of them, so that a program killed while a disk is mounted leaves no
// mount behind. The superuser may make one; another user gets a user namespace with it, where
// the user stays who it is (same user and group numbers, the same files, the same rights)
// and may mount a tmpfs and an overlay only. The namespace is made while the program has one
// thread, as Linux requires; where Linux refuses it, the full-disk tests say why they cannot
// run (the superuser's disks are then mounted where every process sees them).
void allowSmallDisks()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        // Mounts made here never reach the system's namespace; the system's still reach this one.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr);
        return;
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return;
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1");
    writeFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
    // Of the rights the namespace gives, only mounting (and the look below) is in effect:
    // files are read and written with the user's own rights, as in the program. (A small
    // disk takes the others for its mounting only: see SmallDisk.)
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (auto& d : data)
        d.effective = 0;
    data[CAP_SYS_ADMIN / 32].effective = 1u << (CAP_SYS_ADMIN % 32);
    // The program's look for a process that has a file open reads the open files of the
    // user's own processes, which a user may outside a namespace. Inside, Linux lets a process
    // look into another of the same user only where it holds the other's rights in effect, or
    // the right to trace the namespace's processes (which are this program's own alone): so
    // that right is in effect too, and the program stays one its user's processes may look
    // into, as it was before its rights changed.
    data[CAP_SYS_PTRACE / 32].effective |= 1u << (CAP_SYS_PTRACE % 32);
    ::syscall(SYS_capset, &header, data);
    ::prctl(PR_SET_DUMPABLE, 1);
}

// The main window's reminder minute ("tmrReminder") never ticks on the wall clock in a test:
// a test that runs past a minute (as many do on a loaded machine) would meet the reminders
// due at its fixed time at a moment nobody chose, in a box nobody scripted. A test ticks it
// itself where it means to.
class ReminderMinuteHeld : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        return event->type() == QEvent::Timer && qobject_cast<QTimer*>(target)
               && target->objectName() == QLatin1String("tmrReminder");
    }
};

// What a test's saves left unknown is the test's own: the record of each item's last save
// (kept for the run, as in the program) goes as the test ends, so that the next test's save of
// an item with the same key starts afresh rather than meeting the earlier test's commit.
class SentSavesEndWithTheTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { vb::DropEveryItemsSentSave(); }
};

} // namespace

int main(int argc, char** argv)
{
    // The list of the tests (which CTest asks for before it runs them) is given before Qt
    // starts: an application reads the system's fonts first, which takes seconds on a busy
    // machine, and no test is registered by what Qt would give.
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    allowSmallDisks();
    // What test programs killed half-way left in the temporary folders goes first.
    qvtest::sweepLeftovers();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is the size the program is used on, 1280 x 1024 at 96 dots an
    // inch (or as many as QV_TEST_SCREEN_DPI says, for a screen set to larger text), so
    // windows open as they do for a user. (A test program this one starts is given the same
    // screen, and makes no folder of its own for it.)
    std::optional<QTemporaryDir> screenDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        screenDir.emplace(qvtest::leftoverTemplate(QStringLiteral("screen"), QDir::tempPath()));
    if (screenDir && screenDir->isValid()) {
        const QString config = screenDir->filePath(QStringLiteral("screen.json"));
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
    qvtest::numberTheProgramName();
    ReminderMinuteHeld reminderMinuteHeld;
    app.installEventFilter(&reminderMinuteHeld);
    // Assistive tools meet the windows' controls as the program describes them from its
    // first window, as in the program's own main.
    vb::installAccessibleControls();
    // Another session's lock is waited for as long as the tests' second desktops expect;
    // the tests of the wait itself shorten or lengthen it.
    adodb::setLockWait(std::chrono::seconds(3));
    // A server stopped for good is given up after a few seconds; a test that brings one back
    // does so from inside the wait (ServerWaitHook), however long the start takes.
    adodb::setServerWait(std::chrono::seconds(3));
    // A busy machine may keep the test server from answering a statement for minutes (at load
    // 150 a database made or dropped took longer than 30 s): a test's statements wait for
    // the server's answer as a test waits for anything, up to the fuse. Only the tests of a
    // silent link shorten the time, for the statements that meet it.
    adodb::setServerAnswerTime(qvtest::Fuse);
    // A write of a user's entry to a server made outside the save road is refused for the
    // whole run, so that a road that goes around it fails the day it is written. A test's own
    // rows and what it writes in the place of another desktop go through a scope that names
    // them (adodb::WriteOffTheSaveRoad).
    adodb::refuseWritesOffTheSaveRoad(true);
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new SentSavesEndWithTheTest);
    return RUN_ALL_TESTS();
}
