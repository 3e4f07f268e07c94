/*
 * Turns the companies selected by gstrReportFilter into a sheet of address labels, one table cell
 * to a label. The settings dialog turns the caller's mode word in gstrMainContactFilter into an
 * SQL condition, asks through a second dialog for a position when a single label is wanted, and
 * opens the preview. The preview reads the paper and grid from the settings dialog, lays the sheet
 * out while it is constructed and then closes the dialogs. Its company recordset stays open until
 * the window closes, when the mailing can be recorded.
 */
#include "labels.h"

#include "controls.h"
#include "reportvalues.h"

#include "customise/colourscheme.h"
#include "dialogs/modmailing.h"
#include "mainwindow/contactcommands.h"
#include "mainwindow/frmcompanies.h"
#include "platform/accessible.h"
#include "platform/adodb/values.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <span>

namespace qv {

using namespace reportvalues;
using namespace printcontrols;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// This exact text is both a piece of SQL and a mark: cmdContinue_Click and the preview's Form_Load
// compare gstrMainContactFilter with it to recognise a main-contacts run. Those comparisons have
// to go on calling this function, or they stop matching when the text changes.
QString mainContactCondition()
{
    return QStringLiteral(" AND MainContact = ") + gstrSqlTrue;
}

void errorBox(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

// Rounded to the nearest whole number, halves to the even one.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

// The combo boxes take typed text, so anything can arrive here. After trimming, the number is
// rounded with halves to even: 2.5 gives 2, 3.5 gives 4. Empty text, words and infinity throw 13,
// a value that rounds to zero such as 0.4 throws 11, and one below zero or above the limit throws
// 380. Callers can thus divide by the result.
int LabelCount(const QString& text, int limit)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    const double n = std::nearbyint(v);
    if (n == 0)
        throw vb::VbError(11, QStringLiteral("Division by zero"));
    if (n < 0 || n > limit)
        throw vb::VbError(380, QStringLiteral("Invalid property value"));
    return int(n);
}

// ---- The settings dialog -------------------------------------------------------------------

frmLabelSettings::frmLabelSettings(QWidget* parent) : QDialog(parent)
{
    FixedDialog(*this, "frmLabelSettings", 6000, 5850);
    lblPrompt = Label(this, "lblPrompt", QString(), 180, 120, 5640, 690, true);
    QFont bold = lblPrompt->font();
    bold.setBold(true);
    lblPrompt->setFont(bold);
    fraMain = Frame(this, "fraMain", QString(), 180, 840, 5640, 780);
    optMain = Option(fraMain, "optMain", QString(), 180, 150, 5300, 270);
    optEvery = Option(fraMain, "optEvery", QString(), 180, 450, 5300, 270);
    // The note breaks its own lines: each is shown whole, the window growing to hold it.
    lblIndi = Label(this, "lblIndi", QString(), 180, 1710, 5640, 900, false);
    lblMessage = Label(this, "lblMessage", QString(), 180, 2700, 5640, 660, true);
    Label4 = Label(this, "Label4", QStringLiteral("Paper Size"), 180, 3510, 2200, 285);
    cboPaper = Combo(this, "cboPaper", 2520, 3450, 1500, 315);
    Label2 = Label(this, "Label2", QStringLiteral("Number of columns"), 180, 3960, 2200, 285);
    cboCols = Combo(this, "cboCols", 2520, 3900, 1500, 315);
    Label3 = Label(this, "Label3", QStringLiteral("Number of rows"), 180, 4410, 2200, 285);
    cboRows = Combo(this, "cboRows", 2520, 4350, 1500, 315);
    for (auto [label, box] : {std::pair{Label4, cboPaper}, {Label2, cboCols}, {Label3, cboRows}})
        vb::nameByLabel(label, box);
    cmdContinue = Button(this, "cmdContinue", QStringLiteral("Continue"), 3000, 5100, 1300, 420);
    cmdContinue->setDefault(true);
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), 4500, 5100, 1300, 420);
    optMain->setChecked(true);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Form_Load sets captions that FitToText has to measure, so it must run first.
    Form_Load();
    FitToText(*this);
}

void frmLabelSettings::Form_Load()
{
    try {
        ApplySchemeToForm(*this);
        lblMessage->setText(QStringLiteral("Make your selections to match your sheet of labels. These settings assume "
                                           "there are no gaps between labels on the sheets"));
        lblIndi->setText(QStringLiteral("Note: For ") + gstrTermRecords.toLower()
                         + QStringLiteral(" that are marked as Individual/Not a Company") + CrLf
                         + QStringLiteral("the Mailing Name value will be used in the label rather than the ") + CrLf
                         + gstrTermMain + QLatin1Char(' ') + gstrTermContacts + QStringLiteral(", for occasions when you select ")
                         + gstrTermMain + QLatin1Char(' ') + gstrTermContacts + QStringLiteral(" Only"));
        setWindowTitle(gstrTermAddress + QStringLiteral(" Labels for ") + gstrTermRecords);
        lblPrompt->setText(QStringLiteral("Please indicate if you only want a label for the ") + gstrTermMain
                           + QLatin1Char(' ') + gstrTermContacts + QStringLiteral(" from each ") + gstrTermRecord.toLower()
                           + QStringLiteral(" or a label for every ") + gstrTermContact.toLower()
                           + QStringLiteral(" from each ") + gstrTermRecord.toLower() + QStringLiteral(" to be provided"));
        optMain->setText(gstrTermMain + QLatin1Char(' ') + gstrTermContacts + QStringLiteral(" only"));
        optEvery->setText(QStringLiteral("Every ") + gstrTermContact.toLower() + QStringLiteral(" in each ")
                          + gstrTermRecord.toLower());
        cboPaper->addItems({QStringLiteral("A4"), QStringLiteral("Letter")});
        cboPaper->setCurrentIndex(0);
        cboCols->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        // Index 1 is 2 columns and index 6 below is 7 rows, which makes 14 labels on an A4 sheet
        // by default.
        cboCols->setCurrentIndex(1);
        for (int i = 1; i <= 8; ++i)
            cboRows->addItem(QString::number(i));
        cboRows->setCurrentIndex(6);
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral("Label Settings"));
    }
}

void frmLabelSettings::cmdContinue_Click()
{
    try {
        // The caller's mode word; a second Continue of the same opening uses it again, so
        // the contact option still counts.
        const QString word = gstrMainContactFilter;
        // The global goes in as a mode word and comes out as a condition, so a second Continue
        // finds the condition or an empty text there. After Address with main contacts only, the
        // global contains MainContact, which leaves m_mode at Address. A different word replaces
        // m_mode and leads to an empty filter below.
        if (word == QLatin1String("Export") || word == QLatin1String("Address") || word == QLatin1String("EMail"))
            m_mode = word;
        else if (m_mode.isEmpty() || (!word.isEmpty() && !word.contains(QLatin1String("MainContact"))))
            m_mode = word;
        // Export names the table in its condition, so its filter differs from
        // mainContactCondition() and the test further down does not open the position dialog for
        // it.
        if (m_mode == QLatin1String("Export"))
            gstrMainContactFilter =
                optMain->isChecked() ? QStringLiteral(" AND CompanyContacts.MainContact = ") + gstrSqlTrue : QString();
        else if (m_mode == QLatin1String("Address") || m_mode == QLatin1String("EMail"))
            gstrMainContactFilter = optMain->isChecked() ? mainContactCondition() : QString();
        else
            gstrMainContactFilter.clear();

        const frmCompanies& w = frmCompanies::instance();
        // A position is asked for when the run comes down to one label: main contacts only, the
        // current company, and either the individual box ticked or MailingContactsCount() at 1.
        if (gstrMainContactFilter == mainContactCondition() && Tag == QLatin1String("Current")
            && (w.chkIndiComp->isChecked() || MailingContactsCount() == 1)) {
            frmLabelPosition position(*this, this);
            vb::ShowModal(position);
            return;
        }
        // With Tag empty the preview lays out a full sheet from the first cell; left at Current, a
        // main-contacts run would look for a position that nobody has chosen.
        Tag.clear();
        frmLabelsA4Preview preview(*this, nullptr, parentWidget());
        vb::ShowModal(preview);
    } catch (const vb::VbError& e) {
        if (e.number() == vb::err::ObjectUnloaded) {
            // ObjectUnloaded is not reported as a fault: the dialog closes just as on Cancel.
            Tag.clear();
            Unload();
            return;
        }
        errorBox(e, QStringLiteral("AddressLabels"));
    }
}

void frmLabelSettings::cmdCancel_Click()
{
    Tag.clear();
    Unload();
}

void frmLabelSettings::reject()
{
    cmdCancel_Click();
}

void frmLabelSettings::Unload()
{
    // Goes straight to QDialog::done: reject() leads to cmdCancel_Click and back here, which would
    // never end. The result is Rejected after printing too, so it tells a caller nothing about
    // success.
    QDialog::done(QDialog::Rejected);
}

// ---- The position dialog ---------------------------------------------------------------------

frmLabelPosition::frmLabelPosition(frmLabelSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    FixedDialog(*this, "frmLabelPosition", 4200, 2400);
    setWindowTitle(QStringLiteral("Printing Single Label"));
    lblMessage = Label(this, "lblMessage", QStringLiteral("At what position do you want to print the label"), 180, 120,
                       3840, 450, true);
    Label2 = Label(this, "Label2", QStringLiteral("Column position"), 180, 720, 1800, 285);
    cboCols = Combo(this, "cboCols", 2160, 660, 1200, 315);
    Label3 = Label(this, "Label3", QStringLiteral("Row position"), 180, 1170, 1800, 285);
    cboRows = Combo(this, "cboRows", 2160, 1110, 1200, 315);
    vb::nameByLabel(Label2, cboCols);
    vb::nameByLabel(Label3, cboRows);
    cmdContinue = Button(this, "cmdContinue", QStringLiteral("Continue"), 1260, 1770, 1300, 420);
    cmdContinue->setDefault(true);
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), 2700, 1770, 1300, 420);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    Form_Load();
    FitToText(*this);
}

// Offers the positions the chosen grid has, from 1 to the column count and from 1 to the row
// count. A count that LabelCount refuses is told here and leaves its list empty; a bad column
// count leaves the rows unfilled as well.
void frmLabelPosition::Form_Load()
{
    try {
        ApplySchemeToForm(*this);
        const int columns = LabelCount(m_settings.cboCols->currentText(), LabelColumnLimit);
        for (int i = 1; i <= columns; ++i)
            cboCols->addItem(QString::number(i));
        cboCols->setCurrentIndex(0);
        const int rows = LabelCount(m_settings.cboRows->currentText(), LabelRowLimit);
        for (int i = 1; i <= rows; ++i)
            cboRows->addItem(QString::number(i));
        cboRows->setCurrentIndex(0);
    } catch (const vb::VbError& e) {
        errorBox(e, QStringLiteral("Label Position"));
    }
}

void frmLabelPosition::cmdContinue_Click()
{
    try {
        frmLabelsA4Preview preview(m_settings, this, parentWidget());
        vb::ShowModal(preview);
    } catch (const vb::VbError& e) {
        // Closed with done() rather than reject(), which would unload the settings dialog too.
        if (e.number() == vb::err::ObjectUnloaded)
            QDialog::done(QDialog::Rejected);
    }
}

void frmLabelPosition::reject()
{
    // Cancel or Esc here ends the whole command, so the settings dialog behind goes as well.
    QDialog::reject();
    m_settings.Unload();
}

// ---- The label sheet ---------------------------------------------------------------------------

namespace {

const PreviewDesign LabelsDesign{"frmLabelsA4Preview", "Address Labels Print Preview", 10560, 8085, 7395, true};

// The columns a label shows, each found once for all the rows of a read.
struct LabelColumns {
    Column companyId{QStringLiteral("CompanyId")};
    Column neverMail{QStringLiteral("NeverMail")};
    Column company{QStringLiteral("Company")};
    Column department{QStringLiteral("Department")};
    Column individual{QStringLiteral("IndiNoComp")};
    Column address1{QStringLiteral("Address1")};
    Column address2{QStringLiteral("Address2")};
    Column address3{QStringLiteral("Address3")};
    Column town{QStringLiteral("Town")};
    Column county{QStringLiteral("County")};
    Column postalCode{QStringLiteral("PostalCode")};
    Column country{QStringLiteral("Country")};
    Column title{QStringLiteral("Title")};
    Column firstName{QStringLiteral("FirstName")};
    Column lastName{QStringLiteral("LastName")};
    Column jobTitle{QStringLiteral("JobTitle")};
};

// The field's value and a line break, when it holds more than blanks.
QString fieldLine(const ReportRow& row, const Column& column)
{
    const QString v = text(row, column);
    // Blankness is judged on the trimmed text but the value goes out as stored; a blank field
    // takes up no line.
    return trimmedBlanks(v).isEmpty() ? QString() : v + CrLf;
}

// Blank fields are left out. With glngCountryCode 44 town and county take a line each; otherwise
// two blanks follow them, so Austin, Texas and 78701 share one line with the postal code last. The
// country ends the label without a line break.
QString addressTail(const ReportRow& company, const LabelColumns& c)
{
    QString out = fieldLine(company, c.address1) + fieldLine(company, c.address2) + fieldLine(company, c.address3);
    const QString after = glngCountryCode == 44 ? CrLf : QStringLiteral("  ");
    for (const Column* column : {&c.town, &c.county}) {
        const QString v = text(company, *column);
        if (!trimmedBlanks(v).isEmpty())
            out += v + after;
    }
    out += fieldLine(company, c.postalCode);
    const QString country = text(company, c.country);
    if (!trimmedBlanks(country).isEmpty())
        out += country;
    return out;
}

// Without a title the joined text would begin with a blank, which leftTrimmed removes: an empty
// title with Ann and Lee gives Ann Lee.
QString nameLine(const ReportRow& contact, const LabelColumns& c)
{
    return leftTrimmed(text(contact, c.title) + QLatin1Char(' ') + text(contact, c.firstName) + QLatin1Char(' ')
                       + text(contact, c.lastName))
           + CrLf;
}

// Serves a company with no contact row that passes the filter, so there is no name line.
QString companyLabel(const ReportRow& company, const LabelColumns& c)
{
    QString out = fieldLine(company, c.company);
    if (!yes(company, c.individual))
        out += fieldLine(company, c.department);
    return out + addressTail(company, c);
}

// A company's contact gets name, job title, company and department. An individual gets the
// contact's name when every contact is wanted; under the main-contacts filter the Company field
// takes its place, with the name as fallback when that field is empty. Individuals get no job
// title or department.
QString contactLabel(const ReportRow& company, const ReportRow& contact, bool everyContact, const LabelColumns& c)
{
    const bool individual = yes(company, c.individual);
    QString out;
    if (!individual || everyContact) {
        out = nameLine(contact, c);
        if (!individual && !text(contact, c.jobTitle).isEmpty())
            out += fieldLine(contact, c.jobTitle);
    } else if (!text(company, c.company).isEmpty()) {
        out = fieldLine(company, c.company);
    } else {
        out = nameLine(contact, c);
    }
    if (!individual)
        out += fieldLine(company, c.company) + fieldLine(company, c.department);
    return out + addressTail(company, c);
}

} // namespace

frmLabelsA4Preview::frmLabelsA4Preview(frmLabelSettings& settings, frmLabelPosition* position, QWidget* parent)
    : PreviewWindow(LabelsDesign, parent)
{
    Form_Load(settings, position);
}

frmLabelsA4Preview::~frmLabelsA4Preview()
{
    // A window that was never closed (its load failed part-way) lets its data go quietly.
    try {
        // No mailing is recorded on this path. Errors are swallowed because one leaving a
        // destructor would end the program.
        if (m_companies.isOpen())
            m_companies.close();
        if (m_cn.isOpen())
            m_cn.close();
    } catch (const vb::VbError&) {
    }
}

// Runs within the constructor. The scope, an empty result and the grid are checked before
// StartDoc; whether NeverMail leaves any company to print shows only after the rows are read. The
// paths with nothing to print tell the user and call UnloadWhileLoading, while errors end in
// CutShort.
void frmLabelsA4Preview::Form_Load(frmLabelSettings& settings, frmLabelPosition* position)
{
    vb::PageDocument& doc = VSPrinter1->document();
    // The current company's scope names no company while a new one is being added (it has
    // no key yet): there is nothing to print.
    static const QRegularExpression noCompany(QStringLiteral("^\\s*WHERE\\s+CompanyId\\s*=\\s*;?\\s*$"));
    if (noCompany.match(gstrReportFilter).hasMatch()) {
        SetMousePointer(MousePointer::Default);
        vb::MsgBox(QStringLiteral("There is nothing to print"), vb::vbInformation,
                   QStringLiteral("Current ") + gstrTermRecord + QStringLiteral(" Label"));
        // Set before unloading, so that if done() is reached Form_Unload returns at once and asks
        // nothing about a mailing.
        m_unloaded = true;
        vb::UnloadWhileLoading(*this);
        return;
    }
    try {
        ApplySchemeToForm(*this);
        int rowCounter = 1;
        OpenDataConnection(m_cn);
        setWindowTitle(gstrTermAddress + QStringLiteral(" Labels Print Preview"));
        // The filter has to be a WHERE part or empty, without an ORDER BY, since one is added here
        // and in the id query below. Besides the test for no rows, this recordset serves
        // RecordMailing when the window closes; the labels come from separate reads.
        m_companies = m_cn.openRecordset(QStringLiteral("SELECT * FROM Company") + gstrReportFilter
                                             + QStringLiteral(" ORDER BY Company"),
                                         adodb::LockType::Optimistic);
        if (m_companies.bof() && m_companies.eof()) {
            SetMousePointer(MousePointer::Default);
            NothingToPrint(QStringLiteral("Labels"));
            m_companies.close();
            m_cn.close();
            m_unloaded = true;
            vb::UnloadWhileLoading(*this);
            return;
        }
        double widthFactor = 1.0, heightFactor = 1.0;
        // Text other than exactly A4, typed text included, is laid out as the second paper, with
        // the grid 3 percent wider and 5.4 percent lower.
        if (settings.cboPaper->currentText() == QLatin1String("A4")) {
            VSPrinter1->setPaperSize(9);
        } else {
            VSPrinter1->setPaperSize(1);
            widthFactor = 1.03;
            heightFactor = 0.946;
        }
        // The grid is checked before anything is laid out.
        const int columns = LabelCount(settings.cboCols->currentText(), LabelColumnLimit);
        // On A4 with 2 columns and 7 rows a label is 11000 / 2 = 5500 wide and 15175 / 7 =
        // 2167.86, so 2168, high.
        m_labelWidth = roundEven(11000 * widthFactor / columns);
        const int rows = LabelCount(settings.cboRows->currentText(), LabelRowLimit);
        m_labelHeight = roundEven(15175 * heightFactor / rows);
        m_gutterWidth = 150 * widthFactor;
        const bool single = gstrMainContactFilter == mainContactCondition() && settings.Tag == QLatin1String("Current");
        int rowPosition = 0, columnPosition = 0;
        if (single) {
            // Without a position dialog the empty text makes LabelCount throw 13 instead of
            // printing at a made-up place.
            rowPosition = LabelCount(position ? position->cboRows->currentText() : QString(), LabelRowLimit);
            columnPosition = LabelCount(position ? position->cboCols->currentText() : QString(), LabelColumnLimit);
        }

        VSPrinter1->StartDoc();
        doc.MarginTop = 950;
        doc.MarginLeft = 300;
        doc.MarginRight = 200;
        doc.MarginBottom = 220;
        doc.Header.clear();
        doc.Footer.clear();
        // The sheet has no heading; its PDF file is named and titled after the labels.
        doc.setTitle(gstrTermAddress + QStringLiteral(" Labels"));
        doc.FontBold = false;
        // The type follows the label's height: 2168 / 240.88 gives 9 points, and 8 rows on A4,
        // each 1897 high, give 7.88 and so 8.
        doc.FontSize = roundEven(m_labelHeight / 240.88);
        doc.TableBorder = 0;
        doc.StartTable();
        doc.setTableCols(2 * columns);
        doc.setTableRowCount(single ? rowPosition : 0);
        // Table columns go in pairs, a gutter and then a label, so label column n is table column
        // 2n: two label columns make four, with text in 2 and 4.
        for (int c = 1; c <= columns; ++c) {
            doc.setColWidth(2 * c - 1, m_gutterWidth);
            doc.setColWidth(2 * c, m_labelWidth);
        }
        int columnCounter = 1;
        if (single) {
            // A single label at row 3, column 2 goes to cell (3, 4). The empty rows above it hold
            // it at its place on the sheet, so they need the full label height too.
            for (int r = 1; r <= rowPosition; ++r)
                doc.setRowHeight(r, m_labelHeight);
        } else {
            doc.setTableRowCount(doc.TableRowCount() + 1);
            doc.setRowHeight(1, m_labelHeight);
        }
        // Fills across, then down: with 2 columns, three labels go to cells (1, 2), (1, 4) and (2,
        // 2). A filled row opens the next at once, before it is known whether another label
        // follows. A single label takes its cell from the chosen position but still moves the
        // counters.
        auto place = [&](const QString& label) {
            if (single)
                doc.setTableCell(rowPosition, 2 * columnPosition, label);
            else
                doc.setTableCell(rowCounter, 2 * columnCounter, label);
            if (++columnCounter > columns) {
                ++rowCounter;
                columnCounter = 1;
                doc.setTableRowCount(doc.TableRowCount() + 1);
                doc.setRowHeight(rowCounter, m_labelHeight);
            }
        };

        const bool everyContact = !gstrMainContactFilter.contains(QLatin1String("MainContact"));
        // The companies are read in windows, each window's companies and contacts by one
        // statement apiece read to its end before its labels are made, so that no statement
        // stays open while the sheet is laid out.
        const std::vector<qint64> ids = m_cn.readWholeNumbers(QStringLiteral("SELECT CompanyId FROM Company") + gstrReportFilter
                                                              + QStringLiteral(" ORDER BY Company, CompanyId"));
        const QString in = WindowIn(QStringLiteral("CompanyId"));
        const QString companyQuery = QStringLiteral("SELECT * FROM Company WHERE ") + in;
        // The contact filter begins with AND, so it has to follow the window's condition. Sorting
        // by CompanyId keeps a company's contacts together, as the span taken from ChildRows
        // needs.
        const QString contactQuery = QStringLiteral("SELECT * FROM CompanyContacts WHERE ") + in + gstrMainContactFilter
                                     + QStringLiteral(" ORDER BY CompanyId, ContactId");
        const LabelColumns c;
        bool printed = false;
        for (size_t from = 0; from < ids.size(); from += CompanyWindowSize) {
            const std::span<const qint64> window(ids.data() + from, std::min(CompanyWindowSize, ids.size() - from));
            const QVariantList keys = WindowKeys(window);
            const std::vector<ReportRow> companies = ReadCompanies(m_cn, companyQuery, window, keys);
            if (companies.empty())
                continue;
            const ChildRows contacts(ReadAllRows(m_cn, contactQuery, keys), QStringLiteral("CompanyId"));
            for (const ReportRow& company : companies) {
                // A NeverMail without a value bars the company just as true does.
                const QVariant& neverMail = c.neverMail.of(company);
                if (missing(neverMail) || neverMail.toBool())
                    continue;
                printed = true;
                const std::span<const ReportRow> own = contacts.of(c.companyId.of(company).toLongLong());
                // No contact at all, or none that passes the main-contacts filter: the company
                // still gets one label.
                if (own.empty()) {
                    place(companyLabel(company, c));
                    continue;
                }
                for (const ReportRow& contact : own) {
                    place(contactLabel(company, contact, everyContact, c));
                    // Under the main-contacts filter an individual's label carries the Company
                    // field when it is filled, so a further contact would only repeat it.
                    if (yes(company, c.individual) && !gstrMainContactFilter.isEmpty())
                        break;
                }
            }
        }
        if (!printed) {
            SetMousePointer(MousePointer::Default);
            NothingToPrint(QStringLiteral("Labels"));
            Form_Unload();
            vb::UnloadWhileLoading(*this);
            return;
        }
        // A counter back at 1 means the last label filled its row and an empty one was opened
        // after it: with 2 columns, four labels leave a third row to remove.
        if (columnCounter == 1)
            doc.setTableRowCount(doc.TableRowCount() - 1);
        doc.EndTable();
        VSPrinter1->EndDoc();
        // The grid and position have been read by now, so both dialogs can go. The position dialog
        // is closed by done() because its reject() would unload the settings again.
        settings.Unload();
        if (position)
            position->done(QDialog::Rejected);
        SetMousePointer(MousePointer::Default);
    } catch (const vb::VbError& e) {
        SetMousePointer(MousePointer::Default);
        if (e.number() != 3704)
            errorBox(e, QStringLiteral("Labels A4 Preview"));
        CutShort(*this, e);
    }
}

void frmLabelsA4Preview::done(int result)
{
    // Accepting, rejecting and closing a QDialog come through done(), so the data is let go here,
    // before the base class closes the window.
    Form_Unload();
    PreviewWindow::done(result);
}

void frmLabelsA4Preview::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set first: RecordMailing may ask the user, and a second done() meanwhile must not ask again.
    m_unloaded = true;
    if (m_companies.isOpen()) {
        // Recording works through the recordset and its connection, so it comes before either is
        // closed.
        RecordMailing();
        m_companies.close();
    }
    if (m_cn.isOpen())
        m_cn.close();
}

void frmLabelsA4Preview::RecordMailing()
{
    // A VbError is dealt with here, so a failed recording does not keep Form_Unload from closing
    // the data.
    try {
        if (RecordCompaniesAsMailing(m_cn, m_companies,
                                     QStringLiteral("Do you want these labels to be recorded as a ") + gstrTermMailShot.toLower()
                                         + QStringLiteral(" campaign for these records?"),
                                     QStringLiteral("Record Changed By Another User"))
            == MailingRecorded::Stopped)
            return;
        ShowMailingData();
    } catch (const MailNumberUnavailable&) {
        // Said already; the key stays in the main window's Tag.
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure RecordMailing  of frmLabelsA4Preview"),
                   vb::vbOKOnly);
    }
}

} // namespace qv
