/*
 * Composes the previews of the company, requests, calls and contacts reports, and lays out the
 * window that shows them. Constructing a `ReportPreview` runs the whole job: `Form_Load` reads the
 * keys of the companies in scope, then takes them a window at a time, so the rows of only one
 * `CompanyWindow` are held at once. Each company printed gets a block, followed in all but the
 * company report by its table of child rows. The scope and wording come from shared globals such
 * as `gstrReportSubFilter` and `gblnFullDetails`, which must be set before construction.
 * `StartReportDocument` has to run before anything is written or measured, and `EndDoc` after the
 * last company.
 */
#include "reportpreview.h"
#include "reportvalues.h"

#include "customise/colourscheme.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/values.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/printpreview.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <span>
#include <vector>

namespace qv {

namespace {

using adodb::Recordset;
using vb::Cell;
using reportvalues::ReportRow;
using namespace reportvalues;
using vb::TableRow;
using vb::TableRows;

// Two characters long, which `addressLines` relies on when it chops the last line end.
const QString CrLf = QStringLiteral("\r\n");

// What tells the four windows apart.
struct Member {
    Report report;
    PreviewDesign design;
    bool scheme;              // recolours itself as it loads
    bool closesWhileBusy;     // Close works also while a print job runs
    const char* errorTitle;
    // A pointer and not a copy: the table is built at start-up, but the term is read when a window
    // loads, so it shows the wording in force then.
    const QString* noun;      // of the caption and the message titles
};

// Rows are found by their `report` value, so their order is free, except that the first is also
// the fallback of `member`. The captions given here last only until `Form_Load` puts the noun's
// caption in their place.
const Member members[] = {
    {Report::Companies, {"frmCompaniesPreview", "Company Print Preview", 10560, 7905, 7440, true}, true, false,
     "Form Companies Preview", &gstrTermRecord},
    {Report::Requests, {"frmRequestsPreview", "Requests Print Preview", 10560, 7875, 7350, false}, true, true,
     "Form Requests Preview", &gstrTermRequests},
    {Report::Calls, {"frmCallsPreview", "Calls Print Preview", 10560, 8025, 7395, false}, false, false,
     "Form Calls Preview", &gstrTermCalls},
    {Report::Contacts, {"frmContactsPreview", "Contacts Print Preview", 10560, 8085, 7395, true}, true, false,
     "Form Contacts Preview", &gstrTermContacts},
};

const Member& member(Report r)
{
    for (const Member& m : members)
        if (m.report == r)
            return m;
    // A value without a row gets the company report's settings, so callers can use the reference
    // without a check.
    return members[0];
}

int px(int twips)
{
    // 15 twips to a pixel is 96 pixels to the inch (1440 / 96). The division drops any remainder:
    // 10560 twips give 704 pixels, and 465 give 31.
    return twips / 15;
}

// The columns of the companies that the blocks read.
struct CompanyColumns {
    // Needed whatever the level of detail: the child rows of a company are looked up by this
    // value.
    Column id{QStringLiteral("CompanyId")};
    Column company{QStringLiteral("Company")};
    Column reference{QStringLiteral("Reference")};
    Column department{QStringLiteral("Department")};
    // When this is yes, `addressLines` leaves the department out, unless the report asks for it
    // always.
    Column indiNoComp{QStringLiteral("IndiNoComp")};
    // The order here is the order of the printed address lines.
    Column address[7] = {Column(QStringLiteral("Address1")), Column(QStringLiteral("Address2")),
                         Column(QStringLiteral("Address3")), Column(QStringLiteral("Town")),
                         Column(QStringLiteral("County")),   Column(QStringLiteral("PostalCode")),
                         Column(QStringLiteral("Country"))};
    Column telephone{QStringLiteral("TelephoneNumber")};
    Column fax{QStringLiteral("FaxNumber")};
    Column website{QStringLiteral("Website")};
    // Printed under the `gstrTermStatus` heading.
    Column prospect{QStringLiteral("ProspectId")};
    Column firstContact{QStringLiteral("FirstContactDate")};
    Column referredBy{QStringLiteral("ReferredBy")};
    Column employees{QStringLiteral("NumberOfEmployees")};
    Column category{QStringLiteral("Category")};
    Column lastMailed{QStringLiteral("LastMailedDate")};
    Column notes{QStringLiteral("Notes")};
};

// The columns of the child rows: contacts, requests or calls.
struct ChildColumns {
    // One set serves every report, but each report's query selects only some of these columns. A
    // table function may read only what `childQuery` selects for its report, so a new printed
    // column has to be added in both places.
    Column title{QStringLiteral("Title")};
    Column firstName{QStringLiteral("FirstName")};
    Column lastName{QStringLiteral("LastName")};
    Column jobTitle{QStringLiteral("JobTitle")};
    Column businessPhone{QStringLiteral("BusinessPhone")};
    Column mobilePhone{QStringLiteral("MobilePhone")};
    Column faxNo{QStringLiteral("FaxNo")};
    Column homePhone{QStringLiteral("HomePhone")};
    Column email{QStringLiteral("EMailName")};
    // The requests have `Date` and `Time`; the calls have `CallDate` and `CallTime`.
    Column date{QStringLiteral("Date")};
    Column time{QStringLiteral("Time")};
    Column callDate{QStringLiteral("CallDate")};
    Column callTime{QStringLiteral("CallTime")};
    Column who{QStringLiteral("Who")};
    Column subject{QStringLiteral("Subject")};
    Column actioned{QStringLiteral("Actioned")};
    Column notes{QStringLiteral("Notes")};
};

// The dates and times of one report: the region and its date format stay as they are while
// it composes, and the same days and times come again and again, so each is formatted once.
class DateTexts {
public:
    // The reference points into the hash, and a later call may insert or clear. Copy the text, as
    // the callers do by making a cell of it, before asking for another date.
    const QString& longDate(const QVariant& v)
    {
        static const QString none;
        const QDate d = asDate(v);
        // A null or unreadable date prints as an empty cell and takes no place in the hash.
        if (!d.isValid())
            return none;
        // The Julian day number is the key, so values that differ only in their time of day share
        // one text: 1 January 2000 is kept under 2451545, whatever the hour.
        auto it = m_days.constFind(d.toJulianDay());
        if (it == m_days.constEnd()) {
            // Bounds the memory. 20000 different days are about 54 years, so an ordinary report
            // never gets here; one that does starts again with an empty hash and merely formats
            // some days twice.
            if (m_days.size() > 20000)
                m_days.clear();
            it = m_days.insert(d.toJulianDay(), reportvalues::longDate(d));
        }
        return *it;
    }
    const QString& hoursAndMinutes(const QVariant& v)
    {
        static const QString none;
        const QTime t = timeOf(v);
        if (!t.isValid())
            return none;
        // One slot for each minute of the day: 14:05 is slot 845, and 23:59 is slot 1439, the last
        // of the 1440. Seconds play no part in the index, so the text must not show them.
        QString& kept = m_times[size_t(t.hour() * 60 + t.minute())];
        // A null string marks a slot not yet filled.
        if (kept.isNull())
            kept = reportvalues::hoursAndMinutes(v);
        return kept;
    }

private:
    QHash<qint64, QString> m_days;
    std::array<QString, 24 * 60> m_times;
};

const QString& yesNo(const ReportRow& rs, const Column& column)
{
    // Static, so that the returned reference stays good after the call.
    static const QString yesText = QStringLiteral("Yes"), noText = QStringLiteral("No");
    return yes(rs, column) ? yesText : noText;
}

Cell bold(const QString& s)
{
    return Cell::bold(s);
}

// The address lines of a company: the department by the report's rule, then each address
// part that is there, without its leading blanks.
QString addressLines(const ReportRow& rs, const CompanyColumns& c, bool departmentAlways)
{
    QString out;
    const QVariant& department = c.department.of(rs);
    // The two rules differ in more than the `IndiNoComp` test: this one drops the department's
    // leading blanks, while the other prints it as stored and leaves out one made of blanks alone.
    if (departmentAlways) {
        if (!missing(department) && !department.toString().isEmpty())
            out += leftTrimmed(department.toString()) + CrLf;
    } else if (!yes(rs, c.indiNoComp) && !missing(department) && !trimmedBlanks(department.toString()).isEmpty()) {
        out += department.toString() + CrLf;
    }
    for (const Column& column : c.address) {
        const QString part = text(rs, column);
        if (!part.isEmpty())
            out += leftTrimmed(part) + CrLf;
    }
    // Each line added ends in a line break, and the last one would leave an empty line at the foot
    // of the cell. "Mill Lane" and "Leeds" thus give two lines with one break between them. With
    // no parts at all the text stays empty.
    if (out.size() > 2)
        out.chop(2);
    return out;
}

// Five times 2070 is 10350, the full width of a block. The other block tables add up to the same
// (6210 + 4140, 5850 + 2 x 2250), which keeps their right edges in line.
const QString FiveColumns = QStringLiteral("_2070|_2070|_2070|_2070|_2070;");

// The user-defined fields shown on the main window, the first twenty, five to a row: a row
// of their titles over a row of their values. The catalogue is stepped with the labels, so
// the n-th shown label takes the date type of the n-th field. The labels and the catalogue
// are read once per report.
struct UserFields {
    struct Shown {
        QString caption;
        QString column;
        bool dateType;
        Column value;
    };
    struct Row {
        TableRows heading;   // their titles
        QList<Shown> shown;
    };
    QList<Row> rows;   // each of up to five

    explicit UserFields(adodb::Connection& cn)
    {
        Recordset catalogue =
            cn.openRecordset(QStringLiteral("SELECT * FROM FieldList ORDER BY FieldOrder"), adodb::LockType::ReadOnly);
        // The labels of the live main window decide which fields print and in what order, so what
        // is shown there at this moment shapes the report.
        const QList<QLabel*>& labels = frmCompanies::instance().lblUserdefined;
        for (int k = 0; k < 20; k += 5) {
            // The first label of a five decides for the whole row: when it is hidden, the other
            // four are not looked at and the catalogue does not move. `isHidden` asks about the
            // label itself, so a label still counts when only the page around it is out of sight.
            if (k >= labels.size() || labels[k]->isHidden())
                continue;
            Row row;
            TableRow heading;
            for (int i = k; i < k + 5 && i < labels.size(); ++i) {
                // Done only for the very first label; the later rows go on from where the
                // catalogue stands.
                if (i == 0)
                    catalogue.moveFirst();
                if (labels[i]->isHidden())
                    continue;
                const QString caption = labels[i]->text();
                // The caption doubles as the column name, with underscores for its blanks:
                // "Renewal Date" is read from `Renewal_Date`. Changing a caption therefore changes
                // the column that is read.
                const QString column = QString(caption).replace(QLatin1Char(' '), QLatin1Char('_'));
                row.shown << Shown{caption, column, yes(catalogue, QStringLiteral("DateType")), Column(column)};
                heading << bold(caption);
                catalogue.moveNext();
            }
            row.heading = {heading};
            rows << row;
        }
        catalogue.close();
    }

    // The columns of the companies that the blocks print: the full block's and the user
    // fields' only when it is printed, and of the user fields those the table has (a label
    // naming none fails where its value is read, as the block is made).
    QString companyColumns(adodb::Connection& cn, bool fullDetails) const
    {
        // What both kinds of block print. `CompanyId` must stay in the list, because `Form_Load`
        // finds the child rows by it.
        QStringList columns{QStringLiteral("CompanyId"), QStringLiteral("Company"), QStringLiteral("Reference"),
                            QStringLiteral("Department"), QStringLiteral("IndiNoComp"), QStringLiteral("Address1"),
                            QStringLiteral("Address2"), QStringLiteral("Address3"), QStringLiteral("Town"),
                            QStringLiteral("County"), QStringLiteral("PostalCode"), QStringLiteral("Country"),
                            QStringLiteral("TelephoneNumber"), QStringLiteral("FaxNumber")};
        if (fullDetails) {
            columns << QStringLiteral("Website") << QStringLiteral("ProspectId") << QStringLiteral("FirstContactDate")
                    << QStringLiteral("ReferredBy") << QStringLiteral("NumberOfEmployees") << QStringLiteral("Category")
                    << QStringLiteral("LastMailedDate") << QStringLiteral("Notes");
            // The condition is never true, so no rows come back, but the recordset still tells the
            // names of the table's fields.
            Recordset none = reportvalues::ReadRows(cn, QStringLiteral("SELECT * FROM Company WHERE 1 = 0"));
            QStringList names;
            for (int i = 0; i < none.fieldCount(); ++i)
                names << none.fields(i).name();
            none.close();
            // Names are compared without regard to case, and a field already in the list is passed
            // over, so a label called "Notes" does not select that column twice.
            for (const Row& row : rows)
                for (const Shown& f : row.shown)
                    if (names.contains(f.column, Qt::CaseInsensitive) && !columns.contains(f.column, Qt::CaseInsensitive))
                        columns << f.column;
        }
        // Quoting comes last, since the comparisons above need the bare names. It lets a user
        // field carry a name that is a reserved word in SQL.
        const adodb::Dialect dialect = CurrentDialect();
        for (QString& c : columns)
            c = dialect.quoteIdent(c);
        return columns.join(QStringLiteral(", "));
    }

    void add(vb::PageDocument& doc, const ReportRow& company, DateTexts& dates) const
    {
        // The titles were made once in the constructor; only the values are built for each
        // company. Both tables use the same format, so each value stands under its title.
        for (const Row& row : rows) {
            TableRow values;
            for (const Shown& f : row.shown) {
                const QVariant& v = f.value.of(company);
                // Only fields marked as dates in the catalogue go through the date format; the
                // others print as their plain text, and a missing value prints as an empty cell.
                if (f.dateType)
                    values << Cell(dates.longDate(v));
                else
                    values << Cell(missing(v) ? QString() : v.toString());
            }
            doc.AddTable(FiveColumns, row.heading, {});
            doc.AddTable(FiveColumns, {}, {values});
        }
    }
};

// A number's label, as it stands before the number: "Phone: ".
QString labelled(const QString& term)
{
    return term + QStringLiteral(": ");
}

// What every block of a report prints the same: its headings, made once per report.
struct BlockHeadings {
    // The terms are copied from the globals when the object is made, so it has to be made after
    // they are set, and later changes do not reach a report under way.
    TableRows websiteStatus{{bold(gstrTermWebsite), bold(gstrTermStatus)}};
    // Same five titles as `companyFive` in another order. `memberBlock` and `companyBlock` list
    // their values to match, so a change of order here needs the same change there.
    TableRows memberFive{{bold(gstrTermFirstContacted), bold(gstrTermReferredBy), bold(gstrTermEmployees),
                          bold(gstrTermCategory), bold(gstrTermLastMailed)}};
    TableRows companyFive{{bold(gstrTermLastMailed), bold(gstrTermFirstContacted), bold(gstrTermReferredBy),
                           bold(gstrTermCategory), bold(gstrTermEmployees)}};
    TableRows notes{{bold(gstrTermNotes)}};
    Cell phone = bold(labelled(gstrTermPhone));
    Cell fax = bold(labelled(gstrTermFax));
    QString referencePrefix = gstrTermReference + QStringLiteral(": ");
    // The titles stand in the order in which `requestsTable` fills its rows; `calls` and
    // `contacts` below are tied to their table functions in the same way.
    TableRows requests{{bold("Date"), bold("Time"), bold(gstrTermRequest), bold("Actioned"), bold("Notes")}};
    TableRows calls{{bold("Date"), bold("Time"), bold(QStringLiteral("Who took/ placed ") + gstrTermCall.toLower()),
                     bold("Subject"), bold("Actioned"), bold("Notes")}};
    TableRows contacts{{bold(gstrTermName), bold(gstrTermJobTitle), bold(gstrTermBusinessPhone), bold(gstrTermMobile),
                        bold(gstrTermContactFax), bold(gstrTermHome)}};
    // The message takes the first column, and the blank cells fill the other five of the
    // six-column contacts format.
    TableRows noContacts{{bold(QStringLiteral("No listed ") + gstrTermContacts.toLower()), " ", " ", " ", " ", " "}};
    Cell email = bold("EMail:");
};

// What a report's blocks and tables share while it composes.
struct Composer {
    // `Form_Load` fills this struct by position, so the order of the members matters. The two
    // references are to objects that must outlive it; there both are made before the composer.
    vb::PageDocument& doc;
    const UserFields& fields;
    CompanyColumns company;
    ChildColumns child;
    DateTexts dates;
    BlockHeadings headings;
};

// ---- The company blocks ------------------------------------------------------------------------

// The block of the requests, calls and contacts reports.
void memberBlock(Composer& k, const ReportRow& rs, const Cell& title, bool calls, bool fullDetails)
{
    vb::PageDocument& doc = k.doc;
    const CompanyColumns& c = k.company;
    // The title and the details share this frame, so the title stands over the address and the
    // reference over the telephone number.
    const QString frame = QStringLiteral("+6210|+2070|+2070;");
    doc.Paragraph(QString());
    doc.Paragraph(QString());
    // The border is a setting of the document that applies to the tables added after it. It is on
    // for the title alone and must go back to 0, or the details and the child table would be
    // framed too.
    doc.TableBorder = 4;
    doc.AddTable(frame, {{title, bold(k.headings.referencePrefix + text(rs, c.reference))}}, {});
    doc.TableBorder = 0;
    // `calls` goes on as `departmentAlways`: the calls report prints the department even for a
    // record marked `IndiNoComp`.
    doc.AddTable(frame, {},
                 {{addressLines(rs, c, calls), k.headings.phone + Cell(text(rs, c.telephone)),
                   k.headings.fax + Cell(text(rs, c.fax))}});
    if (fullDetails) {
        doc.AddTable(QStringLiteral("_6210|_4140;"), k.headings.websiteStatus,
                     {{text(rs, c.website), text(rs, c.prospect)}});
        // The values follow the order of `memberFive`.
        doc.AddTable(FiveColumns, k.headings.memberFive,
                     {{k.dates.longDate(c.firstContact.of(rs)), text(rs, c.referredBy), text(rs, c.employees),
                       text(rs, c.category), k.dates.longDate(c.lastMailed.of(rs))}});
        doc.AddTable(QStringLiteral("<10350;"), k.headings.notes, {{text(rs, c.notes)}});
        k.fields.add(doc, rs, k.dates);
    }
    // The child table under the block begins on the page where the block ends: the block's
    // last line goes on with the table's first.
    doc.KeepWithNext();
}

// The block of the company report, with the company's main contact (null when it has none).
void companyBlock(Composer& k, const ReportRow& rs, const ReportRow* mainContact)
{
    vb::PageDocument& doc = k.doc;
    const CompanyColumns& c = k.company;
    const QString frame = QStringLiteral("+5850|+2250|+2250;");
    doc.Paragraph(QString());
    doc.Paragraph(QString());
    doc.TableBorder = 4;
    const QString name = text(rs, c.company);
    // A record without a company name gets a general title, so that no dangling "Details for" is
    // printed.
    const Cell title = name.isEmpty() ? bold(gstrTermRecord + QStringLiteral(" Details"))
                                      : bold(QStringLiteral("Details for ") + name);
    doc.AddTable(frame, {{title, bold(k.headings.referencePrefix + text(rs, c.reference))}}, {});
    doc.TableBorder = 0;
    // The cell is put together from pieces, so the label can be bold while the name after it stays
    // plain.
    Cell contact = bold(gstrTermMain + QLatin1Char(' ') + gstrTermContact + QStringLiteral(": "));
    if (!mainContact)
        contact += Cell(QStringLiteral(" No ") + gstrTermMain + QLatin1Char(' ') + gstrTermContact
                        + QStringLiteral(" Nominated"));
    else
        contact += Cell(text(*mainContact, k.child.title) + QLatin1Char(' ') + text(*mainContact, k.child.firstName)
                        + QLatin1Char(' ') + text(*mainContact, k.child.lastName));
    doc.AddTable(frame, {}, {{contact}});
    doc.AddTable(frame, {},
                 {{addressLines(rs, c, false), labelled(gstrTermPhone) + text(rs, c.telephone),
                   labelled(gstrTermFax) + text(rs, c.fax)}});
    doc.AddTable(QStringLiteral("_6210|_4140;"), k.headings.websiteStatus, {{text(rs, c.website), text(rs, c.prospect)}});
    // The values follow the order of `companyFive`, which begins with the last mailing and ends
    // with the employees.
    doc.AddTable(FiveColumns, k.headings.companyFive,
                 {{k.dates.longDate(c.lastMailed.of(rs)), k.dates.longDate(c.firstContact.of(rs)),
                   text(rs, c.referredBy), text(rs, c.category), text(rs, c.employees)}});
    doc.AddTable(QStringLiteral("<10350;"), k.headings.notes, {{text(rs, c.notes)}});
    // No child table follows in this report, so the block does not end with `KeepWithNext` as
    // `memberBlock` does.
    k.fields.add(doc, rs, k.dates);
}

// ---- The child tables -------------------------------------------------------------------------

// The rows of one company, in the order the report prints them.
using Rows = std::span<const ReportRow>;

// The format of a child table whose first column holds dates. The date column is given the
// room its longest date needs in the date format and the body font (a date never wraps),
// at least the width the format gives it; the last column, the notes, gives up what it
// takes, so the table keeps its width.
QString withDateRoom(vb::PageDocument& doc, QList<int> widths)
{
    // Starts from the width of the bold heading, in case that is wider than the longest date.
    double need = doc.ColumnWidthFor(QStringLiteral("Date"), true);
    // The 22nd to the 28th of every month: every month and weekday name with a two-digit day.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            need = std::max(need, doc.ColumnWidthFor(longDate(QDate(2024, month, day))));
    // Rounded up, so that a fraction of a unit cannot make the date wrap. If the longest date
    // needs 1800.3 and the format gives 1440, `extra` is 361; if it needs less than 1440, `extra`
    // is 0 and the widths stay as given.
    const int extra = std::max(0, int(std::ceil(need)) - widths.front());
    widths.front() += extra;
    // Notes of 4440 give up 361 and keep 4079. They never go below half, here 2220; a date column
    // that asks for more than that makes the table wider instead.
    widths.back() = std::max(widths.back() / 2, widths.back() - extra);
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    return parts.join(QLatin1Char('|')) + QLatin1Char(';');
}

void requestsTable(Composer& k, Rows rows, const QString& format)
{
    const ChildColumns& c = k.child;
    // Opens the table with its headings and no rows; `AppendRow` then adds to the table opened
    // last, so nothing else may be added in between.
    k.doc.AddTable(format, k.headings.requests, {});
    for (const ReportRow& row : rows)
        k.doc.AppendRow({k.dates.longDate(c.date.of(row)), k.dates.hoursAndMinutes(c.time.of(row)), text(row, c.subject),
                         yesNo(row, c.actioned), text(row, c.notes)});
}

void callsTable(Composer& k, Rows rows, const QString& format)
{
    const ChildColumns& c = k.child;
    k.doc.AddTable(format, k.headings.calls, {});
    // The cells must keep the order of `headings.calls` and of the widths in `callsFormat`.
    for (const ReportRow& row : rows)
        k.doc.AppendRow({k.dates.longDate(c.callDate.of(row)), k.dates.hoursAndMinutes(c.callTime.of(row)),
                         text(row, c.who), text(row, c.subject), yesNo(row, c.actioned), text(row, c.notes)});
}

void contactsTable(Composer& k, Rows rows)
{
    vb::PageDocument& doc = k.doc;
    const ChildColumns& c = k.child;
    const QString format = QStringLiteral("2880|1440|1530|1530|1530|1530;");
    // The contacts report prints a company even without contacts, so the table says so instead of
    // being left out.
    if (rows.empty()) {
        doc.AddTable(format, k.headings.noContacts, {});
        return;
    }
    doc.AddTable(format, k.headings.contacts, {});
    // An e-mail address is printed in a table of its own format, which then becomes the one that
    // `AppendRow` would add to. This remembers that the next contact has to open the six columns
    // again.
    bool afterEMail = false;
    for (const ReportRow& contact : rows) {
        // Trimming takes away the blank left at the front or end when the title or the last name
        // is empty.
        const TableRow row = {trimmedBlanks(text(contact, c.title) % QLatin1Char(' ') % text(contact, c.firstName)
                                            % QLatin1Char(' ') % text(contact, c.lastName)),
                              text(contact, c.jobTitle), text(contact, c.businessPhone), text(contact, c.mobilePhone),
                              text(contact, c.faxNo), text(contact, c.homePhone)};
        // After an e-mail line the contacts go on in their own columns again.
        if (afterEMail)
            doc.AddTable(format, {}, {});
        doc.AppendRow(row);
        const QString email = text(contact, c.email);
        afterEMail = !email.isEmpty();
        if (afterEMail) {
            // A contact's e-mail line is never parted from the contact.
            doc.KeepWithNext();
            doc.AddTable(QStringLiteral("+5850|+2250|+2250;"), {}, {{k.headings.email + Cell(QLatin1Char(' ') + email)}});
        }
    }
}

// The rows of a window of companies: the companies in the report's order, and the rows of
// the report's child table, each company's in the order the report prints them. A failure
// to read the child rows is kept, to be raised where the report would have met it: before
// the first company's block, or after it in the contacts report, which writes a company's
// block before it reads its contacts.
struct CompanyWindow {
    std::vector<ReportRow> companies;
    reportvalues::ChildRows children;
    // Null when the child rows were read. When it is set, `children` is empty, which looks just
    // like companies without child rows, so it must be tested before the rows are trusted.
    std::exception_ptr childFailure;

    CompanyWindow(adodb::Connection& cn, Report report, const QString& companyColumns, std::span<const qint64> ids)
    {
        // Made once and given to both queries, so the companies and the child rows cover the same
        // keys.
        const QVariantList keys = reportvalues::WindowKeys(ids);
        companies = reportvalues::ReadCompanies(cn,
                                                QStringLiteral("SELECT ") + companyColumns
                                                    + QStringLiteral(" FROM Company WHERE ")
                                                    + reportvalues::WindowIn(QStringLiteral("CompanyId")),
                                                ids, keys);
        // A window can come back empty although it had keys, for example when its records were
        // deleted after the keys were read. There is then nothing to look up child rows for.
        if (companies.empty())
            return;
        // Only a failure of the child query is put off. One while reading the companies leaves the
        // constructor at once and ends the report.
        try {
            children = reportvalues::ChildRows(reportvalues::ReadAllRows(cn, childQuery(report), keys),
                                               QStringLiteral("CompanyId"));
        } catch (const vb::VbError&) {
            childFailure = std::current_exception();
        }
    }

    // The child rows of the report, with the columns it prints (a value read costs its
    // conversion, a date and time's the time zone's look-up).
    static QString childQuery(Report report)
    {
        const QString in = reportvalues::WindowIn(QStringLiteral("CompanyId"));
        switch (report) {
        case Report::Companies:
            // Ordered by `ContactId` because `Form_Load` passes on just the first row: if several
            // contacts are marked as main, the one with the lowest id is printed.
            return QStringLiteral("SELECT CompanyId, Title, Lastname, FirstName FROM CompanyContacts WHERE MainContact = ")
                   + gstrSqlTrue + QStringLiteral(" AND ") + in + QStringLiteral(" ORDER BY CompanyId, ContactId");
        case Report::Requests:
            // `Date` and `Time` are quoted because they are reserved words in SQL dialects. The
            // sub-filter is joined on after `arg` has run, so a percent sign in it is not taken
            // for a place marker. It follows a finished condition, so it must be empty or bring
            // its own leading AND.
            return QStringLiteral("SELECT CompanyId, %1, %2, Subject, Actioned, Notes FROM Requests WHERE ")
                       .arg(CurrentDialect().quoteIdent(QStringLiteral("Date")),
                            CurrentDialect().quoteIdent(QStringLiteral("Time")))
                   + in + gstrReportSubFilter + QStringLiteral(" ORDER BY CompanyId, RequestId DESC");
        case Report::Calls:
            // Latest calls first; `CallId` settles the order of calls with the same date and time,
            // so that it is the same at every run.
            return QStringLiteral("SELECT CompanyId, CallDate, CallTime, Who, Subject, Actioned, Notes FROM Calls WHERE ")
                   + in + gstrReportSubFilter + QStringLiteral(" ORDER BY CompanyId, CallDate DESC, CallTime DESC, CallId");
        case Report::Contacts:
            return QStringLiteral("SELECT CompanyId, Title, FirstName, LastName, JobTitle, BusinessPhone, MobilePhone, "
                                  "FaxNo, HomePhone, EMailName FROM CompanyContacts WHERE ")
                   + in + gstrReportSubFilter + QStringLiteral(" ORDER BY CompanyId, ContactId");
        }
        return QString();
    }
};

QString pageHeading(Report report)
{
    switch (report) {
    case Report::Companies:
        return gstrTermRecord + QStringLiteral(" Details||Page %d");
    case Report::Requests:
        return gstrTermRecord + QLatin1Char(' ') + gstrTermRequests + QStringLiteral(" Details ||Page %d");
    case Report::Calls: {
        // Stands when neither direction is found in the sub-filter, and then just parts the two
        // terms.
        QString direction = QStringLiteral(" ");
        if (gstrReportSubFilter.contains(QLatin1String("Inbound = '1'")))
            direction = QStringLiteral(" Outbound ");
        else if (gstrReportSubFilter.contains(QLatin1String("Inbound Is Null")))
            direction = QStringLiteral(" Inbound ");
        return gstrTermRecord + direction + gstrTermCall + QStringLiteral(" Details||Page %d");
    }
    case Report::Contacts:
        return gstrTermRecord + QStringLiteral(" and ") + gstrTermContact + QStringLiteral(" Details||Page %d");
    }
    return QString();
}

} // namespace

void StartReportDocument(vb::PrintPreview& preview, const QString& header)
{
    vb::PageDocument& doc = preview.document();
    // The margins, fonts, header and footer are set after the document is started and before its
    // first paragraph, so the whole report is laid out with them.
    preview.StartDoc();
    doc.MarginTop = 1440;
    doc.MarginLeft = 720;
    doc.MarginRight = 500;
    doc.MarginBottom = 720;
    // Today's date in the program's own date format: the day the report was composed, not a date
    // from the data.
    doc.Footer = QLocale().toString(vb::Date(), gstrDateFormat);
    doc.HdrFontSize = 12;
    doc.HdrFontBold = true;
    // The body is plain; headings and titles are bold through their own cells.
    doc.FontBold = false;
    doc.FontSize = 10;
    doc.Header = header;
}

PreviewWindow::PreviewWindow(const PreviewDesign& m, QWidget* parent)
    : QDialog(parent), m_width(m.width), m_previewWidth(m.previewWidth)
{
    setObjectName(QString::fromLatin1(m.name));
    setWindowTitle(QString::fromLatin1(m.caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // Large enough to read a page: the page at its real size beside the hints, as tall as
    // the screen allows, never smaller than the design.
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Points are 72 to the inch and the window counts 96 pixels to the inch, so A4 paper, 595
    // points wide, needs about 794 pixels.
    const double paper = vb::CurrentPrinter().pageLayout().fullRect(QPageLayout::Point).width() * 96 / 72;
    // The strip for hints and buttons, the page, and 64 pixels to spare around it.
    const int readable = px(m.width - m.previewWidth) + int(std::ceil(paper)) + 64;
    // The readable width is held to nine tenths of the screen, but the design's own size wins over
    // both, even on a screen too small for it.
    resize(std::max(px(m.width), std::min(readable, screen.width() * 9 / 10)),
           std::max(px(m.height), screen.height() * 9 / 10));

    C1Elastic1 = new QWidget(this);
    C1Elastic1->setObjectName(QStringLiteral("C1Elastic1"));
    VSPrinter1 = new vb::PrintPreview(C1Elastic1);
    VSPrinter1->setObjectName(QStringLiteral("VSPrinter1"));
    auto label = [&](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), C1Elastic1);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    Label1 = label("Label1", "Zoom In - Point to the preview and double-click the main mouse button");
    Label2 = label("Label2", "Zoom Out - Point to the preview and double-click the secondary mouse button");
    Label3 = label("Label3", "Scroll Page - Point to the preview and drag the mouse using the main mouse button");
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), C1Elastic1);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cmdPrint = button("cmdPrint", "&Print");
    cmdPrintSetup = button("cmdPrintSetup", "Printer &Setup");
    cmdClose = button("cmdClose", "&Close");
    cmdPrint->setDefault(true);
    // These two start hidden, yet they are connected here and placed in `Form_Resize`, so showing
    // them is all it takes to use them.
    cmdPrint->hide();
    cmdPrintSetup->hide();
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdPrintSetup, &QPushButton::clicked, this, [this] { cmdPrintSetup_Click(); });
    if (m.maximised)
        setWindowState(Qt::WindowMaximized);
    // Gives the child widgets their places before the window is first shown. It reads all of them,
    // so it has to come after the last one is made.
    Form_Resize();
}

PreviewWindow::~PreviewWindow() = default;

// The base class is built before `m_report` is set, so the design has to be looked up from the
// parameter.
ReportPreview::ReportPreview(Report report, QWidget* parent)
    : PreviewWindow(member(report).design, parent), m_report(report)
{
    // The report is composed inside the constructor, so it may already have been unloaded, with
    // nothing to print or after an error, before the caller shows it.
    Form_Load();
}

void ReportPreview::Form_Load()
{
    const Member& m = member(m_report);
    vb::PageDocument& doc = VSPrinter1->document();
    try {
        if (m.scheme)
            ApplySchemeToForm(*this);
        adodb::Connection cn;
        OpenDataConnection(cn);
        setWindowTitle(*m.noun + QStringLiteral(" Print Preview"));
        // The company report always prints the whole block.
        const bool fullDetails = m_report == Report::Companies || gblnFullDetails;
        // All the keys are read up front, but they are only numbers; the records themselves follow
        // window by window.
        const std::vector<qint64> ids = reportvalues::ReportCompanyKeys(cn);
        const UserFields fields(cn);
        const QString companyColumns = fields.companyColumns(cn, fullDetails);
        const QString nothingTitle = *m.noun + QStringLiteral(" Printing");
        // Used when no company is in scope and again when none of them had rows to print. The
        // pointer is put back first, so the message does not appear under a busy pointer, and the
        // window is then unloaded instead of being shown empty.
        auto nothingToPrint = [&] {
            SetMousePointer(MousePointer::Default);
            vb::MsgBox(QStringLiteral("There is nothing to print"), vb::vbInformation, nothingTitle);
            vb::UnloadWhileLoading(*this);
        };
        if (ids.empty()) {
            cn.close();
            nothingToPrint();
            return;
        }

        // Must come before the two formats below, because `withDateRoom` measures the dates in the
        // font that is set here.
        StartReportDocument(*VSPrinter1, pageHeading(m_report));
        // The measuring is done once per report, and only for the report that uses the result.
        const QString requestsFormat =
            m_report == Report::Requests ? withDateRoom(doc, {1440, 1000, 2970, 1000, 4440}) : QString();
        const QString callsFormat =
            m_report == Report::Calls ? withDateRoom(doc, {1440, 750, 1200, 2370, 950, 4300}) : QString();

        Composer k{doc, fields, {}, {}, {}, {}};
        bool printed = false;
        // The last window takes what is left. Were the window size 500, 1200 keys would be read as
        // 500, 500 and 200.
        for (size_t from = 0; from < ids.size(); from += reportvalues::CompanyWindowSize) {
            CompanyWindow window(cn, m_report, companyColumns,
                                 std::span<const qint64>(ids).subspan(
                                     from, std::min(reportvalues::CompanyWindowSize, ids.size() - from)));
            for (const ReportRow& company : window.companies) {
                if (window.childFailure && m_report != Report::Contacts)
                    std::rethrow_exception(window.childFailure);
                // The rows are a view into `window.children`, so they are good only while this
                // window lasts.
                const Rows rows = window.children.of(k.company.id.of(company).toLongLong());
                const QString name = text(company, k.company.company);
                switch (m_report) {
                case Report::Companies:
                    // A null pointer makes the block say that no main contact is nominated.
                    companyBlock(k, company, rows.empty() ? nullptr : &rows.front());
                    break;
                case Report::Requests: {
                    // Goes on to the next company and so also skips `printed = true`. A company
                    // without matching requests leaves no trace in the report, and the calls below
                    // work in the same way.
                    if (rows.empty())
                        continue;
                    const Cell title = name.isEmpty() ? bold(gstrTermRequest + QStringLiteral(" Details"))
                                                      : bold(gstrTermRequests + QStringLiteral(" for ") + name);
                    memberBlock(k, company, title, false, fullDetails);
                    requestsTable(k, rows, requestsFormat);
                    break;
                }
                case Report::Calls: {
                    if (rows.empty())
                        continue;
                    const Cell title = name.isEmpty() ? bold(gstrTermCall + QStringLiteral(" Details"))
                                                      : bold(gstrTermCalls + QStringLiteral(" for ") + name);
                    memberBlock(k, company, title, true, fullDetails);
                    callsTable(k, rows, callsFormat);
                    break;
                }
                case Report::Contacts: {
                    const Cell title = name.isEmpty() ? bold(gstrTermContact + QStringLiteral(" Details"))
                                                      : bold(QStringLiteral("Details for ") + name);
                    memberBlock(k, company, title, false, fullDetails);
                    if (window.childFailure)
                        std::rethrow_exception(window.childFailure);
                    // Called for empty `rows` too, unlike the requests and calls, so each company
                    // in this report counts as printed.
                    contactsTable(k, rows);
                    break;
                }
                }
                printed = true;
            }
        }
        VSPrinter1->EndDoc();
        SetMousePointer(MousePointer::Default);
        cn.close();
        // Companies were in scope, but none had requests or calls that pass the sub-filter. The
        // document is ended and the connection closed before the message is shown.
        if (!printed)
            nothingToPrint();
    } catch (const vb::VbError& e) {
        // The connection and the composer were local to the `try` block, so they are already gone
        // when the failure is reported.
        ReportFailed(e, QString::fromLatin1(m.errorTitle), *this);
        // Reporting may unload the window; the flag keeps whether it did.
        m_failed = vb::IsUnloaded(*this);
    }
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void PreviewWindow::Form_Resize()
{
    C1Elastic1->setGeometry(rect());
    // The preview takes the left part; the hints stand at its right near the top, the
    // buttons at the bottom right.
    const int side = px(m_width - m_previewWidth);
    const int w = C1Elastic1->width();
    const int h = C1Elastic1->height();
    // A window narrower than the strip would give a negative width, so at least one pixel is kept.
    VSPrinter1->setGeometry(0, 0, qMax(1, w - side), h);
    const int x = w - side + 10;
    // Leaves 10 pixels between preview and hint and 6 at the window's right edge.
    const int labelWidth = side - 16;
    // The hints one under another, each as tall as its wrapped text.
    int top = px(450);
    for (QLabel* hint : {Label1, Label2, Label3}) {
        // The wrapped height depends on the font, so it is asked for and not fixed; a short hint
        // still gets 31 pixels.
        const int height = qMax(hint->heightForWidth(labelWidth), px(465));
        hint->setGeometry(x, top, labelWidth, height);
        top += height + px(75);
    }
    const int bw = px(1230), bh = px(375) + 4;
    const int bx = w - bw - 16;
    // The buttons are stacked upwards from the bottom, 29 pixels high with 4 between them. In a
    // window 700 high, Close is at 659, Printer Setup at 626 and Print at 593.
    cmdClose->setGeometry(bx, h - bh - 12, bw, bh);
    cmdPrintSetup->setGeometry(bx, h - 2 * bh - 16, bw, bh);
    cmdPrint->setGeometry(bx, h - 3 * bh - 20, bw, bh);
}

void PreviewWindow::cmdClose_Click()
{
    // Calls `done` directly, because `reject` is routed back to this method and calling it here
    // would never end.
    done(QDialog::Rejected);
}

void ReportPreview::cmdClose_Click()
{
    // Only reports without `closesWhileBusy` ask for the print state; while it is 5 their Close
    // does nothing and the window stays open.
    if (!member(m_report).closesWhileBusy && VSPrinter1->PrintState() == 5)
        return;
    PreviewWindow::cmdClose_Click();
}

void PreviewWindow::reject()
{
    // Qt calls `reject` for the Escape key and for the title bar's close button, so both follow
    // the same path as the Close button.
    cmdClose_Click();
}

void PreviewWindow::cmdPrint_Click()
{
    VSPrinter1->PrintDoc();
}

void PreviewWindow::cmdPrintSetup_Click()
{
    VSPrinter1->PrintDialog(0);
}

} // namespace qv
