// Start-up on a data file of the earlier version: the desktop that upgrades it shows the
// way, one that meets the upgrade waits for it with a message (or says in plain words why
// it cannot go on), and a file that cannot be upgraded is named once, in words.
#include "startupenv.h"

#include "startup/dataupgrade.h"
#include "testsupport/earlierdatafile.h"
#include "testsupport/msgboxscript.h"

#include <QLabel>
#include <QProgressBar>

using namespace qvtest;

namespace {

// The upgrade window as a person sees it: shown, its caption, its text and its bar.
struct WindowSeen {
    // Starts as nothing seen: when no visible upgrade window is found, shown stays false, the
    // texts stay empty and both numbers stay at -1, so a missing bar cannot pass for one that
    // stands at 0.
    bool shown = false;
    QString caption, text;
    int value = -1, maximum = -1;
};

// Finds the window by object name, so a test needs no pointer to it and can ask again after it has
// gone. The label and the bar are looked up by name too; one that is not there leaves its defaults
// in place.
WindowSeen upgradeWindow()
{
    WindowSeen seen;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A hidden window can still be among the top-level widgets, so visibility is tested as
        // well as the name. Otherwise a window merely hidden would count as shown.
        if (w->objectName() != "frmDataUpgrade" || !w->isVisible())
            continue;
        seen.shown = true;
        seen.caption = w->windowTitle();
        if (auto* label = w->findChild<QLabel*>("lblUpgrade"))
            seen.text = label->text();
        if (auto* bar = w->findChild<QProgressBar*>("prgUpgrade")) {
            seen.value = bar->value();
            seen.maximum = bar->maximum();
        }
    }
    return seen;
}

// The program's windows, with what they showed at each call noted; a wait is given up, or
// the other desktop let go, after the second look.
class Watched : public adodb::TextUpgradeObserver {
public:
    void upgradeBegins(const QString& f, Kind k) override
    {
        // The real window acts first and the snapshot follows, so the entry holds what this call
        // put on the screen. In the other order the first entry could be of a window not yet
        // shown.
        windows().upgradeBegins(f, k);
        during << upgradeWindow();
    }
    void upgradeProgress(double done) override
    {
        windows().upgradeProgress(done);
        during << upgradeWindow();
    }
    // No snapshot is taken here: the first test expects each noted entry to be of a visible
    // window, and one taken after the end could find it gone.
    void upgradeEnds() override { windows().upgradeEnds(); }
    // The result says whether to go on waiting. The first call passes on the windows' own answer.
    // The second is decided here: with giveUp set it returns false, otherwise it lets the other
    // desktop go and returns true. From the third call on the windows' answer counts again.
    bool waitingForUpgrade(const QString& f, int s) override
    {
        const bool goOn = windows().waitingForUpgrade(f, s);
        during << upgradeWindow();
        if (++waits == 2) {
            // The release comes before true is returned, so that the next try can find the file
            // free. Where no desktop was set, other is null and nothing is released.
            if (!giveUp && other)
                other->release();
            return !giveUp;
        }
        return goOn;
    }
    void waitEnds() override { windows().waitEnds(); }

    // The program's own observer. Each callback is passed on to it, so a Watched in its place adds
    // notes but still brings up the real windows.
    static adodb::TextUpgradeObserver& windows() { return qv::DataUpgradeWindows(); }

    QList<WindowSeen> during;
    int waits = 0;
    bool giveUp = false;
    // Not owned. The test that sets it declares the desktop before the Watched, so the desktop
    // outlives this pointer.
    DesktopUpgrading* other = nullptr;
};

class DataUpgrade : public StartupEnv {
protected:
    void SetUp() override
    {
        StartupEnv::SetUp();
        // tmp belongs to the base class, so its SetUp has to run before this line.
        folder = tmp.filePath("data");
        QDir().mkpath(folder);
        file = folder + "/QVData.dat";
        usedMachine(folder);
    }
    void TearDown() override
    {
        adodb::releaseIdleConnections();
        StartupEnv::TearDown();
    }

    static QString earlierRows()
    {
        // The doubled apostrophe is SQL's way to write one, so the stored name is Ångström &
        // Søn's.
        return QString::fromUtf8("INSERT INTO DiaryUsers (Who) VALUES ('Anna');"
                                 "INSERT INTO Company (Company, Town) VALUES ('Ångström & Søn''s', 'Łódź');");
    }

    QString folder, file;
};

TEST_F(DataUpgrade, TheDesktopThatUpgradesTheFileShowsTheWayThenGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(makeEarlierDataFile(file, earlierRows()));
    Watched watched;
    UpgradeObserverScope scope(watched);
    MsgBoxScript boxes;
    qv::InitialiseDataConnection();

    EXPECT_EQ(boxes.count(), 0);
    // Needed before the loop: with no snapshots at all the loop would run zero times and pass.
    ASSERT_FALSE(watched.during.isEmpty());
    for (const WindowSeen& w : watched.during) {
        EXPECT_TRUE(w.shown);
        EXPECT_EQ(w.caption, "Upgrading the Data File");
        EXPECT_EQ(w.text, "Quorvia is upgrading the data file, once, so that names sort and match without regard to "
                          "capital letters or accents. Other desktops wait until it is done.");
        EXPECT_EQ(w.maximum, 100);
    }
    EXPECT_FALSE(upgradeWindow().shown);
    EXPECT_TRUE(frmCompanies::isLoaded());
    // The company is found by its name without its accents.
    adodb::Connection cn;
    cn.open(qv::JetConnectionString(file));
    // Finds the stored row only if capitals, accents and the stroke of the ø are all disregarded,
    // so it shows the new order at work in the file, not just a window that came and went.
    adodb::Recordset rs = cn.openRecordset("SELECT Town FROM Company WHERE Company = 'ANGSTROM & SON''S'");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.fields("Town").value().toString(), QString::fromUtf8("Łódź"));
}

TEST_F(DataUpgrade, ADesktopThatMeetsAnotherDesktopsUpgradeWaitsForItWithAMessage)
{
    ASSERT_NO_FATAL_FAILURE(makeEarlierDataFile(file, earlierRows()));
    DesktopUpgrading other(file);
    // Unless the other desktop really holds the file there is nothing to wait for, and the checks
    // below would fail for the wrong reason.
    ASSERT_TRUE(other.holding());
    Watched watched;
    watched.other = &other;
    UpgradeObserverScope scope(watched);
    MsgBoxScript boxes;
    qv::InitialiseDataConnection();

    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().prompt.toStdString() : std::string());
    ASSERT_GE(watched.waits, 2);
    // The list cannot be empty here: each wait adds its snapshot before it is counted, and at
    // least two were counted.
    const WindowSeen& waiting = watched.during.first();
    EXPECT_TRUE(waiting.shown);
    EXPECT_EQ(waiting.caption, "Waiting for the Data File");
    EXPECT_EQ(waiting.text, "The data file is being upgraded by another desktop. Quorvia goes on as soon as it is done.");
    EXPECT_FALSE(upgradeWindow().shown);
    EXPECT_TRUE(frmCompanies::isLoaded());
}

TEST_F(DataUpgrade, AWaitThatEndsBeforeTheUpgradeSaysInPlainWordsToStartAgain)
{
    ASSERT_NO_FATAL_FAILURE(makeEarlierDataFile(file, earlierRows()));
    DesktopUpgrading other(file);
    Watched watched;
    // The second wait call now returns false, which ends the wait while the other desktop still
    // holds the file. The release in Watched is not reached.
    watched.giveUp = true;
    UpgradeObserverScope scope(watched);
    MsgBoxScript boxes;
    EXPECT_THROW(qv::InitialiseDataConnection(), vb::ProgramEnded);
    ASSERT_EQ(titles(boxes.shown()), QStringList{"Error Connecting to Data File"});
    EXPECT_EQ(boxes.last().prompt, "The data file is being upgraded by another desktop. Start Quorvia again in a minute.");
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    EXPECT_FALSE(upgradeWindow().shown);
}

TEST_F(DataUpgrade, AFileThatCannotBeUpgradedIsNamedOnceWithTheNamesThatWouldBeOne)
{
    // The earlier order keeps Cafe and Café apart, so both rows can be stored. In the new order
    // they are one name, and that clash stops the upgrade.
    ASSERT_NO_FATAL_FAILURE(makeEarlierDataFile(
        file, earlierRows() + QString::fromUtf8("INSERT INTO CategoryType (CatId) VALUES ('Cafe'), ('Café');")));
    {
        // The block ends this script before the second connection, which gets one of its own whose
        // count starts at zero.
        MsgBoxScript boxes;
        qv::InitialiseDataConnection();
        ASSERT_EQ(titles(boxes.shown()), QStringList{"Data File Not Upgraded"});
        EXPECT_EQ(boxes.last().prompt,
                  QString::fromUtf8("Quorvia could not upgrade the data file to its new order of names,\r\n"
                                    "in which capital and small letters and accented and plain letters\r\n"
                                    "count as one, because these names would then be the same:\r\n\r\n"
                                    "Category: \"Cafe\", \"Café\"\r\n\r\n"
                                    "Until it is upgraded the data file works as before, with accented\r\n"
                                    "letters apart from plain ones. To upgrade it, change or delete all\r\n"
                                    "but one name of each line, then start Quorvia again.\r\n\r\n"
                                    "Categories: double-click the Category box on a company's page; in the\r\n"
                                    "list, double-click a category to rename it, or select it and delete it."));
        EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbInformation);
        ASSERT_TRUE(frmCompanies::isLoaded());
    }
    // Connecting again in the same run (the connection window's Cancel) says nothing more.
    releaseMainWindow();
    MsgBoxScript boxes;
    qv::InitialiseDataConnection();
    EXPECT_EQ(boxes.count(), 0);
    // The file keeps its earlier order.
    adodb::Connection cn;
    cn.open(qv::JetConnectionString(file));
    // sqlite_master keeps the SQL text of each table and index. A count above zero means that
    // definitions with the earlier collation still stand, so the failed upgrade did not rewrite
    // them all.
    adodb::Recordset rs = cn.openRecordset("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%'");
    EXPECT_GT(rs.fields(0).value().toInt(), 0);
}

} // namespace
