// The record of an export as a mail shot: Yes, No, a cancelled campaign, the offline copy,
// the numbers and dates written, and two users recording at once on the server.
#include "exchangeenv.h"

#include "dialogs/modmailing.h"
#include "platform/clock.h"
#include "testsupport/fixedclock.h"
#include "testsupport/longsave.h"

#include <QLineEdit>
#include <QTimer>

using namespace qvtest;

namespace {

class Mailing : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qv::gstrTermMailShot = "Mail Shot";
        addExportCompanies(false);
        exec("UPDATE Company SET DTG = ?", {QDateTime(QDate(2020, 1, 1), QTime(9, 0))});
        frmCompanies::instance();
    }
    // An export of every contact with the recording answered `answer`, the campaign saved
    // or cancelled; `afterSave` runs once the campaign is stored, the boxes after the
    // question take `more`, and `whileShown` runs while each box waits.
    void exportAndRecord(int answer, bool save, const std::function<void()>& afterSave = {}, QList<int> more = {},
                         std::function<void(const vb::MsgBoxCall&)> whileShown = {})
    {
        boxes.reset();
        modals.reset();
        dialogs.reset();
        boxes = std::make_unique<MsgBoxScript>(QList<int>{vb::vbYes, answer} + more);
        boxes->whileShown(std::move(whileShown));
        modals = std::make_unique<ModalScript>();
        dialogs = std::make_unique<DialogScript>();
        modals->expect("frmIncludeMainContact", [](QDialog& d) {
            d.findChild<QRadioButton*>("optEvery")->click();
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
        modals->expect("frmExportProgress", [](QDialog& d) { d.findChild<QPushButton*>("cmdClose")->click(); });
        if (answer == vb::vbYes)
            modals->expect("frmMailingCampaign", [save, afterSave](QDialog& d) {
                d.findChild<QLineEdit*>("txtSubject")->setText(QString::fromUtf8("Spring & Søn's"));
                d.findChild<QPushButton*>(save ? "cmdSave" : "cmdCancel")->click();
                if (afterSave)
                    afterSave();
            });
        dialogs->choose(tmp.filePath("mail.txt"));
        qv::mnuFileExport();
    }
    QStringList recordedCompanies() const
    {
        QStringList ids = column("SELECT CompanyId FROM MailingDetails");
        std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toLong() < b.toLong(); });
        return ids;
    }
    QString id(long companyId) const { return QString::number(companyId); }
};

TEST_P(Mailing, YesRecordsEachCompanyOnceWithConsecutiveNumbersAndTodaysDate)
{
    const QDateTime recorded(vb::Date(), QTime(11, 30));
    vb::setFixedNow(recorded);
    const struct Clock {
        ~Clock() { vb::setFixedNow({}); }
    } machineClockAfter;
    exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (41, ?, 'Older')", {qlonglong(betaId)});
    exportAndRecord(vb::vbYes, true);
    ASSERT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->shown()[1].title, "Create Mail Shot");
    EXPECT_EQ(boxes->shown()[1].prompt, "Do you want to record this export as a mail shot campaign for these records?");
    // The numbers follow the highest; the order of the companies is the back end's.
    EXPECT_EQ(column("SELECT MailId FROM MailingDetails ORDER BY MailId"), (QStringList{"41", "42", "43", "44"}));
    EXPECT_EQ(recordedCompanies(), (QStringList{id(alphaId), id(betaId), id(betaId), id(gammaId)}));
    const QString campaign = column("SELECT CampaignId FROM MailCampaign").value(0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId = ?", {campaign}), 3);
    // Today's date as a date; every row written stamped with the time of the recording, so the
    // merge of an offline copy sees the change.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE DTG = ?", {recorded}), 3);
    adodb::Connection cn = connect();
    adodb::Recordset rs = cn.openRecordset("SELECT LastMailedDate, DTG FROM Company", adodb::LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) {
        EXPECT_EQ(rs.fields(0).value().toDate(), vb::Date());
        EXPECT_EQ(rs.fields(1).value().toDateTime(), recorded);
    }
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

TEST_P(Mailing, NoACancelledCampaignAndTheOfflineCopyRecordNothing)
{
    exportAndRecord(vb::vbNo, false);
    exportAndRecord(vb::vbYes, false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate IS NOT NULL"), 1);   // Alpha's own

    qv::gstrDataExt = ".ofl";
    boxes.reset();
    modals.reset();
    dialogs.reset();
    boxes = std::make_unique<MsgBoxScript>(QList<int>{vb::vbYes});
    modals = std::make_unique<ModalScript>();
    dialogs = std::make_unique<DialogScript>();
    modals->expect("frmIncludeMainContact", [](QDialog& d) { d.findChild<QPushButton*>("cmdContinue")->click(); });
    modals->expect("frmExportProgress", [](QDialog& d) { d.findChild<QPushButton*>("cmdClose")->click(); });
    dialogs->choose(tmp.filePath("off.txt"));
    qv::mnuFileExport();
    EXPECT_EQ(boxes->last().title, "Working Disconnected");
    EXPECT_EQ(boxes->last().prompt,
              "As you are disconnected from the network data file, this export will not be recorded as a mail shot campaign");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailCampaign"), 0);
}

TEST_P(Mailing, AnApostropheInTheUsersNameReachesTheRowsAndAnEmptyTableStartsAtZero)
{
    qv::gstrCurrentUser = "O'Neil";
    exportAndRecord(vb::vbYes, true);
    EXPECT_EQ(column("SELECT MailId FROM MailingDetails ORDER BY MailId"), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(recordedCompanies(), (QStringList{id(alphaId), id(betaId), id(gammaId)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId LIKE 'O''Neil%'"), 3);
}

// Two desktops: A records an export as a mail shot, B saves companies meanwhile.
class MailingBesideAnotherDesktop : public Mailing {
protected:
    void TearDown() override
    {
        qv::setMailingWindow(-1);
        Mailing::TearDown();
    }
    // The export recorded, the campaign saved; `afterSave` runs once it is stored.
    void exportAndRecordBeside(const std::function<void()>& afterSave, QList<int> more = {},
                               std::function<void(const vb::MsgBoxCall&)> whileShown = {})
    {
        exportAndRecord(vb::vbYes, true, afterSave, std::move(more), std::move(whileShown));
    }
    // Desktop B saves a company's town; the refusal's text, or empty when it was saved.
    QString saveTown(long companyId, const QString& town)
    {
        try {
            const adodb::WriteOffTheSaveRoad other("another desktop's write");
            adodb::Connection b = connect();
            b.execute("UPDATE Company SET Town = ? WHERE CompanyId = ?", {town, qlonglong(companyId)});
            return QString();
        } catch (const vb::VbError& e) {
            return e.description().isEmpty() ? QStringLiteral("refused") : e.description();
        }
    }
    // The box of a window that B's lock kept from being written, naming `companyId`.
    QString notRecordedText(long companyId) const
    {
        const QStringList c = column("SELECT Reference FROM Company WHERE CompanyId = ?", {qlonglong(companyId)})
                              + column("SELECT Company FROM Company WHERE CompanyId = ?", {qlonglong(companyId)});
        // The back end's busy words: on a server the server is named, and no data file.
        const QString busy = onServer() ? "The server '" + mariaDbServer()->host + ":" + QString::number(mariaDbServer()->port)
                                              + "' is busy: another desktop holds the entries this needs while it saves a "
                                                "change to them"
                                        : QString("The data file is busy: another desktop is still saving a large change "
                                                  "to it");
        return busy + ", so this mail shot has not been recorded for the following Record "
               "and the records after it:\r\nReference: "
               + c.value(0) + "  " + c.value(1) + "\r\nRetry to record them now, or Cancel to leave them out.";
    }
    // Desktop B's write transaction: a mail shot row of its own under the next number, and a
    // change to Alpha.
    void holdTheDataFile()
    {
        const adodb::WriteOffTheSaveRoad other("another desktop's write");
        desktopB = std::make_unique<adodb::Connection>(connect());
        desktopB->beginTrans();
        desktopB->execute("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, 0, 'Other')",
                          {qlonglong(qv::FindNextMailingNumber(*desktopB))});
        desktopB->execute("UPDATE Company SET Town = ? WHERE CompanyId = ?", {QString::fromUtf8("Łódź"), qlonglong(alphaId)});
    }
    std::unique_ptr<adodb::Connection> desktopB;
    // The day the recording stamps is the day the test expects, also in a run that crosses
    // midnight.
    const qvtest::FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59))};
};

TEST_P(MailingBesideAnotherDesktop, AnotherDesktopSavesWhileTheRecordingRuns)
{
    // A commits after every company; B saves Gamma as soon as A's walk lets events run.
    qv::setMailingWindow(0);
    QString refused = "not run";
    exportAndRecordBeside([&] {
        QTimer::singleShot(0, [&] { refused = saveTown(gammaId, QString::fromUtf8("Łódź")); });
    });
    EXPECT_EQ(refused, "");
    EXPECT_EQ(column("SELECT Town FROM Company WHERE CompanyId = ?", {qlonglong(gammaId)}), QStringList{QString::fromUtf8("Łódź")});
    EXPECT_EQ(recordedCompanies(), (QStringList{id(alphaId), id(betaId), id(gammaId)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate = ?", {vb::Date()}), 3);
    EXPECT_EQ(boxes->count(), 2);
}

TEST_P(MailingBesideAnotherDesktop, AWindowBLocksIsToldByItsFirstCompanyAndRecordedOnRetry)
{
    // B holds the data file as A's recording begins; while A's box waits, B saves.
    QString refused = "not run";
    exportAndRecordBeside([&] { holdTheDataFile(); }, {vb::vbRetry}, [&](const vb::MsgBoxCall& call) {
        if (call.title == "Create Mail Shot" || !desktopB)
            return;
        try {
            desktopB->commitTrans();
            refused.clear();
        } catch (const vb::VbError& e) {
            refused = e.description();
            desktopB->rollbackTrans();
        }
        desktopB.reset();
    });
    EXPECT_EQ(refused, "");
    ASSERT_EQ(boxes->count(), 3);
    EXPECT_EQ(boxes->shown()[2].title, "Error Recording Mail Shot");
    const long first = column("SELECT CompanyId FROM MailingDetails WHERE CampaignId <> 'Other' ORDER BY MailId").value(0).toLong();
    EXPECT_EQ(boxes->shown()[2].prompt, notRecordedText(first));
    EXPECT_EQ(column("SELECT Town FROM Company WHERE CompanyId = ?", {qlonglong(alphaId)}), QStringList{QString::fromUtf8("Łódź")});
    // B's number is B's: A numbers after it.
    EXPECT_EQ(column("SELECT MailId FROM MailingDetails ORDER BY MailId"), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId <> 'Other'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate = ?", {vb::Date()}), 3);
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

TEST_P(MailingBesideAnotherDesktop, ARecordingThatCannotStartKeepsNoCampaignWithoutCompanies)
{
    exportAndRecordBeside([&] { holdTheDataFile(); }, {vb::vbCancel}, [&](const vb::MsgBoxCall& call) {
        if (call.title == "Create Mail Shot" || !desktopB)
            return;
        try {
            desktopB->commitTrans();
        } catch (const vb::VbError&) {
            desktopB->rollbackTrans();
        }
        desktopB.reset();
    });
    ASSERT_EQ(boxes->count(), 3);
    EXPECT_EQ(boxes->shown()[2].title, "Error Recording Mail Shot");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailCampaign"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId <> 'Other'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate = ?", {vb::Date()}), 0);
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

// While the recording's first window waits for B, nothing of the campaign is stored: a run
// killed at that moment leaves no campaign without companies. On Retry the campaign and its
// companies are stored together.
TEST_P(MailingBesideAnotherDesktop, TheCampaignIsStoredOnlyWithItsFirstCompanies)
{
    long storedWhileWaiting = -1;
    exportAndRecordBeside([&] { holdTheDataFile(); }, {vb::vbRetry}, [&](const vb::MsgBoxCall& call) {
        if (call.title == "Create Mail Shot" || !desktopB)
            return;
        // What is committed, as B sees it: what a kill of A now would leave.
        storedWhileWaiting =
            desktopB->openRecordset("SELECT COUNT(*) FROM MailCampaign", adodb::LockType::ReadOnly).fields(0).value().toLongLong();
        desktopB->rollbackTrans();
        desktopB.reset();
    });
    EXPECT_EQ(storedWhileWaiting, 0);
    ASSERT_EQ(boxes->count(), 3);
    EXPECT_EQ(boxes->shown()[2].title, "Error Recording Mail Shot");
    EXPECT_EQ(column("SELECT Subject FROM MailCampaign"), QStringList{QString::fromUtf8("Spring & Søn's")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId = (SELECT CampaignId FROM MailCampaign)"), 3);
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

TEST_P(MailingBesideAnotherDesktop, ACompanyDeletedByAnotherDesktopIsLeftOut)
{
    exportAndRecordBeside([&] { exec("DELETE FROM Company WHERE CompanyId = ?", {qlonglong(betaId)}); });
    EXPECT_EQ(boxes->count(), 2);
    EXPECT_EQ(recordedCompanies(), (QStringList{id(alphaId), id(gammaId)}));
    EXPECT_EQ(column("SELECT MailId FROM MailingDetails ORDER BY MailId"), (QStringList{"0", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Mailing, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, MailingBesideAnotherDesktop, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

class MailingTwoUsers : public Mailing {};

TEST_P(MailingTwoUsers, ARecordingWaitsForAnotherUsersNumbersAndSharesNone)
{
    // Another desktop records a mail shot: it holds the highest number while it writes, until
    // this desktop has waited for it.
    qvtest::SaveElsewhereUntilWaitedFor other([] {
        const adodb::WriteOffTheSaveRoad elsewhere("another desktop's recording");
        auto cn = std::make_shared<adodb::Connection>();
        qv::OpenDataConnection(*cn);
        cn->beginTrans();
        adodb::Recordset rs = cn->openRecordset("SELECT MAX(MailId) FROM MailingDetails FOR UPDATE", adodb::LockType::ReadOnly);
        const long next = rs.fields(0).value().isNull() ? 0 : long(rs.fields(0).value().toLongLong() + 1);
        rs.close();
        for (long n = next; n < next + 5; ++n)
            cn->execute("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, 0, 'Other')", {qlonglong(n)});
        return std::function<void()>([cn] {
            cn->commitTrans();
            cn->close();
        });
    });
    exportAndRecord(vb::vbYes, true);
    other.join();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails"), 8);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT MailId) FROM MailingDetails"), 8);
    EXPECT_EQ(column("SELECT MailId FROM MailingDetails WHERE CampaignId <> 'Other' ORDER BY MailId"),
              (QStringList{"5", "6", "7"}));
}

INSTANTIATE_TEST_SUITE_P(Server, MailingTwoUsers, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
