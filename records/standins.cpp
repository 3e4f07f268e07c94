// STAND IN for work built apart from the company record (see standins.h).
#include "standins.h"
#include "dialogs/modsales.h"

#include "companyrecord.h"

#include "customise/frmlookuplists.h"
#include "customise/frmuserfieldnew.h"
#include "dialogs/recorddialogs.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

} // namespace

namespace qv {

// The lookup-list and user-field editors: each calls the record page's refill and arms
// tmrRefresh itself when it closes.
void ShowCategoryEditor()
{
    frmCategory editor(&mainWindow());
    vb::ShowModal(editor);
}

void ShowStatusEditor()
{
    frmStatus editor(&mainWindow());
    vb::ShowModal(editor);
}

void ShowUserFieldEditor()
{
    frmUserFieldNew editor(&mainWindow());
    vb::ShowModal(editor);
}

} // namespace qv
