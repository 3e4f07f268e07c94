// The search mode and the sort order of the company list. A search narrows the list to the
// companies that match a filter and holds the Search tool down; RestoreAllRecords shows
// every company again. The print and tool menu captions read "Filtered" while a search is
// open or active and "All" otherwise. The three sort commands store and apply the order.
#include "frmcompanies.h"
#include "dialogs/modsales.h"

#include "searchmode.h"
#include "diary/frmsearchdiary.h"

#include "datamodel/schema.h"
#include "platform/adodb/errors.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "search/searchwindows.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace qv {

QString gstrSalesSearchUser;

// The result goes into the ORDER BY clause as plain text, so each term between commas must be a
// column of Company, with ASC or DESC after it if wanted. "Company DESC" passes unchanged. A
// single bad term, or an empty order, replaces the whole order with CompanyId.
QString SafeSortOrder(const QString& sortOrder)
{
    static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const qvdm::Table* company = qvdm::table(QStringLiteral("Company"));
    const QStringList terms = sortOrder.split(QLatin1Char(','));
    for (const QString& t : terms) {
        const auto m = term.match(t);
        // The pattern checks the form and the schema checks that the column exists; m.captured(1)
        // is the name without its direction. A missing table description also falls back to
        // CompanyId.
        if (!m.hasMatch() || !company || !company->column(m.captured(1)))
            return QStringLiteral("CompanyId");
    }
    return sortOrder;
}

} // namespace qv

namespace {

using namespace qv;

const QString SearchBand = QStringLiteral("AStandard");
const QString SearchTool = QStringLiteral("miBSearch");

// The two Tell functions go first, and when either has told the user the general box is left out.
void showError(const vb::VbError& e, const QString& procedure)
{
    if (vb::TellDataFault(e) || TellSettingsNotWritten(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + QStringLiteral(" in procedure ")
                   + procedure + QStringLiteral(" of Form frmCompanies"),
               vb::vbOKOnly);
}

// The captions that follow the search mode, in the order RestoreMenus sets them. An
// item without a filtered form keeps its caption while a search is on.
struct ScopeCaption {
    const char* band;
    const char* tool;
    // These are functions and not texts, so the gstrTerm words are read each time a caption is set
    // and not when the table is built. A null filtered marks an item that ModifyMenus passes over;
    // all must be set, as RestoreMenus calls it without a test.
    QString (*filtered)();
    QString (*all)();
};

const QList<ScopeCaption>& scopeCaptions()
{
    static const QList<ScopeCaption> c = {
        {"miCompanyDetails", "miAllCompaniesCompany", [] { return "Filtered " + gstrTermRecords; },
         [] { return "All " + gstrTermRecords; }},
        {"miCalls", "miAllCalls", [] { return "Filtered " + gstrTermCalls; }, [] { return "All " + gstrTermCalls; }},
        {"miCalls", "miAllCallsActioned", [] { return "Filtered " + gstrTermCalls + " Actioned"; },
         [] { return "All " + gstrTermCalls + " Actioned"; }},
        {"miCalls", "miAllCallsNotActioned", [] { return "Filtered " + gstrTermCalls + " Not Actioned"; },
         [] { return "All " + gstrTermCalls + " Not Actioned"; }},
        {"miCalls", "miAllInboundCalls", [] { return "Filtered Inbound " + gstrTermCalls; },
         [] { return "All Inbound " + gstrTermCalls; }},
        {"miCalls", "miAllOutboundCalls", [] { return "Filtered Outbound " + gstrTermCalls; },
         [] { return "All Outbound " + gstrTermCalls; }},
        {"miContacts", "miAllContacts", [] { return "Filtered " + gstrTermContacts; },
         [] { return "All " + gstrTermContacts; }},
        {"miRequests", "miAllRequests", [] { return "Filtered " + gstrTermRequests; },
         [] { return "All " + gstrTermRequests; }},
        {"miRequests", "miAllRequestsActioned", [] { return "Filtered " + gstrTermRequests + " Actioned"; },
         [] { return "All " + gstrTermRequests + " Actioned"; }},
        {"miRequests", "miAllRequestsNotActioned", [] { return "Filtered " + gstrTermRequests + " Not Actioned"; },
         [] { return "All " + gstrTermRequests + " Not Actioned"; }},
        {"miAddressLabels", "miAllCompaniesLabels", [] { return "Filtered " + gstrTermRecords; },
         [] { return "All " + gstrTermRecords; }},
        {"miTools", "miClearLastMailed", nullptr, [] { return "Clear All " + gstrTermLastMailed + " Fields"; }},
        {"miTools", "miClearAllMarkedforSelectionFields", nullptr,
         [] { return QStringLiteral("Clear All Marked for Selection Fields"); }},
        {"miTools", "miDeleteCurrentlyFilteredRecords", [] { return QStringLiteral("Delete Currently Filtered Records"); },
         [] { return QStringLiteral("Delete All Records"); }},
        {"miChartPrint", "miPrintChartAll", [] { return "Filtered " + gstrTermRecord + " " + gstrTermSales; },
         [] { return "All " + gstrTermRecord + " " + gstrTermSales; }},
        {"miCalls", "miCurrentCompanyCallsonly", nullptr,
         [] { return "Current " + gstrTermRecord + " " + gstrTermCalls + " only"; }},
    };
    return c;
}

// Shows a search window modally; each search starts from a new window.
void showSearch(const QString& name)
{
    // An empty pointer means no window was made, and nothing is shown. Otherwise the window is
    // destroyed on return, after the modal loop has ended.
    std::unique_ptr<QDialog> dialog = CreateSearchWindow(name, &frmCompanies::instance());
    if (dialog)
        vb::ShowModal(*dialog);
}

} // namespace

// Recognises a search by the wording of the record source, so this text must match the start of
// what CompanyRecordSource writes for a filter. The unfiltered statement goes on with ORDER BY and
// does not match.
bool frmCompanies::SearchActive() const
{
    static const QString filtered = QStringLiteral("SELECT * FROM Company WHERE");
    return datPrimaryRS->RecordSource().left(filtered.size()) == filtered;
}

// The state of the Search tool is itself the flag of the search mode; no separate variable holds
// it. SearchActive answers another question, whether the list is filtered, and the two can differ
// while a search window is open.
bool frmCompanies::SearchPressed() const
{
    return tool(SearchBand, SearchTool).isPressed();
}

void frmCompanies::SetSearchPressed(bool pressed)
{
    tool(SearchBand, SearchTool).setPressed(pressed);
}

// The filter is a complete SQL condition without the word WHERE and is inserted as it stands. The
// order passes through SafeSortOrder on each call, so a change of gstrSortOrder takes effect the
// next time a source is built.
QString frmCompanies::CompanyRecordSource(const QString& filter)
{
    const QString order = QStringLiteral(" ORDER BY ") + SafeSortOrder(gstrSortOrder);
    if (filter.isEmpty())
        return QStringLiteral("SELECT * FROM Company") + order;
    return QStringLiteral("SELECT * FROM Company WHERE ") + filter + order;
}

// Errors are shown here and do not reach SearchFilter, so a caption that cannot be set does not
// stop the search.
void frmCompanies::ModifyMenus()
{
    try {
        const auto& captions = scopeCaptions();
        for (const ScopeCaption& c : captions)
            if (c.filtered)
                tool(QString::fromLatin1(c.band), QString::fromLatin1(c.tool)).setCaption(c.filtered());
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("ModifyMenus"));
    }
}

// Unlike ModifyMenus this lets errors out; RestoreAllRecords and sortBy catch them.
void frmCompanies::RestoreMenus()
{
    for (const ScopeCaption& c : scopeCaptions())
        tool(QString::fromLatin1(c.band), QString::fromLatin1(c.tool)).setCaption(c.all());
}

// The Search command works as a switch: with the tool up it opens the search window for the page,
// with the tool down it ends the search and restores the full list.
void frmCompanies::SearchFilter()
{
    try {
        // The captions read "Filtered" while a search window is open.
        ModifyMenus();
        // The last character of Tag is the page digit. An empty Tag gives a null character, which
        // matches no branch below.
        const QChar page = Tag.isEmpty() ? QChar() : Tag.back();
        // Read once before any branch presses or releases the tool, so the choice rests on the
        // state at the start of the command.
        const bool searching = SearchPressed();
        if (page == u'0' || page == u'1' || page == u'5') {
            if (searching) {
                // This also sets the captions back to "All", which ModifyMenus has just changed.
                RestoreAllRecords();
            } else {
                SetSearchPressed(true);
                showSearch(QStringLiteral("frmMainSearch"));
                tabPages->setCurrentPage(1);
                txtFields[1]->setFocus();
            }
        } else if (page == u'2' || page == u'3' || page == u'4') {
            if (searching) {
                RestoreAllRecords();
            } else {
                // The order of the names follows the page digits: '2' gives index 0, the calls,
                // '3' the mailings and '4' the requests.
                const char* names[] = {"frmSearchCalls", "frmSearchMail", "frmSearchRequests"};
                showSearch(QString::fromLatin1(names[page.digitValue() - 2]));
            }
        } else if (page == u'6') {
            if (searching) {
                gstrSalesSearchUser.clear();
                RestoreAllRecords();
                // Comes after the restore, when the search user is empty and the company has been
                // looked up again in the full list.
                ShowSalesData();
            } else {
                showSearch(QStringLiteral("frmSearchSales"));
            }
        } else if (page == u'7' || page == u'8') {
            if (searching) {
                RestoreAllRecords();
                tabPages->setCurrentPage(page.digitValue());
            } else {
                // The diary search filters no companies: the search mode ends with it.
                frmSearchDiary search(this);
                vb::ShowModal(search);
                RestoreAllRecords();
                // A diary search begun on page 8 also ends on page 7.
                tabPages->setCurrentPage(7);
                SetSearchPressed(false);
            }
        }
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("SearchFilter"));
    }
}

void frmCompanies::RestoreAllRecords()
{
    // Zero asks the overload below to stay on the company that is current now.
    long current = 0;
    RestoreAllRecords(current);
}

// Despite its name, lngCount is a CompanyId: the company to show after the reload. With 0 the
// current company is taken and its id is written back to the caller.
void frmCompanies::RestoreAllRecords(long& lngCount)
{
    gstrReportFilter.clear();
    gstrSalesSearchUser.clear();
    SetSearchPressed(false);
    // Taken before Refresh and used again after it, so this relies on the data control refilling
    // the same recordset object.
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    bool hadRows = false;
    // Each step in turn; a step that finds no current row (3021) or a bad argument (3001)
    // is passed over and the next one runs.
    for (int step = 1; step <= 7; ++step) {
        // The try stands inside the loop so that a passed-over error costs just its own step. Any
        // other error is shown and ends the run, and the steps after it, such as the menu
        // captions, do not happen.
        try {
            switch (step) {
            case 1:
                // bof and eof both true means an empty recordset, as after a search that matched
                // nothing.
                hadRows = rs.isOpen() && !(rs.bof() && rs.eof());
                break;
            case 2:
                // The id must be read before step 3, because the reload loses the current row.
                if (hadRows && lngCount == 0)
                    lngCount = rs.fields(QStringLiteral("CompanyId")).value().toLongLong();
                break;
            case 3:
                datPrimaryRS->setRecordSource(CompanyRecordSource());
                datPrimaryRS->Refresh();
                break;
            case 4:
                // With company 57 current in a search, step 2 keeps 57, step 3 loads all companies
                // and this finds 57 among them. If there was no row before, there is nothing to
                // look for, and the fields are filled from the reloaded list if it has any.
                if (hadRows)
                    rs.find(QStringLiteral("CompanyId = ") + QString::number(lngCount));
                else if (rs.recordCount() > 0)
                    ShowFields();
                break;
            case 5:
                // Follows the positioning in step 4, so that the company to show is already
                // current.
                SelectContactsData();
                break;
            case 6:
                RestoreMenus();
                break;
            case 7:
                ShowCompanyCaption();
                break;
            }
        } catch (const vb::VbError& e) {
            if (e.number() == adodb::adoerr::NoCurrentRecord || e.number() == adodb::adoerr::BadArguments)
                continue;
            showError(e, QStringLiteral("RestoreAllRecords"));
            return;
        }
    }
}

namespace {

// tool names the item in the miSort band, order is both the stored setting and the sort clause,
// and procedure is the name shown in an error box. An order that SafeSortOrder does not accept
// would sort by CompanyId.
struct SortChoice {
    const char* tool;
    const char* order;
    const char* procedure;
};
// The three mnuSort commands pick their entry by position, so the order of the entries must stay
// in step with them.
const SortChoice sortChoices[] = {
    {"miCompanyName-AtoZ", "Company", "mnuSortAtoZ"},
    {"miCompanyName-ZtoA", "Company DESC", "mnuSortZtoA"},
    {"miOrderofEntry-Default", "CompanyId", "mnuSortDefault"},
};

} // namespace

// The three sort commands: store the order, show every company in it from the first, and
// mark the chosen Sort item alone.
static void sortBy(frmCompanies& w, const SortChoice& chosen)
{
    // The order and the page shown are stored: a settings file not written is told once.
    SettingsToldOnce oneBox;
    // The guard stands outside the try, so it still exists while the catch block reports an error.
    try {
        // Comes first: if storing throws, the steps below are skipped and the list keeps its old
        // order.
        StoreSetting(HKEY_CURRENT_USER, QStringLiteral("SortOrder"), QString::fromLatin1(chosen.order));
        // Must be set before the next line, because CompanyRecordSource reads it.
        gstrSortOrder = QString::fromLatin1(chosen.order);
        // Without a filter this drops a search in force, which is why the Search tool is released
        // and the captions are restored below.
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource());
        w.datPrimaryRS->Refresh();
        SelectContactsData();
        w.SetSearchPressed(false);
        w.RestoreMenus();
        // The entries are compared by address, so chosen must be an element of sortChoices itself;
        // a copy would leave all three items unmarked.
        for (const SortChoice& c : sortChoices)
            w.tool(QStringLiteral("miSort"), QString::fromLatin1(c.tool)).setPressed(&c == &chosen);
        w.tabPages->setCurrentPage(1);
        w.ShowCompanyCaption();
    } catch (const vb::VbError& e) {
        showError(e, QString::fromLatin1(chosen.procedure));
    }
}

void frmCompanies::mnuSortAtoZ()
{
    sortBy(*this, sortChoices[0]);
}

void frmCompanies::mnuSortZtoA()
{
    sortBy(*this, sortChoices[1]);
}

void frmCompanies::mnuSortDefault()
{
    sortBy(*this, sortChoices[2]);
}
