/*
 * Runs the searches for companies by their calls, requests, sales and mail shots, and creates a
 * search window from its name. ActivitySearch holds what these dialogs share: the buttons, the
 * date box with its recent periods, Cancel, error reports and the display of a result. A search
 * turns the typed criteria into SQL conditions, ReadKeys fetches the company keys, and
 * showCompanies filters the main window's list to them. The dialog closes as accepted when
 * companies were found; after an empty result or an error it stays open for another try.
 */
#include "searchwindows.h"

#include "frmmainsearch.h"
#include "modsearching.h"
#include "searchlink.h"

#include "customise/colourscheme.h"
#include "platform/accessible.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/links.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A label over a box.
QWidget* labelled(QWidget* parent, QLabel* label, QWidget* box)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(column);
    box->setParent(column);
    vb::nameByLabel(label, box);
    layout->addWidget(label);
    layout->addWidget(box);
    return column;
}

// The condition on a text column for what was typed in its box: the keywords EMPTY and
// ANY VALUE (the whole text, in any letter case), or the text anywhere in the column.
QString subjectCondition(const QString& typed, const QString& column)
{
    const adodb::Dialect d = CurrentDialect();
    const QString f = d.quoteIdent(column);
    // The upper-case copy serves the comparison alone: "empty" is a keyword, while "empty box" is
    // searched for as typed.
    const QString upper = typed.toUpper();
    if (upper == QLatin1String("EMPTY"))
        return EmptyTextCondition(f);
    if (upper == QLatin1String("ANY VALUE"))
        return AnyTextCondition(f);
    // An empty text gives the pattern %%, so there is a condition even then, and a caller can
    // write it straight after WHERE.
    return ContainsCondition(f, typed, d);
}

const QString NoMatch = QStringLiteral("No records match the search criteria.");

} // namespace

// ---- What the windows share -------------------------------------------------------------

ActivitySearch::ActivitySearch(const QString& name, bool escCancels, QWidget* parent)
    : QDialog(parent), m_escCancels(escCancels)
{
    setObjectName(name);
    // Naming the hints one by one keeps the title bar but leaves out the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblPrompt = named(new QLabel(this), QStringLiteral("lblPrompt"));
    cmdSearch = named(new QPushButton(QStringLiteral("&Search"), this), QStringLiteral("cmdSearch"));
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), QStringLiteral("cmdCancel"));
    cmdSearch->setDefault(true);
    cmdCancel->setAutoDefault(false);
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &ActivitySearch::cmdCancel_Click);
}

// Creates txtDate and, on request, the period buttons. Without them optCalls stays empty, which
// eventFilter tests for, and setRecentCaptions must not be called.
QWidget* ActivitySearch::dateColumn(bool withRecent)
{
    txtDate = named(new QLineEdit(this), QStringLiteral("txtDate"));
    txtDate->installEventFilter(this);
    QWidget* column = labelled(this, new QLabel(QStringLiteral("Date")), txtDate);
    if (!withRecent)
        return column;
    fraFixeddays = named(new QGroupBox(column), QStringLiteral("fraFixeddays"));
    auto* options = new QVBoxLayout(fraFixeddays);
    // Sized first because the buttons are made in the order shown but stored under their index:
    // today is made first and goes to slot 3.
    optCalls = QList<QRadioButton*>(4, nullptr);
    // From top to bottom: today, the last 7 days, the last 14 days, the last month.
    for (int index : {3, 0, 1, 2}) {
        auto* o = named(new QRadioButton(fraFixeddays), IndexedName(QStringLiteral("optCalls"), index));
        options->addWidget(o);
        optCalls[index] = o;
        vb::OnClick(o, this, [this, index] { optCalls_Click(index); });
    }
    column->layout()->addWidget(fraFixeddays);
    return column;
}

void ActivitySearch::buttonRow(QVBoxLayout* layout, QWidget* left)
{
    auto* row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    row->addStretch();
    row->addWidget(cmdSearch);
    row->addWidget(cmdCancel);
    layout->addLayout(row);
}

// Needs dateColumn(true) first. The endings stand in index order, not in the order shown: with
// "Calls", button 0 reads "Calls in the last 7 days" and button 3 "Calls today".
void ActivitySearch::setRecentCaptions(const QString& plural)
{
    const char* const endings[] = {" in the last 7 days", " in the last 14 days", " in the last month", " today"};
    for (int i = 0; i < 4; ++i)
        optCalls[i]->setText(plural + QString::fromLatin1(endings[i]));
    fraFixeddays->setTitle(QStringLiteral("Recent ") + plural);
}

// A recent period as a criterion from today, in the user's short-date form.
void ActivitySearch::optCalls_Click(int index)
{
    const QDate today = vb::Date();
    const QLocale locale;
    // Writes the date in the short-date form in which SqlDateLiteral reads typed dates, so a
    // chosen period takes the same path as a typed criterion.
    const auto shortDate = [&](const QDate& d) { return locale.toString(d, ShortDateFormat(locale)); };
    switch (index) {
    case 0: txtDate->setText(QStringLiteral(">=") + shortDate(today.addDays(-7))); break;
    case 1: txtDate->setText(QStringLiteral(">=") + shortDate(today.addDays(-14))); break;
    // addMonths keeps to the length of the month: from 31 March it goes back to the last day of
    // February.
    case 2: txtDate->setText(QStringLiteral(">=") + shortDate(today.addMonths(-1))); break;
    case 3: txtDate->setText(QStringLiteral("=") + shortDate(today)); break;
    }
}

// Typing in the date box lets a period be chosen again: the three periods are cleared.
bool ActivitySearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDate && event->type() == QEvent::FocusIn && !optCalls.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusiveness is lifted while the button is cleared and then restored.
            optCalls[i]->setAutoExclusive(false);
            optCalls[i]->setChecked(false);
            optCalls[i]->setAutoExclusive(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Qt calls this for Esc. A window that does not take Esc as Cancel ignores it and stays open.
// cmdCancel_Click closes with done(), so it does not come back here.
void ActivitySearch::reject()
{
    if (m_escCancels)
        cmdCancel_Click();
}

void ActivitySearch::cmdCancel_Click()
{
    searchlink::RestoreMenus();
    searchlink::SetSearchPressed(false);
    done(QDialog::Rejected);
}

// Returns whether there were companies to show; on false the caller leaves its window open. A
// single key 12 becomes "Company.CompanyId = 12", and 12 with 40 becomes "Company.CompanyId IN
// (12, 40)". An error raised on the way passes to the caller.
bool ActivitySearch::showCompanies(const QList<qlonglong>& keys, int page, bool caption, const std::function<void()>& after)
{
    if (keys.isEmpty()) {
        vb::MsgBox(NoMatch, vb::vbExclamation, QStringLiteral("Search Complete"));
        return false;
    }
    searchlink::SetSearchPressed(true);
    searchlink::ApplyFilter(CompanyKeyCondition(keys));
    searchlink::SetPage(page);
    // The caption takes the name of the company shown, so it has to follow the filter.
    if (caption)
        searchlink::ShowCompanyCaption();
    if (after)
        after();
    searchlink::ModifyMenus();
    return true;
}

// The order of the tests matters: a failed refresh or data fault that has had its own box gets no
// second one, an unreadable date gets the criteria message, and the rest show number and text,
// such as "13 Type mismatch" for an amount that is no number.
void ActivitySearch::reportFailure(const vb::VbError& e, const QString& title)
{
    if (searchlink::Told(e) || vb::TellDataFault(e))
        return;
    if (adodb::kindOf(e) == adodb::ErrorKind::DateSyntax)
        vb::MsgBox(QStringLiteral("There is an error in your search criteria"), vb::vbExclamation, QStringLiteral("Error"));
    else
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

// ---- Calls and requests -------------------------------------------------------------------

namespace {

// What sets a calls search apart from a requests search, so that one class serves both; filler
// loads the list on the page that is opened.
struct ActivitySide {
    const char* windowName;
    const char* table;
    const char* dateColumn;
    int page;
    void (*filler)();
    bool escCancels;
};

// A free function of the kind, since the constructor needs the values for its base class before
// m_kind is set. The two records are static, so the reference stays valid.
const ActivitySide& sideOf(frmSearchCalls::Kind kind)
{
    static const ActivitySide calls{"frmSearchCalls", "Calls", "CallDate", 2, &searchlink::ShowCallsData, false};
    static const ActivitySide requests{"frmSearchRequests", "Requests", "Date", 4, &searchlink::ShowRequestsData, true};
    return kind == frmSearchCalls::Kind::Calls ? calls : requests;
}

} // namespace

frmSearchCalls::frmSearchCalls(Kind kind, QWidget* parent)
    : ActivitySearch(QString::fromLatin1(sideOf(kind).windowName), sideOf(kind).escCancels, parent), m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(dateColumn(true), 0, Qt::AlignTop);
    txtSubject = named(new QLineEdit(this), QStringLiteral("txtSubject"));
    txtSubject->setMinimumWidth(260);
    boxes->addWidget(labelled(this, new QLabel(QStringLiteral("Subject ")), txtSubject), 1, Qt::AlignTop);
    layout->addLayout(boxes);
    buttonRow(layout);

    ApplySchemeToForm(*this);
    const bool calls = kind == Kind::Calls;
    setWindowTitle(calls ? QStringLiteral("Search ") + gstrTermCall + QStringLiteral(" Records")
                         : QStringLiteral("Search ") + gstrTermRequests);
    lblPrompt->setText(QStringLiteral("Enter the ") + (calls ? gstrTermCall : gstrTermRequest).toLower()
                       + QStringLiteral(" you wish to search for:"));
    setRecentCaptions(calls ? gstrTermCalls : gstrTermRequests);
}

void frmSearchCalls::cmdSearch_Click()
{
    const ActivitySide& side = sideOf(m_kind);
    try {
        QString sql = QStringLiteral("SELECT DISTINCT CompanyId FROM ") + QString::fromLatin1(side.table) + QStringLiteral(" WHERE ")
                      + subjectCondition(txtSubject->text(), QStringLiteral("Subject"));
        // sql already holds the subject condition here, not just the bare WHERE; SetSearchDate
        // relies on that when it puts " AND " before its own.
        if (!txtDate->text().isEmpty())
            SetSearchDate(txtDate->text(), QString::fromLatin1(side.dateColumn), sql, CurrentDialect());
        const QList<qlonglong> keys = ReadKeys(sql, QStringLiteral("CompanyId"));
        if (showCompanies(keys, side.page, true, side.filler))
            done(QDialog::Accepted);
    } catch (const vb::VbError& e) {
        reportFailure(e, QString::fromLatin1(side.windowName));
    }
}

// ---- Sales ---------------------------------------------------------------------------------

frmSearchSales::frmSearchSales(QWidget* parent) : ActivitySearch(QStringLiteral("frmSearchSales"), false, parent)
{
    setWindowTitle(QStringLiteral("Search"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(dateColumn(true), 0, Qt::AlignTop);
    lblAmount = named(new QLabel(QStringLiteral("Amount")), QStringLiteral("lblAmount"));
    txtAmount = named(new QLineEdit, QStringLiteral("txtAmount"));
    boxes->addWidget(labelled(this, lblAmount, txtAmount), 0, Qt::AlignTop);
    lblRef = named(new QLabel(QStringLiteral("Reference")), QStringLiteral("lblRef"));
    txtRef = named(new QLineEdit, QStringLiteral("txtRef"));
    boxes->addWidget(labelled(this, lblRef, txtRef), 1, Qt::AlignTop);
    layout->addLayout(boxes);
    lblWho = named(new QLabel(QStringLiteral("Select a user")), QStringLiteral("lblWho"));
    cboWho = named(new QComboBox, QStringLiteral("cboWho"));
    layout->addWidget(labelled(this, lblWho, cboWho));
    buttonRow(layout);
    Form_Load();
}

// Fills the user list first and then replaces the provisional captions. An error ends it early
// with a message, and the captions not yet replaced keep the texts from the constructor.
void frmSearchSales::Form_Load()
{
    try {
        {
            adodb::Connection cn;
            OpenDataConnection(cn);
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who from DiaryUsers ORDER BY Who"), adodb::LockType::ReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                const QVariant who = rs.fields(QStringLiteral("Who")).value();
                if (!who.isNull())
                    cboWho->addItem(who.toString());
            }
        }
        // Adding the first item to an empty combo box selects it; without this, cmdSearch_Click
        // would take that user as chosen. The error path does the same, as some users may have
        // been added before the read failed.
        cboWho->setCurrentIndex(-1);
        ApplySchemeToForm(*this);
        setWindowTitle(QStringLiteral("Search ") + gstrTermSale + QStringLiteral(" Records"));
        lblPrompt->setText(QStringLiteral("Enter the ") + gstrTermSale.toLower() + QStringLiteral(" you wish to search for:"));
        setRecentCaptions(gstrTermSales);
        lblRef->setText(gstrTermSaleReference);
        lblWho->setText(QStringLiteral("Select a user to only show ") + gstrTermSales.toLower() + QStringLiteral(" by that person"));
        // The labels have new texts by now, so the boxes are named again after labelled() named
        // them from the first ones.
        vb::nameByLabel(lblRef, txtRef);
        vb::nameByLabel(lblWho, cboWho);
    } catch (const vb::VbError& e) {
        cboWho->setCurrentIndex(-1);
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure Form_Load of Form frmSearchSales"),
                   vb::vbOKOnly);
    }
}

void frmSearchSales::cmdSearch_Click()
{
    const QString reference = txtRef->text();
    const bool userChosen = cboWho->currentIndex() >= 0;
    // At least one criterion is needed, or the statement would end at WHERE.
    if (reference.isEmpty() && txtDate->text().isEmpty() && txtAmount->text().isEmpty() && !userChosen) {
        vb::MsgBox(QStringLiteral("You have not entered any search criteria"), vb::vbExclamation, QStringLiteral("Search Error"));
        return;
    }
    const QString head = QStringLiteral("SELECT DISTINCT SaleCompanyId FROM Sales WHERE ");
    try {
        const adodb::Dialect d = CurrentDialect();
        // With a reference, head and its condition go in at once, and later conditions follow with
        // " AND ". Without one the conditions gather alone, because SetSearchDate would write "
        // AND " straight after a bare head. Date and amount, for example, give the date condition,
        // " AND ", the amount condition, and last of all head in front.
        QString sql;
        if (!reference.isEmpty())
            sql = head + subjectCondition(reference, QStringLiteral("SaleReference"));
        if (!txtDate->text().isEmpty())
            SetSearchDate(txtDate->text(), QStringLiteral("SaleDate"), sql, d);
        if (!txtAmount->text().isEmpty())
            SetSearchNumber(txtAmount->text(), QStringLiteral("SaleAmount"), sql, d);
        const QString user = cboWho->currentText();
        if (userChosen) {
            const QString sales = gstrTermSales.toLower();
            vb::MsgBox(QStringLiteral("Because you are searching for a specific user\nthe search results will only show ") + sales
                           + QStringLiteral("\nattributed to ") + user + QStringLiteral(".\n\nNo other ") + sales
                           + QStringLiteral(" will be shown."),
                       vb::vbInformation, QStringLiteral("Searching for ") + gstrTermSales + QStringLiteral(" by User"));
            // Any Who that holds the name.
            const QString who = ContainsCondition(d.quoteIdent(QStringLiteral("Who")), user.trimmed(), d);
            sql += sql.isEmpty() ? who : QStringLiteral(" AND ") + who;
        }
        if (reference.isEmpty())
            sql = head + sql;
        const QList<qlonglong> keys = ReadKeys(sql, QStringLiteral("SaleCompanyId"));
        if (showCompanies(keys, 6, true, [&] {
                // Set before the list is filled, since the sales list shows this user's sales.
                // With nobody chosen the text is empty and replaces an earlier user.
                searchlink::SetSalesSearchUser(user);
                searchlink::ShowSalesData();
            }))
            done(QDialog::Accepted);
    } catch (const vb::VbError& e) {
        reportFailure(e, QStringLiteral("frmSearchSales"));
    }
}

// ---- Mail shots ----------------------------------------------------------------------------

frmSearchMail::frmSearchMail(QWidget* parent) : ActivitySearch(QStringLiteral("frmSearchMail"), true, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(dateColumn(false), 0, Qt::AlignTop);
    cboSubject = named(new QComboBox, QStringLiteral("cboSubject"));
    cboSubject->setEditable(true);
    cboSubject->setMinimumWidth(260);
    boxes->addWidget(labelled(this, new QLabel(QStringLiteral("Subject")), cboSubject), 1, Qt::AlignTop);
    layout->addLayout(boxes);
    cmdNever = named(new QPushButton(this), QStringLiteral("cmdNever"));
    cmdNever->setAutoDefault(false);
    connect(cmdNever, &QPushButton::clicked, this, &frmSearchMail::cmdNever_Click);
    buttonRow(layout, cmdNever);

    ApplySchemeToForm(*this);
    setWindowTitle(QStringLiteral("Search ") + gstrTermMailShots);
    lblPrompt->setText(QStringLiteral("Enter the ") + gstrTermMailShot.toLower() + QStringLiteral(" details you wish to search for:"));
    cmdNever->setText(QStringLiteral("Find ") + gstrTermRecords.toLower() + QStringLiteral(" that have never had a ")
                      + gstrTermMailShot.toLower());
    PopulateList();
    // Filling the list selects its first subject, which would count as a criterion when the user
    // types just a date.
    cboSubject->setCurrentIndex(-1);
    cboSubject->setEditText(QString());
}

// Offers the campaign subjects in sorted order. A null subject is left out, and campaigns that
// share a subject get an entry each. CampaignId is read just for the file-link test.
void frmSearchMail::PopulateList()
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Subject, CampaignId FROM MailCampaign ORDER BY Subject"), adodb::LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant subject = rs.fields(QStringLiteral("Subject")).value();
        // A document path is not offered.
        if (!subject.isNull()
            && !IsMailShotFileLink(subject.toString(), rs.fields(QStringLiteral("CampaignId")).value().toString()))
            cboSubject->addItem(subject.toString());
    }
}

void frmSearchMail::cmdSearch_Click()
{
    try {
        const QString subject = cboSubject->currentText();
        QList<qlonglong> keys;
        // With both boxes empty no query runs; keys stays empty and showCompanies says that no
        // records match.
        if (!subject.isEmpty() || !txtDate->text().isEmpty()) {
            // Built apart from the statement and empty at first, so SetSearchDate adds " AND "
            // only after a subject. The columns carry no table name, so each may exist in just one
            // of the two joined tables.
            QString condition;
            if (!subject.isEmpty())
                condition = subjectCondition(subject, QStringLiteral("Subject"));
            if (!txtDate->text().isEmpty())
                SetSearchDate(txtDate->text(), QStringLiteral("MailDate"), condition, CurrentDialect());
            // One key for each matching mail shot.
            keys = ReadKeys(QStringLiteral("SELECT MailingDetails.CompanyId FROM MailCampaign INNER JOIN MailingDetails ")
                                + QStringLiteral("ON MailCampaign.CampaignId = MailingDetails.CampaignId WHERE ") + condition,
                            QStringLiteral("CompanyId"));
        }
        // A company with several matching mail shots appears in keys more than once; a repeated
        // key in the IN list, such as 12, 12, still finds it once.
        if (showCompanies(keys, 3, true, &searchlink::ShowMailingData))
            done(QDialog::Accepted);
    } catch (const vb::VbError& e) {
        reportFailure(e, QStringLiteral("frmSearchMailShots"));
    }
}

// Ignores the subject and date boxes and looks for companies with no row at all in MailingDetails.
// It opens page 1, leaves the caption alone and fills no list, hence the empty function.
void frmSearchMail::cmdNever_Click()
{
    try {
        const QList<qlonglong> keys = CompaniesWithout(QStringLiteral("MailingDetails"));
        if (showCompanies(keys, 1, false, {}))
            done(QDialog::Accepted);
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure cmdNever_Click of Form frmSearchMail"),
                   vb::vbOKOnly);
    }
}

// ---- Opening --------------------------------------------------------------------------------

std::unique_ptr<QDialog> CreateSearchWindow(const QString& name, QWidget* parent)
{
    // Names are compared exactly, letter case included. The caller owns the dialog, but parent is
    // its Qt parent as well, so the pointer has to be let go before the parent is destroyed, or
    // the dialog would be deleted twice.
    if (name == QLatin1String("frmMainSearch"))
        return std::make_unique<frmMainSearch>(parent);
    if (name == QLatin1String("frmSearchCalls"))
        return std::make_unique<frmSearchCalls>(frmSearchCalls::Kind::Calls, parent);
    if (name == QLatin1String("frmSearchRequests"))
        return std::make_unique<frmSearchCalls>(frmSearchCalls::Kind::Requests, parent);
    if (name == QLatin1String("frmSearchSales"))
        return std::make_unique<frmSearchSales>(parent);
    if (name == QLatin1String("frmSearchMail"))
        return std::make_unique<frmSearchMail>(parent);
    // An unknown name gives null, which the caller has to test for.
    return nullptr;
}

} // namespace qv
