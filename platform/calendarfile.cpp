#include "calendarfile.h"

#include "ansitext.h"
#include "calendarreader/protocol.h"
#include "vberror.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <optional>
#include <utility>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vb {

namespace {


// The bounds of every reading: the program's own, unless a test lowers them.
CalendarFile::Bounds bounds = CalendarFile::DefaultBounds();

// The reader program, beside the running program, or in bin/ beside the running program's
// folder (as the build puts the test programs), or nothing.
QString readerProgram()
{
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    for (const QString& candidate : {QDir(folder).filePath(QLatin1String(calendarreader::ProgramName)),
                                     QDir(folder).filePath(QStringLiteral("../bin/") + QLatin1String(calendarreader::ProgramName))}) {
        const QFileInfo program(candidate);
        if (program.isFile() && program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
}

// The reader's environment: what its local time and its libraries depend on, each read under
// Qt's lock on the environment; never the environment's own array, which another thread of
// the program may be changing meanwhile.
QByteArrayList readerEnvironment()
{
    QByteArrayList environment;
    for (const char* name : {"TZ", "TZDIR", "LD_LIBRARY_PATH", "LANG", "LC_ALL", "LC_CTYPE", "LC_TIME"})
        if (qEnvironmentVariableIsSet(name))
            environment << QByteArray(name) + '=' + qgetenv(name);
    return environment;
}

// The processor time a process has taken, in clock ticks, or -1 when it cannot be read.
long long processorTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const QByteArray line = stat.readAll();
    // After the name in brackets (which may hold anything): the state, then fields 4 on;
    // user time and system time are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

// One reading: the reader program started on the open file, and a thread of its own that
// drains what the reader tells and ends it at its bound, whatever the program's own thread
// does meanwhile (a box that stands for minutes, an event loop of its own). Only this thread
// ends or reaps the reader, so its process id names it until the end.
class Reading {
public:
    // Starts the reader on `input`; false when it cannot be started.
    bool start(const QString& program, int input, const QString& name, const QDate& from, const QDate& until,
               const CalendarFile::Bounds& limits, const QList<int>& neverEnded)
    {
        m_stall = limits.Stall;
        // What the reader tells is its outcome and the parts it walks: its outcome as the
        // program will hold it stays within the memory bound (the reader refuses one that would
        // not), and a quarter more is room for the parts.
        m_toldLimit = limits.Memory + limits.Memory / 4;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        const QByteArray programPath = QFile::encodeName(program);
        const QByteArray parent = QByteArray::number(qint64(getpid()));
        const QByteArray fileName = name.toLocal8Bit();
        const QByteArray fromText = from.toString(Qt::ISODate).toLatin1();
        const QByteArray untilText = until.toString(Qt::ISODate).toLatin1();
        const QByteArray steps = QByteArray::number(limits.Steps);
        const QByteArray stepTime = QByteArray::number(qint64(limits.StepProcessorTime.count()));
        const QByteArray events = QByteArray::number(limits.Events);
        const QByteArray memory = QByteArray::number(limits.Memory);
        QByteArrayList numbers;
        for (const int event : neverEnded)
            numbers << QByteArray::number(event);
        const QByteArray leftOut = numbers.isEmpty() ? QByteArray("-") : numbers.join(',');
        char* argv[] = {const_cast<char*>(calendarreader::ProgramName), const_cast<char*>(parent.constData()),
                        const_cast<char*>(fileName.constData()), const_cast<char*>(fromText.constData()),
                        const_cast<char*>(untilText.constData()), const_cast<char*>(steps.constData()),
                        const_cast<char*>(stepTime.constData()), const_cast<char*>(events.constData()),
                        const_cast<char*>(memory.constData()), const_cast<char*>(leftOut.constData()), nullptr};
        const QByteArrayList environment = readerEnvironment();
        QList<char*> envp;
        for (const QByteArray& variable : environment)
            envp << const_cast<char*>(variable.constData());
        envp << nullptr;
        // The file is its input, the pipe its output; the program's other files, sockets and
        // locks are not passed on.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
        // Signals as a new program expects them, whatever this thread blocks or ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGXCPU, SIGPROF, SIGTERM, SIGINT, SIGHUP})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int failed = posix_spawn(&m_pid, programPath.constData(), &files, &attributes, argv, envp.data());
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        if (failed != 0) {
            ::close(out[0]);
            return false;
        }
        m_out = out[0];
        try {
            m_thread = std::thread([this] { watch(); });
        } catch (...) {
            // No thread to drain and reap it: the reader is ended here.
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ::close(m_out);
            throw;
        }
        return true;
    }

    // Ends a reading still under way (its caller gave up waiting) and waits for the thread.
    ~Reading()
    {
        if (!m_thread.joinable())
            return;
        m_abandon = true;
        m_thread.join();
    }

    // True once the reader has ended and all it told has been taken.
    bool waitEnded(std::chrono::milliseconds atMost)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, atMost, [this] { return m_ended; });
    }
    // What the reader told, once it has ended: the last part it walked and the event it was
    // read for, its outcome (what, and its payload) if it told one, and the items it read.
    const QString& part() const { return m_part; }
    int event() const { return m_event; }
    std::optional<std::pair<quint8, QByteArray>> outcome() const { return m_outcome; }
    QList<CalendarItem>& items() { return m_items; }
    bool itemsUnreadable() const { return m_itemsUnreadable; }
    int status() const { return m_status; }
    bool stalled() const { return m_stalled; }
    bool toldTooMuch() const { return m_toldTooMuch; }

private:
    void watch()
    {
        using Clock = std::chrono::steady_clock;
        const auto pause = std::chrono::milliseconds(250);
        long long ticks = -1;
        Clock::time_point moved = Clock::now();
        Clock::time_point looked = moved;
        bool ended = false;
        // The pipe could no longer be read: the reader is ended, not waited for.
        bool lost = false;
        for (;;) {
            pollfd ready{m_out, POLLIN, 0};
            const int polled = poll(&ready, 1, int(pause.count()));
            if (polled < 0 && errno != EINTR) {
                lost = true;
                break;
            }
            if (polled > 0) {
                char buffer[65536];
                const ssize_t n = ::read(m_out, buffer, sizeof buffer);
                lost = n < 0 && errno != EINTR && errno != EAGAIN;
                if (n == 0 || lost)
                    break;
                if (n > 0 && !m_toldTooMuch) {
                    m_toldBytes += n;
                    m_pending.append(buffer, n);
                    takeFrames();
                    // More than the bound lets through: the reader is ended and what it told let go.
                    if (m_toldBytes > m_toldLimit) {
                        m_toldTooMuch = true;
                        m_pending = QByteArray();
                        m_items = QList<CalendarItem>();
                        if (!ended)
                            kill(m_pid, SIGKILL);
                        ended = true;
                    }
                }
            }
            const Clock::time_point now = Clock::now();
            if (ended || now - looked < pause)
                continue;
            looked = now;
            if (m_abandon) {
                kill(m_pid, SIGKILL);
                ended = true;
                continue;
            }
            // A reader whose processor time cannot be read is not ended for it: its own
            // bounds and the system's end it.
            const long long nowTicks = processorTicks(m_pid);
            if (nowTicks < 0 || nowTicks != ticks) {
                ticks = nowTicks;
                moved = now;
            } else if (now - moved >= m_stall) {
                kill(m_pid, SIGKILL);
                m_stalled = true;
                ended = true;
            }
        }
        if (lost && !ended)
            kill(m_pid, SIGKILL);
        ::close(m_out);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_ended = true;
        m_changed.notify_all();
    }

    // Each whole frame the reader told: the items read back as they come, so that the
    // program holds them and one frame, never all the reader told besides them; the part
    // and the outcome kept.
    void takeFrames()
    {
        using namespace calendarreader;
        qsizetype at = 0;
        for (;;) {
            // A frame: what is told (a byte) and its payload, as QDataStream writes a byte array.
            if (m_pending.size() - at < 5)
                break;
            const auto byte = [&](qsizetype i) { return quint32(quint8(m_pending.at(at + i))); };
            const quint8 what = quint8(byte(0));
            const quint32 length = (byte(1) << 24) | (byte(2) << 16) | (byte(3) << 8) | byte(4);
            const qsizetype size = length == 0xFFFFFFFFu ? 0 : qsizetype(length);
            if (m_pending.size() - at - 5 < size)
                break;
            const QByteArray payload = QByteArray::fromRawData(m_pending.constData() + at + 5, size);
            if (what == TellItems) {
                if (!m_itemsUnreadable && !m_itemReader.read(payload, m_items))
                    m_itemsUnreadable = true;
            } else if (what == TellPart) {
                QDataStream in(payload);
                in.setVersion(StreamVersion);
                qint32 event = -1;
                in >> m_part >> event;
                m_event = in.status() == QDataStream::Ok ? event : -1;
            } else if (!m_outcome) {
                m_outcome = std::make_pair(what, QByteArray(payload.constData(), payload.size()));
            }
            at += 5 + size;
        }
        m_pending.remove(0, at);
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::chrono::milliseconds m_stall{};
    qint64 m_toldLimit = 0;
    std::thread m_thread;
    std::atomic<bool> m_abandon{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    // Written by the thread before m_ended, read by the waiting side after it.
    qint64 m_toldBytes = 0;
    QByteArray m_pending;
    calendarreader::ItemReader m_itemReader;
    QList<CalendarItem> m_items;
    bool m_itemsUnreadable = false;
    QString m_part;
    int m_event = -1;
    std::optional<std::pair<quint8, QByteArray>> m_outcome;
    int m_status = 0;
    bool m_stalled = false;
    bool m_toldTooMuch = false;
};

// How a reader that told no outcome ended, in the words that follow "reading <part>": at a
// bound of its time (its own watch over a step, the system's limit of its processor time, or
// the program's end of a reader that took none for a minute), ended from outside (a signal to
// end it that neither it nor the program sent, as a user's kill or the system's when memory
// runs out), or failed.
QString howItEnded(int status, bool stalled)
{
    if (stalled || (WIFEXITED(status) && WEXITSTATUS(status) == calendarreader::StepNeverEnds)
        || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
        return QStringLiteral("takes too long");
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        for (const int fromOutside : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            if (signal == fromOutside)
                return QStringLiteral("was ended from outside (signal %1, SIG%2)")
                    .arg(signal)
                    .arg(QLatin1String(sigabbrev_np(signal)));
    }
    return QStringLiteral("failed");
}

} // namespace

// A reading that takes no processor time for a minute waits for something that does not
// come. On a busy machine a reading gets less processor time, never none: only a reading
// stopped or stuck goes a whole minute without any.
CalendarFile::Bounds CalendarFile::DefaultBounds()
{
    return {calendarreader::StepLimit, std::chrono::milliseconds(calendarreader::StepProcessorMilliseconds),
            std::chrono::minutes(1), calendarreader::EventLimit, calendarreader::MemoryLimit};
}

void CalendarFile::SetBounds(const Bounds& limits)
{
    bounds = limits;
}

void CalendarFile::Open(const QString& path, const QDate& from, const QDate& until,
                        const std::function<void()>& whileReading)
{
    using namespace calendarreader;
    m_items.clear();
    m_skipped.clear();
    QFile file(path);
    if (!file.exists())
        throw FileError(fileerr::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileerr::PathFileAccess);
    const QString name = QFileInfo(path).fileName();
    const auto notImported = [&](const QString& why) {
        return VbError(vb::err::InvalidFileFormat, QStringLiteral("The calendar file \"%1\" is not imported: %2").arg(name, why));
    };
    const auto reading = [&](const QString& part, const QString& why) {
        return notImported(QStringLiteral("reading %1 %2.").arg(part.isEmpty() ? QStringLiteral("the file") : part, why));
    };

    const Bounds limits = bounds;
    const auto tooBig = [&] {
        return notImported(QStringLiteral("its appointments and their texts would take more than %1 MB of memory.")
                               .arg(QLocale(QLocale::English).toString(limits.Memory / (1024 * 1024))));
    };
    const QString program = readerProgram();
    if (program.isEmpty())
        throw notImported(QStringLiteral("the program that reads calendar files (\"%1\") is not beside Quorvia.")
                              .arg(QLatin1String(ProgramName)));
    // An event in one of whose steps the reader was ended by its watch is left out of the
    // next reading, which reads the others; a few such events, then the file is refused.
    QList<int> neverEnded;
    for (;;) {
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
            throw FileError(fileerr::PathFileAccess);
        Reading reader;
        if (!reader.start(program, file.handle(), name, from, until, limits, neverEnded))
            throw notImported(QStringLiteral("the program that reads calendar files (\"%1\") cannot be started.").arg(program));
        file.close();

        // The program's windows are kept answering while the reader works; the reading goes on,
        // and is bounded, whatever they show meanwhile.
        for (;;) {
            if (whileReading)
                whileReading();
            if (reader.waitEnded(std::chrono::milliseconds(whileReading ? 50 : 1000)))
                break;
        }

        const QString part = reader.part();
        if (const auto told = reader.outcome()) {
            const QByteArray& payload = told->second;
            QDataStream body(payload);
            body.setVersion(StreamVersion);
            switch (told->first) {
            case TellTooMuch:
                throw reading(payload.isEmpty() ? part : QString::fromUtf8(payload), QStringLiteral("takes too long"));
            case TellTooBig:
                throw tooBig();
            case TellTooMany:
                throw notImported(QStringLiteral("it holds more than %1 events.").arg(QLocale(QLocale::English).toString(limits.Events)));
            case TellRefused: {
                qint64 number = 0;
                QString description;
                body >> number >> description;
                if (number == fileerr::PathFileAccess)
                    throw FileError(number);
                throw VbError(long(number), description);
            }
            case TellRead: {
                QStringList skipped;
                body >> skipped;
                if (body.status() != QDataStream::Ok || reader.itemsUnreadable())
                    break;
                m_items = std::move(reader.items());
                m_skipped = std::move(skipped);
                return;
            }
            default:
                break;
            }
        }
        // The reading ended without an outcome: a bound ended it, something from outside, or it failed.
        if (reader.toldTooMuch())
            throw tooBig();
        const int status = reader.status();
        const bool neverEnds = WIFEXITED(status) && WEXITSTATUS(status) == StepNeverEnds;
        if (neverEnds && reader.event() >= 0 && !neverEnded.contains(reader.event()) && neverEnded.size() < FusedEvents) {
            neverEnded << reader.event();
            continue;
        }
        throw reading(part, howItEnded(status, reader.stalled()));
    }
}

} // namespace vb
