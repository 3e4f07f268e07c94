#include "platform/modal.h"
#include "platform/msgbox.h"
#include "testsupport/launchscript.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/modalscript.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

// A small window: a name box, OK (accept) and a button that opens a second window.
class NameDialog : public QDialog {
public:
    explicit NameDialog(const QString& name)
    {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        auto* txt = new QLineEdit(this);
        txt->setObjectName("txtName");
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("cmdOK");
        auto* more = new QPushButton("More", this);
        more->setObjectName("cmdMore");
        layout->addWidget(txt);
        layout->addWidget(ok);
        layout->addWidget(more);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(more, &QPushButton::clicked, this, [this] {
            NameDialog inner("frmInner");
            innerResult = vb::ShowModal(inner);
        });
    }
    QString name() const { return findChild<QLineEdit*>("txtName")->text(); }
    int innerResult = -1;
};

template <typename T>
T* child(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(ShowModal, HookDrivesTheShownWindowAndReturnsItsResult)
{
    qvtest::ModalScript script;
    bool shownModal = false;
    script.expect("frmName", [&](QDialog& d) {
        shownModal = d.isVisible() && d.isModal();
        child<QLineEdit>(d, "txtName")->setText("Acme Ltd");
        child<QPushButton>(d, "cmdOK")->click();
    });
    NameDialog dlg("frmName");
    EXPECT_EQ(vb::ShowModal(dlg), QDialog::Accepted);
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.name(), "Acme Ltd");
    EXPECT_EQ(script.shown(), QStringList{"frmName"});
}

TEST(ShowModal, WindowsOpenedFromADrivenWindowTakeTheNextDrivers)
{
    qvtest::ModalScript script;
    script.expect("frmOuter", [&](QDialog& d) {
        child<QPushButton>(d, "cmdMore")->click();
        d.done(7);
    });
    script.expect("frmInner", [](QDialog& d) { d.reject(); });
    NameDialog outer("frmOuter");
    EXPECT_EQ(vb::ShowModal(outer), 7);
    EXPECT_EQ(outer.innerResult, QDialog::Rejected);
    EXPECT_EQ(script.shown(), (QStringList{"frmOuter", "frmInner"}));
    EXPECT_EQ(script.pending(), 0);
}

TEST(ShowModal, ScriptFailsOnWindowsItDoesNotExpect)
{
    struct Case {
        const char* queued;   // name the driver expects, or null for no driver
        bool driverCloses;
        const char* failure;
    };
    const Case cases[] = {
        {nullptr, true, "unexpected modal window \"frmName\""},
        {"frmOther", true, "expected modal window \"frmOther\", got \"frmName\""},
        {"frmName", false, "the driver left the modal window open: \"frmName\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        NameDialog dlg("frmName");
        int result = -1;
        {
            qvtest::ModalScript script;
            if (c.queued)
                script.expect(c.queued, [&](QDialog& d) {
                    if (c.driverCloses)
                        d.accept();
                });
            EXPECT_NONFATAL_FAILURE(result = vb::ShowModal(dlg), c.failure);
        }
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(dlg.isVisible());
    }
    // Outside any script, as in the test main: every window fails and is rejected.
    NameDialog dlg("frmName");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(vb::ShowModal(dlg), QDialog::Rejected), "unexpected modal window");
}

TEST(ShowModal, ScriptFailsWhenAnExpectedWindowNeverAppeared)
{
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ModalScript script;
            script.expect("frmLost", [](QDialog& d) { d.accept(); });
        },
        "modal window \"frmLost\" was expected but not shown");
}

} // namespace

// A box with a Help button shows the help file through the launcher and stays open until
// an answer is chosen; a help file that is not there opens nothing.
TEST(MsgBoxHelp, HelpShowsTheTopicAndLeavesTheBoxOpen)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("QVHelp.chm");
    QFile f(help);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qvtest::LaunchScript launches({true});
    EXPECT_TRUE(vb::ShowHelp(help, 9606));
    ASSERT_EQ(launches.count(), 1);
    EXPECT_FALSE(vb::ShowHelp(dir.filePath("missing.chm"), 9606));
    EXPECT_EQ(launches.count(), 1);

    // The real box: Help opens the file and the box waits on for its answer.
    vb::setMsgBoxHook(nullptr);
    bool stillOpenAfterHelp = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::HelpRole)
                b->click();
        stillOpenAfterHelp = box->isVisible();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("OK"))
                b->click();
    });
    const int answer = vb::MsgBox("A free update is available.", vb::vbInformation | vb::vbMsgBoxHelpButton,
                                  "Update Check Complete", help, 9606);
    qvtest::MsgBoxScript restore;   // puts the test main's hook back when it goes
    EXPECT_EQ(answer, vb::vbOK);
    EXPECT_TRUE(stillOpenAfterHelp);
    EXPECT_EQ(launches.count(), 2);
}
