#include "msgbox.h"

#include "datafault.h"
#include "launcher.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdlib>

namespace vb {

namespace {
MsgBoxHook& hook()
{
    static MsgBoxHook h;
    return h;
}
EndProgramHook& endHook()
{
    static EndProgramHook h;
    return h;
}

struct ButtonSpec {
    const char* text;
    int answer;
};

QList<ButtonSpec> buttonsFor(int buttons)
{
    switch (buttons & 7) {
    case vbOKCancel: return {{"OK", vbOK}, {"Cancel", vbCancel}};
    case vbAbortRetryIgnore: return {{"&Abort", vbAbort}, {"&Retry", vbRetry}, {"&Ignore", vbIgnore}};
    case vbYesNoCancel: return {{"&Yes", vbYes}, {"&No", vbNo}, {"Cancel", vbCancel}};
    case vbYesNo: return {{"&Yes", vbYes}, {"&No", vbNo}};
    case vbRetryCancel: return {{"&Retry", vbRetry}, {"Cancel", vbCancel}};
    default: return {{"OK", vbOK}};
    }
}

int defaultIndex(int buttons, int count)
{
    int idx = 0;
    if (buttons & vbDefaultButton2) idx = 1;
    if (buttons & vbDefaultButton3) idx = 2;
    return idx < count ? idx : 0;
}

// The answer of Escape and of the window's close button: Cancel where the box has one,
// else the only button; a box with neither (Yes/No, Abort/Retry/Ignore) cannot be
// dismissed without an answer.
int escapeAnswer(const QList<ButtonSpec>& specs)
{
    for (const ButtonSpec& s : specs)
        if (s.answer == vbCancel)
            return vbCancel;
    return specs.size() == 1 ? specs.first().answer : 0;
}

class MessageBoxWindow : public QDialog {
public:
    MessageBoxWindow(QWidget* parent, int escape, const QString& prompt)
        : QDialog(parent), m_escape(escape), m_prompt(prompt)
    {
        setObjectName(QStringLiteral("vbMsgBox"));
    }
    void reject() override
    {
        if (m_escape != 0)
            done(m_escape);
    }
    // The text as the box shows it.
    QString prompt() const { return m_prompt; }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // Assistive tools announce a box that comes up as an alert.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

private:
    int m_escape;
    QString m_prompt;
};

// What assistive tools meet in a box: an alert named by its title (by its text when it has
// none), whose value and description are its text.
class MessageBoxAccessible : public QAccessibleWidget {
public:
    explicit MessageBoxAccessible(MessageBoxWindow* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        const QString prompt = static_cast<const MessageBoxWindow*>(widget())->prompt();
        switch (t) {
        case QAccessible::Name: {
            const QString title = QAccessibleWidget::text(t);
            return title.isEmpty() ? prompt : title;
        }
        case QAccessible::Value:
        case QAccessible::Description:
            return prompt;
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* messageBoxAccessible(const QString&, QObject* object)
{
    if (auto* box = dynamic_cast<MessageBoxWindow*>(object))
        return new MessageBoxAccessible(box);
    return nullptr;
}

void describeBoxesToAssistiveTools()
{
    static const bool installed = [] {
        QAccessible::installFactory(messageBoxAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QStyle::StandardPixmap iconFor(int buttons)
{
    switch (buttons & 0x70) {
    case vbCritical: return QStyle::SP_MessageBoxCritical;
    case vbQuestion: return QStyle::SP_MessageBoxQuestion;
    case vbExclamation: return QStyle::SP_MessageBoxWarning;
    case vbInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
    }
}

// Sizes the text as the box shows it. A text that breaks its own lines keeps them: no
// line is wrapped again unless it is wider than the screen leaves room for. A text of one
// paragraph wraps at five eighths of the screen's width.
void sizeText(QLabel* text, const QString& shown, int room, int screenWidth)
{
    const QFontMetrics fm(text->font());
    int widest = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    const int limit = shown.contains(QLatin1Char('\n')) ? room : qMin(room, screenWidth * 5 / 8);
    const bool wrap = widest > limit;
    text->setWordWrap(wrap);
    const int width = wrap ? limit : widest + 1;
    text->setFixedSize(width, wrap ? text->heightForWidth(width) : text->sizeHint().height());
}
} // namespace

QString defaultMsgBoxTitle()
{
    return QStringLiteral("Quorvia");
}

int defaultAnswer(int buttons)
{
    const auto specs = buttonsFor(buttons);
    return specs.at(defaultIndex(buttons, specs.size())).answer;
}

void setMsgBoxHook(MsgBoxHook h)
{
    hook() = std::move(h);
}

QString HelpTopicPage(const QString& helpFile, int context)
{
    // The help book's pages for the topics the program names by number.
    static const QList<std::pair<int, const char*>> topics = {{9606, "update.html"}};
    for (const auto& [number, page] : topics) {
        if (number != context)
            continue;
        const QString path = QFileInfo(helpFile).absolutePath() + QLatin1Char('/') + QLatin1String(page);
        if (QFileInfo(path).isFile())
            return path;
    }
    return helpFile;
}

bool ShowHelp(const QString& helpFile, int context)
{
    const QString page = QFileInfo(helpFile).isFile() ? HelpTopicPage(helpFile, context) : QString();
    if (!page.isEmpty() && LaunchDocument(QFileInfo(page).absoluteFilePath()))
        return true;
    const QString shownName = QDir::toNativeSeparators(helpFile.isEmpty() ? QStringLiteral("(none)") : helpFile);
    MsgBox((page.isEmpty() ? QStringLiteral("The help file cannot be found:") : QStringLiteral("The help file cannot be opened:"))
               + QStringLiteral("\r\n") + shownName,
           vbOKOnly | vbExclamation, QStringLiteral("Help"));
    return false;
}

int MsgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context)
{
    MsgBoxCall call{prompt, buttons, title.isEmpty() ? defaultMsgBoxTitle() : title, helpFile, context};
    // A wait's line is not drawn over the box.
    EndWaitLine();
    if (hook())
        return hook()(call);

    const auto specs = buttonsFor(buttons);
    QWidget* owner = QApplication::activeWindow();
    // The program breaks lines with CR LF, and in places with a bare CR: both show as breaks.
    QString shown = prompt;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    describeBoxesToAssistiveTools();
    MessageBoxWindow box(owner, escapeAnswer(specs), shown);
    box.setWindowTitle(call.title);
    if (buttons & vbSystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (escapeAnswer(specs) == 0)
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* body = new QHBoxLayout;
    body->setSpacing(box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
    layout->addLayout(body);
    int iconWidth = 0;
    if (const auto which = iconFor(buttons); which != QStyle::SP_CustomBase) {
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        auto* icon = new QLabel(&box);
        icon->setObjectName(QStringLiteral("lblIcon"));
        icon->setPixmap(box.style()->standardIcon(which, nullptr, &box).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        body->addWidget(icon, 0, Qt::AlignTop);
        iconWidth = size + body->spacing();
    }
    auto* text = new QLabel(shown, &box);
    text->setObjectName(QStringLiteral("lblPrompt"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(text, 1);

    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const QMargins m = layout->contentsMargins();
    const int frame = 2 * box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 16;   // the window's border
    sizeText(text, shown, screenWidth - m.left() - m.right() - iconWidth - frame, screenWidth);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QList<QPushButton*> pushed;
    for (const ButtonSpec& s : specs) {
        auto* b = new QPushButton(QString::fromLatin1(s.text), &box);
        QObject::connect(b, &QPushButton::clicked, &box, [&box, answer = s.answer] { box.done(answer); });
        row->addWidget(b);
        pushed << b;
    }
    if (buttons & vbMsgBoxHelpButton) {
        // Help shows the topic and leaves the box open, as the button always has.
        auto* help = new QPushButton(QStringLiteral("Help"), &box);
        help->setObjectName(QStringLiteral("cmdHelp"));
        help->setAutoDefault(false);
        QObject::connect(help, &QPushButton::clicked, &box, [helpFile, context] { ShowHelp(helpFile, context); });
        row->addWidget(help);
    }
    row->addStretch();
    layout->addLayout(row);
    QPushButton* def = pushed.at(defaultIndex(buttons, specs.size()));
    def->setDefault(true);
    def->setFocus();

    const int answer = box.exec();
    return answer != 0 ? answer : specs.first().answer;
}

void setEndProgramHook(EndProgramHook h)
{
    endHook() = std::move(h);
}

void EndProgram(int code)
{
    if (endHook())
        endHook()(code);
    // A hook that returns, or none: end the process.
    std::exit(code);
}

} // namespace vb
