/*
 * Offers four kinds of appointment as radio buttons and opens the dialog for the one checked. The
 * position of a button in optType is the only link between its caption and the function that opens
 * its dialog. Continue does not close the chooser itself; that happens in event, once another
 * window takes the activation.
 */
#include "frmappointmenttype.h"

#include "appointmentdialogs.h"

#include "customise/colourscheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmAppointmentType::frmAppointmentType(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAppointmentType"));
    setWindowTitle(QStringLiteral("Select Appointment Type"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What type of appointment do you want to add?"), this));
    // The order must match openers in cmdContinue_Click: entry 2, "Repeating appointment", opens
    // ShowRepeating. A new kind needs an entry in both arrays and a higher loop count.
    const char* captions[] = {"Single appointment", "Single all day appointment", "Repeating appointment",
                              "Meeting with other users"};
    for (int i = 0; i < 4; ++i) {
        auto* opt = new QRadioButton(QString::fromLatin1(captions[i]), this);
        opt->setObjectName(QStringLiteral("optType(%1)").arg(i));
        layout->addWidget(opt);
        optType.append(opt);
    }
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // Continue finds a choice.
    optType[0]->setChecked(true);
    cmdContinue = new QPushButton(QStringLiteral("Continue"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdContinue, &QPushButton::clicked, this, &frmAppointmentType::cmdContinue_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    qv::ApplySchemeToForm(*this);
}

void frmAppointmentType::cmdContinue_Click()
{
    static void (*const openers[])(QWidget*) = {&qv::ShowSingle, &qv::ShowAllDay, &qv::ShowRepeating, &qv::ShowMeeting};
    for (int i = 0; i < optType.size(); ++i)
        if (optType[i]->isChecked()) {
            openers[i](this);
            return;
        }
}

bool frmAppointmentType::event(QEvent* e)
{
    // Losing the focus closes the chooser.
    if (e->type() == QEvent::WindowDeactivate && isVisible())
        reject();
    return QDialog::event(e);
}
