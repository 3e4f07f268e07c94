#include "startup/driveandfile.h"
#include "startup/registerdatabase.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

using namespace qv;

TEST(Base64, KnownValues)
{
    struct Case { QString text; QString code; };
    const Case cases[] = {
        {"", ""},
        {"Online", "T25saW5l"},
        {"Offline", "T2ZmbGluZQ=="},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {QString::fromLatin1("caf\xe9 \xff"), "Y2Fm6SD/"},   // single-byte characters above 127
        {QString::fromLatin1("a\x3e\x3f"), "YT4/"},          // the last two letters of the alphabet
        {QString::fromLatin1("\xfb\xef"), "++8="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Enc(c.text), c.code) << c.text.toStdString();
        bool ok = false;
        EXPECT_EQ(Base64Dec(c.code, &ok), c.text) << c.code.toStdString();
        EXPECT_TRUE(ok);
    }
}

TEST(Base64, EveryByteRoundTripsAndPaddingFollowsTheLength)
{
    QString all;
    for (int i = 0; i < 256; ++i)
        all += QChar(i);
    for (int len = 0; len <= 12; ++len) {
        const QString text = all.mid(250 - len * 7, len);
        const QString code = Base64Enc(text);
        EXPECT_EQ(code.size(), (len + 2) / 3 * 4) << len;
        EXPECT_EQ(code.endsWith("=="), len % 3 == 1) << len;
        EXPECT_EQ(code.endsWith("=") && !code.endsWith("=="), len % 3 == 2) << len;
        EXPECT_EQ(Base64Dec(code), text) << len;
    }
    EXPECT_EQ(Base64Dec(Base64Enc(all)), all);
}

TEST(Base64, DamagedValueGivesTheFailureTextAndEndsNothing)
{
    // Each is damaged: lengths that are not a multiple of four (which must not end the
    // program), a character outside the alphabet anywhere in a group, and padding that
    // stands anywhere but at the end or holds more than two characters.
    for (const char* code : {"T25sa", "T", "T25saW5", "!25saW5l", "T25s*W5l", "====", "T25s W5l", "QUJ$", "QU$J",
                             "T25saW5!", "Q===", "QU=J", "Zg==Zm8=", "T25s=W5l", "Zm=="}) {
        bool ok = true;
        EXPECT_EQ(Base64Dec(code, &ok), Base64DecFailure()) << code;
        EXPECT_FALSE(ok) << code;
    }
    // The failure text can be taken for none of the values kept in Base64.
    const QString failure = Base64DecFailure();
    EXPECT_NE(failure, "Online");
    EXPECT_NE(failure, "Offline");
    EXPECT_FALSE(QLocale::system().toDate(failure, ShortDateFormat()).isValid());
    EXPECT_FALSE(QLocale::system().toDateTime(failure, ShortDateFormat() + " hh:mm:ss").isValid());
    bool isNumber = true;
    failure.toDouble(&isNumber);
    EXPECT_FALSE(isNumber);
}

TEST(StripNulls, CutsAtTheFirstNul)
{
    const QChar nul(0);
    struct Case { QString text; QString expected; };
    const Case cases[] = {
        {QString("abc") + nul + "def", "abc"},
        {"abc", "abc"},
        {QString(nul) + "abc", ""},
        {QString("abc") + nul, "abc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripNulls(c.text), c.expected);
}

TEST(ShortDateFormat, DatesReadBackAsTheSameDate)
{
    struct Case { QLocale locale; QString format; };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/MM/yyyy"},
    };
    const QDate d(1998, 12, 31);   // a two-digit year would read back as 1998 only by luck
    const QDate later(2031, 1, 2);
    for (const auto& c : cases) {
        EXPECT_EQ(ShortDateFormat(c.locale), c.format);
        for (const QDate& date : {d, later})
            EXPECT_EQ(c.locale.toDate(c.locale.toString(date, ShortDateFormat(c.locale)), ShortDateFormat(c.locale)), date);
    }
}
