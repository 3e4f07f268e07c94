#pragma once
// What the main window calls of the parts of the program that are built apart from it:
// the colour schemes and options dialog, the diary, the appointment lists, the diary search,
// the export commands, the record dialogs' mail-shot and
// sales lists, the campaign dialog, and the main window's data-file tools.
//
// STANDS IN until each of those parts is built: every procedure here has the name and
// arguments that the main window calls and does only what is written beside it (most do
// nothing). Each part, when it is built, replaces its own procedures here by its own.

#include "diary/diarypage.h"

#include <QDate>
#include <QString>

namespace adodb {
class Connection;
}

namespace qv {

// ---- The diary -------------------------------------------------------------------------
void CreateTask();                     // nothing
void RemoveTask();                     // nothing

// ---- The summary page's lists ----------------------------------------------------------
void LoadCallsInSummary();                       // nothing
void FillAppointmentSummary(const QDate& date);  // nothing

} // namespace qv
