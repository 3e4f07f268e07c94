// A synchronisation killed at random points (after a write to the back end and before the
// offline copy follows it, while a conflict answer is awaited, after the last merge) leaves
// "LW" at "Offline", and the run at the next start ends where an uninterrupted run would:
// the scenario's model holds, nothing lost or added twice. The run is killed in a child
// process of this test program (SIGKILL at its n-th point); the run again is made here.
#include "syncscenario.h"

#include "testsupport/msgboxscript.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <unistd.h>

using namespace qvtest;

namespace {

// The child: the synchronisation of the scenario its parent built, killed at its n-th point.
TEST(SyncCrashChild, RunUntilKilled)
{
    if (!qEnvironmentVariableIsSet("QV_SYNC_CRASH_AT"))
        GTEST_SKIP() << "started by the crash test only";
    const int killAt = qEnvironmentVariableIntValue("QV_SYNC_CRASH_AT");
    const quint32 seed = qEnvironmentVariable("QV_SYNC_CRASH_SEED").toUInt();
    qv::gstrAppTitle = "Quorvia";
    qv::gstrTermRecord = "Company";
    qv::gstrTermCall = "Call";
    qv::gstrTermRequest = "Request";
    qv::gstrTermContact = "Contact";
    qv::gstrConnection = qEnvironmentVariable("QV_SYNC_CRASH_CONNECTION");
    // The merge tried on a server, which a server desktop never merges into (syncenv.h).
    std::optional<adodb::WriteOffTheSaveRoad> mergeOnServer;
    if (qEnvironmentVariableIsSet("QV_SYNC_CRASH_SERVER")) {
        mergeOnServer.emplace("the offline merge tried on a server");
        const std::optional<MariaDbServer> server = mariaDbServer();
        ASSERT_TRUE(server);
        qv::SetDialect(adodb::Backend::MySql);
        qv::gstrDbRole = server->user;
        qv::SetDbPassword(server->password);
    } else {
        qv::SetDialect(adodb::Backend::File);
    }
    // The rows of the merge base name the conflicts.
    QStringList tokens;
    {
        adodb::Connection base = SyncEnv::file(qv::GetCommonDataFolder() + "/Comparison.ofl");
        for (const TableSpec& s : Specs) {
            adodb::Recordset rs = base.openRecordset(QStringLiteral("SELECT %1 FROM %2").arg(s.token, s.table),
                                                     adodb::LockType::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                tokens << rs.fields(0).value().toString();
        }
    }
    int points = 0;
    qv::SynchroMerge::setPointHook([&](const char*) {
        if (++points == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    frmSynchro::setChoiceHook([&](frmSynchro& w) {
        w.cmdAccept[SyncScenario::answerFor(SyncScenario::shownToken(w, tokens), seed)]->click();
    });
    MsgBoxScript boxes;
    frmSynchro w;
    w.cmdContinue->click();
    std::fflush(nullptr);
    std::_Exit(0);   // ended with the run, as if killed before the finishing click
}

class SyncCrash : public ::testing::TestWithParam<adodb::Backend>, public SyncScenario {
protected:
    void SetUp() override { setUpScenario(GetParam()); }
    void TearDown() override
    {
        frmSynchro::setChoiceHook({});
        tearDownMachine();
    }
};

TEST_P(SyncCrash, ARunKilledAnywhereIsRunAgainToTheSameEnd)
{
    const quint32 s = seed();
    SCOPED_TRACE(QStringLiteral("seed %1 (QV_SYNC_SEED=%1 replays it)").arg(s).toStdString());
    std::printf("synchronisation crash seed %u\n", s);
    build(s);
    QRandomGenerator rnd(s);
    int killAt = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        killAt += 1 + int(rnd.bounded(25));
        adodb::releaseIdleConnections();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_SYNC_CRASH_AT", QString::number(killAt));
        env.insert("QV_SYNC_CRASH_SEED", QString::number(s));
        env.insert("QV_SYNC_CRASH_CONNECTION", qv::gstrConnection);
        if (onServer())
            env.insert("QV_SYNC_CRASH_SERVER", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SyncCrashChild.RunUntilKilled"});
        ASSERT_TRUE(child.waitForFinished(-1));
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        EXPECT_TRUE(killed || child.exitCode() == 0) << "kill point " << killAt;
        if (attempt == 0) {
            EXPECT_TRUE(killed) << "a run has more points than the first kill point " << killAt;
        }
        SCOPED_TRACE(QStringLiteral("killed at point %1").arg(killAt).toStdString());
        EXPECT_EQ(machine("LW"), qv::Base64Enc("Offline"));
        EXPECT_TRUE(QFileInfo::exists(baseFile()));
        if (!killed)
            break;
    }
    answerConflicts(nullptr);
    MsgBoxScript boxes;
    {
        frmSynchro w;
        w.cmdContinue->click();
        ASSERT_TRUE(w.cmdContinue->isVisibleTo(&w)) << w.lblTable->text().toStdString();
        w.cmdContinue->click();
    }
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    check(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, SyncCrash, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         [](const auto& info) { return info.param == adodb::Backend::File ? "SQLite" : "MariaDB"; });

} // namespace
