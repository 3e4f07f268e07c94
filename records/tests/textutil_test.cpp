/*
 * Checks the text helpers against tables of inputs and expected results, and tries the apostrophe
 * doubling in a real SQLite query. The helper that warns the user runs with a message box script
 * or hook in place, so a test can read the prompt, title and buttons shown. Helpers that write
 * back through a reference get a local copy or counter, whose value is checked after the call.
 */
#include "records/textutil.h"
#include "platform/vberror.h"
#include "testsupport/msgboxscript.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, DoubleApostrophe)
{
    struct Case { QString in; QString out; };
    const Case cases[] = {
        {"O'Brien's", "O''Brien''s"},
        {"''", "''''"},
        {"Smith & Sons", "Smith & Sons"},
        {"100% off_[a]", "100% off_[a]"},   // pattern characters keep their meaning
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::DoubleApostrophe(c.in), c.out) << c.in.toStdString();
}

TEST(TextHelpers, DoubledSearchValueMatchesInALikePattern)
{
    // Declared outside the inner block, so the directory outlives the connection and is deleted
    // only after the database file has been closed.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "textutil_like");
        db.setDatabaseName(tmp.filePath("QVData.dat"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // SQLite's LIKE ignores the case of ASCII letters whatever the collation of the column, so
        // the lower-case search below can find the mixed-case name.
        ASSERT_TRUE(q.exec("CREATE TABLE Company (Name TEXT COLLATE NOCASE)"));
        ASSERT_TRUE(q.prepare("INSERT INTO Company (Name) VALUES (?)"));
        // Only the first name holds both apostrophes of the typed value: the second has none and
        // the third lacks the 's.
        for (const char* name : {"O'Brien's Bar", "OBriens Bar", "O'Brien Stores"}) {
            q.addBindValue(QString(name));
            ASSERT_TRUE(q.exec());
        }
        // The search as the search dialogs build it: the typed value between "%" signs.
        const QString typed = "o'brien's";
        // The literal sent is '%o''brien''s%', which SQLite reads as the pattern %o'brien's%.
        ASSERT_TRUE(q.exec("SELECT Name FROM Company WHERE Name LIKE '%" + qv::DoubleApostrophe(typed) + "%'"))
            << q.lastError().text().toStdString();
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        EXPECT_EQ(found, QStringList{"O'Brien's Bar"});
        // Undoubled, the same value ends the literal early and breaks the statement.
        EXPECT_FALSE(q.exec("SELECT Name FROM Company WHERE Name LIKE '%" + typed + "%'"));
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, so db and q
    // end with the block above.
    QSqlDatabase::removeDatabase("textutil_like");
}

TEST(TextHelpers, CheckForIllegalTextCleansTheCallersText)
{
    struct Case { QString in; QString out; };
    // In the second case a;;b||c first becomes a,,b||c and then loses its bars, giving a,,bc:
    // separators next to each other are not merged.
    const Case cases[] = {
        {"Called; left message| rang back; agreed|", "Called, left message rang back, agreed"},
        {"a;;b||c", "a,,bc"},
        {"|;|", ","},
        {"no separators", "no separators"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString text = c.in;
        EXPECT_EQ(qv::CheckForIllegalText(text), c.out) << c.in.toStdString();
        EXPECT_EQ(text, c.out);
    }
}

TEST(TextHelpers, CountLineBreaksAddsCarriageReturns)
{
    struct Case { QString text; short start; short end; };
    // The third case goes from 3 to 5, which shows that the breaks are added and not assigned; the
    // second has line feeds alone and adds nothing.
    const Case cases[] = {
        {"first line\r\nsecond line\r\n", 0, 2},
        {"first line\nsecond line\n", 0, 0},
        {"first line\r\nsecond line\r\n", 3, 5},
        {"\r\r\r", 0, 3},
        {"", 7, 7},
    };
    for (const Case& c : cases) {
        short count = c.start;
        qv::CountLineBreaks(c.text, count);
        EXPECT_EQ(count, c.end) << c.text.toStdString();
    }
}

TEST(TextHelpers, CountLineBreaksBeyondItsRangeRaisesOverflow)
{
    // Two carriage returns on top of 32766 make 32768, one more than a short holds.
    short count = 32766;
    try {
        qv::CountLineBreaks("a\r\nb\r\n", count);
        ADD_FAILURE() << "no overflow";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 6);
        EXPECT_EQ(e.description(), "Overflow");
    }
    EXPECT_EQ(count, 32766);
}

TEST(TextHelpers, TestMyNewNameNamesTheFirstCharacterNotAllowed)
{
    struct Case { QString name; bool ok; QString named; };
    const Case cases[] = {
        {"Account_No 2", true, {}},
        {"AZaz09 _", true, {}},
        {"", true, {}},
        {"Net%", false, "%"},
        {"Caf\u00e9 Name", false, "\u00e9"},       // Latin-1, but not a letter A-Z
        {"Cost-Price.2", false, "-"},              // only the first of two
        {"Zone\u20ac", false, "\u20ac"},            // outside Latin-1
        {QString("Tag") + QString::fromUcs4(U"\U0001F600"), false, QString::fromUcs4(U"\U0001F600")},
    };
    for (const Case& c : cases) {
        qvtest::MsgBoxScript boxes;
        EXPECT_EQ(qv::TestMyNewName(c.name), c.ok) << c.name.toStdString();
        if (c.ok) {
            EXPECT_EQ(boxes.count(), 0);
            continue;
        }
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt,
                  "Sorry but the ( " + c.named
                      + " ) is not a permitted character in a field name. Only use alphabetic characters, "
                        "numbers and spaces");
        EXPECT_EQ(boxes.last().title, "Not Allowed");
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    }
}

TEST(TextHelpers, TestMyNewNameReportsAFailureAndRefuses)
{
    qvtest::MsgBoxScript boxes;
    QStringList shown;
    // The warning box itself fails; the error is reported in a second box.
    vb::setMsgBoxHook([&](const vb::MsgBoxCall& c) {
        shown << c.prompt;
        // Thrown inside the warning's MsgBox call, this lands in the catch block of TestMyNewName,
        // whose reportError makes the second call of the hook.
        if (shown.size() == 1)
            throw vb::VbError(5, "Invalid procedure call or argument");
        EXPECT_EQ(c.buttons, vb::vbOKOnly);
        return int(vb::vbOK);
    });
    EXPECT_FALSE(qv::TestMyNewName("Net%"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], "5 Invalid procedure call or argument in procedure TestMyNewName of Module dbCode");
}

} // namespace
