// The main search's filter on one seeded data set, on the data file and on MariaDB: the
// companies each filter selects, and its text where the search's rules fix it.
#include "searchenv.h"

#include "search/companyfilter.h"
#include "search/modsearching.h"
#include "startup/regioninfo.h"
#include "platform/adodb/errors.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/worldnames.h"

#include <QRegularExpression>

using namespace qvtest;
using qv::FlagChoice;

namespace {

// The terms the program has without a region file.
void defaultTerms()
{
    // The path leads to no file, so the built-in terms are loaded. Tests call this before they
    // build a filter, because rows name their field by its caption and the captions come from the
    // terms.
    qv::LoadRegionInfo(nullptr, QLocale(), "/nonexistent");
}

// Runs filters on both back ends against the seeded companies. A builder gets the dialect in use,
// two user fields and the function that reads company keys for the contact and address rows; the
// filter text it returns is then used to select companies, so a test can check the result as well
// as the text.
class CompanyFilter : public SearchBackendTest {
protected:
    qv::CompanyFilterBuilder builder() const
    {
        // The flag says whether a user field is a date. "Renewal Date" is offered as "Renewal Date
        // (A Date Field)" and read from the column Renewal_Date; "Account Manager" keeps its
        // caption and is read from Account_Manager.
        return qv::CompanyFilterBuilder(qv::CurrentDialect(),
                                        {{"Renewal Date", true}, {"Account Manager", false}}, &qv::ReadKeys);
    }
    QStringList selected(const QString& filter) const
    {
        // An empty filter means that nothing was asked or the search was given up. The marker
        // keeps it apart from a filter that ran and selected no company, which gives an empty
        // list.
        return filter.isEmpty() ? QStringList{"(empty)"} : companiesWhere(filter);
    }
};

// One search and what it must give. The rows and flags go to the builder as they stand, and the
// companies are compared as a list, so their order counts too.
struct Case {
    const char* name;
    QList<qv::SearchRow> rows;
    qv::FlagChoices flags;
    QStringList companies;
    // Null leaves the text unchecked and tests the selected companies alone; an empty text, as in
    // the last case, is still compared.
    const char* text = nullptr;   // in the data file's quotes; checked where the rules fix it
};

// These captions must match the default terms, since a row finds its column through its caption.
// They must also stay above the table of cases: objects at namespace scope in one source file are
// set up from top to bottom, and the table copies them.
const QString Town = "Town/City";
const QString Dept = "Department";
const QString Ref = "Reference";
const QString Addr = "Address";
const QString Last = "Contact Last Name";
const QString First = "Contact First Name";
const QString Name = "Company/Mailing Name";
const QString FirstContacted = "First Contacted";
// A date field's caption includes the note in brackets, and the rows have to give it in full.
const QString Renewal = "Renewal Date (A Date Field)";
const QString Manager = "Account Manager";
// In the order in which the companies are listed, because the comparison is of whole lists.
const QStringList All = {"Acme Ltd", "Beta Traders", "O'Brien & Sons", "Gamma"};

// Names the one or two flag groups a case is about and leaves the others open; the order is marked
// for the next mailing, never mail, individual.
qv::FlagChoices flags(FlagChoice marked, FlagChoice never = FlagChoice::Either, FlagChoice indi = FlagChoice::Either)
{
    return {marked, never, indi};
}

// No choice in the three groups, which adds no condition to the filter.
const qv::FlagChoices Either;

// A condition as the server has it: its LIKE without the range the data file puts beside it.
QString withoutLikeRanges(QString text)
{
    // The first group is the column and must come back in the other two conditions; the second is
    // the LIKE condition. "(c >= 'AC' COLLATE QVTEXT AND c < 'AD' COLLATE QVTEXT AND c LIKE
    // 'AC%')" becomes "c LIKE 'AC%'", without the brackets. The column may hold no blank and the
    // quoted texts no apostrophe, which holds for the cases below.
    static const QRegularExpression range(
        R"(\(([^ ]+) >= '[^']*' COLLATE QVTEXT AND \1 < '[^']*' COLLATE QVTEXT AND (\1 LIKE '[^']*')\))");
    return text.replace(range, "\\2");
}

// Rows of different kinds must all hold, while two address rows are alternatives and two contact
// rows must fit the same contact. The order of rows matters for a star: before a reference row
// "*Sons" becomes '%%Sons%', after one it stays '%*Sons%' and finds nothing. Keywords count in any
// case, but a leading blank makes EMPTY plain text, except in a reference row. Contact or address
// rows that match nobody give a condition no company can meet, so the search finds none instead of
// ignoring the row.
const Case cases[] = {
    // Text rows and their keywords.
    {"TextEmpty", {{Town, "EMPTY"}}, Either, {"Gamma"}, "(Company.[Town] IS Null OR Company.[Town] = '')"},
    {"TextAnyValueInLowerCase", {{Town, "any value"}}, Either, {"Acme Ltd", "Beta Traders", "O'Brien & Sons"},
     "(Company.[Town] IS NOT NULL AND Company.[Town] <> '')"},
    {"TextNothingTyped", {{Town, ""}}, Either, {"Acme Ltd", "Beta Traders", "O'Brien & Sons"}, "Company.[Town] LIKE '%%'"},
    {"TextMixedCase", {{Town, "LEEDS"}}, Either, {"Acme Ltd", "O'Brien & Sons"}, "Company.[Town] LIKE '%LEEDS%'"},
    {"EmptyKeywordInAnyCase", {{Dept, "Empty"}}, Either, {"Acme Ltd", "Beta Traders"}},
    {"KeywordAfterABlankIsText", {{Dept, " EMPTY"}}, Either, {"Gamma"}, "Company.[Department] LIKE '% EMPTY%'"},
    {"SameFieldTwice", {{Town, "ee"}, {Town, "ds"}}, Either, {"Acme Ltd", "O'Brien & Sons"},
     "Company.[Town] LIKE '%ee%' AND Company.[Town] LIKE '%ds%'"},
    {"UserTextField", {{Manager, "sam"}}, Either, {"Acme Ltd"}, "Company.[Account_Manager] LIKE '%sam%'"},
    {"RowWithoutFieldPassedOver", {{"", "Leeds"}, {Name, "Gamma"}}, Either, {"Gamma"}},
    // References.
    {"ReferenceExact", {{Ref, "AC100"}}, Either, {"Acme Ltd"}, "Company.[Reference] = 'AC100'"},
    {"ReferenceExactIsNotAPrefix", {{Ref, "AC10"}}, Either, {}},
    // On the data file the LIKE has the range of the texts that start with "AC" beside it
    // (up to "AC" and U+FFFF); the server's LIKE stands alone.
    {"ReferenceStarAtEnd", {{Ref, "AC*"}}, Either, {"Acme Ltd", "O'Brien & Sons"},
     "(Company.[Reference] >= 'AC' COLLATE QVTEXT AND Company.[Reference] < 'AC\xEF\xBF\xBF' COLLATE QVTEXT AND Company.[Reference] LIKE 'AC%')"},
    {"ReferenceStarAtEndAnyCase", {{Ref, "ac10*"}}, Either, {"Acme Ltd", "O'Brien & Sons"}},
    {"ReferenceStarAtStartContains", {{Ref, "*C10"}}, Either, {"Acme Ltd", "O'Brien & Sons"},
     "Company.[Reference] LIKE '%C10%'"},
    {"ReferenceStarsBothEnds", {{Ref, "*00*"}}, Either, {"Acme Ltd", "Beta Traders", "Gamma"}},
    {"ReferenceStarInside", {{Ref, "A*1"}}, Either, {"O'Brien & Sons"}},
    {"ReferenceEmpty", {{Ref, " empty "}}, Either, {}, "(Company.[Reference] IS Null OR Company.[Reference] = '')"},
    {"ReferenceAnyValue", {{Ref, "ANY VALUE"}}, Either, All, "Company.[Reference] IS NOT NULL"},
    {"StarBeforeReferenceRowIsAWildcard", {{Name, "*Sons"}, {Ref, "AC*"}}, Either, {"O'Brien & Sons"},
     "Company.[Company] LIKE '%%Sons%' AND (Company.[Reference] >= 'AC' COLLATE QVTEXT AND Company.[Reference] < 'AC\xEF\xBF\xBF' COLLATE QVTEXT AND Company.[Reference] LIKE 'AC%')"},
    {"StarAfterReferenceRowStaysAStar", {{Ref, "AC*"}, {Name, "*Sons"}}, Either, {},
     "(Company.[Reference] >= 'AC' COLLATE QVTEXT AND Company.[Reference] < 'AC\xEF\xBF\xBF' COLLATE QVTEXT AND Company.[Reference] LIKE 'AC%') AND Company.[Company] LIKE '%*Sons%'"},
    // Addresses: alternatives.
    {"TwoAddressRowsAreAlternatives", {{Addr, "High"}, {Addr, "Mill"}}, Either, {"Acme Ltd", "Beta Traders", "Gamma"}},
    {"AddressEmpty", {{Addr, "EMPTY"}}, Either, {"O'Brien & Sons"}},
    {"AddressAnyValue", {{Addr, "any value"}}, Either, {"Acme Ltd", "Beta Traders", "Gamma"}},
    {"AddressMatchingNone", {{Addr, "Nowhere"}}, Either, {}, "(Company.CompanyId IS NULL)"},
    // Contacts: one company, several, none.
    {"ContactOneCompany", {{Last, "O'Brien"}}, Either, {"O'Brien & Sons"}},
    {"ContactSeveralCompanies", {{Last, "smith"}}, Either, {"Acme Ltd", "Beta Traders"}},
    {"ContactNone", {{Last, "Nobody"}}, Either, {}, "(Company.CompanyId IS NULL)"},
    {"ContactAndAddress", {{Last, "Smith"}, {Addr, "Mill"}}, Either, {"Beta Traders"}},
    {"TwoContactRowsOneContact", {{First, "Jane"}, {Last, "Smith"}}, Either, {"Acme Ltd"}},
    {"ContactRowWithoutTextAddsNothing", {{First, ""}, {Town, "York"}}, Either, {"Beta Traders"}, "Company.[Town] LIKE '%York%'"},
    {"ContactThenCompanyRow", {{Last, "Smith"}, {Town, "Leeds"}}, Either, {"Acme Ltd"}},
    // Flags.
    {"MarkedSelected", {}, flags(FlagChoice::Selected), {"Acme Ltd"}, "Company.[IncludeInNextMailing] = -1"},
    {"MarkedNotSelected", {}, flags(FlagChoice::NotSelected), {"Beta Traders", "O'Brien & Sons", "Gamma"},
     "Company.[IncludeInNextMailing] = 0"},
    {"NeverMailSelected", {}, flags(FlagChoice::Either, FlagChoice::Selected), {"Beta Traders"}, "Company.[NeverMail] = -1"},
    {"IndividualSelected", {}, flags(FlagChoice::Either, FlagChoice::Either, FlagChoice::Selected), {"O'Brien & Sons"},
     "Company.[IndiNoComp] = -1"},
    {"AllThreeGroups", {}, flags(FlagChoice::NotSelected, FlagChoice::NotSelected, FlagChoice::NotSelected), {"Gamma"},
     "Company.[IncludeInNextMailing] = 0 AND Company.[NeverMail] = 0 AND Company.[IndiNoComp] = 0"},
    {"RowThenFlag", {{Town, "Leeds"}}, flags(FlagChoice::Selected), {"Acme Ltd"},
     "Company.[Town] LIKE '%Leeds%' AND Company.[IncludeInNextMailing] = -1"},
    // Dates.
    {"DateAlone", {{FirstContacted, "2026-01-10"}}, Either, {"Acme Ltd"}, "Company.[FirstContactDate] IN ('2026-01-10', '2026-01-10 00:00:00')"},
    {"DateOnOrAfter", {{FirstContacted, ">=2026-02-01"}}, Either, {"Beta Traders", "Gamma"}},
    {"DateOnOrBeforeTakesThatDay", {{FirstContacted, "<=2026-02-15"}}, Either, {"Acme Ltd", "Beta Traders"}},
    {"DateNotEqual", {{FirstContacted, "<>2026-01-10"}}, Either, {"Beta Traders", "Gamma"}},
    {"DateAfter", {{FirstContacted, "> 2026-02-15"}}, Either, {"Gamma"}},
    {"DateBefore", {{FirstContacted, "<2026-02-15"}}, Either, {"Acme Ltd"}},
    {"DateBetweenInLowerCase", {{FirstContacted, "between 2026-01-10 and 2026-02-15"}}, Either,
     {"Acme Ltd", "Beta Traders"},
     "Company.[FirstContactDate] >= '2026-01-10' AND Company.[FirstContactDate] <= '2026-02-15 00:00:00'"},
    {"DateEmpty", {{FirstContacted, "empty"}}, Either, {"O'Brien & Sons"}, "Company.[FirstContactDate] IS NULL"},
    {"DateAnyValue", {{FirstContacted, "Any Value"}}, Either, {"Acme Ltd", "Beta Traders", "Gamma"}},
    {"LastMailed", {{"Last Mailed", "2026-03-01"}}, Either, {"Gamma"}},
    {"UserDateFieldOfTwoWords", {{Renewal, ">2026-07-01"}}, Either, {"Beta Traders"}, "Company.[Renewal_Date] > '2026-07-01 00:00:00'"},
    {"UserDateFieldOnTwoRows", {{Renewal, ">=2026-01-01"}, {Renewal, "<=2026-07-01"}}, Either, {"Acme Ltd"},
     "Company.[Renewal_Date] >= '2026-01-01' AND Company.[Renewal_Date] <= '2026-07-01 00:00:00'"},
    // Nothing asked.
    {"NothingAsked", {}, Either, {"(empty)"}, ""},
};

// Both sides of the result are checked: the companies on either back end, and the wording where a
// case gives it. The name and the filter go into the message, since the cases share one test.
TEST_P(CompanyFilter, EachCaseSelectsItsCompanies)
{
    defaultTerms();
    MsgBoxScript boxes;
    for (const Case& c : cases) {
        const QString filter = builder().ProcessFilter(c.rows, c.flags);
        EXPECT_EQ(selected(filter), c.companies) << c.name << ": " << filter.toStdString();
        if (c.text) {
            // The expected text is written for the data file, so it is first put into the quotes
            // of the dialect in use, and on the server its LIKE ranges are then taken out.
            EXPECT_EQ(filter, onServer() ? withoutLikeRanges(inDialect(c.text)) : inDialect(c.text)) << c.name;
        }
    }
    // None of these searches is an error, so no message box may have been shown, not even for
    // those that select no company.
    EXPECT_EQ(boxes.count(), 0);
}

// Stored dates compare as text, where '2026-03-01' sorts before '2026-03-01 00:00:00'. To treat
// both as one day, a search for the day asks for either form, "on or after" starts from the short
// form, and "on or before" and "after" use the long one.
TEST_P(CompanyFilter, ADayFindsItsDatesStoredAsTheDayOrAsItsMidnight)
{
    // Beta's last-mailed date as an earlier version stored it: the day at midnight.
    defaultTerms();
    // Gamma keeps the short form of the same day, so the two companies stand for the two ways of
    // storing it and must be found or left out together.
    exec("UPDATE Company SET LastMailedDate = '2026-03-01 00:00:00' WHERE CompanyId = ?", {qlonglong(id["Beta"])});
    const struct {
        const char* typed;
        QStringList companies;
    } cases[] = {
        {"2026-03-01", {"Beta Traders", "Gamma"}},
        {"<=2026-03-01", {"Beta Traders", "Gamma"}},
        {"between 2026-02-01 and 2026-03-01", {"Beta Traders", "Gamma"}},
        {">=2026-03-01", {"Beta Traders", "Gamma"}},
        {">2026-03-01", {}},
        {"<2026-03-01", {}},
        {"<>2026-03-01", {}},
    };
    MsgBoxScript boxes;
    // For example, ">2026-03-01" compares with the midnight form and leaves out both companies.
    // Acme and O'Brien turn up in none of the seven searches, not even under "<>": with no date
    // stored, a comparison is not true in SQL.
    for (const auto& c : cases) {
        const QString filter = builder().ProcessFilter({{"Last Mailed", c.typed}}, Either);
        EXPECT_EQ(selected(filter), c.companies) << c.typed << ": " << filter.toStdString();
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(CompanyFilter, TheFieldListsOfferTheTermsThenTheUserFields)
{
    defaultTerms();
    const QStringList captions = builder().FieldCaptions();
    // 26 built-in captions and the two user fields. The size is asserted first because the lines
    // below read by position, and the user fields are expected from position 26 on.
    ASSERT_EQ(captions.size(), 28);
    EXPECT_EQ(captions.mid(0, 4),
              QStringList({"Contact Title", "Contact First Name", "Contact Last Name", "Contact Job Title"}));
    EXPECT_EQ(captions[8], "Contact E Mail");
    EXPECT_EQ(captions[10], "Company/Mailing Name");
    EXPECT_EQ(captions.mid(26), QStringList({"Renewal Date (A Date Field)", "Account Manager"}));
    // The way back from caption to column: the note about the date is dropped and blanks become
    // underscores. A caption without either comes back unchanged.
    EXPECT_EQ(qv::CompanyFilterBuilder::DeduceFieldName("Renewal Date (A Date Field)"), "Renewal_Date");
    EXPECT_EQ(qv::CompanyFilterBuilder::DeduceFieldName("Town"), "Town");
}

// Quotes, comment signs and semicolons must be matched as characters. The two LIKE wildcards keep
// their meaning: "%" in the town finds the three companies that have a town, and Gamma, which has
// none, is left out.
TEST_P(CompanyFilter, HostileTextNeverChangesTheStatement)
{
    defaultTerms();
    const struct {
        const char* name;
        QString caption;
        QString typed;
        QStringList companies;
    } cases[] = {
        {"Apostrophe", Name, "O'Brien", {"O'Brien & Sons"}},
        {"OrTrue", Name, "' OR '1'='1", {}},
        {"OrTrueInReference", Ref, "x' OR 'a'='a", {}},
        {"OrTrueInContact", Last, "' OR 1=1 --", {}},
        {"OrTrueInAddress", Addr, "' OR ''='", {}},
        {"PercentIsAWildcard", Town, "%", {"Acme Ltd", "Beta Traders", "O'Brien & Sons"}},
        {"UnderscoreIsAWildcard", "Website", "_", {"Acme Ltd", "Beta Traders", "O'Brien & Sons"}},
        {"Backslashes", "Website", "\\docs\\", {"O'Brien & Sons"}},
        {"SemicolonAndComment", Name, "x'; DELETE FROM Company; --", {}},
    };
    MsgBoxScript boxes;
    for (const auto& c : cases) {
        const QString filter = builder().ProcessFilter({{c.caption, c.typed}}, Either);
        EXPECT_EQ(selected(filter), c.companies) << c.name << ": " << filter.toStdString();
    }
    // Odd text is an ordinary search and not an error, so finding nothing brings up no box here.
    EXPECT_EQ(boxes.count(), 0);
    // The row with the DELETE was searched for like the others, and the four companies are still
    // stored.
    EXPECT_EQ(count("SELECT * FROM Company"), 4);
}

TEST_P(CompanyFilter, TextRowsFindNamesWhateverTheirCaseOrAccents)
{
    defaultTerms();
    // Numbers the added companies W1, W2 and so on, so that their references are distinct and
    // cannot answer the Thai reference searches below.
    int ref = 0;
    for (const WorldName& n : worldNames()) {
        const long company = addCompany(n.company, QString("W%1").arg(++ref), {{"Town", n.town}, {"Department", n.department}});
        addContact(company, n.firstName, n.lastName, true);
    }
    // A Thai prevowel files after the consonant that follows it: "เ*" finds "เก" all the same.
    addCompany(QString::fromUtf8("เกษมการค้า"), QString::fromUtf8("เก-7"), {{"Town", QString::fromUtf8("เชียงใหม่")}});
    // Pairs such as "århus" and "ÅRHUS" must find the same company on both back ends, so letters
    // outside ASCII have to be compared without regard to case too. "ÅNGSTRÖM" finds two
    // companies, since a name row matches anywhere in the name.
    const struct {
        QString caption;
        QString typed;
        QStringList companies;
    } cases[] = {
        {Ref, QString::fromUtf8("เ*"), {QString::fromUtf8("เกษมการค้า")}},
        {Ref, QString::fromUtf8("เก*"), {QString::fromUtf8("เกษมการค้า")}},
        {Town, QString::fromUtf8("เชียง"), {QString::fromUtf8("เกษมการค้า")}},
        {Town, "BESANÇON", {"L'Œuvre Française SARL"}},
        {Town, "besançon", {"L'Œuvre Française SARL"}},
        {Town, "århus", {"Café Ångström & Søn's Ltd"}},
        {Town, "ÅRHUS", {"Café Ångström & Søn's Ltd"}},
        {Town, "łódź", {"Łódź Branch"}},
        {Name, "ÅNGSTRÖM", {"Ångström Instruments AB", "Café Ångström & Søn's Ltd"}},
        {Name, "& søn's", {"Café Ångström & Søn's Ltd"}},
        {Dept, "GESCHÄFTS", {"Jürgen Weiß"}},
        {Last, "súilleabháin", {"Mr Pádraig Ó Súilleabháin"}},
        {First, "HÉLÈNE", {"L'Œuvre Française SARL"}},
    };
    for (const auto& c : cases) {
        const QString filter = builder().ProcessFilter({{c.caption, c.typed}}, Either);
        QStringList found = selected(filter);
        // Both lists are sorted, because these cases are about which companies are found and not
        // about their order.
        found.sort();
        QStringList expected = c.companies;
        expected.sort();
        EXPECT_EQ(found, expected) << c.typed.toStdString() << ": " << filter.toStdString();
    }
}

TEST_P(CompanyFilter, AnUnreadableDateStopsTheSearchWithItsBox)
{
    defaultTerms();
    // Nothing typed is an error for a date, though a text row accepts it. The others are a word,
    // text with SQL in it, a BETWEEN without its second date, a blank before the operator and a
    // day that does not exist. A blank after the operator is allowed, as the DateAfter case shows.
    for (const char* typed : {"", "soon", "' OR 1=1 --", "BETWEEN 2026-01-01", " >=2026-01-01", "2026-02-30"}) {
        // A new script for each text, so the count of one box below belongs to that text alone.
        MsgBoxScript boxes;
        // The town row is valid by itself, yet the filter comes back empty. A filter on Leeds
        // alone would list companies as if the date had been met.
        EXPECT_EQ(builder().ProcessFilter({{Town, "Leeds"}, {FirstContacted, typed}}, Either), "") << typed;
        ASSERT_EQ(boxes.count(), 1) << typed;
        EXPECT_EQ(boxes.last().title, "ProcessFilter");
        EXPECT_TRUE(boxes.last().prompt.contains("Syntax error in date in query expression")) << typed;
    }
}

// Contact rows are looked up by a query of their own while the filter is being built. If it fails,
// the filter must come back empty, since going on without the contact would select too many
// companies.
TEST_P(CompanyFilter, AFailedContactQueryGivesUpTheWholeSearch)
{
    defaultTerms();
    // A failure of the search's own gets its number and words under the procedure's name; a
    // busy data file the one box every window gives it.
    const struct {
        vb::VbError raised;
        const char* title;
        const char* prompt;   // the start of the box's text
    } cases[] = {
        {vb::VbError(5, "Invalid procedure call or argument"), "SearchContacts", "5 Invalid procedure call or argument"},
        {adodb::makeError(adodb::ErrorKind::Locked), "Data File Busy", "The data file is busy"},
    };
    for (const auto& c : cases) {
        // The key reader is passed in, so a failure can be raised without harming the database.
        // The lambda states its return type because it only throws: it would otherwise be taken to
        // return nothing and would not fit the reader's type.
        const qv::CompanyFilterBuilder failing(qv::CurrentDialect(), {},
                                               [&](const QString&, const QString&) -> QList<qlonglong> { throw c.raised; });
        MsgBoxScript boxes;
        // The town row and the flag could still make a filter after the contact query has failed;
        // the empty result shows that they are dropped with it.
        EXPECT_EQ(failing.ProcessFilter({{Last, "Smith"}, {Town, "Leeds"}}, flags(FlagChoice::Selected)), "");
        // One box for the whole search: the caller gets an empty filter, and the failure is not
        // reported again further up.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, c.title);
        // Only the start is compared, so the rest of the wording of the busy box may change
        // without breaking this test.
        EXPECT_TRUE(boxes.last().prompt.startsWith(c.prompt)) << boxes.last().prompt.toStdString();
    }
}

// Runs the tests of this suite once on the data file and once on the server; the dialect and the
// expected quotes follow the back end of the run.
INSTANTIATE_TEST_SUITE_P(Backends, CompanyFilter, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
