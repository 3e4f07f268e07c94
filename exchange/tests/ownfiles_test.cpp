// Every command that writes a file the user names refuses the program's own files (the data
// file, the offline copy, the comparison file, the blank data file, the settings files and
// their lock files, the program folder's files, and the data file's journals and upgrade
// marker), however the name is spelled: one box says why, nothing is written, and the
// command's dialog comes again for another name (the connection window stays open).
#include "exchangeenv.h"

#include "platform/ownfiles.h"
#include "platform/printer.h"
#include "platform/printpreview.h"
#include "platform/registrystore.h"
#include "startup/dataconnection.h"
#include "startup/frmconnect.h"
#include "testsupport/printscript.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>

using namespace qvtest;

namespace {

class OwnFiles : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCompany(QString::fromUtf8("Ångström & Søn's"), {{"Reference", "A1"}, {"Town", QString::fromUtf8("Łódź")}});
        frmCompanies::instance();
        setMachine("LB", qv::Base64Enc("01/01/2000"));
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/NewDataFile.dat"), commonFolder() + "/NewDataFile.dat"));
        put(commonFolder() + "/QVData.ofl", bytes(dataFile));
        put(qv::SettingsFilePath(qv::HKEY_CURRENT_USER), "[Config]\nSortOrder=1\n");
        put(qv::registryFilePath(), "[HKEY_LOCAL_MACHINE\\Software\\Marrowfield\\Quorvia]\nFolder=sz:\"\"\n");
        // The lock files the settings store keeps beside its files, and the program's folder.
        for (const QString& settings : {qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE),
                                        qv::SettingsFilePath(qv::HKEY_CURRENT_USER), qv::registryFilePath()})
            put(settings + ".lock", "");
        // The program folder as the build made it.
        for (QDirIterator it(QV_PROGRAM_DIR, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            const QString copy = tmp.filePath("bin/" + QDir(QV_PROGRAM_DIR).relativeFilePath(file));
            QDir().mkpath(QFileInfo(copy).absolutePath());
            ASSERT_TRUE(QFile::copy(file, copy)) << file.toStdString();
            built << copy;
        }
        QDir().mkpath(tmp.filePath("media"));
        qv::KeepProgramFiles();
    }
    void TearDown() override
    {
        qv::setOwnFiles({});
        qunsetenv("TMPDIR");
        ExchangeEnv::TearDown();
    }

    static void put(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size()) << path.toStdString();
    }

    // Every file of the program's folders and the media folder, with its bytes; in the
    // program folder, the file on the disk, its size and its time of change.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all;
        for (const QString& folder : {commonFolder(), userFolder(), QFileInfo(qv::registryFilePath()).absolutePath(),
                                      tmp.filePath("media")})
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                all.insert(f.absoluteFilePath(), bytes(f.absoluteFilePath()));
        for (QDirIterator it(tmp.filePath("bin"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
             it.hasNext();) {
            struct stat st{};
            const QString file = it.next();
            ::stat(QFile::encodeName(file).constData(), &st);
            all.insert(file, QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_size)) + ' '
                                 + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
                                 + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)));
        }
        return all;
    }

    QStringList built;   // the copy of every file the build put in the program folder
};

TEST_P(OwnFiles, EveryCommandThatWritesANamedFileRefusesThemBeforeAnyQuestion)
{
    const QString data = QString::fromUtf8("the data file of Quorvia, which every desktop works on");
    const QString link = tmp.filePath("media/Shortcut to data.xlsx");
    ASSERT_TRUE(QFile::link(dataFile, link));
    const QString lost = "Writing over it would lose what it holds, so it is never replaced.";
    const QString lock = "Writing over it would let two programs change that settings file at once, so it is never replaced.";
    const QString installed = "Quorvia needs it as it was installed, so it is never replaced.";
    const struct {
        QString path;
        QString what;
        QString why = {};
    } names[] = {
        {dataFile, data},
        {link, data},
        {commonFolder() + "/./../Quorvia Desk/QVData.dat", data},
        {dataFile + "-journal", "part of " + data},
        {dataFile + "-wal", "part of " + data},
        {commonFolder() + "/QVData.ofl", "the offline copy of the data"},
        {commonFolder() + "/Comparison.ofl", "the comparison file the offline copy is synchronised by"},
        {qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), "a settings file of Quorvia"},
        {qv::SettingsFilePath(qv::HKEY_CURRENT_USER), "a settings file of Quorvia"},
        {qv::registryFilePath(), "a settings file of Quorvia"},
        {commonFolder() + "/NewDataFile.dat", "the blank data file every new data file of Quorvia is made from"},
        {qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE) + ".lock", "the lock file of a settings file of Quorvia", lock},
        {qv::SettingsFilePath(qv::HKEY_CURRENT_USER) + ".lock", "the lock file of a settings file of Quorvia", lock},
        {qv::registryFilePath() + ".lock", "the lock file of a settings file of Quorvia", lock},
        {dataFile + "-upgrade", "part of " + data},
        {tmp.filePath("bin/QVHelp/index.html"), "a file of Quorvia itself, in its program folder", installed},
        {tmp.filePath("bin/Reminder.wav"), "a file of Quorvia itself, in its program folder", installed},
        {tmp.filePath("bin/quorvia-calendar-reader"), "a file of Quorvia itself, in its program folder", installed},
    };

    std::unique_ptr<MsgBoxScript> boxes;
    std::unique_ptr<DialogScript> dialogs;
    // The common dialog answers the name, then, when it comes again, Cancel (none when
    // `path` is empty).
    const auto script = [&](const QString& path, QList<int> answers = {}, bool again = true) {
        boxes.reset();
        dialogs.reset();
        boxes = std::make_unique<MsgBoxScript>(answers);
        if (path.isEmpty())
            return;
        dialogs = std::make_unique<DialogScript>();
        dialogs->choose(path);
        if (again)
            dialogs->cancel();
    };
    const struct Road {
        const char* command;
        bool existingFiles;   // false: writes only a file that is not there yet
        bool ownExtension;    // gives a name without an extension its own (".txt", ".zip", ".pdf")
        int dialogs;          // the dialogs shown: the refused one, and the one shown again
        std::function<void(const QString& path)> run;
    } roads[] = {
        {"a new data file (the connection window)", false, false, 1,
         [&](const QString& path) {
             script(path, {}, false);   // the window stays for another choice: no dialog comes again by itself
             QPointer<frmConnect> window = new frmConnect;
             // Continue ends the program once a data file is recorded: here it may not.
             EXPECT_NO_THROW(window->findChild<QPushButton*>("cmdConnect")->click());
             ASSERT_TRUE(window);
             delete window;
         }},
        {"File > Export Data", true, true, 2,
         [&](const QString& path) {
             script(path, {vb::vbYes});
             ModalScript modals;
             modals.expect("frmIncludeMainContact", [](QDialog& d) {
                 d.findChild<QRadioButton*>("optEvery")->click();
                 d.findChild<QPushButton*>("cmdContinue")->click();
             });
             qv::mnuFileExport();
         }},
        {"File > Backup Data", true, true, 2,
         [&](const QString& path) {
             script(path, {vb::vbYes});
             qv::mnuFileBackup();
         }},
        {"a report preview's PDF", true, true, 2,
         [&](const QString& path) {
             script(path);
             vb::PrintPreview preview;
             preview.StartDoc();
             preview.document().Paragraph(QString::fromUtf8("Ångström & Søn's, Łódź"));
             preview.EndDoc();
             preview.button(vb::PrintPreview::Button::SaveAsPdf)->click();
         }},
        {"a print to a file", true, false, 0,
         [&](const QString& path) {
             script(QString());   // no common dialog: the print dialog names the file
             vb::setPrinter(nullptr);
             vb::PrintPreview preview;
             preview.StartDoc();
             preview.document().Paragraph(QString::fromUtf8("Łódź"));
             preview.EndDoc();
             // The print dialog: to a file of that name, OK, then, with the dialog still
             // there, Cancel. A question of the dialog's own is answered No.
             int visits = 0;
             QStringList questions;
             QTimer drive;
             QObject::connect(&drive, &QTimer::timeout, [&] {
                 QWidget* modal = QApplication::activeModalWidget();
                 if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                     questions << box->text();
                     box->reject();
                     return;
                 }
                 auto* d = qobject_cast<QPrintDialog*>(modal);
                 if (!d)
                     return;
                 if (++visits > 1) {
                     d->reject();
                     return;
                 }
                 auto* printers = d->findChild<QComboBox*>("printers");
                 auto* file = d->findChild<QLineEdit*>("filename");
                 auto* buttons = d->findChild<QDialogButtonBox*>();
                 ASSERT_TRUE(printers && file && buttons);
                 printers->setCurrentIndex(printers->count() - 1);   // Print to File (PDF)
                 file->setText(path);
                 // Clicked outside this timer, which must stay free to answer a box.
                 QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
             });
             drive.start(10);
             preview.button(vb::PrintPreview::Button::Print)->click();
             qvtest::PrintScript::failUnscripted();
             EXPECT_EQ(visits, 2);
             EXPECT_EQ(questions.join("\n").toStdString(), "");
         }},
    };

    for (const Road& road : roads) {
        for (const auto& name : names) {
            if (!road.existingFiles && QFileInfo::exists(name.path))
                continue;   // an existing file is opened, not written
            if (road.ownExtension && QFileInfo(name.path).suffix().isEmpty())
                continue;   // written under another name ("quorvia-calendar-reader.txt")
            SCOPED_TRACE(std::string(road.command) + ": " + name.path.toStdString());
            const QMap<QString, QByteArray> before = files();
            const QString folder = machine("Folder");
            road.run(name.path);
            QList<vb::MsgBoxCall> refusals;
            for (const vb::MsgBoxCall& c : boxes->shown())
                if (c.prompt.startsWith("The file "))
                    refusals << c;
            EXPECT_EQ(refusals.size(), 1);
            for (const vb::MsgBoxCall& c : refusals) {
                EXPECT_EQ(c.prompt, "The file " + QDir::toNativeSeparators(name.path) + " is " + name.what + ". "
                                        + (name.why.isEmpty() ? lost : name.why)
                                        + "\r\n\r\nChoose another name or another folder.");
                EXPECT_EQ(c.buttons, vb::vbExclamation | vb::vbOKOnly);
            }
            // No "replace it?" question before it, nor after it.
            for (const vb::MsgBoxCall& c : boxes->shown())
                EXPECT_FALSE(c.prompt.contains("already exists") || c.title == "File Exists") << c.prompt.toStdString();
            if (dialogs) {
                EXPECT_EQ(dialogs->count(), road.dialogs);
                // Shown again on the name given, for another.
                if (road.dialogs > 1 && dialogs->count() > 1) {
                    EXPECT_EQ(QDir(dialogs->last().initDir), QDir(QFileInfo(name.path).absolutePath()));
                    EXPECT_EQ(dialogs->last().fileName, QFileInfo(name.path).fileName());
                }
            }
            // Nothing written, made or removed.
            const QMap<QString, QByteArray> after = files();
            QStringList changed;
            for (const QString& path : QSet<QString>(before.keyBegin(), before.keyEnd()) + QSet<QString>(after.keyBegin(), after.keyEnd()))
                if (before.value(path, "(none)") != after.value(path, "(none)"))
                    changed << path;
            EXPECT_EQ(changed.join(", ").toStdString(), "");
            EXPECT_EQ(machine("Folder"), folder);
        }
    }
    // A user's own files beside them are no file of the program's.
    for (const QString& mine : {dataFile + ".week52", dataFile + "-journal.txt", dataFile + "x", commonFolder() + "/Copy of QVData.ofl",
                                tmp.filePath("media/QVData.dat")})
        EXPECT_EQ(qv::OwnFileNamed(mine), QString()) << mine.toStdString();
}

// The program's own files are every file the build put in its folder (the programs, the
// calendar reader, the collation module, the blank data file, the help book, the regional
// terms, the server scripts, the sound, the list of them), and only those: a user's report
// saved there later is the user's. A program folder that lacks the build's list (not made by
// the build) has every file in it taken as the program's.
TEST_P(OwnFiles, TheProgramFolderFilesAreEveryFileTheBuildPutThere)
{
    ASSERT_GE(built.size(), 10) << built.join(' ').toStdString();
    for (const QString& file : built)
        EXPECT_EQ(qv::OwnFileNamed(file).toStdString(), "a file of Quorvia itself, in its program folder") << file.toStdString();
    const QString report = tmp.filePath(QString::fromUtf8("bin/Ångström & Søn's report.pdf"));
    put(report, "%PDF-1.4");
    EXPECT_EQ(qv::OwnFileNamed(report).toStdString(), "");
    for (const QString& file : built)
        if (file.endsWith("/ProgramFiles.txt"))
            QFile::remove(file);
    EXPECT_EQ(qv::OwnFileNamed(report).toStdString(), "a file of Quorvia itself, in its program folder");
}

INSTANTIATE_TEST_SUITE_P(DataFile, OwnFiles, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
