/*
 * Runs the update check against a small web server inside the test program and looks at the
 * message boxes shown, the stored date of the last check and the path requested. A test gives the
 * server its canned reply, the fixture's check() points CheckForUpdates at it, and the boxes come
 * back as a list. Server and client share one thread: the server's slots run inside the event loop
 * in which GetHTTPFile waits. The due rule is tested without a server, from stored settings alone.
 */
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"
#include "startup/updatecheck.h"

#include "settingsenv.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/fixedclock.h"
#include "testsupport/testenv.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A web server on 127.0.0.1 that answers every request with one fixed response, or
// with nothing at all; it notes the path of each request.
class UpdateServer : public QObject {
public:
    // Listens on a port the system picks, so base() can be asked only after construction.
    explicit UpdateServer(QByteArray response) : m_response(std::move(response))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    QString base() const { return QString("http://127.0.0.1:%1/versions/").arg(m_server.serverPort()); }
    QStringList paths;

private:
    // A request may arrive in pieces, so the bytes are gathered in m_request until the blank line
    // that ends the headers. The buffer is shared by the connections, which suits requests that
    // come one after another.
    void answer(QTcpSocket* s)
    {
        m_request += s->readAll();
        if (!m_request.contains("\r\n\r\n"))
            return;
        // The second word of the request line is the path: "GET /versions/Mw==/ HTTP/1.1" gives
        // "/versions/Mw==/".
        paths << QString::fromLatin1(m_request.split(' ').value(1));
        m_request.clear();
        // Only a null array means silence; an empty but non-null response would still be written
        // and the connection closed.
        if (m_response.isNull())
            return;   // the silent server
        s->write(m_response);
        // Closing waits until the written bytes have gone out, so the reply is not cut short.
        s->disconnectFromHost();
    }
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

// Content-Length is counted from the body, so a changed body needs no other edit.
QByteArray page(const QByteArray& body, const QByteArray& status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The upper-case tag shows that the check finds the body whatever its case. "3.5" is sent as
// "My41".
QByteArray versionPage(const QString& version)
{
    return page("<html><BODY>" + Base64Enc(version).toLatin1() + "</BODY></html>");
}

// The program's today in these tests: its clock is fixed at its last second.
const QDate Today(2026, 3, 31);

// The expected texts hold the title that SetUp puts into gstrAppTitle, so the two must change
// together.
const QString Notice = "Quorvia will now connect to the Internet to check for updates";
const QString Failed =
    "Checking for program updates failed due to network problems.\r\n"
    "If you have a software firewall you may have to configure\r\n"
    "the firewall to allow Quorvia to access the Internet.\r\n"
    "Please check your Internet connection.\r\n"
    "\r\n"
    "If you do not wish to check for updates then you may want\r\n"
    "to disable Update Checks by selecting Tools, Customize, General\r\n"
    "from the menu bar.";

class UpdateCheck : public qvtest::SettingsEnv {
protected:
    // Each test starts with a last check 40 days back, on 19 February 2026, so a test can tell a
    // newly written date from one left alone.
    void SetUp() override
    {
        SettingsEnv::SetUp();
        clock.emplace(QDateTime(Today, QTime(23, 59, 59)));
        makeFolders();
        gstrAppTitle = "Quorvia";
        gstrSupportLink = "www.example.com/support";
        setChecked(before);
    }
    void setChecked(const QDate& d)
    {
        VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "UpdateChecked", REG_SZ, d);
    }
    // Parses the stored text with the same format as UpdateCheckDue; a text that does not fit
    // gives an invalid date, which equals neither Today nor before.
    QDate checked() const { return QDate::fromString(ReadSetting("UpdateChecked"), ShortDateFormat()); }

    // Runs the check against `server` as version major.minor; returns the boxes shown. The
    // server in this test program answers at once, however long a loaded machine takes to get
    // to it: only a test of a silent server gives the check a short time.
    QList<vb::MsgBoxCall> check(UpdateServer& server, int major, int minor, int timeoutMs = qvtest::FuseMs)
    {
        // The script has to exist before the check starts, since it collects the boxes the check
        // shows.
        qvtest::MsgBoxScript boxes;
        // The address is given in full, so UpdateRequestAddress is not used here and the path
        // stays "Mw==/", Base64 for 3, whatever major version is passed.
        CheckForUpdates({major, minor, server.base() + "Mw==/", timeoutMs});
        return boxes.shown();
    }

    const QDate before = Today.addDays(-40);
    std::optional<qvtest::FixedClock> clock;
};

TEST_F(UpdateCheck, ANewerVersionIsAnnouncedAndTheCheckRecorded)
{
    UpdateServer server(versionPage("3.5"));
    const auto boxes = check(server, 3, 43);   // 3.5 is more than 3.43
    // ASSERT rather than EXPECT, since the lines below index the list and must not run when a box
    // is missing.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].prompt, Notice);
    EXPECT_EQ(boxes[0].title, "Check for Product Updates");
    EXPECT_EQ(boxes[0].buttons, vb::vbInformation);
    EXPECT_EQ(boxes[1].prompt, "You are using version 3.43 of Quorvia.\r\n"
                               "A free update to version 3.5 is available for download.\r\n"
                               "Please use your Internet browser to visit \r\n"
                               "www.example.com/support\r\n"
                               " to download the update.");
    EXPECT_EQ(boxes[1].title, "Update Check Complete");
    EXPECT_EQ(boxes[1].buttons, vb::vbInformation | vb::vbMsgBoxHelpButton);
    EXPECT_EQ(boxes[1].helpFile, qv::AppPath() + "/QVHelp/index.html");
    EXPECT_EQ(boxes[1].context, 9606);
    EXPECT_EQ(checked(), Today);
}

// An equal version counts as up to date, and a check that finds nothing new still records its
// date.
TEST_F(UpdateCheck, TheSameVersionHasNoUpdate)
{
    UpdateServer server(versionPage("3.5"));
    const auto boxes = check(server, 3, 5);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].prompt, "The Quorvia website has just been checked and\r\n"
                               "there are no new updates available for download yet.");
    EXPECT_EQ(boxes[1].title, "Update Check Complete");
    EXPECT_EQ(checked(), Today);
}

TEST_F(UpdateCheck, TheRequestCarriesTheMajorVersionInBase64)
{
    UpdateServer server(versionPage("3.0"));
    // The environment variable leads UpdateServerAddress to the local server; it is removed again
    // below so that later tests do not inherit it.
    qputenv("QV_UPDATE_URL", server.base().toLatin1());
    EXPECT_EQ(UpdateRequestAddress(3), server.base() + "Mw==/");
    // The page returned is dropped; the call is made only so that the server notes the path.
    GetHTTPFile(UpdateRequestAddress(3));
    qunsetenv("QV_UPDATE_URL");
    EXPECT_EQ(server.paths, QStringList{"/versions/Mw==/"});
}

// Each body has its tags but yields no version number, so CheckForUpdates takes neither the branch
// that stores the date nor the one that reports a failure.
TEST_F(UpdateCheck, AMalformedReplyIsAFailedCheckThatLeavesTheDateAndTheProgramAlone)
{
    const QByteArray bodies[] = {
        "<body>not base64!</body>",   // a length that is no multiple of four
        "<body>@@@@</body>",          // not the Base64 alphabet
        "<body>" + Base64Enc("three").toLatin1() + "</body>",   // no number
    };
    for (const QByteArray& body : bodies) {
        UpdateServer server(page(body));
        const auto boxes = check(server, 3, 0);
        EXPECT_EQ(boxes.size(), 1) << body.constData();   // the notice only
        EXPECT_EQ(checked(), before);
    }
}

// Without body tags CreateVersionNumber shows its own error box and returns an empty text, so the
// second box is that error and not the failure report.
TEST_F(UpdateCheck, AReplyWithoutABodyIsReported)
{
    UpdateServer server(page("<html>3.5</html>"));
    const auto boxes = check(server, 3, 0);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].prompt,
              "Error 5 (Invalid procedure call or argument) in procedure CreateVersionNumber of Module RegisterDatabase");
    EXPECT_EQ(checked(), before);
}

TEST_F(UpdateCheck, NoAnswerOrAPageNotFoundIsAFailedCheck)
{
    // The server does answer here; the words "was not found" in the page make it a failed check.
    UpdateServer notFound(page("<html><body>The page was not found</body></html>", "404 Not Found"));
    // Braces are needed: with round brackets this line would declare a function instead of an
    // object.
    UpdateServer silent{QByteArray()};
    UpdateServer closed(versionPage("9.9"));
    const QString closedBase = closed.base();
    struct Case { const char* what; std::function<QList<vb::MsgBoxCall>()> run; };
    const Case cases[] = {
        {"not found", [&] { return check(notFound, 3, 0); }},
        {"silent", [&] { return check(silent, 3, 0, 300); }},
        {"refused", [&] {
             qvtest::MsgBoxScript boxes;
             CheckForUpdates({3, 0, "http://127.0.0.1:1/versions/Mw==/", 5000});
             return boxes.shown();
         }},
    };
    for (const Case& c : cases) {
        const auto boxes = c.run();
        ASSERT_EQ(boxes.size(), 2) << c.what;
        EXPECT_EQ(boxes[1].prompt, Failed) << c.what;
        EXPECT_EQ(boxes[1].title, "Update Check Failed") << c.what;
        EXPECT_EQ(checked(), before) << c.what;
    }
}

TEST_F(UpdateCheck, TheCheckIsDueMonthlyOrWhenTheDateLiesAhead)
{
    struct Case { int daysAgo; const char* autoUpdate; bool due; };
    // "0" is the value that turns automatic checks on. The rows 31 and 30 fix the limit: due after
    // more than 30 days. A date one day ahead, written as -1, is due under either setting.
    const Case cases[] = {
        {31, "0", true}, {30, "0", false}, {0, "0", false},
        {31, "1", false}, {-1, "1", true}, {-1, "0", true},
    };
    const QDate today = vb::Date();
    for (const Case& c : cases) {
        setChecked(today.addDays(-c.daysAgo));
        VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, "AutoUpdate", REG_SZ, QString(c.autoUpdate));
        EXPECT_EQ(UpdateCheckDue(today), c.due) << c.daysAgo << " days ago, AutoUpdate " << c.autoUpdate;
    }
}

} // namespace
