/*
 * Checks which mail links, web links and document paths are handed to the desktop, in what form,
 * and what the user is told when one is not. A LaunchScript takes the requests in place of the
 * desktop and can be given answers that refuse them, while a MsgBoxScript collects the message
 * boxes. Both have to exist before the call under test, and each test then compares the two
 * records. The document tests work on real files in a temporary folder, because the outcome
 * depends on what is on the disk as well as on the name.
 */
#include "startup/links.h"
#include "startup/regioninfo.h"

#include "testsupport/launchscript.h"
#include "testsupport/msgboxscript.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;
using vb::LaunchKind;

namespace {

const QString NotWorking = "This feature does not appear to work on your computer. ";

TEST(Links, MailAndWebLinksCarryTheirPrefix)
{
    qvtest::LaunchScript launches;
    qvtest::MsgBoxScript boxes;
    SendEmail("sales@example.com");
    // Text after the address stays part of it: it cannot add a subject or an attachment.
    SendEmail("a@example.com?attach=/etc/passwd");
    GoToWebsite("www.example.com");
    GoToWebsite("http://www.example.com");   // the scheme is not tested: it comes twice
    ASSERT_EQ(launches.count(), 4);
    EXPECT_EQ(launches.requests()[0].target, "mailto:sales@example.com");
    // The question mark arrives as %3F. Left as it was, it would end the address in a mailto link
    // and turn the rest into a header field.
    EXPECT_EQ(launches.requests()[1].target, "mailto:a@example.com%3Fattach=/etc/passwd");
    EXPECT_EQ(launches.requests()[2].target, "http://www.example.com");
    EXPECT_EQ(launches.requests()[3].target, "http://http://www.example.com");
    for (const vb::LaunchRequest& r : launches.requests())
        EXPECT_EQ(r.kind, LaunchKind::Url);
    EXPECT_EQ(boxes.count(), 0);
}

TEST(Links, ADesktopThatCannotOpenLinksIsReportedByOperation)
{
    // One answer for each launch, in order: both are refused, so each call must show its own box.
    qvtest::LaunchScript launches({false, false});
    qvtest::MsgBoxScript boxes;
    SendEmail("sales@example.com");
    GoToWebsite("www.example.com");
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, NotWorking);
    EXPECT_EQ(boxes.shown()[0].title, "Creating Email");
    EXPECT_EQ(boxes.shown()[0].buttons, vb::vbInformation);
    EXPECT_EQ(boxes.shown()[1].title, "Go to Website");
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The term is a global that other code sets, so it is fixed here for the refusal text,
        // which has these words in small letters.
        gstrTermMailShot = "Mail Shot";
    }
    QString file(const QString& name, const QByteArray& content = "some text\n", bool executable = false)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal check can only stand in a function that returns
        // void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir tmp;
};

const QString NotADocument =
    "You can only open specific documents. This\r\n"
    "entry appears to be a named mail shot.\r\n"
    "\r\n"
    "If it is a file, please check that it exists and\r\n"
    "that the path and filename is correct.";

TEST_F(Documents, TextFilesGoToTheTextEditorAndOtherDocumentsToTheirProgram)
{
    struct Case { QString path; LaunchKind kind; };
    const Case cases[] = {
        {file("notes.txt"), LaunchKind::TextEditor},
        {file("NOTES.TXT"), LaunchKind::Document},   // the test is case-sensitive
        {file("letter.odt", "PK\x03\x04"), LaunchKind::Document},
        {file("offer.pdf", "%PDF-1.4\n"), LaunchKind::Document},
    };
    qvtest::LaunchScript launches;
    qvtest::MsgBoxScript boxes;
    for (const Case& c : cases)
        OpenDocument(c.path);
    ASSERT_EQ(launches.count(), 4);
    // The requests are compared by position, so they must come in the order in which the files
    // were opened.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(launches.requests()[i].kind, cases[i].kind) << cases[i].path.toStdString();
        EXPECT_EQ(launches.requests()[i].target, cases[i].path);
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Documents, ProgramsAndMissingFilesAreNeverHandedOn)
{
    // The missing .txt shows that the ending alone does not send a path to the text editor. Only
    // run.sh has its executable bit set by the helper; the .desktop and .exe files have to be
    // refused without it.
    const QString cases[] = {
        tmp.filePath("missing.doc"),
        tmp.filePath("missing.txt"),
        file("run.sh", "#!/bin/sh\necho hello\n", true),
        file("tool.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"),
        file("setup.exe", "MZ\x90"),
        tmp.path(),   // a folder
    };
    // One launch script spans all the paths, so a single launch anywhere fails the last check. The
    // box script is made anew for each path, so every count starts at zero.
    qvtest::LaunchScript launches;
    for (const QString& path : cases) {
        qvtest::MsgBoxScript boxes;
        OpenDocument(path);
        ASSERT_EQ(boxes.count(), 1) << path.toStdString();
        EXPECT_EQ(boxes.last().prompt, NotADocument);
        EXPECT_EQ(boxes.last().title, "Error Opening Document");
        EXPECT_EQ(boxes.last().buttons, vb::vbInformation);
    }
    EXPECT_EQ(launches.count(), 0);
}

TEST_F(Documents, ARefusedDocumentOrAMissingTextEditorIsReported)
{
    // The first refusal meets the document and the second the text editor. The boxes differ: a
    // document's failure has the title of the error, a text file's the general text.
    qvtest::LaunchScript launches({false, false});
    qvtest::MsgBoxScript boxes;
    OpenDocument(file("letter.odt", "PK\x03\x04"));
    OpenDocument(file("notes.txt"));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown()[0].title, "Error Opening Document");
    EXPECT_EQ(boxes.shown()[1].prompt, NotWorking);
    EXPECT_EQ(boxes.shown()[1].title, "Open Document");
}

} // namespace
