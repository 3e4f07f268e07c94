/*
 * Gives the appointment dialog call an empty body, so its arguments go unused.
 */
#include "standins.h"

namespace qv {

void ShowAppointmentDialog(const QString&, const QString&, const QString&) {}

} // namespace qv
