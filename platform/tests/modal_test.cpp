/*
 * Checks modal windows that are answered by code in place of a user. A script queues drivers by
 * window name; ShowModal passes the shown window to the next driver and returns the result it was
 * closed with. The failure tests cover windows that are unexpected, wrongly named, left open or
 * never shown.
 */
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/modalscript.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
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
    // The object name is what a script compares with the name it expects, so each test chooses its
    // own.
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
        // The nested ShowModal returns only once inner is closed, so inner can live on the stack
        // and innerResult is set before click() returns.
        connect(more, &QPushButton::clicked, this, [this] {
            NameDialog inner("frmInner");
            innerResult = vb::ShowModal(inner);
        });
    }
    QString name() const { return findChild<QLineEdit*>("txtName")->text(); }
    // Neither Rejected (0) nor Accepted (1), so -1 means that no second window has been answered.
    int innerResult = -1;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a missing child is
// reported by name and null is returned.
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
        // Must be read inside the driver, because the window is hidden again once ShowModal
        // returns.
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
        // The first driver is still running when this click opens frmInner, which takes the second
        // driver. done(7) follows only after that window has closed.
        child<QPushButton>(d, "cmdMore")->click();
        // 7 is no standard dialog code, so getting it back shows that the result passes through
        // unchanged.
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
        // Starts at -1, so the Rejected (0) checked below can only have come from ShowModal.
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
    // The failure is raised when the script is destroyed, so its whole lifetime has to lie inside
    // the statement being watched.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ModalScript script;
            script.expect("frmLost", [](QDialog& d) { d.accept(); });
        },
        "modal window \"frmLost\" was expected but not shown");
}

} // namespace

