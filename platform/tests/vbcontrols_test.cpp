#include "platform/vbcontrols.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Three options of one group and a check box, each handler noting its name and the
// state it found.
struct Controls : ::testing::Test {
    QWidget frame;
    QRadioButton* opt[3];
    QCheckBox* chk;
    QStringList runs;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&frame);
        for (int i = 0; i < 3; ++i) {
            opt[i] = new QRadioButton(&frame);
            layout->addWidget(opt[i]);
            vb::OnClick(opt[i], &frame, [this, i] {
                runs << QStringLiteral("opt%1=%2").arg(i).arg(opt[i]->isChecked());
            });
        }
        opt[0]->setChecked(true);   // the design's choice raises nothing
        chk = new QCheckBox(&frame);
        layout->addWidget(chk);
        vb::OnClick(chk, &frame, [this] { runs << QStringLiteral("chk=%1").arg(chk->isChecked()); });
    }
};

TEST_F(Controls, AClickRunsTheHandlerEvenOnTheOptionAlreadyChosen)
{
    opt[0]->click();
    opt[2]->click();
    chk->click();
    chk->click();
    EXPECT_EQ(runs, (QStringList{"opt0=1", "opt2=1", "chk=1", "chk=0"}));
}

TEST_F(Controls, CodeRunsTheHandlerOnlyWhenTheStateReallyChanges)
{
    const struct {
        QAbstractButton* button;
        bool value;
        bool changes;
        QStringList runs;
    } cases[] = {
        {opt[0], true, false, {}},             // already chosen
        {opt[1], true, true, {"opt1=1"}},      // becomes chosen; opt0 raises nothing
        {opt[1], false, false, {}},            // the chosen option cannot be cleared by code
        {chk, false, false, {}},               // already clear
        {chk, true, true, {"chk=1"}},
        {chk, true, false, {}},
        {chk, false, true, {"chk=0"}},
    };
    for (const auto& c : cases) {
        runs.clear();
        EXPECT_EQ(vb::SetValue(*c.button, c.value), c.changes);
        EXPECT_EQ(runs, c.runs);
    }
    EXPECT_TRUE(opt[1]->isChecked());
    EXPECT_FALSE(opt[0]->isChecked());
}

} // namespace
