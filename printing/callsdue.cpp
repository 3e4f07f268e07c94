/*
 * Asks whether missed or upcoming calls are wanted and previews the contacts due, grouped by date.
 * The dialog passes its choice on in two places, the SQL condition in gstrReportFilter and the
 * title text in its Tag, and both must be set before the preview is created. The preview runs its
 * query and lays out the report in its constructor, before it is shown. A vb::VbError that leaves
 * it there skips the showing and returns the user to the open dialog.
 */
#include "callsdue.h"

#include "controls.h"
#include "reportvalues.h"

#include "customise/colourscheme.h"
#include "diary/diarypage.h"
#include "platform/accessible.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagedocument.h"
#include "platform/printpreview.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace qv {

using namespace reportvalues;
using namespace printcontrols;
using vb::Cell;

// ---- The dialog ------------------------------------------------------------------------

frmCallsMake::frmCallsMake(QWidget* parent) : QDialog(parent)
{
    FixedDialog(*this, "frmCallsMake", 4560, 3690);
    setWindowTitle(QStringLiteral("Calls Due"));
    Frame1 = Frame(this, "Frame1", QString(), 90, 45, 4380, 2835);
    optUpcoming = Option(Frame1, "optUpcoming", QStringLiteral("Upcoming calls"), 180, 240, 1800, 285);
    optMissed = Option(Frame1, "optMissed", QStringLiteral("Missed calls"), 2340, 240, 1800, 285);
    Label3 = Label(Frame1, "Label3", QStringLiteral("For the upcoming option select the required start and end dates"),
                   180, 660, 4020, 480, true);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1 = Label(Frame1, "Label1", QStringLiteral("Start Date"), 270, 1380, 900, 285);
    dtpStart = DatePicker(Frame1, "dtpStart", 1260, 1335, 2700, 330);
    Label2 = Label(Frame1, "Label2", QStringLiteral("End Date"), 270, 1920, 900, 285);
    dtpEnd = DatePicker(Frame1, "dtpEnd", 1260, 1875, 2700, 330);
    vb::nameByLabel(Label1, dtpStart);
    vb::nameByLabel(Label2, dtpEnd);
    cmdContinue = Button(this, "cmdContinue", QStringLiteral("&Continue"), 1680, 3015, 1290, 420);
    cmdContinue->setDefault(true);
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), 3135, 3015, 1290, 420);
    optUpcoming->setChecked(true);
    PickersFollow(optUpcoming, optMissed, dtpStart, dtpEnd);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Runs after all controls exist, because it fills both pickers and colours the whole form.
    Form_Load();
    FitToText(*this);
}

void frmCallsMake::Form_Load()
{
    // One reading of the date serves both pickers. As the filter includes both ends, the default
    // period covers eight dates: 1 March to 8 March.
    const QDate today = vb::Date();
    dtpStart->setDate(today);
    dtpEnd->setDate(today.addDays(7));
    ApplySchemeToForm(*this);
}

void frmCallsMake::cmdContinue_Click()
{
    try {
        const adodb::Dialect dialect = CurrentDialect();
        // The users' condition: names reach the SQL through the dialect's quoting.
        QString users;
        // Each branch ends where a date condition can follow directly, in AND or, for all users,
        // in a bare WHERE. The brackets around CreateWhoList keep whatever it joins together as
        // one condition before the AND.
        if (gintDisplayOptions == 0)
            users = QStringLiteral(" WHERE ") + OwnOrNobodysCalls(dialect.quote(gstrCurrentUser)) + QStringLiteral(" AND");
        else if (gintDisplayOptions == 1)
            users = QStringLiteral(" WHERE");
        else
            users = QStringLiteral(" WHERE (") + CreateWhoList() + QStringLiteral(") AND");
        if (optMissed->isChecked()) {
            const QDate today = vb::Date();
            Tag = QStringLiteral("- Missed Calls at ") + QLocale().toString(today, gstrDateFormat);
            // Strictly before today: a call due today is not missed yet and falls under the
            // upcoming ones.
            gstrReportFilter = users + QStringLiteral(" NextCallDate <") + dialect.dateLiteral(today);
        } else {
            const QDate start = dtpStart->date(), end = dtpEnd->date();
            // Leaves before the filter, the Tag or the mouse pointer is changed, with the dialog
            // still open.
            if (!DatesInOrder(start, end))
                return;
            gstrReportFilter = users + QStringLiteral(" NextCallDate >=") + dialect.dateLiteral(start)
                               + QStringLiteral("AND NextCallDate <=") + dialect.dateLiteral(end);
            Tag = QStringLiteral("- Upcoming Calls from ") + shortPeriodDate(start) + QStringLiteral(" to ")
                  + shortPeriodDate(end);
        }
        // The preview puts the pointer back once its document is finished; the catch below does so
        // when loading ends in an error.
        SetMousePointer(MousePointer::Hourglass);
        {
            // The constructor does the loading, so the filter and Tag have to be complete by this
            // line. The block destroys the preview before the dialog closes.
            frmCallsMakePreviewDate preview(*this, parentWidget());
            vb::ShowModal(preview);
        }
        accept();
    } catch (const vb::VbError&) {
        // Nothing to print (the preview has said so): the dialog stays open for other choices.
        SetMousePointer(MousePointer::Default);
    }
}

// ---- The report ------------------------------------------------------------------------

namespace {
const PreviewDesign CallsDueDesign{"frmCallsMakePreviewDate", "Calls to Make Print Preview", 10560, 8355, 7440, true};
// Five columns, in the order of the headings and of the cells given to AppendRow. They add up to
// 10350, as do the 5850, 2250 and 2250 of the date heading, so a change to one needs the same in
// the other to keep the tables even.
const QString CallColumns = QStringLiteral("2500|1800|1800|1800|2450;");
} // namespace

frmCallsMakePreviewDate::frmCallsMakePreviewDate(const frmCallsMake& dialog, QWidget* parent)
    : PreviewWindow(CallsDueDesign, parent)
{
    // Takes the dialog as an argument because the title needs its Tag.
    Form_Load(dialog);
}

void frmCallsMakePreviewDate::Form_Load(const frmCallsMake& dialog)
{
    vb::PageDocument& doc = VSPrinter1->document();
    try {
        ApplySchemeToForm(*this);
        adodb::Connection cn;
        OpenDataConnection(cn);
        // The filter brings its own leading blank and WHERE. The order by date is what makes the
        // grouping work: a heading is printed whenever the date changes, so unsorted rows would
        // repeat headings.
        adodb::Recordset contacts = ReadRows(
            cn, QStringLiteral("SELECT * FROM CompanyContacts") + gstrReportFilter + QStringLiteral(" ORDER BY NextCallDate"));
        QString who;
        // Follows the same three choices as the user condition in cmdContinue_Click, so the title
        // names the users the rows were selected for.
        if (gintDisplayOptions == 0)
            who = gstrCurrentUser + QLatin1Char(' ');
        else if (gintDisplayOptions == 1)
            who = QStringLiteral("All Users ");
        else
            who = QStringLiteral("Selected Users ");
        StartReportDocument(*VSPrinter1, QStringLiteral("Calls to Make for ") + who + dialog.Tag + QStringLiteral("||Page %d"));
        doc.Paragraph(QStringLiteral("B = Business phone number   H = Home phone number"));
        const QLocale locale;
        QDate group;
        bool printed = false;
        for (; !contacts.eof(); contacts.moveNext()) {
            const QDate next = asDate(value(contacts, QStringLiteral("NextCallDate")));
            // Rows dated 3, 3 and 5 May give headings before the first and the third. `printed`
            // forces a heading for the first row, since group starts as a null date and a row
            // without a date would otherwise equal it.
            if (!printed || next != group) {
                group = next;
                doc.Paragraph(QString());
                doc.Paragraph(QString());
                // The border is set before each table: 4 for the date heading, then 0 for the
                // table of calls.
                doc.TableBorder = 4;
                doc.AddTable(QStringLiteral("+5850|+2250|+2250;"),
                             {{Cell::bold(QStringLiteral("Calls Due on ") + locale.toString(group, gstrDateFormat))}}, {});
                doc.TableBorder = 0;
                // Opened with headings and no rows; the contacts of this date are added one by one
                // with AppendRow.
                doc.AddTable(CallColumns,
                             {{Cell::bold(QStringLiteral("Name")), Cell::bold(QStringLiteral("Phone")),
                               Cell::bold(QStringLiteral("Mobile")), Cell::bold(QStringLiteral("Company/Mailing Name")),
                               Cell::bold(QStringLiteral("Who to Make Call / Reason"))}},
                             {});
            }
            // One lookup per contact, with the id bound as a parameter. A contact whose company is
            // not found is still listed, with that column blank.
            adodb::Recordset company =
                ReadRows(cn, QStringLiteral("SELECT CompanyId, Company, Department, Reference FROM Company WHERE CompanyId = ?"),
                         {value(contacts, QStringLiteral("CompanyId"))});
            printed = true;
            const QString business = text(contacts, QStringLiteral("BusinessPhone"));
            const QString home = text(contacts, QStringLiteral("HomePhone"));
            const QString caller = text(contacts, QStringLiteral("Who"));
            // The name parts are joined with blanks whether or not they are filled, and
            // trimmedBlanks tidies the result. The business number wins over the home one, which
            // appears only when there is no business number; with neither the cell is empty.
            doc.AppendRow({trimmedBlanks(text(contacts, QStringLiteral("Title")) + QLatin1Char(' ')
                                         + text(contacts, QStringLiteral("FirstName")) + QLatin1Char(' ')
                                         + text(contacts, QStringLiteral("LastName"))),
                           !business.isEmpty() ? QStringLiteral("B ") + business
                                               : (!home.isEmpty() ? QStringLiteral("H ") + home : QString()),
                           text(contacts, QStringLiteral("MobilePhone")),
                           company.eof() ? QString() : text(company, QStringLiteral("Company")),
                           (caller.isEmpty() ? QStringLiteral("Who to make call unknown. ") : caller + QStringLiteral(". "))
                               + text(contacts, QStringLiteral("NextCallComment"))});
            company.close();
        }
        VSPrinter1->EndDoc();
        SetMousePointer(MousePointer::Default);
        contacts.close();
        cn.close();
        // True only when the query returned no row. The recordset and connection are closed by
        // then, so the window is unloaded with no query open.
        if (!printed) {
            NothingToPrint(QStringLiteral("Calls Due"));
            vb::UnloadWhileLoading(*this);
        }
    } catch (const vb::VbError& e) {
        ReportFailed(e, QStringLiteral("Form Calls Preview"), *this);
    }
}

} // namespace qv
