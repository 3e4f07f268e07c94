// How bound boxes read the dates users type and show field values.

#include "platform/adodb/currency.h"
#include "platform/boundcontrols.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Runs a test in a locale, restoring the default afterwards.
class InLocale {
public:
    explicit InLocale(QLocale::Language l, QLocale::Territory t) { QLocale::setDefault(QLocale(l, t)); }
    ~InLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

struct DateCase {
    QLocale::Territory territory;
    const char* typed;
    const char* format;
    QVariant expected;   // invalid: not a date
};

} // namespace

TEST(ParseUserDate, DatesAsUsersTypeThem)
{
    using T = QLocale::Territory;
    const DateCase cases[] = {
        // Short date in the locale's order, two- and four-digit years.
        {T::UnitedKingdom, "1/7/24", "", QDate(2024, 7, 1)},
        {T::UnitedKingdom, "01/07/2024", "", QDate(2024, 7, 1)},
        {T::UnitedKingdom, "1.7.1999", "", QDate(1999, 7, 1)},
        {T::UnitedStates, "7/1/24", "", QDate(2024, 7, 1)},
        {T::UnitedStates, "07/01/1930", "", QDate(1930, 7, 1)},
        // The two-digit years' window.
        {T::UnitedKingdom, "1/1/29", "", QDate(2029, 1, 1)},
        {T::UnitedKingdom, "1/1/30", "", QDate(1930, 1, 1)},
        // ISO in any locale.
        {T::UnitedStates, "2024-07-01", "", QDate(2024, 7, 1)},
        {T::UnitedKingdom, "2024-07-01 14:30:05", "", QDateTime(QDate(2024, 7, 1), QTime(14, 30, 5))},
        // A time after the short date.
        {T::UnitedKingdom, "1/7/2024 09:05", "", QDateTime(QDate(2024, 7, 1), QTime(9, 5))},
        {T::UnitedStates, "7/1/2024 2:30 PM", "", QDateTime(QDate(2024, 7, 1), QTime(14, 30))},
        // The box's own long display format reads back.
        {T::UnitedStates, "July 1, 2024", "MMMM d, yyyy", QDate(2024, 7, 1)},
        {T::UnitedKingdom, "1 July 2024", "d MMMM yyyy", QDate(2024, 7, 1)},
        // Not dates.
        {T::UnitedKingdom, "31/02/2024", "", QVariant()},
        {T::UnitedKingdom, "13/13/2024", "", QVariant()},
        {T::UnitedKingdom, "1/7/024", "", QVariant()},
        {T::UnitedKingdom, "soon", "", QVariant()},
        {T::UnitedKingdom, "  ", "", QVariant()},
        {T::UnitedKingdom, "1/7/2024 25:00", "", QVariant()},
        {T::UnitedStates, "July 1, 2024", "", QVariant()},
    };
    for (const DateCase& c : cases) {
        InLocale locale(QLocale::English, c.territory);
        const auto got = vb::ParseUserDate(QString::fromUtf8(c.typed), QString::fromUtf8(c.format));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.has_value()) << c.typed << " read as " << got->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.typed;
        EXPECT_EQ(*got, c.expected) << c.typed;
    }
}

TEST(FormatFieldValue, ValuesAsBoxesShowThem)
{
    InLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QDate d(2024, 7, 1);
    EXPECT_EQ(vb::FormatFieldValue(QVariant()), "");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(d)), "01/07/2024");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(d), "Short Date"), "01/07/2024");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(d), "d MMMM yyyy"), "1 July 2024");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(QDateTime(d, QTime(9, 5, 7)))), "01/07/2024 09:05:07");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(QDateTime(d, QTime(9, 5, 7))), "Short Date"), "01/07/2024");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(-1)), "-1");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(2.5)), "2.5");
    EXPECT_EQ(vb::FormatFieldValue(QVariant::fromValue(*adodb::Currency::fromText(u"12.5"))), "12.5");
    EXPECT_EQ(vb::FormatFieldValue(QVariant(QStringLiteral("Acme"))), "Acme");

    // What a box shows in its display format reads back as the same date.
    for (const QString format : {QString(), QStringLiteral("d MMMM yyyy"), QStringLiteral("MMMM d, yyyy")})
        EXPECT_EQ(vb::ParseUserDate(vb::FormatFieldValue(QVariant(d), format), format), QVariant(d)) << format.toStdString();
}

TEST(FormatFieldValue, DisplayFormatIsTheBoxsProperty)
{
    QLineEdit box;
    EXPECT_EQ(vb::DisplayFormat(&box), "");
    box.setProperty("displayFormat", "MMMM d, yyyy");   // as the regional terms set it
    EXPECT_EQ(vb::DisplayFormat(&box), "MMMM d, yyyy");
}
