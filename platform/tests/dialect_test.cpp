/*
 * Checks the SQL text that Dialect builds for the File, MySql and SqlServer back ends. Each test
 * gets its Dialect from forBackend and compares the returned strings exactly, so no database is
 * opened and no state passes between tests. The expected strings pin down where the back ends
 * differ: identifier quotes, the N prefix, NUL characters, LIKE patterns and date forms.
 */
#include "platform/dialect.h"

#include <gtest/gtest.h>

using adodb::Backend;
using adodb::Dialect;

TEST(Dialect, ValuesPerBackEnd)
{
    struct Case { Backend b; const char* open; const char* close; bool server; };
    const Case cases[] = {
        {Backend::File, "[", "]", false},
        {Backend::MySql, "`", "`", true},
        {Backend::SqlServer, "[", "]", true},
    };
    for (const auto& c : cases) {
        const Dialect d = Dialect::forBackend(c.b);
        EXPECT_EQ(d.quoteOpen, c.open);
        EXPECT_EQ(d.quoteClose, c.close);
        EXPECT_EQ(d.isServer(), c.server);
        // Expected alike for all three back ends, so these stay out of the table.
        EXPECT_EQ(d.sqlDelim, "'");
        EXPECT_EQ(d.sqlDateFormat, "yyyy-mm-dd");
        EXPECT_EQ(d.sqlTrue, "-1");
    }
}

TEST(Dialect, QuotingKeepsTextInsideTheLiteral)
{
    const Dialect file = Dialect::forBackend(Backend::File);
    EXPECT_EQ(file.quote("O'Brien's"), "'O''Brien''s'");
    EXPECT_EQ(file.quote("a\\'; DROP TABLE Company; --"), "'a\\''; DROP TABLE Company; --'");
    EXPECT_EQ(file.quoteIdent("Sales Region"), "[Sales Region]");
    // A closing bracket in the name makes File switch to backticks and double the one inside;
    // SqlServer keeps its brackets and doubles the ].
    EXPECT_EQ(file.quoteIdent("Sales Region]x`y"), "`Sales Region]x``y`");
    EXPECT_EQ(Dialect::forBackend(Backend::SqlServer).quoteIdent("Sales Region]x"), "[Sales Region]]x]");
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b'");
    // The text is split at the NUL and joined again by concatenation, in parentheses so that it
    // stays one operand.
    EXPECT_EQ(file.quote(nul), "('a' || char(0) || 'b''')");
    EXPECT_EQ(Dialect::forBackend(Backend::SqlServer).quote(nul), "(N'a' + NCHAR(0) + N'b''')");
    EXPECT_EQ(Dialect::forBackend(Backend::MySql).quote(nul), "'" + QString(nul).replace("'", "''") + "'");
    EXPECT_EQ(Dialect::forBackend(Backend::MySql).quoteIdent("a`b"), "`a``b`");
    EXPECT_EQ(file.dateLiteral(QDate(2024, 2, 29)), "'2024-02-29'");
    EXPECT_EQ(file.dateTimeLiteral(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))), "'2024-02-29 13:05:09'");
}

TEST(Dialect, LikePatternsKeepTheirWildcardsAndTakeBackslashesLiterally)
{
    EXPECT_EQ(Dialect::forBackend(Backend::File).likeLiteral("%c:\\docs%"), "'%c:\\docs%'");
    // One backslash goes in and two come out, while % and _ pass through as wildcards.
    EXPECT_EQ(Dialect::forBackend(Backend::MySql).likeLiteral("%O'c:\\docs_%"), "'%O''c:\\\\docs_%'");
    EXPECT_EQ(Dialect::forBackend(Backend::SqlServer).likeLiteral("%a%"), "N'%a%'");
    // A bracket opens a set of characters in SQL Server's LIKE, and nowhere else.
    EXPECT_EQ(Dialect::forBackend(Backend::SqlServer).likeLiteral("%[draft]%"), "N'%[[]draft]%'");
    EXPECT_EQ(Dialect::forBackend(Backend::File).likeLiteral("%[draft]%"), "'%[draft]%'");
}

// SQL Server reads "2024-02-03" into a datetime as the 2nd of March under a day-month date
// order; the forms it documents as read alike under every order are used.
TEST(Dialect, SqlServerDatesDoNotDependOnTheServersDateOrder)
{
    const Dialect d = Dialect::forBackend(Backend::SqlServer);
    EXPECT_EQ(d.dateLiteral(QDate(2024, 2, 3)), "'20240203'");
    // With a time the hyphens stay, and a T replaces File's space.
    EXPECT_EQ(d.dateTimeLiteral(QDateTime(QDate(2024, 2, 3), QTime(13, 5, 9))), "'2024-02-03T13:05:09'");
}
