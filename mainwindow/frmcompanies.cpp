#include "frmcompanies.h"

#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QPointer<frmCompanies>& theWindow()
{
    static QPointer<frmCompanies> w;
    return w;
}
} // namespace

frmCompanies& frmCompanies::instance()
{
    if (!theWindow()) {
        auto* w = new frmCompanies;
        // Known before the load runs, so that code called from the load finds the window.
        theWindow() = w;
        w->Form_Load();
    }
    return *theWindow();
}

bool frmCompanies::isLoaded()
{
    return !theWindow().isNull();
}

void frmCompanies::unload()
{
    if (frmCompanies* w = theWindow()) {
        w->m_unloading = true;
        w->close();
        theWindow() = nullptr;
        w->deleteLater();
        if (!w->mblnChangeFile)
            QCoreApplication::quit();
    }
}

frmCompanies::frmCompanies()
{
    setObjectName(QStringLiteral("frmCompanies"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* note = new QLabel(tr("The main window opens here."), central);
    note->setObjectName(QStringLiteral("lblPlaceholder"));
    m_companyName = new QLineEdit(central);
    m_companyName->setObjectName(QStringLiteral("txtFields(1)"));
    m_companyName->setAccessibleName(tr("Company"));
    m_companyName->hide();
    m_currentUserOnly = new QRadioButton(tr("Current User &Only"), central);
    m_currentUserOnly->setObjectName(QStringLiteral("optUsers(0)"));
    layout->addWidget(note);
    layout->addWidget(m_currentUserOnly);
    layout->addWidget(m_companyName);
    layout->addStretch();
    setCentralWidget(central);
    resize(800, 600);
}

frmCompanies::~frmCompanies()
{
    if (theWindow() == this)
        theWindow() = nullptr;
}

void frmCompanies::Form_Load()
{
    qv::gstrCaptionPrefix = qv::gstrAppTitle + QStringLiteral(" - ");
    if (qv::gstrDataExt.compare(QStringLiteral(".ofl"), Qt::CaseInsensitive) == 0)
        qv::gstrCaptionPrefix = QStringLiteral("Disconnected ") + qv::gstrCaptionPrefix;
    setWindowTitle(qv::gstrCaptionPrefix);
    qv::LoadRegionInfo(this);
}

void frmCompanies::Show()
{
    show();
    raise();
    activateWindow();
}

void frmCompanies::RefreshCompanyList()
{
}

void frmCompanies::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloading)
        unload();
}
