// The list import: the preview and its column mapping from click sequences, the length
// check, and the writing of companies and contacts in one transaction.
#include "exchangeenv.h"

#include "exchange/frmimportlist.h"
#include "platform/ansitext.h"
#include "testsupport/longsave.h"
#include "testsupport/worldnames.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <optional>

using namespace qvtest;

namespace {

class Import : public ExchangeEnv {
protected:
    // A text file of lines joined by `end`, in the Western code page.
    QString file(const QStringList& lines, const QByteArray& end = "\r\n")
    {
        const QString path = tmp.filePath(QString("import%1.txt").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(vb::ToAnsi(l) + end);
        return path;
    }
    // The import window on a file, its choice scripted.
    std::unique_ptr<frmImportList> open(const QString& path)
    {
        DialogScript script;
        script.choose(path);
        frmCompanies::instance();
        auto w = std::make_unique<frmImportList>();
        EXPECT_EQ(script.last().title, "Import Data");
        EXPECT_EQ(script.last().filter, "Import Data Files (*.txt)|*.txt");
        return w;
    }
    static QStringList row(frmImportList& w, int r)
    {
        QStringList out;
        for (int c = 1; c <= 17; ++c)
            out << w.preview->CellText(r, c);
        return out;
    }
    static QStringList headings(frmImportList& w)
    {
        QStringList out;
        for (int c = 1; c <= 17; ++c)
            out << w.preview->ColumnHeading(c);
        return out;
    }
    // Continue, its boxes answered with their default buttons.
    void continueImport(frmImportList& w)
    {
        boxes.reset();
        boxes = std::make_unique<MsgBoxScript>();
        w.cmdContinue->click();
    }
    QStringList values(const QString& sql) const { return column(sql); }

    int files = 0;
};

// The values v0 ... v18 of one line.
QString numbered(int count)
{
    QStringList v;
    for (int i = 0; i < count; ++i)
        v << QString("v%1").arg(i);
    return v.join('\t');
}

TEST_P(Import, ClickSequencesSwapDropAndCancelAsTheHeadingsSay)
{
    const QString path = file({numbered(19)});
    const QStringList defaults{"Title", "First Name", "Last Name", "Job Title", "Email Address", "Company/Mailing Name",
                               "Department", "Address1", "Address2", "Address3", "Town/City", "County", "Postal Code",
                               "Country", "Phone", "Fax", "Short Notes"};
    // A click sequence: heading numbers, "Y"/"N" for the swap answer, "D" for Delete Field
    // (answered Yes), "d" for Delete Field answered No.
    struct Case {
        const char* name;
        QStringList steps;
        QMap<int, QString> headings;   // grid column -> heading, where it differs from the default
        QMap<int, QString> cells;      // grid column -> value shown
        bool continueEnabled;
        bool confirmShown;
    } const cases[] = {
        {"nothing", {}, {}, {{1, "v0"}, {2, "v1"}, {17, "v16"}}, true, false},
        {"one heading selected", {"2"}, {}, {{2, "v1"}}, false, false},
        {"the same heading twice", {"2", "2"}, {}, {{2, "v1"}}, true, false},
        {"swap asked", {"2", "4"}, {}, {{2, "v1"}}, false, true},
        {"swap Yes", {"2", "4", "Y"}, {{2, "Job Title"}, {4, "First Name"}}, {{2, "v1"}, {4, "v3"}}, true, false},
        {"swap No", {"2", "4", "N"}, {}, {{2, "v1"}, {4, "v3"}}, true, false},
        {"drop First Name", {"2", "D"}, {}, {{1, "v0"}, {2, "v2"}, {3, "v3"}, {17, "v17"}}, true, false},
        {"drop it twice", {"2", "D", "2", "D"}, {}, {{2, "v3"}, {17, "v18"}}, true, false},
        {"drop answered No", {"2", "d"}, {}, {{2, "v1"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open(path);
        for (const QString& s : c.steps) {
            if (s == "Y" || s == "N") {
                w->findChild<QPushButton*>(s == "Y" ? "cmdConfirm(0)" : "cmdConfirm(1)")->click();
            } else if (s == "D" || s == "d") {
                MsgBoxScript answer({s == "D" ? vb::vbYes : vb::vbNo});
                w->cmdDeleteCol->click();
                EXPECT_EQ(answer.last().title, "Confirm No Import");
                EXPECT_EQ(answer.last().prompt,
                          "Are you sure you do not want to import the data currently in the First Name field?");
            } else {
                w->ctFieldList->horizontalHeader()->sectionClicked(s.toInt() - 1);
            }
        }
        QStringList expected = defaults;
        for (auto it = c.headings.begin(); it != c.headings.end(); ++it)
            expected[it.key() - 1] = it.value();
        EXPECT_EQ(headings(*w), expected);
        for (auto it = c.cells.begin(); it != c.cells.end(); ++it)
            EXPECT_EQ(w->preview->CellText(0, it.key()), it.value()) << it.key();
        EXPECT_EQ(w->cmdContinue->isEnabled(), c.continueEnabled);
        EXPECT_EQ(!w->cmdConfirm[0]->isHidden(), c.confirmShown);
        // A selection shows its colour; none is left once a question is over.
        const bool selecting = c.steps == QStringList{"2"};
        EXPECT_EQ(w->preview->ColumnColour(2) != -1, selecting || c.confirmShown);
    }
}

// The preview shows every heading and every cell whole, however narrow the column was:
// the table scrolls sideways; a cell names its whole text as its tooltip.
TEST_P(Import, ThePreviewShowsItsHeadingsAndCellsWhole)
{
    const QString path = file({QString::fromUtf8("Ms\tHélène\tÓ Súilleabháin\tGeschäftsführerin\t"
                                                 "helene.osuilleabhain@angstrom-and-son.example\tÅngström & Søn's A/S\t"
                                                 "Accounts\tUnit 4, Harbourside Industrial Estate")});
    auto w = open(path);
    w->show();
    QCoreApplication::processEvents();
    const QHeaderView* header = w->ctFieldList->horizontalHeader();
    const int margin = w->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin = w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->ctFieldList) + 1;
    for (int c = 1; c <= 17; ++c) {
        const QString heading = w->preview->ColumnHeading(c);
        const int room = header->sectionSize(c - 1);
        EXPECT_GE(room, header->fontMetrics().horizontalAdvance(heading) + 2 * margin) << heading.toStdString();
        const QString cell = w->preview->CellText(0, c);
        EXPECT_GE(room, w->ctFieldList->fontMetrics().horizontalAdvance(cell) + 2 * cellMargin) << cell.toStdString();
        EXPECT_EQ(w->preview->data(w->preview->index(0, c - 1), Qt::ToolTipRole).toString(), cell);
    }
    EXPECT_TRUE(w->ctFieldList->horizontalScrollBar()->isVisible());
}

TEST_P(Import, TheSwappedMappingIsWhatIsStoredAndTheHeadingLineIsSkippedWhenTicked)
{
    const QString path = file({"Title\tFirst\tLast\tJob", "Mr\tAnn\tLee\tBoss\tann@x.org\tAcme  \t\t\t\t\t\t\t\t\t 0113 \t", ""});
    auto w = open(path);
    EXPECT_EQ(w->preview->rowCount(), 3);
    w->chkHeadings->click();
    EXPECT_EQ(w->preview->rowCount(), 2);
    EXPECT_EQ(w->preview->CellText(0, 2), "Ann");
    w->ctFieldList->horizontalHeader()->sectionClicked(1);   // First Name
    w->ctFieldList->horizontalHeader()->sectionClicked(3);   // Job Title
    w->findChild<QPushButton*>("cmdConfirm(0)")->click();
    EXPECT_EQ(w->preview->CellText(0, 2), "Ann");            // the preview keeps the file's order
    continueImport(*w);
    EXPECT_EQ(boxes->last().title, "Import Data");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Two lines after the heading: Acme with its contact, and a blank line's company with
    // an empty contact.
    EXPECT_EQ(values("SELECT Company FROM Company ORDER BY CompanyId"), (QStringList{"Acme", ""}));
    EXPECT_EQ(values("SELECT FirstName FROM CompanyContacts ORDER BY ContactId"), (QStringList{"Boss", ""}));
    EXPECT_EQ(values("SELECT JobTitle FROM CompanyContacts ORDER BY ContactId"), (QStringList{"Ann", ""}));
    // The telephone trimmed, in both rows; the reference is the key; both rows stamped.
    EXPECT_EQ(values("SELECT TelephoneNumber FROM Company ORDER BY CompanyId").value(0), "0113");
    EXPECT_EQ(values("SELECT BusinessPhone FROM CompanyContacts ORDER BY ContactId").value(0), "0113");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE Reference = " + QString(onServer() ? "CAST(CompanyId AS CHAR)" : "CompanyId")), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE DTG IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE DTG IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE MainContact <> 0"), 0);
}

TEST_P(Import, AFileInUtf8IsReadAsUtf8AndAnyOtherInTheWesternCodePage)
{
    const QString line = QString::fromUtf8("Ms\tZoë\tMüller\t\t\tUtf Café €5");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QList<Case> cases{
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + line.toUtf8() + "\r\n"},
        {"UTF-8 without a mark", line.toUtf8() + "\n"},
        {"Western code page", vb::ToAnsi(line) + "\r\n"},
        // Each accent a character of its own after its letter, as some systems write files;
        // stored with the letter, as typed text is, so LIKE finds it.
        {"UTF-8 with accents apart", line.normalized(QString::NormalizationForm_D).toUtf8() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM CompanyContacts");
        exec("DELETE FROM Company");
        const QString path = tmp.filePath(QString("enc%1.txt").arg(++files));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        auto w = open(path);
        ASSERT_EQ(w->preview->rowCount(), 1);
        EXPECT_EQ(w->preview->CellText(0, 1), "Ms");   // no mark before the first value
        continueImport(*w);
        EXPECT_EQ(values("SELECT Company FROM Company"), QStringList{QString::fromUtf8("Utf Café €5")});
        EXPECT_EQ(values("SELECT FirstName FROM CompanyContacts"), QStringList{QString::fromUtf8("Zoë")});
        EXPECT_EQ(values("SELECT LastName FROM CompanyContacts"), QStringList{QString::fromUtf8("Müller")});
        EXPECT_EQ(values("SELECT Company FROM Company WHERE Company LIKE '%CAFÉ%'"),
                  QStringList{QString::fromUtf8("Utf Café €5")});
    }
}

TEST_P(Import, WhatTheExportWroteIsReadBackLetterForLetter)
{
    // Each name with a contact; the notes and a phone carry further letters and signs.
    for (const WorldName& n : worldNames()) {
        const long id = addCompany(n.company, {{"Town", n.town}, {"Department", n.department},
                                               {"Notes", n.lastName + " — “" + n.firstName + "” € ½"},
                                               {"TelephoneNumber", "+48 (42) 123-45-67"}});
        addContact(id, {{"FirstName", n.firstName}, {"LastName", n.lastName}, {"MainContact", -1}});
    }
    const QString table = "SELECT Company.Company, Department, Town, Company.Notes, TelephoneNumber, FirstName, LastName "
                          "FROM Company INNER JOIN CompanyContacts ON Company.CompanyId = CompanyContacts.CompanyId";
    auto rowsOf = [&] {
        QStringList out;
        adodb::Connection cn = connect();
        for (adodb::Recordset rs = cn.openRecordset(table, adodb::LockType::ReadOnly); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.fields(i).value().toString();
            out << cells.join('|');
        }
        out.sort();
        return out;
    };
    const QStringList before = rowsOf();
    ASSERT_EQ(before.size(), int(worldNames().size()));

    frmCompanies::instance().RestoreAllRecords();
    const QString path = tmp.filePath("names.txt");
    runExport(path, true);
    ASSERT_EQ(boxes->count(), 2);   // the question and the mail shot's; nothing about letters
    // The file holds each letter in the system's encoding, UTF-8.
    const QByteArray bytes = ExchangeEnv::bytes(path);
    EXPECT_TRUE(bytes.contains(QString("Łódź Branch").toUtf8()));
    EXPECT_FALSE(bytes.contains('?'));

    exec("DELETE FROM CompanyContacts");
    exec("DELETE FROM Company");
    auto w = open(path);
    w->chkHeadings->click();
    // The export's first two columns (the mailing and company flags) are not the import's.
    for (int i = 0; i < 2; ++i) {
        MsgBoxScript answer({vb::vbYes});
        w->ctFieldList->horizontalHeader()->sectionClicked(0);
        w->cmdDeleteCol->click();
    }
    EXPECT_EQ(w->preview->CellText(0, 6), worldNames().front().company);
    continueImport(*w);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(rowsOf(), before);
}

TEST_P(Import, TheContactTestLooksAtTheFirstFiveValuesOfTheLine)
{
    // Line: company only; e-mail only; three values; a company name in the second place
    // with First Name and Company swapped.
    const QString path = file({"\t\t\t\t\tCoOnly", "\t\t\t\tmail@x.org\tMailCo", "a\tb\tc"}, "\n");
    auto w = open(path);
    EXPECT_EQ(w->preview->rowCount(), 3);
    continueImport(*w);
    EXPECT_EQ(values("SELECT Company FROM Company ORDER BY CompanyId"), (QStringList{"CoOnly", "MailCo", ""}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts"), 2);
    EXPECT_EQ(values("SELECT EMailName FROM CompanyContacts ORDER BY ContactId").value(0), "mail@x.org");
    // The three-value line: its company's columns from the mapping unset (Null).
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE Company IS NULL"), 1);

    const QString swapped = file({"\tSwapCo", "\t\t\t\t\tFirstOnly"});
    auto v = open(swapped);
    v->ctFieldList->horizontalHeader()->sectionClicked(1);   // First Name
    v->ctFieldList->horizontalHeader()->sectionClicked(5);   // Company/Mailing Name
    v->findChild<QPushButton*>("cmdConfirm(0)")->click();
    continueImport(*v);
    EXPECT_EQ(values("SELECT Company FROM Company ORDER BY CompanyId").mid(3), (QStringList{"SwapCo", ""}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts"), 3);
}

TEST_P(Import, AValueLongerThanItsFieldCancelsTheImportAfterAtMostElevenLines)
{
    // Exactly the longest accepted: passes.
    auto ok = open(file({QString(20, 'T') + "\t\t\t\t\tCo\t\t\t\t\t\t\t\t\t\t\t" + QString(4096, 'n')}));
    continueImport(*ok);
    EXPECT_EQ(boxes->last().title, "Import Data");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company"), 1);

    auto over = open(file({"\t\t\t\t\tCo\t\t\t\t\t\t\t\t\t\t\t" + QString(4097, 'n')}));
    continueImport(*over);
    EXPECT_EQ(titles(boxes->shown()), (QStringList{"Data Too Long", "Import Cancelled"}));
    EXPECT_EQ(boxes->shown()[0].prompt,
              "The entry " + QString(4097, 'n') + " is too long to fit in the Short Notes field.\r\rIt will not accept more than "
              "4096 characters.\r\rThis record will not be imported.");
    EXPECT_EQ(over->result(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company"), 1);

    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QString(21, 'T');
    auto many = open(file(twelve));
    continueImport(*many);
    EXPECT_EQ(boxes->count(), 12);
    EXPECT_EQ(titles(boxes->shown()).count("Data Too Long"), 11);
    EXPECT_EQ(boxes->last().title, "Import Cancelled");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company"), 1);
}

TEST_P(Import, ARefusedRowMidwayLeavesNothingAndTheWindowOpen)
{
    const long existing = addCompany("Old", {{"Reference", "x"}});
    // The second imported company's key is taken as a reference already.
    exec("UPDATE Company SET Reference = ? WHERE CompanyId = ?", {QString::number(existing + 2), qlonglong(existing)});
    auto w = open(file({"\t\t\t\t\tFirst", "\t\t\t\t\tSecond", "\t\t\t\t\tThird"}));
    continueImport(*w);
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->last().title, "ImportData");
    // The number and the text apart, as in every other such box.
    EXPECT_TRUE(boxes->last().prompt.startsWith("-2147467259 The changes you requested to the table were not successful"))
        << boxes->last().prompt.toStdString();
    EXPECT_TRUE(boxes->last().prompt.contains("duplicate values"));
    EXPECT_EQ(w->result(), 0);
    EXPECT_EQ(values("SELECT Company FROM Company"), QStringList{"Old"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts"), 0);
}

// A colleague's long save holds the data past the wait: "Data File Busy", nothing stored, and
// the window stays for the same Continue once the save elsewhere has ended.
TEST_P(Import, AColleaguesLongSaveIsToldAsBusyAndTheWindowStaysForTheNextContinue)
{
    addCompany("Old");
    auto w = open(file({"\t\t\t\t\tÅngström & Søn's\tŁódź"}));
    std::optional<LongSave> colleague;
    if (onServer())
        colleague.emplace(connect(), "UPDATE Company SET Town = 'theirs'");
    else
        colleague.emplace(dataFile);
    continueImport(*w);
    EXPECT_EQ(titles(boxes->shown()), QStringList{"Data File Busy"});
    EXPECT_EQ(w->result(), 0);
    colleague.reset();
    EXPECT_EQ(values("SELECT Company FROM Company ORDER BY CompanyId"), QStringList{"Old"});
    continueImport(*w);
    EXPECT_EQ(titles(boxes->shown()), QStringList{"Import Data"});
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(values("SELECT Company FROM Company ORDER BY CompanyId"), (QStringList{"Old", "Ångström & Søn's"}));
}

TEST_P(Import, CancellingTheFileChoiceEndsTheCommandWithoutAMessage)
{
    frmCompanies::instance();
    DialogScript script;
    script.cancel();
    MsgBoxScript none;
    ModalScript modals;
    qv::mnuFileImport();
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(modals.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, Import, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
