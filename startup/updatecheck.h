#pragma once
// The monthly update check: one blocking request to the maker's update server for the
// number of the latest version, and a message saying whether a free update is available.

#include "platform/clock.h"

#include <QDate>
#include <QString>

namespace qv {

// The update server's address, ending in "/": the environment variable
// "QV_UPDATE_URL" when set, otherwise the address the program was built with.
QString UpdateServerAddress();

// The full request address: the server's address, the Base64 form of `majorVersion`
// as decimal text, and "/".
QString UpdateRequestAddress(int majorVersion);

// True when the check is due: automatic checks on ("AutoUpdate" 0) and more than 30 days
// since "UpdateChecked", or "UpdateChecked" in the future whatever "AutoUpdate" holds.
bool UpdateCheckDue(const QDate& today = vb::Date());

// One blocking GET of `address`; the reply text, or the empty text on failure or when
// no reply has come within `timeoutMs`.
QString GetHTTPFile(const QString& address, int timeoutMs = 30000);

// The version text of a reply: the Base64-decoded text between "<body>" and "</body>"
// (either case). "YYY" for an empty reply or one saying "was not found"; the empty text
// (after a message) when the tags are missing; a damaged body gives a text that is not
// a number. `reply` is replaced by the decoded text.
QString CreateVersionNumber(QString& reply);

struct UpdateCheckOptions {
    int majorVersion;
    int minorVersion;
    QString address;        // request address; empty: UpdateRequestAddress(majorVersion)
    int timeoutMs = 30000;
};

// The whole check with its messages; records today in "UpdateChecked" after a reply
// that carried a version number.
void CheckForUpdates();
void CheckForUpdates(const UpdateCheckOptions& options);

} // namespace qv
