// The main window's loading: the settings it writes on a first run, the start page and
// the captions, the offline copy, the weekly backup question and the update check.
#include "mainwindowenv.h"

#include "platform/gridlist.h"
#include "platform/printpreview.h"
#include "printing/reportpreview.h"
#include "startup/regioninfo.h"
#include "testsupport/fixedclock.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/pdftext.h"
#include "testsupport/printscript.h"
#include "testsupport/smalldisk.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;

namespace {

QStringList titles(const QList<vb::MsgBoxCall>& calls)
{
    QStringList out;
    for (const auto& c : calls)
        out << c.title;
    return out;
}

using Load = MainWindowEnv;

TEST_F(Load, FirstRunOnABlankDataFileWritesTheDefaultsAndOpensOnTheRecordPage)
{
    const FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    clearMachine("LB");
    clearMachine("UpdateChecked");
    setUser("ShowStart", "0");
    MsgBoxScript boxes;
    frmCompanies& w = load();

    // "UpdateChecked" becomes today minus 31 days, so the update check runs at once; "LB"
    // becomes today, so no backup question.
    EXPECT_TRUE(titles(boxes.shown()).contains("Check for Product Updates")) << titles(boxes.shown()).join(", ").toStdString();
    EXPECT_FALSE(titles(boxes.shown()).contains("Weekly Reminder"));
    const struct {
        const char* key;
        QString expected;
        bool machineFile;
    } defaults[] = {
        {"Scheme", "0", false},           {"Sound", "1", false},
        {"ToolbarOptions", "3", false},   {"ShowContactExtras", "0", false},
        {"ShowCallExtras", "0", false},   {"ShowRequestExtras", "0", false},
        {"DisableBackup", "0", false},    {"Archive", "12", false},
        {"Buttons", "0", false},          {"AutoUpdate", "0", true},
        {"DisplayOptions", "1", false},
        {"LB", qv::Base64Enc(shortDate(QDate(2026, 3, 1))), true},
        {"UpdateChecked", shortDate(QDate(2026, 1, 29)), true},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(d.machineFile ? machine(d.key) : user(d.key), d.expected) << d.key;
    EXPECT_EQ(qv::gintSound, 1);
    EXPECT_EQ(w.barMenu->displayStyle(), vb::MenuBar::Gradient);

    // No companies: the record page, whatever "ShowStart" says, with the caption alone,
    // the box clear, and the fields replaced by the note about importing.
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    EXPECT_EQ(w.windowTitle(), "Quorvia");
    EXPECT_FALSE(w.chkShowStart->isChecked());
    EXPECT_EQ(shownToolbar(w), "AStandard");
    EXPECT_EQ(user("ShowStart"), "0");
    EXPECT_TRUE(w.txtFields[1]->isHidden());
    EXPECT_FALSE(w.lblImport->isHidden());
    EXPECT_EQ(w.txtCount->text(), "No Records");
    EXPECT_TRUE(w.chkShowContactExtras->isChecked());
    EXPECT_EQ(w.lblSummary->text(), "Summary for today for Anna");
    EXPECT_EQ(w.pos(), QPoint(0, 0));
}

TEST_F(Load, RefreshShowsTheCompaniesAnotherDesktopAddedToAnEmptyFile)
{
    frmCompanies& w = load();
    ASSERT_FALSE(w.lblImport->isHidden());
    // Another desktop adds a company; this one asks for the list again.
    addCompany(QString::fromUtf8("Ångström & Søn's"), "A1");
    w.tool("AStandard", "miBRefresh").action()->trigger();
    EXPECT_TRUE(w.lblImport->isHidden());
    EXPECT_FALSE(w.txtFields[1]->isHidden());
    EXPECT_FALSE(w.ctContacts->isHidden());
    EXPECT_EQ(static_cast<QLineEdit*>(w.txtFields[1])->text(), QString::fromUtf8("Ångström & Søn's"));
    EXPECT_EQ(w.txtCount->text(), "Record: 1 of 1");
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Quorvia - Ångström & Søn's"));
}

TEST_F(Load, TheStartPageFollowsShowStartWithItsCaptionAndToolbar)
{
    addCompany("Acme", "A1");
    addCompany("Zenith", "Z1");
    setUser("DisplayOptions", "1");
    const struct {
        const char* showStart;
        int page;
        const char* caption;
        const char* toolbar;
        bool boxTicked;
    } cases[] = {
        {"0", 0, "Quorvia ", "AQuickFind", true},
        {"1", 1, "Quorvia - Acme", "AStandard", false},
        {"2", 2, "Quorvia - Acme", "AOthers", false},
        {"3", 3, "Quorvia - Acme", "AMailing", false},
        {"4", 4, "Quorvia - Acme", "AOthers", false},
        {"5", 5, "Quorvia - Acme", "AExtra", false},
        {"6", 6, "Quorvia - Acme", "ASales", false},
        {"7", 7, "Quorvia - Acme", "ADiary", false},
        {"8", 8, "Quorvia - Acme", "APlanner", false},
        {"9", 0, "Quorvia ", "AQuickFind", false},
        {"12", 1, "Quorvia", "AStandard", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showStart);
        setUser("ShowStart", c.showStart);
        frmCompanies& w = load();
        EXPECT_EQ(w.tabPages->currentPage(), c.page);
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(shownToolbar(w), c.toolbar);
        EXPECT_EQ(w.chkShowStart->isChecked(), c.boxTicked);
        EXPECT_EQ(w.txtCount->text(), "Record: 1 of 2");
        // The diary's tabs replace the company's on the diary and planner pages.
        EXPECT_EQ(w.tabPages->isTabVisible(8), c.page >= 7);
        EXPECT_EQ(w.tabPages->isTabVisible(2), c.page < 7);
        release();
    }
    // A start on the diary page writes the diary's user list with the current user.
    EXPECT_EQ(user("UserList"), "Anna");
}

// The users the diary shows are those stored, from the loading on: the calls-due report
// printed before the diary page is first opened holds the current user's calls only.
TEST_F(Load, TheStoredDiaryUsersHoldForTheCallsDueReportBeforeTheDiaryIsOpened)
{
    const FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)));
    const long company = addCompany(QString::fromUtf8("Ångström & Søn's"), "A1");
    {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        cn.execute("INSERT INTO DiaryUsers (Who) VALUES (?)", {QString::fromUtf8("Bjørn")});
        const QDate yesterday(2026, 2, 28);
        const struct {
            const char* last;
            const char* who;
        } due[] = {{"Łódź", "Anna"}, {"Ó Súilleabháin", "Bjørn"}};
        for (const auto& d : due)
            cn.execute("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName, NextCallDate, Who) VALUES (?, 'Ewa', ?, ?, ?)",
                       {qlonglong(company), QString::fromUtf8(d.last), yesterday, QString::fromUtf8(d.who)});
    }
    setUser("DisplayOptions", "0");
    setUser("ShowStart", "1");
    qv::gintDisplayOptions = 1;   // as a run begins
    frmCompanies& w = load();
    EXPECT_TRUE(w.optUsers[0]->isChecked());
    EXPECT_NE(w.tabPages->currentPage(), 7);

    // File > Print > Calls Due, the missed calls, printed from the preview.
    PrintScript printer;
    ModalScript windows;
    windows.expect("frmCallsMake", [](QDialog& d) {
        d.findChild<QRadioButton*>("optMissed")->click();
        d.findChild<QPushButton*>("cmdContinue")->click();
    });
    windows.expect("frmCallsMakePreviewDate", [](QDialog& d) {
        static_cast<qv::PreviewWindow&>(d).VSPrinter1->button(vb::PrintPreview::Button::Print)->click();
        d.reject();
    });
    w.tool("miPrint", "miCallsDue").action()->trigger();
    EXPECT_EQ(windows.pending(), 0);
    ASSERT_EQ(printer.jobs().size(), 1);
    const QString text = pdfText(printer.jobs()[0]);
    EXPECT_TRUE(text.contains("Calls to Make for Anna - Missed Calls")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Łódź"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("Súilleabháin"))) << text.toStdString();
    EXPECT_EQ(user("DisplayOptions"), "0");
}

TEST_F(Load, OnTheOfflineCopyTheCaptionSaysDisconnectedAndBackupBulkDeleteAndRefreshAreOff)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    qv::gstrDataExt = ".ofl";
    frmCompanies& w = load();
    EXPECT_EQ(w.windowTitle(), "Disconnected Quorvia - Acme");
    EXPECT_EQ(qv::gstrCaptionPrefix, "Disconnected Quorvia - ");
    EXPECT_FALSE(w.tool("miFile", "miBackupData").isVisible());
    EXPECT_FALSE(w.tool("miTools", "miDeleteCurrentlyFilteredRecords").isVisible());
    EXPECT_FALSE(w.tool("AStandard", "miBRefresh").isEnabled());
    EXPECT_FALSE(w.tool("AQuickFind", "miBRefresh").isEnabled());

    // The offline toolbars of the mail-shot and sales pages.
    w.tabPages->setCurrentPage(3);
    EXPECT_EQ(shownToolbar(w), "AMailingOff");
    w.tabPages->setCurrentPage(6);
    EXPECT_EQ(shownToolbar(w), "ASalesOff");
    EXPECT_FALSE(w.tool("miEdit", "miCopy").isEnabled());
}

TEST_F(Load, TheWeeklyBackupQuestionComesAfterMoreThanSevenDays)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    const QDate today(2026, 1, 5);
    const FixedClock clock(QDateTime(today, QTime(23, 59, 59)));
    const struct {
        int daysAgo;
        QString dataSource;   // empty: the data file
        int answer;
        bool asked;
        int lbDaysAgoAfter;
    } cases[] = {
        {7, {}, vb::vbNo, false, 7},
        {8, {}, vb::vbNo, true, 0},
        // Yes runs the backup (answered No here), which writes "LB" only when it has written an archive.
        {8, {}, vb::vbYes, true, 8},
        {30, "MySQLDatabase\\db.example", vb::vbNo, false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daysAgo);
        setMachine("LB", qv::Base64Enc(shortDate(today.addDays(-c.daysAgo))));
        qv::gstrDataSource = c.dataSource.isEmpty() ? dataFile : c.dataSource;
        MsgBoxScript boxes({c.answer, vb::vbNo});
        load();
        EXPECT_EQ(titles(boxes.shown()).contains("Weekly Reminder"), c.asked);
        if (c.asked) {
            EXPECT_EQ(boxes.shown()[0].prompt, "Do you want to backup your data using the built in backup facility?");
            EXPECT_EQ(boxes.shown()[0].buttons, vb::vbYesNo | vb::vbQuestion);
        }
        EXPECT_EQ(machine("LB"), qv::Base64Enc(shortDate(today.addDays(-c.lbDaysAgoAfter))));
        release();
    }
}

TEST_F(Load, AnUnreadableDateIsTakenAsMissingAndTheLoadingGoesOn)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    setMachine("LB", qv::Base64Enc("not a date"));
    setMachine("UpdateChecked", "soon");
    const FixedClock clock(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    MsgBoxScript boxes;
    frmCompanies& w = load();
    // Each gets its default: "LB" today (no question), "UpdateChecked" 31 days back (the
    // check runs), and every later step of the loading still ran.
    EXPECT_EQ(machine("LB"), qv::Base64Enc(shortDate(QDate(2026, 3, 31))));
    EXPECT_EQ(machine("UpdateChecked"), shortDate(QDate(2026, 2, 28)));
    EXPECT_FALSE(titles(boxes.shown()).contains("frmCompanies load"));
    EXPECT_TRUE(titles(boxes.shown()).contains("Check for Product Updates"));
    EXPECT_EQ(user("Buttons"), "0");
    EXPECT_EQ(w.windowTitle(), "Quorvia - Acme");
}

TEST_F(Load, ASettingThatIsNoNumberStopsTheLoadingWithItsBox)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    setUser("Sound", "loud");
    MsgBoxScript boxes;
    frmCompanies& w = load();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "frmCompanies load");
    EXPECT_EQ(boxes.last().prompt, "13 Type mismatch");
    // The steps after it did not run: the window stays on its designed page and caption.
    EXPECT_TRUE(frmCompanies::isLoaded());
    EXPECT_EQ(w.windowTitle(), "Quorvia");
    EXPECT_EQ(user("Buttons"), "");
}

// Another desktop's long save at the loading: the company list says the data file is busy,
// once, and no second box repeats it with a number.
TEST_F(Load, ABusyDataFileAtTheLoadingIsToldOnce)
{
    addCompany("Ångström & Søn's", "A1");
    MsgBoxScript boxes;
    {
        LongSave save(qv::gstrDataSource);
        load();
    }
    EXPECT_EQ(titles(boxes.shown()), QStringList{"Data File Busy"});
    EXPECT_TRUE(frmCompanies::isLoaded());
}

// With the settings folder's disk full, a setting the loading would store is told once, in
// one box with a plain title and words that name the file and the full disk, and the rest of
// the loading runs: the update check, the toolbar, the caption and the start page. Each
// missing setting is met at another step; the date of the last archive run is met by the
// archive check, which adds no box of its own for the same file.
TEST_F(Load, ASettingThatCannotBeStoredIsToldAndTheLoadingGoesOn)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "2");
    // A first start stores every setting the loading reads.
    load();
    release();
    const QList<QStringList> cases = {{"Sound"}, {"DisplayOptions"}, {"Buttons"}, {"LA"}, {"Sound", "LA"}};
    for (const QStringList& missing : cases) {
        SCOPED_TRACE(missing.join(", ").toStdString());
        QStringList stored;
        for (const QString& key : missing) {
            stored << user(key);
            setUser(key, "");
        }
        setMachine("UpdateChecked", shortDate(vb::Date().addDays(-40)));
        const QString file = qv::SettingsFilePath(qv::HKEY_CURRENT_USER);
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray settings = before.readAll();
        before.close();
        {
            SmallDisk disk(2048, userFolder());
            QV_SKIP_WITHOUT_SMALL_DISK(disk);
            QFile onDisk(file);
            ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly));
            ASSERT_EQ(onDisk.write(settings), settings.size());
            onDisk.close();
            disk.fill();

            MsgBoxScript boxes;
            frmCompanies& w = load();
            QStringList told;
            for (const auto& c : boxes.shown()) {
                if (c.title == "Settings Not Saved")
                    told << c.prompt;
                EXPECT_FALSE(c.prompt.front().isDigit()) << c.prompt.toStdString();
            }
            ASSERT_EQ(told.size(), 1) << titles(boxes.shown()).join(", ").toStdString();
            EXPECT_TRUE(titles(boxes.shown()).contains("Check for Product Updates"));
            EXPECT_TRUE(told[0].startsWith("The settings file " + QDir::toNativeSeparators(file) + " could not be written: "
                                           "the disk is full."))
                << told[0].toStdString();
            EXPECT_FALSE(told[0].contains("5000")) << told[0].toStdString();
            EXPECT_EQ(w.tabPages->currentPage(), 2);
            EXPECT_EQ(shownToolbar(w), "AOthers");
            EXPECT_EQ(w.windowTitle(), "Quorvia - Acme");
            EXPECT_EQ(w.pos(), QPoint(0, 0));
            EXPECT_EQ(qv::gintSound, 1);
            // The file is as it was.
            QFile after(file);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), settings);
            release();
        }
        for (int i = 0; i < missing.size(); ++i)
            setUser(missing[i], stored[i]);
    }
}

TEST_F(Load, TheStartPageBoxStoresZeroOrNine)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "9");
    frmCompanies& w = load();
    // The summary opened with the box clear; showing the summary page stores 0.
    EXPECT_FALSE(w.chkShowStart->isChecked());
    EXPECT_EQ(user("ShowStart"), "0");
    w.chkShowStart->setChecked(true);
    EXPECT_EQ(user("ShowStart"), "0");
    w.chkShowStart->setChecked(false);
    EXPECT_EQ(user("ShowStart"), "9");
}

TEST_F(Load, TheSortItemOfTheStoredOrderIsTicked)
{
    const struct {
        const char* order;
        bool entry, aToZ, zToA;
    } cases[] = {
        {"CompanyId", true, false, false},
        {"Company", false, true, false},
        {"Company DESC", false, false, true},
        {"Town", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        qv::gstrSortOrder = c.order;
        frmCompanies& w = load();
        EXPECT_EQ(w.tool("miSort", "miOrderofEntry-Default").isPressed(), c.entry);
        EXPECT_EQ(w.tool("miSort", "miCompanyName-AtoZ").isPressed(), c.aToZ);
        EXPECT_EQ(w.tool("miSort", "miCompanyName-ZtoA").isPressed(), c.zToA);
        release();
    }
}

TEST_F(Load, TheRegionFileRelabelsThePagesAndTheMenusOpenWithTheirAllCaptions)
{
    qv::SetAppPath(QStringLiteral(QV_PROGRAM_DIR));
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    EXPECT_EQ(w.tabPages->caption(0), "QuickFind");
    EXPECT_EQ(w.tabPages->caption(1), qv::gstrTermTabContacts);
    EXPECT_EQ(w.tabPages->caption(8), qv::gstrTermPlanner);
    EXPECT_EQ(w.tool("miCompanyDetails", "miAllCompaniesCompany").caption(), "All " + qv::gstrTermRecords);
    EXPECT_EQ(w.tool("miTools", "miDeleteCurrentlyFilteredRecords").caption(), "Delete All Records");
    EXPECT_EQ(w.tool("miHelp", "miAboutQuorvia").caption(), "About Quorvia");
    EXPECT_FALSE(w.tool("miPrint", "miChartPrint").isVisible());
}

} // namespace
