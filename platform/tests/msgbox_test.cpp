// The message box as a user sees it: sized to its text, answering the keys a desktop box
// answers, and its Help button showing the program's help.
#include "platform/msgbox.h"
#include "testsupport/launchscript.h"
#include "testsupport/msgboxscript.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Shows a real box and runs `look` on it once it is up; `look` must answer it.
int showBox(const QString& prompt, int buttons, const std::function<void(QDialog&)>& look,
            const QString& helpFile = QString(), int context = 0)
{
    vb::setMsgBoxHook(nullptr);
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no box shown";
            return;
        }
        look(*box);
        if (box->isVisible()) {
            ADD_FAILURE() << "the box is still open";
            box->done(vb::vbCancel);
        }
    });
    const int answer = vb::MsgBox(prompt, buttons, "Box", helpFile, context);
    qvtest::MsgBoxScript restore;   // puts the test main's failing hook back when it goes
    return answer;
}

QLabel* promptOf(QDialog& box)
{
    for (QLabel* l : box.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            return l;
    return nullptr;
}

QPushButton* button(QDialog& box, const QString& text)
{
    for (QPushButton* b : box.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

void key(QDialog& box, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &box, &press);
}

// A line of words at least `pixels` wide in the box's text font.
QString lineOf(int pixels, const char* word)
{
    const QFontMetrics fm(QApplication::font());
    QString line;
    while (fm.horizontalAdvance(line) < pixels)
        line += QString::fromLatin1(word) + u' ';
    return line.trimmed();
}

// A help book of two pages: its first page and the page of the update check.
bool makeHelpBook(const QTemporaryDir& dir)
{
    if (!QDir(dir.path()).mkpath("QVHelp"))
        return false;
    for (const char* page : {"QVHelp/index.html", "QVHelp/update.html"}) {
        QFile f(dir.filePath(page));
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace

TEST(MessageBox, LinesTheTextBreaksItselfAreNotWrappedAgain)
{
    const QFontMetrics fm(QApplication::font());
    const int screen = QApplication::primaryScreen()->availableGeometry().width();
    // Lines wider than a box usually is, narrower than the screen.
    const QStringList lines{lineOf(screen * 7 / 10, "careful"), "not recommended,", lineOf(screen * 6 / 10, "short"), ""};
    showBox(lines.join("\r\n") + "the end.", vb::vbOKOnly | vb::vbExclamation, [&](QDialog& box) {
        QLabel* text = promptOf(box);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), lines.join('\n') + "the end.");
        for (const QString& line : lines)
            EXPECT_GE(text->contentsRect().width(), fm.horizontalAdvance(line)) << line.toStdString();
        // As many lines as the text has, no more.
        EXPECT_LE(text->height(), (lines.size() + 1) * fm.lineSpacing() + 2 * fm.leading() + 4);
        EXPECT_LE(box.frameGeometry().width(), screen);
        button(box, "OK")->click();
    });

    // A line wider than the screen is wrapped inside it.
    const QString wide = lineOf(screen * 2, "overlong");
    showBox("First line\r\n" + wide, vb::vbOKOnly, [&](QDialog& box) {
        QLabel* text = promptOf(box);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_LE(box.width(), screen);
        EXPECT_GT(text->height(), 3 * fm.lineSpacing());
        button(box, "OK")->click();
    });
}

// Assistive tools meet a box as they meet the desktop's own message boxes: an alert named
// by its title, its text readable as its value and as a label within it.
TEST(MessageBox, AssistiveToolsMeetAnAlertWithItsText)
{
    showBox("Saved.\r\nThe file is closed.", vb::vbOKOnly | vb::vbInformation, [](QDialog& box) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::AlertMessage);
        EXPECT_EQ(a->text(QAccessible::Name), "Box");
        EXPECT_EQ(a->text(QAccessible::Value), "Saved.\nThe file is closed.");
        QStringList texts;
        for (int i = 0; i < a->childCount(); ++i)
            texts << a->child(i)->text(QAccessible::Name);
        EXPECT_TRUE(texts.contains("Saved.\nThe file is closed.")) << texts.join('|').toStdString();
        button(box, "OK")->click();
    });
}

TEST(MessageBox, EnterAnswersTheDefaultButtonAndEscapeCancelWhereThereIsOne)
{
    const struct {
        int buttons;
        int key;
        int answer;
    } cases[] = {
        {vb::vbYesNo, Qt::Key_Return, vb::vbYes},
        {vb::vbYesNo | vb::vbDefaultButton2, Qt::Key_Return, vb::vbNo},
        {vb::vbYesNoCancel, Qt::Key_Escape, vb::vbCancel},
        {vb::vbOKOnly, Qt::Key_Escape, vb::vbOK},
        {vb::vbOKCancel | vb::vbDefaultButton2, Qt::Key_Return, vb::vbCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(showBox("Choose", c.buttons, [&](QDialog& box) { key(box, c.key); }), c.answer);
    }
    // Yes/No has no answer for Escape: the box waits for one.
    EXPECT_EQ(showBox("Choose", vb::vbYesNo, [](QDialog& box) {
                  key(box, Qt::Key_Escape);
                  EXPECT_TRUE(box.isVisible());
                  button(box, "&No")->click();
              }),
              vb::vbNo);
}

// The help book opens in the desktop's browser at its first page or at the page of a
// numbered topic; a help file that is not there is reported by name and opens nothing.
TEST(Help, TheBookOpensAtItsDefaultOrNamedTopicAndAMissingFileIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHelpBook(dir));
    const QString book = dir.filePath("QVHelp/index.html");
    qvtest::LaunchScript launches;
    EXPECT_TRUE(vb::ShowHelp(book, 0));
    EXPECT_TRUE(vb::ShowHelp(book, 9606));
    EXPECT_TRUE(vb::ShowHelp(book, 4711));   // a topic without a page of its own
    ASSERT_EQ(launches.count(), 3);
    EXPECT_EQ(launches.requests()[0].kind, vb::LaunchKind::Document);
    EXPECT_EQ(launches.requests()[0].target, book);
    EXPECT_EQ(launches.requests()[1].target, dir.filePath("QVHelp/update.html"));
    EXPECT_EQ(launches.requests()[2].target, book);

    const QString missing = dir.filePath("gone/QVHelp/index.html");
    qvtest::MsgBoxScript boxes;
    EXPECT_FALSE(vb::ShowHelp(missing, 0));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "The help file cannot be found:\r\n" + QDir::toNativeSeparators(missing));
    EXPECT_EQ(boxes.last().buttons, vb::vbOKOnly | vb::vbExclamation);
    EXPECT_EQ(launches.count(), 3);
}

// A box's Help button shows the box's topic and leaves the box open for its answer.
TEST(Help, TheHelpButtonOfABoxShowsItsTopicAndTheBoxWaitsOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeHelpBook(dir));
    qvtest::LaunchScript launches;
    const int answer = showBox("A free update is available.", vb::vbInformation | vb::vbMsgBoxHelpButton,
                               [](QDialog& box) {
                                   button(box, "Help")->click();
                                   EXPECT_TRUE(box.isVisible());
                                   button(box, "OK")->click();
                               },
                               dir.filePath("QVHelp/index.html"), 9606);
    EXPECT_EQ(answer, vb::vbOK);
    ASSERT_EQ(launches.count(), 1);
    EXPECT_EQ(launches.last().target, dir.filePath("QVHelp/update.html"));
}
