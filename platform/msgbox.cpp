#include "msgbox.h"

#include "launcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QFileInfo>
#include <QPushButton>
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
    QString text;
    int answer;
    QMessageBox::ButtonRole role;
};

QList<ButtonSpec> buttonsFor(int buttons)
{
    switch (buttons & 7) {
    case vbOKCancel:
        return {{QMessageBox::tr("OK"), vbOK, QMessageBox::AcceptRole},
                {QMessageBox::tr("Cancel"), vbCancel, QMessageBox::RejectRole}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::tr("&Abort"), vbAbort, QMessageBox::RejectRole},
                {QMessageBox::tr("&Retry"), vbRetry, QMessageBox::AcceptRole},
                {QMessageBox::tr("&Ignore"), vbIgnore, QMessageBox::AcceptRole}};
    case vbYesNoCancel:
        return {{QMessageBox::tr("&Yes"), vbYes, QMessageBox::YesRole},
                {QMessageBox::tr("&No"), vbNo, QMessageBox::NoRole},
                {QMessageBox::tr("Cancel"), vbCancel, QMessageBox::RejectRole}};
    case vbYesNo:
        return {{QMessageBox::tr("&Yes"), vbYes, QMessageBox::YesRole},
                {QMessageBox::tr("&No"), vbNo, QMessageBox::NoRole}};
    case vbRetryCancel:
        return {{QMessageBox::tr("&Retry"), vbRetry, QMessageBox::AcceptRole},
                {QMessageBox::tr("Cancel"), vbCancel, QMessageBox::RejectRole}};
    default:
        return {{QMessageBox::tr("OK"), vbOK, QMessageBox::AcceptRole}};
    }
}

int defaultIndex(int buttons, int count)
{
    int idx = 0;
    if (buttons & vbDefaultButton2) idx = 1;
    if (buttons & vbDefaultButton3) idx = 2;
    return idx < count ? idx : 0;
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

bool ShowHelp(const QString& helpFile, int context)
{
    // The desktop's handler opens the help file; it has no way to be told a topic.
    Q_UNUSED(context);
    return !helpFile.isEmpty() && QFileInfo(helpFile).isFile() && LaunchDocument(helpFile);
}

int MsgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context)
{
    MsgBoxCall call{prompt, buttons, title.isEmpty() ? defaultMsgBoxTitle() : title, helpFile, context};
    if (hook())
        return hook()(call);

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(call.title);
    // The program breaks lines with CR LF, and in places with a bare CR: both show as breaks.
    QString shown = prompt;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const auto specs = buttonsFor(buttons);
    QList<QPushButton*> pushed;
    for (const auto& s : specs)
        pushed << box.addButton(s.text, s.role);
    box.setDefaultButton(pushed.at(defaultIndex(buttons, specs.size())));
    // Escape answers Cancel where there is one, else the only button.
    for (int i = 0; i < specs.size(); ++i)
        if (specs[i].answer == vbCancel || specs.size() == 1)
            box.setEscapeButton(pushed[i]);
    if (buttons & vbSystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (buttons & vbMsgBoxHelpButton) {
        // Help shows the topic and leaves the box open, as the button always has.
        QPushButton* help = box.addButton(QMessageBox::tr("Help"), QMessageBox::HelpRole);
        help->disconnect();
        QObject::connect(help, &QPushButton::clicked, &box, [helpFile, context] { ShowHelp(helpFile, context); });
    }
    box.exec();
    for (int i = 0; i < specs.size(); ++i)
        if (box.clickedButton() == pushed[i])
            return specs[i].answer;
    return specs.last().answer == vbCancel ? vbCancel : specs.first().answer;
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
