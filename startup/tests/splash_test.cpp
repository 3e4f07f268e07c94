// The splash window's load: the About mode, the earlier version's data and the Converter,
// the reseller branding, the version label and the "Folder" setting.
#include "startupenv.h"

#include "platform/registrystore.h"
#include "startup/frmsplash.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/dialogscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/testenv.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace qvtest;

namespace {

class Splash : public StartupEnv {
protected:
    // The earlier version's key as its installer left it, with its data file when asked.
    QString earlierVersion(bool withDataFile, const QString& folderName = "old")
    {
        const QString folder = tmp.filePath(folderName);
        if (folderName == "old")
            QDir().mkpath(folder);
        if (withDataFile)
            put(folder + "/MFQuorvia.dat", "old data");
        EXPECT_TRUE(qv::WriteRegistryDword(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 1));
        EXPECT_TRUE(qv::WriteRegistryString(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "Folder", folder));
        return folder;
    }

    // A Converter beside the program that leaves a mark when it runs.
    QString converterThatMarks()
    {
        const QString mark = tmp.filePath("converter-ran");
        const QString path = programFolder + "/Converter";
        put(path, QByteArray("#!/bin/sh\ntouch '") + mark.toUtf8() + "'\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return mark;
    }

    // Waits for the file a program started meanwhile writes; false when it is not there at the fuse.
    static bool appears(const QString& path)
    {
        return qvtest::eventually([&] { return QFileInfo::exists(path); });
    }

    static QString text(frmSplash& s, const char* label) { return child<QLabel>(s, label)->text(); }
};

TEST_F(Splash, OverTheMainWindowItIsTheAboutBoxAndOpensNothing)
{
    makeDataFile(commonFolder() + "/QVData.dat");
    // Start-up has opened the data file and made the per-user settings file before the
    // main window loads.
    qv::gstrConnection = qv::JetConnectionString(commonFolder() + "/QVData.dat");
    QDir().mkpath(userFolder());
    frmCompanies::instance();
    // Old data waiting for the Converter would end the program if the load looked at it.
    earlierVersion(true);
    const QString mark = converterThatMarks();

    QPointer<frmSplash> about = new frmSplash;
    EXPECT_FALSE(child<QPushButton>(*about, "cmdClose")->isHidden());
    EXPECT_FALSE(child<QTimer>(*about, "tmrSplash")->isActive());
    EXPECT_EQ(machine("Folder"), commonFolder());
    EXPECT_FALSE(QFileInfo::exists(mark));

    about->show();
    child<QPushButton>(*about, "cmdClose")->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(frmCompanies::isLoaded());
    delete about;
}

TEST_F(Splash, DataOfTheEarlierVersionStartsTheConverterAndEndsTheProgram)
{
    const QString folder = earlierVersion(true);
    // The user's own copy of the old file, named as people name one.
    put(folder + "/MFQuorvia.dat.old", "the user's own copy");
    const QString mark = converterThatMarks();
    MsgBoxScript boxes;
    EXPECT_THROW(new frmSplash, vb::ProgramEnded);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(appears(mark));
    EXPECT_EQ(machine("Folder"), "");
    // The old file was only read: it, and the copy beside it, are as they were.
    EXPECT_EQ(contents(folder + "/MFQuorvia.dat"), "old data");
    EXPECT_EQ(contents(folder + "/MFQuorvia.dat.old"), "the user's own copy");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"MFQuorvia.dat", "MFQuorvia.dat.old"}));
}

TEST_F(Splash, DataOfTheEarlierVersionWithoutTheConverterSaysWhatToRun)
{
    earlierVersion(true);
    MsgBoxScript boxes;
    EXPECT_THROW(new frmSplash, vb::ProgramEnded);
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Old Data Detected"});
    EXPECT_EQ(boxes.last().prompt, "Please run the program " + programFolder
                                       + "/Converter so that data from an old version of Quorvia can be converted");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbInformation);
}

TEST_F(Splash, WithoutUsableOldDataTheProgramStartsNormally)
{
    const QString mark = converterThatMarks();
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no earlier version", [] {}},
        {"old data file missing", [this] { earlierVersion(false); }},
        {"old folder value missing",
         [this] { qv::WriteRegistryDword(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 1); }},
        {"no conversion asked",
         [this] {
             earlierVersion(true);
             qv::WriteRegistryDword(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, "RunConverter", 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(qv::registryFilePath());
        QFile::remove(machineFile());
        c.arrange();
        MsgBoxScript boxes;
        QPointer<frmSplash> s = new frmSplash;
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_TRUE(child<QTimer>(*s, "tmrSplash")->isActive());
        EXPECT_EQ(machine("Folder"), commonFolder());
        delete s;
    }
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(Splash, AnOldDataFolderThatIsGoneStopsTheLoadButNotTheStart)
{
    earlierVersion(false, "no such folder");
    MsgBoxScript boxes;
    QPointer<frmSplash> s = new frmSplash;
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Splash Load"});
    EXPECT_EQ(boxes.last().prompt, "76");
    EXPECT_EQ(machine("Folder"), "");                        // later load steps skipped
    EXPECT_EQ(text(*s, "lblVersion"), "V");
    EXPECT_TRUE(child<QTimer>(*s, "tmrSplash")->isActive());  // the timer still opens the back end
    delete s;
}

TEST_F(Splash, BrandingTakesWhatTheResellerSettingsName)
{
    const struct {
        const char* name;
        QStringList settings;   // VN, PN, LK as far as set
        QString vendor, product, supplier, created, productLabel, web;
    } cases[] = {
        {"none", {}, "Marrowfield", "Quorvia", "Desktop Edition", "Quorvia - created by Marrowfield", "Quorvia",
         "www.quorvia.example"},
        {"vendor only", {"Acme Systems"}, "Acme Systems", "Quorvia", "Desktop Edition",
         "Quorvia - created by Marrowfield", "Quorvia", "www.quorvia.example"},
        {"vendor and product", {"Acme Systems", "AcmeContacts"}, "Acme Systems", "AcmeContacts",
         "supplied by Acme Systems", "AcmeContacts - created by Acme Systems", "AcmeContacts", "www.quorvia.example"},
        {"vendor, product and link", {"Acme Systems", "AcmeContacts", "www.acme.example"}, "Acme Systems",
         "AcmeContacts", "supplied by Acme Systems", "AcmeContacts - created by Acme Systems", "AcmeContacts",
         "www.acme.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(machineFile());
        const char* keys[] = {"VN", "PN", "LK"};
        for (int i = 0; i < c.settings.size(); ++i)
            setMachine(keys[i], qv::Base64Enc(c.settings[i]));
        QPointer<frmSplash> s = new frmSplash;
        EXPECT_EQ(qv::gstrVendorName, c.vendor);
        EXPECT_EQ(qv::gstrAppTitle, c.product);
        EXPECT_EQ(text(*s, "lblSupplier"), c.supplier);
        EXPECT_EQ(text(*s, "lblCreated"), c.created);
        EXPECT_EQ(text(*s, "lblProductName"), c.productLabel);
        EXPECT_EQ(text(*s, "lblWeb"), c.web);
        delete s;
    }
}

TEST_F(Splash, BrandingPicturesReplaceTheDesignOnesWhereTheyExist)
{
    setMachine("VN", qv::Base64Enc("Acme"));
    setMachine("PN", qv::Base64Enc("AcmeContacts"));
    setMachine("LK", qv::Base64Enc("www.acme.example"));
    QImage alt(20, 10, QImage::Format_RGB32);
    alt.fill(Qt::red);
    ASSERT_TRUE(alt.save(programFolder + "/AltLogo.jpg", "JPG"));

    QPointer<frmSplash> s = new frmSplash;
    // No "Logo.jpg": the design logo stays; "AltLogo.jpg" is still loaded.
    EXPECT_NE(child<QLabel>(*s, "picLogo")->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(child<QLabel>(*s, "imgFlower")->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(child<QLabel>(*s, "lblWeb")->toolTip(), "Click here to navigate to our support web pages");
    delete s;
}

TEST_F(Splash, AServerFolderShowsTheServerEdition)
{
    const struct {
        QString folder;
        QString supplier;
    } cases[] = {
        {"MySQLDatabase\\db.example", "Server Edition"},
        {"MSSQLDatabase\\db.example", "Desktop Edition"},
        {"mysqldatabase\\db.example", "Desktop Edition"},   // compared case-sensitively here
    };
    for (const auto& c : cases) {
        setMachine("Folder", c.folder);
        QPointer<frmSplash> s = new frmSplash;
        EXPECT_EQ(text(*s, "lblSupplier"), c.supplier) << c.folder.toStdString();
        delete s;
    }
}

TEST(SplashVersion, ShowsMajorAndMinorWithTheRevisionInTheToolTip)
{
    const auto v = frmSplash::VersionLabel("V", 3, 43, 5);
    EXPECT_EQ(v.caption, "V3.43");
    EXPECT_EQ(v.toolTip, "V3.43.5");
    EXPECT_FALSE(v.bold);
    const auto beta = frmSplash::VersionLabel("Beta", 3, 0, 12);
    EXPECT_EQ(beta.caption, "Beta 12");
    EXPECT_EQ(beta.toolTip, "V3.0.12");
    EXPECT_TRUE(beta.bold);
}

} // namespace

// Assistive tools read the About box as it shows: each text by what it says, the Close
// button by its caption.
TEST_F(Splash, TheAboutBoxIsReadAsItShows)
{
    makeDataFile(commonFolder() + "/QVData.dat");
    qv::gstrConnection = qv::JetConnectionString(commonFolder() + "/QVData.dat");
    QDir().mkpath(userFolder());
    frmCompanies::instance();
    QPointer<frmSplash> about = new frmSplash;
    about->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(misnamedControls(*about), QStringList());
    const QMap<QString, QString> names = accessibleNames(*about);
    for (const char* label : {"lblProductName", "lblSupplier", "lblVersion", "lblWeb", "lblCreated", "lblCopyright"})
        EXPECT_EQ(names.value(label), text(*about, label).replace("\r\n", "\n")) << label;
    // The window by what it is, its pictures by whose they are.
    EXPECT_EQ(names.value("frmSplash"), "About Quorvia");
    EXPECT_EQ(names.value("picLogo"), "Quorvia logo");
    EXPECT_EQ(names.value("imgFlower"), "Marrowfield picture");
    delete about;
}

TEST_F(Splash, AnEmptiedSettingsFileIsNamedAndTheDataFileAskedForNotTakenAsAFirstStart)
{
    const QString shared = tmp.filePath("Ångström & Søn's");
    makeDataFile(shared + "/QVData.dat", {"Anna"});
    makeDataFile(commonFolder() + "/QVData.ofl", {"Anna"});
    for (const QByteArray& left : {QByteArray(), QByteArray("\n\n"), QByteArray("Folder=\n")}) {
        SCOPED_TRACE(left.toStdString());
        usedMachine(shared);
        put(machineFile(), left);   // what a write on a full disk used to leave
        {
            MsgBoxScript boxes;
            QPointer<frmSplash> s = new frmSplash;
            ASSERT_EQ(titles(boxes.shown()), QStringList{"Settings Lost"});
            EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + machineFile() + " is empty or cannot be read"))
                << boxes.last().prompt.toStdString();
            EXPECT_EQ(machine("Folder"), "");   // the common data folder is not taken for the data's
            EXPECT_TRUE(child<QTimer>(*s, "tmrSplash")->isActive());
            delete s;
        }
        // The connection does not quietly open the offline copy: it asks, and No finds the data file.
        MsgBoxScript boxes({vb::vbNo});
        DialogScript dialogs;
        dialogs.choose(shared + "/QVData.dat");
        qv::InitialiseDataConnection();
        EXPECT_EQ(titles(boxes.shown()).value(0), "Data File Lost");
        EXPECT_EQ(qv::gstrDataExt, ".dat");
        EXPECT_EQ(machine("Folder"), shared);
        releaseMainWindow();
    }
}

// A box the load shows (a setting that cannot be stored where no installer made the common
// data folder) stands alone: while the user reads it, the splash's timer does not start the
// data connection behind it, whose own question would stand on top of it; once it is
// answered, the start goes on.
TEST_F(Splash, ABoxOfTheLoadStandsAloneAndTheStartGoesOnOnceItIsAnswered)
{
    QDir(commonFolder()).removeRecursively();
    MsgBoxScript boxes;
    QStringList shownMeanwhile;
    boxes.whileShown([&](const vb::MsgBoxCall& box) {
        if (box.title != "Settings Not Saved")
            return;
        // The user reads the box for longer than the splash waits before it connects.
        QEventLoop reading;
        QTimer::singleShot(1500, &reading, &QEventLoop::quit);
        reading.exec();
        shownMeanwhile = titles(boxes.shown());
    });
    QPointer<frmSplash> s = new frmSplash;
    EXPECT_EQ(shownMeanwhile, QStringList{"Settings Not Saved"});
    EXPECT_EQ(titles(boxes.shown()), QStringList{"Settings Not Saved"});
    ASSERT_TRUE(s);
    EXPECT_TRUE(child<QTimer>(*s, "tmrSplash")->isActive()) << "the start goes on";
    delete s;
}
