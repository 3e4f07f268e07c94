// STAND IN for work built apart from the company record (see standins.h).
#include "standins.h"
#include "dialogs/modsales.h"

#include "companyrecord.h"

#include "customise/frmlookuplists.h"
#include "customise/frmuserfieldnew.h"
#include "dialogs/recorddialogs.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/standins.h"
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

QPushButton* button(QDialog& d, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, &d);
    b->setObjectName(name);
    d.layout()->addWidget(b);
    return b;
}

// A dialog of the given name with a layout for its few controls.
void prepare(QDialog& d, const QString& name)
{
    d.setObjectName(name);
    d.setWindowTitle(name);
    new QVBoxLayout(&d);
}

// An editor of a lookup list or of the user fields: closing it does what the real
// editor's Close and unload do for the main window.
void showEditor(const QString& name, void (*onClose)())
{
    QDialog d(&mainWindow());
    prepare(d, name);
    QObject::connect(button(d, QStringLiteral("cmdClose"), QStringLiteral("&Close")), &QPushButton::clicked, &d,
                     [&d, onClose] {
                         onClose();
                         d.accept();
                     });
    vb::ShowModal(d);
    mainWindow().tmrRefresh->start();
}

} // namespace

namespace qv {

void LoadTasks() {}
void LoadCallsInDiary() {}

void ShowDialogStandIn(const QString& name, const QString& tag)
{
    if (ShowRecordDialog(name, tag))
        return;
    QDialog d(&mainWindow());
    prepare(d, name);
    d.setProperty("Tag", tag);
    QObject::connect(button(d, QStringLiteral("cmdClose"), QStringLiteral("&Close")), &QPushButton::clicked, &d,
                     &QDialog::accept);
    vb::ShowModal(d);
}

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
