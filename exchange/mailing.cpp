// The record of an export as a mail shot: the recording of the mailing's companies is the
// label sheet's too (dialogs/modmailing.h); the export gives its question and the title of
// its box for a company changed by another user.
#include "export.h"
#include "dialogs/modmailing.h"

#include "startup/regioninfo.h"

namespace qv {

void RecordExportAsMailing(adodb::Connection& cn, adodb::Recordset& rs)
{
    RecordCompaniesAsMailing(cn, rs,
                             QStringLiteral("Do you want to record this export as a ") + gstrTermMailShot.toLower()
                                 + QStringLiteral(" campaign for these records?"),
                             QStringLiteral("Record Changed By Another User During Export"));
}

} // namespace qv
