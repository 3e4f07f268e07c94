// The requests, calls, contacts and company reports, read back from their pages.
#include "printenv.h"

#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/vberror.h"
#include "printing/reportvalues.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QPushButton>

using namespace qvtest;
using qv::Report;
using qv::ReportPreview;

namespace {

class Reports : public PrintEnv {
protected:
    long acme(const QVariantMap& extra = {}) const
    {
        QVariantMap v{{"Reference", "AC1"},
                      {"Department", "Sales Dept"},
                      {"Address1", "1 High Street"},
                      {"Address2", ""},
                      {"Address3", "   Old Mill"},
                      {"Town", "Leeds"},
                      {"County", ""},
                      {"PostalCode", "LS1 1AA"},
                      {"Country", "England"},
                      {"TelephoneNumber", "0113 496 0000"},
                      {"FaxNumber", "0113 496 0001"},
                      {"Website", "www.acme.example"},
                      {"ProspectId", "Customer"},
                      {"FirstContactDate", QDate(2024, 3, 5)},
                      {"ReferredBy", "Bob Jones"},
                      {"NumberOfEmployees", "42"},
                      {"Category", "Trade"},
                      {"Notes", "First; second | third {\\b not bold}"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v[it.key()] = it.value();
        if (count("SELECT COUNT(*) FROM CategoryType WHERE CatId = 'Trade'") == 0)
            exec("INSERT INTO CategoryType (CatId) VALUES ('Trade')");
        return addCompany("Acme Ltd", v);
    }
    // The space between two words that follow one another on a line (points).
    static double gapBetween(const QString& pdf, const QString& first, const QString& second)
    {
        const QList<PdfWord> all = pdfWords(pdf);
        for (int i = 0; i + 1 < all.size(); ++i)
            if (all[i].text == first && all[i + 1].text == second)
                return all[i + 1].xMin - all[i].xMax;
        ADD_FAILURE() << "no " << first.toStdString() << " " << second.toStdString();
        return 0;
    }
    // A company report with that many user fields, the second of them a date.
    QString userFieldReport(int fields)
    {
        QVariantMap values;
        for (int i = 1; i <= fields; ++i) {
            const QString name = QString("UF%1").arg(i, 2, 10, QChar('0'));
            addField(name, i == 2, i);
            values[name] = i == 2 ? QVariant(QDate(2024, 3, 5)) : QVariant(QString("v%1").arg(i));
        }
        acme(values);
        frmCompanies::instance();   // the main window shows the fields' labels
        ReportPreview preview(Report::Companies);
        return words(textOf(preview));
    }
};

// The lines of each page's body (between its heading and its footer), each with its top
// and bottom (points) and its words.
struct PageLine {
    double top = 0, bottom = 0;
    QString text;
};
QList<QList<PageLine>> bodyLines(const QString& pdf)
{
    const double bodyTop = 1440 / 20.0 - 1, bodyBottom = (16840 - 720) / 20.0 + 1;   // A4
    QList<QList<PageLine>> pages(pdfPageCount(pdf));
    for (const PdfWord& w : pdfWords(pdf)) {
        if (w.yMin < bodyTop || w.yMax > bodyBottom)
            continue;
        QList<PageLine>& lines = pages[w.page - 1];
        auto it = std::find_if(lines.begin(), lines.end(), [&](const PageLine& l) { return std::abs(l.top - w.yMin) < 1; });
        if (it == lines.end())
            it = lines.insert(std::upper_bound(lines.begin(), lines.end(), w.yMin,
                                               [](double y, const PageLine& l) { return y < l.top; }),
                              PageLine{w.yMin, w.yMax, QString()});
        it->text += (it->text.isEmpty() ? "" : " ") + w.text;
    }
    return pages;
}

// A phone number stays on one line, its blanks never parting it, and ends clear of the next
// cell's label: in a requests block (beside "Fax:"), in a company block and in the contacts'
// narrow phone columns.
TEST_P(Reports, PhoneNumbersStayWholeAndClearOfTheNextLabel)
{
    const long id = acme({{"Company", QString::fromUtf8("Ångström & Søn's A/S")}});
    addRequest(id, QDate(2024, 3, 5), QTime(14, 5), {{"Subject", "Brochure"}});
    addContact(id, {{"Title", "Mr"}, {"FirstName", QString::fromUtf8("Pádraig")},
                    {"LastName", QString::fromUtf8("Ó Súilleabháin")}, {"BusinessPhone", "+49 89 1234 0001"},
                    {"MobilePhone", "+353 87 123 4567"}, {"HomePhone", "+44 (0)113 496 0002"}});
    frmCompanies::instance();
    for (const Report report : {Report::Requests, Report::Companies, Report::Contacts}) {
        ReportPreview preview(report);
        const QString text = words(textOf(preview));
        EXPECT_TRUE(text.contains(QRegularExpression("Phone: 0113 496 0000 Fax:"))) << text.toStdString();
        if (report == Report::Contacts)
            for (const char* number : {"+49 89 1234 0001", "+353 87 123 4567", "+44 (0)113 496 0002"})
                EXPECT_TRUE(text.contains(number)) << number << " in\n" << text.toStdString();
    }
}

TEST_P(Reports, RequestsNewestEntryFirstWithTheirTimesDatesAndActioned)
{
    const long id = acme();
    addRequest(id, QDate(2024, 3, 5), QTime(14, 5), {{"Subject", "Seven"}, {"Actioned", true}});
    addRequest(id, QDate(2024, 1, 1), QTime(9, 0), {{"Subject", "Twelve"}, {"Notes", "Call back"}});
    addCompany("Quiet Ltd", {{"Reference", "Q1"}});   // no requests: left out
    vb::setFixedNow(QDateTime(QDate(2026, 3, 9), QTime(12, 0)));
    ReportPreview preview(Report::Requests);
    vb::setFixedNow(QDateTime());
    EXPECT_EQ(preview.windowTitle(), "Requests Print Preview");
    const QString text = words(textOf(preview));
    EXPECT_TRUE(inOrder(text, {"Record Requests Details Page 1", "Requests for Acme Ltd", "Reference: AC1",
                               "Sales Dept", "Phone: 0113 496 0000", "Fax: 0113 496 0001", "1 High Street", "Old Mill",
                               "Leeds", "LS1 1AA", "England", "Website Status", "www.acme.example Customer",
                               "First Contacted", "5 March 2024", "Bob Jones", "42", "Trade", "Notes",
                               "First; second | third {\\b not bold}", "Date Time Request Actioned Notes",
                               "1 January 2024 09:00 Twelve No Call back", "5 March 2024 14:05 Seven Yes",
                               "9 March 2026"}));
    EXPECT_FALSE(text.contains("Quiet"));
}

// The date column is as wide as the longest date needs: no date wraps, in either report.
TEST_P(Reports, LongDatesStayOnOneLine)
{
    const long id = acme();
    addRequest(id, QDate(2024, 2, 1), QTime(9, 0), {{"Subject", "Feb"}, {"Notes", "Kept"}});
    addRequest(id, QDate(2024, 9, 28), QTime(10, 0), {{"Subject", "Sep"}});
    addCall(id, QDate(2024, 2, 1), QTime(9, 0), {{"Subject", "Feb"}, {"Notes", "Kept"}});
    addCall(id, QDate(2024, 9, 28), QTime(10, 0), {{"Subject", "Sep"}});
    for (const Report report : {Report::Requests, Report::Calls}) {
        ReportPreview preview(report);
        const QString text = words(textOf(preview));
        EXPECT_TRUE(inOrder(text, {"28 September 2024 10:00", "1 February 2024 09:00", "Kept"}))
            << int(report);
    }
}

TEST_P(Reports, CallsLatestFirstWithTheDirectionInTheHeading)
{
    const long id = acme({{"IndiNoComp", true}});
    addCall(id, QDate(2024, 5, 1), QTime(9, 30), {{"Subject", "Early"}, {"Who", "Ann"}, {"Inbound", "0"}});
    addCall(id, QDate(2024, 5, 1), QTime(16, 0), {{"Subject", "Late"}, {"Inbound", "1"}});
    addCall(id, QDate(2024, 4, 1), QTime(23, 0), {{"Subject", "Older"}, {"Who", "Cy"}, {"Actioned", true}});
    {
        ReportPreview preview(Report::Calls);
        EXPECT_EQ(preview.windowTitle(), "Calls Print Preview");
        const QString text = words(textOf(preview));
        // A company marked as an individual still shows its department here.
        EXPECT_TRUE(inOrder(text, {"Record Call Details Page 1", "Calls for Acme Ltd", "Sales Dept",
                                   "Date Time Who took/ Subject Actioned Notes", "placed call",
                                   "1 May 2024 16:00 Late No", "1 May 2024 09:30 Ann Early No",
                                   "1 April 2024 23:00 Cy Older Yes"}));
    }
    const struct {
        const char* condition;
        const char* heading;
        QStringList subjects;
    } cases[] = {
        {"", "Record Call Details", {"Late", "Early", "Older"}},
        {" AND Actioned <> 0 ", "Record Call Details", {"Older"}},
        {" AND (Inbound <> '1' OR Inbound Is Null) ", "Record Inbound Call Details", {"Early", "Older"}},
        {" AND Inbound = '1' ", "Record Outbound Call Details", {"Late"}},
        {" AND (Inbound <> '1' OR Inbound is null) ", "Record Call Details", {"Early", "Older"}},
    };
    for (const auto& c : cases) {
        qv::gstrReportSubFilter = c.condition;
        ReportPreview preview(Report::Calls);
        const QString text = words(textOf(preview));
        EXPECT_TRUE(text.startsWith(QString(c.heading) + " Page 1")) << c.condition << "\n" << text.toStdString();
        for (const char* subject : {"Late", "Early", "Older"})
            EXPECT_EQ(text.contains(QString(" %1 ").arg(subject)), c.subjects.contains(subject)) << c.condition << subject;
    }
}

// Whether the department heads the address: never for an individual in the requests, contacts
// and company reports, always in the calls report (without its leading blanks there).
TEST_P(Reports, TheDepartmentRuleOfEachReport)
{
    const long person = acme({{"Reference", "P1"}, {"Department", "  Personal Dept"}, {"IndiNoComp", true}});
    const long firm = addCompany("Firm Ltd", {{"Reference", "F1"}, {"Department", "  Firm Dept"}, {"Town", "York"}});
    for (long id : {person, firm}) {
        addCall(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
        addRequest(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
    }
    const struct {
        Report report;
        bool individual;
    } cases[] = {
        {Report::Requests, false},
        {Report::Calls, true},
        {Report::Contacts, false},
        {Report::Companies, false},
    };
    for (const auto& c : cases) {
        ReportPreview preview(c.report);
        const QString pdf = pdfOf(preview);
        const QString text = pdfText(pdf);
        EXPECT_EQ(text.contains("Personal Dept"), c.individual) << int(c.report);
        EXPECT_TRUE(text.contains("Firm Dept")) << int(c.report);
        // Kept or dropped leading blanks show as the department's place beside York's.
        const QList<PdfWord> all = pdfWords(pdf);
        double dept = 0, york = 0;
        for (int i = 0; i + 1 < all.size(); ++i) {
            if (all[i].text == "Firm" && all[i + 1].text == "Dept")
                dept = all[i].xMin;
            if (all[i].text == "York")
                york = all[i].xMin;
        }
        if (c.report == Report::Calls)
            EXPECT_NEAR(dept, york, 0.5);
        else
            EXPECT_GT(dept, york + 2);
    }
}

TEST_P(Reports, ContactsUnderEveryCompanyWithTheirEMailLines)
{
    const long id = acme();
    addContact(id, {{"Title", "Mr"}, {"LastName", "Smith"}, {"JobTitle", "Buyer"}, {"BusinessPhone", "111"},
                    {"EMailName", "smith@acme.example"}, {"MainContact", true}});
    addContact(id, {{"LastName", "Jones"}, {"MobilePhone", "222"}, {"FaxNo", "333"}, {"HomePhone", "444"}});
    addCompany("", {{"Reference", "N1"}});
    ReportPreview preview(Report::Contacts);
    EXPECT_EQ(preview.windowTitle(), "Contacts Print Preview");
    const QString raw = textOf(preview);
    const QString text = words(raw);
    EXPECT_TRUE(inOrder(text, {"Record and Contact Details Page 1", "Details for Acme Ltd", "Reference: AC1",
                               "Name Job Title Business Mobile Fax Home", "Phone", "Mr Smith Buyer 111",
                               "EMail: smith@acme.example", "Jones 222 333 444", "Contact Details",
                               "Reference: N1", "No listed contacts"}));
    // Only the outer blanks of the name go: title and last name keep the two between them.
    const QString pdf = pdfOf(preview);
    EXPECT_GT(gapBetween(pdf, "Mr", "Smith"), 1.5 * gapBetween(pdf, "Sales", "Dept"));
    EXPECT_EQ(text.count("EMail:"), 1);
}

// However the blocks fall on the pages, a company's title never ends a page without the
// lines under it, a contact's e-mail line never starts a page without the contact, and "No
// listed contacts" never starts a page cut off from its company. Names and job titles in
// any language stay whole, and a telephone number wraps only at its blanks or hyphens.
TEST_P(Reports, ContactsBlocksAndEMailLinesNeverPartAtAPageBreak)
{
    for (bool full : {false, true}) {
        exec("DELETE FROM Company");
        qv::gblnFullDetails = full;
        for (int i = 1; i <= 90; ++i) {
            const long id = addCompany(i % 3 ? QString("Café Ångström & Søn's Ltd %1").arg(i) : QString("Łódź %1").arg(i),
                                       {{"Reference", QString("R%1").arg(i)}, {"Address1", "1 High Street"},
                                        {"Town", i % 2 ? "Leeds" : "Besançon"}, {"TelephoneNumber", "+49 30 1234567"}});
            for (int k = 1; k <= i % 4; ++k)
                addContact(id, {{"Title", "Herr"}, {"FirstName", "Jürgen"}, {"LastName", QString("Weiß%1").arg(k)},
                                {"JobTitle", "Geschäftsführer"}, {"BusinessPhone", "+49-30-1234-5678-90"},
                                {"EMailName", QString("j%1.weiss@example.de").arg(k)}});
        }
        ReportPreview preview(Report::Contacts);
        const QString pdf = pdfOf(preview);
        const QList<QList<PageLine>> pages = bodyLines(pdf);
        ASSERT_GT(pages.size(), 3) << full;
        for (int p = 0; p < pages.size(); ++p) {
            ASSERT_FALSE(pages[p].isEmpty()) << "page " << p + 1;
            const QString first = pages[p].first().text, last = pages[p].last().text;
            EXPECT_FALSE(first.startsWith("EMail:")) << full << " page " << p + 1;
            EXPECT_FALSE(first.startsWith("No listed contacts")) << full << " page " << p + 1;
            EXPECT_FALSE(first.startsWith("Name Job Title")) << full << " page " << p + 1;
            EXPECT_FALSE(last.startsWith("Details for") || last.startsWith("Name Job Title"))
                << full << " page " << p + 1 << ": " << last.toStdString();
        }
        const QString text = words(pdfText(pdf));
        EXPECT_EQ(text.count("Geschäftsführer"), text.count("Jürgen")) << full;
        EXPECT_EQ(text.count("Café Ångström & Søn's Ltd"), 60) << full;
        // The number breaks only after a hyphen: each line of it ends with one or ends it.
        for (const PdfWord& w : pdfWords(pdf))
            if (w.text.startsWith("+49-") || w.text.startsWith("5678"))
                EXPECT_TRUE(w.text.endsWith("-") || w.text.endsWith("-90")) << w.text.toStdString();
    }
}

// Seven user fields, some of them empty: a block's last heading goes on with its line of
// values, even an empty one, and the next company's title keeps its gap above it on every
// page, never reading as the heading's line.
TEST_P(Reports, TheCompanyReportKeepsItsGapsAndHeadingsAcrossPages)
{
    QVariantMap values;
    for (int i = 1; i <= 7; ++i)
        addField(QString("UF%1").arg(i, 2, 10, QChar('0')), false, i);
    for (int i = 1; i <= 60; ++i) {
        QVariantMap v{{"Reference", QString("R%1").arg(i)}, {"Address1", "1 High Street"}, {"Town", "Leeds"},
                      {"TelephoneNumber", "+49 30 1234567"}, {"Notes", QString("Note\r\n").repeated(i % 5)}};
        for (int f = 1; f <= 7; ++f)
            v[QString("UF%1").arg(f, 2, 10, QChar('0'))] = i % 2 ? QVariant(QString("v%1").arg(f)) : QVariant(QString());
        addCompany(QString("Firm %1").arg(i), v);
    }
    frmCompanies::instance();
    ReportPreview preview(Report::Companies);
    const QString pdf = pdfOf(preview);
    const QList<QList<PageLine>> pages = bodyLines(pdf);
    ASSERT_GT(pages.size(), 3);
    int titles = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QList<PageLine>& lines = pages[p];
        for (int l = 0; l < lines.size(); ++l) {
            if (!lines[l].text.startsWith("Details for"))
                continue;
            ++titles;
            // Two blank lines above a title, unless it opens the page.
            if (l > 0)
                EXPECT_GT(lines[l].top - lines[l - 1].bottom, 1.5 * (lines[l].bottom - lines[l].top))
                    << "page " << p + 1 << ": " << lines[l].text.toStdString() << " after "
                    << lines[l - 1].text.toStdString();
        }
        EXPECT_FALSE(lines.last().text.startsWith("Details for"))
            << "page " << p + 1 << " ends with " << lines.last().text.toStdString();
    }
    EXPECT_EQ(titles, 60);
    EXPECT_TRUE(words(pdfText(pdf)).contains("Phone: +49 30 1234567"));
}

// On a 1280 x 1024 screen a report opens large enough to read: the page's whole width at
// its real size or larger, and most of the screen's height.
TEST_P(Reports, APreviewOpensLargeEnoughToReadAPage)
{
    const long id = acme();
    addRequest(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "Brochure"}});
    ReportPreview preview(Report::Requests);
    preview.show();
    QApplication::processEvents();
    EXPECT_GE(preview.height(), 900);
    EXPECT_GE(preview.VSPrinter1->zoom(), 100);
    EXPECT_LE(preview.width(), 1280);
}

// The rows are read a window of companies at a time: each company keeps its own rows across
// the windows' edges, in key order, and a company with none has its "No listed" line.
TEST_P(Reports, EveryCompanyKeepsItsOwnRowsAcrossManyCompanies)
{
    qv::gblnFullDetails = false;
    QList<long> ids;
    for (int i = 1; i <= 300; ++i)
        ids << addCompany(QString("Firm%1").arg(i, 3, 10, QChar('0')), {{"Reference", QString("R%1").arg(i)}});
    for (int i : {1, 255, 256, 257, 258, 300})
        for (int k = 1; k <= 2; ++k)
            addContact(ids[i - 1], {{"LastName", QString("P%1x%2").arg(i).arg(k)}});
    ReportPreview preview(Report::Contacts);
    const QString text = words(textOf(preview));
    QStringList expected;
    for (int i = 1; i <= 300; ++i) {
        expected << QString("Details for Firm%1").arg(i, 3, 10, QChar('0'));
        if (QList<int>{1, 255, 256, 257, 258, 300}.contains(i))
            expected << QString("P%1x1").arg(i) << QString("P%1x2").arg(i);
        else
            expected << "No listed contacts";
    }
    EXPECT_TRUE(inOrder(text, expected));
    EXPECT_EQ(text.count("No listed contacts"), 294);
}

TEST_P(Reports, TheCompanyReportWithItsMainContact)
{
    const long id = acme({{"LastMailedDate", QDate(2025, 2, 1)}});
    addContact(id, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"MainContact", true}});
    addCompany("", {{"Reference", "N1"}, {"TelephoneNumber", ""}});
    ReportPreview preview(Report::Companies);
    EXPECT_EQ(preview.windowTitle(), "Record Print Preview");
    const QString raw = textOf(preview);
    const QString text = words(raw);
    EXPECT_TRUE(inOrder(text, {"Record Details Page 1", "Details for Acme Ltd", "Reference: AC1", "Main Contact: Ann Lee",
                               "Sales Dept", "Phone: 0113 496 0000", "Fax: 0113 496 0001", "Website Status",
                               "Last Mailed First Contacted Referred By Category Employees",
                               "1 February 2025 5 March 2024 Bob Jones Trade 42", "Notes",
                               "First; second | third {\\b not bold}", "Record Details", "Reference: N1",
                               "Main Contact: No Main Contact Nominated", "Phone: Fax:"}));
    // A main contact without a title begins with a blank.
    const QString pdf = pdfOf(preview);
    EXPECT_GT(gapBetween(pdf, "Contact:", "Ann"), 1.5 * gapBetween(pdf, "Ann", "Lee"));
}

// However the companies' blocks fill the pages, the report never ends with a page that
// holds only its heading and footer: the last page always has some of the report on it.
TEST_P(Reports, TheCompanyReportNeverEndsWithAnEmptyPage)
{
    const double bodyTop = 1440 / 20.0, bodyBottom = (16840 - 720) / 20.0;   // points, A4
    for (int lines = 0; lines <= 14; ++lines) {
        exec("DELETE FROM Company");
        // Four companies without notes; the first one's notes grow a line at a time, so
        // that the fourth block ends ever lower on the page and then moves on.
        QString notes;
        for (int i = 0; i < lines; ++i)
            notes += QString("Note line %1\r\n").arg(i + 1);
        for (int c = 1; c <= 4; ++c)
            addCompany(QString("Company %1").arg(c), {{"Reference", QString("R%1").arg(c)}, {"Address1", "1 High Street"},
                                                      {"Town", "Leeds"}, {"Notes", c == 1 ? notes : QString()}});
        ReportPreview preview(Report::Companies);
        const int pages = preview.VSPrinter1->document().PageCount();
        bool bodyOnLastPage = false;
        for (const PdfWord& w : pdfWords(pdfOf(preview)))
            bodyOnLastPage |= w.page == pages && w.yMin >= bodyTop - 1 && w.yMax <= bodyBottom + 1;
        EXPECT_TRUE(bodyOnLastPage) << lines << " lines of notes: page " << pages << " of " << pages
                                    << " holds only the heading and footer";
    }
}

TEST_P(Reports, AbbreviatedBlocksHaveOnlyTheTitleAndAddress)
{
    const long id = acme();
    addRequest(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "Brochure"}});
    for (bool full : {true, false}) {
        qv::gblnFullDetails = full;
        ReportPreview preview(Report::Requests);
        const QString text = words(textOf(preview));
        EXPECT_TRUE(inOrder(text, {"Requests for Acme Ltd", "Leeds", "Brochure"}));
        for (const char* detail : {"Website", "Bob Jones", "First; second"})
            EXPECT_EQ(text.contains(detail), full) << detail;
    }
}

// User fields print five to a row, at most twenty; a date field in the long date format.
TEST_P(Reports, NoUserFields)
{
    const QString text = userFieldReport(0);
    EXPECT_TRUE(inOrder(text, {"Notes", "First; second"}));
    EXPECT_FALSE(text.contains("UF"));
}

TEST_P(Reports, SevenUserFieldsInTwoRows)
{
    EXPECT_TRUE(inOrder(userFieldReport(7), {"Notes", "UF01 UF02 UF03 UF04 UF05\n", "v1 5 March 2024 v3 v4 v5\n",
                                             "UF06 UF07\n", "v6 v7\n"}));
}

TEST_P(Reports, TwentyFiveUserFieldsPrintTheFirstTwenty)
{
    const QString text = userFieldReport(25);
    EXPECT_TRUE(inOrder(text, {"UF16 UF17 UF18 UF19 UF20\n", "v16 v17 v18 v19 v20\n"}));
    EXPECT_FALSE(text.contains("UF21"));
    EXPECT_FALSE(text.contains("v21"));
}

// With nothing to print the window says so under its noun and unloads itself while it
// loads: showing it raises error 364 and nothing is shown.
TEST_P(Reports, NothingToPrint)
{
    const long id = acme();
    addCall(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "In"}, {"Inbound", "0"}});
    const struct {
        Report report;
        const char* filter;
        const char* subFilter;
        const char* title;
    } cases[] = {
        {Report::Companies, " WHERE CompanyId = 0;", "", "Record Printing"},
        {Report::Contacts, " WHERE CompanyId = 0 ORDER BY Company", "", "Contacts Printing"},
        {Report::Requests, "", "", "Requests Printing"},
        {Report::Calls, " ORDER BY Company", " AND Inbound = '1' ", "Calls Printing"},
    };
    for (const auto& c : cases) {
        qv::gstrReportFilter = c.filter;
        qv::gstrReportSubFilter = c.subFilter;
        MsgBoxScript boxes;
        ReportPreview preview(c.report);
        ASSERT_EQ(boxes.count(), 1) << c.title;
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
        EXPECT_EQ(boxes.last().title, c.title);
        EXPECT_EQ(boxes.last().buttons, vb::vbInformation);
        ModalScript windows;
        try {
            vb::ShowModal(preview);
            ADD_FAILURE() << "shown: " << c.title;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 364);
        }
        EXPECT_TRUE(windows.shown().isEmpty());
        EXPECT_FALSE(preview.isVisible());
    }
}

// Another desktop's long save holds the data file: each report says "Data File Busy", in
// the one box every window gives it, not the back end's number and words.
TEST_P(Reports, ABusyDataFileGetsItsOneBox)
{
    if (GetParam() != adodb::Backend::File)
        GTEST_SKIP() << "a server's reads wait for no other session's row locks";
    addCall(acme(), QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
    for (const Report report : {Report::Companies, Report::Contacts, Report::Requests, Report::Calls}) {
        MsgBoxScript boxes;
        {
            LongSave save(qv::gstrDataSource);
            ReportPreview preview(report);
        }
        ASSERT_EQ(boxes.count(), 1) << int(report);
        EXPECT_EQ(boxes.last().title, "Data File Busy");
    }
}

// A failure while composing is told under the window's title; the window then shows what it
// had composed.
TEST_P(Reports, AFailureWhileComposingIsToldAndTheWindowStillShows)
{
    const long id = acme();
    addCall(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
    const struct {
        Report report;
        const char* filter;
        const char* subFilter;
        const char* title;
    } cases[] = {
        {Report::Companies, " WHERE NoSuchColumn = 1", "", "Form Companies Preview"},
        {Report::Requests, "", " AND NoSuchColumn = 1", "Form Requests Preview"},
        {Report::Calls, "", " AND NoSuchColumn = 1", "Form Calls Preview"},
        {Report::Contacts, "", " AND NoSuchColumn = 1", "Form Contacts Preview"},
    };
    for (const auto& c : cases) {
        qv::gstrReportFilter = c.filter;
        qv::gstrReportSubFilter = c.subFilter;
        MsgBoxScript boxes;
        ReportPreview preview(c.report);
        ASSERT_EQ(boxes.count(), 1) << c.title;
        EXPECT_EQ(boxes.last().title, c.title);
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly);
        EXPECT_TRUE(boxes.last().prompt.contains("NoSuchColumn")) << boxes.last().prompt.toStdString();
        EXPECT_FALSE(QApplication::overrideCursor());
        ModalScript windows;
        windows.expect(preview.objectName(), [](QDialog& d) { static_cast<ReportPreview&>(d).cmdClose->click(); });
        vb::ShowModal(preview);
        EXPECT_EQ(windows.shown().size(), 1) << c.title;
    }
    // The contacts report had written the company's block before its child query failed.
    qv::gstrReportFilter.clear();
    MsgBoxScript boxes;
    ReportPreview contacts(Report::Contacts);
    EXPECT_TRUE(textOf(contacts).contains("Details for Acme Ltd"));
}

// Close does nothing while a print job runs, except in the requests report.
TEST_P(Reports, CloseWhilePrinting)
{
    const long id = acme();
    addCall(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
    addRequest(id, QDate(2024, 1, 2), QTime(10, 0), {{"Subject", "S"}});
    for (Report report : {Report::Companies, Report::Requests, Report::Calls, Report::Contacts}) {
        ReportPreview preview(report);
        preview.show();
        bool closedWhileBusy = false;
        printer.duringPrint = [&] {
            EXPECT_EQ(preview.VSPrinter1->PrintState(), 5);
            preview.cmdClose->click();
            closedWhileBusy = !preview.isVisible();
        };
        preview.VSPrinter1->button(vb::PrintPreview::Button::Print)->click();
        EXPECT_EQ(closedWhileBusy, report == Report::Requests) << int(report);
        printer.duringPrint = nullptr;
        preview.show();
        preview.cmdClose->click();
        EXPECT_FALSE(preview.isVisible()) << int(report);
        EXPECT_TRUE(pdfText(printer.jobs().last()).contains("Acme Ltd"));
    }
}

// The conditions of the actioned, not-actioned, inbound and outbound reports, and the one
// company's scope with its closing semicolon, select the same rows on every back end.
class EveryBackEnd : public PrintEnv {};

TEST_P(EveryBackEnd, TheReportConditionsSelectTheSameRows)
{
    const long a = addCompany("Alpha", {{"Reference", "A"}});
    const long b = addCompany("Beta", {{"Reference", "B"}});
    addCall(a, QDate(2024, 1, 1), QTime(9, 0), {{"Subject", "CallDone"}, {"Actioned", true}, {"Inbound", "1"}});
    addCall(a, QDate(2024, 1, 2), QTime(9, 0), {{"Subject", "CallOpen"}, {"Inbound", "0"}});
    addCall(b, QDate(2024, 1, 3), QTime(9, 0), {{"Subject", "CallNull"}, {"Actioned", false}});
    addRequest(a, QDate(2024, 1, 1), QTime(9, 0), {{"Subject", "ReqDone"}, {"Actioned", true}});
    addRequest(b, QDate(2024, 1, 2), QTime(9, 0), {{"Subject", "ReqOpen"}, {"Actioned", false}});
    const struct {
        Report report;
        const char* condition;
        QStringList shown;
    } cases[] = {
        {Report::Calls, " AND Actioned <> 0 ", {"CallDone"}},
        {Report::Calls, " AND Actioned = 0 ", {"CallOpen", "CallNull"}},
        {Report::Calls, " AND (Inbound <> '1' OR Inbound Is Null) ", {"CallOpen", "CallNull"}},
        {Report::Calls, " AND Inbound = '1' ", {"CallDone"}},
        {Report::Requests, " AND Actioned <> 0 ", {"ReqDone"}},
        {Report::Requests, " AND Actioned = 0 ", {"ReqOpen"}},
    };
    for (const auto& c : cases) {
        qv::gstrReportSubFilter = c.condition;
        ReportPreview preview(c.report);
        const QString text = textOf(preview);
        for (const char* subject : {"CallDone", "CallOpen", "CallNull", "ReqDone", "ReqOpen"})
            EXPECT_EQ(text.contains(subject), c.shown.contains(subject)) << c.condition << " " << subject;
    }
    qv::gstrReportSubFilter.clear();
    qv::gstrReportFilter = " WHERE CompanyId = " + QString::number(b) + ";";
    ReportPreview preview(Report::Companies);
    const QString text = textOf(preview);
    EXPECT_TRUE(text.contains("Details for Beta"));
    EXPECT_FALSE(text.contains("Alpha"));
}

INSTANTIATE_TEST_SUITE_P(Backends, EveryBackEnd, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

INSTANTIATE_TEST_SUITE_P(Backends, Reports, ::testing::Values(adodb::Backend::File), backendName);

} // namespace

// The day of a stored date, whatever form the column gave it in.
TEST(ReportValues, TheDayOfAStoredDate)
{
    const struct {
        QVariant stored;
        QDate day;
    } cases[] = {
        {QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59)), QDate(2024, 2, 29)},
        {QStringLiteral("2024-02-29 08:30:00"), QDate(2024, 2, 29)},
        {QTime(9, 15), QDate(1899, 12, 30)},
        {QVariant(), QDate()},
        {QStringLiteral("soon"), QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::reportvalues::asDate(c.stored), c.day) << c.stored.toString().toStdString();
}
