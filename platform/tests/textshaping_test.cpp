// How a box lays its text out with or without the font's shaping.

#include "platform/textshaping.h"

#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

bool unshaped(const QWidget& box) { return box.font().styleStrategy() & QFont::PreferNoShaping; }

} // namespace

// A box keeps following its window's font however often its text changes script, and a box
// given a font of its own keeps that font.
TEST(TextShaping, ABoxFollowsItsWindowsFontAcrossScriptsAndKeepsAFontOfItsOwn)
{
    QWidget window;
    QFont design = window.font();
    design.setPointSize(9);
    window.setFont(design);
    auto* line = new QLineEdit(&window);
    auto* memo = new QTextEdit(&window);
    auto* own = new QLineEdit(&window);
    QFont bold = own->font();
    bold.setBold(true);
    own->setFont(bold);
    for (QWidget* box : {static_cast<QWidget*>(line), static_cast<QWidget*>(memo), static_cast<QWidget*>(own)})
        vb::FollowTextShaping(*box);
    const auto setText = [&](const QString& text) {
        line->setText(text);
        memo->setPlainText(text);
        own->setText(text);
    };
    struct Step {
        QString text;
        bool unshaped;
    };
    const Step steps[] = {
        {"Ångström & Søn's", true}, {"شركة المستقبل", false}, {"Łódź – Ελληνικά, Москва", true},
        {"A\u030Angstro\u0308m", false}, {"Acme Ltd", true}, {"שלום", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        setText(s.text);
        EXPECT_EQ(unshaped(*line), s.unshaped);
        EXPECT_EQ(unshaped(*memo), s.unshaped);
        EXPECT_EQ(bool(memo->document()->defaultFont().styleStrategy() & QFont::PreferNoShaping), s.unshaped);
        EXPECT_EQ(unshaped(*own), s.unshaped);
    }
    design.setPointSize(14);
    window.setFont(design);
    EXPECT_EQ(line->font().pointSize(), 14);
    EXPECT_EQ(memo->document()->defaultFont().pointSize(), 14);
    EXPECT_TRUE(own->font().bold());
    EXPECT_EQ(own->font().pointSize(), 9);
    // Typed: the box chooses again at every change.
    line->setText("Acme");
    line->insert(" شركة");
    EXPECT_FALSE(unshaped(*line));
    line->setText("Acme");
    EXPECT_TRUE(unshaped(*line));
}
