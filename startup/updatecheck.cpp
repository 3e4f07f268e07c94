#include "updatecheck.h"

namespace qv {

// Stand-ins until the check lands.
QString UpdateServerAddress() { return QString(); }
QString UpdateRequestAddress(int) { return QString(); }
bool UpdateCheckDue(const QDate&) { return false; }
QString GetHTTPFile(const QString&, int) { return QString(); }
QString CreateVersionNumber(QString&) { return QStringLiteral("YYY"); }
void CheckForUpdates() {}
void CheckForUpdates(const UpdateCheckOptions&) {}

} // namespace qv
