/*
 * Asks a fixed OK or Cancel question and treats every answer except Cancel as leave to go on
 * deleting.
 */
#include "confirm.h"

#include "platform/msgbox.h"

namespace qv {

bool ConfirmIrreversibleDelete()
{
    return vb::MsgBox(QStringLiteral("This delete action cannot be undone.  Click on OK to continue the deletion or "
                                     "click on Cancel to abort the delete action."),
                      vb::vbOKCancel | vb::vbExclamation, QStringLiteral("Confirmation Required"))
           != vb::vbCancel;
}

} // namespace qv
