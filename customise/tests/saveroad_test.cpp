// Every road of the options windows that writes a user's entry to a server goes through the
// save road, so that a commit whose answer was lost is met by the next save of the same entry:
// driven through the window's controls, each stores its entry once and makes no write the
// data layer finds outside a save's noting. A user field is Company's design, written off the
// road by name.
#include "customiseenv.h"

#include "customise/frmdiaryoptions.h"
#include "customise/frmlookuplists.h"
#include "customise/frmuserfieldnew.h"
#include "platform/adodb/saveroad.h"
#include "platform/gridlist.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using namespace qvtest;

namespace {

class SaveRoad : public CustomiseEnv {
protected:
    // Types into a box as the user does and clicks Add.
    static void typeAndAdd(QDialog& d, const char* box, const QString& text)
    {
        auto* edit = child<QLineEdit>(d, box);
        focusOn(edit);
        edit->setText(text);
        child<QPushButton>(d, "cmdAdd")->click();
    }
    // Double-clicks the entry of a list window and types the new text into the rename dialog.
    static void rename(qv::LookupListWindow& w, const char* editWindow, const char* editBox, const QString& entry,
                       const QString& newText)
    {
        ModalScript modals;
        modals.expect(editWindow, [&](QDialog& d) {
            child<QLineEdit>(d, editBox)->setText(newText);
            child<QPushButton>(d, "cmdContinue")->click();
            EXPECT_FALSE(d.isVisible());
            if (d.isVisible())
                d.reject();
        });
        for (int r = 0; r < w.list()->RowCount(); ++r)
            if (w.list()->RowData(r) == entry)
                w.list()->setSelectedRow(r);
        emit w.list()->ItemDblClick(w.list()->SelectedRow());
    }
};

TEST_P(SaveRoad, EveryRoadOfTheOptionsWindowsThatWritesAUsersEntryGoesThroughTheSaveRoad)
{
    exec("INSERT INTO ProspectType (ProspectId) VALUES ('Łódź lead')");
    exec("INSERT INTO CategoryType (CatId) VALUES ('Gold for Zoë')");
    addCompany("Ångström & Søn's", {{"ProspectId", "Łódź lead"}, {"Category", "Gold for Zoë"}});
    const struct {
        const char* name;
        // Takes the road as the user does, through the window and its controls.
        std::function<void()> take;
        // What the road stored, counted: once.
        QString stored;
        QVariantList values;
    } roads[] = {
        {"a diary user added",
         [] {
             frmDiaryOptions d;
             typeAndAdd(d, "txtNewFieldName", "Bjørn Ó Súilleabháin");
         },
         "SELECT COUNT(*) FROM DiaryUsers WHERE Who = ?", {"Bjørn Ó Súilleabháin"}},
        {"a status entry added",
         [] {
             frmStatus w;
             typeAndAdd(w, "txtNewName", "Søn's; O'Hara");
         },
         "SELECT COUNT(*) FROM ProspectType WHERE ProspectId = ? AND DTG IS NOT NULL", {"Søn's; O'Hara"}},
        {"a category entry added",
         [] {
             frmCategory w;
             typeAndAdd(w, "txtNewName", "Silver for Bjørn");
         },
         "SELECT COUNT(*) FROM CategoryType WHERE CatId = ?", {"Silver for Bjørn"}},
        {"a status entry renamed, with the company that holds it",
         [] {
             frmStatus w;
             rename(w, "frmStatusEdit", "txtStat", "Łódź lead", "Kraków lead");
         },
         "SELECT COUNT(*) FROM ProspectType p JOIN Company c ON c.ProspectId = p.ProspectId WHERE p.ProspectId = ?",
         {"Kraków lead"}},
        {"a category's letters' case changed, with the company that holds it",
         [] {
             frmCategory w;
             rename(w, "frmCatEdit", "txtCat", "Gold for Zoë", "GOLD for ZOË");
         },
         "SELECT COUNT(*) FROM CategoryType t JOIN Company c ON c.Category = t.CatId "
         "WHERE CAST(t.CatId AS BINARY) = CAST(? AS BINARY) AND CAST(c.Category AS BINARY) = CAST(? AS BINARY)",
         {"GOLD for ZOË", "GOLD for ZOË"}},
        {"a user field added, and the window closed",
         [] {
             frmUserFieldNew w;
             child<QRadioButton>(w, "optDate")->setChecked(true);
             typeAndAdd(w, "txtNewFieldName", "Renewal Date");
             child<QPushButton>(w, "cmdClose")->click();
         },
         "SELECT COUNT(*) FROM FieldList WHERE FieldName = ? AND FieldOrder = 1", {"Renewal_Date"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const adodb::WritesOffTheSaveRoad before = adodb::writesOffTheSaveRoad();
        {
            MsgBoxScript boxes;
            road.take();
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.count(), 0) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
        }
        const adodb::WritesOffTheSaveRoad after = adodb::writesOffTheSaveRoad();
        EXPECT_EQ(after.count, before.count)
            << after.statements.mid(after.statements.size() - int(std::min<long long>(after.count - before.count, 20)))
                   .join("\n")
                   .toStdString();
        EXPECT_EQ(count(road.stored, road.values), 1) << road.stored.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, SaveRoad, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
