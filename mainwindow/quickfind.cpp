// The quick-find of the summary page and the double-clicks of the page's lists.
#include "quickfind.h"

#include "frmcompanies.h"

#include "appointments/appointmentdialogs.h"
#include "customise/colours.h"
#include "customise/colourscheme.h"
#include "customise/modappearance.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/textcollation.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace qv {

namespace {

frmCompanies& mainWindow()
{
    return frmCompanies::instance();
}

// The last index lives with the window's list, so that each load of the window starts at A.
const char* const LastIndex = "QuickFindIndex";

bool companiesMode()
{
    return mainWindow().optCompanies[0]->isChecked();
}

// Null comes back as an empty string. A contact whose join found no company therefore gets an
// empty CompanyId key, which the list handlers test before they navigate.
QString text(const adodb::Recordset& rs, const QString& field)
{
    const QVariant v = rs.fields(field).value();
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    return v.isNull() ? QString() : v.toString();
}

// A text's cells in the list: a ";" in it starts another cell, as the list's rows are
// written.
void addCells(QStringList& cells, const QString& text)
{
    // The split keeps empty parts, so "A;B" makes the two cells "A" and "B", and "A;" makes "A"
    // and an empty one.
    if (text.contains(u';'))
        cells << text.split(u';');
    else
        cells << text;
}

// The texts filed under the letter of an index: from the letter up to the next one, as the
// back end's collation orders them, so that a letter lists every name that "All" files
// among its names ("Æbleskiver" with the A's) and the name index serves it.
QString letterRange(const adodb::Dialect& d, const QString& column, int index)
{
    // The index must be 0 to 25: 0 gives 'A', 2 gives 'C', 25 gives 'Z'. Both callers test for
    // index < 26 first. The trailing space lets the next clause follow directly.
    const char letter = char('A' + index);
    return column + QStringLiteral(" >= ") + d.quote(QString(QLatin1Char(letter))) + QStringLiteral(" AND ") + column
           + QStringLiteral(" < ") + d.quote(QString::fromStdString(adodb::letterUpperBound(letter))) + u' ';
}

// The statement of a mode and index. The letter is one of the program's own, never typed.
// Companies are read from their own table, so each is listed once even where two share a
// name and a town; contacts with the company they work at, if any.
QString quickFindSql(const adodb::Dialect& d, bool companies, int index)
{
    if (companies) {
        // A Null IndiNoComp counts as 0 here. Without COALESCE the comparison with Null would not
        // be true and those companies would drop out of the list.
        QString where = QStringLiteral("WHERE COALESCE(IndiNoComp, 0) = 0 ");
        // A -1 would also pass this test, so CreateAlphabetList replaces it before it asks for the
        // statement. Index 27 meets neither test and adds no condition, which lists everything.
        if (index < 26)
            where += QStringLiteral("AND ") + letterRange(d, QStringLiteral("Company"), index);
        else if (index == 26)
            where += QStringLiteral("AND Company < 'A' ");
        // CompanyId as the last sort key fixes the order of companies that share a name and a
        // town.
        return QStringLiteral("SELECT CompanyId, Company, Town FROM Company ") + where
            + QStringLiteral("ORDER BY Company, Town, CompanyId");
    }
    QString where;
    if (index < 26)
        where = QStringLiteral("WHERE ") + letterRange(d, QStringLiteral("CompanyContacts.LastName"), index);
    else if (index == 26)
        where = QStringLiteral("WHERE CompanyContacts.LastName < 'A' ");
    // The left join keeps contacts without a company, with Null in the company columns. DISTINCT
    // folds rows that agree in all five columns. MainContact is not shown in the list but still
    // counts in that comparison, so two rows that differ in it alone both stay.
    return QStringLiteral("SELECT DISTINCT Company.CompanyId, Company.Company, CompanyContacts.MainContact, "
                          "CompanyContacts.FirstName, CompanyContacts.LastName FROM CompanyContacts "
                          "LEFT JOIN Company ON Company.CompanyId = CompanyContacts.CompanyId ")
        + where + QStringLiteral("ORDER BY CompanyContacts.LastName, CompanyContacts.FirstName, Company.Company");
}

void errorBox(const vb::VbError& e, const QString& where)
{
    // When TellDataFault has told the user, no second box follows. The procedure text is appended
    // as it stands, so callers begin it with a space.
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + u' ' + e.description() + where, vb::vbOKOnly);
}

// Raises the letter labels' clicks.
class LetterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    // Acts on the release of the left button. Returning true stops the event there, while other
    // events go on to the label. The cast to QLabel holds because ConnectSummaryPage installs this
    // filter on the letter labels alone; the position in lblAlpha is the letter index.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const int index = int(mainWindow().lblAlpha.indexOf(static_cast<QLabel*>(watched)));
            if (index >= 0)
                lblAlpha_Click(index);
            return true;
        }
        return false;
    }
};

// The row data of the list is the CompanyId that CreateAlphabetList stored as the row's key. Both
// callers return early on an empty key, so a new caller must test it too.
void goToSelectedCompany(const char* procedure)
{
    frmCompanies& w = mainWindow();
    try {
        w.NavigateToRecord(QStringLiteral("QuickList"), w.ctQuickList->RowData(w.ctQuickList->SelectedRow()));
    } catch (const vb::VbError& e) {
        errorBox(e, QString::fromLatin1(procedure));
    }
}

// The list name tells NavigateToRecord which call list was clicked. Error 5 is taken as a
// double-click that hit no call entry and gets a plain hint; other errors show their number under
// the given title.
void callListDblClick(const char* list, const char* title)
{
    try {
        mainWindow().NavigateToRecord(QStringLiteral("QuickFind"), QString::fromLatin1(list));
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        if (e.number() == 5)
            vb::MsgBox(QStringLiteral("That doesn't work. Try double-clicking on a specific call entry."), vb::vbInformation,
                       QStringLiteral("Error on Calls Double-Click"));
        else
            vb::MsgBox(QString::number(e.number()) + u' ' + e.description(), vb::vbExclamation, QString::fromLatin1(title));
    }
}

} // namespace

void CreateAlphabetList(int& index)
{
    frmCompanies& w = mainWindow();
    // A list that has no stored index yet gives 0, the letter A. The -1 must be resolved before
    // the title below uses the index on lblAlpha.
    if (index == -1)
        index = w.ctQuickList->property(LastIndex).toInt();
    // Stored before the read, so the chosen letter is remembered even if the read fails.
    w.ctQuickList->setProperty(LastIndex, index);
    vb::GridList& list = *w.ctQuickList;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        // Cleared after the connection has opened: if opening throws, the old rows and title stay.
        // If the query throws, the list is left empty under the new title.
        list.ClearRows();
        list.setTitle(QStringLiteral("QuickFind Results - ") + w.lblAlpha[index]->text() + QStringLiteral(" selected"));
        // Read once, so that the statement and the cells built from its rows belong to the same
        // mode.
        const bool companies = companiesMode();
        // One pass over the rows, read to the end before the list is filled, so the data
        // file is held only for the read.
        QList<QStringList> rows;
        // Runs parallel to rows: each pass of the loop adds one entry to both, and the key becomes
        // the row data of its row. A pass that skipped one of them would attach companies to the
        // wrong rows.
        QStringList keys;
        adodb::Recordset rs;
        rs.openForwardOnly(quickFindSql(cn.dialect(), companies, index), cn);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            if (companies) {
                addCells(cells, text(rs, QStringLiteral("Company")));
                addCells(cells, text(rs, QStringLiteral("Town")));
            } else {
                addCells(cells, text(rs, QStringLiteral("FirstName")) + u' ' + text(rs, QStringLiteral("LastName")));
                addCells(cells, text(rs, QStringLiteral("Company")));
            }
            // The move is harmless because cells is made anew on each pass.
            rows << std::move(cells);
            keys << text(rs, QStringLiteral("CompanyId"));
        }
        rs.close();
        list.AddRows(rows, keys);
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure CreateAlphabetList").arg(e.number()).arg(e.description()),
                   vb::vbOKOnly);
    }
}

// Label 2 reads "with a name starting with C", label 26 gets the text for blanks and numbers, and
// label 27 keeps the bare "Find all". The noun depends on the mode, so this must run again after
// each change of mode.
void FillQuickFindButtons()
{
    frmCompanies& w = mainWindow();
    const QString noun = (companiesMode() ? gstrTermRecords : gstrTermContacts).toLower();
    for (int i = 0; i < w.lblAlpha.size(); ++i) {
        QString tip = QStringLiteral("Find all ") + noun;
        if (i < 26)
            tip += QStringLiteral(" with a name starting with ") + QChar(u'A' + i);
        else if (i == 26)
            tip += QStringLiteral(" with a name that is blank or starting with a number");
        w.lblAlpha[i]->setToolTip(tip);
    }
}

// Repaints all the labels, not just the clicked one, so that the letter chosen before loses its
// bold type and hot colour. Then the list is loaded for the new letter.
void lblAlpha_Click(int index)
{
    frmCompanies& w = mainWindow();
    for (int i = 0; i < w.lblAlpha.size(); ++i) {
        QLabel* l = w.lblAlpha[i];
        SetColour(l, "ForeColor", i == index ? glngColourQuickFindHot : glngColourQuickFind);
        SetColour(l, "BackColor", glngColourBack);
        QFont f = l->font();
        f.setBold(i == index);
        l->setFont(f);
    }
    CreateAlphabetList(index);
}

// The headings follow the index, but the tool tips and rows follow companiesMode, which reads the
// first button. The two agree because Qt raises clicked after the button has changed its state.
void optCompanies_Click(int index)
{
    frmCompanies& w = mainWindow();
    try {
        w.ctQuickList->ClearRows();
        if (index == 0) {
            w.ctQuickList->setColumnHeading(1, gstrTermRecord + QStringLiteral(" Name (Double-click to view record)"));
            w.ctQuickList->setColumnHeading(2, gstrTermTown);
        } else {
            w.ctQuickList->setColumnHeading(
                1, gstrTermContact + u' ' + gstrTermName + QStringLiteral(" (Double-click to view record)"));
            w.ctQuickList->setColumnHeading(2, gstrTermRecord + QStringLiteral(" Name (if any)"));
        }
        modAppearance::ResizeCols();
        FillQuickFindButtons();
        // The -1 keeps the letter chosen before, so a change of mode lists the same letter of the
        // other kind. It needs a variable because the index is passed by reference and written
        // back.
        int last = -1;
        CreateAlphabetList(last);
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral(" in procedure optCompanies_Click of Form frmCompanies"));
    }
}

void ctQuickList_DblClick()
{
    // A contact without a company has no company to go to.
    frmCompanies& w = mainWindow();
    if (w.ctQuickList->RowData(w.ctQuickList->SelectedRow()).isEmpty())
        return;
    goToSelectedCompany(" in procedure ctQuickList_DblClick");
}

void ctQuickList_KeyPress()
{
    frmCompanies& w = mainWindow();
    if (w.ctQuickList->RowData(w.ctQuickList->SelectedRow()).isEmpty())
        return;
    goToSelectedCompany(" in procedure ctQuickList_KeyPress of Form frmCompanies");
}

void ctQuickList_KeyDown(int keyCode, int shift)
{
    // Goes on for key code 46 with a shift state of exactly 2; a further modifier makes the state
    // differ and the key is ignored.
    if (keyCode != 46 || shift != 2)
        return;
    if (vb::MsgBox(QStringLiteral("This will delete all ") + gstrTermContacts.toLower()
                       + QStringLiteral(" that are not attached to any ") + gstrTermRecords.toLower()
                       + QStringLiteral(". Are you sure?"),
                   vb::vbQuestion | vb::vbYesNo)
        != vb::vbYes)
        return;
    TidyContacts();
    // After the deletion the list shows everything in the current mode, and 27 becomes the
    // remembered index.
    int all = 27;
    CreateAlphabetList(all);
}

void ctTodayCallSum_DblClick()
{
    callListDblClick("Today", "Error on Today Calls Double-Click");
}

void ctOverdueCallSum_DblClick()
{
    callListDblClick("Overdue", "Error on Overdue Calls Double-Click");
}

void ctApptSum_DblClick()
{
    const vb::GridList& list = *mainWindow().ctApptSum;
    const int row = list.SelectedRow();
    // No row is selected, for instance in an empty list, so there is no key to read.
    if (row == -1)
        return;
    const QString key = list.RowData(row);
    // The key names the appointment; the text of column 1 tells whether it lasts all day. Whoever
    // changes the "All Day" text in the summary list must change it here as well.
    ShowAppointmentByKey(key, list.CellText(row, 1).trimmed() == QLatin1String("All Day"));
}

// Meant to run once for each window, after its controls exist: a second call would connect the
// signals again and run their handlers twice. The window is the parent of the click filter and
// deletes it.
void ConnectSummaryPage(frmCompanies& w)
{
    auto* clicks = new LetterClicks(&w);
    for (QLabel* l : w.lblAlpha)
        l->installEventFilter(clicks);
    // clicked is raised by the user and not by setChecked, so code that sets a mode button must
    // call optCompanies_Click itself to reload the list.
    for (int i = 0; i < w.optCompanies.size(); ++i)
        QObject::connect(w.optCompanies[i], &QRadioButton::clicked, &w, [i] { optCompanies_Click(i); });
    QObject::connect(w.ctQuickList, &vb::GridList::DblClick, &w, &ctQuickList_DblClick);
    QObject::connect(w.ctQuickList, &vb::GridList::KeyPress, &w, [](int) { ctQuickList_KeyPress(); });
    QObject::connect(w.ctQuickList, &vb::GridList::KeyDown, &w, &ctQuickList_KeyDown);
    QObject::connect(w.ctTodayCallSum, &vb::GridList::DblClick, &w, &ctTodayCallSum_DblClick);
    QObject::connect(w.ctOverdueCallSum, &vb::GridList::DblClick, &w, &ctOverdueCallSum_DblClick);
    QObject::connect(w.ctApptSum, &vb::GridList::DblClick, &w, &ctApptSum_DblClick);
}

} // namespace qv
