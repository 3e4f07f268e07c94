// The Converter from its window: the earlier version's file, key and offline copy as the
// fixture leaves them, the person's answers scripted.

#include "earlierversion.h"

#include "converter/frmconvert.h"
#include "converter/inputbox.h"
#include "datamodel/schema.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/registrystore.h"
#include "startup/registerdatabase.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/anotheruser.h"
#include "testsupport/damagedfile.h"
#include "testsupport/earlierdatafile.h"
#include "testsupport/longsave.h"
#include "testsupport/dialogscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/openingprogram.h"
#include "testsupport/smalldisk.h"
#include "testsupport/testenv.h"
#include "testsupport/unfinishedsave.h"

#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <array>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <linux/capability.h>
#include <string>
#include <utility>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using qvtest::EarlierVersionTest;

// Types txt into the input box titled title and presses OK.
qvtest::ModalScript::Driver answerInput(const QString& title, const QString& text)
{
    return [title, text](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), title);
        d.findChild<QLineEdit*>(QStringLiteral("txtInput"))->setText(text);
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    };
}

QStringList titles(const qvtest::MsgBoxScript& boxes)
{
    QStringList out;
    for (const vb::MsgBoxCall& c : boxes.shown())
        out << c.title;
    return out;
}

class ConverterTest : public EarlierVersionTest {
protected:
    void SetUp() override
    {
        EarlierVersionTest::SetUp();
        QObject::connect(&form, &QDialog::finished, [this] { unloaded = true; });
        form.show();
    }

    void pressConvert() { form.findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click(); }

    // The answers that rename the fixture's "Order" and "Cost (GBP)" fields.
    void renameUserFields(qvtest::ModalScript& modal)
    {
        modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Field Name"), QStringLiteral("Order Ref")));
        // An empty answer keeps the name, which is refused again.
        modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Character"), QString()));
        modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Character"), QStringLiteral("Cost GBP")));
    }

    adodb::Connection openConverted() const
    {
        adodb::Connection cn;
        cn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + targetFile()
                + QStringLiteral(";Persist Security Info=False"));
        return cn;
    }

    qvconv::frmConvert form;
    bool unloaded = false;
};

QVariant valueOf(adodb::Connection& cn, const QString& sql, const QVariantList& params = {})
{
    adodb::Recordset rs;
    rs.open(sql, cn, adodb::LockType::ReadOnly, params);
    return rs.eof() ? QVariant() : rs.fields(0).value();
}

TEST_F(ConverterTest, WindowShowsTheWarning)
{
    EXPECT_EQ(form.windowTitle(), "WARNING - PLEASE READ CAREFULLY");
    const QString text = form.findChild<QLabel*>(QStringLiteral("lblConvert"))->text();
    EXPECT_TRUE(text.startsWith("Quorvia data from a previous version has been detected"));
    EXPECT_TRUE(text.contains("only use the new program.\n\nThe new program cannot share data"));
    EXPECT_TRUE(text.endsWith("then uninstall this new program from your PC."));
}

TEST_F(ConverterTest, AScreenReaderReadsTheWindowAndTheRenameBoxByTheirLabels)
{
    QStringList found = qvtest::misnamedControls(form);
    qvtest::ModalScript modal;
    modal.expect(QStringLiteral("InputBox"), [&](QDialog& d) {
        found << qvtest::misnamedControls(d);
        d.reject();
    });
    qvconv::InputBox(QStringLiteral("Rename the field:"), QStringLiteral("Illegal Character"), QStringLiteral("Coût (€)"));
    EXPECT_EQ(modal.pending(), 0);
    EXPECT_EQ(found, QStringList());
}

TEST_F(ConverterTest, FullConversion)
{
    qvtest::MsgBoxScript boxes;
    qvtest::ModalScript modal;
    qvtest::DialogScript dialogs;
    renameUserFields(modal);
    dialogs.choose(targetFile());
    const QStringList earlierRows = qvtest::rowsOf(oldFile("dat"));

    pressConvert();

    EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Sharing on a network", "Not Allowed", "Not Allowed",
                                          "Conversion Complete"}));
    EXPECT_EQ(boxes.shown()[2].prompt,
              "Sorry but the ( ( ) is not a permitted character in a field name. You will need to rename it in the next step.");
    EXPECT_EQ(boxes.last().prompt, "Conversion has been completed. You may now use your new software with the "
                                   "converted data. Start your new program again.");
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().kind, vb::CommonDialogKind::Save);
    EXPECT_EQ(dialogs.last().title, "Choose the location to save the converted file");
    EXPECT_EQ(dialogs.last().fileName, "QVData.dat");
    EXPECT_EQ(dialogs.last().initDir, folder());
    EXPECT_EQ(dialogs.last().filter, "Data(*.dat)|*.dat");

    // Files and the key as the earlier version's programs and the main program see them.
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(runConverter(), 0);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MFQuorvia.old"});
    EXPECT_EQ(qvtest::rowsOf(oldFile("old")).join("\n").toStdString(), earlierRows.join("\n").toStdString());
    EXPECT_FALSE(QFile::exists(appFolder() + "/MFQuorvia.ofl"));
    EXPECT_EQ(qvtest::readOnFile(appFolder() + "/MFQuorvia.bak", "SELECT Company FROM Company WHERE CompanyId = 5"),
              "Offline Ltd");
    ASSERT_TRUE(QFile::exists(targetFile()));

    adodb::Connection cn = openConverted();
    // Every table and column of the current design.
    for (const qvdm::Table& t : qvdm::tables())
        for (const qvdm::Column& c : t.columns)
            EXPECT_NO_THROW(cn.execute(QStringLiteral("SELECT [%1] FROM [%2] WHERE 1 = 0").arg(c.name, t.name)))
                << t.name.toStdString() << "." << c.name.toStdString();

    // Every row, under its new names, with its key.
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM Company").toInt(), 3);
    EXPECT_EQ(valueOf(cn, "SELECT Company FROM Company WHERE CompanyId = 3").toString(), "Carter's");
    EXPECT_EQ(valueOf(cn, "SELECT PostalCode FROM Company WHERE CompanyId = 1").toString(), "LS1 4AP");
    EXPECT_EQ(valueOf(cn, "SELECT IncludeInNextMailing FROM Company WHERE CompanyId = 1").toInt(), -1);
    EXPECT_EQ(valueOf(cn, "SELECT NumberOfEmployees FROM Company WHERE CompanyId = 1").toString(), "25+");
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM Company WHERE NeverMail = 0 AND IndiNoComp = 0").toInt(), 3);
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM CompanyContacts").toInt(), 3);
    EXPECT_EQ(valueOf(cn, "SELECT LastName FROM CompanyContacts WHERE CompanyId IS NULL").toString(), "Loner");
    EXPECT_EQ(valueOf(cn, "SELECT NextCallDate FROM CompanyContacts WHERE ContactId = 1").toDate(), QDate(2003, 2, 1));
    EXPECT_EQ(valueOf(cn, "SELECT FaxNo FROM CompanyContacts WHERE ContactId = 1").toString(), "0113 496 0001");
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM Calls WHERE CompanyId = 1").toInt(), 2);
    EXPECT_EQ(valueOf(cn, "SELECT Subject FROM Requests WHERE RequestId = 1").toString(), "Brochure");
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM ProspectType WHERE ProspectId IN ('Hot', 'Cold')").toInt(), 2);

    // The user fields: columns and catalogue renamed alike, the unordered ones numbered
    // in FieldId order, the ordered one left as it was.
    const struct {
        int fieldId;
        const char* name;
        int order;
        QVariant value;
    } fields[] = {{1, "Sales_Region", 4, "North"},
                  {3, "Order_Ref", 1, "PO-7"},
                  {7, "Cost_GBP", 2, "12.50"},
                  {9, "Renewal_Date", 3, QDate(2003, 1, 31)}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(valueOf(cn, "SELECT FieldName FROM FieldList WHERE FieldId = ?", {f.fieldId}).toString(), f.name);
        EXPECT_EQ(valueOf(cn, "SELECT FieldOrder FROM FieldList WHERE FieldId = ?", {f.fieldId}).toInt(), f.order);
        EXPECT_EQ(valueOf(cn, QStringLiteral("SELECT [%1] FROM Company WHERE CompanyId = 1").arg(f.name)), f.value);
    }

    // Widths of the current design, the earlier indexes kept.
    adodb::Recordset contacts;
    contacts.open("SELECT FaxNo, EMailName FROM CompanyContacts", cn);
    EXPECT_EQ(contacts.fields("FaxNo").definedSize(), 50);
    EXPECT_EQ(contacts.fields("EMailName").definedSize(), 100);
    contacts.close();
    EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'ContactsCompany' "
                          "AND tbl_name = 'CompanyContacts'").toInt(), 1);

    // A new company goes on from the earlier version's last number, not from the last row.
    cn.execute("INSERT INTO Company (Company, Reference) VALUES ('New Ltd', 'N1')");
    EXPECT_EQ(valueOf(cn, "SELECT CompanyId FROM Company WHERE Company = 'New Ltd'").toInt(), 5);
}

TEST_F(ConverterTest, ConvertedFileRefusesWhatTheCurrentDesignRefuses)
{
    {
        qvtest::MsgBoxScript boxes;
        qvtest::ModalScript modal;
        qvtest::DialogScript dialogs;
        renameUserFields(modal);
        dialogs.choose(targetFile());
        pressConvert();
        ASSERT_EQ(runConverter(), 0);
    }
    adodb::Connection cn = openConverted();
    cn.execute("INSERT INTO CategoryType (CatId) VALUES ('Retail')");
    EXPECT_NO_THROW(cn.execute("UPDATE Company SET Category = 'Retail' WHERE CompanyId = 1"));

    const struct {
        const char* sql;
        const char* refusal;
    } refused[] = {
        {"UPDATE Company SET Category = 'Wholesale' WHERE CompanyId = 2", "related record is required"},
        {"INSERT INTO Sales (SaleKeyId) VALUES ('S1')", "duplicate values"},
        {"INSERT INTO CategoryType (CatId) VALUES ('Retail')", "duplicate values"},
        {"INSERT INTO Diary (KeyId, Who) VALUES ('K1', 'Anna')", "duplicate values"},
        {"INSERT INTO Tasks (KeyId, Item) VALUES ('T1', 'Ring')", "duplicate values"},
        {"INSERT INTO DiaryUsers (Who) VALUES ('Anna')", "duplicate values"},
        {"INSERT INTO MailCampaign (CampaignId) VALUES ('M1')", "duplicate values"},
        {"INSERT INTO Diary (KeyId, Who) VALUES (NULL, 'Anna')", "cannot contain a Null value"},
    };
    // Each keyed row once, so that the second one is refused.
    for (const char* first : {"INSERT INTO Sales (SaleKeyId) VALUES ('S1')", "INSERT INTO Diary (KeyId, Who) VALUES ('K1', 'Bob')",
                              "INSERT INTO Tasks (KeyId, Item) VALUES ('T1', 'Write')", "INSERT INTO DiaryUsers (Who) VALUES ('Anna')",
                              "INSERT INTO MailCampaign (CampaignId) VALUES ('M1')"})
        cn.execute(first);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        try {
            cn.execute(r.sql);
            ADD_FAILURE() << "accepted";
        } catch (const adodb::AdoError& e) {
            EXPECT_TRUE(e.description().contains(r.refusal, Qt::CaseInsensitive)) << e.description().toStdString();
        }
    }
}

TEST_F(ConverterTest, CancelEndsTheProgramAndChangesNothing)
{
    qvtest::MsgBoxScript boxes;
    EXPECT_THROW(form.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(), vb::ProgramEnded);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(contents(oldFile("dat")), earlierBytes);
    EXPECT_FALSE(QFile::exists(oldFile("new")));
    EXPECT_TRUE(QFile::exists(appFolder() + "/MFQuorvia.ofl"));
    EXPECT_FALSE(QFile::exists(targetFile()));
}

TEST_F(ConverterTest, NoToTheQuestionOrCancelledSaveConvertsNothing)
{
    qvtest::MsgBoxScript boxes({vb::vbNo});
    qvtest::DialogScript dialogs;
    pressConvert();
    EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs"}));
    EXPECT_EQ(dialogs.count(), 0);

    // Another name, or the name in other letters, is refused and the dialog comes back;
    // then it is cancelled.
    dialogs.choose(target() + "/Converted.dat");
    dialogs.choose(target() + "/QVDATA.DAT");
    dialogs.cancel();
    pressConvert();
    EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Close Down Programs", "Sharing on a network", "Error", "Error"}));
    EXPECT_EQ(boxes.last().prompt,
              "You must keep the filename of QVData.dat and just choose the folder to store it. Please try again.");
    EXPECT_EQ(dialogs.count(), 3);

    EXPECT_FALSE(unloaded);
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(contents(oldFile("dat")), earlierBytes);
    EXPECT_FALSE(QFile::exists(targetFile()));
    EXPECT_FALSE(QFile::exists(target() + "/Converted.dat"));
}

// The earlier offline copy is kept as "MFQuorvia.bak" over an earlier one. On a full disk, one
// that nobody else has open is still kept whole: it takes the name, which needs no room. One
// that another program has open must be copied: the copy fails, and the earlier backup stays
// as it was, and so does the offline copy.
TEST_F(ConverterTest, TheOfflineCopysBackupOnAFullDiskLeavesTheEarlierBackupAsItWas)
{
    const QString ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    for (const bool openElsewhere : {false, true}) {
        SCOPED_TRACE(openElsewhere ? "open in another program" : "open nowhere else");
        adodb::releaseIdleConnections();
        QFile::remove(ofl);
        QFile::remove(bak);
        qvtest::SmallDisk disk(2048, appFolder());
        QV_SKIP_WITHOUT_SMALL_DISK(disk);
        const QByteArray backup = QByteArray("the earlier backup of the offline copy ").repeated(2000);
        QFile earlierBackup(bak);
        ASSERT_TRUE(earlierBackup.open(QIODevice::WriteOnly));
        ASSERT_EQ(earlierBackup.write(backup), backup.size());
        earlierBackup.close();
        qvtest::writeEarlierDataFile(ofl);
        qvtest::execOnFile(ofl, "CREATE TABLE Pictures (Picture BLOB); "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                "INSERT INTO Pictures SELECT randomblob(6000) FROM n");
        const QByteArray offline = contents(ofl);
        // Another program that has it open as its input.
        QProcess other;
        if (openElsewhere) {
            other.setStandardInputFile(ofl);
            qvtest::endsWithTest(other);
            other.start("sleep", {"infinity"});
            ASSERT_TRUE(other.waitForStarted(-1)) << other.errorString().toStdString();
        }
        disk.fill();
        {
            qvtest::MsgBoxScript boxes;
            qvtest::DialogScript dialogs;
            dialogs.cancel();
            pressConvert();
        }
        if (openElsewhere) {
            EXPECT_EQ(contents(bak), backup);
            EXPECT_EQ(contents(ofl), offline);
            EXPECT_EQ(QDir(appFolder()).entryList(QDir::Files | QDir::Hidden),
                      QStringList({".filler", "MFQuorvia.bak", "MFQuorvia.ofl"}));
            other.kill();
            other.waitForFinished(-1);
        } else {
            EXPECT_EQ(contents(bak), offline);
            EXPECT_EQ(QDir(appFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "MFQuorvia.bak"}));
        }
    }
}

TEST_F(ConverterTest, NoEarlierDataFileClearsTheValue)
{
    QFile::remove(oldFile("dat"));
    qvtest::MsgBoxScript boxes;
    pressConvert();

    ASSERT_EQ(titles(boxes), QStringList({"Close Down Programs", "No File found"}));
    EXPECT_TRUE(boxes.last().prompt.startsWith("There is no " + oldFile("dat") + " present.\r\nConversion cannot continue.\r\n"));
    // The earlier offline copy was kept before the earlier file was looked for: the box says so.
    EXPECT_TRUE(boxes.last().prompt.endsWith("/Converter program.\r\nThe earlier offline copy " + appFolder()
                                             + "/MFQuorvia.ofl is now kept as " + appFolder() + "/MFQuorvia.bak."))
        << boxes.last().prompt.toStdString();
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);
    EXPECT_EQ(runConverter(), 0);
    EXPECT_TRUE(unloaded);
}

TEST_F(ConverterTest, MissingKeyHaltsAndLeavesTheValue)
{
    QFile::remove(qv::registryFilePath());
    qvtest::MsgBoxScript boxes;
    EXPECT_THROW(pressConvert(), vb::ProgramEnded);
    EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Program Halted"}));
    EXPECT_TRUE(boxes.last().prompt.startsWith("There is a problem creating the registry key."));
    EXPECT_FALSE(QFile::exists(qv::registryFilePath()));
}

TEST_F(ConverterTest, ExistingDataFileIsReplacedOnlyWhenTheUserAgrees)
{
    QFile existing(targetFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("data of the new program");
    existing.close();

    {
        // No: the dialog comes back, and is cancelled.
        qvtest::MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbNo});
        qvtest::DialogScript dialogs;
        dialogs.choose(targetFile());
        dialogs.cancel();
        pressConvert();
        EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Sharing on a network", "Replace Data File"}));
        EXPECT_TRUE(boxes.last().prompt.contains(targetFile()));
        EXPECT_EQ(contents(targetFile()), "data of the new program");
        EXPECT_EQ(runConverter(), 1);
        EXPECT_EQ(contents(oldFile("dat")), earlierBytes);
    }
    {
        qvtest::MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbYes});
        qvtest::ModalScript modal;
        qvtest::DialogScript dialogs;
        renameUserFields(modal);
        dialogs.choose(targetFile());
        pressConvert();
        EXPECT_EQ(boxes.last().title, "Conversion Complete");
        EXPECT_EQ(runConverter(), 0);
        adodb::Connection cn = openConverted();
        EXPECT_EQ(valueOf(cn, "SELECT count(*) FROM CompanyContacts").toInt(), 3);
    }
}

TEST_F(ConverterTest, FailureInTheMiddleLeavesTheEarlierFileAndCanBeRunAgain)
{
    {
        // An empty name for the "Order" field: its column cannot be renamed, the renames
        // after it are not made, and the file lacks part of the current design.
        qvtest::MsgBoxScript boxes;
        qvtest::ModalScript modal;
        qvtest::DialogScript dialogs;
        modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Field Name"), QString()));
        dialogs.choose(targetFile());
        pressConvert();

        EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Sharing on a network", "Converter", "Conversion Failed"}));
        EXPECT_TRUE(boxes.shown()[2].prompt.startsWith("Error 3125 ('' is not a valid name."));
        EXPECT_TRUE(boxes.shown()[2].prompt.endsWith(") in procedure DAOTableBits of Module modConvert"));
        EXPECT_TRUE(boxes.last().prompt.contains("has not been changed")) << boxes.last().prompt.toStdString();
        EXPECT_FALSE(unloaded);
        EXPECT_EQ(runConverter(), 1);
        EXPECT_EQ(contents(oldFile("dat")), earlierBytes);
        EXPECT_FALSE(QFile::exists(oldFile("old")));
        EXPECT_FALSE(QFile::exists(targetFile()));
    }
    {
        // Convert again starts from the earlier file once more.
        qvtest::MsgBoxScript boxes;
        qvtest::ModalScript modal;
        qvtest::DialogScript dialogs;
        renameUserFields(modal);
        dialogs.choose(targetFile());
        pressConvert();
        EXPECT_EQ(boxes.last().title, "Conversion Complete");
        EXPECT_EQ(runConverter(), 0);
        EXPECT_TRUE(unloaded);
    }
}

TEST_F(ConverterTest, ConvertedFileThatCannotBeSavedLeavesEverything)
{
    qvtest::MsgBoxScript boxes;
    qvtest::ModalScript modal;
    qvtest::DialogScript dialogs;
    renameUserFields(modal);
    // A "MFQuorvia.old" an earlier conversion kept stays as it was.
    const QByteArray keptBefore("the old data file an earlier conversion kept");
    {
        QFile f(oldFile("old"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(keptBefore);
    }
    const QString gone = tmp.filePath("gone/QVData.dat");
    dialogs.choose(gone);
    pressConvert();

    EXPECT_EQ(boxes.last().title, "Conversion Failed");
    EXPECT_TRUE(boxes.last().prompt.contains("could not be saved as " + gone)) << boxes.last().prompt.toStdString();
    EXPECT_FALSE(unloaded);
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(contents(oldFile("dat")), earlierBytes);
    EXPECT_EQ(contents(oldFile("old")), keptBefore);
    // Nothing of the conversion is left beside them: no work copy.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"MFQuorvia.dat", "MFQuorvia.old"}));
}

} // namespace

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An earlier file that is no data file at all, or one that is damaged, is refused in plain
// words by its own name; it is kept as it was and no work copy is left beside it.
TEST_F(ConverterTest, AnEarlierFileThatIsNoDataFileOrDamagedIsRefusedInPlainWordsAndKept)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        const char* title;
        QString prompt;
    } files[] = {
        {"a text", [](const QString& f) { writeFile(f, QByteArray(4096, 'x')); }, "Not a Data File",
         "The file " + oldFile("dat") + " is not a Quorvia data file.\r\nConversion cannot continue. The file has "
         "not been changed.\r\nPut the data file of the old Quorvia in its place and run this conversion program again."},
        {"an empty file", [](const QString& f) { writeFile(f, QByteArray()); }, "Not a Data File",
         "The file " + oldFile("dat") + " is not a Quorvia data file.\r\nConversion cannot continue. The file has "
         "not been changed.\r\nPut the data file of the old Quorvia in its place and run this conversion program again."},
        {"another program's database",
         [](const QString& f) {
             QFile::remove(f);
             qvtest::execOnFile(f, "CREATE TABLE Recipe (Name TEXT, Steps TEXT)");
         },
         "Not a Data File",
         "The file " + oldFile("dat") + " is not a Quorvia data file.\r\nConversion cannot continue. The file has "
         "not been changed.\r\nPut the data file of the old Quorvia in its place and run this conversion program again."},
        {"a damaged earlier file", [](const QString& f) { ASSERT_GT(qvtest::zeroPagesOfTable(f, "Company"), 0); },
         "Data File Damaged",
         "The data file " + oldFile("dat") + " is damaged: part of it can no longer be read.\r\nConversion cannot "
         "continue. The file has not been changed.\r\nRestore it from a backup and run this conversion program again."},
    };
    const QByteArray earlier = contents(oldFile("dat"));
    const QString ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    for (const auto& kind : files) {
        SCOPED_TRACE(kind.what);
        adodb::releaseIdleConnections();
        // Each refusal comes after the earlier offline copy was kept as its backup, and says so.
        if (!QFile::exists(ofl)) {
            ASSERT_TRUE(QFile::rename(bak, ofl));
        }
        QFile::remove(oldFile("dat"));
        ASSERT_NO_FATAL_FAILURE(writeFile(oldFile("dat"), earlier));
        ASSERT_NO_FATAL_FAILURE(kind.make(oldFile("dat")));
        const QByteArray bytes = contents(oldFile("dat"));

        qvtest::MsgBoxScript boxes;
        qvtest::DialogScript dialogs;
        dialogs.choose(targetFile());
        pressConvert();

        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().title, kind.title);
        EXPECT_EQ(boxes.last().prompt.toStdString(),
                  (kind.prompt + "\r\nThe earlier offline copy " + ofl + " is now kept as " + bak + ".").toStdString());
        EXPECT_FALSE(unloaded);
        EXPECT_EQ(runConverter(), 1);
        EXPECT_EQ(contents(oldFile("dat")), bytes);
        EXPECT_FALSE(QFile::exists(targetFile()));
        EXPECT_FALSE(QFile::exists(oldFile("new")));
    }
}

} // namespace

namespace {

// The companies a desktop saved before it was killed: "committed note 1" ... "committed note 4000".
constexpr int Notes = 4000;

void addNotes(const QString& file)
{
    qvtest::execOnFile(file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                            "INSERT INTO Company (Reference, Company, Notes) "
                                            "SELECT 'N' || i, 'Noted ' || i, 'committed note ' || i FROM n")
                                 .arg(Notes));
}

// The save the desktop was killed in: every note changed, as long as it was, so the pages it
// wrote into the file before it was killed are sound in themselves; or made longer, so that
// they split and the file's own bytes no longer make one tree.
const char* const KilledSave = "UPDATE Company SET Notes = 'KILLEDWRI note ' || substr(Notes, 16) "
                               "WHERE Notes LIKE 'committed note %'";
const char* const KilledSaveThatSplitsPages = "UPDATE Company SET Notes = 'KILLEDWRI note ' || substr(Notes, 16) || ' ' "
                                              "|| hex(randomblob(100)) WHERE Notes LIKE 'committed note %'";

// A desktop killed in the middle of `save` to the notes of `file`, which holds them.
void killMidSave(const QString& file, const char* save = KilledSave)
{
    addNotes(file);
    qvtest::LeaveUnfinishedSave(file, save);
}

// Another data file, of the program's, at a place the Converter writes, with a save a desktop
// was killed in beside it.
void leaveKilledDataFile(const QString& path)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qvtest::LeaveUnfinishedSave(path);
}

// What another program reads in the file (see readOnFile), as text a failure prints.
std::string readIn(const QString& file, const QString& sql)
{
    return qvtest::readOnFile(file, sql).toStdString();
}

std::string notesLike(const QString& file, const char* pattern)
{
    return readIn(file, QStringLiteral("SELECT count(*) FROM Company WHERE Notes LIKE '%1'").arg(pattern));
}

// The file holds `count` notes like `committed`, and none of the killed save's.
void expectNotes(const QString& file, int count, const char* committed = "committed note %")
{
    EXPECT_EQ(notesLike(file, committed), std::to_string(count)) << file.toStdString();
    EXPECT_EQ(notesLike(file, "KILLEDWRI%"), "0") << file.toStdString();
}

// The file's own bytes, read without its journal: `sql` on a copy of them alone.
std::string readOnBytesOf(const QString& file, const char* sql)
{
    const QString bytes = file + ".bytes";
    QFile::remove(bytes);
    if (!QFile::copy(file, bytes))
        return "no copy";
    const std::string answer = readIn(bytes, sql);
    QFile::remove(bytes);
    return answer;
}

class WriterKilledMidSave : public ConverterTest {
protected:
    // The boxes of a conversion the Converter completes, up to "Conversion Complete".
    void convert(qvtest::MsgBoxScript& boxes, QList<int> answers = {})
    {
        for (int a : answers)
            boxes.answer(a);
        qvtest::ModalScript modal;
        qvtest::DialogScript dialogs;
        renameUserFields(modal);
        dialogs.choose(targetFile());
        pressConvert();
    }

    // The converted data file holds the earlier file's companies and `notes` of the notes
    // matching `committed` (and none of the killed save's), and is sound.
    void expectConverted(const qvtest::MsgBoxScript& boxes, int notes, const char* committed = "committed note %")
    {
        EXPECT_EQ(titles(boxes).value(titles(boxes).size() - 1).toStdString(), "Conversion Complete")
            << titles(boxes).join(", ").toStdString() << ": " << (boxes.count() ? boxes.last().prompt.toStdString() : "");
        EXPECT_TRUE(unloaded);
        EXPECT_EQ(runConverter(), 0);
        EXPECT_EQ(readIn(targetFile(), "PRAGMA quick_check"), "ok");
        expectNotes(targetFile(), notes, committed);
        EXPECT_EQ(readIn(targetFile(), "SELECT Company FROM Company WHERE CompanyId = 3"), "Carter's");
    }

    // The outcome where another program opened the earlier data file or its offline copy: the
    // offline copy's conversion completes; the data file's is refused in words, and the
    // Converter is left to run again with nothing installed.
    void expectOutcomeWithAProgramOnIt(const qvtest::MsgBoxScript& boxes, bool converted)
    {
        const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
        ASSERT_FALSE(boxes.shown().isEmpty());
        if (converted) {
            expectConverted(boxes, 0);
            EXPECT_EQ(readIn(bak, "SELECT Company FROM Company WHERE CompanyId = 5"), "Offline Ltd");
            EXPECT_FALSE(QFile::exists(dat));
            return;
        }
        EXPECT_EQ(boxes.last().title.toStdString(), "Conversion Failed");
        EXPECT_EQ(boxes.last().prompt.toStdString(),
                  ("The conversion failed before completing succesfully. Another program has the data file " + dat
                   + " open, and could go on saving to it after its conversion, where the converted file would not "
                   "hold what it saved. Only the earlier offline copy " + ofl
                   + " is now kept as " + bak + "; nothing else has been changed: close every program that uses it "
                   "and run the conversion utility again.").toStdString());
        EXPECT_FALSE(unloaded);
        EXPECT_EQ(runConverter(), 1);
        EXPECT_FALSE(QFile::exists(targetFile()));
    }

    // A file and its journal as they are now, to show that nothing changed them.
    struct AsItIs {
        explicit AsItIs(const QString& f) : file(f), bytes(contents(f)), journal(contents(f + "-journal")) {}
        void expectKept() const
        {
            EXPECT_EQ(contents(file), bytes) << file.toStdString();
            EXPECT_EQ(contents(file + "-journal"), journal) << file.toStdString();
        }
        QString file;
        QByteArray bytes, journal;
    };

    // The earlier version's files as they were, and the Converter started again.
    void startAgain()
    {
        adodb::releaseIdleConnections();
        for (const char* sub : {"old", "app", "target"})
            QDir(tmp.filePath(sub)).removeRecursively();
        EarlierVersionTest::TearDown();
        EarlierVersionTest::SetUp();
        unloaded = false;
        form.show();
    }

    // A work copy a killed conversion left, named as the Converter names its own.
    QString KilledWorkCopy() const { return oldFile("new") + ".~qv-Kd4Wk7"; }

    // No journal stays beside any file of the conversion.
    void expectNoJournalLeft()
    {
        for (const QString& folder : {this->folder(), appFolder(), target()})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(name.endsWith("-journal") || name.endsWith("-wal")) << (folder + "/" + name).toStdString();
    }
};

// A desktop killed in the middle of a save leaves its file with part of the save written into
// it and the journal beside it, which SQLite plays back before it reads the file. Beside every
// file the Converter copies, replaces or removes (the earlier data file, its offline copy, the
// work copy, the chosen data file, the kept copies), such a file is read as SQLite reads it:
// the save undone where it may be written ("Unfinished Save" where it may not), and no file is
// removed or replaced while its journal remains (a save still under way keeps its file).
TEST_F(WriterKilledMidSave, EveryFileTheConverterCopiesReplacesOrRemovesIsReadAsSQLiteReadsIt)
{
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const struct {
        const char* beside;
        std::function<void()> prepare;
        std::function<void()> convertAndCheck;
    } rows[] = {
        {"the earlier data file",
         [&] {
             killMidSave(dat);
             ASSERT_EQ(readOnBytesOf(dat, "PRAGMA quick_check"), "ok");
             ASSERT_NE(readOnBytesOf(dat, "SELECT count(*) FROM Company WHERE Notes LIKE 'KILLEDWRI%'"), "0");
         },
         [&] {
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, Notes);
             EXPECT_FALSE(QFile::exists(dat));
             expectNotes(oldFile("old"), Notes);
             expectNoJournalLeft();
         }},
        {"the earlier data file, whose own bytes the save left unreadable",
         [&] {
             killMidSave(dat, KilledSaveThatSplitsPages);
             ASSERT_NE(readOnBytesOf(dat, "PRAGMA quick_check"), "ok");
         },
         [&] {
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, Notes);
             EXPECT_EQ(readIn(oldFile("old"), "PRAGMA quick_check"), "ok");
             expectNoJournalLeft();
         }},
        {"the earlier data file, which this desktop may only read",
         [&] {
             killMidSave(dat);
             QFile::setPermissions(dat, readOnly);
         },
         [&] {
             const AsItIs before(dat);
             qvtest::MsgBoxScript boxes;
             pressConvert();
             ASSERT_FALSE(boxes.shown().isEmpty());
             // It could not be held while the converted file takes its place, nor removed.
             EXPECT_EQ(boxes.last().title.toStdString(), "Error") << boxes.last().prompt.toStdString();
             EXPECT_TRUE(boxes.last().prompt.contains("insufficient permissions to copy and convert the back-end data file"))
                 << boxes.last().prompt.toStdString();
             EXPECT_TRUE(unloaded);
             EXPECT_EQ(runConverter(), 1);
             before.expectKept();
             EXPECT_FALSE(QFile::exists(oldFile("new")));
             EXPECT_FALSE(QFile::exists(targetFile()));
         }},
        {"the earlier offline copy",
         [&] {
             killMidSave(ofl);
         },
         [&] {
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, 0);
             EXPECT_FALSE(QFile::exists(ofl));
             expectNotes(bak, Notes);
             expectNoJournalLeft();
         }},
        {"the earlier offline copy, which this desktop may only read",
         [&] {
             killMidSave(ofl);
             QFile::setPermissions(ofl, readOnly);
         },
         [&] {
             const AsItIs before(ofl);
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, 0);
             // Kept as it was, to be undone where it may be written.
             before.expectKept();
             EXPECT_FALSE(QFile::exists(bak));
         }},
        {"the work copy of a conversion that was killed, the earlier file changed since",
         [&] {
             addNotes(dat);
             ASSERT_TRUE(QFile::copy(dat, KilledWorkCopy()));
             qvtest::LeaveUnfinishedSave(KilledWorkCopy(), KilledSave);
             qvtest::execOnFile(dat, "UPDATE Company SET Notes = 'changed?? note ' || substr(Notes, 16) "
                                     "WHERE Notes LIKE 'committed note %'");
         },
         [&] {
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, Notes, "changed?? note %");
             EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MFQuorvia.old"});
         }},
        {"a data file at the chosen place",
         [&] { leaveKilledDataFile(targetFile()); },
         [&] {
             qvtest::MsgBoxScript boxes;
             convert(boxes, {vb::vbYes, vb::vbOK, vb::vbYes});
             EXPECT_TRUE(titles(boxes).contains("Replace Data File"));
             expectConverted(boxes, 0);
             expectNoJournalLeft();
         }},
        {"the copy an earlier conversion kept of the earlier data file",
         [&] { leaveKilledDataFile(oldFile("old")); },
         [&] {
             const QStringList earlierRows = qvtest::rowsOf(dat);
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, 0);
             EXPECT_EQ(qvtest::rowsOf(oldFile("old")).join("\n").toStdString(), earlierRows.join("\n").toStdString());
             expectNoJournalLeft();
         }},
        {"the copy an earlier conversion kept of the offline copy",
         [&] { leaveKilledDataFile(bak); },
         [&] {
             const QStringList offlineRows = qvtest::rowsOf(ofl);
             qvtest::MsgBoxScript boxes;
             convert(boxes);
             expectConverted(boxes, 0);
             EXPECT_EQ(qvtest::rowsOf(bak).join("\n").toStdString(), offlineRows.join("\n").toStdString());
             expectNoJournalLeft();
         }},
        {"the earlier data file, saved to by a program still at work when the Converter is done", [] {},
         [&] {
             // The earlier program saves meanwhile: its save holds the file's write lock,
             // with its journal beside the file, past the lock wait.
             sqlite3* writer = nullptr;
             const auto closeWriter = qScopeGuard([&] { sqlite3_close_v2(writer); });
             const qvtest::LockWaitFor shortWait(std::chrono::milliseconds(300));
             qvtest::MsgBoxScript boxes;
             boxes.whileShown([&](const vb::MsgBoxCall& box) {
                 if (box.title != "Sharing on a network")
                     return;
                 ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dat).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
                           SQLITE_OK);
                 ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE Company SET Town = 'Leeds 2' WHERE CompanyId = 1",
                                        nullptr, nullptr, nullptr),
                           SQLITE_OK)
                     << sqlite3_errmsg(writer);
             });
             convert(boxes);
             EXPECT_EQ(boxes.last().title.toStdString(), "Conversion Failed") << boxes.last().prompt.toStdString();
             EXPECT_TRUE(boxes.last().prompt.contains("Another program is still saving to the data file " + dat
                                                      + ". Only the earlier offline copy " + ofl + " is now kept as " + bak
                                                      + "; nothing else has been changed"))
                 << boxes.last().prompt.toStdString();
             EXPECT_FALSE(QFile::exists(targetFile()));
             EXPECT_FALSE(QFile::exists(oldFile("new")));
             // The earlier program's save goes on, into the file it saves to.
             ASSERT_TRUE(QFile::exists(dat));
             EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
             EXPECT_EQ(readIn(dat, "SELECT Town FROM Company WHERE CompanyId = 1"), "Leeds 2");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("a writer killed mid-save beside ") + row.beside);
        startAgain();
        ASSERT_NO_FATAL_FAILURE(row.prepare());
        row.convertAndCheck();
    }
}

} // namespace

namespace {

// Another program's save of ten companies "LIVEWRITE" to `file`, begun now on a thread of its
// own and left open; it commits and closes the file once the Converter's wait for its lock has
// been told (or the Converter is done), and the Converter's wait goes on after that. The
// commit's answer is kept for the test.
std::unique_ptr<qvtest::SaveElsewhereUntilWaitedFor> saveTenElsewhere(const QString& file, int& committed)
{
    return std::make_unique<qvtest::SaveElsewhereUntilWaitedFor>([file, &committed]() -> std::function<void()> {
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(h,
                               "BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                               "INSERT INTO Company (Reference, Company, Notes) SELECT 'LW' || i, 'Live ' || i, 'LIVEWRITE' "
                               "FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(h);
        return [h, &committed] {
            committed = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(h);
        };
    }, true);
}

std::string liveRowsIn(const QString& file)
{
    return QFile::exists(file) ? readIn(file, "SELECT count(*) FROM Company WHERE Notes = 'LIVEWRITE'") : "no file";
}

// The earlier program saves while the Converter works: a file the Converter removes is held
// from before its last copy to its removal, so a save committed meanwhile is either in the
// copy the Converter keeps or still in the file, which is then kept and the user told; and
// the earlier data file is removed only when it holds exactly what was converted.
TEST_F(WriterKilledMidSave, ASaveCommittedWhileTheConverterWorksIsNeverRemovedWithItsFile)
{
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const QString changedSinceCopy = "The conversion failed before completing succesfully. Another program saved to "
                                     "the data file " + dat + " after it was copied for the conversion, so the converted "
                                     "file does not hold everything it holds. Only the earlier offline copy " + ofl
                                     + " is now kept as " + bak + "; nothing else has been changed: close every "
                                     "program that uses it and run the conversion utility again.";
    enum class Begins { BeforeConvert, AfterTheFirstCopy };
    const struct {
        const char* what;
        QString file;
        Begins begins;
        bool commitsAtOnce;
        std::function<void(const qvtest::MsgBoxScript&)> check;
    } rows[] = {
        {"the earlier data file, the save committed while the Converter waits to remove it", dat,
         Begins::AfterTheFirstCopy, false,
         [&](const qvtest::MsgBoxScript& boxes) {
             EXPECT_EQ(boxes.last().title.toStdString(), "Conversion Failed");
             EXPECT_EQ(boxes.last().prompt.toStdString(), changedSinceCopy.toStdString());
             EXPECT_FALSE(unloaded);
             EXPECT_EQ(runConverter(), 1);
             EXPECT_EQ(liveRowsIn(dat), "10");
             EXPECT_FALSE(QFile::exists(targetFile()));
             EXPECT_FALSE(QFile::exists(oldFile("new")));
         }},
        {"the earlier data file, the save committed after its copy, before the end", dat, Begins::AfterTheFirstCopy, true,
         [&](const qvtest::MsgBoxScript& boxes) {
             EXPECT_EQ(boxes.last().prompt.toStdString(), changedSinceCopy.toStdString());
             EXPECT_EQ(liveRowsIn(dat), "10");
             EXPECT_FALSE(QFile::exists(targetFile()));
         }},
        {"the offline copy, the save committed while the Converter waits to copy it", ofl, Begins::BeforeConvert, false,
         [&](const qvtest::MsgBoxScript& boxes) {
             EXPECT_EQ(titles(boxes).value(titles(boxes).size() - 1).toStdString(), "Conversion Complete");
             EXPECT_EQ(liveRowsIn(bak), "10");
             EXPECT_FALSE(QFile::exists(ofl));
             expectNoJournalLeft();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startAgain();

        int committed = -1;
        std::unique_ptr<qvtest::SaveElsewhereUntilWaitedFor> elsewhere;
        const auto begin = [&] {
            elsewhere = saveTenElsewhere(row.file, committed);
            if (row.commitsAtOnce)
                elsewhere->join();
        };
        if (row.begins == Begins::BeforeConvert)
            begin();
        qvtest::MsgBoxScript boxes;
        boxes.whileShown([&](const vb::MsgBoxCall& box) {
            if (box.title == "Sharing on a network" && row.begins == Begins::AfterTheFirstCopy)
                begin();
        });
        convert(boxes);
        ASSERT_TRUE(elsewhere);
        elsewhere->join();
        EXPECT_EQ(committed, SQLITE_OK);
        ASSERT_FALSE(boxes.shown().isEmpty());
        row.check(boxes);
    }
}

// A journal SQLite would not play (its header zeros, or empty) never stops a copy: beside
// the chosen data file or the work copy, neither of which is there yet, or beside the earlier
// data file, which goes with it. One that holds a save of a file no longer there is not played
// into the file that comes to bear the name.
TEST_F(WriterKilledMidSave, AJournalThatHoldsNoSaveOfItsFileNeverStopsTheConversion)
{
    // A journal as SQLite leaves it once its save is done and its header zeroed.
    const auto zeroHeaded = [](qint64 size) {
        QByteArray bytes(size, '\0');
        for (qint64 i = 512; i < size; ++i)
            bytes[i] = char(i * 7);
        return bytes;
    };
    const auto journalOfARemovedFile = [this](const QString& journal) {
        const QString gone = tmp.filePath("gone.dat");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), gone));
        QFile::setPermissions(gone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qvtest::LeaveUnfinishedSave(gone);
        ASSERT_TRUE(QFile::rename(gone + "-journal", journal));
        ASSERT_TRUE(QFile::remove(gone));
    };
    const struct {
        const char* what;
        QString journal;
        std::function<void(const QString&)> make;
        bool stays;
    } rows[] = {
        {"4,616 bytes, beside the chosen data file", targetFile() + "-journal",
         [&](const QString& j) { writeFile(j, zeroHeaded(4616)); }, true},
        // What a killed conversion left goes, its work copy with it.
        {"4,616 bytes, beside the work copy of a conversion that was killed", KilledWorkCopy() + "-journal",
         [&](const QString& j) {
             ASSERT_TRUE(QFile::copy(oldFile("dat"), KilledWorkCopy()));
             writeFile(j, zeroHeaded(4616));
         },
         false},
        {"4,616 bytes, beside the earlier data file", oldFile("dat") + "-journal",
         [&](const QString& j) { writeFile(j, zeroHeaded(4616)); }, false},
        {"324,728 bytes, beside the earlier data file", oldFile("dat") + "-journal",
         [&](const QString& j) { writeFile(j, zeroHeaded(324728)); }, false},
        {"empty, beside the earlier data file", oldFile("dat") + "-journal", [&](const QString& j) { writeFile(j, {}); },
         false},
        {"one holding a save of a file removed since, beside the chosen data file", targetFile() + "-journal",
         journalOfARemovedFile, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(tmp.filePath("gone.dat"));
        startAgain();
        ASSERT_NO_FATAL_FAILURE(row.make(row.journal));
        const QByteArray journal = contents(row.journal);

        qvtest::MsgBoxScript boxes;
        convert(boxes);
        expectConverted(boxes, 0);
        if (row.stays)
            EXPECT_EQ(contents(row.journal), journal);
        else
            EXPECT_FALSE(QFile::exists(row.journal));
    }
}

// A desktop that may only read the earlier data file, whose last saves wait in its "-wal",
// is told so in true words, and nothing is copied or changed.
TEST_F(ConverterTest, AnEarlierFileThisDesktopMayOnlyReadIsRefusedForWhatItIs)
{
    const QString dat = oldFile("dat");
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dat).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(h, "PRAGMA journal_mode = WAL; UPDATE Company SET Town = 'Łódź' WHERE CompanyId = 1",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    ASSERT_GT(QFileInfo(dat + "-wal").size(), 0);
    QFile::setPermissions(dat, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray bytes = contents(dat), wal = contents(dat + "-wal");

    qvtest::MsgBoxScript boxes;
    pressConvert();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.last().title, "Error");
    EXPECT_TRUE(boxes.last().prompt.contains("insufficient permissions to copy and convert the back-end data file"))
        << boxes.last().prompt.toStdString();
    EXPECT_FALSE(boxes.last().prompt.contains("locked")) << boxes.last().prompt.toStdString();
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(contents(dat), bytes);
    EXPECT_EQ(contents(dat + "-wal"), wal);
    EXPECT_FALSE(QFile::exists(oldFile("new")));
    EXPECT_FALSE(QFile::exists(targetFile()));
}

// The earlier program, run by the test below in a process of its own: it opens the data file
// QV_EARLIER_FILE with the journal mode QV_EARLIER_JOURNAL before the Converter starts, says
// "open", and saves ten companies "LIVEWRITE" when a line comes in, saying "committed" and
// SQLite's answer.
TEST(EarlierProgram, DISABLED_HasTheFileOpenAndSavesWhenTold)
{
    const QString file = qEnvironmentVariable("QV_EARLIER_FILE");
    ASSERT_FALSE(file.isEmpty());
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const QByteArray open = "PRAGMA journal_mode = " + qgetenv("QV_EARLIER_JOURNAL") + "; SELECT count(*) FROM Company";
    ASSERT_EQ(sqlite3_exec(h, open.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    std::cout << "open" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const int rc = sqlite3_exec(h,
                                "BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                                "INSERT INTO Company (Reference, Company, Notes) SELECT 'LW' || i, 'Live ' || i, 'LIVEWRITE' "
                                "FROM n; COMMIT",
                                nullptr, nullptr, nullptr);
    std::cout << "committed " << rc << std::endl;
    sqlite3_close_v2(h);
}

// The earlier program, started before the Converter, in a process of its own.
class EarlierProgram {
public:
    EarlierProgram(const QString& file, const char* journal)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_EARLIER_FILE", file);
        env.insert("QV_EARLIER_JOURNAL", journal);
        m_program.setProcessEnvironment(env);
        qvtest::endsWithTest(m_program);
        m_program.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_also_run_disabled_tests", "--gtest_filter=EarlierProgram.DISABLED_HasTheFileOpenAndSavesWhenTold"});
        waitFor("open");
    }
    ~EarlierProgram() { end(); }

    // The program ends (it closes the file first).
    void end()
    {
        m_program.closeWriteChannel();
        m_program.waitForFinished(-1);
    }

    // Saves the ten companies; SQLite's answer to the commit.
    std::string save()
    {
        m_program.write("save\n");
        return waitFor("committed");
    }

private:
    // The line that begins with `word`, once the program has said it ("gone" when it ended).
    std::string waitFor(const QByteArray& word)
    {
        for (;;) {
            while (m_program.canReadLine()) {
                const QByteArray line = m_program.readLine().trimmed();
                if (line.startsWith(word))
                    return line.toStdString();
            }
            if (m_program.state() == QProcess::NotRunning)
                return "gone: " + m_program.readAllStandardError().toStdString();
            m_program.waitForReadyRead(1000);
        }
    }

    QProcess m_program;
};

// A program that opened the earlier data file before the Converter started, in WAL mode or
// with its journal in memory (so that SQLite itself does not refuse a save into a file that has
// been removed), saves while the Converter ends: the earlier data file is kept while it is
// open elsewhere, and the save goes into a file that stays; the words say what was done.
TEST_F(WriterKilledMidSave, AFileAnotherProgramHasOpenIsKeptAndItsSaveGoesIntoAFileThatStays)
{
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const struct {
        const char* what;
        QString file;
        const char* journal;
        bool converted;
    } rows[] = {
        {"the earlier data file in WAL mode", dat, "WAL", false},
        {"the earlier data file, its journal in memory", dat, "MEMORY", false},
        {"the offline copy in WAL mode", ofl, "WAL", true},
        {"the offline copy, its journal in memory", ofl, "MEMORY", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startAgain();
        EarlierProgram earlier(row.file, row.journal);
        std::string committed;
        qvtest::MsgBoxScript boxes;
        boxes.whileShown([&](const vb::MsgBoxCall& box) {
            if (box.title == "Conversion Complete" || box.title == "Conversion Failed")
                committed = earlier.save();
        });
        convert(boxes);
        earlier.end();

        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(committed, "committed 0");
        EXPECT_EQ(liveRowsIn(row.file), "10");
        expectOutcomeWithAProgramOnIt(boxes, row.converted);
        if (!row.converted) {
            EXPECT_FALSE(QFile::exists(oldFile("new")));
            EXPECT_FALSE(QFile::exists(oldFile("old")));
        }
    }
}

// This thread's file rights those of another user (nobody), as a user who is not the owner of
// the earlier data file runs the Converter, with or without the right to take leases on other
// users' files; the superuser's own again at the end.
class AsAnotherUser {
public:
    explicit AsAnotherUser(bool mayTakeLeases)
    {
        m_caps = capabilities();
        ::setfsgid(qvtest::anotherUser());
        ::setfsuid(qvtest::anotherUser());
        if (!mayTakeLeases) {
            auto data = m_caps;
            data[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
            setCapabilities(data);
        }
    }
    ~AsAnotherUser()
    {
        ::setfsuid(0);
        ::setfsgid(0);
        setCapabilities(m_caps);
    }

private:
    using Caps = std::array<__user_cap_data_struct, 2>;
    static Caps capabilities()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        Caps data{};
        ::syscall(SYS_capget, &header, data.data());
        return data;
    }
    static void setCapabilities(Caps data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, data.data());
    }
    Caps m_caps;
};

// The earlier data file lies in a shared folder with the sticky bit, where this user may write
// it but only its owner may rename or remove it; or the converted file goes to such a folder,
// which holds another user's data file: the words say what was done and what failed, and
// nothing else is changed (no work copy is left).
TEST_F(WriterKilledMidSave, InAFolderWhereTheEarlierFileMayNotBeRemovedTheWordsSayWhatWasDone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the Converter is run as another user, which only the superuser may do";
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const QString gone = "The conversion failed before completing succesfully. ";
    const struct {
        const char* what;
        bool mayTakeLeases;
        // A data file of the superuser's already where the converted file goes, in a folder
        // shared the same way: it may be written but not replaced. The earlier data file's own
        // folder is then shared without the sticky bit.
        bool occupiedTarget;
        QString prompt;
    } rows[] = {
        // Whether another program has a file open is told only to its owner.
        {"a user who is not its owner", false, false,
         gone + "The data file " + dat + " belongs to another user, so whether another program has it open (and could "
             "go on saving to it after its conversion) cannot be told. Only the earlier offline copy " + ofl + " has been "
             "copied to " + bak + "; nothing else has been changed: run the conversion utility again as the user it "
             "belongs to."},
        {"a user who may take leases on every file", true, false,
         gone + "The data file " + dat + " could not be kept as MFQuorvia.old (Permission denied). Only the earlier "
             "offline copy " + ofl + " is now kept as " + bak + "; nothing else has been changed: please correct this and "
             "run the conversion utility again."},
        {"a data file of another user's where the converted file goes", true, true,
         gone + "You do not have permission to copy the converted file to the folder used by Quorvia Desk. The converted "
             "file could not be saved as " + targetFile() + " (Permission denied). Only the earlier offline copy " + ofl +
             " is now kept as " + bak + "; nothing else has been changed. Please correct this and run the conversion "
             "utility again."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startAgain();
        // Every folder of the run open to that user; the earlier files the superuser's, which
        // every user may write; the earlier data file's folder shared with the sticky bit.
        for (const QString& folder : {tmp.path(), tmp.filePath("data"), tmp.filePath("config")})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(appFolder()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), row.occupiedTarget ? 0777 : 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), row.occupiedTarget ? 01777 : 0777), 0);
        if (row.occupiedTarget) {
            ASSERT_TRUE(QFile::copy(ofl, targetFile()));
        }
        for (const QString& file : {dat, ofl, targetFile()}) {
            if (QFile::exists(file)) {
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
            }
        }
        const QByteArray earlier = contents(dat);
        const QByteArray occupying = row.occupiedTarget ? contents(targetFile()) : QByteArray();

        qvtest::MsgBoxScript boxes;
        {
            const AsAnotherUser nobody(row.mayTakeLeases);
            // The user agrees to replace the data file already there.
            convert(boxes, row.occupiedTarget ? QList<int>{vb::vbYes, vb::vbOK, vb::vbYes} : QList<int>{});
        }
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().title.toStdString(), "Conversion Failed");
        EXPECT_EQ(boxes.last().prompt.toStdString(), row.prompt.toStdString());
        EXPECT_FALSE(unloaded);
        EXPECT_EQ(runConverter(), 1);
        EXPECT_EQ(contents(dat), earlier);
        // The offline copy's folder is not shared so: it goes where the system tells that
        // nobody else has it open.
        EXPECT_EQ(QFile::exists(ofl), !row.mayTakeLeases);
        EXPECT_TRUE(QFile::exists(bak));
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MFQuorvia.dat"});
        EXPECT_EQ(QFile::exists(targetFile()), row.occupiedTarget);
        if (row.occupiedTarget) {
            EXPECT_EQ(contents(targetFile()), occupying);
        }
    }
}

// A program that begins to open the earlier data file or its offline copy after the Converter's
// last look at whether another has it open, before the file has left its name: its open waits
// on the Converter's lease, and then finds the file where it was, so that what it saves stays.
// (The Converter is held in that moment by another program's save to the file that bears the
// name the file is to take, which it waits for; the other program's open is told by the system.)
TEST_F(WriterKilledMidSave, AFileAnotherProgramBeginsToOpenAfterTheLastLookKeepsItsNameAndItsSave)
{
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const struct {
        const char* what;
        QString file;
        QString keptAs;
        const char* journal;
        bool converted;
    } rows[] = {
        {"the earlier data file, opened with its journal in memory", dat, oldFile("old"), "MEMORY", false},
        {"the earlier data file, opened in WAL mode", dat, oldFile("old"), "WAL", false},
        {"the offline copy, opened with its journal in memory", ofl, bak, "MEMORY", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startAgain();
        // What an earlier conversion kept, which another program is saving to (in WAL mode, its
        // last save still in its "-wal").
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), row.keptAs));
        QFile::setPermissions(row.keptAs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3* saving = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(row.keptAs).constData(), &saving, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(saving,
                               "PRAGMA journal_mode = WAL; CREATE TABLE Saving (a); BEGIN IMMEDIATE; "
                               "INSERT INTO Saving VALUES (1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);

        const qvtest::LockWaitFor wait(qvtest::Fuse);
        const qvtest::LeaseBreakWatch watch;
        std::optional<qvtest::OpeningProgram> other;
        struct WaitTold : qvtest::LockWaitWatch {
            void waitingForLock(std::chrono::milliseconds) override
            {
                if (std::exchange(first, false))
                    told();
            }
            bool first = true;
            std::function<void()> told;
        } waiting;
        waiting.told = [&] {
            other.emplace(row.file, row.journal);
            EXPECT_TRUE(watch.waitForBreak()) << "the other program's open was never told";
            sqlite3_exec(saving, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(std::exchange(saving, nullptr));
        };
        qvtest::MsgBoxScript boxes;
        convert(boxes);
        sqlite3_close_v2(saving);

        ASSERT_TRUE(other) << "the Converter never waited for the save: " << titles(boxes).join(", ").toStdString()
                           << ": " << (boxes.count() ? boxes.last().prompt.toStdString() : "");
        EXPECT_EQ(other->outcome(), "committed");
        // Nothing else beside the earlier data file (looked at before this test reads files in
        // WAL mode, which leaves their "-wal" and "-shm").
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  row.converted ? QStringList{"MFQuorvia.old"} : QStringList({"MFQuorvia.dat", "MFQuorvia.old"}));
        EXPECT_EQ(liveRowsIn(row.file), "10");
        expectOutcomeWithAProgramOnIt(boxes, row.converted);
        if (!row.converted) {
            // The earlier conversion's file is back where it was.
            EXPECT_EQ(readIn(row.keptAs, "SELECT count(*) FROM sqlite_master WHERE name = 'Saving'"), "1");
        }
    }
}

// The earlier data file is busy with another desktop's long save when the Converter copies it:
// "Data File Busy" says so, and that the earlier offline copy has already been kept as its
// backup; no work copy is left.
TEST_F(WriterKilledMidSave, ABusyEarlierFileIsToldWithWhatBecameOfTheOfflineCopy)
{
    const QString ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    const qvtest::LongSave save(oldFile("dat"));
    qvtest::MsgBoxScript boxes;
    pressConvert();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.last().title.toStdString(), "Data File Busy");
    EXPECT_TRUE(boxes.last().prompt.startsWith("The data file is busy")) << boxes.last().prompt.toStdString();
    EXPECT_TRUE(boxes.last().prompt.endsWith("\r\nThe earlier offline copy " + ofl + " is now kept as " + bak + "."))
        << boxes.last().prompt.toStdString();
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MFQuorvia.dat"});
}

// The disk that holds the earlier data file has no room for the copy the conversion works on:
// the box says so plainly, with what became of the earlier offline copy, and nothing is left.
TEST_F(ConverterTest, NoRoomForTheWorkCopyIsToldInPlainWordsAndLeavesNothing)
{
    qvtest::SmallDisk disk(1024, folder());
    QV_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    qvtest::writeEarlierDataFile(dat);
    const QByteArray earlier = contents(dat);
    disk.fill();
    qvtest::MsgBoxScript boxes;
    pressConvert();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.last().title.toStdString(), "Disk Full");
    EXPECT_EQ(boxes.last().prompt.toStdString(),
              ("The disk that holds " + dat + " is full: there is no room beside it for the copy of it that the "
               "conversion works on.\r\nConversion cannot continue. The file has not been changed.\r\nFree some space "
               "on that disk and run this conversion program again.\r\nThe earlier offline copy " + ofl
               + " is now kept as " + bak + ".").toStdString());
    EXPECT_EQ(runConverter(), 1);
    EXPECT_EQ(contents(dat), earlier);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "MFQuorvia.dat"}));
}

// A second Converter, run by the test below in a process of its own on the earlier files its
// environment names: it converts them into QV_CONVERT_TARGET as a user would, and says the
// title and words of its last box.
TEST(SecondConverter, DISABLED_ConvertsAsAUserWould)
{
    qvconv::frmConvert form;
    form.show();
    qvtest::MsgBoxScript boxes;
    qvtest::ModalScript modal;
    qvtest::DialogScript dialogs;
    modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Field Name"), QStringLiteral("Order Ref")));
    modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Character"), QStringLiteral("Cost GBP")));
    dialogs.choose(qEnvironmentVariable("QV_CONVERT_TARGET"));
    form.findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_FALSE(boxes.shown().isEmpty());
    std::cout << "last box: " << boxes.last().title.toStdString() << " | " << boxes.last().prompt.toStdString()
              << std::endl;
}

// Two Converters at once on one earlier data file, the second run whole while the first asks for
// a field's new name: each upgrades a work copy of its own, the second converts the file, and
// the first then says in plain words that the file is no longer there, and leaves nothing.
TEST_F(WriterKilledMidSave, TwoConvertersAtOnceEachWorkOnACopyOfTheirOwnAndTheSecondToFinishSaysWhy)
{
    const QString dat = oldFile("dat"), ofl = appFolder() + "/MFQuorvia.ofl", bak = appFolder() + "/MFQuorvia.bak";
    std::string second;
    qvtest::MsgBoxScript boxes;
    qvtest::ModalScript modal;
    qvtest::DialogScript dialogs;
    modal.expect(QStringLiteral("InputBox"), [&](QDialog& d) {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_CONVERT_TARGET", targetFile());
        other.setProcessEnvironment(env);
        qvtest::endsWithTest(other);
        other.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=SecondConverter.DISABLED_ConvertsAsAUserWould"});
        other.waitForFinished(qvtest::FuseMs);
        for (const QByteArray& line : other.readAllStandardOutput().split('\n'))
            if (line.startsWith("last box: "))
                second = line.toStdString();
        answerInput(QStringLiteral("Illegal Field Name"), QStringLiteral("Order Ref"))(d);
    });
    modal.expect(QStringLiteral("InputBox"), answerInput(QStringLiteral("Illegal Character"), QStringLiteral("Cost GBP")));
    dialogs.choose(targetFile());
    pressConvert();

    EXPECT_EQ(second, "last box: Conversion Complete | Conversion has been completed. You may now use your new software "
                      "with the converted data. Start your new program again.");
    EXPECT_EQ(titles(boxes), QStringList({"Close Down Programs", "Sharing on a network", "Not Allowed", "Conversion Failed"}));
    EXPECT_EQ(boxes.last().prompt.toStdString(),
              ("The conversion failed before completing succesfully. The data file " + dat + " is no longer there: "
               "another conversion of it may have been completed meanwhile. Only the earlier offline copy " + ofl
               + " is now kept as " + bak + "; nothing else has been changed: if it was not converted, put it back and "
               "run the conversion utility again.").toStdString());
    EXPECT_EQ(runConverter(), 0);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MFQuorvia.old"});
    EXPECT_EQ(readIn(targetFile(), "SELECT Company FROM Company WHERE CompanyId = 3"), "Carter's");
    EXPECT_EQ(readIn(bak, "SELECT Company FROM Company WHERE CompanyId = 5"), "Offline Ltd");
}

} // namespace
