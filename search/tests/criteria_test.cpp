// The criterion language of the date and amount boxes, and the key condition.
#include "search/modsearching.h"

#include "platform/adodb/errors.h"
#include "platform/vberror.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The two dialects differ here in identifier quotes, [CallDate] against `CallDate`, and in how an
// amount is written.
const adodb::Dialect File = adodb::Dialect::forBackend(adodb::Backend::File);
const adodb::Dialect MySql = adodb::Dialect::forBackend(adodb::Backend::MySql);

// Sets the process-wide default locale that typed dates are read by. The destructor goes back to
// the system locale, not to the one in force before, so these scopes must not be nested.
struct LocaleScope {
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(QLocale::system()); }
};

// Runs one typed criterion through SetSearchDate, which adds its condition to the text passed in
// by reference. With an empty `sofar` the condition stands alone; otherwise it follows " AND ".
QString date(const QString& criterion, const QString& sofar = {}, const adodb::Dialect& d = File)
{
    QString sql = sofar;
    qv::SetSearchDate(criterion, "CallDate", sql, d);
    return sql;
}

// The amount counterpart of date(): the same joining rule, on the SaleAmount column.
QString number(const QString& criterion, const QString& sofar = {}, const adodb::Dialect& d = File)
{
    QString sql = sofar;
    qv::SetSearchNumber(criterion, "SaleAmount", sql, d);
    return sql;
}

// A day may be stored as '2026-05-01' or with ' 00:00:00' after it, and as text the short form
// sorts before the long one. So >= and < take the short form, <= and > the long one, and equality
// lists both. A call stored at 09:00 on 1 May is therefore found by ">01/05/2026" but not by
// "=01/05/2026".
TEST(Criteria, DatesFollowTheRulesInTheirOrder)
{
    LocaleScope uk("en_GB");
    const struct {
        const char* typed;
        const char* sql;
    } cases[] = {
        {"=01/05/2026", "[CallDate] IN ('2026-05-01', '2026-05-01 00:00:00')"},
        {"= 01/05/2026", "[CallDate] IN ('2026-05-01', '2026-05-01 00:00:00')"},
        {"01/05/2026", "[CallDate] IN ('2026-05-01', '2026-05-01 00:00:00')"},
        {"<>01/05/2026", "[CallDate] NOT IN ('2026-05-01', '2026-05-01 00:00:00')"},
        {">=01/05/2026", "[CallDate] >= '2026-05-01'"},
        {"<=01/05/2026", "[CallDate] <= '2026-05-01 00:00:00'"},
        {">01/05/2026", "[CallDate] > '2026-05-01 00:00:00'"},
        {"<2026-05-01", "[CallDate] < '2026-05-01'"},
        {"empty", "[CallDate] IS NULL"},
        {"Empty and more", "[CallDate] IS NULL"},
        {"any value", "[CallDate] IS NOT NULL"},
        {"between 01/05/2026 and 31/05/2026", "[CallDate] >= '2026-05-01' AND [CallDate] <= '2026-05-31 00:00:00'"},
        {"BETWEEN 01/05/2026 AND 31/05/2026", "[CallDate] >= '2026-05-01' AND [CallDate] <= '2026-05-31 00:00:00'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date(c.typed), c.sql) << c.typed;
    // The keyword is accepted in capitals too, and the condition is joined to a statement that
    // already has its WHERE.
    EXPECT_EQ(date("EMPTY", "SELECT DISTINCT CompanyId FROM Calls WHERE x"),
              "SELECT DISTINCT CompanyId FROM Calls WHERE x AND [CallDate] IS NULL");
    EXPECT_EQ(date("=01/05/2026", {}, MySql), "`CallDate` IN ('2026-05-01', '2026-05-01 00:00:00')");
    // A time typed is compared as it stands.
    EXPECT_EQ(date("<=2026-05-01 14:30"), "[CallDate] <= '2026-05-01 14:30:00'");
}

// The slashed text is the same in both blocks; the default locale alone decides whether 03/04 is 3
// April or 4 March.
TEST(Criteria, DatesAreReadInTheUsersOrderOfDayAndMonth)
{
    {
        LocaleScope uk("en_GB");
        EXPECT_EQ(date("03/04/2026"), "[CallDate] IN ('2026-04-03', '2026-04-03 00:00:00')");
    }
    {
        LocaleScope us("en_US");
        EXPECT_EQ(date("03/04/2026"), "[CallDate] IN ('2026-03-04', '2026-03-04 00:00:00')");
    }
}

TEST(Criteria, ATextThatIsNoDateIsRefusedNotWrittenIntoTheStatement)
{
    LocaleScope uk("en_GB");
    // Among these are a blank before the operator, a range without its second half, a day that its
    // month does not have, and a valid date with more text behind it.
    for (const char* typed : {"=", "tomorrow", " >=01/05/2026", "BETWEEN 01/05/2026", "31/02/2026",
                              "01/05/2026' OR '1'='1", "between 01/05/2026 and soon"}) {
        try {
            date(typed);
            ADD_FAILURE() << typed << " was accepted";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(e.description().contains("Syntax error in date in query expression")) << typed;
        }
    }
    // A range whose " AND " leaves no room for a lower bound.
    try {
        // The blank that ends BETWEEN is also the one that begins " AND ", so the lower bound
        // would have a negative length. That raises error 5, an invalid procedure call, and not
        // the date error above.
        date("BETWEEN AND 01/05/2026");
        ADD_FAILURE();
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

// The data file holds money as whole ten-thousandths, so 12.5 is written as 125000, while MySQL
// gets the decimal as typed.
TEST(Criteria, AmountsArePlainDecimalsWrittenAsTheBackEndStoresMoney)
{
    EXPECT_EQ(number("=100"), "[SaleAmount] = 1000000");
    EXPECT_EQ(number("> 12.5"), "[SaleAmount] > 125000");
    EXPECT_EQ(number("BETWEEN 100 AND 250"), "[SaleAmount] >= 1000000 AND [SaleAmount] <= 2500000");
    EXPECT_EQ(number("BETWEEN 100 AND 250", {}, MySql), "`SaleAmount` >= 100 AND `SaleAmount` <= 250");
    EXPECT_EQ(number("<>-3", "W", MySql), "W AND `SaleAmount` <> -3");
    EXPECT_EQ(number("empty"), "[SaleAmount] IS NULL");
    // Commas are refused both as thousands separator and as decimal sign, so "12,50" can't be
    // taken for 1250. An empty text is a type mismatch as well, not a missing condition.
    for (const char* typed : {"1,000", "1 OR 1=1", "12,50", "abc", "", " =5", "BETWEEN 1"}) {
        try {
            number(typed);
            ADD_FAILURE() << typed << " was accepted";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 13) << typed;
            EXPECT_EQ(e.description(), "Type mismatch");
        }
    }
}

// Keys are written in the order given and repeats are kept, which does no harm inside IN.
// CompanyKeyCondition writes a single key with "=" and turns an empty list into an empty text,
// because "IN ()" is not valid SQL.
TEST(Criteria, FoundKeysBecomeOneConditionOnTheCompanyKey)
{
    EXPECT_EQ(qv::PrepareCompanySQLString({12, 40}), "Company.CompanyId IN (12, 40)");
    EXPECT_EQ(qv::PrepareCompanySQLString({3, 3, 8}), "Company.CompanyId IN (3, 3, 8)");
    EXPECT_EQ(qv::CompanyKeyCondition({7}), "Company.CompanyId = 7");
    EXPECT_EQ(qv::CompanyKeyCondition({}), "");
}

} // namespace
