// The quick-find letters on the data file and on MariaDB: a letter lists the names that
// "All" files among its names, whatever their first letter's accent or form.
#include "records/tests/recordenv.h"

#include "mainwindow/quickfind.h"
#include "platform/gridlist.h"

#include <QLabel>
#include <QRadioButton>

using namespace qvtest;

namespace {

// Names offices keep, in the order a person files them; a contact of the same last name
// works at each.
const QStringList Names{
    "Abel", "Adler", "Æble ApS", "Æbleskiver ApS", "Ångström AB", "Århus", "Ärzte eG", "Bauer", "Besançon", "Łódź",
    "Lyon", "Mainz", "Odense", "Œuvre", "Œuvre Française", "Ohio", "Ørsted", "Oslo", "Pécs", "Weiß", "Weissach",
    "Weisz", "Zürcher AG",
};

class QuickFindLetters : public RecordBackendTest {
protected:
    void SetUp() override
    {
        RecordBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        int ref = 0;
        // Added from the last, so the order listed is the database's.
        for (auto n = Names.rbegin(); n != Names.rend(); ++n) {
            const long id = addCompany(*n, QString("N%1").arg(++ref), {{"Town", "Town"}, {"IndiNoComp", 0}});
            addContact(id, "Kim", *n);
        }
    }

    // The first cells of the list after a click on a letter label in a mode.
    QStringList listed(frmCompanies& w, int mode, int index)
    {
        w.optCompanies[mode]->click();
        qv::lblAlpha_Click(index);
        QStringList out;
        // A contact's row shows "Kim" and the last name.
        for (int r = 0; r < w.ctQuickList->RowCount(); ++r)
            out << (mode == 0 ? w.ctQuickList->CellText(r, 1) : w.ctQuickList->CellText(r, 1).section(' ', 1));
        return out;
    }

    // Whether the server files names by the Unicode order as the data file does (its older
    // collation files "Æ", "Ø" and "Œ" after "Z").
    bool unicodeOrder()
    {
        if (!onServer())
            return true;
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(
            "SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
            "AND TABLE_NAME = 'Company' AND COLUMN_NAME = 'Company'",
            adodb::LockType::ReadOnly);
        return rs.fields(0).value().toString().contains("unicode");
    }
};

TEST_P(QuickFindLetters, EachNameIsListedUnderTheLetterAllFilesItAmong)
{
    frmCompanies& w = load();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "companies" : "contacts");
        const QStringList all = listed(w, mode, 27);
        ASSERT_EQ(all.size(), Names.size());
        // The letters, with "0-9" before them, cut "All" into runs: every name once, in order.
        QStringList joined = listed(w, mode, 26);
        for (int letter = 0; letter < 26; ++letter)
            joined << listed(w, mode, letter);
        EXPECT_EQ(joined, all);
        if (unicodeOrder()) {
            EXPECT_EQ(all, Names);
            EXPECT_EQ(listed(w, mode, 0),
                      (QStringList{"Abel", "Adler", "Æble ApS", "Æbleskiver ApS", "Ångström AB", "Århus", "Ärzte eG"}));
            EXPECT_EQ(listed(w, mode, 11), (QStringList{"Łódź", "Lyon"}));
            EXPECT_EQ(listed(w, mode, 14),
                      (QStringList{"Odense", "Œuvre", "Œuvre Française", "Ohio", "Ørsted", "Oslo"}));
            EXPECT_EQ(listed(w, mode, 25), QStringList{"Zürcher AG"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickFindLetters, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
