/*
 * Opens the category, status and user-field editors, each a local object owned by its function, so
 * it is destroyed as soon as the modal display returns.
 */
#include "lookupeditors.h"

#include "customise/frmlookuplists.h"
#include "customise/frmuserfieldnew.h"
#include "mainwindow/frmcompanies.h"
#include "platform/modal.h"

namespace qv {

void ShowCategoryEditor()
{
    frmCategory editor(&frmCompanies::instance());
    vb::ShowModal(editor);
}

void ShowStatusEditor()
{
    frmStatus editor(&frmCompanies::instance());
    vb::ShowModal(editor);
}

void ShowUserFieldEditor()
{
    frmUserFieldNew editor(&frmCompanies::instance());
    vb::ShowModal(editor);
}

} // namespace qv
