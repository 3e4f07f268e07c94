#pragma once
// What the user sees of a data file's upgrade (platform/adodb/textupgrade.h): the window
// `frmDataUpgrade` that shows the way of an upgrade made on this desktop, or the wait for
// one that another desktop makes; the notice of a data file that could not be upgraded; and
// the start-up's refusal when that wait ended before the upgrade did.

#include "platform/adodb/textupgrade.h"
#include "platform/vberror.h"

#include <QString>
#include <QVector>

namespace qv {

// The observer the program installs (adodb::setTextUpgradeObserver) before it opens its
// data file. It shows its window only on the program's main thread.
adodb::TextUpgradeObserver& DataUpgradeWindows();

// The notice's text for keys that kept the data file from its upgrade: which names would be
// one, and where each kind of name is changed.
QString DataUpgradeNoticeText(const QVector<adodb::TextKeyCollision>& collisions);

// Tells the user, once per run, of the keys that kept `dataFile` from its upgrade.
void ShowDataUpgradeNotice(const QString& dataFile);

// When `error` is the refusal of a data file that another desktop is upgrading, or
// whose indexes could not be rebuilt for this version because another desktop kept it
// locked: says so in plain words and ends the program. Otherwise returns.
void EndIfDataFileBeingUpgraded(const vb::VbError& error);

} // namespace qv
