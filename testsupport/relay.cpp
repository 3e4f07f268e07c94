/*
 * Passes bytes between clients on a loopback port and a real server, and breaks the connection on
 * request or when a marked statement goes by. One thread runs run(), which polls a wake pipe, the
 * listening socket and both sides of each link. The control methods only set state under m_mutex,
 * and some write to the pipe to end the poll early; the sockets of links are closed by the relay
 * thread, or by the destructor once that thread has ended. Markers are used up at their first
 * match.
 */
#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qvtest {

// A link whose client side is gone (-1) but whose server side is open is held: the server's
// answer to a marked statement is awaited, or the server keeps the session of a link cut at a
// statement (cutAt).
struct Relay::Link {
    int client = -1;
    int server = -1;
    bool cutOnAnswer = false;   // the marked statement went through: its answer is lost
    // How many cuts of every link had been asked for when this one was taken (cutAllNow): a
    // cut asked for later takes it, one asked for earlier never does.
    unsigned cutsBefore = 0;
};

namespace {

// One send may take only part of the data, so it loops until all is gone. MSG_NOSIGNAL turns a
// closed peer into a false result instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The host must be a dotted IPv4 address, since inet_pton looks up no names; this is why the
// constructor turns localhost into 127.0.0.1.
int connectTo(const QByteArray& host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, host.constData(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

Relay::Relay(const QString& host, int port)
    : m_host(host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QByteArray("127.0.0.1")
                                                                                : host.toLatin1()),
      m_upstreamPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port was left at 0, so bind picks a free one and getsockname reads it back for
    // address().
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    m_port = ntohs(a.sin_port);
    // Started last, as run() uses the sockets and the pipe at once.
    m_thread = std::thread([this] { run(); });
}

Relay::~Relay()
{
    // The flag is set before the byte is written, so the woken thread finds it. The links are cut
    // only after the join, when no other thread uses them and no lock is needed.
    m_stop = true;
    ::write(m_wake[1], "x", 1);
    m_thread.join();
    for (auto& l : m_links)
        cut(*l);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QString Relay::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// The caller holds m_mutex. Only asks for the cut, which run() makes at its next turn. If the
// count goes from 2 to 3, links taken at 2 fall, and one taken afterwards carries 3 and stays.
void Relay::cutAllNow()
{
    ++m_cutsAsked;
    m_dropAll = true;
}

void Relay::drop()
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        cutAllNow();
    }
    ::write(m_wake[1], "x", 1);
}

// While frozen, links are still taken but their bytes stay unread in the sockets. Thawing cuts all
// of them, so that nothing held back is delivered late.
void Relay::freeze(bool frozen)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_frozen && !frozen)
            cutAllNow();
        m_frozen = frozen;
    }
    ::write(m_wake[1], "x", 1);
}

// Going away cuts every link and has new ones closed as they come; coming back only ends the
// server sessions that cutAt left open.
void Relay::away(bool away)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_away = away;
        if (away)
            cutAllNow();
        else
            m_endHeld = true;
    }
    ::write(m_wake[1], "x", 1);
}

// Also forgets an earlier loss, so that m_lost speaks of this marker alone.
void Relay::loseAnswerTo(const QByteArray& marker)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_marker = marker;
    m_lost = false;
}

// Takes effect when an answer is lost: all other links are cut as well, where refuseAfterLoss
// leaves them and turns away new ones.
void Relay::awayAfterLoss(bool away)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_awayAfterLoss = away;
}

void Relay::refuseAfterLoss(bool refuse)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_refuseAfterLoss = refuse;
}

void Relay::refuseNewLinks(bool refuse)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_refuseNew = refuse;
}

// The chunk that holds the marker is dropped, so the server never sees that statement.
void Relay::freezeAt(const QByteArray& marker)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_freezeMarker = marker;
}

// The server never gets the marked statement, yet its side of that link stays open, as if the
// client had vanished without a word. Everything else is cut, and the relay is away until
// away(false).
void Relay::cutAt(const QByteArray& marker)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_cutMarker = marker;
}

// Can be called twice on a link, as closed sides are -1. The link stays in m_links until the next
// turn of run() removes it, so loops over the list may call this.
void Relay::cut(Link& link)
{
    if (link.client >= 0)
        ::close(link.client);
    if (link.server >= 0)
        ::close(link.server);
    link.client = link.server = -1;
    if (link.cutOnAnswer) {
        link.cutOnAnswer = false;
        m_pending = false;
    }
}

void Relay::run()
{
    std::vector<pollfd> fds;
    char buffer[65536];
    while (!m_stop) {
        bool frozen = false;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            if (std::exchange(m_dropAll, false))
                for (auto& l : m_links)
                    if (l->cutsBefore < m_cutsAsked)
                        cut(*l);
            // A link that still awaits the answer to its marked statement is spared; the others
            // without a client are those cutAt left.
            if (std::exchange(m_endHeld, false))
                for (auto& l : m_links)
                    if (l->client < 0 && !l->cutOnAnswer)
                        cut(*l);
            m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                         [](const auto& l) { return l->client < 0 && l->server < 0; }),
                          m_links.end());
            frozen = m_frozen;
        }
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        // Pairs start at index 2: the first link has 2 and 3, the second 4 and 5. A held link's
        // client is -1, which poll skips, so only its server side can report.
        if (!frozen)
            for (auto& l : m_links) {
                fds.push_back({l->client, POLLIN, 0});
                fds.push_back({l->server, POLLIN, 0});
            }
        if (::poll(fds.data(), fds.size(), 200) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            ::read(m_wake[0], buffer, sizeof buffer);
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Counts every client accepted, also those turned away below.
                ++m_taken;
                bool away = false;
                unsigned cutsBefore = 0;
                {
                    const std::lock_guard<std::mutex> hold(m_mutex);
                    // Copied out so that the lock is not held while connecting, which can take
                    // long and would block the control methods.
                    away = m_away || m_refuseNew;
                    cutsBefore = m_cutsAsked;
                }
                const int server = away ? -1 : connectTo(m_host, m_upstreamPort);
                if (server < 0) {
                    ::close(client);
                } else {
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    const std::lock_guard<std::mutex> hold(m_mutex);
                    m_links.push_back(std::make_unique<Link>(Link{client, server, false, cutsBefore}));
                    // A cut asked for while it was being passed on takes it at once.
                    if (cutsBefore < m_cutsAsked)
                        cut(*m_links.back());
                }
            }
        }
        if (frozen)
            continue;
        const std::lock_guard<std::mutex> hold(m_mutex);
        // Frozen while it polled: nothing more passes, not even what came meanwhile.
        if (m_dropAll || m_frozen)
            continue;
        // The link is looked up again by both descriptors, since an earlier pair in this same pass
        // may have cut it.
        for (size_t i = 2; i + 1 < fds.size(); i += 2) {
            Link* link = nullptr;
            for (auto& l : m_links)
                if (l->client == fds[i].fd && l->server == fds[i + 1].fd)
                    link = l.get();
            if (!link)
                continue;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(link->client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // Gone while the server acts on the marked statement: its answer is awaited.
                    if (link->cutOnAnswer) {
                        ::close(link->client);
                        link->client = -1;
                    } else {
                        cut(*link);
                    }
                    continue;
                }
                // Each chunk is searched by itself, so a marker must arrive whole in one read to
                // be found.
                if (!m_freezeMarker.isEmpty() && QByteArray::fromRawData(buffer, n).contains(m_freezeMarker)) {
                    m_freezeMarker.clear();
                    m_frozen = true;
                    // Leaves the whole pass, so the links after this one are frozen too.
                    break;
                }
                if (!m_cutMarker.isEmpty() && QByteArray::fromRawData(buffer, n).contains(m_cutMarker)) {
                    m_cutMarker.clear();
                    ::close(link->client);
                    link->client = -1;
                    // Set here directly, as the lock is already held; the session kept on the
                    // server then lasts until away(false) or another cut.
                    m_away = true;
                    for (auto& l : m_links)
                        if (l.get() != link)
                            cut(*l);
                    break;
                }
                if (!m_marker.isEmpty() && QByteArray::fromRawData(buffer, n).contains(m_marker)) {
                    m_marker.clear();
                    // The statement still goes on to the server below, which acts on it; only the
                    // answer is kept from the client.
                    link->cutOnAnswer = true;
                    m_pending = true;
                }
                if (!sendAll(link->server, buffer, n)) {
                    cut(*link);
                    continue;
                }
            }
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(link->server, buffer, sizeof buffer, 0);
                // The first bytes of the answer are thrown away and both sides closed, so the
                // client cannot tell whether its statement took effect.
                if (n > 0 && link->cutOnAnswer) {
                    m_lost = true;
                    cut(*link);
                    if (m_awayAfterLoss) {
                        m_away = true;
                        cutAllNow();
                    }
                    if (m_refuseAfterLoss)
                        m_refuseNew = true;
                    continue;
                }
                // What the server says on a held link reaches nobody.
                if (n <= 0 || (link->client >= 0 && !sendAll(link->client, buffer, n)))
                    cut(*link);
            }
        }
    }
}

} // namespace qvtest
