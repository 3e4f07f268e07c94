// Closing the main window: the question, Cancel keeps the program, OK ends it, the record
// of how the run ended, and the change of data file that closes without asking.
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "testsupport/msgboxscript.h"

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
