#pragma once
// A save done again after the answer to the first save's commit was lost, with the server
// killed and started again between the two saves: the ways it goes, and the server's part
// (a server of the test's own, behind a relay the program's connection goes through).

#include "testsupport/ownserver.h"
#include "testsupport/relay.h"
#include "testsupport/testenv.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qvtest {

enum class SavedAgain {
    // The first save was stored; the server went before its answer came back; the user saves
    // again with the window as it was, or after changing its text.
    SameText,
    ChangedText,
    // The first save's commit never reached the server, which lost its row when it was
    // killed; another desktop's new row then took the number (or key) that row had.
    OtherDesktopsRow,
    // The first save's first statement never reached the server.
    NeverReached,
    // The first save was stored, its answer lost; before the second save another desktop
    // adds rows that hang on the first save's row (a call and a contact on a new company), or
    // changes that row.
    OtherDesktopAdds,
    OtherDesktopChanges,
};

struct SaveAgainCase {
    SavedAgain how;
    const char* name;
};

inline constexpr SaveAgainCase SaveAgainCases[] = {
    {SavedAgain::SameText, "the same text again"},
    {SavedAgain::ChangedText, "a changed text"},
    {SavedAgain::OtherDesktopsRow, "another desktop's row at the number the first save had"},
    {SavedAgain::NeverReached, "the first save never reached the server"},
    {SavedAgain::OtherDesktopAdds, "another desktop adds to the first save's row"},
    {SavedAgain::OtherDesktopChanges, "another desktop changes the first save's row"},
};

inline std::string saveAgainName(const ::testing::TestParamInfo<SavedAgain>& info)
{
    const char* names[] = {"SameText", "ChangedText", "OtherDesktopsRow", "NeverReached", "OtherDesktopAdds",
                           "OtherDesktopChanges"};
    return names[int(info.param)];
}

// True where the first save was stored and its row is found again as that save left it, or
// with rows of another desktop's hanging on it: the second save stores what the window holds
// under the first key.
inline bool storedUnderFirstKey(SavedAgain how)
{
    return how == SavedAgain::SameText || how == SavedAgain::ChangedText || how == SavedAgain::OtherDesktopAdds;
}

// True where the row at the first save's key is not as that save left it (another desktop's
// row at a number given again, or the first save's row another desktop changed): the second
// save names what is stored and writes nothing, the window stays.
inline bool toldWhatIsStored(SavedAgain how)
{
    return how == SavedAgain::OtherDesktopsRow || how == SavedAgain::OtherDesktopChanges;
}

class SaveAgainServer {
public:
    // Starts the server; nothing (the failure added to the test) when it does not start.
    std::optional<MariaDbServer> start();
    // Works on a server of the test's own already started.
    void use(OwnServer& own, const MariaDbServer& server);
    // The server's address as the program is pointed at it: the relay's.
    QString relayAddress() const { return m_relay->address(); }
    // The database the program works on, for the look straight at the server.
    void useDatabase(const QString& database) { m_database = database; }

    // Before the first save: its commit's answer lost with the server gone at once, or its
    // commit (or its first statement carrying `text`, where one is given) held back, never to
    // reach the server, the link cut there with the server gone. Nothing waits for a link
    // that has gone silent: the program meets a cut link and a server that refuses it at once.
    void arm(SavedAgain how, const QString& text);
    // The answer to the next commit lost, the server answering again at once.
    void loseCommitAnswer() { m_relay->loseAnswerTo("COMMIT"); }
    // After the first save was told: the first value a query reads, as the server holds the
    // rows, committed or not (nothing when it reads no row).
    QVariant held(const QString& select, const QVariantList& params = {}) const;
    // The server killed and started again, once it has acted on the statement whose answer
    // was to be lost (a commit the program gave up waiting for may still be under way); the
    // relay lets everything through again, and no idle session of the killed server is left
    // for the program or the test to take.
    void killAndRestart();
    // The server answers again as it was, without a restart: what it committed stands; the
    // relay lets everything through again.
    void answerAgain();
    // Runs a statement straight on the server, as another desktop does.
    void exec(const QString& sql, const QVariantList& params = {}) const;

private:
    OwnServer m_started;
    OwnServer* m_own = &m_started;
    std::optional<MariaDbServer> m_server;
    std::unique_ptr<Relay> m_relay;
    QString m_database;
};

} // namespace qvtest
