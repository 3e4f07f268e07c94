// The export: the text file byte for byte and the workbook read back, on the data file and
// on MariaDB, for no search and a search, main contacts only and every contact, without
// and with user fields; the choice of the target file and the progress window.
#include "exchangeenv.h"

#include "platform/ansitext.h"
#include "testsupport/smalldisk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <zip.h>

using namespace qvtest;

namespace {

const QString Tab = "\t";

// The heading line with the default terms, user-field headings between the reference and
// the business phone.
QString headingLine(const QStringList& userFields, bool workbook = false)
{
    QStringList h{"NeverMail", "NotACompany", "Title", "FirstName", "LastName", "Job Title", "EMailName",
                  "CompanyOrMailingName", "Department", "Address1", "Address2", "Address3", "Town/City", "County",
                  "Postal Code", "Country", "Phone", "Fax", workbook ? "Short Notes" : "Notes", "Website", "Referred By",
                  "Last Mailed", "Status", "Category", "Employees", "First Contacted", "Reference"};
    h << userFields << QStringList{"Business Phone", "Home", "Mobile", "Fax", "NextCallDate", "NextCallComment", "Main Contact"};
    return h.join(Tab);
}

QString shortDate(const QDate& d)
{
    return ProgramSettings::shortDate(d);
}

// One expected line: the company's and the contact's columns (an empty contact for a
// company without contacts).
QString line(const QString& company, const QString& contact, bool userFields)
{
    QStringList c(34 + (userFields ? 2 : 0));
    auto set = [&](int column, const QString& v) { c[column - 1] = v; };   // columns numbered from 1
    const int after = userFields ? 2 : 0;
    set(1, "OK to mail");
    set(2, "Company");
    set(34 + after, "No");
    if (company == "Alpha") {
        set(1, "Do not mail");
        set(8, QString::fromUtf8("Alpha é"));
        set(10, QString::fromUtf8("1 Rue €"));
        set(13, "Leeds");
        set(19, "one two");
        set(22, shortDate(QDate(2024, 3, 1)));
        set(25, "12");
        set(27, "A1");
        if (userFields) {
            set(28, "North East");
            set(29, shortDate(QDate(2025, 1, 31)));
        }
    } else if (company == "Beta") {
        set(2, "Individual");
        set(8, "Beta");
        set(13, "Leeds");
        set(27, "B2");
    } else {
        set(8, "Gamma");
        set(13, "York");
        set(27, "C3");
    }
    if (contact == "Ann") {
        set(4, "Ann");
        set(5, "Lee");
        set(32 + after, shortDate(QDate(2024, 5, 6)) + " 14:30:00");
        set(34 + after, "Yes");
    } else if (!contact.isEmpty()) {
        set(4, contact);
    }
    return c.join(Tab);
}

struct Case {
    const char* name;
    QString search;   // the company list's filter, empty for none
    bool mainOnly;
    QStringList lines;   // "company/contact"
};

const Case cases[] = {
    {"NoSearchMainContacts", "", true, {"Alpha/Ann", "Beta/"}},
    {"NoSearchEveryContact", "", false, {"Alpha/Ann", "Alpha/Bob", "Beta/", "Gamma/Cy"}},
    {"SearchMainContacts", "Town = 'Leeds'", true, {"Alpha/Ann", "Beta/"}},
    {"SearchEveryContact", "Town = 'Leeds'", false, {"Alpha/Ann", "Alpha/Bob", "Beta/"}},
};

QStringList expectedLines(const Case& c, bool userFields)
{
    QStringList out;
    for (const QString& l : c.lines)
        out << line(l.section('/', 0, 0), l.section('/', 1), userFields);
    out.sort();
    return out;
}

class Export : public ExchangeEnv {
protected:
    QString target(const QString& name) const { return tmp.filePath(name); }
};

TEST_P(Export, TheTextFileHoldsEveryCaseByteForByte)
{
    for (bool userFields : {false, true}) {
        if (userFields) {
            addUserField("Region", false, 1);
            addUserField("Renewal", true, 2);
        }
        exec("DELETE FROM CompanyContacts");
        exec("DELETE FROM Company");
        addExportCompanies(userFields);
        releaseWindows();
        frmCompanies::instance();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (userFields ? " with user fields" : ""));
            if (c.search.isEmpty())
                frmCompanies::instance().RestoreAllRecords();
            else
                search(c.search);
            const QString path = target(QString(c.name) + (userFields ? "U" : "") + ".txt");
            runExport(path, c.mainOnly);
            const QByteArray file = bytes(path);
            ASSERT_TRUE(file.endsWith("\r\n"));
            QStringList lines = QString::fromUtf8(file.chopped(2)).split("\r\n");
            EXPECT_EQ(lines.takeFirst(), headingLine(userFields ? QStringList{"Region", "Renewal"} : QStringList{}));
            lines.sort();
            EXPECT_EQ(lines, expectedLines(c, userFields));
            // The system's encoding, UTF-8: é and € as their UTF-8 bytes.
            EXPECT_TRUE(file.contains(QByteArray("Alpha \xC3\xA9")));
            EXPECT_TRUE(file.contains(QByteArray("1 Rue \xE2\x82\xAC")));
            EXPECT_EQ(endLabel, "Data exported to " + path);
            EXPECT_EQ(titles(boxes->shown()), (QStringList{"Export Data", "Create "}));
        }
    }
}

TEST_P(Export, TheWorkbookHoldsTypedCellsAndLongDateColumns)
{
    addUserField("Region", false, 1);
    addUserField("Renewal", true, 2);
    addExportCompanies(true);
    frmCompanies::instance();
    const QString path = target("list.xlsx");
    runExport(path, false);
    ASSERT_TRUE(QFileInfo::exists(path));
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(zipEntry(path, "xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"dddd, mmmm dd, yyyy\"")) << styles.toStdString();
    // Headings: the notes column is "Short Notes".
    EXPECT_TRUE(sheet.contains("<t>Short Notes</t>"));
    EXPECT_FALSE(sheet.contains("<t>Notes</t>"));
    // The long-date columns: Last Mailed (V), the date user field (AC), NextCallDate (AH).
    for (const char* col : {"V", "AC", "AH"})
        EXPECT_TRUE(QRegularExpression(QString("<col min=\"%1\" max=\"%1\"[^>]* style=").arg(
                        col == QString("V") ? 22 : col == QString("AC") ? 29 : 34))
                        .match(sheet)
                        .hasMatch())
            << col;
    // A date is a number: 2024-03-01 is day 45352 of the spreadsheet calendar.
    EXPECT_TRUE(QRegularExpression("<c r=\"V\\d+\" s=\"\\d+\"><v>45352</v></c>").match(sheet).hasMatch()) << sheet.toStdString();
    // 2024-05-06 14:30 with its time of day.
    EXPECT_TRUE(sheet.contains("<v>45418.60416666")) << sheet.toStdString();
    // Flags as words, notes and user fields on one line, texts as inline texts.
    EXPECT_TRUE(sheet.contains("<t>Do not mail</t>"));
    EXPECT_TRUE(sheet.contains("<t>one two</t>"));
    EXPECT_TRUE(sheet.contains("<t>North East</t>"));
    EXPECT_TRUE(sheet.contains(QString::fromUtf8("<t>1 Rue €</t>")));
    // Four rows of data under the heading row.
    EXPECT_TRUE(sheet.contains("<row r=\"5\""));
    EXPECT_FALSE(sheet.contains("<row r=\"6\""));
}

TEST_P(Export, NoLineBreakOrTabInAnyFieldSplitsARecordOrShiftsItsFields)
{
    addUserField("Region", false, 1);
    const long lines = addCompany("Lines", {{"Reference", "L1"}, {"Notes", "first\nsecond"}, {"Address1", "1 High St\r\nFlat 2"},
                                            {"Region", "North\rEast"}, {"Town", "Leeds\tWest"}});
    addContact(lines, {{"FirstName", "Ann"}, {"MainContact", -1}, {"NextCallComment", "ring\r\nback\tsoon"}});
    addCompany("Tabs", {{"Reference", "T1"}, {"Notes", "a\tb\r\nc\rd\n\ne"}});
    addCompany("Plain", {{"Reference", "P1"}});
    frmCompanies::instance();
    const QString path = target("lines.txt");
    runExport(path, false);
    // Read back by a reader we did not write: tab-delimited, UTF-8, no quoting.
    const QByteArray json = runPython(
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))))\n",
        {path});
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), 4) << json.toStdString();   // the headings and one line per company
    const QStringList headings = headingLine({"Region"}).split(Tab);
    QMap<QString, QStringList> byReference;
    for (const QJsonValue& row : rows) {
        QStringList fields;
        for (const QJsonValue& f : row.toArray())
            fields << f.toString();
        EXPECT_EQ(fields.size(), headings.size()) << fields.join('|').toStdString();
        byReference.insert(fields.value(headings.indexOf("Reference")), fields);
    }
    const QStringList l = byReference.value("L1");
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l[headings.indexOf("Notes")], "first second");
    EXPECT_EQ(l[headings.indexOf("Address1")], "1 High St Flat 2");
    EXPECT_EQ(l[headings.indexOf("Region")], "North East");
    EXPECT_EQ(l[headings.indexOf("Town/City")], "Leeds West");
    EXPECT_EQ(l[headings.indexOf("NextCallComment")], "ring back soon");
    EXPECT_EQ(byReference.value("T1").value(headings.indexOf("Notes")), "a b c d  e");
}

TEST_P(Export, ANoteLongerThanACellIsCutToTheCellsLimitAndTheWorkbookIsWritten)
{
    const QString note = QString("x").repeated(40000);
    addCompany("Long", {{"Reference", "L1"}, {"Notes", note}});
    addCompany("After", {{"Reference", "A2"}, {"Notes", QString::fromUtf8("short é")}});
    frmCompanies::instance();
    const QString path = target("long.xlsx");
    runExport(path, true);
    EXPECT_EQ(endLabel, "Data exported to " + path);
    EXPECT_FALSE(titles(boxes->shown()).contains("Quorvia")) << titles(boxes->shown()).join('|').toStdString();
    // The archive is sound, and a reader we did not write finds every row, the long note cut.
    QProcess unzip;
    unzip.start("unzip", {"-t", path});
    ASSERT_TRUE(unzip.waitForFinished(-1));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    const QByteArray json = runPython(
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "print(json.dumps([[c.value if isinstance(c.value, (str, int, float)) or c.value is None else str(c.value)"
        " for c in r] for r in ws.iter_rows()]))\n",
        {path});
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), 3);
    const QStringList headings = headingLine({}, true).split(Tab);
    QMap<QString, QString> notes;
    for (const QJsonValue& row : rows)
        notes.insert(row.toArray().at(headings.indexOf("Reference")).toString(),
                     row.toArray().at(headings.indexOf("Short Notes")).toString());
    EXPECT_EQ(notes.value("L1"), QString("x").repeated(32767));
    EXPECT_EQ(notes.value("A2"), QString::fromUtf8("short é"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Export, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

// ---- The target file and the progress window (the data file only) ---------------------

class ExportFile : public Export {};

TEST_P(ExportFile, TheNameDecidesTheFormAndAnExistingFileIsOnlyReplacedAfterYes)
{
    addExportCompanies(false);
    frmCompanies::instance();
    // "a.TXT" and a name without "txt" at its end are written as workbooks.
    runExport(target("a.TXT"), true);
    EXPECT_TRUE(bytes(target("a.TXT")).startsWith("PK"));
    runExport(target("a.txt"), true);
    EXPECT_TRUE(bytes(target("a.txt")).startsWith("NeverMail\t"));
    EXPECT_EQ(dialogs->last().defaultExt, "txt");
    EXPECT_EQ(dialogs->last().title, "Export Data");
    EXPECT_EQ(dialogs->last().filter, "Text Files (*.txt)|*.txt|Excel WorkBooks (*.xlsx)|*.xlsx");

    // An existing file: No leaves it as it was.
    QFile old(target("old.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep me, a longer text than the export would leave behind............................");
    old.close();
    const QByteArray before = bytes(target("old.txt"));
    runExport(target("old.txt"), true, {vb::vbNo}, false);
    EXPECT_EQ(bytes(target("old.txt")), before);
    ASSERT_EQ(boxes->count(), 3);
    EXPECT_EQ(boxes->shown()[1].title, "File Exists");
    EXPECT_EQ(boxes->shown()[1].prompt, "The file " + target("old.txt") + " already exists.\r\nThis file will be "
                                        "overwritten by the new file.\r\nAre you sure you wish to continue?");
    EXPECT_EQ(boxes->last().prompt, "Export data cancelled");

    // Yes: replaced from the start.
    runExport(target("old.txt"), true, {vb::vbYes, vb::vbNo});
    EXPECT_TRUE(bytes(target("old.txt")).startsWith("NeverMail\t"));
    EXPECT_FALSE(bytes(target("old.txt")).contains("keep me"));
}

TEST_P(ExportFile, CancelAMissingFolderAndAnUnwritableTargetWriteNothing)
{
    addExportCompanies(false);
    frmCompanies::instance();
    struct {
        const char* name;
        QString path;
        QString title;
        QString prompt;
    } const rows[] = {
        {"Cancel", "", "Quorvia", "Export data cancelled"},
        // The export's own words, the folder named, and no word of drives.
        {"missing folder", tmp.filePath("nowhere/a.txt"), "Quorvia",
         "Export Cancelled\r\n\r\nThe folder " + QDir::toNativeSeparators(tmp.filePath("nowhere")) + " does not exist."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        runExport(r.path, true, {}, false);
        for (const auto& b : boxes->shown())
            EXPECT_NE(b.title, "Backup Error");
        EXPECT_EQ(boxes->last().prompt, r.prompt);
        EXPECT_EQ(boxes->last().title, r.title);
        EXPECT_FALSE(qv::IsFormLoaded("frmExportProgress"));
    }
    // A target that cannot be written (a folder of that name), answered Yes: the error, the
    // folder unchanged, no progress window left.
    const QString ro = target("ro.txt");
    ASSERT_TRUE(QDir().mkpath(ro));
    runExport(ro, true, {vb::vbYes}, false);
    EXPECT_EQ(boxes->last().title, "Export Data Error");
    EXPECT_EQ(boxes->last().prompt, "75 Path/File access error");
    EXPECT_TRUE(QFileInfo(ro).isDir());
    EXPECT_FALSE(qv::IsFormLoaded("frmExportProgress"));
}

TEST_P(ExportFile, TheBarStopsAtTheCompanyCountAndAnEmptyListKeepsAMaximumOfOne)
{
    // More rows than companies (every contact): the bar ends at N = 3.
    addExportCompanies(false);
    frmCompanies::instance();
    runExport(target("p.txt"), false);
    EXPECT_EQ(progressMax, 3);
    EXPECT_EQ(progress, 3);
    // Fewer rows than companies (main contacts: Gamma gives none): the bar jumps to N.
    runExport(target("q.txt"), true);
    EXPECT_EQ(progress, 3);
    // An empty list: maximum 1, the bar empty, the file only its heading.
    exec("DELETE FROM CompanyContacts");
    exec("DELETE FROM Company");
    releaseWindows();
    frmCompanies::instance();
    runExport(target("e.txt"), true);
    EXPECT_EQ(progressMax, 1);
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(vb::FromAnsi(bytes(target("e.txt"))), headingLine({}) + "\r\n");
}

TEST_P(ExportFile, AWorkbookThatCannotBeWrittenSaysWhy)
{
    addExportCompanies(false);
    frmCompanies::instance();
    const QString ro = target("ro.xlsx");
    ASSERT_TRUE(QDir().mkpath(ro));
    runExport(ro, true, {vb::vbYes}, false);
    EXPECT_EQ(boxes->last().title, "Quorvia");
    EXPECT_TRUE(boxes->last().prompt.startsWith("Export Cancelled\r\n\r\nThe workbook could not be written: the file "))
        << titles(boxes->shown()).join('|').toStdString() << ": " << boxes->last().prompt.toStdString();
    EXPECT_FALSE(qv::IsFormLoaded("frmExportProgress"));
}

// A full disk: the export says so, the earlier export stays as it was and no temporary is
// left beside it.
TEST_P(ExportFile, AFullDiskSaysSoAndLeavesTheEarlierExport)
{
    SmallDisk disk(1024, QString(), SmallDisk::Kind::Fixed);   // the export refuses a RAM drive
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    addExportCompanies(false);
    frmCompanies::instance();
    const QString path = disk.filePath("export.txt");
    runExport(path, true);
    const QByteArray json = runPython(
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    names = [r[7] for r in csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE)]\n"
        "print(json.dumps(names[:1] + sorted(names[1:])))\n",
        {path});
    EXPECT_EQ(QJsonDocument::fromJson(json).array(), QJsonArray({"CompanyOrMailingName", "Alpha é", "Beta"}))
        << json.toStdString();
    const QByteArray before = bytes(path);

    disk.fill();
    runExport(path, true, {vb::vbYes}, false);
    EXPECT_EQ(boxes->last().title, "Export Data Error");
    EXPECT_EQ(boxes->last().prompt, "61 Disk full");
    EXPECT_FALSE(qv::IsFormLoaded("frmExportProgress"));
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "export.txt"}));
}

INSTANTIATE_TEST_SUITE_P(DataFile, ExportFile, ::testing::Values(adodb::Backend::File), backendName);

TEST(ExportFilters, TheDialogTurnsTheSearchIntoTheReportFilterAndTheChoiceIntoTheCondition)
{
    EXPECT_EQ(qv::ReportFilterOf("SELECT * FROM Company ORDER BY Company"), "");
    EXPECT_EQ(qv::ReportFilterOf("SELECT * FROM Company WHERE Company.Town = 'Leeds' ORDER BY Company"),
              " WHERE( Company.Town = 'Leeds')");
    EXPECT_EQ(qv::ReportFilterOf("SELECT * FROM Company WHERE Company = 'SOMEWHERE LTD' ORDER BY Company"),
              " WHERE( Company = 'SOMEWHERE LTD')");
    EXPECT_EQ(qv::ReportFilterOf("SELECT * FROM Company WHERE Company = 'MAIL ORDER' ORDER BY Company"),
              " WHERE( Company = 'MAIL)");
    qv::gstrSqlTrue = "-1";
    EXPECT_EQ(qv::MainContactFilterOf("Export", true), " AND CompanyContacts.MainContact = -1");
    EXPECT_EQ(qv::MainContactFilterOf("Export", false), "");
    EXPECT_EQ(qv::MainContactFilterOf("EMail", true), " AND MainContact = -1");
    EXPECT_EQ(qv::MainContactFilterOf("Address", true), " AND MainContact = -1");
    EXPECT_EQ(qv::MainContactFilterOf("export", true), "");
}

} // namespace
