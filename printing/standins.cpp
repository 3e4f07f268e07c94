/*
 * Builds a dialog titled "Calls to Make" whose single Cancel button rejects it; the layout and the
 * button are children of the dialog and are destroyed with it.
 */
#include "standins.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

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
