/*
 * Checks CommonDialog first against scripted answers, then against real Qt dialogs. In the
 * scripted tests a DialogScript hands out queued answers in order and records each request, so
 * both the settings sent and the properties filled in can be compared. The RealCommonDialog tests
 * clear the hook, and a ModalScript handler then inspects and closes the QFileDialog or
 * QColorDialog that opens. Handlers and answers have to be queued before the Show call, since that
 * call returns only when the dialog is done.
 */
#include "platform/commondialog.h"
#include "platform/vberror.h"
#include "testsupport/dialogscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using vb::CommonDialog;
using vb::CommonDialogKind;

namespace {

// Red is the lowest byte, green the next and blue the third, so QColor(1, 2, 3) is 1 + 512 +
// 196608 = 197121. Its three different channels would show up a swap that white cannot.
TEST(CommonDialog, ColoursAreRgbLongs)
{
    struct Case { QColor colour; long rgb; };
    const Case cases[] = {
        {QColor(255, 0, 0), 255}, {QColor(0, 255, 0), 65280}, {QColor(0, 0, 255), 16711680},
        {QColor(1, 2, 3), 1 + 2 * 256 + 3 * 65536}, {QColor(255, 255, 255), 16777215},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vb::toRgbLong(c.colour), c.rgb);
        EXPECT_EQ(vb::fromRgbLong(c.rgb), c.colour);
    }
}

// Descriptions and patterns alternate between the bars. A description keeps its own brackets and
// the pattern is added after it, semicolons turn into spaces, and *.* becomes a plain *. An empty
// filter gives an empty list.
TEST(CommonDialog, FiltersBecomeQtNameFilters)
{
    struct Case { const char* vb; QStringList qt; };
    const Case cases[] = {
        {"Text (*.txt)|*.txt|All|*.*", {"Text (*.txt) (*.txt)", "All (*)"}},
        {"Back-End Data Files (*.dat)|*.dat", {"Back-End Data Files (*.dat) (*.dat)"}},
        {"Pictures|*.bmp;*.jpg", {"Pictures (*.bmp *.jpg)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::qtNameFilters(c.vb), c.qt) << c.vb;
}

TEST(CommonDialog, ScriptedAnswersFillThePropertiesAndRequestsAreRecorded)
{
    qvtest::DialogScript script;
    script.choose("/data/export", 2);
    // No filter is named here, so the FilterIndex of 2 left by the save must survive the open.
    script.choose("/data/QVData.dat");
    script.chooseColor(vb::toRgbLong(QColor(10, 20, 30)));

    CommonDialog dlg;
    dlg.DialogTitle = "Export Data";
    dlg.Filter = "Text Files (*.txt)|*.txt|Excel WorkBooks (*.xls)|*.xls";
    dlg.DefaultExt = "txt";
    dlg.InitDir = "/data";
    dlg.ShowSave();
    // The default extension is added to a name without one; the filter in use is kept.
    EXPECT_EQ(dlg.FileName, "/data/export.txt");
    EXPECT_EQ(dlg.FilterIndex, 2);

    dlg.DialogTitle = "Choose alternate data file";
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "/data/QVData.dat");
    EXPECT_EQ(dlg.FilterIndex, 2);

    dlg.Flags = vb::cdlCCRGBInit;
    dlg.Color = 255;
    dlg.ShowColor();
    EXPECT_EQ(dlg.Color, vb::toRgbLong(QColor(10, 20, 30)));

    ASSERT_EQ(script.count(), 3);
    // A request holds the properties as they stood before its answer was applied: the save has an
    // empty file name, the open has the name the save produced, and the colour request has 255
    // rather than the chosen colour.
    const auto& save = script.requests()[0];
    EXPECT_EQ(save.kind, CommonDialogKind::Save);
    EXPECT_EQ(save.title, "Export Data");
    EXPECT_EQ(save.filter, "Text Files (*.txt)|*.txt|Excel WorkBooks (*.xls)|*.xls");
    EXPECT_EQ(save.initDir, "/data");
    EXPECT_EQ(save.fileName, "");
    EXPECT_EQ(script.requests()[1].kind, CommonDialogKind::Open);
    EXPECT_EQ(script.requests()[1].fileName, "/data/export.txt");
    EXPECT_EQ(script.last().kind, CommonDialogKind::Color);
    EXPECT_EQ(script.last().color, 255);
}

// Each Show method is cancelled twice on the same object: quietly at first, then with CancelError
// set, when it must throw. The properties have to keep their values both times.
TEST(CommonDialog, CancelLeavesThePropertiesOrRaisesTheCancelError)
{
    using Show = void (CommonDialog::*)();
    const Show shows[] = {&CommonDialog::ShowOpen, &CommonDialog::ShowSave, &CommonDialog::ShowColor};
    for (Show show : shows) {
        qvtest::DialogScript script;
        script.cancel();
        script.cancel();
        CommonDialog dlg;
        dlg.FileName = "QVData.dat";
        dlg.FilterIndex = 1;
        dlg.Color = 42;
        (dlg.*show)();
        EXPECT_EQ(dlg.FileName, "QVData.dat");
        EXPECT_EQ(dlg.FilterIndex, 1);
        EXPECT_EQ(dlg.Color, 42);

        dlg.CancelError = true;
        try {
            (dlg.*show)();
            ADD_FAILURE() << "Cancel raised no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 32755);
            EXPECT_EQ(e.description(), "Cancel was selected.");
        }
        EXPECT_EQ(dlg.FileName, "QVData.dat");
        // Both calls took their answer from the script, so neither returned early.
        EXPECT_EQ(script.count(), 2);
    }
}

// EXPECT_NONFATAL_FAILURE catches the failure that the script reports and passes only if its text
// contains the given words.
TEST(CommonDialog, ScriptFailsOnDialogsItCannotAnswer)
{
    CommonDialog dlg;
    dlg.DialogTitle = "Save Backup File";
    dlg.FileName = "keep";
    {
        qvtest::DialogScript script;
        EXPECT_NONFATAL_FAILURE(dlg.ShowSave(), "unscripted common dialog \"Save Backup File\"");
        // A wrong kind of answer is used up all the same; otherwise this colour would still be
        // waiting for ShowColor below, which has to meet the path instead.
        script.chooseColor(0);
        EXPECT_NONFATAL_FAILURE(dlg.ShowSave(), "a colour answered the file");
        script.choose("/x.txt");
        EXPECT_NONFATAL_FAILURE(dlg.ShowColor(), "a path answered the colour");
    }
    // The script has gone out of scope by now, so the message is the one for a dialog with no
    // script at all.
    EXPECT_NONFATAL_FAILURE(dlg.ShowOpen(), "unexpected common dialog");
    EXPECT_EQ(dlg.FileName, "keep");
}

// The real dialogs, driven offscreen through the modal window seam.
class RealCommonDialog : public ::testing::Test {
protected:
    // The hook outlasts a single test, so TearDown calls failUnscripted rather than leaving it
    // cleared for the tests that follow.
    void SetUp() override { vb::setCommonDialogHook(nullptr); }
    void TearDown() override { qvtest::DialogScript::failUnscripted(); }
};

TEST_F(RealCommonDialog, SaveDialogTakesTheSettingsAndGivesBackPathAndFilter)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile existing(tmp.filePath("old.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // The replace question is the program's own box, asked once the dialog has closed; a No
    // brings the dialog back on the name given.
    struct Case { long flags; QList<int> replace; const char* typed; const char* chosen; };
    // Each row has the flags, the replies to the replace question, the name typed and the name
    // expected back. A null name means that the dialog reopens and is then cancelled. "report"
    // comes back as "report.txt" through DefaultExt.
    const Case cases[] = {
        {0, {}, "report", "report.txt"},
        {vb::cdlOFNOverwritePrompt, {vb::vbYes}, "old.txt", "old.txt"},
        {vb::cdlOFNOverwritePrompt, {vb::vbNo}, "old.txt", nullptr},
        {0, {}, "old.txt", "old.txt"},   // replaces the file without asking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        qvtest::MsgBoxScript boxes(c.replace);
        qvtest::ModalScript modal;
        modal.expect("", [&](QDialog& d) {
            auto* fd = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), "Export Data");
            EXPECT_EQ(QDir(fd->directory()), QDir(tmp.path()));
            EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(fd->nameFilters().size(), 2);
            EXPECT_EQ(fd->selectedNameFilter(), "Excel WorkBooks (*.xls)");   // shown as given
            // Qt's own overwrite question must be off, or the person would be asked twice.
            EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
            // Moves from the second filter to the first, which the FilterIndex of 1 checked at the
            // end must reflect.
            fd->selectNameFilter("Text Files (*.txt) (*.txt)");
            // The person types a name over the preset one.
            auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "draft");
            name->setText(c.typed);
            d.accept();   // the file dialog's own accept, which checks the name
        });
        // Only a No to the replace question opens a second dialog, so only that row queues a
        // second handler.
        if (!c.chosen)
            modal.expect("", [&](QDialog& d) {
                auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(name->text(), "old.txt");
                EXPECT_EQ(QDir(qobject_cast<QFileDialog*>(&d)->directory()), QDir(tmp.path()));
                d.reject();
            });
        CommonDialog dlg;
        dlg.DialogTitle = "Export Data";
        dlg.Filter = "Text Files (*.txt)|*.txt|Excel WorkBooks (*.xls)|*.xls";
        dlg.FilterIndex = 2;
        dlg.DefaultExt = "txt";
        dlg.InitDir = tmp.path();
        dlg.Flags = c.flags;
        dlg.FileName = "draft";
        dlg.ShowSave();
        // Rows without replies must raise no box, even the last one, where the file exists but the
        // prompt flag is not set.
        ASSERT_EQ(boxes.count(), c.replace.size());
        if (!c.replace.isEmpty()) {
            EXPECT_EQ(boxes.last().title, "Export Data");
            EXPECT_EQ(boxes.last().prompt, tmp.filePath("old.txt") + " already exists.\r\nDo you want to replace it?");
        }
        if (!c.chosen) {
            // Cancelling the reopened dialog drops "old.txt" too, although it had been accepted
            // once; the preset name stays.
            EXPECT_EQ(dlg.FileName, "draft");
            continue;
        }
        EXPECT_EQ(dlg.FileName, tmp.filePath(c.chosen));
        EXPECT_EQ(dlg.FilterIndex, 1);
    }
}

TEST_F(RealCommonDialog, OpenDialogHonoursFileMustExist)
{
    for (long flags : {0L, long(vb::cdlOFNFileMustExist)}) {
        qvtest::ModalScript modal;
        // Starts as a mode that neither case expects, so a handler that never ran cannot pass for
        // a right answer.
        QFileDialog::FileMode mode = QFileDialog::Directory;
        modal.expect("", [&](QDialog& d) {
            mode = static_cast<QFileDialog&>(d).fileMode();
            d.reject();
        });
        CommonDialog dlg;
        dlg.Flags = flags;
        dlg.ShowOpen();
        EXPECT_EQ(mode, flags ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
}

TEST_F(RealCommonDialog, ColourDialogStartsOnColorWithRgbInitAndGivesTheChoice)
{
    struct Case { long flags; QColor start; };
    // Color is set in both rows, but without cdlCCRGBInit it is ignored and the dialog starts on
    // black.
    const Case cases[] = {{vb::cdlCCRGBInit, QColor(0x12, 0x34, 0x56)}, {0, QColor(Qt::black)}};
    for (const Case& c : cases) {
        qvtest::ModalScript modal;
        modal.expect("", [&](QDialog& d) {
            auto* cd = qobject_cast<QColorDialog*>(&d);
            ASSERT_NE(cd, nullptr);
            EXPECT_EQ(cd->currentColor(), c.start);
            cd->setCurrentColor(QColor(200, 100, 50));
            d.accept();
        });
        CommonDialog dlg;
        dlg.Flags = c.flags;
        dlg.Color = vb::toRgbLong(QColor(0x12, 0x34, 0x56));
        dlg.ShowColor();
        // Red 200, green 100 and blue 50 make 200 + 25600 + 3276800 = 3302600.
        EXPECT_EQ(dlg.Color, 200 + 100 * 256 + 50 * 65536);
    }
}

} // namespace
