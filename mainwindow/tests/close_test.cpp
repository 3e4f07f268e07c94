// Closing the main window: the question, Cancel keeps the program, OK ends it, the record
// of how the run ended, and the change of data file that closes without asking.
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "testsupport/msgboxscript.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

using namespace qvtest;

namespace {

class Close : public MainWindowEnv {
protected:
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        acme = addCompany("Acme", "A1");
        setUser("ShowStart", "1");
        setMachine("LW", qv::Base64Enc("Offline"));
    }
    long acme = 0;
};

TEST_F(Close, ConnectedCancelKeepsTheProgramAndWritesNothing)
{
    load();
    MsgBoxScript boxes({vb::vbCancel});
    qv::RunMenuChoice("miExit", 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Do you wish to close Quorvia?");
    EXPECT_EQ(boxes.last().title, "Closing Down");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKCancel | vb::vbQuestion);
    EXPECT_TRUE(frmCompanies::isLoaded());
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
}

TEST_F(Close, ConnectedOKSavesTheRecordRecordsTheRunAsOnlineAndEndsTheProgram)
{
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Acme Closing");
    MsgBoxScript boxes({vb::vbOK});
    EXPECT_THROW(frmCompanies::unload(), vb::ProgramEnded);
    EXPECT_FALSE(frmCompanies::isLoaded());
    EXPECT_EQ(companyName(acme), "Acme Closing");
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    EXPECT_TRUE(machine("LO").size() > 0);
}

TEST_F(Close, OnTheOfflineCopyTheRunIsRecordedOfflineBeforeTheQuestion)
{
    setMachine("LW", qv::Base64Enc("Online"));
    qv::gstrDataExt = ".ofl";
    load();
    {
        MsgBoxScript boxes({vb::vbCancel});
        frmCompanies::unload();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Closing Down");
        EXPECT_TRUE(frmCompanies::isLoaded());
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    }
    MsgBoxScript boxes({vb::vbOK});
    EXPECT_THROW(frmCompanies::unload(), vb::ProgramEnded);
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
}

// The close's settings ("LO", "LW") with the machine's settings file read-only, on each road
// of the close: connected (after the offline copy) and on the offline copy. The file not
// written is told once in plain words, with no number, the close goes on and the program
// ends, and the file is left as it was.
TEST_F(Close, TheClosesSettingsThatCannotBeStoredAreToldOnceAndTheProgramEnds)
{
    const QString file = qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE);
    // (Each road has a way of working to record other than the one stored: a value the file
    // holds already is not written again.)
    const struct {
        const char* road;
        const char* extension;
        const char* stored;   // "LW" before the run
        QStringList boxes;
    } roads[] = {
        {"connected", ".dat", "Offline", {"Closing Down", "Settings Not Saved"}},
        {"on the offline copy (the data file not reached at start)", ".ofl", "Online", {"Settings Not Saved", "Closing Down"}},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        qv::gstrDataExt = r.extension;
        setMachine("LW", qv::Base64Enc(r.stored));
        load();
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray settings = before.readAll();
        before.close();
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        MsgBoxScript boxes({vb::vbOK});
        EXPECT_THROW(frmCompanies::unload(), vb::ProgramEnded);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QStringList titles;
        for (const auto& box : boxes.shown())
            titles << box.title;
        EXPECT_EQ(titles, r.boxes);
        for (const auto& box : boxes.shown())
            EXPECT_FALSE(box.prompt.startsWith("5000")) << box.prompt.toStdString();
        EXPECT_TRUE(boxes.shown().value(r.boxes.indexOf("Settings Not Saved")).prompt.startsWith(
            "The settings file " + QDir::toNativeSeparators(file) + " could not be written"));
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), settings);
    }
}

TEST_F(Close, ARecordThatCannotBeSavedCancelsTheCloseWithoutTheQuestion)
{
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[13])->setText("not a date");
    MsgBoxScript boxes;
    frmCompanies::unload();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Action Cancelled");
    EXPECT_TRUE(frmCompanies::isLoaded());
    // The next close asks again.
    MsgBoxScript next({vb::vbCancel});
    frmCompanies::unload();
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(next.last().title, "Closing Down");
}

TEST_F(Close, AChangeOfDataFileClosesWithoutAskingAndTheProgramGoesOn)
{
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Not Saved");
    w.mblnChangeFile = true;
    frmCompanies::unload();   // no box: any would fail the test
    EXPECT_FALSE(frmCompanies::isLoaded());
    EXPECT_EQ(companyName(acme), "Acme");
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
    // Loaded again, the window closes down in full.
    frmCompanies& again = load();
    EXPECT_FALSE(again.mblnChangeFile);
}

} // namespace
