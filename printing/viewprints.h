#pragma once
// The diary and planner print commands of the main window's Print menu: the week view or
// the day view shown, and the month planner, each printed by its control with the titles,
// headings, dates, minutes and time slots set here.

namespace qv {

void mnuPrintAppointmentsPeriod();
void mnuPrintPlanner();

} // namespace qv
