/*
 * Tests the calls that hand URLs, documents and text files to the desktop. The first part checks
 * which targets are accepted, the next how a script answers and records launches, and what happens
 * with no script alive. The last test drives a whole window, with scripts for the modal window,
 * the file dialog and the launch working together. A script has to be constructed before the code
 * that it answers for runs.
 */
#include "platform/commondialog.h"
#include "platform/launcher.h"
#include "platform/modal.h"
#include "testsupport/dialogscript.h"
#include "testsupport/launchscript.h"
#include "testsupport/modalscript.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using vb::LaunchKind;

namespace {

TEST(Launcher, ChecksBeforeHandingToTheDesktop)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath("letter.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty file is enough: the Document and TextEditor rows below differ only in whether the
    // path exists.
    f.close();

    struct Case { LaunchKind kind; QString target; bool ok; };
    const Case cases[] = {
        {LaunchKind::Url, "mailto:sales@example.com", true},
        {LaunchKind::Url, "http://www.example.com", true},
        {LaunchKind::Url, "http://http://www.example.com", true},  // passed on as given
        {LaunchKind::Url, "www.example.com", false},               // no scheme
        {LaunchKind::Url, "", false},
        {LaunchKind::Document, file, true},
        {LaunchKind::Document, tmp.filePath("missing.doc"), false},
        {LaunchKind::TextEditor, file, true},
        {LaunchKind::TextEditor, tmp.filePath("missing.txt"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::canLaunch({c.kind, c.target}), c.ok) << c.target.toStdString();
}

TEST(Launcher, ScriptRecordsEveryLaunchAndAnswersAsScripted)
{
    // The single scripted answer goes to the first launch. That mailto target is of a kind the
    // checks accept, so its false can only come from the script.
    qvtest::LaunchScript script({false});
    EXPECT_FALSE(vb::LaunchUrl("mailto:a@example.com"));      // scripted
    EXPECT_TRUE(vb::LaunchUrl("http://www.example.com"));     // by the launcher's checks
    EXPECT_FALSE(vb::LaunchDocument("/no/such/file.doc"));
    EXPECT_FALSE(vb::LaunchTextEditor("/no/such/notes.txt"));
    // Refused launches are recorded too, hence four. The ASSERT stops a short list from being
    // indexed up to 3 below.
    ASSERT_EQ(script.count(), 4);
    const LaunchKind kinds[] = {LaunchKind::Url, LaunchKind::Url, LaunchKind::Document, LaunchKind::TextEditor};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(script.requests()[i].kind, kinds[i]);
    EXPECT_EQ(script.last().target, "/no/such/notes.txt");
}

TEST(Launcher, UnscriptedLaunchFailsTheTestAndStartsNothing)
{
    // The outer macro wants exactly one failure, the one about the launch. If the call returned
    // true, the inner check would add a second and the test would fail.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(vb::LaunchUrl("http://www.example.com")),
                            "unexpected launch of \"http://www.example.com\"");
}

// A window that uses all three seams: Browse picks a file into txtPath, Open hands it
// to the desktop, OK closes.
class DocumentWindow : public QDialog {
public:
    DocumentWindow()
    {
        setObjectName("frmDocument");
        auto* layout = new QVBoxLayout(this);
        auto* path = new QLineEdit(this);
        path->setObjectName("txtPath");
        layout->addWidget(path);
        // The slots outlive the constructor, so they capture the path pointer by value; this
        // helper runs only inside it and may capture by reference.
        const auto addButton = [&](const char* name, auto slot) {
            auto* b = new QPushButton(name, this);
            b->setObjectName(name);
            layout->addWidget(b);
            connect(b, &QPushButton::clicked, this, slot);
        };
        addButton("cmdBrowse", [this, path] {
            dlgFile.DialogTitle = "Choose Document";
            dlgFile.Filter = "Documents (*.doc)|*.doc|All Files|*.*";
            dlgFile.ShowOpen();
            path->setText(dlgFile.FileName);
        });
        addButton("cmdOpen", [this, path] { opened = vb::LaunchDocument(path->text()); });
        addButton("cmdOK", [this] { accept(); });
    }
    vb::CommonDialog dlgFile{this};
    bool opened = false;
};

TEST(Launcher, WindowDrivenThroughAllThreeSeams)
{
    // The clicks happen inside ShowModal, so all three scripts must be in place first. The
    // scripted true answers the launch, so the chosen path need not exist.
    qvtest::ModalScript modal;
    qvtest::DialogScript dialogs;
    qvtest::LaunchScript launches({true});
    dialogs.choose("/home/sales/offer.doc");
    // The order matters: cmdOpen reads the text that cmdBrowse put into txtPath, and cmdOK ends
    // the modal call.
    modal.expect("frmDocument", [](QDialog& d) {
        d.findChild<QPushButton*>("cmdBrowse")->click();
        d.findChild<QPushButton*>("cmdOpen")->click();
        d.findChild<QPushButton*>("cmdOK")->click();
    });
    DocumentWindow w;
    EXPECT_EQ(vb::ShowModal(w), QDialog::Accepted);
    EXPECT_TRUE(w.opened);
    EXPECT_EQ(w.findChild<QLineEdit*>("txtPath")->text(), "/home/sales/offer.doc");
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().title, "Choose Document");
    ASSERT_EQ(launches.count(), 1);
    EXPECT_EQ(launches.last().kind, LaunchKind::Document);
    EXPECT_EQ(launches.last().target, "/home/sales/offer.doc");
}

} // namespace
