#pragma once
// The diary's own procedures that the stand-ins' callers use.

#include "diarypage.h"

#include <QString>

namespace qv {

// Stand-in: the appointment dialogs (the single, all-day and meeting dialogs), until they
// are built. Opening one does nothing.
void ShowAppointmentDialog(const QString& name, const QString& tag, const QString& caption);

} // namespace qv
