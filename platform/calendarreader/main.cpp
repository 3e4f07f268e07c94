// quorvia-calendar-reader: reads one calendar file for Quorvia, in a process of its own, and
// tells what it read on its standard output (see protocol.h). Quorvia starts it beside
// itself; it is not meant to be run by hand.
//
// Its work is bounded three ways. The reading counts the steps of repetition rules, the
// events and what the program would hold of what it read (StepLimit, EventLimit and
// MemoryLimit, as the program passes them), the same on any machine. A
// step that libical never ends (a rule that can never match, walked second by second for
// centuries inside one call) is ended by a watch over the process's own processor time
// (StepProcessorMilliseconds). And the system ends a reading that has used up its processor
// time (ProcessorSeconds), a last fuse that nothing the other bounds allow comes near.

#include "protocol.h"
#include "reading.h"

#include "platform/vberror.h"

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QSet>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using namespace vb::calendarreader;

constexpr int WatchMilliseconds = 50;
// The whole reading's processor time. Reading 250,000 events and taking 500,000 steps,
// the most the bounds above allow, takes well under a minute of processor time.
constexpr int ProcessorSeconds = 120;

StepWatch watch;
int stepMilliseconds = StepProcessorMilliseconds;

// Every WatchMilliseconds of the process's processor time: a step inside libical that has
// not moved on for stepMilliseconds ends the reading. What the reading told before
// (the part it walks) has been written whole: nothing is written while libical steps.
void onProcessorTime(int)
{
    static quint64 seen = 0;
    static int still = 0;
    const quint64 steps = watch.steps;
    if (watch.inLibical && steps == seen) {
        if (++still * WatchMilliseconds >= stepMilliseconds)
            _exit(StepNeverEnds);
        return;
    }
    seen = steps;
    still = 0;
}

void watchSteps()
{
    struct sigaction action {};
    action.sa_handler = onProcessorTime;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    const itimerval every{{0, WatchMilliseconds * 1000}, {0, WatchMilliseconds * 1000}};
    setitimer(ITIMER_PROF, &every, nullptr);
}

void writeAll(const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);   // nobody waits for the reading any more
        done += n;
    }
}

// One frame: what is told and its payload, written as QDataStream writes a byte and a byte
// array, the payload from where it stands (not copied into the frame).
void tell(Told what, const QByteArray& payload)
{
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << quint8(what) << quint32(payload.size());
    writeAll(head);
    writeAll(payload);
}

QByteArray readInput()
{
    QByteArray bytes;
    struct stat file {};
    if (fstat(STDIN_FILENO, &file) == 0 && S_ISREG(file.st_mode))
        bytes.reserve(qsizetype(file.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw vb::VbError(75, QStringLiteral("Path/File access error"));
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "%s: reads a calendar file for Quorvia, which starts it.\n", ProgramName);
        return 2;
    }
    // The reading ends with the program that waits for it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(std::atoll(argv[1])))
        return 1;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXCPU, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit processor{rlim_t(ProcessorSeconds), rlim_t(ProcessorSeconds + 1)};
    setrlimit(RLIMIT_CPU, &processor);
    const qint64 stepLimit = QByteArray(argv[5]).toLongLong();
    stepMilliseconds = QByteArray(argv[6]).toInt();
    const int eventLimit = QByteArray(argv[7]).toInt();
    const qint64 memoryLimit = QByteArray(argv[8]).toLongLong();
    if (stepLimit <= 0 || stepMilliseconds <= 0 || eventLimit <= 0 || memoryLimit <= 0)
        return 2;
    QSet<int> neverEnded;
    for (const QByteArray& number : QByteArray(argv[9]).split(','))
        if (bool ok = false; number.toInt(&ok) >= 0 && ok)
            neverEnded.insert(number.toInt());
    watchSteps();

    const QString name = QString::fromLocal8Bit(argv[2]);
    const QDate from = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    const QDate until = QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate);
    try {
        const Read read = ReadCalendar(name, readInput(), from, until, stepLimit, eventLimit, neverEnded, watch,
                                       [](const QString& part, int event) {
                                           QByteArray payload;
                                           QDataStream out(&payload, QIODevice::WriteOnly);
                                           out.setVersion(StreamVersion);
                                           out << part << qint32(event);
                                           tell(TellPart, payload);
                                       });
        if (!writeItems(read.items, memoryLimit, [](const QByteArray& frame) { tell(TellItems, frame); })) {
            tell(TellTooBig, {});
            return 0;
        }
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << read.skipped;
        tell(TellRead, payload);
    } catch (const TooMuchWork& w) {
        tell(TellTooMuch, w.part.toUtf8());
    } catch (const TooManyEvents&) {
        tell(TellTooMany, {});
    } catch (const std::bad_alloc&) {
        tell(TellTooBig, {});
    } catch (const vb::VbError& e) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << qint64(e.number()) << e.description();
        tell(TellRefused, payload);
    }
    return 0;
}
