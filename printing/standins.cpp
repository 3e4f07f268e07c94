#include "standins.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

frmLabelSettings::frmLabelSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLabelSettings"));
    setWindowTitle(QStringLiteral("Address Labels"));
    auto* layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    optMain = new QRadioButton(this);
    optMain->setObjectName(QStringLiteral("optMain"));
    optEvery = new QRadioButton(this);
    optEvery->setObjectName(QStringLiteral("optEvery"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QWidget* w : {static_cast<QWidget*>(lblPrompt), static_cast<QWidget*>(optMain),
                       static_cast<QWidget*>(optEvery), static_cast<QWidget*>(cmdCancel)})
        layout->addWidget(w);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        Tag.clear();
        reject();
    });
}

frmCallsMake::frmCallsMake(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCallsMake"));
    setWindowTitle(QStringLiteral("Calls to Make"));
    auto* layout = new QVBoxLayout(this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace qv
