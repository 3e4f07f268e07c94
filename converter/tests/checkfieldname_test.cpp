// Naming the user fields of the earlier version, on the fixture's data file.

#include "earlierversion.h"

#include "converter/modconvert.h"
#include "platform/adodb/connection.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh earlier data file with an open connection; Sales_Area is added so that a
// stored name can match an existing column exactly.
class CheckFieldNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString path = tmp.filePath("MFQuorvia.new");
        qvtest::writeEarlierDataFile(path);
        cn.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False");
        cn.execute("ALTER TABLE Company ADD COLUMN Sales_Area VARCHAR(255)");
    }

    // Declared before cn, so the connection is destroyed first and the folder goes after it.
    QTemporaryDir tmp;
    adodb::Connection cn;
};

TEST_F(CheckFieldNameTest, NamesThatServeAsTheyAreAskNothing)
{
    qvtest::MsgBoxScript boxes;
    const struct {
        const char* stored;
        const char* column;
    } cases[] = {
        {"Sales Region", "Sales_Region"},   // spaces become "_"
        {"Sales_Area", "Sales_Area"},       // the field's own column
        {"Renewal Date", "Renewal_Date"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvconv::CheckFieldName(c.stored, cn), c.column) << c.stored;
    EXPECT_EQ(boxes.count(), 0);
}

// Follows one field through three answers: Cost (GBP) is refused for its bracket, Town because
// Company already has that column, Cost % net for the percent sign, and Cost net passes as
// Cost_net. Only the two refused characters raise a message box; the taken name is reported in the
// input box itself, hence two boxes but three prompts.
TEST_F(CheckFieldNameTest, ANameOfAnotherColumnIsAskedAgainAndTestedAgain)
{
    qvtest::MsgBoxScript boxes;
    qvtest::ModalScript modal;
    QStringList prompts;
    // The inner lambda runs later, inside CheckFieldName, so title and text are copied, while
    // prompts is shared by reference and must outlive the script.
    const auto answer = [&prompts](const char* title, const char* text) {
        return [&prompts, title, text](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), title);
            prompts << d.findChild<QLabel*>("lblPrompt")->text();
            d.findChild<QLineEdit*>("txtInput")->setText(text);
            d.findChild<QPushButton*>("cmdOK")->click();
        };
    };
    modal.expect("InputBox", answer("Illegal Character", "Town"));
    modal.expect("InputBox", answer("Error", "Cost % net"));
    modal.expect("InputBox", answer("Illegal Character", "Cost net"));

    EXPECT_EQ(qvconv::CheckFieldName("Cost (GBP)", cn), "Cost_net");
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].title, "Not Allowed");
    EXPECT_TRUE(boxes.shown()[1].prompt.startsWith("Sorry but the ( % ) is not a permitted character"));
    EXPECT_EQ(prompts, QStringList({"Rename the field:\n\nCost (GBP)", "That field name exists. Rename the field:\n\nTown",
                                    "Rename the field:\n\nCost % net"}));
}

} // namespace
