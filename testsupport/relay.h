#pragma once
// A TCP relay on 127.0.0.1 between the program and a server, on a thread of its own, that
// can do to the link what a network does: drop it, freeze it (nothing passes, the sockets
// stay open), or lose the answer to one statement after the server has acted on it. The
// program is pointed at the relay's port instead of the server's.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qvtest {

class Relay {
public:
    // Listens on a port the kernel gives; every link taken is passed on to host:port.
    Relay(const QString& host, int port);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT", as a server's name in a connection string.
    QString address() const;

    // Cuts every link now; new links are passed on as before.
    void drop();
    // Frozen, nothing passes either way and new links are taken but never answered: a server
    // that stopped answering, or a link that went silent. Thawed, the links that were frozen
    // are cut (they died meanwhile) and new ones pass again.
    void freeze(bool frozen);
    // A server away: new links are refused and the open ones cut, until it is back.
    void away(bool away);
    // The next statement whose bytes hold `marker` is passed on to the server; when the
    // server's answer comes back, the link is cut before any of it reaches the program. A
    // program that gives up on the link first (its wait for the answer ended) does not end
    // the server's part: the server's answer is still awaited, and lost, as the server acts on
    // a statement whose client went meanwhile.
    void loseAnswerTo(const QByteArray& marker);
    // The next statement whose bytes hold `marker` is never passed on: the relay freezes
    // there, as a server that stops answering just as the statement is sent (freeze(false)
    // thaws it).
    void freezeAt(const QByteArray& marker);
    // The next statement whose bytes hold `marker` is never passed on: the program's side of
    // its link is cut there, as a network that fails just as the statement is sent cuts it,
    // and the server is away (as away(true)) from then on. The server's side stays open, as
    // a server keeps a session whose client it has not heard go: what its transaction did so
    // far stays held, not committed, until the server is killed or away(false) ends it.
    void cutAt(const QByteArray& marker);
    // With `away`, the server is away (as away(true)) from the moment such an answer is lost:
    // a server that acted on a statement and went before its answer came back.
    void awayAfterLoss(bool away);
    // With `refuse`, new links are refused from the moment such an answer is lost, while the
    // other open links (idle sessions the program keeps) go on: only the link that carried the
    // statement is cut, as a network fault does to one connection. refuseNewLinks(false) ends it.
    void refuseAfterLoss(bool refuse);
    void refuseNewLinks(bool refuse);
    // True once such an answer has been lost.
    bool answerLost() const { return m_lost; }
    // True while the statement whose answer is to be lost has been passed on and the server
    // has not answered it yet: the server is still acting on it.
    bool answerPending() const { return m_pending; }
    // The links taken so far: each a session the program opened, or tried to.
    int linksTaken() const { return m_taken; }

private:
    struct Link;
    void run();
    void cut(Link& link);
    // Asks the relay's thread to cut every link taken so far (m_mutex held): a link taken
    // after the call passes, however soon the thread comes to it.
    void cutAllNow();

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    QByteArray m_host;
    int m_upstreamPort = 0;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
    bool m_dropAll = false;
    unsigned m_cutsAsked = 0;
    bool m_frozen = false;
    bool m_away = false;
    QByteArray m_marker;
    QByteArray m_freezeMarker;
    QByteArray m_cutMarker;
    bool m_endHeld = false;
    bool m_awayAfterLoss = false;
    bool m_refuseAfterLoss = false;
    bool m_refuseNew = false;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_pending{false};
    std::atomic<int> m_taken{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A relay that lets everything through again as it ends (the server back, nothing lost),
// so that what the program still sends as the test ends reaches the server.
class ThawedRelay : public Relay {
public:
    using Relay::Relay;
    ~ThawedRelay()
    {
        awayAfterLoss(false);
        away(false);
    }
};

} // namespace qvtest
