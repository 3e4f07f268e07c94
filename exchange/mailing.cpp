// The record of an export as a mail shot: the recording of the mailing's companies is the
// label sheet's and the e-mail list's too (dialogs/modmailing.h); the export gives the
// companies it wrote, its question and the title of its box for a company changed by
// another user.
#include "export.h"
#include "dialogs/modmailing.h"

#include "startup/regioninfo.h"

namespace qv {

void RecordExportAsMailing(adodb::Connection& cn, const QList<MailedCompany>& companies)
{
    RecordCompaniesAsMailing(cn, companies,
                             QStringLiteral("Do you want to record this export as a ") + gstrTermMailShot.toLower()
                                 + QStringLiteral(" campaign for these records?"),
                             QStringLiteral("Record Changed By Another User During Export"));
}

} // namespace qv
