/*
 * Runs the search window: rows of a field list and a text box, three option groups, and buttons to
 * search, clear and leave. The constructor builds the controls and Form_Load fills the lists;
 * choosing a field opens the next row. Begin Search passes the rows and flags to the filter
 * builder and gives a filter that is not empty to the main list through searchlink. searchOutcome
 * then judges that list and either closes the window or leaves it open with all records back.
 * cmdAction_Click also handles the errors, including the return to the statement the list had
 * before.
 */
#include "frmmainsearch.h"

#include <cmath>

#include "modsearching.h"
#include "searchlink.h"

#include "customise/colourscheme.h"
#include "platform/accessible.h"
#include "platform/adodb/errors.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace qv {

namespace {

const int RowSpacing = 710;   // twips the window grows by for each row shown

QRect twips(int left, int top, int width, int height)
{
    return QRect(searchlink::Pixels(left), searchlink::Pixels(top), searchlink::Pixels(width), searchlink::Pixels(height));
}

template <typename W>
W* placed(W* w, const QString& name, const QRect& r)
{
    w->setObjectName(name);
    w->setGeometry(r);
    return w;
}

// A frame of three options, placed left to right in the order given.
QGroupBox* optionFrame(QWidget* parent, const QString& name, const QString& caption, const QRect& r,
                       const QString& optionName, QList<QRadioButton*>& options,
                       const QList<std::pair<int, const char*>>& order)
{
    auto* frame = placed(new QGroupBox(caption, parent), name, r);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(searchlink::Pixels(60), 0, 0, 0);
    row->setSpacing(searchlink::Pixels(30));
    // The list is indexed by option number, not by place on the screen: Frame1 shows 2, 0, 1 from
    // left to right. The numbers must run from 0 to the size less one, each given once, or an
    // entry is out of range or stays null.
    options = QList<QRadioButton*>(order.size(), nullptr);
    for (const auto& [index, text] : order) {
        auto* o = new QRadioButton(QString::fromLatin1(text), frame);
        o->setObjectName(IndexedName(optionName, index));
        row->addWidget(o);
        options[index] = o;
    }
    return frame;
}

// The groups number their options differently, so the caller names the two that restrict. Anything
// else, also no button checked, counts as Either.
FlagChoice choiceOf(const QList<QRadioButton*>& options, int selected, int notSelected)
{
    if (options[selected]->isChecked())
        return FlagChoice::Selected;
    if (options[notSelected]->isChecked())
        return FlagChoice::NotSelected;
    return FlagChoice::Either;
}

void errorBox(const vb::VbError& e, const QString& title)
{
    if (searchlink::Told(e) || vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

} // namespace

frmMainSearch::frmMainSearch(QWidget* parent)
    : QDialog(parent), m_builder(CurrentDialect(), searchlink::UserFieldsShown(), &ReadKeys)
{
    setObjectName(QStringLiteral("frmMainSearch"));
    setWindowTitle(QStringLiteral("Search Company, Contact and Extra Details"));
    // These flags give a title bar without a close button; Cancel and Escape both end in
    // cmdAction_Click(1).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The design's measures are those of its 8.25-point font.
    QFont designFont = font();
    designFont.setPointSizeF(8.25);
    setFont(designFont);

    // Listed in screen order, which is also the order of creation and so of the Tab key; the index
    // decides the command and the place in cmdAction.
    const struct {
        int index;
        const char* caption;
        int left;
    } actions[] = {{0, "&Begin Search", 675}, {2, "C&lear All Search Fields", 2790}, {1, "&Cancel", 4905}};
    cmdAction = QList<QPushButton*>(3, nullptr);
    for (const auto& a : actions) {
        auto* b = placed(new QPushButton(QString::fromLatin1(a.caption), this), IndexedName(QStringLiteral("cmdAction"), a.index),
                         twips(a.left, 45, 1980, 390));
        // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press
        // the one with the focus. With this off, Enter goes to Begin Search, the default set
        // below.
        b->setAutoDefault(false);
        cmdAction[a.index] = b;
        connect(b, &QPushButton::clicked, this, [this, i = a.index] { cmdAction_Click(i); });
    }
    cmdAction[0]->setDefault(true);

    auto* label1 = placed(new QLabel(QStringLiteral("Choose the field you want to search and then enter the text you are "
                                                    "searching for.  As you make a selection, more boxes will become "
                                                    "available so you can repeat again for other fields if you wish."),
                                     this),
                          QStringLiteral("Label1"), twips(240, 600, 7080, 645));
    label1->setWordWrap(true);
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);

    optionFrame(this, QStringLiteral("Frame1"), QStringLiteral("Marked for selection"), twips(240, 1320, 3495, 720),
                QStringLiteral("optmailing"), optmailing,
                {{2, "Either"}, {0, "Selected"}, {1, "Not Selected"}});
    optionFrame(this, QStringLiteral("fraNotACompany"), QStringLiteral("Individual/Not a Company"), twips(3870, 1335, 3495, 720),
                QStringLiteral("optPerson"), optPerson, {{0, "Either"}, {1, "Selected"}, {2, "Not Selected"}});
    auto* frame2 = placed(new QGroupBox(QStringLiteral("Special Search"), this), QStringLiteral("Frame2"), twips(240, 2070, 3495, 720));
    cmdNoContactsCompanies = placed(new QPushButton(QStringLiteral("Find Companies without Contacts"), frame2),
                                    QStringLiteral("cmdNoContactsCompanies"), twips(315, 240, 2895, 375));
    cmdNoContactsCompanies->setAutoDefault(false);
    connect(cmdNoContactsCompanies, &QPushButton::clicked, this, &frmMainSearch::cmdNoContactsCompanies_Click);
    fraNeverMail = optionFrame(this, QStringLiteral("fraNeverMail"), QStringLiteral("Never Mail"), twips(3870, 2070, 3495, 720),
                               QStringLiteral("optNeverMail"), optNeverMail, {{0, "Either"}, {1, "Selected"}, {2, "Not Selected"}});
    optmailing[2]->setChecked(true);
    optPerson[0]->setChecked(true);
    optNeverMail[0]->setChecked(true);

    // The rows are made 720 twips apart, so the label tops are 2865, 3585, 4305 and so on. They
    // all exist from the start; only the first is shown.
    for (int i = 0; i < Rows; ++i) {
        const int indent = i == 1 ? 30 : 0;
        auto* field = placed(new QLabel(i == 0 ? QStringLiteral("Look for records where the field below")
                                               : QStringLiteral("and also the field below"),
                                        this),
                             IndexedName(QStringLiteral("lblField"), i), twips(240 + indent, 2865 + 720 * i, 3495, 240));
        auto* text = placed(new QLabel(QStringLiteral("contains the text"), this), IndexedName(QStringLiteral("lblText"), i),
                            twips(3840 + indent, 2865 + 720 * i, 3495, 240));
        auto* combo = placed(new QComboBox(this), IndexedName(QStringLiteral("cboFields"), i), twips(240, 3105 + 720 * i, 3495, 315));
        auto* box = placed(new QLineEdit(this), IndexedName(QStringLiteral("txtSearch"), i), twips(3840, 3105 + 720 * i, 3495, 315));
        vb::nameByLabel(field, combo);
        vb::nameByLabel(text, box);
        lblField << field;
        lblText << text;
        cboFields << combo;
        txtSearch << box;
        // An index of -1 comes when clearAll empties the choice and must not open a row.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int chosen) {
            if (chosen >= 0)
                cboFields_Click(i);
        });
        if (i > 0)
            showRow(i, false);
    }

    // The first row's boxes end at 3105 + 315 = 3420 twips and the second row's labels start at
    // 3585, so 3570 shows just one row.
    m_openingHeight = searchlink::Pixels(3570);
    setFixedSize(searchlink::Pixels(7590), m_openingHeight);
    Form_Load();
}

void frmMainSearch::Form_Load()
{
    ApplySchemeToForm(*this);
    const QStringList captions = m_builder.FieldCaptions();
    for (QComboBox* combo : cboFields) {
        // Filling the list chooses nothing.
        const QSignalBlocker quiet(combo);
        // Adding to an empty combo box makes its first entry current. Unblocked, that signal would
        // open the next rows before the user chose anything.
        combo->addItems(captions);
        combo->setCurrentIndex(-1);
    }
    // Centred on the main window.
    const QRect main = searchlink::MainWindow().geometry();
    move(main.center() - QPoint(width() / 2, height() / 2));
}

void frmMainSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come again when the window is shown anew; the flag keeps the set-up to the
    // first time.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmMainSearch::Form_Activate()
{
    // Keeps the horizontal place from Form_Load's centring and changes only the vertical one.
    move(x(), searchlink::Top());
    setWindowTitle(QStringLiteral("Search ") + gstrTermRecord + QStringLiteral(", ") + gstrTermContact + QStringLiteral(", ")
                   + gstrTermExtra + QStringLiteral(" Details"));
    cmdNoContactsCompanies->setText(QStringLiteral("Find ") + gstrTermRecords + QStringLiteral(" without ") + gstrTermContacts);
    fraNeverMail->setTitle(QStringLiteral("Never send ") + gstrTermMailShot.toLower());
}

void frmMainSearch::showRow(int row, bool visible)
{
    lblField[row]->setVisible(visible);
    lblText[row]->setVisible(visible);
    cboFields[row]->setVisible(visible);
    txtSearch[row]->setVisible(visible);
}

void frmMainSearch::cboFields_Click(int index)
{
    // A second choice in the same row finds the next one shown and must not make the window grow
    // again. isHidden asks about the control's own state; isVisible would also be false while the
    // window itself is not shown.
    if (index >= Rows - 1 || !cboFields[index + 1]->isHidden())
        return;
    showRow(index + 1, true);
    // The rows stand as far apart as the window's fitting to its texts set them: the
    // window grows by the designed step scaled alike, so the new row shows whole.
    const int designed = searchlink::Pixels(720);
    const int apart = cboFields[1]->y() - cboFields[0]->y();
    // If 720 twips are 48 pixels and the rows stand 60 apart, the scale is 1.25, and a step of 47
    // pixels becomes 58.75, rounded to 59. Without usable distances the scale stays 1.
    const double scale = designed > 0 && apart > 0 ? double(apart) / designed : 1.0;
    const int step = int(std::lround(searchlink::Pixels(RowSpacing) * scale));
    m_addedHeight += step;
    setFixedSize(width(), height() + step);
}

QList<SearchRow> frmMainSearch::rows() const
{
    QList<SearchRow> r;
    // A row with no field chosen gets an empty caption, and the builder skips it whatever its text
    // box holds.
    for (int i = 0; i < Rows; ++i)
        r.append({cboFields[i]->currentIndex() >= 0 ? cboFields[i]->currentText() : QString(), txtSearch[i]->text()});
    return r;
}

FlagChoices frmMainSearch::flags() const
{
    return {choiceOf(optmailing, 0, 1), choiceOf(optNeverMail, 1, 2), choiceOf(optPerson, 1, 2)};
}

// Escape arrives here. Passing it to the Cancel command restores the menus and the search state as
// the button does; that command calls done, not reject, so it does not come back here.
void frmMainSearch::reject()
{
    cmdAction_Click(1);
}

void frmMainSearch::cmdAction_Click(int index)
{
    QString previousSource;
    long companyId = 0;
    QString companyName;
    bool restored = false;
    // The loop goes round a second time only after a refused statement has been put back. Doing
    // so, and not calling searchOutcome from the handler, keeps its errors inside this try.
    for (;;) {
        try {
            if (restored) {
                // The list is back on the record source it had; the search ends on it.
                searchOutcome(companyId, companyName);
                return;
            }
            // Read before the filter is applied, since the list may then stand on another company;
            // searchOutcome puts this one among those last viewed.
            companyId = searchlink::CurrentCompanyId();
            companyName = searchlink::CurrentCompanyName();
            switch (index) {
            case 0: {
                const QString filter = m_builder.ProcessFilter(rows(), flags());
                // An empty filter leaves the list's statement as it is, and previousSource stays
                // empty, which tells the handlers that there is nothing to put back.
                if (!filter.isEmpty()) {
                    previousSource = searchlink::RecordSource();
                    searchlink::ApplyFilter(filter);
                }
                searchOutcome(companyId, companyName);
                break;
            }
            case 1:
                searchlink::RestoreMenus();
                done(QDialog::Rejected);
                searchlink::SetSearchPressed(false);
                searchlink::SelectContactsData();
                break;
            case 2:
                clearAll();
                break;
            }
            return;
        } catch (const vb::VbError& e) {
            if (searchlink::Told(e)) {
                // The list has told it and still shows its rows: it keeps their statement,
                // and the window what was typed, for the next try.
                if (!previousSource.isEmpty())
                    searchlink::SetRecordSource(previousSource);
                return;
            }
            if (vb::TellDataFault(e))
                return;
            if (e.number() == adodb::adoerr::BadArguments) {
                vb::MsgBox(QStringLiteral("You cannot search on more than one entry if one search field is set to EMPTY"),
                           vb::vbInformation, QStringLiteral("Incorrect Entry"));
            } else if (e.number() == 13) {   // a value that is not of its field's type
                vb::MsgBox(QStringLiteral("You have not used the correct phrase. Try again"), vb::vbExclamation,
                           QStringLiteral("Incorrect Entry"));
            } else if (dynamic_cast<const searchlink::RefreshFailed*>(&e) && !restored && !previousSource.isEmpty()) {
                // The back end refused the new statement: the list goes back, once.
                restored = true;
                try {
                    searchlink::SetRecordSource(previousSource);
                    searchlink::Refresh();
                    // The next pass takes the restored branch at the top, with the company key and
                    // name read in the first one.
                    continue;
                } catch (const vb::VbError& again) {
                    errorBox(again, QStringLiteral("cmdAction"));
                }
            } else {
                errorBox(e, QStringLiteral("cmdAction"));
            }
            return;
        }
    }
}

// Whether the search found companies: the list holds some and is filtered.
void frmMainSearch::searchOutcome(long companyId, const QString& companyName)
{
    // The word WHERE tells a filtered list from the full one. Begin Search with no criteria, on a
    // list whose statement has no WHERE, therefore takes the "No records found" path.
    const bool found = !searchlink::ListEmpty() && searchlink::RecordSource().contains(QLatin1String("WHERE"));
    if (found) {
        if (companyId != 0)
            searchlink::AddToTopLastViewedRecord(companyId, companyName);
        searchlink::SelectContactsData();
        searchlink::ModifyMenus();
        done(QDialog::Accepted);
        searchlink::ShowCompanyCaption();
        return;
    }
    searchlink::RestoreAllRecords();
    // The window stays open, so the search goes on.
    searchlink::SetSearchPressed(true);
    searchlink::RestoreMenus();
    searchlink::ShowFields();
    vb::MsgBox(QStringLiteral("No records found"), vb::vbExclamation, QStringLiteral("Search Results"));
}

// Only the rows are cleared; the option groups keep their choices.
void frmMainSearch::clearAll()
{
    for (int i = 0; i < Rows; ++i) {
        cboFields[i]->setCurrentIndex(-1);
        txtSearch[i]->clear();
        if (i > 0)
            showRow(i, false);
    }
    // Taking off what was added, and not going back to m_openingHeight, keeps any fitting of the
    // window done since. After two rows opened at 59 pixels each, 118 come off.
    setFixedSize(width(), height() - m_addedHeight);
    m_addedHeight = 0;
}

void frmMainSearch::cmdNoContactsCompanies_Click()
{
    try {
        // This search stands alone: neither the rows nor the flags are read.
        const QList<qlonglong> keys = CompaniesWithout(QStringLiteral("CompanyContacts"));
        if (keys.isEmpty()) {
            vb::MsgBox(QStringLiteral("All ") + gstrTermRecords.toLower() + QStringLiteral(" have at least one ")
                           + gstrTermContact.toLower() + QStringLiteral(" each"),
                       vb::vbExclamation, QStringLiteral("Search Complete"));
            return;
        }
        const QString message = keys.size() == 1
                                    ? QStringLiteral("There is only one ") + gstrTermRecord.toLower() + QStringLiteral(" without a ")
                                          + gstrTermContact.toLower()
                                    : QStringLiteral("There are several ") + gstrTermRecords.toLower() + QStringLiteral(" with no ")
                                          + gstrTermContacts.toLower();
        searchlink::ApplyFilter(CompanyKeyCondition(keys));
        searchlink::SetPage(1);
        searchlink::SelectContactsData();
        searchlink::ModifyMenus();
        searchlink::SetSearchPressed(true);
        vb::MsgBox(message, vb::vbExclamation, QStringLiteral("Search Complete"));
        // Closing comes last, so an error raised above leaves the window open after errorBox.
        done(QDialog::Accepted);
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral("cmdNoContactsCompanies"));
    }
}

} // namespace qv
