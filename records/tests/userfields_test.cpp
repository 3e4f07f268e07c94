// The user-defined fields on the extra-fields page: 0, 7 and 30 fields, a date field, a
// catalogue entry whose column is missing, and the editor's button.
#include "recordenv.h"

#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qvtest;

namespace {

class UserFields : public RecordTest {
protected:
    // A user field as the editor makes it: its column and its catalogue entry.
    void addField(const QString& name, bool date, int order, bool withColumn = true) const
    {
        // Without the column only the catalogue entry exists, which is the state CheckExtras
        // reports through tellMissing.
        if (withColumn)
            exec("ALTER TABLE Company ADD " + name + qvdm::userFieldType(qv::gBackend, date));
        // A date field is stored as -1; CheckExtras takes any value other than 0 or null as a date
        // field.
        exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES (?, ?, ?)", {name, date ? -1 : 0, order});
    }
    // Returns the position after the last pair shown, so it equals the number of pairs only while
    // they form an unbroken run from 0. isHidden() is asked instead of isVisible() because it
    // tells of the widget itself, even when its page is not the current one.
    static int shownPairs(frmCompanies& w)
    {
        int n = 0;
        for (int i = 0; i < w.txtUserDefined.size(); ++i) {
            EXPECT_EQ(w.txtUserDefined[i]->isHidden(), w.lblUserdefined[i]->isHidden()) << i;
            if (!w.txtUserDefined[i]->isHidden())
                n = i + 1;
        }
        return n;
    }
};

TEST_F(UserFields, WithoutFieldsEveryPairIsHiddenAndTheExtraPageHasNoSearch)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    EXPECT_EQ(shownPairs(w), 0);
    // DisplayExtraFields disables the search only when page 5 is current and the first box is
    // hidden, so the same call on page 1 enables it again.
    w.tabPages->setCurrentPage(5);
    qv::DisplayExtraFields();
    EXPECT_FALSE(w.tool("AStandard", "miBSearch").isEnabled());
    w.tabPages->setCurrentPage(1);
    qv::DisplayExtraFields();
    EXPECT_TRUE(w.tool("AStandard", "miBSearch").isEnabled());
}

TEST_F(UserFields, SevenFieldsAreShownInTheirOrderBoundToTheirColumns)
{
    const char* names[] = {"Account_No", "Region", "Renewal", "Size", "Owner", "Source", "Rating"};
    // The order 7 - i reverses the list: Account_No gets 7 and lands in pair 6, Renewal gets 5 and
    // lands in pair 4, Rating gets 1 and lands in pair 0.
    for (int i = 0; i < 7; ++i)
        addField(names[i], i == 2, 7 - i);
    const long id = addCompany("Acme", "A1", {{"Account_No", "AC-7"}, {"Renewal", QDate(2025, 1, 31)}});
    frmCompanies& w = load();
    EXPECT_EQ(shownPairs(w), 7);
    // FieldOrder counts down here, so the last entry made comes first.
    EXPECT_EQ(w.lblUserdefined[0]->text(), "Rating");
    EXPECT_EQ(w.lblUserdefined[6]->text(), "Account No");
    EXPECT_EQ(w.txtUserDefined[6]->text(), "AC-7");
    EXPECT_EQ(vb::DisplayFormat(w.txtUserDefined[4]), qv::gstrDateFormat);
    EXPECT_EQ(w.txtUserDefined[4]->text(), QLocale().toString(QDate(2025, 1, 31), qv::gstrDateFormat));
    EXPECT_TRUE(vb::DisplayFormat(w.txtUserDefined[6]).isEmpty());

    type(w.txtUserDefined[6], "AC-8");
    type(w.txtUserDefined[4], "2026-02-28");
    bool notes = false;
    EXPECT_TRUE(qv::CheckRecordChanged(notes));
    EXPECT_TRUE(w.SaveRecordData());
    EXPECT_EQ(stored(id, "Account_No").toString(), "AC-8");
    EXPECT_EQ(stored(id, "Renewal").toDate(), QDate(2026, 2, 28));
}

TEST_F(UserFields, ThirtyFieldsFillEveryPairAndAThirtyFirstIsNeverShown)
{
    // The padding to two digits gives Field_01 to Field_31; the 31st entry meets the MaxUserFields
    // limit of the loop in CheckExtras.
    for (int i = 1; i <= 31; ++i)
        addField(QString("Field_%1").arg(i, 2, 10, QChar('0')), false, i);
    addCompany("Acme", "A1", {{"Field_30", "last"}, {"Field_31", "beyond"}});
    frmCompanies& w = load();
    EXPECT_EQ(shownPairs(w), 30);
    // Three pairs to a row, ten rows: the last pair ends the tenth row, in the third column.
    const auto* grid = w.txtUserDefined[29]->parentWidget()->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    int row = 0, column = 0, rows = 0, columns = 0;
    // Positions count from 0 and each pair takes two grid columns, label then box: pair 29 is in
    // row 29 / 3 = 9 and third place, so its box is in column 2 * 2 + 1 = 5. The label of pair 4
    // is in row 1, second place, column 2.
    grid->getItemPosition(grid->indexOf(w.txtUserDefined[29]), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(column, 5);
    grid->getItemPosition(grid->indexOf(w.lblUserdefined[4]), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(w.lblUserdefined[29]->text(), "Field 30");
    EXPECT_EQ(w.txtUserDefined[29]->text(), "last");
    qv::DisplayExtraFields();
    EXPECT_EQ(shownPairs(w), 30);
}

TEST_F(UserFields, ADateFieldTakesOnlyDatesAndKeepsAWrongTextForCorrection)
{
    addField("Renewal", true, 1);
    addField("Region", false, 2);
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    // Box 0 is the date field and box 1 the plain one. An empty date passes, 31/02/2024 is refused
    // because February has no 31st, and the same text passes in box 1, which has no date format to
    // check against.
    const struct {
        int box;
        const char* typed;
        bool refused;
    } cases[] = {
        {0, "", false},          {0, "2024-07-01", false}, {0, "7/1/2024", false}, {0, "31/02/2024", true},
        {0, "soon", true},       {1, "soon", false},       {1, "31/02/2024", false},
    };
    for (const auto& c : cases) {
        type(w.txtUserDefined[c.box], c.typed);
        MsgBoxScript boxes;
        bool cancel = false;
        qv::txtUserDefined_Validate(c.box, cancel);
        EXPECT_EQ(cancel, c.refused) << c.typed;
        EXPECT_EQ(boxes.count(), c.refused ? 1 : 0) << c.typed;
        if (c.refused) {
            EXPECT_EQ(boxes.last().title, "Error in Date Field");
            EXPECT_EQ(boxes.last().prompt, "You have typed an incorrect date format. Try again");
        }
        EXPECT_EQ(w.txtUserDefined[c.box]->text(), c.typed);
    }
    w.UndoChanges();
}

TEST_F(UserFields, AnEntryWhoseColumnIsMissingIsToldOnceAndLeavesNoGap)
{
    addField("Region", false, 1);
    addField("Ghost", false, 2, false);
    addField("Owner", false, 3);
    addCompany("Acme", "A1", {{"Owner", "Ann"}});
    MsgBoxScript boxes;
    frmCompanies& w = load();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Check Extras");
    EXPECT_TRUE(boxes.last().prompt.startsWith("You have an error in the extra fields. The field\r\n\r\nGhost\r\n\r\n"
                                               "cannot be found"));
    EXPECT_EQ(shownPairs(w), 2);
    EXPECT_EQ(w.lblUserdefined[1]->text(), "Owner");
    EXPECT_EQ(w.txtUserDefined[1]->text(), "Ann");

    // The names told are kept in a static set for the life of the process, so neither call shows a
    // second box. Another test in the same run that expects this box needs a field name other than
    // Ghost.
    qv::CheckExtras();
    qv::DisplayExtraFields();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(shownPairs(w), 2);
    EXPECT_EQ(w.lblUserdefined[1]->text(), "Owner");
}

TEST_F(UserFields, TheEditorButtonOpensNothingRightAfterASaveRefusedForAWrongValue)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.gblnLoadStatusNotAllowed = true;
    {
        ModalScript dialogs;
        // This click only clears the flag and returns; the one after it reaches
        // ShowUserFieldEditor.
        qv::cmdAdjust_Click(0);
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_FALSE(w.gblnLoadStatusNotAllowed);
    }
    ModalScript dialogs;
    // The script closes the dialog from within, since a modal dialog would otherwise hold up the
    // click.
    dialogs.expect("frmUserFieldNew", [](QDialog& d) { d.findChild<QPushButton*>("cmdClose")->click(); });
    qv::cmdAdjust_Click(0);
    EXPECT_EQ(dialogs.shown(), QStringList{"frmUserFieldNew"});
    EXPECT_TRUE(w.tmrRefresh->isActive());
}

TEST_F(UserFields, AfterTheEditorClosesTheSameCompanyIsShown)
{
    addField("Region", false, 1);
    const long acme = addCompany("Acme", "A1", {{"Region", "East"}});
    const long beta = addCompany("Beta", "B1", {{"Region", "West"}});
    addCompany("Cole", "C1", {{"Region", "South"}});
    frmCompanies& w = load();
    w.cmdNavigate[2]->click();
    ASSERT_EQ(w.txtCompanyId->text(), QString::number(beta));
    w.tabPages->setCurrentPage(5);

    ModalScript dialogs;
    dialogs.expect("frmUserFieldNew", [](QDialog& d) { d.findChild<QPushButton*>("cmdClose")->click(); });
    w.cmdAdjust[0]->click();
    ASSERT_EQ(dialogs.shown(), QStringList{"frmUserFieldNew"});
    // Run right after the editor closes and again after the refresh, because reading the list
    // again could fall back to the first company; CheckExtras returns to the bookmark it saved.
    const auto showsBeta = [&] {
        EXPECT_EQ(w.txtCompanyId->text(), QString::number(beta));
        EXPECT_EQ(text(w.txtFields[1]), "Beta");
        EXPECT_EQ(w.txtUserDefined[0]->text(), "West");
        EXPECT_EQ(w.txtCount->text(), "Record: 2 of 3");
        EXPECT_EQ(w.windowTitle(), "Quorvia - Beta");
    };
    showsBeta();
    // The refresh the editor's close sets off keeps it too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.tmrRefresh->isActive(); }, qvtest::FuseMs));
    showsBeta();

    type(w.txtUserDefined[0], "North");
    EXPECT_TRUE(w.SaveRecordData());
    // The edit has to reach Beta's row and leave Acme's alone, which shows that the box writes to
    // the company on view and not to the first of the list.
    EXPECT_EQ(stored(beta, "Region").toString(), "North");
    EXPECT_EQ(stored(acme, "Region").toString(), "East");
}

} // namespace

class UserFieldsOnBackEnds : public RecordBackendTest {};

// Another desktop removes a user field while this one edits it: the move is refused in the
// words of a removed field and the window is brought up to date, on both back ends.
TEST_P(UserFieldsOnBackEnds, AFieldRemovedElsewhereIsToldAsSuchAtTheNextMove)
{
    exec("ALTER TABLE Company ADD Region" + qvdm::userFieldType(qv::gBackend, false));
    exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES (?, ?, ?)", {QStringLiteral("Region"), 0, 1});
    addCompany("Ångström & Søn's", "A1", {{"Region", "North"}});
    addCompany("Łódź", "L1", {{"Region", "East"}});
    frmCompanies& w = load();
    ASSERT_EQ(w.lblUserdefined[0]->text(), "Region");
    type(w.txtUserDefined[0], "South");
    // The column goes while South is still unsaved in its box, so the save that the move sets off
    // has no column to write to.
    exec("ALTER TABLE Company DROP COLUMN Region");
    exec("DELETE FROM FieldList WHERE FieldName = 'Region'");

    MsgBoxScript boxes;
    QTest::mouseClick(w.cmdNavigate[2], Qt::LeftButton);
    // More boxes may follow while the window is brought up to date, so only the first is checked.
    ASSERT_GE(boxes.count(), 1);
    EXPECT_EQ(boxes.shown().first().title, "Error Saving to Data File");
    EXPECT_TRUE(boxes.shown().first().prompt.startsWith("One of the extra fields have been deleted by another user."))
        << boxes.shown().first().prompt.toStdString();
    EXPECT_TRUE(w.txtUserDefined[0]->isHidden());
}

// Runs the test once for each back end; backendName supplies the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, UserFieldsOnBackEnds, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);
