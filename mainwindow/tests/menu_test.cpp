// The menu bar's layout, the tool click and the dispatcher, and the commands that only
// forward: Undo, Delete, Refresh and Open File.
#include "mainwindowenv.h"

#include "mainwindow/menulayout.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "customise/frmdiaryoptions.h"
#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

using namespace qvtest;

namespace {

using Menus = MainWindowEnv;

TEST(MenuLayout, TheBarTakesTheTablesAndShowsEveryToolWithItsCaptionAndStartState)
{
    vb::MenuBar bar;
    bar.build(qv::MenuBands(), qv::MenuTools());   // a table the bar refuses raises here
    ASSERT_EQ(bar.bandNames().size(), 32);
    EXPECT_EQ(bar.bandNames().first(), "Menu Bar");
    EXPECT_EQ(bar.bandNames().last(), "AExtra");
    for (const vb::ToolSpec& t : qv::MenuTools()) {
        if (t.separator)
            continue;
        SCOPED_TRACE((t.band + " " + t.name).toStdString());
        ASSERT_TRUE(bar.hasTool(t.band, t.name));
        EXPECT_EQ(bar.tool(t.band, t.name).caption(), t.caption);
    }
    // Some of the layout as the window must have it.
    EXPECT_EQ(bar.band("AOthers").toolNames(),
              QStringList({"miBBack", "miBAddNew", "miBDelete", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}));
    EXPECT_EQ(bar.band("miEdit").toolNames(),
              QStringList({"miCut", "miCopy", "miPaste", "miCutAppt", "miCopyAppt", "miPasteAppt", "miSep5",
                           "miCopyChart", "miCopyCompanyAddress"}));
    EXPECT_FALSE(bar.tool("miEdit", "miPasteAppt").isEnabled());
    EXPECT_FALSE(bar.tool("miEdit", "miCopyChart").isVisible());
    EXPECT_FALSE(bar.tool("miPrint", "miPlanner").isVisible());
    EXPECT_FALSE(bar.tool("miEMail", "miCancelContactMove").isVisible());
    EXPECT_FALSE(bar.tool("Menu Bar", "miEMail").isVisible());
    EXPECT_FALSE(bar.tool("miLastViewed", "miLast5").isVisible());
    for (const char* band : {"AStandard", "AQuickFind", "AMailing", "AOthers", "AMailingOff", "ASales", "ASalesOff", "AExtra"}) {
        EXPECT_FALSE(bar.tool(band, "miBBack").isEnabled()) << band;
        EXPECT_EQ(bar.tool(band, "miBBack").tipText(), "Go back to last viewed record") << band;
    }
    EXPECT_FALSE(bar.tool("AStandard", "miBSearch").isPressed());
}

TEST(MenuLayout, EveryToolThatRunsACommandHasItsCommandAndEveryCommandItsTool)
{
    const QStringList commands = qv::CommandNames();
    EXPECT_EQ(QSet<QString>(commands.begin(), commands.end()).size(), commands.size()) << "a name twice";
    QSet<QString> tools;
    for (const vb::ToolSpec& t : qv::MenuTools()) {
        if (t.separator)
            continue;
        tools.insert(t.name);
        // A menu item that opens a sub-menu runs nothing; a toolbar button with a drop-down
        // (Back) runs its command.
        const bool opensOnly = !t.opens.isEmpty() && !t.band.startsWith('A');
        if (!opensOnly) {
            EXPECT_TRUE(commands.contains(t.name)) << t.name.toStdString() << " has no command";
        }
    }
    for (const QString& name : commands)
        if (name != "miBFindDuplicates") {
            EXPECT_TRUE(tools.contains(name)) << name.toStdString() << " stands on no band";
        }
}

TEST_F(Menus, AClickNotesTheFocusedControlAndThePageAndRunsTheCommandOfItsName)
{
    addCompany("Acme Trading", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    w.Show();
    auto* name = static_cast<QLineEdit*>(w.txtFields[1]);
    name->setFocus();
    name->setSelection(0, 4);
    w.tool("miEdit", "miCopy").action()->trigger();
    EXPECT_EQ(w.Tag, "1");
    EXPECT_EQ(w.ctlPreviousControl, name);
    EXPECT_EQ(QApplication::clipboard()->text(), "Acme");
    // The next click finds the same box: the bar took no focus from it.
    w.tool("AStandard", "miBRefresh").action()->trigger();
    EXPECT_EQ(w.ctlPreviousControl, name);
}

TEST_F(Menus, ANameThatMatchesNoCommandExactlyIsShownInABox)
{
    load();
    for (const char* name : {"micopychart", "MiBDelete", "miBDelete "}) {
        MsgBoxScript boxes;
        qv::RunMenuChoice(name, 1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, name);
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly);
        EXPECT_EQ(boxes.last().title, "Quorvia");
    }
}

TEST_F(Menus, UndoActsOnTheRecordPagesOnlyAndDeleteUndoesWhileThereIsNoCompany)
{
    const long acme = addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Acme Changed");
    qv::RunMenuChoice("miBUndo", 1);   // the page shown decides, not the argument
    w.tabPages->setCurrentPage(0);     // leaving page 1 saves; nothing to save now
    EXPECT_EQ(companyName(acme), "Acme");

    release();
    adodb::Connection cn;
    cn.open(qv::gstrConnection);
    cn.execute("DELETE FROM Company");
    frmCompanies& empty = load();
    MsgBoxScript boxes;
    qv::RunMenuChoice("miBDelete", 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You cannot undo when you have nothing to undo");
    EXPECT_EQ(boxes.last().title, "Error Undoing");
    EXPECT_TRUE(empty.chkInclude->isEnabled());
}

TEST_F(Menus, RefreshSavesTheRecordFirstExceptOnTheDiaryPage)
{
    const long acme = addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Acme Diary");
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(companyName(acme), "Acme");
    qv::RunMenuChoice("miBRefresh", 1);
    EXPECT_EQ(companyName(acme), "Acme Diary");
    EXPECT_EQ(currentCompany(w), "Acme Diary");
}

TEST_F(Menus, OpenFileOpensTheSelectedMailShotsDocumentAndNeverRunsAProgram)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    const QString document = tmp.filePath("letter.pdf");
    const QString program = tmp.filePath("letter.sh");
    for (const QString& path : {document, program}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path == program ? "#!/bin/sh\necho hello\n" : "%PDF-1.4\n");
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    {
        MsgBoxScript boxes;
        qv::RunMenuChoice("miBOpenFile", 3);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is nothing selected to open");
        EXPECT_EQ(boxes.last().title, "Open File");
    }
    for (const QString& path : {program, document}) {
        SCOPED_TRACE(path.toStdString());
        w.ctMailShots->ClearRows();
        const int row = w.ctMailShots->AddRow("01/02/2024;" + path);
        w.ctMailShots->setSelectedRow(row);
        LaunchScript launches;
        MsgBoxScript boxes;
        qv::RunMenuChoice("miBOpenFile", 3);
        if (path == program) {
            EXPECT_EQ(launches.count(), 0);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Error Opening Document");
        } else {
            ASSERT_EQ(launches.count(), 1);
            EXPECT_EQ(launches.last().kind, vb::LaunchKind::Document);
            EXPECT_EQ(launches.last().target, document);
            EXPECT_EQ(boxes.count(), 0);
        }
    }
}

TEST_F(Menus, CopyAndCutAppointmentEnablePasteAppointment)
{
    frmCompanies& w = load();
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    EXPECT_FALSE(w.tool("miEdit", "miPasteAppt").isEnabled());
    qv::RunMenuChoice("miCutAppt", 7);
    EXPECT_TRUE(w.tool("miEdit", "miPasteAppt").isEnabled());
    EXPECT_EQ(w.gstrDeleteMessage, "");
}

TEST_F(Menus, TheOptionsOpenOnTheirLayoutPageFromTheBarAndOnTheirOwnFromTheToolsMenu)
{
    frmCompanies& w = load();
    const auto shownPage = [](QDialog& d) { return d.findChild<QTabWidget*>("tabOptions")->currentIndex(); };
    int ownPage = -1;
    {
        frmDiaryOptions fresh;
        ownPage = shownPage(fresh);
    }
    ModalScript modals;
    QList<int> pages;
    for (int i = 0; i < 2; ++i)
        modals.expect("frmDiaryOptions", [&](QDialog& d) {
            pages << shownPage(d);
            d.done(QDialog::Rejected);
        });
    emit w.barMenu->Customize();
    qv::RunMenuChoice("miOptions", 1);
    EXPECT_EQ(pages, QList<int>({2, ownPage}));
}

TEST_F(Menus, AboutShowsTheSplashWindowAsTheAboutBox)
{
    frmCompanies& w = load();
    ModalScript modals;
    modals.expect("frmSplash", [](QDialog& d) {
        auto* close = d.findChild<QPushButton*>("cmdClose");
        ASSERT_NE(close, nullptr);
        EXPECT_FALSE(close->isHidden());
        close->click();
    });
    w.tool("miHelp", "miAboutQuorvia").action()->trigger();
    EXPECT_EQ(modals.shown(), QStringList{"frmSplash"});
    EXPECT_EQ(w.tool("miHelp", "miAboutQuorvia").caption(), "About Quorvia");
}

} // namespace
