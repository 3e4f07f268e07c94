#pragma once
// The layout of the main window's menu bar `barMenu`: its bands in the order the bar
// keeps them, and every tool of every band with its name, caption and state at start.

#include "platform/menubar.h"

#include <QList>
#include <QStringList>

namespace qv {

const QList<vb::BandSpec>& MenuBands();
const QList<vb::ToolSpec>& MenuTools();

// The toolbar bands, and the tool names each shows from left to right.
struct ToolbarBand {
    QString band;
    QStringList tools;
};
const QList<ToolbarBand>& ToolbarBands();

} // namespace qv
