/*
 * Empty bodies for the four procedures that standins.h declares, so that the main window can call
 * them and nothing is read, written or shown. They keep no state and no order of calls, and
 * FillAppointmentSummary leaves its date unnamed because nothing uses it.
 */
#include "standins.h"

#include "frmcompanies.h"

#include "diary/moddiary.h"
#include "platform/dayview.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QDateTime>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QLocale>

namespace qv {

namespace {
frmCompanies& mainWindow() { return frmCompanies::instance(); }
}


void CreateTask() {}
void RemoveTask() {}

void LoadCallsInSummary() {}
void FillAppointmentSummary(const QDate&) {}



} // namespace qv
