#include "links.h"

namespace qv {

// Stand-ins until the launcher lands.
void SendEmail(const QString&) {}
void GoToWebsite(const QString&) {}
void OpenDocument(const QString&, QWidget*) {}

} // namespace qv
