#include "standins.h"

namespace qv {

void FillWeekView(const QDate&) {}

} // namespace qv

namespace qv {

void ShowAppointmentDialog(const QString&, const QString&, const QString&) {}

} // namespace qv
