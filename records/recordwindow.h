#pragma once
// What the company record's files share: the main window, the back end's kind, the error
// boxes in the program's forms, and the boxes of the record page as text.

#include "mainwindow/frmcompanies.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace adodb {
class SentSave;
}

namespace qv::rec {

inline const QString CrLf = QStringLiteral("\r\n");
inline const QString Cr = QStringLiteral("\r");
inline const QString SearchBand = QStringLiteral("AStandard");
inline const QString SearchTool = QStringLiteral("miBSearch");

inline frmCompanies& window()
{
    return frmCompanies::instance();
}

// The offline copy is open.
inline bool offline()
{
    return gstrDataExt == QLatin1String(".ofl");
}

// The back end is a database server rather than the data file.
inline bool serverBackEnd()
{
    return gBackend != adodb::Backend::File;
}

// The text of a line box or memo box.
QString boxText(const QWidget* box);
void setBoxText(QWidget* box, const QString& text);

// A check box's value as the program reads it: 0 clear, 1 ticked, 2 grey.
int checkValue(const QWidget* box);

// The control's name as the program knows it: the object name without a control array's
// "(index)"; a control without a name of its own answers for the nearest named parent.
QString controlName(const QWidget* control);

// "<number> <description><suffix>" in a box with the given title.
void errorBox(const vb::VbError& e, const QString& suffix, const QString& title = QString(), int buttons = vb::vbOKOnly);

// The label of a company in the last-viewed history: its name, or for a company without
// one "No record name - Reference " and its reference.
QString historyCaption(const QVariant& name, const QVariant& reference);

// "You cannot delete the <status> or <category> value. ..." : the back end refused the
// row's status or category.
QString lookupRefusedText();

// "An incorrect type of data has been entered on this record. ... please enter the
// information again.": a value a box held was refused, and deleted from the box.
QString wrongTypeText();

// "An error has occurred. ... then input your changes again, if necessary.": a new row
// met another user's change of the row it commits.
QString addConflictText();

// Deletes the one row `select` finds, on a connection of its own, with its journal entry
// (under `table`, `keyColumn` and `key`, where a table is named) in the same transaction; no
// row is NoCurrentRecord. A deletion whose answer was lost is met by the next one of the same
// row (vb::SaveOnce): its row gone, it was done; changed by another desktop, that is told.
void deleteRow(const QString& select, const QVariantList& params, const QString& table, const QString& keyColumn,
               const QString& key);

// The record of what the last removal of a company sent (vb::SentSaveOf), whichever command
// removed it: the record page's Delete or the bulk delete.
adodb::SentSave& companyRemoval(long companyId);

} // namespace qv::rec
