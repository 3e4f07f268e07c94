// The synchronisation against its model (see syncscenario.h), on the data file and on the
// test MariaDB server. A failing seed is printed; QV_SYNC_SEED replays it.
#include "syncscenario.h"

#include "testsupport/msgboxscript.h"

using namespace qvtest;

namespace {

class SyncProperty : public ::testing::TestWithParam<adodb::Backend>, public SyncScenario {
protected:
    void SetUp() override { setUpScenario(GetParam()); }
    void TearDown() override
    {
        frmSynchro::setChoiceHook({});
        tearDownMachine();
    }
};

TEST_P(SyncProperty, TheRunMatchesTheModel)
{
    const quint32 s = seed();
    SCOPED_TRACE(QStringLiteral("seed %1 (QV_SYNC_SEED=%1 replays it)").arg(s).toStdString());
    std::printf("synchronisation seed %u\n", s);
    build(s);
    QStringList asked;
    answerConflicts(&asked);
    MsgBoxScript boxes;
    {
        frmSynchro w;
        w.show();
        w.cmdContinue->click();
        ASSERT_TRUE(w.cmdContinue->isVisibleTo(&w)) << w.lblTable->text().toStdString();
        ASSERT_TRUE(w.lblTable->text().endsWith("Synchronisation now complete"));
        w.cmdContinue->click();
    }
    EXPECT_EQ(machine("LW"), qv::Base64Enc("Online"));
    EXPECT_FALSE(QFileInfo::exists(baseFile()));
    check(&asked);
    // The boxes are the deletions withdrawn and the companies put back; no step failed.
    for (const vb::MsgBoxCall& box : boxes.shown())
        EXPECT_EQ(box.title, "Company Deletion Cancelled") << box.prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SyncProperty, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         [](const auto& info) { return info.param == adodb::Backend::File ? "SQLite" : "MariaDB"; });

} // namespace
