/*
 * Puts a relay before a MariaDB server and scripts how the first save's commit goes wrong, so that
 * a test can save again. start() or use() comes first, as the relay exists only from then on, and
 * useDatabase() comes before held() or exec(). Those two connect straight to the server, so they
 * work while the relay refuses links.
 */
#include "saveagain.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"

namespace qvtest {

namespace {

// Straight to the server, not through the relay.
adodb::Connection direct(const MariaDbServer& server, const QString& database)
{
    adodb::Connection cn;
    cn.open(QStringLiteral("Provider=MSDASQL.1;Extended Properties='DATABASE=%1;DRIVER={MySQL ODBC 3.51 Driver};"
                           "OPTION=0;PORT=0;SERVER=%2:%3;UID=%4'")
                .arg(database, server.host)
                .arg(server.port)
                .arg(server.user),
            server.user, server.password);
    return cn;
}

} // namespace

std::optional<MariaDbServer> SaveAgainServer::start()
{
    if (const std::optional<MariaDbServer> server = m_started.start())
        use(m_started, *server);
    return m_server;
}

void SaveAgainServer::use(OwnServer& own, const MariaDbServer& server)
{
    m_own = &own;
    m_server = server;
    m_relay = std::make_unique<Relay>(server.host, server.port);
}

void SaveAgainServer::arm(SavedAgain how, const QString& text)
{
    switch (how) {
    case SavedAgain::SameText:
    case SavedAgain::ChangedText:
    case SavedAgain::OtherDesktopAdds:
    case SavedAgain::OtherDesktopChanges:
        m_relay->loseAnswerTo("COMMIT");
        m_relay->awayAfterLoss(true);
        break;
    case SavedAgain::OtherDesktopsRow:
        m_relay->cutAt("COMMIT");
        break;
    case SavedAgain::NeverReached:
        // Without a text the cut falls at the commit, otherwise at the next statement whose bytes
        // hold the text in UTF-8.
        m_relay->cutAt(text.isEmpty() ? QByteArray("COMMIT") : text.toUtf8());
        break;
    }
}

QVariant SaveAgainServer::held(const QString& select, const QVariantList& params) const
{
    adodb::Connection cn = direct(*m_server, m_database);
    // After cutAt() the first save's rows are still uncommitted in a session the server keeps
    // open; a stricter level would hide them.
    cn.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    adodb::Recordset rs = cn.openRecordset(select, adodb::LockType::ReadOnly, params);
    return rs.eof() ? QVariant() : rs.fields(0).value();
}

void SaveAgainServer::killAndRestart()
{
    // A kill before the server has answered could undo the very commit the case needs stored.
    EXPECT_TRUE(eventually([&] { return !m_relay->answerPending(); }))
        << "the server has not answered the statement whose answer was to be lost";
    m_own->kill();
    m_own->restart();
    answerAgain();
    adodb::releaseIdleConnections();
}

void SaveAgainServer::answerAgain()
{
    // Cleared first, so that an answer lost between these calls cannot put the server away again.
    m_relay->awayAfterLoss(false);
    m_relay->away(false);
    m_relay->freeze(false);
}

void SaveAgainServer::exec(const QString& sql, const QVariantList& params) const
{
    // Must live through the execute: the test main has writes outside the save road refused.
    const adodb::WriteOffTheSaveRoad otherDesktop("another desktop's write");
    direct(*m_server, m_database).execute(sql, params);
}

} // namespace qvtest
