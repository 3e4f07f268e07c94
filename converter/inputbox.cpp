/*
 * Builds a small modal dialog from scratch for each call, runs it through vb::ShowModal and turns
 * its result into a string. The prompt's line breaks are normalised first, since callers such as
 * CheckFieldName join their text with CR LF.
 */
#include "inputbox.h"

#include "platform/modal.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvconv {

namespace {

// Line breaks as the program writes them (CR LF) shown as lines.
QString shownText(QString text)
{
    // The pair goes first: were lone CRs replaced before it, "a\r\nb" would become "a\n\nb" and
    // show an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QDialog box;
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);

    // The widgets are children of the stack-held box, so they are destroyed with it on either
    // return.
    auto* lblPrompt = new QLabel(shownText(prompt), &box);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    auto* txtInput = new QLineEdit(defaultText, &box);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    lblPrompt->setBuddy(txtInput);
    auto* cmdOK = new QPushButton(QStringLiteral("OK"), &box);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("Cancel"), &box);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(lblPrompt, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addWidget(txtInput);
    box.setMinimumWidth(360);
    QWidget::setTabOrder(txtInput, cmdOK);
    QWidget::setTabOrder(cmdOK, cmdCancel);
    txtInput->setFocus();

    QObject::connect(cmdOK, &QPushButton::clicked, &box, &QDialog::accept);
    QObject::connect(cmdCancel, &QPushButton::clicked, &box, &QDialog::reject);

    // Escape rejects too. An empty line accepted with OK also satisfies isEmpty(), so callers
    // testing that cannot tell it from Cancel.
    if (vb::ShowModal(box) != QDialog::Accepted)
        return QString();
    return txtInput->text();
}

} // namespace qvconv
