// The category and status lists: adding, a duplicate refused, deleting only what no
// company uses, and renaming an entry together with every company that holds it.
#include "customiseenv.h"

#include "customise/frmlookuplists.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>

using namespace qvtest;

namespace {

// Drives two windows through one set of scenarios: whatever differs between them, such as table,
// column and dialog names, sits in the rows of a constant table that the tests loop over or index.
// The fixture's helpers work on both ends, some on the database and some on the open window's
// controls, so a test can act on one end and compare it with the other. Message boxes and modal
// dialogs are scripted, and a script has to exist before the click that raises them. Rows are put
// into the tables before the window opens. A second pass shares the Company table with the first,
// so companies are removed between passes.
struct Side {
    const char* name;
    const char* list;
    const char* editWindow;
    const char* editBox;
    const char* table;
    const char* column;
    const char* companyColumn;
    const char* word;   // as the messages name an entry
    // A plain function pointer, which the captureless lambdas below convert to. The caller owns
    // the window, so it is destroyed at the end of each pass of a loop.
    std::unique_ptr<qv::LookupListWindow> (*open)();
};

// The order matters: the stamp test takes the status row as sides[1], so a new row belongs after
// these two.
const Side sides[] = {
    {"category", "ctCategories", "frmCatEdit", "txtCat", "CategoryType", "CatId", "Category", "category",
     [] { return std::unique_ptr<qv::LookupListWindow>(new frmCategory); }},
    {"status", "ctStatus", "frmStatusEdit", "txtStat", "ProspectType", "ProspectId", "ProspectId", "status",
     [] { return std::unique_ptr<qv::LookupListWindow>(new frmStatus); }},
};

class LookupLists : public CustomiseEnv {
protected:
    // Reads the table, not the window, in the back end's own sort order, which the expected lists
    // have to follow.
    QStringList entries(const Side& s) const
    {
        return column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(s.column, s.table));
    }
    // Writes past the window, so it belongs before open() for the window to load the rows.
    void addEntries(const Side& s, const QStringList& values) const
    {
        // Table and column names cannot be bound, so they go into the text; the value is bound, so
        // an apostrophe in it does no harm.
        for (const QString& v : values)
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(s.table, s.column), {v});
    }
    // In CompanyId order, which the tests expect to be the order the companies were added in.
    QStringList heldByCompanies(const Side& s) const
    {
        return column(QStringLiteral("SELECT %1 FROM Company ORDER BY CompanyId").arg(s.companyColumn));
    }
    // What the user sees in the grid. Compared with entries(), it shows whether the window
    // followed a change in the table.
    static QStringList listed(qv::LookupListWindow& w)
    {
        QStringList out;
        for (int r = 0; r < w.list()->RowCount(); ++r)
            out << w.list()->RowData(r);
        return out;
    }
    static void selectEntry(qv::LookupListWindow& w, const QString& entry)
    {
        // The match is exact in letter case, and an entry not listed gives row -1.
        w.list()->setSelectedRow(int(listed(w).indexOf(entry)));
    }
    static void type(qv::LookupListWindow& w, const QString& text)
    {
        child<QLineEdit>(w, "txtNewName")->setText(text);
        child<QPushButton>(w, "cmdAdd")->click();
    }
    // Double-clicks the entry and types the new text into the rename dialog.
    static void rename(qv::LookupListWindow& w, const Side& s, const QString& entry, const QString& newText,
                       bool staysOpen = false)
    {
        ModalScript modals;
        // The handler runs inside the emit below, while the dialog is open, so it must be
        // registered first and may capture locals by reference.
        modals.expect(s.editWindow, [&](QDialog& d) {
            EXPECT_EQ(child<QLineEdit>(d, s.editBox)->text(), entry);
            child<QLineEdit>(d, s.editBox)->setText(newText);
            child<QPushButton>(d, "cmdContinue")->click();
            EXPECT_EQ(d.isVisible(), staysOpen);
            // A dialog that refused the text is still modal; without Cancel the emit would not
            // return.
            if (staysOpen)
                child<QPushButton>(d, "cmdCancel")->click();
        });
        selectEntry(w, entry);
        emit w.list()->ItemDblClick(w.list()->SelectedRow());
    }
};

TEST_P(LookupLists, EntriesAreAddedAsTypedAndATakenOneIsRefused)
{
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        auto w = s.open();
        // The QString makes this a comparison of text; two const char pointers would compare by
        // address.
        EXPECT_EQ(w->objectName(), s.name == QString("category") ? "frmCategory" : "frmStatus");
        EXPECT_TRUE(listed(*w).isEmpty());
        EXPECT_FALSE(child<QPushButton>(*w, "cmdDelete")->isEnabled());
        MsgBoxScript boxes;
        // An empty text adds nothing and raises no box, as the count below confirms.
        type(*w, "");
        type(*w, "Gold; O'Hara's");
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(entries(s), QStringList{"Gold; O'Hara's"});
        EXPECT_EQ(listed(*w), QStringList{"Gold; O'Hara's"});
        EXPECT_TRUE(child<QPushButton>(*w, "cmdDelete")->isEnabled());
        // The table's key refuses the same text in other letters; the box keeps it.
        type(*w, "GOLD; o'hara's");
        // The same title is expected for both lists, the status one included.
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Error Adding Category"});
        EXPECT_EQ(boxes.last().prompt, "You have just deleted this value. You cannot add it in again until you close "
                                        "this form and re-open it.");
        EXPECT_EQ(child<QLineEdit>(*w, "txtNewName")->text(), "GOLD; o'hara's");
        EXPECT_EQ(entries(s), QStringList{"Gold; O'Hara's"});
    }
}

TEST_P(LookupLists, AnEntryIsDeletedOnlyWhileNoCompanyHoldsIt)
{
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        addEntries(s, {"Gold", "Silver"});
        addCompany("Acme", {{s.companyColumn, "Gold"}});
        auto w = s.open();
        EXPECT_EQ(listed(*w), (QStringList{"Gold", "Silver"}));
        {
            MsgBoxScript boxes;
            selectEntry(*w, "Gold");
            child<QPushButton>(*w, "cmdDelete")->click();
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Delete Cancelled"});
            EXPECT_EQ(boxes.last().prompt, QStringLiteral("You cannot delete the %1 Gold as it is referenced by a "
                                                          "record record").arg(s.word));
        }
        // Moves Acme to Silver, so Gold is now free to go and Silver is the one in use.
        exec(QStringLiteral("UPDATE Company SET %1 = 'Silver'").arg(s.companyColumn));
        MsgBoxScript boxes({vb::vbYes, vb::vbOK});
        selectEntry(*w, "Gold");
        child<QPushButton>(*w, "cmdDelete")->click();
        // value(0) gives an empty title when no box came up, so the check fails instead of reading
        // past the end.
        ASSERT_EQ(titles(boxes.shown()).value(0), s.name == QString("category") ? "Confirm Category Delete"
                                                                                  : "Confirm Status Delete");
        EXPECT_EQ(entries(s), QStringList{"Silver"});
        EXPECT_EQ(listed(*w), QStringList{"Silver"});
        // Frees Silver for the last delete and leaves no company behind for the second pass.
        exec("DELETE FROM Company");
        MsgBoxScript last({vb::vbYes, vb::vbOK});
        selectEntry(*w, "Silver");
        child<QPushButton>(*w, "cmdDelete")->click();
        EXPECT_TRUE(listed(*w).isEmpty());
        EXPECT_FALSE(child<QPushButton>(*w, "cmdDelete")->isEnabled());
    }
}

TEST_P(LookupLists, ARenameReachesEveryCompanyHoldingTheEntryOrNothing)
{
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        exec("DELETE FROM Company");
        addEntries(s, {"Gold", "Silver"});
        addCompany("Acme", {{s.companyColumn, "Gold"}});
        // Held in other letters than the entry: the rename has to reach this company as well as
        // Acme.
        addCompany("Bolt", {{s.companyColumn, "gold"}});
        addCompany("Cogs", {{s.companyColumn, "Silver"}});
        auto w = s.open();
        MsgBoxScript boxes;
        // The companies renamed are stamped, the others not: the merge of an offline copy
        // finds changed rows by their stamps.
        const QDateTime renamed(QDate(2026, 3, 15), QTime(10, 30));
        // The clock is fixed around the rename alone, so a DTG equal to this moment marks the rows
        // the rename wrote.
        vb::setFixedNow(renamed);
        rename(*w, s, "Gold", "Ze O'Gold");
        vb::setFixedNow({});
        EXPECT_EQ(entries(s), (QStringList{"Silver", "Ze O'Gold"}));
        EXPECT_EQ(heldByCompanies(s), (QStringList{"Ze O'Gold", "Ze O'Gold", "Silver"}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE DTG = ?", {renamed}), 2);
        // Of the three companies Acme and Bolt are stamped, which leaves Cogs. NULL needs its own
        // test, because NULL <> ? is not true in SQL and an unstamped row would drop out of the
        // count.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE DTG IS NULL OR DTG <> ?", {renamed}), 1);
        EXPECT_EQ(listed(*w), (QStringList{"Silver", "Ze O'Gold"}));
        // A change of letter case alone.
        rename(*w, s, "Ze O'Gold", "ZE O'GOLD");
        EXPECT_EQ(entries(s), (QStringList{"Silver", "ZE O'GOLD"}));
        EXPECT_EQ(heldByCompanies(s), (QStringList{"ZE O'GOLD", "ZE O'GOLD", "Silver"}));
        EXPECT_EQ(boxes.count(), 0);

        // An entry of the list, as it stands, is refused before anything is written.
        rename(*w, s, "ZE O'GOLD", "Silver", true);
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Duplicate Value Found"});
        // One the back end takes for an entry it holds is refused there, nothing changes and
        // the dialog stays for another text.
        rename(*w, s, "ZE O'GOLD", "SILVER", true);
        ASSERT_EQ(boxes.count(), 2);
        // The ending shows that this refusal came from the dialog's write, not from the duplicate
        // check that stopped "Silver".
        EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral(" in procedure UpdateValue of Form ") + s.editWindow));
        EXPECT_EQ(entries(s), (QStringList{"Silver", "ZE O'GOLD"}));
        EXPECT_EQ(heldByCompanies(s), (QStringList{"ZE O'GOLD", "ZE O'GOLD", "Silver"}));
    }
}

// A colleague's long save holds the data past the wait: each change of a list says "Data
// File Busy" and writes nothing, the typed text stays (the rename dialog too), and the same
// command stores it once the save elsewhere has ended.
TEST_P(LookupLists, AColleaguesLongSaveIsToldAsBusyAndTheTypedTextStaysForTheNextTry)
{
    const QString name = QStringLiteral("Ångström & Søn's");
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        exec("DELETE FROM Company");
        addEntries(s, {"Gold", "Lead"});
        addCompany("Acme", {{s.companyColumn, "Gold"}});
        // Opened before the lock is taken, so loading the list does not have to wait for it.
        auto w = s.open();
        std::optional<LongSave> colleague;
        const auto holdLock = [&] {
            // On a server a second connection sets the column to itself, which holds the rows
            // without changing a value; otherwise the data file itself is held.
            if (onServer())
                colleague.emplace(connect(), QStringLiteral("UPDATE %1 SET %2 = %2").arg(s.table, s.column));
            else
                colleague.emplace(dataFile);
        };
        const QStringList before = entries(s);

        holdLock();
        {
            MsgBoxScript boxes;
            // Stays in the box, through the delete and the rename, until the Add at the end of the
            // pass.
            type(*w, "Tin");
            EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
            EXPECT_EQ(child<QLineEdit>(*w, "txtNewName")->text(), "Tin");
        }
        {
            // The delete may ask its questions before it meets the lock.
            MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbOK});
            selectEntry(*w, "Lead");
            child<QPushButton>(*w, "cmdDelete")->click();
            // Only the last box is checked, as the number of questions before it may differ.
            EXPECT_EQ(titles(boxes.shown()).value(boxes.count() - 1), "Data File Busy");
            EXPECT_EQ(listed(*w), before);
        }
        {
            MsgBoxScript boxes;
            ModalScript modals;
            modals.expect(s.editWindow, [&](QDialog& d) {
                child<QLineEdit>(d, s.editBox)->setText(name);
                child<QPushButton>(d, "cmdContinue")->click();
                EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(child<QLineEdit>(d, s.editBox)->text(), name);
                // Ends the other save while the dialog is still open, so the second Continue uses
                // the text as it stayed, not typed again.
                colleague.reset();
                // Read between the two tries: whatever the refused one had written would show
                // here.
                EXPECT_EQ(entries(s), before);
                EXPECT_EQ(heldByCompanies(s), QStringList{"Gold"});
                child<QPushButton>(d, "cmdContinue")->click();
                EXPECT_FALSE(d.isVisible());
            });
            selectEntry(*w, "Gold");
            emit w->list()->ItemDblClick(w->list()->SelectedRow());
            // Still the one box from the first try, so the second raised none.
            EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"}) << boxes.last().prompt.toStdString();
        }
        // Å has to sort with A to come before Lead; by character code it would follow.
        EXPECT_EQ(entries(s), (QStringList{name, "Lead"}));
        EXPECT_EQ(heldByCompanies(s), QStringList{name});
        MsgBoxScript boxes;
        // Nothing is typed here: the click stores the "Tin" left from the refused Add.
        child<QPushButton>(*w, "cmdAdd")->click();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(entries(s), (QStringList{name, "Lead", "Tin"}));
        exec("DELETE FROM Company");
    }
}

// The status list keeps a last-change stamp: an entry added, renamed or changed in its
// letter case is stamped with the program's clock, as every writer stamps.
TEST_P(LookupLists, EveryStatusEntryWrittenIsStamped)
{
    const Side& s = sides[1];
    auto w = s.open();
    MsgBoxScript boxes;
    // Used for the failure messages only; gives an empty text when the entry is missing.
    const auto stampOf = [&](const QString& entry) {
        return column("SELECT DTG FROM ProspectType WHERE ProspectId = ?", {entry}).value(0);
    };
    const auto at = [](int hour) { return QDateTime(QDate(2026, 3, 15), QTime(hour, 0)); };
    // Each step has its own hour, so a stamp left from the step before fails. After the change of
    // letter case the hour is what tells the rows apart, should the back end match the entry in
    // either spelling.
    const auto stampedAt = [&](const QString& entry, int hour) {
        return count("SELECT COUNT(*) FROM ProspectType WHERE ProspectId = ? AND DTG = ?", {entry, at(hour)}) == 1;
    };
    vb::setFixedNow(at(9));
    type(*w, "Tin");
    EXPECT_TRUE(stampedAt("Tin", 9)) << stampOf("Tin").toStdString();
    vb::setFixedNow(at(10));
    rename(*w, s, "Tin", "Ångström & Søn's");
    EXPECT_TRUE(stampedAt("Ångström & Søn's", 10)) << stampOf("Ångström & Søn's").toStdString();
    vb::setFixedNow(at(11));
    rename(*w, s, "Ångström & Søn's", "ÅNGSTRÖM & SØN'S");
    EXPECT_TRUE(stampedAt("ÅNGSTRÖM & SØN'S", 11)) << stampOf("ÅNGSTRÖM & SØN'S").toStdString();
    vb::setFixedNow({});
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(LookupLists, ClosingRebindsTheMainWindowsListsAndArmsItsRefresh)
{
    frmCompanies& main = frmCompanies::instance();
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        for (bool escape : {false, true}) {
            // The main window is one shared instance, so a timer still running from the pass
            // before would satisfy the check below.
            main.tmrRefresh->stop();
            auto w = s.open();
            // Shown first, or the check that it is no longer visible would hold without any
            // closing.
            w->show();
            if (escape)
                w->reject();
            else
                child<QPushButton>(*w, "cmdClose")->click();
            EXPECT_FALSE(w->isVisible());
            EXPECT_TRUE(main.tmrRefresh->isActive());
        }
    }
}

// Runs each test of the suite once on the data file and once on the server; onServer() tells them
// apart where they differ.
INSTANTIATE_TEST_SUITE_P(Backends, LookupLists, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
