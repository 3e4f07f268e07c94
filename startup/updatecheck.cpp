/*
 * Asks the update server for the latest version number, compares it with the running one and tells
 * the user the result in message boxes. CheckForUpdates leads the way: UpdateRequestAddress builds
 * the address, GetHTTPFile fetches the page while blocking the caller, and CreateVersionNumber
 * takes the number out of its body. An empty page or a refusal becomes a marker text that leads to
 * the failure report, while an unreadable number ends the check without a result. The date is
 * stored only after a number was read, and UpdateCheckDue later decides from it whether to check
 * again.
 */
#include "updatecheck.h"

#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/registrystore.h"
#include "platform/vberror.h"

#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>

#ifndef QV_UPDATE_URL
// The build may define its own address; at run time the environment variable of the same name
// comes before it.
#define QV_UPDATE_URL "https://update.quorvia.example/versioncheck/"
#endif
#ifndef QV_VERSION_MAJOR
#define QV_VERSION_MAJOR 3
#endif
#ifndef QV_VERSION_MINOR
#define QV_VERSION_MINOR 0
#endif

namespace qv {

namespace {

// This text is no number, so toVersion rejects it and CheckForUpdates can tell a failed connection
// from a reply it could not read.
const QString FailedMarker = QStringLiteral("YYY");
const QString CompleteTitle = QStringLiteral("Update Check Complete");

QString lines(const QStringList& l)
{
    return l.join(QStringLiteral("\r\n"));
}

// Failures of the network itself: the check simply fails, with no box of its own.
bool isNetworkFailure(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    // The abort() at the time-out in GetHTTPFile ends the reply with this error, so running out of
    // time counts as a network failure.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// The version numbers compare as numbers written with a point, whatever the machine's
// decimal separator.
bool toVersion(const QString& text, double* value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The parser also accepts "inf" and "nan"; without this test a reply of "inf" would be
    // announced as a newer version. The caller may use the value only when true is returned.
    return ok && std::isfinite(*value);
}

void reportNoUpdate()
{
    vb::MsgBox(QStringLiteral("The ") + gstrAppTitle + QStringLiteral(" website has just been checked and\r\n")
                   + QStringLiteral("there are no new updates available for download yet."),
               vb::vbInformation, CompleteTitle);
}

// The server's text is shown as it was decoded; toVersion trims only its own copy.
void reportUpdate(const QString& running, const QString& latest)
{
    vb::MsgBox(lines({QStringLiteral("You are using version ") + running + QStringLiteral(" of ") + gstrAppTitle
                          + QLatin1Char('.'),
                      QStringLiteral("A free update to version ") + latest + QStringLiteral(" is available for download."),
                      QStringLiteral("Please use your Internet browser to visit "),
                      gstrSupportLink,
                      QStringLiteral(" to download the update.")}),
               vb::vbInformation | vb::vbMsgBoxHelpButton, CompleteTitle, HelpFilePath(),
               9606);
}

void reportFailure()
{
    vb::MsgBox(lines({QStringLiteral("Checking for program updates failed due to network problems."),
                      QStringLiteral("If you have a software firewall you may have to configure"),
                      QStringLiteral("the firewall to allow ") + gstrAppTitle + QStringLiteral(" to access the Internet."),
                      QStringLiteral("Please check your Internet connection."),
                      QString(),
                      QStringLiteral("If you do not wish to check for updates then you may want"),
                      QStringLiteral("to disable Update Checks by selecting Tools, Customize, General"),
                      QStringLiteral("from the menu bar.")}),
               vb::vbInformation, QStringLiteral("Update Check Failed"));
}

} // namespace

QString UpdateServerAddress()
{
    // Read anew on each call, so a change during the run takes effect. A variable that is set but
    // empty counts as not set.
    const QString overridden = qEnvironmentVariable("QV_UPDATE_URL");
    return overridden.isEmpty() ? QStringLiteral(QV_UPDATE_URL) : overridden;
}

QString UpdateRequestAddress(int majorVersion)
{
    QString base = UpdateServerAddress();
    // The base may be given with or without its final slash. Version 3 adds "Mw==/" to it.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + Base64Enc(QString::number(majorVersion)) + QLatin1Char('/');
}

// Two things make a check due: a last date that lies ahead of today, whatever the setting, or
// automatic checks with more than 30 days gone by.
bool UpdateCheckDue(const QDate& today)
{
    const QString autoUpdate = ReadSetting(QStringLiteral("AutoUpdate")).trimmed();
    // The sense is reversed from what the name suggests: "0" or "False" turns automatic checks on,
    // any other text turns them off.
    const bool automatic = autoUpdate == QLatin1String("0")
        || autoUpdate.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
    const QDate checked = QDate::fromString(ReadSetting(QStringLiteral("UpdateChecked")).trimmed(), ShortDateFormat());
    if (!checked.isValid())
        return automatic;   // a damaged date: check, and the check writes a good one
    // Negative when the stored date is later than today, as after a clock was set back. Waiting
    // for such a date to pass could hold off checks for a long time, so it is due at once. Exactly
    // 30 days is not yet due.
    const qint64 days = checked.daysTo(today);
    return days < 0 || (automatic && days > 30);
}

// Fetches the page and returns only when the request has ended, by running an event loop of its
// own. An empty result stands for failure, and CreateVersionNumber relies on that.
QString GetHTTPFile(const QString& address, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeoutMs);
    // Each override must be matched by one restore, so no return may be put between here and
    // restoreOverrideCursor.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The whole request, not only a silence, is limited by the time-out.
    QTimer::singleShot(timeoutMs, reply, &QNetworkReply::abort);
    // If the reply had already finished, its signal would be past and the loop would wait for a
    // quit that never comes. User input is held back during the wait, so the user cannot start
    // another action in the middle of this one.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::restoreOverrideCursor();

    // The reply belongs to the manager and goes with it.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    // A status shows that the server was reached. An error status with an empty body therefore
    // gets no box here and goes back as an empty text.
    const bool httpAnswer = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    // A page the server sent is the answer, even a refusal ("... was not found").
    if (error == QNetworkReply::NoError || !body.isEmpty())
        return QString::fromLatin1(body);
    if (!isNetworkFailure(error) && !httpAnswer)
        vb::MsgBox(QString::number(int(error)) + QLatin1Char(' ') + reply->errorString()
                       + QStringLiteral(" in procedure GetHTTPFile of Module RegisterDatabase"),
                   vb::vbOKOnly);
    return QString();
}

// Returns the decoded body, the failure marker, or an empty text after showing an error box. The
// argument is overwritten too, with the decoded text or a failure message, so a caller that still
// needs the page must keep a copy.
QString CreateVersionNumber(QString& reply)
{
    // The lower-case copy serves only for searching. The body is cut from the page itself, since
    // Base64 depends on case; lowering Latin-1 text keeps its length, so positions found in one
    // fit the other.
    const QString lower = reply.toLower();
    if (reply.isEmpty() || lower.contains(QLatin1String("was not found"))) {
        reply = QStringLiteral("Internet connection failed.");
        return FailedMarker;
    }
    const qsizetype open = lower.indexOf(QLatin1String("<body>"));
    const qsizetype close = lower.indexOf(QLatin1String("</body>"));
    // 6 is the length of "<body>". The second test catches a closing tag that is missing (-1) as
    // well as one that comes too early. In "<html><BODY>My41</BODY></html>" open is 6 and close is
    // 16, so four characters from position 12 are decoded, giving "3.5".
    if (open < 0 || close < open + 6) {
        vb::MsgBox(QStringLiteral("Error 5 (Invalid procedure call or argument) in procedure CreateVersionNumber "
                                  "of Module RegisterDatabase"),
                   vb::vbOKOnly);
        return QString();
    }
    // A body that is not Base64 decodes to a text that is no version number, and the
    // check ends without a word.
    reply = Base64Dec(reply.mid(open + 6, close - open - 6));
    return reply;
}

void CheckForUpdates()
{
    // The empty address makes the other overload build one from the major version; the last value
    // is the time-out in milliseconds.
    CheckForUpdates({QV_VERSION_MAJOR, QV_VERSION_MINOR, QString(), 30000});
}

void CheckForUpdates(const UpdateCheckOptions& options)
{
    try {
        // Shown before the request is made, so the user hears of the connection before it is
        // opened.
        vb::MsgBox(gstrAppTitle + QStringLiteral(" will now connect to the Internet to check for updates"),
                   vb::vbInformation, QStringLiteral("Check for Product Updates"));
        const QString address =
            options.address.isEmpty() ? UpdateRequestAddress(options.majorVersion) : options.address;
        QString reply = GetHTTPFile(address, options.timeoutMs);
        const QString latestText = CreateVersionNumber(reply);
        double latest = 0;
        // Versions compare as decimal numbers: running 3.43 against 3.5 from the server reports an
        // update, running 3.5 against 3.5 does not.
        if (toVersion(latestText, &latest)) {
            const QString runningText = QStringLiteral("%1.%2").arg(options.majorVersion).arg(options.minorVersion);
            double running = 0;
            toVersion(runningText, &running);
            if (running >= latest)
                reportNoUpdate();
            else
                reportUpdate(runningText, latestText);
            // Stored for both outcomes, but not after a failed or unreadable reply, so such a
            // check stays due.
            StoreSetting(HKEY_LOCAL_MACHINE, QStringLiteral("UpdateChecked"), vb::Date());
        } else if (latestText == FailedMarker) {
            reportFailure();
        }
    } catch (const vb::VbError& e) {
        // A VbError from any step above ends in this box; exceptions of other types pass on to the
        // caller.
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure CheckForUpdates").arg(e.number()).arg(e.description()),
                   vb::vbOKOnly);
    }
}

} // namespace qv
