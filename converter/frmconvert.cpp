/*
 * Warns the user that the data is about to be converted for good and lets them go on or leave. The
 * constructor builds the window in code, with the warning above two buttons, and connects each
 * button to its slot. Convert asks once more and, on Yes, hands the dialog itself to
 * InitialiseConnection; Cancel ends the whole program. The dialog closes with an accepted result
 * through unload.
 */
#include "frmconvert.h"

#include "modconvert.h"

#include "platform/msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvconv {

namespace {

// Sizes of the design, in twips (15 to a pixel).
constexpr int twips(int t) { return t / 15; }

} // namespace

QString convertWarningText()
{
    return QStringLiteral(
               "Quorvia data from a previous version has been detected and will now be converted to "
               "the format used by your newly installed program. This conversion need only be done "
               "once. If you use shared data on a network, this need only be done once on one of the "
               "PCs using the data. THIS IS NOT REVERSIBLE, so after the conversion is done you must "
               "not use your old Quorvia on any PC that uses this data - only use the new program.")
           + QStringLiteral("\n\n")
           + QStringLiteral(
               "The new program cannot share data with any earlier version of Quorvia so if you are "
               "running on a network you must install this new program on EVERY PC where the old "
               "Quorvia is installed. Any PCs that run the old Quorvia after this conversion process "
               "will not find the main data file and will run disconnected. Synchronisation will not "
               "work and any data added on the old version will be lost.")
           + QStringLiteral("\n\n")
           + QStringLiteral(
               "If you choose not to convert and want to continue using your old Quorvia, click on "
               "the Cancel button here then uninstall this new program from your PC.");
}

frmConvert::frmConvert(QWidget* parent)
    : QDialog(parent), CommonDialog1(this)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("WARNING - PLEASE READ CAREFULLY"));

    lblConvert = new QLabel(convertWarningText(), this);
    lblConvert->setObjectName(QStringLiteral("lblConvert"));
    lblConvert->setWordWrap(true);
    lblConvert->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Comes to 545 by 249 pixels; as a minimum it lets the text grow with the window.
    lblConvert->setMinimumSize(twips(8175), twips(3735));

    cmdConvert = new QPushButton(QStringLiteral("Convert"), this);
    cmdConvert->setObjectName(QStringLiteral("cmdConvert"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {cmdConvert, cmdCancel})
        b->setFixedSize(twips(1365), twips(465));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdConvert);
    // The gap works out at 120 twips, which is 8 pixels between the two buttons.
    buttons->addSpacing(twips(4230 - 2745 - 1365));
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twips(90), twips(90), twips(90), twips(90));
    // The stretch of 1 gives spare height to the text, so the buttons keep to the bottom edge.
    layout->addWidget(lblConvert, 1);
    layout->addLayout(buttons);
    setTabOrder(cmdConvert, cmdCancel);

    connect(cmdConvert, &QPushButton::clicked, this, &frmConvert::cmdConvert_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConvert::cmdCancel_Click);
}

// Ends a running exec() with Accepted and hides the window; it does not delete the dialog, which
// stays with its owner.
void frmConvert::unload()
{
    done(QDialog::Accepted);
}

void frmConvert::cmdConvert_Click()
{
    const int answer = vb::MsgBox(
        QStringLiteral("Please ensure all previous versions of Quorvia programs are not running. These "
                       "programs must not be run again after this process terminates. Do you wish to "
                       "continue?"),
        vb::vbYesNo | vb::vbQuestion, QStringLiteral("Close Down Programs"));
    // Any answer but Yes leaves the dialog open and nothing started, so the user can still choose
    // either button.
    if (answer == vb::vbYes)
        InitialiseConnection(*this);
}

void frmConvert::cmdCancel_Click()
{
    // Leaves the program rather than just this window, so code that follows the dialog does not go
    // on with unconverted data.
    vb::EndProgram(0);
}

} // namespace qvconv
