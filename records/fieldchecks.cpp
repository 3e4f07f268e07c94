// The record page's own handlers: the website and date checks when the focus leaves a box,
// the website opened by a double-click or the website button, the first keystroke of a new
// company, the status and category combos with their editors and their refusal of typed
// values, the company and individual layouts, the contacts' extra rows, the address block
// for the clipboard, the lookup lists and the one-shot refresh timer.
#include "companyrecord.h"
#include "records/lookupeditors.h"
#include "recordwindow.h"

#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "startup/links.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace qv;
using namespace qv::rec;

namespace {

// The example of a website in the website check's answers.
const QString ExampleWebsite = QStringLiteral("www.example.com");

// The lookup list behind a combo: created with the window's first PopulateStatus.
vb::DataControl* lookupControl(frmCompanies& w, const QString& name)
{
    auto* dat = w.findChild<vb::DataControl*>(name);
    if (dat)
        return dat;
    dat = new vb::DataControl(&w);
    dat->setObjectName(name);
    // A server's password is not part of the connection string: the program's opener
    // supplies it.
    dat->setOpener([](adodb::Connection& cn, const QString& connectionString) {
        if (connectionString == gstrConnection)
            OpenDataConnection(cn);
        else
            cn.open(connectionString);
    });
    // A failure of the data is told by the control, as every list tells it; PopulateStatus
    // reports any other failure of its lists itself.
    QObject::connect(dat, &vb::DataControl::Error, dat, [](long number, const QString& description, bool* cancelDisplay) {
        *cancelDisplay = !vb::IsDataFault(vb::VbError(number, description));
    });
    return dat;
}

void comboDblClick(const QString& editorName)
{
    frmCompanies& w = window();
    if (offline()) {
        vb::MsgBox(QStringLiteral("You cannot modify this when disconnected from the network"), vb::vbInformation,
                   QStringLiteral("Disconnected From Network - Not Allowed"));
        return;
    }
    w.SaveRecordData();
    if (w.gblnLoadStatusNotAllowed) {
        w.gblnLoadStatusNotAllowed = false;
        return;
    }
    if (editorName == QLatin1String("frmCategory"))
        ShowCategoryEditor();
    else
        ShowStatusEditor();
}

// A typed text must be one of the list's entries (or nothing).
void comboValidate(const QComboBox* combo, const QString& noun, bool& Cancel)
{
    const QString text = combo->currentText();
    if (text.isEmpty() || combo->findText(text, Qt::MatchFixedString) >= 0)
        return;
    vb::MsgBox(QStringLiteral("An error has occurred. You might not have selected a list item, or you might") + Cr
                   + QStringLiteral("have typed an entry. You can only select an entry from the drop-down list.") + Cr + Cr
                   + QStringLiteral("Double-click on the ") + noun
                   + QStringLiteral(" field to create a new entry if the existing") + Cr + QStringLiteral("entries do not apply."),
               vb::vbExclamation, QStringLiteral("Invalid ") + noun);
    Cancel = true;
}

} // namespace

namespace qv {

QString WebsiteProblem(const QString& website)
{
    static const struct {
        const char* found;
        const char* answer;
    } checks[] = {
        {"http", "Do not include http. The website should read something like "},
        {"://", "Do not include :// as the website should read something like "},
        {"//", "Do not include the // symbol. The website should read something like "},
        {":", "Do not include the : symbol. The website should read something like "},
    };
    const QString text = website.toLower();
    for (const auto& c : checks)
        if (text.contains(QLatin1String(c.found)))
            return QLatin1String(c.answer) + ExampleWebsite;
    return QString();
}

void txtFields_Validate(int Index, bool& Cancel)
{
    QWidget* box = window().txtFields[Index];
    if (Index == 0) {
        const QString problem = WebsiteProblem(boxText(box));
        if (!problem.isEmpty()) {
            vb::MsgBox(problem, vb::vbOKOnly);
            Cancel = true;
        }
        return;
    }
    if (Index == 10 || Index == 13) {
        const QString text = boxText(box);
        if (!text.isEmpty() && !vb::ParseUserDate(text, vb::DisplayFormat(box))) {
            vb::MsgBox(QStringLiteral("You have typed an incorrect date format. Try again"), vb::vbExclamation,
                       QStringLiteral("Error in Date Field"));
            Cancel = true;
            setBoxText(box, QString());
        }
    }
}

void txtFields_DblClick(int Index)
{
    if (Index != 0)
        return;
    try {
        const QString site = boxText(window().txtFields[0]);
        if (site.isEmpty()) {
            vb::MsgBox(QStringLiteral("There is no web site to browse to"), vb::vbExclamation, QStringLiteral("No Address"));
            return;
        }
        GoToWebsite(site);
    } catch (const vb::VbError&) {
        vb::MsgBox(QStringLiteral("This feature does not appear to work on your computer. ")
                       + QStringLiteral("This is normally due to not having Microsoft Internet Explorer installed."),
                   vb::vbInformation, QStringLiteral("Double-click for Website"));
    }
}

void picGo_Click()
{
    const QString site = boxText(window().txtFields[0]);
    if (!site.isEmpty())
        GoToWebsite(site);
}

void txtFields_KeyPress(int Index)
{
    frmCompanies& w = window();
    // The reference box is disabled while a new company waits to be committed.
    if (boxText(w.txtFields[Index]).isEmpty() && !w.txtFields[11]->isEnabled())
        ShowReference();
}

void cboCategory_DblClick()
{
    comboDblClick(QStringLiteral("frmCategory"));
}

void cboStatus_DblClick()
{
    comboDblClick(QStringLiteral("frmStatus"));
}

void cboCategory_Validate(bool& Cancel)
{
    comboValidate(window().cboCategory, QStringLiteral("Category"), Cancel);
}

void cboStatus_Validate(bool& Cancel)
{
    comboValidate(window().cboStatus, QStringLiteral("Status"), Cancel);
}

void chkIndiComp_Click()
{
    frmCompanies& w = window();
    const bool individual = checkValue(w.chkIndiComp) == 1;
    w.txtFields[2]->setVisible(!individual);
    w.lblLabels[2]->setVisible(!individual);
    w.lblLabels[1]->setText(individual ? QStringLiteral("Mailing name") : QStringLiteral("Company"));
    w.txtFields[1]->setToolTip(individual ? QStringLiteral("Enter the name that you will use on any address label")
                                          : QStringLiteral("Enter the company name. This field is optional"));
}

void chkShowContactExtras_Click()
{
    frmCompanies& w = window();
    StoreSetting(HKEY_CURRENT_USER, QStringLiteral("ShowContactExtras"),
                 w.chkShowContactExtras->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    ShowContactExtraRows();
}

QString AddressBlock()
{
    frmCompanies& w = window();
    const vb::GridList& contacts = *w.ctContacts;
    const short ticked = MailingContactsCount();
    const int selected = contacts.SelectedRow();
    const auto isTicked = [&contacts](int row) { return row >= 0 && contacts.CheckState(row, 1) == 1; };
    const int layout = checkValue(w.chkIndiComp);

    int contact = -1;
    if (layout == 0) {
        if (ticked == 1 && selected < 0)
            contact = MailingContactsPosition();
        else if (isTicked(selected))
            contact = selected;
    } else if (ticked == 1) {
        if (isTicked(selected))
            contact = selected;
    } else if (ticked == 2) {
        contact = selected;
    }

    QString block;
    if (contact >= 0)
        block += contacts.CellText(contact, 2) + CrLf;
    // The contact's name stands for the mailing name of an individual.
    const int first = layout != 0 && contact >= 0 ? 2 : 1;
    for (int i = first; i <= 9; ++i) {
        if (i == 2 && layout == 1)
            continue;
        const QString line = boxText(w.txtFields[i]);
        if (!line.isEmpty())
            block += line + CrLf;
    }
    return block;
}

void PopulateStatus()
{
    frmCompanies& w = window();
    try {
        const struct {
            const char* control;
            const char* source;
            const char* listField;
            QComboBox* combo;
            const char* dataField;
        } lists[] = {
            {"datStatus", "SELECT * FROM ProspectType ORDER BY ProspectId", "ProspectId", w.cboStatus, "ProspectId"},
            {"datCategory", "SELECT * FROM CategoryType ORDER BY CatId", "CatId", w.cboCategory, "Category"},
        };
        for (const auto& l : lists) {
            vb::DataControl* dat = lookupControl(w, QString::fromLatin1(l.control));
            dat->setConnectionString(gstrConnection);
            dat->setRecordSource(QString::fromLatin1(l.source));
            // The combo lists the lookup table's entries and stores the chosen one's text.
            w.datPrimaryRS->bind(l.combo, QString::fromLatin1(l.dataField), dat, QString::fromLatin1(l.listField));
            dat->Refresh();
        }
    } catch (const vb::VbError& e) {
        errorBox(e, QString(), QStringLiteral("PopulateStatus"));
    }
}

void tmrRefresh_Timer()
{
    frmCompanies& w = window();
    try {
        RefreshForm();
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()), vb::vbOKOnly, QStringLiteral("tmrRefresh"));
    }
    w.tmrRefresh->stop();
}

} // namespace qv

void frmCompanies::CopyAddress()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(qv::AddressBlock());
}
