#include "backend.h"

namespace qv {

// Stand-ins until the helpers land.
QString TestBackEndPresent(QWidget*) { return QString(); }
QString LocatedDataFolder(const QString&) { return QString(); }
DriveType GetDriveType(const QString&) { return DriveType::Unknown; }
bool CheckDriveType(const QString&) { return false; }

} // namespace qv
