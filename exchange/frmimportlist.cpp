/*
 * Imports a tab-delimited text file of companies and contacts: previews it, lets the user match
 * its columns to the fields, and stores it in one transaction. Building the window already asks
 * for the file and fills the grid. Header clicks swap two field titles or drop a data column; the
 * outcome is kept in mImportFields and mintColumnOffset, from which the preview, the length check
 * and the import each work out where a field's data lies. Continue checks the lengths, looks up
 * each field's data column and then writes, in that order.
 */
#include "frmimportlist.h"

#include "filetools.h"
#include "mainlink.h"

#include "diary/isformloaded.h"
#include "mainwindow/elastic.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The number of target fields and so of grid columns. The lists below are indexed up to it without
// a check, so a new field needs a larger count, an entry in Form_Load and a name in
// AllocateArrayNumbers.
constexpr int Fields = 17;
// Red is in the low byte, green in the next and blue in the third, as ImportPreview::data takes
// them apart: 191, 223 and 255, a pale blue.
constexpr long Highlight = 191 + 223 * 256 + 255 * 65536;
const QString CrLf = QStringLiteral("\r\n");

// Leading and trailing blanks removed (tabs and other spaces stay).
QString trimBlanks(const QString& s)
{
    // For "  ab " b stops at 2 and e at 4, which leaves "ab". In a string of blanks alone b
    // reaches e, and the result is empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString errorText(const vb::VbError& e, const QString& between = QStringLiteral(" "))
{
    return QString::number(e.number()) + between + e.description();
}

void procedureError(const vb::VbError& e, const char* procedure)
{
    vb::MsgBox(errorText(e) + QStringLiteral(" in procedure ") + QLatin1String(procedure) + QStringLiteral(" of Form frmImportList"),
               vb::vbOKOnly);
}

// The company and contact columns the writer fills, with the target field feeding each.
struct Target {
    const char* column;
    // Must be spelled like a FieldName of mImportFields, since mDataColumn is looked up by it.
    const char* field;
};
// Telephone Number and Fax Number stand in both tables, so one value of the file goes to the
// company and to its contact. Importdata gives each entry one bit of a 32-bit number, so neither
// table may grow past 32 entries.
const Target CompanyColumns[] = {
    {"Company", "Company"},       {"Department", "Department"}, {"Address1", "Address1"},
    {"Address2", "Address2"},     {"Address3", "Address3"},     {"Town", "Town"},
    {"County", "County"},         {"PostalCode", "PostalCode"}, {"Country", "Country"},
    {"TelephoneNumber", "Telephone Number"}, {"FaxNumber", "Fax Number"}, {"Notes", "Notes"},
};
const Target ContactColumns[] = {
    {"Title", "Title"},           {"FirstName", "FirstName"},   {"LastName", "LastName"},
    {"JobTitle", "Job Title"},    {"EMailName", "EMailName"},   {"BusinessPhone", "Telephone Number"},
    {"FaxNo", "Fax Number"},
};

} // namespace

// ---- The preview grid --------------------------------------------------------------------

ImportPreview::ImportPreview(QObject* parent) : QAbstractTableModel(parent)
{
    // Every column has its heading and colour from the start, because the setters index these
    // lists without a range check. The colour -1 means none.
    for (int i = 0; i < Fields; ++i) {
        m_headings << QString();
        m_colours << -1;
    }
}

int ImportPreview::rowCount(const QModelIndex& parent) const
{
    // A cell of a flat table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportPreview::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Fields;
}

QVariant ImportPreview::data(const QModelIndex& index, int role) const
{
    // A cell cut at its column's edge shows its whole text when pointed at.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return CellText(index.row(), index.column() + 1);
    if (role == Qt::BackgroundRole && m_colours[index.column()] != -1)
        return QColor::fromRgb(int(m_colours[index.column()] & 0xFF), int((m_colours[index.column()] >> 8) & 0xFF),
                               int((m_colours[index.column()] >> 16) & 0xFF));
    return QVariant();
}

QVariant ImportPreview::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Fields)
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ImportPreview::ClearRows()
{
    // The reset tells the view to forget its rows. Headings and colours are kept, so a reload
    // comes up under the same titles.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Appends one row, whose number is the present count. The text is cut at the separator, so that
// has to be set before the first row comes; PromptFieldHeadings makes it a tab.
void ImportPreview::AddRow(const QString& cells)
{
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()));
    m_rows.append(cells.split(separator));
    endInsertRows();
}

// Rows count from 0 but columns from 1. A row outside the list or a column past the row's cells
// gives an empty string.
QString ImportPreview::CellText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows[row].value(column - 1);
}

QString ImportPreview::ColumnHeading(int column) const
{
    return m_headings.value(column - 1);
}

// The column counts from 1 and must lie within the grid: unlike ColumnHeading, this indexes the
// list directly.
void ImportPreview::setColumnHeading(int column, const QString& heading)
{
    m_headings[column - 1] = heading;
    emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

void ImportPreview::setColumnColour(int column, long rgb)
{
    // LoadList clears the same columns again for each line of the file; returning early here
    // spares the view those repaints.
    if (m_colours[column - 1] == rgb)
        return;
    m_colours[column - 1] = rgb;
    // Without rows there is no valid cell to report. Rows added later read the colour through
    // data().
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, column - 1), index(int(m_rows.size()) - 1, column - 1), {Qt::BackgroundRole});
}

long ImportPreview::ColumnColour(int column) const
{
    return m_colours.value(column - 1, -1);
}

// ---- The command ---------------------------------------------------------------------------

void mnuFileImport()
{
    try {
        // The constructor runs Form_Load and with it the file dialog. If that ended in unloadSelf,
        // the window must not be shown, and the error raised next leads to the silent return
        // below.
        frmImportList window(&exchangelink::MainWindow());
        if (window.UnloadedWhileLoading())
            throw vb::VbError(vb::err::ObjectUnloaded, QStringLiteral("Object was unloaded"));
        vb::ShowModal(window);
    } catch (const vb::VbError& e) {
        if (e.number() == vb::err::ObjectUnloaded)
            return;
        vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("Menu File Import"));
    }
}

} // namespace qv

using namespace qv;

// ---- The window ------------------------------------------------------------------------------

frmImportList::frmImportList(QWidget* parent) : QDialog(parent), dlgFolder(this)
{
    setObjectName(QStringLiteral("frmImportList"));
    setWindowTitle(QStringLiteral("Import Data Preview"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(Pixels(11400), Pixels(7200));
    // Returns the widget as a plain QWidget, hence the casts back to the real type at each use.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lblPrompt = static_cast<QLabel*>(named(new QLabel(this), "lblPrompt"));
    lblEdit = static_cast<QLabel*>(named(new QLabel(this), "lblEdit"));
    lblMoveFrom = static_cast<QLabel*>(named(new QLabel(this), "lblMoveFrom"));
    for (QLabel* l : {lblPrompt, lblEdit, lblMoveFrom})
        l->setWordWrap(true);
    QFont bold = lblMoveFrom->font();
    bold.setBold(true);
    lblMoveFrom->setFont(bold);
    cmdDeleteCol = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Delete Field"), this), "cmdDeleteCol"));
    // The button acts on the picked column, so it stays disabled until a header click picks one.
    cmdDeleteCol->setEnabled(false);
    // Button 0 is Yes and button 1 is No; cmdConfirm_Click tells them apart by this number. Both
    // stay hidden until two columns are picked.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("Yes") : QStringLiteral("No"), this);
        b->setObjectName(QStringLiteral("cmdConfirm(%1)").arg(i));
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { cmdConfirm_Click(i); });
        cmdConfirm << b;
    }
    chkHeadings = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("The first row contains field headings"), this), "chkHeadings"));
    preview = new ImportPreview(this);
    ctFieldList = static_cast<QTableView*>(named(new QTableView(this), "ctFieldList"));
    ctFieldList->setModel(preview);
    ctFieldList->setAccessibleName(windowTitle());
    ctFieldList->verticalHeader()->hide();
    ctFieldList->horizontalHeader()->setSectionsClickable(true);
    ctFieldList->setSelectionMode(QAbstractItemView::NoSelection);
    cmdHelp = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("H&elp"), this), "cmdHelp"));
    cmdContinue = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Continue Import"), this), "cmdContinue"));
    cmdCancel = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(lblEdit);
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(lblMoveFrom, 1);
    moveRow->addWidget(cmdConfirm[0]);
    moveRow->addWidget(cmdConfirm[1]);
    moveRow->addWidget(cmdDeleteCol);
    layout->addLayout(moveRow);
    layout->addWidget(chkHeadings);
    layout->addWidget(ctFieldList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // The header counts its sections from 0, while the window and the preview count columns from
    // 1.
    connect(ctFieldList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { ctFieldList_HeaderClick(section + 1); });
    connect(cmdDeleteCol, &QPushButton::clicked, this, &frmImportList::cmdDeleteCol_Click);
    connect(chkHeadings, &QCheckBox::clicked, this, &frmImportList::chkHeadings_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImportList::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmImportList::cmdHelp_Click);
    connect(cmdContinue, &QPushButton::clicked, this, &frmImportList::cmdContinue_Click);
    // Has to come last: loading fills the labels, the grid and the buttons made above, and may
    // already end the window.
    Form_Load();
}

void frmImportList::Form_Load()
{
    try {
        // Entry p describes the value at place p of a line, so its Column equals its index, and
        // CheckFieldLengths relies on that. A swap moves the name, caption and length limit
        // between entries but leaves Column alone. The captions are also the grid headings, by
        // which LoadList finds the entry again.
        mImportFields = {
            {QStringLiteral("Title"), QStringLiteral("Title"), 0, 20},
            {QStringLiteral("FirstName"), QStringLiteral("First Name"), 1, 50},
            {QStringLiteral("LastName"), QStringLiteral("Last Name"), 2, 50},
            {QStringLiteral("Job Title"), gstrTermJobTitle, 3, 50},
            {QStringLiteral("EMailName"), QStringLiteral("Email Address"), 4, 100},
            {QStringLiteral("Company"), QStringLiteral("Company/Mailing Name"), 5, 100},
            {QStringLiteral("Department"), gstrTermDepartment, 6, 100},
            {QStringLiteral("Address1"), gstrTermAddress + QLatin1Char('1'), 7, 85},
            {QStringLiteral("Address2"), gstrTermAddress + QLatin1Char('2'), 8, 85},
            {QStringLiteral("Address3"), gstrTermAddress + QLatin1Char('3'), 9, 85},
            {QStringLiteral("Town"), gstrTermTown, 10, 85},
            {QStringLiteral("County"), gstrTermCounty, 11, 50},
            {QStringLiteral("PostalCode"), gstrTermPostalCode, 12, 20},
            {QStringLiteral("Country"), QStringLiteral("Country"), 13, 50},
            {QStringLiteral("Telephone Number"), gstrTermPhone, 14, 50},
            {QStringLiteral("Fax Number"), gstrTermFax, 15, 50},
            {QStringLiteral("Notes"), QStringLiteral("Short Notes"), 16, 4096},
        };
        // How many places further right than its Column each entry reads its data: 0 until a
        // column is dropped.
        mintColumnOffset = QList<int>(Fields, 0);
        for (int p = 0; p < Fields; ++p)
            preview->setColumnHeading(p + 1, mImportFields[p].Caption);
        // Comes after the fields, the offsets and the headings are set, because it loads the list
        // from them once a file is chosen.
        PromptFieldHeadings();
    } catch (const vb::VbError& e) {
        vb::MsgBox(errorText(e), vb::vbCritical, QStringLiteral("Error in Loading Import"));
    }
}

// Ends the window, also from inside its own loading. A window not yet visible is still being
// built, so the flag tells mnuFileImport not to show it.
void frmImportList::unloadSelf()
{
    m_unloadedWhileLoading = !isVisible();
    done(QDialog::Rejected);
}

void frmImportList::PromptFieldHeadings()
{
    try {
        preview->separator = QLatin1Char('\t');
        lblPrompt->setText(QStringLiteral("Your import data may contain a row of field headings first. ")
                           + QStringLiteral("If the list here shows field titles then click in the First row contains field "
                                            "headings box ."));
        lblEdit->setText(QStringLiteral("You can swap the titles of the boxes to match the order of your imported data. ")
                         + QStringLiteral("For example, click on the title for ") + gstrTermJobTitle
                         + QStringLiteral(" and and then click on ") + gstrTermPhone
                         + QStringLiteral(" to swap the order of those fields.")
                         + QStringLiteral("You can also stop data in a field from being imported - click on the field title "
                                          "then click on the DELETE FIELD button.")
                         + CrLf
                         + QStringLiteral("Click on CONTINUE IMPORT when you are happy the import data looks to be in the "
                                          "correct order."));
        dlgFolder.DefaultExt = QStringLiteral("txt");
        dlgFolder.FileName.clear();
        dlgFolder.Filter = QStringLiteral("Import Data Files (*.txt)|*.txt");
        dlgFolder.DialogTitle = QStringLiteral("Import Data");
        dlgFolder.ShowOpen();
        mstrImportFile = dlgFolder.FileName;
        // An empty name means that no file was chosen.
        if (mstrImportFile.isEmpty()) {
            unloadSelf();
            return;
        }
        LoadList();
    } catch (const vb::VbError& e) {
        // A path/file access error at this point counts as a cancelled import. Error 9 passes
        // without a message, and other errors are shown without ending the window.
        if (e.number() == vb::fileerr::PathFileAccess) {
            vb::MsgBox(QStringLiteral("Import cancelled"), vb::vbOKOnly, QStringLiteral("Cancelled"));
            unloadSelf();
        } else if (e.number() != 9) {
            vb::MsgBox(errorText(e, QString()), vb::vbOKOnly, QStringLiteral("CheckFieldHeadings"));
        }
    }
}

// Reads the file anew at each call, so the preview, the length check and the import each see it as
// it is at that moment, with the same treatment of heading row and accents.
QStringList frmImportList::importLines() const
{
    QStringList lines = vb::ReadTextLines(mstrImportFile);
    if (chkHeadings->isChecked() && !lines.isEmpty())
        lines.removeFirst();
    // Stored in composed form: a letter and its accent as one character, however the
    // program that wrote the file kept them, so the data file's LIKE finds them.
    for (QString& line : lines)
        line = line.normalized(QString::NormalizationForm_C);
    return lines;
}

// Rebuilds the grid from the file under the present titles and offsets: at the start, after a swap
// or a dropped column, and when the headings box is clicked.
void frmImportList::LoadList()
{
    try {
        preview->ClearRows();
        const QStringList lines = importLines();
        // Which entry's data each grid column shows: the entry whose caption is its heading.
        QList<int> source(Fields, -1);
        for (int c = 1; c <= Fields; ++c)
            for (int p = 0; p < Fields; ++p)
                if (mImportFields[p].Caption == preview->ColumnHeading(c)) {
                    // With Department (entry 6) dropped, its grid column shows data place 7 and
                    // Address1 shows place 8, while places 0 to 5 stay as they are. A heading that
                    // matches no caption keeps -1, and its column stays empty.
                    source[c - 1] = mImportFields[p].Column + mintColumnOffset[p];
                    break;
                }
        for (const QString& line : lines) {
            const QStringList values = line.split(QLatin1Char('\t'));
            QString row;
            for (int c = 1; c <= Fields; ++c) {
                const int n = source[c - 1];
                // A line too short for the wanted place gives an empty cell. Each cell ends with a
                // tab, so the split in AddRow makes 18 parts; the last is empty and lies past the
                // 17 columns shown.
                row += (n >= 0 && n < values.size() ? trimBlanks(values[n]) : QString()) + QLatin1Char('\t');
                // -1 means that no column is picked. While one is picked its highlight has to
                // survive the reload.
                if (mintMoveFromCol == -1)
                    preview->setColumnColour(c, -1);
            }
            preview->AddRow(row);
        }
        // The loop above clears the colours line by line, so a file without lines needs it done
        // here.
        if (lines.isEmpty() && mintMoveFromCol == -1)
            for (int c = 1; c <= Fields; ++c)
                preview->setColumnColour(c, -1);
        fitPreviewColumns();
        cmdContinue->setEnabled(true);
    } catch (const vb::VbError& e) {
        // A file that can no longer be reached leaves nothing to preview, so the window ends
        // without a message.
        if (e.number() == vb::fileerr::PathFileAccess || e.number() == vb::fileerr::PathNotFound) {
            unloadSelf();
            return;
        }
        vb::MsgBox(errorText(e, QString()), vb::vbOKOnly, QStringLiteral("Error in LoadList"));
    }
}

// Clicks come in pairs, counted by mintClickCount: the first picks the column to move, the second
// its partner. Clicking column 4 (job title) and then 15 (telephone) leaves 4 and 15 in
// mintMoveFromCol and mintMoveToCol and shows Yes and No; nothing is swapped until Yes is clicked.
void frmImportList::ctFieldList_HeaderClick(int column)
{
    try {
        const QString heading = preview->ColumnHeading(column);
        if (mintClickCount == 0) {
            cmdDeleteCol->setEnabled(true);
            cmdContinue->setEnabled(false);
            mintClickCount = 1;
            lblMoveFrom->setText(QStringLiteral("Click on another column title to swap with the ") + heading
                                 + QStringLiteral(" field,") + CrLf
                                 + QStringLiteral("or click on the Delete Field button to exclude that column's data from "
                                                  "importing"));
            mstrMoveFromText = heading;
            mintMoveFromCol = column;
            for (QPushButton* b : cmdConfirm)
                b->hide();
            preview->setColumnColour(column, Highlight);
            return;
        }
        mstrMoveToText = heading;
        mintMoveToCol = column;
        // A second click on the same title withdraws the pick and puts the window back as it was
        // before the first.
        if (column == mintMoveFromCol) {
            mintMoveFromCol = -1;
            mintMoveToCol = -1;
            mstrMoveFromText.clear();
            mstrMoveToText.clear();
            lblMoveFrom->clear();
            preview->setColumnColour(column, -1);
            cmdContinue->setEnabled(true);
        } else {
            preview->setColumnColour(column, Highlight);
            cmdDeleteCol->setEnabled(false);
            cmdContinue->setEnabled(false);
            lblMoveFrom->setText(QStringLiteral("Place the ") + mstrMoveFromText + QStringLiteral(" to the left of the ")
                                 + heading + QStringLiteral(" fields?"));
            for (QPushButton* b : cmdConfirm)
                b->show();
        }
        // The pair is complete or withdrawn, so the next click starts a new one. The two column
        // numbers of a complete pair stay for cmdConfirm_Click.
        mintClickCount = 0;
        cmdDeleteCol->setEnabled(false);
    } catch (const vb::VbError& e) {
        procedureError(e, "ctFieldList_HeaderClick");
    }
}

void frmImportList::cmdConfirm_Click(int Index)
{
    try {
        if (Index == 0) {
            // Grid columns count from 1 and data places from 0, hence the subtractions. The reload
            // inside still finds mintMoveFromCol set and keeps the highlights, which are cleared
            // below for Yes and No alike.
            ChangeFieldText(mintMoveFromCol - 1, mintMoveToCol - 1);
            cmdDeleteCol->setEnabled(false);
        }
        cmdContinue->setEnabled(true);
        // setColumnColour does not check its column, so the -1 of "none picked" must not reach it.
        if (mintMoveFromCol > 0)
            preview->setColumnColour(mintMoveFromCol, -1);
        if (mintMoveToCol > 0)
            preview->setColumnColour(mintMoveToCol, -1);
        mintMoveFromCol = -1;
        mintMoveToCol = -1;
        mstrMoveFromText.clear();
        mstrMoveToText.clear();
        lblMoveFrom->clear();
        for (QPushButton* b : cmdConfirm)
            b->hide();
    } catch (const vb::VbError& e) {
        procedureError(e, "cmdConfirm_Click");
    }
}

// Swaps what two entries stand for, while their data places stay. With 3 and 14, entry 3 becomes
// the telephone number and entry 14 the job title, so the value at place 3 of each line is then
// stored as the telephone number.
void frmImportList::ChangeFieldText(int intFieldFrom, int intFieldTo)
{
    int from = -1, to = -1;
    for (int p = 0; p < Fields; ++p) {
        if (mImportFields[p].Column == intFieldFrom)
            from = p;
        if (mImportFields[p].Column == intFieldTo)
            to = p;
    }
    // A place without an entry leaves everything as it was.
    if (from < 0 || to < 0)
        return;
    // All three belong to the target field and move together: FindArrayNo looks for the name,
    // LoadList for the caption, and CheckFieldLengths applies the limit.
    std::swap(mImportFields[from].FieldName, mImportFields[to].FieldName);
    std::swap(mImportFields[from].Caption, mImportFields[to].Caption);
    std::swap(mImportFields[from].MaxLength, mImportFields[to].MaxLength);
    // The headings have to follow the captions, or LoadList would match each title to the wrong
    // entry. As both move, the titles change places and the data beneath them stays where it was.
    const QString headingFrom = preview->ColumnHeading(intFieldFrom + 1);
    preview->setColumnHeading(intFieldFrom + 1, preview->ColumnHeading(intFieldTo + 1));
    preview->setColumnHeading(intFieldTo + 1, headingFrom);
    preview->ClearRows();
    LoadList();
}

void frmImportList::cmdDeleteCol_Click()
{
    try {
        const QString heading = preview->ColumnHeading(mintMoveFromCol);
        if (vb::MsgBox(QStringLiteral("Are you sure you do not want to import the data currently in the ") + heading
                           + QStringLiteral(" field?"),
                       vb::vbQuestion | vb::vbYesNo, QStringLiteral("Confirm No Import"))
            == vb::vbYes) {
            ExcludeField(heading);
            // Set before the reload, so that LoadList takes the highlight away. After a No there
            // is no reload, and the colour is cleared directly.
            mintMoveFromCol = -1;
            LoadList();
        } else {
            preview->setColumnColour(mintMoveFromCol, -1);
            mintMoveFromCol = -1;
        }
        mintMoveToCol = -1;
        // The first header click has been used up. Without this the next click would count as the
        // second of a pair.
        mintClickCount = 0;
        mstrMoveFromText.clear();
        mstrMoveToText.clear();
        lblMoveFrom->clear();
        for (QPushButton* b : cmdConfirm)
            b->hide();
        cmdDeleteCol->setEnabled(false);
        cmdContinue->setEnabled(true);
    } catch (const vb::VbError& e) {
        procedureError(e, "cmdDeleteCol_Click");
    }
}

void frmImportList::fitPreviewColumns()
{
    QHeaderView* header = ctFieldList->horizontalHeader();
    // No column becomes wider than the window, so one long note cannot push the others far out of
    // sight. The limit itself never falls below the header's smallest section.
    const int most = std::max(header->minimumSectionSize(), width() - 2 * ctFieldList->frameWidth());
    for (int c = 0; c < preview->columnCount(); ++c) {
        ctFieldList->resizeColumnToContents(c);
        if (header->sectionSize(c) > most)
            header->resizeSection(c, most);
    }
}

// Drops a data column by making its field and every later one read one place further right; the
// titles stay, and the data moves left beneath them. Dropping Department (6) and then Town (10)
// gives offset 0 for entries 0 to 5, 1 for 6 to 9 and 2 for 10 to 16.
void frmImportList::ExcludeField(const QString& heading)
{
    int a = 0;
    for (int p = 0; p < Fields; ++p)
        if (mImportFields[p].Caption == heading)
            a = p;
    for (int p = a; p < Fields; ++p)
        ++mintColumnOffset[p];
}

void frmImportList::chkHeadings_Click()
{
    preview->ClearRows();
    LoadList();
}

// Esc takes the same way out as the Cancel button. That one ends with done and not with reject,
// which would lead back here.
void frmImportList::reject()
{
    cmdCancel_Click();
}

void frmImportList::cmdCancel_Click()
{
    try {
        done(QDialog::Rejected);
    } catch (const vb::VbError& e) {
        vb::MsgBox(errorText(e), vb::vbCritical, QStringLiteral("Error in Cancelling Import"));
    }
}

void frmImportList::cmdHelp_Click()
{
    vb::ShowHelp(gstrHelpFile, 0);
}

void frmImportList::cmdContinue_Click()
{
    try {
        // True from CheckFieldLengths means that the import must not go on. The data columns are
        // looked up only now, when the swaps and drops are settled, and Importdata reads them from
        // mDataColumn.
        if (!CheckFieldLengths()) {
            AllocateArrayNumbers();
            Importdata();
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(errorText(e), vb::vbCritical, QStringLiteral("Error in Continuing Import"));
    }
}

// Goes through the file before anything is written. Values are measured as they will be stored,
// composed and trimmed, so with the limits of Form_Load 20 characters fit in Title and 21 do not.
bool frmImportList::CheckFieldLengths()
{
    try {
        const QStringList lines = importLines();
        bool tooLong = false;
        int examined = 0;
        const QString Cr = QStringLiteral("\r");
        for (const QString& line : lines) {
            if (examined > 10)
                break;
            const QStringList values = line.split(QLatin1Char('\t'));
            for (int p = 0; p < Fields; ++p) {
                // Entry p has Column p, so this is the same place that LoadList and FindArrayNo
                // work out. A line that ends before it has no value to measure.
                const int n = p + mintColumnOffset[p];
                if (n >= values.size())
                    continue;
                const QString value = trimBlanks(values[n]);
                if (value.size() > mImportFields[p].MaxLength) {
                    vb::MsgBox(QStringLiteral("The entry ") + value + QStringLiteral(" is too long to fit in the ")
                                   + mImportFields[p].Caption + QStringLiteral(" field.") + Cr + Cr
                                   + QStringLiteral("It will not accept more than ") + QString::number(mImportFields[p].MaxLength)
                                   + QStringLiteral(" characters.") + Cr + Cr + QStringLiteral("This record will not be imported."),
                               vb::vbCritical | vb::vbOKOnly, QStringLiteral("Data Too Long"));
                    tooLong = true;
                }
            }
            if (tooLong)
                ++examined;
        }
        if (tooLong) {
            vb::MsgBox(QStringLiteral("You have entries that are too long to be accepted in the relevant field. The import will "
                                      "be cancelled. Edit your import file and try again."),
                       vb::vbExclamation, QStringLiteral("Import Cancelled"));
            return true;
        }
        return false;
    } catch (const vb::VbError& e) {
        // Nothing else stops a long value on the data file: a check that could not be made
        // cancels the import.
        vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("ImportData"));
        return true;
    }
}

// Gives the data place of a field after all swaps and drops: once job title and telephone have
// changed places, "Job Title" gives 14. An unknown name gives 0, which is also a real place, so
// the names must match those of Form_Load.
int frmImportList::FindArrayNo(const QString& fieldName) const
{
    try {
        for (int p = 0; p < Fields; ++p)
            if (mImportFields[p].FieldName == fieldName)
                return mImportFields[p].Column + mintColumnOffset[p];
    } catch (const vb::VbError& e) {
        procedureError(e, "FindArrayNo");
    }
    return 0;
}

void frmImportList::AllocateArrayNumbers()
{
    try {
        // Filled afresh at each Continue, since the window stays open after a failed import and
        // the fields may be swapped again. The keys are field names and not captions, which vary
        // with the program's terms.
        mDataColumn.clear();
        for (const char* name : {"Title", "FirstName", "LastName", "Job Title", "EMailName", "Company", "Department",
                                 "Address1", "Address2", "Address3", "Town", "County", "PostalCode", "Country",
                                 "Telephone Number", "Fax Number", "Notes"})
            mDataColumn.insert(QLatin1String(name), FindArrayNo(QLatin1String(name)));
    } catch (const vb::VbError& e) {
        procedureError(e, "AllocateArrayNumbers");
    }
}

void frmImportList::Importdata()
{
    try {
        // The file is read before the data connection is opened, so an error in reading it ends
        // the import before anything is begun.
        const QStringList lines = importLines();
        adodb::Connection cn;
        OpenDataConnection(cn);
        // The key the back end gave the company just written: its reference and its
        // contact's company take it without reading it back.
        const QString newKey = cn.backend() == adodb::Backend::File    ? QStringLiteral("last_insert_rowid()")
                               : cn.backend() == adodb::Backend::MySql ? QStringLiteral("LAST_INSERT_ID()")
                                                                       : QStringLiteral("@@IDENTITY");
        // Both places take the key of the row just inserted, so each new company gets its own
        // CompanyId as its Reference.
        const QString setReference =
            QStringLiteral("UPDATE Company SET Reference = ") + newKey + QStringLiteral(" WHERE CompanyId = ") + newKey;
        // The whole file or nothing; every row stamped, so the synchronisation carries it. An
        // earlier import whose outcome was not known is taken back first where it was stored,
        // so that the file is stored once.
        vb::SaveOnce(*this, [&] {
            adodb::Transaction trans(cn);
            // Taken once, so that all rows of one import carry the same stamp.
            const QDateTime stamp = vb::Now();
            // Each table's columns with the data column feeding each, and the statement for
            // each set of columns a line has values for (built once per set).
            struct Writer {
                QString table;
                // The column that takes the new company's key, for the contacts alone; empty for
                // the company table, which then gets no such column.
                QString keyColumn;
                QList<QPair<QString, int>> columns;
                // Keyed by the set of columns present, where bit c stands for columns[c].
                QHash<quint32, QString> statements;
            };
            auto writer = [&](const QString& table, const auto& targets, const QString& keyColumn) {
                Writer w{table, keyColumn, {}, {}};
                for (const Target& t : targets)
                    w.columns.append({QLatin1String(t.column), mDataColumn.value(QLatin1String(t.field))});
                return w;
            };
            Writer companyWriter = writer(QStringLiteral("Company"), CompanyColumns, QString());
            Writer contactWriter = writer(QStringLiteral("CompanyContacts"), ContactColumns, QStringLiteral("CompanyId"));
            QVariantList bound;
            for (const QString& line : lines) {
                const QStringList values = line.split(QLatin1Char('\t'));
                // The columns a line has values for (a value missing from a short line
                // leaves its column unset), and the stamp.
                auto insert = [&](Writer& w) {
                    // A line of 6 values, with nothing swapped or dropped, sets only bit 0 for the
                    // company (Company, at place 5). For the contact it sets bits 0 to 4, which
                    // makes 31, as telephone and fax lie past the line's end.
                    quint32 present = 0;
                    bound.clear();
                    for (qsizetype c = 0; c < w.columns.size(); ++c) {
                        const int n = w.columns[c].second;
                        if (n < values.size()) {
                            present |= 1u << c;
                            // A value that is there but empty is still bound; only a place past
                            // the end of the line leaves its column out.
                            bound << trimBlanks(values[n]);
                        }
                    }
                    // The values must follow the order of the question marks: the columns in table
                    // order, then the stamp.
                    bound << stamp;
                    auto sql = w.statements.find(present);
                    if (sql == w.statements.end()) {
                        QStringList columns, marks;
                        if (!w.keyColumn.isEmpty()) {
                            columns << w.keyColumn;
                            // The key goes into the statement as an SQL expression, so it takes no
                            // question mark and no bound value.
                            marks << newKey;
                        }
                        for (qsizetype c = 0; c < w.columns.size(); ++c) {
                            if (present & (1u << c)) {
                                columns << w.columns[c].first;
                                marks << QStringLiteral("?");
                            }
                        }
                        columns << QStringLiteral("DTG");
                        marks << QStringLiteral("?");
                        // For the company of a 6-value line this gives INSERT INTO Company
                        // (Company, DTG) VALUES (?, ?), with two values bound.
                        sql = w.statements.insert(present, QStringLiteral("INSERT INTO ") + w.table + QStringLiteral(" (")
                                                               + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                                               + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
                    }
                    cn.execute(*sql, bound);
                };
                // Company, reference and contact must keep this order. The key expression means
                // the last row inserted, and the UPDATE inserts none, so the contact still gets
                // this company's key; another insert in between would tie it to the wrong row.
                insert(companyWriter);
                cn.execute(setReference);
                // A line of fewer than 5 values gets a contact in any case, and this test also
                // keeps values[i] within the list. A longer line gets one when any of its first
                // five values is not empty; otherwise the company is written alone.
                bool carriesContact = values.size() < 5;
                for (int i = 0; i < 5 && !carriesContact; ++i)
                    carriesContact = !values[i].isEmpty();
                if (carriesContact)
                    insert(contactWriter);
            }
            // One commit after the last line: an error at any line before it leaves the loop
            // without reaching this point.
            trans.commit();
            return true;
        });
        vb::MsgBox(QStringLiteral("Data successfully imported. You are recommended to check your imported records now to "
                                  "ensure the integrity of the imported data."),
                   vb::vbInformation, QStringLiteral("Import Data"));
        cn.close();
        done(QDialog::Accepted);
        exchangelink::RefreshNetwork();
        exchangelink::ShowFields();
        exchangelink::SelectContactsData();
    } catch (const vb::VbError& e) {
        // Nothing of the file was stored; the window stays, to import it again.
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("ImportData"));
    }
}
