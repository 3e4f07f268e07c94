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
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

using namespace qvtest;

namespace {

using Menus = MainWindowEnv;

// The layout of the bar as the program's users know it: every band with its caption, kind
// and start state, and every tool in order with its caption, sub-band and start state.
// A tool is written "caption|name", then "|>band" when it opens a band and "|hidden" or
// "|disabled" for its start state; "-" is a separator named "miSeparator".
struct BandRow {
    // Key of the band. The bar is asked for bands by this text, and "|>name" in a tool entry
    // refers to it, so the two spellings must agree.
    const char* name;
    // The band's own caption, which can differ from that of the tool that opens it: the tool reads
    // "C&harts", its band "Charts".
    const char* caption;
    vb::BandKind kind;
    // Entries in display order, separators included; the test pairs them with the band's actions
    // by index.
    QStringList tools;
    // Compared for toolbars only; menu rows leave the default. Among the toolbars just "AStandard"
    // starts visible.
    bool shown = true;
};

// The expected layout, written out by hand rather than derived from qv::MenuBands(), so that a
// change in the program's tables shows up as a difference. The order of the rows counts, because
// the band names are compared as a list. The table is a function static, so it is built once and
// the returned reference stays valid.
const QList<BandRow>& designedBands()
{
    using K = vb::BandKind;
    // Held as a list so that a toolbar row can begin with "back +" and append its own tools.
    static const QStringList back{"Back|miBBack|>miLastViewed|disabled"};
    // Tools that stand on several toolbars are spelled once here, so each of those rows expects
    // the same caption and name.
    static const QString addNew = "Add New|miBAddNew", undo = "Undo|miBUndo", del = "Delete|miBDelete",
                         search = "Search|miBSearch", due = "Calls Due|miBCallsDue", refresh = "Refresh|miBRefresh",
                         help = "Help|miBHelp", openFile = "Open File|miBOpenFile", today = "Show Today|miBShowToday";
    static const QList<BandRow> rows = {
        {"Menu Bar", "Menu Bar", K::MenuBar,
         {"&File|miFile|>miFile", "&Edit|miEdit|>miEdit", "&Diary|miDiary|>miDiary", "&Tools|miTools|>miTools",
          "&Help|miHelp|>miHelp", "EMail|miEMail|>miEMail|hidden", "Appt|miAppt|>miAppt|hidden",
          "Chart|miChart|>miChart|hidden"}},
        {"miFile", "&File", K::Menu,
         {"&Backup Data|miBackupData", "&Export Data|miExportData", "&Import Data|miImportData",
          "&Connect to Data File|miChangeDataFile", "-", "&Print|miPrint|>miPrint", "-", "E&xit|miExit"}},
        {"miPrint", "&Print", K::Menu,
         {"Company &Details|miCompanyDetails|>miCompanyDetails", "&Contacts|miContacts|>miContacts",
          "&Calls|miCalls|>miCalls", "&Requests|miRequests|>miRequests", "C&harts|miChartPrint|>miChartPrint",
          "&Sales...|miSalesPrint", "-", "&Address Labels|miAddressLabels|>miAddressLabels",
          "&Calls Due...|miCallsDue", "-", "Appointments for period|miAppointmentsPeriod", "Planner|miPlanner|hidden"}},
        {"miCompanyDetails", "Company &Details", K::Menu,
         {"All Companies|miAllCompaniesCompany", "Current Company Only|miCurrentCompanyOnlyCompany"}},
        {"miContacts", "&Contacts", K::Menu,
         {"All Contacts|miAllContacts", "&Current Company Contacts Only|miCurrentCompanyContactsOnly",
          "&Selected Contacts Only|miCurrentCompanySelectedContactsOnly"}},
        {"miCalls", "&Calls", K::Menu,
         {"All Calls|miAllCalls", "All Calls Actioned|miAllCallsActioned", "All Calls Not Actioned|miAllCallsNotActioned",
          "All Inbound Calls|miAllInboundCalls", "All Outbound Calls|miAllOutboundCalls",
          "Current Company Calls only|miCurrentCompanyCallsonly", "Selected Calls only|miCurrentSelectedCompanyCallsonly"}},
        {"miRequests", "&Requests", K::Menu,
         {"All Requests|miAllRequests", "All Requests Actioned|miAllRequestsActioned",
          "All Requests Not Actioned|miAllRequestsNotActioned", "Current Company Requests only|miCurrentCompanyRequestsonly",
          "Selected Requests only|miCurrentSelectedCompanyRequestsonly"}},
        {"miAddressLabels", "&Address Labels", K::Menu,
         {"All Companies|miAllCompaniesLabels", "&Current Company Only|miCurrentCompanyOnlyLabels"}},
        {"miEdit", "&Edit", K::Menu,
         {"Cu&t|miCut", "&Copy|miCopy", "&Paste|miPaste", "-", "Cut Appointment|miCutAppt",
          "Copy Appointment|miCopyAppt", "Paste Appointment|miPasteAppt|disabled", "-miSep5",
          "Copy Chart|miCopyChart|hidden", "Copy Company Address|miCopyCompanyAddress"}},
        {"miDiary", "&Diary", K::Menu, {"&Appointments|miAppointments|>miAppointments", "&Tasks|miTasks|>miTasks"}},
        {"miAppointments", "&Appointments", K::Menu,
         {"With selected contact|miWithselectedcontact|>miWithselectedcontact", "New Single|miNewSingle",
          "New All Day|miNewAllDay", "New Repeating|miNewRepeating", "New Meeting|miNewMeeting",
          "&Import from Outlook|miImportfromOutlook", "Delete|miDeleteAppt"}},
        {"miWithselectedcontact", "With selected contact", K::Menu,
         {"New Single|miNewSingleThis", "New All Day|miNewAllDayThis", "New Repeating|miNewRepeatingThis"}},
        {"miTasks", "&Tasks", K::Menu, {"Add &Task|miAddTask", "&Delete|miDeleteTask"}},
        {"miTools", "&Tools", K::Menu,
         {"&Sort|miSort|>miSort", "-", "&Find Duplicate Entries|miFindDups",
          "Clear All &Marked for Selection Fields|miClearAllMarkedforSelectionFields",
          "Clear All &Last Mailed Fields|miClearLastMailed",
          "&Delete Currently Filtered Records|miDeleteCurrentlyFilteredRecords", "-",
          "Prepare &EMail List|miPrepareEMailList", "-", "&Customize...|miOptions"}},
        {"miSort", "&Sort", K::Menu,
         {"Order of Entry - &Default|miOrderofEntry-Default", "Company Name - A to Z|miCompanyName-AtoZ",
          "Company Name - Z to A|miCompanyName-ZtoA"}},
        {"miHelp", "&Help", K::Menu, {"&Help Topics|miHelpTopics", "&About Quorvia|miAboutQuorvia"}},
        {"miEMail", "EMail", K::Menu,
         {"Send email to this contact|miSendContactEMail",
          "Make appointment with this contact|miMakeApptContact|>miMakeAppointmentWithThisContact",
          "Edit contact details|miEditcontactdetails", "Delete contact|miDeletecontact",
          "Add new contact|miAddnewcontact", "&Move contact to another company|miMoveContactCompany",
          "Cancel Contact Move|miCancelContactMove|hidden"}},
        {"miMakeAppointmentWithThisContact", "Make appointment with this contact", K::Menu,
         {"New &Single|miNewSingleThis", "New &Repeating|miNewRepeatingThis", "New &All Day|miNewAllDayThis"}},
        {"miAppt", "Appt", K::Menu, {"&View Contact|miViewContact"}},
        {"miChart", "Chart", K::Menu,
         {"Copy chart|miCopychart", "Print chart|miPrintchart", "Show All Chart|miShowAllChart"}},
        {"miChartPrint", "Charts", K::Menu,
         {"All Company Sales|miPrintChartAll", "Current Company Sales|miPrintChartCurrent"}},
        {"AStandard", "Standard", K::Toolbar,
         back + QStringList{addNew, undo, del, search, "Copy Address|miBCopyAddress", due, refresh, help}},
        {"AQuickFind", "QuickFind", K::Toolbar, back + QStringList{search, due, refresh, help}, false},
        {"AMailing", "Mailing", K::Toolbar, back + QStringList{addNew, openFile, del, search, due, refresh, help}, false},
        {"ADiary", "Diary", K::Toolbar,
         {addNew, del, search, today, "1 Day|miB1Day", "5 Day|miB5Day", "7 Day|miB7Day", due, refresh, help}, false},
        {"APlanner", "Planner", K::Toolbar, {addNew, search, today, due, refresh, help}, false},
        {"AOthers", "Calls Requests Sales", K::Toolbar, back + QStringList{addNew, del, search, due, refresh, help}, false},
        {"AMailingOff", "Mailing", K::Toolbar, back + QStringList{openFile, search, due, refresh, help}, false},
        {"ASales", "Sales", K::Toolbar, back + QStringList{addNew, del, search, due, refresh, help}, false},
        {"ASalesOff", "Sales", K::Toolbar, back + QStringList{search, due, refresh, help}, false},
        {"miLastViewed", "Back", K::Menu,
         {"Last 1|miLast1|hidden", "Last 2|miLast2|hidden", "Last 3|miLast3|hidden", "Last 4|miLast4|hidden",
          "Last 5|miLast5|hidden"}},
        {"AExtra", "Extra", K::Toolbar, back + QStringList{addNew, undo, del, search, due, refresh, help}, false},
    };
    return rows;
}

// Builds a bare bar from the program's two tables, without the main window, and compares it with
// designedBands() band by band and entry by entry. Because no window code has run, the states seen
// here are the start states of the tables themselves.
TEST(MenuLayout, TheBarHasTheDesignedBandsToolsCaptionsAndStartStates)
{
    vb::MenuBar bar;
    bar.build(qv::MenuBands(), qv::MenuTools());   // a table the bar refuses raises here
    QStringList bandNames;
    for (const BandRow& b : designedBands())
        bandNames << b.name;
    // Fatal on a mismatch, because the loop below looks up each band by its expected name.
    ASSERT_EQ(bar.bandNames(), bandNames);

    for (const BandRow& row : designedBands()) {
        SCOPED_TRACE(row.name);
        const vb::MenuBand& band = bar.band(row.name);
        EXPECT_EQ(band.caption(), row.caption);
        EXPECT_EQ(band.kind(), row.kind);
        // Only a toolbar has a start visibility to compare; a menu is seen only while it is open.
        if (row.kind == vb::BandKind::Toolbar) {
            EXPECT_EQ(band.isVisible(), row.shown);
        }
        // The band's own entries, separators included, in order.
        QList<QAction*> entries = band.widget()->actions();
        // Fatal, since the loop indexes the actions with the positions of the expected tools.
        ASSERT_EQ(entries.size(), row.tools.size());
        QStringList names;
        for (int i = 0; i < row.tools.size(); ++i) {
            // "Back|miBBack|>miLastViewed|disabled" splits into caption "Back", name "miBBack" and
            // the two markers ">miLastViewed" and "disabled".
            const QStringList part = row.tools[i].split('|');
            QAction* a = entries[i];
            SCOPED_TRACE(row.tools[i].toStdString());
            // A separator has no second part, so it must be handled before part[1] is read. "-"
            // expects the name "miSeparator"; "-miSep5" expects "miSep5".
            if (part[0].startsWith('-')) {
                EXPECT_TRUE(a->isSeparator());
                names << (part[0] == "-" ? QStringLiteral("miSeparator") : part[0].mid(1));
                EXPECT_EQ(a->objectName(), names.last());
                continue;
            }
            names << part[1];
            EXPECT_FALSE(a->isSeparator());
            EXPECT_EQ(a->objectName(), part[1]);
            EXPECT_EQ(bar.tool(row.name, part[1]).caption(), part[0]);
            QString opens;
            bool hidden = false, disabled = false;
            // Markers begin at the third part and may come in any order. An entry without them
            // expects no sub-menu, and a visible, enabled tool.
            for (const QString& p : part.mid(2)) {
                if (p.startsWith('>'))
                    opens = p.mid(1);
                // The "or" keeps a marker found in an earlier turn; a plain assignment would lose
                // it when another marker follows.
                hidden = hidden || p == "hidden";
                disabled = disabled || p == "disabled";
            }
            // Compares pointers: the action must open the very widget of the named band, not a
            // menu that merely looks like it.
            EXPECT_EQ(a->menu(), opens.isEmpty() ? nullptr : bar.band(opens).widget());
            EXPECT_EQ(bar.tool(row.name, part[1]).isVisible(), !hidden);
            if (!hidden) {   // a hidden tool cannot be clicked, so reads as disabled
                EXPECT_EQ(bar.tool(row.name, part[1]).isEnabled(), !disabled);
            }
            EXPECT_FALSE(bar.tool(row.name, part[1]).isPressed());
        }
        // toolNames() is expected to list separators too, which is why their names were collected
        // above.
        EXPECT_EQ(band.toolNames(), names);
    }
    // The Back button is one tool on every toolbar, with its tip.
    for (const char* band : {"AStandard", "AQuickFind", "AMailing", "AOthers", "AMailingOff", "ASales", "ASalesOff", "AExtra"})
        EXPECT_EQ(bar.tool(band, "miBBack").tipText(), "Go back to last viewed record") << band;
    // Compares addresses: a name used on two toolbars must be one shared tool, so that a state set
    // through one band holds on the other.
    EXPECT_EQ(&bar.tool("AStandard", "miBSearch"), &bar.tool("ADiary", "miBSearch"));
}

// Checks the command list and the tool table against each other in both directions. A tool added
// without a command fails in the first loop, and a command added without a tool fails in the
// second.
TEST(MenuLayout, EveryToolThatRunsACommandHasItsCommandAndEveryCommandItsTool)
{
    const QStringList commands = qv::CommandNames();
    // A set drops repeats, so the sizes agree only if each command name occurs once.
    EXPECT_EQ(QSet<QString>(commands.begin(), commands.end()).size(), commands.size()) << "a name twice";
    QSet<QString> tools;
    for (const vb::ToolSpec& t : qv::MenuTools()) {
        if (t.separator)
            continue;
        // Collected before the sub-menu test below, so names that only open a menu count as tools
        // as well. A name on several bands goes in once.
        tools.insert(t.name);
        // A menu item that opens a sub-menu runs nothing; a toolbar button with a drop-down
        // (Back) runs its command.
        const bool opensOnly = !t.opens.isEmpty() && !t.band.startsWith('A');
        // Relies on toolbar band names starting with 'A' and menu band names not doing so.
        // "miFile" on "Menu Bar" opens a band and is passed over; "miBBack" on "AStandard" opens
        // one too but must have a command. A toolbar named otherwise would have its drop-down
        // buttons skipped.
        if (!opensOnly) {
            EXPECT_TRUE(commands.contains(t.name)) << t.name.toStdString() << " has no command";
        }
    }
    // "miBFindDuplicates" is the one exception: it is a command, but no band in the layout carries
    // a tool of that name.
    for (const QString& name : commands)
        if (name != "miBFindDuplicates") {
            EXPECT_TRUE(tools.contains(name)) << name.toStdString() << " stands on no band";
        }
}

// Triggers the tools' actions instead of calling qv::RunMenuChoice, so the window's own click
// handling is covered: it must note the page in Tag and the focused control in ctlPreviousControl.
// Copy then shows that the command reached that control.
TEST_F(Menus, AClickNotesTheFocusedControlAndThePageAndRunsTheCommandOfItsName)
{
    addCompany("Acme Trading", "A1");
    // Written before load(), so that the window finds it when it starts; the Tag check below
    // expects page 1.
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    // Shown before the focus is set, because a Qt widget in a hidden window does not get the
    // keyboard focus.
    w.Show();
    auto* name = static_cast<QLineEdit*>(w.txtFields[1]);
    name->setFocus();
    // Four characters from position 0 of "Acme Trading" select "Acme", the text expected on the
    // clipboard.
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
    // Near misses of real names: "micopychart" differs from "miCopychart" in one capital,
    // "MiBDelete" in its first letter, and the last has a trailing space. The lookup must
    // therefore neither ignore case nor trim.
    for (const char* name : {"micopychart", "MiBDelete", "miBDelete "}) {
        // Created anew for each name, so the count of one covers that name alone.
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
    // Changes the box only; nothing is written to the data file yet.
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Acme Changed");
    qv::RunMenuChoice("miBUndo", 1);   // the page shown decides, not the argument
    w.tabPages->setCurrentPage(0);     // leaving page 1 saves; nothing to save now
    // Read through a connection of its own, so this is the stored name and not what the window
    // holds. Had Undo left the edit in place, the page change would have stored "Acme Changed".
    EXPECT_EQ(companyName(acme), "Acme");

    // The first window is unloaded before the table is emptied, so the next load() starts with no
    // company. The reference w is not used after this.
    release();
    adodb::Connection cn;
    cn.open(qv::gstrConnection);
    cn.execute("DELETE FROM Company");
    frmCompanies& empty = load();
    MsgBoxScript boxes;
    // With no company, Delete takes the undo path, and as there is nothing to undo either, its
    // refusal appears instead of a question about deleting.
    qv::RunMenuChoice("miBDelete", 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You cannot undo when you have nothing to undo");
    EXPECT_EQ(boxes.last().title, "Error Undoing");
    EXPECT_TRUE(empty.chkInclude->isEnabled());
}

// Here the page argument decides, unlike Undo: the window shows the same page throughout, and only
// the number passed changes. The diary call must come first, because once the edit is saved a
// skipped save could no longer be seen.
TEST_F(Menus, RefreshSavesTheRecordFirstExceptOnTheDiaryPage)
{
    const long acme = addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    static_cast<QLineEdit*>(w.txtFields[1])->setText("Acme Diary");
    // Page 7 is the diary, so the edit stays in the box and the file still holds "Acme".
    qv::RunMenuChoice("miBRefresh", 7);
    EXPECT_EQ(companyName(acme), "Acme");
    qv::RunMenuChoice("miBRefresh", 1);
    EXPECT_EQ(companyName(acme), "Acme Diary");
    // The window's own recordset must carry the new name too, not just the file.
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
    // Marked executable so that the script is a file the system could really run; it must be
    // refused all the same.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    {
        MsgBoxScript boxes;
        qv::RunMenuChoice("miBOpenFile", 3);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "There is nothing selected to open");
        EXPECT_EQ(boxes.last().title, "Open File");
    }
    // A single mail shot's path is a link; the same path as a campaign's subject is not.
    for (const QString key : {"Ann1-f", "C1"})
    for (const QString& path : {program, document}) {
        SCOPED_TRACE((key + " " + path).toStdString());
        // Leaves just one row in each pass, so the selected row is the one added below.
        w.ctMailShots->ClearRows();
        const int row = w.ctMailShots->AddRow("01/02/2024;" + path);
        // The row data starts with the key that tells the kinds apart: "Ann1-f" for a single mail
        // shot, "C1" for a campaign.
        w.ctMailShots->setRowData(row, key + "#@#@#3");
        w.ctMailShots->setSelectedRow(row);
        LaunchScript launches;
        MsgBoxScript boxes;
        qv::RunMenuChoice("miBOpenFile", 3);
        // Of the four combinations only "Ann1-f" with letter.pdf launches anything. The other
        // three must give one error box and no launch.
        if (path == program || key == "C1") {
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
    // Page 7 is the diary; the test cannot go on if the window refuses to go there.
    ASSERT_TRUE(w.tabPages->setCurrentPage(7));
    EXPECT_FALSE(w.tool("miEdit", "miPasteAppt").isEnabled());
    MsgBoxScript boxes;
    // Nothing is selected, yet the cut must still enable Paste Appointment; the box checked below
    // comes from the removal.
    qv::RunMenuChoice("miCutAppt", 7);
    EXPECT_TRUE(w.tool("miEdit", "miPasteAppt").isEnabled());
    EXPECT_EQ(w.gstrDeleteMessage, "");
    // With nothing selected only the removal speaks, titled with its verb.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Cut Not Possible");
}

TEST_F(Menus, TheOptionsOpenOnTheirLayoutPageFromTheBarAndOnTheirOwnFromTheToolsMenu)
{
    frmCompanies& w = load();
    const auto shownPage = [](QDialog& d) { return d.findChild<QTabWidget*>("tabOptions")->currentIndex(); };
    // Read from a fresh dialog instead of being fixed as a number, so the test still holds if the
    // dialog's own start page changes.
    int ownPage = -1;
    {
        frmDiaryOptions fresh;
        ownPage = shownPage(fresh);
    }
    ModalScript modals;
    QList<int> pages;
    // One expectation for each of the two openings below; both handlers append to the same list,
    // which thus keeps their order.
    for (int i = 0; i < 2; ++i)
        modals.expect("frmDiaryOptions", [&](QDialog& d) {
            pages << shownPage(d);
            d.done(QDialog::Rejected);
        });
    // Emits the bar's signal directly, in place of a user customising the bar.
    emit w.barMenu->Customize();
    qv::RunMenuChoice("miOptions", 1);
    // The opening from the bar comes first and must show tab index 2; the Tools menu must leave
    // the dialog on its own start page.
    EXPECT_EQ(pages, QList<int>({2, ownPage}));
}

TEST_F(Menus, AboutShowsTheSplashWindowAsTheAboutBox)
{
    frmCompanies& w = load();
    ModalScript modals;
    // The handler closes the window through its own button, so the test also proves that the about
    // box can be dismissed that way.
    modals.expect("frmSplash", [](QDialog& d) {
        auto* close = d.findChild<QPushButton*>("cmdClose");
        ASSERT_NE(close, nullptr);
        EXPECT_FALSE(close->isHidden());
        close->click();
    });
    w.tool("miHelp", "miAboutQuorvia").action()->trigger();
    EXPECT_EQ(modals.shown(), QStringList{"frmSplash"});
    // The bare bar's caption is "&About Quorvia"; once the main window has loaded, it reads
    // without the ampersand.
    EXPECT_EQ(w.tool("miHelp", "miAboutQuorvia").caption(), "About Quorvia");
}

} // namespace

// First checks the book on disk, then that the menu item and the toolbar button both open it, and
// last what happens when the file is missing.
TEST_F(Menus, HelpTopicsAndTheHelpButtonOpenTheHelpBookThatTheBuildPutsBesideTheProgram)
{
    // The book has a page for the main window and each page, the options window, the
    // record windows, the Converter and the update check, and every link in it leads to
    // one of its pages.
    const QDir book(QStringLiteral(QV_PROGRAM_DIR "/QVHelp"));
    for (const char* page : {"index.html", "mainwindow.html", "quickfind.html", "companies.html", "calls.html",
                             "mailshots.html", "requests.html", "extra.html", "sales.html", "diary.html", "planner.html",
                             "options.html", "records.html", "converter.html", "update.html"})
        EXPECT_TRUE(book.exists(page)) << page;
    // Captures up to the closing quote or a '#', so "calls.html#top" is checked as "calls.html". A
    // link within its own page, such as "#top", does not match at all.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    for (const QString& page : book.entryList({"*.html"})) {
        QFile f(book.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = link.globalMatch(text); m.hasNext();) {
            // Targets are looked up relative to the book's folder, so a link to an outside address
            // would fail here as well.
            const QString target = m.next().captured(1);
            EXPECT_TRUE(book.exists(target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }

    frmCompanies& w = load();
    qv::gstrHelpFile = book.filePath("index.html");
    LaunchScript launches;
    w.tool("miHelp", "miHelpTopics").action()->trigger();
    w.tool("AStandard", "miBHelp").action()->trigger();
    // One launch from the menu item and one from the toolbar button.
    ASSERT_EQ(launches.count(), 2);
    for (const vb::LaunchRequest& r : launches.requests()) {
        EXPECT_EQ(r.kind, vb::LaunchKind::Document);
        EXPECT_EQ(r.target, book.filePath("index.html"));
    }

    // Without the help book: a plain message naming the file, and no mail-shot text.
    qv::gstrHelpFile = qv::AppPath() + "/QVHelp/index.html";
    // The fixture sets the program folder to an empty "bin" folder, so the path just set names a
    // file that does not exist.
    MsgBoxScript boxes;
    w.tool("miHelp", "miHelpTopics").action()->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "The help file cannot be found:\r\n" + qv::gstrHelpFile);
    // Still the two launches from before: the missing file was reported, not opened.
    EXPECT_EQ(launches.count(), 2);
    // The value is program-wide and the fixture's SetUp does not set it, so it is cleared here for
    // the tests that follow.
    qv::gstrHelpFile.clear();
}
