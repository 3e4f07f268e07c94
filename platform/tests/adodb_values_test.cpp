/*
 * Checks how single values are converted on their way between the program, the database layer and
 * the back ends. On assignment coerce fits a value to its column or refuses it; toStorage and
 * bindParameter then give it the form a back end takes, and fromStorage turns what was stored back
 * into the program's type. Currency carries money through all of these as an exact count of
 * ten-thousandths. Yes/no values use -1 for true throughout. Texts with a local date or number
 * format depend on Qt's default locale, which is shared by the whole process, so the tests that
 * need one fix it first.
 */
#include "platform/adodb/currency.h"
#include "platform/adodb/values.h"
#include "platform/vberror.h"
#include "testsupport/qtprint.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using adodb::ColumnInfo;
using adodb::Currency;
using adodb::FieldKind;

namespace {

// Runs a test under a fixed locale and puts the default back after it.
class UkLocale {
public:
    // The default locale applies to the whole process, so an object of this class must live as
    // long as the conversions that rely on it.
    UkLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // This sets the system's locale and not one remembered by the constructor. Code that had
    // chosen another default has to set it again afterwards.
    ~UkLocale() { QLocale::setDefault(QLocale::system()); }
};

// Builds the least a conversion needs to know about a column. A width matters for Text; other
// kinds leave it at 0. The dateOnly flag keeps its default, and tests that need it set it on the
// returned copy.
ColumnInfo column(FieldKind kind, int width = 0)
{
    ColumnInfo c;
    c.name = QStringLiteral("F");
    c.kind = kind;
    c.width = width;
    return c;
}

} // namespace

TEST(Currency, TextIsExactAndRoundsHalfToEven)
{
    // The raw value is the amount times 10000, so 7.25 is 72500. An empty optional marks text that
    // must be refused.
    struct Case { const char* text; std::optional<qint64> raw; };
    // A fifth decimal that is exactly half goes to the even neighbour: 1.00005 is 10000.5 and
    // gives 10000, while 1.00015 is 10001.5 and gives 10002. Anything beyond the half rounds up,
    // so 1.000051 gives 10001. The negative limit reaches one step further than the positive one,
    // so the digits ending in 5808 are valid only with a minus sign. Exponents are refused even
    // though they are valid for a double.
    const Case cases[] = {
        {"0.1", 1000}, {"-12.5", -125000}, {"3", 30000}, {" 7.25 ", 72500}, {"+.5", 5000},
        {"922337203685477.5807", std::numeric_limits<qint64>::max()},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min()},
        {"922337203685477.5808", std::nullopt}, {"1.00005", 10000}, {"1.00015", 10002},
        {"1.000051", 10001}, {"abc", std::nullopt}, {"", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e3", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = Currency::fromText(QString::fromLatin1(c.text));
        // Both optionals must agree before either is read below.
        ASSERT_EQ(v.has_value(), c.raw.has_value()) << c.text;
        if (v) {
            EXPECT_EQ(v->raw(), *c.raw) << c.text;
        }
    }
}

TEST(Currency, SumsStayExactAndOverflowRaises)
{
    // The sum starts at zero and adds 1000 ten times, which gives exactly 10000, the raw value of
    // 1. Adding 0.1 ten times as a double falls just short of 1.
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += *Currency::fromText(u"0.1");
    EXPECT_EQ(sum, *Currency::fromText(u"1"));
    EXPECT_EQ(*Currency::fromText(u"0.1") + *Currency::fromText(u"0.2"), *Currency::fromText(u"0.3"));
    EXPECT_EQ(Currency::max().toString(), "922337203685477.5807");
    EXPECT_EQ(Currency::min().toString(), "-922337203685477.5808");
    // The whole part is 0 and has no sign of its own, so the minus has to be written separately.
    EXPECT_EQ(Currency::fromRaw(-1).toString(), "-0.0001");
    EXPECT_EQ(Currency::fromRaw(125000).toFixedString(), "12.5000");
    EXPECT_EQ(Currency::fromDouble(0.1)->raw(), 1000);
    // A double out of range gives an empty result, whereas the addition below throws. Callers have
    // to handle the two in different ways.
    EXPECT_FALSE(Currency::fromDouble(1e300).has_value());
    // One step above the maximum must raise Visual Basic's overflow error, number 6, and not wrap
    // round to a negative amount.
    try {
        (void)(Currency::max() + Currency::fromRaw(1));
        ADD_FAILURE() << "no overflow";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // A QVariant holding money converts like a number.
    EXPECT_EQ(QVariant::fromValue(*Currency::fromText(u"2.5")).toString(), "2.5");
    // QVariant can do this for a type of the program's own only through a converter registered
    // with Qt; without one it would give 0.
    EXPECT_DOUBLE_EQ(QVariant::fromValue(*Currency::fromText(u"2.5")).toDouble(), 2.5);
}

TEST(Values, DeclaredTypesGiveKinds)
{
    struct Case { const char* type; FieldKind kind; int width; };
    // Both SQLite and MySQL spellings occur, in either case. The number in brackets is a width
    // only for text: int(11) and smallint(6) report 0. It can still decide the kind, since
    // tinyint(1) is a yes/no and decimal(19,4) is money, whose largest amount has 15 digits before
    // the point and 4 after it.
    const Case cases[] = {
        {"VARCHAR(100)", FieldKind::Text, 100}, {"varchar(255)", FieldKind::Text, 255},
        {"LONGTEXT", FieldKind::Memo, 0}, {"TEXT", FieldKind::Memo, 0}, {"NVARCHAR(MAX)", FieldKind::Memo, 0},
        {"BOOLINT", FieldKind::YesNo, 0}, {"tinyint(1)", FieldKind::YesNo, 0},
        {"DATETIME", FieldKind::Date, 0}, {"date", FieldKind::Date, 0},
        {"INTEGER", FieldKind::Int32, 0}, {"int(11)", FieldKind::Int32, 0},
        {"SMALLINT", FieldKind::Int16, 0}, {"smallint(6)", FieldKind::Int16, 0},
        {"CURRENCY", FieldKind::Money, 0}, {"decimal(19,4)", FieldKind::Money, 0},
        {"DOUBLE", FieldKind::Double, 0}, {"REAL", FieldKind::Double, 0}, {"", FieldKind::Unknown, 0},
    };
    for (const auto& c : cases) {
        const auto [kind, width] = adodb::kindFromDeclaredType(QString::fromLatin1(c.type));
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ(width, c.width) << c.type;
    }
}

TEST(Values, AssignmentConvertsOrRefuses)
{
    // The texts 29/02/2024 and 1,234.5 are read by the default locale, so it has to be set before
    // the loop calls coerce.
    UkLocale uk;
    const QVariant refused;   // marks a refusal in the table below
    // The flag is needed beside the expected value because Null is also a valid result: the last
    // row assigns Null and gets Null back.
    struct Case { ColumnInfo col; QVariant in; QVariant out; bool ok; };
    // Text that is too long is refused and not cut. True becomes -1, even as text, and any other
    // nonzero number in a yes/no column does too. Halves go to the even whole number, so 2.5 gives
    // 2 and 3.5 gives 4. Numbers outside the column's range are refused, such as 40000 for 16
    // bits. A date at midnight becomes a plain day, and a time alone is placed on 30 December
    // 1899, the zero day of Visual Basic dates. A plain number is not accepted as a date.
    const Case cases[] = {
        {column(FieldKind::Text, 5), QStringLiteral("abcde"), QStringLiteral("abcde"), true},
        {column(FieldKind::Text, 5), QStringLiteral("abcdef"), refused, false},
        {column(FieldKind::Text, 5), 42, QStringLiteral("42"), true},
        {column(FieldKind::Text, 5), true, QStringLiteral("-1"), true},
        {column(FieldKind::Memo), QString(10000, u'x'), QString(10000, u'x'), true},
        {column(FieldKind::YesNo), true, -1, true},
        {column(FieldKind::YesNo), false, 0, true},
        {column(FieldKind::YesNo), 1, -1, true},
        {column(FieldKind::YesNo), QStringLiteral("True"), -1, true},
        {column(FieldKind::YesNo), QStringLiteral("maybe"), refused, false},
        {column(FieldKind::Int32), QStringLiteral("12"), 12, true},
        {column(FieldKind::Int32), 2.5, 2, true},
        {column(FieldKind::Int32), 3.5, 4, true},
        {column(FieldKind::Int32), true, -1, true},
        {column(FieldKind::Int32), QStringLiteral("abc"), refused, false},
        {column(FieldKind::Int32), QStringLiteral(""), refused, false},
        {column(FieldKind::Int32), 3000000000LL, refused, false},
        {column(FieldKind::Int16), 40000, refused, false},
        {column(FieldKind::Int16), QStringLiteral("-32768"), -32768, true},
        {column(FieldKind::Double), QStringLiteral("1,234.5"), 1234.5, true},
        {column(FieldKind::Money), QStringLiteral("0.1"), QVariant::fromValue(*Currency::fromText(u"0.1")), true},
        {column(FieldKind::Money), 7, QVariant::fromValue(*Currency::fromText(u"7")), true},
        {column(FieldKind::Money), QStringLiteral("1,000.25"), QVariant::fromValue(*Currency::fromText(u"1000.25")), true},
        {column(FieldKind::Money), QStringLiteral("abc"), refused, false},
        {column(FieldKind::Money), QStringLiteral("922337203685478"), refused, false},
        {column(FieldKind::Date), QDate(2024, 2, 29), QDate(2024, 2, 29), true},
        {column(FieldKind::Date), QStringLiteral("2024-02-29"), QDate(2024, 2, 29), true},
        {column(FieldKind::Date), QStringLiteral("2024-02-29 13:45:10"), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)), true},
        {column(FieldKind::Date), QStringLiteral("29/02/2024"), QDate(2024, 2, 29), true},
        {column(FieldKind::Date), QStringLiteral("29/02/2024 08:30"), QDateTime(QDate(2024, 2, 29), QTime(8, 30)), true},
        {column(FieldKind::Date), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDate(2024, 3, 1), true},
        {column(FieldKind::Date), QTime(9, 15), QDateTime(QDate(1899, 12, 30), QTime(9, 15)), true},
        {column(FieldKind::Date), QStringLiteral("abc"), refused, false},
        {column(FieldKind::Date), QStringLiteral("2024-02-30"), refused, false},
        {column(FieldKind::Date), 45000, refused, false},
        {column(FieldKind::Int32), QVariant(), QVariant(), true},
    };
    for (const auto& c : cases) {
        const auto r = adodb::coerce(c.in, c.col);
        // The printed value is cut to 30 characters because one row holds 10000 of them.
        ASSERT_EQ(r.has_value(), c.ok) << c.in.toString().left(30).toStdString() << " -> kind " << int(c.col.kind);
        if (r) {
            // QVariant compares numbers by value whatever their integer type, but a QDate never
            // equals a QDateTime. The date rows therefore also check which of the two comes back.
            EXPECT_EQ(*r, c.out) << c.in.toString().left(30).toStdString();
        }
    }
}

// What reaches each back end, and what comes back from what it stored.
TEST(Values, StorageFormsPerBackEnd)
{
    using adodb::Backend;
    // The half second is there to show that both back ends are given whole seconds.
    const QDateTime dt(QDate(2024, 5, 6), QTime(7, 8, 9, 500));
    const Currency money = *Currency::fromText(u"-12.3456");
    ColumnInfo date = column(FieldKind::Date);
    EXPECT_EQ(adodb::toStorage(dt, date, Backend::File), "2024-05-06 07:08:09");
    EXPECT_EQ(adodb::toStorage(QDate(2024, 5, 6), date, Backend::File), "2024-05-06");
    // MySQL is handed a date and time object, where the file gets text.
    EXPECT_EQ(adodb::toStorage(dt, date, Backend::MySql), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // From here on the column holds days only, so the time of the same value must be dropped.
    date.dateOnly = true;
    EXPECT_EQ(adodb::toStorage(dt, date, Backend::MySql), QDate(2024, 5, 6));
    // The file stores money as the raw integer, -12.3456 as -123456, while MySQL gets decimal
    // text. Either way no double is involved that could change the last digit.
    EXPECT_EQ(adodb::toStorage(QVariant::fromValue(money), column(FieldKind::Money), Backend::File), qlonglong(-123456));
    EXPECT_EQ(adodb::toStorage(QVariant::fromValue(money), column(FieldKind::Money), Backend::MySql), "-12.3456");
    // A parameter comes without a column, so its form has to follow from the type of the value
    // alone.
    EXPECT_EQ(adodb::bindParameter(true, Backend::File), -1);
    EXPECT_EQ(adodb::bindParameter(false, Backend::MySql), 0);
    EXPECT_EQ(adodb::bindParameter(QDate(2024, 1, 2), Backend::File), "2024-01-02");
    EXPECT_TRUE(adodb::toStorage(QVariant(), column(FieldKind::Int32), Backend::File).isNull());

    // Rows that bind a day and a stamp in turn, as a series' rows do: each value its own text.
    const QDateTime stamp(QDate(2026, 3, 2), QTime(10, 11, 12));
    ColumnInfo day = column(FieldKind::Date);
    day.dateOnly = true;
    // Days and stamps of the same date alternate, so a text kept from an earlier value would show
    // up as a wrong one. The last row has a time of midnight and still keeps 00:00:00, because its
    // type is a date with time and not a day.
    const struct {
        QVariant value;
        bool dateOnly;
        const char* text;
    } turns[] = {{QDate(2026, 3, 2), false, "2026-03-02"},  {stamp, false, "2026-03-02 10:11:12"},
                 {QDate(2026, 3, 2), false, "2026-03-02"},  {stamp, false, "2026-03-02 10:11:12"},
                 {QDate(2026, 3, 3), false, "2026-03-03"},  {stamp, true, "2026-03-02"},
                 {stamp.addSecs(1), false, "2026-03-02 10:11:13"}, {QDate(2026, 3, 3), false, "2026-03-03"},
                 {QDateTime(QDate(2026, 3, 3), QTime(0, 0)), false, "2026-03-03 00:00:00"}};
    // The flag chooses the path: a set one goes through toStorage with the day column, the others
    // through bindParameter.
    for (const auto& t : turns)
        EXPECT_EQ(t.dateOnly ? adodb::toStorage(t.value, day, Backend::File) : adodb::bindParameter(t.value, Backend::File),
                  t.text)
            << t.text;

    // Reading must undo the forms written above, so the integer and the decimal text both lead
    // back to the same amount.
    EXPECT_EQ(adodb::fromStorage(qlonglong(-123456), FieldKind::Money, Backend::File), QVariant::fromValue(money));
    EXPECT_EQ(adodb::fromStorage(QStringLiteral("-12.3456"), FieldKind::Money, Backend::MySql), QVariant::fromValue(money));
    EXPECT_EQ(adodb::fromStorage(QStringLiteral("2024-05-06"), FieldKind::Date, Backend::File), QDate(2024, 5, 6));
    EXPECT_EQ(adodb::fromStorage(QStringLiteral("2024-05-06 07:08:09"), FieldKind::Date, Backend::File),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Any nonzero value that was stored reads as -1, the form the program compares with.
    EXPECT_EQ(adodb::fromStorage(qlonglong(1), FieldKind::YesNo, Backend::File), -1);
    EXPECT_TRUE(adodb::fromStorage(QVariant(QMetaType::fromType<int>()), FieldKind::Int32, Backend::File).isNull());
}

// Values as the back ends hand them over, read as the program sees them: type and value.
TEST(Values, StoredValuesReadWithTheirTypes)
{
    using adodb::Backend;
    const QVariant none;
    // The file delivers its integers as 64 bits, and they must come back as plain int. A stored
    // time of midnight is dropped and leaves a QDate. Text that is no valid date, such as
    // 2024-02-30, is handed over unchanged, so a bad entry can still be seen instead of turning
    // into Null. A column of unknown kind passes its value through with its type.
    struct Case {
        QVariant raw;
        FieldKind kind;
        Backend backend;
        QVariant expected;   // invalid: Null
    } cases[] = {
        {QStringLiteral("Leeds"), FieldKind::Text, Backend::File, QStringLiteral("Leeds")},
        {QString(""), FieldKind::Memo, Backend::File, QString("")},
        {QByteArray("Caf\xc3\xa9"), FieldKind::Text, Backend::MySql, QStringLiteral("Caf\u00e9")},
        {QVariant(QMetaType::fromType<QString>()), FieldKind::Text, Backend::File, none},
        {qlonglong(42), FieldKind::Int32, Backend::File, 42},
        {qlonglong(-7), FieldKind::Int16, Backend::File, -7},
        {QStringLiteral("12"), FieldKind::Int32, Backend::MySql, 12},
        {qlonglong(5), FieldKind::YesNo, Backend::File, -1},
        {qlonglong(0), FieldKind::YesNo, Backend::File, 0},
        {1, FieldKind::YesNo, Backend::MySql, -1},
        {2.5, FieldKind::Double, Backend::File, 2.5},
        {qlonglong(3), FieldKind::Double, Backend::File, 3.0},
        {qlonglong(125000), FieldKind::Money, Backend::File, QVariant::fromValue(*Currency::fromText(u"12.5"))},
        {QStringLiteral("12.5000"), FieldKind::Money, Backend::MySql, QVariant::fromValue(*Currency::fromText(u"12.5"))},
        {QStringLiteral("2024-05-06"), FieldKind::Date, Backend::File, QDate(2024, 5, 6)},
        {QStringLiteral("2024-05-06 00:00:00"), FieldKind::Date, Backend::File, QDate(2024, 5, 6)},
        {QStringLiteral("2024-05-06 07:08:09"), FieldKind::Date, Backend::File, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
        {QStringLiteral(" 2024-05-06 07:08 "), FieldKind::Date, Backend::File, QDateTime(QDate(2024, 5, 6), QTime(7, 8))},
        {QStringLiteral("2024-02-30"), FieldKind::Date, Backend::File, QStringLiteral("2024-02-30")},
        {QStringLiteral("not a date"), FieldKind::Date, Backend::File, QStringLiteral("not a date")},
        {QDateTime(QDate(2024, 5, 6), QTime(0, 0)), FieldKind::Date, Backend::MySql, QDate(2024, 5, 6)},
        {QDateTime(QDate(2024, 5, 6), QTime(9, 30)), FieldKind::Date, Backend::MySql, QDateTime(QDate(2024, 5, 6), QTime(9, 30))},
        {QVariant(QMetaType::fromType<QDateTime>()), FieldKind::Date, Backend::MySql, none},
        {qlonglong(9), FieldKind::Unknown, Backend::File, qlonglong(9)},
    };
    for (const Case& c : cases) {
        // Read twice: a value made once and kept must come back the same.
        for (int pass = 0; pass < 2; ++pass) {
            const QVariant got = adodb::fromStorage(c.raw, c.kind, c.backend);
            EXPECT_EQ(got.isNull(), !c.expected.isValid()) << c.raw.toString().toStdString();
            if (!c.expected.isValid())
                continue;
            // The type is checked separately because the comparison below would accept a 64-bit 42
            // for an int 42.
            EXPECT_EQ(got.metaType(), c.expected.metaType()) << c.raw.toString().toStdString();
            EXPECT_EQ(got, c.expected) << c.raw.toString().toStdString();
            // Two QDateTime values are equal when they mean the same instant, so on a machine set
            // to UTC a result in UTC would pass the comparison above.
            if (got.typeId() == QMetaType::QDateTime)
                EXPECT_EQ(got.toDateTime().timeSpec(), Qt::LocalTime);
        }
    }
}

// Date texts in the ISO forms the file stores, and near misses that fall to the locale's
// short date or are refused.
TEST(Values, DateTextsInIsoForm)
{
    // With the day first, 06/05/2024 is 6 May; a US locale would read it as 5 June.
    UkLocale uk;
    const QVariant none;
    // Month, day and hour may have one digit, but the minutes in 07:8 may not. A fraction has up
    // to three digits and counts as a part of a second, so .5 is 500 milliseconds. Hour 24, a
    // five-digit year and trailing letters are refused and not corrected.
    struct Case {
        const char* text;
        QVariant expected;   // invalid: refused
    } cases[] = {
        {"2024-05-06", QDate(2024, 5, 6)},
        {"  2024-5-6 ", QDate(2024, 5, 6)},
        {"2024-05-06 07:08", QDateTime(QDate(2024, 5, 6), QTime(7, 8))},
        {"2024-05-06T7:08:09", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
        {"2024-05-06 07:08:09.5", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500))},
        {"2024-05-06 07:08:09.123", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123))},
        {"2024-02-30", none},
        {"2024-05-06 24:00", none},
        {"2024-05-06 07:8", none},
        {"2024-05-06 07:08:09.1234", none},
        {"20240-05-06", none},
        {"2024-05-06x", none},
        {"06/05/2024", QDate(2024, 5, 6)},
    };
    for (const Case& c : cases) {
        const auto r = adodb::parseDateText(QString::fromLatin1(c.text));
        // This stops the test before an empty result could be read below.
        ASSERT_EQ(r.has_value(), c.expected.isValid()) << c.text;
        if (r) {
            EXPECT_EQ(*r, c.expected) << c.text;
        }
    }
}
