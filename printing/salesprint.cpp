/*
 * Asks which sales to print and composes them into a preview, company by company with totals. The
 * dialog turns its choices into two global texts, the company filter and the sales conditions, and
 * a Tag for the page header. These must be set before the preview is made, since its constructor
 * composes the whole report from them. It reads companies and sales in windows, writes a block for
 * the companies that have sales and ends with a grand total. If nothing is found the preview
 * unloads itself, ShowModal raises an error, and the dialog stays open for another choice.
 */
#include "salesprint.h"

#include "controls.h"
#include "frmreportoptions.h"
#include "reportvalues.h"

#include "customise/colourscheme.h"
#include "mainwindow/elastic.h"
#include "diary/diarypage.h"
#include "dialogs/moneytext.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/searchmode.h"
#include "platform/accessible.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/currency.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QDateEdit>
#include <QFont>
#include <QHash>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace qv {

using namespace reportvalues;
using namespace printcontrols;
using vb::Cell;

namespace {

// Becomes null by itself when the dialog is destroyed, which is how ShowSalesPrint knows that it
// has to make a new one.
QPointer<frmSalesPrintDateSelect> openDialog;

// Judges by the text of the main list's record source: WHERE in capitals, anywhere in it, counts
// as filtered. Both the dialog's captions and the report's company filter depend on this test.
bool listFiltered()
{
    return frmCompanies::instance().datPrimaryRS->RecordSource().contains(QLatin1String("WHERE"));
}

} // namespace

// ---- The dialog ------------------------------------------------------------------------

frmSalesPrintDateSelect::frmSalesPrintDateSelect(QWidget* parent) : QDialog(parent)
{
    FixedDialog(*this, "frmSalesPrintDateSelect", 3945, 3210);
    Frame1 = Frame(this, "Frame1", QString(), 45, 0, 3840, 2625);
    // Places inside the frame: the design's, less the frame's left.
    lblSale = Label(Frame1, "lblSale", QString(), 180 - 45, 180, 3435, 690, true);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    lblSale->setFont(bold);
    optAll = Option(Frame1, "optAll", QString(), 135 - 45, 810, 1410, 330);
    optSomeSales = Option(Frame1, "optSomeSales", QString(), 135 - 45, 1215, 3390, 330);
    Label1 = Label(Frame1, "Label1", QStringLiteral("Start Date"), 405 - 45, 1665, 780, 330);
    dtpStart = DatePicker(Frame1, "dtpStart", 1215 - 45, 1620, 2130, 330);
    Label2 = Label(Frame1, "Label2", QStringLiteral("End Date"), 450 - 45, 2070, 780, 240);
    dtpEnd = DatePicker(Frame1, "dtpEnd", 1215 - 45, 2025, 2130, 330);
    vb::nameByLabel(Label1, dtpStart);
    vb::nameByLabel(Label2, dtpEnd);
    cmdContinue = Button(this, "cmdContinue", QStringLiteral("&Continue"), 1440, 2790, 1185, 330);
    cmdContinue->setDefault(true);
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), 2700, 2790, 1185, 330);
    // All dates is the starting choice, so the pickers start disabled; PickersFollow then ties
    // them to the two options.
    optAll->setChecked(true);
    dtpStart->setEnabled(false);
    dtpEnd->setEnabled(false);
    PickersFollow(optSomeSales, optAll, dtpStart, dtpEnd);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    // Runs once the controls exist, because it fills in their texts. FitToText follows, as it
    // needs the final texts in place.
    Form_Load();
    FitToText(*this);
}

void frmSalesPrintDateSelect::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("Print ") + gstrTermSales);
        // A sales search for one person takes precedence over the diary's selected users. The
        // preview tests in the same order for its header, so the notice here and the printed
        // header agree.
        if (!gstrSalesSearchUser.isEmpty())
            lblSale->setText(QStringLiteral("Sales are currently filtered to show information for ") + gstrSalesSearchUser
                             + QStringLiteral(" only. Deselect the Search button to print all ")
                             + gstrTermSales.toLower() + QLatin1Char('.'));
        else if (gintDisplayOptions == 2)
            lblSale->setText(QStringLiteral("The ") + gstrTermDiary.toLower()
                             + QStringLiteral(" is currently set to show information for selected users. ") + gstrTermSales
                             + QStringLiteral(" will be printed for those users only."));
        else
            lblSale->setText(gstrTermSales + QStringLiteral(" will be printed for all users. Use the ")
                             + gstrTermDiary.toLower()
                             + QStringLiteral(" Show Information option to restrict the print to specified users."));
        // The preview compares the first eight characters of optAll's text with "Filtered" to
        // choose its title and header, so this word cannot be changed here alone.
        const QString word = listFiltered() ? QStringLiteral("Filtered ") : QStringLiteral("All ");
        optAll->setText(word + gstrTermSales.toLower());
        optSomeSales->setText(word + gstrTermSales.toLower() + QStringLiteral(" between the following dates:"));
        const QDate today = vb::Date();
        // QDate keeps the day, or takes the month's last day where the month is shorter.
        dtpStart->setDate(today.addMonths(-1));
        dtpEnd->setDate(today);
        ApplySchemeToForm(*this);
    } catch (const vb::VbError& e) {
        // In both cases the error ends here, and the constructor goes on with whatever texts were
        // set before it.
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure Form_Load of Form frmSalesPrintDateSelect"),
                   vb::vbOKOnly);
    }
}

void frmSalesPrintDateSelect::cmdContinue_Click()
{
    try {
        // With an empty filter ReportCompanyKeys takes all companies.
        gstrReportFilter = listFiltered() ? FilteredList() : QString();
        // Starts with AND because the preview appends it straight after its own conditions on the
        // sales. The brackets keep the list together as one condition, however its parts are
        // joined.
        const QString users = gintDisplayOptions == 2 ? QStringLiteral(" AND (") + CreateWhoList() + QLatin1Char(')')
                                                      : QString();
        if (optAll->isChecked()) {
            Tag = QStringLiteral("- All ") + gstrTermSale + QStringLiteral(" Dates");
            gstrReportSubFilter = users;
        } else {
            const QDate start = dtpStart->date(), end = dtpEnd->date();
            // Leaves the dialog open for a correction; the sales conditions have not been touched
            // yet.
            if (!DatesInOrder(start, end))
                return;
            const adodb::Dialect dialect = CurrentDialect();
            // The sort order travels in the same text as the conditions. The preview takes it off
            // again with SplitOrder, because its statement has to sort by company first.
            gstrReportSubFilter = users + QStringLiteral(" AND SaleDate >=") + dialect.dateLiteral(start)
                                  + QStringLiteral("AND SaleDate <=") + dialect.dateLiteral(end)
                                  + QStringLiteral(" ORDER BY SaleDate");
            // With the term Sales, 5 January to 5 February 2024 reads "- Sales from 05 Jan 24 to
            // 05 Feb 24". The preview puts this at the end of its header.
            Tag = QStringLiteral("- ") + gstrTermSales + QStringLiteral(" from ") + shortPeriodDate(start)
                  + QStringLiteral(" to ") + shortPeriodDate(end);
        }
        // The preview sets the normal pointer back itself, whether it completes the report, finds
        // nothing or reports a failure.
        SetMousePointer(MousePointer::Hourglass);
        {
            // This declaration composes the report; ShowModal only shows it. The inner block
            // destroys the preview before the conditions are cleared and the dialog closes.
            frmSalesPrintPreview preview(*this, parentWidget());
            vb::ShowModal(preview);
        }
        gstrReportSubFilter.clear();
        // Comes last, since closing also deletes the dialog through WA_DeleteOnClose. An error
        // from ShowModal skips it, which is what keeps the dialog open.
        close();
    } catch (const vb::VbError&) {
        // Nothing to print (the preview has said so) or a failure before it showed: the
        // dialog stays open for other choices, and no sales condition is left behind.
        gstrReportSubFilter.clear();
        SetMousePointer(MousePointer::Default);
    }
}

void frmSalesPrintDateSelect::reject()
{
    QDialog::reject();
}

void ShowSalesPrint()
{
    // One dialog at most exists at a time: a second call brings the open one to the front, with
    // the choices already made in it.
    if (!openDialog) {
        openDialog = new frmSalesPrintDateSelect(&frmCompanies::instance());
        openDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    openDialog->show();
    openDialog->raise();
    openDialog->activateWindow();
}

// ---- The report ------------------------------------------------------------------------

namespace {
// Of the 10560 twips of width the preview control takes 7395, which leaves 3165 for the hints, the
// buttons and the gaps.
const PreviewDesign SalesDesign{"frmSalesPrintPreview", "Sales Print Preview", 10560, 8025, 7395, false};
// The widths add up to 10350, as do the 7000 and 3350 of the company heading, so both tables end
// at the same edge.
const QString SaleColumns = QStringLiteral("2000|>1800|1800|1800|2950;");
// Repeats the first two columns of SaleColumns, so that the totals stand under the amounts.
const QString TotalColumns = QStringLiteral("2000|>1800;");
} // namespace

frmSalesPrintPreview::frmSalesPrintPreview(const frmSalesPrintDateSelect& dialog, QWidget* parent)
    : PreviewWindow(SalesDesign, parent)
{
    // The base class has built VSPrinter1 by now. The dialog is read during this call only; no
    // reference to it is kept.
    Form_Load(dialog);
}

void frmSalesPrintPreview::Form_Load(const frmSalesPrintDateSelect& dialog)
{
    vb::PageDocument& doc = VSPrinter1->document();
    try {
        ApplySchemeToForm(*this);
        adodb::Connection cn;
        OpenDataConnection(cn);
        const QString filtered =
            dialog.optAll->text().left(8) == QLatin1String("Filtered") ? QStringLiteral("Filtered ") : QString();
        setWindowTitle(filtered + gstrTermSales + QStringLiteral(" Print Preview"));
        // The companies in windows, each window's rows read whole before its pages are made.
        const std::vector<qint64> ids = ReportCompanyKeys(cn);
        const QString nothingTitle = gstrTermSales + QStringLiteral(" Printing");
        // An empty scope ends the load before a document is started. The pointer goes back to
        // normal first, as the message box waits for the person.
        if (ids.empty()) {
            SetMousePointer(MousePointer::Default);
            NothingToPrint(nothingTitle);
            cn.close();
            vb::UnloadWhileLoading(*this);
            return;
        }
        // With the term Sale, no filter, no search user and all dates chosen, the text for all
        // users becomes "Sale Details for All Users - All Sale Dates".
        QString header = filtered + gstrTermSale;
        if (!gstrSalesSearchUser.isEmpty())
            header += QStringLiteral(" Details for ") + gstrSalesSearchUser + QLatin1Char(' ') + dialog.Tag;
        else if (gintDisplayOptions == 2)
            header += QStringLiteral(" Details for ") + StripWhoList() + QLatin1Char(' ') + dialog.Tag;
        else
            header += QStringLiteral(" Details for All Users ") + dialog.Tag;
        StartReportDocument(*VSPrinter1, header + QStringLiteral("||Page %d"));

        // The sales person of a sales search is a bound value, whatever the name holds. The
        // sales are read a window of companies at a time, grouped by company, each company's
        // in the condition's order, else in the order of the company index (as they were added).
        QString salesQuery =
            QStringLiteral("SELECT SaleCompanyId, SaleDate, SaleAmount, Who, SaleReference, SaleComment FROM Sales WHERE ")
            + WindowIn(QStringLiteral("SaleCompanyId"));
        // This mark stands after the 256 of the window, so the name has to be bound after the
        // keys.
        if (!gstrSalesSearchUser.isEmpty())
            salesQuery += QStringLiteral(" AND Who = ?");
        // A statement takes one ORDER BY, and SaleCompanyId must lead it because ChildRows relies
        // on a company's rows standing together. Conditions ending in ORDER BY SaleDate therefore
        // give ORDER BY SaleCompanyId, SaleDate.
        const auto [conditions, order] = SplitOrder(gstrReportSubFilter);
        salesQuery += conditions + QStringLiteral(" ORDER BY SaleCompanyId");
        if (!order.isEmpty())
            salesQuery += QStringLiteral(", ") + order;
        const QString companyQuery =
            QStringLiteral("SELECT CompanyId, Company, Reference FROM Company WHERE ") + WindowIn(QStringLiteral("CompanyId"));

        // Sale dates repeat: each is formatted once.
        QHash<QDate, QString> dates;
        const QLocale locale;
        // Month names follow the default locale here, unlike the fixed English of the period in
        // the header.
        auto dayMonthYear = [&](const QDate& d) {
            auto it = dates.find(d);
            if (it == dates.end())
                it = dates.insert(d, locale.toString(d, QStringLiteral("d MMMM yyyy")));
            return *it;
        };
        // The columns, found once per read; the headings of every company's table, made once.
        const Column companyId(QStringLiteral("CompanyId")), companyName(QStringLiteral("Company")),
            companyReference(QStringLiteral("Reference")), saleAmount(QStringLiteral("SaleAmount")),
            saleDate(QStringLiteral("SaleDate")), saleWho(QStringLiteral("Who")),
            saleReference(QStringLiteral("SaleReference")), saleComment(QStringLiteral("SaleComment"));
        const vb::TableRows saleHeadings{
            {Cell::bold(gstrTermSale + QStringLiteral(" Date")), Cell::bold(QStringLiteral("Amount")),
             Cell::bold(QStringLiteral("Reference")), Cell::bold(QStringLiteral("Who Made ") + gstrTermSale),
             Cell::bold(QStringLiteral("Comment"))}};
        const QString referencePrefix = gstrTermSaleReference + QStringLiteral(": ");
        const QString unknownWho = QStringLiteral("Who is unknown");
        // Amounts repeat too: each is written out once (while the report holds few enough).
        QHash<qint64, QString> amounts;
        // Keyed by the raw number, so equal amounts share one text. The text is returned by value,
        // so emptying the store later does not touch cells already made.
        auto amountText = [&](const adodb::Currency& c) {
            auto it = amounts.constFind(c.raw());
            if (it == amounts.cend()) {
                if (amounts.size() > 20000)
                    amounts.clear();
                it = amounts.insert(c.raw(), CurrencyText(c));
            }
            return *it;
        };
        adodb::Currency grandTotal;
        bool anySales = false;
        // 600 companies are read as 256, 256 and 88; the min keeps the last window inside `ids`.
        for (size_t from = 0; from < ids.size(); from += CompanyWindowSize) {
            const auto window = std::span<const qint64>(ids).subspan(from, std::min(CompanyWindowSize, ids.size() - from));
            const QVariantList keys = WindowKeys(window);
            // The order of `ids` is the printed order. A company deleted since its key was read
            // drops out here, and its sales with it, as only the companies in this list are looked
            // up.
            const std::vector<ReportRow> companies = ReadCompanies(cn, companyQuery, window, keys);
            // A copy, because the company statement takes the keys alone while the sales statement
            // may need the name as well.
            QVariantList params = keys;
            if (!gstrSalesSearchUser.isEmpty())
                params << gstrSalesSearchUser;
            // Owns the rows that the spans below point into, so it has to live as long as the loop
            // over the companies.
            ChildRows windowSales(ReadAllRows(cn, salesQuery, params), QStringLiteral("SaleCompanyId"));
            for (const ReportRow& company : companies) {
                const QString name = text(company, companyName);
                const QString reference = text(company, companyReference);
                const std::span<const ReportRow> sales = windowSales.of(companyId.of(company).toLongLong());
                // A company without matching sales is left out before anything is written, so it
                // gets no heading and no zero total.
                if (sales.empty())
                    continue;
                anySales = true;
                adodb::Currency companyTotal;
                doc.Paragraph(QString());
                doc.Paragraph(QString());
                // The setting stays on the document and counts for the tables added after it. It
                // is therefore switched on for headings and totals and back to 0 for the sale rows
                // between them.
                doc.TableBorder = 4;
                const Cell heading = Cell::bold(name.isEmpty() ? gstrTermSale + QStringLiteral(" details")
                                                               : gstrTermSale + QStringLiteral(" details for ") + name);
                doc.AddTable(QStringLiteral("7000|3350;"),
                             {{heading, Cell::bold(referencePrefix + reference)}}, {});
                doc.AddTable(SaleColumns, saleHeadings, {});
                doc.TableBorder = 0;
                // The first row opens the table and the later ones are appended to it, so no other
                // table may be added inside the loop.
                bool firstSale = true;
                for (const ReportRow& sale : sales) {
                    const QVariant& amount = saleAmount.of(sale);
                    // A missing amount prints as an empty cell and adds nothing: 100, missing and
                    // 50 give a company total of 150. Both totals are raised together, so the
                    // grand total matches the sum of the company totals.
                    if (!missing(amount)) {
                        companyTotal += amount.value<adodb::Currency>();
                        grandTotal += amount.value<adodb::Currency>();
                    }
                    // A missing date, or text that is no date, leaves the cell empty; the sale is
                    // still printed and counted.
                    const QDate date = asDate(saleDate.of(sale));
                    const QString who = text(sale, saleWho);
                    const vb::TableRow row{date.isValid() ? dayMonthYear(date) : QString(),
                                           missing(amount) ? QString() : amountText(amount.value<adodb::Currency>()),
                                           text(sale, saleReference), who.isEmpty() ? unknownWho : who,
                                           text(sale, saleComment)};
                    // One table of the sale rows, without lines, under the headings.
                    if (firstSale)
                        doc.AddTable(SaleColumns, {}, {row});
                    else
                        doc.AppendRow(row);
                    firstSale = false;
                }
                doc.Paragraph(QString());
                doc.TableBorder = 4;
                doc.AddTable(TotalColumns, {},
                             {{Cell::bold(QStringLiteral("Company Total")), Cell::bold(CurrencyText(companyTotal))}});
                doc.TableBorder = 0;
            }
        }
        SetMousePointer(MousePointer::Default);
        // All reading is over, so the connection is closed before a message box can hold it open.
        cn.close();
        // Companies were in scope, but none had a sale that met the conditions. The document begun
        // above is left unfinished, since its window unloads.
        if (!anySales) {
            NothingToPrint(nothingTitle);
            vb::UnloadWhileLoading(*this);
            return;
        }
        doc.Paragraph(QString());
        doc.TableBorder = 4;
        // Company totals of 150 and 25 end here as 175.
        doc.AddTable(TotalColumns, {}, {{Cell::bold(QStringLiteral("Grand Total")), Cell::bold(CurrencyText(grandTotal))}});
        doc.TableBorder = 0;
        // Finishes the document, so it has to follow the last table.
        VSPrinter1->EndDoc();
    } catch (const vb::VbError& e) {
        // The error goes no further than this, so the constructor returns normally. After a data
        // failure the window has unloaded itself, and the caller learns of it from ShowModal.
        ReportFailed(e, QStringLiteral("Form Sales Preview"), *this);
    }
}

} // namespace qv
